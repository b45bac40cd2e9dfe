/*
 * Prints the driver's logo, usage text and library list on standard output. The usage listing
 * starts with the logo, then walks a fixed table of rows and stops for a key whenever a terminal
 * screen is full; output that does not go to a terminal runs through without a stop. Ctrl-C at a
 * stop ends only the listing, and control still returns to the caller. The library list takes no
 * part in the paging and depends on the build settings and templates in force when it is called.
 */
#include "vexaexe/help.h"

#include <cstdio>

#include "platform/platform.h"
#include "vexaexe/state.h"
#include "vexaexe/templates.h"

namespace {

// Holds no line feed; `show_logo` adds it, so the logo takes exactly one row.
const char kVersionLine[] = "ORVANT-VEXA Version 7.20.TE1  ";
const char kPausePrompt[] = "Press any key to continue ... ";
// Goes back to the first column, blanks out the prompt and goes back again, so the next usage line
// starts on the prompt's row. The blanks must cover the prompt yet stay narrower than the console,
// or the second return would land one row lower.
const char kEraseText[] =
    "\r                                                                               \r";

// Each entry is one screen row without its line feed, and the paging counts entries, so text wider
// than the console would wrap and upset the count. Keep the comma after each entry: adjacent
// literals join into one row, as the parenthesised pair does on purpose.
const char* const usage_lines[] = {
    "",
    "Usage: vexa [-v] [-n] [-libs] [-e|-p|-c] [-dcmdl]",
    "            [-ansi] [-ed<name>[=<value>]] [-eu<name>] [-g|-G|-nln]",
    "            [-I<pathname>] [-icheck] [-local] [-lw:<number>] [-mserr]",
    "            [-ts:<number>] [-nowarn] [-xopen] [-thread]",
    "            [-cpu:<c>|-pi|-pm|-pa] [-runtime:<r>|-rt:s|-rt:m|-rt:d|-rt:t]",
    "            [-subsystem:<s>|-ss:c|-ss:w|-Sc|-Sw] [-target:<t>|-wd|-we]",
    "            [-mc|-bc] [<ccargs>] [-log <errorfile>] [-o <exefile>]",
    "            [-cc <cargs>] [<*.vq>] [<*.c>] [<*.cpp>] [-f <namefile>]",
    "            [-l <largs>] [<*.obj>] [<*.lib>] [<file.def>] [<lnfiles>]",
    "            [-r <rcargs>] [<file.rc>] [@<cmdfile>]",
    "",
    "                                    - CMDPROCESSOR OPTIONS -",
    "   -v              Displays the preprocessor version number.",
    "   -n              Suppresses logo display.",
    "   -libs           Display names of libraries that vexa uses",
    "   -e, -p          Preprocess only (no compilation or linking).",
    "   -c              Preprocess and compile only (no linking).",
    "   -dcmdl          Displays command lines of all programs invoked.",
    "",
    "                                    - PREPROCESSOR OPTIONS -",
    "   -ansi           Checks for Orvant extensions to ANSI standard syntax.",
    "   -ed<name>       Defines a preprocessor name (same as $define statement).",
    "     [=<value>]      and sets it to '<value>'.",
    "   -eu<name>       Undefines a preprocessor name (same as $undef statement).",
    "   -g              Generates compiler #line directives for each line in .vq.",
    "   -G, -nln        No line numbers.",
    "   -I<inclpath>    Specifies include path for preprocessor and compiler.",
    "   -icheck         Generates runtime checking and error messages for null",
    "                    values returned to host variables without indicators.",
    "   -local          Static cursor names & statement ids are local to a file.",
    "   -lw:<number>    Max line width output (enables line splicing).",
    "   -mserr          Uses Microsoft Error Message format for errors/warnings.",
    "   -ts:<number>    Tab Stops (used with -lw:), default: 8.",
    "   -nowarn         Suppresses warning messages from the preprocessor.",
    "   -xopen          Specifies use of X/Open codes for data types in GET/SET",
    "                    statements and generates warnings for Orvant",
    "                    extensions to X/Open syntax.",
    "   -thread         Multithread support.",
    "",
    "                                    - COMPILE/LINK OPTIONS -",
    "   -cpu:<c>        Overrides $CPU environment variable setting for machine",
    "                    type.  <c> is one of:  'i386', 'mips' or 'alpha'.",
    "    -pi            Same as '-cpu:i386'  (provided for Tovin compatibility).",
    "    -pa            Same as '-cpu:alpha' (provided for Tovin compatibility).",
    "    -pm            Same as '-cpu:mips'  (provided for Tovin compatibility).",
    "   -runtime:<r>    Specifies runtime library to be linked.  <r> is one of:",
    "                    'msvcrt' (default), 'libc' or 'libcmt' (MicroSoft).",
    "                    'cw32mti'(default), 'cw32', 'cw32mt' or 'cw32i' (Borland).",
    "    -rt:s          Same as '-runtime:libc'   or '-runtime:cw32'   (Borland).",
    "    -rt:m          Same as '-runtime:libcmt' or '-runtime:cw32mt' (Borland).",
    "    -rt:d          Same as '-runtime:msvcrt' or '-runtime:cw32mti'(Borland).",
    "    -rt:t          Same as '-runtime:cw32i' (Borland only).",
    "   -subsystem:<s>  Specifies subsystem.  <s> is one of: 'console'(default)",
    "                    or 'windows'.",
    "    -ss:c          Same as '-subsystem:console'.",
    "    -ss:w          Same as '-subsystem:windows'.",
    "    -Sc            Same as '-subsystem:console'.",
    "    -Sw            Same as '-subsystem:windows'.",
    "   -target:<t>     Specifies target type to be created.  <t> is one of:",
    "                    'exe'(default) or 'dll'.",
    "    -we            Same as '-target:exe' (provided for Tovin compatibility).",
    "    -wd            Same as '-target:dll' (provided for Tovin compatibility).",
    "   -mc             Invoke Microsoft C Compiler (Default).",
    "   -bc             Invoke Borland C Compiler.",
    "   <ccargs>        Unrecognized options are passed to the compiler.",
    "",
    ("                                    - FILE SPECIFI"
     "CATION -"),
    "   -log <errfile>  Redirects preprocessor error and warning messages from",
    "                    stdout to <errfile>.",
    "   -o <exename>    Overrides the default target name created using the base",
    "                    of the first source file specified and the target type.",
    "   -f <namefile>   Specifies a text file containing a list of input files.",
    "",
    "   <*.vq>          Specifies the name(s) of .vq source files to be compiled.",
    "   <*.c>           Specifies additional C file(s) to be compiled.",
    "   <*.cpp>         Specifies additional C++ file(s) to be compiled.",
    "   <*.obj>         Specifies additional object file(s) to be linked.",
    "   <*.lib>         Specifies additional library file(s) to be linked.",
    "   <file.def>      Specifies a module definition file to be linked.",
    "   <file.rc>       Specifies a resource file for the resource compiler.",
    "   <lnfiles>       Other filetypes (not in list above) are passed to linker.",
    "",
    "                                      - OPTION LISTS -",
    "   -cc <cargs>     Passes options from -cc to {-l/-r/-f/file/line end} to the",
    "                    compiler.",
    "   -l <largs>      Passes options from -l to {-r/file/line end} to the linker.",
    "   -r <rcargs>     Passes remaining options to the resource compiler.",
    "   @<cmdfile>      Specifies a text file containing additional VEXA commands."};

// Waits for one key at a full screen; yields false when Ctrl-C stops the listing.
bool pause_listing() {
  // Keys typed before the prompt appears must not answer it.
  plat_discard_keys();
  std::fputs(kPausePrompt, stdout);
  // The prompt has no line feed, so without a flush it could stay in the buffer while the program
  // waits.
  std::fflush(stdout);
  // 3 is the character code of Ctrl-C. This return skips the erase, so the prompt stays on the
  // screen.
  if (plat_read_key() == 3) return false;
  std::fputs(kEraseText, stdout);
  // Clears what is left after the answering key; after the last stop no later call here would do
  // it.
  plat_discard_keys();
  return true;
}

}  // namespace

