// The GUI-free rules of the installer window: folders, file names, the download
// share of the progress bar, format texts, the language tables.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "config/CConfigure.h"
#include "flow/format_text.h"
#include "flow/install_paths.h"
#include "flow/installer_command_line.h"
#include "flow/language_file.h"
#include "flow/language_table.h"
#include "platform/code_page.h"

namespace {

using install_paths::FolderProblem;

// Backslashes become slashes, and the product name is appended as a subfolder unless the typed
// path already contains it. The last case stays as typed although its final folder is not exactly
// the product name.
TEST(InstallPaths, FolderFromEdit) {
  struct {
    std::wstring typed;
    std::wstring folder;
  } cases[] = {
      {L"/opt/Velmora", L"/opt/Velmora/Velmora Screen Recorder"},
      {L"\\opt\\Velmora", L"/opt/Velmora/Velmora Screen Recorder"},
      {L"/d/Velmora Screen Recorder x", L"/d/Velmora Screen Recorder x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(install_paths::InstallFolderFromEdit(c.typed, L"Velmora Screen Recorder"), c.folder);
  }
}

TEST(InstallPaths, FolderChecks) {
  const std::wstring atLimit = L"/" + std::wstring(899, L'a');  // 900 characters
  struct {
    std::wstring folder;
    FolderProblem problem;
  } cases[] = {{L"/opt/x", FolderProblem::kNone},
               {L"", FolderProblem::kEmpty},
               {L"opt/x", FolderProblem::kRelative},
               {L"/opt/a\"b", FolderProblem::kUncarriable},
               {L"/opt/a\nb", FolderProblem::kUncarriable},
               {atLimit, FolderProblem::kNone},
               {atLimit + L"b", FolderProblem::kTooLong},
               // The installer's line drops trailing separators.
               {atLimit + L"//", FolderProblem::kNone},
               {L"/" + std::wstring(5000, L'a'), FolderProblem::kTooLong}};
  for (const auto& c : cases) {
    EXPECT_EQ(install_paths::CheckInstallFolder(c.folder, 900), c.problem)
        << c.folder.size() << " characters";
  }
}

TEST(InstallPaths, PendingRemovalTakesTheFirstFreeNumber) {
  std::vector<std::wstring> none;
  std::vector<std::wstring> one = {L"\\??\\/opt/V/a.dll", L""};
  std::vector<std::wstring> two = {L"\\??\\/opt/V/a.dll", L"\\??\\/opt/V 1/b", L""};
  EXPECT_EQ(install_paths::FolderNotPendingRemoval(L"/opt/V", none), L"/opt/V");
  EXPECT_EQ(install_paths::FolderNotPendingRemoval(L"/opt/V", one), L"/opt/V 1");
  EXPECT_EQ(install_paths::FolderNotPendingRemoval(L"/opt/V", two), L"/opt/V 2");
  EXPECT_EQ(install_paths::FolderNotPendingRemoval(L"/opt/Vx", one), L"/opt/Vx")
      << "only the folder followed by a separator counts";
}

TEST(InstallPaths, NamesFromTheExtraLink) {
  // The working folder is the link's last part without its extension, and the installer name adds
  // an underscore and the version to it. A link without any slash falls back to the given name.
  const std::wstring link = L"https://h/downloads/extra/screenrecorder_velmora.exe";
  EXPECT_EQ(install_paths::WorkingFolderName(link, L"Soft"), L"screenrecorder_velmora");
  EXPECT_EQ(install_paths::WorkingFolderName(L"nolink", L"Soft"), L"Soft");
  EXPECT_EQ(install_paths::InstallerFileName(link, L"1.0.0.0"),
            L"screenrecorder_velmora_1.0.0.0.exe");
  EXPECT_EQ(install_paths::InstallerFileName(L"https://h/app.pkg", L"2"), L"app_2.apk");
}

// The longest product name and version the record takes from the update service's
// answer build names of exactly 255 bytes, the most a file system takes: the setup
// log, and the installer's resume file (its name + ".xml"; the digest record's ".db"
// is shorter). One byte more and the configuration file's value is used instead.
TEST(InstallPaths, NamesBuiltFromTheLongestAcceptedAnswerJustFit) {
  class Labels : public LabelSource {
   public:
    bool labelText(const std::wstring& name, std::wstring* text) const override {
      auto found = values.find(name);
      if (found == values.end()) return false;
      *text = found->second;
      return true;
    }
    std::map<std::wstring, std::wstring> values = {
        {L"Software_name", L"File Name"},
        {L"Software_version", L"1.0"},
        {L"Extra_download_url", L"https://h/downloads/extra/screenrecorder_velmora.exe"}};
  } labels;
  ConfigureServices services;
  services.fileLabels = &labels;
  CConfigure config(159, 1033, 10, services);
  const std::wstring link = labels.values[L"Extra_download_url"];
  struct {
    const char* key;
    std::wstring CConfigure::*field;
    std::function<std::wstring(const std::wstring&)> built;
  } cases[] = {
      {"Software_name", &CConfigure::Software_name,
       [](const std::wstring& name) {
         return flow::SetupLogName(name, {2026, 12, 31, 23, 59, 59});
       }},
      {"Software_version", &CConfigure::Software_version,
       [&link](const std::wstring& version) {
         return install_paths::InstallerFileName(link, version) + L".xml";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    std::wstring longest;
    for (size_t bytes = 1; bytes <= 300; ++bytes) {
      std::string value(bytes, 'v');
      std::string key = c.key;
      config.storeDownloadInfoXml("<Downloader><" + key + ">" + value + "</" + key +
                                  "></Downloader>");
      ASSERT_EQ(config.parseDownloadInfoXml(), 1);
      std::wstring stored = config.*c.field;
      if (stored != platform::FromUtf8(value)) {
        EXPECT_EQ(stored, labels.values[platform::FromUtf8(key)]) << bytes << " bytes";
        break;
      }
      longest = stored;
    }
    EXPECT_EQ(platform::ToUtf8(c.built(longest)).size(), 255u);
  }
}

// Downloads fill at most 80 percent of the bar. Without companions a finished download gives 80 at
// once; with them stage 0 ends at 40, stage 1 at 60 and stage 2 at 80, and later stages such as 7
// stay at 80.
TEST(InstallPaths, DownloadShareOfTheBar) {
  struct {
    bool companions;
    int stage;
    float percent;
  } cases[] = {{false, 0, 80}, {true, 0, 40}, {true, 1, 60}, {true, 2, 80}, {true, 7, 80}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(install_paths::DownloadPercent(100, 100, c.companions, c.stage), c.percent);
  }
  // Half of the bytes give half of the 80 percent share: 50 / 100 * 80 = 40.
  EXPECT_FLOAT_EQ(install_paths::DownloadPercent(50, 100, false, 0), 40);
  EXPECT_FLOAT_EQ(install_paths::DownloadPercent(5, 0, false, 0), 0) << "no total yet";
}

TEST(FormatText, FillsOnlyTheExpectedConversion) {
  // 45.4 is rounded to 45 and %% becomes a single percent sign, while the colour markup around
  // them passes through untouched.
  EXPECT_EQ(FormatNumber(L"{c #3489FF}%0.f%%{/c} completed", 45.4),
            L"{c #3489FF}45%{/c} completed");
  EXPECT_EQ(FormatNumber(L"Space available : %.1fGB", 12.34), L"Space available : 12.3GB");
  EXPECT_EQ(FormatNumber(L"%s and %f", 1.0), L"%s and %f") << "two conversions: shown as is";
  // A number must never reach a %s, which would read it as a pointer, so the text comes back
  // unfilled.
  EXPECT_EQ(FormatNumber(L"%s", 1.0), L"%s");
  EXPECT_EQ(FormatString(L"Space required : %s", L"2.3M"), L"Space required : 2.3M");
  EXPECT_EQ(FormatString(L"Space required : 2.3M", L"x"), L"Space required : 2.3M");
}

TEST(LanguageTable, HeightsNamesAndCountries) {
  // The expected heights are written as a base plus the same 170. The second argument matters too:
  // language 2 has a base of 1900 with 118 but 1095 with 10.
  EXPECT_EQ(lang::LicenceHeight(1, 10), 1320 + 170);
  EXPECT_EQ(lang::LicenceHeight(2, 118), 1900 + 170);
  EXPECT_EQ(lang::LicenceHeight(2, 10), 1095 + 170);
  EXPECT_EQ(lang::LicenceHeight(20, 10), 1765 + 170);
  EXPECT_EQ(lang::EventName(10), "ChineseTrad");
  // An index outside the table falls back to English instead of failing.
  EXPECT_EQ(lang::EventName(-1), "English");
  EXPECT_EQ(lang::LanguageFilePath(12), L"language\\language_nederland.xml");
  EXPECT_EQ(lang::TextLanguage(10), "zh-TW");
  EXPECT_EQ(lang::StartLanguageFor(0x0C07).country, "Austria");
  EXPECT_EQ(lang::StartLanguageFor(0x0C07).index, 4);
  // An id the table doesn't know still yields a country text, with the id in decimal: 0x0415 is
  // 1045.
  EXPECT_EQ(lang::StartLanguageFor(0x0415).country, "Unknown--1045");
  EXPECT_EQ(lang::StartLanguageFor(0x440A).country, "Salvatore");
}

TEST(LanguageFile, PagesAndMissingKeys) {
  lang::LanguageFile file;
  ASSERT_TRUE(file.Parse(R"(<VerticalLayout name="language">
    <VerticalLayout name="install_page"><Label name="a" text="A"/><Label name="b" text="B"/></VerticalLayout>
    <VerticalLayout name="message_page"><Label name="YesText" text="Yes"/></VerticalLayout>
    </VerticalLayout>)"));
  // Asserted, not just expected, because the next line dereferences the page.
  ASSERT_NE(file.Page(L"install_page"), nullptr);
  EXPECT_EQ(file.Page(L"install_page")->size(), 2u);
  EXPECT_EQ(file.Text(L"message_page", L"YesText"), L"Yes");
  // A missing key gives an empty text, whereas a missing page gives a null pointer that callers
  // have to check.
  EXPECT_EQ(file.Text(L"message_page", L"NoText"), L"");
  EXPECT_EQ(file.Page(L"other"), nullptr);
  // Comes last because it parses into the same object that the lookups above rely on.
  EXPECT_FALSE(file.Parse("not xml <"));
}

}  // namespace
