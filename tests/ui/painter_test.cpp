// Painting: what ends up in the pixels for colours, images (source rectangles,
// nine slices, masks, fade), refused images and text.
#include <gtest/gtest.h>

#include "ui/image_cache.h"
#include "ui/markup.h"
#include "ui/text_layout.h"
#include "ui_test_support.h"

namespace ui {
namespace {

using ui_test::PixelAt;
using ui_test::UiTest;

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kBlack = 0xFF000000u;

// A PNG header declaring `w` x `h` pixels, with no image data behind it.
std::string PngHeader(uint32_t w, uint32_t h) {
  std::string bytes("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
  for (uint32_t v : {w, h}) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(v >> shift));
  }
  bytes += std::string("\x08\x06\0\0\0\0\0\0\0", 9);
  return bytes;
}

class Painting : public testing::Test {
 protected:
  Painting() {
    ui.skin().Put("skin/split.png", ui_test::SplitPng(20, 10, kGreen, kBlue));
    ui.skin().Put("skin/green.png", ui_test::SolidPng(10, 10, kGreen));
    ui.skin().Put("skin/black.png", ui_test::SolidPng(4, 4, kBlack));
    ui.skin().Put("skin/huge.png", PngHeader(100000, 100000));
    ui.skin().Put("skin/slide.png", ui_test::SolidPng(4, 4, kRed));
  }
  // Renders `body` in a 100x100 window and keeps the image.
  void Render(const std::string& body) {
    window = ui.Open("paint.xml", "<Window size=\"100,100\"><VerticalLayout>" + body +
                                      "</VerticalLayout></Window>");
    image = AdoptSurface(window->GetPaintManager().Render());
    ASSERT_NE(image, nullptr);
  }
  uint32_t At(int x, int y) { return PixelAt(image.get(), x, y); }

  UiTest ui;
  std::unique_ptr<ui_test::TestWindow> window;
  Surface image;
};

TEST_F(Painting, AtScaleTwoAnImageIsPaintedFromItsDoubleSource) {
  // Two layout pixels wide: green at 1x; at 2x four columns, a detail no doubled
  // pixel can show.
  ui.skin().Put("skin/art.png", ui_test::SolidPng(2, 2, kGreen));
  ui.skin().Put("skin/art@2x.png", ui_test::ColumnsPng(4, {kRed, kBlack, kBlue, kRed}));
  ui.skin().Put("skin/plain.png", ui_test::SolidPng(2, 2, kBlue));
  const std::string body = R"(<Control height="2" width="2" bkimage="art.png"/>
    <Control height="2" width="2" bkimage="plain.png"/>)";
  Render(body);
  EXPECT_EQ(At(1, 1), kGreen) << "scale 1 takes the 1x source";
  ui.host().SetScale(2);
  Render(body);
  ASSERT_EQ(cairo_image_surface_get_width(image.get()), 200);
  for (int y : {0, 3}) {
    EXPECT_EQ(At(0, y), kRed);
    EXPECT_EQ(At(1, y), kBlack) << "the 2x source's own pixels, not doubled ones";
    EXPECT_EQ(At(2, y), kBlue);
    EXPECT_EQ(At(3, y), kRed);
  }
  EXPECT_EQ(At(1, 5), kBlue) << "without a 2x source the 1x one fills the same layout size";
  EXPECT_EQ(At(3, 7), kBlue);
  EXPECT_EQ(At(4, 4), 0u);
}

TEST_F(Painting, MirroredWindowsFlipOnlyImagesThatShowADirection) {
  // Left half green, right half blue; a combo's arrow and a bar's fill turn round,
  // a plain image and a dest part only change places.
  const std::string body = R"(
    <Combo height="10" normalimage="split.png"/>
    <Progress height="10" hor="true" min="0" max="100" value="25" foreimage="split.png"/>
    <Control height="10" bkimage="split.png"/>
    <Control height="10" bkimage="file='split.png' dest='0,0,20,10'"/>)";
  Render(body);
  EXPECT_EQ(At(10, 5), kGreen);
  EXPECT_EQ(At(10, 15), kGreen);
  EXPECT_EQ(At(90, 15), 0u) << "a quarter filled from the left";
  ui.host().RunUntilIdle();
  window->GetPaintManager().SetRightToLeft(true);
  image = AdoptSurface(window->GetPaintManager().Render());
  EXPECT_EQ(At(10, 5), kBlue) << "the combo's image flipped";
  EXPECT_EQ(At(90, 5), kGreen);
  EXPECT_EQ(At(10, 15), 0u) << "the bar fills from the right";
  EXPECT_EQ(At(90, 15), kGreen) << "its image flipped: its start where the fill starts";
  EXPECT_EQ(At(10, 25), kGreen) << "a plain image is not flipped";
  EXPECT_EQ(At(90, 25), kBlue);
  EXPECT_EQ(At(10, 35), 0u) << "the dest part moved to the other side";
  EXPECT_EQ(At(85, 35), kGreen);
  EXPECT_EQ(At(95, 35), kBlue);
}

