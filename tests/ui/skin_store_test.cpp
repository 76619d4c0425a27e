// Skins read from the archive and from a folder: names match case-insensitively
// with either separator, and a name is looked for in the skin folder first.
#include "ui/skin_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/paths.h"
#include "support/test_env.h"

namespace ui {
namespace {

std::string FixturesDir() { return testing_support::SourceDir() + "/tests/ui/fixtures"; }

// Both tests run these checks, so a folder and an archive must give the same answers. Names go in
// with mixed case and backslashes, and Resolve must hand back the lower-case form with forward
// slashes.
void ExpectFindsFixtures(const SkinStore& skin) {
  std::string content;
  EXPECT_TRUE(skin.Read("SKIN\\demo.XML", &content));
  EXPECT_NE(content.find("<Window"), std::string::npos);
  std::string found;
  EXPECT_TRUE(skin.Resolve("skin\\", "img/DOT.png", &found));
  EXPECT_EQ(found, "skin/img/dot.png");
  // The name already carries the folder, so the result must not become skin/skin/img/dot.png.
  EXPECT_TRUE(skin.Resolve("skin\\", "skin\\img\\dot.png", &found)) << "root-relative name";
  EXPECT_EQ(found, "skin/img/dot.png");
  EXPECT_FALSE(skin.Resolve("skin\\", "img/none.png", &found));
  // A folder is no entry of its own: Has answers for files only.
  EXPECT_FALSE(skin.Has("skin"));
}

TEST(SkinStore, FolderMatchesNamesCaseInsensitively) {
  testing_support::TestEnv env;
  auto skin = SkinStore::FromFolder(env.env().files(), platform::FromNativePath(FixturesDir()));
  ExpectFindsFixtures(*skin);
  std::string content;
  // With the ".." worked out, this would name demo.xml, which exists, so false means the path
  // itself is refused.
  EXPECT_FALSE(skin->Read("skin/../skin/demo.xml", &content)) << "never leaves the skin";
}

TEST(SkinStore, ArchiveMatchesNamesCaseInsensitively) {
  std::ifstream in(testing_support::BinaryDir() + "/tests/ui/fixtures.zip", std::ios::binary);
  ASSERT_TRUE(in) << "fixtures.zip is made by the build";
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string zip = bytes.str();
  auto skin =
      SkinStore::FromArchive({reinterpret_cast<const unsigned char*>(zip.data()), zip.size()});
  // The store was given a pointer into zip, which stays alive until the test ends.
  ASSERT_NE(skin, nullptr);
  ExpectFindsFixtures(*skin);
  std::string junk = "not a zip";
  EXPECT_EQ(
      SkinStore::FromArchive({reinterpret_cast<const unsigned char*>(junk.data()), junk.size()}),
      nullptr);
}

}  // namespace
}  // namespace ui
