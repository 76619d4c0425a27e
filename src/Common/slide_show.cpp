/*
 * Draws the captioned slides once into a wide strip and animates a change by moving a source
 * rectangle across it. Start() has to run first: it gathers the captions before the slides are
 * drawn, and Change() does nothing while no strip is registered. Change() turns the pair of slides
 * into a span, shows the first step at once and leaves the others to a host timer, whose id also
 * tells that a change is running. The strip reaches the slide area by name through the toolkit's
 * image cache.
 */
#include "Common/slide_show.h"

#include <pango/pangocairo.h>

#include "platform/code_page.h"
#include "platform/diag_log.h"
#include "ui/control.h"
#include "ui/paint_manager.h"
#include "ui/toolkit.h"

namespace slides {

// Slide n starts at (n - 1) * 650 in the strip. With 3 slides, key 31 runs from 1300 to 1950, the
// second copy of slide 1, instead of back over slide 2. With 4 slides, key 14 starts at that copy,
// 2600, and moves back to 1950.
std::optional<Span> TransitionSpan(int key, int slideCount) {
  constexpr int w = kSlideWidth;
  auto ifCount = [slideCount](int count, int x, int otherwise) {
    return slideCount == count ? x : otherwise;
  };
  switch (key) {
    case 12:
      return Span{0, w};
    case 13:
      return Span{0, 2 * w};
    case 14:
      return Span{ifCount(4, 4 * w, 0), 3 * w};
    case 15:
      return Span{ifCount(5, 5 * w, 0), 4 * w};
    case 21:
      return Span{w, ifCount(2, 2 * w, 0)};
    case 23:
      return Span{w, 2 * w};
    case 24:
      return Span{w, 3 * w};
    case 25:
      return Span{w, 4 * w};
    case 31:
      return Span{2 * w, ifCount(3, 3 * w, 0)};
    case 32:
      return Span{2 * w, w};
    case 34:
      return Span{2 * w, 3 * w};
    case 35:
      return Span{2 * w, 4 * w};
    case 41:
      return Span{3 * w, ifCount(4, 4 * w, 0)};
    case 42:
      return Span{3 * w, w};
    case 43:
      return Span{3 * w, 2 * w};
    case 45:
      return Span{3 * w, 4 * w};
    case 51:
      return Span{4 * w, ifCount(5, 5 * w, 0)};
    case 52:
      return Span{4 * w, w};
    case 53:
      return Span{4 * w, 2 * w};
    case 54:
      return Span{4 * w, 3 * w};
    default:
      return std::nullopt;
  }
}

int FrameX(const Span& span, int step) {
  // Dividing first loses nothing, because spans are multiples of 650 = 25 * 26. From 1300 to 1950
  // a step is 26 pixels, and step 25 lands exactly on 1950. Another width or frame count has to
  // keep this division exact.
  if (span.startX < span.endX) return span.startX + (span.endX - span.startX) / kFrameCount * step;
  return span.startX - (span.startX - span.endX) / kFrameCount * step;
}

std::wstring FrameImage(int x) {
  return L"file='Merge' source='" + std::to_wstring(x) + L",0," + std::to_wstring(x + kSlideWidth) +
         L"," + std::to_wstring(kSlideHeight) + L"'";
}

int CopyX(int slideCount) {
  // The copy lies just past the last slide: 4 slides give 2600. Other counts fall back to 1950,
  // which for a single slide is outside the 1300-wide strip, so nothing is drawn there.
  return (slideCount >= 2 && slideCount <= 5 ? slideCount : 3) * kSlideWidth;
}

std::wstring CaptionLines(std::wstring caption) {
  size_t at = caption.find(L"{n}");
  if (at != std::wstring::npos) caption.replace(at, 3, L"\n");
  return caption;
}

size_t NextDotIndex(int currentSlide, size_t dotCount) {
  // The 1-based number of a slide is also the 0-based index of the dot after it. Of 3 dots, slide
  // 2 gives index 2, and slide 3 wraps to 0. With no dots the result is 0 too, which is then no
  // valid index.
  return currentSlide >= 0 && dotCount > static_cast<size_t>(currentSlide) ? currentSlide : 0;
}

}  // namespace slides

namespace {

using slides::kSlideHeight;
using slides::kSlideWidth;

constexpr int kCaptionPoints = 11;

// Draws `text` in `box` of `cr`: 11 point at 96 dots per inch (a point is 4/3 of a
// pixel, as on the screens the skin was drawn for), centred on each line, wrapped
// at the box's width and clipped to it.
void DrawCaptionText(cairo_t* cr, const std::wstring& text, const CaptionStyle& style, bool bold,
                     const ui::Rect& box, bool centreVertically) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoContext* context = pango_layout_get_context(layout);
  pango_cairo_context_set_resolution(context, 96);
  if (!style.language.empty()) {
    pango_context_set_language(context, pango_language_from_string(style.language.c_str()));
  }
  // The layout has to be told that its context was changed, or it may keep measurements made with
  // the old resolution and language.
  pango_layout_context_changed(layout);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, style.family.c_str());
  pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_size(font, kCaptionPoints * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  // The layout holds its own copy of the description.
  pango_font_description_free(font);
  pango_layout_set_width(layout, box.width() * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
  pango_layout_set_text(layout, platform::ToUtf8(text).c_str(), -1);
  int height = 0;
  pango_layout_get_pixel_size(layout, nullptr, &height);
  // In a box from 40 to 105, a text 25 pixels high starts at 40 + (65 - 25) / 2 = 60. A text
  // higher than the box starts above it and is clipped at both ends.
  int y = box.top + (centreVertically ? (box.height() - height) / 2 : 0);
  // The saved state confines the clip to this text; DrawCaptions() may draw a second box with the
  // same context.
  cairo_save(cr);
  cairo_rectangle(cr, box.left, box.top, box.width(), box.height());
  cairo_clip(cr);
  double level = style.white ? 1.0 : 74 / 255.0;
  cairo_set_source_rgb(cr, level, level, level);
  cairo_move_to(cr, box.left, y);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
}

}  // namespace

