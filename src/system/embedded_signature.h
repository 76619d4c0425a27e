// The signature check of a downloaded file, with its verdict in the diagnostic log.
//
// Thread-safe: the verifier is read-only and the log serialises its lines.
#pragma once

#include <string>

#include "platform/pinned_file.h"
#include "system/signature_verifier.h"

namespace FuntionImpl {

// True only when `path` carries a valid embedded signature chaining to the build's
// trust anchors. Logs " VerifyEmbeddedSignature result is <status>, <message>".
bool VerifyEmbeddedSignature(const std::wstring& path);
// The same against the anchors of `verifier`.
bool VerifyEmbeddedSignature(const trust::SignatureVerifier& verifier, const std::wstring& path);
// The same for the bytes of an opened file; the log line names its path.
bool VerifyEmbeddedSignature(const trust::SignatureVerifier& verifier,
                             const platform::PinnedFile& file);

// The message of the log line for a verdict on `path` (at most 255 characters).
std::wstring SignatureMessage(const trust::Result& result, const std::wstring& path);

}  // namespace FuntionImpl
