// EngineContext: what every part of the download engine is handed: the platform
// Env (clock, files), where analytics events go, and the HTTP client's settings.
// The Env and the tracker are not owned and must outlive the engine objects.
#pragma once

#include "engine/libcurl_tool.h"
#include "platform/env.h"
#include "telemetry/event_tracker.h"

struct EngineContext {
  platform::Env& env;
  EventTracker& events;
  CurlSettings curl;
};
