// The slide show of the running page: the transition table and its frames, the
// composed strip, the dots and the slide timer, and skins with unusual numbers of
// slides. The window runs on the headless host with a manual clock.
#include "Common/slide_show.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>

#include "Common/window_messages.h"
#include "platform/zip_archive.h"
#include "ui/option.h"
#include "ui/skin_store.h"
#include "ui/window_driver.h"
#include "window_fixture.h"

namespace window_test {
namespace {

// The pixel offsets below are multiples of this width. At 650 it divides evenly by the 25 frames
// of a change, so a move of one slide takes steps of exactly 26 pixels.
constexpr int w = slides::kSlideWidth;

// A key is the slide left times ten plus the slide entered, and the span gives the x in the strip
// where the change begins and ends. Key 31 of 3 slides runs forward from 2w to 3w, the copy of
// slide 1, while with 5 slides it runs back from 2w to 0. Key 14 of 4 slides starts on the copy at
// 4w and steps back to slide 4.
TEST(SlideTransitions, EveryKeyStartsAndEndsWhereTheTableSays) {
  struct Case {
    int key;
    int count;
    int start;
    int end;
  } cases[] = {
      {12, 3, 0, w},         {13, 3, 0, 2 * w},     {14, 4, 4 * w, 3 * w}, {14, 5, 0, 3 * w},
      {15, 5, 5 * w, 4 * w}, {15, 4, 0, 4 * w},     {21, 2, w, 2 * w},     {21, 3, w, 0},
      {23, 3, w, 2 * w},     {24, 5, w, 3 * w},     {25, 5, w, 4 * w},     {31, 3, 2 * w, 3 * w},
      {31, 5, 2 * w, 0},     {32, 3, 2 * w, w},     {34, 5, 2 * w, 3 * w}, {35, 5, 2 * w, 4 * w},
      {41, 4, 3 * w, 4 * w}, {41, 5, 3 * w, 0},     {42, 5, 3 * w, w},     {43, 5, 3 * w, 2 * w},
      {45, 5, 3 * w, 4 * w}, {51, 5, 4 * w, 5 * w}, {51, 4, 4 * w, 0},     {52, 5, 4 * w, w},
      {53, 5, 4 * w, 2 * w}, {54, 5, 4 * w, 3 * w},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << ", " << c.count << " slides");
    std::optional<slides::Span> span = slides::TransitionSpan(c.key, c.count);
    ASSERT_TRUE(span.has_value());
    EXPECT_EQ(*span, (slides::Span{c.start, c.end}));
    // Equal steps of a 25th of the way, the last one landing on the end.
    int stride = (c.end - c.start) / slides::kFrameCount;
    for (int step = 1; step <= slides::kFrameCount; ++step) {
      ASSERT_EQ(slides::FrameX(*span, step), c.start + stride * step) << "step " << step;
    }
    EXPECT_EQ(slides::FrameX(*span, slides::kFrameCount), c.end);
  }
  // A change needs two different slides numbered 1 to 5, so equal digits, a 0 and a 6 have no
  // span.
  for (int key : {11, 22, 33, 44, 55, 16, 61, 26, 10, 0, 66}) {
    EXPECT_FALSE(slides::TransitionSpan(key, 5).has_value()) << "key " << key;
  }
}

// The copy of slide 1 sits right after the last slide for 2 to 5 slides, and counts of 0, 1 and 6
// give 3w. A caption breaks at its first {n} only, in lower case. NextDotIndex takes the current
// dot counted from 1 and returns the next counted from 0, so 3 of 3 wraps to 0.
TEST(SlideTransitions, NamesCopiesCaptionsAndDots) {
  EXPECT_EQ(ui::ImageDescriptor::Parse(platform::ToUtf8(slides::FrameImage(1300))).source,
            (ui::Rect{1300, 0, 1950, 300}));
  struct {
    int count;
    int x;
  } copies[] = {{0, 3 * w}, {1, 3 * w}, {2, 2 * w}, {3, 3 * w}, {5, 5 * w}, {6, 3 * w}};
  for (const auto& c : copies) EXPECT_EQ(slides::CopyX(c.count), c.x) << c.count << " slides";
  EXPECT_EQ(slides::CaptionLines(L"one{n}two{n}three"), L"one\ntwo{n}three");
  EXPECT_EQ(slides::CaptionLines(L"{n}"), L"\n");
  EXPECT_EQ(slides::CaptionLines(L"plain {N}"), L"plain {N}");
  EXPECT_EQ(slides::NextDotIndex(1, 3), 1u);
  EXPECT_EQ(slides::NextDotIndex(3, 3), 0u);
  EXPECT_EQ(slides::NextDotIndex(3, 5), 3u);
  EXPECT_EQ(slides::NextDotIndex(1, 1), 0u);
}

// The product skin with the slide images above `slides` hidden.
class FewerSlides : public ui::SkinStore {
 public:
  // Takes ownership of the inner store, which answers for each name that is not hidden.
  FewerSlides(std::unique_ptr<ui::SkinStore> inner, int slides)
      : inner_(std::move(inner)), slides_(slides) {}
  bool Read(const std::string& name, std::string* content) const override {
    return !Hidden(name) && inner_->Read(name, content);
  }
  // Has applies the same test as Read, so a hidden slide is neither listed as present nor
  // readable.
  bool Has(const std::string& name) const override { return !Hidden(name) && inner_->Has(name); }

