/*
 * Runs one set of routes on two internal cpp-httplib listeners, plain and TLS, behind public ports
 * that choose between them. Get, Post and Control only store closures in routes_; Start applies
 * these to both listeners, so routes must be registered before it. A recorded route logs the
 * request, takes the fault set for its path and runs the service's handler unless the fault has
 * already answered. Thread-local variables carry facts between the hooks and handlers of one
 * request.
 */
#include "server.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "test_ca.h"

namespace vendor_sim {
namespace {

constexpr const char* kLoopback = "127.0.0.1";
// dl.localhost is named on its own: *.localhost has too few labels for a wildcard match.
constexpr const char* kServerNames = "IP:127.0.0.1,DNS:localhost,DNS:*.localhost,DNS:dl.localhost";

// Set when a route's handler took the request, so the error handler records only
// requests that reached no route. Each listener thread handles one request at a time.
thread_local bool routed = false;
// The rate fault of the request being handled (0: none), for the file routes.
thread_local int64_t answerRate = 0;

// Streams the body so that its size does not cost memory. httplib calls the provider until all
// bytes are written: 100000 bytes go out as 65536 and then 34464. The offset does not matter
// because every byte is the same.
void StreamFiller(size_t bytes, httplib::Response& response) {
  response.set_content_provider(bytes, "application/octet-stream",
                                [](size_t offset, size_t length, httplib::DataSink& sink) {
                                  static const std::string chunk(64 * 1024, 'A');
                                  (void)offset;
                                  return sink.write(chunk.data(), std::min(length, chunk.size()));
                                });
}

// Answers the fault in place; false when the normal handler must still run.
bool ApplyFault(const Fault& fault, httplib::Response& response) {
  switch (fault.kind) {
    case FaultKind::kEmpty:
      response.status = 200;
      return true;
    case FaultKind::kStatus:
      response.status = fault.status;
      return true;
    case FaultKind::kHugeBody:
      response.status = 200;
      StreamFiller(fault.bodyBytes, response);
      return true;
    case FaultKind::kAnswer:
      response.status = fault.status;
      response.set_content(fault.body, "text/plain");
      return true;
    case FaultKind::kSlow:
      // Holds the thread that handles this request for the whole delay, then lets the normal
      // handler answer.
      std::this_thread::sleep_for(std::chrono::milliseconds(fault.delayMs));
      return false;
    case FaultKind::kRate:
      // Only stores the rate; a handler has to ask for it through AnswerRate, and one that does
      // not is not slowed.
      answerRate = static_cast<int64_t>(fault.bodyBytes);
      return false;
  }
  return false;
}

bool BindListener(httplib::Server& listener, int* bound) {
  *bound = listener.bind_to_any_port(kLoopback);
  return *bound > 0;
}

bool CopyFile(const std::string& from, const std::string& to) {
  std::error_code error;
  // The overload with an error_code reports a file system failure through the return value instead
  // of throwing.
  return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing,
                                    error);
}

}  // namespace

RecordedRequest ToRecorded(const httplib::Request& request, const char* scheme) {
  RecordedRequest recorded;
  recorded.scheme = scheme;
  recorded.method = request.method;
  recorded.path = request.path;
  // The target is the text as sent, so "/a?x=%20" is recorded with the query "x=%20", still
  // encoded.
  size_t question = request.target.find('?');
  if (question != std::string::npos) recorded.query = request.target.substr(question + 1);
  for (const auto& [name, value] : request.headers) {
    // cpp-httplib adds the socket's addresses as pseudo headers; they were not sent.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
        name == "LOCAL_PORT") {
      continue;
    }
    recorded.headers.emplace(name, value);
  }
  recorded.body = request.body;
  return recorded;
}

Server::Server(Options options, Recorder& recorder)
    : options_(std::move(options)), recorder_(recorder) {}

Server::~Server() {
  // The threads use the listeners and the recorder, so they are joined before any member is
  // destroyed.
  Stop();
  if (!certFolder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(certFolder_, ignored);
  }
}

void Server::Get(const std::string& pattern, Handler handler) {
  Route("GET", pattern, std::move(handler), true);
}

void Server::Post(const std::string& pattern, Handler handler) {
  Route("POST", pattern, std::move(handler), true);
}

void Server::Control(const std::string& method, const std::string& pattern, Handler handler) {
  Route(method, pattern, std::move(handler), false);
}

void Server::Route(const std::string& method, const std::string& pattern, Handler handler,
                   bool recorded) {
  // The closure copies its arguments because it runs later, once per listener. The scheme arrives
  // only then, which lets one registration record "http" on one listener and "https" on the other.
  routes_.push_back(
      [this, method, pattern, handler, recorded](httplib::Server& listener, const char* scheme) {
        Handler wrapped = recorded ? Wrap(handler, scheme) : Unrecorded(handler);
        if (method == "GET") {
          listener.Get(pattern, wrapped);
        } else {
          listener.Post(pattern, wrapped);
        }
      });
}

int64_t Server::AnswerRate() { return answerRate; }

Handler Server::Unrecorded(Handler handler) {
  return [handler](const httplib::Request& request, httplib::Response& response) {
    routed = true;
    handler(request, response);
  };
}

