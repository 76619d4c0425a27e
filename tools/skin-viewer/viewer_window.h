// ViewerWindow: any layout of a skin in a window, with a language file's texts
// and control states applied from the command line. Closing it (its "closebtn"
// or the system close) ends the viewer. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "ui/window_impl_base.h"
#include "viewer_options.h"

namespace viewer {

class ViewerWindow : public ui::WindowImplBase {
 public:
  ViewerWindow(ui::Toolkit& toolkit, std::wstring layout)
      : WindowImplBase(toolkit), layout_(std::move(layout)) {}

  std::wstring GetSkinFolder() override { return L"skin\\"; }
  std::wstring GetSkinFile() override { return layout_; }
  void OnClick(ui::Notification& msg) override;
  void OnFinalMessage() override;

  // Sets each label of the language file's "install_page" into the control of
  // the same name; false when the file or the page is missing.
  bool ApplyLanguage(const std::string& file);
  // False (with a message on standard error) for an unknown control or property.
  bool Apply(const Setting& setting);

 private:
  std::wstring layout_;
};

}  // namespace viewer
