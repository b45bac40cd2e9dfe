// The embedded-SQL translator: C or C++ text with EXEC SQL statements in,
// C text calling the run-time library (vexrt.h) out, with the messages of
// the file. Files are reached only through the include finder, so the
// translation itself touches no file system.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexac {

enum class LineDirectives {
  PerStatement,  // one #line before the C text after each embedded statement
  PerLine,       // one #line before every line of C text
  None,
};

struct Options {
  std::vector<std::pair<std::string, bool>> names;  // -ed (true) and -eu (false), in order
  std::vector<std::string> include_dirs;            // -I, in order
  LineDirectives lines = LineDirectives::PerStatement;
  bool icheck = false;  // a NULL read without an indicator fails the statement
  bool local = false;   // cursor and statement names private to the file
  bool nowarn = false;
  bool ansi = false;  // warn about the forms beyond ANSI embedded SQL
};

struct Message {
  std::string file;
  int line = 0;
  bool error = true;
  std::string text;
};

struct IncludeFile {
  std::string path;  // as it goes into line directives and messages
  std::string text;
};

/// Finds an included file by the name written in the source; false when there is none.
using IncludeFinder = std::function<bool(const std::string& name, IncludeFile* found)>;

struct Result {
  std::string code;
  std::vector<Message> messages;
  bool failed() const;
};

/// Translates the text of the source file `file`.
Result translate(const std::string& file, std::string_view text, const Options& options,
                 const IncludeFinder& find_include);

/// One message as a line: "file:line: error: text", or "file(line) : error: text" for mserr.
std::string format_message(const Message& message, bool mserr);

/// The tag that -local puts before the cursor and statement names of `file`.
std::string local_tag(const std::string& file);

}  // namespace vexac
