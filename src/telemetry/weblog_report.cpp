// The JSON analytics record (WebLog, part 4).
#include "platform/windows_version.h"
#include "telemetry/client_id.h"
#include "telemetry/soft_data_report.h"
#include "telemetry/weblog.h"

namespace telemetry {

// Only the file's presence counts; its content is read and ignored. A directory named "test" does
// not switch collectors.
bool WebLog::HasTestMarker() const {
  std::wstring marker = WorkingFile(L"test");
  std::string content;
  return !env_.files().IsDirectory(marker) && env_.files().ReadFile(marker, &content);
}

int WebLog::SoftDataReport(const char* jsonText) {
  Json::Value input = ParseSoftDataInput(jsonText);
  SoftDataFacts facts;
  facts.sessionId = ProcessSessionId();
  // Checked for each report, so adding or removing the marker takes effect without a new object.
  const std::string& collector = HasTestMarker() ? config_.testCollectorUrl : config_.collectorUrl;
  facts.mac = MacText(ids_, config_.routeProbeIpv4);
  facts.timestampMs = LocalTimestampMs(env_.clock().Now());
  const platform::OsRecord os = env_.os().Record();
  // For example, a 64-bit machine whose system is called "Ubuntu" reports "Ubuntu x64".
  facts.osVersion = os.prettyName + (platform::Is64BitMachine(os.machine) ? " x64" : " x32");
  // A client of its own, so concurrent reports do not queue behind each other.
  HttpPostClient client(reportLog_, CookieFile(), config_.caFile);
  PostAnswer answer;
  // Returns the client's own result; the HTTP status in the answer is not examined.
  return client.Post(collector, "Content-Type:application/json; charset=utf-8",
                     RenderSoftDataDocument(BuildSoftDataDocument(input, facts)), ProxyOverride(),
                     &answer);
}

}  // namespace telemetry
