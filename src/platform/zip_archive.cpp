/*
 * Opens a zip archive over the caller's memory through libzip and serves whole entries out of it
 * by name. Open hands out an object only once it has a libzip handle, so the other methods use the
 * handle without testing it. A lookup normalises both the wanted and the stored names and scans
 * the entries in order; reading then goes by the index found.
 */
#include "platform/zip_archive.h"

#include <zip.h>

#include <algorithm>

#include "platform/diag_log.h"

namespace platform {

namespace {

// Our own archive holds layouts and images; anything larger is not an entry of ours.
constexpr zip_uint64_t kMaxEntrySize = 256ull * 1024 * 1024;

}  // namespace

std::unique_ptr<ZipArchive> ZipArchive::Open(std::span<const unsigned char> bytes) {
  if (bytes.empty()) return nullptr;
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer when the source goes away, since the bytes stay the
  // caller's.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) {
    LOG(INFO) << " Zip archive: " << zip_error_strerror(&error);
    zip_error_fini(&error);
    return nullptr;
  }
  zip_t* handle = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!handle) {
    LOG(INFO) << " Zip archive cannot be opened: " << zip_error_strerror(&error);
    // A failed open leaves the source with us, while a successful one passes it to the handle, so
    // it is freed here and nowhere else.
    zip_source_free(source);
    zip_error_fini(&error);
    return nullptr;
  }
  zip_error_fini(&error);
  std::unique_ptr<ZipArchive> archive(new ZipArchive());
  archive->archive_ = handle;
  return archive;
}

ZipArchive::~ZipArchive() {
  if (archive_) zip_discard(archive_);
}

std::string ZipArchive::NormaliseName(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    if (c == '\\') c = '/';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Runs after the backslash has become a slash, so mixed separators collapse too:
    // "\Images\/A.png" becomes "images/a.png".
    if (c == '/' && (out.empty() || out.back() == '/')) continue;
    out.push_back(c);
  }
  while (out.rfind("./", 0) == 0) out.erase(0, 2);
  return out;
}

long long ZipArchive::FindIndex(const std::string& name) const {
  const std::string wanted = NormaliseName(name);
  // A name such as "/" or "./" normalises to nothing and matches no entry.
  if (wanted.empty()) return -1;
  zip_int64_t count = zip_get_num_entries(archive_, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* entry = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    // When several stored names normalise alike, the one with the lowest index wins.
    if (entry && NormaliseName(entry) == wanted) return i;
  }
  return -1;
}

bool ZipArchive::HasEntry(const std::string& name) const { return FindIndex(name) >= 0; }

bool ZipArchive::ReadEntry(const std::string& name, std::string* content) const {
  long long index = FindIndex(name);
  if (index < 0) return false;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
      !(stat.valid & ZIP_STAT_SIZE) || stat.size > kMaxEntrySize) {
    LOG(INFO) << " Zip entry cannot be read: " << name;
    return false;
  }
  zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
  if (!file) {
    LOG(INFO) << " Zip entry cannot be opened: " << name;
    return false;
  }
  // The size is the archive's own claim: memory follows the bytes that really
  // inflate, so a damaged header of a few bytes cannot make us allocate 256 MiB.
  std::string data;
  char block[64 * 1024];
  while (data.size() < stat.size) {
    zip_int64_t got =
        zip_fread(file, block, std::min<zip_uint64_t>(sizeof block, stat.size - data.size()));
    if (got <= 0) break;
    data.append(block, static_cast<size_t>(got));
  }
  zip_fclose(file);
  // Fewer bytes than stated means that reading failed or ended early. The caller's string is
  // assigned only after this test, so it keeps its old value on failure.
  if (data.size() != stat.size) {
    LOG(INFO) << " Zip entry is damaged: " << name;
    return false;
  }
  *content = std::move(data);
  return true;
}

std::vector<std::string> ZipArchive::EntryNames() const {
  std::vector<std::string> names;
  zip_int64_t count = zip_get_num_entries(archive_, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* entry = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (entry) names.emplace_back(entry);
  }
  return names;
}

}  // namespace platform
