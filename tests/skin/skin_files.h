// Read access to the skin as the archive holds it (the build's staged skin folder) for the skin
// tests: the language table, the language files, the layouts with their includes resolved, and the
// inline markup and format specifiers of texts. Everything here is plain data; not thread-safe.
#pragma once

#include <tinyxml2.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "product-check/skin_markup.h"

namespace skin_test {

// The text dialect's helpers are the product check's (tools/product-check/skin_markup.h).
using product_check::FontSpec;
using product_check::FormatSpecifiers;
using product_check::MarkupTag;
using product_check::MarkupTags;

struct Language {
  int index;
  const char* file;         // inside language/
  const char* licence;      // RichEdit holding the licence text
  const char* comboItem;    // text of the combo item
  bool visible;             // whether the combo shows the item
  int licenceHeight;        // base height of the licence panel; the window adds 170
  const char* captionFont;  // family of the slide captions
};

const std::vector<Language>& Languages();
inline void PrintTo(const Language& language, std::ostream* out) { *out << language.file; }
const std::vector<std::string>& InstallPageKeys();
const std::vector<std::string>& MessagePageKeys();

// The source tree and the build folder: DL_SOURCE_DIR and DL_BINARY_DIR when set, else the
// folders this suite was configured with.
std::string SourceDir();
std::string BuildDir();

// Absolute path of a skin file as the archive holds it: the build's staged skin folder (the
// base skin, the product's files over it, the texts with the product's name filled in and
// the files made from templates).
std::string ResourcePath(const std::string& relative);
std::string SkinFilePath(const std::string& relative);

// The labels of one container of a language file: key -> every text found under that key.
using Page = std::map<std::string, std::vector<std::string>>;

struct LanguageFile {
  bool loaded = false;
  std::string error;
  std::map<std::string, Page> pages;  // container name -> labels
};

LanguageFile LoadLanguageFile(const std::string& file);

// The single text of `key` in `page`, or empty when it is missing.
std::string TextOf(const LanguageFile& file, const std::string& page, const std::string& key);

struct MarkupBalance {
  bool wellNested = true;  // no closer that would close a tag other than the innermost one
  int strayClosers = 0;    // closers with no open tag of their letter (the toolkit ignores them)
  int unclosed = 0;        // openers left open at the end
};

MarkupBalance CheckBalance(const std::vector<MarkupTag>& tags);

// A layout file with its includes resolved: the window's fonts and every named element.
class Layout {
 public:
  explicit Layout(const std::string& file);

  bool loaded() const { return errors_.empty(); }
  const std::vector<std::string>& errors() const { return errors_; }
  const tinyxml2::XMLElement* window() const { return window_; }
  const std::map<int, FontSpec>& fonts() const { return fonts_; }
  // Elements by name, in document order; a name may occur more than once.
  const std::multimap<std::string, const tinyxml2::XMLElement*>& named() const { return named_; }
  const tinyxml2::XMLElement* Find(const std::string& name) const;
  // Every image file named by an image attribute, normalised to lower case and '/'.
  std::vector<std::string> ImageFiles() const;

 private:
  void Load(const std::string& file, int depth);
  void Collect(const tinyxml2::XMLElement* element, int depth);

  std::vector<std::unique_ptr<tinyxml2::XMLDocument>> documents_;
  std::vector<std::string> errors_;
  const tinyxml2::XMLElement* window_ = nullptr;
  std::map<int, FontSpec> fonts_;
  std::multimap<std::string, const tinyxml2::XMLElement*> named_;
  std::vector<const tinyxml2::XMLElement*> all_;
  std::vector<std::string> defaults_;  // attribute lists of <Default> elements
};

}  // namespace skin_test
