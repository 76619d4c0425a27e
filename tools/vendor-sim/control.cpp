#include "control.h"

#include <json/json.h>

#include <cstdlib>
#include <map>

namespace vendor_sim {
namespace {

Json::Value ToJson(const RecordedRequest& request) {
  Json::Value item(Json::objectValue);
  item["scheme"] = request.scheme;
  item["method"] = request.method;
  item["path"] = request.path;
  item["query"] = request.query;
  Json::Value headers(Json::objectValue);
  // A JSON object holds one value per key, so when the same name occurs twice in the multimap the
  // later entry is the one shown.
  for (const auto& [name, value] : request.headers) headers[name] = value;
  item["headers"] = headers;
  item["body"] = request.body;
  return item;
}

bool ParseKind(const std::string& text, FaultKind* kind) {
  static const std::map<std::string, FaultKind> kinds = {
      {"empty", FaultKind::kEmpty}, {"status", FaultKind::kStatus}, {"huge", FaultKind::kHugeBody},
      {"slow", FaultKind::kSlow},   {"answer", FaultKind::kAnswer}, {"rate", FaultKind::kRate}};
  auto found = kinds.find(text);
  if (found == kinds.end()) return false;
  *kind = found->second;
  return true;
}

// Reads an optional integer parameter; false when it is present but not a number.
bool ReadNumber(const httplib::Request& request, const char* name, long long* value) {
  // An absent parameter leaves *value alone, so the caller's default stays.
  if (!request.has_param(name)) return true;
  std::string text = request.get_param_value(name);
  char* end = nullptr;
  long long parsed = std::strtoll(text.c_str(), &end, 10);
  // strtoll stops at the first character it cannot use: "12x" leaves end on 'x' and is refused. An
  // empty text leaves end on the terminator, so it needs its own test.
  if (text.empty() || *end != '\0') return false;
  *value = parsed;
  return true;
}

bool ParseFault(const httplib::Request& request, Fault* fault) {
  if (!ParseKind(request.get_param_value("kind"), &fault->kind)) return false;
  // Starts from the defaults in Fault, so kind=status alone means status 500 until cleared.
  long long status = fault->status, bytes = static_cast<long long>(fault->bodyBytes),
            delay = fault->delayMs, times = fault->times;
  // Negative sizes and delays are refused before the casts below; a negative `times` is valid and
  // means until cleared.
  if (!ReadNumber(request, "status", &status) || !ReadNumber(request, "bytes", &bytes) ||
      !ReadNumber(request, "delay", &delay) || !ReadNumber(request, "times", &times) || bytes < 0 ||
      delay < 0) {
    return false;
  }
  fault->status = static_cast<int>(status);
  fault->bodyBytes = static_cast<size_t>(bytes);
  fault->delayMs = static_cast<int>(delay);
  fault->times = static_cast<int>(times);
  fault->body = request.get_param_value("body");
  return true;
}

}  // namespace

void RegisterControl(Server& server, Recorder& recorder, const Options&) {
  server.Control("GET", "/__sim/requests",
                 [&recorder](const httplib::Request&, httplib::Response& response) {
                   Json::Value list(Json::arrayValue);
                   for (const RecordedRequest& request : recorder.All())
                     list.append(ToJson(request));
                   response.set_content(Json::writeString(Json::StreamWriterBuilder(), list),
                                        "application/json");
                 });
  server.Control("POST", "/__sim/clear",
                 [&recorder](const httplib::Request&, httplib::Response& response) {
                   recorder.Clear();
                   recorder.ClearFaults();
                   response.set_content("ok", "text/plain");
                 });
  server.Control("POST", "/__sim/fault",
                 [&recorder](const httplib::Request& request, httplib::Response& response) {
                   Fault fault;
                   std::string path = request.get_param_value("path");
                   // A refused request never reaches the recorder, so an earlier fault on that
                   // path stays in force.
                   if (path.empty() || !ParseFault(request, &fault)) {
                     response.status = 400;
                     return;
                   }
                   recorder.SetFault(path, fault);
                   response.set_content("ok", "text/plain");
                 });
}

}  // namespace vendor_sim
