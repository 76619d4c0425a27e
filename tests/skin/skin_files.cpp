/*
 * Reads the staged skin's XML with tinyxml2 and turns it into lookup tables that tests can query.
 * Language files become a map from page to key to texts, filled by LoadLanguageFile and read back
 * through TextOf. A Layout walks its file recursively: Load opens a document and hands elements to
 * Collect, which calls Load again at an Include. Files that fail to load leave an error string
 * instead of throwing, so check loaded() or errors before using the contents. Element pointers
 * from a Layout belong to documents it owns and must not outlive it.
 */
#include "skin/skin_files.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace skin_test {

const std::vector<Language>& Languages() {
  static const std::vector<Language> table = {
      {0, "language_english.xml", "license_english", " English", true, 1370, "Microsoft YaHei"},
      {1, "language_japanese.xml", "license_japanese", " 日本語", true, 1320, "Meiryo UI"},
      {2, "language_chinese.xml", "license_chinese", " 简体中文", true, 1095, "Microsoft YaHei"},
      {3, "language_spanish.xml", "license_spanish", " Español", true, 1440, "Times New Roman"},
      {4, "language_german.xml", "license_german", " Deutsch", true, 1485, "Times New Roman"},
      {5, "language_french.xml", "license_french", " Français", true, 1410, "Times New Roman"},
      {6, "language_russian.xml", "license_russian", " Русский", true, 1445, "Times New Roman"},
      {7, "language_portuguese.xml", "license_portuguese", " Português", true, 1295,
       "Times New Roman"},
      {8, "language_arabic.xml", "license_arabic", " العربية", true, 1195, "Times New Roman"},
      {9, "language_italiano.xml", "license_italiano", " Italiano", true, 1345, "Times New Roman"},
      {10, "language_chinesetrad.xml", "license_chinesetrad", " 繁體中文", true, 1095,
       "Microsoft YaHei"},
      {11, "language_korean.xml", "license_korean", " 한국어", true, 1175, "batang"},
      {12, "language_nederland.xml", "license_nederlands", " Nederlands", true, 1485,
       "Microsoft YaHei"},
      {13, "language_indonesian.xml", "license_indonesian", " Bahasa Indonesia", true, 1370,
       "Microsoft YaHei"},
      {14, "language_turkish.xml", "license_turkish", " Türkçe", true, 1370, "Microsoft YaHei"},
      {15, "language_hindi.xml", "license_hindi", " हिंदी", false, 1370, "Microsoft YaHei"},
      {16, "language_thai.xml", "license_thai", " ภาษาไทย", false, 1175, "Microsoft YaHei"},
      {17, "language_malay.xml", "license_malay", " Bahasa Melayu", false, 1410, "Microsoft YaHei"},
      {18, "language_swedish.xml", "license_swedish", " Svenska", false, 1410, "Microsoft YaHei"},
      {19, "language_czech.xml", "license_czech", " Čeština", false, 1410, "Microsoft YaHei"},
  };
  return table;
}

const std::vector<std::string>& InstallPageKeys() {
  static const std::vector<std::string> keys = {"select_language_text",
                                                "install_btn",
                                                "install_setting",
                                                "license_link",
                                                "browser_btn",
                                                "space_need",
                                                "space_free",
                                                "install_label",
                                                "install_path_text",
                                                "install_minbtn",
                                                "install_closebtn",
                                                "finish_label",
                                                "start_app",
                                                "agree_improvement",
                                                "extra_text",
                                                "text_fail_retry",
                                                "retry_btn",
                                                "text_fail_advice",
                                                "anima_text_1",
                                                "anima_text_2",
                                                "anima_text_3",
                                                "anima_text_4",
                                                "anima_text_5"};
  return keys;
}

const std::vector<std::string>& MessagePageKeys() {
  static const std::vector<std::string> keys = {"ClickShortcutToLaunchText",
                                                "FinshDesText",
                                                "FinshQueText",
                                                "ReplaceDesText",
                                                "ReplaceQueText",
                                                "CancelDesText",
                                                "CancelQueText",
                                                "AppExistDesText",
                                                "AppExistQueText",
                                                "PathErrorDesText",
                                                "PathErrorQueText",
                                                "YesText",
                                                "NoText",
                                                "ReplaceText",
                                                "CancelText",
                                                "InstallRunTimeOutDesText",
                                                "InstallRunTimeOutQueText",
                                                "MD5FailDesText",
                                                "MD5FailQueText",
                                                "UrlFailDexText",
                                                "UrlFailQueText",
                                                "InternetFailDesText",
                                                "InternetFailQueText",
                                                "InternetTimeoutDesText",
                                                "InternetTimeoutQueText",
                                                "ConfirmText",
                                                "NoEnoughSpaceDesText",
                                                "DownloadFolderErrorDesText",
                                                "OkButtonText"};
  return keys;
}

