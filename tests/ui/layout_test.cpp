// Layout files and geometry: the loader's handling of Window, Font, Default and
// Include, and where the layouts put their children.
#include <gtest/gtest.h>

#include "ui/button.h"
#include "ui/container.h"
#include "ui/label.h"
#include "ui/layout_loader.h"
#include "ui/tab_layout.h"
#include "ui_test_support.h"

namespace ui {
namespace {

using ui_test::UiTest;

// One row of the geometry table. Rectangles in `expected` are left, top, right, bottom edges in
// window coordinates, not width and height, so {0, 50, 400, 270} is 400 wide and 220 high.
// Controls that a row doesn't list go unchecked.
struct GeometryCase {
  const char* title;
  const char* body;  // the root control, in a 400x300 window
  std::vector<std::pair<const wchar_t*, Rect>> expected;
};

class LayoutGeometry : public testing::TestWithParam<GeometryCase> {};

// Wraps the row's body in a 400x300 Window element, renders once so that the layouts place their
// children, then looks the controls up by name and compares edges.
TEST_P(LayoutGeometry, PlacesChildren) {
  const GeometryCase& c = GetParam();
  UiTest ui;
  auto window = ui.Open("geo.xml", std::string("<Window size=\"400,300\">") + c.body + "</Window>");
  ASSERT_TRUE(window->IsWindow());
  window->GetPaintManager().Render();  // lays out
  for (const auto& [name, rect] : c.expected) {
    Control* control = window->FindControl(name);
    // Has to be an ASSERT because the next line dereferences the pointer. A misspelt name
    // therefore ends this row, and the names after it are not compared.
    ASSERT_NE(control, nullptr) << name;
    EXPECT_EQ(control->GetPos(), rect) << c.title << ": " << testing::PrintToString(name);
  }
}

// Stretching children share what the fixed ones leave: in the first row b gets 300 - 50 - 30 =
// 220, from 50 to 270. With inset 10 and padding 5, a starts at 15 and ends at 55; b follows after
// a's bottom padding 5 and childpadding 5, at 65. A stretching child held at maxwidth 50 hands the
// rest on: c gets 400 - 100 - 50 = 250. Two stretching children split evenly, 150 each. A float's
// pos is added to its parent's corner: 20 becomes 120 in a box starting at 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutGeometry,
    testing::Values(
        GeometryCase{
            "vertical fixed and stretching",
            R"(<VerticalLayout><Label name="a" height="50"/><Label name="b"/>
                        <Label name="c" height="30"/></VerticalLayout>)",
            {{L"a", {0, 0, 400, 50}}, {L"b", {0, 50, 400, 270}}, {L"c", {0, 270, 400, 300}}}},
        GeometryCase{"inset, childpadding and padding",
                     R"(<VerticalLayout inset="10,10,10,10" childpadding="5">
                        <Label name="a" height="40" padding="5,5,5,5"/><Label name="b"/></VerticalLayout>)",
                     {{L"a", {15, 15, 385, 55}}, {L"b", {10, 65, 390, 290}}}},
        GeometryCase{
            "horizontal with a max width",
            R"(<HorizontalLayout><Label name="a" width="100"/><Label name="b" maxwidth="50"/>
                        <Label name="c"/></HorizontalLayout>)",
            {{L"a", {0, 0, 100, 300}}, {L"b", {100, 0, 150, 300}}, {L"c", {150, 0, 400, 300}}}},
        GeometryCase{
            "horizontal with a min width",
            R"(<HorizontalLayout><Label name="a" minwidth="300"/><Label name="b"/></HorizontalLayout>)",
            {{L"a", {0, 0, 300, 300}}, {L"b", {300, 0, 400, 300}}}},
        GeometryCase{
            "fixed across the stacking axis",
            R"(<VerticalLayout><Label name="a" width="120" height="20"/>
                        <HorizontalLayout name="row"><Label name="b" height="40"/></HorizontalLayout>
                        </VerticalLayout>)",
            {{L"a", {0, 0, 120, 20}}, {L"row", {0, 20, 400, 300}}, {L"b", {0, 20, 400, 60}}}},
        GeometryCase{"nested layouts",
                     R"(<VerticalLayout><HorizontalLayout name="top" height="100" inset="0,10,0,10">
                        <Label name="a" width="50"/><Label name="b"/></HorizontalLayout>
                        <Label name="c"/></VerticalLayout>)",
                     {{L"top", {0, 0, 400, 100}},
                      {L"a", {0, 10, 50, 90}},
                      {L"b", {50, 10, 400, 90}},
                      {L"c", {0, 100, 400, 300}}}},
        GeometryCase{
            "hidden children take no room",
            R"(<VerticalLayout><Label name="a" height="100" visible="false"/><Label name="b"/>
                        <Label name="c"/></VerticalLayout>)",
            {{L"b", {0, 0, 400, 150}}, {L"c", {0, 150, 400, 300}}}},
        GeometryCase{"pos without float gives the size only",
                     R"(<VerticalLayout><Label name="a" pos="50,60,150,90"/></VerticalLayout>)",
                     {{L"a", {0, 0, 100, 30}}}},
        GeometryCase{"float positions are offsets in the parent",
                     R"(<VerticalLayout><Label height="100"/><VerticalLayout name="box">
                        <Label name="f" float="true" pos="10,20,60,40"/></VerticalLayout></VerticalLayout>)",
                     {{L"box", {0, 100, 400, 300}}, {L"f", {10, 120, 60, 140}}}},
        GeometryCase{"tab pages fill the tab",
                     R"(<TabLayout name="tab" selectedid="1" inset="5,5,5,5"><Label name="p0"/>
                        <VerticalLayout name="p1"><Label name="x" height="10"/></VerticalLayout></TabLayout>)",
                     {{L"p1", {5, 5, 395, 295}}, {L"x", {5, 5, 395, 15}}}}),
    [](const testing::TestParamInfo<GeometryCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameterised name, so the
      // title is rewritten: "inset, childpadding and padding" becomes
      // inset__childpadding_and_padding. Titles must still differ after this, since duplicate
      // names are rejected.
      std::string name = info.param.title;
      for (char& ch : name) {
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // may hold.
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// Without a selectedid the first page is the one showing. Visibility follows the selection at
// once, before any render.
TEST(Layout, TabShowsOnlyTheSelectedPage) {
  UiTest ui;
  auto window = ui.Open("tab.xml", R"(<Window size="200,100"><TabLayout name="tab">
      <Button name="b0"/><Button name="b1"/></TabLayout></Window>)");
  auto* tab = window->Find<TabLayout>(L"tab");
  EXPECT_TRUE(window->FindControl(L"b0")->IsReallyVisible());
  EXPECT_FALSE(window->FindControl(L"b1")->IsReallyVisible());
  EXPECT_TRUE(tab->SelectItem(1));
  // With two pages the valid indexes are 0 and 1. An index past the end returns false and leaves
  // the selection at 1, which the next line confirms.
  EXPECT_FALSE(tab->SelectItem(2));
  EXPECT_EQ(tab->GetCurSel(), 1);
  // Rendering lays the window out, so the rectangle checked for b1 at the end reflects the new
  // selection: the whole 200x100 tab.
  window->GetPaintManager().Render();
  // The Window element sets no caption here, so a point in the middle of the page must not drag
  // the window.
  EXPECT_EQ(window->GetPaintManager().IsCaptionAt(Point{100, 50}), false);
  EXPECT_FALSE(window->FindControl(L"b0")->IsReallyVisible());
  EXPECT_TRUE(window->FindControl(L"b1")->IsReallyVisible());
  EXPECT_EQ(window->FindControl(L"b1")->GetPos(), (Rect{0, 0, 200, 100}));
}

TEST(Layout, ScrollingContainerScrollsItsContent) {
  UiTest ui;
  auto window = ui.Open("scroll.xml", R"(<Window size="200,100">
      <VerticalLayout name="panel" vscrollbar="true"><Label name="tall" height="300"/></VerticalLayout>
      </Window>)");
  auto* panel = window->Find<Container>(L"panel");
  window->GetPaintManager().Render();
  // The range is the content height less the visible height: 300 - 100 = 200. It is read after the
  // render because that is what lays the panel out.
  EXPECT_EQ(panel->GetScrollRange(), 200);
  // The point has to lie over the panel for the wheel to reach it. One step down moves the content
  // by 40, so the label's top goes from 0 to -40.
  window->OnScroll(Point{50, 50}, -1);  // wheel down
  EXPECT_EQ(panel->GetScrollPos(), 40);
  EXPECT_EQ(window->FindControl(L"tall")->GetPos().top, -40);
  // A position past the end is clamped to the range, so 1000 becomes 200.
  panel->SetScrollPos(1000);
  EXPECT_EQ(panel->GetScrollPos(), 200);
}

// Checks that the attributes of the Window element, the Font table and the Default values all
// reach the paint manager and the controls. The unknown attribute "nonsense" must not disturb the
// ones around it.
TEST(Layout, WindowAttributesFontsAndDefaults) {
  UiTest ui;
  auto window = ui.Open("attrs.xml", R"(<Window size="650,560" caption="0,0,0,310"
      roundcorner="2,2" bktrans="true" linkfontcolor="#ff28bf74" linkhoverfontcolor="#ffe18407"
      sizebox="1,1,1,1" mininfo="100,100" showshadow="false" nonsense="1">
    <Font id="0" name="Tahoma" size="12"/>
    <Font id="1" name="Tahoma" size="14" bold="true" default="true"/>
    <Font id="5" name="Microsoft YaHei" size="18" underline="true" italic="true"/>
    <Default name="Button" value="textcolor=&quot;#FFFF0000&quot; height=&quot;33&quot; width=&quot;44&quot;"/>
    <VerticalLayout><Button name="own" height="20"/><BUTTON name="plain"/>
      <Label name="label" font="5"/></VerticalLayout></Window>)");
  PaintManager& pm = window->GetPaintManager();
  const WindowAttributes& a = pm.attributes();
  EXPECT_EQ(a.size, (Size{650, 560}));
  EXPECT_EQ(a.caption, (Rect{0, 0, 0, 310}));
  EXPECT_EQ(a.roundCorner, (Size{2, 2}));
  EXPECT_TRUE(a.bkTrans);
  EXPECT_EQ(a.linkFontColor.argb, 0xFF28BF74u);
  EXPECT_EQ(a.linkHoverFontColor.argb, 0xFFE18407u);
  EXPECT_EQ(window->native()->GetBounds().width(), 650);

  // The default font is chosen by its default="true" flag, not by being first or having id 0: id 1
  // with size 14 wins over id 0 with size 12.
  EXPECT_EQ(pm.fonts().Default().size, 14);
  EXPECT_TRUE(pm.fonts().Default().bold);
  EXPECT_EQ(pm.fonts().Get(5).family, "Microsoft YaHei");
  EXPECT_TRUE(pm.fonts().Get(5).italic);
  EXPECT_EQ(pm.fonts().Get(99).size, 14) << "an unknown id gives the default font";

  auto* own = window->Find<Button>(L"own");
  auto* plain = window->Find<Button>(L"plain");
  ASSERT_NE(own, nullptr);
  ASSERT_NE(plain, nullptr) << "element names are case-insensitive";
  EXPECT_EQ(own->GetFixedHeight(), 20) << "own attributes win over the Default";
  // The Default is merged attribute by attribute. The button's own height of 20 replaces 33, yet
  // the width of 44 still comes from the Default.
  EXPECT_EQ(own->GetFixedWidth(), 44);
  EXPECT_EQ(plain->GetFixedHeight(), 33);
  EXPECT_EQ(own->GetTextColor().argb, 0xFFFF0000u);
  EXPECT_EQ(window->Find<Label>(L"label")->GetFont(), 5);

  // The caption drags everywhere in its area except over buttons.
  pm.Render();
  // The caption is "0,0,0,310". Its right value of 0 still lets x = 600 count, so it is not a
  // plain right coordinate, while the bottom of 310 takes in y = 300 and leaves out y = 320.
  EXPECT_TRUE(pm.IsCaptionAt(Point{600, 300}));
  EXPECT_FALSE(pm.IsCaptionAt(Point{600, 320}));
  // The button is 44 by 20 in the top left corner, so its centre (22, 10) is inside the caption
  // band. The exception for buttons is what makes this false.
  EXPECT_FALSE(pm.IsCaptionAt(own->GetPos().Center()));
}

// The included file's Window element adds no control of its own: its children land between
// "before" and "after" in the same layout. The name "part.XML" finds "Part.xml", so case is
// ignored.
TEST(Layout, IncludeAddsControlsWhereItStands) {
  UiTest ui;
  ui.skin().Put("skin/Part.xml", R"(<Window><Font id="7" name="Serif" size="20"/>
      <Label name="inc1" height="10"/><Label name="inc2" height="20"/></Window>)");
  auto window = ui.Open("inc.xml", R"(<Window size="100,100"><VerticalLayout>
      <Label name="before" height="5"/><Include source="part.XML"/><Label name="after"/>
      </VerticalLayout></Window>)");
  window->GetPaintManager().Render();
  EXPECT_EQ(window->FindControl(L"inc1")->GetPos(), (Rect{0, 5, 100, 15}));
  EXPECT_EQ(window->FindControl(L"inc2")->GetPos(), (Rect{0, 15, 100, 35}));
  // The stretching label gets what is left after 5 + 10 + 20 = 35, so it runs from 35 to 100.
  EXPECT_EQ(window->FindControl(L"after")->GetPos(), (Rect{0, 35, 100, 100}));
  // Fonts declared in an included file join the font table of the window that includes it.
  EXPECT_EQ(window->GetPaintManager().fonts().Get(7).family, "Serif");
}

TEST(Layout, BadInputIsLoggedAndSkipped) {
  UiTest ui;
  // These two files include each other, so a loader that followed each Include blindly would never
  // finish.
  ui.skin().Put("skin/a.xml", R"(<Window><Label name="fromA"/><Include source="b.xml"/></Window>)");
  ui.skin().Put("skin/b.xml", R"(<Window><Label name="fromB"/><Include source="a.xml"/></Window>)");
  auto window = ui.Open("bad.xml", R"(<Window size="100,100"><VerticalLayout>
      <Include source="missing.xml"/>
      <Gizmo name="unknown"><Label name="insideUnknown"/></Gizmo>
      <Label name="odd" bkcolor="#nothex" font="42" frobnicate="yes" textcolor="blue"/>
      <Include source="a.xml"/>
      <Label name="last" bkimage="no/such.png" text="{b}unbalanced{/i}"/>
      </VerticalLayout></Window>)");
  ASSERT_TRUE(window->IsWindow());
  EXPECT_EQ(window->FindControl(L"unknown"), nullptr);
  // An unknown element is dropped together with its children, while a known element with bad
  // attribute values, such as "odd", is still created.
  EXPECT_EQ(window->FindControl(L"insideUnknown"), nullptr);
  EXPECT_NE(window->FindControl(L"odd"), nullptr);
  EXPECT_NE(window->FindControl(L"fromA"), nullptr);
  EXPECT_NE(window->FindControl(L"fromB"), nullptr) << "the cycle is cut at its second step";
  EXPECT_NE(window->FindControl(L"last"), nullptr);
  // The missing image and the unbalanced markup are met again while drawing, and neither may stop
  // the render. The caller owns the returned surface and has to destroy it.
  cairo_surface_t* image = window->GetPaintManager().Render();  // draws what it can
  ASSERT_NE(image, nullptr);
  cairo_surface_destroy(image);
}

TEST(Layout, UnreadableLayoutsGiveAnEmptyWindow) {
  UiTest ui;
  // The XML is never closed, so no control tree results. The window is created all the same, and
  // its root stays null, which callers have to allow for.
  auto broken = ui.Open("broken.xml", "<Window size=\"10,10\"><VerticalLayout>");
  EXPECT_TRUE(broken->IsWindow());
  EXPECT_EQ(broken->GetPaintManager().GetRoot(), nullptr);
  // Built directly because nothing is stored under this name. With no Window element to supply a
  // size, the 50x40 passed to Create stands.
  auto missing = std::make_unique<ui_test::TestWindow>(ui.toolkit(), L"nothere.xml");
  EXPECT_TRUE(missing->Create(nullptr, L"x", 0, 0, 0, 50, 40));
  EXPECT_EQ(missing->native()->GetBounds(), (Rect{0, 0, 50, 40}));
}

TEST(Layout, FragmentRootIsAControl) {
  UiTest ui;
  ui.skin().Put("language/lang.xml", R"(<VerticalLayout><VerticalLayout name="install_page">
      <Label name="install_btn" text="Install"/></VerticalLayout></VerticalLayout>)");
  PaintManager pm(ui.toolkit(), &ui.skin(), "skin\\");
  // The root element here is a layout, not a Window, and Load hands it to the caller as a
  // unique_ptr. The file is found outside the "skin\\" base, with backslashes and case ignored.
  std::unique_ptr<Control> root = LayoutLoader(pm).Load("language\\LANG.xml");
  ASSERT_NE(root, nullptr);
  Control* found = nullptr;
  // ForEach also reaches nested controls. The pointer kept in `found` belongs to the tree, so it
  // is valid only while `root` lives.
  root->ForEach([&](Control& c) {
    if (c.GetName() == L"install_btn") found = &c;
  });
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetText(), L"Install");
  EXPECT_EQ(found->GetParent()->GetName(), L"install_page");
}

// Right to left: the form the layout describes, mirrored.
TEST(MirroredLayout, ChecksBoxesRightOfTheirTextAndMirrorsPlacesAlignmentAndCaption) {
  UiTest ui;
  auto window = ui.Open("rtl.xml", R"(<Window size="400,300" caption="0,0,100,80">
    <VerticalLayout inset="10,0,30,0">
      <HorizontalLayout height="20">
        <CheckBox name="check" width="16"/><Control width="8"/>
        <Label name="text" text="I agree" align="left" textpadding="4,0,20,0"/>
      </HorizontalLayout>
      <HorizontalLayout height="30"><Button name="yes" width="110"/><Button name="no" width="110"/>
      </HorizontalLayout>
      <Button name="close" float="true" pos="350,10,378,38"/>
    </VerticalLayout></Window>)");
  PaintManager& pm = window->GetPaintManager();
  pm.Render();
  // Looks the control up afresh at each call, so the result is the place given by the latest
  // render.
  auto pos = [&](const wchar_t* name) { return window->FindControl(name)->GetPos(); };
  EXPECT_EQ(pos(L"check"), (Rect{10, 0, 26, 20})) << "the left-to-right form";
  EXPECT_FALSE(pm.IsCaptionAt(Point{350, 60}));

  pm.SetRightToLeft(true);
  pm.Render();
  // Mirroring maps x to 400 - x and swaps the edges: 10 to 26 becomes 374 to 390. The text, from
  // 34 to 370 before, becomes 30 to 366.
  EXPECT_EQ(pos(L"check"), (Rect{374, 0, 390, 20})) << "inset and order mirrored";
  EXPECT_GT(pos(L"check").left, pos(L"text").right) << "the check box right of its text";
  EXPECT_EQ(pos(L"text"), (Rect{30, 0, 366, 20}));
  auto* text = dynamic_cast<Label*>(window->FindControl(L"text"));
  EXPECT_EQ(text->CurrentTextStyle().align, HAlign::kRight);
  // The left padding of 4 now applies on the right and the 20 on the left: 30 + 20 = 50 and 366 -
  // 4 = 362.
  EXPECT_EQ(text->TextRect(), (Rect{50, 0, 362, 20})) << "text padding sides swapped";
  // The two buttons touch at x = 280, hence "less or equal" and not "less".
  EXPECT_LE(pos(L"no").right, pos(L"yes").left) << "the button pair turned round";
  EXPECT_EQ(pos(L"close"), (Rect{22, 10, 50, 38})) << "the corner button in the other corner";
  EXPECT_TRUE(pm.IsCaptionAt(Point{350, 60}));
  EXPECT_FALSE(pm.IsCaptionAt(Point{50, 60})) << "the caption area mirrored";

  // Switching back must restore the first positions exactly, so mirroring may not alter the values
  // the layout was loaded with.
  pm.SetRightToLeft(false);
  pm.Render();
  EXPECT_EQ(pos(L"check"), (Rect{10, 0, 26, 20})) << "back to the left-to-right form";
}

}  // namespace
}  // namespace ui
