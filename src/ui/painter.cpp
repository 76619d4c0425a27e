/*
 * Draws shapes, images and text on a cairo context for one paint pass, confined to the dirty
 * rectangle. The constructor saves the context and the destructor restores it, so pushed clips
 * nest inside that pair. Rounded shapes, borders and clips share one path builder. DrawImage finds
 * an image and settles its source and target areas, DrawSlices may cut it into nine, and DrawSlice
 * maps each piece onto its target.
 */
#include "ui/painter.h"

#include <algorithm>
#include <cmath>

#include "ui/paint_manager.h"
#include "ui/toolkit.h"

namespace ui {

namespace {

void SetColor(cairo_t* cr, Color c) { cairo_set_source_rgba(cr, c.r(), c.g(), c.b(), c.a()); }

void RectPath(cairo_t* cr, const Rect& r) {
  cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
}

}  // namespace

Painter::Painter(cairo_t* cr, PaintManager& manager, const Rect& dirty)
    : cr_(cr), manager_(manager), dirty_(dirty) {
  cairo_save(cr_);
  RectPath(cr_, dirty_);
  cairo_clip(cr_);
}

// Clips still pushed are popped first, so that the last restore pairs with the constructor's save.
Painter::~Painter() {
  while (depth_ > 0) PopClip();
  cairo_restore(cr_);
}

// `round` holds corner diameters, halved here and capped at half the inset box: a round of 8 gives
// a radius of 4 in a box 20 wide, but 3 in one 6 wide.
void Painter::RoundRectPath(const Rect& r, Size round, double inset) {
  double x = r.left + inset, y = r.top + inset;
  double w = r.width() - 2 * inset, h = r.height() - 2 * inset;
  double rx = std::min(round.cx / 2.0, w / 2), ry = std::min(round.cy / 2.0, h / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr_, x, y, w, h);
    return;
  }
  cairo_new_sub_path(cr_);
  auto corner = [&](double cx, double cy, double from, double to) {
    // A unit circle is scaled into an ellipse. The path survives the restore while the scaling
    // does not, so a later stroke keeps an even width.
    cairo_save(cr_);
    cairo_translate(cr_, cx, cy);
    cairo_scale(cr_, rx, ry);
    cairo_arc(cr_, 0, 0, 1, from, to);
    cairo_restore(cr_);
  };
  corner(x + w - rx, y + ry, -M_PI / 2, 0);
  corner(x + w - rx, y + h - ry, 0, M_PI / 2);
  corner(x + rx, y + h - ry, M_PI / 2, M_PI);
  corner(x + rx, y + ry, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr_);
}

void Painter::FillRect(const Rect& rect, Color color) {
  if (!color.visible() || rect.empty()) return;
  SetColor(cr_, color);
  RectPath(cr_, rect);
  cairo_fill(cr_);
}

void Painter::FillGradient(const Rect& rect, Color top, Color bottom) {
  if (rect.empty()) return;
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, rect.top, 0, rect.bottom);
  cairo_pattern_add_color_stop_rgba(gradient, 0, top.r(), top.g(), top.b(), top.a());
  cairo_pattern_add_color_stop_rgba(gradient, 1, bottom.r(), bottom.g(), bottom.b(), bottom.a());
  cairo_set_source(cr_, gradient);
  RectPath(cr_, rect);
  cairo_fill(cr_);
  cairo_pattern_destroy(gradient);
}

void Painter::FillRoundRect(const Rect& rect, Size round, Color color) {
  if (!color.visible() || rect.empty()) return;
  SetColor(cr_, color);
  RoundRectPath(rect, round);
  cairo_fill(cr_);
}

void Painter::DrawBorder(const Rect& rect, int width, Color color, Size round) {
  if (!color.visible() || width <= 0 || rect.empty()) return;
  SetColor(cr_, color);
  cairo_set_line_width(cr_, width);
  // A stroke straddles its path, so an inset of half the width keeps it inside: at width 2 the
  // path runs 1 pixel in and covers 0 to 2.
  RoundRectPath(rect, round, width / 2.0);
  cairo_stroke(cr_);
}

void Painter::PushClip(const Rect& rect, Size round) {
  cairo_save(cr_);
  RoundRectPath(rect, round);
  cairo_clip(cr_);
  ++depth_;
}

void Painter::PopClip() {
  // At depth 0 the only save left is the constructor's, which belongs to the destructor.
  if (depth_ == 0) return;
  cairo_restore(cr_);
  --depth_;
}

void Painter::DrawSurface(const Rect& dest, cairo_surface_t* surface, double alpha) {
  if (!surface || dest.empty()) return;
  Size size = ImageSize(surface);
  Rect from{0, 0, size.cx, size.cy};
  DrawSlice(surface, from, dest, alpha, false, false);
}

