// The keyboard alone: the focus chain and its ring, the keys that press, toggle
// and follow, the page's main button, and the combo's list.
#include <gtest/gtest.h>

#include "ui/combo.h"
#include "ui/combo_drop_list.h"
#include "ui/option.h"
#include "ui/paint_manager.h"
#include "ui/tab_layout.h"
#include "ui/window_driver.h"
#include "ui_test_support.h"

namespace ui {
namespace {

using ui_test::PixelAt;
using ui_test::TestWindow;
using ui_test::UiTest;

// Alpha, red, green and blue, the same colour that the layout below gives as linkfontcolor. The
// page's white background keeps the ring's pixels distinct.
constexpr uint32_t kAccent = 0xFF28BF74u;

// Besides the stops, the layout holds buttons that Tab must pass over: one disabled, one hidden,
// one with keyboard="false" and one placed at y 310, below the window's 300 pixels.
constexpr const char* kKeys = R"(<Window size="400,300" linkfontcolor="#FF28BF74">
<VerticalLayout bkcolor="#FFFFFFFF">
  <HorizontalLayout height="30" inset="10,4,10,4" childpadding="10">
    <Button name="go" width="60" text="Go"/><Button name="off" width="40" enabled="false"/>
    <Button name="hidden" width="40" visible="false"/><CheckBox name="check" width="20" selected="true"/>
    <Button name="nokeys" width="40" keyboard="false"/>
  </HorizontalLayout>
  <Combo name="combo" height="24" itemheight="20">
    <ListLabelElement text="One" selected="true"/><ListLabelElement text="Two"/>
  </Combo>
  <Edit name="edit" height="24"/>
  <Text name="text" height="40" showhtml="true" text="Read {a}the licence{/a} or {a}the site{/a}."/>
  <TabLayout name="tab" height="30"><Button name="page0"/><Button name="page1"/></TabLayout>
  <Button name="outside" float="true" pos="10,310,60,330"/>
</VerticalLayout></Window>)";

// A window whose page has a main button, as the installer's pages do.
class KeysWindow : public TestWindow {
 public:
  using TestWindow::TestWindow;
  // The name is looked up at each call, so a test can change mainButton while the window is open,
  // even to a name that no control has.
  Control* GetMainButton() override { return FindControl(mainButton); }
  std::wstring mainButton = L"go";
};

class Keyboard : public testing::Test {
 protected:
  // The layout has to be in the skin store before Create, and Render gives the controls their
  // positions for the clicks and the ring.
  Keyboard() {
    ui.skin().Put("skin/keys.xml", kKeys);
    window = std::make_unique<KeysWindow>(ui.toolkit(), L"keys.xml");
    window->Create(nullptr, L"keys", kWsPopup | kWsVisible, 0, 0, 400, 300);
    window->GetPaintManager().Render();
  }

  // The focus is a pair, the control and the link inside it. Comparing both tells apart the two
  // stops within one text.
  FocusStop Focus() {
    PaintManager& pm = window->GetPaintManager();
    return FocusStop{pm.GetFocus(), pm.GetFocusLink()};
  }
  // A link of -1 stands for the control as a whole, as with buttons, the combo and the edit.
  FocusStop Stop(const std::wstring& name, int link = -1) {
    return FocusStop{window->FindControl(name), link};
  }

