/*
 * Pairs language labels with the controls that show them and works out whether a text fits.
 * MeasureFit takes a table row, fills and wraps the text, derives the control's box from its
 * element and the row, and lets TextMeasure give the extent; FitResult then compares the two. A
 * text that serves as a printf format must first pass FormatsAsEnglish, which is the caller's
 * task, as nothing here tests it again.
 */
#include "product-check/text_fit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace product_check {

namespace {

// Returns the field at a zero-based index of a comma-separated list: index 2 of "10,20,110,50" is
// 110. A field that is absent or does not start with a number counts as 0.
int Number(const std::string& list, int index) {
  std::stringstream in(list);
  std::string part;
  for (int i = 0; std::getline(in, part, ','); ++i) {
    if (i == index) return std::atoi(part.c_str());
  }
  return 0;
}

}  // namespace

// A width or height of 0 means that the row sets none and MeasureFit keeps what BoxOf found. A
// label may have several rows, one for each control that shows it, and several labels may share a
// control, so neither the key nor the control identifies a row. The layout and control names must
// match those of the skin, because the text check passes over a row whose control it cannot find.
const std::vector<TextFit>& TextFits() {
  // clang-format off
  static const std::vector<TextFit> table = {
      {"install_page", "select_language_text", "InstallMainWnd.xml", "select_language_text", FitMode::kSingleLine, 0, 0, 30, "%s"},
      {"install_page", "install_btn", "InstallMainWnd.xml", "install_btn", FitMode::kSingleLine, 16, 0, 0, "%s"},
      {"install_page", "install_setting", "InstallMainWnd.xml", "install_setting", FitMode::kSingleLine, 0, 0, 0, "%s"},
      {"install_page", "license_link", "InstallMainWnd.xml", "license_link", FitMode::kWrapped, 0, 0, 0, "%s"},
      {"install_page", "browser_btn", "InstallMainWnd.xml", "browser_btn", FitMode::kSingleLine, 8, 0, 0, "%s"},
      // 650 wide, minus the insets of 24 and the hide button of 104; the row is 54 high.
      {"install_page", "install_label", "InstallMainWnd.xml", "install_label", FitMode::kSingleLine, 0, 498, 54, "%s"},
      {"install_page", "install_path_text", "InstallMainWnd.xml", "install_path_text", FitMode::kSingleLine, 0, 590, 0, "%s"},
      {"install_page", "install_minbtn", "InstallMainWnd.xml", "install_minbtn", FitMode::kSingleLine, 8, 0, 0, "%s"},
      {"install_page", "finish_label", "InstallMainWnd.xml", "finish_label", FitMode::kSingleLine, 0, 0, 0, "%s"},
      {"install_page", "start_app", "InstallMainWnd.xml", "start_app", FitMode::kSingleLine, 16, 0, 0, "%s"},
      {"install_page", "retry_btn", "InstallMainWnd.xml", "start_app", FitMode::kSingleLine, 16, 0, 0, "%s"},
      // 590 wide, minus the check box of 16 and its gap of 8; the row is 22 high.
      {"install_page", "agree_improvement", "InstallMainWnd.xml", "agree_improvement", FitMode::kSingleLine, 0, 566, 22, "%s"},
      {"install_page", "text_fail_retry", "InstallMainWnd.xml", "text_fail_retry", FitMode::kWrapped, 0, 0, 0, "%s"},
      {"install_page", "text_fail_advice", "InstallMainWnd.xml", "text_fail_advice", FitMode::kWrapped, 0, 0, 0, "%s"},
      {"message_page", "ClickShortcutToLaunchText", "InstallMainWnd.xml", "text_startshortcut", FitMode::kWrapped, 0, 0, 0, "{f 18}%s{/f}"},
      {"message_page", "ClickShortcutToLaunchText", "MessageBox.xml", "msg_describe", FitMode::kWrapped, 0, 0, 0, "%s"},
      {"message_page", "ReplaceDesText", "MessageBox.xml", "msg_describe", FitMode::kWrapped, 0, 0, 0, "%s"},
      {"message_page", "CancelDesText", "MessageBox.xml", "msg_describe", FitMode::kWrapped, 0, 0, 0, "%s"},
      {"message_page", "AppExistDesText", "MessageBox.xml", "msg_describe", FitMode::kWrapped, 0, 0, 0, "%s"},
      {"message_page", "PathErrorDesText", "MessageBox.xml", "msg_describe", FitMode::kWrapped, 0, 0, 0, "%s"},
      {"message_page", "InstallRunTimeOutDesText", "MessageBox.xml", "msg_describe", FitMode::kWrapped, 0, 0, 0, "%s"},
      {"message_page", "MD5FailDesText", "MessageBox.xml", "msg_describe", FitMode::kWrapped, 0, 0, 0, "%s"},
      {"message_page", "UrlFailDexText", "MessageBox.xml", "msg_describe", FitMode::kWrapped, 0, 0, 0, "%s"},
      {"message_page", "InternetFailDesText", "MessageBox.xml", "msg_describe", FitMode::kWrapped, 0, 0, 0, "%s"},
      {"message_page", "InternetTimeoutDesText", "MessageBox.xml", "msg_describe", FitMode::kWrapped, 0, 0, 0, "%s"},
      {"message_page", "NoEnoughSpaceDesText", "MessageBox.xml", "msg_describe", FitMode::kWrapped, 0, 0, 0, "%s"},
      {"message_page", "DownloadFolderErrorDesText", "MessageBox.xml", "msg_describe", FitMode::kWrapped, 0, 0, 0, "%s"},
      {"message_page", "YesText", "MessageBox.xml", "btn_yes", FitMode::kSingleLine, 8, 0, 0, "%s"},
      {"message_page", "NoText", "MessageBox.xml", "btn_no", FitMode::kSingleLine, 8, 0, 0, "%s"},
      {"message_page", "ReplaceText", "MessageBox.xml", "btn_yes", FitMode::kSingleLine, 8, 0, 0, "%s"},
      {"message_page", "CancelText", "MessageBox.xml", "btn_no", FitMode::kSingleLine, 8, 0, 0, "%s"},
      {"message_page", "ConfirmText", "MessageBox.xml", "btn_yes", FitMode::kSingleLine, 8, 0, 0, "%s"},
      {"message_page", "OkButtonText", "MessageBox.xml", "btn_yes", FitMode::kSingleLine, 8, 0, 0, "%s"},
  };
  // clang-format on
  return table;
}

