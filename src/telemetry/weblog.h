// WebLog: the telemetry service behind IWebLog. It sends the analytics hits (a
// Universal Analytics event and a GA4 event), JSON analytics reports, and talks to
// the vendor's user-log service (machine identity, user-log entries, queries, log
// reports) and feedback-ticket API.
//
// Creation makes no network traffic. The object owns its POST client, whose lock
// serialises the POSTs; the analytics hits (SendUaEvent, SendGa4Event) and
// SoftDataReport may therefore be called from several threads at once. The
// operations that change the object's identity and location texts (GetUserIdentity,
// AddUserLog, QueryTools, QueryDownloader, ReportLog) must be called from one
// thread at a time. `env` and `ids` must outlive the object.
#pragma once

#include <cstdint>
#include <string>

#include "platform/env.h"
#include "platform/hardware_ids.h"
#include "telemetry/http_post_client.h"
#include "telemetry/iweblog.h"
#include "telemetry/report_log_file.h"
#include "telemetry/weblog_config.h"

namespace telemetry {

// The machine identity in the registry store (local machine).
inline constexpr wchar_t kIdentityKey[] = L"SOFTWARE\\GuidGuidold";
// The user id of an identity made on this machine rather than issued by the service.
inline constexpr char kNewUserId[] = "1001";

class WebLog final : public IWebLog {
 public:
  WebLog(platform::Env& env, platform::HardwareIds& ids, WebLogConfig config);
  ~WebLog();
  WebLog(const WebLog&) = delete;
  WebLog& operator=(const WebLog&) = delete;

  int AddUserLog(int operationId, int result, const char* resultData, int softwareId,
                 int languageId, int siteId, const char* curVersion, const char* email,
                 int activityId, int versionId) override;
  int GetUserIdentity(const char** machineGuid, const char** userId) override;
  int Reserved2() override { return -1; }
  int Reserved3() override { return -1; }
  int Reserved4() override { return -1; }
  int Reserved5() override { return -1; }
  int QueryTools(const char** answer, int softwareId, int languageId) override;
  int QueryDownloader(const char** answer, int softwareId, int languageId, int siteId) override;
  int ReportLog(int softwareId, const char* email, const char* content,
                const char* uploadId) override;
  int SubmitFeedback(int productId, const char* version, const char* email, const char* subject,
                     const char* content, const char* logId) override;
  int SendUaEvent(const char* trackingId, const char* appName, const char* appVersion,
                  const char* category, const char* action, const char* label,
                  const char* extra) override;
  int SoftDataReport(const char* jsonText) override;
  int SendGa4Event(const char* parameterText) override;

 private:
  // Fetches `url`, at most `attempts` times while the request fails.
  int GetWithRetries(const std::string& url, int attempts, std::string* answer);
  int HttpGetOnce(const std::string& url, std::string* answer);
  void ResolveServiceBase();
  int LookUpLocation();
  void LookUpLocationIfUnknown();
  // Makes the identity when none was stored or the service forgot it.
  void CreateIdentity();
  int RunQuery(const std::string& url, std::string* stored, const char** answer);
  std::string ProxyOverride() const;
  std::wstring WorkingFile(const wchar_t* name) const;
  std::wstring CookieFile() const;
  bool HasTestMarker() const;

  platform::Env& env_;
  platform::HardwareIds& ids_;
  const WebLogConfig config_;
  std::wstring workingDirectory_;
  const uint32_t createdTick_;
  ReportLogFile reportLog_;
  HttpPostClient postClient_;

  std::string serviceBase_;
  std::string machineGuid_;
  std::string userId_;
  std::string publicIp_;
  std::string country_;
  std::string city_;
  uint32_t useTimeSeconds_ = 0;
  std::string toolsAnswer_;
  std::string downloaderAnswer_;
};

// "%08d": at least eight digits, zero-padded, the sign before the padding.
std::string Padded(int value);
// A C text as a string; null reads as empty.
inline std::string TextOf(const char* text) { return text ? text : ""; }

}  // namespace telemetry