// A result of 0 or less makes `show_usage` list without stops.
int console_rows() { return plat_console_rows(); }

void show_logo() {
  std::fputs(kVersionLine, stdout);
  std::fputc('\n', stdout);
}

void show_usage() {
  // Redirected output gets no row count, so no prompt is mixed into the text and no key is
  // awaited.
  int rows = plat_stdout_is_terminal() ? console_rows() : 0;
  // 1000 rows is far more than the table needs, so the limit is never reached.
  if (rows <= 0) rows = 1000;
  // One row stays free for the prompt.
  int limit = rows - 1;
  show_logo();
  // With 25 rows the limit is 24: counting from 2, the first page takes 22 usage lines below the
  // logo before the prompt. Later pages count from 1 and take 24 lines, with the prompt on the
  // 25th row.
  int counter = 2;
  for (const char* line : usage_lines) {
    if (counter < limit) {
      ++counter;
    } else {
      // Leaving the loop rather than the function keeps the final flush.
      if (!pause_listing()) break;
      // Counts the line that was held back, which is printed just below over the erased prompt.
      counter = 1;
    }
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
  }
  std::fflush(stdout);
}

void show_libraries() {
  std::fputs("\nLibraries to be used:\n\t", stdout);
  const arg_vector& libs = build_settings.library_inputs;
  for (int i = 0; i < libs.count; ++i) std::printf("%s ", libs.words[i]);
  // The expanded text is passed as a value, not as the format, so a percent sign in it prints
  // unchanged.
  std::printf("%s \n", expand_template(current_templates().libraries));
}
