// The `Downloader_id` cut out of the raw configuration entry at start-up, before any
// parser exists. An id found must lie inside the entry after the label and its '=',
// and hold no quote.
#include "Common/downloader_id.h"

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string entry = fuzz::Text(data, size);
  std::string id;
  startup::DownloaderIdResult result = startup::CutDownloaderId(entry, &id);
  if (result != startup::DownloaderIdResult::kOk) {
    FUZZ_CHECK(id.empty());
    return 0;
  }
  FUZZ_CHECK(id.find('"') == std::string::npos);
  size_t label = entry.find("Downloader_id", 3);
  FUZZ_CHECK(label != std::string::npos);
  FUZZ_CHECK(entry.find(id + "\"", entry.find('=', label)) != std::string::npos);
  return 0;
}
