// Attribute values, image strings and text markup: the small parsers the layouts
// and texts go through.
#include <gtest/gtest.h>

#include "ui/attribute_values.h"
#include "ui/image_descriptor.h"
#include "ui/markup.h"

namespace ui {
namespace {

// Eight hex digits give alpha, red, green and blue; six give an opaque colour, so #3489FF becomes
// 0xFF3489FF. Seven or ten digits, a missing hash, a non-hex digit and the empty string are
// refused.
TEST(AttributeValues, ColoursAcceptOnlyHashHex) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t argb;
  } cases[] = {
      {"#FF28BF74", true, 0xFF28BF74u},
      {"#00FFFFFF", true, 0x00FFFFFFu},
      {"#3489FF", true, 0xFF3489FFu},
      {"#ff28bf7", false, 0},
      {"FF28BF74", false, 0},
      {"#GG000000", false, 0},
      {"", false, 0},
      {"#FF28BF74FF", false, 0},
  };
  for (const Case& c : cases) {
    // The colour starts with a marker value so the test can see that a refused string leaves the
    // output untouched. Callers can thus keep a default in place.
    Color color{0x12345678u};
    EXPECT_EQ(ParseColor(c.text, &color), c.ok) << c.text;
    EXPECT_EQ(color.argb, c.ok ? c.argb : 0x12345678u) << c.text;
  }
  // Visibility depends on alpha, so white with alpha 00 counts as invisible.
  EXPECT_FALSE(Color{0x00FFFFFFu}.visible());
}

// Number lists tolerate a blank after a comma and negative values, but a missing or non-numeric
// part fails the whole parse. Booleans are strict: "TRUE" and "1" are both false.
TEST(AttributeValues, RectsSizesAndBooleans) {
  Rect r;
  EXPECT_TRUE(ParseRect("1, 2,3,-4", &r));
  EXPECT_EQ(r, (Rect{1, 2, 3, -4}));
  EXPECT_FALSE(ParseRect("1,2,3", &r));
  EXPECT_FALSE(ParseRect("1,2,3,x", &r));
  Size s;
  EXPECT_TRUE(ParseSize("650,560", &s));
  EXPECT_EQ(s, (Size{650, 560}));
  EXPECT_TRUE(ParseBool("true"));
  EXPECT_FALSE(ParseBool("TRUE"));
  EXPECT_FALSE(ParseBool("1"));
  // Double quotes delimit the value, so the blank and the single quotes inside it survive. That
  // leaves the second value ready to be parsed as an image string.
  auto list = ParseAttributeList("width=\"8\" thumbnormalimage=\"file='a.png' corner='2,2,2,2'\"");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].first, "thumbnormalimage");
  EXPECT_EQ(list[1].second, "file='a.png' corner='2,2,2,2'");
}

// A string without key='value' pairs is taken whole as the file name, and `source` stays unset.
TEST(ImageDescriptor, PlainNameAndKeyValuePairs) {
  ImageDescriptor plain = ImageDescriptor::Parse("skin/btn_yes.png");
  EXPECT_EQ(plain.file, "skin/btn_yes.png");
  EXPECT_FALSE(plain.source);

  ImageDescriptor full = ImageDescriptor::Parse(
      "file='bg.png' source='0,0,10,20' corner='2,3,4,5' dest='1,1,9,9' mask='#FFFF00FF' "
      "fade='200' hole='true' xtiled='true' ytiled='false'");
  EXPECT_EQ(full.file, "bg.png");
  EXPECT_EQ(*full.source, (Rect{0, 0, 10, 20}));
  EXPECT_EQ(full.corner, (Rect{2, 3, 4, 5}));
  EXPECT_EQ(*full.dest, (Rect{1, 1, 9, 9}));
  EXPECT_EQ(full.mask->argb, 0xFFFF00FFu);
  EXPECT_EQ(full.fade, 200);
  EXPECT_TRUE(full.hole);
  EXPECT_TRUE(full.xtiled);
  EXPECT_FALSE(full.ytiled);
}

