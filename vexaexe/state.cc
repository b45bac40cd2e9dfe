#include "vexaexe/state.h"

#include <cstdlib>
#include <cstring>

#include "platform/alloc.h"
#include "platform/platform.h"
#include "vexaexe/emit.h"
#include "vexaexe/message_numbers.h"

build_state build_settings;

namespace {

// Every text kept for the run, chained so a reset can free them.
struct kept_block {
  kept_block* next;
};
kept_block* kept_head = nullptr;
std::size_t kept_bytes = 0;

void (*exit_hook)(int) = nullptr;
std::FILE* (*open_hook)(const char*, const char*) = nullptr;
bool exiting = false;  // driver_exit has begun

}  // namespace

void reset_build_settings_for_test() {
  while (kept_head) {
    kept_block* next = kept_head->next;
    plat_free(kept_head);
    kept_head = next;
  }
  kept_bytes = 0;
  exiting = false;
  build_settings = build_state{};
}

void set_install_dir(const char* dir) {
#ifdef _WIN32
  const char* sep = "\\";
#else
  const char* sep = "/";
#endif
  build_state& s = build_settings;
  s.orvant_dir = dir;
  s.preprocessor_path = s.orvant_dir + sep + "lib" + sep + "vexac";
  s.filter_path = s.orvant_dir + sep + "lib" + sep + "vexamf";
  s.preprocessor_args.words[0] = s.preprocessor_path.c_str();
  s.filter_args.words[0] = s.filter_path.c_str();
}

void push_arg(arg_vector& v, const char* word) {
  if (v.count - v.leading >= v.capacity) emit_message(MSG_VECTOR_FULL, nullptr, 1);
  v.words[v.count++] = word;
  v.words[v.count] = nullptr;
}

void* keep_block_or_null(std::size_t size) {
  auto* block = static_cast<kept_block*>(plat_malloc(sizeof(kept_block) + size));
  if (!block) return nullptr;
  block->next = kept_head;
  kept_head = block;
  kept_bytes += size;
  return block + 1;
}

std::size_t kept_bytes_for_test() { return kept_bytes; }

void* keep_block(std::size_t size) {
  void* block = keep_block_or_null(size);
  if (!block) emit_message(MSG_NO_MEMORY, nullptr, 1);
  return block;
}

char* keep_text(const char* text, std::size_t n) {
  char* copy = static_cast<char*>(keep_block(n + 1));
  if (n) std::memcpy(copy, text, n);
  copy[n] = '\0';
  return copy;
}

int close_standard_output(int status) {
  // Every listing and message goes to standard output; one that could not be
  // written (a full disk) must not let the run end as a success.
  bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (failed) {
    std::clearerr(stdout);
    emit_message(MSG_FILE_IO, nullptr, 0);
  }
  if (std::fclose(stdout) != 0) failed = true;
  return failed && status == 0 ? 1 : status;
}

void driver_exit(int status) {
  exiting = true;
  if (exit_hook) {
    std::fflush(stdout);
    exit_hook(status);
  }
  std::exit(close_standard_output(status));
}

bool driver_exiting() { return exiting; }

void set_exit_hook_for_test(void (*hook)(int)) { exit_hook = hook; }

std::FILE* driver_open(const char* path, const char* mode) {
  return open_hook ? open_hook(path, mode) : plat_fopen(path, mode);
}

std::FILE* driver_replace(const char* path) { return open_hook ? open_hook(path, "w") : plat_replace_file(path); }

void set_open_hook_for_test(std::FILE* (*hook)(const char*, const char*)) { open_hook = hook; }
