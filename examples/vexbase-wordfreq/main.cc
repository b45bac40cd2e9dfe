// Counts the words of a text file and prints them most frequent first:
//   vexbase_wordfreq file
// A word is a run of ASCII letters, taken in lower case. The counts live in
// a Dictionary keyed by Word; the output order comes from a Btree of Ranked
// entries.
#include <cctype>
#include <cstdio>
#include <string>

#include "word.h"

using vexbase::makeRef;
using vexbase::Ref;

namespace {

// Exit statuses.
constexpr int kUsage = 2;
constexpr int kUnreadable = 3;

void count(Dictionary& counts, const std::string& text) {
  auto word = makeRef<Word>(text.c_str());
  const auto* seen = static_cast<const Integer*>(counts.atGet(word.get()));
  auto next = makeRef<Integer>(seen ? seen->getValue() + 1 : 1);
  counts.atPut(word.get(), next.get());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vexbase_wordfreq file\n");
    return kUsage;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  if (!in) {
    std::fprintf(stderr, "vexbase_wordfreq: cannot read %s\n", argv[1]);
    return kUnreadable;
  }
  auto counts = makeRef<Dictionary>();
  std::string current;
  for (int c; (c = std::fgetc(in)) != EOF;) {
    if (std::isalpha(c) && c < 0x80) {
      current += static_cast<char>(std::tolower(c));
    } else if (!current.empty()) {
      count(*counts, current);
      current.clear();
    }
  }
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) {
    std::fprintf(stderr, "vexbase_wordfreq: cannot read %s\n", argv[1]);
    return kUnreadable;
  }
  if (!current.empty()) count(*counts, current);

  auto ranking = makeRef<Btree>();
  for (Association* a : *counts) {
    auto entry = makeRef<Ranked>(static_cast<Integer*>(a->value())->getValue(), static_cast<Word*>(a->key()));
    ranking->add(entry.get());
  }
  for (IObject* e : *ranking) {
    const auto* r = static_cast<const Ranked*>(e);
    std::printf("%d %s\n", r->count(), r->word()->text());
  }
  return 0;
}
