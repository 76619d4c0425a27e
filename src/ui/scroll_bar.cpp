/*
 * Computes where a scroll bar's thumb lies, turns a thumb position back into a scroll position,
 * and paints rail and thumb. Thumb and PosForThumbTop must stay inverse to each other, apart from
 * rounding, or a moved thumb would not land where it was put. The look is read from the window's
 * attribute list at each call.
 */
#include "ui/scroll_bar.h"

#include <algorithm>
#include <string>

#include "ui/attribute_values.h"
#include "ui/image_descriptor.h"
#include "ui/paint_manager.h"
#include "ui/painter.h"

namespace ui {

namespace {

constexpr int kDefaultWidth = 8;
constexpr int kMinThumbHeight = 20;

// A value of the window's VScrollBar default, empty when there is none.
std::string DefaultValue(const PaintManager* manager, const std::string& name) {
  const std::string* list = manager ? manager->DefaultAttributes("vscrollbar") : nullptr;
  if (!list) return {};
  for (const auto& [key, value] : ParseAttributeList(*list)) {
    if (key == name) return value;
  }
  return {};
}

}  // namespace

int ScrollBar::Width(const PaintManager* manager) {
  int width = kDefaultWidth;
  std::string value = DefaultValue(manager, "width");
  if (!value.empty()) ParseInt(value, &width);
  return width;
}

Rect ScrollBar::Thumb() const {
  int height = track.height();
  int total = visible + range;
  // With a track of 200, 200 visible and a range of 600, the thumb is 200 * 200 / 800 = 50 high,
  // and at pos 300 it starts 150 * 300 / 600 = 75 down. The minimum height gives way to a shorter
  // track.
  int thumbHeight =
      std::min(height, std::max(kMinThumbHeight, height * visible / std::max(1, total)));
  int top = track.top + (height - thumbHeight) * pos / std::max(1, range);
  return Rect{track.left, top, track.right, top + thumbHeight};
}

int ScrollBar::PosForThumbTop(int thumbTop) const {
  // Travel is the track the thumb leaves free: 200 - 50 = 150, so a top 75 down gives 75 * 600 /
  // 150 = 300.
  int travel = track.height() - Thumb().height();
  if (travel <= 0) return 0;
  return std::clamp((thumbTop - track.top) * range / travel, 0, range);
}

void ScrollBar::Paint(Painter& painter, const PaintManager* manager) const {
  std::string rail = DefaultValue(manager, "bknormalimage");
  std::string image = DefaultValue(manager, "thumbnormalimage");
  if (!rail.empty()) painter.DrawImage(track, ImageDescriptor::Parse(rail));
  Rect thumb = Thumb();
  if (image.empty() || !painter.DrawImage(thumb, ImageDescriptor::Parse(image))) {
    painter.FillRoundRect(thumb, Size{thumb.width(), thumb.width()}, Color{0x80A0A0A0u});
  }
}

}  // namespace ui
