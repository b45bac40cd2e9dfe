// Parsing of an argument vector: options, option lists, command files,
// name files and file arguments.
#pragma once

#include <cstddef>

/// Parses words 1 to count-1 of `words` (word 0 is a program name). Every
/// error ends the run through a numbered message.
void parse_arguments(int count, const char* const* words);

/// The same for a vector whose words have the byte lengths `lengths` (null:
/// each word ends at its first zero byte).
void parse_vector(int count, const char* const* words, const std::size_t* lengths);
