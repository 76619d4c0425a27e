/*
 * Picks the folders the program works in and does its file operations, through POSIX calls and
 * std::filesystem. The known folders are fixed when a FileSystem is built; the one thing its
 * methods change afterwards is tempFallback_, under its mutex. The temp and cache methods make a
 * folder when it is missing, test who can change it, and pass a refused one over for the next
 * candidate, so an empty result means that none was left. Paths are wide strings for callers and
 * become native ones just before a system call.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>

#include "platform/diag_log.h"
#include "platform/folder_chain.h"
#include "platform/open_file_posix.h"
#include "platform/paths.h"
#include "platform/private_folder.h"

namespace platform {
namespace {

std::string Environment(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

// A private folder no one but root and us can replace: what root verifies or runs
// may lie in it.
bool IsSafeFolder(const std::string& path, std::string* problem) {
  // The folder itself is tested first and the folders above it after that; `*problem` gets the
  // reason of the first test that fails.
  if (!IsOwnPrivateFolder(path)) {
    *problem = path + ": not a folder of ours closed to group and others";
    return false;
  }
  return IsPrivateChain(path, problem);
}

// Makes `path` 0700 when missing (its parents as usual). Unlike MakePrivateFolder, a
// folder that exists is left as it is: one that was open to others may hold what they
// put there, so it is refused rather than closed.
void MakeFolderIfMissing(const std::string& path) {
  // mkdir comes first because its errno tells the cases apart: ENOENT means a parent is missing,
  // so the parents are made and mkdir is tried again, while EEXIST leaves things alone. No result
  // is reported, so callers must test the folder afterwards.
  if (mkdir(path.c_str(), 0700) != 0 && errno == ENOENT) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    mkdir(path.c_str(), 0700);
  }
}

// The uid keeps users apart in a shared folder: for uid 1000, "name" becomes "name-1000".
std::string ProgramFolderFor(const std::string& productFolder, uid_t uid) {
  return productFolder + "-" + std::to_string(uid);
}

// $TMPDIR or $XDG_RUNTIME_DIR when they name a private folder; otherwise our own
// folder under /tmp, so that nothing lands directly in the shared /tmp.
std::wstring SystemTempFolder(const std::string& productFolder) {
  for (const char* name : {"TMPDIR", "XDG_RUNTIME_DIR"}) {
    std::string value = Environment(name);
    // A relative value would depend on the current folder, so it counts as unset.
    if (value.empty() || value[0] != '/') continue;
    if (IsOwnPrivateFolder(value)) return FromNativePath(value);
    LOG(INFO) << " " << name << " is not a private folder, not used: " << value;
  }
  // The name is predictable and another user may have made the folder already, so this is just a
  // candidate: UserTempDir makes it when missing and tests it before giving it out.
  return FromNativePath("/tmp/" + ProgramFolderFor(productFolder, geteuid()));
}

// XDG_DESKTOP_DIR of user-dirs.dirs ("$HOME/Desktop" or an absolute path); empty when unset.
std::string DesktopFromUserDirs(const std::string& home) {
  std::string config = Environment("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != '/') config = home + "/.config";
  std::ifstream in(config + "/user-dirs.dirs");
  const std::string key = "XDG_DESKTOP_DIR=\"";
  std::string line;
  while (std::getline(in, line)) {
    // The key must start the line, so commented-out or indented entries do not match. The first
    // match decides, even when its value turns out unusable.
    if (line.rfind(key, 0) != 0) continue;
    size_t end = line.find('"', key.size());
    if (end == std::string::npos) return {};
    std::string value = line.substr(key.size(), end - key.size());
    // Dropping the 5 characters of "$HOME" keeps the slash: with home "/home/u", "$HOME/Desk"
    // gives "/home/u" + "/Desk". Other variables are not expanded; such a value does not start
    // with '/' and counts as unset.
    if (value.rfind("$HOME", 0) == 0) return home + value.substr(5);
    return value[0] == '/' ? value : std::string();
  }
  return {};
}

std::wstring SystemExecutablePath() {
  std::string buffer(4096, '\0');
  ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink cuts a long target without an error and adds no terminating null. A result that fills
  // the buffer may therefore be cut, and is treated as a failure.
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) return {};
  buffer.resize(static_cast<size_t>(length));
  return FromNativePath(buffer);
}

// `target` with `suffix`, its file name cut so that the whole name stays within the
// longest one file systems take.
std::string WithSuffix(const std::string& target, const std::string& suffix) {
  constexpr size_t kMaxName = 255;
  size_t slash = target.rfind('/');
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // Room left for the name in bytes, not characters: a 250-byte name with the 9-byte suffix
  // ".tmp123_0" gets 255 - 9 = 246 bytes, so its last 4 are dropped. A suffix of 255 bytes or more
  // leaves no room at all.
  size_t room = kMaxName > suffix.size() ? kMaxName - suffix.size() : 0;
  size_t nameLength = std::min(target.size() - nameStart, room);
  // Never cut inside a UTF-8 sequence.
  while (nameLength > 0 && nameStart + nameLength < target.size() &&
         (static_cast<unsigned char>(target[nameStart + nameLength]) & 0xC0) == 0x80) {
    --nameLength;
  }
  return target.substr(0, nameStart + nameLength) + suffix;
}

// Creates a new file beside `target` that no one else can have opened.
int CreateTempBeside(const std::string& target, std::string* tempPath) {
  // Shared by all threads, so two writers of one target in this process get different names; the
  // process id in the name keeps processes apart.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    *tempPath =
        WithSuffix(target, ".tmp" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    // O_EXCL makes the call fail on an existing name, even a symbolic link, instead of opening it.
    // A file left by an earlier process with the same id just costs one attempt; any other error
    // ends the search at once.
    int fd = open(tempPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// A file of ours made under a looser umask (by an earlier run) loses its group and
// other write bits.
void CloseToOtherWriters(int fd) {
  struct stat info;
  // Files of another owner are left as they are, even when we are root.
  if (fstat(fd, &info) == 0 && info.st_uid == geteuid() && (info.st_mode & 022) != 0) {
    // The mask takes away 022 and the file type bits and keeps the rest: 0664 becomes 0644, and
    // 0775 becomes 0755.
    fchmod(fd, info.st_mode & 07755);
  }
}

void SyncFolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  // A new name lives in the folder's own data, so the folder needs its own fsync for a rename to
  // outlast a power cut. This is best effort: by then the file is in place, and a failure is not
  // reported.
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

FileSystem::FileSystem(KnownFolders folders) : folders_(std::move(folders)) {}

// The mutex cannot be copied, and the fallback folder is left out on purpose, so this constructor
// has to be extended by hand when a member is added.
FileSystem::FileSystem(const FileSystem& other) : folders_(other.folders_) {}

std::wstring FileSystem::HomeDir() {
  std::string home = Environment("HOME");
  if (!home.empty()) return FromNativePath(home);
  struct passwd entry;
  struct passwd* found = nullptr;
  std::string buffer(16384, '\0');
  // Having no entry for the user is not an error for getpwuid_r: it returns 0 and leaves `found`
  // null, hence both tests. The strings of `entry` point into `buffer`, which must outlive their
  // use below.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
    return {};
  }
  return FromNativePath(found->pw_dir);
}

KnownFolders FileSystem::SystemKnownFolders(const std::string& productFolder) {
  std::wstring home = HomeDir();
  KnownFolders folders;
  folders.programFiles = geteuid() == 0 ? L"/opt" : JoinPath(home, L".local/opt");
  folders.productFolder = productFolder;
  folders.userTemp = SystemTempFolder(productFolder);
  std::string desktop = DesktopFromUserDirs(ToNativePath(home));
  folders.desktop = desktop.empty() ? JoinPath(home, L"Desktop") : FromNativePath(desktop);
  folders.executablePath = SystemExecutablePath();
  std::string cache = Environment("XDG_CACHE_HOME");
  // Stays empty when neither the variable nor the home folder is known; the cache methods then
  // skip this candidate.
  folders.userCache = !cache.empty() && cache[0] == '/' ? FromNativePath(cache)
                      : home.empty()                    ? std::wstring()
                                                        : JoinPath(home, L".cache");
  // For other users rootPrivate stays empty, and that is how TempFallback and RootPrivateDir know
  // that there is no such folder, without asking for the uid again.
  if (geteuid() == 0) {
    folders.rootPrivate = FromNativePath("/var/cache/" + productFolder);
  }
  folders.sharedTemp = L"/tmp";
  return folders;
}

std::wstring FileSystem::UserTempDir() const {
  std::string path = ToNativePath(folders_.userTemp);
  // This text is logged when no temp folder is configured; otherwise IsSafeFolder replaces it with
  // its own reason.
  std::string problem = "no temp folder";
  if (!path.empty()) {
    // Made first and tested after, on each call: the test also covers a folder that someone else
    // made, and one whose owner or mode has changed since the last call.
    MakeFolderIfMissing(path);
    if (IsSafeFolder(path, &problem)) return folders_.userTemp;
  }
  return TempFallback(path, problem);
}

std::wstring FileSystem::TempFallback(const std::string& refused,
                                      const std::string& problem) const {
  // Held while the folder is made, so threads refused at the same time share one fallback instead
  // of making one each. NewUserTemp and RootPrivateDir run under this lock and must not take it
  // themselves.
  MutexLock lock(&fallbackMutex_);
  std::string ignored;
  // The remembered folder is tested again, so one that was deleted or opened to others is
  // replaced. An empty result is not kept as an answer either: the next call tries afresh.
  if (!tempFallback_.empty() && IsSafeFolder(ToNativePath(tempFallback_), &ignored)) {
    return tempFallback_;
  }
  tempFallback_ = folders_.rootPrivate.empty() ? NewUserTemp() : RootPrivateDir();
  LOG(INFO) << " Temp folder is not private to this user, not used: " << refused << " (" << problem
            << "), "
            << (tempFallback_.empty() ? "and no other folder is usable"
                                      : "using " + ToNativePath(tempFallback_));
  return tempFallback_;
}

// A fresh private folder in the shared temp folder, else under the cache folder.
std::wstring FileSystem::NewUserTemp() const {
  std::string problem;
  if (!folders_.sharedTemp.empty()) {
    std::string pattern =
        ToNativePath(JoinPath(folders_.sharedTemp, L"")) + ProgramFolderFor(folders_.productFolder, geteuid()) +
        "-XXXXXX";
    // mkdtemp writes the chosen letters over the X's, so `pattern` then holds the real path, and
    // it creates the folder with mode 0700. The folder is still tested, because the chain above it
    // may be open to others.
    if (mkdtemp(pattern.data()) != nullptr && IsSafeFolder(pattern, &problem)) {
      return FromNativePath(pattern);
    }
  }
  if (folders_.userCache.empty()) return {};
  std::string cache =
      ToNativePath(JoinPath(folders_.userCache, FromNativePath(folders_.productFolder)));
  MakeFolderIfMissing(cache);
  return IsSafeFolder(cache, &problem) ? FromNativePath(cache) : std::wstring();
}

std::wstring FileSystem::RootPrivateDir() const {
  std::string path = ToNativePath(folders_.rootPrivate);
  if (path.empty()) return {};
  MakeFolderIfMissing(path);
  std::string problem;
  if (IsSafeFolder(path, &problem)) return folders_.rootPrivate;
  LOG(INFO) << " Private folder not usable: " << problem;
  return {};
}

std::wstring FileSystem::ExecutableDir() const {
  size_t slash = folders_.executablePath.rfind(kPathSeparator);
  if (slash == std::wstring::npos) return {};
  // The root keeps its slash: "/app" gives "/", while "/opt/x/app" gives "/opt/x".
  return slash == 0 ? std::wstring(1, kPathSeparator) : folders_.executablePath.substr(0, slash);
}

bool FileSystem::CreateDirectories(const std::wstring& path) const {
  if (path.empty()) return false;
  std::error_code error;
  std::filesystem::path native(ToNativePath(path));
  std::filesystem::create_directories(native, error);
  // The folder's presence decides, not the error of the creation, so a folder that another process
  // made in the meantime counts as success.
  return std::filesystem::is_directory(native, error);
}

bool FileSystem::Exists(const std::wstring& path) const {
  struct stat info;
  // stat follows links, so a link whose target is missing does not exist here.
  return !path.empty() && stat(ToNativePath(path).c_str(), &info) == 0;
}

bool FileSystem::IsDirectory(const std::wstring& path) const {
  struct stat info;
  return !path.empty() && stat(ToNativePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileSystem::IsRealDirectory(const std::wstring& path) const {
  struct stat info;
  return !path.empty() && lstat(ToNativePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::wstring FileSystem::NearestExistingFolder(const std::wstring& path) const {
  if (path.empty() || path.front() != kPathSeparator) return {};
  // ".." is folded in the text alone, without looking at links: "/a/../b" becomes "/b". The result
  // then starts with '/', so the climb ends at the root, which is its own parent.
  std::filesystem::path probe = std::filesystem::path(ToNativePath(path)).lexically_normal();
  while (!IsDirectory(FromNativePath(probe.string()))) {
    if (probe == probe.parent_path()) return {};
    probe = probe.parent_path();
  }
  std::wstring folder = FromNativePath(probe.string());
  while (folder.size() > 1 && folder.back() == kPathSeparator) folder.pop_back();
  return folder;
}

int64_t FileSystem::FileSize(const std::wstring& path) const {
  struct stat info;
  if (path.empty() || stat(ToNativePath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return -1;
  }
  return static_cast<int64_t>(info.st_size);
}

bool FileSystem::Remove(const std::wstring& path) const {
  if (path.empty()) return false;
  std::string native = ToNativePath(path);
  if (remove(native.c_str()) == 0) return true;
  // A file that was already missing is a success, so callers can clean up twice.
  return errno == ENOENT;
}

std::wstring FileSystem::LongPath(const std::wstring& path) const {
  if (path.empty()) return {};
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(ToNativePath(path), error);
  if (error) return {};
  // Unlike `canonical`, this accepts a path whose last parts do not exist yet: links are resolved
  // in the existing front part and the rest is folded as text.
  std::filesystem::path normal = std::filesystem::weakly_canonical(absolute, error);
  if (error) return {};
  std::string text = normal.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return FromNativePath(text);
}

std::wstring FileSystem::DownloadBaseDir(int64_t neededBytes) const {
  std::wstring temp = UserTempDir();
  // FreeBytes gives -1 when it cannot tell, which is below any `neededBytes` from 0 up, so an
  // unknown amount sends the download to the cache.
  if (!temp.empty() && !IsRamBacked(temp) && FreeBytes(temp) >= neededBytes) return temp;
  std::wstring cache = PrivateCacheDir();
  // With no cache, a temp folder that is too small or in memory is still better than none.
  return cache.empty() ? temp : cache;
}

std::wstring FileSystem::DownloadBaseDirBesides(const std::vector<std::wstring>& tried) const {
  auto fresh = [&tried](const std::wstring& base) {
    // Compared as exact text, so `tried` must hold the bases as these methods gave them.
    return !base.empty() && std::find(tried.begin(), tried.end(), base) == tried.end();
  };
  // One at a time: root's private folder is made only when it is reached.
  if (std::wstring temp = UserTempDir(); fresh(temp)) return temp;
  if (std::wstring cache = PrivateCacheDir(); fresh(cache)) return cache;
  if (std::wstring root = RootPrivateDir(); fresh(root)) return root;
  return {};
}

// The cache folder when no one but root and us can change it (what is missing of it
// we make ourselves); else root's private folder, or nothing for another user.
std::wstring FileSystem::PrivateCacheDir() const {
  if (folders_.userCache.empty()) return RootPrivateDir();
  std::string problem = "no existing folder above it";
  // The cache folder need not exist yet, so the chain is tested down to the part that does.
  // Nothing is created here; the caller gets the full path.
  std::wstring existing = NearestExistingFolder(folders_.userCache);
  if (!existing.empty() && IsPrivateChain(ToNativePath(existing), &problem)) {
    return folders_.userCache;
  }
  LOG(INFO) << " Cache folder can be changed by another user, not used: "
            << ToNativePath(folders_.userCache) << " (" << problem << ")";
  return RootPrivateDir();
}

bool FileSystem::IsRamBacked(const std::wstring& path) const {
  std::filesystem::path probe(ToNativePath(path));
  while (!probe.empty()) {
    struct statfs info;
    if (statfs(probe.c_str(), &info) == 0) {
      return info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC;
    }
    // Climbs only while the path is missing; other errors, and the root itself, end the search
    // with "not in memory". A relative path runs out of parents and leaves the loop with the same
    // answer.
    if ((errno != ENOENT && errno != ENOTDIR) || probe == probe.parent_path()) return false;
    probe = probe.parent_path();
  }
  return false;
}

int64_t FileSystem::FreeBytes(const std::wstring& path) const {
  // Made absolute and free of links first, so that the parents tried below are the real ones, and
  // a relative path can climb too.
  std::wstring full = LongPath(path);
  if (full.empty()) return -1;
  std::filesystem::path probe(ToNativePath(full));
  while (true) {
    struct statvfs info;
    if (statvfs(probe.c_str(), &info) == 0) {
      // f_bavail leaves out the blocks reserved for root and counts in units of f_frsize: 1000
      // blocks of 4096 bytes are 4096000 bytes. Both are widened first so that the product is
      // taken in 64 bits.
      return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
    }
    if ((errno != ENOENT && errno != ENOTDIR) || probe == probe.parent_path()) return -1;
    probe = probe.parent_path();
  }
}

std::vector<std::wstring> FileSystem::ListFolder(const std::wstring& folder) const {
  std::vector<std::wstring> names;
  if (folder.empty()) return names;
  DIR* dir = opendir(ToNativePath(folder).c_str());
  if (!dir) return names;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(FromNativePath(name));
  }
  closedir(dir);
  return names;
}

bool FileSystem::ReadFile(const std::wstring& path, std::string* bytes) const {
  if (path.empty()) return false;
  int fd = open(ToNativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string content;
  char buffer[65536];
  bool ok = true;
  while (true) {
    ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  // `*bytes` is set only after the whole file was read, so a failure halfway leaves the caller's
  // content as it was.
  if (ok) *bytes = std::move(content);
  return ok;
}

bool FileSystem::AppendFile(const std::wstring& path, std::string_view bytes) const {
  if (path.empty()) return false;
  int fd = open(ToNativePath(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  ssize_t n;
  do {
    // O_APPEND moves to the end as part of the write itself. The retry is for EINTR, when nothing
    // was written yet; a short write is not continued, since the rest could land behind another
    // writer's bytes.
    n = write(fd, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  close(fd);
  return n == static_cast<ssize_t>(bytes.size());
}

bool FileSystem::WriteFileAtomic(const std::wstring& path, std::string_view bytes) const {
  // Goes through the virtual overload, so a test Env that overrides that one sees these writes as
  // well.
  return WriteFileAtomic(path, [bytes](FILE* out) {
    return fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  });
}

bool FileSystem::WriteFileAtomic(const std::wstring& path,
                                 const std::function<bool(FILE*)>& write) const {
  if (path.empty()) return false;
  std::string target = ToNativePath(path);
  std::string temp;
  int fd = CreateTempBeside(target, &temp);
  if (fd < 0) return false;
  FILE* out = fdopen(fd, "w");
  // Until fdopen succeeds the descriptor is still ours to close; after that fclose closes it.
  if (!out) {
    close(fd);
    unlink(temp.c_str());
    return false;
  }
  bool ok = write(out);
  // The order matters: fflush hands the stream's buffer to the kernel and fsync then puts it on
  // disk. Without this before the rename, a crash could leave the new name on incomplete content.
  // `ok` stands last so that the flush runs even when `write` failed.
  ok = fflush(out) == 0 && !ferror(out) && fsync(fd) == 0 && ok;
  ok = fclose(out) == 0 && ok;
  // rename replaces the target in one step, so readers see the old file or the new one. It works
  // within one file system, which is why the temp file lies beside the target.
  if (ok) ok = rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  SyncFolderOf(target);
  return true;
}

std::unique_ptr<PositionedFile> FileSystem::OpenForUpdate(const std::wstring& path, bool* created,
                                                          int* error) const {
  std::string native = ToNativePath(path);
  *created = true;
  // Writable by us alone whatever the umask: the file may be a program we run.
  int fd = open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  // O_EXCL on the first open shows for certain whether this call made the file. The second open
  // has no O_CREAT, so a file removed in between gives an error and not a wrong `*created`.
  if (fd < 0 && errno == EEXIST) {
    *created = false;
    fd = open(native.c_str(), O_RDWR | O_CLOEXEC);
  }
  if (fd < 0) {
    *created = false;
    *error = errno;
    return nullptr;
  }
  CloseToOtherWriters(fd);
  return std::make_unique<PosixPositionedFile>(fd);
}

std::unique_ptr<SequentialFile> FileSystem::OpenForReading(const std::wstring& path) const {
  int fd = open(ToNativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixSequentialFile>(fd);
}

}  // namespace platform
