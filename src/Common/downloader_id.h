// The downloader id as the start-up reads it: cut out of the raw text of the
// archive's configure/configure.xml, before any window or XML parser exists.
#pragma once

#include <string>

#include "platform/resources.h"

namespace startup {

enum class DownloaderIdResult {
  kOk,
  kNoResource,    // no skin archive in the executable, or it is empty
  kBadArchive,    // the bytes are not a zip archive
  kEntryMissing,  // no configure/configure.xml in the archive
  kLabelMissing,  // the entry has no Downloader_id label with a quoted text after it
};

// The id text from the raw entry text: skip the 3-byte byte-order mark, find
// "Downloader_id", the first '=' after it, and take what lies between two places
// past that '=' and the next '"'. kLabelMissing when any of these is absent.
DownloaderIdResult CutDownloaderId(const std::string& entryText, std::string* idText);

// The id text from the executable's skin archive ("ZIPRES"/138).
DownloaderIdResult ReadDownloaderId(const platform::Resources& resources, std::string* idText);

}  // namespace startup
