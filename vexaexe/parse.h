// Parsing of an argument vector: options, option lists, command files,
// name files and file arguments.
#pragma once

/// Parses words 1 to count-1 of `words` (word 0 is a program name). Every
/// error ends the run through a numbered message.
void parse_arguments(int count, const char* const* words);
