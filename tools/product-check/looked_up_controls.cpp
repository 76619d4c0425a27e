#include "product-check/looked_up_controls.h"

namespace product_check {

namespace {

// The message box opens either layout and looks up the same controls in both.
const std::vector<LookedUpControl> kMessageBoxControls = {
    {"closebtn", "Button"},  {"minbtn", "Button"},     {"btn_yes", "Button"},
    {"btn_no", "Button"},    {"msg_describe", "Text"}, {"msg_question", "Label"},
    {"iconimage", "Control"}};

}  // namespace

const std::vector<WindowLookups>& LookedUpControls() {
  static const std::vector<WindowLookups> table = {
      {"InstallMainWnd.xml",
       {{"closebtn", "Button"},
        {"minbtn", "Button"},
        {"main_tablayout", "TabLayout"},
        {"install_file_path_edit", "Edit"},
        {"install_progress", "Progress"},
        {"install_label", "Label"},
        {"space_need", "Label"},
        {"space_free", "Label"},
        {"install_setting", "Button"},
        {"license_link", "Text"},
        {"license_checkbox", "CheckBox"},
        {"agree_improvement_checkbox", "CheckBox"},
        {"agree_improvement", "Label"},
        {"set_layout", "TabLayout"},
        {"page_layout", "TabLayout"},
        {"install_btn", "Button"},
        {"license_text", "Text"},
        {"license_text_layout", "HorizontalLayout"},
        {"language_combox", "Combo"},
        {"select_language_text", "Label"},
        {"install_path_text", "Label"},
        {"browser_btn", "Button"},
        {"image_play", "VerticalLayout"},
        {"backgroudlayout", "VerticalLayout"},
        {"text_fail_retry", "Text"},
        {"text_fail_advice", "Text"},
        {"img_warning", "HorizontalLayout"},
        {"start_app", "Button"},
        {"finish_label", "Label"},
        {"text_startshortcut", "Text"},
        {"text_product_name", "Label"},
        {"install_minbtn", "Button"},
        {"anima_text_1", "Label"},
        {"anima_text_5", "Label"},
        {"image_play_option1", "Option"},
        {"image_play_option2", "Option"},
        {"image_play_option3", "Option"},
        {"Product_config", "VerticalLayout"},
        {"Downloader_id", "Label"}}},
      {"MessageBox.xml", kMessageBoxControls},
      {"MessageBox_down.xml", kMessageBoxControls},
      {"transWnd.xml", {{"foreImage", "VerticalLayout"}, {"version", "Label"}}},
  };
  return table;
}

const std::vector<PagePlacement>& PagePlacements() {
  static const std::vector<PagePlacement> table = {
      {"InstallSetting.xml",
       {"backgroudlayout", "minbtn", "closebtn", "text_product_name", "text_fail_retry",
        "page_layout", "set_layout", "license_text_layout", "language_combox", "browser_btn",
        "space_need", "space_free", "agree_improvement_checkbox", "anima_text_1"}},
      {"InstallCustom.xml", {"install_btn", "license_checkbox", "license_link", "install_setting"}},
      {"InstallFinished.xml",
       {"finish_label", "text_startshortcut", "start_app", "img_warning", "text_fail_advice"}},
      {"InstallRunning.xml",
       {"image_play", "image_play_option1", "install_progress", "install_label", "install_minbtn"}},
  };
  return table;
}

const std::vector<LookedUpControl>* ControlsLookedUpIn(const std::string& layout) {
  for (const WindowLookups& window : LookedUpControls())
    if (layout == window.layout) return &window.controls;
  return nullptr;
}

}  // namespace product_check
