/*
 * Turns markup runs into one UTF-8 string plus Pango attributes over byte ranges, then places the
 * resulting layout in a box. The constructor does all the building and fixes origin_; the query
 * methods only read layout_, utf8_, linkBytes_ and origin_. Pango works in bytes and in units of
 * 1/PANGO_SCALE pixel from the layout's corner, while callers use characters and window pixels, so
 * each query converts between the two.
 */
#include "ui/text_layout.h"

#include <algorithm>

#include "platform/code_page.h"

namespace ui {

namespace {

constexpr gunichar kPlaceholder = 0xFFFC;  // stands for a {x n} move

// Created on first use and kept for the life of the process. Metric hinting is off so that glyph
// advances are not rounded to whole pixels.
PangoContext* SharedContext() {
  static PangoContext* context = [] {
    PangoContext* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(c, options);
    cairo_font_options_destroy(options);
    return c;
  }();
  return context;
}

// pango takes left and right for the start and the end of a line, so a right-to-left paragraph
// turns them round. A skin means them on the screen, where a single-line label puts its text
// too: right-to-left lines stay flush with their start (the right), and the whole block moves
// to the left when the skin asks for it. The first paragraph decides. Returns how many pixels
// the layout moves to the right.
int AlignOnScreen(PangoLayout* layout, PangoAlignment alignment) {
  // The alignment must be set before the extents are read, because they depend on it. For a
  // right-to-left first line PANGO_ALIGN_LEFT means flush right, so a right-aligned text needs no
  // move. For a left-aligned one in a width of 200 with a block 120 wide, logical.x is 80 and the
  // result is -80, which brings the block to the left edge.
  pango_layout_set_alignment(layout, alignment);
  if (alignment == PANGO_ALIGN_CENTER) return 0;
  PangoLayoutLine* first = pango_layout_get_line_readonly(layout, 0);
  if (!first || first->resolved_dir != PANGO_DIRECTION_RTL) return 0;
  pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
  if (alignment == PANGO_ALIGN_RIGHT) return 0;
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  return -logical.x;
}

// Maps 0..1 to Pango's 16-bit range, rounding to nearest: 0.5 becomes 32768. The value must lie
// within 0..1, since nothing is clamped here.
guint16 Channel(double value) { return static_cast<guint16>(value * 65535.0 + 0.5); }

// Pango's foreground attribute carries no alpha, so a colour needs two attributes over the same
// bytes. The list takes ownership of both.
void AddColor(PangoAttrList* list, Color color, int begin, int end) {
  PangoAttribute* fg =
      pango_attr_foreground_new(Channel(color.r()), Channel(color.g()), Channel(color.b()));
  fg->start_index = begin;
  fg->end_index = end;
  pango_attr_list_insert(list, fg);
  PangoAttribute* alpha = pango_attr_foreground_alpha_new(Channel(color.a()));
  alpha->start_index = begin;
  alpha->end_index = end;
  pango_attr_list_insert(list, alpha);
}

void AddAttribute(PangoAttrList* list, PangoAttribute* attribute, int begin, int end) {
  attribute->start_index = begin;
  attribute->end_index = end;
  pango_attr_list_insert(list, attribute);
}

}  // namespace

// The caller owns the result and must free it with pango_font_description_free. The size is
// absolute, in pixels rather than points, and a size of zero or less becomes 1.
PangoFontDescription* FontDescription(const FontSpec& font) {
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, font.family.c_str());
  pango_font_description_set_absolute_size(description, std::max(1, font.size) * PANGO_SCALE);
  pango_font_description_set_weight(description,
                                    font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description,
                                   font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return description;
}

// Text and attributes are collected run by run, handed to the layout together, and only then
// measured, because alignment and origin depend on the finished size.
TextLayout::TextLayout(const MarkupText& text, const TextStyle& style, const FontTable& fonts,
                       const Rect& box, PangoContext* context) {
  layout_ = pango_layout_new(context ? context : SharedContext());
  PangoAttrList* list = pango_attr_list_new();
  for (const TextRun& run : text.runs) {
    int begin = static_cast<int>(utf8_.size());
    std::wstring runText = run.text;
    // A move is a single character in the text, so it takes up one position in character indexes
    // whatever its advance.
    if (run.advance != 0) runText = std::wstring(1, static_cast<wchar_t>(kPlaceholder));
    if (style.password) std::fill(runText.begin(), runText.end(), L'*');
    // A newline would start a new paragraph in Pango, so single-line texts get a space instead. It
    // is one character for one, which keeps character indexes unchanged.
    if (!style.wrap) std::replace(runText.begin(), runText.end(), L'\n', L' ');
    utf8_ += platform::ToUtf8(runText);
    int end = static_cast<int>(utf8_.size());
    // An empty run has no bytes for an attribute to cover.
    if (begin == end) continue;

    FontSpec font = fonts.Get(run.style.font >= 0 ? run.style.font : style.font);
    font.bold = font.bold || run.style.bold;
    font.italic = font.italic || run.style.italic;
    PangoFontDescription* description = FontDescription(font);
    // The attribute copies the description, so ours can be freed right after.
    AddAttribute(list, pango_attr_font_desc_new(description), begin, end);
    pango_font_description_free(description);
    if (font.underline || run.style.underline) {
      AddAttribute(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), begin, end);
    }
    Color color = style.color;
    if (run.style.link >= 0) {
      color = run.style.link == style.hoverLink ? style.linkHoverColor : style.linkColor;
      linkBytes_.push_back({run.style.link, {begin, end}});
    }
    // A run's own colour beats the normal link colour, but the link under the mouse keeps its
    // hover colour so that the hover stays visible.
    if (run.style.color && !(run.style.link >= 0 && run.style.link == style.hoverLink)) {
      color = *run.style.color;
    }
    AddColor(list, color, begin, end);
    if (run.style.lineHeight > 0) {
      AddAttribute(list, pango_attr_line_height_new_absolute(run.style.lineHeight * PANGO_SCALE),
                   begin, end);
    }
    if (run.advance != 0) {
      // The shape replaces the placeholder's glyph with a blank of run.advance pixels. It is one
      // Pango unit high, so it does not make the line taller.
      PangoRectangle shape{0, 0, run.advance * PANGO_SCALE, 1};
      AddAttribute(list, pango_attr_shape_new(&shape, &shape), begin, end);
    }
  }
  if (!fonts.language().empty()) {
    PangoLanguage* language = pango_language_from_string(fonts.language().c_str());
    AddAttribute(list, pango_attr_language_new(language), 0, static_cast<int>(utf8_.size()));
  }
  // An empty text has no run attributes, so its height comes from this base font.
  PangoFontDescription* base = FontDescription(fonts.Get(style.font));
  pango_layout_set_font_description(layout_, base);
  pango_font_description_free(base);
  pango_layout_set_text(layout_, utf8_.c_str(), static_cast<int>(utf8_.size()));
  pango_layout_set_attributes(layout_, list);
  pango_attr_list_unref(list);

