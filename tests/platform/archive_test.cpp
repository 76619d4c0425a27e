#include <gtest/gtest.h>

#include "platform/env.h"
#include "platform/zip_archive.h"
#include "support/test_env.h"
#include "support/zip_fixture.h"

namespace {

// The span only borrows the string's bytes. A temporary passed here lives to the end of the full
// expression, which covers the Open call.
std::span<const unsigned char> AsBytes(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

TEST(ZipArchiveTest, FindsEntriesWhateverTheCaseAndSeparator) {
  const std::string zip = testing_support::MakeZip(
      {{"configure/configure.xml", "cfg"}, {"skin/anima/1.png", "png"}, {"Language/EN.xml", "en"}});
  auto archive = platform::ZipArchive::Open(AsBytes(zip));
  ASSERT_TRUE(archive);

  struct Case {
    const char* name;
    const char* content;  // nullptr: not found
  } cases[] = {
      {"configure/configure.xml", "cfg"},  {"configure\\configure.xml", "cfg"},
      {"CONFIGURE\\Configure.XML", "cfg"}, {"skin\\anima\\1.png", "png"},
      {"skin//anima\\\\1.png", "png"},     {"/skin/anima/1.png", "png"},
      {"./language/en.xml", "en"},         {"skin/anima/2.png", nullptr},
      {"configure", nullptr},              {"", nullptr},
  };
  for (const Case& c : cases) {
    std::string content;
    bool found = archive->ReadEntry(c.name, &content);
    EXPECT_EQ(found, c.content != nullptr) << c.name;
    if (c.content) {
      EXPECT_EQ(content, c.content) << c.name;
    }
  }
}

TEST(ZipArchiveTest, RefusesBytesThatAreNoArchive) {
  EXPECT_FALSE(platform::ZipArchive::Open({}));
  EXPECT_FALSE(platform::ZipArchive::Open(AsBytes(std::string("PK\x03\x04 not really", 16))));
  std::string zip = testing_support::MakeZip({{"a.txt", std::string(1000, 'a')}});
  // A zip keeps its central directory at the end, so the first half of a valid archive has lost
  // it.
  EXPECT_FALSE(platform::ZipArchive::Open(AsBytes(zip.substr(0, zip.size() / 2))));
}

TEST(ResourcesTest, FindsByTypeAndId) {
  static const unsigned char kBlob[] = {1, 2, 3};
  // kBlob + 3 points one past the last byte, so the resource found has size 3.
  platform::Resources resources({{"ZIPRES", 138, kBlob, kBlob + 3}});
  EXPECT_EQ(resources.Find("ZIPRES", 138).size(), 3u);
  EXPECT_TRUE(resources.Find("ZIPRES", 139).empty());
  EXPECT_TRUE(resources.Find("ICON", 138).empty());
}

// The product build's archive: the configuration is there, as the start-up needs it.
// Of the product this build is for (a BuiltProduct test: scripts/test runs these for each product).
TEST(BuiltProduct, SkinArchiveCarriesItsConfiguration) {
  platform::Resources resources(platform::Resources::LinkedTable());
  auto bytes = resources.Find(platform::kSkinResourceType, platform::kSkinResourceId);
  ASSERT_FALSE(bytes.empty());
  auto archive = platform::ZipArchive::Open(bytes);
  ASSERT_TRUE(archive);
  std::string configure;
  ASSERT_TRUE(archive->ReadEntry("configure\\configure.xml", &configure));
  EXPECT_EQ(configure.substr(0, 3), "\xEF\xBB\xBF");
  const std::string id = testing_support::ProductFact("downloader_id");
  ASSERT_FALSE(id.empty());
  EXPECT_NE(configure.find("<Label name=\"Downloader_id\" text=\"" + id + "\" />\r\n"),
            std::string::npos);
  EXPECT_EQ(configure.find("\n"), configure.find("\r\n") + 1) << "lines end in CRLF";
  EXPECT_EQ(configure.find("@DL_"), std::string::npos) << "every setting was filled in";
}

}  // namespace
