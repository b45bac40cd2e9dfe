// The driver's single global state record and its argument vectors.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "vexaexe/kept.h"

/// Target types (`target_type`).
enum { TARGET_UNSET = 0, TARGET_DLL = 1, TARGET_EXE = 2 };
/// Compiler families (`compiler_family`).
enum { FAMILY_UNSET = 0, FAMILY_BORLAND = 1, FAMILY_MICROSOFT = 2 };

/// Largest number of words an argument vector can hold besides its end mark.
constexpr int ARG_STORAGE = 131;

/// An ordered word list of fixed capacity: `leading` fixed entries first,
/// then at most `capacity` pushed words, then a null end mark.
struct arg_vector {
  const char* words[ARG_STORAGE + 1];
  int leading;
  int capacity;
  int count;  ///< words held, leading entries included
};

struct build_state {
  std::string orvant_dir;
  const char* eight_bit_level;
  const char* filter_setting;
  std::string preprocessor_path;
  std::string filter_path;
  int target_type;
  int compiler_family;
  const char* cpu;
  const char* subsystem;
  const char* runtime;
  const char* def_file;
  std::string rc_file;
  std::string target_name;
  bool file_seen, vq_seen, compile_needed, link_needed, rc_needed;
  bool preprocess_failed, filter_failed;
  bool show_commands, compile_only, preprocess_only, logo_shown, list_libraries;
  int command_depth;               ///< command files being read, nested
  const char* command_files[256];  ///< their names, outermost first

  // {words, leading entries, capacity, count}
  arg_vector preprocessor_args{{}, 1, 128, 1};
  arg_vector filter_args{{}, 1, 128, 1};
  arg_vector compiler_args{{}, 2, 127, 2};
  arg_vector linker_inputs{{}, 0, 129, 0};
  arg_vector library_inputs{{}, 0, 129, 0};
  arg_vector resource_args{{}, 1, 127, 1};
};

/// The run's settings; one instance per process.
extern build_state build_settings;

/// The driver's one reset for tests and fuzz targets, which run many builds
/// in one process: empties `build_settings`, frees every text kept for the
/// run and clears the exit state.
void driver_reset_for_test();

/// Sets `orvant_dir` and the two tool paths below it, and puts the paths into
/// their vectors as leading entries.
void set_install_dir(const char* dir);

/// Appends `word` to `v`; a full vector ends the run with -55930.
void push_arg(arg_vector& v, const char* word);

/// Opens a file for the driver (command files, name files, -log),
/// close-on-exec.
std::FILE* driver_open(const char* path, const char* mode);
/// Creates the file `path` for writing, replacing an existing file or link
/// (a link is removed, never written through).
std::FILE* driver_replace(const char* path);
