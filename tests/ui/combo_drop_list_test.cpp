// The combo's drop list: a list longer than its box scrolls with the wheel and with its bar,
// and the items line up whatever their script.
#include "ui/combo_drop_list.h"

#include <gtest/gtest.h>

#include "ui/combo.h"
#include "ui/paint_manager.h"
#include "ui/window_driver.h"
#include "ui_test_support.h"

namespace ui {
namespace {

using ui_test::PixelAt;
using ui_test::TestWindow;
using ui_test::UiTest;

// Fifteen listed items, a hidden one among them, eight rows of 26 in a box of 210.
constexpr const char* kLanguages = R"(<Window size="300,400" caption="0,0,0,400"><VerticalLayout>
  <Combo name="combo" height="30" dropboxsize="0,210" itemheight="26"
         itemselectedbkcolor="#FFE2F6EB" itemhotbkcolor="#FFF0FAF4">
    <ListLabelElement text=" English" selected="true"/><ListLabelElement text=" 日本語"/>
    <ListLabelElement text=" 简体中文"/><ListLabelElement text=" Español"/>
    <ListLabelElement text=" Deutsch"/><ListLabelElement text=" Français"/>
    <ListLabelElement text=" Русский"/><ListLabelElement text=" Português"/>
    <ListLabelElement text=" العربية"/><ListLabelElement text=" Italiano"/>
    <ListLabelElement text=" 繁體中文"/><ListLabelElement text=" हिंदी" visible="false"/>
    <ListLabelElement text=" 한국어"/><ListLabelElement text=" Nederlands"/>
    <ListLabelElement text=" Bahasa Indonesia"/><ListLabelElement text=" Türkçe"/>
  </Combo>
  <Combo name="short" height="30" dropboxsize="0,210" itemheight="26">
    <ListLabelElement text=" One" selected="true"/><ListLabelElement text=" Two"/>
  </Combo>
  <Control/>
</VerticalLayout></Window>)";

class ComboDropListTest : public testing::Test {
 protected:
  ComboDropListTest() : window(ui.Open("languages.xml", kLanguages)), driver(*window) {
    window->GetPaintManager().Render();
    combo = window->Find<Combo>(L"combo");
  }

  ComboDropList* Open() {
    if (!combo->IsDropped()) driver.Click(L"combo");
    return dynamic_cast<ComboDropList*>(window->GetPaintManager().GetOverlay());
  }