// Only a null from getenv falls back to the configured folder; a variable set to an empty string
// is used as it stands.
std::string SourceDir() {
  const char* root = std::getenv("DL_SOURCE_DIR");
  return root ? root : DL_SKIN_SOURCE_DIR;
}

std::string BuildDir() {
  const char* build = std::getenv("DL_BINARY_DIR");
  return build ? build : DL_SKIN_BUILD_DIR;
}

// With BuildDir() returning "/b", "MessageBox.xml" becomes "/b/skin/MessageBox.xml". The relative
// part is appended unchanged, so it needs no leading slash.
std::string ResourcePath(const std::string& relative) { return BuildDir() + "/skin/" + relative; }

std::string SkinFilePath(const std::string& relative) { return ResourcePath(relative); }

namespace {

// The comparison is case-sensitive, and the element must not be null.
bool IsContainer(const tinyxml2::XMLElement* e) {
  const std::string tag = e->Name();
  return tag == "VerticalLayout" || tag == "HorizontalLayout" || tag == "Container";
}

// A missing attribute and an empty one both come back as "", which avoids building a std::string
// from null. Code that must tell them apart asks Attribute() itself, as Collect does for names.
std::string Attr(const tinyxml2::XMLElement* e, const char* name) {
  const char* value = e->Attribute(name);
  return value ? value : "";
}

}  // namespace

// Reads exactly two levels: containers directly under the root are pages, and their direct
// children are labels. Anything nested deeper is not visited. The error returns come before the
// first page is stored, so a failed result has no pages.
LanguageFile LoadLanguageFile(const std::string& file) {
  LanguageFile result;
  tinyxml2::XMLDocument doc;
  if (doc.LoadFile(ResourcePath("language/" + file).c_str()) != tinyxml2::XML_SUCCESS) {
    result.error = doc.ErrorStr() ? doc.ErrorStr() : "cannot load";
    return result;
  }
  const tinyxml2::XMLElement* root = doc.RootElement();
  if (!root || !IsContainer(root)) {
    result.error = "the root is not a container";
    return result;
  }
  for (auto* page = root->FirstChildElement(); page; page = page->NextSiblingElement()) {
    if (!IsContainer(page)) continue;
    // operator[] creates the page on first sight and finds it again later, so two containers with
    // the same name merge into one page. A container without a name lands under the empty key.
    Page& labels = result.pages[Attr(page, "name")];
    for (auto* label = page->FirstChildElement(); label; label = label->NextSiblingElement()) {
      // Repeated keys are kept in document order rather than overwritten, so duplicates stay
      // visible to a caller. A label without a text attribute still adds an empty string.
      labels[Attr(label, "name")].push_back(Attr(label, "text"));
    }
  }
  result.loaded = true;
  return result;
}

// Takes the first text when a key occurs more than once. A missing page, a missing key and an
// empty text all give the same result; look in file.pages to tell them apart.
std::string TextOf(const LanguageFile& file, const std::string& page, const std::string& key) {
  auto p = file.pages.find(page);
  if (p == file.pages.end()) return "";
  auto k = p->second.find(key);
  // The || binds tighter than the ?:, and the end test runs first, so k is not dereferenced when
  // the key is missing.
  return k == p->second.end() || k->second.empty() ? "" : k->second.front();
}

// Keeps a stack of the letters still open. For b, i, /b, /i: /b meets i on top and clears
// wellNested without popping, then /i pops i, and b remains, so unclosed is 1 and strayClosers is
// 0.
MarkupBalance CheckBalance(const std::vector<MarkupTag>& tags) {
  MarkupBalance balance;
  std::vector<char> open;
  for (const MarkupTag& tag : tags) {
    // Tested before the closing flag, so a closing tag with one of these letters is skipped too
    // and not counted as a stray.
    if (tag.letter == 'n' || tag.letter == 'x' || tag.letter == 'y') continue;  // no closer
    if (!tag.closing) {
      open.push_back(tag.letter);
    } else if (!open.empty() && open.back() == tag.letter) {
      open.pop_back();
    } else if (std::find(open.begin(), open.end(), tag.letter) != open.end()) {
      // Nothing is popped here, so the outer tag still counts as unclosed unless a later closer
      // finds it on top.
      balance.wellNested = false;
    } else {
      ++balance.strayClosers;
    }
  }
  balance.unclosed = static_cast<int>(open.size());
  return balance;
}

Layout::Layout(const std::string& file) { Load(file, 0); }

