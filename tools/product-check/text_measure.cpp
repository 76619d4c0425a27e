/*
 * Lays text out with pango and reports its size in pixels. Measure finds the base font in the
 * layout's table, turns the skin's tags into pango markup through ToPangoMarkup, and sets the
 * parsed text and attributes on a fresh layout; MeasurePlain takes a font directly and reads no
 * tags. Both set the font through SetFont and read the result through Extent. The font map and
 * context are made once per TextMeasure and shared by its calls.
 */
#include "product-check/text_measure.h"

#include <pango/pangocairo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace product_check {

namespace {

// Keeps '<' and '&' in a text from being read as pango markup. GLib allocates the result, so it is
// copied and released with g_free.
std::string Escape(const std::string& text) {
  gchar* escaped = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
  std::string result = escaped;
  g_free(escaped);
  return result;
}

// A bold "Sans" of 12 gives "Sans, Bold 12.00px". The comma ends the family name, so that a last
// word such as "Light" is not taken for a style, and "px" makes the size absolute.
std::string FontDescription(const FontSpec& font, double pixelSize) {
  char size[32];
  std::snprintf(size, sizeof size, "%.2fpx", pixelSize);
  return font.family + "," + (font.bold ? " Bold " : " ") + size;
}

// Every branch returns exactly one opening span, even when the tag changes nothing, because
// ToPangoMarkup writes one closing span for each.
std::string OpenSpan(const MarkupTag& tag, const std::map<int, FontSpec>& fonts) {
  switch (tag.letter) {
    case 'f': {
      auto font = fonts.find(std::atoi(tag.argument.c_str()));
      if (font == fonts.end()) return "<span>";
      return "<span font_desc=\"" + Escape(FontDescription(font->second, font->second.size)) +
             "\"" + (font->second.underline ? " underline=\"single\"" : "") + ">";
    }
    case 'c':
      return "<span foreground=\"" + Escape(tag.argument) + "\">";
    case 'b':
      return "<span weight=\"bold\">";
    case 'i':
      return "<span style=\"italic\">";
    case 'u':
      return "<span underline=\"single\">";
    default:  // {a}, {p}: links and paragraphs change no metrics
      return "<span>";
  }
}

}  // namespace

// Keeps a stack of the open tags so that the output is balanced whatever the text holds; pango
// refuses markup that is not.
std::string ToPangoMarkup(const std::string& text, const std::map<int, FontSpec>& fonts) {
  std::string out;
  std::vector<char> open;
  size_t pos = 0;
  // Walk the text, copying the parts between the tags MarkupTags recognises.
  while (pos < text.size()) {
    size_t brace = text.find('{', pos);
    size_t end = brace == std::string::npos ? std::string::npos : text.find('}', brace);
    std::vector<MarkupTag> tag = end == std::string::npos
                                     ? std::vector<MarkupTag>{}
                                     : MarkupTags(text.substr(brace, end - brace + 1));
    if (tag.empty()) {
      // When no tag is found, the brace itself is copied as text too; stopping before it would
      // find the same brace again and never advance.
      size_t stop = brace == std::string::npos ? text.size() : brace + 1;
      out += Escape(text.substr(pos, stop - pos));
      pos = stop;
      continue;
    }
    out += Escape(text.substr(pos, brace - pos));
    pos = end + 1;
    const MarkupTag& t = tag.front();
    // {n} stands for a line break and opens no span, so it is not put on the stack.
    if (t.letter == 'n' && !t.closing) {
      out += "\n";
    } else if (std::string("fcbiuap").find(t.letter) == std::string::npos) {
      // spacing ({x}, {y}) and unknown tags draw nothing
    } else if (!t.closing) {
      out += OpenSpan(t, fonts);
      open.push_back(t.letter);
    } else if (!open.empty() && open.back() == t.letter) {
      // A closing tag counts only when it matches the innermost open one. In "{b}{i}x{/b}{/i}" the
      // {/b} is dropped, {/i} closes the italics, and the bold span is closed at the end.
      out += "</span>";
      open.pop_back();
    }
  }
  // Closes what the text left open.
  for (size_t i = 0; i < open.size(); ++i) out += "</span>";
  return out;
}

