// TextLayout: a markup text laid out with pango in a rectangle, for painting,
// measuring and finding where its links are.
//
// Fonts come from the window's FontTable (a run's {f n}, else the style's font);
// the window's link colours apply to link runs. Single-line texts are vertically
// aligned and may end in an ellipsis; wrapping texts flow from the top unless
// aligned otherwise. Main thread only (pango is not thread-safe).
#pragma once

#include <pango/pangocairo.h>

#include <vector>

#include "ui/attribute_values.h"
#include "ui/font_table.h"
#include "ui/geometry.h"
#include "ui/markup.h"

namespace ui {

enum class HAlign { kLeft, kCenter, kRight };
enum class VAlign { kTop, kCenter, kBottom };

struct TextStyle {
  int font = -1;
  Color color{0xFF000000u};
  HAlign align = HAlign::kLeft;
  VAlign valign = VAlign::kCenter;
  bool wrap = false;
  bool endEllipsis = false;
  bool password = false;  // every character drawn as '*'
  Color linkColor{0xFF0000FFu};
  Color linkHoverColor{0xFFD3215Fu};
  int hoverLink = -1;
};

// A rectangle of one link (a link broken over lines has several).
struct LinkArea {
  int link = -1;
  Rect rect;
};

class TextLayout {
 public:
  // `context` nullptr: the shared measuring context.
  TextLayout(const MarkupText& text, const TextStyle& style, const FontTable& fonts,
             const Rect& box, PangoContext* context = nullptr);
  ~TextLayout();
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;

  PangoLayout* layout() const { return layout_; }
  // Where the layout's top left lies in window coordinates.
  Point Origin() const { return origin_; }
  Size PixelSize() const;
  std::vector<LinkArea> LinkAreas() const;
  // The link at `p`, -1 when none.
  int LinkAt(Point p) const;
  // Byte offset in the layout's UTF-8 text of character `index` of the plain text.
  int ByteIndexOf(int characterIndex) const;
  // The x of the caret before character `index`, in window coordinates.
  int CaretX(int characterIndex) const;
  // The character nearest to window x `x` on the first line.
  int CharacterAt(int x) const;

 private:
  PangoLayout* layout_ = nullptr;
  Point origin_;
  std::string utf8_;
  std::vector<std::pair<int, std::pair<int, int>>> linkBytes_;  // link, [begin, end)
};

// The font description of a window font.
PangoFontDescription* FontDescription(const FontSpec& font);

}  // namespace ui
