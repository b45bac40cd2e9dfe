#include "client/settings/trace.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/alloc.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace {

struct TraceEntry {
  std::int32_t pid;
  void* context;
  std::FILE* stream;
};

constexpr std::size_t TRACE_GROWTH = 10;

struct TraceState {
  TraceMode mode = TRACE_NONE;
  std::FILE* stream = nullptr;
  char file_name[TRACE_NAME_MAX + 1] = "";
  TraceEntry* table = nullptr;
  std::size_t capacity = 0;
  std::size_t current = 0;
} trace;

const unsigned char binary_header[8] = {'S', 'Q', 'L', 'I', 0, 0, 0, 1};

void report(const char* text, const char* arg = nullptr) {
  if (arg)
    std::fprintf(stderr, text, arg);
  else
    std::fputs(text, stderr);
  std::fflush(stderr);
}

// Registers the trace stream for `context` in entry 0 of the trace table.
void register_trace(void* context) {
  if (!trace.table) {
    trace.table = static_cast<TraceEntry*>(plat_calloc(TRACE_GROWTH, sizeof(TraceEntry)));
    if (!trace.table) {
      std::fputs("Out of memory.\n", stdout);
      std::fflush(stdout);
      if (trace.stream && trace.stream != stderr) std::fclose(trace.stream);
      trace.stream = stderr;
      return;
    }
    trace.capacity = TRACE_GROWTH;
  }
  trace.table[0] = {static_cast<std::int32_t>(plat_process_id()), context, trace.stream};
  trace.current = 0;
}

}  // namespace

void trace_setup(void* context) {
  const char* value = plat_getenv("SQLIDEBUG");
  if (!value) return;
  const char* prefix;
  if (value[0] == '1') {
    prefix = value + 1;
    if (*prefix == ':') ++prefix;
    trace.mode = TRACE_PLAIN;
  } else if (value[0] == '2') {
    if (value[1] != ':' || value[2] == '\0') {
      report("Invalid syntax for SQLIDEBUG environment variable.\n");
      return;
    }
    prefix = value + 2;
    trace.mode = TRACE_BINARY;
  } else {
    return;
  }

  // A name longer than the kept name is not opened at all: cutting it would
  // write to a file the user did not name. It fails like an unopenable file,
  // and so does a symbolic link planted at the name (in a shared directory
  // it could point the truncating open at any file of the user's).
  std::string name = std::string(prefix) + "_" + std::to_string(plat_process_id());
  std::FILE* file = name.size() <= static_cast<std::size_t>(TRACE_NAME_MAX)
                        ? plat_create_private_file(name.c_str())
                        : nullptr;
  if (!file) {
    trace.stream = stderr;
    if (trace.mode == TRACE_BINARY) {
      trace.mode = TRACE_NONE;
      report("SQLIDEBUG: Can't open file %s.\n", name.c_str());
    }
    return;
  }
  trace.stream = file;
  if (trace.mode == TRACE_BINARY) {
    std::fwrite(binary_header, 1, sizeof binary_header, file);
    std::fflush(file);
  }
  std::memcpy(trace.file_name, name.c_str(), name.size() + 1);
  register_trace(context);
}

TraceMode trace_mode() { return trace.mode; }
std::FILE* trace_stream() { return trace.stream; }
const char* trace_file_name() { return trace.file_name; }

void trace_reset_for_test() {
  if (trace.stream && trace.stream != stderr) std::fclose(trace.stream);
  plat_free(trace.table);
  trace = TraceState{};
}
