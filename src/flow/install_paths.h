// The installer's folder and file rules: the install folder from what the user
// typed or chose, the folder used when the chosen one is pending removal, the
// working folder and the installer file name built from the extra download link,
// and the download share of the progress bar. Pure functions; thread-safe.
//
// Paths use the platform separator '/'; a '\' the user types is a separator too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace install_paths {

// The path edit's `text` with every '\' made '/'.
std::wstring EditFolderText(const std::wstring& text);

// EditFolderText(`text`) with "/" + `softwareName` appended unless the text
// already contains the name (case-sensitive, anywhere).
std::wstring InstallFolderFromEdit(const std::wstring& text, const std::wstring& softwareName);

// A folder chosen in the picker: "/Velmora" appended (without doubling a separator)
// unless the path contains the brand word.
std::wstring WithBrandWord(const std::wstring& chosen);

enum class FolderProblem {
  kNone,
  kEmpty,
  kRelative,
  kTooLong,      // past `longestFolder`: the installer's command line cannot carry it
  kUncarriable,  // a double quote or a control character: the installer's command
                 // line puts the folder in double quotes and could not carry it
};
// Whether the install folder can be created and handed to the product installer,
// whose command line carries a folder of at most `longestFolder` characters
// (trailing separators not counted, as the line drops them).
FolderProblem CheckInstallFolder(const std::wstring& folder, size_t longestFolder);

// `folder` unless some pending-removal entry contains `folder` + "/"; then the
// first of `folder` + " 1", " 2", ... that no entry contains that way.
std::wstring FolderNotPendingRemoval(const std::wstring& folder,
                                     const std::vector<std::wstring>& pendingEntries);

// The file name part of `extraDownloadUrl` between its last '/' and the next '.',
// or `softwareName` when either is missing.
std::wstring WorkingFolderName(const std::wstring& extraDownloadUrl,
                               const std::wstring& softwareName);

// File name after the last '/' of `extraDownloadUrl` without its last extension,
// "_", `suffix`, then ".exe" for an ".exe" link, else ".apk".
std::wstring InstallerFileName(const std::wstring& extraDownloadUrl, const std::wstring& suffix);

// Percentage the download has reached: downloaded ÷ total of the span of the
// download stage (0..80 without companions; 0..40, 40..60, 60..80 with them).
float DownloadPercent(int64_t downloaded, int64_t total, bool hasCompanions, int stage);

}  // namespace install_paths
