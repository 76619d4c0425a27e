#include "update_service.h"

#include <memory>
#include <sstream>
#include <string>
#include <utility>

namespace vendor_sim {
namespace {

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains `from` is not
  // expanded again and the loop ends. `from` must not be empty, since an empty string is found at
  // every position.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string Expand(const Server& server, const UpdateData& data, std::string text) {
  const std::pair<const char*, std::string> fields[] = {
      {"{https}", server.HttpsBase()},
      {"{http}", server.HttpBase()},
      {"{cdn}", "http://dl.localhost:" + std::to_string(server.HttpPort())},
  };
  for (const auto& [name, value] : fields) text = ReplaceAll(std::move(text), name, value);
  for (const auto& [name, value] : data.downloadFields) {
    text = ReplaceAll(std::move(text), name, value);
  }
  return text;
}

// Covers what element text needs. Quotes pass through unchanged, so the result does not suit an
// attribute value. Working character by character keeps the ampersand of an inserted entity from
// being escaped a second time.
std::string XmlEscape(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string QueryAnswer(const Server& server, const UpdateData& data,
                        const httplib::Request& request) {
  std::string id = request.get_param_value("SoftWareID");
  auto found = data.downloaders.end();
  // For SoftWareID=159 with package_type=2 this tries "159/64" first. If the data has no such
  // entry, `found` is still end() and the next line falls back to plain "159".
  if (request.get_param_value("package_type") == "2") found = data.downloaders.find(id + "/64");
  if (found == data.downloaders.end()) found = data.downloaders.find(id);
  std::ostringstream xml;
  xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Response>\r\n";
  if (found == data.downloaders.end()) {
    // An unknown or missing id still gets a well-formed document, and no HTTP error status is set,
    // so a client has to look for the Downloader element.
    xml << "<Error>unknown software id</Error>\r\n";
  } else {
    xml << "<Downloader>\r\n";
    for (const auto& [name, value] : found->second) {
      // Escaping comes after expansion so that substituted values are escaped too. The name is
      // written as it is, so member names in the data file must be valid XML element names.
      xml << "<" << name << ">" << XmlEscape(Expand(server, data, value)) << "</" << name
          << ">\r\n";
    }
    xml << "</Downloader>\r\n";
  }
  xml << "</Response>\r\n";
  return xml.str();
}

// The status travels in the JSON body and leaves the HTTP status alone. With "revoked" mapped to
// 403, that id gets status 403 and "invalid"; an unlisted id gets the default, and only 200 reads
// "valid".
std::string CrossEndAnswer(const UpdateData& data, const std::string& id) {
  auto found = data.crossEnd.find(id);
  int status = found == data.crossEnd.end() ? data.crossEndDefault : found->second;
  return "{\"status\":" + std::to_string(status) + ",\"message\":\"" +
         (status == 200 ? "valid" : "invalid") + "\"}";
}

}  // namespace

void RegisterUpdateService(Server& server, const UpdateData& loaded) {
  auto data = std::make_shared<const UpdateData>(loaded);
  server.Get("/queryDownloader",
             [&server, data](const httplib::Request& request, httplib::Response& response) {
               response.set_content(QueryAnswer(server, *data, request), "text/xml");
             });
  server.Get("/download/checkCross",
             [data](const httplib::Request& request, httplib::Response& response) {
               response.set_content(CrossEndAnswer(*data, request.get_param_value("cross_end_id")),
                                    "application/json");
             });
  server.Get(kPortalPath, [&server, data](const httplib::Request&, httplib::Response& response) {
    response.set_content(Expand(server, *data, data->portal), "text/html");
  });
  server.Get(R"(/.*_64\.exe)", [](const httplib::Request&, httplib::Response& response) {
    response.status = 404;
    response.set_content("no 64-bit package", "text/plain");
  });
}

}  // namespace vendor_sim
