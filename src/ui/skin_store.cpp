/*
 * Reads skin files by name from a zip archive or a folder behind one interface. Resolve tries the
 * window's folder before the root, using Has, and hands back a normalised name. The archive store
 * serialises its calls with a mutex, while the folder store looks up each path component on disk
 * and changes no members, so it takes no lock.
 */
#include "ui/skin_store.h"

#include "platform/code_page.h"
#include "platform/mutex.h"
#include "platform/paths.h"
#include "ui/attribute_values.h"

namespace ui {

namespace {

// Both methods hold the lock for the whole call, since they share one reader.
class ArchiveSkinStore : public SkinStore {
 public:
  explicit ArchiveSkinStore(std::unique_ptr<platform::ZipArchive> archive)
      : archive_(std::move(archive)) {}

  bool Read(const std::string& name, std::string* content) const override {
    platform::MutexLock lock(&mutex_);
    return archive_->ReadEntry(name, content);
  }
  bool Has(const std::string& name) const override {
    platform::MutexLock lock(&mutex_);
    return archive_->HasEntry(name);
  }

 private:
  mutable platform::Mutex mutex_;  // the archive reader is not thread-safe
  std::unique_ptr<platform::ZipArchive> archive_ PT_GUARDED_BY(mutex_);
};

// Walks the name's components, matching each one case-insensitively.
class FolderSkinStore : public SkinStore {
 public:
  // `files` is kept by reference and must outlive the store.
  FolderSkinStore(const platform::FileSystem& files, std::wstring root)
      : files_(files), root_(std::move(root)) {}

  bool Read(const std::string& name, std::string* content) const override {
    std::wstring path;
    return Locate(name, &path) && files_.ReadFile(path, content);
  }
  bool Has(const std::string& name) const override {
    std::wstring path;
    // A folder can be located too, but it is no file and does not count.
    return Locate(name, &path) && !files_.IsDirectory(path);
  }

 private:
  bool Locate(const std::string& name, std::wstring* path) const {
    std::string normal = platform::ZipArchive::NormaliseName(name);
    if (normal.empty()) return false;
    std::wstring current = root_;
    size_t start = 0;
    // "skin/bg.png" is looked up as "skin" in the root, then "bg.png" in the folder found. Empty
    // parts, as between two slashes, leave the folder unchanged.
    while (start <= normal.size()) {
      size_t slash = normal.find('/', start);
      std::string part = normal.substr(start, slash == std::string::npos ? slash : slash - start);
      if (part == "..") return false;  // stays inside the skin
      if (!part.empty() && !FindEntry(current, part, &current)) return false;
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    *path = current;
    return true;
  }

  bool FindEntry(const std::wstring& folder, const std::string& lowerName,
                 std::wstring* found) const {
    // Only the entry is lowered, so `lowerName` must already be lower case. The first match in
    // listing order wins.
    for (const std::wstring& entry : files_.ListFolder(folder)) {
      if (AsciiLower(platform::ToUtf8(entry)) == lowerName) {
        *found = platform::JoinPath(folder, entry);
        // Locate passes one string as both `folder` and `found`, so the search must end once it is
        // written.
        return true;
      }
    }
    return false;
  }

  const platform::FileSystem& files_;
  std::wstring root_;
};

}  // namespace

std::string JoinSkinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  char last = folder.back();
  if (last == '/' || last == '\\') return folder + name;
  return folder + "/" + name;
}

bool SkinStore::Resolve(const std::string& folder, const std::string& name,
                        std::string* found) const {
  if (name.empty()) return false;
  std::string inFolder = JoinSkinPath(folder, name);
  // With folder "skin\" the name "skin\bg.png" is first tried as "skin\skin\bg.png", then from the
  // root. An empty folder skips this step, which would repeat the one below.
  if (!folder.empty() && Has(inFolder)) {
    *found = platform::ZipArchive::NormaliseName(inFolder);
    return true;
  }
  if (Has(name)) {
    *found = platform::ZipArchive::NormaliseName(name);
    return true;
  }
  return false;
}

std::unique_ptr<SkinStore> SkinStore::FromArchive(std::span<const unsigned char> bytes) {
  auto archive = platform::ZipArchive::Open(bytes);
  if (!archive) return nullptr;
  return std::make_unique<ArchiveSkinStore>(std::move(archive));
}

std::unique_ptr<SkinStore> SkinStore::FromFolder(const platform::FileSystem& files,
                                                 const std::wstring& root) {
  return std::make_unique<FolderSkinStore>(files, root);
}

}  // namespace ui
