// What assistive technologies are shown of a window (the items of its tree, their
// roles, names, states and bounds), and what the tree tells its observer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ui/accessible_items.h"
#include "ui/combo.h"
#include "ui/label.h"
#include "ui/option.h"
#include "ui/paint_manager.h"
#include "ui/progress.h"
#include "ui/tab_layout.h"
#include "ui_test_support.h"

namespace ui {
namespace {

using ui_test::TestWindow;
using ui_test::UiTest;

// Opens one window whose page holds controls of many kinds and checks what the accessibility
// functions make of it. AccessibleItems turns the control tree into a flat list, and RoleOf,
// NameOf, StatesOf and BoundsOf then answer for one item, which is a control or a single link
// within its text. The last test follows the other direction, where the tree reports changes to an
// observer. Positions come from the layout, so it has to run before the items are read, and again
// after a change that moves or hides something.
constexpr const char* kPage = R"(<Window size="400,300">
<VerticalLayout>
  <HorizontalLayout height="30">
    <Button name="go" text=" Go "/><Button name="minbtn" tooltip="Minimize"/><Button name="bare"/>
    <CheckBox name="check" selected="true"/><Option name="dot" group="dots"/>
    <Button name="hidden" text="Hidden" visible="false"/><Label name="blank"/>
  </HorizontalLayout>
  <Label name="title" height="20" showhtml="true" text="{b}Bold{/b} title"/>
  <Text name="text" height="40" showhtml="true" text="Read {a}the licence{/a} or {a}the site{/a}."/>
  <Edit name="edit" height="24" text="/opt"/><Edit name="secret" height="24" password="true" text="pw"/>
  <Combo name="combo" height="24"><ListLabelElement text=" One"/><ListLabelElement text="Two" selected="true"/></Combo>
  <Progress name="bar" height="6" value="30"/>
  <TabLayout name="tab" height="30"><Button name="page0" text="First"/><Button name="page1" text="Second"/></TabLayout>
  <Button name="outside" float="true" pos="10,310,60,330" text="Below"/>
</VerticalLayout></Window>)";

class Accessibility : public testing::Test {
 protected:
  Accessibility() {
    window = ui.Open("page.xml", kPage);
    // Without this the controls would have no positions yet, and links no bounds.
    pm().LayoutIfNeeded();
  }
  PaintManager& pm() { return window->GetPaintManager(); }
  std::vector<AccessibleItem> Items() { return AccessibleItems(*pm().GetRoot()); }
  // A link of -1 means the control itself; 0 and up pick one of the links in its text, in reading
  // order.
  AccessibleItem Item(const std::wstring& name, int link = -1) {
    return AccessibleItem{window->FindControl(name), link};
  }
  // "role:name" of every item, in order.
  std::vector<std::wstring> Described() {
    // Indexed by the numeric value of the role, so the names must keep the order of the role
    // enumeration.
    static const wchar_t* kRoles[] = {L"button", L"check", L"radio", L"link",    L"label",
                                      L"text",   L"entry", L"combo", L"progress"};
    std::vector<std::wstring> described;
    for (const AccessibleItem& item : Items()) {
      described.push_back(std::wstring(kRoles[static_cast<int>(RoleOf(item))]) + L":" +
                          NameOf(item));
    }
    return described;
  }

