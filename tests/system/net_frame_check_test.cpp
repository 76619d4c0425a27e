/*
 * Checks the path from a NetFrameCheck.db file to the decision whether the .NET check is shown.
 * ParseNeedNetVersion takes the needed version out of the file's text, getLocalNetVersion reads
 * the installed one from the registry, IsNetVersionOlder compares two versions, and
 * WillShowNetFrameCheck gives the combined answer. The parser tests pass text directly and pin its
 * line, decoding and window limits; the fixture tests go through a test file system and registry.
 */
#include "system/net_frame_check.h"

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "support/test_env.h"

namespace FuntionImpl {
namespace {

constexpr const wchar_t* kNetKey = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Client";

// The result keeps the line's own end: CR LF becomes one "\n", and a last line without an end
// gives none. Of two equal keys the first counts, so 4.7.2 wins over 9.
TEST(ParseNeedNetVersion, ReadsTheSettingsKeyAsTextLines) {
  const std::pair<std::string, std::wstring> cases[] = {
      {"[Settings]\nNetFrameworkVersion=4.8\n[Text]\n", L"4.8\n"},
      {"[Settings]\r\nNetFrameworkVersion=4.8\r\n", L"4.8\n"},
      {"\xEF\xBB\xBF[Settings]\nNetFrameworkVersion=4.6.2", L"4.6.2"},
      {"; comment\n\n[Settings]\nOther=1\nNetFrameworkVersion=4.7.2\nNetFrameworkVersion=9\n",
       L"4.7.2\n"},
      // Blanks around "=" make another key.
      {"[Settings]\nNetFrameworkVersion = 4.8\n", L""},
      {"[Settings]\nnetframeworkversion=4.8\n", L""},
      // Outside the section, after "[Text]", or without a key: not read.
      {"NetFrameworkVersion=4.8\n", L""},
      {"[Settings]\n[Text]\nNetFrameworkVersion=4.8\n", L""},
      {"[Settings]\n=NetFrameworkVersion=4.8\n", L""},
      // The first "=" splits; the rest is the value.
      {"[Settings]\nNetFrameworkVersion==4.8\n", L"=4.8\n"},
      {"[Settings]\nNetFrameworkVersion=\n", L"\n"},
      // A section header may carry other text on its line.
      {"  [Settings] ; main\nNetFrameworkVersion=4.8", L"4.8"},
      {"", L""},
      {"\xEF\xBB\xBF", L""},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(ParseNeedNetVersion(text), expected) << text;
  }
}

TEST(ParseNeedNetVersion, ReadsInvalidUtf8AsReplacementCharacters) {
  // \xC3 starts a two-byte character but "(" cannot continue it: one replacement character, and
  // "(" survives.
  EXPECT_EQ(ParseNeedNetVersion("[Settings]\n\xFF\xFE=x\nNetFrameworkVersion=4.\xC3(8\n"),
            L"4.\uFFFD(8\n");
  EXPECT_EQ(ParseNeedNetVersion("\xFF[Sett\x80ings]\nNetFrameworkVersion=4.8\n"), L"");
  // Each of the two bytes of the unfinished character is replaced separately.
  EXPECT_EQ(ParseNeedNetVersion("[Settings]\nNetFrameworkVersion=4.8\xE2\x82\n"),
            L"4.8\uFFFD\uFFFD\n");
  using namespace std::string_literals;
  // The s suffix keeps the text's full length; as a plain literal it would end at the NUL and the
  // key would not be seen.
  EXPECT_EQ(ParseNeedNetVersion("[Settings]\nA=\0\nNetFrameworkVersion=4.8\n"s), L"4.8\n");
}

TEST(ParseNeedNetVersion, CutsLongLinesAfter1023Characters) {
  // The tail of a long line reads as a line of its own.
  std::string filler(1023, 'x');
  EXPECT_EQ(ParseNeedNetVersion("[Settings]\n" + filler + "NetFrameworkVersion=4.8\n"), L"4.8\n");
  // One more character moves the key off the cut: the second piece is "yNetFrameworkVersion=4.8",
  // and its key does not match.
  EXPECT_EQ(ParseNeedNetVersion("[Settings]\n" + filler + "y" + "NetFrameworkVersion=4.8\n"), L"");
  // Characters count, not bytes: 1023 two-byte characters make one full line.
  std::string wide;
  for (int i = 0; i < 1023; ++i) wide += "\xC3\xA9";
  EXPECT_EQ(ParseNeedNetVersion("[Settings]\n" + wide + "NetFrameworkVersion=4.8\n"), L"4.8\n");
  // A value longer than a line ends where the line is cut.
  std::wstring value = ParseNeedNetVersion("[Settings]\nNetFrameworkVersion=" + filler + "\n");
  // "NetFrameworkVersion=" takes 20 of the 1023 characters, leaving 1003 for the value, and no
  // line end, since the cut comes first.
  EXPECT_EQ(value, std::wstring(1023 - 20, L'x'));
}

TEST(ParseNeedNetVersion, EndlessLinesEndWithoutAnAnswer) {
  // 8 MiB is cut into 8200 full pieces and a rest of 8 characters, none with a "=". The line end
  // added below closes that rest, so the key after it starts a line of its own.
  std::string endless = "[Settings]\n" + std::string(8 * 1024 * 1024, 'N');
  EXPECT_EQ(ParseNeedNetVersion(endless), L"");
  endless += "\nNetFrameworkVersion=4.8\n";
  EXPECT_EQ(ParseNeedNetVersion(endless), L"4.8\n");
}

TEST(ParseNeedNetVersion, CharactersAcrossTheDecodingWindowStayWhole) {
  // The reader decodes 64 KiB at a time; put a two-byte character, a three-byte
  // character and a CR LF pair across that boundary.
  const std::string key = "NetFrameworkVersion=";
  for (const std::string& value : {std::string("\xC3\xA9"), std::string("\xE2\x82\xAC")}) {
    for (size_t before = 1; before < value.size(); ++before) {
      std::string head = "[Settings]\n";
      // The 1 is the line end after the filler. With before = 1 the fill is 65536 - 1 - 11 - 20 -
      // 1 = 65503, which puts the value at 65535, one byte ahead of the boundary.
      size_t fill = 65536 - before - head.size() - key.size() - 1;
      std::string text = head + std::string(fill, ';') + "\n" + key + value + "\r\n";
      ASSERT_EQ(text.find(value), 65536 - before);
      std::wstring expected = platform::FromUtf8(value) + L"\n";
      EXPECT_EQ(ParseNeedNetVersion(text), expected) << before;
    }
  }
  std::string head = "[Settings]\n";
  // The 5 covers the line end, "4.8" and the CR, so the CR is the last byte of the first window
  // and the LF opens the next.
  std::string text =
      head + std::string(65536 - head.size() - key.size() - 5, ';') + "\n" + key + "4.8\r\n";
  ASSERT_EQ(text.find("\r\n"), 65535u);
  EXPECT_EQ(ParseNeedNetVersion(text), L"4.8\n");
}

TEST(IsNetVersionOlder, ComparesFourNumericComponents) {
  struct Case {
    const wchar_t* local;
    const wchar_t* need;
    bool older;
  };
  // Missing or non-numeric components count as 0, so "" equals 0.0 and "x.9" is below 1.0. The
  // need may carry the line end that ParseNeedNetVersion leaves on it.
  const Case cases[] = {
      {L"4.8.04084", L"4.6.2", false},
      {L"4.7.03062", L"4.8", true},
      {L"4.8", L"4.8\n", false},
      {L"4.8.0.0", L"4.8", false},
      {L"4.8", L"4.8.1", true},
      {L"4.8.1", L"4.8", false},
      {L"4.10", L"4.9", false},  // numbers, not text
      {L"", L"4.0", true},
      {L"", L"0.0", false},
      {L"4.8.9.1", L"4.8.9.2", true},
      {L"4.8.9.2.0", L"4.8.9.2.9", false},  // a fifth component does not count
      {L" 4.8", L"4.8", false},
      {L"4.8beta", L"4.8.1", true},
      {L"x.9", L"1.0", true},
      {L"99999999999999999999999.0", L"4.8", false},
      {L"4.99999999999999999999999", L"4.99999999999999999999998", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNetVersionOlder(c.local, c.need), c.older) << c.local << " vs " << c.need;
  }
}

class NetFrameCheckTest : public ::testing::Test {
 protected:
  platform::Env& env() { return test_.env(); }
  std::wstring Folder() { return test_.RootPath("opt/Velmora"); }
  void WriteCheckFile(const std::string& text) {
    ASSERT_TRUE(env().files().CreateDirectories(Folder()));
    ASSERT_TRUE(
        env().files().WriteFileAtomic(platform::JoinPath(Folder(), L"NetFrameCheck.db"), text));
  }
  void SetLocalVersion(const std::wstring& version) {
    ASSERT_EQ(
        env().registry().WriteString(platform::Hive::kLocalMachine, kNetKey, L"Version", version),
        platform::kRegOk);
  }