  PangoAlignment alignment = style.align == HAlign::kCenter  ? PANGO_ALIGN_CENTER
                             : style.align == HAlign::kRight ? PANGO_ALIGN_RIGHT
                                                             : PANGO_ALIGN_LEFT;
  // Only wrapping and ellipsis need to know the box width. Other texts are laid out at their
  // natural width and aligned through origin_ further down.
  bool fitWidth = style.wrap || style.endEllipsis;
  int shift = 0;
  if (fitWidth && box.width() > 0) {
    pango_layout_set_width(layout_, box.width() * PANGO_SCALE);
    if (style.wrap) pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
    if (style.endEllipsis) {
      pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_END);
      // Without a height Pango ellipsizes each paragraph after one line; with it, lines may fill
      // the box before the ellipsis appears.
      if (style.wrap) pango_layout_set_height(layout_, box.height() * PANGO_SCALE);
    }
    shift = AlignOnScreen(layout_, alignment);
  }
  Size size = PixelSize();
  origin_.x = box.left + shift;
  // Here Pango has no width to align in. A text 40 wide in a box from 10 to 110 starts at 40 when
  // centred and at 70 when right-aligned; one wider than the box starts left of it.
  if (!fitWidth || box.width() <= 0) {
    if (style.align == HAlign::kCenter) origin_.x = box.left + (box.width() - size.cx) / 2;
    if (style.align == HAlign::kRight) origin_.x = box.right - size.cx;
  }
  origin_.y = box.top;
  if (style.valign == VAlign::kCenter) origin_.y = box.top + (box.height() - size.cy) / 2;
  if (style.valign == VAlign::kBottom) origin_.y = box.bottom - size.cy;
}

