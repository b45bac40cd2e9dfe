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

/// The `flags` bits that choose how a row's name is compared.
constexpr uint8_t NAME_RULES = F_LONG | F_NOCASE | F_CASE;

/// What the driver does for an option met outside an option list (the
/// `action` of its row; keyword lists count on from their row's action).
enum option_action : int8_t {
  ACT_COMPILER_ARG = 0,  ///< no row matched: the word goes to the compiler
  ACT_BORLAND = 1,
  ACT_MICROSOFT = 2,
  ACT_CPU_ALPHA = 3,  ///< 3 to 5: the entries of `cpu_names`
  ACT_CPU_I386 = 4,
  ACT_CPU_MIPS = 5,
  ACT_SHOW_COMMANDS = 6,
  ACT_TARGET_DLL = 7,
  ACT_TARGET_EXE = 8,
  ACT_NAME_FILE = 9,
  ACT_RUNTIME = 10,  ///< 10 to 16: the full names of `runtime_names`
  ACT_RUNTIME_LAST = 16,
  ACT_OBSOLETE_LM = 17,
  ACT_LOG_FILE = 18,
  ACT_OBSOLETE_MM = 19,
  ACT_COMPILE_ONLY = 20,
  ACT_NO_LOGO = 21,
  ACT_TARGET_NAME = 22,
  ACT_COMPILER_LIST = 23,
  ACT_LINKER_LIST = 24,
  ACT_RESOURCE_LIST = 25,
  ACT_PREPROCESSOR_ARG = 26,
  ACT_INCLUDE_DIR = 27,
  ACT_PREPROCESS_ONLY = 28,
  ACT_CONSOLE = 31,  ///< 31, 32: the entries of `subsystem_names`
  ACT_WINDOWS = 32,
  ACT_VERSION = 33,
  ACT_WINDOWS_EXE = 35,
  ACT_LIST_LIBRARIES = 36,
  ACT_PREPROCESS_PASSED = 37,  ///< preprocess only, and the word goes to the preprocessor
};

/// Low bits of a `classify_option` code: the action.
constexpr int ACTION_MASK = 0xFF;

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
