#include "vexaexe/cmdfiles.h"

#include <cstring>

#include "platform/alloc.h"
#include "vexaexe/emit.h"
#include "vexaexe/inputs.h"
#include "vexaexe/state.h"

namespace {

// A zero byte cannot be part of a word, so it separates words as well.
bool command_separator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\0'; }

bool name_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

command_words split_command_data(char* data, std::size_t size) {
  // Text mode: a carriage return directly before a line feed is not data.
  std::size_t n = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') continue;
    data[n++] = data[i];
  }
  std::size_t words = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (!command_separator(data[i]) && (i == 0 || command_separator(data[i - 1]))) ++words;

  command_words result;
  result.count = static_cast<int>(words) + 1;
  result.words = static_cast<const char**>(keep_block((words + 2) * sizeof(const char*)));
  result.words[0] = "vexa";
  int w = 1;
  bool in_word = false;
  for (std::size_t i = 0; i < n; ++i) {
    bool separator = command_separator(data[i]);
    if (separator) data[i] = '\0';
    if (!separator && !in_word) result.words[w++] = data + i;
    in_word = !separator;
  }
  data[n] = '\0';
  result.words[w] = nullptr;
  return result;
}

command_words read_command_stream(std::FILE* file, const char* path) {
  // A scratch buffer one byte larger than the limit shows a longer file; only
  // the bytes read are kept for the run, so many small command files (or one
  // named many times) cost no more than their size.
  char* buffer = static_cast<char*>(plat_malloc(COMMAND_FILE_MAX + 1));
  if (!buffer) {
    std::fclose(file);
    emit_message(-55921, nullptr, 1);
  }
  std::size_t size = std::fread(buffer, 1, COMMAND_FILE_MAX + 1, file);
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed || size > COMMAND_FILE_MAX) {
    plat_free(buffer);
    emit_message(failed ? -55909 : -55932, path, 1);
  }
  char* data = static_cast<char*>(keep_block_or_null(size + 1));
  if (data && size) std::memcpy(data, buffer, size);
  plat_free(buffer);
  if (!data) emit_message(-55921, nullptr, 1);
  return split_command_data(data, size);
}

command_words read_command_file(const char* path) {
  std::FILE* file = driver_open(path, "rb");
  if (!file) emit_message(-55920, path, 1);
  return read_command_stream(file, path);
}

void read_name_stream(std::FILE* file, const char* path) {
  // The whole file is read first, so the file is closed before any name is
  // handled (a bad name ends the run). Words of any length are kept whole.
  // A file that opens but cannot be read (a directory) is refused like one
  // that cannot be opened, rather than taken as naming no files.
  std::size_t room = 1024, size = 0;
  char* data = static_cast<char*>(plat_malloc(room));
  for (int c; data && (c = std::fgetc(file)) != EOF;) {
    if (size + 1 == room) {
      char* bigger = static_cast<char*>(plat_realloc(data, room * 2));
      if (!bigger) plat_free(data);
      data = bigger;
      room *= 2;
    }
    if (data) data[size++] = static_cast<char>(c);
  }
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    plat_free(data);
    emit_message(-55925, path, 1);
  }
  char* kept = data ? static_cast<char*>(keep_block_or_null(size + 1)) : nullptr;
  if (kept) std::memcpy(kept, data, size);
  plat_free(data);
  if (!kept) emit_message(-55921, nullptr, 1);
  kept[size] = '\0';
  for (std::size_t i = 0; i < size;) {
    if (name_space(static_cast<unsigned char>(kept[i]))) {
      ++i;
      continue;
    }
    std::size_t start = i;
    bool zero = false;
    for (; i < size && !name_space(static_cast<unsigned char>(kept[i])); ++i) zero |= kept[i] == '\0';
    kept[i++] = '\0';
    // A zero byte is a control character, forbidden in a file name.
    if (zero) emit_message(-55905, kept + start, 1);
    add_input_file(kept + start);
  }
}

void read_name_file(const char* path) {
  std::FILE* file = driver_open(path, "r");
  if (!file) emit_message(-55925, path, 1);
  read_name_stream(file, path);
}
