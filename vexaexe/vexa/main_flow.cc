/*
 * Drives one build from program start to exit status. The tool paths are set first, then the
 * command line is parsed, gaps are filled with defaults, the inputs are checked, and the compile,
 * resource and link steps run until one fails. These stages share their state through
 * `build_settings`, so their order matters. A guard around the whole sequence turns stray
 * exceptions into a fatal message.
 */
#include "vexaexe/vexa/main_flow.h"

#include <cstring>
#include <exception>

#include "client/settings/settings.h"
#include "platform/platform.h"
#include "vexaexe/emit.h"
#include "vexaexe/help.h"
#include "vexaexe/inputs.h"
#include "vexaexe/link.h"
#include "vexaexe/message_numbers.h"
#include "vexaexe/parse.h"
#include "vexaexe/run_tool.h"
#include "vexaexe/state.h"

namespace {

void fill_defaults() {
  build_state& s = build_settings;
  if (s.target_type == TARGET_UNSET) s.target_type = TARGET_EXE;
  if (s.compiler_family == FAMILY_UNSET) s.compiler_family = FAMILY_MICROSOFT;
  // The default depends on the family, which must therefore be settled first.
  if (!s.runtime) s.runtime = s.compiler_family == FAMILY_BORLAND ? "cw32mti" : "msvcrt";
  if (!s.subsystem) s.subsystem = "console";
  if (!s.cpu) {
    const char* cpu = plat_getenv("CPU");
    s.cpu = cpu ? keep_text(cpu, std::strlen(cpu)) : "i386";
  }
}

void check_inputs() {
  const build_state& s = build_settings;
  if (s.preprocess_only && !s.vq_seen) emit_message(s.file_seen ? MSG_NO_VQ_FILE : MSG_NO_INPUT, nullptr, 1);
  if (s.compile_only && !s.compile_needed)
    emit_message(s.file_seen ? MSG_NOTHING_TO_COMPILE : MSG_NO_INPUT, nullptr, 1);
  if (!s.link_needed) emit_message(MSG_NOTHING_TO_LINK, nullptr, 1);
}

bool wants_usage(int argc, const char* const* argv) {
  return argc <= 1 || (argc == 2 && (std::strcmp(argv[1], "/?") == 0 || std::strcmp(argv[1], "-?") == 0));
}

}  // namespace

void start_run() {
  const char* dir = lookup_setting("ORVANTDIR");
  // The value ends at its first space: "c:\orvant x" gives "c:\orvant", and a value without spaces
  // is kept whole.
  std::string install = dir ? std::string(dir, std::strcspn(dir, " ")) : default_orvant_dir();
  build_settings.eight_bit_level = lookup_setting("CC8BITLEVEL");
  build_settings.filter_setting = lookup_setting("VEXAMF");
  set_install_dir(install.c_str());
}

int build_run(int argc, const char* const* argv) {
  build_state& s = build_settings;
  if (wants_usage(argc, argv)) {
    show_usage();
    return 0;
  }
  parse_arguments(argc, argv);
  if (s.preprocess_failed || s.filter_failed) return 1;
  fill_defaults();
  if (s.list_libraries) show_libraries();
  check_inputs();
  if (s.preprocess_only) return 0;
  if (s.compile_needed && compile_sources() != 0) return 1;
  if (s.compile_only) return 0;
  // Waits until the sources are compiled, so `compile_sources` still sees the name without the
  // added extension: "demo" becomes "demo.exe" just for the later steps.
  if (extension_of(s.target_name.c_str()) == s.target_name.size())
    s.target_name += s.target_type == TARGET_DLL ? ".dll" : ".exe";
  if (s.compiler_family == FAMILY_MICROSOFT) {
    // Here resources are compiled before the link; the Borland path below links first and compiles
    // resources afterwards.
    if (s.rc_needed && compile_resources() != 0) return 1;
    return link_target() != 0 ? 1 : 0;
  }
  if (link_target() != 0) return 1;
  return s.rc_needed && compile_resources() != 0 ? 1 : 0;
}

int run_guarded(int (*body)(int, const char* const*), int argc, const char* const* argv) {
  try {
    return body(argc, argv);
  } catch (...) {
    // The exit hook of tests leaves the run by throwing; let it through.
    if (driver_exiting()) throw;
  }
  // Anything else escaping the run (std::bad_alloc from a growing text, say)
  // is a memory failure like the driver's own allocations.
  try {
    emit_message(MSG_NO_MEMORY, nullptr, 1);
  } catch (...) {
    // Should reporting fail with yet another exception, it is dropped here and the run still ends
    // with status 1 below.
    if (driver_exiting()) throw;
  }
  driver_exit(1);
}

namespace {

// Joins start-up to the build so that exceptions from reading the settings are guarded too.
int whole_run(int argc, const char* const* argv) {
  start_run();
  return build_run(argc, argv);
}

}  // namespace

int vexa_main(int argc, char** argv) {
  plat_fill_standard_streams();
  return close_standard_output(run_guarded(whole_run, argc, argv));
}
