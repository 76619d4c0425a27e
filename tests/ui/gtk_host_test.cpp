// The GTK host in a real X server (Xvfb, started here): a window from a test
// layout receives a synthetic click and typing, and keeps a screenshot; its
// accessible shows its controls and signals their changes; an owned window is its
// owner's dialog.
#include "ui/gtk_host.h"

#include <atk/atk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "support/test_env.h"
#include "support/x_server.h"
#include "ui/edit.h"
#include "ui/gtk_native_window.h"
#include "ui/label.h"
#include "ui/paint_manager.h"
#include "ui/progress.h"
#include "ui/tab_layout.h"
#include "ui/toolkit.h"
#include "ui_test_support.h"

// Last: Xlib's macros (None, Bool) clash with GoogleTest's names.
#include <gdk/gdkx.h>

namespace ui {
namespace {

using testing_support::OnPath;
using testing_support::RunProgram;
using testing_support::XvfbServer;

// Runs the GTK host against a real X server and checks it from outside, with xdotool, xprop, a PNG
// read back and ATK calls, as well as through the toolkit's own controls. Each test skips when
// Xvfb is not installed, otherwise starts or reuses the one server and builds host, toolkit, skin
// and window in that order, as each needs the one before. GTK delivers events from its main
// context, so the tests pump it before they look at results that depend on such events. A click on
// "go" ends the message loop with code 0.
class DemoWindow : public ui_test::TestWindow {
 public:
  DemoWindow(Toolkit& toolkit) : TestWindow(toolkit, L"Demo.xml") {}
  void OnClick(Notification& msg) override {
    if (msg.sender->GetName() == L"go") toolkit().PostQuitMessage(0);
  }
};

// One server for the process: GTK keeps the display it first opened.
bool XvfbStarted() {
  static XvfbServer xvfb;
  // Static as well, so Start runs once, on the first call, and later tests get the same answer, a
  // failure included.
  static bool started = xvfb.Start();
  return started;
}

// The text xprop prints for `properties` of the X window under `window`.
std::string XProperties(NativeWindow* window, const std::string& properties) {
  // The widget has a GdkWindow only once it is realized, so the window must be shown before this
  // is called. The cast relies on the window coming from the GTK host.
  GdkWindow* gdkWindow =
      gtk_widget_get_window(GTK_WIDGET(static_cast<GtkNativeWindow*>(window)->gtkWindow()));
  std::string command =
      "xprop -id " + std::to_string(gdk_x11_window_get_xid(gdkWindow)) + " " + properties;
  std::string text;
  // The text stays empty when the pipe cannot be opened.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

void UseFixtureSkin(Toolkit& toolkit, testing_support::TestEnv& testEnv) {
  // The fixtures are read from the source tree, not from the build. The store must be in place
  // before a DemoWindow is created, since its layout comes from there.
  toolkit.SetSkinStore(SkinStore::FromFolder(
      testEnv.env().files(),
      platform::FromNativePath(testing_support::SourceDir() + "/tests/ui/fixtures")));
}

void PumpEvents() {
  // At most 50 turns, none of which waits for an event that has not arrived yet. RunPending below
  // has no such bound and goes on until nothing is pending.
  for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
}

// MessageLoop blocks until a quit message, so the input is sent from a timer that runs inside the
// loop. The time-out quits with 1, which tells a click that never arrived from one that did.
TEST(GtkHost, RealWindowTakesAClickAndTypingAndKeepsAScreenshot) {
  if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(XvfbStarted());
  testing_support::TestEnv testEnv;
  std::unique_ptr<GtkHost> host = GtkHost::Create(testEnv.env());
  ASSERT_NE(host, nullptr) << "no display";
  EXPECT_EQ(testEnv.env().display().PrimaryMode().width, 1280);
  EXPECT_EQ(testEnv.env().display().PrimaryMode().height, 1024);

  Toolkit toolkit(testEnv.env(), *host);
  UseFixtureSkin(toolkit, testEnv);
  DemoWindow window(toolkit);
  ASSERT_TRUE(window.Create(nullptr, L"demo", kWsPopup, 0, 0, 100, 100));
  window.CenterWindow();
  window.ShowWindow();
  Rect bounds = window.native()->GetBounds();
  // The window has the 320 by 200 of its layout, not the 100 by 100 passed to Create. Centred on
  // the 1280 by 1024 screen it starts at (1280 - 320) / 2 = 480 and (1024 - 200) / 2 = 412.
  EXPECT_EQ(bounds, (Rect{480, 412, 800, 612}));
  int timeout = host->StartTimer(15000, [&] { toolkit.PostQuitMessage(1); });

  // Once the window is on screen: type into the edit, then click "go".
  window.GetPaintManager().LayoutIfNeeded();
  Point edit = window.FindControl(L"path")->GetPos().Center();
  Point go = window.FindControl(L"go")->GetPos().Center();
  bool xdotool = OnPath("xdotool");
  // The flag lets the body run once, even if the timer fires again while the body itself turns the
  // main context. `mutable` lets the lambda change its own copy of the flag.
  host->StartTimer(500, [&, started = false]() mutable {
    if (started) return;
    started = true;
    // Turns a point in the window into screen coordinates for xdotool. With --sync the click waits
    // until the pointer has arrived.
    auto at = [&](Point p) {
      return std::vector<std::string>{"xdotool",
                                      "mousemove",
                                      "--sync",
                                      std::to_string(bounds.left + p.x),
                                      std::to_string(bounds.top + p.y),
                                      "click",
                                      "1"};
    };
    // ASSERT leaves only this lambda, not the test; the loop then runs until the time-out and
    // returns 1.
    ASSERT_TRUE(xdotool) << "xdotool is installed with xvfb by scripts/setup";
    EXPECT_EQ(RunProgram(at(edit)), 0);
    // Lets the window take the click and focus the edit before the typing is sent.
    for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(RunProgram({"xdotool", "type", "--delay", "20", "Velmora"}), 0);
    for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
    std::string shot = testing_support::BinaryDir() + "/tests/ui/gtk_window.png";
    // Saved before the click on "go", since that click ends the loop.
    EXPECT_TRUE(window.SaveAsPng(shot));
    EXPECT_EQ(RunProgram(at(go)), 0);
  });
  EXPECT_EQ(toolkit.MessageLoop(), 0) << "the click on \"go\" ends the loop, not the time-out";
  // The callback refers to the local toolkit, so the timer is stopped while that still exists.
  host->StopTimer(timeout);

  EXPECT_NE(std::find(window.notes.begin(), window.notes.end(), L"click:go"), window.notes.end());
  EXPECT_EQ(window.Find<Edit>(L"path")->GetText(), L"Velmora");
  std::string shot = testing_support::BinaryDir() + "/tests/ui/gtk_window.png";
  cairo_surface_t* image = cairo_image_surface_create_from_png(shot.c_str());
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(image), 320);
  // The mask drops the alpha byte and leaves only the colour to compare.
  EXPECT_EQ(ui_test::PixelAt(image, 100, 20) & 0xFFFFFFu, 0x28BF74u) << "the title bar's colour";
  cairo_surface_destroy(image);
}

constexpr const char* kReadLayout = R"(<Window size="200,120"><VerticalLayout>
  <HorizontalLayout height="30"><Button name="go" text="Go"/><CheckBox name="check" selected="true"/></HorizontalLayout>
  <Label name="title" height="20" text="Title"/>
  <Progress name="bar" height="6" value="10"/>
  <TabLayout name="tab" height="30"><Button name="page0" text="First"/><Button name="page1" text="Second"/></TabLayout>
</VerticalLayout></Window>)";

// What the accessibles signal, as "name:what".
struct SignalLog {
  // Kept in order of arrival, though Has only asks whether a line occurred at all.
  std::vector<std::string> lines;
  bool Has(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

std::string NameOf(AtkObject* object) {
  // ATK may return null for an object without a name, and a std::string must not be built from
  // null.
  const gchar* name = atk_object_get_name(object);
  return name ? name : "";
}

// Writes the child's signals into `log`, which must outlive the connections. The name is read when
// the signal arrives, so a renamed label is logged under its new name. The + turns each lambda
// into a plain function pointer, which G_CALLBACK can cast.
void Listen(AtkObject* child, SignalLog* log) {
  g_signal_connect(child, "state-change",
                   G_CALLBACK(+[](AtkObject* o, gchar* state, gboolean on, gpointer log) {
                     static_cast<SignalLog*>(log)->lines.push_back(NameOf(o) + ":" + state + "=" +
                                                                   (on ? "1" : "0"));
                   }),
                   log);
  g_signal_connect(
      child, "property-change",
      G_CALLBACK(+[](AtkObject* o, AtkPropertyValues* values, gpointer log) {
        static_cast<SignalLog*>(log)->lines.push_back(NameOf(o) + ":" + values->property_name);
      }),
      log);
}

void RunPending() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// The drawing area's accessible has one child per control the window shows, with
// its role, name and bounds; its click runs from the main loop, after the request,
// and does what a click does; checks, focus, values, names and pages are signalled;
// a child held past its window is defunct.
TEST(GtkHost, AccessibleAreaShowsTheControlsAndSignalsTheirChanges) {
  if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(XvfbStarted());
  testing_support::TestEnv testEnv;
  std::unique_ptr<GtkHost> host = GtkHost::Create(testEnv.env());
  ASSERT_NE(host, nullptr) << "no display";
  Toolkit toolkit(testEnv.env(), *host);
  auto skin = std::make_unique<ui_test::MapSkinStore>();
  // The window asks for "read.xml"; the store's key has the skin folder in front.
  skin->Put("skin/read.xml", kReadLayout);
  toolkit.SetSkinStore(std::move(skin));
  auto window = std::make_unique<ui_test::TestWindow>(toolkit, L"read.xml");
  ASSERT_TRUE(window->Create(nullptr, L"read", kWsPopup | kWsVisible, 0, 0, 200, 120));
  RunPending();
  auto* native = dynamic_cast<GtkNativeWindow*>(window->native());
  ASSERT_NE(native, nullptr);
  // The drawing area is the first child of the container inside the window. The list returned is
  // ours to free, the widgets in it are not.
  GList* inside =
      gtk_container_get_children(GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(native->gtkWindow()))));
  // The extra reference keeps the area's accessible alive past the window, for the check after
  // window.reset().
  AtkObject* area = ATK_OBJECT(g_object_ref(gtk_widget_get_accessible(GTK_WIDGET(inside->data))));
  g_list_free(inside);

