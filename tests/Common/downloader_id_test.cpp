/*
 * Checks how a downloader id is cut out of a configuration text and how that text is fetched from
 * a zip resource. The first test gives CutDownloaderId plain strings; the second goes through
 * ReadDownloaderId with archives built in memory, so failures before the cut show up as their own
 * result codes. Both tables pair a result code with the id left in the output string.
 */
#include "Common/downloader_id.h"

#include <gtest/gtest.h>

#include "support/zip_fixture.h"

namespace {

const std::string kBom = "\xEF\xBB\xBF";

// The value needs both of its quotes: a text that ends before the closing one gives kLabelMissing,
// while an empty pair gives kOk with an empty id. Only the result code tells those two apart.
TEST(DownloaderIdTest, CutsTheTextBetweenTheQuotesAfterTheLabel) {
  struct Case {
    std::string text;
    startup::DownloaderIdResult result;
    std::string id;
  } cases[] = {
      {kBom + "<Label name=\"Downloader_id\" text=\"159\" />", startup::DownloaderIdResult::kOk, "159"},
      {kBom + "<Label name=\"Downloader_id\" text=\"\" />", startup::DownloaderIdResult::kOk, ""},
      // Characters are taken as written, not parsed as a number.
      {kBom + "<Label name=\"Downloader_id\" text=\" 42x\" />", startup::DownloaderIdResult::kOk, " 42x"},
      // The first label wins, and the BOM is skipped without being checked.
      {"abc<Label name=\"Downloader_id\" text=\"7\"/><Label name=\"Downloader_id\" text=\"8\"/>",
       startup::DownloaderIdResult::kOk, "7"},
      {kBom + "<Label name=\"Software_id\" text=\"0\" />", startup::DownloaderIdResult::kLabelMissing, ""},
      {kBom + "Downloader_id", startup::DownloaderIdResult::kLabelMissing, ""},
      {kBom + "Downloader_id=", startup::DownloaderIdResult::kLabelMissing, ""},
      {kBom + "Downloader_id\" text=\"159", startup::DownloaderIdResult::kLabelMissing, ""},
      {"Do", startup::DownloaderIdResult::kLabelMissing, ""},
      {"", startup::DownloaderIdResult::kLabelMissing, ""},
  };
  for (const Case& c : cases) {
    // Starting from a leftover value proves that a failed cut clears the output. This includes
    // "Do", which is shorter than the three bytes skipped as the BOM.
    std::string id = "stale";
    EXPECT_EQ(startup::CutDownloaderId(c.text, &id), c.result) << c.text;
    EXPECT_EQ(id, c.id) << c.text;
  }
}

TEST(DownloaderIdTest, ReadsFromTheArchiveResource) {
  const std::string good = testing_support::MakeZip(
      {{"Configure/CONFIGURE.xml", kBom + "<Label name=\"Downloader_id\" text=\"277\" />"}});
  const std::string noEntry = testing_support::MakeZip({{"skin/a.png", "x"}});
  // Lower case here, mixed case in `good`: kLabelMissing instead of kEntryMissing shows that both
  // spellings of the entry are found.
  const std::string noLabel = testing_support::MakeZip({{"configure/configure.xml", kBom + "<x/>"}});
  const std::string garbage = "not a zip at all";
  // An empty string gives begin == end, a resource of zero length, which must count as kNoResource
  // and not as a bad archive.
  auto table = [](const std::string& bytes) {
    auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
    return platform::Resources({{"ZIPRES", 138, begin, begin + bytes.size()}});
  };
  struct Case {
    platform::Resources resources;
    startup::DownloaderIdResult result;
    std::string id;
  } cases[] = {
      {table(good), startup::DownloaderIdResult::kOk, "277"},
      {platform::Resources({}), startup::DownloaderIdResult::kNoResource, ""},
      {table(""), startup::DownloaderIdResult::kNoResource, ""},
      {table(garbage), startup::DownloaderIdResult::kBadArchive, ""},
      {table(noEntry), startup::DownloaderIdResult::kEntryMissing, ""},
      {table(noLabel), startup::DownloaderIdResult::kLabelMissing, ""},
  };
  for (const Case& c : cases) {
    std::string id;
    EXPECT_EQ(startup::ReadDownloaderId(c.resources, &id), c.result);
    EXPECT_EQ(id, c.id);
  }
}

}  // namespace
