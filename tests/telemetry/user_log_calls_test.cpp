// The user-log service calls, the feedback ticket and the JSON report of the report
// service against the vendor stand-in.
#include <gtest/gtest.h>
#include <json/json.h>

#include "sim_fixture.h"
#include "support/manual_clock.h"
#include "telemetry/soft_data_report.h"
#include "telemetry_services.h"

namespace telemetry_test {
namespace {

using vendor_sim::Answer;

class UserLogCallsTest : public SimFixture {
 protected:
  // AddUserLog refuses to work before an identity is known, so the call comes first. Clearing the
  // records afterwards removes the identity requests and lets the tests count from zero.
  std::unique_ptr<telemetry::WebLog> IdentifiedWebLog() {
    auto log = MakeWebLog();
    const char* guid = nullptr;
    const char* userId = nullptr;
    log->GetUserIdentity(&guid, &userId);
    recorder_.Clear();
    return log;
  }
};

// Numbers are padded with zeros to eight characters, and a minus sign counts as one of them: -3
// becomes -0000003. UseTime is empty because no 10202 entry has been made yet.
TEST_F(UserLogCallsTest, AddUserLogRendersEveryFieldInOrder) {
  auto log = IdentifiedWebLog();
  EXPECT_EQ(log->AddUserLog(10201, 1, "ok", 5, 1033, 90, "2.1", "a@example.com", -3, 0), 0);
  auto calls = To("/AddUserLog");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].query,
            "USER_ID=1001&OP_ID=00010201&SoftWareID=00000005&RegEmail=a@example.com&UseTime="
            "&Location=Germany&City=Berlin&OutIP=203.0.113.5&LanguageId=00001033"
            "&Result=00000001&ResultData=ok&SiteID=00000090&CurVersion=2.1"
            "&ActivityID=-0000003&VersionID=00000000");
}

TEST_F(UserLogCallsTest, UseTimeCountsWholeSecondsSinceCreation) {
  testing_support::TestEnv env;
  auto clockOwner = std::make_unique<testing_support::ManualClock>(5000);
  testing_support::ManualClock* clock = clockOwner.get();
  platform::EnvParts parts = platform::Env::SystemParts();
  parts.clock = std::move(clockOwner);
  parts.registry = std::make_unique<platform::RegistryStore>(env.RootPath("registry"));
  parts.files = std::make_unique<platform::FileSystem>(platform::KnownFolders{
      env.RootPath("opt"), env.RootPath("tmp"), env.RootPath("Desktop"),
      env.RootPath("bin/velmora-downloader"), env.RootPath("cache"), L"", L""});
  platform::Env timed(std::move(parts));
  telemetry::WebLog log(timed, ids_, Config());
  const char* guid = nullptr;
  const char* userId = nullptr;
  log.GetUserIdentity(&guid, &userId);
  clock->Advance(90500);
  EXPECT_EQ(log.AddUserLog(10202, 1, nullptr, 5, 1, 1, nullptr, nullptr, 0, 0), 0);
  clock->Advance(1000);
  EXPECT_EQ(log.AddUserLog(10201, 1, nullptr, 5, 1, 1, nullptr, nullptr, 0, 0), 0);
  auto calls = To("/AddUserLog");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_NE(calls[0].query.find("&UseTime=90&"), std::string::npos) << calls[0].query;
  EXPECT_NE(calls[1].query.find("&UseTime=90&"), std::string::npos)
      << "kept until the next 10202 entry";
}

TEST_F(UserLogCallsTest, AddUserLogFailsWithoutInputsOrIdentityOrAnswer) {
  auto fresh = MakeWebLog();
  EXPECT_EQ(fresh->AddUserLog(10201, 1, "", 5, 1, 1, "", "", 0, 0), -1) << "no identity yet";
  // Also clears the records, so the empty check below covers just the two calls with a zero
  // operation or software id.
  auto log = IdentifiedWebLog();
  EXPECT_EQ(log->AddUserLog(0, 1, "", 5, 1, 1, "", "", 0, 0), -1);
  EXPECT_EQ(log->AddUserLog(10201, 1, "", 0, 1, 1, "", "", 0, 0), -1);
  EXPECT_TRUE(To("/AddUserLog").empty());
  // An empty answer counts as failure even with status 200. Unlike the queries below, the entry is
  // not sent again.
  recorder_.SetFault("/AddUserLog", Answer(200, ""));
  EXPECT_EQ(log->AddUserLog(10201, 1, "", 5, 1, 1, "", "", 0, 0), -1);
  EXPECT_EQ(To("/AddUserLog").size(), 1u) << "one attempt only";
}

