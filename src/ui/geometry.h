// Plain geometry of the toolkit: points, sizes and rectangles in window pixels.
// A rectangle is (left, top, right, bottom) with right and bottom exclusive, as the
// layout files write them. Value types; no thread concerns.
#pragma once

#include <algorithm>

namespace ui {

struct Point {
  int x = 0;
  int y = 0;
};

struct Size {
  int cx = 0;
  int cy = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  Point Center() const { return {(left + right) / 2, (top + bottom) / 2}; }
  // The rectangle shrunk by the four insets of `by` (never turned inside out).
  Rect Deflated(const Rect& by) const {
    Rect r{left + by.left, top + by.top, right - by.right, bottom - by.bottom};
    r.right = std::max(r.left, r.right);
    r.bottom = std::max(r.top, r.bottom);
    return r;
  }
  Rect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  // This rectangle mirrored left to right within `frame`.
  Rect MirroredIn(const Rect& frame) const {
    return {frame.left + frame.right - right, top, frame.left + frame.right - left, bottom};
  }
  // Insets with the left and right ones exchanged.
  Rect SidesSwapped() const { return {right, top, left, bottom}; }
  Rect Intersect(const Rect& o) const {
    Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
           std::min(bottom, o.bottom)};
    if (r.empty()) return {};
    return r;
  }
  bool operator==(const Rect&) const = default;
};

}  // namespace ui
