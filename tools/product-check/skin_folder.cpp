/*
 * Lists a skin folder once and then answers lookups from that listing. Two containers are filled
 * together: the sorted paths as stored, and a map from the normalised path to the stored one. Has
 * and ReadText go through the map, and LoadXml builds on ReadText, turning each way it can fail
 * into a finding.
 */
#include "product-check/skin_folder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/zip_archive.h"

namespace product_check {

std::string NormaliseSkinPath(const std::string& path) {
  return platform::ZipArchive::NormaliseName(path);
}

SkinFolder::SkinFolder(std::string root) : root_(std::move(root)) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::recursive_directory_iterator it(root_, error), end;
  if (error) return;
  exists_ = true;
  for (; it != end; it.increment(error)) {
    if (error) break;
    if (!it->is_regular_file(error)) continue;
    std::string relative = fs::relative(it->path(), root_, error).generic_string();
    files_.push_back(relative);
    // Paths that normalise alike share one key and emplace keeps the first one met, while files_
    // lists them all.
    stored_.emplace(NormaliseSkinPath(relative), relative);
  }
  std::sort(files_.begin(), files_.end());
}

std::string SkinFolder::Display(const std::string& relative) const {
  // Avoids a doubled separator: "skin" and "skin/" both give "skin/a.xml".
  if (root_.empty() || root_.back() == '/') return root_ + relative;
  return root_ + "/" + relative;
}

bool SkinFolder::Has(const std::string& relative) const {
  return stored_.count(NormaliseSkinPath(relative)) > 0;
}

bool SkinFolder::LoadXml(const std::string& relative, tinyxml2::XMLDocument* doc,
                         Findings* findings) const {
  std::string text;
  if (!ReadText(relative, &text)) {
    findings->Add(Display(relative), 0, "missing or unreadable");
    return false;
  }
  if (doc->Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
    findings->Add(Display(relative), doc->ErrorLineNum(),
                  std::string("not well-formed XML (") + doc->ErrorName() + ")");
    return false;
  }
  // A document can parse and still hold only comments or a declaration; callers use RootElement()
  // without a test of their own.
  if (!doc->RootElement()) {
    findings->Add(Display(relative), 1, "holds no element");
    return false;
  }
  return true;
}

bool SkinFolder::ReadText(const std::string& relative, std::string* text) const {
  auto stored = stored_.find(NormaliseSkinPath(relative));
  if (stored == stored_.end()) return false;
  // Opens the path as stored, since the caller's spelling may differ in case and the file system
  // may mind.
  std::ifstream in(Display(stored->second), std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  *text = bytes.str();
  return !in.bad();
}

}  // namespace product_check
