#include "product-check/layout_set.h"

#include <algorithm>
#include <cctype>

namespace product_check {

bool SameName(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) !=
        std::tolower(static_cast<unsigned char>(*b)))
      return false;
  }
  return *a == *b;
}

namespace {

std::string Attr(const tinyxml2::XMLElement* e, const char* name) {
  const char* value = e->Attribute(name);
  return value ? value : "";
}

bool IsLayoutFile(const std::string& file) {
  return file.find('/') == std::string::npos && file.size() > 4 &&
         NormaliseSkinPath(file.substr(file.size() - 4)) == ".xml";
}

}  // namespace

LayoutSet::LayoutSet(const SkinFolder& skin, Findings* findings)
    : skin_(skin), findings_(findings) {
  for (const std::string& file : skin.files()) {
    if (IsLayoutFile(file)) Load(file);
  }
}

const tinyxml2::XMLDocument* LayoutSet::Load(const std::string& file) {
  const std::string key = NormaliseSkinPath(file);
  if (tried_.count(key)) {
    for (const auto& [name, doc] : documents_)
      if (NormaliseSkinPath(name) == key) return doc.get();
    return nullptr;
  }
  tried_[key] = false;
  auto doc = std::make_unique<tinyxml2::XMLDocument>();
  if (!skin_.LoadXml(file, doc.get(), findings_)) return nullptr;
  tried_[key] = true;
  const tinyxml2::XMLDocument* loaded = doc.get();
  documents_[file] = std::move(doc);
  LoadIncludes(loaded->RootElement(), file);
  return loaded;
}

void LayoutSet::LoadIncludes(const tinyxml2::XMLElement* element, const std::string& file) {
  if (SameName(element->Name(), "Include")) {
    const std::string source = Attr(element, "source");
    if (!skin_.Has(source)) {
      findings_->Add(skin_.Display(file), element->GetLineNum(),
                     "includes \"" + source + "\", which is not in the skin");
    } else if (!tried_.count(NormaliseSkinPath(source))) {
      Load(source);
    }
    return;
  }
  for (auto* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    LoadIncludes(child, file);
}

ResolvedLayout LayoutSet::Resolve(const std::string& layout) const {
  ResolvedLayout out;
  auto it = tried_.find(NormaliseSkinPath(layout));
  if (it == tried_.end() || !it->second) {
    out.complete = false;
    return out;
  }
  std::vector<std::string> including;
  for (const auto& [name, doc] : documents_) {
    if (NormaliseSkinPath(name) != it->first) continue;
    out.root = doc->RootElement();
    including.push_back(it->first);
    Collect(out.root, name, &including, &out);
  }
  return out;
}

void LayoutSet::Collect(const tinyxml2::XMLElement* element, const std::string& file,
                        std::vector<std::string>* including, ResolvedLayout* out) const {
  if (SameName(element->Name(), "Include")) {
    const std::string source = NormaliseSkinPath(Attr(element, "source"));
    auto tried = tried_.find(source);
    if (tried == tried_.end() || !tried->second) {
      out->complete = false;  // already a finding of its own
      return;
    }
    const int line = element->GetLineNum();
    if (static_cast<int>(including->size()) > kMaxIncludeDepth) {
      findings_->Add(skin_.Display(file), line, "includes nested deeper than the program reads");
      out->complete = false;
      return;
    }
    if (std::find(including->begin(), including->end(), source) != including->end()) {
      findings_->Add(skin_.Display(file), line, "includes \"" + source + "\" within itself");
      out->complete = false;
      return;
    }
    for (const auto& [name, doc] : documents_) {
      if (NormaliseSkinPath(name) != source) continue;
      including->push_back(source);
      Collect(doc->RootElement(), name, including, out);
      including->pop_back();
    }
    return;
  }
  // Fonts carry their family in "name"; they are no controls.
  if (SameName(element->Name(), "Font") || SameName(element->Name(), "Default")) return;
  if (element->Attribute("name"))
    out->named.emplace(Attr(element, "name"), PlacedElement{file, element});
  for (auto* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    Collect(child, file, including, out);
}

}  // namespace product_check
