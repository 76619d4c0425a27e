/*
 * Turns image names into cairo surfaces. Get looks among the registered images first, then has the
 * skin resolve the name, and loads the bytes once for each resolved name; a request with a mask
 * adds a second entry made from the first. Loading goes through DecodePng, which checks the
 * declared size before cairo sees the data and yields ARGB32 or nullptr. One mutex covers both
 * maps and the set of reported names, and the public methods of the cache hold it while they run,
 * decoding included.
 */
#include "ui/image_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/diag_log.h"
#include "platform/zip_archive.h"
#include "ui/skin_store.h"

namespace ui {

namespace {

uint32_t ReadBigEndian(const unsigned char* p) {
  // Each of the upper bytes is widened before its shift, so a top byte of 0x80 or more does not
  // overflow a signed int. The bytes 00 00 01 00 give 256.
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Width and height from the IHDR chunk, which a PNG must begin with.
bool PngHeaderSize(std::span<const unsigned char> bytes, uint32_t* width, uint32_t* height) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // 24 bytes cover the signature (0 to 7), the chunk length (8 to 11), the chunk type (12 to 15),
  // the width (16 to 19) and the height (20 to 23), so the reads below stay inside the span.
  if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0) return false;
  if (std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return false;
  *width = ReadBigEndian(bytes.data() + 16);
  *height = ReadBigEndian(bytes.data() + 20);
  return true;
}

// Read position for ReadPngChunk. The bytes are not owned and must stay alive until cairo has
// finished decoding.
struct PngReader {
  std::span<const unsigned char> bytes;
  size_t offset = 0;
};

cairo_status_t ReadPngChunk(void* closure, unsigned char* data, unsigned int length) {
  auto* reader = static_cast<PngReader*>(closure);
  // The offset never passes the size, so the subtraction cannot wrap. A truncated file ends in a
  // read error, which DecodePng sees as nullptr from AdoptSurface.
  if (reader->bytes.size() - reader->offset < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, reader->bytes.data() + reader->offset, length);
  reader->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

// A copy of `source` where every pixel of the mask colour is transparent.
Surface MaskedCopy(const Surface& source, Color mask) {
  int w = cairo_image_surface_get_width(source.get());
  int h = cairo_image_surface_get_height(source.get());
  Surface copy = AdoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  // The copy needs the device scale before it is painted: source and copy then use the same layout
  // units, so their pixels match one to one and the copy keeps its ImageSize.
  const int scale = DeviceScale(source.get());
  cairo_surface_set_device_scale(copy.get(), scale, scale);
  cairo_t* cr = cairo_create(copy.get());
  cairo_set_source_surface(cr, source.get(), 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Cairo has to finish its drawing before the pixels are touched directly, and mark_dirty after
  // the loop tells it that they changed.
  cairo_surface_flush(copy.get());
  unsigned char* data = cairo_image_surface_get_data(copy.get());
  int stride = cairo_image_surface_get_stride(copy.get());
  // The alpha of the mask is forced to 255, so only opaque pixels can match: masks 0x00FF00FF and
  // 0xFFFF00FF both clear 0xFFFF00FF, while 0x80FF00FF stays in the image.
  uint32_t wanted = mask.argb | 0xFF000000u;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < w; ++x) {
      if (row[x] == wanted) row[x] = 0;
    }
  }
  cairo_surface_mark_dirty(copy.get());
  return copy;
}

// "a/b.png" as "a/b@2x.png".
std::string DoubleScaleName(const std::string& name) {
  size_t dot = name.rfind('.');
  size_t slash = name.find_last_of("/\\");
  // A dot in a folder name is not an extension: "v1.2/icon" becomes "v1.2/icon@2x", with the
  // suffix at the end.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = name.size();
  return name.substr(0, dot) + "@2x" + name.substr(dot);
}

}  // namespace

int DeviceScale(cairo_surface_t* surface) {
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(surface, &sx, &sy);
  // The lower bound of 1 lets ImageSize divide by the result.
  return std::max(1, static_cast<int>(std::lround(sx)));
}

Size ImageSize(cairo_surface_t* image) {
  const int scale = DeviceScale(image);
  // Integer division drops a remainder: 33 pixels at scale 2 paint as 16.
  return Size{cairo_image_surface_get_width(image) / scale,
              cairo_image_surface_get_height(image) / scale};
}

Surface NewScaledSurface(Size size, int scale) {
  Surface surface = AdoptSurface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.cx * scale, size.cy * scale));
  if (surface) cairo_surface_set_device_scale(surface.get(), scale, scale);
  return surface;
}

Surface AdoptSurface(cairo_surface_t* surface) {
  if (!surface) return nullptr;
  // Cairo reports a failed creation through an error surface rather than a null pointer. It is
  // released here, so callers need to test only the pointer.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return Surface(surface, cairo_surface_destroy);
}

