#include "system/system_info.h"

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "support/test_env.h"

namespace FuntionImpl {
namespace {

using platform::Hive;

// Asked before the native key below; once this one opens, the native key is not consulted.
constexpr const wchar_t* kWowKey = L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const wchar_t* kNativeKey = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

class SystemInfoTest : public ::testing::Test {
 protected:
  platform::Env& env() { return test_.env(); }
  // An ASSERT inside a helper returns from the helper alone: a failed write marks the test as
  // failed, but the test body runs on.
  void Write(const wchar_t* key, const wchar_t* name, const std::wstring& value) {
    ASSERT_TRUE(writeRegistryString(env(), Hive::kLocalMachine, key, name, value));
  }

  // GoogleTest builds a new fixture object for each TEST_F, so this member is not shared between
  // tests.
  testing_support::TestEnv test_;
};

TEST_F(SystemInfoTest, OsNameIsTheDistributionName) {
  EXPECT_EQ(getOsName(env()), "Debian GNU/Linux 12 (bookworm)");
  test_.os().record.prettyName = "Ubuntu 24.04.1 LTS";
  EXPECT_EQ(getOsName(env()), "Ubuntu 24.04.1 LTS");
}

TEST_F(SystemInfoTest, Windows11NeedsABuildAbove21999) {
  // This test has written no build number yet, and that counts as not Windows 11.
  EXPECT_FALSE(isWindows11(env()));
  // 22000 is the first build above 21999, so it pins the limit from its upper side.
  Write(kNativeKey, L"CurrentBuild", L"22000");
  EXPECT_TRUE(isWindows11(env()));
  Write(kNativeKey, L"CurrentBuild", L"19045");
  EXPECT_FALSE(isWindows11(env()));
}

TEST_F(SystemInfoTest, Windows11FallsBackToBuildNumber) {
  // With CurrentBuildNumber alone written, the check has to fall back to it.
  Write(kNativeKey, L"CurrentBuildNumber", L"22621");
  EXPECT_TRUE(isWindows11(env()));
  // "CurrentBuild" wins when both are there.
  Write(kNativeKey, L"CurrentBuild", L"19045");
  EXPECT_FALSE(isWindows11(env()));
}

TEST_F(SystemInfoTest, Windows11AsksOnlyTheFirstKeyThatOpens) {
  Write(kNativeKey, L"CurrentBuild", L"22000");
  // The native key alone would give true. Creating the other key, even without a value in it,
  // turns the answer to false: a missing value in the first key that opens does not lead on to the
  // second.
  ASSERT_EQ(env().registry().CreateKey(Hive::kLocalMachine, kWowKey), platform::kRegOk);
  EXPECT_FALSE(isWindows11(env()));
  Write(kWowKey, L"CurrentBuild", L"22631");
  EXPECT_TRUE(isWindows11(env()));
}

TEST_F(SystemInfoTest, Wow64MeansA64BitMachine) {
  EXPECT_TRUE(isWow64(env()));
  test_.os().record.machine = "i686";
  EXPECT_FALSE(isWow64(env()));
  // An empty machine name counts as not 64-bit.
  test_.os().record.machine = "";
  EXPECT_FALSE(isWow64(env()));
}

TEST_F(SystemInfoTest, UiLanguageNameOfTheUserLanguage) {
  test_.os().languageId = 0x0c0a;
  EXPECT_EQ(getUiLanguageName(env()), "Spanish_Spain (International sort)");
  // An id without a name is written as hex on both sides of the underscore, so the result keeps
  // its language_country form.
  test_.os().languageId = 0x0c3b;
  EXPECT_EQ(getUiLanguageName(env()), "0x0c3b_0x0c3b");
}

TEST_F(SystemInfoTest, FileVersionOnlyForOurOwnExecutable) {
  std::wstring own = env().files().ExecutablePath();
  EXPECT_EQ(getFileVersion(env(), own), "");  // not there yet
  ASSERT_TRUE(env().files().WriteFileAtomic(own, "ELF"));
  // The suite links the product's facts as the installer does; the version is the product
  // folder's.
  const std::string expected = DL_PRODUCT_VERSION;
  EXPECT_EQ(getFileVersion(env(), own), expected);
  EXPECT_EQ(getFileVersion(env(), test_.RootPath("bin/../bin/velmora-downloader")), expected);

  std::wstring other = test_.RootPath("bin/other.exe");
  ASSERT_TRUE(env().files().WriteFileAtomic(other, "MZ"));
  EXPECT_EQ(getFileVersion(env(), other), "");
  EXPECT_EQ(getFileVersion(env(), L""), "");
}

TEST_F(SystemInfoTest, ScreenSizeComesFromTheDisplay) {
  int width = 0, height = 0;
  // The scale is the return value, the size comes back through the two references. 1.0 and 1.25
  // are exact in binary, so comparing doubles with EXPECT_EQ holds.
  EXPECT_EQ(getScreenSize(env(), width, height), 1.0);
  EXPECT_EQ(width, 1920);
  EXPECT_EQ(height, 1080);

  class ScaledDisplay : public platform::Display {
   public:
    platform::DisplayMode PrimaryMode() override { return {2560, 1440, 1.25}; }
  };
  // The environment takes ownership of the display. The swap comes after a first call, so the
  // second must ask the display anew.
  env().SetDisplay(std::make_unique<ScaledDisplay>());
  EXPECT_EQ(getScreenSize(env(), width, height), 1.25);
  EXPECT_EQ(width, 2560);
  EXPECT_EQ(height, 1440);
}

TEST_F(SystemInfoTest, RegistryStringsRoundTrip) {
  const wchar_t* key = L"SOFTWARE\\Halvestrom\\Downloader2.5.0";
  EXPECT_EQ(readRegistryString(env(), Hive::kLocalMachine, key, L"GA_PC"), L"");
  EXPECT_TRUE(writeRegistryString(env(), Hive::kLocalMachine, key, L"GA_PC", L"1"));
  EXPECT_EQ(readRegistryString(env(), Hive::kLocalMachine, key, L"GA_PC"), L"1");
  // Value names match without regard to case, as in the Windows registry, while the next line
  // shows that the hives stay apart.
  EXPECT_EQ(readRegistryString(env(), Hive::kLocalMachine, key, L"ga_pc"), L"1");
  EXPECT_EQ(readRegistryString(env(), Hive::kCurrentUser, key, L"GA_PC"), L"");
  EXPECT_EQ(readRegistryString(env(), Hive::kLocalMachine, key, L"Other"), L"");

  EXPECT_TRUE(writeRegistryString(env(), Hive::kCurrentUser, key, L"Name", L"Jörg 中文"));
  EXPECT_EQ(readRegistryString(env(), Hive::kCurrentUser, key, L"Name"), L"Jörg 中文");
}

TEST_F(SystemInfoTest, RegistryReadsFitA260ByteBuffer) {
  const wchar_t* key = L"SOFTWARE\\Test";
  // 260 bytes hold 130 two-byte units, one of them the closing zero, which leaves 129 characters.
  // A value of 130 reads as empty, not as a shortened text.
  std::wstring longest(129, L'a');
  Write(key, L"v", longest);
  EXPECT_EQ(readRegistryString(env(), Hive::kLocalMachine, key, L"v"), longest);
  Write(key, L"v", longest + L"a");
  EXPECT_EQ(readRegistryString(env(), Hive::kLocalMachine, key, L"v"), L"");
  // A character beyond U+FFFF takes two UTF-16 units.
  std::wstring astral(127, L'a');
  // 127 + 2 = 129 units still fit. One more "a" makes 130 and the read gives an empty string, so
  // the limit counts UTF-16 units, not wide characters.
  astral += L"😀";
  Write(key, L"v", astral);
  EXPECT_EQ(readRegistryString(env(), Hive::kLocalMachine, key, L"v"), astral);
  Write(key, L"v", L"a" + astral);
  EXPECT_EQ(readRegistryString(env(), Hive::kLocalMachine, key, L"v"), L"");
  // A multi-string value is no string.
  ASSERT_EQ(env().registry().WriteMultiString(Hive::kLocalMachine, key, L"m", {L"x", L"y"}),
            platform::kRegOk);
  EXPECT_EQ(readRegistryString(env(), Hive::kLocalMachine, key, L"m"), L"");
}

TEST_F(SystemInfoTest, LocalConfigFileBesideTheExecutable) {
  EXPECT_FALSE(hasLocalConfigFile(env()));
  std::wstring marker = test_.RootPath("bin/qx_downloader.cfg");
  // An empty file is enough: the check looks at existence, not content.
  ASSERT_TRUE(env().files().WriteFileAtomic(marker, ""));
  EXPECT_TRUE(hasLocalConfigFile(env()));
  ASSERT_TRUE(env().files().Remove(marker));
  // A folder of that name counts as well. The file is removed first because both cannot hold the
  // same name.
  ASSERT_TRUE(env().files().CreateDirectories(marker));
  EXPECT_TRUE(hasLocalConfigFile(env()));
}

}  // namespace
}  // namespace FuntionImpl
