// SkinStore: the files of a skin (layouts, images, language files), read by name.
//
// Two sources: the in-memory skin archive (a zip in the executable's resources) and
// a folder on disk (skin authors point the skin viewer at their working copy).
// Names match case-insensitively with '/' or '\' as separator. A name is resolved
// against the window's skin folder first and then against the skin's root, so
// "bg.png" and "skin\bg.png" both find skin/bg.png of a window whose folder is
// "skin\". Thread-safe.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "platform/file_system.h"
#include "platform/zip_archive.h"

namespace ui {

// Where a window's skin comes from.
enum class ResourceType {
  kFile,         // a folder beside the executable
  kZipResource,  // the zip archive in the executable's resources
};

class SkinStore {
 public:
  virtual ~SkinStore() = default;

  // The content of the file `name` (relative to the skin's root).
  virtual bool Read(const std::string& name, std::string* content) const = 0;
  virtual bool Has(const std::string& name) const = 0;

  // `folder` + `name` if that exists, else `name`; false when neither exists.
  bool Resolve(const std::string& folder, const std::string& name, std::string* found) const;

  // nullptr (and a log line) when `bytes` are not a zip archive. The bytes must
  // outlive the store.
  static std::unique_ptr<SkinStore> FromArchive(std::span<const unsigned char> bytes);
  static std::unique_ptr<SkinStore> FromFolder(const platform::FileSystem& files,
                                               const std::wstring& root);
};

// Joins a skin folder and a name with '/', whatever separators they use.
std::string JoinSkinPath(const std::string& folder, const std::string& name);

}  // namespace ui
