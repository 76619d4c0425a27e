// FileSystem: files, folders and the known folders of the installer.
//
// Known folders (where Windows has "Program Files", the user's temp folder and the
// desktop) come from a KnownFolders record so that a test Env can root them in a
// temporary folder. Default() fills it from the real system:
//   program files: /opt when running as root, else ~/.local/opt;
//   temp: $TMPDIR, else $XDG_RUNTIME_DIR (each only when it is a folder of ours with no
//         group/other access), else /tmp/<program>-<uid> (created 0700 and refused unless
//         owned by us with no group/other access and in a private folder chain, see
//         folder_chain.h); a refused temp folder gives way to root's private folder,
//         or for another user to a fresh one of its own (mkdtemp in /tmp, else under
//         the cache folder), made once per process;
//   desktop: xdg-user-dir DESKTOP (~/.config/user-dirs.dirs), else ~/Desktop;
//   cache: $XDG_CACHE_HOME when absolute, else ~/.cache (re-downloadable data);
//   root's private folder: /var/cache/<program> (0700), for root only: where what root
//         verifies or runs goes when the usual folders fail the chain check.
// All methods are thread-safe and never throw; failures give false / -1 / empty.
// Reading, appending, opening and atomically replacing files and the free space are
// virtual so that a test Env can make them fail or watch them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mutex.h"
#include "platform/open_file.h"
#include "platform/paths.h"

namespace platform {

struct KnownFolders {
  std::wstring programFiles;
  std::wstring userTemp;
  std::wstring desktop;
  std::wstring executablePath;  // full path of the running executable
  std::wstring userCache;
  // Root's own folder (empty when we are not root).
  std::wstring rootPrivate;
  // The shared folder a user's fresh private temp folder is made in.
  std::wstring sharedTemp;
  // Names the product's own temp and cache folders (the package name), so two products'
  // downloaders keep their downloads apart.
  std::string productFolder = kProgramFolderName;
};

class FileSystem {
 public:
  explicit FileSystem(KnownFolders folders);
  // A copy has the same folders and makes its own fallback when it needs one.
  FileSystem(const FileSystem& other);
  FileSystem& operator=(const FileSystem&) = delete;
  virtual ~FileSystem() = default;
  // The system's folders; the temp and private cache folders are named `productFolder`.
  static KnownFolders SystemKnownFolders(const std::string& productFolder = kProgramFolderName);
  // The user's home folder: $HOME, else the password database's entry; empty when unknown.
  static std::wstring HomeDir();

  const std::wstring& ProgramFilesDir() const { return folders_.programFiles; }
  // Ensures the private temp folder exists (0700, owned by us, in a private folder
  // chain) and gives it, else the fallback; empty only when no folder is usable.
  std::wstring UserTempDir() const;
  const std::wstring& DesktopDir() const { return folders_.desktop; }
  // Where a large re-downloadable file (the product installer) is kept: the temp
  // folder, unless it is kept in memory or has fewer than `neededBytes` free; then the
  // cache folder when its folder chain is private, else root's private folder (for
  // root) or the temp folder. The temp folder when there is no cache folder; empty
  // when nothing is usable.
  std::wstring DownloadBaseDir(int64_t neededBytes) const;
  // The first of the download folders' bases, in the order temp, cache (when its folder
  // chain is private), root's private folder (for root), that is usable and not in
  // `tried`: where a download goes when the folders tried are full or unusable. Empty
  // when none is left.
  std::wstring DownloadBaseDirBesides(const std::vector<std::wstring>& tried) const;
  // Whether `path` (or its nearest existing ancestor) lies on a file system kept in
  // memory (tmpfs, ramfs), which is small and gone at the next boot.
  virtual bool IsRamBacked(const std::wstring& path) const;
  const std::wstring& ExecutablePath() const { return folders_.executablePath; }
  // Folder of the running executable, without a trailing separator.
  std::wstring ExecutableDir() const;

  // Creates `path` and all missing parents; true when it exists as a folder afterwards.
  bool CreateDirectories(const std::wstring& path) const;
  bool Exists(const std::wstring& path) const;
  bool IsDirectory(const std::wstring& path) const;
  // A folder itself, not a symbolic link to one.
  bool IsRealDirectory(const std::wstring& path) const;
  // The absolute `path` when it is a folder, else its nearest ancestor that is one;
  // empty for a relative or empty path.
  std::wstring NearestExistingFolder(const std::wstring& path) const;
  // Size in bytes, -1 when missing or not a regular file.
  int64_t FileSize(const std::wstring& path) const;
  // Removes a file or an empty folder; true when it is gone afterwards.
  bool Remove(const std::wstring& path) const;
  // Absolute, normalised form ("." and ".." folded, symlinks of existing parts resolved).
  std::wstring LongPath(const std::wstring& path) const;
  // Free bytes for an unprivileged user on the file system of the nearest existing
  // ancestor of `path`; -1 when none can be examined.
  virtual int64_t FreeBytes(const std::wstring& path) const;
  // Names of the entries of `folder` in listing order (no "." or ".."), files and folders.
  std::vector<std::wstring> ListFolder(const std::wstring& folder) const;
  // Whole file as bytes; false when it cannot be read.
  virtual bool ReadFile(const std::wstring& path, std::string* bytes) const;
  // Appends `bytes` to `path` (created when missing) in one write, so appends from
  // several threads or processes do not interleave; false when nothing was written.
  virtual bool AppendFile(const std::wstring& path, std::string_view bytes) const;
  // Writes atomically (temp file, fsync, rename); false on any failure, the old file kept.
  bool WriteFileAtomic(const std::wstring& path, std::string_view bytes) const;
  // Opens `path` for positioned reading and writing, creating it when missing (0644)
  // and never truncating it; a file of ours open to other writers is closed to them.
  // `*created` tells whether this call made it. Null with `*error` set to the errno
  // value on failure.
  virtual std::unique_ptr<PositionedFile> OpenForUpdate(const std::wstring& path, bool* created,
                                                        int* error) const;
  // Opens `path` for reading from its start; null when it cannot be opened.
  virtual std::unique_ptr<SequentialFile> OpenForReading(const std::wstring& path) const;
  // The same with the content streamed by `write` (false from it, or any stream
  // error, fails the whole write).
  virtual bool WriteFileAtomic(const std::wstring& path,
                               const std::function<bool(FILE*)>& write) const;

 private:
  std::wstring TempFallback(const std::string& refused, const std::string& problem) const;
  std::wstring NewUserTemp() const;
  std::wstring RootPrivateDir() const;
  std::wstring PrivateCacheDir() const;

  KnownFolders folders_;
  mutable Mutex fallbackMutex_;
  mutable std::wstring tempFallback_ GUARDED_BY(fallbackMutex_);  // made at the first refusal
};

}  // namespace platform
