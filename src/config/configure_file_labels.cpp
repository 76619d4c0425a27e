/*
 * Reads the labels of the skin's configuration file into a map from name to text. FromSkin takes
 * the file out of the skin archive and hands it to FromXml, which parses it and lets CollectLabels
 * walk the tree. Either step returns nullptr on failure, so an object that exists has been filled
 * completely and labelText only has to look up.
 */
#include "config/configure_file_labels.h"

#include <tinyxml2.h>

#include "platform/code_page.h"
#include "platform/diag_log.h"
#include "platform/zip_archive.h"

namespace {

// Walks depth first in document order, and emplace ignores a name already present, so the first
// label wins. The starting element itself is not examined, only its descendants.
void CollectLabels(const tinyxml2::XMLElement* parent, std::map<std::wstring, std::wstring>* out) {
  for (const tinyxml2::XMLElement* child = parent->FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    const char* name = child->Attribute("name");
    if (name && std::string(child->Name()) == "Label") {
      const char* text = child->Attribute("text");
      out->emplace(platform::FromUtf8(name), platform::FromUtf8(text ? text : ""));
    }
    CollectLabels(child, out);
  }
}

}  // namespace

std::unique_ptr<ConfigureFileLabels> ConfigureFileLabels::FromXml(const std::string& fileText) {
  tinyxml2::XMLDocument doc;
  if (doc.Parse(fileText.data(), fileText.size()) != tinyxml2::XML_SUCCESS || !doc.RootElement()) {
    LOG(INFO) << " Configure file is not readable XML: " << doc.ErrorStr();
    return nullptr;
  }
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<ConfigureFileLabels> labels(new ConfigureFileLabels());
  CollectLabels(doc.RootElement(), &labels->labels_);
  return labels;
}

std::unique_ptr<ConfigureFileLabels> ConfigureFileLabels::FromSkin(
    const platform::Resources& resources) {
  std::span<const unsigned char> bytes =
      resources.Find(platform::kSkinResourceType, platform::kSkinResourceId);
  std::unique_ptr<platform::ZipArchive> archive = platform::ZipArchive::Open(bytes);
  std::string text;
  if (!archive || !archive->ReadEntry(kEntryName, &text)) {
    LOG(INFO) << " Configure file missing from the skin archive";
    return nullptr;
  }
  return FromXml(text);
}

bool ConfigureFileLabels::labelText(const std::wstring& name, std::wstring* text) const {
  auto found = labels_.find(name);
  if (found == labels_.end()) return false;
  *text = found->second;
  return true;
}
