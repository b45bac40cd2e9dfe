#include "vexaexe/cmdfiles.h"

#include <algorithm>
#include <cstring>

#include "platform/alloc.h"
#include "vexaexe/emit.h"
#include "vexaexe/inputs.h"
#include "vexaexe/message_numbers.h"
#include "vexaexe/state.h"

namespace {

bool command_separator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n'; }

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

  // The words and their lengths share one block.
  const std::size_t slots = words + 2;
  void* block = keep_block(slots * (sizeof(const char*) + sizeof(std::size_t)));
  const char** word = static_cast<const char**>(block);
  std::size_t* length = reinterpret_cast<std::size_t*>(word + slots);
  word[0] = "vexa";
  length[0] = 4;
  std::size_t w = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (command_separator(data[i])) {
      data[i] = '\0';
      in_word = false;
      continue;
    }
    if (!in_word) {
      word[++w] = data + i;
      length[w] = 0;
      in_word = true;
    }
    ++length[w];
  }
  data[n] = '\0';
  word[w + 1] = nullptr;
  length[w + 1] = 0;
  return command_words{static_cast<int>(words) + 1, word, length};
}

command_words read_command_stream(std::FILE* file, const char* path) {
  // A scratch buffer one byte larger than the limit shows a longer file; only
  // the bytes read are kept for the run, so many small command files (or one
  // named many times) cost no more than their size.
  char* buffer = static_cast<char*>(plat_malloc(COMMAND_FILE_MAX + 1));
  if (!buffer) {
    std::fclose(file);
    emit_message(MSG_NO_MEMORY, nullptr, 1);
  }
  std::size_t size = std::fread(buffer, 1, COMMAND_FILE_MAX + 1, file);
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed || size > COMMAND_FILE_MAX) {
    plat_free(buffer);
    emit_message(failed ? MSG_FILE_IO : MSG_COMMAND_FILE_TOO_LONG, path, 1);
  }
  char* data = static_cast<char*>(keep_block_or_null(size + 1));
  if (data && size) std::memcpy(data, buffer, size);
  plat_free(buffer);
  if (!data) emit_message(MSG_NO_MEMORY, nullptr, 1);
  return split_command_data(data, size);
}

command_words read_command_file(const char* path) {
  std::FILE* file = driver_open(path, "rb");
  if (!file) emit_message(MSG_COMMAND_FILE_OPEN, path, 1);
  return read_command_stream(file, path);
}

void read_name_stream(std::FILE* file, const char* path) {
  // The whole file is read first, so the file is closed before any name is
  // handled (a bad name ends the run). Words of any length are kept whole.
  // A file that opens but cannot be read (a directory), or one larger than
  // any list of names, is refused like one that cannot be opened, rather
  // than taken as naming no files or read until memory runs out.
  std::size_t room = 1024, size = 0, word_start = 0;
  bool zero = false, too_large = false;
  char* data = static_cast<char*>(plat_malloc(room));
  for (int c; data && (c = std::fgetc(file)) != EOF;) {
    if (size == NAME_FILE_MAX) {
      too_large = true;
      break;
    }
    if (size + 1 == room) {
      std::size_t bigger_room = std::min(room * 2, NAME_FILE_MAX + 1);
      char* bigger = static_cast<char*>(plat_realloc(data, bigger_room));
      if (!bigger) plat_free(data);
      data = bigger;
      room = bigger_room;
    }
    if (!data) break;
    // A zero byte is a control character, forbidden in a file name: it ends
    // the read at once, so an endless run of them (a device) cannot grow.
    if (c == '\0') {
      zero = true;
      break;
    }
    if (name_space(c)) word_start = size + 1;
    data[size++] = static_cast<char>(c);
  }
  bool failed = too_large || (!zero && std::ferror(file) != 0);
  std::fclose(file);
  if (failed) {
    plat_free(data);
    emit_message(MSG_FILE_OPEN, path, 1);
  }
  char* kept = data ? static_cast<char*>(keep_block_or_null(size + 1)) : nullptr;
  if (kept) std::memcpy(kept, data, size);
  plat_free(data);
  if (!kept) emit_message(MSG_NO_MEMORY, nullptr, 1);
  kept[size] = '\0';
  if (zero) emit_message(MSG_FORBIDDEN_CHARACTER, kept + word_start, 1);
  for (std::size_t i = 0; i < size;) {
    if (name_space(static_cast<unsigned char>(kept[i]))) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < size && !name_space(static_cast<unsigned char>(kept[i]))) ++i;
    kept[i++] = '\0';
    add_input_file(kept + start);
  }
}

void read_name_file(const char* path) {
  std::FILE* file = driver_open(path, "r");
  if (!file) emit_message(MSG_FILE_OPEN, path, 1);
  read_name_stream(file, path);
}
