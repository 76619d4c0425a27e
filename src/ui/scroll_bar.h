// ScrollBar: the vertical scroll bar drawn by a scrolling container and by the combo's drop
// list. A value type: a track, how much of the content shows, how far it can scroll and where it
// stands. The look comes from the window's <Default name="VScrollBar"> (width, rail and thumb
// images); without one a grey rounded thumb is drawn. Main thread only, like the controls.
#pragma once

#include "ui/geometry.h"

namespace ui {

class PaintManager;
class Painter;

struct ScrollBar {
  Rect track;
  int visible = 0;  // pixels of content in view
  int range = 0;    // pixels the content can scroll; 0: nothing to scroll
  int pos = 0;      // 0..range

  // The width of the window's scroll bars (8 unless its VScrollBar default says otherwise).
  static int Width(const PaintManager* manager);

  Rect Thumb() const;
  // The scroll position that puts the thumb's top at `thumbTop` (clamped to 0..range).
  int PosForThumbTop(int thumbTop) const;
  void Paint(Painter& painter, const PaintManager* manager) const;
};

}  // namespace ui
