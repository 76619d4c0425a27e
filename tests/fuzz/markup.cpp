// The inline markup of labels: no input fails, the visible text never holds more
// characters than the input, and every run's link index names a link target.
#include "ui/markup.h"

#include "fuzz/fuzz_support.h"
#include "platform/code_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::wstring text = platform::FromUtf8(fuzz::Text(data, size));
  ui::MarkupText markup = ui::ParseMarkup(text);
  FUZZ_CHECK(markup.PlainText().size() <= text.size());
  for (const ui::TextRun& run : markup.runs) {
    FUZZ_CHECK(run.style.link >= -1 &&
               run.style.link < static_cast<int>(markup.linkTargets.size()));
  }
  FUZZ_CHECK(ui::PlainMarkup(text).PlainText() == text);
  return 0;
}
