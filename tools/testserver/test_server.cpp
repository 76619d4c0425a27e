/*
 * Answers requests from a table of paths, on top of cpp-httplib. GET and HEAD enter Handle, which
 * logs the request and copies the path's entry under the mutex, then works on that copy without
 * the lock. ServeFile turns size, Range header and behaviour into status, headers and a content
 * provider, and the library calls that provider block by block to produce the body. Faults, rate
 * limits and stalls inside a body therefore happen in the provider, those before it in Handle.
 * Both wait through Pause, which watches the stop flag so that Stop can join the server thread
 * promptly.
 */
#include "test_server.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>
#include <random>

namespace testserver {
namespace {

constexpr size_t kChunk = 16384;
// Upper bound of a stall in milliseconds, here two minutes; a stalled answer ends then even if
// nobody calls Stop.
constexpr int64_t kStallLimitMs = 120000;

// A whole string of decimal digits; false for anything else.
bool ParseOffset(const std::string& text, int64_t* value) {
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, *value);
  // Requiring stop == end refuses trailing characters such as "12x", and a number too large for
  // int64_t comes back as an error.
  return !text.empty() && error == std::errc() && stop == end;
}

// Parses "bytes=a-b" or "bytes=a-"; false for anything else (multi-range, suffix,
// words), which the caller answers with 416.
bool ParseRange(const std::string& header, int64_t size, int64_t* first, int64_t* last) {
  const std::string prefix = "bytes=";
  if (header.compare(0, prefix.size(), prefix) != 0) return false;
  std::string asked = header.substr(prefix.size());
  size_t dash = asked.find('-');
  // A suffix range such as "bytes=-5" leaves nothing before the dash, which ParseOffset refuses.
  if (dash == std::string::npos || !ParseOffset(asked.substr(0, dash), first)) return false;
  std::string end = asked.substr(dash + 1);
  if (end.empty()) {
    *last = size - 1;
    return true;
  }
  // In "0-1,5-6" the text after the first dash is "1,5-6", so multi-ranges fail here. An end
  // beyond the file is clamped below: 900-2000 of 1000 bytes becomes 900-999.
  if (!ParseOffset(end, last)) return false;
  *last = std::min<int64_t>(*last, size - 1);
  return true;
}

// When several options are set, noSlash wins over starTotal, and that over announcedTotal. A range
// 0-99 of 1000 bytes with announcedTotal 5 gives "bytes 0-99/5".
std::string ContentRange(int64_t first, int64_t last, int64_t total, const Behaviour& b) {
  std::string text = "bytes " + std::to_string(first) + "-" + std::to_string(last);
  if (b.noSlash) return text;
  if (b.starTotal) return text + "/*";
  return text + "/" + std::to_string(b.announcedTotal >= 0 ? b.announcedTotal : total);
}

std::string ErrorPage(int status) {
  std::string page = "<html><head><title>" + std::to_string(status) +
                     "</title></head><body><h1>Error " + std::to_string(status) + "</h1>";
  page.append(4000, '.');
  return page + "</body></html>\n";
}

}  // namespace

TestServer::TestServer(const TestCa* tls) : tls_(tls != nullptr) {
  if (tls) {
    server_ = std::make_unique<httplib::SSLServer>(tls->certFile.c_str(), tls->keyFile.c_str());
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  // Stalled answers hold a thread each; keep plenty for ten parallel clients.
  server_->new_task_queue = [] { return new httplib::ThreadPool(48); };
  // Tests count connections to see the client's reuse; the library would close each
  // one after 5 requests, so no limit here.
  server_->set_keep_alive_max_count(std::numeric_limits<size_t>::max());
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
  // The library routes HEAD requests to the Get handlers too, so Handle sees both methods.
  server_->Get(".*", handler);
  // POST does not go through Handle: behaviours and redirects do not apply to it, and it does not
  // advance a path's request count.
  server_->Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back({req.method, req.path, "", req.get_header_value("User-Agent"),
                           req.remote_port, req.body});
    }
    res.set_content("received:" + req.body, "text/plain");
  });
}

TestServer::~TestServer() { Stop(); }

void TestServer::SetIdleSeconds(int seconds) { server_->set_keep_alive_timeout(seconds); }

