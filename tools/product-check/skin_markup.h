// The skin's text dialect as the checks and the skin tests read it: the fonts of a layout's
// font table, the inline markup tags of a text ({f 1}...{/f}) and its printf conversions.
// Pure functions and plain values; thread-safe.
#pragma once

#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

namespace product_check {

struct FontSpec {
  std::string family;
  int size = 12;  // em height in pixels
  bool bold = false;
  bool underline = false;
};

// The font a layout's <Font> element describes (name, size, bold, underline).
FontSpec FontSpecOf(const tinyxml2::XMLElement* font);

// One inline markup tag: {f 1} is {false, 'f', "1"}, {/c} is {true, 'c', ""}.
struct MarkupTag {
  bool closing;
  char letter;
  std::string argument;
  bool operator<(const MarkupTag& o) const;
  bool operator==(const MarkupTag& o) const;
};

std::vector<MarkupTag> MarkupTags(const std::string& text);

// printf conversions of a text in order, "%%" included; a '%' that starts no conversion adds
// "<stray %>" at the end.
std::vector<std::string> FormatSpecifiers(const std::string& text);

}  // namespace product_check
