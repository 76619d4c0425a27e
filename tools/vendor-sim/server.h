// Server: the vendor stand-in on 127.0.0.1. Each public port (Options::ports)
// speaks both HTTP and HTTPS and hands each connection to one of two internal
// listeners, plain HTTP and HTTPS, that serve the same routes.
//
// Services add their routes with Get/Post before Start. Every request that reaches
// a route is first recorded in the Recorder, then the fault set for its path (if
// any) is applied, and only then the service's handler runs. Requests to no route
// are recorded too and answered 404. The HTTPS listener uses a certificate for
// 127.0.0.1, localhost, *.localhost and dl.localhost signed by a CA made at start;
// the CA's certificate is written to Options::caOutPath and kept at CaFile().
// Start/Stop from one thread; handlers run on the listeners' threads.
#pragma once

#include <httplib.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dual_scheme_port.h"
#include "options.h"
#include "recorder.h"

namespace vendor_sim {

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

class Server {
 public:
  Server(Options options, Recorder& recorder);
  ~Server();  // stops the listeners
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // `pattern` is a regular expression over the decoded path, as in cpp-httplib.
  void Get(const std::string& pattern, Handler handler);
  void Post(const std::string& pattern, Handler handler);
  // A route for the stand-in's own control requests: neither recorded nor faulted.
  void Control(const std::string& method, const std::string& pattern, Handler handler);

  // Binds every port and serves on background threads. False (and nothing running)
  // when a port cannot be bound or the CA cannot be made.
  bool Start(std::string* error);
  void Stop();

  // The bound public ports, in the order of Options::ports; valid after Start.
  std::vector<int> Ports() const;
  // For a file route's handler: the bytes a second its answer may send (a rate fault
  // on the request), 0 for no limit.
  static int64_t AnswerRate();
  // The first public port, for either scheme; 0 before Start.
  int HttpPort() const { return ports_.empty() ? 0 : ports_[0]->port(); }
  int HttpsPort() const { return HttpPort(); }
  // "http://127.0.0.1:<port>" and "https://127.0.0.1:<port>" on the first port.
  std::string HttpBase() const;
  std::string HttpsBase() const;
  // PEM file of the CA that signed the HTTPS certificate; valid after Start.
  const std::string& CaFile() const { return caFile_; }
  const Options& options() const { return options_; }

 private:
  Handler Wrap(Handler handler, const char* scheme);
  static Handler Unrecorded(Handler handler);
  void Route(const std::string& method, const std::string& pattern, Handler handler, bool recorded);
  bool MakeHttpsListener(std::string* error);
  void SetUpListener(httplib::Server& listener, const char* scheme);
  bool OpenPorts(std::string* error);
  bool StartListeners(std::string* error);

  Options options_;
  Recorder& recorder_;
  std::string certFolder_;
  std::string caFile_;
  httplib::Server http_;
  std::unique_ptr<httplib::Server> https_;
  // Routes added before Start, replayed on the HTTPS listener once it exists.
  std::vector<std::function<void(httplib::Server&, const char*)>> routes_;
  int internalHttpPort_ = 0;
  int internalHttpsPort_ = 0;
  std::thread httpThread_;
  std::thread httpsThread_;
  std::vector<std::unique_ptr<DualSchemePort>> ports_;
};

// A RecordedRequest made from what cpp-httplib parsed.
RecordedRequest ToRecorded(const httplib::Request& request, const char* scheme);

}  // namespace vendor_sim
