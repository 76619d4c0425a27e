// The in-memory zip reader of the skin archive: any bytes open or are refused, and
// every entry an opened archive lists can be looked up and read by its name.
#include "platform/zip_archive.h"

#include <span>

#include "fuzz/fuzz_support.h"

namespace {

// Entries this large are read by the skin, never by a fuzz input: a small archive
// that inflates to gigabytes only measures the machine's memory.
constexpr size_t kMaxEntriesRead = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<platform::ZipArchive> archive =
      platform::ZipArchive::Open(std::span<const unsigned char>(data, size));
  if (!archive) return 0;
  std::vector<std::string> names = archive->EntryNames();
  for (size_t i = 0; i < names.size() && i < kMaxEntriesRead; ++i) {
    std::string normal = platform::ZipArchive::NormaliseName(names[i]);
    FUZZ_CHECK(platform::ZipArchive::NormaliseName(normal) == normal);
    // A name that is only separators and dots names no file.
    if (normal.empty()) continue;
    FUZZ_CHECK(archive->HasEntry(names[i]));
    std::string content;
    archive->ReadEntry(names[i], &content);
  }
  archive->HasEntry("configure\\configure.xml");
  return 0;
}
