/*
 * Holds the driver's one settings record and the operations that reset it, fill in its tool paths,
 * append to its argument vectors and open files through the platform layer.
 */
#include "vexaexe/state.h"

#include <cstring>

#include "platform/platform.h"
#include "vexaexe/emit.h"
#include "vexaexe/message_numbers.h"

build_state build_settings;

void driver_reset_for_test() {
  release_kept();
  emit_reset_for_test();
  build_settings = build_state{};
}

void set_install_dir(const char* dir) {
#ifdef _WIN32
  const char* sep = "\\";
#else
  const char* sep = "/";
#endif
  build_state& s = build_settings;
  s.orvant_dir = dir;
  s.preprocessor_path = s.orvant_dir + sep + "lib" + sep + "vexac";
  s.filter_path = s.orvant_dir + sep + "lib" + sep + "vexamf";
  // Both vectors borrow the path strings' buffers, so a change to either path needs another call
  // here to refresh the pointers.
  s.preprocessor_args.words[0] = s.preprocessor_path.c_str();
  s.filter_args.words[0] = s.filter_path.c_str();
}

void push_arg(arg_vector& v, const char* word) {
  if (v.count - v.leading >= v.capacity) emit_message(MSG_VECTOR_FULL, nullptr, 1);
  v.words[v.count++] = word;
  v.words[v.count] = nullptr;
}

std::FILE* driver_open(const char* path, const char* mode) { return plat_fopen(path, mode); }

std::FILE* driver_replace(const char* path) { return plat_replace_file(path); }
