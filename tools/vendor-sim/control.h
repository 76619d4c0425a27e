// Control routes of the vendor stand-in, for tests and demos that run it as a
// separate process (in-process tests use the Recorder directly):
//   GET  /__sim/requests            every recorded request as a JSON array of
//                                   {scheme, method, path, query, headers{}, body}
//   POST /__sim/clear               forgets the recorded requests and all faults
//   POST /__sim/fault?path=P&kind=K sets a fault on path P; K is empty, status,
//        [&status=N][&bytes=N]      huge, slow, answer or rate (bytes a second);
//        [&delay=MS][&times=N]      status/bytes/delay/times/body as in Fault
//        [&body=TEXT]
// Bad control requests answer 400.
#pragma once

#include "options.h"
#include "recorder.h"
#include "server.h"

namespace vendor_sim {

void RegisterControl(Server& server, Recorder& recorder, const Options& options);

}  // namespace vendor_sim
