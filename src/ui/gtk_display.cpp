/*
 * Asks GDK for the primary monitor, or the first one when none is primary, and keeps the answer
 * under a mutex. The constructor makes the first query, so threads that may not ask GDK have a
 * value to read.
 */
#include "ui/gtk_display.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace ui {

GtkDisplay::GtkDisplay() : last_(Query()) {}

platform::DisplayMode GtkDisplay::Query() const {
  platform::DisplayMode mode;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return mode;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  if (!monitor) return mode;
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  // GDK measures in logical units: 1920 wide at factor 2 becomes 3840 pixels, and 3840 / 1920
  // gives scale 2.
  mode.width = geometry.width * scale;
  mode.height = geometry.height * scale;
  mode.scale = static_cast<double>(mode.width) / std::max(1, geometry.width);
  return mode;
}

platform::DisplayMode GtkDisplay::PrimaryMode() {
  platform::MutexLock lock(&mutex_);
  if (g_main_context_is_owner(g_main_context_default())) last_ = Query();
  return last_;
}

}  // namespace ui
