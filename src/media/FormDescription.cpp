/*
 * Parses the text window description into a tree of ObjectDescription, by recursive descent.
 * Parser walks the bytes with pos_ and counts line breaks in line_, so that every MediaError can
 * name its line. A file is one "object Name: Class" block holding "property = value" lines and
 * nested object blocks, each closed by "end". A value is an integer, a quoted string, a [set] of
 * names, {hex} binary data or a bare name.
 */
#include "media/FormDescription.h"

#include <cstdint>
#include <limits>

#include "media/MediaError.h"

namespace media {
namespace {

// Deeper nesting than any window needs; bounds the recursion on damaged input.
constexpr int kMaxDepth = 32;

bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
// Names begin with a letter or underscore; later characters may also be digits and dots.
bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Shows a character in an error message: printable ASCII in quotes, anything else as its byte
// value.
std::string Shown(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0x20 && u < 0x7F) return std::string("'") + c + "'";
  return "byte " + std::to_string(u);
}

class Parser {
 public:
  explicit Parser(std::span<const std::uint8_t> text) : text_(text) {}

  // Exactly one root object is allowed, with nothing but blanks after its "end".
  ObjectDescription ParseFile() {
    SkipBlank();
    if (Word() != "object") Fail("expected \"object\" at the start");
    ObjectDescription root = ParseObject(0);
    SkipBlank();
    if (!AtEnd()) Fail("text after the final \"end\"");
    return root;
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  // Callers check AtEnd() first; Peek does no bounds check of its own.
  char Peek() const { return static_cast<char>(text_[pos_]); }

  [[noreturn]] void Fail(const std::string& what) const {
    throw MediaError("window description line " + std::to_string(line_) + ": " + what);
  }

  // Spaces within a line.
  void SkipSpace() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\r')) ++pos_;
  }
  // Spaces and line breaks.
  void SkipBlank() {
    // The only place line_ advances, so line breaks inside strings never count; strings cannot
    // hold them anyway.
    for (; !AtEnd(); ++pos_) {
      const char c = Peek();
      if (c == '\n') {
        ++line_;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return;
      }
    }
  }
  // Leaves the line break in place for the next SkipBlank to count.
  void ExpectLineEnd(const std::string& after) {
    SkipSpace();
    if (!AtEnd() && Peek() != '\n') Fail("unexpected " + Shown(Peek()) + " after " + after);
  }

  // Returns an empty string when no name starts here, and consumes nothing in that case.
  std::string Word() {
    std::string w;
    if (AtEnd() || !IsNameStart(Peek())) return w;
    while (!AtEnd() && IsNameChar(Peek())) w += text_[pos_++];
    return w;
  }

  ObjectDescription ParseObject(int depth) {
    // The root has depth 0, so up to 33 levels nest before this fails.
    if (depth > kMaxDepth) Fail("objects nested more than " + std::to_string(kMaxDepth) + " deep");
    ObjectDescription o;
    // The keyword "object" is already consumed, so this is the line it appeared on.
    o.Line = line_;
    SkipSpace();
    o.Name = Word();
    if (o.Name.empty()) Fail("\"object\" without a name");
    SkipSpace();
    if (AtEnd() || Peek() != ':') Fail("expected ':' and a class name after object " + o.Name);
    ++pos_;
    SkipSpace();
    o.ClassName = Word();
    if (o.ClassName.empty()) Fail("object " + o.Name + " has no class name");
    ExpectLineEnd("object " + o.Name + ": " + o.ClassName);
    const int opened = line_;
    for (;;) {
      SkipBlank();
      if (AtEnd()) {
        Fail("object " + o.Name + " (opened on line " + std::to_string(opened) +
             ") is not closed by \"end\"");
      }
      const std::string word = Word();
      if (word.empty()) Fail("unexpected " + Shown(Peek()) + " in object " + o.Name);
      // "end" and "object" are taken as keywords here, so neither can be used as a property name.
      if (word == "end") {
        ExpectLineEnd("\"end\"");
        return o;
      }
      if (word == "object") {
        o.Children.push_back(ParseObject(depth + 1));
        continue;
      }
      if (o.Find(word)) Fail("property " + word + " of " + o.Name + " is given twice");
      // Taken before the value is read, because binary data can run over several lines.
      const int line = line_;
      SkipSpace();
      if (AtEnd() || Peek() != '=') Fail("expected '=' after property " + word);
      ++pos_;
      SkipSpace();
      o.Properties.push_back({word, ParseValue(word), line});
      ExpectLineEnd("the value of " + word);
    }
  }

