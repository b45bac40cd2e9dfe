/*
 * Keeps the run's blocks on one chain, each with a small header in front of the caller's bytes.
 * Texts go through the same path, and one release frees the chain and invalidates every pointer
 * given out.
 */
#include "vexaexe/kept.h"

#include <cstring>

#include "platform/alloc.h"
#include "vexaexe/emit.h"
#include "vexaexe/message_numbers.h"

namespace {

// Every block kept for the run, chained so a release can free them.
struct kept_block {
  kept_block* next;
};
kept_block* kept_head = nullptr;
std::size_t kept_total = 0;

}  // namespace

void release_kept() {
  while (kept_head) {
    // Read before the free, since the link lies inside the block being freed.
    kept_block* next = kept_head->next;
    plat_free(kept_head);
    kept_head = next;
  }
  kept_total = 0;
}

std::size_t kept_bytes() { return kept_total; }

void* keep_block_or_null(std::size_t size) {
  auto* block = static_cast<kept_block*>(plat_malloc(sizeof(kept_block) + size));
  if (!block) return nullptr;
  block->next = kept_head;
  kept_head = block;
  kept_total += size;
  return block + 1;
}

void* keep_block(std::size_t size) {
  void* block = keep_block_or_null(size);
  if (!block) emit_message(MSG_NO_MEMORY, nullptr, 1);
  return block;
}

char* keep_text(const char* text, std::size_t n) {
  char* copy = static_cast<char*>(keep_block(n + 1));
  // A zero length may come with a null text, which memcpy must not get.
  if (n) std::memcpy(copy, text, n);
  copy[n] = '\0';
  return copy;
}