  ASSERT_EQ(atk_object_get_n_accessible_children(area), 5);
  // Returns a borrowed pointer, good only while the area keeps that child; the test takes its own
  // reference where it needs one for longer.
  auto child = [&](int i) {
    AtkObject* object = atk_object_ref_accessible_child(area, i);
    g_object_unref(object);  // the area keeps it
    return object;
  };
  // In layout order. A control with text is named by it, one without by its name attribute, as
  // "check" and "bar" are. The layouts themselves do not count, and of the tab's pages only the
  // one shown does.
  const std::pair<AtkRole, std::string> expected[] = {{ATK_ROLE_PUSH_BUTTON, "Go"},
                                                      {ATK_ROLE_CHECK_BOX, "check"},
                                                      {ATK_ROLE_LABEL, "Title"},
                                                      {ATK_ROLE_PROGRESS_BAR, "bar"},
                                                      {ATK_ROLE_PUSH_BUTTON, "First"}};
  SignalLog log;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(atk_object_get_role(child(i)), expected[i].first) << i;
    EXPECT_EQ(NameOf(child(i)), expected[i].second) << i;
    EXPECT_EQ(atk_object_get_parent(child(i)), area);
    EXPECT_EQ(atk_object_get_index_in_parent(child(i)), i);
    Listen(child(i), &log);
  }
  Rect go = window->FindControl(L"go")->GetPos();
  gint x = 0, y = 0, w = 0, h = 0;
  atk_component_get_extents(ATK_COMPONENT(child(0)), &x, &y, &w, &h, ATK_XY_WINDOW);
  // ATK gives a position and a size, so the right and bottom edges are sums.
  EXPECT_EQ((Rect{x, y, x + w, y + h}), go);

