// The program's one percent-escaper and the forms built on it.
#include "platform/percent_escape.h"

#include <gtest/gtest.h>

#include "platform/process.h"

namespace {

TEST(PercentEscape, LeavesOnlyUnreservedCharacters) {
  EXPECT_EQ(platform::PercentEscape("abc-XYZ_0.9~"), "abc-XYZ_0.9~");
  EXPECT_EQ(platform::PercentEscape("a&b=c d#e?%/"), "a%26b%3Dc%20d%23e%3F%25%2F");
  EXPECT_EQ(platform::PercentEscape("\xC3\xA9"), "%C3%A9");
  // The explicit length of 3 carries the embedded null into the string, so the escaper has to work
  // by length and not stop at a terminator.
  EXPECT_EQ(platform::PercentEscape(std::string("a\0b", 3)), "a%00b");
  EXPECT_EQ(platform::PercentEscape(""), "");
}

TEST(PercentEscape, KeepsOnlyTheCharactersAskedFor) {
  // The percent sign is not among the kept characters, so text that looks escaped already is
  // escaped again: %2F becomes %252F.
  EXPECT_EQ(platform::PercentEscape("a/b c%2F", "/"), "a/b%20c%252F");
  EXPECT_EQ(platform::PercentEscape(std::string("&\0=", 3), "&="), "&%00=");
}

TEST(FileUri, EscapesEverythingButThePathCharacters) {
  EXPECT_EQ(platform::FileUri(L"/home/a b/Vid\u00e9o #1.mp4"),
            L"file:///home/a%20b/Vid%C3%A9o%20%231.mp4");
  EXPECT_EQ(platform::FileUri(L"/tmp/x-y_z.~"), L"file:///tmp/x-y_z.~");
}

}  // namespace
