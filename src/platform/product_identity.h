// ProductIdentity: what the program needs to know of the product it was built for before its
// skin archive is read (the window caption, the name of its temp and cache folders) and its
// own version resource. Everything else of the product is in the archive.
//
// The facts are linked in, not compiled in: the installer's executable links one generated
// unit that defines LinkedProductIdentity(), so the libraries are the same for every product.
// Programs without that unit (the tests, most tools) get the weak default, whose fields are
// empty. The strings are static and immutable; any thread may read them.
#pragma once

namespace platform {

struct ProductIdentity {
  const char* packageName = "";  // Debian package and executable name
  const char* caption = "";      // UTF-8 window caption
  const char* version = "";      // "a.b.c.d", the downloader's own version
};

ProductIdentity LinkedProductIdentity();

}  // namespace platform
