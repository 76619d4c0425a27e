// The product the tests of the program run with, whichever product the build is for: the
// shipped product's data (products/velmora) — its configuration file, built with the build's
// hosts, in place of the built product's in the skin archive, and its answers for the vendor
// stand-in — with the tests' own companion programs (tests/support/fixture-product).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/resources.h"

namespace testing_support {

// The folders to hand the stand-in as product folders (Options::productDirs, one --product
// each).
std::vector<std::string> FixtureProductDirs();

// The paths the stand-in serves the product's installer at: those of the configuration file's
// Download_url and Extra_download_url.
std::string FixtureCdnPath();
std::string FixtureExtraPath();

// The configuration file, as the archive carries it.
std::string FixtureConfigureXml();

// The executable's resources with the skin archive carrying FixtureConfigureXml(); the
// archive is made once per process.
std::unique_ptr<platform::Resources> FixtureProductResources();

}  // namespace testing_support