  testing_support::TestEnv test_;
};

TEST_F(NetFrameCheckTest, ComparesTheFolderNeedWithTheLocalFramework) {
  struct Case {
    const char* file;
    const wchar_t* local;  // null: no registry value
    bool willShow;
  };
  // In the last two cases 4.0 is older than 4.8, yet nothing is shown because the file yields no
  // need.
  const Case cases[] = {
      {"[Settings]\r\nNetFrameworkVersion=4.6.2\r\n", L"4.8.04084", false},
      {"[Settings]\r\nNetFrameworkVersion=4.8\r\n", L"4.7.03062", true},
      {"[Settings]\r\nNetFrameworkVersion=4.8\r\n", nullptr, true},
      {"[Settings]\r\nNetFrameworkVersion = 4.8\r\n", L"4.0", false},
      {"[Text]\r\nNetFrameworkVersion=4.8\r\n", L"4.0", false},
  };
  for (const Case& c : cases) {
    WriteCheckFile(c.file);
    if (c.local) {
      SetLocalVersion(c.local);
    } else {
      // The registry is shared by the cases, so the version set by the case before must go.
      env().registry().DeleteValue(platform::Hive::kLocalMachine, kNetKey, L"Version");
    }
    EXPECT_EQ(WillShowNetFrameCheck(env(), Folder()), c.willShow) << c.file;
  }
}

TEST_F(NetFrameCheckTest, MissingOrUnreadableFileMeansNoCheck) {
  // A low version, so that false comes from the absent need and not from the comparison.
  SetLocalVersion(L"4.0");
  EXPECT_EQ(readNeedNetVersion(env(), Folder()), L"");
  EXPECT_FALSE(WillShowNetFrameCheck(env(), Folder()));
  // A folder in the file's place is no file.
  ASSERT_TRUE(env().files().CreateDirectories(platform::JoinPath(Folder(), L"NetFrameCheck.db")));
  EXPECT_FALSE(WillShowNetFrameCheck(env(), Folder()));
}

TEST_F(NetFrameCheckTest, ReadsTheFileThroughTheFolderPath) {
  WriteCheckFile("[Settings]\nNetFrameworkVersion=4.7.2\n");
  EXPECT_EQ(readNeedNetVersion(env(), Folder()), L"4.7.2\n");
  EXPECT_EQ(readNeedNetVersion(env(), Folder() + L"/"), L"4.7.2\n");
}

TEST_F(NetFrameCheckTest, LocalVersionIsReadUpTo259Characters) {
  EXPECT_EQ(getLocalNetVersion(env()), L"");
  SetLocalVersion(L"4.8.04084");
  EXPECT_EQ(getLocalNetVersion(env()), L"4.8.04084");
  std::wstring longest(259, L'9');
  SetLocalVersion(longest);
  EXPECT_EQ(getLocalNetVersion(env()), longest);
  // One character too many gives no version at all, not a shortened one.
  SetLocalVersion(longest + L"9");
  EXPECT_EQ(getLocalNetVersion(env()), L"");
}

}  // namespace
}  // namespace FuntionImpl
