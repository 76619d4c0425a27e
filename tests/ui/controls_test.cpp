// Controls driven through the window's input path: clicks, options and groups,
// combos, edits, texts with links, progress and tab animation.
#include <gtest/gtest.h>

#include "ui/combo.h"
#include "ui/edit.h"
#include "ui/label.h"
#include "ui/option.h"
#include "ui/progress.h"
#include "ui/tab_layout.h"
#include "ui/window_driver.h"
#include "ui_test_support.h"

namespace ui {
namespace {

using ui_test::TestWindow;
using ui_test::UiTest;

// Opens a window from an XML layout, drives it with the clicks, keys and pointer moves a user
// would make, and checks the controls' state and the notifications the window recorded. The
// fixture builds a fresh window for each test, so notes and selections do not carry over. `notes`
// holds "type:control" strings in order of arrival, while `notifications` keeps the parameters
// too. Some tests also call the controls directly, to compare changes made by code with changes
// made by input.
constexpr const char* kControls = R"(<Window size="400,300"><VerticalLayout>
  <HorizontalLayout height="30">
    <Button name="btn" text="Go"/><Button name="off" enabled="false"/>
    <Option name="o1" group="dots" selected="true"/><Option name="o2" group="dots"/>
    <Option name="o3" group="dots"/><CheckBox name="check" selected="true"/>
  </HorizontalLayout>
  <Combo name="combo" height="24" dropboxsize="0,150" itemheight="20">
    <ListLabelElement text=" English" selected="true"/><ListLabelElement text=" Deutsch"/>
    <ListLabelElement text=" Hidden" visible="false"/><ListLabelElement text=" Français"/>
  </Combo>
  <Edit name="edit" height="24" maxchar="10"/>
  <Text name="text" height="40" showhtml="true"
        text="Read {a}the licence{/a} or {a http://x}the site{/a}."/>
  <Progress name="bar" height="10" min="0" max="100" value="5"/>
  <TabLayout name="tab" animation_direction="vertical"><Label name="p0"/><Label name="p1"/></TabLayout>
</VerticalLayout></Window>)";

class Controls : public testing::Test {
 protected:
  Controls() : window(ui.Open("controls.xml", kControls)), driver(*window) {
    // Rendered once before any input, so the tests can aim at controls that have their positions.
    window->GetPaintManager().Render();
  }
  // The order of these members matters: ui opens the window and the driver is built on the window,
  // so they are constructed in this order and destroyed in reverse.
  UiTest ui;
  std::unique_ptr<TestWindow> window;
  WindowDriver driver;
};

TEST_F(Controls, ButtonClicksOnlyWhenEnabled) {
  EXPECT_TRUE(driver.Click(L"btn"));
  // Click returns true for the disabled button too, so its result does not tell whether the button
  // reacted; the notes do.
  EXPECT_TRUE(driver.Click(L"off"));
  EXPECT_EQ(window->notes, (std::vector<std::wstring>{L"click:btn"}));
  // Released elsewhere: no click.
  Point inside = window->FindControl(L"btn")->GetPos().Center();
  window->OnButtonDown(inside, 0);
  // The far corner of the 400 by 300 window, well away from the button that took the press.
  window->OnButtonUp(Point{399, 299}, 0);
  EXPECT_EQ(window->notes.size(), 1u);
}

TEST_F(Controls, OptionGroupRaisesSelectChangedOnlyOnChange) {
  auto* o1 = window->Find<Option>(L"o1");
  auto* o2 = window->Find<Option>(L"o2");
  driver.Click(L"o1");  // already selected
  EXPECT_EQ(window->notes, (std::vector<std::wstring>{L"click:o1"}));
  // The click is noted before the change it causes. The option that loses its selection raises
  // nothing of its own.
  driver.Click(L"o2");
  EXPECT_TRUE(o2->IsSelected());
  EXPECT_FALSE(o1->IsSelected());
  EXPECT_EQ(window->notes,
            (std::vector<std::wstring>{L"click:o1", L"click:o2", L"selectchanged:o2"}));
  window->notes.clear();
  // A change from code notes selectchanged without a click, and still deselects the rest of the
  // group.
  window->Find<Option>(L"o3")->Selected(true);  // from code, as a timer would
  EXPECT_EQ(window->notes, (std::vector<std::wstring>{L"selectchanged:o3"}));
  EXPECT_FALSE(o2->IsSelected());
  o2->Selected(true, false);
  EXPECT_EQ(window->notes.size(), 1u) << "a quiet change raises nothing";
}

TEST_F(Controls, CheckBoxTogglesAfterItsClick) {
  auto* check = window->Find<CheckBox>(L"check");
  bool stateSeenByClick = false;
  // The handler refers to locals of this test, so no click may reach it after the body ends.
  window->BindNotify(kNotifyClick, L"check",
                     [&](Notification&) { stateSeenByClick = check->IsSelected(); });
  driver.Click(L"check");
  EXPECT_TRUE(stateSeenByClick) << "the click arrives before the state changes";
  EXPECT_FALSE(check->IsSelected());
  driver.Click(L"check");
  EXPECT_TRUE(check->IsSelected());
  EXPECT_EQ(window->notes, (std::vector<std::wstring>{L"click:check", L"selectchanged:check",
                                                      L"click:check", L"selectchanged:check"}));
}

TEST_F(Controls, ComboRaisesItemSelectOnlyOnChange) {
  auto* combo = window->Find<Combo>(L"combo");
  EXPECT_EQ(combo->GetCurSel(), 0);
  // Choosing the item already selected succeeds but raises nothing.
  EXPECT_TRUE(combo->SelectItem(0));
  EXPECT_TRUE(window->notifications.empty());
  // Indices count the hidden item: Français is 3 although it is the third one listed.
  EXPECT_TRUE(driver.ChooseComboItem(L"combo", 3));
  EXPECT_FALSE(combo->IsDropped());
  EXPECT_EQ(combo->GetCurSel(), 3);
  ASSERT_EQ(window->notifications.size(), 1u);
  EXPECT_EQ(window->notifications[0].type, kNotifyItemSelect);
  EXPECT_EQ(window->notifications[0].wParam, 3);
  EXPECT_EQ(window->notifications[0].lParam, 0);
  EXPECT_FALSE(driver.ChooseComboItem(L"combo", 2)) << "a hidden item is not listed";
  // The failed choice leaves the list open, hence the Escape that follows.
  EXPECT_TRUE(combo->IsDropped());
  driver.PressKey(kVkEscape);
  EXPECT_FALSE(combo->IsDropped());
  EXPECT_TRUE(combo->SelectItem(2)) << "code may select a hidden item";
  // Four items, so 3 is the last valid index.
  EXPECT_FALSE(combo->SelectItem(4));
  // The list's keys skip hidden items.
  combo->SetFocus();
  // Return opens the list at item 2, Up moves the highlight to 1 and the second Return takes it.
  driver.PressKey(kVkReturn);
  driver.PressKey(kVkUp);
  driver.PressKey(kVkReturn);
  EXPECT_EQ(combo->GetCurSel(), 1);
  // One each for choosing 3, for selecting 2 from code and for taking 1 with the keys.
  EXPECT_EQ(window->notifications.size(), 3u);
}

TEST_F(Controls, EditTakesTypingSelectionAndNonAscii) {
  auto* edit = window->Find<Edit>(L"edit");
  ASSERT_TRUE(driver.Type(L"edit", L"Grüße 日本"));
  EXPECT_EQ(edit->GetText(), L"Grüße 日本");
  EXPECT_TRUE(edit->IsFocused());
  driver.PressKey(kVkLeft, kModShift);
  driver.PressKey(kVkLeft, kModShift);
  // The text has eight characters, so two steps left from the end with Shift select 6 to 8, the
  // two Japanese ones.
  EXPECT_EQ(edit->GetSelection(), (std::pair<int, int>{6, 8}));
  window->OnChar(L'X');
  EXPECT_EQ(edit->GetText(), L"Grüße X");
  driver.PressKey(kVkHome);
  driver.PressKey(kVkDelete);
  driver.PressKey(kVkEnd);
  driver.PressKey(kVkBack);
  // Delete at the start took the G and Back at the end took the X.
  EXPECT_EQ(edit->GetText(), L"rüße ");
  window->OnChar(L'\x01');  // control characters are not text
  // Selects the whole text, so the next character replaces it.
  driver.PressKey('A', kModControl);
  window->OnChar(L'a');
  for (int i = 0; i < 20; ++i) window->OnChar(L'b');
  EXPECT_EQ(edit->GetText(), L"abbbbbbbbb") << "maxchar 10";
  size_t changes = 0;
  for (const auto& n : window->notes) changes += n == L"textchanged:edit";
  // Eight typed characters, the X, Delete, Back, the a that replaced everything, and nine b's, 21
  // in all. The control character and the eleven b's past the limit raise nothing.
  EXPECT_EQ(changes, 8u + 1 + 1 + 1 + 1 + 9);
  driver.PressKey(kVkReturn);
  EXPECT_EQ(window->notes.back(), L"return:edit");
  driver.Click(L"btn");
  EXPECT_FALSE(edit->IsFocused());
}

// A paste or typing that would pass maxchar (10 here) changes nothing rather than
// leaving a cut text; a change that does not grow an over-long text is taken.
TEST_F(Controls, EditRefusesAnInsertPastItsLimitWhole) {
  auto* edit = window->Find<Edit>(L"edit");
  // The length after the insert decides: 8 + 2 = 10 fits and 8 + 3 = 11 does not; 8 - 3 + 5 = 10
  // fits and 8 - 3 + 6 = 11 does not. From 12 characters, 12 - 2 + 1 = 11 is over the limit but
  // shorter than before, so it is taken; 12 + 1 = 13 is refused.
  struct {
    std::wstring text;
    std::pair<int, int> selection;
    std::wstring insert;
    std::wstring result;
  } cases[] = {
      {L"abcdefgh", {8, 8}, L"xy", L"abcdefghxy"},
      {L"abcdefgh", {8, 8}, L"xyz", L"abcdefgh"},
      {L"abcdefgh", {0, 3}, L"12345", L"12345defgh"},
      {L"abcdefgh", {0, 3}, L"123456", L"abcdefgh"},
      {L"abcdefghijkl", {0, 2}, L"1", L"1cdefghijkl"},
      {L"abcdefghijkl", {12, 12}, L"1", L"abcdefghijkl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    // SetText is not held to maxchar, which is how the twelve-character cases come about.
    edit->SetText(c.text);
    edit->SetSelection(c.selection.first, c.selection.second);
    // Counted after the set-up, so that only notes raised by ReplaceSelection enter the
    // difference.
    size_t notesBefore = window->notes.size();
    edit->ReplaceSelection(c.insert);
    EXPECT_EQ(edit->GetText(), c.result);
    EXPECT_EQ(window->notes.size() - notesBefore, c.result == c.text ? 0u : 1u)
        << "textchanged only for a change";
  }
}

TEST_F(Controls, TextLinksRaiseLinkWithTheirIndex) {
  auto* text = window->Find<Text>(L"text");
  std::vector<LinkArea> areas = text->LinkAreas();
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[0].link, 0);
  EXPECT_EQ(areas[1].link, 1);
  EXPECT_LT(areas[0].rect.right, areas[1].rect.left);
  for (const LinkArea& a : areas) {
    EXPECT_EQ(a.rect.Intersect(text->GetPos()), a.rect) << "links lie inside the control";
    EXPECT_GT(a.rect.width(), 20);
  }
  EXPECT_TRUE(driver.ClickLink(L"text", 1));
  // Near the top left corner, where the plain word before the first link stands, so the count
  // below stays at one.
  driver.ClickAt(Point{text->GetPos().left + 2, text->GetPos().top + 2});  // not on a link
  ASSERT_EQ(window->notifications.size(), 1u);
  EXPECT_EQ(window->notifications[0].type, kNotifyLink);
  EXPECT_EQ(window->notifications[0].wParam, 1);
}

TEST_F(Controls, TheWindowShowsTheToolTipOfTheControlUnderThePointer) {
  auto tipped = ui.Open("tips.xml", R"(<Window size="200,100"><HorizontalLayout>
    <Button name="close" width="40" tooltip="Close"/><Button name="plain" width="40"/>
    <Control/></HorizontalLayout></Window>)");
  tipped->GetPaintManager().Render();
  NativeWindow* native = tipped->native();
  tipped->OnMouseMove(tipped->FindControl(L"close")->GetPos().Center(), 0);
  EXPECT_EQ(native->GetToolTip(), L"Close");
  tipped->OnMouseMove(tipped->FindControl(L"plain")->GetPos().Center(), 0);
  EXPECT_EQ(native->GetToolTip(), L"");
  tipped->OnMouseMove(tipped->FindControl(L"close")->GetPos().Center(), 0);
  tipped->FindControl(L"close")->SetVisible(false);
  // The pointer does not move again: hiding the control and rendering must be enough to clear the
  // tip.
  tipped->GetPaintManager().Render();
  EXPECT_EQ(native->GetToolTip(), L"") << "a hidden control's tip goes with it";
}

TEST_F(Controls, ProgressClampsIntoItsRange) {
  auto* bar = window->Find<Progress>(L"bar");
  EXPECT_EQ(bar->GetValue(), 5);
  bar->SetValue(150);
  EXPECT_EQ(bar->GetValue(), 100);
  bar->SetValue(-3);
  EXPECT_EQ(bar->GetValue(), 0);
  bar->SetValue(40);
  // The bar is as wide as the window, 400, and 40 of a range of 100 fills 160 of it.
  EXPECT_EQ(bar->FilledRect().width(), 160);
}

// The test moves the clock by hand, so each stage of the slide can be checked without real
// waiting.
TEST_F(Controls, TabSlidesTheNewPageInOnTheClock) {
  auto* tab = window->Find<TabLayout>(L"tab");
  Control* page = window->FindControl(L"p1");
  int top = tab->GetPos().top;
  tab->SelectItem(1);
  window->GetPaintManager().Render();
  EXPECT_TRUE(tab->IsAnimating());
  // At the start the new page lies one full height below its place.
  EXPECT_EQ(page->GetPos().top, top + tab->GetPos().height());
  ui.clock().Advance(TabLayout::kAnimationFrameMs);
  // Advancing the clock only makes the timer due; its callback runs here.
  ui.host().RunUntilIdle();
  EXPECT_LT(page->GetPos().top, top + tab->GetPos().height());
  EXPECT_GT(page->GetPos().top, top);
  // With the frame above this makes one step more than kAnimationFrames, so the slide must have
  // ended.
  for (int i = 0; i < TabLayout::kAnimationFrames; ++i) {
    ui.clock().Advance(TabLayout::kAnimationFrameMs);
    ui.host().RunUntilIdle();
  }
  EXPECT_FALSE(tab->IsAnimating());
  EXPECT_EQ(page->GetPos().top, top);
}

}  // namespace
}  // namespace ui
