// Display: the primary monitor's pixel size and scale, answered by the window host.
// The headless answer is 1920x1080 at scale 1.0.
#pragma once

namespace platform {

struct DisplayMode {
  int width = 1920;
  int height = 1080;
  double scale = 1.0;
};

class Display {
 public:
  virtual ~Display() = default;
  virtual DisplayMode PrimaryMode() = 0;
};

class HeadlessDisplay : public Display {
 public:
  DisplayMode PrimaryMode() override { return DisplayMode{}; }
};

}  // namespace platform
