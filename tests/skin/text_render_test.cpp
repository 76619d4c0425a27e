// Every text of every language renders with the fonts fontconfig gives for the skin's font
// names without unknown glyphs, and fits the control that shows it.
#include <gtest/gtest.h>

#include "product-check/text_fit.h"
#include "product-check/text_measure.h"
#include "skin/skin_files.h"

namespace skin_test {
namespace {

using product_check::Box;
using product_check::BoxOf;
using product_check::FormatsAsEnglish;
using product_check::Shown;
using product_check::TextExtent;
using product_check::TextFit;
using product_check::TextMeasure;
using product_check::ToPangoMarkup;

// Runs its tests once per language. GoogleTest builds a new fixture for each test, so main_ and
// box_ are parsed during construction, before SetUp looks at their errors. The English file is
// loaded beside the tested one as the reference for format specifiers.
class TextRenderTest : public testing::TestWithParam<Language> {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can rely on both language
  // files and both layouts being loaded.
  void SetUp() override {
    file_ = LoadLanguageFile(GetParam().file);
    english_ = LoadLanguageFile("language_english.xml");
    ASSERT_TRUE(file_.loaded && english_.loaded) << file_.error << english_.error;
    ASSERT_TRUE(main_.loaded()) << testing::PrintToString(main_.errors());
    ASSERT_TRUE(box_.loaded()) << testing::PrintToString(box_.errors());
  }

  // Any name other than MessageBox.xml maps to the main window, so a fit entry for a third layout
  // needs its own branch here.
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
  // Each page is paired with the layout whose fonts draw its texts.
  for (const auto& [page, layout] :
       {std::pair{"install_page", &main_}, std::pair{"message_page", &box_}}) {
    // operator[] needs a non-const file_ and yields an empty page when the name is absent, in
    // which case the loop has nothing to measure.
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
  // Without this, an empty table would let the test pass with nothing measured.
  ASSERT_FALSE(product_check::TextFits().empty());
  for (const TextFit& fit : product_check::TextFits()) {
    const std::string text = TextOf(file_, fit.page, fit.key);
    if (!FormatsAsEnglish(text, TextOf(english_, fit.page, fit.key))) continue;
    const Layout& layout = LayoutNamed(fit.layout);
    const tinyxml2::XMLElement* control = layout.Find(fit.control);
    // Ends the test for this language at the first missing control, whereas the size checks below
    // report and let the remaining entries run.
    ASSERT_TRUE(control) << fit.control;
    const product_check::FitResult result =
        product_check::MeasureFit(measure_, fit, text, layout.fonts(), control);
    const std::string where = std::string(fit.key) + " in " + fit.control + ": " + text;
    EXPECT_LE(result.extent.width, result.box.width) << where;
    EXPECT_LE(result.extent.height, result.box.height)
        << where << " (" << result.extent.lines << " lines)";
  }
}

TEST_P(TextRenderTest, SlideCaptionsFitAboveThePicture) {
  // Drawn in bold 11 point of the language's caption font into 590 by 100 pixels.
  FontSpec font{GetParam().captionFont, 0, true, false};
  // The range matches the keys anima_text_1 to anima_text_5 listed in InstallPageKeys.
  for (int n = 1; n <= 5; ++n) {
    std::string caption = TextOf(file_, "install_page", "anima_text_" + std::to_string(n));
    // The caption is measured as plain text, so the break tag has to become a real newline first.
    // Only the first {n} is replaced.
    if (size_t br = caption.find("{n}"); br != std::string::npos) caption.replace(br, 3, "\n");
    // 11 points at 96 dpi are 11 * 96 / 72, about 14.67 pixels. The 11.0 matters, as integer
    // arithmetic would cut this to 14.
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
  // The text wraps at 650 - 24 - 8 - 8 - 16 = 594 pixels; a wrong width would change the line
  // count and so the height compared below.
  const TextExtent extent =
      measure_.Measure(holder->Attribute("text"), false, main_.fonts(), 0, width);
  EXPECT_EQ(extent.unknownGlyphs, 0);
  // For English the limit is 1370 + 170 = 1540 pixels, and the lower bound further down is 770.
  EXPECT_LE(extent.height, GetParam().licenceHeight + 170) << extent.lines << " lines";
  // Not a stub in a tall panel either: the text uses most of the height it is given.
  EXPECT_GE(extent.height, (GetParam().licenceHeight + 170) / 2) << extent.lines << " lines";
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, TextRenderTest, testing::ValuesIn(Languages()),
                         [](const testing::TestParamInfo<Language>& info) {
                           // Drops the 9 characters of "language_" and the 4 of ".xml":
                           // language_thai.xml has 17 characters, so 17 - 13 = 4 remain, giving
                           // "thai". GoogleTest needs these names to be unique and free of
                           // characters such as dots.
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
    // The margin applies on both sides, so a button loses 2 * 8 = 16 pixels of usable width.
    box.width -= 2 * t.margin;
    // A wrap width of 0 leaves the text on one line, so an overlong button label shows up in the
    // width check, while the description wraps and grows in height.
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
  // Covers several rules at once: < is escaped, the stray {/c} and the unknown {q} vanish, {n}
  // becomes a newline, and the space before {q} survives.
  EXPECT_EQ(ToPangoMarkup("{f 1}a<b{/c}{/f}{n}{u}x{/u} {q}", fonts),
            "<span font_desc=\"Tahoma, Bold 14.00px\">a&lt;b</span>\n"
            "<span underline=\"single\">x</span> ");
  // A tag left open is closed at the end of the text, since Pango rejects unbalanced markup.
  EXPECT_EQ(ToPangoMarkup("{c #3489FF}open", fonts), "<span foreground=\"#3489FF\">open</span>");
}

// The other tests expect zero unknown glyphs, which means something only if the counter can also
// report more than zero; this checks both outcomes.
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
  // Covers hidden languages too, because visible is not consulted.
  for (const Language& language : Languages()) {
    // Font 2 of the main window's table is used, without wrapping, so the width is that of the
    // whole item; it may take up to 220 - 40 = 180 pixels.
    const TextExtent extent = measure.Measure(language.comboItem, false, layout.fonts(), 2, 0);
    EXPECT_EQ(extent.unknownGlyphs, 0) << language.comboItem;
    EXPECT_LE(extent.width, 220 - 40) << language.comboItem;
  }
}

}  // namespace
}  // namespace skin_test