  // Declared before the window, so it is destroyed after it; the window uses its toolkit.
  UiTest ui;
  std::unique_ptr<KeysWindow> window;
};

TEST_F(Keyboard, TabWalksTheEnabledVisibleStopsInLayoutOrderAndWraps) {
  // The text counts twice, once for each link, and page1 is absent because its page is not shown.
  // The second "go" checks the wrap from the last stop to the first.
  const std::vector<FocusStop> forward = {Stop(L"go"),    Stop(L"check"),   Stop(L"combo"),
                                          Stop(L"edit"),  Stop(L"text", 0), Stop(L"text", 1),
                                          Stop(L"page0"), Stop(L"go")};
  WindowDriver driver(*window);
  for (const FocusStop& expected : forward) {
    EXPECT_TRUE(driver.PressKey(kVkTab));
    EXPECT_EQ(Focus(), expected) << "after " << window->notes.size();
  }
  // Shift+Tab goes back; from nothing it starts at the last stop.
  driver.PressKey(kVkTab, kModShift);
  // The walk ended on "go", the first stop, so one step back wraps to the last.
  EXPECT_EQ(Focus(), Stop(L"page0"));
  window->GetPaintManager().SetFocus(nullptr);
  driver.PressKey(kVkTab, kModShift);
  EXPECT_EQ(Focus(), Stop(L"page0"));
  // Another page brings its own stops.
  window->Find<TabLayout>(L"tab")->SelectItem(1);
  EXPECT_EQ(Focus(), FocusStop{}) << "the focus does not stay on a page that went away";
  driver.PressKey(kVkTab, kModShift);
  EXPECT_EQ(Focus(), Stop(L"page1"));
  // The walk entered and left the edit once, which gives the two notes. The steps through the
  // other controls and the page change add none.
  EXPECT_EQ(window->notes, (std::vector<std::wstring>{L"setfocus:edit", L"killfocus:edit"}))
      << "moving the focus raises nothing but the edit's own notes";
}

// One press: the control and link to focus, the key, and the notes it should raise. An empty list
// means the key does nothing.
struct KeyCase {
  const wchar_t* name;
  int link;
  int key;
  std::vector<std::wstring> notes;
};

TEST_F(Keyboard, ReturnAndSpacePressToggleAndFollowLikeAClick) {
  const KeyCase cases[] = {
      {L"go", -1, kVkReturn, {L"click:go"}},
      {L"go", -1, ' ', {L"click:go"}},
      {L"check", -1, ' ', {L"click:check", L"selectchanged:check"}},
      {L"check", -1, kVkReturn, {L"click:check", L"selectchanged:check"}},
      {L"text", 1, kVkReturn, {L"link:text"}},
      {L"text", 0, ' ', {L"link:text"}},
      {L"edit", -1, kVkReturn, {L"return:edit"}},
      {L"go", -1, kVkEscape, {}},
      {L"go", -1, kVkDown, {}},
      {L"combo", -1, kVkDown, {}},  // the closed combo ignores arrows
      {L"combo", -1, kVkUp, {}},
  };
  WindowDriver driver(*window);
  for (const KeyCase& c : cases) {
    // The focus is set before the notes are cleared. Entering or leaving the edit raises notes of
    // its own, which would otherwise count as the key's.
    window->GetPaintManager().SetFocusStop(Stop(c.name, c.link));
    window->notes.clear();
    window->notifications.clear();
    driver.PressKey(c.key);
    EXPECT_EQ(window->notes, c.notes) << c.name << " key " << c.key;
    if (c.link >= 0) {
      // at() throws when no notification came, so a missing one fails the test instead of reading
      // past the end.
      EXPECT_EQ(window->notifications.at(0).wParam, c.link);
    }
  }
  // The box started selected, and Space and Return each toggled it once, so it is selected again.
  EXPECT_TRUE(window->Find<Option>(L"check")->IsSelected()) << "toggled twice";
  EXPECT_EQ(window->Find<Combo>(L"combo")->GetCurSel(), 0);
}

TEST_F(Keyboard, ComboOpensOnReturnOrSpaceAndItsListPicksOrCloses) {
  WindowDriver driver(*window);
  auto* combo = window->Find<Combo>(L"combo");
  combo->SetFocus();
  // The braces make the space an int like kVkReturn, since a list in a for loop needs one type.
  for (int opener : {kVkReturn, int{' '}}) {
    driver.PressKey(opener);
    ASSERT_TRUE(combo->IsDropped());
    // Down moves only the mark in the open list. The combo's selection stays at 0 until a key
    // picks.
    driver.PressKey(kVkDown);
    driver.PressKey(kVkEscape);
    EXPECT_FALSE(combo->IsDropped());
    EXPECT_EQ(combo->GetCurSel(), 0) << "Escape picks nothing";
  }
  driver.PressKey(kVkReturn);
  driver.PressKey(kVkDown);
  driver.PressKey(kVkDown);  // stays on the last item
  driver.PressKey(' ');
  EXPECT_FALSE(combo->IsDropped());
  EXPECT_EQ(combo->GetCurSel(), 1);
  // One note for the whole sequence: the two rounds closed by Escape raised none.
  EXPECT_EQ(window->notes, (std::vector<std::wstring>{L"itemselect:combo"}));
  // Tab closes the list and moves on.
  driver.PressKey(kVkReturn);
  driver.PressKey(kVkTab);
  EXPECT_FALSE(combo->IsDropped());
  // The edit is the stop after the combo, so the Tab that closes the list also counts as a step.
  EXPECT_EQ(Focus(), Stop(L"edit"));
}

TEST_F(Keyboard, ReturnWithNothingFocusedPressesTheMainButtonIfItCanBePressed) {
  WindowDriver driver(*window);
  // PressKey tells whether the key was used. With nothing focused, Return is used up by the main
  // button, while Escape and Space go unused.
  EXPECT_TRUE(driver.PressKey(kVkReturn));
  EXPECT_FALSE(driver.PressKey(kVkEscape));
  EXPECT_FALSE(driver.PressKey(' ')) << "only Return";
  EXPECT_EQ(window->notes, (std::vector<std::wstring>{L"click:go"}));
  // A main button that is disabled, hidden or not found leaves Return unused. The count below
  // stays at the one click from before.
  for (const wchar_t* unpressable : {L"off", L"hidden", L"nothing"}) {
    window->mainButton = unpressable;
    EXPECT_FALSE(driver.PressKey(kVkReturn)) << unpressable;
  }
  EXPECT_EQ(window->notes.size(), 1u);
}

TEST_F(Keyboard, TheRingShowsOnTheKeyboardsFocusInTheAccentAndGoesWithTheMouse) {
  PaintManager& pm = window->GetPaintManager();
  WindowDriver driver(*window);
  // Draws the window anew and looks 3 pixels outside the rectangle, at the middle of its left and
  // bottom edges. Both pixels must have the accent, so a single stray pixel doesn't count as a
  // ring.
  auto ringAt = [&](const Rect& r) {
    cairo_surface_t* shot = pm.Render();
    uint32_t left = PixelAt(shot, r.left - 3, r.Center().y);
    uint32_t bottom = PixelAt(shot, r.Center().x, r.bottom + 3);
    cairo_surface_destroy(shot);
    return left == kAccent && bottom == kAccent;
  };
  const Rect go = window->FindControl(L"go")->GetPos();
  driver.Click(L"go");
  EXPECT_TRUE(window->FindControl(L"go")->IsFocused());
  EXPECT_FALSE(ringAt(go)) << "no ring on a click";
  // One step back and one forward bring the focus to "go" again, this time by the keyboard. The
  // control is the same as after the click, so only the way the focus came differs.
  driver.PressKey(kVkTab, kModShift);
  driver.PressKey(kVkTab);
  EXPECT_TRUE(ringAt(go));
  // A link's ring is around the link alone.
  pm.SetFocusStop(Stop(L"text", 1));
  std::vector<LinkArea> areas = window->Find<Text>(L"text")->LinkAreas();
  ASSERT_EQ(areas.size(), 2u);
  // The ring fits the second link's rectangle. The first link and the button that had the ring
  // before must show none.
  EXPECT_TRUE(ringAt(areas[1].rect));
  EXPECT_FALSE(ringAt(areas[0].rect));
  EXPECT_FALSE(ringAt(go));
  // A press on the empty corner of the window takes the ring away from the link.
  window->OnButtonDown(Point{399, 299}, 0);
  window->OnButtonUp(Point{399, 299}, 0);
  EXPECT_FALSE(ringAt(areas[1].rect));
}

}  // namespace
}  // namespace ui
