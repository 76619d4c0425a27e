// A markup text is laid out as one paragraph: the bidirectional algorithm orders its runs as it
// orders the same sentence without markup, and links are hit where they are drawn.
#include "ui/text_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/code_page.h"
#include "ui/markup.h"

namespace ui {
namespace {

// Characters of `layout`'s text (by character index) from left to right on the screen,
// blanks left out.
std::vector<int> ScreenOrder(PangoLayout* layout) {
  const char* text = pango_layout_get_text(layout);
  std::vector<std::pair<int, int>> lefts;  // left edge, character
  int character = 0;
  for (const char* p = text; *p; p = g_utf8_next_char(p), ++character) {
    if (g_unichar_isspace(g_utf8_get_char(p))) continue;
    PangoRectangle pos;
    pango_layout_index_to_pos(layout, static_cast<int>(p - text), &pos);
    lefts.push_back({std::min(pos.x, pos.x + pos.width), character});
  }
  std::stable_sort(lefts.begin(), lefts.end());
  std::vector<int> order;
  for (const auto& [left, c] : lefts) order.push_back(c);
  return order;
}

// The same sentence as one plain pango paragraph in the same context and font.
PangoLayout* PlainLayout(const TextLayout& marked, const std::wstring& plain) {
  PangoLayout* layout = pango_layout_new(pango_layout_get_context(marked.layout()));
  pango_layout_set_font_description(layout, pango_layout_get_font_description(marked.layout()));
  const std::string utf8 = platform::ToUtf8(plain);
  pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
  return layout;
}

// Left edge on the screen of the first character of `needle` in the plain text.
int LeftOf(const TextLayout& layout, const std::wstring& plain, const std::wstring& needle) {
  size_t at = plain.find(needle);
  EXPECT_NE(at, std::wstring::npos) << platform::ToUtf8(needle);
  PangoRectangle pos;
  pango_layout_index_to_pos(layout.layout(), layout.ByteIndexOf(static_cast<int>(at)), &pos);
  return layout.Origin().x + PANGO_PIXELS(std::min(pos.x, pos.x + pos.width));
}

class OneParagraph : public testing::Test {
 protected:
  OneParagraph() { fonts.Add(0, FontSpec{"Tahoma", 13}, true); }
  FontTable fonts;
};

TEST_F(OneParagraph, RunsFollowTheOrderOfTheWholeSentence) {
  const wchar_t* texts[] = {
      // The progress line: colour and font runs around the number.
      L"{f 0}{c #000000}\u062C\u0627\u0631\u064D \u0627\u0644\u062A\u062B\u0628\u064A\u062A..."
      L"{/c} {/f}{c #3489FF}45%{/c}{c #000000} \u0645\u0643\u062A\u0645\u0644.{/c}",
      // A Latin name in bold inside an Arabic sentence.
      L"\u062A\u0645 \u062A\u062B\u0628\u064A\u062A {b}Velmora Screen Recorder 2{/b} "
      L"\u0639\u0644\u0649 \u062C\u0647\u0627\u0632\u0643 \u0628\u0646\u062C\u0627\u062D!",
      // Digits in a run of their own after Latin text in an Arabic sentence.
      L"\u0627\u0644\u0625\u0635\u062F\u0627\u0631 {c #FF0000}Velmora{/c} {u}12.5{/u} "
      L"\u062C\u0627\u0647\u0632",
      // A Latin sentence with an Arabic name in a link.
      L"Open {a}\u0627\u0644\u0639\u0631\u0628\u064A\u0629 3{/a} now, 50% done.",
  };
  for (const wchar_t* text : texts) {
    MarkupText markup = ParseMarkup(text);
    TextLayout marked(markup, TextStyle{}, fonts, Rect{0, 0, 600, 30});
    PangoLayout* plain = PlainLayout(marked, markup.PlainText());
    EXPECT_EQ(ScreenOrder(marked.layout()), ScreenOrder(plain)) << platform::ToUtf8(text);
    g_object_unref(plain);
  }
}

TEST_F(OneParagraph, ArabicRunsReadFromTheRight) {
  // Three words in three colours: the first is rightmost, as in the sentence without colours.
  const std::wstring first = L"\u062A\u0645", second = L"\u062A\u062B\u0628\u064A\u062A",
                     third = L"\u0628\u0646\u062C\u0627\u062D";
  MarkupText markup = ParseMarkup(L"{c #FF0000}" + first + L"{/c} {c #00FF00}" + second +
                                  L"{/c} {c #0000FF}Velmora Recorder{/c} " + third);
  TextLayout layout(markup, TextStyle{}, fonts, Rect{0, 0, 600, 30});
  const std::wstring plain = markup.PlainText();
  EXPECT_GT(LeftOf(layout, plain, first), LeftOf(layout, plain, second));
  EXPECT_GT(LeftOf(layout, plain, second), LeftOf(layout, plain, L"Velmora"));
  EXPECT_LT(LeftOf(layout, plain, L"Velmora"), LeftOf(layout, plain, L"Recorder"))
      << "the Latin name reads left to right inside";
  EXPECT_GT(LeftOf(layout, plain, L"Velmora"), LeftOf(layout, plain, third));
}

TEST_F(OneParagraph, LinksAreHitWhereTheirWordsAreDrawn) {
  struct Case {
    const wchar_t* text;
    const wchar_t* linked;
  };
  for (const Case& c :
       {Case{L"\u0627\u0646\u0642\u0631 {a}\u0647\u0646\u0627{/a} \u0644\u0644\u0645\u062A\u0627"
             L"\u0628\u0639\u0629",
             L"\u0647\u0646\u0627"},
        Case{L"\u0627\u0642\u0631\u0623 {a}License Agreement{/a} \u0627\u0644\u0622\u0646",
             L"License"},
        Case{L"Read {a}\u0627\u0644\u0627\u062A\u0641\u0627\u0642\u064A\u0629{/a} first",
             L"\u0627\u0644\u0627\u062A\u0641\u0627\u0642\u064A\u0629"}}) {
    TextStyle style;
    style.wrap = true;
    MarkupText markup = ParseMarkup(c.text);
    TextLayout layout(markup, style, fonts, Rect{10, 5, 400, 45});
    std::vector<LinkArea> areas = layout.LinkAreas();
    ASSERT_EQ(areas.size(), 1u) << platform::ToUtf8(c.text);
    const Rect& area = areas[0].rect;
    // The linked word's first character lies inside the area, the words around it outside.
    const std::wstring plain = markup.PlainText();
    const int x = LeftOf(layout, plain, c.linked);
    EXPECT_GE(x, area.left - 1) << platform::ToUtf8(c.text);
    EXPECT_LE(x, area.right) << platform::ToUtf8(c.text);
    EXPECT_EQ(layout.LinkAt(area.Center()), 0);
    const int before = LeftOf(layout, plain, plain.substr(0, 1));
    EXPECT_EQ(layout.LinkAt(Point{before + 1, area.Center().y}), -1) << platform::ToUtf8(c.text);
  }
}

}  // namespace
}  // namespace ui
