/*
 * Takes an ID out of the executable's file name, has the update service judge it and turns the
 * answer into the window's packageSuffix flag. The flag is only ever cleared here, so a flag that
 * is already false stays false whatever the service answers. The two parsers return nothing for
 * malformed input, which their callers treat like a refused ID.
 */
#include "flow/cross_end_check.h"

#include <cstdlib>

#include "engine/libcurl_tool.h"
#include "platform/code_page.h"
#include "platform/diag_log.h"
#include "platform/paths.h"
#include "platform/percent_escape.h"

namespace {

constexpr uint32_t kStartDelayMs = 1000;
constexpr const char kStatusMarker[] = "\"status\":";
constexpr long kValidStatus = 200;

// Folders must go first: searched whole, "/a_b/setup.exe" would yield the ID "b/setup".
std::wstring FileNameOf(const std::wstring& path) {
  size_t separator = path.rfind(platform::kPathSeparator);
  return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// The request; leaves the switch alone when the service cannot be reached.
void AskService(CConfigure& config, InstallWindowState& window, const std::wstring& id) {
  const ConfigureServices& services = config.services();
  int siteId;
  {
    // The id is copied under the lock, which is released before the request so that other threads
    // need not wait for the network.
    platform::RecursiveMutexLock lock(&config.mutex);
    siteId = config.Site_id;
  }
  std::string address =
      MakeCrossEndCheckAddress(services.hosts, services.system->hasLocalConfigFile(), siteId,
                               platform::PercentEscape(platform::ToAnsi(id)));
  std::string body;
  CURLcode result;
  {
    CLibcurlTool tool(services.engine->curl);
    LOG(INFO) << " Verify CEI step2";
    result = tool.httpGetString(address, &body, true);
    LOG(INFO) << " Verify CEI step3: " << static_cast<int>(result);
  }
  // Only a failed transfer leaves the flag alone; an answer without a readable status clears it
  // below.
  if (result != CURLE_OK) return;
  std::optional<long> status = CrossEndStatus(body);
  if (!status || *status != kValidStatus) window.packageSuffix = false;
}

}  // namespace

std::optional<std::wstring> CrossEndIdFromFileName(const std::wstring& fileName) {
  size_t underscore = fileName.rfind(L'_');
  size_t dot = fileName.rfind(L'.');
  if (underscore == std::wstring::npos || dot == std::wstring::npos || dot < underscore) {
    return std::nullopt;
  }
  // "setup_12.3.exe" gives "12.3", and "setup_.exe" gives an empty ID that is still sent to the
  // service.
  return fileName.substr(underscore + 1, dot - underscore - 1);
}

std::optional<long> CrossEndStatus(const std::string& body) {
  size_t marker = body.find(kStatusMarker);
  if (marker == std::string::npos) return std::nullopt;
  size_t comma = body.find(',', marker);
  if (comma == std::string::npos) return std::nullopt;
  // sizeof counts the terminating zero, hence the 1 taken off. In {"status":200,"x":1} the marker
  // is at 1, begin is 10 and the comma is at 13, which leaves "200".
  size_t begin = marker + sizeof kStatusMarker - 1;
  return std::strtol(body.substr(begin, comma - begin).c_str(), nullptr, 10);
}

int VerifyCrossEndId(CConfigure& config, InstallWindowState& window,
                     const std::wstring& executablePath) {
  config.services().engine->env.clock().SleepMs(kStartDelayMs);
  LOG(INFO) << " Verify CEI step1";
  std::optional<std::wstring> id = CrossEndIdFromFileName(FileNameOf(executablePath));
  if (id) {
    AskService(config, window, *id);
  } else {
    window.packageSuffix = false;
  }
  LOG(INFO) << " Verify CEI step4: " << (window.packageSuffix ? "1" : "0");
  return 0;
}
