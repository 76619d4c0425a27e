/*
 * Answers usage-tracking, user-log and alert requests with fixed replies, so a client under test
 * sees its calls succeed. RegisterTelemetryServices adds three groups of routes to the Server,
 * which must happen before Server::Start. The handlers keep no state between requests, and just
 * one reads its request, to choose between two reply formats.
 */
#include "telemetry_services.h"

#include <string>

namespace vendor_sim {
namespace {

// The smallest transparent GIF: what an analytics collector answers a hit with.
const std::string& TrackingPixel() {
  // The length is explicit because the image holds zero bytes: built from the pointer alone, the
  // string would end at the first one, after 7 of its 43 bytes.
  static const std::string pixel(
      "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04\x01\x00\x00\x00"
      "\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
      43);
  return pixel;
}

// Tests for a prefix, so "application/json; charset=utf-8" counts as JSON too. A request without
// the header yields an empty string and counts as not JSON.
bool IsJson(const httplib::Request& request) {
  return request.get_header_value("Content-Type").rfind("application/json", 0) == 0;
}

void AnswerText(httplib::Response& response, const std::string& text) {
  response.set_content(text, "text/plain");
}

// cpp-httplib matches a pattern against the whole path, so "/collect" takes neither "/g/collect"
// nor "/collector", and the order of these three does not matter.
void RegisterAnalytics(Server& server) {
  server.Post("/collect", [](const httplib::Request& request, httplib::Response& response) {
    if (IsJson(request)) {
      response.set_content("{\"code\":0}", "application/json");
    } else {
      response.set_content(TrackingPixel(), "image/gif");
    }
  });
  server.Post("/g/collect",
              [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
  server.Post("/collector", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{\"code\":0}", "application/json");
  });
}

void RegisterUserLog(Server& server) {
  // The base address is asked for on each request, since the port is 0 until Start has bound it.
  // The handler holds the server by reference, so the server must outlive its routes.
  server.Get("/downloads/service/softwarelog.txt",
             [&server](const httplib::Request&, httplib::Response& response) {
               AnswerText(response, server.HttpBase());
             });
  server.Get("/csv", [](const httplib::Request&, httplib::Response& response) {
    AnswerText(response, kGeolocationAnswer);
  });
  server.Get("/QueryUser", [](const httplib::Request&, httplib::Response& response) {
    AnswerText(response, kQueryUserAnswer);
  });
  for (const char* path : {"/AddUserLog", "/ReportLog"}) {
    server.Get(path, [](const httplib::Request&, httplib::Response& response) {
      AnswerText(response, "1");
    });
  }
  server.Get("/QueryTools", [](const httplib::Request&, httplib::Response& response) {
    AnswerText(response, "tools:none");
  });
  server.Get("/QueryDownloader", [](const httplib::Request&, httplib::Response& response) {
    AnswerText(response, "downloader:none");
  });
  server.Post("/api/v1/ticket/feedback", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{\"status\":200,\"message\":\"ticket created\"}", "application/json");
  });
}

void RegisterAlertService(Server& server) {
  server.Post("/api/exception/send", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(kAlertAnswer, "application/json");
  });
}

}  // namespace

void RegisterTelemetryServices(Server& server, Recorder&, const Options&) {
  RegisterAnalytics(server);
  RegisterUserLog(server);
  RegisterAlertService(server);
}

}  // namespace vendor_sim
