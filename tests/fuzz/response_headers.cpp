// The header texts of the download's responses: the size and validator read from a
// header answer, the CDN status event, and the range transfer's header callback
// with its verdict on where a body may be written.
//
// Input: the header text of a size answer; after a NUL, the header lines of one
// range response; after a second NUL, the range's first byte and the expected total
// as decimal text ("<from> <total>").
#include <cinttypes>
#include <cstdio>

#include "engine/download_task_manager.h"
#include "engine/libcurl_tool.h"
#include "fuzz/fuzz_support.h"

namespace {

void CheckSizeAnswer(const std::string& text) {
  int64_t size = CDownloadTaskManager::sizeFromHeaders(text);
  FUZZ_CHECK(size >= -1);
  if (size > 0) FUZZ_CHECK(text.find(std::to_string(size)) != std::string::npos);
  std::string validator = CDownloadTaskManager::validatorFromHeaders(text);
  FUZZ_CHECK(validator.empty() || validator.rfind("ETag: ", 0) == 0 ||
             validator.rfind("Last-Modified: ", 0) == 0);

  fuzz::KeepingEvents events;
  CDownloadTaskManager plan(EngineContext{fuzz::MemoryEnv(), events, CurlSettings()}, "", "", "");
  plan.reportCdnStatus(text);
  FUZZ_CHECK(events.events.size() <= 1);
}

void CheckRangeResponse(const std::string& lines, int64_t from, int64_t total) {
  RangeResponse response;
  response.total = total;
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find('\n', start);
    end = end == std::string::npos ? lines.size() : end + 1;
    std::string line = lines.substr(start, end - start);
    if (CLibcurlTool::HeaderCallback(line.data(), 1, line.size(), &response) != line.size()) return;
    start = end;
  }
  if (!response.BodyBelongsAt(from)) return;
  FUZZ_CHECK(!response.encoded);
  if (response.status == 206) {
    FUZZ_CHECK(response.rangeFirst == from && response.rangeTotal == total);
    FUZZ_CHECK(response.contentLength < 0 ||
               response.contentLength == response.rangeLast - response.rangeFirst + 1);
  } else {
    FUZZ_CHECK(response.status == 200 && from == 0);
    FUZZ_CHECK(response.contentLength < 0 || response.contentLength == total);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> fields = fuzz::Fields(fuzz::Text(data, size), 3);
  CheckSizeAnswer(fields[0]);
  int64_t from = 0, total = 0;
  if (std::sscanf(fields[2].c_str(), "%" SCNd64 " %" SCNd64, &from, &total) == 2 && from >= 0 &&
      total > 0) {
    CheckRangeResponse(fields[1], from, total);
  }
  return 0;
}
