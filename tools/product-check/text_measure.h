// Lays texts out with pango the way the window toolkit draws them (the skin's inline markup,
// the window's font table, single line or wrapped): the one measure of the product check's
// text fits and the skin tests' glyph coverage and fits. Not thread-safe; one instance per
// thread.
#pragma once

#include <map>
#include <string>

#include "product-check/skin_markup.h"

namespace product_check {

struct TextExtent {
  int width = 0;   // logical pixels
  int height = 0;  // logical pixels
  int lines = 0;
  int unknownGlyphs = 0;
  bool parsed = false;  // false when the markup could not be turned into a pango layout
};

class TextMeasure {
 public:
  TextMeasure();
  ~TextMeasure();
  TextMeasure(const TextMeasure&) = delete;
  TextMeasure& operator=(const TextMeasure&) = delete;

  // `text` in the skin's markup when `html` is set; drawn with `baseFont` of `fonts` unless
  // the markup picks another; wrapped at `wrapWidth` pixels when it is positive.
  TextExtent Measure(const std::string& text, bool html, const std::map<int, FontSpec>& fonts,
                     int baseFont, int wrapWidth);

  // Plain text in one font given by family, pixel size and weight.
  TextExtent MeasurePlain(const std::string& text, const FontSpec& font, double pixelSize,
                          int wrapWidth);

 private:
  struct Impl;
  Impl* impl_;
};

// The skin's markup as pango markup; stray closers are dropped as the toolkit drops them.
std::string ToPangoMarkup(const std::string& text, const std::map<int, FontSpec>& fonts);

}  // namespace product_check
