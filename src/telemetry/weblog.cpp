/*
 * Sets up the report service object and sends its two kinds of analytics hit. Both hits carry the
 * client id, go out through the one POST client the object owns, and read the proxy file again on
 * each call. The GET helpers carry the user-log calls, which decide for themselves how many
 * attempts a request gets. Zero means success throughout; negative results tell a refused argument
 * from a failed delivery.
 */
#include "telemetry/weblog.h"

#include <cstdio>
#include <filesystem>

#include "platform/paths.h"
#include "telemetry/client_id.h"
#include "telemetry/http_get.h"
#include "telemetry/proxy_file.h"
#include "telemetry/url_encoding.h"

namespace telemetry {
namespace {

// The error_code overload keeps a missing or unreadable directory from throwing; the path is then
// empty.
std::wstring CurrentDirectory() {
  std::error_code error;
  std::filesystem::path current = std::filesystem::current_path(error);
  return error ? std::wstring() : platform::FromNativePath(current.string());
}

}  // namespace

// The width of eight includes a minus sign: 42 gives "00000042" and -42 gives "-0000042". The
// longest int takes 11 characters, so 16 bytes are enough.
std::string Padded(int value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%08d", value);
  return text;
}

// Members are initialised in declaration order, and this list relies on it: workingDirectory_
// reads config_ after the move, and postClient_ receives the finished reportLog_. createdTick_ is
// the starting point of the use time that AddUserLog reports.
WebLog::WebLog(platform::Env& env, platform::HardwareIds& ids, WebLogConfig config)
    : env_(env),
      ids_(ids),
      config_(std::move(config)),
      workingDirectory_(config_.workingDirectory.empty() ? CurrentDirectory()
                                                         : config_.workingDirectory),
      createdTick_(env.clock().TickCount()),
      reportLog_(env.clock(), env.files(), ReportLogFile::PathBeside(env.files().ExecutableDir())),
      postClient_(reportLog_, CookieFile(), config_.caFile),
      serviceBase_(config_.userLogBase) {}

WebLog::~WebLog() = default;

std::wstring WebLog::WorkingFile(const wchar_t* name) const {
  return platform::JoinPath(workingDirectory_, name);
}

// Lies beside the executable, whereas the proxy file and the test marker are looked for in the
// working directory.
std::wstring WebLog::CookieFile() const {
  return platform::JoinPath(env_.files().ExecutableDir(), L"cloud");
}

std::string WebLog::ProxyOverride() const {
  return ReadProxyFile(env_.files(), WorkingFile(L"proxy.txt"));
}

int WebLog::HttpGetOnce(const std::string& url, std::string* answer) {
  HttpGetOptions options;
  options.caFile = config_.caFile;
  options.agentTick = env_.clock().TickCount();
  return HttpGet(url, answer, options);
}

// Stops at the first success and returns the last result; with no attempts allowed it sends
// nothing and returns -1.
int WebLog::GetWithRetries(const std::string& url, int attempts, std::string* answer) {
  int result = -1;
  for (int attempt = 0; attempt < attempts && result != 0; ++attempt) {
    result = HttpGetOnce(url, answer);
  }
  return result;
}

int WebLog::SendUaEvent(const char* trackingId, const char* appName, const char* appVersion,
                        const char* category, const char* action, const char* label,
                        const char* extra) {
  // The label is left out of this check on purpose of the format: a hit without one is still sent,
  // while a missing extra gives -2.
  for (const char* required : {trackingId, appName, appVersion, category, action, extra}) {
    if (TextOf(required).empty()) return -2;
  }
  // The extra text is appended without a separator, so it must bring its own leading "&".
  std::string body =
      "v=1&tid=" + TextOf(trackingId) + "&cid=" + ClientId(ids_, config_.routeProbeIpv4) +
      "&t=event&ec=" + TextOf(category) + "&ea=" + TextOf(action) + "&el=" + TextOf(label) +
      "&an=" + TextOf(appName) + "&av=" + TextOf(appVersion) + TextOf(extra);
  PostAnswer answer;
  if (postClient_.Post(config_.uaCollectUrl, "", body, ProxyOverride(), &answer) != 0 ||
      answer.code != 200) {
    return -1;
  }
  // A delivered hit is answered with a GIF image. Any other body under status 200, such as a page
  // put in by a proxy, gives -3; a body shorter than three characters simply compares unequal.
  return answer.body.compare(0, 3, "GIF") == 0 ? 0 : -3;
}

int WebLog::SendGa4Event(const char* parameterText) {
  std::string parameters = TextOf(parameterText);
  if (parameters.empty()) return -2;
  // Everything travels in the query string, so the POST below has an empty body. No separator is
  // added between the client id and the encoded parameters.
  std::string url = config_.ga4CollectUrl +
                    "?v=2&_ss=1&_c=1&sid=1677653616&cid=" + ClientId(ids_, config_.routeProbeIpv4) +
                    percentEncodeGa4(parameters);
  PostAnswer answer;
  int result = postClient_.Post(url, "", "", ProxyOverride(), &answer);
  // Only 204, "no content", counts as delivered; even a 200 gives -1.
  return result == 0 && answer.code == 204 ? 0 : -1;
}

}  // namespace telemetry
