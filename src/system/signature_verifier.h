// SignatureVerifier: does a file carry a valid embedded signature that chains to our
// trust anchors? PE images are checked as Authenticode, every other file for an
// appended signature in the module-signing layout. The answer is a trust::Result with
// the statuses of the Windows trust provider.
//
// Owns its anchors; Verify is const and may run on several threads at once.
#pragma once

#include <memory>
#include <string>

#include "platform/pinned_file.h"
#include "system/trust_anchors.h"
#include "system/trust_status.h"

namespace trust {

class SignatureVerifier {
 public:
  explicit SignatureVerifier(std::unique_ptr<TrustAnchors> anchors);
  // Anchors from `pemFile`, or the system's authorities when it is empty. When the
  // file cannot be read nothing is trusted (and a line is logged).
  static std::unique_ptr<SignatureVerifier> FromTrustFile(const std::string& pemFile);

  Result Verify(const std::wstring& path) const;
  // The same for the bytes of an opened file, whatever its path names now.
  Result Verify(const platform::PinnedFile& file) const;

 private:
  std::unique_ptr<TrustAnchors> anchors_;
};

}  // namespace trust
