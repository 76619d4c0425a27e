// The receive low-water mark reaches the socket of the handle's transfer, comes off
// again, and never reaches a socket the handle has closed and the system has since
// handed out again.
#include "platform/socket_read_threshold.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "platform/curl_handle.h"
#include "test_server.h"

namespace {

constexpr int kBlock = 32768;

int LowWaterMark(int socket) {
  int bytes = -1;
  socklen_t size = sizeof bytes;
  return getsockopt(socket, SOL_SOCKET, SO_RCVLOWAT, &bytes, &size) == 0 ? bytes : -1;
}

constexpr int64_t kFileSize = 256 * 1024;

struct Reading {
  platform::SocketReadThreshold* threshold;
  int64_t received;
};

// Asks for the mark while more than two blocks are still to come, as the engine
// does, and for one byte after: a mark above what is left would wait for bytes
// that never come.
size_t MarkWhileReading(char*, size_t size, size_t count, void* data) {
  auto* reading = static_cast<Reading*>(data);
  reading->received += static_cast<int64_t>(size * count);
  reading->threshold->Set(kFileSize - reading->received > 2 * kBlock ? kBlock : 1);
  return size * count;
}

class SocketReadThresholdTest : public testing::Test {
 protected:
  void SetUp() override {
    server_.AddGeneratedFile("/file", kFileSize);
    ASSERT_TRUE(server_.Start());
  }

  // A GET of the file that asks for the mark while it reads; the socket the handle
  // keeps afterwards.
  curl_socket_t Fetch(CURL* handle, platform::SocketReadThreshold* threshold) {
    Reading reading{threshold, 0};
    platform::CurlSetOption(handle, CURLOPT_URL, server_.Url("/file").c_str());
    platform::CurlSetOption(handle, CURLOPT_WRITEFUNCTION, &MarkWhileReading);
    platform::CurlSetOption(handle, CURLOPT_WRITEDATA, &reading);
    curl_socket_t kept = CURL_SOCKET_BAD;
    if (platform::CurlPerform(handle) != CURLE_OK ||
        platform::CurlInfo(handle, CURLINFO_ACTIVESOCKET, &kept) != CURLE_OK) {
      return CURL_SOCKET_BAD;
    }
    return kept;
  }

  testserver::TestServer server_;
};

TEST_F(SocketReadThresholdTest, MarksTheTransfersSocketUntilCleared) {
  platform::SocketReadThreshold threshold;
  platform::CurlHandle handle = platform::NewCurlHandle();
  threshold.Attach(handle.get());
  curl_socket_t kept = Fetch(handle.get(), &threshold);
  ASSERT_NE(kept, CURL_SOCKET_BAD);
  EXPECT_EQ(LowWaterMark(kept), 1) << "lowered before the last bytes";
  threshold.Set(kBlock);
  EXPECT_EQ(LowWaterMark(kept), kBlock) << "the one open socket is the kept connection";
  threshold.Clear();
  EXPECT_EQ(LowWaterMark(kept), 1);
  EXPECT_EQ(Fetch(handle.get(), &threshold), kept) << "the connection serves the next answer";
  EXPECT_EQ(server_.CountRequests("GET", "/file"), 2);
}

TEST_F(SocketReadThresholdTest, ForgetsTheSocketsItsHandleClosed) {
  platform::SocketReadThreshold threshold;
  curl_socket_t closed = CURL_SOCKET_BAD;
  {
    platform::CurlHandle handle = platform::NewCurlHandle();
    threshold.Attach(handle.get());
    closed = Fetch(handle.get(), &threshold);
    threshold.Clear();
  }  // the handle closes its connection through the threshold
  ASSERT_NE(closed, CURL_SOCKET_BAD);
  // New sockets take the lowest free numbers, so the closed one comes back soon.
  std::vector<int> fresh;
  while (fresh.size() < 16 && (fresh.empty() || fresh.back() != closed)) {
    fresh.push_back(socket(AF_INET, SOCK_STREAM, 0));
  }
  ASSERT_EQ(fresh.back(), closed) << "the system hands the number out again";
  threshold.Set(kBlock);
  EXPECT_EQ(LowWaterMark(fresh.back()), 1);
  for (int s : fresh) close(s);
}

}  // namespace
