// The appended signature of ELF and other files, in the Linux module-signing layout:
//   content || CMS SignedData (DER, detached) || module_signature (12 bytes) ||
//   "~Module signature appended~\n"
// where module_signature is algo, hash, id_type (2 = PKCS#7), signer_len, key_id_len,
// three pad bytes (all zero but id_type) and the big-endian length of the CMS.
// The signature must cover the content exactly; its signer may be left out of the
// CMS and is then looked up among the trust anchors' certificates. The wrapper is read
// as strictly as SignerForm reads it (MD5 and SHA-1 refused). Stateless.
#pragma once

#include "system/signed_file.h"
#include "system/trust_anchors.h"
#include "system/trust_status.h"

namespace trust {

Result VerifyAppendedSignature(const SignedFile& file, const TrustAnchors& anchors);

}  // namespace trust
