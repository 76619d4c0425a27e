// Shared pieces of the toolkit's tests: a skin held in memory, PNG bytes made on
// the fly, and a headless toolkit with a manual clock and a test window that
// records its notifications and messages.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/manual_clock.h"
#include "support/test_env.h"
#include "ui/headless_host.h"
#include "ui/skin_store.h"
#include "ui/toolkit.h"
#include "ui/window_impl_base.h"

namespace ui_test {

// A skin whose files are strings; names match case-insensitively.
class MapSkinStore : public ui::SkinStore {
 public:
  void Put(const std::string& name, const std::string& content);
  bool Read(const std::string& name, std::string* content) const override;
  bool Has(const std::string& name) const override;

 private:
  std::map<std::string, std::string> files_;
};

// PNG bytes of a w x h image filled with `argb`.
std::string SolidPng(int w, int h, uint32_t argb);
// PNG bytes of a w x h image whose left half is `left` and right half `right`.
std::string SplitPng(int w, int h, uint32_t left, uint32_t right);

// PNG bytes of an image `h` high with one column of each colour, left to right.
std::string ColumnsPng(int h, const std::vector<uint32_t>& columns);

// The colour of pixel (x, y) of an ARGB32 surface (premultiplied, as stored).
uint32_t PixelAt(cairo_surface_t* surface, int x, int y);

// A window over any layout of the test skin; records what it is told.
class TestWindow : public ui::WindowImplBase {
 public:
  TestWindow(ui::Toolkit& toolkit, std::wstring skinFile)
      : WindowImplBase(toolkit), skinFile_(std::move(skinFile)) {}

  std::wstring GetSkinFolder() override { return L"skin\\"; }
  std::wstring GetSkinFile() override { return skinFile_; }
  void Notify(ui::Notification& msg) override;
  int64_t HandleCustomMessage(uint32_t msg, int64_t wParam, int64_t lParam, bool& handled) override;
  void OnFinalMessage() override { ++finalMessages; }

  // "type:name" of each notification except "windowinit".
  std::vector<std::wstring> notes;
  std::vector<ui::Notification> notifications;
  // (message, wParam, lParam) of every message above kWmUser and every timer.
  std::vector<std::tuple<uint32_t, int64_t, int64_t>> messages;
  int finalMessages = 0;

  template <class T>
  T* Find(const std::wstring& name) {
    return dynamic_cast<T*>(FindControl(name));
  }
  using WindowImplBase::BindNotify;

 private:
  std::wstring skinFile_;
};

// A headless toolkit over a MapSkinStore.
class UiTest {
 public:
  UiTest();
  ~UiTest();

  MapSkinStore& skin() { return *skin_; }
  ui::Toolkit& toolkit() { return *toolkit_; }
  ui::HeadlessHost& host() { return host_; }
  testing_support::ManualClock& clock() { return clock_; }
  platform::Env& env() { return testEnv_.env(); }

  // Puts `layout` into the skin as skin/<name> and opens a visible window on it.
  std::unique_ptr<TestWindow> Open(const std::string& name, const std::string& layout);

 private:
  testing_support::TestEnv testEnv_;
  testing_support::ManualClock clock_;
  ui::HeadlessHost host_{clock_};
  MapSkinStore* skin_ = nullptr;
  std::unique_ptr<ui::Toolkit> toolkit_;
};

}  // namespace ui_test