  AtkObject* check = child(1);
  ASSERT_EQ(atk_action_get_n_actions(ATK_ACTION(check)), 1);
  EXPECT_STREQ(atk_action_get_name(ATK_ACTION(check), 0), "click");
  // A true result only says that the request was accepted; the click waits for the main loop.
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(check), 0));
  EXPECT_TRUE(window->notes.empty()) << "not while the request is answered";
  RunPending();
  EXPECT_EQ(window->notes, (std::vector<std::wstring>{L"click:check", L"selectchanged:check"}));
  // The layout starts the box selected, so its first click clears it.
  EXPECT_TRUE(log.Has("check:checked=0"));

  window->GetPaintManager().MoveFocus(false);
  // Nothing is pumped between the change and this check: the signal has to come within the call.
  // The same holds for the value and the name below.
  EXPECT_TRUE(log.Has("Go:focused=1"));
  window->Find<Progress>(L"bar")->SetValue(50);
  EXPECT_TRUE(log.Has("bar:accessible-value"));
  gdouble value = 0;
  atk_value_get_value_and_text(ATK_VALUE(child(3)), &value, nullptr);
  EXPECT_EQ(value, 50);
  window->FindControl(L"title")->SetText(L"Renamed");
  EXPECT_TRUE(log.Has("Renamed:accessible-name"));

  std::vector<std::string> pages;
  // Connected without a detail, so removals and additions both arrive here, with the child's index
  // as the first argument.
  g_signal_connect(
      area, "children-changed", G_CALLBACK(+[](AtkObject*, guint index, gpointer, gpointer pages) {
        static_cast<std::vector<std::string>*>(pages)->push_back(std::to_string(index));
      }),
      &pages);
  window->Find<TabLayout>(L"tab")->SelectItem(1);
  // Selecting the page is followed by a layout before the children are compared: index 4 goes out
  // with the first page and comes back with the second.
  window->GetPaintManager().LayoutIfNeeded();
  EXPECT_EQ(pages, (std::vector<std::string>{"4", "4"}))
      << "the first page's button out, the next in";
  EXPECT_EQ(NameOf(child(4)), "Second");

  // An own reference, because the borrowed pointer would not outlast the window.
  AtkObject* held = ATK_OBJECT(g_object_ref(child(0)));
  window.reset();
  AtkStateSet* states = atk_object_ref_state_set(held);
  EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_DEFUNCT));
  // The area itself is still alive through the reference taken at the start, but has nothing left
  // to show.
  EXPECT_EQ(atk_object_get_n_accessible_children(area), 0);
  g_object_unref(states);
  g_object_unref(held);
  g_object_unref(area);
}