TextLayout::~TextLayout() { g_object_unref(layout_); }

Size TextLayout::PixelSize() const {
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout_, nullptr, &logical);
  return Size{logical.width, logical.height};
}

// Cuts each link's byte range to each line and asks Pango for the x ranges of the rest. A link
// over bytes 4 to 20 with a line break at 12 gives [4, 12) on the first line and [12, 20) on the
// second.
std::vector<LinkArea> TextLayout::LinkAreas() const {
  std::vector<LinkArea> areas;
  PangoLayoutIter* iter = pango_layout_get_iter(layout_);
  do {
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
    int top = 0, bottom = 0;
    pango_layout_iter_get_line_yrange(iter, &top, &bottom);
    PangoRectangle lineRect;
    pango_layout_iter_get_line_extents(iter, nullptr, &lineRect);
    for (const auto& [link, range] : linkBytes_) {
      int begin = std::max(range.first, line->start_index);
      int end = std::min(range.second, line->start_index + line->length);
      if (begin >= end) continue;
      int* ranges = nullptr;
      int count = 0;
      // Mixed text directions can split one byte range into several pieces on the same line, so
      // there may be more than one pair. The array belongs to the caller.
      pango_layout_line_get_x_ranges(const_cast<PangoLayoutLine*>(line), begin, end, &ranges,
                                     &count);
      for (int i = 0; i < count; ++i) {
        Rect r{origin_.x + PANGO_PIXELS(ranges[2 * i]), origin_.y + PANGO_PIXELS(top),
               origin_.x + PANGO_PIXELS(ranges[2 * i + 1]), origin_.y + PANGO_PIXELS(bottom)};
        if (!r.empty()) areas.push_back(LinkArea{link, r});
      }
      g_free(ranges);
    }
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  return areas;
}

// Works the areas out again on each call, so the cost grows with lines times links.
int TextLayout::LinkAt(Point p) const {
  for (const LinkArea& area : LinkAreas()) {
    if (area.rect.Contains(p)) return area.link;
  }
  return -1;
}

// Out-of-range indexes are clamped, and the character count itself is valid as the position after
// the last character. In "aéb" character 2 is byte 3, since é takes two bytes.
int TextLayout::ByteIndexOf(int characterIndex) const {
  glong length = g_utf8_strlen(utf8_.c_str(), static_cast<gssize>(utf8_.size()));
  characterIndex = std::clamp<int>(characterIndex, 0, static_cast<int>(length));
  return static_cast<int>(g_utf8_offset_to_pointer(utf8_.c_str(), characterIndex) - utf8_.c_str());
}

int TextLayout::CaretX(int characterIndex) const {
  PangoRectangle pos;
  pango_layout_index_to_pos(layout_, ByteIndexOf(characterIndex), &pos);
  return origin_.x + PANGO_PIXELS(pos.x);
}

// The y of 0 picks the first line. trailing is above zero when x is in the far half of a
// character, so adding it gives the nearest caret position: the right half of "a" in "ab" yields 0
// + 1 = 1. The result can equal the text length.
int TextLayout::CharacterAt(int x) const {
  int index = 0, trailing = 0;
  pango_layout_xy_to_index(layout_, (x - origin_.x) * PANGO_SCALE, 0, &index, &trailing);
  const char* at = utf8_.c_str() + std::clamp<int>(index, 0, static_cast<int>(utf8_.size()));
  int character = static_cast<int>(g_utf8_pointer_to_offset(utf8_.c_str(), at));
  return character + trailing;
}

}  // namespace ui
