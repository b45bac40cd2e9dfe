// Writes the bash completion scripts of vexa, vexa-settings and vexamsg into
// the directory given as the only argument. The option words of vexa come
// from the driver's option table and the setting names from the known
// settings table, so the scripts follow both.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "client/settings/known_settings.h"
#include "vexaexe/options.h"

namespace {

// Keyword abbreviations (a single letter) are accepted but not offered.
constexpr std::size_t SHORTEST_OFFERED_KEYWORD = 2;

// Puts one blank between words and none at the ends; an empty list gives an empty string.
std::string join(const std::vector<std::string>& words) {
  std::string all;
  for (const std::string& w : words) all += (all.empty() ? "" : " ") + w;
  return all;
}

// Every option word of the table, as the usage text spells it.
std::vector<std::string> driver_words() {
  std::vector<std::string> words;
  // The table ends at the row whose letter is zero.
  for (const option_entry* row = option_table; row->letter; ++row) {
    std::string word = "-";
    // A row with a name is spelled by it; otherwise the letter is used, raised to upper case under
    // F_UPPER: 'a' - 'a' + 'A' gives "-A".
    if (row->name)
      word += row->name;
    else
      word += static_cast<char>(row->flags & F_UPPER ? row->letter - 'a' + 'A' : row->letter);
    // A list option with keywords is offered once per keyword, glued to the option, and not as a
    // bare word. With option "-e" and keywords "x" and "xyz", the result is "-exyz" alone, as "x"
    // is shorter than two characters. The keyword array ends at a null pointer.
    if ((row->flags & F_TYPE) == F_LIST && row->keywords) {
      for (const char* const* k = row->keywords; *k; ++k)
        if (std::strlen(*k) >= SHORTEST_OFFERED_KEYWORD) words.push_back(word + *k);
    } else {
      words.push_back(word);
    }
  }
  return words;
}

// Process-only settings are left out, as vexa-settings refuses to store or read them.
std::vector<std::string> storable_names() {
  std::vector<std::string> names;
  for (const KnownSetting& s : known_settings)
    if (s.kind != SET_PROCESS) names.push_back(s.name);
  return names;
}

// The directory must exist already, since fopen creates the file but no directories. An older
// script of the same name is overwritten.
bool write_script(const std::string& dir, const char* command, const std::string& text) {
  std::string path = dir + "/" + command;
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "# bash completion for %s (generated at build time)\n%s", command, text.c_str());
  // Buffered text may reach the disk only at the close, so its result counts as part of the write.
  return std::fclose(f) == 0;
}

// The option words land inside a single-quoted bash string that compgen splits at blanks, so a
// word holding a quote or a blank would break the script. Words not starting with a dash complete
// as file names.
std::string vexa_script() {
  return "_vexa() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]}\n"
         "  if [[ $cur == -* ]]; then\n"
         "    COMPREPLY=($(compgen -W '" +
         join(driver_words()) +
         "' -- \"$cur\"))\n"
         "  else\n"
         "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
         "  fi\n"
         "}\n"
         "complete -o filenames -F _vexa vexa\n";
}

// Completes by position: the command first, then a setting name after get, set or unset, and
// nothing for the value. ${cur^^} raises the typed part to upper case before matching, so "dbl"
// finds DBLANG.
std::string settings_script() {
  return "_vexa_settings() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]}\n"
         "  if ((COMP_CWORD == 1)); then\n"
         "    COMPREPLY=($(compgen -W 'list get set unset --help --version' -- \"$cur\"))\n"
         "  elif ((COMP_CWORD == 2)); then\n"
         "    case ${COMP_WORDS[1]} in\n"
         "      get | set | unset)\n"
         "        COMPREPLY=($(compgen -W '" +
         join(storable_names()) +
         "' -- \"${cur^^}\")) ;;\n"
         "      *) COMPREPLY=() ;;\n"
         "    esac\n"
         "  else\n"
         "    COMPREPLY=()\n"
         "  fi\n"
         "}\n"
         "complete -F _vexa_settings vexa-settings\n";
}

// The pattern -?* wants at least one character after the dash, so a lone "-" is completed as a
// file name.
std::string vexamsg_script() {
  return "_vexamsg() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]}\n"
         "  if [[ $cur == -?* ]]; then\n"
         "    COMPREPLY=($(compgen -W '--list --check -o --help --version' -- \"$cur\"))\n"
         "  else\n"
         "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
         "  fi\n"
         "}\n"
         "complete -o filenames -F _vexamsg vexamsg\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  // The first failure stops the chain; scripts written before it stay in the directory.
  bool ok = write_script(dir, "vexa", vexa_script()) &&
            write_script(dir, "vexa-settings", settings_script()) &&
            write_script(dir, "vexamsg", vexamsg_script());
  if (!ok) std::fprintf(stderr, "%s: cannot write the scripts into %s\n", argv[0], dir.c_str());
  return ok ? 0 : 1;
}
