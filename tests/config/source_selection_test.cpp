// Choosing the download URL: the candidate list, the download-portal page, the
// 64-bit package check and the request-limit counter in the registry store.
#include "flow/source_selection.h"

#include <gtest/gtest.h>

#include "config/configure_file_labels.h"
#include "config_fixture.h"
#include "flow/source_choice.h"
#include "support/fixture_product.h"
#include "support/test_env.h"
#include "update_service.h"

namespace config_test {
namespace {

// Checks how a download address is picked, through SourceSelection and, in the last test, through
// ChooseDownloadSource, which joins the steps. A test prepares the configuration, a page or a
// registry value, makes the call, and reads the outcome from the returned address, the log, the
// recorded requests and events, or the stored counter. Configuration and recorder live as long as
// the test, so an address or page has to be set before the call that uses it, and log lines of
// earlier calls stay visible to later checks.
const std::wstring kUninstallKey =
    L"SoftWare\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Velmora Screen Recorder";

// A label source with two settable texts, for tests that vary what the file says. A name other
// than Download_url yields `extra`, and the answer is true even for an empty text, so a blank
// address counts as found, not as absent.
class FileLabels : public LabelSource {
 public:
  std::wstring download, extra;
  bool labelText(const std::wstring& name, std::wstring* text) const override {
    *text = name == L"Download_url" ? download : extra;
    return true;
  }
};

class SourceSelectionTest : public ConfigTest {
 protected:
  // The shipped labels fill config_ and are also handed to SourceSelection beside it, so a test
  // can change config_ while the file's own texts stay as shipped.
  SourceSelectionTest() : config_(MakeConfig()) {
    shipped_ = ConfigureFileLabels::FromXml(testing_support::FixtureConfigureXml());
    EXPECT_NE(shipped_, nullptr);
    config_->loadFromLayout(*shipped_);
  }
  std::wstring SimUrl(const std::string& path) {
    return platform::FromAnsi(sim_.server().HttpsBase() + path);
  }
  // The counter is stored as text, which lets a test plant values that are not numbers.
  void SetCounter(const std::wstring& text) {
    env_.env().registry().WriteString(platform::Hive::kLocalMachine, kUninstallKey,
                                      L"RequestTooMuchTimes", text);
  }
  std::wstring Counter() {
    std::wstring text;
    env_.env().registry().ReadString(platform::Hive::kLocalMachine, kUninstallKey,
                                     L"RequestTooMuchTimes", &text);
    return text;
  }
  // Called once per page in the edge-case loop, so the latest call has to decide what the portal
  // answers.
  void ServePortal(const std::string& page) {
    sim_.recorder().SetFault(vendor_sim::kPortalPath, vendor_sim::Answer(200, page));
  }

  std::unique_ptr<CConfigure> config_;
  std::unique_ptr<ConfigureFileLabels> shipped_;
};

// No request is counted yet, so the log reports the CDN as not forbidden, and the extra address is
// still the one chosen.
TEST_F(SourceSelectionTest, ShippedConfigurationSelectsTheExtraUrl) {
  SourceSelection selection(*config_, *shipped_);
  std::wstring url = selection.checkRemotePath(config_->remoteUrls, 1);
  EXPECT_EQ(url, config_->Extra_download_url);
  EXPECT_TRUE(log_.Has(" isForbidCDN: 0"));
  EXPECT_TRUE(log_.Has(" UrlUsed: " + platform::ToUtf8(url)));
}

// An empty result is the failure signal, both for a list of nothing but CDN addresses and for an
// empty list. Each of the two calls logs one failure line, hence the count of 2.
TEST_F(SourceSelectionTest, AllCdnListSelectsNothing) {
  SourceSelection selection(*config_, *shipped_);
  EXPECT_EQ(selection.checkRemotePath(
                {L"http://cdn.example.com/a.exe", L"http://x.example.com/dl.exe"}, 1),
            L"");
  EXPECT_EQ(selection.checkRemotePath({}, 1), L"");
  EXPECT_EQ(log_.Starting(" checkRemotePath fail: ").size(), 2u);
  EXPECT_TRUE(log_.Has(" checkRemotePath fail: -1"));
}

TEST_F(SourceSelectionTest, CounterCountsUpAndForbidsTheCdnFromFour) {
  SourceSelection selection(*config_, *shipped_);
  EXPECT_TRUE(selection.increaseRequestTooMuchTimes());
  EXPECT_EQ(Counter(), L"1") << "no value gives 1";
  // Two more calls bring the counter from 1 to 3, the highest value at which the CDN is still
  // allowed; the next call makes it 4 and flips the flag.
  for (int i = 0; i < 2; ++i) selection.increaseRequestTooMuchTimes();
  selection.checkRemotePath(config_->remoteUrls, 1);
  // The log keeps the lines of earlier calls, so back() picks the one written by the latest check.
  EXPECT_EQ(log_.Starting(" isForbidCDN: ").back(), " isForbidCDN: 0");
  selection.increaseRequestTooMuchTimes();
  EXPECT_EQ(Counter(), L"4");
  selection.checkRemotePath(config_->remoteUrls, 1);
  EXPECT_EQ(log_.Starting(" isForbidCDN: ").back(), " isForbidCDN: 1");
}

TEST_F(SourceSelectionTest, CounterReadsWithAtolAndAtMost260Bytes) {
  SourceSelection selection(*config_, *shipped_);
  // Each row is a stored text and the text expected after one increase. "abc" reads as 0 and gives
  // 1; "-3" also gives 1, not -2, so a negative reading counts as 0; " 7 failures" skips the
  // blank, stops after the digit and gives 8. Had the 261-byte text been read, its leading 9 would
  // have given 10.
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"0", L"1"},
      {L"-3", L"1"},
      {L"abc", L"1"},
      {L" 7 failures", L"8"},
      {std::wstring(260, L'5'), L"2147483647"},  // fits and saturates, +1 saturates too
      {L"9" + std::wstring(260, L' '), L"1"},    // 261 bytes: unreadable, counts 0
  };
  for (const auto& [stored, next] : cases) {
    SetCounter(stored);
    EXPECT_TRUE(selection.increaseRequestTooMuchTimes());
    EXPECT_EQ(Counter(), next) << platform::ToUtf8(stored);
  }
}

