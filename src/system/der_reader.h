// Reading one DER element at a time from bytes that stay owned by the caller.
//
// Only definite lengths are accepted, and an element never reaches past the end it is
// read within. Stateless functions.
#pragma once

#include <openssl/asn1.h>

namespace trust {

// One DER element inside the bytes it was read from.
struct Element {
  const unsigned char* start = nullptr;    // its tag
  const unsigned char* content = nullptr;  // after its length
  long length = 0;
  const unsigned char* end() const { return content + length; }
};

// Reads the element with `tag` of `tagClass` at *p (before `end`) and moves *p past it;
// false, with *p unmoved, when the element there is another one or not well formed.
bool Next(const unsigned char** p, const unsigned char* end, int tag, Element* element,
          int tagClass = V_ASN1_UNIVERSAL);

// The value of a small non-negative INTEGER element; -1 when it is not one.
long SmallInteger(const Element& integer);

}  // namespace trust
