/*
 * Runs the preprocessor for one source file. The arguments become a Command, the source is read
 * and given to translate together with a finder for included files, and the resulting C text is
 * written to the current directory. Messages are gathered in the result along the way and printed
 * last, to the log file or standard error. Bad arguments end the run before any file is read or
 * removed.
 */
#include "toolchain/vexac/tool.h"

#include <cstdio>
#include <filesystem>

#include "toolchain/ctext/files.h"
#include "toolchain/vexac/sql.h"

#ifndef VEXAC_VERSION
// Used when the build does not define a version.
#define VEXAC_VERSION "0"
#endif

namespace vexac {

namespace {

std::string base_name(const std::string& path) {
  // Both kinds of slash separate, so a source typed with backslashes also gets its output name
  // without directories.
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Options the driver may hand on that change nothing here.
bool ignored_option(const std::string& a) {
  return a.rfind("-lw:", 0) == 0 || a.rfind("-ts:", 0) == 0 || is_keyword(a, "-XOPEN") ||
         is_keyword(a, "-THREAD") || a == "-P";
}

}  // namespace

Command parse_command(const std::vector<std::string>& args) {
  Command cmd;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    // The driver passes options as typed, so /x may stand for -x; a word
    // starting with / is still a file when it names one.
    std::error_code ec;
    // Only the copy a is changed; args[i] keeps the typed form for messages and for the source
    // name. The error code keeps exists() from throwing.
    if (a.size() > 1 && a[0] == '/' && !std::filesystem::exists(a, ec)) a[0] = '-';
    // At least one character must follow the three letters, so a bare -ED ends up as an unknown
    // option.
    auto prefix = [&](const char* p) { return is_keyword(a.substr(0, 3), p) && a.size() > 3; };
    if (a == "-V" || a == "-v") {
      cmd.version = true;
    } else if (prefix("-ED")) {
      // The name stops at the equals sign: -EDNAME=1 gives NAME. Without one, the count is far
      // past the end and substr takes the rest.
      cmd.options.names.emplace_back(a.substr(3, a.find('=') - 3), true);
    } else if (prefix("-EU")) {
      cmd.options.names.emplace_back(a.substr(3), false);
    } else if (is_keyword(a, "-ICHECK")) {
      // Tested before -I, whose prefix match would read -ICHECK as the directory CHECK.
      cmd.options.icheck = true;
    } else if (a.rfind("-I", 0) == 0) {
      if (a.size() > 2) {
        cmd.options.include_dirs.push_back(a.substr(2));
      } else if (i + 1 < args.size()) {
        cmd.options.include_dirs.push_back(args[++i]);
      } else {
        cmd.error = "-I needs a directory";
      }
    } else if (a == "-g") {
      // Case matters for -g and -G, unlike for the options compared with is_keyword; the last one
      // given wins.
      cmd.options.lines = LineDirectives::PerLine;
    } else if (a == "-G" || is_keyword(a, "-NLN")) {
      cmd.options.lines = LineDirectives::None;
    } else if (is_keyword(a, "-LOCAL")) {
      cmd.options.local = true;
    } else if (is_keyword(a, "-NOWARN")) {
      cmd.options.nowarn = true;
    } else if (is_keyword(a, "-MSERR")) {
      cmd.mserr = true;
    } else if (is_keyword(a, "-ANSI")) {
      cmd.options.ansi = true;
    } else if (is_keyword(a, "-LOG")) {
      if (i + 1 < args.size())
        cmd.log = args[++i];
      else
        cmd.error = "-log needs a file name";
    } else if (ignored_option(a)) {
    } else if (!a.empty() && a[0] == '-') {
      cmd.error = "unknown option '" + args[i] + "'";
    } else if (!cmd.source.empty()) {
      cmd.error = "more than one source file: '" + cmd.source + "' and '" + a + "'";
    } else {
      cmd.source = args[i];
    }
    if (!cmd.error.empty()) break;
  }
  // -V alone needs no source file.
  if (cmd.error.empty() && cmd.source.empty() && !cmd.version) cmd.error = "no source file given";
  return cmd;
}

std::string output_name(const std::string& source) {
  std::string base = base_name(source);
  std::size_t dot = base.find_last_of('.');
  // Only the last extension goes, so a.b.vq gives a.b.c. A leading dot starts no extension: .vq
  // gives .vq.c.
  return (dot == std::string::npos || dot == 0 ? base : base.substr(0, dot)) + ".c";
}

IncludeFinder file_finder(const std::vector<std::string>& dirs) {
  // The directories are captured by value, so the finder may outlive the caller's list. The name
  // is tried as given first, then under each directory in order; an absolute name is not searched
  // for.
  return [dirs](const std::string& name, IncludeFile* found) {
    if (ctext::read_regular_file(name, &found->text)) {
      found->path = name;
      return true;
    }
    if (!name.empty() && name[0] == '/') return false;
    for (const auto& dir : dirs) {
      std::string path = dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
      if (ctext::read_regular_file(path, &found->text)) {
        found->path = path;
        return true;
      }
    }
    return false;
  };
}

int run(const std::vector<std::string>& args) {
  Command cmd = parse_command(args);
  if (cmd.version && cmd.error.empty()) {
    std::printf("vexac, the embedded-SQL preprocessor of the vexa open toolchain, version %s\n",
                VEXAC_VERSION);
    // With a source file also given, the run goes on to translate it.
    if (cmd.source.empty()) return 0;
  }
  if (!cmd.error.empty()) {
    std::fprintf(stderr, "vexac: %s\n", cmd.error.c_str());
    std::fprintf(stderr,
                 "usage: vexac [-ed<name>] [-eu<name>] [-I<dir>] [-g|-G|-nln] [-icheck] [-local] "
                 "[-log <file>] [-nowarn] [-mserr] [-ansi] file.vq | vexac -V\n");
    return 1;
  }
  std::string text;
  std::string path = cmd.source;
  bool ok = ctext::read_regular_file(path, &text);
  // The path is tried as typed first, since a backslash may be part of a file name; only then is
  // src\a.vq read as src/a.vq.
  if (!ok && path.find('\\') != std::string::npos) {
    for (char& c : path)
      if (c == '\\') c = '/';
    ok = ctext::read_regular_file(path, &text);
  }
  Result result;
  if (!ok) {
    result.messages.push_back(Message{cmd.source, 0, true, "cannot read the source file"});
  } else {
    result = translate(cmd.source, text, cmd.options, file_finder(cmd.options.include_dirs));
  }
  std::string out = output_name(cmd.source);
  std::error_code ec;
  // Compares the files themselves, not their names, so a link to the source is noticed as well.
  if (ok && std::filesystem::equivalent(path, out, ec)) {
    result.messages.push_back(
        Message{cmd.source, 0, true, "the generated file " + out + " would replace it"});
    // The empty name keeps the cleanup below from deleting the source.
    out.clear();
  }
  bool failed = result.failed();
  if (!failed && !ctext::replace_file(out, result.code)) {
    result.messages.push_back(Message{out, 0, true, "cannot write the generated file"});
    failed = true;
  }
  // A failed run leaves no C file behind, not even one from an earlier run;
  // a directory of that name is no such file and stays.
  if (failed && !out.empty() && !std::filesystem::is_directory(std::filesystem::symlink_status(out, ec)))
    std::remove(out.c_str());

  std::FILE* sink = stderr;
  std::FILE* log = nullptr;
  if (!cmd.log.empty()) {
    // The log is appended to and takes the place of standard error. If it cannot be opened, the
    // messages go to standard error and the exit status stays the same.
    log = std::fopen(cmd.log.c_str(), "a");
    if (log)
      sink = log;
    else
      std::fprintf(stderr, "vexac: cannot append to the log file %s\n", cmd.log.c_str());
  }
  for (const auto& m : result.messages) {
    if (m.line == 0)
      std::fprintf(sink, "%s: %s: %s\n", m.file.c_str(), m.error ? "error" : "warning", m.text.c_str());
    else
      std::fprintf(sink, "%s\n", format_message(m, cmd.mserr).c_str());
  }
  if (log) std::fclose(log);
  return failed ? 1 : 0;
}

}  // namespace vexac