// The queries work without an identity, so a plain object is enough.
TEST_F(UserLogCallsTest, QueriesStoreTheirAnswerAndRetryThreeTimes) {
  auto log = MakeWebLog();
  const char* answer = nullptr;
  EXPECT_EQ(log->QueryTools(&answer, 5, 1033), 0);
  EXPECT_STREQ(answer, "tools:none");
  EXPECT_EQ(To("/QueryTools")[0].query, "LanguageId=00001033&SoftWareID=00000005");
  EXPECT_EQ(log->QueryDownloader(&answer, 5, 1033, 90), 0);
  EXPECT_STREQ(answer, "downloader:none");
  EXPECT_EQ(To("/QueryDownloader")[0].query,
            "LanguageId=00001033&SoftWareID=00000005&SiteID=00000090");

  // The fault applies to the first two requests only, so the third attempt gets the normal answer.
  recorder_.SetFault("/QueryTools", Answer(503, "", 2));
  // Cleared so that the old pointer cannot make the next check pass.
  answer = nullptr;
  EXPECT_EQ(log->QueryTools(&answer, 5, 1033), 0) << "third attempt succeeds";
  EXPECT_STREQ(answer, "tools:none");
  recorder_.SetFault("/QueryDownloader", Answer(500, ""));
  EXPECT_EQ(log->QueryDownloader(&answer, 5, 1033, 90), -1);
  // One request from the successful call above and three from the failed one.
  EXPECT_EQ(To("/QueryDownloader").size(), 4u);
}

TEST_F(UserLogCallsTest, QueryWithAZeroParameterFailsWithoutARequest) {
  auto log = MakeWebLog();
  const char* answer = nullptr;
  ASSERT_EQ(log->QueryTools(&answer, 5, 1033), 0);
  // Keeps the pointer the service handed out. The failing call empties the text behind it, so a
  // caller that needs an answer longer must copy it before the next query.
  const char* stored = answer;
  EXPECT_EQ(log->QueryTools(&answer, 5, 0), -1);
  EXPECT_STREQ(stored, "") << "the stored answer is emptied";
  EXPECT_EQ(log->QueryDownloader(&answer, 5, 1033, 0), -1);
  EXPECT_EQ(log->QueryDownloader(&answer, 0, 1033, 1), -1);
  // The one request is the successful query at the start; the refused calls sent nothing.
  EXPECT_EQ(To("/QueryTools").size(), 1u);
  EXPECT_TRUE(To("/QueryDownloader").empty());
}

// In the content a space becomes "+" and "&" becomes "%26", so the text cannot be taken for a
// further field. The address is sent with its "@" as it is.
TEST_F(UserLogCallsTest, ReportLogFormEncodesItsContent) {
  auto log = IdentifiedWebLog();
  EXPECT_EQ(log->ReportLog(5, "a@example.com", "a b&c", "77"), 0);
  EXPECT_EQ(To("/ReportLog")[0].query,
            "USER_ID=1001&SoftWareID=00000005&Email=a@example.com&OutIP=203.0.113.5"
            "&Content=a+b%26c&UploadID=77");
  // A software id of 0 is refused.
  EXPECT_EQ(log->ReportLog(0, "", "x", ""), -1);
  // An empty body is a failure here too, even with status 200.
  recorder_.SetFault("/ReportLog", Answer(200, ""));
  EXPECT_EQ(log->ReportLog(5, "", "x", ""), -1);
}