 private:
  bool Hidden(const std::string& name) const {
    std::string normal = platform::ZipArchive::NormaliseName(name);
    size_t at = normal.find("anima/");
    // The 6 skips "anima/", and atoi reads the digits up to the first other character. With
    // slides_ at 3, "anima/4.png" gives 4 and is hidden, while a name without a leading number
    // gives 0 and stays visible.
    return at != std::string::npos && std::atoi(normal.c_str() + at + 6) > slides_;
  }
  std::unique_ptr<ui::SkinStore> inner_;
  int slides_;
};

// The grey runs from 0 to 1. The surface is opaque and one slide in size, so it can stand as a
// slide image and also serve as the expected pixels in SameSlide.
ui::Surface SolidSlide(double grey) {
  ui::Surface s = ui::AdoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, 300));
  cairo_t* cr = cairo_create(s.get());
  cairo_set_source_rgb(cr, grey, grey, grey);
  cairo_paint(cr);
  cairo_destroy(cr);
  return s;
}

// True when the 650×300 region of `a` at `ax` has the pixels of `b`'s at `bx`.
bool SameSlide(const ui::Surface& a, int ax, const ui::Surface& b, int bx) {
  // Cairo may hold back drawing, so a surface has to be flushed before its bytes are read
  // directly.
  cairo_surface_flush(a.get());
  cairo_surface_flush(b.get());
  for (int y = 0; y < 300; ++y) {
    // Rows are found by the stride in bytes, which differs between a wide strip and a single
    // slide. An ARGB32 pixel takes 4 bytes, hence ax * 4. Both regions must lie inside their
    // surfaces, since nothing here checks the bounds.
    const unsigned char* rowA = cairo_image_surface_get_data(a.get()) +
                                y * cairo_image_surface_get_stride(a.get()) + ax * 4;
    const unsigned char* rowB = cairo_image_surface_get_data(b.get()) +
                                y * cairo_image_surface_get_stride(b.get()) + bx * 4;
    if (std::memcmp(rowA, rowB, w * 4) != 0) return false;
  }
  return true;
}

// What Shown() gives for frame `step` of the change `key` among `count` slides.
std::string At(int key, int step, int count = 3) {
  // The key must have a span for this count, because the optional is dereferenced unchecked.
  // At(12, 13) is 13 steps of 26 pixels, so "x=338", in the form Shown() returns.
  return "x=" + std::to_string(slides::FrameX(*slides::TransitionSpan(key, count), step));
}

