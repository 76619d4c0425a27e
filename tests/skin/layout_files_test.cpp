// The layouts carry every control the windows look up, with the geometry, fonts and items the
// windows rely on, and every image they name is packed into the skin archive.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>

#include "product-check/looked_up_controls.h"
#include "skin/skin_files.h"
#include "support/test_env.h"

namespace skin_test {
namespace {

// A missing element and a missing attribute both read as an empty string, so the result of Find
// can be passed straight in: a comparison with an expected value then fails as an ordinary test
// failure instead of following a null pointer.
std::string Attr(const tinyxml2::XMLElement* e, const char* name) {
  const char* value = e ? e->Attribute(name) : nullptr;
  return value ? value : "";
}

// The controls the program looks up in `layout`, from the product check's table.
const std::vector<product_check::LookedUpControl>& LookedUpIn(const char* layout) {
  static const std::vector<product_check::LookedUpControl> kNone;
  const auto* controls = product_check::ControlsLookedUpIn(layout);
  if (!controls) ADD_FAILURE() << "the table lists no controls of " << layout;
  return controls ? *controls : kNone;
}

void ExpectControls(const Layout& layout,
                    const std::vector<product_check::LookedUpControl>& controls) {
  ASSERT_TRUE(layout.loaded()) << testing::PrintToString(layout.errors());
  ASSERT_FALSE(controls.empty());
  for (const product_check::LookedUpControl& c : controls) {
    EXPECT_EQ(layout.named().count(c.name), 1u) << c.name << " must exist exactly once";
    const tinyxml2::XMLElement* e = layout.Find(c.name);
    EXPECT_STREQ(e ? e->Name() : "", c.element) << c.name;
  }
}

TEST(MainWindowLayoutTest, HoldsEveryControlTheWindowLooksUp) {
  ExpectControls(Layout("InstallMainWnd.xml"), LookedUpIn("InstallMainWnd.xml"));
}

TEST(MainWindowLayoutTest, PlacesThePagesWhereTheWindowSwitchesThem) {
  ASSERT_FALSE(product_check::PagePlacements().empty());
  for (const product_check::PagePlacement& page : product_check::PagePlacements()) {
    Layout layout(page.layout);
    for (const char* name : page.controls)
      EXPECT_TRUE(layout.Find(name)) << page.layout << ": " << name;
  }
  // The main pages in their order; the third holds the data controls.
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.LoadFile(ResourcePath("InstallMainWnd.xml").c_str()), tinyxml2::XML_SUCCESS);
  const tinyxml2::XMLElement* tabs = doc.RootElement()->FirstChildElement("VerticalLayout");
  tabs = tabs ? tabs->FirstChildElement("TabLayout") : nullptr;
  ASSERT_TRUE(tabs);
  std::vector<std::string> sources;
  for (auto* page = tabs->FirstChildElement(); page; page = page->NextSiblingElement()) {
    if (std::string(page->Name()) == "Include") {
      sources.push_back(Attr(page, "source"));
      continue;
    }
    for (auto* inc = page->FirstChildElement("Include"); inc;
         inc = inc->NextSiblingElement("Include")) {
      sources.push_back("data:" + Attr(inc, "source"));
    }
  }
  EXPECT_EQ(sources,
            (std::vector<std::string>{"InstallSetting.xml", "InstallRunning.xml",
                                      "data:License.xml", "data:configure/configure.xml"}));
  Layout setting("InstallSetting.xml");
  EXPECT_EQ(Attr(setting.Find("set_layout"), "selectedid"), "1");
  EXPECT_EQ(Attr(setting.Find("backgroudlayout"), "height"), "360");
  EXPECT_EQ(Attr(setting.Find("set_layout"), "height"), "200");
  EXPECT_EQ(Attr(Layout("InstallRunning.xml").Find("image_play"), "height"), "300");
  // The slide timer relies on the first dot's selection being a change.
  EXPECT_NE(Attr(Layout("InstallRunning.xml").Find("image_play_option1"), "selected"), "true");
  // The failure page shares the finish page, so the success line stays hidden until shown.
  for (const char* hidden : {"text_fail_retry", "anima_text_1", "space_free", "finish_label"}) {
    const tinyxml2::XMLElement* e = setting.Find(hidden);
    if (std::string(hidden) == "space_free") e = e->Parent()->ToElement();
    EXPECT_EQ(Attr(e, "visible"), "false") << hidden;
  }
}

// The edges start at zero because PosOf fills in only the numbers it can read. With 10,20,110,60
// the top is 20 and the bottom 60; with 10,20 the right and bottom stay 0, and a missing pos
// leaves all four at 0.
struct Pos {
  int left = 0, top = 0, right = 0, bottom = 0;
};

Pos PosOf(const tinyxml2::XMLElement* e) {
  Pos p;
  std::sscanf(Attr(e, "pos").c_str(), "%d,%d,%d,%d", &p.left, &p.top, &p.right, &p.bottom);
  return p;
}

TEST(MainWindowLayoutTest, ControlsShownTogetherOnTheFinishAndFailurePagesDoNotOverlap) {
  Layout layout("InstallFinished.xml");
  ASSERT_TRUE(layout.loaded()) << testing::PrintToString(layout.errors());
  // The order inside a pair matters: the first control is the one that must lie higher. A control
  // newly shown beside these needs its own pair, because the loop compares nothing else.
  const std::pair<const char*, const char*> together[] = {
      {"finish_label", "start_app"},
      {"finish_label", "text_startshortcut"},
      {"start_app", "text_fail_advice"},
      {"start_app", "img_warning"},
  };
  for (const auto& [upper, lower] : together) {
    const Pos a = PosOf(layout.Find(upper));
    const Pos b = PosOf(layout.Find(lower));
    // This check keeps the next one meaningful: a control without a pos reads as 0 to 0 and would
    // otherwise count as lying above anything that starts at 0 or lower down.
    EXPECT_GT(a.bottom, a.top) << upper;
    // Touching edges are allowed: an upper bottom of 60 and a lower top of 60 pass, 61 and 60
    // fail. Left and right are not compared, so even controls side by side must be apart
    // vertically.
    EXPECT_LE(a.bottom, b.top) << upper << " above " << lower;
  }
  // The success line reads before the start button.
  EXPECT_LT(PosOf(layout.Find("finish_label")).top, PosOf(layout.Find("start_app")).top);
}

TEST(MainWindowLayoutTest, HasTheWindowGeometryAndTwentyFourFonts) {
  Layout layout("InstallMainWnd.xml");
  ASSERT_TRUE(layout.loaded());
  const tinyxml2::XMLElement* window = layout.window();
  EXPECT_EQ(Attr(window, "size"), "650,560");
  EXPECT_EQ(Attr(window, "caption"), "0,0,0,310");
  EXPECT_EQ(Attr(window, "roundcorner"), "2,2");
  EXPECT_NE(Attr(window, "showshadow"), "true");
  EXPECT_EQ(Attr(window, "linkfontcolor"), "#FF28BF74");
  EXPECT_EQ(Attr(window, "linkhoverfontcolor"), "#FFE18407");
  ASSERT_EQ(layout.fonts().size(), 24u);
  std::set<std::string> families;
  for (int id = 0; id < 24; ++id) {
    // Together with the size check this pins the ids to exactly 0 to 23. A repeated id would
    // overwrite the earlier font and leave fewer than 24. The check is fatal because at throws for
    // an id that is not there.
    ASSERT_EQ(layout.fonts().count(id), 1u) << "font " << id;
    families.insert(layout.fonts().at(id).family);
  }
  EXPECT_EQ(families, (std::set<std::string>{"Tahoma", "Times New Roman", "Microsoft YaHei"}));
}

TEST(MainWindowLayoutTest, ComboListsTheLanguagesWithTheLastFiveHidden) {
  Layout layout("InstallSetting.xml");
  const tinyxml2::XMLElement* combo = layout.Find("language_combox");
  ASSERT_TRUE(combo);
  std::vector<const tinyxml2::XMLElement*> items;
  for (auto* item = combo->FirstChildElement(); item; item = item->NextSiblingElement()) {
    items.push_back(item);
  }
  // A difference in size has to stop the test here, since the loop below uses language.index as a
  // position in items.
  ASSERT_EQ(items.size(), Languages().size());
  for (const Language& language : Languages()) {
    const tinyxml2::XMLElement* item = items[language.index];
    EXPECT_STREQ(item->Name(), "ListLabelElement");
    EXPECT_EQ(Attr(item, "text"), language.comboItem);
    // An item without a visible attribute counts as visible; a hidden one must say false.
    EXPECT_EQ(Attr(item, "visible") != "false", language.visible) << language.comboItem;
  }
  EXPECT_EQ(Attr(items[0], "selected"), "true");
}

TEST(LicenceLayoutTest, HoldsOneFilledLicencePerLanguage) {
  Layout layout("License.xml");
  ASSERT_TRUE(layout.loaded());
  for (const Language& language : Languages()) {
    const tinyxml2::XMLElement* licence = layout.Find(language.licence);
    ASSERT_TRUE(licence) << language.licence;
    EXPECT_STREQ(licence->Name(), "RichEdit");
    // The text sits in an attribute, where tinyxml2 keeps line breaks, so they can be counted
    // below. Its size is in bytes, so Cyrillic or Thai text reaches the limit with fewer
    // characters than English does.
    const std::string text = Attr(licence, "text");
    // A complete licence, not a stub: several numbered sections and a fair length.
    EXPECT_GT(text.size(), 2500u) << language.licence;
    EXPECT_GE(std::count(text.begin(), text.end(), '\n'), 12) << language.licence;
    EXPECT_NE(text.find("Velmora"), std::string::npos) << language.licence;
  }
}

// The box opens either layout and looks up the same controls in both.
class MessageBoxLayoutTest : public testing::TestWithParam<const char*> {};

TEST_P(MessageBoxLayoutTest, HasTheControlsAndSizes) {
  Layout layout(GetParam());
  ExpectControls(layout, LookedUpIn(GetParam()));
  EXPECT_EQ(Attr(layout.window(), "size"), "500,190");
  EXPECT_EQ(Attr(layout.window(), "caption"), "0,0,0,60");
  struct Size {
    const char* name;
    const char* width;
    const char* height;
  } sizes[] = {{"closebtn", "20", "20"},  {"iconimage", "40", "40"}, {"msg_describe", "360", "90"},
               {"msg_question", "", "0"}, {"btn_yes", "110", "28"},  {"btn_no", "110", "28"}};
  for (const Size& s : sizes) {
    EXPECT_EQ(Attr(layout.Find(s.name), "width"), s.width) << s.name;
    EXPECT_EQ(Attr(layout.Find(s.name), "height"), s.height) << s.name;
  }
  EXPECT_EQ(Attr(layout.Find("minbtn"), "visible"), "false");
  EXPECT_EQ(Attr(layout.Find("msg_question"), "visible"), "false");
  EXPECT_EQ(Attr(layout.Find("btn_yes"), "normalimage"), "skin/btn_yes.png");
  EXPECT_EQ(Attr(layout.Find("btn_no"), "normalimage"), "skin/btn_no.png");
  ASSERT_EQ(layout.fonts().size(), 2u);
  EXPECT_EQ(layout.fonts().at(0).size, 12);
  EXPECT_EQ(layout.fonts().at(1).size, 14);
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, MessageBoxLayoutTest,
                         testing::Values("MessageBox.xml", "MessageBox_down.xml"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // gtest allows only letters, digits and underscores in a parameter
                           // name, so the text from the first dot on is cut off:
                           // MessageBox_down.xml becomes MessageBox_down.
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

// No language text reaches the download box, so it carries its icon and all its texts.
TEST(MessageBoxLayoutTest, DownloadBoxCarriesItsOwnIconAndTexts) {
  Layout layout("MessageBox_down.xml");
  ASSERT_TRUE(layout.loaded()) << testing::PrintToString(layout.errors());
  EXPECT_EQ(Attr(layout.Find("iconimage"), "bkimage"), "skin/message_exclamation.png");
  for (const char* name : {"msg_describe", "btn_yes", "btn_no"}) {
    EXPECT_NE(Attr(layout.Find(name), "text"), "") << name;
  }
  EXPECT_NE(Attr(layout.Find("btn_no"), "visible"), "false");
}

TEST(OverlayLayoutTest, IsATransparentRingWithLogoAndName) {
  Layout layout("transWnd.xml");
  ExpectControls(layout, LookedUpIn("transWnd.xml"));
  EXPECT_EQ(Attr(layout.window(), "size"), "320,320");
  EXPECT_EQ(Attr(layout.window(), "caption"), "0,0,0,320");
  EXPECT_EQ(Attr(layout.window(), "bktrans"), "true");
  EXPECT_EQ(Attr(layout.Find("foreImage"), "bkimage"), "skin/gif/bg00.png");
  EXPECT_EQ(Attr(layout.Find("version"), "text"), testing_support::ProductFact("software_name"));
  EXPECT_EQ(Attr(layout.Find("version"), "textcolor"), "#FF333333");
  EXPECT_EQ(layout.fonts().at(0).family, "Microsoft YaHei");
  EXPECT_EQ(layout.fonts().at(0).size, 18);
}

// Reads the member list the build writes next to the skin archive.
std::set<std::string> ArchiveMembers() {
  // Names are lower-cased because ImageFiles returns lower-case names, and both sides need the
  // same form to match. A file that cannot be opened gives an empty set, which the caller tests
  // for.
  std::set<std::string> members;
  std::ifstream in(BuildDir() + "/skin-members.txt");
  for (std::string line; std::getline(in, line);) {
    // tolower needs a value in the range of unsigned char, and a plain char may be negative for
    // non-ASCII bytes.
    for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!line.empty()) members.insert(line);
  }
  return members;
}

TEST(SkinImagesTest, EveryImageTheWindowsNameIsInTheArchive) {
  const std::set<std::string> members = ArchiveMembers();
  ASSERT_FALSE(members.empty()) << "skin-members.txt was not written by the build";
  // ImageFiles reports just what the layouts name, so an image named elsewhere has to be added
  // here by hand, in lower case and with forward slashes. The set folds names that the layouts
  // bring in again.
  std::set<std::string> wanted = {"skin/backgroud_complete.png",  "skin/message_help.png",
                                  "skin/message_exclamation.png", "skin/waiting.png",
                                  "skin/logo_running.png",        "skin/bg_message.png"};
  for (int n = 1; n <= 3; ++n) wanted.insert("skin/anima/" + std::to_string(n) + ".png");
  for (int n = 0; n <= 20; ++n) {
    // The number is padded to two digits: 0 gives bg00.png, 9 gives bg09.png, 10 gives bg10.png
    // and 20 gives bg20.png, 21 files in all.
    wanted.insert("skin/gif/bg" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".png");
  }
  for (const char* file :
       {"InstallMainWnd.xml", "MessageBox.xml", "MessageBox_down.xml", "transWnd.xml"}) {
    Layout layout(file);
    ASSERT_TRUE(layout.loaded()) << testing::PrintToString(layout.errors());
    for (const std::string& image : layout.ImageFiles()) wanted.insert(image);
  }
  for (const std::string& image : wanted) EXPECT_EQ(members.count(image), 1u) << image;
  // The slide count stops at the first missing number, so there must be no fourth slide.
  EXPECT_EQ(members.count("skin/anima/4.png"), 0u);
}

}  // namespace
}  // namespace skin_test
