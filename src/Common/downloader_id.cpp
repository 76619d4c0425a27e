/*
 * Reads a quoted id out of a zip archive held in the executable's resources. ReadDownloaderId goes
 * from resource to archive to entry, returning a separate result for the first step that fails,
 * and hands the entry's raw text to CutDownloaderId, which searches it as plain text. Both clear
 * the output first, so a failure leaves it empty.
 */
#include "Common/downloader_id.h"

#include <memory>

#include "platform/zip_archive.h"

namespace startup {

namespace {

constexpr const char* kConfigureEntry = "configure\\configure.xml";
constexpr size_t kByteOrderMarkSize = 3;

}  // namespace

DownloaderIdResult CutDownloaderId(const std::string& entryText, std::string* idText) {
  idText->clear();
  if (entryText.size() < kByteOrderMarkSize) return DownloaderIdResult::kLabelMissing;
  // The text is bounded by the entry's size, not by a terminating zero.
  const std::string text = entryText.substr(kByteOrderMarkSize);
  size_t label = text.find("Downloader_id");
  if (label == std::string::npos) return DownloaderIdResult::kLabelMissing;
  size_t equals = text.find('=', label);
  // Keeps the start position used below within the text.
  if (equals == std::string::npos || equals + 2 > text.size()) {
    return DownloaderIdResult::kLabelMissing;
  }
  // For Downloader_id="42" the '=' is at 13, the search starts at 15 and finds the quote at 17, so
  // two characters are taken: 42.
  size_t quote = text.find('"', equals + 2);
  if (quote == std::string::npos) return DownloaderIdResult::kLabelMissing;
  *idText = text.substr(equals + 2, quote - equals - 2);
  return DownloaderIdResult::kOk;
}

DownloaderIdResult ReadDownloaderId(const platform::Resources& resources, std::string* idText) {
  idText->clear();
  auto bytes = resources.Find(platform::kSkinResourceType, platform::kSkinResourceId);
  if (bytes.empty()) return DownloaderIdResult::kNoResource;
  std::unique_ptr<platform::ZipArchive> archive = platform::ZipArchive::Open(bytes);
  if (!archive) return DownloaderIdResult::kBadArchive;
  std::string entry;
  if (!archive->ReadEntry(kConfigureEntry, &entry)) return DownloaderIdResult::kEntryMissing;
  return CutDownloaderId(entry, idText);
}

}  // namespace startup
