// Storage that lives for the whole run: the texts and blocks the argument
// vectors point into. One reset frees it all (tests run many builds).
#pragma once

#include <cstddef>
#include <string>

/// Copies `n` bytes of `text` into storage that lives for the run and adds
/// the terminator; no memory ends the run with -55921.
char* keep_text(const char* text, std::size_t n);
inline char* keep_text(const std::string& s) { return keep_text(s.data(), s.size()); }

/// Raw storage that lives for the run; no memory ends the run with -55921.
void* keep_block(std::size_t size);
/// The same, yielding null when no memory is left (callers clean up first).
void* keep_block_or_null(std::size_t size);

/// Frees everything kept so far (the reset of a run).
void release_kept();
/// Bytes kept for the run since the last release.
std::size_t kept_bytes();
