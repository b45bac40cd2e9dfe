/*
 * Checks template expansion and tool lookup against fixed expected strings. Each table entry gives
 * a set of settings and one column of the template table; the first test loads the settings into
 * `build_settings`, lets `current_templates` pick the row and compares the expanded column. The
 * other tests pass literal text to the expander and switch families for the tool lookup. All of
 * them work through the global record, so each starts from `fresh_run`.
 */
#include "vexaexe/templates.h"

#include <gtest/gtest.h>

#include "vexaexe/driver_test_support.h"
#include "vexaexe/state.h"

namespace {

struct template_case {
  int family;
  int target;
  const char* runtime;
  const char* subsystem;
  const char* cpu;
  const char* def_file;
  const char* target_name;
  // A pointer to member selects the template column to expand, so a single loop can cover compile,
  // link, startup, library and resource text.
  const char* tool_template_row::*field;
  const char* expected;
};

using row = tool_template_row;
constexpr int MS = FAMILY_MICROSOFT, BC = FAMILY_BORLAND, EXE = TARGET_EXE, DLL = TARGET_DLL;

// Blanks around an empty placeholder stay in the result, and the expected strings must keep them.
// Without a def file "-DLL %d -OUT:%t" has two blanks after -DLL, and the Borland "-W%c %w %f"
// with runtime "cw32" ends in two blanks.
const template_case template_cases[] = {
    {MS, EXE, "msvcrt", "console", "i386", nullptr, "demo", &row::compile_options,
     "-c -Ic:\\orvant\\incl\\vexa /D_X86_ /D_CONSOLE /MD /DWIN32"},
    {MS, EXE, "msvcrt", "console", "i386", nullptr, "demo.exe", &row::link_options,
     " -OUT:demo.exe -MAP -SUBSYSTEM:CONSOLE"},
    {MS, DLL, "msvcrt", "console", "i386", nullptr, "demo.dll", &row::link_options,
     "-DLL  -OUT:demo.dll -MAP -SUBSYSTEM:CONSOLE"},
    {MS, DLL, "msvcrt", "console", "i386", "mydll.def", "demo.dll", &row::link_options,
     "-DLL -DEF:mydll.def -OUT:demo.dll -MAP -SUBSYSTEM:CONSOLE"},
    {MS, EXE, "msvcrt", "console", "i386", nullptr, "demo", &row::libraries,
     "c:\\orvant\\lib\\vexrunt.lib netapi32.lib wsock32.lib user32.lib winmm.lib"},
    {MS, EXE, "msvcrt", "windows", "i386", nullptr, "demo", &row::libraries,
     "c:\\orvant\\lib\\vexrunt.lib advapi32.lib wsock32.lib user32.lib winmm.lib gdi32.lib comdlg32.lib "
     "winspool.lib"},
    {MS, EXE, "libc", "windows", "alpha", nullptr, "demo", &row::compile_options,
     "-c -Ic:\\orvant\\incl\\vexa /D_ALPHA_ /D_WINDOWS /ML /DWIN32"},
    {MS, EXE, "libcmt", "console", "MIPS", nullptr, "demo", &row::compile_options,
     "-c -Ic:\\orvant\\incl\\vexa /D_MIPS_ /D_CONSOLE /MT /DWIN32"},
    {MS, EXE, "msvcrt", "console", "x86", nullptr, "demo", &row::compile_options,
     "-c -Ic:\\orvant\\incl\\vexa /D_X86_ /D_CONSOLE /MD /DWIN32"},
    {MS, EXE, "msvcrt", "console", "i386", nullptr, "demo", &row::startup_object, ""},
    {MS, EXE, "msvcrt", "console", "i386", nullptr, "demo", &row::resource_options, ""},
    {BC, EXE, "cw32mti", "console", "i386", nullptr, "demo", &row::compile_options,
     "-c -Ic:\\orvant\\incl\\vexa -edemo -WC -WM -D_RTLDLL"},
    {BC, DLL, "cw32mti", "console", "i386", nullptr, "demo", &row::compile_options,
     "-c -Ic:\\orvant\\incl\\vexa -edemo -WCD -WM -D_RTLDLL"},
    {BC, EXE, "cw32", "console", "i386", nullptr, "demo", &row::compile_options,
     "-c -Ic:\\orvant\\incl\\vexa -edemo -WC  "},
    {BC, EXE, "cw32i", "windows", "i386", nullptr, "out\\prog.exe", &row::compile_options,
     "-c -Ic:\\orvant\\incl\\vexa -eout\\prog.exe -W  -D_RTLDLL"},
    {BC, EXE, "cw32mti", "console", "i386", nullptr, "demo.exe", &row::link_options, "-c -Tpe  -M -ap"},
    {BC, DLL, "cw32mti", "windows", "i386", "my.def", "demo.dll", &row::link_options,
     "-c -Tpd -DEF:my.def -M -aa"},
    // clang-format off
    {BC, EXE, "cw32mti", "console", "i386", nullptr, "demo.exe", &row::startup_object, "c0x32.obj"},
    {BC, EXE, "cw32mti", "windows", "i386", nullptr, "demo.exe", &row::startup_object, "c0w32.obj"},
    {BC, DLL, "cw32mti", "console", "i386", nullptr, "demo.dll", &row::startup_object, "c0d32.obj"},
    // clang-format on
    {BC, EXE, "cw32mt", "console", "i386", nullptr, "demo.exe", &row::libraries,
     "c:\\orvant\\lib\\vexrunb.lib cw32mt.lib import32.lib"},
};

TEST(ExpandTemplate, RowsAndSettings) {
  for (const auto& c : template_cases) {
    // The loop never sets an installation directory, so the c:\orvant in the expected strings
    // depends on this call.
    fresh_run();
    build_state& s = build_settings;
    s.compiler_family = c.family;
    s.target_type = c.target;
    s.runtime = c.runtime;
    s.subsystem = c.subsystem;
    s.cpu = c.cpu;
    s.def_file = c.def_file;
    s.target_name = c.target_name;
    // The row is looked up from the settings assigned above, so this has to come after them. The
    // std::string makes the comparison one of characters; two bare pointers would be compared by
    // address.
    EXPECT_EQ(std::string(expand_template(current_templates().*c.field)), c.expected)
        << "family " << c.family << " target " << c.target << " runtime " << c.runtime;
  }
}

TEST(ExpandTemplate, PlaceholderCaseAndUnknownLetters) {
  fresh_run();
  build_settings.target_name = "prog.exe";
  build_settings.runtime = "msvcrt";
  EXPECT_STREQ(expand_template("[%s%p%I%%%b]"), "[prog]");
  EXPECT_STREQ(expand_template(nullptr), "");
}

// Sets the family alone, because the tool lookup does not look at the target type.
TEST(FamilyTools, Lookup) {
  fresh_run();
  build_settings.compiler_family = FAMILY_BORLAND;
  EXPECT_STREQ(current_tools().linker, "tlink32.exe");
  build_settings.compiler_family = FAMILY_MICROSOFT;
  EXPECT_STREQ(current_tools().resource_compiler, "rc.exe");
}

}  // namespace