class SlideShowWindow : public WindowFixture {
 protected:
  // Opens the window with `slides` slide images (extra ones are grey fills) and
  // starts the installation.
  std::unique_ptr<OwnedMainWnd> OpenRunning(
      int slides = 3, const std::function<void(OwnedMainWnd&)>& beforeInstall = nullptr) {
    std::span<const unsigned char> archive =
        env().resources().Find(platform::kSkinResourceType, platform::kSkinResourceId);
    // The store is replaced before the window opens, so the window is built from the skin with the
    // reduced set of slides.
    toolkit_->SetSkinStore(
        std::make_unique<FewerSlides>(ui::SkinStore::FromArchive(archive), slides));
    // Slides from 4 up are registered straight in the image cache under their skin names. Slide 4
    // gets grey 0.4 and slide 5 gets 0.5, values the caption test compares against.
    for (int n = 4; n <= slides; ++n) {
      toolkit_->images().Register("skin\\anima\\" + std::to_string(n) + ".png",
                                  SolidSlide(0.1 * n));
    }
    MainWindowServices services = Services();
    // An empty worker keeps a real installation from running, so the page stays in its running
    // state while the clock is moved by hand.
    services.startInstallWorker = [](InstallUIMainWnd&) {};
    auto window = Open(std::move(services));
    // The hook runs after the window exists but before the click, so settings it changes are in
    // place when the installation starts.
    if (beforeInstall) beforeInstall(*window);
    window->FindControl(L"install_file_path_edit")->SetText(Path("apps"));
    // ASSERT macros return void and cannot be used in a function that returns the window, so a
    // failed click is only recorded and the test goes on.
    EXPECT_TRUE(ui::WindowDriver(*window).Click(L"install_btn"));
    host().RunUntilIdle();
    return window;
  }
  ui::Surface Image(const std::string& name) { return toolkit_->images().Registered(name); }
  // A slide image as the skin has it, before its caption.
  ui::Surface SkinSlide(InstallUIMainWnd& window, int n) {
    ui::PaintManager& pm = window.GetPaintManager();
    return toolkit_->images().Get(pm.skin(), pm.skinFolder(),
                                  "skin\\anima\\" + std::to_string(n) + ".png");
  }
  // Images of an earlier window would be reused under their names.
  void ForgetSlideImages() {
    for (const char* name : {"Merge", "FirstFrame"}) toolkit_->images().Remove(name);
  }
  // The image of the slide area: a file name, or "x=" and the x of the strip's
  // region shown.
  static std::string Shown(InstallUIMainWnd& window) {
    const ui::ImageDescriptor& image = window.FindControl(L"image_play")->GetBkImage();
    // Before the first change the control shows a plain file name, which is returned as it is.
    // Only a strip image with a source region is turned into an x.
    if (image.file != "Merge" || !image.source) return image.file;
    EXPECT_EQ(image.source->width(), w);
    EXPECT_EQ(image.source->height(), 300);
    return "x=" + std::to_string(image.source->left);
  }
  // Time moves in steps of 10 ms with the loop drained after each, so a timer set while another is
  // handled is served near its due time. A remainder below 10 ms is dropped.
  void Wait(uint32_t ms) {
    for (uint32_t i = 0; i < ms / 10; ++i) {
      clock_->Advance(10);
      host().RunUntilIdle();
    }
  }
  // Lets the slide timer fire and the change run to its end.
  void NextChange() { Wait(7000 + 25 * slides::kFrameIntervalMs); }
  // True when the window paints the upper 200 rows of its slide area (above the
  // dots) as those of `image` at `x`.
  bool Paints(InstallUIMainWnd& window, const ui::Surface& image, int x) {
    cairo_surface_t* shot = window.GetPaintManager().Render();
    if (!shot) return false;
    ui::Rect area = window.FindControl(L"image_play")->GetPos();
    cairo_surface_flush(shot);
    cairo_surface_flush(image.get());
    bool same = true;
    for (int y = 0; y < 200 && same; ++y) {
      // The slide area starts inside the window, so its top and left are added on the painted side
      // only. A mismatch ends the loop rather than the method, so the rendered surface is still
      // destroyed below.
      const unsigned char* painted = cairo_image_surface_get_data(shot) +
                                     (area.top + y) * cairo_image_surface_get_stride(shot) +
                                     area.left * 4;
      const unsigned char* wanted = cairo_image_surface_get_data(image.get()) +
                                    y * cairo_image_surface_get_stride(image.get()) + x * 4;
      same = std::memcmp(painted, wanted, w * 4) == 0;
    }
    cairo_surface_destroy(shot);
    return same;
  }
  // Dots are numbered from 1, and the control must exist and be an Option, as the cast result is
  // used directly.
  bool DotSelected(InstallUIMainWnd& window, int n) {
    return dynamic_cast<ui::Option*>(window.FindControl(L"image_play_option" + std::to_wstring(n)))
        ->IsSelected();
  }
};