// Later sources override earlier ones. With float "true", pos "10,20,110,50" gives 100x30; a width
// of 80 then makes it 80x30, and a textpadding of "5,0,5,0" leaves 70x30. A null element gives
// 0x0.
Box BoxOf(const tinyxml2::XMLElement* e) {
  Box box;
  if (!e) return box;
  if (e->Attribute("float", "true") && e->Attribute("pos")) {
    const std::string pos = e->Attribute("pos");
    // pos holds left, top, right and bottom, so a size is the difference of two edges.
    box.width = Number(pos, 2) - Number(pos, 0);
    box.height = Number(pos, 3) - Number(pos, 1);
  }
  // The current value is passed as the default, so a missing attribute keeps the size taken from
  // pos.
  box.width = e->IntAttribute("width", box.width);
  box.height = e->IntAttribute("height", box.height);
  if (const char* padding = e->Attribute("textpadding")) {
    // Only the left and right padding count; the height stays whole.
    box.width -= Number(padding, 0) + Number(padding, 2);
  }
  return box;
}

// The text itself is the format for the keys named here, so its conversion must take a double;
// with any other the call would be undefined. For install_label, "%.0f%%" becomes "100%".
std::string Shown(const std::string& key, const std::string& text) {
  char buffer[1024];
  if (key == "install_label") {
    std::snprintf(buffer, sizeof buffer, text.c_str(), 100.0);
  } else if (key == "space_free") {
    std::snprintf(buffer, sizeof buffer, text.c_str(), 1234.5);
  } else {
    // Other texts keep their percent signs as they are: MeasureFit passes the result as an
    // argument of the wrap pattern, not as a pattern.
    return text;
  }
  return buffer;
}

// Sorting makes the order irrelevant while the number of each conversion still counts. The
// spelling must match exactly, so "%.1f" and "%f" differ, and a stray '%' in only one of the texts
// makes them differ too.
bool FormatsAsEnglish(const std::string& text, const std::string& english) {
  auto a = FormatSpecifiers(text);
  auto b = FormatSpecifiers(english);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

// An extent equal to the box still fits. Extra lines count through the height they add.
bool FitResult::fits() const { return extent.width <= box.width && extent.height <= box.height; }

// The control must not be null: BoxOf would accept it, but the font is read from it directly.
FitResult MeasureFit(TextMeasure& measure, const TextFit& fit, const std::string& text,
                     const std::map<int, FontSpec>& fonts, const tinyxml2::XMLElement* control) {
  FitResult result;
  char wrapped[2048];
  // The pattern can add markup of its own: with "{f 18}%s{/f}" the text is measured in font 18 of
  // the table, not in the control's font.
  std::snprintf(wrapped, sizeof wrapped, fit.wrap, Shown(fit.key, text).c_str());
  result.box = BoxOf(control);
  if (fit.width) result.box.width = fit.width;
  if (fit.height) result.box.height = fit.height;
  // The margin comes off after the row's own width has replaced the layout's, or it would be lost.
  // A button 200 wide with a margin of 16 leaves 168 for its text.
  result.box.width -= 2 * fit.margin;
  const int font = control->IntAttribute("font", 0);
  const bool wrap = fit.mode == FitMode::kWrapped;
  // A wrap width of 0 keeps the text on one line, so an overlong text shows as too wide; a wrapped
  // one shows as too high.
  result.extent = measure.Measure(wrapped, true, fonts, font, wrap ? result.box.width : 0);
  return result;
}

}  // namespace product_check
