// TestServer: an in-process HTTP or HTTPS file server on 127.0.0.1 for tests and
// local stand-ins.
//
// It serves byte strings under paths with single byte ranges ("Range: bytes=a-b",
// "a-") and, per path, misbehaves on request (see Behaviour): ignores the range,
// announces a wrong or "*" total or a Content-Range without "/", sends more bytes
// than asked or filler before the range, closes or stalls part-way, answers with an error page,
// always or to chosen requests, limits the rate of each connection, or stalls the first
// requests. Paths may also redirect, with extra headers (for example CDN cache headers) on the
// redirect or the file.
//
// The server listens on an ephemeral port from Start() to Stop() (or destruction);
// Stop() also releases stalled answers. All methods are thread-safe; handlers run on
// the server's own thread pool. Each request records the client's port, so tests
// can count connections; a connection serves as many requests as its client sends.
// A POST to any path is recorded and answered 200 with "received:" followed by its
// body.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "test_ca.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace testserver {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// How a served path answers. The default is a well-behaved range server.
struct Behaviour {
  bool ignoreRange = false;      // answer 200 with the whole file
  int64_t announcedTotal = -1;   // Content-Range total to announce instead of the size
  bool starTotal = false;        // "bytes a-b/*"
  bool noSlash = false;          // "bytes a-b"
  int64_t extraBytes = 0;        // body bytes sent past the range asked for
  int64_t leadingBytes = 0;      // filler bytes sent before the range asked for
  int64_t closeAfterBytes = -1;  // drop the connection after this many body bytes
  int64_t stallAfterBytes = -1;  // send nothing more after this many body bytes
  int errorStatus = 0;           // answer every request with this status and an HTML page
  int64_t bytesPerSecond = 0;    // rate limit of each answer (0: unlimited)
  int stallFirstRequests = 0;    // the first n requests get no answer at all
  // Requests answered 503 with an error page (a blip), by their number since the
  // behaviour was set, 0 first.
  std::vector<int> errorRequests;
  bool noContentLength = false;  // HEAD answers carry no Content-Length
  HeaderList headers;            // extra headers on every answer
};

// One request as the server saw it.
struct RequestRecord {
  std::string method;
  std::string path;
  std::string range;  // the Range header, empty when none
  std::string userAgent;
  int remotePort = 0;
  std::string body;  // of a POST
};

class TestServer {
 public:
  // HTTPS with the CA's server certificate when `tls` is given, else plain HTTP.
  explicit TestServer(const TestCa* tls = nullptr);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // How long a kept-alive connection may stay idle before the server closes it
  // (the HTTP library's 5 s by default). Before Start().
  void SetIdleSeconds(int seconds);
  // Binds 127.0.0.1 on a free port and serves in the background; false on failure.
  bool Start();
  void Stop();
  int port() const { return port_; }
  // "http://127.0.0.1:<port>" + path (or https).
  std::string Url(const std::string& path) const;

  void AddFile(const std::string& path, std::string content, Behaviour behaviour = {});
  // A file of `size` bytes that exists only as a formula (GeneratedByte), so that
  // files beyond what memory holds (several GiB) can be served.
  void AddGeneratedFile(const std::string& path, int64_t size, Behaviour behaviour = {});
  static char GeneratedByte(int64_t offset);
  void SetBehaviour(const std::string& path, Behaviour behaviour);
  // `path` answers `status` with "Location: <location>" and the extra headers.
  void AddRedirect(const std::string& path, const std::string& location, HeaderList headers = {},
                   int status = 302);

  std::vector<RequestRecord> Requests() const;
  // Requests of one method ("GET", "HEAD") for one path.
  int CountRequests(const std::string& method, const std::string& path) const;
  void ClearRequests();

  // Deterministic pseudo-random bytes (content for served files).
  static std::string RandomBytes(size_t size, uint32_t seed);

  // Answers a GET or HEAD with `content` as a well-behaved file server does: the
  // whole file, one byte range as 206, or 416; at most `bytesPerSecond` when it is
  // positive. For other servers' file routes.
  static void ServeContent(const httplib::Request& req, httplib::Response& res,
                           std::shared_ptr<const std::string> content, int64_t bytesPerSecond = 0);

 private:
  struct Entry {
    std::shared_ptr<const std::string> content;
    int64_t generatedSize = -1;
    Behaviour behaviour;
    std::string location;
    int redirectStatus = 0;
    HeaderList redirectHeaders;
    int requestsSeen = 0;
  };

  void Handle(const httplib::Request& req, httplib::Response& res);
  // `stopping` (may be null: never) cuts the pauses a behaviour asks for short.
  static void ServeFile(const httplib::Request& req, httplib::Response& res,
                        std::shared_ptr<const std::string> content, int64_t size,
                        const Behaviour& b, const std::atomic<bool>* stopping);
  // Sleeps in short steps until `*stopping` or `ms` elapse; false once stopping.
  static bool Pause(const std::atomic<bool>* stopping, int64_t ms);

  std::unique_ptr<httplib::Server> server_;
  bool tls_ = false;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> listening_{false};  // the server thread has not left its loop
  mutable std::mutex mutex_;
  std::map<std::string, Entry> entries_;
  std::vector<RequestRecord> requests_;
};

}  // namespace testserver
