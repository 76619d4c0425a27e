/*
 * Writes the archive to a temporary folder with libzip and returns the file's bytes, or an empty
 * string when it cannot be opened or closed.
 */
#include "support/zip_fixture.h"

#include <zip.h>

#include <fstream>
#include <sstream>

#include "support/test_env.h"

namespace testing_support {

std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  TempDir dir;
  const std::string path = dir.path() + "/fixture.zip";
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) return {};
  for (const auto& [name, content] : entries) {
    // The last argument, 0, leaves the buffer with the caller: libzip does not free it.
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  }
  // zip_close reads the buffers, so they must live until here.
  if (zip_close(archive) != 0) return {};
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace testing_support
