// The vendor stand-in in process: every public port answers plain HTTP and HTTPS
// (verified against its CA, under every host name the local build uses), serves the
// installer with byte ranges, and copes with clients that connect and say nothing.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "curl_fetch.h"
#include "installer_service.h"
#include "recorder.h"
#include "server.h"
#include "support/fixture_product.h"
#include "support/test_env.h"
#include "test_server.h"
#include "update_service.h"

namespace e2e_test {
namespace {

// Runs the simulated vendor server inside the test process and checks it as a network client sees
// it. StartSim writes an installer of this size to a temporary folder, loads it with the product
// data, registers both services on a server with two ports and starts it. Tests then call Fetch
// with the server's own CA file and compare status, bytes and the recorder's entries, while
// SilentClient holds connections open without a word to exercise time-outs and Stop. StartSim has
// to come before any use of server_, which is null until then.
constexpr size_t kInstallerSize = 300 * 1024;

// A TCP connection to 127.0.0.1:port that never sends anything.
class SilentClient {
 public:
  // A TCP connect succeeds once the listening socket's queue takes it, so connected() does not
  // prove that the server has accepted the connection yet. If no socket could be made, connect
  // fails on the bad descriptor and connected_ stays false.
  explicit SilentClient(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~SilentClient() { close(fd_); }
  bool connected() const { return connected_; }
  // Whether the server closed the connection within `timeoutMs`.
  bool ClosedWithin(int timeoutMs) const {
    // A close by the peer also makes the descriptor readable, so poll returns 1 for it; recv then
    // gives 0, or -1 after a reset, and both count as closed. A byte received means the connection
    // is still open. With a time-out of 0 this only looks at the present state.
    pollfd readable{fd_, POLLIN, 0};
    if (poll(&readable, 1, timeoutMs) != 1) return false;
    char byte;
    return recv(fd_, &byte, 1, 0) <= 0;
  }

 private:
  int fd_;
  bool connected_ = false;
};

class DualSchemePortTest : public ::testing::Test {
 protected:
  // The parameter is how long a connection may stay silent before the server closes it. Tests pass
  // a short time to watch that happen, or a long one to rule it out as the reason for a close.
  void StartSim(int firstByteTimeoutMs = 5000) {
    installer_ = testserver::TestServer::RandomBytes(kInstallerSize, 47801);
    std::string path = dir_.path() + "/installer.exe";
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before LoadInstaller reads it.
    std::ofstream(path, std::ios::binary) << installer_;
    vendor_sim::Options options;
    // Port 0 lets the system pick a free port, so the real numbers are known only from Ports()
    // after Start.
    options.ports = {0, 0};
    options.firstByteTimeoutMs = firstByteTimeoutMs;
    options.installerPath = path;
    options.productDirs = testing_support::FixtureProductDirs();
    server_ = std::make_unique<vendor_sim::Server>(options, recorder_);
    std::string error;
    vendor_sim::Downloads downloads;
    vendor_sim::UpdateData data;
    // The order matters: the loaded product goes into LoadUpdateData, whose installerPaths then
    // tell the installer service where to serve it. Both services are registered before Start, so
    // no request can arrive ahead of its handler.
    ASSERT_TRUE(vendor_sim::LoadInstaller(options.installerPath, &downloads.product, &error))
        << error;
    ASSERT_TRUE(vendor_sim::LoadUpdateData(options, downloads, &data, &error)) << error;
    vendor_sim::RegisterInstallerService(*server_, downloads.product, data.installerPaths);
    vendor_sim::RegisterUpdateService(*server_, data);
    ASSERT_TRUE(server_->Start(&error)) << error;
    ASSERT_EQ(server_->Ports().size(), 2u);
  }

  std::string Url(const std::string& scheme, const std::string& host, int port,
                  const std::string& path) const {
    return scheme + "://" + host + ":" + std::to_string(port) + path;
  }

  // This member hides the free function of the same name inside the class, hence the qualified
  // call.
  FetchOptions Trusting() const { return e2e_test::Trusting(server_->CaFile()); }