TEST_F(SourceSelectionTest, PortalUrlIsTheMarkedAttributeThatAnswers) {
  config_->Cnet_download_url = SimUrl(vendor_sim::kPortalPath);
  SourceSelection selection(*config_, *shipped_);
  EXPECT_EQ(selection.getCnetDownloadUrl(), SimUrl("/downloads/extra/screenrecorder_velmora.exe"));
  // The address found in the page is probed with a single HEAD, which learns whether it answers
  // without transferring the installer.
  std::vector<vendor_sim::RecordedRequest> heads =
      sim_.recorder().To("/downloads/extra/screenrecorder_velmora.exe");
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(heads[0].method, "HEAD");
}

TEST_F(SourceSelectionTest, PortalPageEdgeCases) {
  config_->Cnet_download_url = SimUrl(vendor_sim::kPortalPath);
  const std::string named = sim_.server().HttpsBase() + "/portal/named.exe";
  // The blanks use up the whole read limit, so the marker begins at the first byte that is not
  // read. The address behind it does answer, as the first row shows, so an empty result comes from
  // the cut.
  std::string beyondLimit(200000, ' ');
  beyondLimit += "data-dl-url='" + named + "'";
  // Each row is a page and the address expected from it; with two markers the first one counts.
  // The row with the NUL passes its length of 14 because a string built from the bare literal
  // would end at that leading NUL and lose the marker.
  const std::pair<std::string, std::string> cases[] = {
      {"<a data-dl-url='" + named, named},  // no closing apostrophe: the rest of the page
      {"x data-dl-url='" + named + "' data-dl-url='other'", named},
      {"<a data-dl-url=''>", ""},
      {"<a href='" + named + "'>", ""},                        // no marker
      {std::string("\0data-dl-url='", 14) + named + "'", ""},  // the text ends at the NUL
      {beyondLimit, ""},                                       // only 200000 bytes are read
      {"data-dl-url='https://127.0.0.1:1/closed.exe'", ""},    // named URL does not answer
  };
  for (const auto& [page, url] : cases) {
    // Cut to 60 characters so that a failure in the long row does not print 200000 blanks.
    SCOPED_TRACE(page.substr(0, 60));
    ServePortal(page);
    SourceSelection selection(*config_, *shipped_);
    EXPECT_EQ(selection.getCnetDownloadUrl(), platform::FromAnsi(url));
  }
}

TEST_F(SourceSelectionTest, NoPortalAddressAsksNothing) {
  SourceSelection selection(*config_, *shipped_);
  EXPECT_EQ(selection.getCnetDownloadUrl(), L"");
  EXPECT_TRUE(sim_.recorder().All().empty());
}

TEST_F(SourceSelectionTest, Missing64BitPackageFallsBackToTheFilesNonCdnUrl) {
  SourceSelection selection(*config_, *shipped_);
  // Nothing is served under this path, so the probe gets the 404 that sets off the replacement.
  std::wstring url64 = SimUrl("/downloads/extra/screenrecorder_velmora_64.exe");
  std::wstring chosen = selection.check64BitLink(url64);
  std::wstring fileExtra;
  // The expected address is read from the labels, since the replacement comes from the file's
  // texts and not from the candidate list.
  shipped_->labelText(L"Extra_download_url", &fileExtra);
  EXPECT_EQ(chosen, fileExtra) << "the file's Download_url is a CDN URL";
  EXPECT_TRUE(log_.Has(" Curl check 64Bit link, http code is 404, curl code is 0"));
  EXPECT_TRUE(log_.Has(" UrlUsed change to: " + platform::ToUtf8(fileExtra)));
  ASSERT_EQ(events_.events().size(), 1u);
  EXPECT_EQ(events_.events()[0].category, "Download");
  EXPECT_EQ(events_.events()[0].action, "64PC32Link");
  EXPECT_EQ(events_.events()[0].label, "");
}

