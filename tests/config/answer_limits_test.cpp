// Answers far larger than their limit (1 GiB that the stand-in streams): each
// request ends at its limit, and its caller goes the way it goes for a request that
// failed, with the log lines and events it writes then.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "config/configure_file_labels.h"
#include "config_fixture.h"
#include "flow/cross_end_check.h"
#include "flow/download_info_query.h"
#include "flow/source_selection.h"
#include "update_service.h"

namespace config_test {
namespace {

constexpr size_t kEndlessBytes = size_t{1} << 30;

class AnswerLimitTest : public ConfigTest {
 protected:
  void AnswerEndlessly(const std::string& path) {
    vendor_sim::Fault huge;
    huge.kind = vendor_sim::FaultKind::kHugeBody;
    huge.bodyBytes = kEndlessBytes;
    sim_.recorder().SetFault(path, huge);
  }
  static std::vector<std::string> CompanionLines() {
    std::vector<std::string> lines;
    for (const char* tag : {" GetSubProgram1", " GetSubProgram2"}) {
      for (int attempt = 0; attempt < 3; ++attempt) {
        lines.push_back(std::string(tag) + " begin: " + std::to_string(attempt) + "/3");
        lines.push_back(std::string(tag) + " ok: 1048576");
      }
    }
    return lines;
  }
  int SyncGetCbsTimeEvents() {
    int count = 0;
    for (const Event& e : events_.events()) count += e.action == "SyncGetCbsTime";
    return count;
  }
};

TEST_F(AnswerLimitTest, AHugeAnswerEndsAtItsLimitAndCountsAsAFailedRequest) {
  const struct {
    const char* name;
    const char* path;
    std::function<void()> askAndCheck;
    std::vector<std::string> logged;  // lines of the row, in order, that show the limit
  } cases[] = {
      {"download information",
       "/queryDownloader",
       [this] {
         std::unique_ptr<CConfigure> config = MakeConfig();
         EXPECT_EQ(config->getDownloadInfoXml(true), 0);
         EXPECT_FALSE(config->downloadInfoXml.has_value());
         EXPECT_EQ(SyncGetCbsTimeEvents(), 1) << "the timing event of a failed query";
       },
       {" GetDownloaderInfo(Sync, com) return 23"}},
      {"companion information", "/queryDownloader",
       [this] {
         std::unique_ptr<CConfigure> config = MakeConfig(10, 277);
         InstallWindowState window;
         window.companionNames = {L"Companion A", L"Companion B"};
         GetSubProgramInfo(*config, window);
         EXPECT_EQ(window.companionUrls, (std::vector<std::wstring>{L"", L""}));
       },
       // Three attempts per companion, each holding exactly the limit.
       CompanionLines()},
      {"cross-end check",
       "/download/checkCross",
       [this] {
         std::unique_ptr<CConfigure> config = MakeConfig();
         InstallWindowState window;
         VerifyCrossEndId(*config, window, L"/opt/velmora/screenrecorder_velmora_abc123.exe");
         EXPECT_TRUE(window.packageSuffix) << "an unanswered check keeps the switch";
       },
       {" Verify CEI step3: 23", " Verify CEI step4: 1"}},
      {"download portal page",
       vendor_sim::kPortalPath,
       [this] {
         std::unique_ptr<CConfigure> config = MakeConfig();
         std::unique_ptr<ConfigureFileLabels> labels =
             ConfigureFileLabels::FromXml(ShippedConfigureXml());
         ASSERT_NE(labels, nullptr);
         config->Cnet_download_url =
             platform::FromAnsi(sim_.server().HttpsBase() + vendor_sim::kPortalPath);
         EXPECT_EQ(SourceSelection(*config, *labels).getCnetDownloadUrl(), L"");
       },
       {" 接收数据错误"}},  // the write error of the page's transfer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim_.recorder().ClearFaults();
    AnswerEndlessly(c.path);
    const size_t before = log_.lines().size();
    c.askAndCheck();
    std::vector<std::string> lines = log_.lines();
    lines.erase(lines.begin(), lines.begin() + before);
    // The row's lines appear in this order, among others.
    auto at = lines.begin();
    for (const std::string& line : c.logged) {
      at = std::find(at, lines.end(), line);
      if (at == lines.end()) {
        ADD_FAILURE() << "missing, or out of order: " << line;
        break;
      }
    }
  }
}

}  // namespace
}  // namespace config_test