bool TestServer::Start() {
  // A certificate or key that the SSLServer constructor could not load shows up here.
  if (!server_->is_valid()) return false;
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return false;
  // Set before the thread starts; set afterwards, it could overwrite the false of a loop that
  // ended early, and the wait below would not end.
  listening_ = true;
  thread_ = std::thread([this] {
    server_->listen_after_bind();
    listening_ = false;
  });
  // The library ignores stop() until its loop runs, which would leave Stop() joining
  // a thread that accepts for ever: wait for the loop (or its early end).
  while (listening_ && !server_->is_running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return listening_;
}

void TestServer::Stop() {
  // The flag must be raised before the join: handlers asleep in Pause would otherwise hold the
  // library's workers, and so the join, for up to the stall limit.
  stopping_ = true;
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

std::string TestServer::Url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

void TestServer::AddFile(const std::string& path, std::string content, Behaviour behaviour) {
  std::lock_guard<std::mutex> lock(mutex_);
  Entry& e = entries_[path];
  // Answers in progress hold their own reference to the old string, so replacing a file does not
  // disturb them.
  e.content = std::make_shared<const std::string>(std::move(content));
  e.generatedSize = -1;
  e.behaviour = std::move(behaviour);
  e.redirectStatus = 0;
}

void TestServer::AddGeneratedFile(const std::string& path, int64_t size, Behaviour behaviour) {
  std::lock_guard<std::mutex> lock(mutex_);
  Entry& e = entries_[path];
  // A null content is what makes the provider compute bytes with GeneratedByte instead of copying
  // them.
  e.content.reset();
  e.generatedSize = size;
  e.behaviour = std::move(behaviour);
  e.redirectStatus = 0;
}

char TestServer::GeneratedByte(int64_t offset) {
  // The byte depends on the offset alone, so a test can check any range without the whole file.
  // The unsigned product wraps and its top byte is taken: offset 1 gives 0x9E, offset 2 gives
  // 0x3C.
  uint64_t x = static_cast<uint64_t>(offset) * 0x9E3779B97F4A7C15ull;
  return static_cast<char>(x >> 56);
}

void TestServer::SetBehaviour(const std::string& path, Behaviour behaviour) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_[path].behaviour = std::move(behaviour);
  // Restarts the numbering that stallFirstRequests and errorRequests refer to. For a path not
  // added before, this creates an entry without content, which Handle answers with 404 unless
  // errorStatus is set.
  entries_[path].requestsSeen = 0;
}

void TestServer::AddRedirect(const std::string& path, const std::string& location,
                             HeaderList headers, int status) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Content already stored for the path stays, but Handle tests the redirect first.
  Entry& e = entries_[path];
  e.location = location;
  e.redirectStatus = status;
  e.redirectHeaders = std::move(headers);
}

std::vector<RequestRecord> TestServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

int TestServer::CountRequests(const std::string& method, const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(std::count_if(requests_.begin(), requests_.end(), [&](auto& r) {
    return r.method == method && r.path == path;
  }));
}

void TestServer::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}

std::string TestServer::RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 gen(seed);
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; i += 4) {
    uint32_t v = gen();
    // Bytes are taken by shifts, lowest first, so the result does not depend on the machine's byte
    // order. For size 6 the second value supplies only two bytes.
    for (size_t k = 0; k < 4 && i + k < size; ++k) bytes[i + k] = static_cast<char>(v >> (8 * k));
  }
  return bytes;
}

bool TestServer::Pause(const std::atomic<bool>* stopping, int64_t ms) {
  auto stopped = [stopping] { return stopping && stopping->load(); };
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (stopped()) return false;
    // Steps of at most 10 ms bound how late a stop is noticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(ms, 10)));
  }
  return !stopped();
}

void TestServer::ServeContent(const httplib::Request& req, httplib::Response& res,
                              std::shared_ptr<const std::string> content, int64_t bytesPerSecond) {
  // This empties only the library's parsed list; ServeFile still reads the Range header itself.
  const_cast<httplib::Request&>(req).ranges.clear();
  int64_t size = static_cast<int64_t>(content->size());
  Behaviour behaviour;
  behaviour.bytesPerSecond = bytesPerSecond;
  ServeFile(req, res, std::move(content), size, behaviour, nullptr);
}

void TestServer::Handle(const httplib::Request& req, httplib::Response& res) {
  // Ranges are answered here, exactly as the behaviour asks, not by the library.
  const_cast<httplib::Request&>(req).ranges.clear();
  Entry entry;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back({req.method, req.path, req.get_header_value("Range"),
                         req.get_header_value("User-Agent"), req.remote_port, ""});
    auto it = entries_.find(req.path);
    if (it == entries_.end()) {
      res.status = 404;
      res.set_content(ErrorPage(404), "text/html");
      return;
    }
    // Copied before the count goes up, so the first request sees requestsSeen 0. The copy shares
    // the content, and lets a stall run without holding the mutex.
    entry = it->second;
    it->second.requestsSeen++;
  }
  const Behaviour& b = entry.behaviour;
  if (entry.requestsSeen < b.stallFirstRequests) {
    Pause(&stopping_, kStallLimitMs);
    res.status = 503;
    return;
  }
  if (std::find(b.errorRequests.begin(), b.errorRequests.end(), entry.requestsSeen) !=
      b.errorRequests.end()) {
    res.status = 503;
    res.set_content(ErrorPage(res.status), "text/html");
    return;
  }
  for (auto& [name, value] : b.headers) res.set_header(name, value);
  if (entry.redirectStatus != 0) {
    for (auto& [name, value] : entry.redirectHeaders) res.set_header(name, value);
    res.set_header("Location", entry.location);
    res.status = entry.redirectStatus;
    return;
  }
  // An empty file has non-null content and is served normally; only an entry with neither content
  // nor a size is a 404.
  if (b.errorStatus != 0 || (!entry.content && entry.generatedSize < 0)) {
    res.status = b.errorStatus != 0 ? b.errorStatus : 404;
    res.set_content(ErrorPage(res.status), "text/html");
    return;
  }
  int64_t size = entry.content ? static_cast<int64_t>(entry.content->size()) : entry.generatedSize;
  ServeFile(req, res, entry.content, size, b, &stopping_);
}

