// A layout file of the skin with its markup: the loader builds the window's
// controls from it, and the window lays them out and paints them, on the headless
// host. A second file, "part.xml", can be included. Whatever the files hold, the
// window opens or is refused without a crash or a hang.
//
// Input: the layout; after a NUL, the included file.
#include "fuzz/fuzz_support.h"
#include "ui/image_cache.h"
#include "ui/ui_test_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ui_test::UiTest* ui = new ui_test::UiTest;
  std::vector<std::string> files = fuzz::Fields(fuzz::Text(data, size), 2);
  ui->skin().Put("skin/part.xml", files[1]);
  {
    std::unique_ptr<ui_test::TestWindow> window = ui->Open("fuzz.xml", files[0]);
    if (window->IsWindow()) ui::AdoptSurface(window->GetPaintManager().Render());
  }
  ui->host().RunUntilIdle();
  return 0;
}