// Depth counts includes, starting at 0 for the file given to the constructor. A file that includes
// itself is loaded at depths 0 to 4 and then refused with an error, which is what ends the
// recursion.
void Layout::Load(const std::string& file, int depth) {
  if (depth > 4) {
    errors_.push_back("includes nested too deep at " + file);
    return;
  }
  auto doc = std::make_unique<tinyxml2::XMLDocument>();
  if (doc->LoadFile(SkinFilePath(file).c_str()) != tinyxml2::XML_SUCCESS) {
    errors_.push_back(file + ": " + (doc->ErrorStr() ? doc->ErrorStr() : "cannot load"));
    return;
  }
  const tinyxml2::XMLElement* root = doc->RootElement();
  // The document is stored before its elements are collected because all_, named_ and window_ hold
  // raw pointers into it. Moving the unique_ptr leaves the document at its address, so root stays
  // valid, also when nested loads make the vector grow.
  documents_.push_back(std::move(doc));
  if (!root) return;
  if (std::string(root->Name()) != "Window") {
    Collect(root, depth);  // an included control, such as configure/configure.xml
    return;
  }
  // Only the outermost file sets the window; it stays null when that file's root is some other
  // element.
  if (depth == 0) window_ = root;
  for (auto* child = root->FirstChildElement(); child; child = child->NextSiblingElement()) {
    const std::string tag = child->Name();
    // Fonts count only from the outermost file; in an included Window they match no branch and are
    // dropped. A repeated id replaces the earlier font, and a missing id is stored as -1.
    if (tag == "Font" && depth == 0) {
      fonts_[child->IntAttribute("id", -1)] = product_check::FontSpecOf(child);
    } else if (tag == "Default") {
      // Defaults are gathered at any include depth. They do not pass through Collect, so
      // ImageFiles has to search them separately.
      defaults_.push_back(Attr(child, "value"));
    } else if (tag != "Font") {
      Collect(child, depth);
    }
  }
}

// Records an element before its children, so all_ follows document order, with included content
// standing where its Include was. Element nesting leaves depth unchanged; only an Include raises
// it.
void Layout::Collect(const tinyxml2::XMLElement* element, int depth) {
  if (std::string(element->Name()) == "Include") {
    Load(Attr(element, "source"), depth + 1);
    return;
  }
  all_.push_back(element);
  // emplace puts an equal key after those already there, which keeps elements of the same name in
  // document order.
  if (element->Attribute("name")) named_.emplace(Attr(element, "name"), element);
  for (auto* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    Collect(child, depth);
  }
}

// Suits names that occur once. For a repeated name, multimap::find may return any of the entries,
// while named() gives them all in order.
const tinyxml2::XMLElement* Layout::Find(const std::string& name) const {
  auto it = named_.find(name);
  return it == named_.end() ? nullptr : it->second;
}

namespace {

// The text between `open` and the next `close` in `text`, from `from` on; npos when absent.
size_t Between(const std::string& text, const std::string& open, char close, size_t from,
               std::string* found) {
  // For text image="a.png" and open image=" the match is at 0, start becomes 7, end is 12, and the
  // result is 13, just past the closing quote.
  size_t start = text.find(open, from);
  if (start == std::string::npos) return std::string::npos;
  start += open.size();
  size_t end = text.find(close, start);
  // An opener without a closer also counts as absent, and *found is left untouched.
  if (end == std::string::npos) return std::string::npos;
  *found = text.substr(start, end - start);
  return end + 1;
}

// The file of an image string: a plain name or the file='...' of a key list.
std::string ImageFile(std::string value) {
  // Extracted into a separate string so that a plain file name passes through unchanged. The value
  // file='Img\A.PNG' becomes img/a.png.
  std::string quoted;
  if (Between(value, "file='", '\'', 0, &quoted) != std::string::npos) value = quoted;
  std::replace(value.begin(), value.end(), '\\', '/');
  // The unsigned char parameter keeps non-ASCII bytes from reaching tolower as negative values,
  // which would be undefined behaviour.
  std::transform(value.begin(), value.end(), value.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return value;
}

}  // namespace

// Lists files from element attributes first, then those from defaults. Duplicates are kept.
std::vector<std::string> Layout::ImageFiles() const {
  std::vector<std::string> files;
  for (const tinyxml2::XMLElement* e : all_) {
    for (auto* a = e->FirstAttribute(); a; a = a->Next()) {
      // Matches any attribute whose name contains "image" in lower case, not just one called
      // image, and skips empty values.
      if (std::string(a->Name()).find("image") != std::string::npos && *a->Value()) {
        files.push_back(ImageFile(a->Value()));
      }
    }
  }
  for (const std::string& value : defaults_) {
    std::string image;
    // Each pass resumes after the previous closing quote, so one default can yield several images.
    // The pattern also matches the tail of longer names that end in image.
    for (size_t at = Between(value, "image=\"", '"', 0, &image); at != std::string::npos;
         at = Between(value, "image=\"", '"', at, &image)) {
      files.push_back(ImageFile(image));
    }
  }
  return files;
}

}  // namespace skin_test
