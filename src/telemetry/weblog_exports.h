// The report service's C interface, exported by name from the installer and from
// libweblog.so so that other modules (install scripts) can load it.
#pragma once

#include "telemetry/iweblog.h"

#define WEBLOG_EXPORT __attribute__((visibility("default")))

extern "C" {

// A new report service, or null when out of memory. Release it with DestroyExportObj.
WEBLOG_EXPORT IWebLog* CreateExportObj();
// Releases an object of CreateExportObj; null is ignored.
WEBLOG_EXPORT void DestroyExportObj(IWebLog* object);
// Records one user-log entry (result 1) in the background; returns 0 at once.
WEBLOG_EXPORT int NSISLog(int operationId, int softwareId, int languageId, int siteId);
}