  PropertyValue ParseValue(const std::string& property) {
    if (AtEnd() || Peek() == '\n') Fail("property " + property + " has no value");
    const char c = Peek();
    // A sign or a digit starts an integer; a name such as True becomes an Identifier.
    if (c == '-' || c == '+' || IsDigit(c)) return ParseInteger(property);
    if (c == '\'') return ParseString(property);
    if (c == '[') return ParseSet(property);
    if (c == '{') return ParseBinary(property);
    if (IsNameStart(c)) return Identifier{Word()};
    // Fail never returns, so no value has to follow.
    Fail("unexpected " + Shown(c) + " as the value of " + property);
  }

  std::int64_t ParseInteger(const std::string& property) {
    const bool negative = Peek() == '-';
    if (Peek() == '-' || Peek() == '+') ++pos_;
    if (AtEnd() || !IsDigit(Peek())) Fail("bad number for " + property);
    // Magnitudes up to 2^63 fit (the most negative value needs the last one).
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    std::uint64_t v = 0;
    while (!AtEnd() && IsDigit(Peek())) {
      const unsigned digit = static_cast<unsigned>(Peek() - '0');
      // Checks that v * 10 + digit stays within the limit without computing it. For a positive
      // number, v = 922337203685477580 takes a digit of 7 but not 8.
      if (v > (limit - digit) / 10) Fail("number for " + property + " is too large");
      v = v * 10 + digit;
      ++pos_;
    }
    // Text such as 12px or 3.5 is rejected rather than split into a number and a leftover.
    if (!AtEnd() && IsNameChar(Peek())) Fail("bad number for " + property);
    // Negates v - 1 so that a magnitude of 2^63 yields INT64_MIN without overflowing int64.
    if (negative) return v == 0 ? 0 : -static_cast<std::int64_t>(v - 1) - 1;
    return static_cast<std::int64_t>(v);
  }

  std::string ParseString(const std::string& property) {
    ++pos_;  // the opening quote
    std::string s;
    for (;;) {
      // A string must close on the line it opened.
      if (AtEnd() || Peek() == '\n') Fail("string of " + property + " is not closed by '");
      const char c = static_cast<char>(text_[pos_++]);
      if (c == '\'') {
        // A doubled quote stands for one quote inside the string.
        if (!AtEnd() && Peek() == '\'') {
          s += '\'';
          ++pos_;
          continue;
        }
        return s;
      }
      s += c;
    }
  }

  // Accepts [] or names separated by commas. A trailing comma, as in [a,], fails because an empty
  // name follows it.
  IdentifierSet ParseSet(const std::string& property) {
    ++pos_;  // '['
    IdentifierSet set;
    SkipSpace();
    if (!AtEnd() && Peek() == ']') {
      ++pos_;
      return set;
    }
    for (;;) {
      SkipSpace();
      std::string name = Word();
      if (name.empty()) Fail("expected a name in the set of " + property);
      set.push_back(std::move(name));
      SkipSpace();
      if (AtEnd() || (Peek() != ',' && Peek() != ']')) {
        Fail("set of " + property + " is not closed by ']'");
      }
      // Consumes the comma or the bracket; only the bracket ends the set.
      if (text_[pos_++] == ']') return set;
    }
  }

  // Blanks and line breaks may fall anywhere between hex digits, even inside one byte's pair. high
  // holds a pending first digit, or -1 when none is pending. For example, {0A f f} gives 0x0A
  // 0xFF.
  BinaryData ParseBinary(const std::string& property) {
    ++pos_;  // '{'
    const int opened = line_;
    BinaryData data;
    int high = -1;
    for (;;) {
      SkipBlank();
      if (AtEnd()) {
        Fail("binary data of " + property + " (opened on line " + std::to_string(opened) +
             ") is not closed by '}'");
      }
      const char c = static_cast<char>(text_[pos_++]);
      if (c == '}') {
        if (high >= 0) Fail("odd number of hex digits in the binary data of " + property);
        return data;
      }
      const int v = HexValue(c);
      if (v < 0) Fail("bad hex digit " + Shown(c) + " in the binary data of " + property);
      if (high < 0) {
        high = v;
      } else {
        data.push_back(static_cast<std::uint8_t>(high << 4 | v));
        high = -1;
      }
    }
  }

  std::span<const std::uint8_t> text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

// Throws MediaError for any text the parser turns away; nothing partial is returned.
ObjectDescription ParseFormDescription(std::span<const std::uint8_t> text) {
  return Parser(text).ParseFile();
}

}  // namespace media
