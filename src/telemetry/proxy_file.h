// The "proxy.txt" override: a file in the working directory whose first word names
// the proxy of the report service's POSTs.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace telemetry {

// The first whitespace-delimited word of `path`, at most 254 characters of it;
// empty when the file is missing, unreadable or blank.
std::string ReadProxyFile(const platform::FileSystem& files, const std::wstring& path);

}  // namespace telemetry