SlideShow::SlideShow(ui::PaintManager& manager, ui::Control& area, int slideCount,
                     CaptionStyle style)
    : manager_(manager), area_(area), slideCount_(slideCount), style_(std::move(style)) {}

// The timer callback captures this, so it must not outlive the object.
SlideShow::~SlideShow() { StopFrames(); }

void SlideShow::Start() {
  CollectCaptions();
  Compose();
  if (Get("FirstFrame")) area_.SetBkImage(L"FirstFrame");
}

void SlideShow::CollectCaptions() {
  for (int n = 1;; ++n) {
    ui::Control* caption = manager_.FindControl(L"anima_text_" + std::to_wstring(n));
    ui::Control* extra = manager_.FindControl(L"anima_text_extra_" + std::to_wstring(n));
    // The first number without either label ends the search. Captions are matched to slides by
    // list position, so the labels of each sort have to be numbered from 1 without gaps; an empty
    // label still keeps its place.
    if (!caption && !extra) break;
    if (caption) captions_.push_back(caption->GetText());
    if (extra) extraCaptions_.push_back(extra->GetText());
  }
}

void SlideShow::Compose() {
  if (slideCount_ < 1) {
    LOG(INFO) << " Slide show: the skin has no slide images; the slide area keeps its background";
    return;
  }
  // At the window's scale, so that a window of scale 2 shows the slides' own pixels.
  int scale = manager_.Scale();
  ui::Surface strip =
      ui::NewScaledSurface(ui::Size{(slideCount_ + 1) * kSlideWidth, kSlideHeight}, scale);
  cairo_t* cr = cairo_create(strip.get());
  for (int n = 1;; ++n) {
    ui::Surface slide = MakeSlide(n, scale);
    // The first missing image ends the loop, not slideCount_, so the image files have to be
    // numbered without gaps.
    if (!slide) break;
    if (n == 1) {
      manager_.toolkit().images().Register("FirstFrame", slide);
      cairo_set_source_surface(cr, slide.get(), slides::CopyX(slideCount_), 0);
      cairo_paint(cr);
    }
    cairo_set_source_surface(cr, slide.get(), (n - 1) * kSlideWidth, 0);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  manager_.toolkit().images().Register("Merge", strip);
}

ui::Surface SlideShow::MakeSlide(int n, int scale) {
  ui::Surface image =
      manager_.toolkit().images().Get(manager_.skin(), manager_.skinFolder(),
                                      "skin\\anima\\" + std::to_string(n) + ".png", {}, scale);
  if (!image) return nullptr;
  // A surface of its own takes the captions, so the image from the cache stays without them.
  ui::Surface slide = ui::NewScaledSurface(ui::ImageSize(image.get()), scale);
  cairo_t* cr = cairo_create(slide.get());
  cairo_set_source_surface(cr, image.get(), 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  DrawCaptions(slide, static_cast<size_t>(n - 1));
  return slide;
}

void SlideShow::DrawCaptions(ui::Surface& slide, size_t index) const {
  bool caption = index < captions_.size() && !captions_[index].empty();
  bool extra = index < extraCaptions_.size() && !extraCaptions_[index].empty();
  if (!caption && !extra) {
    LOG(INFO) << " Slide show: slide " << index + 1 << " has no caption";
    return;
  }
  cairo_t* cr = cairo_create(slide.get());
  if (caption) {
    DrawCaptionText(cr, slides::CaptionLines(captions_[index]), style_, true,
                    ui::Rect{30, 40, kSlideWidth - 30, 140}, false);
  }
  if (extra) {
    DrawCaptionText(cr, extraCaptions_[index], style_, false, ui::Rect{194, 40, 194 + 178, 105},
                    true);
  }
  cairo_destroy(cr);
}

void SlideShow::Change(int from, int to) {
  // Comes before the tests, so even a request that draws nothing ends the running change.
  StopFrames();
  if (slideCount_ <= 1) return;
  std::optional<slides::Span> span = slides::TransitionSpan(from * 10 + to, slideCount_);
  if (!span || !Get("Merge")) return;
  span_ = *span;
  step_ = 0;
  // Shows step 1 without waiting; the timer adds steps 2 to 25. kFrameCount has to stay above 1,
  // because a last step shown here could not stop the timer started below.
  ShowStep();
  timerId_ = manager_.toolkit().host().StartTimer(slides::kFrameIntervalMs, [this] { ShowStep(); });
}

void SlideShow::ShowStep() {
  ++step_;
  area_.SetBkImage(slides::FrameImage(slides::FrameX(span_, step_)));
  // The last step stops the timer from within its own callback.
  if (step_ >= slides::kFrameCount) StopFrames();
}

void SlideShow::StopFrames() {
  if (timerId_ == 0) return;
  manager_.toolkit().host().StopTimer(timerId_);
  timerId_ = 0;
}

ui::Surface SlideShow::Get(const std::string& name) const {
  return manager_.toolkit().images().Registered(name);
}