TEST_F(SlideShowWindow, ThreeSlidesCycleAndTheLastSlidesForwardIntoTheCopy) {
  auto window = OpenRunning();
  ui::Surface strip = Image("Merge");
  ui::Surface first = Image("FirstFrame");
  ASSERT_TRUE(strip && first);
  // Three slides and the copy of slide 1 make four widths, 2600 pixels.
  EXPECT_EQ(cairo_image_surface_get_width(strip.get()), 4 * w);
  EXPECT_TRUE(SameSlide(strip, 0, first, 0));
  EXPECT_TRUE(SameSlide(strip, 3 * w, first, 0)) << "the copy of slide 1 after slide 3";
  EXPECT_EQ(Shown(*window), "FirstFrame");
  EXPECT_TRUE(DotSelected(*window, 1));

  Wait(7000);
  EXPECT_EQ(Shown(*window), At(12, 1)) << "the first frame at once";
  Wait(50);
  EXPECT_EQ(Shown(*window), At(12, 2)) << "the next one 50 ms later";
  // Eleven more intervals take the change from frame 2 to frame 13, at x 338.
  Wait(11 * 50);
  EXPECT_EQ(Shown(*window), At(12, 13));
  EXPECT_TRUE(Paints(*window, strip, 13 * w / 25)) << "a frame drawn from the strip";
  Wait(12 * 50);
  EXPECT_EQ(Shown(*window), At(12, 25));
  EXPECT_TRUE(DotSelected(*window, 2));

  NextChange();
  EXPECT_EQ(Shown(*window), At(23, 25));
  NextChange();
  EXPECT_EQ(Shown(*window), At(31, 25));
  EXPECT_TRUE(DotSelected(*window, 1));
  // The strip now stands at 3w, yet the picture equals slide 1. That lets the next change begin at
  // x 0 without a visible jump.
  EXPECT_TRUE(Paints(*window, first, 0)) << "ends on the copy of slide 1";
  NextChange();
  EXPECT_EQ(Shown(*window), At(12, 25)) << "the cycle starts again";
}

TEST_F(SlideShowWindow, DotsJumpAndTheCurrentDotChangesNothing) {
  auto window = OpenRunning();
  ui::WindowDriver driver(*window);
  Wait(3000);
  ASSERT_TRUE(driver.Click(L"image_play_option1"));
  host().RunUntilIdle();
  EXPECT_EQ(Shown(*window), "FirstFrame");
  // 3000 ms passed before the click, so 4000 more complete the original 7000. A restarted timer
  // would still have 3000 ms to go.
  Wait(4000);
  EXPECT_EQ(Shown(*window), At(12, 1)) << "the slide timer was not restarted";

  Wait(25 * 50);
  ASSERT_TRUE(driver.Click(L"image_play_option3"));
  host().RunUntilIdle();
  EXPECT_EQ(Shown(*window), At(23, 1));
  Wait(25 * 50);
  EXPECT_EQ(Shown(*window), At(23, 25));
  // This stops 10 ms short of 7000 ms after the click. Counted from the firing before it, 1250 ms
  // earlier, the timer would already have been due within this wait.
  Wait(7000 - 25 * 50 - 10);
  EXPECT_EQ(Shown(*window), At(23, 25)) << "the click restarted the slide timer";
  Wait(20);
  EXPECT_EQ(Shown(*window), At(31, 1));
}

TEST_F(SlideShowWindow, AClickDuringAChangeStartsFromItsTarget) {
  auto window = OpenRunning();
  // The first frame shows at 7000 ms and five more intervals bring frame 6, at x 156.
  Wait(7000 + 5 * 50);
  ASSERT_EQ(Shown(*window), At(12, 6));
  ASSERT_TRUE(ui::WindowDriver(*window).Click(L"image_play_option1"));
  host().RunUntilIdle();
  // Slide 2 counts as current once its change has begun, so dot 1 gives key 21 rather than
  // nothing. The picture goes from x 156 to 624, the first step back from 650.
  EXPECT_EQ(Shown(*window), At(21, 1));
  Wait(25 * 50);
  EXPECT_EQ(Shown(*window), At(21, 25));
}

TEST_F(SlideShowWindow, AtScaleTwoTheStripIsComposedFromTheDoubleSlides) {
  host().SetScale(2);
  auto window = OpenRunning();
  ui::Surface strip = Image("Merge");
  ASSERT_TRUE(strip);
  // ImageSize gives logical units and stays at 2600 by 300, while the surface holds twice as many
  // pixels each way.
  EXPECT_EQ(ui::ImageSize(strip.get()), (ui::Size{4 * w, 300}));
  ASSERT_EQ(cairo_image_surface_get_width(strip.get()), 8 * w);
  ui::PaintManager& pm = window->GetPaintManager();
  ui::Surface slide2 =
      toolkit_->images().Get(pm.skin(), pm.skinFolder(), "skin\\anima\\2.png", std::nullopt, 2);
  ASSERT_EQ(cairo_image_surface_get_width(slide2.get()), 2 * w) << "the skin's 2x slide";
  // Below the caption, slide 2 in the strip is the 2x slide pixel for pixel.
  cairo_surface_flush(strip.get());
  cairo_surface_flush(slide2.get());
  // Device rows 400 to 599 are logical rows 200 to 299. Slide 2 starts at device column 1300, so
  // the byte offset is 2 * w * 4, and one row of it is equally long.
  for (int y = 400; y < 600; ++y) {
    const unsigned char* inStrip = cairo_image_surface_get_data(strip.get()) +
                                   y * cairo_image_surface_get_stride(strip.get()) + 2 * w * 4;
    const unsigned char* own = cairo_image_surface_get_data(slide2.get()) +
                               y * cairo_image_surface_get_stride(slide2.get());
    ASSERT_EQ(std::memcmp(inStrip, own, 2 * w * 4), 0) << "device row " << y;
  }
}

