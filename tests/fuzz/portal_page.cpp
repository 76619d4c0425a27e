// The download-portal page: the URL named by its "data-dl-url='" marker. What is
// found must stand in the page right after the marker, end before an apostrophe,
// and hold no NUL, so that nothing past the page or the attribute is taken.
#include "flow/source_selection.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string page = fuzz::Text(data, size);
  std::string url = PortalUrlFromPage(page);
  if (url.empty()) return 0;
  FUZZ_CHECK(url.find('\'') == std::string::npos && url.find('\0') == std::string::npos);
  std::string visible = page.substr(0, page.find('\0'));
  FUZZ_CHECK(visible.find("data-dl-url='" + url) != std::string::npos);
  return 0;
}