// Owns one reference to each object; the destructor gives them back.
struct TextMeasure::Impl {
  PangoFontMap* fontMap = nullptr;
  PangoContext* context = nullptr;
};

TextMeasure::TextMeasure() : impl_(new Impl) {
  impl_->fontMap = pango_cairo_font_map_new();
  // Sizes given in "px" do not depend on this resolution; it scales only sizes in points.
  pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(impl_->fontMap), 96.0);
  impl_->context = pango_font_map_create_context(impl_->fontMap);
}

TextMeasure::~TextMeasure() {
  g_object_unref(impl_->context);
  g_object_unref(impl_->fontMap);
  delete impl_;
}

namespace {

TextExtent Extent(PangoLayout* layout) {
  TextExtent extent;
  PangoRectangle logical;
  // Takes the logical rectangle, not the ink: it spans the full line height, so "ace" and "gyp" in
  // one font are equally high.
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  extent.width = logical.width;
  extent.height = logical.height;
  extent.lines = pango_layout_get_line_count(layout);
  extent.unknownGlyphs = pango_layout_get_unknown_glyphs_count(layout);
  extent.parsed = true;
  return extent;
}

// A wrapWidth of 0 or less sets no width, and lines then break only at line breaks in the text.
void SetFont(PangoLayout* layout, const FontSpec& font, double pixelSize, int wrapWidth) {
  PangoFontDescription* description =
      pango_font_description_from_string(FontDescription(font, pixelSize).c_str());
  pango_layout_set_font_description(layout, description);
  // The layout keeps its own copy of the description, so this one can go.
  pango_font_description_free(description);
  if (wrapWidth > 0) {
    // Pango counts in units of 1/1024 pixel: 300 pixels are 307200 units.
    pango_layout_set_width(layout, wrapWidth * PANGO_SCALE);
    // Breaks between words where it can, and inside a word that is wider than the line.
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
}

}  // namespace

TextExtent TextMeasure::Measure(const std::string& text, bool html,
                                const std::map<int, FontSpec>& fonts, int baseFont, int wrapWidth) {
  auto base = fonts.find(baseFont);
  // Without the base font nothing is laid out, and the returned extent has not been through
  // Extent, which is what sets parsed.
  if (base == fonts.end()) return {};
  std::unique_ptr<PangoLayout, decltype(&g_object_unref)> layout(pango_layout_new(impl_->context),
                                                                 &g_object_unref);
  PangoLayout* l = layout.get();
  SetFont(l, base->second, base->second.size, wrapWidth);
  if (!html) {
    pango_layout_set_text(l, text.data(), static_cast<int>(text.size()));
    return Extent(l);
  }
  const std::string markup = ToPangoMarkup(text, fonts);
  PangoAttrList* attributes = nullptr;
  char* plain = nullptr;
  // The 0 is the accelerator marker: no character is treated as one.
  if (!pango_parse_markup(markup.data(), static_cast<int>(markup.size()), 0, &attributes, &plain,
                          nullptr, nullptr)) {
    return {};
  }
  // The attributes refer to byte positions in the plain text, so the text must come from the same
  // parse.
  pango_layout_set_text(l, plain, -1);
  pango_layout_set_attributes(l, attributes);
  // The layout holds its own reference to the list.
  pango_attr_list_unref(attributes);
  g_free(plain);
  return Extent(l);
}

// The pixel size comes from the caller and not from font.size, so fractions can be measured;
// FontDescription rounds them to two decimals.
TextExtent TextMeasure::MeasurePlain(const std::string& text, const FontSpec& font,
                                     double pixelSize, int wrapWidth) {
  std::unique_ptr<PangoLayout, decltype(&g_object_unref)> layout(pango_layout_new(impl_->context),
                                                                 &g_object_unref);
  SetFont(layout.get(), font, pixelSize, wrapWidth);
  pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
  return Extent(layout.get());
}

}  // namespace product_check
