// Progress: a bar between `min` and `max` filled up to `value`, horizontal unless
// hor="false". The fore image is drawn over the filled part. SetValue may be
// called from any thread (forwarded); GetValue is safe from any thread.
#pragma once

#include <atomic>

#include "ui/label.h"

namespace ui {

class Progress : public Label {
 public:
  std::wstring GetClass() const override { return L"Progress"; }

  int GetMinValue() const { return min_; }
  int GetMaxValue() const { return max_; }
  int GetValue() const { return value_; }
  // Clamped into [min, max].
  void SetValue(int value);
  // The filled part of the bar now.
  Rect FilledRect() const;

 protected:
  bool ApplyAttribute(std::string_view name, const std::string& value) override;
  void PaintStatusImage(Painter& painter) override;

 private:
  bool horizontal_ = true;
  int min_ = 0;
  int max_ = 100;
  std::atomic<int> value_{0};
  ImageDescriptor foreImage_;
};

}  // namespace ui
