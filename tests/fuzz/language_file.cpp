// A language file of the skin: its pages and their labels. Every key a page lists
// must be found again by Text, with the text of its first occurrence.
#include "flow/language_file.h"

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lang::LanguageFile file;
  if (!file.Parse(fuzz::Text(data, size))) return 0;
  for (const wchar_t* page : {L"install_page", L"message_page"}) {
    const lang::LanguageFile::Entries* entries = file.Page(page);
    if (!entries) {
      FUZZ_CHECK(file.Text(page, L"install_btn").empty());
      continue;
    }
    for (size_t i = 0; i < entries->size(); ++i) {
      const auto& [key, text] = (*entries)[i];
      bool first = true;
      for (size_t j = 0; j < i; ++j) first = first && (*entries)[j].first != key;
      if (first) FUZZ_CHECK(file.Text(page, key) == text);
    }
  }
  return 0;
}
