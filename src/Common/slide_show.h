// SlideShow: the slide show of the running page. At its start it collects the
// captions of the hidden labels "anima_text_%d" (and "anima_text_extra_%d"),
// draws them onto the slide images "skin\anima\%d.png", registers slide 1 as
// "FirstFrame" and all slides side by side as the strip "Merge" (with a second
// copy of slide 1 after the last slide, so that the change from the last slide to
// the first keeps moving forward), and shows "FirstFrame" in the slide area.
//
// A change from slide a to slide b slides a 650-wide window over the strip in 25
// frames of 50 ms, chosen by the key a × 10 + b. A frame is the strip's region at
// the frame's x, shown as the slide area's background image ("Merge" with a source
// rectangle) and drawn from the strip when painted, so no frame is kept; one frame
// per tick of a host timer, so the window keeps answering during a change and a
// repaint shows the frame last shown. A change asked for during another one ends
// the running one where it is.
//
// Main thread only. The object owns its frame timer; the images it registers stay
// in the toolkit's image cache after it is gone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/image_cache.h"

namespace ui {
class Control;
class PaintManager;
}  // namespace ui

namespace slides {

inline constexpr int kSlideWidth = 650;
inline constexpr int kSlideHeight = 300;
inline constexpr int kFrameCount = 25;
inline constexpr uint32_t kFrameIntervalMs = 50;

// Where the 650-wide window into the strip starts and ends during a change.
struct Span {
  int startX = 0;
  int endX = 0;
  bool operator==(const Span&) const = default;
};

// The span of the change with `key` (from × 10 + to) for `slideCount` slides;
// std::nullopt for a key that draws nothing (the same slide, a slide above 5).
std::optional<Span> TransitionSpan(int key, int slideCount);
// The window's x at `step` (1 to kFrameCount).
int FrameX(const Span& span, int step);
// The slide area's background image while it shows the strip at `x`.
std::wstring FrameImage(int x);
// The x of the second copy of slide 1 in the strip.
int CopyX(int slideCount);
// The caption as drawn: its first "{n}" becomes a line break, later ones stay.
std::wstring CaptionLines(std::wstring caption);
// The 0-based index of the dot the slide timer selects after `currentSlide`
// (1-based) among `dotCount` dots.
size_t NextDotIndex(int currentSlide, size_t dotCount);

}  // namespace slides

// How the captions look: the language's caption font and text language, and the
// colour the product asks for.
struct CaptionStyle {
  std::string family = "Microsoft YaHei";  // UTF-8; fontconfig picks what the machine has
  std::string language;                    // e.g. "ja": the regional glyph forms
  bool white = false;                      // the product with software id 10
};

class SlideShow {
 public:
  // `area` is the window's "image_play" control of `manager`'s tree; both outlive
  // the object. `slideCount` is the number of slide images the window found.
  SlideShow(ui::PaintManager& manager, ui::Control& area, int slideCount, CaptionStyle style);
  ~SlideShow();
  SlideShow(const SlideShow&) = delete;
  SlideShow& operator=(const SlideShow&) = delete;

  // Collects the captions, composes "FirstFrame" and "Merge" at the window's scale
  // and shows slide 1.
  void Start();
  // Starts the change from slide `from` to slide `to`; nothing when the key draws
  // nothing, there is at most one slide, or the strip was never composed.
  void Change(int from, int to);
  bool IsChanging() const { return timerId_ != 0; }

  const std::vector<std::wstring>& captions() const { return captions_; }
  const std::vector<std::wstring>& extraCaptions() const { return extraCaptions_; }

 private:
  void CollectCaptions();
  void Compose();
  // Slide `n` (1-based) with its caption at `scale`; nullptr when its image is missing.
  ui::Surface MakeSlide(int n, int scale);
  void DrawCaptions(ui::Surface& slide, size_t index) const;
  void ShowStep();
  void StopFrames();
  // An image this class registers (the strip, the first slide).
  ui::Surface Get(const std::string& name) const;

  ui::PaintManager& manager_;
  ui::Control& area_;
  int slideCount_;
  CaptionStyle style_;
  std::vector<std::wstring> captions_;
  std::vector<std::wstring> extraCaptions_;
  slides::Span span_;
  int step_ = 0;
  int timerId_ = 0;
};
