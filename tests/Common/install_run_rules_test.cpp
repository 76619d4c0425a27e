// The window-free rules of the verification and run, and the progress tickers.
#include "flow/install_run_rules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "flow/installer_command_line.h"
#include "Common/progress_tickers.h"
#include "platform/process.h"
#include "support/deadline.h"
#include "support/test_env.h"

namespace {

using platform::Hive;

// The code depends on both arguments: for index 1 the ids 116, 121 and 126 expect "ja" while the
// other ids listed expect "jp". Indexes outside the table, 20 and -1 here, fall back to "en".
TEST(InstallRunRules, InstallerLanguageCode) {
  struct Case {
    int index;
    int downloaderId;
    const wchar_t* code;
  } cases[] = {
      {1, 118, L"jp"},  {1, 121, L"ja"},  {1, 117, L"jp"},  {1, 120, L"jp"}, {1, 122, L"jp"},
      {1, 125, L"jp"},  {1, 116, L"ja"},  {1, 126, L"ja"},  {0, 118, L"en"}, {2, 159, L"zhcn"},
      {19, 159, L"cz"}, {20, 159, L"en"}, {-1, 118, L"en"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(flow::InstallerLanguageCode(c.index, c.downloaderId), c.code)
        << c.index << " " << c.downloaderId;
  }
}

TEST(InstallRunRules, ReportBodyProductPageAndMinutes) {
  // The two flags say whether the digest and the signature passed; each false one adds its part to
  // the code, so false, false gives MD5_Hash_ and true, false gives Hash_ alone. The last argument
  // becomes the Cfg number.
  EXPECT_EQ(flow::ExceptionReportBody(159, false, false, 1),
            "pid=159&type=2&exception_code=MD5_Hash_Check_Fail_Cfg1");
  EXPECT_EQ(flow::ExceptionReportBody(277, false, true, 1),
            "pid=277&type=2&exception_code=MD5_Check_Fail_Cfg1");
  EXPECT_EQ(flow::ExceptionReportBody(159, true, false, 2),
            "pid=159&type=2&exception_code=Hash_Check_Fail_Cfg2");

  EXPECT_EQ(flow::ProductPageLabel(0), L"product_url_english");
  EXPECT_EQ(flow::ProductPageLabel(2), L"product_url_chinesesimp");
  EXPECT_EQ(flow::ProductPageLabel(9), L"product_url_italiano");
  EXPECT_EQ(flow::ProductPageLabel(19), L"product_url_czech");
  // One past the last listed language yields an empty label, not the English one, unlike the
  // language code above.
  EXPECT_EQ(flow::ProductPageLabel(20), L"");

  // Milliseconds become minutes cut to two decimals, then are printed rounded to one: 5999 ms is
  // 0.0999, cut to 0.09, shown as 0.1. Cutting straight to one decimal would show 0.0.
  struct Case {
    uint32_t ms;
    const char* text;
  } minutes[] = {{0, "0.0"},
                 {90000, "1.5"},
                 {5999, "0.1"},
                 {2999, "0.0"},
                 // 5.99 minutes (after truncation to two decimals) print as 6.0.
                 {359999, "6.0"},
                 {3600000, "60.0"}};
  for (const Case& c : minutes) EXPECT_EQ(flow::InstallMinutesText(c.ms), c.text) << c.ms;
}

TEST(InstallRunRules, ProductLanguageRecord) {
  // Spelt in a different case from the key the first row reads back; Windows registry key names
  // ignore case, so both name the same place.
  const std::wstring wow = L"SoftWare\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
  const std::wstring plain = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
  struct Case {
    const char* name;
    int downloaderId;
    int index;
    std::wstring existingKey;  // under the machine hive; empty: none
    Hive hive;
    std::wstring key;
    std::wstring valueName;
    std::wstring value;  // empty: nothing written there
  } cases[] = {
      {"32-bit view", 159, 1, wow, Hive::kLocalMachine,
       L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{Velmora}_is1",
       L"Inno Setup: Language", L"ja"},
      {"native view", 159, 4, plain, Hive::kLocalMachine, plain + L"\\{Velmora}_is1",
       L"Inno Setup: Language", L"de"},
      {"no uninstall key", 159, 4, L"", Hive::kLocalMachine, plain + L"\\{Velmora}_is1",
       L"Inno Setup: Language", L""},
      {"other product", 114, 10, L"", Hive::kCurrentUser, L"Software\\Halvestrom\\Pindro", L"Lang",
       L"zh_TW"},
      {"other product, unlisted language", 113, 8, L"", Hive::kCurrentUser,
       L"Software\\Halvestrom\\Pindro", L"Lang", L"en_US"},
      {"not carried over", 104, 1, plain, Hive::kLocalMachine, plain + L"\\{Velmora}_is1",
       L"Inno Setup: Language", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each row, because three rows read the same native-view key: the "de" written
    // by the second would otherwise make the third, which expects nothing there, fail.
    testing_support::TestEnv env;
    platform::RegistryStore& registry = env.env().registry();
    // Seeds only the machine hive. The current-user rows seed nothing and still expect a value, so
    // that record does not depend on an existing key, whereas the uninstall record does.
    if (!c.existingKey.empty()) registry.CreateKey(Hive::kLocalMachine, c.existingKey);
    flow::WriteProductLanguageRecord(registry, c.downloaderId, c.index, L"Velmora");
    std::wstring value;
    long status = registry.ReadString(c.hive, c.key, c.valueName, &value);
    if (c.value.empty()) {
      EXPECT_NE(status, platform::kRegOk);
    } else {
      EXPECT_EQ(status, platform::kRegOk);
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(InstallRunRules, CompanionCommandLineKeepsEachValueOneArgument) {
  std::wstring line = flow::BuildCompanionCommandLine(L"/opt/Velmora Studio", L"Halvestrom Toolkit",
                                                      L"de", L"/tmp/dl/toolkit \"x\".exe");
  EXPECT_EQ(line,
            L" /VERYSILENT /SP- /NORESTART /DIR=\"/opt/Velmora Studio/Halvestrom Toolkit\" "
            L"/LANG=de /LOG=\"/tmp/dl/toolkit \\\"x\\\".exe.install.log\" /sptrack null");
  // The line begins with a space, so a program name can be put straight in front. Splitting it
  // again proves that the quoting survives spaces and the quotes inside the log path.
  std::vector<std::wstring> arguments = platform::SplitCommandLine(L"setup" + line);
  std::vector<std::wstring> expected = {L"setup",
                                        L"/VERYSILENT",
                                        L"/SP-",
                                        L"/NORESTART",
                                        L"/DIR=/opt/Velmora Studio/Halvestrom Toolkit",
                                        L"/LANG=de",
                                        L"/LOG=/tmp/dl/toolkit \"x\".exe.install.log",
                                        L"/sptrack",
                                        L"null"};
  EXPECT_EQ(arguments, expected);
}

// Collects the percentages a ticker reports while the test thread polls them, hence the lock on
// both sides. values() returns a copy, which stays valid after the lock is released.
class Shown {
 public:
  void Add(int percent) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.push_back(percent);
  }
  std::vector<int> values() {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_;
  }

 private:
  std::mutex mutex_;
  std::vector<int> values_;
};

TEST(ProgressTickers, RunThroughTheirPhase) {
  struct Case {
    ProgressTicker::Phase phase;
    std::vector<int> values;
  } cases[] = {
      {ProgressTicker::Phase::kVerification, {81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 90}},
      {ProgressTicker::Phase::kInstallation, {91, 92, 93, 94, 95, 96, 97, 98, 99}},
  };
  for (const Case& c : cases) {
    // Declared outside the inner block so that it outlives the ticker, whose callback holds a
    // reference to it.
    Shown shown;
    {
      ProgressTicker ticker(c.phase, 1, [&shown](int percent) { shown.Add(percent); });
      ASSERT_TRUE(
          testing_support::WaitUntil([&] { return shown.values().size() >= c.values.size(); }));
      // With a pause of 1 ms, a ticker that ran past its last value would add more during this
      // wait, and the exact comparison below would then fail.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(shown.values(), c.values);
  }
}

TEST(ProgressTickers, StopCutsThePauseShortAndShowsNothingMore) {
  Shown shown;
  auto started = std::chrono::steady_clock::now();
  {
    // The pause is a minute, so 91 can arrive promptly only if the first value is shown before any
    // pause.
    ProgressTicker ticker(ProgressTicker::Phase::kInstallation, 60000,
                          [&shown](int percent) { shown.Add(percent); });
    ASSERT_TRUE(testing_support::WaitUntil([&] { return !shown.values().empty(); }));
    ticker.Stop();
  }
  // Half the pause: a Stop() that waited the pause out would take about 60 seconds and miss this
  // limit.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  EXPECT_EQ(shown.values(), std::vector<int>{91});
}

}  // namespace
