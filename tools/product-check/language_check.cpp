#include "product-check/language_check.h"

#include <map>
#include <regex>
#include <string>

namespace product_check {

namespace {

struct Container {
  int line = 0;
  std::map<std::string, int> labels;  // label name -> line
};

// Container name -> its labels; the root's line under "".
using Labels = std::map<std::string, Container>;

std::string Attr(const tinyxml2::XMLElement* e, const char* name) {
  const char* value = e->Attribute(name);
  return value ? value : "";
}

Labels ReadLabels(const tinyxml2::XMLDocument& doc) {
  Labels labels;
  const tinyxml2::XMLElement* root = doc.RootElement();
  labels[""].line = root->GetLineNum();
  for (auto* page = root->FirstChildElement(); page; page = page->NextSiblingElement()) {
    Container& container = labels[Attr(page, "name")];
    if (container.line == 0) container.line = page->GetLineNum();
    for (auto* label = page->FirstChildElement(); label; label = label->NextSiblingElement())
      container.labels.emplace(Attr(label, "name"), label->GetLineNum());
  }
  return labels;
}

void CompareWithDefault(const SkinFolder& skin, const std::string& file, const Labels& wanted,
                        const Labels& have, Findings* findings) {
  const int rootLine = have.at("").line;
  for (const auto& [page, container] : wanted) {
    if (page.empty()) continue;
    auto found = have.find(page);
    if (found == have.end()) {
      findings->Add(skin.Display(file), rootLine,
                    "no container \"" + page + "\" (" + kDefaultLanguageFile + ":" +
                        std::to_string(container.line) + " has it)");
      continue;
    }
    for (const auto& [label, line] : container.labels) {
      if (found->second.labels.count(label)) continue;
      findings->Add(skin.Display(file), found->second.line,
                    "no label \"" + label + "\" in \"" + page + "\" (" + kDefaultLanguageFile +
                        ":" + std::to_string(line) + " has it)");
    }
  }
}

}  // namespace

void CheckLanguageFiles(const SkinFolder& skin, Findings* findings) {
  static const std::regex kLanguageFile("language/language_[a-z]+\\.xml");
  tinyxml2::XMLDocument defaults;
  const bool haveDefaults = skin.LoadXml(kDefaultLanguageFile, &defaults, findings);
  const Labels wanted = haveDefaults ? ReadLabels(defaults) : Labels{};
  for (const std::string& file : skin.files()) {
    if (!std::regex_match(file, kLanguageFile) || file == kDefaultLanguageFile) continue;
    tinyxml2::XMLDocument doc;
    if (!skin.LoadXml(file, &doc, findings) || !haveDefaults) continue;
    CompareWithDefault(skin, file, wanted, ReadLabels(doc), findings);
  }
}

}  // namespace product_check
