// The ".db" digest record beside a downloaded installer, as the install worker's
// stale-download check reads it. Only the first line, at most 259 characters, counts;
// fields come only from a line that holds "###"; the digest is lower case; and the
// leftover installer stays only for the expected version and one of the two digests.
//
// Input: the expected version, NUL, `Md5`, NUL, `Md5_extra`, NUL, the record's bytes.
#include "flow/digest_record.h"

#include <cwctype>

#include "fuzz/fuzz_support.h"
#include "platform/code_page.h"

namespace {

bool operator==(const DigestRecord& a, const DigestRecord& b) {
  return a.version == b.version && a.digest == b.digest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> fields = fuzz::Fields(fuzz::Text(data, size), 4);
  const std::string& bytes = fields[3];
  DigestRecord record = ParseDigestRecord(bytes);

  std::string line = bytes.substr(0, bytes.find('\n')).substr(0, kDigestRecordLineMax);
  FUZZ_CHECK(ParseDigestRecord(line) == record);
  FUZZ_CHECK(ParseDigestRecord(line + "\n" + bytes) == record);
  if (line.find("###") == std::string::npos) {
    FUZZ_CHECK(record.version.empty() && record.digest.empty());
  }
  for (wchar_t c : record.digest) FUZZ_CHECK(static_cast<wchar_t>(std::towlower(c)) == c);

  std::wstring version = platform::FromAnsi(fields[0]);
  std::wstring md5 = platform::FromAnsi(fields[1]);
  std::wstring md5Extra = platform::FromAnsi(fields[2]);
  if (DigestRecordKeepsInstaller(record, version, md5, md5Extra)) {
    FUZZ_CHECK(record.version == version);
    FUZZ_CHECK(record.digest == md5 || record.digest == md5Extra);
  }
  return 0;
}
