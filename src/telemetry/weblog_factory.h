// The production report service and the one-call user-log entry of install
// scripts; the exported C functions (weblog_exports.h) forward here.
#pragma once

#include "telemetry/iweblog.h"

namespace telemetry {

// A WebLog over the real system and the build's addresses; null when out of memory.
IWebLog* CreateWebLog();
// Releases an object of CreateWebLog; null is ignored.
void DestroyWebLog(IWebLog* object);

// Asks `service` for the machine identity until it delivers a guid and a user id,
// at most `attempts` times; true when it did.
bool EnsureUserIdentity(IWebLog& service, int attempts);

// What an install script's single call does, on the caller's thread: the identity
// (at most three tries; nothing is logged without one), then the user-log entry with
// result 1. Returns the AddUserLog result, or -1 when no identity came.
int LogInstallStep(IWebLog& service, int operationId, int softwareId, int languageId, int siteId);

// Starts LogInstallStep on a thread of its own, on a service that lives until the
// process ends; returns at once.
void StartInstallStepLog(int operationId, int softwareId, int languageId, int siteId);

}  // namespace telemetry