Surface DecodePng(std::span<const unsigned char> bytes) {
  uint32_t width = 0, height = 0;
  if (!PngHeaderSize(bytes, &width, &height)) return nullptr;
  // The side limit alone would admit 16384 * 16384 pixels. With the total limit of 33554432, 16384
  // * 2048 just passes and 16384 * 2049 is refused; the product is taken in 64 bits so that it
  // cannot overflow.
  if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide ||
      int64_t{width} * height > kMaxImagePixels) {
    LOG(INFO) << " Image refused, declared size " << width << "*" << height;
    return nullptr;
  }
  PngReader reader{bytes, 0};
  Surface png = AdoptSurface(cairo_image_surface_create_from_png_stream(ReadPngChunk, &reader));
  if (!png) return nullptr;
  // A PNG without alpha arrives in another format, such as RGB24, and is redrawn below. MaskedCopy
  // and the painting code can then count on 32-bit pixels with alpha.
  if (cairo_image_surface_get_format(png.get()) == CAIRO_FORMAT_ARGB32) return png;
  // Keep every image in one format so that painting code has one case.
  Surface argb = AdoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  if (!argb) return nullptr;
  cairo_t* cr = cairo_create(argb.get());
  cairo_set_source_surface(cr, png.get(), 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return argb;
}

void ImageCache::Register(const std::string& name, Surface surface) {
  platform::MutexLock lock(&mutex_);
  // A null surface is stored like any other: Get then finds the name and returns nullptr without
  // asking the skin.
  registered_[platform::ZipArchive::NormaliseName(name)] = std::move(surface);
}

void ImageCache::Remove(const std::string& name) {
  platform::MutexLock lock(&mutex_);
  // Only the map's reference goes; a caller that still holds the surface keeps it alive.
  registered_.erase(platform::ZipArchive::NormaliseName(name));
}

Surface ImageCache::Registered(const std::string& name) {
  platform::MutexLock lock(&mutex_);
  auto it = registered_.find(platform::ZipArchive::NormaliseName(name));
  return it == registered_.end() ? nullptr : it->second;
}

Surface ImageCache::Get(const SkinStore* skin, const std::string& folder, const std::string& name,
                        std::optional<Color> mask, int scale) {
  if (name.empty()) return nullptr;
  platform::MutexLock lock(&mutex_);
  auto registered = registered_.find(platform::ZipArchive::NormaliseName(name));
  Surface image;
  std::string key;
  if (registered != registered_.end()) {
    // `scale` plays no part for a registered image; the device scale it was made with decides its
    // size.
    image = registered->second;
    key = registered->first;
  } else {
    int resolvedScale = 1;
    if (!Resolve(skin, folder, name, scale, &key, &resolvedScale)) {
      ReportMissing(name);
      return nullptr;
    }
    auto it = loaded_.find(key);
    // A failed load is stored as nullptr as well, so a broken file is read and logged once and not
    // at every paint.
    if (it == loaded_.end()) it = loaded_.emplace(key, Load(skin, key, resolvedScale)).first;
    image = it->second;
  }
  if (!image || !mask) return image;
  char suffix[16];
  // The masked copy shares the map with the plain image under a longer key, such as
  // "a.png|FFFF00FF". The bar, eight digits and the terminator need 10 of the 16 bytes.
  snprintf(suffix, sizeof suffix, "|%08X", mask->argb);
  auto masked = loaded_.find(key + suffix);
  if (masked == loaded_.end())
    masked = loaded_.emplace(key + suffix, MaskedCopy(image, *mask)).first;
  return masked->second;
}

bool ImageCache::Exists(const SkinStore* skin, const std::string& folder, const std::string& name) {
  if (name.empty()) return false;
  platform::MutexLock lock(&mutex_);
  if (registered_.count(platform::ZipArchive::NormaliseName(name)) != 0) return true;
  std::string resolved;
  // This resolves the name without reading the file, so true does not promise that the image can
  // be decoded.
  if (skin && skin->Resolve(folder, name, &resolved)) return true;
  ReportMissing(name);
  return false;
}

void ImageCache::ReportMissing(const std::string& name) {
  // insert tells whether the name is new. Names are compared as written, and Get and Exists share
  // the set, so a name reported by one is not logged again by the other.
  if (reported_.insert(name).second) LOG(INFO) << " Image not found: " << name;
}

bool ImageCache::Resolve(const SkinStore* skin, const std::string& folder, const std::string& name,
                         int scale, std::string* resolved, int* resolvedScale) {
  if (!skin) return false;
  // Without an @2x file the plain one is used at scale 1. A window of scale 3 also takes the @2x
  // file, and the scale returned is then 2, that of the file and not of the window.
  if (scale >= 2 && skin->Resolve(folder, DoubleScaleName(name), resolved)) {
    *resolvedScale = 2;
    return true;
  }
  *resolvedScale = 1;
  return skin->Resolve(folder, name, resolved);
}

Surface ImageCache::Load(const SkinStore* skin, const std::string& resolved, int scale) {
  std::string bytes;
  // `skin` is not null here: Get calls Load only after Resolve has succeeded, which needs a skin.
  if (!skin->Read(resolved, &bytes)) return nullptr;
  Surface image = DecodePng({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
  if (!image) LOG(INFO) << " Image cannot be decoded: " << resolved;
  // With scale 2, an image 40 pixels wide has an ImageSize width of 20.
  if (image) cairo_surface_set_device_scale(image.get(), scale, scale);
  return image;
}

}  // namespace ui
