// Distribution channel of this copy of the installer, from the configuration's site
// number and extra download link. Stateless and thread-safe.
#pragma once

#include <string>

namespace FuntionImpl {

// The channel name of `siteNumber`; some sites look for campaign tokens in the
// lower-cased `downloadLink`. Unknown sites give the number itself ("%d").
std::string getChannelName(int siteNumber, const std::string& downloadLink);

}  // namespace FuntionImpl
