/*
 * Forwards both queries to FuntionImpl with the stored Env, caching nothing between calls.
 */
#include "flow/system_info_probe.h"

#include "system/system_info.h"

bool SystemInfoProbe::isWow64() { return FuntionImpl::isWow64(env_); }

bool SystemInfoProbe::hasLocalConfigFile() { return FuntionImpl::hasLocalConfigFile(env_); }
