// Trust statuses of the signature check, with the numeric values of the Windows
// trust provider so that callers and logs read them the same way.
#pragma once

#include <cstdint>

namespace trust {

inline constexpr uint32_t kSuccess = 0;
inline constexpr uint32_t kProviderUnknown = 0x800B0001;     // TRUST_E_PROVIDER_UNKNOWN
inline constexpr uint32_t kSubjectFormUnknown = 0x800B0003;  // TRUST_E_SUBJECT_FORM_UNKNOWN
inline constexpr uint32_t kSubjectNotTrusted = 0x800B0004;   // TRUST_E_SUBJECT_NOT_TRUSTED
inline constexpr uint32_t kNoSignature = 0x800B0100;         // TRUST_E_NOSIGNATURE
inline constexpr uint32_t kExpired = 0x800B0101;             // CERT_E_EXPIRED
inline constexpr uint32_t kUntrustedRoot = 0x800B0109;       // CERT_E_UNTRUSTEDROOT
inline constexpr uint32_t kChaining = 0x800B010A;            // CERT_E_CHAINING
inline constexpr uint32_t kRevoked = 0x800B010C;             // CERT_E_REVOKED
inline constexpr uint32_t kWrongUsage = 0x800B0110;          // CERT_E_WRONG_USAGE
inline constexpr uint32_t kExplicitDistrust = 0x800B0111;    // TRUST_E_EXPLICIT_DISTRUST
inline constexpr uint32_t kCertSignature = 0x80096004;       // TRUST_E_CERT_SIGNATURE
inline constexpr uint32_t kBadDigest = 0x80096010;           // TRUST_E_BAD_DIGEST
inline constexpr uint32_t kSecuritySettings = 0x80092026;    // CRYPT_E_SECURITY_SETTINGS

// A file that cannot be opened or read: the system error as an HRESULT
// (0x8007xxxx), as the provider reports a Win32 error.
inline uint32_t FromErrno(int error) {
  return 0x80070000u | (static_cast<uint32_t>(error) & 0xFFFF);
}

// The verdict on one file. `lastError` is what the thread's last error would hold
// after the provider call; it tells "not signed" from other missing-signature cases.
struct Result {
  uint32_t status = kNoSignature;
  uint32_t lastError = kNoSignature;
};

inline Result Verdict(uint32_t status) { return {status, status}; }

}  // namespace trust
