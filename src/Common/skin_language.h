// Reading a language file of the window's skin: the file of a language index from
// the skin archive, parsed. Thread-safe (the skin store is).
#pragma once

#include "flow/language_file.h"
#include "ui/skin_store.h"

namespace lang {

// False (logged) when the skin has no such file or it is not XML.
bool LoadLanguageFile(const ui::SkinStore* skin, int languageIndex, LanguageFile* file);

}  // namespace lang
