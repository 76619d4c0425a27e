// The telemetry side of the vendor stand-in, on both listeners:
//   POST /collect        a Universal Analytics hit: 200 with a GIF89a pixel; a JSON
//                        report (Content-Type application/json): 200 {"code":0}
//   POST /g/collect      a GA4 hit: 204
//   POST /collector      the test collector of JSON reports: 200 {"code":0}
//   GET  /downloads/service/softwarelog.txt
//                        the base-address file: this stand-in's HTTP base address
//   GET  /csv            the geolocation answer, one CSV line of 14 fields
//   GET  /QueryUser, /AddUserLog, /QueryTools, /QueryDownloader, /ReportLog
//                        the user-log service: short non-empty text answers
//   POST /api/v1/ticket/feedback
//                        the feedback-ticket API: 200 {"status":200,...}
//   POST /api/exception/send
//                        the alert service's integrity exception report: 200 kAlertAnswer
// Other answers are set per test through Recorder faults (kAnswer, kEmpty, ...).
#pragma once

#include "options.h"
#include "recorder.h"
#include "server.h"

namespace vendor_sim {

// The canned answers, for tests that compare against them.
inline constexpr const char kGeolocationAnswer[] =
    "success,Germany,DE,BE,Land Berlin,Berlin,10115,52.52,13.40,Europe/Berlin,"
    "Example ISP,Example Org,AS64496 Example,203.0.113.5";
inline constexpr const char kQueryUserAnswer[] = "70042";
inline constexpr const char kAlertAnswer[] = "{\"code\":0,\"msg\":\"received\"}";

void RegisterTelemetryServices(Server& server, Recorder& recorder, const Options& options);

}  // namespace vendor_sim
