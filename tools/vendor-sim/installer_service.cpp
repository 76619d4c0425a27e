#include "installer_service.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "test_server.h"

namespace vendor_sim {

bool RegisterInstallerService(Server& server, Recorder&, const Options& options,
                              std::string* error) {
  if (options.installerPath.empty()) return true;
  std::error_code ignored;
  std::ifstream in(options.installerPath, std::ios::binary);
  if (!std::filesystem::is_regular_file(options.installerPath, ignored) || !in) {
    *error = "cannot read the installer " + options.installerPath;
    return false;
  }
  auto content = std::make_shared<const std::string>(std::istreambuf_iterator<char>(in),
                                                     std::istreambuf_iterator<char>());
  for (const char* path : {kCdnInstallerPath, kExtraInstallerPath}) {
    server.Get(path, [content](const httplib::Request& request, httplib::Response& response) {
      testserver::TestServer::ServeContent(request, response, content);
    });
  }
  return true;
}

}  // namespace vendor_sim
