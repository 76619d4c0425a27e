#include "support/fixture_product.h"

#include <span>
#include <utility>
#include <vector>

#include "platform/zip_archive.h"
#include "support/test_env.h"
#include "support/zip_fixture.h"

namespace testing_support {
namespace {

constexpr const char kConfigureEntry[] = "configure/configure.xml";

// The linked skin archive with the fixture's configuration file in place of the product's.
std::string RepackedSkin(std::span<const unsigned char> linked) {
  std::unique_ptr<platform::ZipArchive> archive = platform::ZipArchive::Open(linked);
  if (!archive) return {};
  std::vector<std::pair<std::string, std::string>> entries;
  for (const std::string& name : archive->EntryNames()) {
    std::string content;
    if (name == kConfigureEntry) {
      content = FixtureConfigureXml();
    } else if (!archive->ReadEntry(name, &content)) {
      continue;
    }
    entries.emplace_back(name, std::move(content));
  }
  return MakeZip(entries);
}

}  // namespace

std::string FixtureProductDir() { return SourceDir() + "/tests/support/fixture-product"; }

std::string FixtureConfigureXml() {
  return ReadFileBytes(BinaryDir() + "/fixture-product/configure.xml");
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
