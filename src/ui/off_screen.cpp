/*
 * Paints a window client into a scaled surface and saves that as a PNG; the cairo context is
 * released before the surface is written.
 */
#include "ui/off_screen.h"

#include "ui/image_cache.h"

namespace ui {

bool PaintToPng(NativeWindowClient& client, Size size, int scale, const std::string& path) {
  Surface surface = NewScaledSurface(size, scale);
  if (!surface) return false;
  cairo_t* cr = cairo_create(surface.get());
  client.OnPaint(cr, Rect{0, 0, size.cx, size.cy});
  cairo_destroy(cr);
  return cairo_surface_write_to_png(surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace ui
