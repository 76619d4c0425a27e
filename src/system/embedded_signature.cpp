#include "system/embedded_signature.h"

#include <cstdio>

#include "build_settings.h"
#include "platform/diag_log.h"

namespace FuntionImpl {
namespace {

constexpr size_t kMaxMessage = 255;

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

bool LogVerdict(const trust::Result& result, const std::wstring& path) {
  LOG(INFO) << " VerifyEmbeddedSignature result is " << static_cast<int32_t>(result.status) << ", "
            << platform::ToUtf8(SignatureMessage(result, path));
  return result.status == trust::kSuccess;
}

}  // namespace

std::wstring SignatureMessage(const trust::Result& result, const std::wstring& path) {
  std::wstring message;
  switch (result.status) {
    case trust::kSuccess:
      message = L"The file " + Quoted(path) + L" is signed and the signature was verified.";
      break;
    case trust::kNoSignature:
      // This status alone does not say that the file is unsigned; lastError separates that from a
      // check that could not be completed.
      if (result.lastError == trust::kNoSignature ||
          result.lastError == trust::kSubjectFormUnknown ||
          result.lastError == trust::kProviderUnknown) {
        message = L"The file " + Quoted(path) + L" is not signed.";
      } else {
        message = L"An unknown error occurred trying to verify the signature of the " +
                  Quoted(path) + L" file.";
      }
      break;
    case trust::kExplicitDistrust:
      message = L"The signature is present, but specifically disallowed.";
      break;
    case trust::kSubjectNotTrusted:
      message = L"The signature is present, but not trusted.";
      break;
    case trust::kSecuritySettings:
      message =
          L"CRYPT_E_SECURITY_SETTINGS - The hash representing the subject or the publisher "
          L"wasn't explicitly trusted by the admin and admin policy has disabled user trust. "
          L"No signature, publisher or timestamp errors.";
      break;
    default: {
      wchar_t text[32];
      // The longest text is 12 characters, 8 hex digits and a full stop, 21 in all, so it fits
      // with its terminator.
      swprintf(text, 32, L"Error is: 0x%x.", result.status);
      message = text;
    }
  }
  if (message.size() > kMaxMessage) message.resize(kMaxMessage);
  return message;
}

bool VerifyEmbeddedSignature(const trust::SignatureVerifier& verifier, const std::wstring& path) {
  return LogVerdict(verifier.Verify(path), path);
}

bool VerifyEmbeddedSignature(const trust::SignatureVerifier& verifier,
                             const platform::PinnedFile& file) {
  return LogVerdict(verifier.Verify(file), file.path());
}

bool VerifyEmbeddedSignature(const std::wstring& path) {
  // Built on the first call and then reused; the language makes concurrent first calls wait for
  // one initialisation.
  static const std::unique_ptr<trust::SignatureVerifier> verifier =
      trust::SignatureVerifier::FromTrustFile(settings::kCodesignTrustFile);
  return VerifyEmbeddedSignature(*verifier, path);
}

}  // namespace FuntionImpl
