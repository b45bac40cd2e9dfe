// Code-set conversion and operating-system locale tests for the locale
// support library. Code sets are named by their Windows code page numbers on
// every platform (1252, 28591, 65001, 932, ...).
#pragma once

#include <cstddef>

/// An open converter between two code sets.
struct PlatCodeset;

/// Opens a converter from code page `from` to code page `to`; null when the
/// platform cannot convert between them.
PlatCodeset* plat_codeset_open(unsigned from, unsigned to);

/// Converts `*src_left` bytes at `*src` into at most `*room` bytes at `*dst`,
/// advancing the pointers and shrinking the counts. Yields 0 when all input
/// was converted, -1 for input that is invalid or has no equivalent in the
/// target code set, -2 when the room ran out.
int plat_codeset_convert(PlatCodeset* cs, const char** src, std::size_t* src_left, char** dst,
                         std::size_t* room);

/// Closes a converter (null is allowed).
void plat_codeset_close(PlatCodeset* cs);

/// True when the operating system has the locale `name` (for example
/// "de_DE.UTF-8" on POSIX or "German_Germany.1252" on Windows). The process
/// locale is left unchanged.
bool plat_os_locale_known(const char* name);
