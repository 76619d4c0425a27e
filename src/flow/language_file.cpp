/*
 * Turns the XML of a language file into a map from page name to an ordered list of key and text
 * pairs, then answers lookups from it. Parse fills the map through the recursive CollectPages, and
 * Text searches the list that Page finds. Parse rewrites the map without a lock, so it must finish
 * before other threads read, and a later successful Parse invalidates pointers obtained from Page.
 */
#include "flow/language_file.h"

#include <tinyxml2.h>

#include "platform/code_page.h"

namespace lang {

namespace {

std::wstring Attribute(const tinyxml2::XMLElement& element, const char* name) {
  const char* value = element.Attribute(name);
  return value ? platform::FromUtf8(value) : std::wstring();
}

// Every element with a name and children is a page; its named children are labels.
void CollectPages(const tinyxml2::XMLElement& parent,
                  std::map<std::wstring, LanguageFile::Entries>* pages) {
  // Only children of `parent` are examined, so the root element itself never becomes a page.
  for (const tinyxml2::XMLElement* e = parent.FirstChildElement(); e; e = e->NextSiblingElement()) {
    if (!e->FirstChildElement()) continue;
    LanguageFile::Entries entries;
    for (const tinyxml2::XMLElement* l = e->FirstChildElement(); l; l = l->NextSiblingElement()) {
      std::wstring key = Attribute(*l, "name");
      if (!key.empty()) entries.emplace_back(key, Attribute(*l, "text"));
    }
    std::wstring name = Attribute(*e, "name");
    // emplace keeps the first page of a given name; a later one with the same name is dropped, not
    // merged.
    if (!name.empty()) pages->emplace(name, std::move(entries));
    // The descent also happens below unnamed containers, so pages may sit at any depth. A named
    // container inside a page is recorded both as a label of that page and as a page itself.
    CollectPages(*e, pages);
  }
}

}  // namespace

bool LanguageFile::Parse(const std::string& bytes) {
  tinyxml2::XMLDocument doc;
  if (doc.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS || !doc.RootElement()) {
    return false;
  }
  // Clearing only after the XML was accepted keeps the earlier pages when Parse fails.
  pages_.clear();
  CollectPages(*doc.RootElement(), &pages_);
  return true;
}

const LanguageFile::Entries* LanguageFile::Page(const std::wstring& page) const {
  auto it = pages_.find(page);
  return it == pages_.end() ? nullptr : &it->second;
}

std::wstring LanguageFile::Text(const std::wstring& page, const std::wstring& key) const {
  if (const Entries* entries = Page(page)) {
    // A linear scan, so the first of several equal keys wins.
    for (const auto& [name, text] : *entries) {
      if (name == key) return text;
    }
  }
  return {};
}

}  // namespace lang