  // Declared before the window, so the window is destroyed first.
  UiTest ui;
  std::unique_ptr<TestWindow> window;
};

// Hidden controls, empty labels, other pages and what lies outside the window are
// no items; names come from the text (markup and edge blanks off), the tool tip,
// then the skin; a password is never said.
TEST_F(Accessibility, ItemsAreWhatTheWindowShowsInTreeOrder) {
  // "text" gives three items, itself and its two links. "secret" falls back to its control name
  // instead of saying "pw", the combo is named after its selected entry, and "outside" is left out
  // because its top, 310, lies below the window's height of 300.
  EXPECT_EQ(Described(),
            (std::vector<std::wstring>{L"button:Go", L"button:Minimize", L"button:bare",
                                       L"check:check", L"radio:dot", L"label:Bold title",
                                       L"text:Read the licence or the site.", L"link:the licence",
                                       L"link:the site", L"entry:/opt", L"entry:secret",
                                       L"combo:Two", L"progress:bar", L"button:First"}));

  window->Find<TabLayout>(L"tab")->SelectItem(1);
  window->Find<Label>(L"blank")->SetText(L"Now said");
  window->FindControl(L"go")->SetVisible(false);
  // The page switch and the hidden button take effect on positions only after a new layout.
  pm().LayoutIfNeeded();
  std::vector<std::wstring> described = Described();
  EXPECT_EQ(std::count(described.begin(), described.end(), L"button:Second"), 1);
  EXPECT_EQ(std::count(described.begin(), described.end(), L"button:First"), 0);
  EXPECT_EQ(std::count(described.begin(), described.end(), L"label:Now said"), 1);
  EXPECT_EQ(std::count(described.begin(), described.end(), L"button:Go"), 0);
}

TEST_F(Accessibility, StatesFollowFocusSelectionAndTheWindow) {
  AccessibleStates check = StatesOf(Item(L"check"), pm());
  EXPECT_TRUE(check.focusable && check.checkable && check.checked && check.enabled);
  EXPECT_FALSE(check.focused || check.editable);
  EXPECT_FALSE(StatesOf(Item(L"title"), pm()).focusable);
  EXPECT_TRUE(StatesOf(Item(L"edit"), pm()).editable);

  // Focus is held by a control and link index together, so the second link can have it while the
  // first link and the text do not.
  pm().SetFocusStop(Item(L"text", 1));
  EXPECT_TRUE(StatesOf(Item(L"text", 1), pm()).focused);
  EXPECT_FALSE(StatesOf(Item(L"text", 0), pm()).focused) << "the other link of the same text";
  EXPECT_FALSE(StatesOf(Item(L"text"), pm()).focused) << "the text itself";

  window->Find<Option>(L"check")->Selected(false);
  EXPECT_FALSE(StatesOf(Item(L"check"), pm()).checked);
  window->FindControl(L"go")->SetEnabled(false);
  EXPECT_FALSE(StatesOf(Item(L"go"), pm()).enabled);
  // Disabling the window reaches its items: "check" was not disabled itself, yet it must now read
  // as disabled.
  pm().SetEnabled(false);  // a modal box is open over it
  EXPECT_FALSE(StatesOf(Item(L"check"), pm()).enabled);
}

TEST_F(Accessibility, ALinkIsBoundedByItsOwnWords) {
  Rect text = window->FindControl(L"text")->GetPos();
  Rect first = BoundsOf(Item(L"text", 0));
  Rect second = BoundsOf(Item(L"text", 1));
  EXPECT_FALSE(first.empty());
  // A rectangle equals its intersection with another only if it lies wholly inside it.
  EXPECT_EQ(first.Intersect(text), first) << "inside its text";
  // The + 1 lets the two links touch: a right edge of 120 passes with a left edge of 120, and 121
  // fails.
  EXPECT_LT(first.right, second.left + 1) << "the first link comes first";
  EXPECT_LT(first.width(), text.width());
  EXPECT_EQ(BoundsOf(Item(L"go")), window->FindControl(L"go")->GetPos());
}

// Records what the tree tells its observer.
class RecordingObserver : public TreeObserver {
 public:
  void OnControlChanged(Control& control) override {
    heard.push_back(L"changed:" + control.GetName());
  }
  void OnStatesChanged() override { heard.push_back(L"states"); }
  void OnLayout() override { heard.push_back(L"layout"); }
  void OnControlRemoved(Control& control) override {
    heard.push_back(L"removed:" + control.GetName());
  }
  bool Heard(const std::wstring& what) const {
    return std::find(heard.begin(), heard.end(), what) != heard.end();
  }
  // Names are stored instead of pointers, so the entries stay readable after a control has been
  // removed.
  std::vector<std::wstring> heard;
};

TEST_F(Accessibility, TheObserverHearsWhatAScreenReaderFollows) {
  RecordingObserver observer;
  pm().SetTreeObserver(&observer);
  // The cases run in order on the same window and their changes add up. Each has to alter
  // something real: the bar goes from 30 to 60, and the combo from its second entry to its first.
  struct {
    const char* what;
    std::function<void()> change;
    std::wstring heard;
  } cases[] = {
      {"text", [&] { window->FindControl(L"title")->SetText(L"New"); }, L"changed:title"},
      {"selection", [&] { window->Find<Option>(L"check")->Selected(false); }, L"changed:check"},
      {"value", [&] { window->Find<Progress>(L"bar")->SetValue(60); }, L"changed:bar"},
      {"combo", [&] { window->Find<Combo>(L"combo")->SelectItem(0); }, L"changed:combo"},
      {"enabled", [&] { window->FindControl(L"go")->SetEnabled(false); }, L"changed:go"},
      {"focus", [&] { pm().MoveFocus(false); }, L"states"},
      {"window", [&] { pm().SetEnabled(false); }, L"states"},
      {"page",
       [&] {
         window->Find<TabLayout>(L"tab")->SelectItem(1);
         // The switch alone is not enough for this case; the layout notice is awaited from the
         // layout run.
         pm().LayoutIfNeeded();
       },
       L"layout"},
  };
  for (auto& c : cases) {
    // Clearing first keeps a notice from an earlier case, such as an earlier "states", from
    // satisfying this one.
    observer.heard.clear();
    c.change();
    EXPECT_TRUE(observer.Heard(c.heard)) << c.what;
  }
  observer.heard.clear();
  // The bar is at 60 since the "value" case, so setting it again changes nothing.
  window->Find<Progress>(L"bar")->SetValue(60);
  EXPECT_TRUE(observer.heard.empty()) << "no change, nothing heard";

  observer.heard.clear();
  // Ends the window while the observer is still alive; the fixture would otherwise destroy it
  // after this local observer had gone.
  window.reset();
  EXPECT_TRUE(observer.Heard(L"removed:go")) << "the tree's end is heard before it comes";
}

}  // namespace
}  // namespace ui
