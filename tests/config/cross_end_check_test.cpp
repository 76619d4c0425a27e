// The cross-end ID check: the ID out of the file name, the address forms, the
// answer's status and the package-suffix switch.
#include "flow/cross_end_check.h"

#include <gtest/gtest.h>

#include <fstream>

#include "config_fixture.h"

namespace config_test {
namespace {

constexpr const char kCheckPath[] = "/download/checkCross";

// The tests here run VerifyCrossEndId against the simulated update service and then read the
// switch, the log and the recorded request. window_ lasts for a whole test, so a switch cleared by
// one call stays cleared for the next unless the test sets it again.
class CrossEndTest : public ConfigTest {
 protected:
  // Runs the check for a downloader started as `fileName`; returns the switch.
  bool Verify(const std::wstring& fileName, int siteId = 10) {
    // The marker file sends the check over plain HTTP.
    UpdateHosts hosts = system_.localConfigFile ? sim_.HttpHosts() : sim_.HttpsHosts();
    // 159 is the software ID and 1033 the language ID. The site ID matters here because it helps
    // to pick the host the check is sent to.
    CConfigure config(159, 1033, siteId, Services(hosts));
    // The folder has neither an underscore nor a dot, so both delimiters of the ID can only come
    // from fileName.
    VerifyCrossEndId(config, window_, L"/opt/velmora/" + fileName);
    return window_.packageSuffix;
  }

