// ImageCache: decoded images by name, shared by the windows of the toolkit.
//
// Images registered at run time (ARGB surfaces made by the program, such as the
// slide strip) are found first; other names are resolved in the skin
// (SkinStore::Resolve) and decoded from PNG once. For a window of scale 2 or more
// the skin's "name@2x.png" is taken when it has one, with a device scale of 2, so
// that it paints at the size of "name.png" with every one of its own pixels. A PNG whose header
// declares more than kMaxImageSide pixels on a side or kMaxImagePixels in all is refused before
// anything is allocated. A mask colour makes a transparent copy, cached apart. Missing images are
// logged once. Thread-safe.
#pragma once

#include <cairo.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "platform/mutex.h"
#include "ui/attribute_values.h"
#include "ui/geometry.h"

namespace ui {

class SkinStore;

inline constexpr int kMaxImageSide = 16384;
inline constexpr int64_t kMaxImagePixels = 32ll * 1024 * 1024;

using Surface = std::shared_ptr<cairo_surface_t>;

// Takes over one reference of `surface` (nullptr stays nullptr).
Surface AdoptSurface(cairo_surface_t* surface);
// Decodes PNG bytes into an ARGB32 surface; nullptr when they are not a PNG or too large.
Surface DecodePng(std::span<const unsigned char> bytes);
// Device pixels to a layout pixel of `surface` (its cairo device scale), at least 1.
int DeviceScale(cairo_surface_t* surface);
// The size an image paints at: its pixels divided by its device scale.
Size ImageSize(cairo_surface_t* image);
// A new ARGB32 surface of `size` layout pixels with `scale` device pixels to each.
Surface NewScaledSurface(Size size, int scale);

class ImageCache {
 public:
  // Registers `surface` under `name`, replacing an earlier one of that name.
  void Register(const std::string& name, Surface surface);
  void Remove(const std::string& name);
  // The image registered under `name`; nullptr, without a log line, when none is.
  Surface Registered(const std::string& name);

  // The image `name` as a window with skin `folder` and `scale` sees it; nullptr
  // when missing.
  Surface Get(const SkinStore* skin, const std::string& folder, const std::string& name,
              std::optional<Color> mask = std::nullopt, int scale = 1);
  // Whether `name` is registered or in the skin, without decoding it (a missing name is logged
  // as Get logs it), so that counting images does not decode them before they are shown.
  bool Exists(const SkinStore* skin, const std::string& folder, const std::string& name);

 private:
  // The resolved archive name of `name` at `scale` and that scale; false when missing.
  static bool Resolve(const SkinStore* skin, const std::string& folder, const std::string& name,
                      int scale, std::string* resolved, int* resolvedScale);
  static Surface Load(const SkinStore* skin, const std::string& resolved, int scale);
  void ReportMissing(const std::string& name) EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  platform::Mutex mutex_;
  std::map<std::string, Surface> registered_ GUARDED_BY(mutex_);  // normalised name
  std::map<std::string, Surface> loaded_ GUARDED_BY(mutex_);      // resolved archive name (+ mask)
  std::set<std::string> reported_ GUARDED_BY(mutex_);
};

}  // namespace ui
