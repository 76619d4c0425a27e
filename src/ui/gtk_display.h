// GtkDisplay: the primary monitor as GDK reports it, for the system information's
// screen size: width and height in physical pixels and the monitor's scale.
// GDK is asked on the main thread; other threads get the last answer.
#pragma once

#include "platform/mutex.h"

#include "platform/display.h"

namespace ui {

class GtkDisplay : public platform::Display {
 public:
  GtkDisplay();
  platform::DisplayMode PrimaryMode() override;

 private:
  platform::DisplayMode Query() const;

  platform::Mutex mutex_;
  platform::DisplayMode last_ GUARDED_BY(mutex_);
};

}  // namespace ui
