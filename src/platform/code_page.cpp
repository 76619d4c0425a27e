#include "platform/code_page.h"

#include <errno.h>
#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cstdint>

#include "platform/diag_log.h"

namespace platform {
namespace {

// glibc's name for the host's wchar_t encoding (UTF-32 in host byte order).
constexpr const char* kWideCharset = "WCHAR_T";

std::string CharsetOf(unsigned codePage) {
  switch (codePage) {
    case kCpAcp:
      return nl_langinfo(CODESET);
    case kCpUtf8:
      return "UTF-8";
    case kCpGbk:
      return "GBK";
    default:
      return "CP" + std::to_string(codePage);
  }
}

// Owns one iconv descriptor for the length of one conversion.
class Converter {
 public:
  Converter(const std::string& to, const std::string& from)
      : cd_(iconv_open(to.c_str(), from.c_str())) {
    if (!ok()) LOG(INFO) << " iconv cannot convert from " << from << " to " << to;
  }
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts `in` into `out`. Input iconv rejects (a character the target lacks, an
  // invalid or truncated sequence) is skipped `unit` bytes at a time, each skip
  // appending `replacement`.
  void Run(const char* in, size_t inLeft, size_t unit, const std::string& replacement,
           std::string* out) {
    char buffer[4096];
    while (inLeft > 0) {
      char* outPtr = buffer;
      size_t outLeft = sizeof(buffer);
      size_t rc = iconv(cd_, const_cast<char**>(&in), &inLeft, &outPtr, &outLeft);
      out->append(buffer, outPtr - buffer);
      if (rc != static_cast<size_t>(-1) || errno == E2BIG) continue;
      size_t skip = inLeft < unit ? inLeft : unit;
      in += skip;
      inLeft -= skip;
      out->append(replacement);
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
    }
    Flush(out);
  }

 private:
  // Ends a stateful target encoding in its initial shift state.
  void Flush(std::string* out) {
    char buffer[64];
    char* outPtr = buffer;
    size_t outLeft = sizeof(buffer);
    iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
    out->append(buffer, outPtr - buffer);
  }

  iconv_t cd_;
};

bool IsCodePoint(wchar_t c) {
  auto v = static_cast<uint32_t>(c);
  return v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF);
}

}  // namespace

std::string WideToCodePage(const std::wstring& text, unsigned codePage) {
  if (text.empty()) return {};
  Converter converter(CharsetOf(codePage), kWideCharset);
  if (!converter.ok()) return {};
  // Surrogates and values beyond Unicode are not characters; some iconv targets would
  // encode them anyway, so they are replaced before conversion.
  std::wstring clean = text;
  for (wchar_t& c : clean) {
    if (!IsCodePoint(c)) c = L'?';
  }
  std::string out;
  converter.Run(reinterpret_cast<const char*>(clean.data()), clean.size() * sizeof(wchar_t),
                sizeof(wchar_t), "?", &out);
  return out;
}

std::wstring CodePageToWide(const std::string& text, unsigned codePage) {
  if (text.empty()) return {};
  Converter converter(kWideCharset, CharsetOf(codePage));
  if (!converter.ok()) return {};
  const wchar_t replacement = 0xFFFD;
  std::string bytes;
  converter.Run(text.data(), text.size(), 1,
                std::string(reinterpret_cast<const char*>(&replacement), sizeof(wchar_t)), &bytes);
  std::wstring out(bytes.size() / sizeof(wchar_t), L'\0');
  std::copy(bytes.data(), bytes.data() + out.size() * sizeof(wchar_t),
            reinterpret_cast<char*>(out.data()));
  // glibc decodes some sequences beyond U+10FFFF instead of rejecting them.
  for (wchar_t& c : out) {
    if (!IsCodePoint(c)) c = replacement;
  }
  return out;
}

}  // namespace platform
