/*
 * Checks the conversions between wide text, the locale's codeset, given code pages and UTF-8, and
 * the in-place replaceAll for narrow and wide strings. The buffer conversions return the buffer
 * itself, or null when there is none to write to, and leave an empty string when the result does
 * not fit. toNarrow follows the process-wide C locale, so the tests that rely on it set the locale
 * first and restore it afterwards.
 */
#include "system/text_util.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/code_page.h"

namespace FuntionImpl {
namespace {

// The program runs under the user's locale; these tests pin a UTF-8 one.
class TextConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With nullptr setlocale only asks. The text it returns may be overwritten by the next call,
    // so it is copied before the switch.
    saved_ = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  }
  void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

TEST_F(TextConversionTest, ToNarrowWritesTheLocaleCodesetIntoTheBuffer) {
  char buffer[260];
  EXPECT_EQ(toNarrow(L"C:/Users/Jörg/Größe €/安装.exe", buffer), buffer);
  EXPECT_STREQ(buffer, "C:/Users/Jörg/Größe €/安装.exe");
  EXPECT_STREQ(toNarrow(nullptr, buffer), "");
  EXPECT_EQ(toNarrow(L"x", nullptr, 260), nullptr);
  EXPECT_EQ(toNarrow(L"x", buffer, 0), nullptr);
}

TEST_F(TextConversionTest, ToNarrowEmptiesABufferTooSmall) {
  // Filled with non-zero bytes, so a missing terminator or an untouched buffer would show. The
  // size, 4, is taken from the array.
  char buffer[4] = {'z', 'z', 'z', 'z'};
  EXPECT_STREQ(toNarrow(L"abc", buffer), "abc");  // exactly fits with its zero
  EXPECT_STREQ(toNarrow(L"abcd", buffer), "");
  // Two characters but five bytes: not cut inside a character either.
  EXPECT_STREQ(toNarrow(L"éé", buffer), "");
  EXPECT_STREQ(toNarrow(L"é", buffer), "é");
}

TEST_F(TextConversionTest, ToWideReadsTheGivenCodePage) {
  wchar_t buffer[260];
  EXPECT_EQ(toWide("Größe €", buffer, platform::kCpUtf8), buffer);
  EXPECT_STREQ(buffer, L"Größe €");
  EXPECT_STREQ(toWide("\xD6\xD0\xCE\xC4", buffer, platform::kCpGbk), L"中文");
  EXPECT_STREQ(toWide("Jörg", buffer, platform::kCpAcp), L"Jörg");
  // An invalid byte becomes U+FFFD and does not fail the whole conversion.
  EXPECT_STREQ(toWide("ok\xFF", buffer, platform::kCpUtf8), L"ok\uFFFD");
  EXPECT_STREQ(toWide(nullptr, buffer, platform::kCpUtf8), L"");
  EXPECT_EQ(toWide("x", nullptr, 260, platform::kCpUtf8), nullptr);

  // Room is counted in wide characters: two and the zero fill it, though the source has six bytes.
  wchar_t small[3];
  EXPECT_STREQ(toWide("中文", small, platform::kCpUtf8), L"中文");
  EXPECT_STREQ(toWide("abc", small, platform::kCpUtf8), L"");
}

TEST_F(TextConversionTest, ToUtf8) {
  EXPECT_EQ(toUtf8(L"Größe 中文 😀"), "Größe 中文 😀");
  EXPECT_EQ(toUtf8(L""), "");
}

// Not part of the fixture, so it saves and restores the locale itself. A character the codeset
// lacks becomes one "?" and the rest is kept.
TEST(ToNarrow, FollowsAnAsciiLocale) {
  std::string saved = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  char buffer[16];
  EXPECT_STREQ(toNarrow(L"Jörg", buffer), "J?rg");
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(ReplaceAll, ReplacesLeftToRightAndResumesAfterTheInsertion) {
  struct Case {
    std::string text, from, to, result;
    int count;
  };
  // The count is the number of replacements. "aaa" with "aa" to "b" gives "ba": the search resumes
  // behind the match, where a single "a" is left. An empty search text changes nothing and gives
  // 0.
  const Case cases[] = {
      {"a.b.c", ".", "\\", "a\\b\\c", 2},
      {"aaa", "a", "aa", "aaaaaa", 3},  // `to` holds `from`: no endless loop
      {"aaaa", "aa", "b", "bb", 2},
      {"aaa", "aa", "b", "ba", 1},
      {"abab", "ab", "", "", 2},
      {"xyz", "q", "r", "xyz", 0},
      {"abc", "", "x", "abc", 0},
      {"", "a", "b", "", 0},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(replaceAll(text, c.from, c.to), c.count) << c.text;
    EXPECT_EQ(text, c.result) << c.text;
  }
}

TEST(ReplaceAll, WideText) {
  std::wstring text = L"C:\\Program Files\\Größe\\中文";
  EXPECT_EQ(replaceAll(text, L"\\", L"/"), 3);
  EXPECT_EQ(text, L"C:/Program Files/Größe/中文");
  EXPECT_EQ(replaceAll(text, L"中文", L"中文中文"), 1);
  EXPECT_EQ(text, L"C:/Program Files/Größe/中文中文");
}

}  // namespace
}  // namespace FuntionImpl
