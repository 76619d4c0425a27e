#include "installer_service.h"

#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "test_server.h"

namespace vendor_sim {
namespace {

std::string Md5Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  char hex[2 * EVP_MAX_MD_SIZE + 1] = {};
  // The size 3 covers two digits and a terminator, which the next pair overwrites: byte 0x0a
  // becomes "0a".
  for (unsigned int i = 0; i < length; ++i) snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  return hex;
}

}  // namespace

bool LoadInstaller(const std::string& path, Installer* installer, std::string* error) {
  if (path.empty()) return true;
  std::error_code ignored;
  std::ifstream in(path, std::ios::binary);
  if (!std::filesystem::is_regular_file(path, ignored) || !in) {
    *error = "cannot read the installer " + path;
    return false;
  }
  auto bytes = std::make_shared<const std::string>(std::istreambuf_iterator<char>(in),
                                                   std::istreambuf_iterator<char>());
  installer->md5 = Md5Hex(*bytes);
  installer->bytes = std::move(bytes);
  return true;
}

void RegisterInstallerService(Server& server, const Installer& installer,
                              const std::set<std::string>& paths) {
  if (!installer.bytes) return;
  for (const std::string& path : paths) {
    server.Get(path, [content = installer.bytes](const httplib::Request& request,
                                                 httplib::Response& response) {
      testserver::TestServer::ServeContent(request, response, content, Server::AnswerRate());
    });
  }
}

}  // namespace vendor_sim
