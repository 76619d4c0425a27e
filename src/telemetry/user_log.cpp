/*
 * Queues tracking events and sends them to an IWebLog service from one background thread, or at
 * once on the caller's thread. UserLog is the facade, while UserLogCore holds the queue, the
 * dimension values and the stop state; facade and thread share the core through a shared_ptr, so
 * it survives whichever ends first. Track either calls Send directly or enqueues for Run, which
 * empties the queue before it obeys a stop. The queue, context and state locks guard separate
 * data, and none is taken while another is held.
 */
#include "telemetry/user_log.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <system_error>

#include "build_settings.h"
#include "platform/file_version.h"
#include "platform/mutex.h"
#include "platform/sync.h"
#include "platform/ui_language_names.h"
#include "platform/windows_version.h"
#include "telemetry/custom_dimensions.h"
#include "telemetry/weblog_factory.h"

namespace telemetry {

struct UserLogEvent {
  std::string category;
  std::string action;
  std::string label;
};

// The state the sender thread shares with the facade; it outlives the facade when
// the sender is left running at exit.
class UserLogCore {
 public:
  UserLogCore(const UserLogFacts& facts, IWebLog* service, const UserLog::Options& options)
      : service_(service),
        queueLock_(platform::NamedMutex(options.lockName)),
        uaPropertyId_(options.uaPropertyId.empty() ? settings::kUaPropertyId
                                                   : options.uaPropertyId),
        ga4MeasurementId_(options.ga4MeasurementId.empty() ? settings::kGa4MeasurementId
                                                           : options.ga4MeasurementId),
        lockWait_(options.lockWaitMs),
        idlePoll_(options.idlePollMs) {
    values_.installerVersion = facts.installerVersion;
    values_.osText = facts.osText;
    SplitUiLanguageName(facts.uiLanguageName, &values_.uiLanguage, &values_.uiCountry);
  }

  IWebLog* service() const { return service_; }

  // Appends a copy unless the lock stays taken longer than the wait.
  void Enqueue(UserLogEvent event) {
    if (!TryLockQueue()) return;
    // TryLockQueue has already taken the lock; adopt_lock makes the guard take over its release
    // without locking again.
    platform::TimedMutexLock lock(&queueLock_, std::adopt_lock);
    queue_.push_back(std::move(event));
    queued_.fetch_add(1);
  }

  // Sends the event twice, first as a GA4 hit and then as a Universal Analytics hit, and returns
  // only the second result. The sender thread and callers of immediate events can be in here
  // together, so the service has to accept concurrent calls.
  int Send(const UserLogEvent& event) {
    if (!service_) return -1;
    // Works on a copy, so the context lock is not held during the requests and both hits carry the
    // same dimensions.
    DimensionValues values = Values();
    service_->SendGa4Event(
        BuildGa4ParameterText(ga4MeasurementId_, values, event.category, event.action, event.label)
            .c_str());
    return service_->SendUaEvent(uaPropertyId_.c_str(), "Downloader",
                                 values.installerVersion.c_str(), event.category.c_str(),
                                 event.action.c_str(), event.label.c_str(),
                                 BuildCustomDimensions(values).ua.c_str());
  }

  void SetProductContext(int siteId, const std::string& softwareName,
                         const std::string& extraDownloadUrl, bool isSpecialDownloader) {
    // One lock covers all four fields, so an event sees either the old product or the new one, not
    // a mixture. Queued events take the values current when they are sent, not when they were
    // tracked.
    platform::MutexLock lock(&contextLock_);
    values_.siteId = siteId;
    values_.softwareName = softwareName;
    values_.extraDownloadUrl = extraDownloadUrl;
    values_.isSpecialDownloader = isSpecialDownloader;
  }

  void Run() {
    if (service_) EnsureUserIdentity(*service_, 3);
    // Joins the back of the queue like any other event, so those tracked during the identity step
    // go out before it.
    Enqueue({"DownloaderInfo00", "launchDownloader001", ""});
    while (true) {
      // A stale count only delays an event by one poll.
      if (queued_.load() == 0) {
        // Looked at only when the count is zero, so events still pending at a stop are sent first.
        if (stopRequested_.load()) break;
        WaitForWork();
        continue;
      }
      UserLogEvent event;
      // The lock stayed taken and nothing was removed, so the event is tried again on the next
      // round.
      if (!TakeHead(&event)) continue;
      // The result is ignored: an event whose sending failed is not put back.
      Send(event);
    }
    platform::MutexLock lock(&stateLock_);
    senderDone_ = true;
    stateChanged_.SignalAll();
  }

  void RequestStop() {
    platform::MutexLock lock(&stateLock_);
    // Stored under the lock although the flag is atomic. Otherwise the signal could fall between
    // WaitForWork's test and its wait, and the stop would go unnoticed until the poll interval
    // ended.
    stopRequested_.store(true);
    stateChanged_.SignalAll();
  }

  // True when the sender ended within `wait`.
  bool WaitUntilDone(std::chrono::milliseconds wait) {
    // A fixed deadline keeps repeated wake-ups from stretching the wait beyond `wait`.
    auto deadline = std::chrono::steady_clock::now() + wait;
    platform::MutexLock lock(&stateLock_);
    while (!senderDone_ && stateChanged_.WaitUntil(deadline)) {
    }
    return senderDone_;
  }