void Painter::DrawSlice(cairo_surface_t* image, const Rect& from, const Rect& to, double alpha,
                        bool xtile, bool ytile) {
  // Corners of zero size arrive here as empty pieces; leaving now also avoids a division by zero
  // below.
  if (from.empty() || to.empty()) return;
  cairo_save(cr_);
  RectPath(cr_, to);
  cairo_clip(cr_);
  // A sub-surface makes repeat and pad work at the edges of this piece, not those of the whole
  // image.
  cairo_surface_t* part =
      cairo_surface_create_for_rectangle(image, from.left, from.top, from.width(), from.height());
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(part);
  cairo_matrix_t matrix;
  double sx = xtile ? 1.0 : static_cast<double>(from.width()) / to.width();
  double sy = ytile ? 1.0 : static_cast<double>(from.height()) / to.height();
  cairo_matrix_init_scale(&matrix, sx, sy);
  // The matrix leads from the target back to the piece. With 10 source pixels stretched over 100
  // to 140, sx is 0.25 and x = 140 gives (140 - 100) * 0.25 = 10.
  cairo_matrix_translate(&matrix, -to.left, -to.top);
  cairo_pattern_set_matrix(pattern, &matrix);
  cairo_pattern_set_extend(pattern, xtile || ytile ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern,
                           sx == 1.0 && sy == 1.0 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  cairo_set_source(cr_, pattern);
  cairo_paint_with_alpha(cr_, alpha);
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(part);
  cairo_restore(cr_);
}

bool Painter::DrawImage(const Rect& control, const ImageDescriptor& descriptor, bool flipped) {
  if (descriptor.empty()) return false;
  Surface image =
      manager_.toolkit().images().Get(manager_.skin(), manager_.skinFolder(), descriptor.file,
                                      descriptor.mask, DeviceScale(cairo_get_target(cr_)));
  if (!image) return false;
  Size size = ImageSize(image.get());
  Rect bounds{0, 0, size.cx, size.cy};
  Rect from = descriptor.source ? descriptor.source->Intersect(bounds) : bounds;
  Rect to = control;
  if (descriptor.dest) {
    to = Rect{control.left + descriptor.dest->left, control.top + descriptor.dest->top,
              control.left + descriptor.dest->right, control.top + descriptor.dest->bottom}
             .Intersect(control);
    // In a control from 100 to 200, a dest of 10 to 30 becomes 110 to 130 and mirrors to 170 to
    // 190. A flipped image skips this because the transform below already mirrors it.
    if (manager_.IsRightToLeft() && !flipped) to = to.MirroredIn(control);
  }
  // The image exists, so the result is true although nothing is drawn; ScrollBar::Paint, for one,
  // takes false as the cue for a substitute.
  if (from.empty() || to.empty()) return true;
  cairo_save(cr_);
  if (flipped) {
    cairo_translate(cr_, control.left + control.right, 0);
    cairo_scale(cr_, -1, 1);
  }
  DrawSlices(image.get(), descriptor, from, to);
  cairo_restore(cr_);
  return true;
}

void Painter::DrawSlices(cairo_surface_t* image, const ImageDescriptor& descriptor,
                         const Rect& from, const Rect& to) {
  double alpha = descriptor.fade / 255.0;
  const Rect& c = descriptor.corner;
  if (c == Rect{}) {
    DrawSlice(image, from, to, alpha, descriptor.xtiled, descriptor.ytiled);
    return;
  }
  // Nine slices: corners keep their size, edges stretch one way, the centre both.
  int fx[4] = {from.left, from.left + c.left, from.right - c.right, from.right};
  // With corners of 4, an image 20 wide is cut at 0, 4, 16, 20 and a target 100 wide at 0, 4, 96,
  // 100, so only the middle 12 stretch, to 92.
  int fy[4] = {from.top, from.top + c.top, from.bottom - c.bottom, from.bottom};
  int tx[4] = {to.left, to.left + c.left, to.right - c.right, to.right};
  int ty[4] = {to.top, to.top + c.top, to.bottom - c.bottom, to.bottom};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      if (descriptor.hole && row == 1 && col == 1) continue;
      DrawSlice(image, Rect{fx[col], fy[row], fx[col + 1], fy[row + 1]},
                Rect{tx[col], ty[row], tx[col + 1], ty[row + 1]}, alpha, descriptor.xtiled,
                descriptor.ytiled);
    }
  }
}

void Painter::DrawText(const Rect& rect, const MarkupText& text, const TextStyle& style) {
  if (text.runs.empty() || rect.empty()) return;
  TextLayout layout(text, style, manager_.fonts(), rect);
  // The clip comes before the move because cairo_clip clears the path and the current point with
  // it.
  PushClip(rect);
  cairo_move_to(cr_, layout.Origin().x, layout.Origin().y);
  pango_cairo_show_layout(cr_, layout.layout());
  PopClip();
}

}  // namespace ui
