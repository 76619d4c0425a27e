/*
 * Plain C entry points that forward to the factory functions.
 */
#include "telemetry/weblog_exports.h"

#include "telemetry/weblog_factory.h"

IWebLog* CreateExportObj() { return telemetry::CreateWebLog(); }

void DestroyExportObj(IWebLog* object) { telemetry::DestroyWebLog(object); }

int NSISLog(int operationId, int softwareId, int languageId, int siteId) {
  // The outcome is not passed on: callers get 0 even if no entry could be started.
  telemetry::StartInstallStepLog(operationId, softwareId, languageId, siteId);
  return 0;
}