void TestServer::ServeFile(const httplib::Request& req, httplib::Response& res,
                           std::shared_ptr<const std::string> content, int64_t size,
                           const Behaviour& b, const std::atomic<bool>* stopping) {
  int64_t first = 0;
  int64_t last = size - 1;
  std::string range = req.get_header_value("Range");
  if (!range.empty() && !b.ignoreRange) {
    // An empty file has no satisfiable range, so even "bytes=0-" gets 416 there.
    if (!ParseRange(range, size, &first, &last) || first >= size || first > last) {
      res.status = 416;
      res.set_header("Content-Range", "bytes */" + std::to_string(size));
      return;
    }
    res.status = 206;
    res.set_header("Content-Range", ContentRange(first, last, size, b));
  } else {
    res.status = 200;
  }
  res.set_header("Accept-Ranges", "bytes");
  if (req.method == "HEAD" && b.noContentLength) return;
  // Padding applies to partial answers only. Range 100-199 with leadingBytes 10 and extraBytes 5
  // gives a body of 115 bytes.
  const int64_t padding = res.status == 206 ? b.extraBytes + b.leadingBytes : 0;
  const int64_t leading = res.status == 206 ? b.leadingBytes : 0;
  const int64_t bodyLength = last - first + 1 + padding;
  // The library runs the provider after the handler has returned, so everything is captured by
  // value, including a copy of the behaviour behind the reference `b`. Here `offset` counts body
  // bytes already sent and `length` those remaining; returning false drops the connection.
  auto provider = [content, size, first, leading, b, stopping](size_t offset, size_t length,
                                                               httplib::DataSink& sink) {
    int64_t sent = static_cast<int64_t>(offset);
    size_t step = kChunk;
    // One block is about a fiftieth of a second's worth: at 1000 bytes per second, 20 bytes
    // followed by a 20 ms pause. Rates below 50 send single bytes with longer pauses.
    if (b.bytesPerSecond > 0) step = std::max<size_t>(1, b.bytesPerSecond / 50);
    step = std::min(step, length);
    if (b.closeAfterBytes >= 0 && sent >= b.closeAfterBytes) return false;
    if (b.stallAfterBytes >= 0 && sent >= b.stallAfterBytes) {
      Pause(stopping, kStallLimitMs);
      return false;
    }
    // With one limit set and the other at -1, the maximum is the one set. Shortening the block
    // makes the body stop exactly there: closeAfterBytes 20000 sends 16384, then 3616, and the
    // next call closes.
    int64_t limit = std::max(b.closeAfterBytes, b.stallAfterBytes);
    if (limit >= 0) step = std::min<size_t>(step, limit - sent);
    // Ends a block where the filler ends; a block that straddled the border would start before
    // `first` and go out entirely as filler.
    if (sent < leading) step = std::min<size_t>(step, leading - sent);
    std::string block(step, 'X');  // outside the range: filler
    // Maps the body position to a file offset: with first 100 and leading 10, body byte 10 is file
    // byte 100. Extra bytes past the range are real file bytes while the file lasts, then filler.
    int64_t pos = first + sent - leading;
    size_t n = pos >= first && pos < size ? std::min<size_t>(step, size - pos) : 0;
    if (content && n > 0) {
      block.replace(0, n, *content, pos, n);
    } else if (!content) {
      for (size_t i = 0; i < n; ++i) block[i] = GeneratedByte(pos + i);
    }
    if (!sink.write(block.data(), block.size())) return false;
    if (b.bytesPerSecond > 0) {
      return Pause(stopping, 1000 * static_cast<int64_t>(step) / b.bytesPerSecond);
    }
    return true;
  };
  // The full length is announced even when the provider will stop early, so the client can tell
  // that the body was cut short.
  res.set_content_provider(static_cast<size_t>(bodyLength), "application/octet-stream", provider);
}

}  // namespace testserver
