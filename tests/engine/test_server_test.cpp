// The loopback test server itself: it must stop whenever it is told to, and keep a
// client's connection for as long as the client uses it.
#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <thread>

#include "engine_test_support.h"
#include "platform/curl_handle.h"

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

class TestServerConnectionTest : public ::testing::TestWithParam<bool> {};

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// The library's own limit closed a connection after its fifth request, so a test
// counting connections saw one more whenever a worker took a sixth task.
TEST_P(TestServerConnectionTest, OneConnectionServesManyRequests) {
  LoopbackServer server(GetParam());
  server->AddFile("/f.bin", std::string(1000, 'k'));
  platform::CurlHandle handle = platform::NewCurlHandle();
  CURL* curl = handle.get();
  ASSERT_NE(curl, nullptr);
  platform::CurlSetOption(curl, CURLOPT_URL, server->Url("/f.bin").c_str());
  platform::CurlSetOption(curl, CURLOPT_CAINFO, SharedCa().caFile.c_str());
  platform::CurlSetOption(curl, CURLOPT_WRITEFUNCTION, Discard);
  platform::CurlSetOption(curl, CURLOPT_RANGE, "0-99");
  constexpr int kRequests = 40;
  for (int i = 0; i < kRequests; ++i) EXPECT_EQ(platform::CurlPerform(curl), CURLE_OK) << i;
  handle.reset();
  std::set<int> connections;
  for (const auto& r : server->Requests()) connections.insert(r.remotePort);
  EXPECT_EQ(server->Requests().size(), static_cast<size_t>(kRequests));
  EXPECT_EQ(connections.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Schemes, TestServerConnectionTest, ::testing::Bool(), SchemeName);

}  // namespace
}  // namespace enginetest
