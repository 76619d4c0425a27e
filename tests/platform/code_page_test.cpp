/*
 * Pins down the conversions between wide text and UTF-8, GBK and the locale's codeset. Bytes that
 * cannot be decoded become U+FFFD, and wide characters that cannot be encoded become question
 * marks. The cases count an emoji as one wide character, which holds for the 32-bit wchar_t of
 * Linux.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <string>

namespace {

using platform::CodePageToWide;
using platform::kCpGbk;
using platform::kCpUtf8;
using platform::WideToCodePage;

// The explicit length 3 keeps the embedded NUL, which would otherwise end the text. The e after
// \x9F is written \x65 because a plain e would be read as a further hex digit.
TEST(CodePageTest, Utf8RoundTripsNonAsciiText) {
  struct Case {
    std::wstring wide;
    std::string utf8;
  } cases[] = {
      {L"Grüße aus Köln", "Gr\xC3\xBC\xC3\x9F\x65 aus K\xC3\xB6ln"},
      {L"下载器", "\xE4\xB8\x8B\xE8\xBD\xBD\xE5\x99\xA8"},
      {L"rec 😀", "rec \xF0\x9F\x98\x80"},
      {std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
      {L"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::ToUtf8(c.wide), c.utf8);
    EXPECT_EQ(platform::FromUtf8(c.utf8), c.wide);
  }
}

TEST(CodePageTest, GbkRoundTripsChineseAndMarksWhatItCannotExpress) {
  EXPECT_EQ(WideToCodePage(L"下载 ok", kCpGbk), "\xCF\xC2\xD4\xD8 ok");
  EXPECT_EQ(CodePageToWide("\xCF\xC2\xD4\xD8 ok", kCpGbk), L"下载 ok");
  EXPECT_EQ(WideToCodePage(L"a😀b", kCpGbk), "a?b");
}

// The number of marks is part of the rule: C0 and AF are marked one by one, while the four bytes
// F4 90 80 80 get a single mark. After a bad continuation the "(" is kept.
TEST(CodePageTest, InvalidBytesBecomeReplacementCharacters) {
  struct Case {
    std::string bytes;
    unsigned codePage;
    std::wstring wide;
  } cases[] = {
      {"\xFF", kCpUtf8, L"\xFFFD"},
      {"a\xC3", kCpUtf8, L"a\xFFFD"},              // cut short
      {"\xC3(x", kCpUtf8, L"\xFFFD(x"},            // bad continuation
      {"\xC0\xAF", kCpUtf8, L"\xFFFD\xFFFD"},      // overlong '/'
      {"\xF4\x90\x80\x80!", kCpUtf8, L"\xFFFD!"},  // beyond U+10FFFF
      {"\x81", kCpGbk, L"\xFFFD"},                 // GBK lead byte alone
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodePageToWide(c.bytes, c.codePage), c.wide) << c.bytes;
  }
}

TEST(CodePageTest, EncodedSurrogatesNeverComeThrough) {
  // ED A0 80 would decode to the surrogate U+D800. How many marks replace it is left open, hence
  // the check for at least three characters.
  std::wstring wide = CodePageToWide("x\xED\xA0\x80y", kCpUtf8);
  ASSERT_GE(wide.size(), 3u);
  EXPECT_EQ(wide.front(), L'x');
  EXPECT_EQ(wide.back(), L'y');
  for (wchar_t c : wide) EXPECT_FALSE(c >= 0xD800 && c <= 0xDFFF);
}

TEST(CodePageTest, WideValuesThatAreNotCharactersBecomeQuestionMarks) {
  std::wstring wide = L"a";
  wide += static_cast<wchar_t>(0xD800);
  wide += static_cast<wchar_t>(0x110000);
  wide += L'b';
  EXPECT_EQ(WideToCodePage(wide, kCpUtf8), "a??b");
  EXPECT_EQ(WideToCodePage(wide, kCpGbk), "a??b");
}

TEST(CodePageTest, LongTextConvertsCompletely) {
  std::wstring wide;
  for (int i = 0; i < 5000; ++i) wide += L"下ü😀";
  std::string utf8 = platform::ToUtf8(wide);
  EXPECT_EQ(utf8.size(), 5000u * (3 + 2 + 4));
  EXPECT_EQ(platform::FromUtf8(utf8), wide);
  // GBK loses the emoji, but one "?" stands for each, so the length survives the round trip and
  // only sizes are compared.
  EXPECT_EQ(CodePageToWide(WideToCodePage(wide, kCpGbk), kCpGbk).size(), wide.size());
}

TEST(CodePageTest, AnsiCodePageFollowsTheLocaleCodeset) {
  // The locale belongs to the whole process and a later setlocale may overwrite the returned name,
  // so it is copied for the restore at the end.
  std::string saved = setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  EXPECT_EQ(platform::ToAnsi(L"Grüße"), "Gr\xC3\xBC\xC3\x9F\x65");
  EXPECT_EQ(platform::FromAnsi("Gr\xC3\xBC\xC3\x9F\x65"), L"Grüße");
  ASSERT_NE(setlocale(LC_CTYPE, "C"), nullptr);
  EXPECT_EQ(platform::ToAnsi(L"Grüße"), "Gr??e");
  EXPECT_EQ(platform::FromAnsi("a\xC3\xBC"), L"a\xFFFD\xFFFD");
  setlocale(LC_CTYPE, saved.c_str());
}

TEST(CodePageTest, UnknownCodePageGivesEmptyText) {
  EXPECT_EQ(WideToCodePage(L"abc", 12345), "");
  EXPECT_EQ(CodePageToWide("abc", 12345), L"");
}

}  // namespace