  UiTest ui;
  std::unique_ptr<TestWindow> window;
  WindowDriver driver;
  Combo* combo = nullptr;
};

// The leftmost dark pixel in `row`, or -1 when the row has no text.
int LeftmostInk(cairo_surface_t* surface, const Rect& row) {
  for (int x = row.left; x < row.right; ++x) {
    for (int y = row.top; y < row.bottom; ++y) {
      uint32_t p = PixelAt(surface, x, y);
      int green = (p >> 8) & 0xFF;
      if (green < 0x80) return x;
    }
  }
  return -1;
}

// Wheel notches down at the list's middle; negative deltas scroll down.
void Wheel(TestWindow& window, ComboDropList& list, int notches) {
  for (int i = 0; i < notches; ++i) window.OnScroll(list.GetPos().Center(), -120);
}

TEST_F(ComboDropListTest, ItemsStartAtTheSameXWhateverTheirScript) {
  ComboDropList* list = Open();
  ASSERT_TRUE(list);
  auto checkRows = [&](std::vector<int> rows) {
    cairo_surface_t* surface = window->GetPaintManager().Render();
    const Rect area = list->GetPos().Deflated(Rect{1, 1, 1, 1});
    const int first = LeftmostInk(surface, list->ItemRect(rows[0]));
    EXPECT_GT(first, area.left + 2) << "the leading blank shows";
    for (int index : rows) {
      Rect row = list->ItemRect(index);
      ASSERT_EQ(row.Intersect(area), row) << index << " is in view";
      EXPECT_NEAR(LeftmostInk(surface, row), first, 1) << combo->GetItem(index)->GetText();
    }
    cairo_surface_destroy(surface);
  };
  checkRows({0, 1, 2, 3, 4, 5, 6, 7});
  Wheel(*window, *list, 20);
  checkRows({7, 8, 9, 10, 12, 13, 14, 15});  // the right-to-left name among them
}

TEST_F(ComboDropListTest, WheelScrollsARowANotchWithinTheList) {
  ComboDropList* list = Open();
  ASSERT_TRUE(list);
  const ScrollBar bar = list->Bar();
  EXPECT_EQ(bar.visible, 208);
  EXPECT_EQ(bar.range, 15 * 26 - 208) << "fifteen rows listed, the hidden one not";
  Wheel(*window, *list, 1);
  EXPECT_EQ(list->GetScrollPos(), 26);
  EXPECT_EQ(list->ItemRect(1).top, list->GetPos().top + 1) << "rows stay in line with the top";
  Wheel(*window, *list, 20);
  EXPECT_EQ(list->GetScrollPos(), bar.range);
  const Rect last = list->ItemRect(15);
  EXPECT_EQ(last.bottom, list->GetPos().bottom - 1) << "the last row ends at the bottom";
  window->OnScroll(list->GetPos().Center(), 120);
  EXPECT_EQ(list->GetScrollPos(), bar.range - 26);
  for (int i = 0; i < 20; ++i) window->OnScroll(list->GetPos().Center(), 120);
  EXPECT_EQ(list->GetScrollPos(), 0);
  EXPECT_TRUE(combo->IsDropped()) << "scrolling keeps the list open";
  EXPECT_EQ(combo->GetCurSel(), 0);
}

TEST_F(ComboDropListTest, ScrollBarDragsAndPagesAndIsNotAnItem) {
  ComboDropList* list = Open();
  ASSERT_TRUE(list);
  ScrollBar bar = list->Bar();
  ASSERT_GT(bar.range, 0);
  EXPECT_EQ(bar.track.width(), 8);
  EXPECT_EQ(list->ItemRect(0).right, bar.track.left) << "rows stop at the bar";
  // The thumb is drawn where the bar says, in the list's colours' stead.
  cairo_surface_t* surface = window->GetPaintManager().Render();
  const Rect thumb = bar.Thumb();
  EXPECT_NE(PixelAt(surface, thumb.Center().x, thumb.Center().y), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(surface, thumb.Center().x, thumb.bottom + 4), 0xFFFFFFFFu);
  cairo_surface_destroy(surface);
  EXPECT_EQ(list->ItemAt(thumb.Center()), -1);

  // Drag the thumb to the bottom: the list follows; releasing selects nothing.
  window->OnButtonDown(thumb.Center(), 0);
  window->OnMouseMove(Point{thumb.Center().x, thumb.Center().y + 60}, 0);
  const int midway = list->GetScrollPos();
  EXPECT_GT(midway, 0);
  EXPECT_LT(midway, bar.range);
  window->OnMouseMove(Point{thumb.Center().x + 40, list->GetPos().bottom + 100}, 0);
  EXPECT_EQ(list->GetScrollPos(), bar.range);
  window->OnButtonUp(Point{thumb.Center().x + 40, list->GetPos().bottom + 100}, 0);
  EXPECT_TRUE(combo->IsDropped());
  EXPECT_EQ(combo->GetCurSel(), 0);

  // A click on the rail above the thumb goes up a page (here: to the top), below it down a page.
  bar = list->Bar();
  window->OnButtonDown(Point{bar.track.Center().x, bar.track.top + 2}, 0);
  window->OnButtonUp(Point{bar.track.Center().x, bar.track.top + 2}, 0);
  EXPECT_EQ(list->GetScrollPos(), 0);
  window->OnButtonDown(Point{bar.track.Center().x, bar.track.bottom - 2}, 0);
  window->OnButtonUp(Point{bar.track.Center().x, bar.track.bottom - 2}, 0);
  EXPECT_EQ(list->GetScrollPos(), bar.range);
  EXPECT_TRUE(combo->IsDropped());

  // An item out of view is scrolled in and chosen where it is drawn.
  combo->CloseDropDown();
  EXPECT_TRUE(driver.ChooseComboItem(L"combo", 15));
  EXPECT_EQ(combo->GetCurSel(), 15);
  EXPECT_EQ(window->notes, (std::vector<std::wstring>{L"itemselect:combo"}));
}

TEST_F(ComboDropListTest, OpensWithTheSelectionInViewAndItsHighlightFollowsTheKeys) {
  combo->SelectItem(14);
  window->notes.clear();
  ComboDropList* list = Open();
  ASSERT_TRUE(list);
  const Rect area = list->GetPos().Deflated(Rect{1, 1, 1, 1});
  EXPECT_EQ(list->ItemRect(14).Intersect(area), list->ItemRect(14));
  driver.PressKey(kVkDown);
  EXPECT_EQ(list->GetHighlight(), 15);
  EXPECT_EQ(list->ItemRect(15).bottom, area.bottom);
  for (int i = 0; i < 15; ++i) driver.PressKey(kVkUp);
  EXPECT_EQ(list->GetHighlight(), 0);
  EXPECT_EQ(list->GetScrollPos(), 0);
  EXPECT_EQ(combo->GetCurSel(), 14) << "arrows only move the highlight";
  EXPECT_TRUE(window->notes.empty());
  driver.PressKey(kVkReturn);
  EXPECT_FALSE(combo->IsDropped());
  EXPECT_EQ(combo->GetCurSel(), 0);
  EXPECT_EQ(window->notes, (std::vector<std::wstring>{L"itemselect:combo"}));
}

// The whole test window is a caption (drag) area, as the top of the installer's window is.
TEST_F(ComboDropListTest, ItsClicksAreNotCaptionDrags) {
  PaintManager& manager = window->GetPaintManager();
  const Point below{150, 350};
  EXPECT_TRUE(manager.IsCaptionAt(below));
  ComboDropList* list = Open();
  ASSERT_TRUE(list);
  EXPECT_FALSE(manager.IsCaptionAt(list->ItemRect(4).Center()));
  EXPECT_FALSE(manager.IsCaptionAt(list->Bar().Thumb().Center()));
}

TEST_F(ComboDropListTest, AShortListHasNoBar) {
  driver.Click(L"short");
  auto* list = dynamic_cast<ComboDropList*>(window->GetPaintManager().GetOverlay());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->GetPos().height(), 2 * 26 + 2);
  EXPECT_EQ(list->Bar().range, 0);
  EXPECT_EQ(list->ItemRect(0).right, list->GetPos().right - 1);
  Wheel(*window, *list, 3);
  EXPECT_EQ(list->GetScrollPos(), 0);
}

}  // namespace
}  // namespace ui