TEST(GtkHost, OwnedWindowIsADialogCentredWhereItsOwnerWasMoved) {
  if (!OnPath("Xvfb") || !OnPath("xprop") || !OnPath("xdotool")) {
    GTEST_SKIP() << "Xvfb, xprop and xdotool are installed by scripts/setup";
  }
  ASSERT_TRUE(XvfbStarted());
  testing_support::TestEnv testEnv;
  std::unique_ptr<GtkHost> host = GtkHost::Create(testEnv.env());
  ASSERT_NE(host, nullptr) << "no display";
  Toolkit toolkit(testEnv.env(), *host);
  UseFixtureSkin(toolkit, testEnv);
  DemoWindow owner(toolkit);
  ASSERT_TRUE(owner.Create(nullptr, L"owner", kWsPopup, 0, 0, 100, 100));
  owner.CenterWindow();
  owner.ShowWindow();
  PumpEvents();
  // The user drags the window elsewhere (the window manager moves it).
  GdkWindow* ownerGdk =
      gtk_widget_get_window(GTK_WIDGET(static_cast<GtkNativeWindow*>(owner.native())->gtkWindow()));
  // Moves the window through the X server, without the toolkit's knowledge, as a user's drag
  // would.
  ASSERT_EQ(RunProgram({"xdotool", "windowmove", "--sync",
                        std::to_string(gdk_x11_window_get_xid(ownerGdk)), "60", "90"}),
            0);
  PumpEvents();
  // The new corner plus the unchanged size: 60 + 320 = 380 and 90 + 200 = 290. Reached only after
  // the pumping above has delivered the move to GTK.
  ASSERT_EQ(owner.native()->GetBounds(), (Rect{60, 90, 380, 290}));

  DemoWindow box(toolkit);
  // Passing the owner is what makes this window a dialog; the owner itself was created with null.
  ASSERT_TRUE(box.Create(&owner, L"MSGUIDemo", kWsPopup, 0, 0, 100, 100));
  box.CenterWindow();
  box.ShowWindow();
  PumpEvents();
  // Two windows of equal size share their bounds when one is centred over the other. A box centred
  // on the screen, or on the owner's first place, would start at 480, 412.
  EXPECT_EQ(box.native()->GetBounds(), owner.native()->GetBounds())
      << "same size, centred over the owner where it is now";
  std::string properties =
      XProperties(box.native(), "WM_NAME WM_TRANSIENT_FOR _NET_WM_STATE _NET_WM_WINDOW_TYPE");
  char ownerId[32];
  // Formatted as xprop prints a window id, in hexadecimal with 0x, so it can be found in the text.
  snprintf(ownerId, sizeof ownerId, "0x%lx", gdk_x11_window_get_xid(ownerGdk));
  EXPECT_NE(properties.find(std::string("WM_TRANSIENT_FOR(WINDOW): window id # ") + ownerId),
            std::string::npos)
      << properties;
  EXPECT_NE(properties.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << properties;
  EXPECT_NE(properties.find("_NET_WM_STATE_SKIP_PAGER"), std::string::npos) << properties;
  EXPECT_NE(properties.find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos) << properties;
  EXPECT_NE(properties.find("\"MSGUIDemo\""), std::string::npos) << "caption unchanged";
  std::string ownerProperties = XProperties(owner.native(), "WM_TRANSIENT_FOR _NET_WM_STATE");
  // The owner keeps its own taskbar entry; only the dialog gives it up.
  EXPECT_EQ(ownerProperties.find("SKIP_TASKBAR"), std::string::npos) << ownerProperties;
}

// The native field laid over an edit refuses an insert (typing, a paste) that
// would pass the edit's limit whole, counting characters, not bytes.
TEST(GtkHost, TextFieldRefusesAnInsertPastTheLimitWhole) {
  if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(XvfbStarted());
  testing_support::TestEnv testEnv;
  std::unique_ptr<GtkHost> host = GtkHost::Create(testEnv.env());
  ASSERT_NE(host, nullptr) << "no display";
  Toolkit toolkit(testEnv.env(), *host);
  UseFixtureSkin(toolkit, testEnv);
  DemoWindow window(toolkit);
  ASSERT_TRUE(window.Create(nullptr, L"demo", kWsPopup, 0, 0, 100, 100));
  window.ShowWindow();
  PumpEvents();
  auto* edit = window.Find<Edit>(L"path");
  // With this limit, characters and bytes give different answers: "ab" and 298 accents are 300
  // characters but 598 bytes.
  edit->SetMaxChar(300);
  edit->SetText(L"ab");
  edit->SetFocus();
  ASSERT_TRUE(edit->IsNativeFieldShown());
  // Focusing the edit puts the native entry over it and gives that the window's focus, so the
  // entry can be fetched from there.
  GtkWidget* entry =
      gtk_window_get_focus(GTK_WINDOW(static_cast<GtkNativeWindow*>(window.native())->gtkWindow()));
  ASSERT_TRUE(entry && GTK_IS_ENTRY(entry));
  std::string accent = "\xC3\xA9";  // one character, two bytes
  auto times = [](const std::string& piece, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += piece;
    return text;
  };
  // The cases build on each other without a reset: 2 + 299 = 301 is refused and leaves "ab", 2 +
  // 298 = 300 is taken, and then a single "x" makes 301 and is refused.
  struct {
    std::string insert;
    std::wstring text;
  } cases[] = {
      {times(accent, 299), L"ab"},
      {times(accent, 298), L"ab" + std::wstring(298, L'\u00E9')},
      {"x", L"ab" + std::wstring(298, L'\u00E9')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    gint at = gtk_editable_get_position(GTK_EDITABLE(entry));
    // The call GTK's own typing and pasting also end in. The -1 means the text runs to its
    // terminating null, and `at` is moved behind what was inserted.
    gtk_editable_insert_text(GTK_EDITABLE(entry), c.insert.c_str(), -1, &at);
    PumpEvents();
    EXPECT_EQ(edit->GetText(), c.text);
    // The native entry must agree with the edit, so a refused insert may not stay visible in the
    // field. Both lengths count characters.
    EXPECT_EQ(static_cast<size_t>(gtk_entry_get_text_length(GTK_ENTRY(entry))), c.text.size());
  }
}

}  // namespace
}  // namespace ui
