/*
 * Builds a tree of controls from the XML layouts of a skin. Load reads the top file, hands the
 * attributes of a window root to the manager and passes elements to Build, which goes down through
 * BuildChildren and comes back with a finished control. Fonts and defaults go to the manager, and
 * an include adds its content to the current container. The stack including_ holds the files being
 * read, so each push must be matched by a pop. Unknown elements are logged and left out while the
 * rest is still built.
 */
#include "ui/layout_loader.h"

#include <tinyxml2.h>

#include <algorithm>

#include "platform/code_page.h"
#include "platform/diag_log.h"
#include "ui/container.h"
#include "ui/paint_manager.h"
#include "ui/property_table.h"
#include "ui/skin_store.h"

namespace ui {

namespace {

// Tags are compared in lower case, so "Window" and "window" are the same element.
std::string Lower(const char* name) { return AsciiLower(name ? name : ""); }

// A missing attribute and an empty one both give an empty string.
std::string Attr(const tinyxml2::XMLElement& element, const char* name) {
  const char* value = element.Attribute(name);
  return value ? value : "";
}

void ParseWindowColor(const std::string& value, Color* out) {
  if (!ParseColor(value, out)) LOG(INFO) << " Bad colour '" << value << "'";
}

}  // namespace

LayoutLoader::LayoutLoader(PaintManager& manager, CustomControlFactory custom)
    : manager_(manager), custom_(std::move(custom)) {}

bool LayoutLoader::ReadFile(const std::string& file, std::string* resolved,
                            std::string* content) const {
  const SkinStore* skin = manager_.skin();
  // The order matters: the skin is tested before it is used, and Read needs the archive name that
  // Resolve has filled in.
  if (!skin || !skin->Resolve(manager_.skinFolder(), file, resolved) ||
      !skin->Read(*resolved, content)) {
    LOG(INFO) << " Layout file not found: " << file;
    return false;
  }
  return true;
}

std::unique_ptr<Control> LayoutLoader::Load(const std::string& file) {
  std::string resolved, content;
  if (!ReadFile(file, &resolved, &content)) return nullptr;
  tinyxml2::XMLDocument doc;
  if (doc.Parse(content.data(), content.size()) != tinyxml2::XML_SUCCESS) {
    LOG(INFO) << " Layout file " << file << " cannot be parsed: " << doc.ErrorStr();
    return nullptr;
  }
  // The elements belong to `doc`, so it must stay alive until the tree is built; the controls
  // receive their attribute values from it on the way.
  const tinyxml2::XMLElement* root = doc.RootElement();
  if (!root) return nullptr;
  // The top file is on the stack too, so an include that leads back to it is recognised as a
  // cycle.
  including_.push_back(resolved);
  std::unique_ptr<Control> control;
  // A layout may also have a control as its root; the window attributes are then left alone.
  if (Lower(root->Name()) != "window") {
    control = Build(*root);
  } else {
    ApplyWindowAttributes(*root);
    // Declarations first, so that the root control sees every Font and Default.
    for (auto* child = root->FirstChildElement(); child; child = child->NextSiblingElement()) {
      std::string tag = Lower(child->Name());
      // The null container is enough here, because fonts and defaults do not use it.
      if (tag == "font" || tag == "default") HandleDeclaration(*child, nullptr);
    }
    for (auto* child = root->FirstChildElement(); child && !control;
         child = child->NextSiblingElement()) {
      std::string tag = Lower(child->Name());
      // The first element that can be built becomes the root control and ends the loop. An unknown
      // element yields nullptr, so the next sibling is tried.
      if (tag != "font" && tag != "default" && tag != "include") control = Build(*child);
    }
  }
  including_.pop_back();
  return control;
}

void LayoutLoader::ApplyWindowAttributes(const tinyxml2::XMLElement& window) {
  static const PropertyTable<WindowAttributes> table{
      {"size", [](WindowAttributes& w, const std::string& v) { ParseSize(v, &w.size); }},
      {"caption", [](WindowAttributes& w, const std::string& v) { ParseRect(v, &w.caption); }},
      {"roundcorner",
       [](WindowAttributes& w, const std::string& v) { ParseSize(v, &w.roundCorner); }},
      {"sizebox", [](WindowAttributes& w, const std::string& v) { ParseRect(v, &w.sizeBox); }},
      {"mininfo", [](WindowAttributes& w, const std::string& v) { ParseSize(v, &w.minInfo); }},
      {"maxinfo", [](WindowAttributes& w, const std::string& v) { ParseSize(v, &w.maxInfo); }},
      {"bktrans", [](WindowAttributes& w, const std::string& v) { w.bkTrans = ParseBool(v); }},
      {"showshadow",
       [](WindowAttributes& w, const std::string& v) { w.showShadow = ParseBool(v); }},
      {"linkfontcolor",
       [](WindowAttributes& w, const std::string& v) { ParseWindowColor(v, &w.linkFontColor); }},
      {"linkhoverfontcolor",
       [](WindowAttributes& w, const std::string& v) {
         ParseWindowColor(v, &w.linkHoverFontColor);
       }},
      {"defaultfontcolor",
       [](WindowAttributes& w, const std::string& v) { ParseWindowColor(v, &w.defaultFontColor); }},
      {"disabledfontcolor",
       [](WindowAttributes& w, const std::string& v) {
         ParseWindowColor(v, &w.disabledFontColor);
       }},
  };
  // Only attributes present in the element are written. An included window can therefore change
  // one setting, such as the caption, and leave the others as an outer file set them.
  for (auto* a = window.FirstAttribute(); a; a = a->Next()) {
    if (!table.Apply(manager_.attributes(), a->Name(), a->Value())) {
      LOG(INFO) << " Unknown window attribute " << a->Name();
    }
  }
}

// The result tells whether the tag was a declaration, not whether it succeeded: a font without an
// id still returns true, so the caller does not try to build it as a control.
bool LayoutLoader::HandleDeclaration(const tinyxml2::XMLElement& element, Container* into) {
  std::string tag = Lower(element.Name());
  if (tag == "font") {
    AddFont(element);
  } else if (tag == "default") {
    // Build looks defaults up when it creates a control, so a default reaches only elements built
    // after it.
    manager_.SetDefaultAttributes(Attr(element, "name"), Attr(element, "value"));
  } else if (tag == "include") {
    Include(Attr(element, "source"), into);
  } else {
    return false;
  }
  return true;
}

void LayoutLoader::AddFont(const tinyxml2::XMLElement& element) {
  FontSpec font;
  // An id that is absent or not a number becomes -1 and is skipped like a negative one.
  int id = element.IntAttribute("id", -1);
  if (id < 0) {
    LOG(INFO) << " Font without an id skipped";
    return;
  }
  // Without a name attribute the family keeps the default of FontSpec, which the empty string from
  // Attr would overwrite.
  if (const char* name = element.Attribute("name")) font.family = name;
  font.size = element.IntAttribute("size", 12);
  font.bold = ParseBool(Attr(element, "bold"));
  font.italic = ParseBool(Attr(element, "italic"));
  font.underline = ParseBool(Attr(element, "underline"));
  manager_.fonts().Add(id, font, ParseBool(Attr(element, "default")));
}

void LayoutLoader::Include(const std::string& source, Container* into) {
  // The stack counts the files open at this moment, the top one included, so the limit is on depth
  // and not on the total number of includes.
  if (static_cast<int>(including_.size()) >= kMaxIncludeDepth) {
    LOG(INFO) << " Include of " << source << " nested too deep";
    return;
  }
  std::string resolved, content;
  if (!ReadFile(source, &resolved, &content)) return;
  // Resolved names are compared, since different spellings can lead to the same file. If a
  // includes b and b includes a, the stack holds a and b when a is met again. A file included
  // twice side by side is allowed, because its first use has been popped.
  if (std::find(including_.begin(), including_.end(), resolved) != including_.end()) {
    LOG(INFO) << " Include of " << source << " is cyclic, skipped";
    return;
  }
  tinyxml2::XMLDocument doc;
  if (doc.Parse(content.data(), content.size()) != tinyxml2::XML_SUCCESS || !doc.RootElement()) {
    LOG(INFO) << " Included file " << source << " cannot be parsed";
    return;
  }
  const tinyxml2::XMLElement* root = doc.RootElement();
  including_.push_back(resolved);
  // A window root in an included file is only a wrapper: its attributes go to the manager and its
  // children straight into the including container, in the place of the include. Other roots are
  // added as one control.
  if (Lower(root->Name()) == "window") {
    ApplyWindowAttributes(*root);
    BuildChildren(*root, into);
  } else if (into) {
    into->Add(Build(*root));
  }
  including_.pop_back();
}

std::unique_ptr<Control> LayoutLoader::Build(const tinyxml2::XMLElement& element) {
  std::string tag = Lower(element.Name());
  // The custom factory is asked first, so the program can supply its own control for a built-in
  // tag; the built-in one is used when there is no factory or it returns nullptr.
  std::unique_ptr<Control> control = custom_ ? custom_(tag) : nullptr;
  if (!control) control = CreateBuiltinControl(tag);
  if (!control) {
    LOG(INFO) << " Unknown element " << element.Name() << " skipped";
    return nullptr;
  }
  // Defaults are applied first, so that the attributes written on the element, set at the end, can
  // override them.
  if (const std::string* defaults = manager_.DefaultAttributes(tag)) {
    control->ApplyAttributeList(*defaults);
  }
  if (auto* container = dynamic_cast<Container*>(control.get())) {
    // Children are built and added before the element's own attributes are set, so a container
    // already has its children when SetAttribute runs.
    BuildChildren(element, container);
  } else if (element.FirstChildElement()) {
    LOG(INFO) << " Children of " << element.Name() << " ignored: it is not a container";
  }
  for (auto* a = element.FirstAttribute(); a; a = a->Next()) {
    control->SetAttribute(a->Name(), a->Value());
  }
  return control;
}

void LayoutLoader::BuildChildren(const tinyxml2::XMLElement& parent, Container* into) {
  for (auto* child = parent.FirstChildElement(); child; child = child->NextSiblingElement()) {
    // Declarations take effect in document order here, unlike those directly under the window in
    // Load: a default placed after a sibling does not reach that sibling.
    if (HandleDeclaration(*child, into)) continue;
    std::unique_ptr<Control> control = Build(*child);
    // The container takes ownership. An unknown element adds nothing, and its descendants are
    // skipped with it, because Build returns before it reaches them.
    if (control && into) into->Add(std::move(control));
  }
}

}  // namespace ui