Handler Server::Wrap(Handler handler, const char* scheme) {
  // `scheme` is kept as a pointer, so it must stay valid while the listener runs; Start passes
  // string literals.
  return [this, handler, scheme](const httplib::Request& request, httplib::Response& response) {
    routed = true;
    // Recorded before the fault and the handler, so a client that has its answer finds the request
    // in the log, also when a fault answered it.
    recorder_.Record(ToRecorded(request, scheme));
    // Threads serve many requests, so a rate left by an earlier one is cleared before this
    // request's fault is looked up.
    answerRate = 0;
    std::optional<Fault> fault = recorder_.TakeFault(request.path);
    if (fault && ApplyFault(*fault, response)) return;
    handler(request, response);
  };
}

void Server::SetUpListener(httplib::Server& listener, const char* scheme) {
  for (const auto& route : routes_) route(listener, scheme);
  // Runs before routing and resets the flag this thread's last request may have set; Unhandled
  // lets routing go on.
  listener.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    routed = false;
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // httplib calls this for answers with status 400 and above, also those a route gave on purpose.
  // A 500 from a kStatus fault is already in the log, so only unrouted requests, such as those
  // ending in 404, are added here.
  listener.set_error_handler([this, scheme](const httplib::Request& request, httplib::Response&) {
    if (!routed) recorder_.Record(ToRecorded(request, scheme));
    routed = true;
  });
}

bool Server::MakeHttpsListener(std::string* error) {
  std::filesystem::path temp = std::filesystem::temp_directory_path() / "vendor-sim-XXXXXX";
  std::string folder = temp.string();
  // mkdtemp replaces the six X in place, so it needs the writable string and not the path object.
  if (!mkdtemp(folder.data())) {
    *error = "cannot make a folder for the test CA";
    return false;
  }
  // Stored before the later steps can fail, so the destructor removes the folder in those cases
  // too.
  certFolder_ = folder;
  testserver::TestCa ca;
  if (!testserver::TestCa::Make(certFolder_, &ca, kServerNames)) {
    *error = "cannot make the test CA";
    return false;
  }
  caFile_ = ca.caFile;
  // Copied before any public port is bound, so a client that can connect finds the certificate in
  // place.
  if (!options_.caOutPath.empty() && !CopyFile(caFile_, options_.caOutPath)) {
    *error = "cannot write the CA certificate to " + options_.caOutPath;
    return false;
  }
  https_ = std::make_unique<httplib::SSLServer>(ca.certFile.c_str(), ca.keyFile.c_str());
  // The SSLServer constructor returns no error for a bad certificate or key, so it has to be
  // asked.
  if (!https_->is_valid()) {
    *error = "the HTTPS listener rejected its certificate";
    return false;
  }
  return true;
}

bool Server::Start(std::string* error) {
  if (!MakeHttpsListener(error)) return false;
  SetUpListener(http_, "http");
  SetUpListener(*https_, "https");
  // The public ports are known before any thread starts, so handlers read them unlocked.
  if (!OpenPorts(error) || !StartListeners(error)) {
    ports_.clear();  // closes the ports bound so far
    return false;
  }
  // Clients may have queued since OpenPorts; accepting starts only now that both internal port
  // numbers are known.
  for (auto& port : ports_) port->Serve(internalHttpPort_, internalHttpsPort_);
  return true;
}

bool Server::OpenPorts(std::string* error) {
  for (int wanted : options_.ports) {
    auto port =
        std::make_unique<DualSchemePort>(std::chrono::milliseconds(options_.firstByteTimeoutMs));
    // A port that fails here is destroyed on return, while those bound earlier stay in ports_
    // until Start clears them.
    if (!port->Listen(wanted, error)) return false;
    ports_.push_back(std::move(port));
  }
  return true;
}

// The internal listeners, on free loopback ports that only the public ports use.
bool Server::StartListeners(std::string* error) {
  if (!BindListener(http_, &internalHttpPort_)) {
    *error = "cannot bind the internal HTTP listener";
    return false;
  }
  // The port is bound before its thread starts, so the number is known here and a failure can
  // still be returned.
  if (!BindListener(*https_, &internalHttpsPort_)) {
    *error = "cannot bind the internal HTTPS listener";
    http_.stop();
    return false;
  }
  httpThread_ = std::thread([this] { http_.listen_after_bind(); });
  httpsThread_ = std::thread([this] { https_->listen_after_bind(); });
  // stop() is ignored by a listener that is not running yet; Stop must not hang.
  for (int waited = 0; waited < 5000 && (!http_.is_running() || !https_->is_running()); ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void Server::Stop() {
  // Public ports first: their relays end before the listeners behind them go.
  for (auto& port : ports_) port->Stop();
  http_.stop();
  // https_ is null when Start was not called or failed before creating the listener.
  if (https_) https_->stop();
  // The joinable tests let Stop run again, as it does when the destructor follows an explicit
  // call.
  if (httpThread_.joinable()) httpThread_.join();
  if (httpsThread_.joinable()) httpsThread_.join();
}

std::vector<int> Server::Ports() const {
  std::vector<int> numbers;
  // Gives the bound numbers in the order of Options::ports, with the chosen port in place of a 0.
  for (const auto& port : ports_) numbers.push_back(port->port());
  return numbers;
}

std::string Server::HttpBase() const {
  return std::string("http://") + kLoopback + ":" + std::to_string(HttpPort());
}

std::string Server::HttpsBase() const {
  return std::string("https://") + kLoopback + ":" + std::to_string(HttpsPort());
}

}  // namespace vendor_sim
