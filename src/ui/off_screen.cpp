#include "ui/off_screen.h"

#include "ui/image_cache.h"

namespace ui {

bool PaintToPng(NativeWindowClient& client, Size size, const std::string& path) {
  Surface surface =
      AdoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.cx, size.cy));
  if (!surface || cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
  cairo_t* cr = cairo_create(surface.get());
  client.OnPaint(cr, Rect{0, 0, size.cx, size.cy});
  cairo_destroy(cr);
  return cairo_surface_write_to_png(surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace ui
