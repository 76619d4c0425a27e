// The user-log service calls and the feedback ticket (WebLog, part 3).
#include "telemetry/url_encoding.h"
#include "telemetry/weblog.h"

namespace telemetry {
namespace {

// An entry with this operation id measures the use time; other entries only repeat the last
// measured value.
constexpr int kUseTimeOperation = 10202;

}  // namespace

// Needs a software id, a non-zero operation and a guid, so GetUserIdentity has to run first. The
// request carries the user id; the guid only serves as proof that an identity exists.
int WebLog::AddUserLog(int operationId, int result, const char* resultData, int softwareId,
                       int languageId, int siteId, const char* curVersion, const char* email,
                       int activityId, int versionId) {
  if (operationId == kUseTimeOperation) {
    // Whole seconds since the object was made: 61,999 ms gives 61. It is stored before the
    // software id is checked, so a refused call updates it too.
    useTimeSeconds_ = (env_.clock().TickCount() - createdTick_) / 1000;
  } else if (operationId == 0) {
    return -1;
  }
  if (softwareId == 0 || machineGuid_.empty()) return -1;
  LookUpLocationIfUnknown();
  // Zero is sent as an empty field, both before any measurement and when less than a second was
  // measured.
  std::string useTime = useTimeSeconds_ == 0 ? "" : std::to_string(useTimeSeconds_);
  std::string url = serviceBase_ + "/AddUserLog?USER_ID=" + userId_ +
                    "&OP_ID=" + Padded(operationId) + "&SoftWareID=" + Padded(softwareId) +
                    "&RegEmail=" + TextOf(email) + "&UseTime=" + useTime + "&Location=" + country_ +
                    "&City=" + city_ + "&OutIP=" + publicIp_ + "&LanguageId=" + Padded(languageId) +
                    "&Result=" + Padded(result) + "&ResultData=" + TextOf(resultData) +
                    "&SiteID=" + Padded(siteId) + "&CurVersion=" + TextOf(curVersion) +
                    "&ActivityID=" + Padded(activityId) + "&VersionID=" + Padded(versionId);
  std::string answer;
  // Sent once, unlike the queries, since repeating a request that adds an entry could add it
  // twice. An empty answer counts as failure.
  return HttpGetOnce(url, &answer) == 0 && !answer.empty() ? 0 : -1;
}

// The answer is copied into a member so that the returned pointer outlives this call. On failure
// neither the member nor the caller's pointer is written.
int WebLog::RunQuery(const std::string& url, std::string* stored, const char** answer) {
  std::string fetched;
  if (GetWithRetries(url, 3, &fetched) != 0) return -1;
  *stored = fetched;
  if (answer) *answer = stored->c_str();
  return 0;
}

int WebLog::QueryTools(const char** answer, int softwareId, int languageId) {
  // Cleared before the arguments are checked, so the text handed out by an earlier QueryTools call
  // is gone even when this call is refused.
  toolsAnswer_.clear();
  if (softwareId == 0 || languageId == 0) return -1;
  return RunQuery(serviceBase_ + "/QueryTools?LanguageId=" + Padded(languageId) +
                      "&SoftWareID=" + Padded(softwareId),
                  &toolsAnswer_, answer);
}

int WebLog::QueryDownloader(const char** answer, int softwareId, int languageId, int siteId) {
  // Kept apart from the QueryTools answer, so either text survives a call of the other query.
  downloaderAnswer_.clear();
  if (softwareId == 0 || languageId == 0 || siteId == 0) return -1;
  return RunQuery(serviceBase_ + "/QueryDownloader?LanguageId=" + Padded(languageId) +
                      "&SoftWareID=" + Padded(softwareId) + "&SiteID=" + Padded(siteId),
                  &downloaderAnswer_, answer);
}

int WebLog::ReportLog(int softwareId, const char* email, const char* content,
                      const char* uploadId) {
  // The content is free text and would otherwise break up the query string at an "&" or a space.
  std::string encoded = formEncode(TextOf(content));
  // Unlike AddUserLog, this does not ask for an identity: without one the report goes out with an
  // empty user id.
  if (softwareId == 0) return -1;
  LookUpLocationIfUnknown();
  std::string url = serviceBase_ + "/ReportLog?USER_ID=" + userId_ +
                    "&SoftWareID=" + Padded(softwareId) + "&Email=" + TextOf(email) +
                    "&OutIP=" + publicIp_ + "&Content=" + encoded + "&UploadID=" + TextOf(uploadId);
  std::string answer;
  return HttpGetOnce(url, &answer) == 0 && !answer.empty() ? 0 : -1;
}

int WebLog::SubmitFeedback(int productId, const char* version, const char* email,
                           const char* subject, const char* content, const char* logId) {
  // A null content is refused, but an empty one is sent.
  if (productId == 0 || !content) return -1;
  std::string body = "product_id=" + Padded(productId) + "&useremail=" + TextOf(email) +
                     "&content=" + TextOf(content) + "&log_id=" + TextOf(logId) +
                     "&version=" + TextOf(version) + "&subject=" + TextOf(subject);
  PostAnswer answer;
  // No proxy text is passed here, so "proxy.txt" has no influence on feedback tickets.
  if (postClient_.Post(config_.feedbackUrl, "", body, "", &answer) != 0 || answer.code != 200) {
    return -1;
  }
  // The HTTP status alone is not enough; the JSON must report success as well. The match is
  // literal: "status":200 is found, but the same pair with a space after the colon is not.
  return answer.body.find("status\":200") != std::string::npos ? 0 : -1;
}

}  // namespace telemetry
