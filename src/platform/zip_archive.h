// ZipArchive: a zip archive held in memory (libzip over a buffer), read-only.
//
// Entry names are matched case-insensitively with '/' and '\' as the same
// separator, so "configure\Configure.XML" finds "configure/configure.xml".
// The archive does not copy the bytes it is opened over: they must outlive it.
// Not thread-safe; open one per thread.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

struct zip;

namespace platform {

class ZipArchive {
 public:
  // Opens `bytes` as a zip archive; nullptr (and a log line) when they are not one.
  static std::unique_ptr<ZipArchive> Open(std::span<const unsigned char> bytes);
  ~ZipArchive();

  // True and the entry's whole content when an entry of that name exists.
  bool ReadEntry(const std::string& name, std::string* content) const;
  bool HasEntry(const std::string& name) const;
  // Entry names as stored.
  std::vector<std::string> EntryNames() const;

  // The canonical form used for matching: lower-case ASCII, '\' turned into '/',
  // repeated separators and a leading separator or "./" removed.
  static std::string NormaliseName(const std::string& name);

 private:
  ZipArchive() = default;
  long long FindIndex(const std::string& name) const;

  zip* archive_ = nullptr;
};

}  // namespace platform
