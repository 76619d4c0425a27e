// TabLayout: a container that shows one child (page) at a time, `selectedid` at
// start. With animation_direction="vertical" (or "horizontal") a selection slides
// the new page in over a few frames driven by a control timer. The selection may
// be changed from any thread (forwarded); GetCurSel is safe from any thread.
#pragma once

#include <atomic>

#include "ui/container.h"

namespace ui {

class TabLayout : public Container {
 public:
  std::wstring GetClass() const override { return L"TabLayout"; }

  int GetCurSel() const { return selected_; }
  // Selects page `index`; false when it does not exist.
  bool SelectItem(int index);
  bool IsChildShown(const Control* child) const override;
  bool IsAnimating() const { return frame_ > 0; }

  void DoEvent(const UiEvent& event) override;
  Control* FindControlAt(Point p) override;
  void DoPaint(Painter& painter) override;

  static constexpr int kAnimationTimer = 0x7AB;
  static constexpr int kAnimationFrames = 10;
  static constexpr uint32_t kAnimationFrameMs = 15;

 protected:
  bool ApplyAttribute(std::string_view name, const std::string& value) override;
  int LayoutChildren(const Rect& inner) override;

 private:
  enum class Direction { kNone, kVertical, kHorizontal };

  std::atomic<int> selected_{0};
  Direction direction_ = Direction::kNone;
  int frame_ = 0;  // remaining animation frames
};

}  // namespace ui
