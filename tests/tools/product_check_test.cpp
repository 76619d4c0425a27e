// The product check run as the build runs it, on copies of this build's staged skin: the good
// copy passes in silence; a copy with one mistake a product's author could make fails with the
// line naming the file and the line of the mistake.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace {

// Copies the staged skin into a temporary folder, plants one mistake in the copy by a regex edit
// or by removing a file, runs the product-check binary on it through the shell, and compares exit
// code and stderr with what is expected. One row of the mistake table drives one run of the
// parameterised test; two plain tests cover the untouched copy and a folder that does not exist.
// The expected line number is worked out from the edited text, so the edit must come before the
// marker is looked up and before the check runs.
struct CheckRun {
  // Stays -1 when the command did not exit normally; no real exit code has that value.
  int exitCode = -1;
  std::string err;
};

CheckRun RunProductCheck(const std::string& options, const std::string& skin,
                         const std::string& errFile) {
  CheckRun run;
  // The paths stand in single quotes so that blanks in them survive the shell. The options stay
  // unquoted, so an empty string adds no argument at all.
  const std::string command = "'" + testing_support::BinaryDir() + "/bin/product-check' " +
                              options + " '" + skin + "' >/dev/null 2>'" + errFile + "'";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, not the exit code: on Linux an exit with 1 arrives as 256,
  // so it has to be unpacked first.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The command has ended by now, so the file is complete. The shell's > truncates it on every
  // run, which lets two runs share one copy without mixing their findings.
  run.err = testing_support::ReadFileBytes(errFile);
  return run;
}

// A copy of the build's staged skin in a temporary folder.
class StagedSkinCopy {
 public:
  // The throwing overload is used, so a failed copy ends the test here instead of checking half a
  // skin. The recursive option brings the subfolders, such as configure and language, along.
  StagedSkinCopy() {
    std::filesystem::copy(testing_support::BinaryDir() + "/skin", skin(),
                          std::filesystem::copy_options::recursive);
  }
  std::string skin() const { return dir_.path() + "/skin"; }
  // Lies beside the skin folder, not in it, so the check's own output never becomes part of what
  // it checks.
  std::string errFile() const { return dir_.path() + "/stderr"; }

 private:
  testing_support::TempDir dir_;
};