TEST_F(SourceSelectionTest, SixtyFourBitChoicesByFileUrls) {
  const std::wstring url64 = SimUrl("/downloads/x_64.exe");
  struct Case {
    std::wstring download, extra, expected;
  };
  // Download_url is preferred when both addresses are usable, as in the first row. When both are
  // CDN addresses there is nothing to change to, and the 64-bit address stays in spite of its 404.
  // An empty Download_url is passed over for the extra one.
  const Case cases[] = {
      {L"https://download.example.com/a.exe", L"https://download.example.com/b.exe",
       L"https://download.example.com/a.exe"},
      {L"http://cdn.example.com/a.exe", L"http://dl.example.com/b.exe", url64},  // both CDN
      {L"", L"https://download.example.com/b.exe", L"https://download.example.com/b.exe"},
  };
  for (const Case& c : cases) {
    FileLabels labels;
    labels.download = c.download;
    labels.extra = c.extra;
    SourceSelection selection(*config_, labels);
    EXPECT_EQ(selection.check64BitLink(url64), c.expected) << platform::ToUtf8(c.download);
  }
}

TEST_F(SourceSelectionTest, SixtyFourBitPackageThatAnswersIsKept) {
  SourceSelection selection(*config_, *shipped_);
  // SetFault serves here to make a path answer 200 that would otherwise be missing.
  sim_.recorder().SetFault("/downloads/present_64.exe", vendor_sim::Answer(200, "MZ"));
  std::wstring present = SimUrl("/downloads/present_64.exe");
  EXPECT_EQ(selection.check64BitLink(present), present);
  // Nothing is expected to listen on port 1, so libcurl reports 7, could not connect, and the HTTP
  // status stays 0. The address is kept, and no replacement event is sent.
  std::wstring closed = L"https://127.0.0.1:1/x_64.exe";
  EXPECT_EQ(selection.check64BitLink(closed), closed) << "a failed transfer is not a 404";
  EXPECT_TRUE(log_.Has(" Curl check 64Bit link, http code is 0, curl code is 7"));
  EXPECT_TRUE(events_.events().empty());
}

TEST_F(SourceSelectionTest, ChoiceTakesThePortalUrlAndChecksA64BitPackage) {
  using Check = SourceChoice::PackageCheck;
  const std::wstring url64 = SimUrl("/downloads/x_64.exe");  // answers 404
  const std::wstring plain = L"https://download.example.com/a.exe";
  const std::wstring cdn = L"http://cdn.example.com/a.exe";
  std::wstring fileExtra;
  shipped_->labelText(L"Extra_download_url", &fileExtra);
  struct Case {
    bool wow64;
    std::vector<std::wstring> candidates;
    std::wstring chosen, url;
    Check check;
  };
  // Row one skips the CDN address and keeps url64 unprobed, because the system is not 64-bit. Row
  // two probes url64, gets 404 and changes to the file's extra address, not to the next candidate.
  // Row three picks an address that is not a 64-bit package, and row four finds nothing to pick.
  const Case cases[] = {
      {false, {cdn, url64}, url64, url64, Check::kNot64BitSystem},
      {true, {url64, plain}, url64, fileExtra, Check::kReplaced},
      {true, {cdn, plain}, plain, plain, Check::kNot64BitPackage},
      {true, {cdn}, L"", L"", Check::kNot64BitPackage},
  };
  for (const Case& c : cases) {
    system_.wow64 = c.wow64;
    config_->remoteUrls = c.candidates;
    SourceChoice choice = ChooseDownloadSource(*config_, *shipped_, system_);
    SCOPED_TRACE(platform::ToUtf8(c.candidates[0]));
    EXPECT_EQ(choice.portalUrl, L"");
    EXPECT_EQ(config_->remoteUrls, c.candidates);
    // chosenUrl is the pick before the package check and url the result after it, so the two
    // differ in the replaced row.
    EXPECT_EQ(choice.chosenUrl, c.chosen);
    EXPECT_EQ(choice.url, c.url);
    EXPECT_EQ(choice.packageCheck, c.check);
  }

  config_->Cnet_download_url = SimUrl(vendor_sim::kPortalPath);
  // The single candidate is a CDN address, so without the portal this list would select nothing,
  // as in the last row above. The portal's address is appended behind it and wins.
  config_->remoteUrls = {cdn};
  SourceChoice choice = ChooseDownloadSource(*config_, *shipped_, system_);
  const std::wstring portal = SimUrl("/downloads/extra/screenrecorder_velmora.exe");
  EXPECT_EQ(choice.portalUrl, portal);
  EXPECT_EQ(config_->remoteUrls, (std::vector<std::wstring>{cdn, portal}));
  EXPECT_EQ(choice.url, portal) << "the portal's URL is the only one that is not a CDN URL";
}

}  // namespace
}  // namespace config_test
