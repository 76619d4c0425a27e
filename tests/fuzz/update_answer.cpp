// The update service's answers: the download information (the `Downloader`
// element as the record parses it, and the download URL read straight from an
// answer), the three addresses the service is asked at with ids from the
// configuration file and the cross-end ID cut out of the downloader's file name,
// and the status of the cross-end check's answer.
//
// Input: the answer body; after a NUL, the downloader's file name; the first 12
// bytes of the name's field give the language, downloader and site ids.
#include <cstring>

#include "config/CConfigure.h"
#include "config/update_service_address.h"
#include "flow/cross_end_check.h"
#include "fuzz/fuzz_support.h"
#include "platform/code_page.h"
#include "platform/percent_escape.h"

namespace {

const UpdateHosts kHosts{"update.example:47801", "regional.example:47802"};
constexpr size_t kAddressMax = 511;

bool HasLineBreak(const std::wstring& text) { return text.find_first_of(L"\r\n") != text.npos; }

void CheckDownloadInformation(const std::string& body) {
  fuzz::KeepingEvents events;
  EngineContext engine{fuzz::MemoryEnv(), events, CurlSettings()};
  CConfigure config(2, 1033, 1, ConfigureServices{&engine, nullptr, kHosts});
  platform::RecursiveMutexLock lock(&config.mutex);
  config.storeDownloadInfoXml(body);
  if (config.parseDownloadInfoXml() != 1) {
    FUZZ_CHECK(config.loadState == 1);
    return;
  }
  FUZZ_CHECK(config.loadState == 2 && config.loadSource == UpdateService);
  FUZZ_CHECK(config.Software_name.size() <= 259);
  FUZZ_CHECK(!HasLineBreak(config.Download_url) && !HasLineBreak(config.Extra_download_url) &&
             !HasLineBreak(config.Process_name));
  for (const std::wstring& url : config.remoteUrls) FUZZ_CHECK(!url.empty() && !isCdnUrl(url));

  std::wstring url = CConfigure::getDownloadUrlFromXml(body);
  if (!url.empty()) FUZZ_CHECK(body.find("<Downloader>") != std::string::npos);
}

// The id text must stay one query value: escaped, and the address cut at its buffer.
void CheckAddresses(const std::string& idBytes, const std::string& fileName) {
  int ids[3] = {0, 0, 0};
  std::memcpy(ids, idBytes.data(), std::min(idBytes.size(), sizeof ids));
  for (bool flag : {false, true}) {
    DownloadInfoAddress info = MakeDownloadInfoAddress(kHosts, flag, !flag, ids[0], ids[1], ids[2]);
    FUZZ_CHECK(info.url.size() <= kAddressMax && info.url.rfind("http", 0) == 0);
    FUZZ_CHECK(MakeCompanionInfoAddress(kHosts, flag, ids[1]).size() <= kAddressMax);
  }
  std::optional<std::wstring> id = CrossEndIdFromFileName(platform::FromUtf8(fileName));
  if (!id) return;
  std::string escaped = platform::PercentEscape(platform::ToUtf8(*id));
  FUZZ_CHECK(escaped.find_first_of("&?#=/ ") == std::string::npos);
  std::string address = MakeCrossEndCheckAddress(kHosts, false, ids[2], escaped);
  FUZZ_CHECK(address.size() <= kAddressMax);
  FUZZ_CHECK(address.find('&') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> fields = fuzz::Fields(fuzz::Text(data, size), 2);
  CheckDownloadInformation(fields[0]);
  CrossEndStatus(fields[0]);
  std::string ids = fields[1].substr(0, std::min<size_t>(12, fields[1].size()));
  CheckAddresses(ids, fields[1].size() > 12 ? fields[1].substr(12) : std::string());
  return 0;
}