bool ReadText(const std::string& path, std::string* text) {
  // Binary mode keeps the line ends as they are, so a file written back differs from the original
  // only by the edit.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// 1-based line of the first `marker` in `text`; 0 when absent.
int LineOf(const std::string& text, const std::string& marker) {
  const size_t at = text.find(marker);
  if (at == std::string::npos) return 0;
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
}

// A row of the table. The file edited and the file reported can differ: renaming install_btn in
// InstallCustom.xml is reported at the <Window line of InstallMainWnd.xml.
struct Mistake {
  const char* name;
  const char* file;     // inside the skin
  std::string pattern;  // the first match is replaced; empty: the file is removed
  std::string replacement;
  const char* reported;  // the file the finding names
  const char* marker;    // its line in `reported` (after the edit) is the finding's line
  // Compared as the beginning of the message, so a row may stop early, as "install_btn needs "
  // does.
  std::string what;
  // Last and with a default, so that rows needing no option can leave it out.
  const char* options = "";
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of the
// struct's bytes.
void PrintTo(const Mistake& mistake, std::ostream* out) { *out << mistake.name; }

std::vector<Mistake> Mistakes() {
  // Taken from the product's facts, so the patterns fit whatever id this build has. The patterns
  // that end with the id leave the closing quote alone, and it then closes the new value.
  const std::string id = testing_support::ProductFact("downloader_id");
  // A marker must exist after the edit, so a misspelt Downloader_id is looked for at
  // Product_config, the element that now lacks it. Patterns with [^\"]* match whatever value the
  // product has there.
  return {
      {"DownloaderIdLabelMisspelt", "configure/configure.xml", "name=\"Downloader_id\"",
       "name=\"Downloader_ld\"", "configure/configure.xml", "name=\"Product_config\"",
       "Product_config has no Downloader_id"},
      {"DownloaderIdNotDecimal", "configure/configure.xml", "name=\"Downloader_id\" text=\"" + id,
       "name=\"Downloader_id\" text=\"16O", "configure/configure.xml", "name=\"Downloader_id\"",
       "Downloader_id \"16O\" is not a decimal integer"},
      {"DownloaderIdWithASign", "configure/configure.xml", "name=\"Downloader_id\" text=\"" + id,
       "name=\"Downloader_id\" text=\"+" + id, "configure/configure.xml", "name=\"Downloader_id\"",
       "Downloader_id \"+" + id + "\" is not a decimal integer"},
      {"DownloaderIdTextBeforeName", "configure/configure.xml",
       "name=\"Downloader_id\" text=\"" + id + "\"", "text=\"" + id + "\" name=\"Downloader_id\"",
       "configure/configure.xml", "name=\"Downloader_id\"", "Downloader_id: the start-up reads \""},
      {"SoftwareNameMisspelt", "configure/configure.xml", "name=\"Software_name\"",
       "name=\"Sofware_name\"", "configure/configure.xml", "Sofware_name",
       "unknown key \"Sofware_name\""},
      {"FileSizeWithLetters", "configure/configure.xml", "name=\"Filesize\" text=\"\"",
       "name=\"Filesize\" text=\"12k\"", "configure/configure.xml", "name=\"Filesize\"",
       "Filesize \"12k\" is neither empty nor a decimal integer"},
      {"ExtraDownloadUrlEmpty", "configure/configure.xml",
       "(name=\"Extra_download_url\" text=\")[^\"]*", "$1", "configure/configure.xml",
       "Extra_download_url", "Extra_download_url \"\" is empty"},
      {"DownloadUrlWithoutHost", "configure/configure.xml", "(name=\"Download_url\" text=\")[^\"]*",
       "$1http:///setup.exe", "configure/configure.xml", "name=\"Download_url\"",
       "Download_url \"http:///setup.exe\" is not an http or https URL with a host"},
      {"DownloadUrlOfAnotherScheme", "configure/configure.xml",
       "(name=\"Download_url\" text=\")[^\"]*", "$1ftp://host/setup.exe", "configure/configure.xml",
       "name=\"Download_url\"",
       "Download_url \"ftp://host/setup.exe\" is not an http or https URL with a host"},
      {"ConfigureFileBroken", "configure/configure.xml", "<Label name=\"Md5\" text=\"\" />",
       "<Label name=\"Md5\" text=\"\" /", "configure/configure.xml", "name=\"Md5\"",
       "not well-formed XML"},
      {"LanguageFileWithoutInstallButton", "language/language_german.xml",
       "\\s*<Label name=\"install_btn\"[^>]*/>", "", "language/language_german.xml",
       "name=\"install_page\"", "no label \"install_btn\" in \"install_page\""},
      {"FrenchLanguageFileBroken", "language/language_french.xml",
       "<Label name=\"install_btn\" text=\"[^\"]*\"", "<Label name=\"install_btn\" text=Installer",
       "language/language_french.xml", "name=\"install_btn\"", "not well-formed XML"},
      {"InstallSettingBroken", "InstallSetting.xml", "<Include source=\"InstallCustom.xml\" />",
       "<Include source=\"InstallCustom.xml\" >", "InstallSetting.xml", "InstallCustom.xml",
       "not well-formed XML"},
      {"LayoutNamesAMissingImage", "MessageBox.xml", "normalimage=\"skin/btn_yes.png\"",
       "normalimage=\"skin/btn_yes_missing.png\"", "MessageBox.xml", "btn_yes_missing",
       "names image \"skin/btn_yes_missing.png\", which is not in the skin"},
      {"ImageWithoutItsDoubleScale", "skin/logo@2x.png", "", "", "InstallSetting.xml",
       "skin/logo.png", "names image \"skin/logo.png\", which has no 2x (skin/logo@2x.png)"},
      {"ControlTheWindowLooksUpIsGone", "InstallCustom.xml", "name=\"install_btn\"",
       "name=\"install_button\"", "InstallMainWnd.xml", "<Window",
       "no control named \"install_btn\" (a Button), which the program looks up"},
      {"ControlOfAnotherKind", "MessageBox.xml", "<Text name=\"msg_describe\"",
       "<Label name=\"msg_describe\"", "MessageBox.xml", "name=\"msg_describe\"",
       "msg_describe is a Label; the program takes it for a Text"},
      {"IncludedFileMissing", "InstallMainWnd.xml", "source=\"InstallRunning.xml\"",
       "source=\"InstallRuning.xml\"", "InstallMainWnd.xml", "InstallRuning.xml",
       "includes \"InstallRuning.xml\", which is not in the skin"},
      {"ButtonTextTooWide", "language/language_german.xml",
       "<Label name=\"install_btn\" text=\"[^\"]*\"",
       "<Label name=\"install_btn\" text=\"Jetzt sofort und ohne jede weitere Rückfrage "
       "installieren\"",
       "language/language_german.xml", "name=\"install_btn\"", "install_btn needs ", "--texts"},
  };
}

TEST(ProductCheckTest, TheBuildsStagedSkinPasses) {
  StagedSkinCopy copy;
  for (const char* options : {"", "--texts"}) {
    // Both runs use the same unedited copy, first without an option and then with --texts.
    const CheckRun run = RunProductCheck(options, copy.skin(), copy.errFile());
    EXPECT_EQ(run.exitCode, 0) << options;
    EXPECT_EQ(run.err, "") << options;
  }
}

TEST(ProductCheckTest, AFolderThatIsNotThereFails) {
  testing_support::TempDir dir;
  const CheckRun run = RunProductCheck("", dir.path() + "/none", dir.path() + "/stderr");
  EXPECT_EQ(run.exitCode, 1);
  // Compared whole, not as a prefix: this must be the only line printed. The 0 stands where
  // findings inside a file have their line number.
  EXPECT_EQ(run.err, dir.path() + "/none:0: cannot read this skin folder\n");
}

class ProductCheckMistakeTest : public testing::TestWithParam<Mistake> {};

// Edits the copy, finds the line the marker has afterwards, runs the check and looks for a finding
// that starts with that file, line and message.
TEST_P(ProductCheckMistakeTest, IsReportedAtItsFileAndLine) {
  const Mistake& mistake = GetParam();
  StagedSkinCopy copy;
  const std::string edited = copy.skin() + "/" + mistake.file;
  if (mistake.pattern.empty()) {
    // remove returns false for a file that was not there, so a wrong name in the table fails here
    // and not as a missing finding.
    ASSERT_TRUE(std::filesystem::remove(edited)) << edited;
  } else {
    std::string text;
    ASSERT_TRUE(ReadText(edited, &text)) << edited;
    const std::regex pattern(mistake.pattern);
    // regex_replace returns the text unchanged when nothing matches, so a pattern that no longer
    // fits the skin has to be caught before it.
    ASSERT_TRUE(std::regex_search(text, pattern)) << mistake.pattern << " not in " << edited;
    text = std::regex_replace(text, pattern, mistake.replacement,
                              std::regex_constants::format_first_only);
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // file is read again below and by the check.
    std::ofstream(edited, std::ios::binary | std::ios::trunc) << text;
  }
  std::string reported;
  // Read again from disk because it may be the file just edited, and the edit can shift lines:
  // removing the install_btn label takes the line break before it along.
  ASSERT_TRUE(ReadText(copy.skin() + "/" + mistake.reported, &reported));
  const int line = LineOf(reported, mistake.marker);
  ASSERT_GT(line, 0) << mistake.marker;

  const CheckRun run = RunProductCheck(mistake.options, copy.skin(), copy.errFile());
  EXPECT_EQ(run.exitCode, 1);
  const std::string expected =
      copy.skin() + "/" + mistake.reported + ":" + std::to_string(line) + ": " + mistake.what;
  // Goes through stderr line by line and compares only at line starts. Further findings may stand
  // beside the wanted one, since a single mistake can cause several.
  bool found = false;
  for (size_t at = 0; at < run.err.size();) {
    size_t end = run.err.find('\n', at);
    if (end == std::string::npos) end = run.err.size();
    found = found || run.err.compare(at, expected.size(), expected) == 0;
    // When the last line has no line break, end is the size, at becomes size + 1 and the loop
    // ends.
    at = end + 1;
  }
  EXPECT_TRUE(found) << "wanted a line starting with\n  " << expected << "\ngot\n" << run.err;
}

// Mistakes() is called while GoogleTest registers the tests, before any of them runs, so the
// product's facts must be readable by then.
INSTANTIATE_TEST_SUITE_P(OneEach, ProductCheckMistakeTest, testing::ValuesIn(Mistakes()),
                         [](const testing::TestParamInfo<Mistake>& info) {
                           // Becomes part of the test's name, so a row's name must be unique and
                           // made of letters, digits and underscores.
                           return std::string(info.param.name);
                         });

}  // namespace
