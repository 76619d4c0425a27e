/*
 * Creates and releases the production service and writes install-step entries with it. A step
 * first obtains the machine identity, since AddUserLog refuses to work without a guid, and then
 * sends one entry. The background variant gives each step a service of its own, so steps started
 * together share no identity or location texts.
 */
#include "telemetry/weblog_factory.h"

#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "telemetry/weblog.h"

namespace telemetry {
IWebLog* CreateWebLog() {
  // Callers across the C interface get null, never an exception.
  try {
    platform::Env& env = platform::Env::Default();
    return new WebLog(env, env.hardwareIds(), WebLogConfig::FromBuildSettings());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The cast is valid only for objects that really are a WebLog, so other implementations of the
// interface must not be passed in.
void DestroyWebLog(IWebLog* object) { delete static_cast<WebLog*>(object); }

bool EnsureUserIdentity(IWebLog& service, int attempts) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const char* guid = nullptr;
    const char* userId = nullptr;
    // The return value says nothing here, as WebLog returns 0 even when it has no identity; the
    // two texts decide.
    service.GetUserIdentity(&guid, &userId);
    if (guid && *guid && userId && *userId) return true;
  }
  return false;
}

int LogInstallStep(IWebLog& service, int operationId, int softwareId, int languageId, int siteId) {
  if (!EnsureUserIdentity(service, 3)) return -1;
  return service.AddUserLog(operationId, 1, "", softwareId, languageId, siteId, "", "", 0, 0);
}

void StartInstallStepLog(int operationId, int softwareId, int languageId, int siteId) {
  IWebLog* service = CreateWebLog();
  if (!service) return;
  try {
    // The pointer and the numbers are captured by value because the thread outlives this call.
    // From here on nothing deletes the service.
    std::thread([=] {
      LogInstallStep(*service, operationId, softwareId, languageId, siteId);
    }).detach();
  } catch (const std::system_error&) {
    DestroyWebLog(service);  // no thread: nothing will be logged
  }
}

}  // namespace telemetry
