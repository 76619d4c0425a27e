/*
 * Scans the texts of a skin for two small languages, inline tags in braces and printf conversions,
 * and reads a font's settings from its element. Both scanners go through the text once and skip
 * past whatever they recognise. What they do not recognise is stepped over one character at a
 * time, so a valid item just after it is still found.
 */
#include "product-check/skin_markup.h"

#include <tinyxml2.h>

#include <cctype>
#include <tuple>

namespace product_check {

bool MarkupTag::operator<(const MarkupTag& o) const {
  return std::tie(closing, letter, argument) < std::tie(o.closing, o.letter, o.argument);
}

bool MarkupTag::operator==(const MarkupTag& o) const {
  return closing == o.closing && letter == o.letter && argument == o.argument;
}

std::vector<MarkupTag> MarkupTags(const std::string& text) {
  std::vector<MarkupTag> tags;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '{') continue;
    size_t end = text.find('}', i);
    // With no closing brace left, no later opening brace can form a tag either.
    if (end == std::string::npos) break;
    const std::string body = text.substr(i + 1, end - i - 1);
    const bool closing = !body.empty() && body[0] == '/';
    const std::string tag = closing ? body.substr(1) : body;
    // A tag is a lower-case letter followed by a blank or the closing brace.
    if (tag.empty() || !std::islower(static_cast<unsigned char>(tag[0])) ||
        (tag.size() > 1 && tag[1] != ' ') || (closing && tag.size() != 1)) {
      // Only the opening brace is passed, so in "{{b}" the first brace is refused and {b} is still
      // found.
      continue;
    }
    // For "{f 1}" the tag is "f 1", of length 3, and its argument starts at index 2: "1".
    tags.push_back({closing, tag[0], tag.size() > 2 ? tag.substr(2) : ""});
    i = end;
  }
  return tags;
}

// Reads flags, width, precision, length and conversion letter in printf's order. "%5.1f%%" gives
// "%5.1f" and "%%".
std::vector<std::string> FormatSpecifiers(const std::string& text) {
  static const std::string kFlags = "-+ #0", kConversions = "diouxXeEfFgGaAcspnS";
  std::vector<std::string> found;
  bool stray = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    size_t j = i + 1;
    if (j < text.size() && text[j] == '%') {
      found.push_back("%%");
      i = j;
      continue;
    }
    while (j < text.size() && kFlags.find(text[j]) != std::string::npos) ++j;
    while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '*'))
      ++j;
    if (j < text.size() && text[j] == '.') {
      ++j;
      while (j < text.size() &&
             (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '*'))
        ++j;
    }
    while (j < text.size() && std::string("hlLzjt").find(text[j]) != std::string::npos) ++j;
    if (j < text.size() && kConversions.find(text[j]) != std::string::npos) {
      found.push_back(text.substr(i, j - i + 1));
      i = j;
    } else {
      // The index stays on this '%', so the scan goes on with the very next character. However
      // many strays there are, one marker is added.
      stray = true;  // a '%' that starts no conversion is a fault of its own
    }
  }
  if (stray) found.push_back("<stray %>");
  return found;
}

FontSpec FontSpecOf(const tinyxml2::XMLElement* font) {
  FontSpec spec;
  const char* family = font->Attribute("name");
  spec.family = family ? family : "";
  spec.size = font->IntAttribute("size", 12);
  // Attribute with a second argument returns null unless the value equals it, so only "true"
  // counts.
  spec.bold = font->Attribute("bold", "true") != nullptr;
  spec.underline = font->Attribute("underline", "true") != nullptr;
  return spec;
}

}  // namespace product_check
