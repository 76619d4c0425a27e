// The installer's main window on the headless host: start-up state, the panel
// flags, the install preconditions, languages, closing, keys, the progress report
// from other threads, and message boxes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "Common/window_messages.h"
#include "flow/companion_service.h"
#include "support/deadline.h"
#include "support/log_capture.h"
#include "ui/combo.h"
#include "ui/edit.h"
#include "ui/font_table.h"
#include "ui/markup.h"
#include "ui/paint_manager.h"
#include "ui/progress.h"
#include "ui/tab_layout.h"
#include "window_fixture.h"

namespace window_test {
namespace {

using ui::WindowDriver;

// An empty subclass, so that the plain tests share one suite name. GoogleTest builds a fresh
// fixture for each test, so events, fake services and the temp folder are not carried from one
// test to the next.
class MainWindow : public WindowFixture {};

// A control that is not in the window yields a marker text instead of a null dereference, so an
// equality check fails with "<missing>" in its output and the rest of the test still runs.
std::wstring Text(ui::WindowImplBase& window, const wchar_t* name) {
  ui::Control* control = window.FindControl(name);
  return control ? control->GetText() : L"<missing>";
}

// Counts exact matches of the whole action name. Tests use it where the number of reports matters
// but their place among the others does not.
int Count(const std::vector<std::string>& actions, const std::string& action) {
  return static_cast<int>(std::count(actions.begin(), actions.end(), action));
}

// The collapsed window is 360 high; the panel tests below open it to 560. The lower panel already
// stands on page 1, the settings page, although the height still hides it.
TEST_F(MainWindow, StartsReadyAndCollapsed) {
  auto window = Open();
  EXPECT_EQ(ClientSize(*window).cx, 650);
  EXPECT_EQ(ClientSize(*window).cy, 360);
  EXPECT_EQ(TabPage(*window, L"main_tablayout"), 0);
  EXPECT_EQ(TabPage(*window, L"page_layout"), 0);
  EXPECT_EQ(TabPage(*window, L"set_layout"), 1);
  // This kind decides what the close button does: with MsgCancel it asks first, with MsgFinish it
  // quits without a question, as the closing tests below show.
  EXPECT_EQ(window->closePromptKind(), MsgCancel);
  EXPECT_EQ(Text(*window, L"install_file_path_edit"), Path("opt/Velmora"));
  EXPECT_EQ(Text(*window, L"install_btn"), L"Install");
  EXPECT_TRUE(window->FindControl(L"install_setting")->IsVisible()) << "shown again by WM_USER+1";
  EXPECT_FALSE(window->FindControl(L"text_fail_retry")->IsVisible());
  EXPECT_EQ(window->downloaderId(), 159);
  EXPECT_EQ(InstallUIMainWnd::GetWindowClassName(), L"QX_UI_Frame");
}

// Two windows are opened one after the other in the same fixture, so whatever the first start
// stored is still there for the second.
TEST_F(MainWindow, StartUpEventsInOrderAndTheMachineReportOnlyOnce) {
  std::vector<std::string> first;
  {
    // The inner block ends the first window's life before the second one opens, which makes this a
    // second start and not two windows side by side.
    auto window = Open();
    first = events_.actions();
  }
  std::vector<std::string> expected = {
      "Start",    "SysOS",   "SysLanguage",     "SysScreenResolution",
      "1.Launch", "Country", "LanguageSetting", "ClickToShowTime"};
  EXPECT_EQ(first, expected);
  events_.clear();
  auto again = Open();
  // The range is half open: begin + 1 up to but not including begin + 4 removes SysOS, SysLanguage
  // and SysScreenResolution. "Start" at index 0 stays, and the other four keep their order.
  expected.erase(expected.begin() + 1, expected.begin() + 4);
  EXPECT_EQ(events_.actions(), expected) << "GA_PC is stored after the first start";
}

// Panel clicks: 'L' the licence link, 'S' the settings button; after each, the
// window height and the lower panel's page.
struct PanelStep {
  char click;
  int height;
  int page;
};
struct PanelCase {
  // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores and
  // must differ within the table. The same goes for the names in the other tables.
  const char* name;
  std::vector<PanelStep> steps;
};

class Panels : public WindowFixture, public testing::WithParamInterface<PanelCase> {};

// A click on the control of the panel that is showing closes it (360). A click on the other
// control keeps the window open at 560 and just swaps the page. For L, S, S, L this gives 560 on
// page 0, 560 on page 1, 360, then 560 on page 0.
TEST_P(Panels, EachControlConsultsItsOwnFlag) {
  auto window = Open();
  WindowDriver driver(*window);
  int step = 0;
  for (const PanelStep& s : GetParam().steps) {
    if (s.click == 'L') {
      ASSERT_TRUE(driver.ClickLink(L"license_link", 0));
    } else {
      ASSERT_TRUE(driver.Click(L"install_setting"));
    }
    // Work the click has posted must be done before the size is read, otherwise the step would
    // compare the height from before the click.
    host().RunUntilIdle();
    EXPECT_EQ(ClientSize(*window).cy, s.height) << "step " << step;
    // The page is compared only while the panel is open, so the page number in a step of height
    // 360 is just a filler.
    if (s.height == 560) {
      EXPECT_EQ(TabPage(*window, L"set_layout"), s.page) << "step " << step;
    }
    ++step;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Panels,
    testing::Values(
        PanelCase{"LicenceOpensAndCloses", {{'L', 560, 0}, {'L', 360, 0}}},
        PanelCase{"SettingsOpensAndCloses", {{'S', 560, 1}, {'S', 360, 1}}},
        PanelCase{"SettingsOverLicenceKeepsHeight",
                  {{'L', 560, 0}, {'S', 560, 1}, {'S', 360, 1}, {'L', 560, 0}, {'L', 360, 0}}},
        PanelCase{"LicenceOverSettings", {{'S', 560, 1}, {'L', 560, 0}, {'L', 360, 0}}},
        PanelCase{"LicenceFlagSurvivesSettingsClose",
                  {{'L', 560, 0}, {'S', 560, 1}, {'L', 560, 0}, {'S', 560, 1}}}),
    [](const testing::TestParamInfo<PanelCase>& info) { return info.param.name; });

// A window whose temp folder others can reach, with root's private folder, a user's
// shared temp folder, or nothing to fall back to.
class RefusedTempFixture : public WindowFixture {
 protected:
  // Selects which fallback the file system is told about: kRoot fills rootPrivate, kUser fills
  // sharedTemp, and kNone leaves both unset.
  enum class Fallback { kRoot, kUser, kNone };
  // The lambda is handed to the base constructor and captures `this` while the derived part is not
  // built yet. It may therefore touch only what WindowFixture owns, such as root_, Path and
  // files_, and never a member added to this class.
  explicit RefusedTempFixture(Fallback fallback)
      : WindowFixture([this, fallback](platform::EnvParts& parts) {
          platform::KnownFolders folders;
          folders.userTemp = Path("open-tmp");
          folders.programFiles = Path("opt");
          folders.executablePath = Path("bin/velmora-downloader");
          std::filesystem::create_directories(root_.path() + "/open-tmp");
          // The mode is set by a separate chmod because the one given at creation is narrowed by
          // the umask. 0777 lets every user write here and has no sticky bit, which is what makes
          // the folder unfit for the log.
          chmod((root_.path() + "/open-tmp").c_str(), 0777);
          if (fallback != Fallback::kNone) {
            // The conditional below picks the member to assign to, not a value, so exactly one of
            // the two fallback folders gets the path.
            bool root = fallback == Fallback::kRoot;
            (root ? folders.rootPrivate : folders.sharedTemp) = Path("fallback");
            std::filesystem::create_directories(root_.path() + "/fallback");
            // Root's folder is open to its owner alone (0700). The shared one has the mode of a
            // usual /tmp: all may write, and the sticky bit keeps users from removing each other's
            // entries.
            chmod((root_.path() + "/fallback").c_str(), root ? 0700 : 01777);
          }
          // Puts a real FileSystem over these folders in place of the one the fixture had prepared
          // in parts.files.
          parts.files = std::make_unique<platform::FileSystem>(folders);
          // Assigning parts.files drops the object it held, so the fixture's pointer is cleared
          // with it. Tests built on this class must not use files_, for instance to set the free
          // space.
          files_ = nullptr;
        }) {}
};

// A temp folder someone else can reach is not where the log goes: root's private
// folder takes it, or a fresh folder of the user's own; never the current folder.
class RefusedTempWindow : public RefusedTempFixture, public testing::WithParamInterface<bool> {
 public:
  // GetParam may be called in the constructor because GoogleTest sets the parameter before it
  // builds the fixture. True stands for root, false for an ordinary user, in line with the names
  // chosen at the instantiation.
  RefusedTempWindow() : RefusedTempFixture(GetParam() ? Fallback::kRoot : Fallback::kUser) {}
};

TEST_P(RefusedTempWindow, TheLogLiesInThePrivateFallback) {
  auto window = Open();
  std::string working = platform::ToNativePath(window->workingFolder());
  // rfind with start position 0 can match only at the beginning, so 0 means "starts with". The
  // slash at the end of the prefix demands a folder below the fallback: the fallback itself would
  // not pass.
  EXPECT_EQ(working.rfind(root_.path() + "/fallback/", 0), 0u) << working;
  bool logged = false;
  // Looks at the entries directly in the working folder; a log in a deeper folder would not count.
  for (const auto& entry : std::filesystem::directory_iterator(working)) {
    logged = logged || entry.path().extension() == ".log";
  }
  EXPECT_TRUE(logged) << working;
}

INSTANTIATE_TEST_SUITE_P(RootAndUser, RefusedTempWindow, testing::Bool(),
                         [](const auto& info) { return info.param ? "Root" : "User"; });

// With no private folder at all the run keeps no log and names no download folder
// (never one relative to where it was started).
class NoTempFolderWindow : public RefusedTempFixture {
 public:
  NoTempFolderWindow() : RefusedTempFixture(Fallback::kNone) {}
};

TEST_F(NoTempFolderWindow, NoLogAndNoDownloadFolder) {
  // The capture has to exist before the window is opened, since the line it looks for is logged
  // during start-up.
  testing_support::LogCapture log;
  auto window = Open();
  EXPECT_EQ(window->workingFolder(), L"");
  EXPECT_TRUE(
      log.Has(" No private folder for the working folder and the log; the run keeps no log"));
  EXPECT_EQ(window->DownloadFolder(), L"");
  // The message arrives while the download folder is an empty path. No check follows: the step
  // passes when the handler returns and the loop becomes idle.
  window->PostMessage(kMsgDeleteDownload, 0);
  host().RunUntilIdle();
}

TEST_F(MainWindow, LicenceConsentTogglesInstall) {
  auto window = Open();
  // Start-up events are dropped here, before the licence panel is opened. The exact list at the
  // end therefore also proves that opening the panel reports nothing.
  events_.clear();
  WindowDriver driver(*window);
  ASSERT_TRUE(driver.ClickLink(L"license_link", 0));
  host().RunUntilIdle();
  ASSERT_TRUE(driver.Click(L"license_checkbox"));
  EXPECT_FALSE(window->FindControl(L"install_btn")->IsEnabled());
  ASSERT_TRUE(driver.Click(L"license_checkbox"));
  EXPECT_TRUE(window->FindControl(L"install_btn")->IsEnabled());
  EXPECT_EQ(events_.actions(), (std::vector<std::string>{"DisagreeTermsService", "AgreeProxy"}));
}

// A chosen folder gets "/Velmora" added unless the brand word is already in its last part. D/Apps
// becomes D/Apps/Velmora, "D/Velmora Tools" stays as it is, and the trailing slash of "D/Apps/"
// does not lead to a double separator.
TEST_F(MainWindow, BrowseAppliesTheBrandWord) {
  auto window = Open();
  WindowDriver driver(*window);
  driver.Click(L"install_setting");
  host().RunUntilIdle();
  struct {
    std::wstring chosen;
    std::wstring shown;
  } cases[] = {{Path("D/Apps"), Path("D/Apps/Velmora")},
               {Path("D/Velmora Tools"), Path("D/Velmora Tools")},
               {Path("D/Apps/"), Path("D/Apps/Velmora")}};
  for (const auto& c : cases) {
    // The answer is queued before the click because the picker takes it while the click is being
    // handled.
    host().AddFolderAnswer(c.chosen);
    ASSERT_TRUE(driver.Click(L"browser_btn"));
    EXPECT_EQ(Text(*window, L"install_file_path_edit"), c.shown);
  }
  std::wstring before = Text(*window, L"install_file_path_edit");
  host().AddFolderAnswer(std::nullopt);
  driver.Click(L"browser_btn");
  EXPECT_EQ(Text(*window, L"install_file_path_edit"), before)
      << "a cancelled picker changes nothing";
  EXPECT_NE(Text(*window, L"space_free").find(L"GB"), std::wstring::npos);
}

TEST_F(MainWindow, BrowseOpensOnTheFolderOfTheEditOrItsNearestExistingParent) {
  auto window = Open();
  WindowDriver driver(*window);
  driver.Click(L"install_setting");
  host().RunUntilIdle();
  // These calls create D, D/Apps, D/Apps/Velmora and E, and the expected start folders follow from
  // that. New/Deeper/Velmora is missing at three levels, so the search climbs to D/Apps.
  std::filesystem::create_directories(platform::ToNativePath(Path("D/Apps/Velmora")));
  std::filesystem::create_directories(platform::ToNativePath(Path("E")));
  std::wstring backslashed = Path("D/Apps/Other");
  // Path gives forward slashes. Turning them into backslashes checks that a typed '\' separates
  // folders too and that the start folder comes back with '/'.
  std::replace(backslashed.begin(), backslashed.end(), L'/', L'\\');
  struct {
    std::wstring typed;
    std::wstring start;
  } cases[] = {{Path("D/Apps/Velmora"), Path("D/Apps/Velmora")},
               {backslashed, Path("D/Apps")},
               {Path("D/Apps/New/Deeper/Velmora"), Path("D/Apps")},
               {Path("E/"), Path("E")},
               {L"relative/Velmora", L""},
               {L"", L""}};
  for (const auto& c : cases) {
    window->FindControl(L"install_file_path_edit")->SetText(c.typed);
    // Each picker is cancelled, so the edit keeps what the case typed and no answer is left over
    // for the next one.
    host().AddFolderAnswer(std::nullopt);
    ASSERT_TRUE(driver.Click(L"browser_btn"));
    // An assertion rather than an expectation, because back() on an empty list is undefined.
    ASSERT_FALSE(host().PickerStartFolders().empty());
    EXPECT_EQ(host().PickerStartFolders().back(), c.start) << platform::ToUtf8(c.typed);
  }
}

// Install with a failing precondition: the message box of `kind` opens, the page
// stays, and the worker is not started.
struct PreconditionCase {
  const char* name;
  // Runs after the window is open and before the click on install. It gets both the fixture and
  // the window, so a case can change either the machine or what stands in the edit.
  std::function<void(WindowFixture&, InstallUIMainWnd&)> arrange;
  EnumMsgType kind;
};

class Preconditions : public WindowFixture, public testing::WithParamInterface<PreconditionCase> {};

// Sets the whole text at once without going through the keyboard, so a test can enter any path,
// including one with a double quote.
void TypePath(InstallUIMainWnd& window, const std::wstring& path) {
  window.FindControl(L"install_file_path_edit")->SetText(path);
}

TEST_P(Preconditions, FailedCheckShowsItsKind) {
  MainWindowServices services = Services();
  services.startInstallWorker = [this](InstallUIMainWnd&) { ++workerStarts_; };
  auto window = Open(std::move(services));
  window->configure().loadFromLayout(*window);
  GetParam().arrange(*this, *window);
  // Stays -1 if no box opens. An ASSERT inside the callback leaves just the callback, so the
  // comparison after the click is what also catches a box that never came.
  int shownKind = -1;
  std::wstring describe;
  std::wstring dialogMessage;
  // The callback must be registered before the click. The box runs its own loop inside the click
  // and returns only when answered, so code placed after the click would come too late to press
  // its button.
  WhenIdle([&] {
    MessageBoxWnd* box = OpenBox();
    ASSERT_NE(box, nullptr);
    shownKind = box->kind();
    describe = box->FindControl(L"msg_describe")->GetText();
    dialogMessage = box->native()->GetDialogMessage();
    EXPECT_TRUE(WindowDriver(*box).Click(L"btn_yes"));
  });
  ASSERT_TRUE(WindowDriver(*window).Click(L"install_btn"));
  host().RunUntilIdle();
  EXPECT_EQ(shownKind, GetParam().kind);
  EXPECT_FALSE(describe.empty());
  // The description may carry markup, so the native dialog message is compared with its plain
  // text, not with the raw string.
  EXPECT_EQ(dialogMessage, ui::ParseMarkup(describe).PlainText()) << "what a screen reader says";
  EXPECT_EQ(TabPage(*window, L"main_tablayout"), 0);
  EXPECT_EQ(workerStarts_, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Preconditions,
    testing::Values(
        PreconditionCase{"ProductRunning",
                         [](WindowFixture& f, InstallUIMainWnd&) {
                           // The product is second in the list, so the check has to look past a
                           // first process that does not match.
                           f.processes_->running = {L"init", L"VelmoraScreenRecorder.exe"};
                         },
                         MsgAppExist},
        PreconditionCase{
            "DoubleQuoteInFolder",
            [](WindowFixture& f, InstallUIMainWnd& w) { TypePath(w, f.Path("opt/a\"b")); },
            MsgPathError},
        PreconditionCase{"RelativeFolder",
                         [](WindowFixture&, InstallUIMainWnd& w) { TypePath(w, L"apps/Velmora"); },
                         MsgPathError},
        PreconditionCase{"FolderUnderAFile",
                         [](WindowFixture& f, InstallUIMainWnd& w) {
                           // The temporary stream creates an empty file and closes it at the end
                           // of the statement. A folder below a regular file cannot be created, so
                           // the path is well formed and still refused.
                           std::ofstream(platform::ToNativePath(f.Path("file")));
                           TypePath(w, f.Path("file/Velmora"));
                         },
                         MsgPathError}),
    [](const testing::TestParamInfo<PreconditionCase>& info) { return info.param.name; });

// The parent is checked as well as the folder. The start-up default also lies below opt, so this
// shows too that merely offering opt/Velmora creates nothing.
TEST_F(MainWindow, RefusedFolderIsNotCreated) {
  auto window = Open();
  std::wstring folder = Path("opt/a\"b");
  TypePath(*window, folder);
  WhenIdle([&] { WindowDriver(*OpenBox()).Click(L"btn_yes"); });
  WindowDriver(*window).Click(L"install_btn");
  EXPECT_FALSE(env().files().Exists(folder));
  EXPECT_FALSE(env().files().Exists(Path("opt")));
}

// The free space of the install folder's file system: more than 300 MiB is needed,
// and an answer that cannot be read refuses as too little does. A refusal shows
// kind 11 and creates nothing.
struct SpaceCase {
  const char* name;
  int64_t freeBytes;  // -1: cannot be read
  bool accepted;
};

class FreeSpace : public WindowFixture, public testing::WithParamInterface<SpaceCase> {};

// 300 MiB is 300 * 1024 * 1024 = 314572800 bytes. Exactly that many are refused and 314572801 are
// accepted, so the comparison must be strictly greater.
TEST_P(FreeSpace, MoreThan300MiBAreNeeded) {
  MainWindowServices services = Services();
  services.startInstallWorker = [this](InstallUIMainWnd&) { ++workerStarts_; };
  auto window = Open(std::move(services));
  TypePath(*window, Path("apps"));
  files_->SetFreeBytes(GetParam().freeBytes);
  int shownKind = -1;
  // The answer is prepared only for the refused cases. In the accepted case no box is expected,
  // and shownKind has to remain -1.
  if (!GetParam().accepted) {
    WhenIdle([&] {
      MessageBoxWnd* box = OpenBox();
      ASSERT_NE(box, nullptr);
      shownKind = box->kind();
      EXPECT_TRUE(WindowDriver(*box).Click(L"btn_yes"));
    });
  }
  ASSERT_TRUE(WindowDriver(*window).Click(L"install_btn"));
  host().RunUntilIdle();
  // The typed folder "apps" lacks the brand word, so the product name is added to it. The space
  // must be asked for this final folder and not just for the typed one.
  std::wstring folder = Path("apps/Velmora Screen Recorder");
  std::vector<std::wstring> asked = files_->asked();
  EXPECT_NE(std::find(asked.begin(), asked.end(), folder), asked.end())
      << "the space is asked for the install folder";
  EXPECT_EQ(shownKind, GetParam().accepted ? -1 : MsgNoEnoughSpace);
  EXPECT_EQ(workerStarts_, GetParam().accepted ? 1 : 0);
  // Folder and page change together with the worker's start: on success the folder exists and the
  // main page is 1, on a refusal neither has happened.
  EXPECT_EQ(env().files().IsDirectory(folder), GetParam().accepted);
  EXPECT_EQ(TabPage(*window, L"main_tablayout"), GetParam().accepted ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, FreeSpace,
                         testing::Values(SpaceCase{"Unreadable", -1, false},
                                         SpaceCase{"Exactly300MiB", 314572800, false},
                                         SpaceCase{"OneByteMore", 314572801, true}),
                         [](const testing::TestParamInfo<SpaceCase>& info) {
                           return info.param.name;
                         });

// A pasted folder longer than a file name is taken whole, and installing uses all
// of it; a paste past any folder the installer can take is refused whole.
TEST_F(MainWindow, APastedLongPathIsNeitherCutNorReplacedByAPart) {
  auto window = Open();
  auto* edit = dynamic_cast<ui::Edit*>(window->FindControl(L"install_file_path_edit"));
  ASSERT_NE(edit, nullptr);
  std::wstring path = Path("apps");
  while (path.size() < 300) path += L"/" + std::wstring(60, L'p');
  // The loop adds 61 characters a turn until there are at least 300, then the cut makes it exactly
  // 300. The added parts have at most 60 characters, so no single name is too long although the
  // whole path is.
  path.resize(300);
  path.back() = L'p';  // never a trailing separator
  // Selects everything and replaces it in one step, as a paste over a full selection does. The
  // limit is thus tested on the new text alone and not on old and new together.
  auto paste = [edit](const std::wstring& text) {
    edit->SetSelection(0, static_cast<int>(edit->GetText().size()));
    edit->ReplaceSelection(text);
  };
  paste(path);
  EXPECT_EQ(edit->GetText(), path);
  WindowDriver(*window).Click(L"install_btn");
  std::wstring product;
  // The product name is read from the window's own label, so the expected folder is the complete
  // pasted path followed by that name. A cut path would create a different folder.
  ASSERT_TRUE(window->labelText(L"Software_name", &product));
  EXPECT_TRUE(env().files().IsDirectory(path + L"/" + product));

  // The filler alone is as long as the edit's maximum, so with the path before it the paste is
  // certainly over. The old text must survive even though it was selected for replacement.
  paste(path + L"/" + std::wstring(edit->GetMaxChar(), L'q'));
  EXPECT_EQ(edit->GetText(), path);
}

// These services bring no worker. The folder exists afterwards all the same, so the checks and its
// creation come before the missing worker is noticed, while the page changes only after that.
TEST_F(MainWindow, InstallWithoutWorkerSaysSoAndStays) {
  auto window = Open();
  TypePath(*window, Path("apps"));
  WindowDriver(*window).Click(L"install_btn");
  ASSERT_EQ(host().SystemMessages().size(), 1u);
  EXPECT_EQ(TabPage(*window, L"main_tablayout"), 0);
  EXPECT_TRUE(env().files().IsDirectory(Path("apps/Velmora Screen Recorder")));
}

TEST_F(MainWindow, InstallStartsTheWorkerOnTheRunningPage) {
  MainWindowServices services = Services();
  std::wstring folderSeen;
  // Reads the folder from inside the worker's start, which proves that the final name is settled
  // before the worker can use it.
  services.startInstallWorker = [&](InstallUIMainWnd& w) {
    ++workerStarts_;
    folderSeen = w.installFolder();
  };
  auto window = Open(std::move(services));
  events_.clear();
  std::wstring folder = Path("apps\\Velmora Screen Recorder");
  TypePath(*window, folder);
  // Windows keeps this value as pairs of source and target, and an empty target means "delete at
  // the next restart". One file is pending in the plain folder and one in the folder ending in "
  // 1", so both names are passed over and " 2" is chosen.
  env().registry().WriteMultiString(platform::Hive::kLocalMachine,
                                    L"SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                                    L"PendingFileRenameOperations",
                                    {L"\\??\\" + Path("apps/Velmora Screen Recorder/old.dll"), L"",
                                     L"\\??\\" + Path("apps/Velmora Screen Recorder 1/x"), L""});
  WindowDriver(*window).Click(L"install_btn");
  EXPECT_EQ(workerStarts_, 1);
  EXPECT_EQ(folderSeen, Path("apps/Velmora Screen Recorder 2")) << "typed '\\' is a separator";
  EXPECT_EQ(TabPage(*window, L"main_tablayout"), 1);
  EXPECT_EQ(TabPage(*window, L"page_layout"), 1);
  EXPECT_EQ(ClientSize(*window).cy, 360);
  // Reported once although two folder names had to be skipped.
  EXPECT_EQ(Count(events_.actions(), "ProcessNeedRestartSign"), 1);
  EXPECT_EQ(Count(events_.actions(), "SetPath"), 1);
  EXPECT_NE(Text(*window, L"install_label").find(L"0%"), std::wstring::npos);
}

// The companion service of software ids 6 and 105 is stopped on the running page
// before the worker starts; a service that never stops holds the window only up to
// the limit, and the installation goes on in every case.
struct CompanionCase {
  const char* name;
  int32_t softwareId;
  // One state is used up per status query and the last one repeats, so a lone kRunning describes a
  // service that never stops.
  std::vector<platform::ServiceState> states;  // empty: no such service
  bool refuseStop;
  // The exact calls in order, including the first status query and the stop request.
  std::vector<std::wstring> calls;
  uint32_t sleptMs;
};

class CompanionService : public WindowFixture, public testing::WithParamInterface<CompanionCase> {};

using enum platform::ServiceState;
// The wait hint given to the scripted services. The code sleeps this long before each poll, so the
// expected sleep of a case is the number of polls times 250 ms.
constexpr uint32_t kHint = 250;
const std::wstring kAdService = L"HalvestromWinAdService";

// The call list of a service found running: one status query, one stop request, then `polls`
// further queries. With 0 polls just the first two remain, as after a refused stop.
std::vector<std::wstring> Polled(const std::wstring& service, size_t polls) {
  std::vector<std::wstring> calls = {L"status " + service, L"stop " + service};
  calls.insert(calls.end(), polls, L"status " + service);
  return calls;
}

TEST_P(CompanionService, StoppedAndPolledWithinTheLimit) {
  const CompanionCase& c = GetParam();
  // Both services get the same script whatever the software id is, so a wrong choice of service
  // shows up in the recorded calls instead of passing as "not found".
  for (const wchar_t* service : {L"HalvestromWinAdService", L"HalvestromDataRecoveryService"}) {
    if (!c.states.empty()) serviceControl_->Script(service, c.states, kHint);
  }
  if (c.refuseStop) serviceControl_->RefuseStops();
  MainWindowServices services = Services();
  size_t callsAtWorkerStart = 0;
  services.startInstallWorker = [&](InstallUIMainWnd&) {
    ++workerStarts_;
    // Remembers how many calls had been made when the worker started. If this equals the full
    // list, no status query or stop request came after it.
    callsAtWorkerStart = serviceControl_->calls().size();
  };
  auto window = Open(std::move(services));
  int pageAtStop = -1;
  // Can be set only after Open because it reads the window's page. pageAtStop stays -1 when no
  // stop is requested, which the last check relies on.
  serviceControl_->OnStopRequest([&] { pageAtStop = TabPage(*window, L"main_tablayout"); });
  {
    // The settings are shared under this mutex. The block limits the lock to the write, so it is
    // released again before the click starts the installation.
    platform::RecursiveMutexLock lock(&window->configure().mutex);
    window->configure().Software_id = c.softwareId;
  }
  TypePath(*window, Path("apps"));
  uint32_t before = clock_->TickCount();
  WindowDriver(*window).Click(L"install_btn");
  EXPECT_EQ(serviceControl_->calls(), c.calls);
  EXPECT_EQ(clock_->TickCount() - before, c.sleptMs);
  EXPECT_EQ(workerStarts_, 1);
  EXPECT_EQ(callsAtWorkerStart, c.calls.size()) << "the service is stopped before the worker";
  bool stopAsked = std::any_of(c.calls.begin(), c.calls.end(),
                               [](const std::wstring& call) { return call.starts_with(L"stop "); });
  EXPECT_EQ(pageAtStop, stopAsked ? 1 : -1) << "the running page is shown first";
  EXPECT_EQ(ClientSize(*window).cy, 360);
}

// Id6StopsAfterPolls reads kRunning, requests the stop, then reads kStopping, kStopping and
// kStopped: three polls, 750 ms. An unreadable state ends the polling like a stopped one. For
// NeverStopsIsBounded the poll count is limit / 250, which fits the expected sleep as long as the
// limit is a multiple of 250.
INSTANTIATE_TEST_SUITE_P(
    Table, CompanionService,
    testing::Values(
        CompanionCase{"Id6StopsAfterPolls",
                      6,
                      {kRunning, kStopping, kStopping, kStopped},
                      false,
                      Polled(kAdService, 3),
                      3 * kHint},
        CompanionCase{"Id105",
                      105,
                      {kRunning, kStopped},
                      false,
                      Polled(L"HalvestromDataRecoveryService", 1),
                      kHint},
        CompanionCase{"OtherIdHasNone", 7, {kRunning}, false, {}, 0},
        CompanionCase{"NotFound", 6, {}, false, {L"status " + kAdService}, 0},
        CompanionCase{"AlreadyStopped", 6, {kStopped}, false, {L"status " + kAdService}, 0},
        CompanionCase{"UnreadableMidway",
                      6,
                      {kRunning, kStopping, kUnreadable},
                      false,
                      Polled(kAdService, 2),
                      2 * kHint},
        CompanionCase{"NeverStopsIsBounded",
                      6,
                      {kRunning},
                      false,
                      Polled(kAdService, companion_service::kCompanionStopLimitMs / kHint),
                      companion_service::kCompanionStopLimitMs},
        CompanionCase{"RefusedStopIsNotPolled", 6, {kRunning}, true, Polled(kAdService, 0), 0}),
    [](const testing::TestParamInfo<CompanionCase>& info) { return info.param.name; });

TEST_F(MainWindow, LanguageSwitchChangesTextsLicenceAndHeightWithOneReport) {
  auto window = Open();
  events_.clear();
  // Taken before the switch from the control that holds the Japanese licence; after the switch the
  // visible licence control must show the same text.
  std::wstring licence = Text(*window, L"license_japanese");
  ASSERT_TRUE(WindowDriver(*window).Click(L"install_setting"));
  host().RunUntilIdle();
  // Cleared a second time so that opening the settings panel cannot add to the list. The final
  // comparison then allows exactly one report for the switch.
  events_.clear();
  ASSERT_TRUE(WindowDriver(*window).ChooseComboItem(L"language_combox", 1));
  host().RunUntilIdle();
  EXPECT_EQ(window->languageIndex(), 1);
  EXPECT_NE(Text(*window, L"install_btn"), L"Install");
  EXPECT_EQ(Text(*window, L"license_text"), licence);
  EXPECT_EQ(window->FindControl(L"license_text_layout")->GetFixedHeight(), 1320 + 170);
  EXPECT_EQ(window->GetPaintManager().fonts().language(), "ja");
  EXPECT_TRUE(window->FindControl(L"license_link")->IsVisible());
  EXPECT_EQ(
      events_.events(),
      (std::vector<Event>{{"DownloaderInfo00", "LanguageSetting", "ChangeLanguageToJapanese"}}));
}

TEST_F(MainWindow, ArabicMirrorsTheWindowAndOtherLanguagesDoNot) {
  MainWindowServices services = Services();
  services.startInstallWorker = [](InstallUIMainWnd&) {};
  auto window = Open(std::move(services));
  ASSERT_TRUE(WindowDriver(*window).Click(L"install_setting"));
  host().RunUntilIdle();
  // Renders before reading, because positions are up to date only after a layout pass. 325 is half
  // of the window's width of 650, so comparing with it tells which side a control is on.
  auto left = [&](const wchar_t* name) {
    window->GetPaintManager().Render();
    return window->FindControl(name)->GetPos().left;
  };
  EXPECT_GT(left(L"closebtn"), 325) << "the corner button at the right";
  ASSERT_TRUE(WindowDriver(*window).ChooseComboItem(L"language_combox", 8));
  host().RunUntilIdle();
  ASSERT_EQ(window->GetPaintManager().fonts().language(), "ar");
  EXPECT_TRUE(window->GetPaintManager().IsRightToLeft());
  EXPECT_LT(left(L"closebtn"), 325) << "the corner button at the left";
  EXPECT_GT(left(L"agree_improvement_checkbox"), 325) << "check boxes start at the right";
  ASSERT_TRUE(WindowDriver(*window).ChooseComboItem(L"language_combox", 1));
  host().RunUntilIdle();
  EXPECT_FALSE(window->GetPaintManager().IsRightToLeft());
  EXPECT_GT(left(L"closebtn"), 325);

  // Goes back to Arabic after the mirroring was undone, then starts the installation, to check a
  // page that was not showing when the language was chosen.
  ASSERT_TRUE(WindowDriver(*window).ChooseComboItem(L"language_combox", 8));
  window->FindControl(L"install_file_path_edit")->SetText(Path("apps"));
  ASSERT_TRUE(WindowDriver(*window).Click(L"install_btn"));
  host().RunUntilIdle();
  ASSERT_EQ(TabPage(*window, L"main_tablayout"), 1);
  EXPECT_LT(left(L"install_minbtn"), left(L"install_label")) << "the running page mirrored too";
}

TEST_F(MainWindow, StartLanguageFollowsTheUserLocale) {
  // The language id fixes both the language index and the country. 0x0415 has no known country and
  // is reported by its decimal number, 1045. 0x0439 has a known country but no language of its own
  // here, so it starts with index 0.
  struct {
    uint16_t langId;
    int index;
    std::string country;
  } cases[] = {{0x0C07, 4, "Austria"},
               {0x0415, 0, "Unknown--1045"},
               {0x0439, 0, "India"},
               {0x0411, 1, "Japan"}};
  for (const auto& c : cases) {
    // Must be set before Open, since the locale is read during start-up.
    os_->languageId = c.langId;
    events_.clear();
    auto window = Open();
    EXPECT_EQ(window->languageIndex(), c.index) << c.country;
    auto events = events_.events();
    auto country = std::find_if(events.begin(), events.end(),
                                [](const Event& e) { return e.action == "Country"; });
    ASSERT_NE(country, events.end());
    EXPECT_EQ(country->label, c.country);
    EXPECT_EQ(Count(events_.actions(), "LanguageSetting"), c.index == 0 ? 1 : 2)
        << "a start in another language applies it twice";
  }
}

TEST_F(MainWindow, CloseInReadyAsksAndNoReturns) {
  auto window = Open();
  events_.clear();
  int kind = -1;
  // The answer to the question is registered before the close click, for the same reason as with
  // the install checks: the box holds the click until it is answered.
  WhenIdle([&] {
    kind = OpenBox()->kind();
    WindowDriver(*OpenBox()).Click(L"btn_no");
  });
  WindowDriver(*window).Click(L"closebtn");
  host().RunUntilIdle();
  EXPECT_EQ(kind, MsgCancel);
  EXPECT_FALSE(toolkit_->QuitRequested());
  // The fixture counts requests to end the process instead of carrying them out. "No" must lead
  // neither to that nor to a quit of the loop.
  EXPECT_EQ(endedProcess_, 0);
  EXPECT_EQ(events_.actions(), std::vector<std::string>{"CloseDownloadWindow"});
}

TEST_F(MainWindow, CloseInReadyYesEndsTheProcess) {
  auto window = Open();
  events_.clear();
  WhenIdle([&] { WindowDriver(*OpenBox()).Click(L"btn_yes"); });
  WindowDriver(*window).Click(L"closebtn");
  // A confirmed close ends the process directly, unlike the finished state below, which leaves
  // through the loop's quit request.
  EXPECT_EQ(endedProcess_, 1);
  EXPECT_EQ(events_.events().back(), (Event{"CrashRate", "Close", "", true}));
}

TEST_F(MainWindow, CloseWhenFinishedQuitsWithoutAsking) {
  auto window = Open();
  window->SetClosePromptKind(MsgFinish);
  events_.clear();
  WindowDriver(*window).Click(L"closebtn");
  host().RunUntilIdle();
  EXPECT_TRUE(toolkit_->QuitRequested());
  EXPECT_FALSE(window->native()->IsShown());
  EXPECT_EQ(events_.events(),
            (std::vector<Event>{{"CrashRate", "Close", "", true},
                                {"DownloaderInfo", "CloseInstallCompleteWindow", ""}}));
}

// The close kind is still MsgCancel here, yet no answer to a box is prepared: a close that comes
// from the system must not ask. It also lacks the second report that the close button sends in the
// finished state.
TEST_F(MainWindow, SystemCloseReportsAtOnceAndQuits) {
  auto window = Open();
  events_.clear();
  window->OnSystemClose();
  host().RunUntilIdle();
  EXPECT_EQ(events_.events(), (std::vector<Event>{{"CrashRate", "Close", "", true}}));
  EXPECT_TRUE(toolkit_->QuitRequested());
}

// A window whose handling of one message fails.
class FailingWnd : public OwnedMainWnd {
 public:
  using OwnedMainWnd::OwnedMainWnd;
  static constexpr uint32_t kFailingMessage = ui::kWmUser + 50;
  // Throws before the base class sees the message; everything else is passed on, so the window
  // otherwise behaves like the normal one.
  int64_t HandleMessage(uint32_t msg, int64_t wParam, int64_t lParam) override {
    if (msg == kFailingMessage) throw std::runtime_error("no such thing");
    return OwnedMainWnd::HandleMessage(msg, wParam, lParam);
  }
};

TEST_F(MainWindow, AFailingHandlerIsLoggedAndTheLoopGoesOn) {
  testing_support::LogCapture log;
  auto window = OpenAs<FailingWnd>(Services());
  window->PostMessage(FailingWnd::kFailingMessage);
  // Posted after the failing message, so it can be handled only if the loop survived the
  // exception. The minimised state is the visible proof.
  window->PostMessage(ui::kWmSysCommand, ui::kScMinimize);
  host().RunUntilIdle();

  EXPECT_TRUE(log.Has(" [Error]: handling a posted message failed: no such thing"));
  EXPECT_TRUE(window->native()->IsMinimized()) << "the next message was handled";
  EXPECT_FALSE(toolkit_->QuitRequested());
}

TEST_F(MainWindow, EscapeDoesNothing) {
  auto window = Open();
  events_.clear();
  WindowDriver(*window).PressKey(ui::kVkEscape);
  host().RunUntilIdle();
  EXPECT_TRUE(window->IsWindow());
  EXPECT_TRUE(window->native()->IsShown());
  EXPECT_FALSE(toolkit_->QuitRequested());
  EXPECT_TRUE(events_.events().empty());
}

TEST_F(MainWindow, ProgressFloodQueuesOneUpdateAndShowsTheLatest) {
  auto window = Open();
  // The thread is joined before the loop runs, so all 200000 reports arrive while nothing is being
  // handled. That is the worst case for a queue that would take one entry per report.
  std::thread flood([&] {
    for (int64_t i = 1; i <= 200000; ++i) window->ProgressReport(i, 200000);
  });
  flood.join();
  int tasks = 0;
  while (host().RunOne()) ++tasks;
  EXPECT_LE(tasks, 2) << "reports are coalesced, not queued one by one";
  auto* bar = dynamic_cast<ui::Progress*>(window->FindControl(L"install_progress"));
  // The reports fill the bar only up to 80: 200000 of 200000 gives 80, and the next test's 50000
  // of 100000 gives 40.
  EXPECT_EQ(bar->GetValue(), 80);
  EXPECT_NE(Text(*window, L"install_label").find(L"80%"), std::wstring::npos);
}

TEST_F(MainWindow, ProgressFromAThreadWhileTheLoopRuns) {
  auto window = Open();
  testing_support::BoundedThread flood("the progress reports", [&] {
    for (int64_t i = 1; i <= 50000; ++i) window->ProgressReport(i, 100000);
  });
  // Runs the loop while waiting, so reports and updates overlap. The extra run afterwards handles
  // an update posted between the last pass and the thread's end.
  flood.Join([&] { host().RunUntilIdle(); });
  host().RunUntilIdle();
  auto* bar = dynamic_cast<ui::Progress*>(window->FindControl(L"install_progress"));
  EXPECT_EQ(bar->GetValue(), 40);
}

TEST_F(MainWindow, MessageBoxFromAWorkerThreadRunsOnTheMainThread) {
  auto window = Open();
  // Atomic because the worker writes it and the main thread reads it.
  std::atomic<int> result{-1};
  std::thread::id boxThread;
  WhenIdle([&] {
    if (MessageBoxWnd* box = OpenBox()) {
      boxThread = std::this_thread::get_id();
      WindowDriver(*box).Click(L"btn_no");
    }
  });
  testing_support::BoundedThread worker("the message box",
                                        [&] { result = window->ShowMessageBox(MsgUrlFail); });
  // A plain join would block for good: the worker waits in ShowMessageBox for an answer, and that
  // answer can come only from the main thread's loop.
  worker.Join([&] { host().RunUntilIdle(); });
  host().RunUntilIdle();
  EXPECT_EQ(result, 2);
  EXPECT_EQ(boxThread, std::this_thread::get_id());
  EXPECT_TRUE(toolkit_->QuitRequested()) << "the network kinds quit on their no button";
}

struct BoxCase {
  EnumMsgType kind;
  const char* button;
  int result;
  bool noVisible;
  bool deletesDownload;
};

TEST_F(MainWindow, MessageBoxKindsAndButtons) {
  // The result depends on the kind as well as on the button: "no" gives 1 for MsgInstallTimeout,
  // whereas it gave 2 for MsgUrlFail in the test above. The corner button gives 2 in both rows
  // that use it.
  const BoxCase cases[] = {{MsgAppExist, "btn_yes", 1, true, false},
                           {MsgNoEnoughSpace, "btn_yes", 1, false, false},
                           {MsgPathError, "closebtn", 2, false, false},
                           {MsgInstallTimeout, "btn_no", 1, true, true},
                           {MsgMd5Fail, "closebtn", 2, true, true}};
  auto window = Open();
  for (const BoxCase& c : cases) {
    // The download and its .xml companion are written anew for each case, since some answers
    // delete them.
    std::wstring file = window->DownloadFolder() + L"/" + window->DownloadFileName();
    std::filesystem::create_directories(platform::ToNativePath(window->DownloadFolder()));
    std::ofstream(platform::ToNativePath(file)) << "x";
    std::ofstream(platform::ToNativePath(file + L".xml")) << "x";
    bool noVisible = false;
    std::wstring yesText;
    WhenIdle([&] {
      MessageBoxWnd* box = OpenBox();
      noVisible = box->FindControl(L"btn_no")->IsVisible();
      yesText = box->FindControl(L"btn_yes")->GetText();
      WindowDriver(*box).Click(platform::FromUtf8(c.button));
    });
    EXPECT_EQ(window->ShowMessageBox(c.kind), c.result) << c.kind;
    // Work posted by the answer has to finish before the files are looked for.
    host().RunUntilIdle();
    EXPECT_EQ(noVisible, c.noVisible) << c.kind;
    EXPECT_FALSE(yesText.empty()) << c.kind;
    EXPECT_EQ(!env().files().Exists(file) && !env().files().Exists(file + L".xml"),
              c.deletesDownload)
        << c.kind;
  }
}

struct BoxKeyCase {
  EnumMsgType kind;
  const wchar_t* focused;  // the answer that keeps the user's work
  int result;
};

// Escape leaves the box open; Return presses the button it opened with the focus on.
TEST_F(MainWindow, MessageBoxOpensWithTheFocusOnTheSafeAnswerThatReturnPresses) {
  // For cancelling and replacing the safe answer is "no"; for the timeouts, the network failure
  // and the lack of space it is "yes".
  const BoxKeyCase cases[] = {
      {MsgCancel, L"btn_no", ui::kIdCancel},       {MsgReplace, L"btn_no", ui::kIdCancel},
      {MsgInstallTimeout, L"btn_yes", ui::kIdOk},  {MsgInternetFail, L"btn_yes", ui::kIdOk},
      {MsgInternetTimeout, L"btn_yes", ui::kIdOk}, {MsgNoEnoughSpace, L"btn_yes", ui::kIdOk}};
  auto window = Open();
  for (const BoxKeyCase& c : cases) {
    std::wstring focused;
    bool openAfterEscape = false;
    WhenIdle([&] {
      MessageBoxWnd* box = OpenBox();
      // The focus is read before any key is sent, so it is the one the box opened with. Escape
      // comes before Return because Return closes the box.
      ui::Control* focus = box->GetPaintManager().GetFocus();
      focused = focus ? focus->GetName() : L"";
      WindowDriver driver(*box);
      driver.PressKey(ui::kVkEscape);
      openAfterEscape = box->IsWindow();
      driver.PressKey(ui::kVkReturn);
    });
    EXPECT_EQ(window->ShowMessageBox(c.kind), c.result) << c.kind;
    EXPECT_EQ(focused, c.focused) << c.kind;
    EXPECT_TRUE(openAfterEscape) << c.kind;
    host().RunUntilIdle();
  }
}

TEST_F(MainWindow, MessageBoxRestoresAMinimisedOwner) {
  auto window = Open();
  // Sent and not posted, so the window is already minimised when the box is requested.
  window->SendMessage(ui::kWmSysCommand, ui::kScMinimize);
  // Starts as true so that the test fails if the callback never runs.
  bool minimisedWhileOpen = true;
  WhenIdle([&] {
    minimisedWhileOpen = window->native()->IsMinimized();
    WindowDriver(*OpenBox()).Click(L"btn_yes");
  });
  window->ShowMessageBox(MsgNoEnoughSpace);
  EXPECT_FALSE(minimisedWhileOpen);
}

// Install with a worker, then fail as the worker does: main page 0 and the failure
// page asked for from the worker's thread.
void ReachFailurePage(WindowFixture& f, InstallUIMainWnd& window) {
  TypePath(window, f.Path("apps"));
  // Needs a window opened with a worker, since otherwise the running page is never reached. A
  // failed ASSERT leaves this helper alone; the calling test goes on.
  ASSERT_TRUE(WindowDriver(window).Click(L"install_btn"));
  // The join returns although the loop is not running, so ShowFailurePage must not wait for the
  // main thread. The page appears in the RunUntilIdle at the end.
  std::thread([&] { window.ShowFailurePage(); }).join();
  dynamic_cast<ui::TabLayout*>(window.FindControl(L"main_tablayout"))->SelectItem(0);
  f.host().RunUntilIdle();
}

TEST_F(MainWindow, AdviceLinkOpensOnlyWebAddresses) {
  MainWindowServices services = Services();
  services.startInstallWorker = [](InstallUIMainWnd&) {};
  auto window = Open(std::move(services));
  struct {
    std::wstring link;
    bool opened;
  } cases[] = {{L"https://127.0.0.1/setup.exe", true},
               {L"HTTP://127.0.0.1/setup.exe", true},
               {L"file:///etc/passwd", false},
               {L"javascript:alert(1)", false}};
  ReachFailurePage(*this, *window);
  for (const auto& c : cases) {
    processes_->opened.clear();
    window->SetAdviceLink(c.link);
    ASSERT_TRUE(WindowDriver(*window).ClickLink(L"text_fail_advice", 0));
    EXPECT_EQ(processes_->opened.size(), c.opened ? 1u : 0u) << platform::ToUtf8(c.link);
  }
}

TEST_F(MainWindow, FailurePageFromAnotherThreadThenTryAgain) {
  MainWindowServices services = Services();
  services.startInstallWorker = [this](InstallUIMainWnd&) { ++workerStarts_; };
  auto window = Open(std::move(services));
  ReachFailurePage(*this, *window);
  EXPECT_TRUE(window->FindControl(L"text_fail_retry")->IsVisible());
  // The failure page reuses the start_app button under another text, so the same control that
  // would start the product now has to restart the installation.
  EXPECT_EQ(Text(*window, L"start_app"), L"Try again");
  events_.clear();
  ASSERT_TRUE(WindowDriver(*window).Click(L"start_app"));
  EXPECT_TRUE(window->retryFlag());
  EXPECT_EQ(workerStarts_, 2) << "the install, then the try again";
  auto events = events_.events();
  // Guards front(), which is undefined on an empty list. The try again must be the first report
  // after the clear, ahead of what the new worker start may add.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), (Event{"Download", "8-1.ClickTryAgain", "First"}));
}

}  // namespace
}  // namespace window_test