  // Members are destroyed in reverse order, so the server goes before the recorder it was given
  // and before the folder that holds its installer.
  testing_support::TempDir dir_;
  std::string installer_;
  vendor_sim::Recorder recorder_;
  std::unique_ptr<vendor_sim::Server> server_;
};

TEST_F(DualSchemePortTest, EveryPortServesTheSamePathOverBothSchemes) {
  StartSim();
  struct Origin {
    const char* scheme;
    const char* host;
  };
  const Origin origins[] = {{"http", "127.0.0.1"},
                            {"https", "127.0.0.1"},
                            {"http", "dl.localhost"},
                            {"https", "dl.localhost"},
                            {"https", "localhost"}};
  int https = 0;
  for (int port : server_->Ports()) {
    for (const Origin& origin : origins) {
      for (const std::string& path :
           {testing_support::FixtureCdnPath(), testing_support::FixtureExtraPath()}) {
        std::string url = Url(origin.scheme, origin.host, port, path);
        Fetched fetched = Fetch(url, Trusting());
        ASSERT_EQ(fetched.code, CURLE_OK) << url << ": " << curl_easy_strerror(fetched.code);
        EXPECT_EQ(fetched.status, 200) << url;
        // Comparing inside EXPECT_TRUE keeps 300 KB of binary data out of a failure message, which
        // gives the size instead.
        EXPECT_TRUE(fetched.body == installer_) << url << ": " << fetched.body.size() << " bytes";
        if (std::string(origin.scheme) == "https") ++https;
      }
    }
  }
  std::vector<vendor_sim::RecordedRequest> all = recorder_.All();
  // Two ports, five origins and two paths make 20 requests; three of the five origins are https,
  // which makes 12 of them.
  ASSERT_EQ(all.size(), 20u);
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](auto& r) { return r.scheme == "https"; }),
            https);
}

TEST_F(DualSchemePortTest, HttpsIsRefusedWithoutTheStandInsAuthority) {
  StartSim();
  testing_support::TempDir other;
  // A properly made authority, but not the one that issued the server's certificate.
  testserver::TestCa stranger;
  ASSERT_TRUE(testserver::TestCa::Make(other.path(), &stranger));
  std::string url =
      Url("https", "127.0.0.1", server_->HttpPort(), testing_support::FixtureCdnPath());
  EXPECT_NE(Fetch(url, e2e_test::Trusting(stranger.caFile)).code, CURLE_OK);
  // The client gives up during the TLS handshake, before it sends a request, so nothing may be
  // recorded.
  EXPECT_TRUE(recorder_.All().empty());
}

TEST_F(DualSchemePortTest, InstallerRangesOnBothSchemesOfOnePort) {
  StartSim();
  struct Case {
    const char* range;
    long status;
    size_t first;
    size_t length;
  };
  // The installer has 300 * 1024 = 307200 bytes, so "307190-" asks for the last ten. A start past
  // the end gives 416, and so does a range that is not made of numbers, instead of the whole file.
  const Case cases[] = {
      {"10-19", 206, 10, 10},
      {"307190-", 206, kInstallerSize - 10, 10},
      {"0-", 206, 0, kInstallerSize},
      {"400000-", 416, 0, 0},
      {"abc-", 416, 0, 0},
      {"5-x", 416, 0, 0},
  };
  int port = server_->Ports()[1];
  for (const char* scheme : {"http", "https"}) {
    for (const Case& c : cases) {
      FetchOptions options = Trusting();
      options.range = c.range;
      Fetched fetched =
          Fetch(Url(scheme, "127.0.0.1", port, testing_support::FixtureExtraPath()), options);
      ASSERT_EQ(fetched.code, CURLE_OK) << scheme << " " << c.range;
      EXPECT_EQ(fetched.status, c.status) << scheme << " " << c.range;
      if (c.status == 206) {
        EXPECT_TRUE(fetched.body == installer_.substr(c.first, c.length))
            << scheme << " " << c.range << ": " << fetched.body.size() << " bytes";
      }
    }
  }
}

