/*
 * Turns the C text of a declare section into a list of variable names with the types the library
 * can bind. The text is reduced to code pieces and cut at each semicolon outside brackets; the
 * leading words of a declaration are counted in a Specifiers, which gives one base type, and the
 * rest is split at outer commas into declarators. Nothing is reported as an error: a variable of
 * another type stays in the list as None, and a declarator of an unexpected form is left out.
 */
#include "toolchain/vexac/declarations.h"

#include "toolchain/ctext/ctext.h"

namespace vexac {

namespace {

struct Piece {
  std::string text;
  bool word;
};

// The code pieces of the text: no comments, white space or preprocessor lines.
std::vector<Piece> code_pieces(std::string_view text) {
  std::vector<Piece> pieces;
  bool line_start = true;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    // Blanks leave line_start set, so an indented # counts too. At i = 0 the character is #, so
    // text[i - 1] is not evaluated there.
    if (line_start && c == '#') {
      // A preprocessor line, with its backslash continuations.
      while (i < text.size() && !(text[i] == '\n' && text[i - 1] != '\\')) ++i;
      continue;
    }
    ctext::Span span = ctext::next_piece(text, i);
    std::string_view piece = text.substr(i, span.end - i);
    i = span.end;
    if (span.kind == ctext::Piece::Other && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
      if (c == '\n') line_start = true;
      continue;
    }
    line_start = false;
    if (span.kind == ctext::Piece::LineComment || span.kind == ctext::Piece::BlockComment) continue;
    pieces.push_back(Piece{std::string(piece), span.kind == ctext::Piece::Word});
  }
  return pieces;
}

struct Specifiers {
  int shorts = 0, ints = 0, longs = 0, chars = 0, floats = 0, doubles = 0;
  bool other = false;  // unsigned, a struct, a type name: nothing the library binds
  bool skip = false;   // a typedef declares no variable
};

bool has_type(const Specifiers& s) {
  return s.other || s.shorts + s.ints + s.longs + s.chars + s.floats + s.doubles > 0;
}

// Takes one specifier word; false when the word starts the declarators.
bool take_specifier(const std::string& w, Specifiers* s, bool have_type) {
  if (w == "short") return ++s->shorts, true;
  if (w == "int") return ++s->ints, true;
  if (w == "long") return ++s->longs, true;
  if (w == "char") return ++s->chars, true;
  if (w == "float") return ++s->floats, true;
  if (w == "double") return ++s->doubles, true;
  if (w == "signed" || w == "const" || w == "volatile" || w == "static" || w == "extern" || w == "register" ||
      w == "auto")
    return true;
  if (w == "typedef") return s->skip = true, true;
  if (w == "unsigned" || w == "struct" || w == "union" || w == "enum") return s->other = true, true;
  // The first unknown word is the type and the next one the variable: in "foo_t x", foo_t sets
  // other, so x arrives with have_type true and ends the specifiers.
  if (!have_type) return s->other = true, true;  // a type name of the program's own
  return false;
}

HostType base_type(const Specifiers& s) {
  if (s.other) return HostType::None;
  // ints is left out of the sum because int may accompany short or long: "short int" is one kind
  // and gives Short, while "long double" is two and gives None.
  int kinds = (s.shorts > 0) + (s.chars > 0) + (s.floats > 0) + (s.doubles > 0) + (s.longs > 0);
  if (kinds > 1 || s.ints > 1) return HostType::None;
  if (s.shorts == 1) return HostType::Short;
  if (s.longs == 1) return HostType::Long;
  if (s.longs == 2) return HostType::LongLong;
  if (s.ints == 1 && kinds == 0) return HostType::Int;
  if (s.ints) return HostType::None;
  if (s.floats == 1) return HostType::Float;
  if (s.doubles == 1) return HostType::Double;
  if (s.chars == 1) return HostType::Chars;
  return HostType::None;
}

// One declarator: [*...] name [dims] [= initialiser].
void declarator(const std::vector<Piece>& p, std::size_t from, std::size_t to, HostType base,
                std::vector<HostVar>* out) {
  bool pointer = false;
  std::size_t k = from;
  while (k < to && !p[k].word) {
    if (p[k].text == "*")
      pointer = true;
    else if (p[k].text != "&")
      return;  // a parenthesised declarator: not a host variable
    ++k;
  }
  // A declaration without declarators, such as a bare struct definition, arrives here as an empty
  // range and adds nothing.
  if (k >= to || !p[k].word) return;
  HostVar var{p[k].text, base};
  // Counting stops at =, so brackets in an initialiser do not matter. char a[10] has one dimension
  // and stays Chars; char c, char t[2][10] and int v[3] all become None.
  int dims = 0;
  for (++k; k < to && p[k].text != "="; ++k)
    if (p[k].text == "[") ++dims;
  if (pointer) var.type = HostType::None;
  // Text is char[N]; a lone char or any other array is not bound.
  if ((base == HostType::Chars) != (dims == 1) || (base != HostType::Chars && dims > 0))
    var.type = HostType::None;
  out->push_back(var);
}

}  // namespace

std::vector<HostVar> parse_declarations(std::string_view text) {
  std::vector<HostVar> vars;
  std::vector<Piece> p = code_pieces(text);
  std::size_t k = 0;
  while (k < p.size()) {
    std::size_t end = k;
    int depth = 0;
    // The depth count keeps the semicolons inside a struct body from ending the declaration.
    while (end < p.size() && !(depth == 0 && p[end].text == ";")) {
      const std::string& s = p[end].text;
      if (s == "(" || s == "[" || s == "{") ++depth;
      if ((s == ")" || s == "]" || s == "}") && depth > 0) --depth;
      ++end;
    }
    Specifiers spec;
    std::size_t d = k;
    while (d < end && p[d].word && take_specifier(p[d].text, &spec, has_type(spec))) {
      // After struct/union/enum the tag and a body belong to the type.
      if ((p[d].text == "struct" || p[d].text == "union" || p[d].text == "enum") && d + 1 < end &&
          p[d + 1].word)
        ++d;
      ++d;
      if (d < end && p[d].text == "{") {
        // The body is stepped over as a whole, leaving d just past its matching brace, where the
        // declarators or further specifiers follow.
        int braces = 0;
        for (; d < end; ++d) {
          if (p[d].text == "{") ++braces;
          if (p[d].text == "}" && --braces == 0) {
            ++d;
            break;
          }
        }
      }
    }
    if (!spec.skip && d > k) {
      HostType base = base_type(spec);
      std::size_t from = d;
      depth = 0;
      // i runs up to end itself so that the last declarator, which no comma follows, is handed
      // over too: "int a, b;" gives a at the comma and b at the end.
      for (std::size_t i = d; i <= end; ++i) {
        if (i < end) {
          const std::string& s = p[i].text;
          if (s == "(" || s == "[" || s == "{") ++depth;
          if ((s == ")" || s == "]" || s == "}") && depth > 0) --depth;
        }
        if (i == end || (depth == 0 && p[i].text == ",")) {
          declarator(p, from, i, base, &vars);
          from = i + 1;
        }
      }
    }
    k = end + 1;
  }
  return vars;
}

}  // namespace vexac
