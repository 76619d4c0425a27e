#include "product-check/control_check.h"

#include "product-check/looked_up_controls.h"

namespace product_check {

namespace {

std::string Where(const PlacedElement& placed) {
  return placed.file + ":" + std::to_string(placed.element->GetLineNum());
}

// The resolved layout, or nullptr (with a finding when the file is not there at all).
bool ResolveOrReport(const SkinFolder& skin, const LayoutSet& layouts, const char* layout,
                     ResolvedLayout* out, Findings* findings) {
  if (!skin.Has(layout)) {
    findings->Add(skin.Display(layout), 0, "missing; the program opens this layout");
    return false;
  }
  *out = layouts.Resolve(layout);
  return out->complete && out->root;
}

void CheckWindow(const SkinFolder& skin, const LayoutSet& layouts, const WindowLookups& window,
                 Findings* findings) {
  ResolvedLayout layout;
  if (!ResolveOrReport(skin, layouts, window.layout, &layout, findings)) return;
  for (const LookedUpControl& control : window.controls) {
    auto [first, end] = layout.named.equal_range(control.name);
    if (first == end) {
      findings->Add(skin.Display(window.layout), layout.root->GetLineNum(),
                    "no control named \"" + std::string(control.name) + "\" (a " + control.element +
                        "), which the program looks up");
      continue;
    }
    const PlacedElement& placed = first->second;
    if (!SameName(placed.element->Name(), control.element)) {
      findings->Add(skin.Display(placed.file), placed.element->GetLineNum(),
                    std::string(control.name) + " is a " + placed.element->Name() +
                        "; the program takes it for a " + control.element);
    }
    for (auto again = std::next(first); again != end; ++again) {
      findings->Add(skin.Display(again->second.file), again->second.element->GetLineNum(),
                    std::string(control.name) + " is named again (first at " + Where(placed) +
                        "); the program finds only the first");
    }
  }
}

void CheckPage(const SkinFolder& skin, const LayoutSet& layouts, const PagePlacement& page,
               Findings* findings) {
  ResolvedLayout layout;
  if (!ResolveOrReport(skin, layouts, page.layout, &layout, findings)) return;
  for (const char* name : page.controls) {
    if (layout.named.count(name)) continue;
    findings->Add(skin.Display(page.layout), layout.root->GetLineNum(),
                  "no control named \"" + std::string(name) +
                      "\", which the main window expects on this page");
  }
}

}  // namespace

void CheckLookedUpControls(const SkinFolder& skin, const LayoutSet& layouts, Findings* findings) {
  for (const WindowLookups& window : LookedUpControls())
    CheckWindow(skin, layouts, window, findings);
  for (const PagePlacement& page : PagePlacements()) CheckPage(skin, layouts, page, findings);
}

}  // namespace product_check
