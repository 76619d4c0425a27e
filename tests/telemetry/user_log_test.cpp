// The event-tracking facade: queue, sender thread and hits.
#include "telemetry/user_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "fake_weblog.h"
#include "platform/sync.h"
#include "sim_fixture.h"

namespace telemetry_test {
namespace {

using telemetry::UserLog;

// Checks how UserLog turns Track calls into hits, first over a FakeWebLog, then over the real
// WebLog with its requests recorded. Queued events go through a sender thread, which asks for the
// identity first and adds one launch hit of its own, so the waits allow for one hit beyond the
// tracked events. Immediate events are sent within the Track call. A fake on the stack is declared
// ahead of the log, so the log's destructor, which waits for the sender, runs while the fake still
// exists. holdIdentity and holdHits stall the sender to fix the order of steps.
telemetry::UserLogFacts Facts() {
  return {"1.0.3.159", "Debian GNU/Linux 12 (bookworm) 64bit", "English_United States"};
}

// The lock name is a parameter because the queue's mutex is found by name: the drop test gets the
// same mutex through platform::NamedMutex and holds it against the log.
UserLog::Options TestOptions(const std::string& lockName) {
  UserLog::Options options;
  options.lockName = lockName;
  options.uaPropertyId = "UA-TEST-1";
  options.ga4MeasurementId = "G-TEST";
  options.idlePollMs = 20;
  return options;
}

// The log does not own the fake: releasing it calls Release() and leaves the object in place, so a
// test can still ask for Released() and Hits() once the log is gone.
UserLog::Service Over(FakeWebLog* fake) {
  return {[fake] { return fake; },
          [](IWebLog* service) { static_cast<FakeWebLog*>(service)->Release(); }};
}

// The sender adds this hit itself. Its extra part is left blank here because WithoutLaunch
// compares category and action alone.
const Hit kLaunch{"DownloaderInfo00", "launchDownloader001", "", ""};

// The hits without the launch event, whose place depends on when the sender's
// identity step ended; `launches` counts it.
std::vector<Hit> WithoutLaunch(const std::vector<Hit>& hits, int* launches = nullptr) {
  std::vector<Hit> rest;
  int count = 0;
  for (const Hit& hit : hits) {
    if (hit.category == kLaunch.category && hit.action == kLaunch.action) {
      ++count;
    } else {
      rest.push_back(hit);
    }
  }
  if (launches) *launches = count;
  return rest;
}

TEST(UserLogTest, TwoProducersKeepTheirOrderAndLoseNothing) {
  FakeWebLog fake;
  UserLog log(Facts(), Over(&fake), TestOptions("UserLogTest.Fifo"));
  constexpr int kPerProducer = 200;
  auto produce = [&log](const std::string& name) {
    for (int i = 0; i < kPerProducer; ++i) {
      std::string n = std::to_string(i);
      log.Track(name.c_str(), ("A" + n).c_str(), ("L" + n).c_str(), false);
    }
  };
  std::thread first(produce, "P0");
  std::thread second(produce, "P1");
  first.join();
  second.join();
  // 2 * 200 tracked events and the launch hit make 401.
  ASSERT_TRUE(fake.WaitForHits(2 * kPerProducer + 1));
  int launches = 0;
  std::vector<Hit> hits = WithoutLaunch(fake.Hits(), &launches);
  EXPECT_EQ(launches, 1);
  ASSERT_EQ(hits.size(), 2u * kPerProducer);
  std::map<std::string, int> next;
  for (const Hit& hit : hits) {
    // The map starts a new category at 0, so the order is checked within each producer while the
    // two may interleave freely. If A5 were lost, A6 would be compared with A5 and fail, as would
    // the hits after it.
    std::string n = std::to_string(next[hit.category]++);
    EXPECT_EQ(hit.action, "A" + n) << hit.category;
    EXPECT_EQ(hit.label, "L" + n) << hit.category;
  }
  EXPECT_EQ(next["P0"], kPerProducer);
  EXPECT_EQ(next["P1"], kPerProducer);
}

TEST(UserLogTest, EventIsDroppedWhenTheLockStaysTakenPast200Ms) {
  FakeWebLog fake;
  UserLog log(Facts(), Over(&fake), TestOptions("UserLogTest.Drop"));
  // With the launch hit already in, it is sure to be hits[0], and the kept event can be looked for
  // at index 1.
  ASSERT_TRUE(fake.WaitForHits(1));
  platform::TimedMutex& lock = platform::NamedMutex("UserLogTest.Drop");
  lock.lock();
  // A dropped event returns 0 just as a queued one does, so the drop shows only in the hits that
  // arrive.
  EXPECT_EQ(log.Track("Download", "dropped", "", false), 0);
  lock.unlock();
  log.Track("Download", "kept", "", false);
  ASSERT_TRUE(fake.WaitForHits(2));
  // WaitForHits returns as soon as two hits are in; the pause gives a surplus third one time to
  // arrive and fail the size check.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::vector<Hit> hits = fake.Hits();
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[1].action, "kept");
}

TEST(UserLogTest, QueuedEventsAreDrainedBeforeTheServiceIsReleased) {
  FakeWebLog fake;
  fake.holdHits = true;
  // Declared outside the block so that it outlives the log's destructor and can be joined
  // afterwards; destroying a std::thread that is still joinable ends the process.
  std::thread release;
  {
    UserLog log(Facts(), Over(&fake), TestOptions("UserLogTest.Drain"));
    for (int i = 0; i < 20; ++i) log.Track("Download", std::to_string(i).c_str(), "", false);
    // Another thread has to let the hits go, as this one is blocked in the log's destructor by
    // then. The 300 ms must stay below the default exitWaitMs, or the destructor would give up
    // before the drain.
    release = std::thread([&fake] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      fake.holdHits = false;
    });
  }  // waits for the drain
  release.join();
  EXPECT_TRUE(fake.Released());
  ASSERT_EQ(fake.Hits().size(), 21u);
  std::vector<Hit> hits = WithoutLaunch(fake.Hits());
  ASSERT_EQ(hits.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(hits[i].action, std::to_string(i));
}

TEST(UserLogTest, ExitDoesNotWaitForeverAndKeepsTheServiceForTheSender) {
  // On the heap because the sender goes on using it after the log, and perhaps the test body, has
  // ended.
  auto* fake = new FakeWebLog;  // left to the sender, as at process exit
  fake->holdHits = true;
  UserLog::Options options = TestOptions("UserLogTest.ExitWait");
  // The hits are held for longer than this, so the destructor runs into its limit and returns with
  // the queue still full.
  options.exitWaitMs = 100;
  {
    UserLog log(Facts(), Over(fake), options);
    log.Track("Download", "late", "", false);
  }
  EXPECT_FALSE(fake->Released());
  fake->holdHits = false;
  ASSERT_TRUE(fake->WaitForHits(2)) << "the sender still drains the queue";
  EXPECT_EQ(WithoutLaunch(fake->Hits())[0].action, "late");
}

TEST(UserLogTest, ImmediateEventsReturnTheUaResult) {
  FakeWebLog fake;
  fake.holdIdentity = true;  // keeps the sender away from the queue
  UserLog log(Facts(), Over(&fake), TestOptions("UserLogTest.Now"));
  // Set before the immediate call, which passes this value through as its own result; the queued
  // call below returns 0 regardless of it.
  fake.uaResult = -3;
  EXPECT_EQ(log.Track("CrashRate", "Close", nullptr, true), -3);
  EXPECT_EQ(log.Track("Download", "queued", "", false), 0);
  // Read without a wait: the immediate hit is recorded by the time Track returns, on the caller's
  // side of the queue.
  std::vector<Hit> hits = fake.Hits();
  ASSERT_EQ(hits.size(), 1u) << "an immediate event overtakes the queue";
  // The null label given above arrives as an empty string.
  EXPECT_EQ(hits[0].label, "");
  fake.holdIdentity = false;
  ASSERT_TRUE(fake.WaitForHits(3));
  // Queued during the identity step, so ahead of the launch event.
  EXPECT_EQ(fake.Hits()[1].action, "queued");
  EXPECT_EQ(fake.Hits()[2].action, kLaunch.action);
}

TEST(UserLogTest, WithoutServiceEventsAreConsumedAndImmediateOnesFail) {
  // The factory yields no service, and the release function is null too, so it must not be called
  // when the log ends.
  UserLog log(Facts(), {[] { return nullptr; }, nullptr}, TestOptions("UserLogTest.None"));
  // 0 means that the event was accepted, not that it was delivered; only the immediate call can
  // report the absent service, with -1.
  EXPECT_EQ(log.Track("Download", "x", "", false), 0);
  EXPECT_EQ(log.Track("CrashRate", "Close", "", true), -1);
}

TEST(UserLogTest, IdentityIsAskedAtMostThreeTimesWhileEventsQueueUp) {
  FakeWebLog fake;
  fake.deliverIdentity = false;
  // Holding the identity step until both events are queued makes sure that they go out ahead of
  // the launch hit.
  fake.holdIdentity = true;
  UserLog log(Facts(), Over(&fake), TestOptions("UserLogTest.Identity"));
  log.Track("Download", "1.Launch", "First", false);
  log.Track("CrashRate", "Start", "", false);
  fake.holdIdentity = false;
  ASSERT_TRUE(fake.WaitForHits(3));
  // The sender goes on without an identity after the third attempt. Hits are sent after that step,
  // so the count is final here.
  EXPECT_EQ(fake.IdentityCalls(), 3);
  std::vector<Hit> hits = fake.Hits();
  EXPECT_EQ(hits[0].action, "1.Launch");
  EXPECT_EQ(hits[1].action, "Start");
  EXPECT_EQ(hits[2].action, kLaunch.action);
}

TEST(UserLogTest, DimensionsAreTakenWhenTheEventIsSent) {
  FakeWebLog fake;
  fake.holdIdentity = true;
  UserLog log(Facts(), Over(&fake), TestOptions("UserLogTest.Context"));
  // Tracked before the product context is set but sent after it, so this event must carry the new
  // values, while the immediate one below keeps the defaults.
  log.Track("Download", "queued", "", false);
  log.Track("Download", "before", "", true);
  log.SetProductContext(74, "Velmora Recorder", "", true);
  fake.holdIdentity = false;
  ASSERT_TRUE(fake.WaitForHits(3));
  std::vector<Hit> hits = fake.Hits();
  EXPECT_EQ(hits[0].action, "before");
  // The locale fact is split at its underscore: English_United States gives cd6=English and
  // cd5=United States.
  EXPECT_EQ(hits[0].extra,
            "&cd1=1.0.3.159&cd2=SEO&cd3=0&cd4=&cd5=United States&cd6=English"
            "&cd7=Debian GNU/Linux 12 (bookworm) 64bit&cd8=1");
  EXPECT_EQ(hits[1].action, "queued");
  EXPECT_EQ(hits[1].extra,
            "&cd1=1.0.3.159&cd2=PPC&cd3=TolmiraNet&cd4=Velmora Recorder&cd5=United States"
            "&cd6=English&cd7=Debian GNU/Linux 12 (bookworm) 64bit&cd8=0");
  // The GA4 hits are recorded in the same order, so index 1 is the queued event here too.
  std::vector<std::string> ga4 = fake.Ga4();
  EXPECT_NE(ga4[1].find("&en=queued&"), std::string::npos);
  EXPECT_NE(ga4[1].find("&ep.cd2=PPC&"), std::string::npos);
}

TEST(UserLogTest, EventTrackerCallsQueue) {
  FakeWebLog fake;
  UserLog log(Facts(), Over(&fake), TestOptions("UserLogTest.Tracker"));
  // Calls through the base interface must end up in the same queue as Track.
  EventTracker& tracker = log;
  tracker.TrackEvent("GetSize", "a", "b", false);
  ASSERT_TRUE(fake.WaitForHits(2));
  EXPECT_EQ(WithoutLaunch(fake.Hits())[0].category, "GetSize");
}

// The whole path: facade, report service and the stand-in's collectors.
class UserLogHitsTest : public SimFixture {
 protected:
  std::unique_ptr<UserLog> MakeUserLog() {
    // The service is made and deleted by the log, but it uses the fixture's environment and ids,
    // so the log has to end before the fixture does; a local in the test body does.
    UserLog::Service service{
        [this]() -> IWebLog* { return new telemetry::WebLog(testEnv_.env(), ids_, Config()); },
        [](IWebLog* service) { delete static_cast<telemetry::WebLog*>(service); }};
    return std::make_unique<UserLog>(Facts(), service, TestOptions("UserLogHitsTest"));
  }
  // The UA body and the GA4 query of the hits of `action`.
  void HitsOf(const std::string& action, std::string* ua, std::string* ga4) {
    for (const auto& hit : To("/collect")) {
      // The closing & keeps an action from matching a longer one that starts alike. Without a
      // match the output string stays as it was.
      if (hit.body.find("&ea=" + action + "&") != std::string::npos) *ua = hit.body;
    }
    for (const auto& hit : To("/g/collect")) {
      if (hit.query.find("&en=" + action + "&") != std::string::npos) *ga4 = hit.query;
    }
  }
};

TEST_F(UserLogHitsTest, ImmediateEventWithoutProductContext) {
  auto log = MakeUserLog();
  EXPECT_EQ(log->Track("Download", "1.Launch", "First", true), 0);
  std::string ua, ga4;
  // No wait is needed, since an immediate event has sent both its hits when Track returns.
  HitsOf("1.Launch", &ua, &ga4);
  EXPECT_EQ(ua, std::string("v=1&tid=UA-TEST-1&cid=") + kClientId +
                    "&t=event&ec=Download&ea=1.Launch&el=First&an=Downloader&av=1.0.3.159"
                    "&cd1=1.0.3.159&cd2=SEO&cd3=0&cd4=&cd5=United States&cd6=English"
                    "&cd7=Debian GNU/Linux 12 (bookworm) 64bit&cd8=1");
  // Unlike the UA body, the GA4 query is percent-encoded: the blank becomes %20 and the slash %2f,
  // while parentheses stay as they are.
  EXPECT_EQ(ga4, std::string("v=2&_ss=1&_c=1&sid=1677653616&cid=") + kClientId +
                     "&tid=G-TEST&ep.qx_productname=Downloader&ep.qx_productversion=1.0.3.159"
                     "&ep.qx_category=Download&ep.qx_action=1.Launch&ep.qx_label=First"
                     "&en=1.Launch&ep.cd1=1.0.3.159&ep.cd2=SEO&ep.cd3=0&ep.cd4="
                     "&ep.cd5=United%20States&ep.cd6=English"
                     "&ep.cd7=Debian%20GNU%2fLinux%2012%20(bookworm)%2064bit&ep.cd8=1");
}

TEST_F(UserLogHitsTest, QueuedEventsWithProductContext) {
  auto log = MakeUserLog();
  log->SetProductContext(2, "Velmora Recorder", "https://dl.example.com/velmora_bing_setup.exe",
                         false);
  log->Track("Download", "2.DownStart", "Retry", false);
  // Two hits are due, the queued event and the launch event, in either order.
  ASSERT_TRUE(recorder_.WaitFor("/collect", 2, std::chrono::seconds(20)));
  std::string launch, ga4Launch;
  HitsOf("launchDownloader001", &launch, &ga4Launch);
  // The dimensions of the launch hit are not checked, because it may have been sent before or
  // after SetProductContext.
  EXPECT_NE(launch.find("&ec=DownloaderInfo00&ea=launchDownloader001&el=&"), std::string::npos);
  std::string queued, ignored;
  HitsOf("2.DownStart", &queued, &ignored);
  EXPECT_EQ(queued, std::string("v=1&tid=UA-TEST-1&cid=") + kClientId +
                        "&t=event&ec=Download&ea=2.DownStart&el=Retry&an=Downloader"
                        "&av=1.0.3.159&cd1=1.0.3.159&cd2=PPC&cd3=Bing"
                        "&cd4=Velmora Recorder&cd5=United States&cd6=English"
                        "&cd7=Debian GNU/Linux 12 (bookworm) 64bit&cd8=1");
  std::string ua, ga4;
  HitsOf("2.DownStart", &ua, &ga4);
  EXPECT_NE(ga4.find("&ep.cd2=PPC&ep.cd3=Bing&ep.cd4=Velmora%20Recorder&"), std::string::npos)
      << ga4;
  // The identity step ran before the first hit.
  EXPECT_EQ(To("/downloads/service/softwarelog.txt").size(), 1u);
}

TEST_F(UserLogHitsTest, SpecialDownloadersSendCd8Zero) {
  auto log = MakeUserLog();
  log->SetProductContext(10, "Velmora Recorder", "", true);
  EXPECT_EQ(log->Track("Download", "9.StartWindow", "", true), 0);
  std::string ua, ga4;
  HitsOf("9.StartWindow", &ua, &ga4);
  EXPECT_NE(ua.find("&cd2=SEO&cd3=VM&"), std::string::npos) << ua;
  // cd8 closes both hits, so the last 6 characters are compared here and the last 9 for the longer
  // GA4 name.
  EXPECT_EQ(ua.substr(ua.size() - 6), "&cd8=0");
  EXPECT_EQ(ga4.substr(ga4.size() - 9), "&ep.cd8=0");
}

TEST_F(UserLogHitsTest, EmptyActionLosesOnlyTheUaHit) {
  auto log = MakeUserLog();
  // The result is that of the UA hit alone; -2 says nothing about the GA4 hit, which is looked for
  // below.
  EXPECT_EQ(log->Track("Download", "", "x", true), -2);
  bool ga4Sent = false;
  // The sender's launch hit may be among these as well, so the whole list is searched.
  for (const auto& hit : To("/g/collect")) {
    ga4Sent = ga4Sent || hit.query.find("&ep.qx_action=&ep.qx_label=x&en=&") != std::string::npos;
  }
  EXPECT_TRUE(ga4Sent);
}

}  // namespace
}  // namespace telemetry_test
