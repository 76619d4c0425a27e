/*
 * Checks that fresh GUIDs carry the version and variant bits, that a thousand of them are
 * distinct, and that the text form prints the fields in order.
 */
#include "platform/guid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// "XXXXXXXX-XXXX-4XXX-[89AB]XXX-XXXXXXXXXXXX" in upper-case hexadecimal.
bool HasVersionFourShape(const std::string& text) {
  // 32 digits and 4 dashes make 36 characters; checking this first also makes positions 14 and 19
  // valid below.
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash != (text[i] == '-')) return false;
    if (!dash && std::string("0123456789ABCDEF").find(text[i]) == std::string::npos) return false;
  }
  return text[14] == '4' && std::string("89AB").find(text[19]) != std::string::npos;
}

TEST(GuidTest, FreshGuidsAreVersionFourAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    platform::Guid guid = platform::NewGuid();
    // The version is the top four bits of data3. The variant is the top two bits of data4[0], 10
    // in binary, so that byte's first digit is 8, 9, A or B.
    EXPECT_EQ(guid.data3 >> 12, 4);
    EXPECT_EQ(guid.data4[0] & 0xC0, 0x80);
    std::string text = platform::GuidToString(guid);
    EXPECT_TRUE(HasVersionFourShape(text)) << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(GuidTest, TextShowsTheFieldsInOrder) {
  platform::Guid guid;
  guid.data1 = 0x0123ABCD;
  guid.data2 = 0x00EF;
  guid.data3 = 0x4A07;
  guid.data4 = {0x8B, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xFF};
  EXPECT_EQ(platform::GuidToString(guid), "0123ABCD-00EF-4A07-8B01-0203040506FF");
  EXPECT_EQ(platform::GuidToString(platform::Guid{}), "00000000-0000-0000-0000-000000000000");
  EXPECT_FALSE(HasVersionFourShape("00000000-0000-0000-0000-000000000000"));
  EXPECT_FALSE(HasVersionFourShape("0123abcd-00EF-4A07-8B01-0203040506FF"));
}

}  // namespace
