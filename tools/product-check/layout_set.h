// LayoutSet: the layouts of a staged skin (every *.xml at its root) and the files they
// include, each parsed once. A window's layout is read the way the program builds it:
// <Include source> pulls in the named file's elements (at most kMaxIncludeDepth deep, cycles
// skipped); every named element is kept with the file and line it comes from. Parse faults,
// missing includes and cycles become findings as they are met. Holds pointers into its own
// documents; not thread-safe.
#pragma once

#include <tinyxml2.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "product-check/findings.h"
#include "product-check/skin_folder.h"

namespace product_check {

struct PlacedElement {
  std::string file;  // path inside the skin
  const tinyxml2::XMLElement* element;
};

struct ResolvedLayout {
  // False when the layout or a file it includes is missing or broken: lookups in it would
  // only repeat that finding.
  bool complete = true;
  const tinyxml2::XMLElement* root = nullptr;
  std::multimap<std::string, PlacedElement> named;  // in document order
};

class LayoutSet {
 public:
  static constexpr int kMaxIncludeDepth = 8;

  LayoutSet(const SkinFolder& skin, Findings* findings);

  // Every parsed file (layouts and included files) by its path inside the skin.
  const std::map<std::string, std::unique_ptr<tinyxml2::XMLDocument>>& documents() const {
    return documents_;
  }
  // `layout` with its includes resolved; complete is false when it is missing or broken.
  ResolvedLayout Resolve(const std::string& layout) const;

 private:
  const tinyxml2::XMLDocument* Load(const std::string& file);
  void LoadIncludes(const tinyxml2::XMLElement* element, const std::string& file);
  void Collect(const tinyxml2::XMLElement* element, const std::string& file,
               std::vector<std::string>* including, ResolvedLayout* out) const;

  const SkinFolder& skin_;
  Findings* findings_;
  std::map<std::string, std::unique_ptr<tinyxml2::XMLDocument>> documents_;
  std::map<std::string, bool> tried_;  // normalised path -> parsed
};

// Case-insensitive equality of element and attribute names, as the program reads them.
bool SameName(const char* a, const char* b);

}  // namespace product_check
