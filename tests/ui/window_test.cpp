// Windows on the headless host: modal loops, Close, timers on the clock, posted
// messages and calls from other threads, the system commands and the quit message.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "ui/label.h"
#include "ui/progress.h"
#include "ui/window_driver.h"
#include "ui_test_support.h"

namespace ui {
namespace {

using ui_test::TestWindow;
using ui_test::UiTest;

constexpr const char* kMain = R"(<Window size="300,200"><VerticalLayout>
  <Label name="status" height="20"/><Progress name="bar" height="10"/>
  <Button name="ok" height="30"/></VerticalLayout></Window>)";
constexpr const char* kBox = R"(<Window size="200,100"><VerticalLayout>
  <Button name="btn_yes" height="30"/><Button name="btn_no" height="30"/></VerticalLayout></Window>)";

// Closes with 1 on "btn_yes" and 2 on "btn_no", like a message box.
class BoxWindow : public TestWindow {
 public:
  using TestWindow::TestWindow;
  void OnClick(Notification& msg) override {
    if (msg.sender->GetName() == L"btn_yes") Close(1);
    if (msg.sender->GetName() == L"btn_no") Close(2);
  }
};

class Windows : public testing::Test {
 protected:
  Windows() {
    ui.skin().Put("skin/box.xml", kBox);
    main = ui.Open("main.xml", kMain);
  }
  std::unique_ptr<BoxWindow> NewBox() {
    auto box = std::make_unique<BoxWindow>(ui.toolkit(), L"box.xml");
    // Created without kWsVisible, so the box stays hidden until it is shown modally. The 10 x 10
    // given here gives way to the layout's size, 200 wide in the first test.
    box->Create(main.get(), L"box", kWsPopup, 0, 0, 10, 10);
    return box;
  }
  // Declared before main, so main is destroyed first, while the toolkit it refers to still exists.
  UiTest ui;
  std::unique_ptr<TestWindow> main;
};

TEST_F(Windows, ModalLoopReturnsTheFirstClose) {
  auto box = NewBox();
  EXPECT_EQ(box->native()->GetBounds().width(), 200);
  bool ownerDisabled = false;
  // ShowModal blocks, so the click has to be queued beforehand; the step then runs inside the
  // modal loop, where the owner's disabled state can be seen.
  ui.host().AddIdleStep([&] {
    ownerDisabled = !main->native()->IsEnabled();
    EXPECT_TRUE(WindowDriver(*box).Click(L"btn_no"));
    box->Close(7);  // a later close does not change the result
  });
  EXPECT_EQ(box->ShowModal(), 2);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(main->native()->IsEnabled());
  EXPECT_FALSE(box->IsWindow());
  ui.host().RunUntilIdle();
  // Checked after the queue has drained: two Close calls still give a single final message.
  EXPECT_EQ(box->finalMessages, 1);
}

TEST_F(Windows, WindowMayDeleteItselfInItsFinalMessage) {
  struct SelfDeleting : BoxWindow {
    using BoxWindow::BoxWindow;
    // Points to a flag outside the window, since nothing inside it can be read after the delete.
    std::atomic<bool>* gone = nullptr;
    void OnFinalMessage() override {
      *gone = true;
      delete this;
    }
  };
  std::atomic<bool> gone{false};
  // Held by a plain pointer because the window frees itself; a unique_ptr would delete it a second
  // time. Nothing may touch box after ShowModal.
  auto* box = new SelfDeleting(ui.toolkit(), L"box.xml");
  box->gone = &gone;
  box->Create(main.get(), L"box", kWsPopup, 0, 0, 10, 10);
  ui.host().AddIdleStep([&] { WindowDriver(*box).Click(L"btn_yes"); });
  EXPECT_EQ(box->ShowModal(), 1);
  ui.host().RunUntilIdle();
  EXPECT_TRUE(gone);
}

TEST_F(Windows, NestedModalsAndQuitEndEveryLoop) {
  auto outer = NewBox();
  auto inner = NewBox();
  int innerResult = -1;
  // The first step opens inner from within outer's loop and stays there, so the second step runs
  // in inner's loop. One quit must then unwind both: each ShowModal gives 0, while the code 3 is
  // left for MessageLoop. The initial -1 shows that innerResult was really assigned.
  ui.host().AddIdleStep([&] { innerResult = inner->ShowModal(); });
  ui.host().AddIdleStep([&] { ui.toolkit().PostQuitMessage(3); });
  EXPECT_EQ(outer->ShowModal(), 0);
  EXPECT_EQ(innerResult, 0);
  EXPECT_TRUE(ui.toolkit().QuitRequested());
  EXPECT_EQ(ui.toolkit().MessageLoop(), 3) << "a loop started after the quit returns at once";
}

TEST_F(Windows, SystemCommands) {
  main->SendMessage(kWmSysCommand, kScMinimize);
  EXPECT_TRUE(main->native()->IsMinimized());
  main->SendMessage(kWmSysCommand, kScRestore);
  EXPECT_FALSE(main->native()->IsMinimized());
  main->OnSystemClose();
  ui.host().RunUntilIdle();
  EXPECT_FALSE(main->IsWindow());
}

