/*
 * Lets OpenSSL decode each element header and accepts it only when tag, class and length form fit.
 */
#include "system/der_reader.h"

namespace trust {

bool Next(const unsigned char** p, const unsigned char* end, int tag, Element* element,
          int tagClass) {
  int actualTag, actualClass;
  const unsigned char* at = *p;
  long length = 0;
  if (*p >= end) return false;
  int flags = ASN1_get_object(&at, &length, &actualTag, &actualClass, end - *p);
  // Bit 0x80 reports a bad header or a length past the end, bit 0x01 an indefinite length.
  if ((flags & 0x80) || (flags & 0x01) || actualTag != tag || actualClass != tagClass) {
    return false;
  }
  *element = {*p, at, length};
  *p = element->end();
  return true;
}

long SmallInteger(const Element& integer) {
  // A single byte above 0x7F would be a negative INTEGER.
  if (integer.length != 1 || integer.content[0] > 0x7F) return -1;
  return integer.content[0];
}

}  // namespace trust
