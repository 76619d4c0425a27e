// ImageDescriptor: an image string of the layout dialect, parsed.
//
// Either a plain file name ("skin/btn_yes.png") or key='value' pairs:
//   file='bg.png' source='l,t,r,b' corner='l,t,r,b' dest='l,t,r,b' mask='#FFFF00FF'
//   fade='200' hole='false' xtiled='false' ytiled='false'
// Unknown keys and bad values are logged and skipped. Value type, thread-safe parsing.
#pragma once

#include <optional>
#include <string>

#include "ui/attribute_values.h"
#include "ui/geometry.h"

namespace ui {

struct ImageDescriptor {
  std::string file;            // name as written (UTF-8), resolved by the image cache
  std::optional<Rect> source;  // sub-rectangle of the bitmap
  Rect corner;                 // nine-slice insets
  std::optional<Rect> dest;    // relative to the control
  std::optional<Color> mask;   // pixels of this colour become transparent
  int fade = 255;              // 0..255 opacity
  bool hole = false;           // nine-slice without the centre
  bool xtiled = false;
  bool ytiled = false;

  bool empty() const { return file.empty(); }

  // Parses `text`; an empty text gives an empty descriptor.
  static ImageDescriptor Parse(const std::string& text);
};

}  // namespace ui
