/*
 * Turns an element name from a layout into a new control by looking up a maker function in a fixed
 * table. The caller owns the result, which has no parent or manager yet.
 */
#include "ui/control_factory.h"

#include <map>

#include "ui/attribute_values.h"
#include "ui/button.h"
#include "ui/combo.h"
#include "ui/container.h"
#include "ui/edit.h"
#include "ui/label.h"
#include "ui/option.h"
#include "ui/progress.h"
#include "ui/rich_edit.h"
#include "ui/tab_layout.h"

namespace ui {

namespace {

// Gives every class a maker of the same signature, so the table can hold plain function pointers.
template <class T>
std::unique_ptr<Control> Make() {
  return std::make_unique<T>();
}

// An AnimationTabLayout is a TabLayout that slides vertically unless told otherwise.
std::unique_ptr<Control> MakeAnimationTabLayout() {
  auto tab = std::make_unique<TabLayout>();
  // Set at creation, before the caller can apply any attributes of its own.
  tab->SetAttribute("animation_direction", "vertical");
  return tab;
}

}  // namespace

std::unique_ptr<Control> CreateBuiltinControl(const std::string& element) {
  using Maker = std::unique_ptr<Control> (*)();
  // Keys must be lower case, because only the requested name is lowered: "VerticalLayout" is found
  // as "verticallayout". The map is filled once and only read afterwards.
  static const std::map<std::string, Maker> makers{
      {"control", &Make<Control>},
      {"container", &Make<Container>},
      {"verticallayout", &Make<VerticalLayout>},
      {"horizontallayout", &Make<HorizontalLayout>},
      {"tablayout", &Make<TabLayout>},
      {"animationtablayout", &MakeAnimationTabLayout},
      {"label", &Make<Label>},
      {"text", &Make<Text>},
      {"button", &Make<Button>},
      {"option", &Make<Option>},
      {"checkbox", &Make<CheckBox>},
      {"edit", &Make<Edit>},
      {"richedit", &Make<RichEdit>},
      {"progress", &Make<Progress>},
      {"combo", &Make<Combo>},
      {"listlabelelement", &Make<ListLabelElement>},
  };
  auto it = makers.find(AsciiLower(element));
  return it == makers.end() ? nullptr : it->second();
}

}  // namespace ui
