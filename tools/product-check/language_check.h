// The language files of a staged skin (language/language_<name>.xml): each parses and holds
// every label of the default language's file (language_english.xml), in the container of the
// same name; the window shows an empty text for a label it does not find. Pure check.
#pragma once

#include "product-check/findings.h"
#include "product-check/skin_folder.h"

namespace product_check {

inline constexpr char kDefaultLanguageFile[] = "language/language_english.xml";

void CheckLanguageFiles(const SkinFolder& skin, Findings* findings);

}  // namespace product_check
