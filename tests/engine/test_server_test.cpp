// The loopback test server itself: it must stop whenever it is told to.
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "engine_test_support.h"

namespace enginetest {
namespace {

class TestServerStopTest : public ::testing::TestWithParam<bool> {};

// A server stopped before its listening thread had begun to accept hung in Stop()
// for ever. The rounds run on a thread of their own so that a hang fails the test
// instead of holding up the suite.
TEST_P(TestServerStopTest, StopsRightAfterStartWithoutARequest) {
  const bool tls = GetParam();
  auto finished = std::make_shared<std::promise<void>>();
  std::future<void> done = finished->get_future();
  std::thread([tls, finished] {
    for (int round = 0; round < 20; ++round) {
      testserver::TestServer server(tls ? &SharedCa() : nullptr);
      if (!server.Start()) ADD_FAILURE() << "Start failed in round " << round;
      server.Stop();
    }
    finished->set_value();
  }).detach();
  ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready)
      << "Stop() right after Start() did not return";
}

INSTANTIATE_TEST_SUITE_P(Schemes, TestServerStopTest, ::testing::Bool(), SchemeName);

}  // namespace
}  // namespace enginetest