 private:
  DimensionValues Values() {
    platform::MutexLock lock(&contextLock_);
    return values_;
  }

  // A system-clock deadline makes the wait a pthread_mutex_timedlock, which the
  // thread sanitizer understands (the steady-clock form it does not intercept).
  bool TryLockQueue() TRY_ACQUIRE(true, queueLock_) {
    return queueLock_.try_lock_until(std::chrono::system_clock::now() + lockWait_);
  }

  // Run calls this only after seeing a nonzero count, and no other thread removes events, so the
  // queue cannot be empty at front(). A second consumer would break that.
  bool TakeHead(UserLogEvent* event) {
    if (!TryLockQueue()) return false;
    platform::TimedMutexLock lock(&queueLock_, std::adopt_lock);
    *event = std::move(queue_.front());
    queue_.pop_front();
    queued_.fetch_sub(1);
    return true;
  }

  // Sleeps one poll interval, or less when a stop is requested.
  void WaitForWork() {
    // Enqueue does not signal stateChanged_, so an event arriving during this sleep waits for its
    // end, at most about one poll interval.
    auto deadline = std::chrono::steady_clock::now() + idlePoll_;
    platform::MutexLock lock(&stateLock_);
    while (!stopRequested_.load() && stateChanged_.WaitUntil(deadline)) {
    }
  }

  IWebLog* const service_;
  platform::TimedMutex& queueLock_;
  std::deque<UserLogEvent> queue_ GUARDED_BY(queueLock_);
  // Follows the length of queue_ and changes only with the queue lock held. Run reads it without
  // the lock, so idle polls do not compete with Enqueue.
  std::atomic<size_t> queued_{0};
  const std::string uaPropertyId_;
  const std::string ga4MeasurementId_;
  const std::chrono::milliseconds lockWait_;
  const std::chrono::milliseconds idlePoll_;

  platform::Mutex contextLock_;
  DimensionValues values_ GUARDED_BY(contextLock_);

  platform::Mutex stateLock_;
  platform::CondVar stateChanged_{&stateLock_};
  std::atomic<bool> stopRequested_{false};
  bool senderDone_ GUARDED_BY(stateLock_) = false;
};

UserLogFacts UserLogFacts::FromSystem(platform::Env& env) {
  UserLogFacts facts;
  facts.installerVersion = platform::FileVersionText(env, env.files().ExecutablePath());
  const platform::OsRecord os = env.os().Record();
  facts.osText = os.prettyName + (platform::Is64BitMachine(os.machine) ? " 64bit" : " 32bit");
  facts.uiLanguageName = platform::UiLanguageName(env.os().UiLanguageId());
  return facts;
}

UserLog::UserLog(UserLogFacts facts, Service service, Options options)
    : service_(std::move(service)), exitWaitMs_(options.exitWaitMs) {
  IWebLog* webLog = service_.create ? service_.create() : nullptr;
  core_ = std::make_shared<UserLogCore>(facts, webLog, options);
  try {
    // The lambda holds its own copy of the shared pointer, which keeps the core alive for a sender
    // that is detached later.
    sender_ = std::thread([core = core_] { core->Run(); });
  } catch (const std::system_error&) {
    // Without a sender events stay queued; immediate events still go out.
  }
}

UserLog::~UserLog() {
  // Must precede the wait, since Run ends only after a stop request. Without a sender thread both
  // the wait and the join are skipped, and events still queued are discarded with the core.
  core_->RequestStop();
  if (sender_.joinable() && !core_->WaitUntilDone(std::chrono::milliseconds(exitWaitMs_))) {
    // Still draining: the sender keeps its state and the service while the process lives.
    sender_.detach();
    return;
  }
  if (sender_.joinable()) sender_.join();
  // Reached only when no sender thread is left that could still be inside a call on the service;
  // the detached case returns above.
  if (core_->service() && service_.destroy) service_.destroy(core_->service());
}

UserLog& UserLog::Instance() {
  // Built on the first call and destroyed at process exit, where the destructor can delay the exit
  // by up to about exitWaitMs_.
  static UserLog instance(UserLogFacts::FromSystem(platform::Env::Default()),
                          Service{CreateWebLog, DestroyWebLog}, Options());
  return instance;
}

int UserLog::TrackEvent(const char* category, const char* action, const char* label, bool sendNow) {
  return Instance().Track(category, action, label, sendNow);
}

int UserLog::Track(const char* category, const char* action, const char* label, bool sendNow) {
  UserLogEvent event{category ? category : "", action ? action : "", label ? label : ""};
  if (sendNow) return core_->Send(event);
  core_->Enqueue(std::move(event));
  // 0 means accepted, not sent: an event that Enqueue dropped after the lock wait gives 0 as well.
  return 0;
}

void UserLog::TrackEvent(const std::string& category, const std::string& action,
                         const std::string& label, bool sendNow) {
  Track(category.c_str(), action.c_str(), label.c_str(), sendNow);
}

void UserLog::SetProductContext(int siteId, const std::string& softwareName,
                                const std::string& extraDownloadUrl, bool isSpecialDownloader) {
  core_->SetProductContext(siteId, softwareName, extraDownloadUrl, isSpecialDownloader);
}

}  // namespace telemetry
