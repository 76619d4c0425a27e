// Authenticode: the embedded signature of a PE image.
//
// The image hash covers every byte except the CheckSum field, the Certificate Table
// directory entry and the certificate table itself; the table must end the file and
// hold exactly one PKCS#7 SignedData (revision 2.0) whose SpcIndirectDataContent
// carries that hash, with zero bytes only after the DER; its wrapper is read as
// strictly as SignerForm reads it (MD5 and SHA-1 refused). A primary signature with a
// refused digest counts through a nested signature (dual signing) that verifies.
// Stateless functions.
#pragma once

#include <cstdint>

#include "system/signed_file.h"
#include "system/trust_anchors.h"
#include "system/trust_status.h"

namespace trust {

struct PeLayout {
  uint64_t checksumOffset = 0;   // CheckSum field, 4 bytes
  uint64_t directoryOffset = 0;  // Certificate Table data-directory entry, 8 bytes
  uint32_t tableOffset = 0;      // the attribute certificate table, from the entry
  uint32_t tableSize = 0;
};

// True when the file is a PE image whose headers reach the Certificate Table entry.
bool ReadPeLayout(const SignedFile& file, PeLayout* layout);

Result VerifyAuthenticode(const SignedFile& file, const PeLayout& layout,
                          const TrustAnchors& anchors);

}  // namespace trust
