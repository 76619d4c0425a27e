#include "product-check/image_check.h"

#include <map>
#include <vector>

#include "ui/image_descriptor.h"

namespace product_check {

namespace {

struct ImageUse {
  std::string file;  // the layout naming it
  int line;
  std::string image;  // as written
};

bool IsImageAttribute(const char* name) {
  const std::string text = name;
  return text.size() >= 5 && SameName(text.c_str() + text.size() - 5, "image");
}

void AddImages(const tinyxml2::XMLElement* element, const std::string& file, int line,
               std::vector<ImageUse>* uses) {
  for (auto* a = element->FirstAttribute(); a; a = a->Next()) {
    if (!IsImageAttribute(a->Name())) continue;
    const std::string image = ui::ImageDescriptor::Parse(a->Value()).file;
    if (!image.empty()) uses->push_back({file, line, image});
  }
}

// A <Default> value is an attribute list of its own; it is read as the attributes of an
// element made for it.
void AddDefaultImages(const tinyxml2::XMLElement* element, const std::string& file,
                      std::vector<ImageUse>* uses) {
  const char* value = element->Attribute("value");
  if (!value) return;
  tinyxml2::XMLDocument doc;
  const std::string markup = std::string("<Default ") + value + "/>";
  if (doc.Parse(markup.c_str()) != tinyxml2::XML_SUCCESS) return;
  AddImages(doc.RootElement(), file, element->GetLineNum(), uses);
}

void Collect(const tinyxml2::XMLElement* element, const std::string& file,
             std::vector<ImageUse>* uses) {
  if (SameName(element->Name(), "Default")) AddDefaultImages(element, file, uses);
  AddImages(element, file, element->GetLineNum(), uses);
  for (auto* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    Collect(child, file, uses);
}

}  // namespace

std::string DoubleScaleName(const std::string& image) {
  size_t dot = image.rfind('.');
  size_t slash = image.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = image.size();
  return image.substr(0, dot) + "@2x" + image.substr(dot);
}

void CheckLayoutImages(const SkinFolder& skin, const LayoutSet& layouts, Findings* findings) {
  std::vector<ImageUse> uses;
  for (const auto& [file, doc] : layouts.documents()) Collect(doc->RootElement(), file, &uses);
  std::map<std::string, const ImageUse*> present;  // normalised name -> first use
  bool anyDouble = false;
  for (const ImageUse& use : uses) {
    if (!skin.Has(use.image)) {
      findings->Add(skin.Display(use.file), use.line,
                    "names image \"" + use.image + "\", which is not in the skin");
      continue;
    }
    present.emplace(NormaliseSkinPath(use.image), &use);
    anyDouble = anyDouble || skin.Has(DoubleScaleName(use.image));
  }
  if (!anyDouble) return;
  for (const auto& [name, use] : present) {
    if (skin.Has(DoubleScaleName(use->image))) continue;
    findings->Add(skin.Display(use->file), use->line,
                  "names image \"" + use->image + "\", which has no 2x (" +
                      DoubleScaleName(use->image) + ") while the other images have one");
  }
}

}  // namespace product_check
