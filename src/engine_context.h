// EngineContext: what every part of the download engine is handed: the platform
// Env (clock, files), where analytics events go, and the HTTP client's settings.
// The Env and the tracker are not owned and must outlive the engine objects.
#pragma once

#include "event_tracker.h"
#include "libcurl_tool.h"
#include "platform/env.h"

struct EngineContext {
  platform::Env& env;
  EventTracker& events;
  CurlSettings curl;
};