TEST_F(UserLogCallsTest, FeedbackSucceedsOnlyOnStatus200WithoutBlank) {
  auto log = MakeWebLog();
  EXPECT_EQ(log->SubmitFeedback(7, "2.1", "a@example.com", "Crash", "It crashed", "L1"), 0);
  auto posts = To("/api/v1/ticket/feedback");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].scheme, "https");
  // The field order differs from the argument order: version and subject come last. The product id
  // is padded to eight digits like the ids in the user log.
  EXPECT_EQ(posts[0].body,
            "product_id=00000007&useremail=a@example.com&content=It crashed&log_id=L1"
            "&version=2.1&subject=Crash");
  EXPECT_EQ(posts[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  // Both the HTTP status and the body have to report 200. The body is matched as text, so a blank
  // after the colon is already a failure although the JSON means the same.
  struct {
    int status;
    const char* body;
    int expected;
  } cases[] = {
      {200, "{\"status\":200}", 0},
      {200, "{\"status\":500}", -1},
      {200, "{\"status\": 200}", -1},
      {500, "{\"status\":200}", -1},
  };
  for (const auto& c : cases) {
    recorder_.SetFault("/api/v1/ticket/feedback", Answer(c.status, c.body));
    EXPECT_EQ(log->SubmitFeedback(7, "", "", "", "x", ""), c.expected) << c.body;
  }
  // Removes the posts of the cases above, so the final check covers only the calls with product 0
  // and with null content. Both must stop before sending.
  recorder_.Clear();
  EXPECT_EQ(log->SubmitFeedback(0, "", "", "", "x", ""), -1);
  EXPECT_EQ(log->SubmitFeedback(7, "", "", "", nullptr, ""), -1);
  EXPECT_TRUE(To("/api/v1/ticket/feedback").empty());
}

TEST_F(UserLogCallsTest, SoftDataReportGoesToTheCollectorAsStyledJson) {
  auto log = MakeWebLog();
  EXPECT_EQ(log->SoftDataReport("{\"pid\": 1234, \"product\": \"Velmora\"}"), 0);
  auto reports = To("/collect");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].scheme, "https");
  EXPECT_EQ(reports[0].Header("Content-Type"), "application/json; charset=utf-8");
  Json::Value document;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  const std::string& body = reports[0].body;
  ASSERT_TRUE(reader->parse(body.data(), body.data() + body.size(), &document, &errors));
  // The rendered text ends with a newline, and it has to arrive with the body.
  EXPECT_EQ(body.back(), '\n');
  EXPECT_EQ(document["common"]["pid"].asInt(), 1234);
  EXPECT_EQ(document["common"]["mac"].asString(), "001A2B3C4D5E");
  EXPECT_EQ(document["common"]["uid"].asString(), "MDAxQTJCM0M0RDVF");
  EXPECT_EQ(document["common"]["os_version"].asString(), "Debian GNU/Linux 12 (bookworm) x64");
  // Compared with the id this process reports, since the service runs inside the test program.
  EXPECT_EQ(document["common"]["session_id"].asString(), telemetry::ProcessSessionId());
  EXPECT_TRUE(document["ts"].isIntegral());

  auto other = MakeWebLog();
  // Unusable input is not an error: the default document is sent and the result is 0.
  EXPECT_EQ(other->SoftDataReport("garbage"), 0);
  // Makes sure the second report is there before [1] is used below.
  ASSERT_TRUE(recorder_.WaitFor("/collect", 2, std::chrono::seconds(1)));
  // Has to be a copy: To returns a temporary vector, and a reference into it would dangle after
  // this statement.
  const std::string second = To("/collect")[1].body;
  ASSERT_TRUE(reader->parse(second.data(), second.data() + second.size(), &document, &errors))
      << errors << second;
  ASSERT_TRUE(document.isObject()) << second;
  EXPECT_EQ(document["common"]["session_id"].asString(), telemetry::ProcessSessionId())
      << "every object of the process shares the session";
}

TEST_F(UserLogCallsTest, TestMarkerSwitchesToTheTestCollector) {
  auto log = MakeWebLog();
  // Written after the object was made, so the marker is looked for when a report is sent. The file
  // is empty; its being there is enough.
  WriteWorkingFile("test", "");
  EXPECT_EQ(log->SoftDataReport("{}"), 0);
  EXPECT_EQ(To("/collector").size(), 1u);
  EXPECT_TRUE(To("/collect").empty());
}

TEST_F(UserLogCallsTest, SoftDataReportReturnsTheLibcurlCode) {
  telemetry::WebLogConfig config = Config();
  // Nothing is expected to listen on this port, so the connection is refused at once and no
  // outside network is needed.
  config.collectorUrl = "https://127.0.0.1:1/collect";
  telemetry::WebLog log(testEnv_.env(), ids_, config);
  // The transfer code itself comes back, where the other calls tested here report failures as -1.
  EXPECT_EQ(log.SoftDataReport("{}"), 7);  // CURLE_COULDNT_CONNECT
}

}  // namespace
}  // namespace telemetry_test
