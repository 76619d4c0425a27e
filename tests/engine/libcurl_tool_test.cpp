// The in-memory requests of CLibcurlTool, its header callback and its error lines,
// against loopback servers over HTTP and HTTPS.
#include "engine/libcurl_tool.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "engine_test_support.h"
#include "mute_host.h"
#include "support/test_env.h"

namespace enginetest {
namespace {

using testserver::Behaviour;
using testserver::TestServer;

// Runs each test twice, the parameter choosing HTTPS when true. Members are destroyed in reverse
// order, so `tool_` and the connections it may keep open go before `server_` does; keep the two in
// this order.
class LibcurlToolTest : public ::testing::TestWithParam<bool> {
 protected:
  LibcurlToolTest() : server_(GetParam()) {}
  LoopbackServer server_;
  CLibcurlTool tool_{TestCurlSettings()};
};

TEST_P(LibcurlToolTest, GetStringReturnsWholeBody) {
  // libcurl delivers a body of this size in many pieces, so the comparison fails if the tool keeps
  // only the last piece or loses one between.
  std::string body = testserver::TestServer::RandomBytes(300000, 1);
  server_->AddFile("/f.bin", body);
  std::string out;
  EXPECT_EQ(CURLE_OK, tool_.httpGetString(server_->Url("/f.bin"), &out, true));
  EXPECT_EQ(body, out);
}

TEST_P(LibcurlToolTest, GetContentIsCutToTheBuffer) {
  server_->AddFile("/page.html", std::string(5000, 'p'));
  std::string out;
  // Read no further than it holds.
  EXPECT_EQ(CURLE_WRITE_ERROR, tool_.httpGetContent(server_->Url("/page.html"), 0, 1000, &out));
  // A size of 1000 yields 999 bytes. The rest of the 5000 is refused, which libcurl reports as a
  // write error, so callers of httpGetContent must expect that code together with usable text.
  EXPECT_EQ(std::string(999, 'p'), out);
}

TEST_P(LibcurlToolTest, HeaderTextIsCutTo1999Bytes) {
  Behaviour b;
  // This value alone is longer than the 1999 bytes kept. Unlike a body past its limit, surplus
  // header text is dropped without failing the transfer: the result stays CURLE_OK and the status
  // is still read.
  b.headers = {{"X-Long", std::string(3000, 'h')}};
  server_->AddFile("/f.bin", "abc", b);
  std::string out;
  long status = 0;
  EXPECT_EQ(CURLE_OK, tool_.httpGetHeader(server_->Url("/f.bin"), &out, &status));
  EXPECT_EQ(200, status);
  EXPECT_EQ(1999u, out.size());
  EXPECT_EQ(0u, out.find("HTTP/1.1 200"));
  EXPECT_EQ(1, server_->CountRequests("HEAD", "/f.bin"));
}

TEST_P(LibcurlToolTest, HeaderTextHoldsEveryResponseOfARedirectChain) {
  server_->AddFile("/final.bin", std::string(1234, 'x'));
  server_->AddRedirect("/hop2", server_->Url("/final.bin"));
  server_->AddRedirect("/hop1", server_->Url("/hop2"));
  std::string out;
  long status = 0;
  EXPECT_EQ(CURLE_OK, tool_.httpGetHeader(server_->Url("/hop1"), &out, &status));
  EXPECT_EQ(200, status);
  // Both redirects and the final answer must have left their headers in `out`, in the order
  // received. Had each response replaced the one before, only the Content-Length would be found;
  // `status` is that of the last response.
  size_t first = out.find("Location: " + server_->Url("/hop2"));
  size_t second = out.find("Location: " + server_->Url("/final.bin"));
  size_t length = out.find("Content-Length: 1234");
  ASSERT_NE(std::string::npos, first);
  ASSERT_NE(std::string::npos, second);
  ASSERT_NE(std::string::npos, length);
  EXPECT_LT(first, second);
  EXPECT_LT(second, length);
}

TEST_P(LibcurlToolTest, PostSendsTheFormBodyAndCollectsTheAnswer) {
  std::string response;
  EXPECT_EQ(CURLE_OK, tool_.httpPost(server_->Url("/api/exception/send"), "a=1&b=two", &response,
                                     SharedCa().caFile));
  EXPECT_EQ("received:a=1&b=two", response);
  auto requests = server_->Requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("POST", requests[0].method);
  EXPECT_EQ("a=1&b=two", requests[0].body);
}

TEST_P(LibcurlToolTest, StalledServerEndsWithTimeOut) {
  Behaviour b;
  b.stallFirstRequests = 1;
  server_->AddFile("/slow", "x", b);
  CurlSettings impatient = TestCurlSettings();
  impatient.requestSilenceSeconds = 1;
  CLibcurlTool tool(impatient);
  LogCapture log;
  std::string out;
  EXPECT_EQ(CURLE_OPERATION_TIMEDOUT, tool.httpGetString(server_->Url("/slow"), &out, true));
  EXPECT_TRUE(log.Contains(" Curl Time out"));
}

// An answer that does not end (1 GiB here) is held to its request's limit: the
// transfer stops there with the bytes up to the limit kept.
TEST_P(LibcurlToolTest, AnswersPastTheirLimitEndTheirTransfer) {
  server_->AddGeneratedFile("/endless", int64_t{1} << 30);
  const std::string url = server_->Url("/endless");
  // The expected bytes are computed with the server's own generator, up to the limit only, so the
  // 1 GiB answer is never built in memory here.
  std::string generated(kMaxAnswerBytes, '\0');
  for (size_t i = 0; i < generated.size(); ++i) generated[i] = TestServer::GeneratedByte(i);
  const struct {
    const char* name;
    std::function<CURLcode(CLibcurlTool&, std::string*)> request;
    std::string held;
  } cases[] = {
      {"string", [&](CLibcurlTool& t, std::string* out) { return t.httpGetString(url, out, true); },
       generated},
      {"portal page",
       [&](CLibcurlTool& t, std::string* out) { return t.httpGetContent(url, 0, 200000, out); },
       generated.substr(0, 199999)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CLibcurlTool tool(TestCurlSettings());
    std::string out;
    EXPECT_EQ(CURLE_WRITE_ERROR, c.request(tool, &out));
    EXPECT_EQ(c.held.size(), out.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print two long binary strings; the
    // size check before it gives the useful number.
    EXPECT_TRUE(out == c.held);
  }
}

// A host that takes the connection and then sends nothing: each request ends by its
// connect limit (a TLS handshake that never completes) or by its silence limit (no
// byte of an answer), as there is no limit on a request in all.
TEST_P(LibcurlToolTest, AMuteHostEndsEachRequestByItsLimits) {
  testserver::MuteHost mute;
  ASSERT_TRUE(mute.Start());
  const std::string url =
      std::string(GetParam() ? "https://" : "http://") + mute.HostPort() + "/f.bin";
  CurlSettings settings = TestCurlSettings();
  settings.requestConnectTimeoutMs = 200;
  settings.requestSilenceSeconds = 1;
  CLibcurlTool tool(settings);
  std::string out;
  long status = 0;
  LogCapture log;
  EXPECT_EQ(CURLE_OPERATION_TIMEDOUT, tool.httpGetHeader(url, &out, &status));
  EXPECT_EQ(CURLE_OPERATION_TIMEDOUT, tool.httpGetContent(url, 0, 200000, &out));
  EXPECT_EQ(CURLE_OPERATION_TIMEDOUT, tool.httpGetString(url, &out, true));
  // One line and one connection for each of the three requests: a timed-out connection is not used
  // again, and the tool does not retry by itself.
  EXPECT_EQ(3, log.Count(" Curl Time out"));
  EXPECT_EQ(3, mute.Connections());
}

// The silence limit is about bytes, not time: an answer that trickles in over
// several limits' worth of seconds arrives whole.
TEST_P(LibcurlToolTest, ASlowSteadyAnswerIsNotCutOff) {
  Behaviour slow;
  slow.bytesPerSecond = 2000;
  const std::string body = TestServer::RandomBytes(6000, 3);  // three seconds
  server_->AddFile("/answer.xml", body, slow);
  CurlSettings settings = TestCurlSettings();
  // The 6000 bytes need three seconds at 2000 a second. A limit of one second on the whole
  // transfer would cut it near byte 2000; as a limit on silence it is not reached while bytes keep
  // coming.
  settings.requestSilenceSeconds = 1;
  std::string out;
  EXPECT_EQ(CURLE_OK,
            CLibcurlTool(settings).httpGetString(server_->Url("/answer.xml"), &out, true));
  EXPECT_TRUE(out == body);
}

// Addresses come from servers; none of them may make the tool read a local file.
TEST_P(LibcurlToolTest, OnlyWebAddressesAreFetched) {
  testing_support::TempDir dir;
  const std::string secret = dir.path() + "/secret.txt";
  { std::ofstream(secret) << "local secret"; }
  // A file address can arrive in two ways, given directly or as the target of a redirect. libcurl
  // restricts the two by separate options, so each needs its own check.
  server_->AddRedirect("/to-file", "file://" + secret);
  std::string out;
  EXPECT_EQ(CURLE_UNSUPPORTED_PROTOCOL, tool_.httpGetString("file://" + secret, &out, false));
  EXPECT_EQ(CURLE_UNSUPPORTED_PROTOCOL, tool_.httpGetString(server_->Url("/to-file"), &out, false));
  EXPECT_EQ(std::string::npos, out.find("local secret"));
}

TEST_P(LibcurlToolTest, HttpsIsNotFollowedToPlainHttp) {
  LoopbackServer plain(false);
  plain->AddFile("/f.bin", "in the clear");
  server_->AddRedirect("/down", plain->Url("/f.bin"));
  std::string out;
  // A tool of its own: its connection to `plain` ends before `plain` does.
  CURLcode rc = CLibcurlTool(TestCurlSettings()).httpGetString(server_->Url("/down"), &out, false);
  // Over HTTPS the redirect must be refused before it is followed: the zero count shows that not
  // even the request went out in the clear.
  if (GetParam()) {
    EXPECT_EQ(CURLE_UNSUPPORTED_PROTOCOL, rc);
    EXPECT_EQ(0, plain->CountRequests("GET", "/f.bin"));
  } else {
    EXPECT_EQ(CURLE_OK, rc);  // plain http may go on to plain http
    EXPECT_EQ("in the clear", out);
  }
}

INSTANTIATE_TEST_SUITE_P(Schemes, LibcurlToolTest, ::testing::Bool(), SchemeName);

// A POST's answer is bounded as well. The test server's form routes refuse bodies
// that would echo a large answer, so a server of this test streams one (1 GiB).
TEST(LibcurlToolPost, AnAnswerPastTheLimitEndsThePost) {
  httplib::Server server;
  server.Post("/p", [](const httplib::Request&, httplib::Response& response) {
    // The length is only announced; the provider is called repeatedly and sends at most 65536
    // bytes each time. sink.write fails once the client has hung up, and returning that result
    // ends the response long before 1 GiB.
    response.set_content_provider(size_t{1} << 30, "text/plain",
                                  [](size_t, size_t length, httplib::DataSink& sink) {
                                    static const std::string block(65536, 'a');
                                    return sink.write(block.data(), std::min(length, block.size()));
                                  });
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  // Checked before the thread starts: ASSERT returns from the test, and destroying a std::thread
  // that was not joined would terminate the process.
  ASSERT_GT(port, 0);
  std::thread serving([&server] { server.listen_after_bind(); });
  // stop() is ignored until the loop runs.
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::string response;
  // The tool is a temporary, gone at the end of this statement, so its connection is closed before
  // the server is asked to stop.
  CURLcode rc =
      CLibcurlTool(TestCurlSettings())
          .httpPost("http://127.0.0.1:" + std::to_string(port) + "/p", "x=1", &response, "");
  server.stop();
  serving.join();
  EXPECT_EQ(CURLE_WRITE_ERROR, rc);
  EXPECT_TRUE(response == std::string(kMaxAnswerBytes, 'a')) << response.size();
}

TEST(LibcurlToolTls, UntrustedServerIsRefused) {
  LoopbackServer server(true);
  server->AddFile("/f.bin", "secret");
  CurlSettings settings = TestCurlSettings();
  settings.caFile.clear();  // the system's authorities do not know the test CA
  CLibcurlTool tool(settings);
  std::string out;
  EXPECT_EQ(CURLE_PEER_FAILED_VERIFICATION, tool.httpGetString(server->Url("/f.bin"), &out, false));
  EXPECT_EQ("", out);
  std::string response;
  EXPECT_EQ(CURLE_PEER_FAILED_VERIFICATION, tool.httpPost(server->Url("/p"), "x=1", &response, ""));
}

TEST(LibcurlToolTls, CertificateMustNameTheHost) {
  testing_support::TempDir dir;
  testserver::TestCa otherName;
  ASSERT_TRUE(testserver::TestCa::Make(dir.path(), &otherName, "DNS:downloads.example.test"));
  // Built directly, as LoopbackServer can only use SharedCa. The client trusts this authority, so
  // the host name is the one thing left to refuse the connection for.
  testserver::TestServer server(&otherName);
  ASSERT_TRUE(server.Start());
  server.AddFile("/f.bin", "secret");
  CurlSettings settings = TestCurlSettings();
  settings.caFile = otherName.caFile;  // trusted authority, wrong host name
  CLibcurlTool tool(settings);
  std::string out;
  EXPECT_EQ(CURLE_PEER_FAILED_VERIFICATION, tool.httpGetString(server.Url("/f.bin"), &out, false));
}

// `line` is fed to the callback with `total` as the expected file size; `accepted` tells whether
// the callback claims the whole line.
struct HeaderCase {
  const char* line;
  int64_t total;
  bool accepted;
  const char* logged;  // empty: nothing
};

TEST(HeaderCallback, ChecksTheContentRangeTotal) {
  // With 4000 expected, a total of 5000 or * is logged as error1 and refused; a range with no
  // slash has no total to compare and gives error2. Only the refused lines are logged.
  const HeaderCase cases[] = {
      {"Content-Range: bytes 0-99/4000\r\n", 4000, true, ""},
      {"Content-Range: bytes 0-99/5000\r\n", 4000, false,
       " HeaderCallback error1: 4000 != Content-Range: bytes 0-99/5000"},
      {"Content-Range: bytes 0-99/*\r\n", 4000, false, " HeaderCallback error1: 4000 != "},
      {"Content-Range: bytes 0-99\r\n", 4000, false,
       " HeaderCallback error2: Content-Range: bytes 0-99"},
      {"content-range: bytes 0-99/5000\r\n", 4000, true, ""},  // not examined: case differs
      {"Content-Length: 100\r\n", 4000, true, ""},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.line);
    LogCapture log;
    RangeResponse response;
    response.total = c.total;
    std::string line = c.line;
    size_t result = CLibcurlTool::HeaderCallback(line.data(), 1, line.size(), &response);
    // libcurl ends the transfer when a header callback returns anything but the number of bytes it
    // was given, so 0 means refused.
    EXPECT_EQ(c.accepted ? line.size() : 0u, result);
    if (*c.logged) {
      EXPECT_TRUE(log.Contains(c.logged));
    } else {
      EXPECT_EQ(0u, log.Lines().size());
    }
  }
  std::string line = "Content-Range: bytes 0-1/9\r\n";
  // With no RangeResponse there is no total to compare with, so the line passes. The empty call
  // returns 0, which is its full length and not a refusal.
  EXPECT_EQ(line.size(), CLibcurlTool::HeaderCallback(line.data(), 1, line.size(), nullptr));
  EXPECT_EQ(0u, CLibcurlTool::HeaderCallback(nullptr, 1, 0, nullptr));
}

TEST(RangeResponse, BodyBelongsOnlyAtTheRequestedOffset) {
  // The cases are judged against a total of 1000. A 206 belongs where its named range starts:
  // 100-199 fits offset 100 and spans 100 bytes, so a Content-Length of 100 agrees and 116 does
  // not. A 200 carries the whole file, so it fits only offset 0 and a length of 1000. An encoding
  // of "identity" changes no bytes and is accepted.
  struct Case {
    std::vector<std::string> lines;
    int64_t from;
    bool belongs;
  } cases[] = {
      {{"HTTP/1.1 206 Partial Content\r\n", "Content-Range: bytes 100-199/1000\r\n"}, 100, true},
      {{"HTTP/1.1 206 Partial Content\r\n", "Content-Range: bytes 0-199/1000\r\n"}, 100, false},
      {{"HTTP/1.1 206 Partial Content\r\n", "content-range: bytes 100-199/999\r\n"}, 100, false},
      {{"HTTP/1.1 206 Partial Content\r\n"}, 100, false},
      {{"HTTP/1.1 200 OK\r\n", "Content-Length: 1000\r\n"}, 0, true},
      {{"HTTP/1.1 200 OK\r\n", "Content-Length: 1000\r\n"}, 100, false},
      {{"HTTP/1.1 200 OK\r\n", "Content-Length: 4321\r\n"}, 0, false},
      {{"HTTP/1.1 404 Not Found\r\n", "Content-Length: 1000\r\n"}, 0, false},
      {{"HTTP/1.1 500 Internal Server Error\r\n", "Content-Range: bytes 0-9/1000\r\n"}, 0, false},
      // The body must be exactly the named span, in no content coding.
      {{"HTTP/1.1 206 Partial Content\r\n", "Content-Range: bytes 100-199/1000\r\n",
        "Content-Length: 100\r\n"},
       100,
       true},
      {{"HTTP/1.1 206 Partial Content\r\n", "Content-Length: 116\r\n",
        "Content-Range: bytes 100-199/1000\r\n"},
       100,
       false},
      {{"HTTP/1.1 206 Partial Content\r\n", "Content-Range: bytes 100-199/1000\r\n",
        "Content-Encoding: gzip\r\n"},
       100,
       false},
      {{"HTTP/1.1 206 Partial Content\r\n", "Content-Range: bytes 100-199/1000\r\n",
        "Content-Encoding: identity\r\n"},
       100,
       true},
      {{"HTTP/1.1 200 OK\r\n", "Content-Length: 1000\r\n", "content-encoding: br\r\n"}, 0, false},
      // The redirect's headers are forgotten when the final answer begins.
      {{"HTTP/1.1 302 Found\r\n", "Content-Range: bytes 5-9/1000\r\n", "HTTP/1.1 206 OK\r\n",
        "Content-Range: bytes 7-9/1000\r\n"},
       7,
       true},
  };
  for (const Case& c : cases) {
    RangeResponse response;
    response.total = 1000;
    // Lines go in one at a time in the order received, since a status line drops what earlier ones
    // left. In the redirect case the 5 of the first range is gone and the 7 of the second decides.
    for (const std::string& line : c.lines) response.Observe(line);
    EXPECT_EQ(c.belongs, response.BodyBelongsAt(c.from)) << c.lines[0] << " from " << c.from;
  }
}

TEST(FigureError, LogsTheLineOfItsCode) {
  // The texts are compared whole, leading space included, so rewording one in the tool means
  // changing it here. 19 and 60 have no text of their own and show the fallback, which prints the
  // code.
  const std::pair<int, const char*> cases[] = {
      {1, " ProtoControl Unsupport!"}, {4, " libcurl InitFailed，Please Try again!"},
      {6, " cannt resovlve server!"},  {14, " Curl unknow error!"},
      {18, " 服务器返回文件大小非法"}, {23, " 接收数据错误"},
      {28, " Curl Time out"},          {33, " 请求的数据范围错误"},
      {19, " Curl Else Error: 19"},    {60, " Curl Else Error: 60"},
  };
  for (auto [code, text] : cases) {
    LogCapture log;
    EXPECT_EQ(1, CLibcurlTool::figureError(code));
    ASSERT_EQ(1u, log.Lines().size()) << code;
    EXPECT_EQ(text, log.Lines()[0]) << code;
  }
}

}  // namespace
}  // namespace enginetest