TEST_F(DualSchemePortTest, ProductEntryDescribesTheServedInstaller) {
  StartSim();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(installer_.data(), installer_.size(), digest, &length, EVP_md5(), nullptr);
  char md5[2 * EVP_MAX_MD_SIZE + 1] = {};
  // Each round writes two digits and a NUL, and the next round overwrites that NUL; the 16 bytes
  // of an MD5 become 32 digits.
  for (unsigned int i = 0; i < length; ++i) snprintf(md5 + 2 * i, 3, "%02x", digest[i]);
  Fetched answer = Fetch(
      Url("http", "127.0.0.1", server_->HttpPort(), "/queryDownloader?SoftWareID=159"), Trusting());
  ASSERT_EQ(answer.status, 200);
  EXPECT_NE(answer.body.find(std::string("<Md5>") + md5 + "</Md5>"), std::string::npos)
      << answer.body;
  EXPECT_NE(answer.body.find("<Filesize>" + std::to_string(kInstallerSize) + "</Filesize>"),
            std::string::npos)
      << answer.body;
}

TEST_F(DualSchemePortTest, SilentClientsHoldUpNoOneAndAreClosed) {
  StartSim(5000);
  int port = server_->HttpPort();
  std::vector<std::unique_ptr<SilentClient>> silent;
  for (int i = 0; i < 3; ++i) {
    silent.push_back(std::make_unique<SilentClient>(port));
    ASSERT_TRUE(silent.back()->connected());
  }
  // Well inside the silent clients' five seconds of grace.
  FetchOptions options = Trusting();
  options.timeoutMs = 2500;
  for (const char* scheme : {"http", "https"}) {
    Fetched fetched =
        Fetch(Url(scheme, "127.0.0.1", port, testing_support::FixtureCdnPath()), options);
    EXPECT_EQ(fetched.code, CURLE_OK) << scheme << ": " << curl_easy_strerror(fetched.code);
    EXPECT_EQ(fetched.status, 200) << scheme;
  }
  // The first client has waited longest. If it is still open here, both fetches were answered
  // while the silent connections were being held.
  EXPECT_FALSE(silent[0]->ClosedWithin(0)) << "closed before its time-out";
  // The 20 seconds are an upper bound; the poll returns as soon as the server closes the
  // connection.
  for (auto& client : silent) EXPECT_TRUE(client->ClosedWithin(20000));
  EXPECT_EQ(recorder_.To(testing_support::FixtureCdnPath()).size(), 2u);
}

TEST_F(DualSchemePortTest, StopClosesConnectionsStillWaitingAndReleasesThePorts) {
  // Two minutes of allowed silence, so a close seen within this test comes from Stop and not from
  // the time-out.
  StartSim(120000);
  std::vector<int> ports = server_->Ports();
  SilentClient waiting(ports[0]);
  ASSERT_TRUE(waiting.connected());
  // Empty options are enough here because plain HTTP needs no CA file.
  ASSERT_EQ(Fetch(Url("http", "127.0.0.1", ports[0], "/portal/velmora.html"), {}).status, 200);
  // Far less than the waiting client's two minutes of grace.
  auto started = std::chrono::steady_clock::now();
  server_->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_TRUE(waiting.ClosedWithin(1000));
  vendor_sim::Options again;
  // Asking for the same numbers makes Start succeed only if Stop has really released them.
  again.ports = ports;
  vendor_sim::Recorder recorder;
  vendor_sim::Server restarted(again, recorder);
  std::string error;
  EXPECT_TRUE(restarted.Start(&error)) << error;
}

TEST_F(DualSchemePortTest, PortInUseFailsStartWithItsNumber) {
  StartSim();
  vendor_sim::Options clash;
  // One port is free to choose and the other is taken, so Start has to fail although part of its
  // list could be opened.
  clash.ports = {0, server_->Ports()[1]};
  vendor_sim::Recorder recorder;
  vendor_sim::Server second(clash, recorder);
  std::string error;
  EXPECT_FALSE(second.Start(&error));
  EXPECT_NE(error.find(std::to_string(server_->Ports()[1])), std::string::npos) << error;
  EXPECT_EQ(
      Fetch(Url("https", "127.0.0.1", server_->Ports()[1], "/portal/velmora.html"), Trusting())
          .status,
      200)
      << "the first stand-in still serves";
}

TEST_F(DualSchemePortTest, UnreadableInstallerIsRefusedWhenLoaded) {
  // One path does not exist, and the other exists but is a folder, which has no file contents to
  // load.
  for (std::string path : {dir_.path() + "/missing.exe", dir_.path()}) {
    std::string error;
    vendor_sim::Installer installer;
    EXPECT_FALSE(vendor_sim::LoadInstaller(path, &installer, &error)) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace e2e_test