TEST(ImageDescriptor, BadValuesAreSkippedNotFatal) {
  // The source has two numbers instead of four, the mask is no hex colour, and "shiny" is an
  // unknown key; each is passed over while the file name is kept. A fade of 999 ends up as 255,
  // and the bad corner stays all zero.
  ImageDescriptor spec = ImageDescriptor::Parse(
      "file='a.png' source='1,2' mask='red' fade='999' shiny='yes' corner='x'");
  EXPECT_EQ(spec.file, "a.png");
  EXPECT_FALSE(spec.source);
  EXPECT_FALSE(spec.mask);
  EXPECT_EQ(spec.fade, 255);
  EXPECT_EQ(spec.corner, Rect{});
  // An unterminated value ends the parse without losing what came before.
  EXPECT_EQ(ImageDescriptor::Parse("file='b.png' source='1,2").file, "b.png");
}

TEST(Markup, TagsBecomeRunStyles) {
  MarkupText text = ParseMarkup(
      L"{f 1}{c #000000}I've read and agreed{/c}{/f} {f 1}{a}{u}{c "
      L"#3489FF}Licence{/c}{/u}{/a}{/f}");
  // The blank between the two tagged parts is a run of its own because its style differs: no font
  // and no colour tag covers it. In a run's style, -1 means no font or no link.
  ASSERT_EQ(text.runs.size(), 3u);
  EXPECT_EQ(text.runs[0].text, L"I've read and agreed");
  EXPECT_EQ(text.runs[0].style.font, 1);
  EXPECT_EQ(text.runs[0].style.color->argb, 0xFF000000u);
  EXPECT_EQ(text.runs[0].style.link, -1);
  EXPECT_EQ(text.runs[1].text, L" ");
  EXPECT_EQ(text.runs[1].style.font, -1);
  EXPECT_EQ(text.runs[2].text, L"Licence");
  EXPECT_EQ(text.runs[2].style.link, 0);
  EXPECT_TRUE(text.runs[2].style.underline);
  EXPECT_EQ(text.runs[2].style.color->argb, 0xFF3489FFu);
  // A link tag without a target still takes an index and an entry, here an empty string, so run
  // link numbers always match positions in `linkTargets`.
  EXPECT_EQ(text.linkTargets, (std::vector<std::wstring>{L""}));
}

TEST(Markup, OddInputIsTextOrIgnored) {
  struct Case {
    const wchar_t* in;
    const wchar_t* plain;
  } cases[] = {
      {L"{f 1}text{/c}{/f}", L"text"},           // closer without opener
      {L"{/b}{/a}plain", L"plain"},              // closers only
      {L"{z}unknown{/z}", L"unknown"},           // unknown tag skipped
      {L"{B}upper{/B}", L"{B}upper{/B}"},        // not a tag: upper case
      {L"{bold}x", L"{bold}x"},                  // not a tag: no blank or brace
      {L"open {b no end", L"open {b no end"},    // no closing brace
      {L"a{n}b{n}", L"a\nb\n"},                  // line breaks
      {L"{p}one{/p}{p}two{/p}", L"one\ntwo\n"},  // paragraphs
      {L"{", L"{"},
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseMarkup(c.in).PlainText(), c.plain) << c.in;
}

// Links are numbered in the order they open. The bold tag splits the second link into two runs,
// and both keep index 1, so a link may span several runs.
TEST(Markup, LinksAreNumberedAndNested) {
  MarkupText text = ParseMarkup(L"{a http://x}one{/a} and {a}two{b}bold{/b}{/a}{x 12}end{y 20}");
  std::vector<int> links;
  for (const TextRun& run : text.runs) links.push_back(run.style.link);
  EXPECT_EQ(text.linkTargets, (std::vector<std::wstring>{L"http://x", L""}));
  ASSERT_EQ(text.runs.size(), 6u);
  EXPECT_EQ(links, (std::vector<int>{0, -1, 1, 1, -1, -1}));
  EXPECT_TRUE(text.runs[3].style.bold);
  // The first run after the second link closes carries the 12 from {x 12} as its advance.
  EXPECT_EQ(text.runs[4].advance, 12);
}

}  // namespace
}  // namespace ui
