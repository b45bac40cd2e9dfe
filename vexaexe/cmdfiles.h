// Readers of `@<cmdfile>` command files and `-f <namefile>` name files.
#pragma once

#include <cstddef>
#include <cstdio>

/// Largest command file, in bytes.
constexpr std::size_t COMMAND_FILE_MAX = 65534;

/// Largest name file, in bytes: room for every argument vector filled with
/// names as long as the longest Windows path (385 names of 32767
/// characters), so no list a build can use is refused, while an endless
/// input (a device, a pipe) ends instead of growing without bound.
constexpr std::size_t NAME_FILE_MAX = std::size_t{16} << 20;

/// A word vector made from a command file: word 0 is "vexa", then the words
/// of the file, then a null end mark. The words live for the run.
struct command_words {
  int count;
  const char** words;
  /// Byte length of each word: a zero byte stays in its word, so a word
  /// holding one is longer than its text.
  const std::size_t* lengths;
};

/// Reads the command file `path` (-55920 cannot open, -55932 too long,
/// -55909 read error, -55921 no memory; each ends the run).
command_words read_command_file(const char* path);

/// Reads an open command file; `path` names it in messages.
command_words read_command_stream(std::FILE* file, const char* path);

/// Splits `size` bytes of command-file data in place into words at blanks,
/// commas, tabs and line feeds, dropping a carriage return before a line feed.
command_words split_command_data(char* data, std::size_t size);

/// Reads the name file `path` (-55925 when it cannot be opened or read, or
/// holds more than NAME_FILE_MAX bytes) and hands each white-space separated
/// word to `add_input_file`. A zero byte ends the run with -55905 as soon as
/// it is read.
void read_name_file(const char* path);

/// Reads the names of an open name file; `path` names it in messages.
void read_name_stream(std::FILE* file, const char* path);
