/*
 * Supplies what the toolkit's tests run on: skin files held in a map, PNG images drawn with cairo,
 * and a window that logs what it receives before passing it on. UiTest::Open stores a layout under
 * "skin/" and then creates a TestWindow that asks for the same name, so the two must agree on the
 * folder. The map's keys go through NormaliseName on writing and on lookup alike.
 */
#include "ui_test_support.h"

#include <cstring>

#include "platform/code_page.h"
#include "platform/zip_archive.h"

namespace ui_test {

void MapSkinStore::Put(const std::string& name, const std::string& content) {
  files_[platform::ZipArchive::NormaliseName(name)] = content;
}

bool MapSkinStore::Read(const std::string& name, std::string* content) const {
  auto it = files_.find(platform::ZipArchive::NormaliseName(name));
  if (it == files_.end()) return false;
  *content = it->second;
  return true;
}

bool MapSkinStore::Has(const std::string& name) const {
  return files_.count(platform::ZipArchive::NormaliseName(name)) != 0;
}

namespace {

// Cairo may deliver the PNG in several pieces, so each is appended to the string behind closure.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Takes over the surface and destroys it; the caller must not use it afterwards.
std::string ToPng(cairo_surface_t* surface) {
  std::string bytes;
  cairo_surface_write_to_png_stream(surface, AppendBytes, &bytes);
  cairo_surface_destroy(surface);
  return bytes;
}

void Fill(cairo_t* cr, double x, double y, double w, double h, uint32_t argb) {
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // The colour is given unpremultiplied, but cairo stores it premultiplied: 0x80FF0000 reads back
  // through PixelAt as 0x80800000.
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                        (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

}  // namespace

std::string SolidPng(int w, int h, uint32_t argb) { return SplitPng(w, h, argb, argb); }

std::string SplitPng(int w, int h, uint32_t left, uint32_t right) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  Fill(cr, 0, 0, w / 2.0, h, left);
  // An odd width puts the border inside a column: with w = 5 it lies at 2.5, and column 2 blends
  // both colours.
  Fill(cr, w / 2.0, 0, w - w / 2.0, h, right);
  cairo_destroy(cr);
  return ToPng(surface);
}

std::string ColumnsPng(int h, const std::vector<uint32_t>& columns) {
  int w = static_cast<int>(columns.size());
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  for (int x = 0; x < w; ++x) Fill(cr, x, 0, 1, h, columns[x]);
  cairo_destroy(cr);
  return ToPng(surface);
}

uint32_t PixelAt(cairo_surface_t* surface, int x, int y) {
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  uint32_t pixel;
  // The stride is in bytes and may exceed 4 * width, so rows are stepped by it.
  std::memcpy(&pixel, data + y * stride + x * 4, 4);
  return pixel;
}

void TestWindow::Notify(ui::Notification& msg) {
  if (msg.type != ui::kNotifyWindowInit) {
    notes.push_back(msg.type + L":" + (msg.sender ? msg.sender->GetName() : L""));
    notifications.push_back(msg);
  }
  WindowImplBase::Notify(msg);
}

int64_t TestWindow::HandleCustomMessage(uint32_t msg, int64_t wParam, int64_t lParam,
                                        bool& handled) {
  // Timers are let in by name because the range test alone would not cover them.
  if (msg >= ui::kWmUser || msg == ui::kWmTimer) messages.emplace_back(msg, wParam, lParam);
  return WindowImplBase::HandleCustomMessage(msg, wParam, lParam, handled);
}

UiTest::UiTest() {
  auto skin = std::make_unique<MapSkinStore>();
  // The raw pointer is taken before the move below hands the store to the toolkit.
  skin_ = skin.get();
  toolkit_ = std::make_unique<ui::Toolkit>(testEnv_.env(), host_);
  toolkit_->SetSkinStore(std::move(skin));
}

UiTest::~UiTest() = default;

std::unique_ptr<TestWindow> UiTest::Open(const std::string& name, const std::string& layout) {
  skin_->Put("skin/" + name, layout);
  auto window = std::make_unique<TestWindow>(*toolkit_, platform::FromUtf8(name));
  window->Create(nullptr, L"test", ui::kWsPopup | ui::kWsVisible, 0, 0, 400, 300);
  return window;
}

}  // namespace ui_test
