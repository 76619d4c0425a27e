// Every text of every language renders with the fonts fontconfig gives for the skin's font
// names without unknown glyphs, and fits the control that shows it.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "skin/skin_files.h"
#include "skin/text_measure.h"

namespace skin_test {
namespace {

struct Box {
  int width = 0;
  int height = 0;
};

int Number(const std::string& list, int index) {
  std::stringstream in(list);
  std::string part;
  for (int i = 0; std::getline(in, part, ','); ++i) {
    if (i == index) return std::atoi(part.c_str());
  }
  return 0;
}

Box BoxOf(const tinyxml2::XMLElement* e) {
  Box box;
  if (!e) return box;
  if (e->Attribute("float", "true") && e->Attribute("pos")) {
    const std::string pos = e->Attribute("pos");
    box.width = Number(pos, 2) - Number(pos, 0);
    box.height = Number(pos, 3) - Number(pos, 1);
  }
  box.width = e->IntAttribute("width", box.width);
  box.height = e->IntAttribute("height", box.height);
  if (const char* padding = e->Attribute("textpadding")) {
    box.width -= Number(padding, 0) + Number(padding, 2);
  }
  return box;
}

enum class Mode { kSingleLine, kWrapped };

struct Fit {
  const char* page;
  const char* key;
  const char* layout;
  const char* control;
  Mode mode;
  int margin;  // pixels a button keeps free on each side of its text
  int width;   // for controls that stretch: the size the layout gives them
  int height;
  const char* wrap;  // printf pattern the window wraps the text in, or "%s"
};

// clang-format off
const Fit kFits[] = {
    {"install_page", "select_language_text", "InstallMainWnd.xml", "select_language_text", Mode::kSingleLine, 0, 0, 30, "%s"},
    {"install_page", "install_btn", "InstallMainWnd.xml", "install_btn", Mode::kSingleLine, 16, 0, 0, "%s"},
    {"install_page", "install_setting", "InstallMainWnd.xml", "install_setting", Mode::kSingleLine, 0, 0, 0, "%s"},
    {"install_page", "license_link", "InstallMainWnd.xml", "license_link", Mode::kWrapped, 0, 0, 0, "%s"},
    {"install_page", "browser_btn", "InstallMainWnd.xml", "browser_btn", Mode::kSingleLine, 8, 0, 0, "%s"},
    // 650 wide, minus the insets of 24 and the hide button of 104; the row is 54 high.
    {"install_page", "install_label", "InstallMainWnd.xml", "install_label", Mode::kSingleLine, 0, 498, 54, "%s"},
    {"install_page", "install_path_text", "InstallMainWnd.xml", "install_path_text", Mode::kSingleLine, 0, 590, 0, "%s"},
    {"install_page", "install_minbtn", "InstallMainWnd.xml", "install_minbtn", Mode::kSingleLine, 8, 0, 0, "%s"},
    {"install_page", "finish_label", "InstallMainWnd.xml", "finish_label", Mode::kSingleLine, 0, 0, 0, "%s"},
    {"install_page", "start_app", "InstallMainWnd.xml", "start_app", Mode::kSingleLine, 16, 0, 0, "%s"},
    {"install_page", "retry_btn", "InstallMainWnd.xml", "start_app", Mode::kSingleLine, 16, 0, 0, "%s"},
    // 590 wide, minus the check box of 16 and its gap of 8; the row is 22 high.
    {"install_page", "agree_improvement", "InstallMainWnd.xml", "agree_improvement", Mode::kSingleLine, 0, 566, 22, "%s"},
    {"install_page", "text_fail_retry", "InstallMainWnd.xml", "text_fail_retry", Mode::kWrapped, 0, 0, 0, "%s"},
    {"install_page", "text_fail_advice", "InstallMainWnd.xml", "text_fail_advice", Mode::kWrapped, 0, 0, 0, "%s"},
    {"message_page", "ClickShortcutToLaunchText", "InstallMainWnd.xml", "text_startshortcut", Mode::kWrapped, 0, 0, 0, "{f 18}%s{/f}"},
    {"message_page", "ClickShortcutToLaunchText", "MessageBox.xml", "msg_describe", Mode::kWrapped, 0, 0, 0, "%s"},
    {"message_page", "ReplaceDesText", "MessageBox.xml", "msg_describe", Mode::kWrapped, 0, 0, 0, "%s"},
    {"message_page", "CancelDesText", "MessageBox.xml", "msg_describe", Mode::kWrapped, 0, 0, 0, "%s"},
    {"message_page", "AppExistDesText", "MessageBox.xml", "msg_describe", Mode::kWrapped, 0, 0, 0, "%s"},
    {"message_page", "PathErrorDesText", "MessageBox.xml", "msg_describe", Mode::kWrapped, 0, 0, 0, "%s"},
    {"message_page", "InstallRunTimeOutDesText", "MessageBox.xml", "msg_describe", Mode::kWrapped, 0, 0, 0, "%s"},
    {"message_page", "MD5FailDesText", "MessageBox.xml", "msg_describe", Mode::kWrapped, 0, 0, 0, "%s"},
    {"message_page", "UrlFailDexText", "MessageBox.xml", "msg_describe", Mode::kWrapped, 0, 0, 0, "%s"},
    {"message_page", "InternetFailDesText", "MessageBox.xml", "msg_describe", Mode::kWrapped, 0, 0, 0, "%s"},
    {"message_page", "InternetTimeoutDesText", "MessageBox.xml", "msg_describe", Mode::kWrapped, 0, 0, 0, "%s"},
    {"message_page", "NoEnoughSpaceDesText", "MessageBox.xml", "msg_describe", Mode::kWrapped, 0, 0, 0, "%s"},
    {"message_page", "DownloadFolderErrorDesText", "MessageBox.xml", "msg_describe", Mode::kWrapped, 0, 0, 0, "%s"},
    {"message_page", "YesText", "MessageBox.xml", "btn_yes", Mode::kSingleLine, 8, 0, 0, "%s"},
    {"message_page", "NoText", "MessageBox.xml", "btn_no", Mode::kSingleLine, 8, 0, 0, "%s"},
    {"message_page", "ReplaceText", "MessageBox.xml", "btn_yes", Mode::kSingleLine, 8, 0, 0, "%s"},
    {"message_page", "CancelText", "MessageBox.xml", "btn_no", Mode::kSingleLine, 8, 0, 0, "%s"},
    {"message_page", "ConfirmText", "MessageBox.xml", "btn_yes", Mode::kSingleLine, 8, 0, 0, "%s"},
    {"message_page", "OkButtonText", "MessageBox.xml", "btn_yes", Mode::kSingleLine, 8, 0, 0, "%s"},
};
// clang-format on

// Fills the format texts the way the window does, with the widest values they show.
std::string Shown(const std::string& key, const std::string& text) {
  char buffer[1024];
  if (key == "install_label") {
    std::snprintf(buffer, sizeof buffer, text.c_str(), 100.0);
  } else if (key == "space_free") {
    std::snprintf(buffer, sizeof buffer, text.c_str(), 1234.5);
  } else {
    return text;
  }
  return buffer;
}

bool FormatsAsEnglish(const std::string& text, const std::string& english) {
  auto a = FormatSpecifiers(text);
  auto b = FormatSpecifiers(english);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

class TextRenderTest : public testing::TestWithParam<Language> {
 protected:
  void SetUp() override {
    file_ = LoadLanguageFile(GetParam().file);
    english_ = LoadLanguageFile("language_english.xml");
    ASSERT_TRUE(file_.loaded && english_.loaded) << file_.error << english_.error;
    ASSERT_TRUE(main_.loaded()) << testing::PrintToString(main_.errors());
    ASSERT_TRUE(box_.loaded()) << testing::PrintToString(box_.errors());
  }

  const Layout& LayoutNamed(const std::string& name) const {
    return name == "MessageBox.xml" ? box_ : main_;
  }

  LanguageFile file_;
  LanguageFile english_;
  Layout main_{"InstallMainWnd.xml"};
  Layout box_{"MessageBox.xml"};
  TextMeasure measure_;
};

TEST_P(TextRenderTest, EveryTextHasAGlyphForEveryCharacter) {
  for (const auto& [page, layout] :
       {std::pair{"install_page", &main_}, std::pair{"message_page", &box_}}) {
    for (const auto& [key, texts] : file_.pages[page]) {
      for (const std::string& text : texts) {
        if (!FormatsAsEnglish(text, TextOf(english_, page, key))) continue;  // reported elsewhere
        const TextExtent extent = measure_.Measure(Shown(key, text), true, layout->fonts(), 0, 0);
        EXPECT_TRUE(extent.parsed) << page << "/" << key;
        EXPECT_EQ(extent.unknownGlyphs, 0) << page << "/" << key << ": " << text;
      }
    }
  }
}

TEST_P(TextRenderTest, TextsFitTheirControls) {
  for (const Fit& fit : kFits) {
    const std::string text = TextOf(file_, fit.page, fit.key);
    if (!FormatsAsEnglish(text, TextOf(english_, fit.page, fit.key))) continue;
    char wrapped[2048];
    std::snprintf(wrapped, sizeof wrapped, fit.wrap, Shown(fit.key, text).c_str());
    const Layout& layout = LayoutNamed(fit.layout);
    const tinyxml2::XMLElement* control = layout.Find(fit.control);
    ASSERT_TRUE(control) << fit.control;
    Box box = BoxOf(control);
    if (fit.width) box.width = fit.width;
    if (fit.height) box.height = fit.height;
    box.width -= 2 * fit.margin;
    const int font = control->IntAttribute("font", 0);
    const bool wrap = fit.mode == Mode::kWrapped;
    const TextExtent extent =
        measure_.Measure(wrapped, true, layout.fonts(), font, wrap ? box.width : 0);
    const std::string where = std::string(fit.key) + " in " + fit.control + ": " + text;
    EXPECT_LE(extent.width, box.width) << where;
    EXPECT_LE(extent.height, box.height) << where << " (" << extent.lines << " lines)";
  }
}

TEST_P(TextRenderTest, SlideCaptionsFitAboveThePicture) {
  // Drawn in bold 11 point of the language's caption font into 590 by 100 pixels.
  FontSpec font{GetParam().captionFont, 0, true, false};
  for (int n = 1; n <= 5; ++n) {
    std::string caption = TextOf(file_, "install_page", "anima_text_" + std::to_string(n));
    if (size_t br = caption.find("{n}"); br != std::string::npos) caption.replace(br, 3, "\n");
    const TextExtent extent = measure_.MeasurePlain(caption, font, 11.0 * 96 / 72, 590);
    EXPECT_EQ(extent.unknownGlyphs, 0) << caption;
    EXPECT_LE(extent.height, 100) << caption;
    EXPECT_LE(extent.lines, 2) << caption;
  }
}

TEST_P(TextRenderTest, LicenceFitsItsPanelHeight) {
  Layout licences("License.xml");
  const tinyxml2::XMLElement* holder = licences.Find(GetParam().licence);
  ASSERT_TRUE(holder && holder->Attribute("text"));
  // The panel is 650 wide: insets 24 and 8, the scroll bar of 8, the text's own margin of 16.
  const int width = 650 - 24 - 8 - 8 - 16;
  const TextExtent extent =
      measure_.Measure(holder->Attribute("text"), false, main_.fonts(), 0, width);
  EXPECT_EQ(extent.unknownGlyphs, 0);
  EXPECT_LE(extent.height, GetParam().licenceHeight + 170) << extent.lines << " lines";
  // Not a stub in a tall panel either: the text uses most of the height it is given.
  EXPECT_GE(extent.height, (GetParam().licenceHeight + 170) / 2) << extent.lines << " lines";
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, TextRenderTest, testing::ValuesIn(Languages()),
                         [](const testing::TestParamInfo<Language>& info) {
                           std::string name = info.param.file;
                           return name.substr(9, name.size() - 13);
                         });

// The download box keeps its own texts in every language.
TEST(DownloadBoxTextTest, FixedTextsRenderAndFit) {
  Layout layout("MessageBox_down.xml");
  ASSERT_TRUE(layout.loaded()) << testing::PrintToString(layout.errors());
  TextMeasure measure;
  struct {
    const char* control;
    bool wrap;
    int margin;
  } const texts[] = {{"msg_describe", true, 0}, {"btn_yes", false, 8}, {"btn_no", false, 8}};
  for (const auto& t : texts) {
    const tinyxml2::XMLElement* control = layout.Find(t.control);
    ASSERT_TRUE(control && control->Attribute("text")) << t.control;
    Box box = BoxOf(control);
    box.width -= 2 * t.margin;
    const TextExtent extent =
        measure.Measure(control->Attribute("text"), true, layout.fonts(),
                        control->IntAttribute("font", 0), t.wrap ? box.width : 0);
    EXPECT_EQ(extent.unknownGlyphs, 0) << t.control;
    EXPECT_LE(extent.width, box.width) << t.control;
    EXPECT_LE(extent.height, box.height) << t.control;
  }
}

TEST(TextRenderHelpersTest, ConvertsSkinMarkupToPangoMarkup) {
  std::map<int, FontSpec> fonts = {{1, {"Tahoma", 14, true, false}}};
  EXPECT_EQ(ToPangoMarkup("{f 1}a<b{/c}{/f}{n}{u}x{/u} {q}", fonts),
            "<span font_desc=\"Tahoma, Bold 14.00px\">a&lt;b</span>\n"
            "<span underline=\"single\">x</span> ");
  EXPECT_EQ(ToPangoMarkup("{c #3489FF}open", fonts), "<span foreground=\"#3489FF\">open</span>");
}

TEST(TextRenderHelpersTest, CountsGlyphsMissingFromEveryFont) {
  TextMeasure measure;
  FontSpec font{"Tahoma", 12, false, false};
  EXPECT_EQ(measure.MeasurePlain("Velmora", font, 12, 0).unknownGlyphs, 0);
  // A private-use code point has no glyph in any installed font.
  EXPECT_GT(measure.MeasurePlain("\xEE\x80\x80", font, 12, 0).unknownGlyphs, 0);
}

TEST(ComboRenderTest, ItemsRenderInTheComboFont) {
  Layout layout("InstallMainWnd.xml");
  TextMeasure measure;
  for (const Language& language : Languages()) {
    const TextExtent extent = measure.Measure(language.comboItem, false, layout.fonts(), 2, 0);
    EXPECT_EQ(extent.unknownGlyphs, 0) << language.comboItem;
    EXPECT_LE(extent.width, 220 - 40) << language.comboItem;
  }
}

}  // namespace
}  // namespace skin_test