TEST_F(Painting, ColoursImagesAndTheirOptions) {
  Render(R"(
    <Control height="10" bkcolor="#FFFF0000"/>
    <Control height="10" bkimage="file='split.png' source='10,0,20,10'"/>
    <Control height="20" bkcolor="#FF000000" bkimage="file='green.png' corner='3,3,3,3' hole='true'"/>
    <Control height="10" bkimage="file='split.png' mask='#FF00FF00'"/>
    <Control height="10" bkcolor="#FFFFFFFF" bkimage="file='black.png' fade='128'"/>
    <Control height="10" bkcolor="#FF0000FF" bkimage="nothere.png"/>
    <Control height="10" bkcolor="#FF00FFFF" bkimage="HUGE.png"/>
    <Control height="10" bkcolor="#00FF0000"/>
    <Control height="10" bkimage="file='split.png' dest='50,0,100,10'"/>)");
  EXPECT_EQ(At(50, 5), kRed);
  EXPECT_EQ(At(5, 15), kBlue) << "source picks the right half";
  EXPECT_EQ(At(95, 15), kBlue);
  EXPECT_EQ(At(1, 21), kGreen) << "corner";
  EXPECT_EQ(At(50, 21), kGreen) << "edge";
  EXPECT_EQ(At(50, 30), kBlack) << "hole leaves the centre";
  EXPECT_EQ(At(10, 45), 0u) << "mask colour is transparent";
  EXPECT_EQ(At(90, 45), kBlue);
  uint32_t faded = At(50, 55);
  EXPECT_NEAR(static_cast<int>((faded >> 16) & 0xFF), 127, 2) << std::hex << faded;
  EXPECT_EQ(At(50, 65), kBlue) << "a missing image leaves the colour";
  EXPECT_EQ(At(50, 75), 0xFF00FFFFu) << "an enormous image is refused";
  EXPECT_EQ(At(50, 85), 0u) << "alpha 00 is not drawn";
  EXPECT_EQ(At(20, 95), 0u) << "dest keeps the left part free";
  EXPECT_EQ(At(60, 95), kGreen);
  EXPECT_EQ(At(95, 95), kBlue);
}

TEST_F(Painting, GradientBorderAndText) {
  Render(R"(
    <Control height="40" bkcolor="#FF000000" bkcolor2="#FFFFFFFF" bordercolor="#FFFF0000"
             bordersize="2"/>
    <Label name="label" height="40" text="WWWW" textcolor="#FFFF0000" align="center"/>)");
  EXPECT_EQ(At(0, 20), kRed);
  EXPECT_EQ(At(99, 20), kRed);
  EXPECT_LT(At(50, 5) & 0xFF, At(50, 35) & 0xFF) << "darker at the top";
  int redPixels = 0;
  for (int y = 40; y < 80; ++y) {
    for (int x = 0; x < 100; ++x) {
      uint32_t p = At(x, y);
      if ((p >> 24) > 0x80 && ((p >> 16) & 0xFF) > 0x80 && (p & 0xFF) < 0x40) ++redPixels;
    }
  }
  EXPECT_GT(redPixels, 20) << "the text is drawn in its colour";
  EXPECT_EQ(At(2, 60), 0u) << "centred: the left edge stays clear";
}

// A wrapping text in a right-to-left script sits where its alignment puts it on the screen, as
// a left-to-right one does (pango alone would mirror left and right).
TEST_F(Painting, WrappingTextAlignsOnTheScreenInEveryScript) {
  struct Case {
    const char* text;
    const char* align;
    bool left;
  };
  for (const Case& c : {Case{"abc", "left", true}, Case{"abc", "right", false},
                        Case{"\u0645\u0631\u062D\u0628\u0627", "left", true},
                        Case{"\u0645\u0631\u062D\u0628\u0627", "right", false}}) {
    Render(std::string(R"(<Text height="40" textcolor="#FFFF0000" text=")") + c.text +
           "\" align=\"" + c.align + "\"/>");
    int leftInk = 0, rightInk = 0;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 100; ++x) {
        if ((At(x, y) >> 24) > 0x80) ++(x < 50 ? leftInk : rightInk);
      }
    }
    EXPECT_GT(c.left ? leftInk : rightInk, 10) << c.text << " " << c.align;
    EXPECT_EQ(c.left ? rightInk : leftInk, 0) << c.text << " " << c.align;
  }
}

