// UserLog: the event tracking every part of the installer reports through. An event
// (category, action, label) is queued and delivered by one sender thread as two
// hits through the report service: a GA4 event and a Universal Analytics event,
// both carrying the eight custom dimensions of the installer, product and machine.
//
// One instance per process (Instance(), made on first use, destroyed at exit);
// tests make their own over a service of their choice. The queue is a FIFO guarded
// by a named timed mutex ("UserLogMutex") that producers wait for at most 200 ms
// before they drop their event. At destruction the sender first drains the queue;
// the destructor waits for it at most Options::exitWaitMs and releases the service
// only once the sender has stopped, otherwise it leaves sender and service to the
// ending process. All methods are thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/env.h"
#include "telemetry/event_tracker.h"
#include "telemetry/iweblog.h"

namespace telemetry {

class UserLogCore;

// Facts about the installer and the machine, fixed at construction.
struct UserLogFacts {
  std::string installerVersion;  // "%d.%d.%d.%d", empty without a version
  std::string osText;            // OS name + " 64bit" / " 32bit"
  std::string uiLanguageName;    // "English_United States"

  static UserLogFacts FromSystem(platform::Env& env);
};

class UserLog : public EventTracker {
 public:
  struct Service {
    std::function<IWebLog*()> create;  // may give null: events are then dropped
    std::function<void(IWebLog*)> destroy;
  };
  struct Options {
    std::string lockName = "UserLogMutex";
    std::string uaPropertyId;      // empty: the build's setting
    std::string ga4MeasurementId;  // empty: the build's setting
    uint32_t lockWaitMs = 200;
    uint32_t idlePollMs = 500;
    uint32_t exitWaitMs = 10000;
  };

  // Creates the service and starts the sender thread.
  UserLog(UserLogFacts facts, Service service, Options options);
  ~UserLog() override;
  UserLog(const UserLog&) = delete;
  UserLog& operator=(const UserLog&) = delete;

  // The process-wide instance over the production report service.
  static UserLog& Instance();
  // The process-wide instance's Track.
  static int TrackEvent(const char* category, const char* action, const char* label, bool sendNow);

  // sendNow false: queues a copy and returns 0 (also when the event was dropped).
  // sendNow true: sends both hits on this thread and returns the Universal Analytics
  // result (0, -1, -2, -3), or -1 without a service. Null texts count as empty.
  int Track(const char* category, const char* action, const char* label, bool sendNow);
  // EventTracker.
  void TrackEvent(const std::string& category, const std::string& action, const std::string& label,
                  bool sendNow) override;

  // Product facts of the dimensions; events still queued are sent with them.
  void SetProductContext(int siteId, const std::string& softwareName,
                         const std::string& extraDownloadUrl, bool isSpecialDownloader);

 private:
  std::shared_ptr<UserLogCore> core_;  // shared with the sender thread
  std::thread sender_;
  Service service_;
  uint32_t exitWaitMs_;
};

}  // namespace telemetry
