// Painter: the one drawing surface of the toolkit, over cairo (shapes, images) and
// pango (text). Controls paint themselves through it; nothing else draws.
//
// Images are named by image strings (ImageDescriptor) and come from the window's image
// cache: a source rectangle, nine-slice corners, a destination inside the control,
// a mask colour and a fade. Colours with alpha 0 draw nothing. Sizes are layout
// pixels; on a surface with a device scale (a window of GDK scale 2) an image comes
// from the skin's source of that scale when there is one. A painter lives for
// one paint pass on the main thread and does not own the cairo context.
#pragma once

#include <cairo.h>

#include <vector>

#include "ui/attribute_values.h"
#include "ui/geometry.h"
#include "ui/image_cache.h"
#include "ui/image_descriptor.h"
#include "ui/markup.h"
#include "ui/text_layout.h"

namespace ui {

class PaintManager;

class Painter {
 public:
  Painter(cairo_t* cr, PaintManager& manager, const Rect& dirty);
  ~Painter();

  cairo_t* cairo() const { return cr_; }
  PaintManager& manager() const { return manager_; }
  // The part of the window being repainted.
  const Rect& dirty() const { return dirty_; }

  void FillRect(const Rect& rect, Color color);
  // A vertical gradient from `top` to `bottom`.
  void FillGradient(const Rect& rect, Color top, Color bottom);
  void FillRoundRect(const Rect& rect, Size round, Color color);
  // A border of `width` pixels inside `rect`.
  void DrawBorder(const Rect& rect, int width, Color color, Size round);

  // Draws the image of `descriptor` into `control` (or its dest part, mirrored in a
  // mirrored window); `flipped` draws it mirrored left to right within `control`.
  // False when the image is missing.
  bool DrawImage(const Rect& control, const ImageDescriptor& descriptor, bool flipped = false);
  // Draws `surface` scaled into `dest`.
  void DrawSurface(const Rect& dest, cairo_surface_t* surface, double alpha = 1.0);

  void DrawText(const Rect& rect, const MarkupText& text, const TextStyle& style);

  // Intersects the clip with `rect` (rounded by `round`); PopClip undoes it.
  void PushClip(const Rect& rect, Size round = {});
  void PopClip();

 private:
  void RoundRectPath(const Rect& rect, Size round, double inset = 0);
  // The image's `from` part into `to`: whole, or in nine slices.
  void DrawSlices(cairo_surface_t* image, const ImageDescriptor& descriptor, const Rect& from,
                  const Rect& to);
  void DrawSlice(cairo_surface_t* image, const Rect& from, const Rect& to, double alpha, bool xtile,
                 bool ytile);

  cairo_t* cr_;
  PaintManager& manager_;
  Rect dirty_;
  int depth_ = 0;
};

}  // namespace ui
