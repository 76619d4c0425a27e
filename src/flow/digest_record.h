// The digest record beside a downloaded installer (its path followed by ".db"),
// written by the MD5 check after a download: one line without a line end, the
// product version in the local ANSI code page, "###", then the installer's MD5
// digest. The install worker reads it on its next run to decide whether a leftover
// installer may stay. The file comes from disk and may be damaged: any bytes parse.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The characters of the record's first line that are read; the rest is ignored.
inline constexpr size_t kDigestRecordLineMax = 259;

struct DigestRecord {
  std::wstring version;  // empty when the line has no "###"
  std::wstring digest;   // lower case; empty when the line has no "###"
};

// The record in the first bytes of the file: its first line (up to '\n', at most
// kDigestRecordLineMax characters) split at the first "###".
DigestRecord ParseDigestRecord(std::string_view bytes);

// Whether the leftover installer the record describes may stay: its version is
// `version` and its digest is `md5` or `md5Extra`.
bool DigestRecordKeepsInstaller(const DigestRecord& record, const std::wstring& version,
                                const std::wstring& md5, const std::wstring& md5Extra);
