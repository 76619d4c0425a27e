// SkinFolder: a staged skin folder (what the skin archive packs) as the checks read it. Files
// are named by their path inside the skin with '/' separators; lookups ignore ASCII case and
// take '\' for '/', as the program's skin store does. The file list is read once, at
// construction. Not thread-safe.
#pragma once

#include <tinyxml2.h>

#include <map>
#include <string>
#include <vector>

#include "product-check/findings.h"

namespace product_check {

class SkinFolder {
 public:
  explicit SkinFolder(std::string root);

  // Whether the folder could be listed at all.
  bool exists() const { return exists_; }
  const std::string& root() const { return root_; }
  // The name a finding gives the file: the root joined with `relative`.
  std::string Display(const std::string& relative) const;
  bool Has(const std::string& relative) const;
  // Every file, by its path inside the skin as stored, sorted.
  const std::vector<std::string>& files() const { return files_; }

  // Parses `relative` into `doc`; false, with a finding, when it is missing or not
  // well-formed.
  bool LoadXml(const std::string& relative, tinyxml2::XMLDocument* doc, Findings* findings) const;
  // The raw bytes of `relative` (found as Has finds it); false when it cannot be read.
  bool ReadText(const std::string& relative, std::string* text) const;

 private:
  std::string root_;
  bool exists_ = false;
  std::vector<std::string> files_;
  std::map<std::string, std::string> stored_;  // normalised path -> path as stored
};

// The canonical form of a skin path: lower-case ASCII, '/' separators, no leading "./" or
// separator.
std::string NormaliseSkinPath(const std::string& path);

}  // namespace product_check
