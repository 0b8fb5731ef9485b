// The window description reader: every kind of value, nesting, and damaged texts rejected with a
// message naming the line and the fault.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "media/FormDescription.h"
#include "media/MediaError.h"

namespace {

using media::BinaryData;
using media::Identifier;
using media::IdentifierSet;

// Views the text's characters as bytes without copying; the text must outlive the call.
media::ObjectDescription Parse(std::string_view text) {
  return media::ParseFormDescription(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(FormDescription, ReadsEveryKindOfValueAndNestedObjects) {
  // Mixes a "\r\n" line ending with "\n". The binary value spans two lines and is joined. The
  // doubled quote in 'it''s' stands for one quote character.
  const auto form = Parse(
      "object Form1: TForm1\r\n"
      "  Left = -10\n"
      "  Big = -9223372036854775808\n"
      "  BorderIcons = []\n"
      "  Anchors = [akLeft, akTop]\n"
      "  Font.Name = 'MS Sans Serif'\n"
      "  Caption = 'it''s'\n"
      "  KeyPreview = True\n"
      "  object imgCao: TImage\n"
      "    Picture.Data = {\n"
      "      07544269\n"
      "      746D6170}\n"
      "    object Inner: TThing\n"
      "    end\n"
      "  end\n"
      "end\n");
  EXPECT_EQ(form.Name, "Form1");
  EXPECT_EQ(form.ClassName, "TForm1");
  EXPECT_EQ(std::get<std::int64_t>(form.Find("Left")->Value), -10);
  // The most negative 64-bit value parses, although the same digits without the sign are rejected
  // below as too large.
  EXPECT_EQ(std::get<std::int64_t>(form.Find("Big")->Value), INT64_MIN);
  EXPECT_EQ(std::get<IdentifierSet>(form.Find("BorderIcons")->Value), IdentifierSet{});
  EXPECT_EQ(std::get<IdentifierSet>(form.Find("Anchors")->Value),
            (IdentifierSet{"akLeft", "akTop"}));
  EXPECT_EQ(std::get<std::string>(form.Find("Font.Name")->Value), "MS Sans Serif");
  EXPECT_EQ(std::get<std::string>(form.Find("Caption")->Value), "it's");
  EXPECT_EQ(std::get<Identifier>(form.Find("KeyPreview")->Value), Identifier{"True"});
  ASSERT_EQ(form.Children.size(), 1u);
  const auto& image = form.Children[0];
  EXPECT_EQ(image.ClassName, "TImage");
  EXPECT_EQ(std::get<BinaryData>(image.Find("Picture.Data")->Value),
            (BinaryData{0x07, 'T', 'B', 'i', 't', 'm', 'a', 'p'}));
  ASSERT_EQ(image.Children.size(), 1u);
  EXPECT_EQ(image.Children[0].Name, "Inner");
}

struct BadForm {
  const char* Name;
  std::string Text;
  const char* Message;
};
// Test names in failure reports instead of a dump of bytes.
void PrintTo(const BadForm& c, std::ostream* os) {
  *os << c.Name;
}

// Builds depth nested objects. For example, Nested(2) is "object A: T\nobject A: T\nend\nend\n".
std::string Nested(int depth) {
  std::string t;
  for (int i = 0; i < depth; ++i) t += "object A: T\n";
  for (int i = 0; i < depth; ++i) t += "end\n";
  return t;
}

const BadForm kBadForms[] = {
    {"Empty", "", "line 1: expected \"object\" at the start"},
    {"UnclosedObject", "object Form1: TForm1\n  Left = 1\n  object imgCao: TImage\n  end\n",
     "line 5: object Form1 (opened on line 1) is not closed by \"end\""},
    {"BadHexDigit", "object F: T\n  Picture.Data = {\n    07G4}\nend\n",
     "line 3: bad hex digit 'G' in the binary data of Picture.Data"},
    {"OddHexDigits", "object F: T\n  Picture.Data = {075}\nend\n",
     "line 2: odd number of hex digits in the binary data of Picture.Data"},
    {"UnclosedBinary", "object F: T\n  Picture.Data = {\n    0754\n",
     "binary data of Picture.Data (opened on line 2) is not closed by '}'"},
    {"UnclosedString", "object F: T\n  Font.Name = 'MS Sans\nend\n",
     "line 2: string of Font.Name is not closed by '"},
    {"MissingEquals", "object F: T\n  Left 10\nend\n", "line 2: expected '=' after property Left"},
    {"MissingValue", "object F: T\n  Left =\nend\n", "line 2: property Left has no value"},
    {"MissingClass", "object F\nend\n", "line 1: expected ':' and a class name after object F"},
    {"UnclosedSet", "object F: T\n  BorderIcons = [biSystemMenu\nend\n",
     "line 2: set of BorderIcons is not closed by ']'"},
    {"NumberTooLarge", "object F: T\n  Left = 9223372036854775808\nend\n",
     "line 2: number for Left is too large"},
    {"BadNumber", "object F: T\n  Left = 12px\nend\n", "line 2: bad number for Left"},
    {"JunkAfterValue", "object F: T\n  Left = 1 2\nend\n",
     "line 2: unexpected '2' after the value of Left"},
    {"DuplicateProperty", "object F: T\n  Left = 1\n  Left = 2\nend\n",
     "line 3: property Left of F is given twice"},
    {"TextAfterEnd", "object F: T\nend\nobject G: T\nend\n",
     "line 3: text after the final \"end\""},
    {"StrayCharacter", "object F: T\n  $ = 1\nend\n", "line 2: unexpected '$' in object F"},
    {"NestedTooDeep", Nested(40), "objects nested more than 32 deep"},
};

class FormDescriptionRejects : public testing::TestWithParam<BadForm> {};

// Any MediaError is accepted as long as its text contains the expected line and fault.
TEST_P(FormDescriptionRejects, NamingLineAndFault) {
  try {
    Parse(GetParam().Text);
    FAIL() << "accepted";
  } catch (const media::MediaError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().Message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FormDescriptionRejects, testing::ValuesIn(kBadForms),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
