/*
 * Turns a language index into a path in the skin archive, then reads and parses that entry; a null
 * skin fails the same logged way.
 */
#include "Common/skin_language.h"

#include "flow/language_table.h"
#include "platform/diag_log.h"

namespace lang {

bool LoadLanguageFile(const ui::SkinStore* skin, int languageIndex, LanguageFile* file) {
  std::string name = platform::ToUtf8(LanguageFilePath(languageIndex));
  std::string bytes;
  if (!skin || !skin->Read(name, &bytes) || !file->Parse(bytes)) {
    LOG(INFO) << " Language file missing or damaged: " << name;
    return false;
  }
  return true;
}

}  // namespace lang
