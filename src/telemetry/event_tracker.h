// EventTracker: where the engine sends its analytics events (category, action,
// label, sendNow), the call shape of the event-tracking facade. The facade will
// implement it; tests record the calls. Implementations must be thread-safe.
#pragma once

#include <string>

class EventTracker {
 public:
  virtual ~EventTracker() = default;
  virtual void TrackEvent(const std::string& category, const std::string& action,
                          const std::string& label, bool sendNow) = 0;
};
