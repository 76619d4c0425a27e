// skin-viewer: opens any layout of a skin in a window, or renders it to a PNG
// headless, with a language applied and control states set (see viewer_options.h).
// Exit status: 0 done, 1 the layout or the output failed, 2 usage error.
#include <clocale>
#include <fstream>
#include <iostream>
#include <sstream>

#include "cli/usage.h"
#include "platform/code_page.h"
#include "platform/env.h"
#include "platform/paths.h"
#include "ui/gtk_host.h"
#include "ui/headless_host.h"
#include "ui/tab_layout.h"
#include "viewer_options.h"
#include "viewer_window.h"

namespace {

// The skin the options name; nullptr keeps the embedded one. `bytes` holds an
// archive read from disk for as long as the store lives.
std::unique_ptr<ui::SkinStore> OpenSkin(const viewer::Options& options, platform::Env& env,
                                        std::string* bytes, bool* failed) {
  *failed = false;
  if (!options.skinDir.empty()) {
    return ui::SkinStore::FromFolder(env.files(), platform::FromNativePath(options.skinDir));
  }
  if (options.archive.empty()) return nullptr;
  std::ifstream in(options.archive, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  *bytes = content.str();
  auto store = ui::SkinStore::FromArchive(
      {reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size()});
  *failed = store == nullptr;
  return store;
}

bool AnyTabSliding(ui::Control& root) {
  bool sliding = false;
  root.ForEach([&](ui::Control& c) {
    auto* tab = dynamic_cast<ui::TabLayout*>(&c);
    sliding = sliding || (tab && tab->IsAnimating());
  });
  return sliding;
}

// A PNG shows the layout at rest: page slides that the settings started run to their end
// (a slide lasts a fraction of a second; the bound only guards against one that never ends).
void Settle(ui::HeadlessHost& host, ui::Control& root) {
  constexpr int kMaxWaits = 400;
  static platform::SystemClock clock;
  host.RunUntilIdle();
  for (int wait = 0; wait < kMaxWaits && AnyTabSliding(root); ++wait) {
    clock.SleepMs(5);
    host.RunUntilIdle();
  }
}

int Show(const viewer::Options& options, ui::Toolkit& toolkit, ui::Host& host) {
  viewer::ViewerWindow window(toolkit, platform::FromUtf8(options.layout));
  if (!window.Create(nullptr, L"skin-viewer", ui::kWsPopup, 0, 0, 400, 300) ||
      !window.GetPaintManager().GetRoot()) {
    std::cerr << "skin-viewer: " << options.layout << " cannot be loaded\n";
    return 1;
  }
  if (!options.language.empty() && !window.ApplyLanguage(options.language)) {
    std::cerr << "skin-viewer: no install_page in " << options.language << "\n";
  }
  window.GetPaintManager().fonts().SetLanguage(options.textLanguage);
  for (const viewer::Setting& setting : options.settings) window.Apply(setting);
  if (!options.png.empty()) {
    Settle(static_cast<ui::HeadlessHost&>(host), *window.GetPaintManager().GetRoot());
    if (!window.SaveAsPng(options.png)) {
      std::cerr << "skin-viewer: cannot write " << options.png << "\n";
      return 1;
    }
    return 0;
  }
  window.CenterWindow();
  window.ShowWindow();
  return toolkit.MessageLoop();
}

}  // namespace

int main(int argc, char** argv) {
  setlocale(LC_ALL, "");
  viewer::Options options;
  std::string error;
  if (!viewer::ParseOptions(argc, argv, &options, &error)) {
    std::cerr << "skin-viewer: " << error << "\n";
    return AnswerUsage(viewer::kUsage, false);
  }
  if (options.help) return AnswerUsage(viewer::kUsage, true);
  platform::Env& env = platform::Env::Default();
  std::string archiveBytes;
  bool failed = false;
  std::unique_ptr<ui::SkinStore> skin = OpenSkin(options, env, &archiveBytes, &failed);
  if (failed) {
    std::cerr << "skin-viewer: " << options.archive << " is not a zip archive\n";
    return 1;
  }
  std::unique_ptr<ui::Host> host;
  if (options.png.empty()) {
    host = ui::GtkHost::Create(env);
    if (!host) {
      std::cerr << "skin-viewer: no display (use --png to render headless)\n";
      return 1;
    }
  } else {
    static platform::SystemClock clock;
    host = std::make_unique<ui::HeadlessHost>(clock);
  }
  ui::Toolkit toolkit(env, *host);
  if (skin) toolkit.SetSkinStore(std::move(skin));
  return Show(options, toolkit, *host);
}
