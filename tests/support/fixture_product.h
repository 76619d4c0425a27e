// The product the tests of the program run with, whichever product the build is for: its
// configuration file (tests/support/fixture-product/configure, built with the build's hosts)
// in place of the product's in the build's skin archive, and its answers for the vendor
// stand-in (that folder's vendor-sim.json: downloader 159, the installer at kFixtureCdnPath
// and kFixtureExtraPath, a portal page). Its values are the tests' own.
#pragma once

#include <memory>
#include <string>

#include "platform/resources.h"

namespace testing_support {

inline constexpr const char kFixtureCdnPath[] = "/velmora/screenrecorder_velmora.exe";
inline constexpr const char kFixtureExtraPath[] = "/downloads/extra/screenrecorder_velmora.exe";

// The folder to hand the stand-in as a product folder (Options::productDirs, --product).
std::string FixtureProductDir();

// The configuration file, as the archive carries it.
std::string FixtureConfigureXml();

// The executable's resources with the skin archive carrying FixtureConfigureXml(); the
// archive is made once per process.
std::unique_ptr<platform::Resources> FixtureProductResources();

}  // namespace testing_support
