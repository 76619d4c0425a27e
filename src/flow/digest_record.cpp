/*
 * Splits the text of a digest record into version and digest, and compares such a record with the
 * expected values.
 */
#include "flow/digest_record.h"

#include <algorithm>
#include <cwctype>

#include "platform/code_page.h"

namespace {

constexpr std::string_view kSeparator = "###";

std::wstring Lower(std::wstring text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
  return text;
}

}  // namespace

DigestRecord ParseDigestRecord(std::string_view bytes) {
  // Without a line end find gives npos, so the minimum is the length limit; substr then stops at
  // the end of shorter input.
  std::string_view line = bytes.substr(0, std::min(bytes.find('\n'), kDigestRecordLineMax));
  size_t separator = line.find(kSeparator);
  if (separator == std::string_view::npos) return {};
  return {platform::FromAnsi(std::string(line.substr(0, separator))),
          Lower(platform::FromAnsi(std::string(line.substr(separator + kSeparator.size()))))};
}

bool DigestRecordKeepsInstaller(const DigestRecord& record, const std::wstring& version,
                                const std::wstring& md5, const std::wstring& md5Extra) {
  // The parsed digest is lower case and compared exactly, so both expected digests must be lower
  // case to match.
  return record.version == version && (record.digest == md5 || record.digest == md5Extra);
}
