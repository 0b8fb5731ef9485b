// Reader for stored window descriptions, a text of nested objects:
//
//   object Form1: TForm1
//     Left = -10
//     BorderIcons = []
//     BorderStyle = bsNone
//     Font.Name = 'MS Sans Serif'
//     OnCreate = FormCreate
//     object imgCao: TImage
//       Picture.Data = {
//         07544269746D6170...}
//     end
//   end
//
// Values are integers, identifiers (True, False, bsNone, FormCreate ...), quoted strings, sets of
// identifiers in brackets, and binary data as hex digits in braces.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace media {

struct Identifier {
  std::string Name;
  friend bool operator==(const Identifier&, const Identifier&) = default;
};
using IdentifierSet = std::vector<std::string>;
using BinaryData = std::vector<std::uint8_t>;
using PropertyValue =
    std::variant<std::int64_t, std::string, Identifier, IdentifierSet, BinaryData>;

struct Property {
  std::string Name;  // dotted names such as "Font.Height" are kept whole
  PropertyValue Value;
  int Line = 0;  // where the property starts, for messages about its value
};

struct ObjectDescription {
  std::string Name;
  std::string ClassName;
  std::vector<Property> Properties;
  std::vector<ObjectDescription> Children;
  int Line = 0;  // of its "object" line

  const Property* Find(std::string_view name) const {
    for (const auto& p : Properties)
      if (p.Name == name) return &p;
    return nullptr;
  }
};

// Throws MediaError naming the line and what is wrong.
ObjectDescription ParseFormDescription(std::span<const std::uint8_t> text);

}  // namespace media
