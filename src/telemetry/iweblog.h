// IWebLog: the telemetry service as other modules see it, through the exported
// CreateExportObj / DestroyExportObj (weblog_exports.h). The slot order is part of
// the binary interface: callers built elsewhere index the table, so operations are
// only ever added at the end. Slots 2 to 5 are reserved; they answer -1.
//
// All operations return 0 on success and a negative value on failure unless noted.
// Texts are zero-terminated narrow strings treated as bytes (ASCII or UTF-8); a null
// text counts as empty. Results handed out through out-pointers are owned by the
// object and stay valid until the next call of the same operation or destruction.
// The object is released only with DestroyExportObj, hence no public destructor.
#pragma once

class IWebLog {
 public:
  // Records one user action with the user-log service; -1 when it failed.
  virtual int AddUserLog(int operationId, int result, const char* resultData, int softwareId,
                         int languageId, int siteId, const char* curVersion, const char* email,
                         int activityId, int versionId) = 0;
  // Makes sure the machine identity exists and points the out-pointers at it. Always 0.
  virtual int GetUserIdentity(const char** machineGuid, const char** userId) = 0;
  virtual int Reserved2() = 0;
  virtual int Reserved3() = 0;
  virtual int Reserved4() = 0;
  virtual int Reserved5() = 0;
  virtual int QueryTools(const char** answer, int softwareId, int languageId) = 0;
  virtual int QueryDownloader(const char** answer, int softwareId, int languageId, int siteId) = 0;
  virtual int ReportLog(int softwareId, const char* email, const char* content,
                        const char* uploadId) = 0;
  virtual int SubmitFeedback(int productId, const char* version, const char* email,
                             const char* subject, const char* content, const char* logId) = 0;
  // One Universal Analytics event hit: 0 accepted, -1 failed, -2 missing input,
  // -3 an answer 200 that is not the tracking pixel.
  virtual int SendUaEvent(const char* trackingId, const char* appName, const char* appVersion,
                          const char* category, const char* action, const char* label,
                          const char* extra) = 0;
  // One JSON analytics record: 0 when the POST completed, else the libcurl error code.
  virtual int SoftDataReport(const char* jsonText) = 0;
  // One GA4 hit from "&"-separated parameters: 0 on 204, -2 when empty, else -1.
  virtual int SendGa4Event(const char* parameterText) = 0;

 protected:
  ~IWebLog() = default;
};
