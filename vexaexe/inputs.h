// File arguments: extension classes and the handling of each input file,
// including the preprocessor and filter runs of an embedded-SQL source.
#pragma once

#include <cstddef>

/// Extension classes.
enum {
  EXT_C = 0,
  EXT_CPP = 1,
  EXT_DEF = 2,
  EXT_VQ = 3,
  EXT_LIB = 4,
  EXT_OBJ = 5,
  EXT_RC = 6,
  EXT_OTHER = 7,
};

/// Position where the extension of `name` (with its dot) begins; the end of
/// the name when it has none (no dot, or a separator after the last dot).
std::size_t extension_of(const char* name);

/// Class of an extension: its index among .c .cpp .def .vq .lib .obj .rc
/// compared ignoring case, or EXT_OTHER.
int classify_extension(const char* extension);

/// Position just after the last directory separator of `path` (0 if none).
std::size_t base_position(const char* path);

/// Handles one file argument and yields its extension class. A forbidden
/// character ends the run with -55905.
int add_input_file(const char* path);
/// The same for a word of `length` bytes, which may hold a zero byte (a
/// forbidden character as well).
int add_input_file(const char* path, std::size_t length);

/// Preprocesses and filters one `.vq` file, then queues the generated C file
/// for the compiler and the linker. `ext` is where the extension begins.
void preprocess_source(const char* path, std::size_t ext);
