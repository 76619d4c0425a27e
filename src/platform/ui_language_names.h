// Names of Windows user-interface language identifiers (LANGIDs), as the analytics
// and the start-up report show them: language, an underscore, country
// ("English_United States"). Pure and thread-safe.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The name of `langId`: "Neutral_Neutral" for 0, "Default_Default" for 0x0400, the
// table's name for the 141 known identifiers, otherwise the identifier itself as
// "0x%.4x" twice, joined by an underscore ("0x0c3b_0x0c3b").
std::string UiLanguageName(uint16_t langId);

}  // namespace platform
