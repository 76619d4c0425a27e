#include "system/net_frame_check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

#include "platform/code_page.h"
#include "platform/diag_log.h"
#include "platform/paths.h"
#include "system/system_info.h"

namespace FuntionImpl {
namespace {

constexpr const wchar_t* kNetClientKey =
    L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Client";
constexpr size_t kNetVersionReadUnits = 260;
constexpr size_t kMaxLineChars = 1023;

// Reads UTF-8 bytes as text-mode lines without decoding more than a window at a
// time, so a file that is one endless line costs no more than its bytes.
class TextLineReader {
 public:
  // Only a reference is kept, so the bytes must outlive the reader.
  explicit TextLineReader(const std::string& bytes) : bytes_(bytes) {}

  // The next line up to and including its '\n', cut after kMaxLineChars characters;
  // false at the end of the input.
  bool Next(std::wstring* line) {
    // Refills until a newline lies within the first 1023 unread characters, that many are waiting,
    // or the bytes run out. A line of 1500 characters plus its newline comes out as 1023 and then
    // 478 characters.
    while (true) {
      size_t available = pending_.size() - start_;
      auto begin = pending_.begin() + start_;
      auto limit = begin + std::min(available, kMaxLineChars);
      auto newline = std::find(begin, limit, L'\n');
      if (newline != limit) return Take(newline - begin + 1, line);
      if (available >= kMaxLineChars) return Take(kMaxLineChars, line);
      // A last line without a newline is still handed out; false comes only when nothing is left.
      if (read_ == bytes_.size()) return available > 0 && Take(available, line);
      Refill();
    }
  }

 private:
  static constexpr size_t kWindowBytes = 64 * 1024;

  bool Take(size_t count, std::wstring* line) {
    line->assign(pending_, start_, count);
    // Moving the start index avoids shifting the whole buffer for each line; Refill drops the used
    // part.
    start_ += count;
    return true;
  }

  // Decodes the next window of bytes, ending it on a character boundary.
  void Refill() {
    pending_.erase(0, start_);
    start_ = 0;
    size_t end = std::min(read_ + kWindowBytes, bytes_.size());
    // If the first byte after the window is a continuation byte, a character would be cut in two.
    // Stepping back at most three bytes reaches the lead byte of a valid character, which then
    // opens the next window. The read_ + 1 bound keeps at least one byte per window, so reading
    // always advances.
    for (int back = 0; back < 3 && end < bytes_.size() && end > read_ + 1 &&
                       (static_cast<unsigned char>(bytes_[end]) & 0xC0) == 0x80;
         ++back) {
      --end;
    }
    std::string window;
    window.reserve(end - read_);
    for (size_t i = read_; i < end; ++i) {
      // Looks ahead in bytes_ rather than in the window, so a CR LF pair split between two windows
      // is still joined. A lone CR is kept.
      bool crBeforeLf = bytes_[i] == '\r' && i + 1 < bytes_.size() && bytes_[i + 1] == '\n';
      if (!crBeforeLf) window.push_back(bytes_[i]);
    }
    pending_ += platform::CodePageToWide(window, platform::kCpUtf8);
    read_ = end;
  }

  const std::string& bytes_;
  size_t read_ = 0;
  std::wstring pending_;
  size_t start_ = 0;
};

// The decimal number `part` starts with (blanks skipped), saturating; 0 when none.
uint64_t LeadingNumber(std::wstring_view part) {
  size_t at = part.find_first_not_of(L" \t");
  uint64_t value = 0;
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  for (; at < part.size() && part[at] >= L'0' && part[at] <= L'9'; ++at) {
    uint64_t digit = part[at] - L'0';
    // The division tests for overflow before multiplying. Once the maximum is reached, further
    // digits leave it there.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return value;
}

std::array<uint64_t, 4> VersionComponents(const std::wstring& text) {
  std::array<uint64_t, 4> components{};
  std::wstring_view rest(text);
  for (uint64_t& component : components) {
    size_t dot = rest.find(L'.');
    component = LeadingNumber(rest.substr(0, dot));
    if (dot == std::wstring_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return components;
}

}  // namespace

std::wstring getLocalNetVersion(platform::Env& env) {
  return readRegistryStringUpTo(env, platform::Hive::kLocalMachine, kNetClientKey, L"Version",
                                kNetVersionReadUnits);
}

std::wstring ParseNeedNetVersion(const std::string& bytes) {
  TextLineReader reader(bytes);
  std::wstring line;
  bool inSettings = false;
  while (reader.Next(&line)) {
    if (line.size() < 3) continue;
    if (line.find(L"[Settings]") != std::wstring::npos) {
      inSettings = true;
      continue;
    }
    // Both headings are looked for anywhere in a line, and this one ends the reading even before
    // "[Settings]" was seen.
    if (line.find(L"[Text]") != std::wstring::npos) break;
    if (!inSettings) continue;
    size_t equals = line.find(L'=');
    if (equals == std::wstring::npos || equals == 0) continue;
    // The key must match exactly, so a blank before "=" prevents a match. The first match wins,
    // and its value keeps the newline; LeadingNumber stops at it.
    if (line.compare(0, equals, L"NetFrameworkVersion") == 0) return line.substr(equals + 1);
  }
  return {};
}

std::wstring readNeedNetVersion(platform::Env& env, const std::wstring& folder) {
  std::wstring path = platform::JoinPath(folder, L"NetFrameCheck.db");
  // Only a regular file: a pipe of that name would block the read.
  if (env.files().FileSize(path) < 0) return {};
  std::string bytes;
  if (!env.files().ReadFile(path, &bytes)) {
    LOG(INFO) << " Cannot read " << platform::ToUtf8(path);
    return {};
  }
  return ParseNeedNetVersion(bytes);
}

bool IsNetVersionOlder(const std::wstring& local, const std::wstring& need) {
  // Arrays compare from the first element on, as numbers rather than text, so 4.9 is older than
  // 4.10.
  return VersionComponents(local) < VersionComponents(need);
}

bool WillShowNetFrameCheck(platform::Env& env, const std::wstring& folder) {
  std::wstring need = readNeedNetVersion(env, folder);
  if (need.empty()) return false;
  std::wstring local = getLocalNetVersion(env);
  LOG(INFO) << " LocalNetFrame: " << platform::ToUtf8(local)
            << ", NeedNetFrame: " << platform::ToUtf8(need);
  return IsNetVersionOlder(local, need);
}

}  // namespace FuntionImpl