TEST_F(SlideShowWindow, CaptionsOfTheLanguageOnTheirSlidesOnly) {
  auto window = OpenRunning(5);
  ui::Surface strip = Image("Merge");
  ASSERT_TRUE(strip);
  EXPECT_EQ(cairo_image_surface_get_width(strip.get()), 6 * w);
  // With five slides the copy of slide 1 moves to 5w, and it carries the caption just as the first
  // frame does.
  EXPECT_TRUE(SameSlide(strip, 5 * w, Image("FirstFrame"), 0));
  // The English file has three captions and two empty ones: slides 4 and 5 stay bare.
  EXPECT_TRUE(SameSlide(strip, 3 * w, SolidSlide(0.4), 0));
  EXPECT_TRUE(SameSlide(strip, 4 * w, SolidSlide(0.5), 0));
  EXPECT_FALSE(SameSlide(strip, 0, SkinSlide(*window, 1), 0)) << "slide 1 has its caption";
}

TEST_F(SlideShowWindow, CaptionsAreGreyExceptForSoftwareIdTen) {
  for (int id : {159, 10}) {
    SCOPED_TRACE(testing::Message() << "software id " << id);
    ForgetSlideImages();
    auto window = OpenRunning(3, [id](OwnedMainWnd& w) {
      // Here w is the window and hides the slide width of the same name. The lock covers the
      // assignment and is released when the hook returns.
      platform::RecursiveMutexLock lock(&w.configure().mutex);
      w.configure().Software_id = id;
    });
    ui::Surface strip = Image("Merge");
    ASSERT_TRUE(strip);
    cairo_surface_flush(strip.get());
    int grey = 0;
    for (int y = 40; y < 140; ++y) {
      const uint32_t* row =
          reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(strip.get()) +
                                            y * cairo_image_surface_get_stride(strip.get()));
      // Only pixels of exactly this opaque grey count. Smoothed edges of the letters are blends
      // with the slide behind them, so the check asks for more than 50 matches instead of a full
      // count.
      for (int x = 30; x < w - 30; ++x) grey += row[x] == 0xFF4A4A4Au;
    }
    if (id == 10) {
      EXPECT_EQ(grey, 0);
    } else {
      EXPECT_GT(grey, 50) << "the caption's strokes in (74, 74, 74)";
    }
  }
}

TEST_F(SlideShowWindow, UnusualSlideCountsNeverLeaveTheAreaBlank) {
  struct {
    int slides;
    int stripWidth;
    // Without slides there is no strip and the control keeps its skin file. One slide has nothing
    // to change to and stays on the first frame, while 2 and 6 slides end their first change at x
    // 650.
    std::string afterOneChange;
  } cases[] = {{0, 0, "skin/anima/1.png"},
               {1, 2 * w, "FirstFrame"},
               {2, 3 * w, At(12, 25, 2)},
               {6, 7 * w, At(12, 25, 6)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slides << " slides");
    // The toolkit outlives each window in this loop, so the composed images have to go before the
    // next one opens. The grey slides are not removed, but only the last case registers them.
    ForgetSlideImages();
    auto window = OpenRunning(c.slides);
    ui::Surface strip = Image("Merge");
    EXPECT_EQ(strip ? cairo_image_surface_get_width(strip.get()) : 0, c.stripWidth);
    NextChange();
    EXPECT_EQ(Shown(*window), c.afterOneChange);
    NextChange();
    NextChange();
    // Three changes bring the selection back to dot 1 even with two or six slides.
    EXPECT_TRUE(DotSelected(*window, 1)) << "the dots cycle whatever the slides";
    if (c.slides >= 1) {
      cairo_surface_t* shot = window->GetPaintManager().Render();
      ASSERT_TRUE(shot);
      cairo_surface_flush(shot);
      // A pixel of the slide area left of the caption: never the page's plain white.
      const uint32_t* pixels =
          reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(shot));
      // The stride is in bytes, so dividing by 4 gives pixels per row. This reads row 200, column
      // 20.
      EXPECT_NE(pixels[200 * cairo_image_surface_get_stride(shot) / 4 + 20], 0xFFFFFFFFu);
      cairo_surface_destroy(shot);
    }
  }
}

}  // namespace
}  // namespace window_test
