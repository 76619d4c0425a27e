// Markup: the inline text markup of labels with showhtml="true", turned into runs.
//
//   {b}…{/b} bold, {i}…{/i} italic, {u}…{/u} underline, {c #rrggbb}…{/c} colour,
//   {f n}…{/f} font n of the window, {a}…{/a} or {a url}…{/a} link, {n} line break,
//   {p}…{/p} paragraph, {x n} move n pixels, {y n} line height.
// A tag is '{', a lower-case letter, then a blank or '}'. Anything else is text;
// unknown tags are skipped and closers without an opener are ignored, so no input
// fails. Pure functions, thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/attribute_values.h"

namespace ui {

struct RunStyle {
  int font = -1;  // window font id; -1: the control's font
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::optional<Color> color;
  int link = -1;       // index of the {a} this run belongs to, -1 outside links
  int lineHeight = 0;  // pixels; 0: the font's own
  bool operator==(const RunStyle&) const = default;
};

struct TextRun {
  std::wstring text;  // may hold '\n' for line breaks
  RunStyle style;
  int advance = 0;  // an empty run that only moves the pen ({x n})
};

struct MarkupText {
  std::vector<TextRun> runs;
  std::vector<std::wstring> linkTargets;  // per link index; empty for a plain {a}

  // The visible characters, without tags.
  std::wstring PlainText() const;
};

// Parses `text` with the markup above.
MarkupText ParseMarkup(const std::wstring& text);
// One run holding `text` unchanged (showhtml off).
MarkupText PlainMarkup(const std::wstring& text);

}  // namespace ui
