/*
 * Turns the run's settings into tool names and command text. Target type and compiler family
 * select a row of templates, and each placeholder in a template is then replaced by text drawn
 * from `build_settings`. Both steps read that global record at the moment of the call, so the
 * settings must be filled in first. The expanded text sits in one shared buffer, so a caller must
 * use or copy it before expanding the next template.
 */
#include "vexaexe/templates.h"

#include <cstring>
#include <string>

#include "platform/ascii.h"
#include "vexaexe/inputs.h"
#include "vexaexe/options.h"
#include "vexaexe/state.h"

const family_tool_row family_tools[] = {
    {FAMILY_MICROSOFT, "cl.exe", "link.exe", "rc.exe"},
    {FAMILY_BORLAND, "bcc32.exe", "tlink32.exe", "brc32.exe"},
};

const tool_template_row tool_templates[] = {
    {0x0101, "-c -I%i\\incl\\vexa -e%t -W%cD %w %f", "-c -Tpd %d -M -%S", "c0d32.obj",
     "%i\\lib\\vexrunb.lib %r.lib import32.lib", nullptr},
    {0x0102, "-c -I%i\\incl\\vexa /D_%P_ /D_%S /%T /DWIN32", "-DLL %d -OUT:%t -MAP -SUBSYSTEM:%S", nullptr,
     "%i\\lib\\vexrunt.lib %l", nullptr},
    {0x0201, "-c -I%i\\incl\\vexa -e%t -W%c %w %f", "-c -Tpe %d -M -%S", "c0%o32.obj",
     "%i\\lib\\vexrunb.lib %r.lib import32.lib", nullptr},
    {0x0202, "-c -I%i\\incl\\vexa /D_%P_ /D_%S /%T /DWIN32", "%d -OUT:%t -MAP -SUBSYSTEM:%S", nullptr,
     "%i\\lib\\vexrunt.lib %l", nullptr},
};

namespace {

// The machine of each of the first three cpu names, then of any other cpu.
constexpr int kNamedCpus = 3;
const char* const machine_names[] = {"ALPHA", "X86", "MIPS", "X86"};
const char* const runtime_model_flags[] = {"ML", "MT", "MD"};
const char* const system_libraries[] = {
    "netapi32.lib wsock32.lib user32.lib winmm.lib",
    "advapi32.lib wsock32.lib user32.lib winmm.lib gdi32.lib comdlg32.lib winspool.lib"};

std::string expansion;

const char* text_or_empty(const char* t) { return t ? t : ""; }

bool console() { return ascii_equal_nocase(build_settings.subsystem, "CONSOLE"); }

void append_placeholder(std::string& out, char key) {
  const build_state& s = build_settings;
  switch (key) {
    case 'i':
      out += s.orvant_dir;
      break;
    case 't':
      out += s.target_name;
      break;
    case 'b':
      // `extension_of` yields the offset where the extension starts, or the full length without
      // one: "prog.exe" gives 4, which keeps "prog".
      out.append(s.target_name, 0, extension_of(s.target_name.c_str()));
      break;
    case 'r':
      out += text_or_empty(s.runtime);
      break;
    case 'd':
      if (s.def_file) (out += "-DEF:") += s.def_file;
      break;
    case 'P': {
      // Without a match k stops at 3, the last entry of `machine_names`, so an unlisted cpu is
      // treated as X86.
      int k = 0;
      while (k < kNamedCpus && !ascii_equal_nocase(s.cpu, cpu_names[k])) ++k;
      out += machine_names[k];
      break;
    }
    case 'T': {
      const char* rt = text_or_empty(s.runtime);
      // A null runtime arrives here as "" and, like "msvcrt", takes the last flag, MD.
      out += runtime_model_flags[std::strcmp(rt, "libc") == 0 ? 0 : std::strcmp(rt, "libcmt") == 0 ? 1 : 2];
      break;
    }
    case 'S':
      // The templates supply the text around this: "console" turns "-%S" into "-ap" for Borland
      // and "-SUBSYSTEM:%S" into "-SUBSYSTEM:CONSOLE" otherwise.
      if (s.compiler_family == FAMILY_BORLAND) {
        out += console() ? "ap" : "aa";
      } else {
        for (const char* p = text_or_empty(s.subsystem); *p; ++p) out += ascii_upper(*p);
      }
      break;
    case 'c':
      if (console()) out += "C";
      break;
    case 'o':
      out += console() ? "x" : "w";
      break;
    case 'l':
      out += system_libraries[s.subsystem && std::strcmp(s.subsystem, "console") == 0 ? 0 : 1];
      break;
    case 'w':
      if (ascii_equal_nocase(s.runtime, "cw32mt") || ascii_equal_nocase(s.runtime, "cw32mti")) out += "-WM";
      break;
    case 'f':
      if (ascii_equal_nocase(s.runtime, "cw32i") || ascii_equal_nocase(s.runtime, "cw32mti"))
        out += "-D_RTLDLL";
      break;
    default:
      break;  // not a placeholder: yields nothing
  }
}

}  // namespace

const family_tool_row& current_tools() {
  for (const auto& row : family_tools)
    if (static_cast<int16_t>(row.family) == static_cast<int16_t>(build_settings.compiler_family)) return row;
  return family_tools[0];
}

const tool_template_row& current_templates() {
  // The target type fills the high byte and the family the low one: a Borland exe is 2 * 256 + 1 =
  // 0x0201.
  int16_t key = static_cast<int16_t>(build_settings.target_type * 256 + build_settings.compiler_family);
  for (const auto& row : tool_templates)
    if (static_cast<int16_t>(row.key) == key) return row;
  // Settings that match no row get the Microsoft exe templates.
  return tool_templates[3];
}

const char* expand_template(const char* text) {
  expansion.clear();
  for (const char* p = text_or_empty(text); *p; ++p) {
    if (*p != '%') {
      expansion += *p;
    } else if (p[1]) {
      // Steps over the letter as well, so "%%" is used up as a pair and yields nothing. Inserted
      // text is not scanned again, so a '%' in a target name stays literal.
      append_placeholder(expansion, *++p);
    }
  }
  return expansion.c_str();
}
