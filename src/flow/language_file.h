// LanguageFile: one language file of the skin, a layout fragment whose containers
// ("install_page", "message_page") hold labels named by key with the translated
// text. Parsed from the file's bytes without the window toolkit, so any thread may
// read one. Immutable once parsed; thread-safe.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lang {

class LanguageFile {
 public:
  using Entries = std::vector<std::pair<std::wstring, std::wstring>>;  // key, text

  // False when `bytes` are not XML.
  bool Parse(const std::string& bytes);

  // The labels of `page` in file order; nullptr when the page is missing.
  const Entries* Page(const std::wstring& page) const;
  // The text of `key` in `page`; empty when either is missing.
  std::wstring Text(const std::wstring& page, const std::wstring& key) const;

 private:
  std::map<std::wstring, Entries> pages_;
};

}  // namespace lang