// Lines of a right-to-left paragraph stay flush with their start (the right) while the block
// keeps to the left side the skin asks for.
TEST_F(Painting, RightToLeftLinesShareTheirStartEdge) {
  const std::string word = "\u0645\u0631\u062D\u0628\u0627";
  Render("<Text height=\"60\" textcolor=\"#FFFF0000\" text=\"" + word + " " + word + "&#10;" +
         word + "\"/>");
  // Leftmost and rightmost ink of each line; lines are told apart by an empty row between.
  std::vector<std::pair<int, int>> lines;
  bool inLine = false;
  for (int y = 0; y < 60; ++y) {
    int left = 100, right = -1;
    for (int x = 0; x < 100; ++x) {
      if ((At(x, y) >> 24) > 0x80) left = std::min(left, x), right = std::max(right, x);
    }
    if (right < 0) {
      inLine = false;
      continue;
    }
    if (!inLine) lines.push_back({100, -1});
    inLine = true;
    lines.back() = {std::min(lines.back().first, left), std::max(lines.back().second, right)};
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_LE(lines[0].first, 2) << "the block keeps to the left";
  EXPECT_LE(std::abs(lines[0].second - lines[1].second), 2) << "both lines end at the right";
  EXPECT_GT(lines[1].first, lines[0].first + 10) << "the short line is ragged on the left";
}

// The family pango picks for the first character of `text` in a font table of one
// "Noto Sans" font, with the table's language set to `language`.
std::string FallbackFamilyFor(const std::wstring& text, const std::string& language) {
  FontTable fonts;
  fonts.Add(0, FontSpec{"Noto Sans", 14}, true);
  fonts.SetLanguage(language);
  TextLayout layout(ParseMarkup(text), TextStyle{}, fonts, Rect{0, 0, 200, 40});
  PangoLayoutLine* line = pango_layout_get_line_readonly(layout.layout(), 0);
  if (!line || !line->runs) return "";
  auto* run = static_cast<PangoGlyphItem*>(line->runs->data);
  PangoFontDescription* description = pango_font_describe(run->item->analysis.font);
  std::string family = pango_font_description_get_family(description);
  pango_font_description_free(description);
  return family;
}

// Han characters have regional forms; the window's language picks the font that
// draws them the way its readers write them (and the Korean one for Hangul).
TEST(TextLanguage, PicksTheRegionalFormsOfHanCharacters) {
  struct Case {
    const wchar_t* text;
    const char* language;
    const char* region;
  };
  const std::wstring han = L"\u9AA8\u76F4";
  for (const Case& c : {Case{han.c_str(), "zh-CN", "SC"}, Case{han.c_str(), "zh-TW", "TC"},
                        Case{han.c_str(), "ja", "JP"}, Case{L"\uD55C\uAD6D", "ko", "KR"}}) {
    std::string family = FallbackFamilyFor(c.text, c.language);
    EXPECT_NE(family.find(c.region), std::string::npos) << c.language << ": " << family;
  }
}

TEST_F(Painting, RegisteredImagesComeBeforeTheSkin) {
  Surface frame = AdoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 5, 5));
  cairo_t* cr = cairo_create(frame.get());
  cairo_set_source_rgb(cr, 0, 1, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  ui.toolkit().images().Register("slide.png", frame);
  Render(R"(<Control height="100" bkimage="slide.png"/>)");
  EXPECT_EQ(At(50, 50), kGreen);
  ui.toolkit().images().Remove("slide.png");
  Render(R"(<Control height="100" bkimage="slide.png"/>)");
  EXPECT_EQ(At(50, 50), kRed);
}

// A skin that counts what is read from it.
class CountingSkin : public ui_test::MapSkinStore {
 public:
  bool Read(const std::string& name, std::string* content) const override {
    ++reads;
    return MapSkinStore::Read(name, content);
  }
  mutable int reads = 0;
};

// The main window counts its slides before its first frame: that must not decode them.
TEST(ImageCache, ExistsResolvesWithoutReadingTheImage) {
  CountingSkin skin;
  skin.Put("skin/slide.png", ui_test::SolidPng(4, 4, kRed));
  ImageCache cache;
  cache.Register("made.png", AdoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)));
  EXPECT_TRUE(cache.Exists(&skin, "skin\\", "slide.png"));
  EXPECT_TRUE(cache.Exists(&skin, "skin\\", "made.png"));
  EXPECT_FALSE(cache.Exists(&skin, "skin\\", "missing.png"));
  EXPECT_FALSE(cache.Exists(&skin, "skin\\", ""));
  EXPECT_EQ(skin.reads, 0);
  EXPECT_NE(cache.Get(&skin, "skin\\", "slide.png"), nullptr);
  EXPECT_EQ(skin.reads, 1);
}

TEST(ImageDecoding, RefusesWhatIsNotASaneImage) {
  auto bytes = [](const std::string& s) {
    return std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(s.data()),
                                          s.size());
  };
  EXPECT_EQ(DecodePng(bytes(PngHeader(100000, 10))), nullptr);
  EXPECT_EQ(DecodePng(bytes(PngHeader(10000, 10000))), nullptr) << "too many pixels";
  EXPECT_EQ(DecodePng(bytes(PngHeader(0, 10))), nullptr);
  EXPECT_EQ(DecodePng(bytes(PngHeader(10, 10))), nullptr) << "header without data";
  EXPECT_EQ(DecodePng(bytes("GIF89a")), nullptr);
  std::string png = ui_test::SolidPng(3, 2, kRed);
  Surface ok = DecodePng(bytes(png));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(ok.get()), 3);
  EXPECT_EQ(DecodePng(bytes(png.substr(0, png.size() / 2))), nullptr) << "truncated";
}

}  // namespace
}  // namespace ui