  InstallWindowState window_;
};

TEST(CrossEndId, IsTheTextBetweenTheLastUnderscoreAndTheLastDot) {
  // An empty ID and no ID are different results. "product_.exe" has both delimiters in the right
  // order with nothing between them and gives an empty string, while a missing or misplaced
  // delimiter gives nullopt. In "product_id.tar.gz" the last dot is the one before "gz", so the ID
  // keeps the inner dot.
  const std::pair<const wchar_t*, std::optional<std::wstring>> cases[] = {
      {L"screenrecorder_velmora_abc123.exe", L"abc123"},
      {L"product_id.tar.gz", L"id.tar"},
      {L"product_.exe", L""},
      {L"product.exe", std::nullopt},
      {L"product_id", std::nullopt},
      {L"a.b_c", std::nullopt},  // the last "." before the last "_"
  };
  for (const auto& [name, id] : cases) EXPECT_EQ(CrossEndIdFromFileName(name), id);
}

TEST(CrossEndId, StatusIsTheNumberBeforeTheFirstCommaAfterTheMarker) {
  // A status needs both the marker and a comma after it. With status as the last member there is
  // no such comma, so a perfectly valid JSON answer still yields nullopt. Blanks around the number
  // do no harm, as 403 shows.
  const std::pair<const char*, std::optional<long>> cases[] = {
      {R"({"status":200,"message":"ok"})", 200},
      {R"({"status": 403 ,"x":1})", 403},
      {R"({"status":"200","x":1})", 0},  // quoted: no digits
      {R"({"message":"ok","status":200})", std::nullopt},
      {R"({"code":200,"msg":"ok"})", std::nullopt},
      {"not json, at all", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [body, status] : cases) EXPECT_EQ(CrossEndStatus(body), status) << body;
}

TEST_F(CrossEndTest, ValidIdKeepsTheSwitch) {
  EXPECT_TRUE(Verify(L"screenrecorder_velmora_abc123.exe"));
  vendor_sim::RecordedRequest request = sim_.OnlyRequest(kCheckPath);
  EXPECT_EQ(request.scheme, "https");
  EXPECT_EQ(request.Header("Host"), sim_.HttpsHosts().primary);
  EXPECT_EQ(request.query, "cross_end_id=abc123");
  // Step 3 logs the transfer code, 0 for a completed request, and step 4 logs the switch as the
  // check leaves it. The whole list is compared, so an added or reordered log line fails the test.
  const std::vector<std::string> expected = {" Verify CEI step1", " Verify CEI step2",
                                             " Verify CEI step3: 0", " Verify CEI step4: 1"};
  EXPECT_EQ(log_.lines(), expected);
  EXPECT_EQ(env_.clock().TickCount(), 2000u) << "it waited a second first";
}

TEST_F(CrossEndTest, NameWithoutUnderscoreClearsWithoutARequest) {
  EXPECT_FALSE(Verify(L"velmora-downloader"));
  EXPECT_TRUE(sim_.recorder().All().empty());
  // Step 4 is logged even though no request was made, so the log shows the final switch on this
  // path too.
  EXPECT_TRUE(log_.Has(" Verify CEI step4: 0"));
}

TEST_F(CrossEndTest, AnswersDecideTheSwitch) {
  // Every answer is sent with HTTP 200, so only the body decides. A body without a readable status
  // clears the switch just as a 403 does, and a quoted status reads as 0, which is not 200 either.
  const std::pair<std::string, bool> answers[] = {
      {R"({"status":200,"message":"valid"})", true},
      {R"({"message":"valid","status":200})", false},  // status as the last member
      {R"({"status":403,"message":"invalid"})", false},
      {R"({"status":"200","message":"valid"})", false},
      {"<html>Service Unavailable</html>", false},
  };
  for (const auto& [body, kept] : answers) {
    // Verify works on the shared window_, so the rejected answer of one pass would otherwise
    // decide the next one.
    window_.packageSuffix = true;
    sim_.recorder().SetFault(kCheckPath, vendor_sim::Answer(200, body));
    EXPECT_EQ(Verify(L"setup_abc.exe"), kept) << body;
  }
}

TEST_F(CrossEndTest, UnreachableServiceKeepsTheSwitch) {
  // Port 1 on the loopback address refuses the connection, which libcurl reports as code 7. No
  // answer at all keeps the switch, in contrast to an answer that arrives but can't be read, which
  // clears it.
  CConfigure config(159, 1033, 10, Services(UpdateHosts{"127.0.0.1:1", "127.0.0.1:1"}));
  VerifyCrossEndId(config, window_, L"/opt/setup_abc.exe");
  EXPECT_TRUE(window_.packageSuffix);
  EXPECT_TRUE(log_.Has(" Verify CEI step3: 7"));
  EXPECT_TRUE(log_.Has(" Verify CEI step4: 1"));
}

TEST_F(CrossEndTest, AddressFormsPickHostAndScheme) {
  struct Case {
    bool marker;
    int site;
    const char* scheme;
    bool regional;
  };
  // Either the marker file or site 93 leads to the regional host, and the marker alone decides
  // between HTTP and HTTPS. The download-information query differs: there the marker leads to the
  // primary host.
  for (const Case& c : {Case{true, 10, "http", true}, Case{false, 93, "https", true},
                        Case{false, 10, "https", false}}) {
    // OnlyRequest has to find just this pass's request, so the earlier ones are dropped first.
    sim_.recorder().Clear();
    // This must come before Verify, which reads the flag to choose between the HTTP and HTTPS host
    // pairs.
    system_.localConfigFile = c.marker;
    Verify(L"setup_abc.exe", c.site);
    vendor_sim::RecordedRequest request = sim_.OnlyRequest(kCheckPath);
    UpdateHosts hosts = c.marker ? sim_.HttpHosts() : sim_.HttpsHosts();
    EXPECT_EQ(request.scheme, c.scheme) << c.site;
    EXPECT_EQ(request.Header("Host"), c.regional ? hosts.regional : hosts.primary) << c.site;
  }
}

TEST_F(CrossEndTest, IdCannotAddQueryParameters) {
  // The ID is "x&status=1#y". Sent as it stands, its "&" would begin a second parameter and its
  // "#" would end the query, so the service would see only "x" as the ID.
  EXPECT_TRUE(Verify(L"setup_x&status=1#y.exe"));
  vendor_sim::RecordedRequest request = sim_.OnlyRequest(kCheckPath);
  EXPECT_EQ(request.query, "cross_end_id=x%26status%3D1%23y");
}

TEST_F(CrossEndTest, DataFileGivesAStatusPerId) {
  testing_support::TempDir data;
  // The stream is a temporary that is flushed and closed at the end of this statement, so the file
  // is complete before the simulator is created on that folder.
  std::ofstream(data.path() + "/update_service.json")
      << R"({"crossEnd": {"revoked": 403}, "crossEndDefault": 200})";
  UpdateSim sim(data.path());
  auto check = [&](const std::wstring& name) {
    InstallWindowState window;
    // The transfer settings come from the local simulator instead of the fixture's. The services
    // keep only a pointer to this context, so it is declared ahead of the configuration that uses
    // it.
    const EngineContext engine{env_.env(), events_, sim.Curl()};
    ConfigureServices services = Services(sim.HttpsHosts());
    services.engine = &engine;
    CConfigure config(159, 1033, 10, services);
    VerifyCrossEndId(config, window, name);
    // load() gives the lambda a plain bool as its return type. Returning the member itself would
    // deduce the atomic type, which can't be copied.
    return window.packageSuffix.load();
  };
  // "revoked" is listed with 403. "fresh" is not listed and gets crossEndDefault, 200.
  EXPECT_FALSE(check(L"/opt/setup_revoked.exe"));
  EXPECT_TRUE(check(L"/opt/setup_fresh.exe"));
}

}  // namespace
}  // namespace config_test
