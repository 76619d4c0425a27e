// Painting a window where no screen is: into an image file.
#pragma once

#include <string>

#include "ui/geometry.h"
#include "ui/host.h"

namespace ui {

// Paints `client` at `size` (layout pixels, `scale` device pixels each) into an
// off-screen surface and writes it as a PNG file; false when the surface cannot be
// made or the file cannot be written.
bool PaintToPng(NativeWindowClient& client, Size size, int scale, const std::string& path);

}  // namespace ui
