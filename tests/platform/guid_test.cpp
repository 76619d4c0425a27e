#include "platform/guid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

TEST(GuidTest, FreshGuidsAreVersionFourAndDistinct) {
  const std::regex shape("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    platform::Guid guid = platform::NewGuid();
    EXPECT_EQ(guid.data3 >> 12, 4);
    EXPECT_EQ(guid.data4[0] & 0xC0, 0x80);
    std::string text = platform::GuidToString(guid);
    EXPECT_TRUE(std::regex_match(text, shape)) << text;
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
}

}  // namespace