TEST_F(Windows, TimersFollowTheClock) {
  main->SetTimer(2000, 7000);
  main->SetTimer(1000, 1000);
  ui.clock().Advance(6999);
  ui.host().RunUntilIdle();
  auto timers = [&](int64_t id) {
    return std::count(main->messages.begin(), main->messages.end(),
                      std::make_tuple(kWmTimer, id, int64_t{0}));
  };
  // Six periods of 1000 ms have passed by 6999, yet only one firing is delivered.
  EXPECT_EQ(timers(1000), 1) << "one firing however late";
  EXPECT_EQ(timers(2000), 0);
  ui.clock().Advance(1);
  ui.host().RunUntilIdle();
  EXPECT_EQ(timers(2000), 1);
  // Restarted at 7000 ms, the timer is next due at 14000, so the run at 13000 must not fire it.
  main->SetTimer(2000, 7000);  // restarts
  ui.clock().Advance(6000);
  ui.host().RunUntilIdle();
  EXPECT_EQ(timers(2000), 1);
  // Killed at 13000 ms, before it was due, so the jump to 23000 adds nothing.
  main->KillTimer(2000);
  ui.clock().Advance(10000);
  ui.host().RunUntilIdle();
  EXPECT_EQ(timers(2000), 1);
  // The three firings belong to the runs at 6999, 13000 and 23000 ms. At 7000 only 1 ms had passed
  // since the last one, so the period counts from the firing, not from multiples of 1000.
  EXPECT_EQ(timers(1000), 3);
}

TEST_F(Windows, MessagesPostedFromThreadsArriveInOrder) {
  constexpr int kPerThread = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&, t] {
      // The message number and lParam name the thread and wParam numbers its posts, so the order
      // can be checked for each thread apart.
      for (int i = 0; i < kPerThread; ++i) main->PostMessage(kWmUser + 1 + t, i, t);
    });
  }
  for (auto& thread : threads) thread.join();
  ui.host().RunUntilIdle();
  ASSERT_EQ(main->messages.size(), 3u * kPerThread);
  // Holds the next wParam expected from each thread; how the threads interleave is left open.
  std::vector<int64_t> next(3, 0);
  for (const auto& [msg, wParam, lParam] : main->messages) {
    EXPECT_EQ(msg, kWmUser + 1 + lParam);
    EXPECT_EQ(wParam, next[lParam]++) << "thread " << lParam;
  }
}

TEST_F(Windows, ControlCallsFromAWorkerAreAppliedOnTheMainThreadInOrder) {
  auto* status = main->Find<Label>(L"status");
  auto* bar = main->Find<Progress>(L"bar");
  std::thread worker([&] {
    for (int i = 1; i <= 50; ++i) {
      bar->SetValue(i);
      status->SetText(L"step " + std::to_wstring(i));
    }
    status->SetVisible(false);
    main->PostMessage(kWmUser + 2);
  });
  // The main thread runs no loop while it waits here, so the worker's control calls must queue and
  // return; if they waited for the main thread, this join would never end.
  worker.join();
  EXPECT_EQ(bar->GetValue(), 0) << "nothing is applied off the main thread";
  EXPECT_TRUE(status->IsVisible());
  ui.host().RunUntilIdle();
  EXPECT_EQ(bar->GetValue(), 50);
  EXPECT_EQ(status->GetText(), L"step 50");
  EXPECT_FALSE(status->IsVisible());
  // Only the posted message is recorded; the queued control calls do not show up as messages.
  ASSERT_EQ(main->messages.size(), 1u);
}

TEST_F(Windows, WorkerWaitsForAModalAnsweredOnTheMainThread) {
  std::atomic<int> answer{-1};
  std::atomic<BoxWindow*> box{nullptr};
  std::thread worker([&] {
    auto* made = new BoxWindow(ui.toolkit(), L"box.xml");
    made->Create(main.get(), L"box", kWsPopup, 0, 0, 10, 10);
    // Published only after Create has returned, so the main thread never sees a half-made window.
    box = made;
    answer = made->ShowModal();
    // Posted after the answer is stored; this is what ends the main thread's loop below.
    ui.toolkit().PostQuitMessage();
  });
  // The box runs in the main thread's loop; the user answers it there.
  bool clicked = false;
  // A std::function, because the step has to queue itself again by name until the box is shown.
  std::function<void()> clickWhenShown = [&] {
    BoxWindow* shown = box;
    if (shown && shown->IsWindow() && shown->native()->IsShown()) {
      clicked = WindowDriver(*shown).Click(L"btn_yes");
      return;
    }
    ui.host().AddIdleStep(clickWhenShown);
  };
  ui.host().AddIdleStep(clickWhenShown);
  // The loop must run before the join: the worker is blocked in ShowModal until the click is
  // handled on this thread.
  ui.toolkit().MessageLoop();
  worker.join();
  EXPECT_TRUE(clicked);
  EXPECT_EQ(answer, 1);
  // Deleted only after the join, as the worker uses the window until ShowModal returns.
  delete box.load();
}

TEST_F(Windows, ResizeCentreAndPng) {
  main->ResizeClient(250, 120);
  Rect before = main->native()->GetBounds();
  EXPECT_EQ(before, (Rect{0, 0, 250, 120}));
  EXPECT_EQ(main->GetPaintManager().GetClientSize(), (Size{250, 120}));
  main->CenterWindow();
  // Left is (1920 - 250) / 2 = 835 and top is (1080 - 120) / 2 = 480; adding the size gives 1085
  // and 600.
  EXPECT_EQ(main->native()->GetBounds(), (Rect{835, 480, 1085, 600}));  // 1920x1080 headless
  testing_support::TempDir dir;
  std::string png = dir.path() + "/main.png";
  ASSERT_TRUE(main->SaveAsPng(png));
  cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
  EXPECT_EQ(cairo_image_surface_get_width(image), 250);
  cairo_surface_destroy(image);
}

}  // namespace
}  // namespace ui
