// NetFrameCheck.db of an installation folder: the needed framework version read
// from it, and the comparison with the local version. No input fails; the
// comparison is a strict order (never older than itself, never both ways).
//
// Input: the file; after a NUL, a local version to compare with.
#include "system/net_frame_check.h"

#include "fuzz/fuzz_support.h"
#include "platform/code_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> fields = fuzz::Fields(fuzz::Text(data, size), 2);
  std::wstring need = FuntionImpl::ParseNeedNetVersion(fields[0]);
  FUZZ_CHECK(need.empty() || fields[0].find("NetFrameworkVersion=") != std::string::npos);
  std::wstring local = platform::FromUtf8(fields[1]);
  FUZZ_CHECK(!FuntionImpl::IsNetVersionOlder(need, need));
  FUZZ_CHECK(!(FuntionImpl::IsNetVersionOlder(local, need) &&
               FuntionImpl::IsNetVersionOlder(need, local)));
  return 0;
}
