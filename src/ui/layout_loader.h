// LayoutLoader: builds a control tree from a layout file of a skin (tinyxml2).
//
// A file whose root is <Window> gives the window its attributes, <Font>s and
// <Default>s, and its first control element becomes the root control. Any other
// root element is itself the root control (a layout fragment such as a language
// file). <Include source="…"/> adds the controls of the included file's <Window>
// where it stands (its Fonts and Defaults join the window); an Include of a file
// already being included, or nested too deep, is refused. Element names are
// case-insensitive; Default lists apply before an element's own attributes, and an
// element's attributes after its children. Unknown elements and attributes are
// logged and skipped; a file that cannot be read or parsed gives nullptr.
// Main thread only (the paint manager it fills is).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/control.h"
#include "ui/control_factory.h"

namespace tinyxml2 {
class XMLElement;
}

namespace ui {

class Container;
class PaintManager;

class LayoutLoader {
 public:
  explicit LayoutLoader(PaintManager& manager, CustomControlFactory custom = nullptr);

  // The root control of `file` (resolved against the manager's skin folder).
  std::unique_ptr<Control> Load(const std::string& file);

  static constexpr int kMaxIncludeDepth = 8;

 private:
  bool ReadFile(const std::string& file, std::string* resolved, std::string* content) const;
  void ApplyWindowAttributes(const tinyxml2::XMLElement& window);
  // Font, Default or Include: true when `element` was one of them.
  bool HandleDeclaration(const tinyxml2::XMLElement& element, Container* into);
  void AddFont(const tinyxml2::XMLElement& element);
  void Include(const std::string& source, Container* into);
  std::unique_ptr<Control> Build(const tinyxml2::XMLElement& element);
  void BuildChildren(const tinyxml2::XMLElement& parent, Container* into);

  PaintManager& manager_;
  CustomControlFactory custom_;
  std::vector<std::string> including_;  // resolved names of the files being read
};

}  // namespace ui
