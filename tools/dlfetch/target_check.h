// Whether dlfetch may hand its target to the download engine. The engine continues a
// file beside its resume file (PATH.xml) and replaces both when they do not fit the
// remote file, so a user's files of those names must be recognised before it runs:
// PATH.xml is dlfetch's own only when the engine's plan reader finds a plan in it
// (a size, and tasks tiling a file of that size) and PATH, when it exists, has that
// size (a download reserves its full size at once); a file at PATH is dlfetch's own
// only beside such a plan. Reads through the context's Env; the owner's thread only.
#pragma once

#include <string>

#include "engine/engine_context.h"

// The line that refuses `path` (naming the file that is not ours), or empty when
// dlfetch may download to it.
std::string TargetRefusal(const EngineContext& context, const std::string& path);
