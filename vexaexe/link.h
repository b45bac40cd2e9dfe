// The link step with its response file, and the resource step.
#pragma once

#include <cstdio>
#include <string>

/// `name` with its extension (as `extension_of` finds it) replaced by `ext`.
std::string with_extension(const char* name, const char* ext);

/// Writes the blank-separated words of `text` to the response file, each
/// followed by one blank, breaking lines before they reach 79 columns with
/// the family's line break. `column` is the current line length, kept by the
/// caller across calls. A write error ends the run with -55909.
void write_words(std::FILE* file, int& column, const char* text);

/// Writes the response file and runs the linker; yields the linker's result.
int link_target();

/// Runs the resource compiler; yields 0 or the failing result.
int compile_resources();
