// The option table and the classification of one command-line word.
#pragma once

#include <cstdint>

/// Option kinds (low four bits of `flags`) and matching rules (high bits).
enum : uint8_t {
  F_TYPE = 0x0F,
  F_TWO = 1,
  F_LONG = 2,
  F_FILE = 5,
  F_LIST = 10,
  F_UPPER = 0x10,
  F_NOCASE = 0x20,
  F_CASE = 0x40,
  F_DASH = 0x80,
};

/// Result classes of `classify_option` (bits 8 to 10 of the code).
enum : int {
  FILE_ARG = 0x100,
  WITH_FILE = 0x200,
  MISSING_FILE = 0x300,
  LIST_START = 0x400,
  BAD_KEYWORD = 0x500,
};

struct option_entry {
  char letter;
  int8_t name_length;
  int8_t action;
  uint8_t flags;
  const char* name;
  const char* const* keywords;
};

extern const option_entry option_table[];
extern const char* const cpu_names[];
extern const char* const runtime_names[];
extern const char* const subsystem_names[];
extern const char* const target_names[];

/// True when `word` begins with `-` or `/`.
bool is_option_word(const char* word);

/// Classifies `word` (with `next` the following word or null): the result
/// class in bits 8 to 10, the row's action or keyword code in the low 8 bits.
int classify_option(const char* word, const char* next);
