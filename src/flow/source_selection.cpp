/*
 * Picks a download URL with the help of the network, the configuration file and a counter in the
 * registry. The portal lookup yields an extra candidate, checkRemotePath picks from a list given
 * by the caller, and check64BitLink may swap the pick for another package. The counter is stored
 * as decimal text, and its reads and writes share uninstallKey, so both address the same product.
 */
#include "flow/source_selection.h"

#include <limits>

#include "engine/libcurl_tool.h"
#include "config/number_text.h"
#include "platform/code_page.h"
#include "platform/diag_log.h"

namespace {

constexpr int64_t kPortalPageLimit = 200000;
constexpr size_t kUninstallValueMaxBytes = 260;
// Declared as an array, not a pointer, so that sizeof gives its length: 14 with the terminator,
// hence 13 characters to skip after a match.
constexpr const char kPortalMarker[] = "data-dl-url='";
constexpr int kForbidCdnCount = 4;

}  // namespace

std::string PortalUrlFromPage(std::string page) {
  page.resize(page.find('\0') == std::string::npos ? page.size() : page.find('\0'));
  size_t marker = page.find(kPortalMarker);
  if (marker == std::string::npos) return std::string();
  std::string rest = page.substr(marker + sizeof kPortalMarker - 1);
  // Without a closing apostrophe find returns npos, and substr then takes everything that is left.
  return rest.substr(0, rest.find('\''));
}

SourceSelection::SourceSelection(CConfigure& config, const LabelSource& configFile)
    : config_(config), configFile_(configFile) {}

std::wstring SourceSelection::getCnetDownloadUrl() {
  std::wstring portalPage;
  {
    // Only the copy of the field is made under the lock; the web requests below run without it.
    platform::RecursiveMutexLock lock(&config_.mutex);
    portalPage = config_.Cnet_download_url;
  }
  if (portalPage.empty()) return std::wstring();
  CLibcurlTool tool(config_.services().engine->curl);
  std::string page;
  // The result of the transfer is not examined: a page without the marker, an empty one included,
  // leads to the empty return below.
  tool.httpGetContent(platform::ToAnsi(portalPage), 0, kPortalPageLimit, &page);
  std::string url = PortalUrlFromPage(std::move(page));
  if (url.empty()) return std::wstring();
  std::string header;
  long status = 0;
  if (tool.httpGetHeader(url, &header, &status) != CURLE_OK) return std::wstring();
  return platform::FromAnsi(url);
}

int32_t SourceSelection::requestTooMuchTimes() {
  std::string text;
  return readUninstallValue(kRequestTooMuchTimes, &text) ? AtolInt32(text) : 0;
}

std::wstring SourceSelection::checkRemotePath(std::vector<std::wstring> list, int rule) {
  bool isForbidCDN = requestTooMuchTimes() >= kForbidCdnCount;
  LOG(INFO) << " isForbidCDN: " << (isForbidCDN ? 1 : 0);
  if (rule == 1) {
    // List order is priority. ChooseDownloadSource appends the portal's URL last, so it is used
    // only when no earlier entry qualifies.
    for (const std::wstring& url : list) {
      if (!isCdnUrl(url)) {
        LOG(INFO) << " UrlUsed: " << platform::ToUtf8(url);
        return url;
      }
    }
  }
  LOG(INFO) << " checkRemotePath fail: " << -1;
  return std::wstring();
}

std::wstring SourceSelection::check64BitLink(const std::wstring& url) {
  CLibcurlTool tool(config_.services().engine->curl);
  if (!tool.valid()) {
    LOG(INFO) << " Curl object create failed!";
    return url;
  }
  std::string header;
  long status = 0;
  CURLcode result = tool.httpGetHeader(platform::ToAnsi(url), &header, &status);
  LOG(INFO) << " Curl check 64Bit link, http code is " << status << ", curl code is "
            << static_cast<int>(result);
  // Only a definite 404 leads to a replacement. Any other status, including the initial 0, keeps
  // the URL.
  if (status != 404) return url;
  // The configuration file's own URLs, not the record's: those are the 32-bit packages.
  for (const wchar_t* label : {L"Download_url", L"Extra_download_url"}) {
    std::wstring candidate;
    if (configFile_.labelText(label, &candidate) && !candidate.empty() && !isCdnUrl(candidate)) {
      LOG(INFO) << " UrlUsed change to: " << platform::ToUtf8(candidate);
      config_.services().engine->events.TrackEvent("Download", "64PC32Link", "", false);
      return candidate;
    }
  }
  return url;
}

bool SourceSelection::increaseRequestTooMuchTimes() {
  int32_t count = requestTooMuchTimes();
  // A missing, unreadable or negative counter restarts at 1. Otherwise 3 becomes 4, which reaches
  // kForbidCdnCount, and the largest int32_t stays put because incrementing it would overflow.
  if (count < 1) {
    count = 1;
  } else if (count < std::numeric_limits<int32_t>::max()) {
    ++count;
  }
  return writeUninstallValue(kRequestTooMuchTimes, std::to_string(count));
}

std::wstring SourceSelection::uninstallKey() const {
  // Guards the read of Software_name while the key is put together; the lock ends with this
  // function, before the registry is accessed.
  platform::RecursiveMutexLock lock(&config_.mutex);
  return L"SoftWare\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + config_.Software_name;
}

bool SourceSelection::readUninstallValue(const std::wstring& name, std::string* text) {
  std::wstring value;
  if (config_.services().engine->env.registry().ReadString(
          platform::Hive::kLocalMachine, uninstallKey(), name, &value) != platform::kRegOk) {
    return false;
  }
  std::string narrow = platform::ToAnsi(value);
  // The limit applies to the converted bytes, not the wide characters: 260 pass, 261 fail. *text
  // is left untouched on failure.
  if (narrow.size() > kUninstallValueMaxBytes) return false;
  *text = std::move(narrow);
  return true;
}

bool SourceSelection::writeUninstallValue(const std::wstring& name, const std::string& text) {
  return config_.services().engine->env.registry().WriteString(
             platform::Hive::kLocalMachine, uninstallKey(), name, platform::FromAnsi(text)) ==
         platform::kRegOk;
}
