#include "support/fixture_product.h"

#include <regex>
#include <span>
#include <utility>
#include <vector>

#include "config/configure_file_labels.h"
#include "platform/zip_archive.h"
#include "support/test_env.h"
#include "support/zip_fixture.h"

namespace testing_support {
namespace {

// The linked skin archive with the fixture's configuration file in place of the product's.
std::string RepackedSkin(std::span<const unsigned char> linked) {
  std::unique_ptr<platform::ZipArchive> archive = platform::ZipArchive::Open(linked);
  if (!archive) return {};
  std::vector<std::pair<std::string, std::string>> entries;
  for (const std::string& name : archive->EntryNames()) {
    std::string content;
    if (name == ConfigureFileLabels::kEntryName) {
      content = FixtureConfigureXml();
    } else if (!archive->ReadEntry(name, &content)) {
      continue;
    }
    entries.emplace_back(name, std::move(content));
  }
  return MakeZip(entries);
}

// The path part of the URL a label of the configuration file holds; empty when it holds none.
std::string PathOfUrlLabel(const std::string& xml, const std::string& label) {
  std::smatch found;
  const std::regex url("name=\"" + label + "\" text=\"[a-z]+://[^/\"]+(/[^\"]*)\"");
  return std::regex_search(xml, found, url) ? found[1].str() : std::string();
}

}  // namespace

std::vector<std::string> FixtureProductDirs() {
  return {SourceDir() + "/products/velmora", SourceDir() + "/tests/support/fixture-product"};
}

std::string FixtureConfigureXml() {
  static const std::string text = ReadFileBytes(BinaryDir() + "/fixture-product/configure.xml");
  return text;
}

std::string FixtureCdnPath() {
  static const std::string path = PathOfUrlLabel(FixtureConfigureXml(), "Download_url");
  return path;
}

std::string FixtureExtraPath() {
  static const std::string path = PathOfUrlLabel(FixtureConfigureXml(), "Extra_download_url");
  return path;
}

std::unique_ptr<platform::Resources> FixtureProductResources() {
  static const std::vector<platform::ResourceEntry> table = [] {
    static std::string skin;
    std::vector<platform::ResourceEntry> entries = platform::Resources::LinkedTable();
    for (platform::ResourceEntry& entry : entries) {
      if (entry.type != std::string_view(platform::kSkinResourceType) ||
          entry.id != platform::kSkinResourceId) {
        continue;
      }
      skin = RepackedSkin({entry.begin, entry.end});
      auto* bytes = reinterpret_cast<const unsigned char*>(skin.data());
      entry.begin = bytes;
      entry.end = bytes + skin.size();
    }
    return entries;
  }();
  return std::make_unique<platform::Resources>(table);
}

}  // namespace testing_support
