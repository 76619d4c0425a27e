// Parsing of the attribute values of the layout dialect: booleans (only the exact
// text "true" is true), integers, "l,t,r,b" rectangles, "cx,cy" sizes and colours
// ("#AARRGGBB"; "#RRGGBB" is taken as opaque). Pure functions, thread-safe.
// A parser that fails returns false and leaves its output untouched.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/geometry.h"

namespace ui {

// A colour as 0xAARRGGBB. Alpha 0 is never drawn.
struct Color {
  uint32_t argb = 0;
  bool visible() const { return (argb >> 24) != 0; }
  double a() const { return ((argb >> 24) & 0xFF) / 255.0; }
  double r() const { return ((argb >> 16) & 0xFF) / 255.0; }
  double g() const { return ((argb >> 8) & 0xFF) / 255.0; }
  double b() const { return (argb & 0xFF) / 255.0; }
  bool operator==(const Color&) const = default;
};

bool ParseBool(std::string_view text);
bool ParseInt(std::string_view text, int* out);
// "l,t,r,b"; missing trailing numbers are not accepted.
bool ParseRect(std::string_view text, Rect* out);
bool ParseSize(std::string_view text, Size* out);
bool ParseColor(std::string_view text, Color* out);

// The name="value" pairs of an attribute list (a Default's value); quotes may be
// ' or ". Parsing stops at the first malformed pair.
std::vector<std::pair<std::string, std::string>> ParseAttributeList(std::string_view list);

// Lower-case ASCII copy, for the case-insensitive element names.
std::string AsciiLower(std::string_view text);

}  // namespace ui
