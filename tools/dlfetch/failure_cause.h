// The one line dlfetch prints on standard error when a download failed: its cause as
// the engine knows it. A local failure of the target comes first, then the facade's
// result, then the latest failed request (an HTTP error status, else libcurl's
// result and its own words, which tell an untrusted authority, an expired
// certificate and a wrong host name apart).
#pragma once

#include <string>

#include "engine/download_impl.h"

// REQUIRES: `result` is the facade's latest SuperDownloadFile result, other than 1,
// for a download of `url` to `path`.
std::string FailureCause(int result, const CDownLoadImpl& facade, const std::string& url,
                         const std::string& path);
