/*
 * Serves software descriptions as XML, cross-end checks as JSON and a portal page, all from one
 * set of data loaded at registration. LoadData lays the optional data file over the built-in
 * entries, and the handlers then share the result read-only. Texts keep their placeholders in that
 * data and go through Expand for each answer, because the server's port is known only after Start.
 */
#include "update_service.h"

#include <json/json.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

namespace vendor_sim {
namespace {

using Children = std::map<std::string, std::string>;

// Filled once by LoadData and constant afterwards. The two installer fields are text ready to be
// put in place of "{md5}" and "{size}", and installerSize stays empty when there are no installer
// bytes.
struct UpdateData {
  std::map<std::string, Children> downloaders;  // "159", "159/64", ...
  std::map<std::string, int> crossEnd;
  int crossEndDefault = 200;
  std::string portal;
  std::string installerMd5;
  std::string installerSize;
};

Children Product(const std::string& id, const std::string& name, const std::string& file) {
  return Children{
      {"Downloader_id", id},
      {"Software_id", "0"},
      {"Site_id", "10"},
      {"Downloader_type", "1"},
      {"Software_name", name},
      {"Software_version", "1.0.0.0"},
      {"Process_name", "VelmoraScreenRecorder.exe"},
      {"Download_url", "{cdn}/velmora/" + file},
      {"Extra_download_url", "{https}/downloads/extra/" + file},
      {"Md5", "{md5}"},
      {"Filesize", "{size}"},
  };
}

// Has no Md5 or Filesize child, so an answer for a companion lacks those elements altogether
// rather than carrying empty ones.
Children Companion(const std::string& id) {
  return Children{
      {"Downloader_id", id},
      {"Software_name", "Velmora Companion " + id},
      {"Download_url", "{https}/downloads/companion/companion_" + id + ".exe"},
  };
}

// Leaves crossEnd empty, so without a data file every cross-end id gets crossEndDefault, 200.
UpdateData BuiltInData() {
  UpdateData data;
  data.downloaders["159"] = Product("159", "Velmora Screen Recorder", "screenrecorder_velmora.exe");
  for (const char* id : {"302", "303", "304", "305"}) data.downloaders[id] = Companion(id);
  data.portal =
      "<!DOCTYPE html>\n<html><head><title>Velmora Screen Recorder</title></head><body>\n"
      "<a class=\"download\" data-dl-url='{https}/downloads/extra/screenrecorder_velmora.exe'"
      ">Download</a>\n</body></html>\n";
  return data;
}

// Entries of the data file over the built-in ones; the built-in data when the file
// is missing, and a message on standard error when it is not readable JSON.
UpdateData LoadData(const Options& options, const Installer& installer) {
  UpdateData data = BuiltInData();
  // Set before the first early return, so the built-in product gets its digest and size even when
  // there is no data file.
  data.installerMd5 = installer.md5;
  if (installer.bytes) data.installerSize = std::to_string(installer.bytes->size());
  if (options.dataDir.empty()) return data;
  std::ifstream in(options.dataDir + "/" + kUpdateDataFile);
  if (!in) return data;
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string errors;
  // The type check matters as well as the parse: looking up members by name below needs an object,
  // and valid JSON such as a bare list is not one.
  if (!Json::parseFromStream(builder, in, &root, &errors) || !root.isObject()) {
    fprintf(stderr, "vendor-sim: %s is not readable: %s\n", kUpdateDataFile, errors.c_str());
    return data;
  }
  const Json::Value& downloaders = root["downloaders"];
  // An absent "downloaders" reads as null, which has no member names, so the loop is skipped and
  // the built-in entries stay.
  for (const std::string& id : downloaders.getMemberNames()) {
    Children children;
    for (const std::string& name : downloaders[id].getMemberNames()) {
      // Numbers become text here, so a Filesize of 1024 may be written with or without quotes. A
      // nested list or object cannot be converted and makes asString throw.
      children[name] = downloaders[id][name].asString();
    }
    // Replaces the entry as a whole, without merging: a "159" that lists only Md5 loses its
    // built-in Download_url. Ids not in the file keep their built-in entry.
    data.downloaders[id] = children;
  }
  const Json::Value& crossEnd = root["crossEnd"];
  for (const std::string& id : crossEnd.getMemberNames()) data.crossEnd[id] = crossEnd[id].asInt();
  // Needs the isMember test because a missing member would read as 0 and overwrite the default of
  // 200. The portal text below would likewise become empty.
  if (root.isMember("crossEndDefault")) data.crossEndDefault = root["crossEndDefault"].asInt();
  if (root.isMember("portal")) data.portal = root["portal"].asString();
  return data;
}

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
      {"{md5}", data.installerMd5},
      {"{size}", data.installerSize},
  };
  for (const auto& [name, value] : fields) text = ReplaceAll(std::move(text), name, value);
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

void RegisterUpdateService(Server& server, Recorder&, const Options& options,
                           const Installer& installer) {
  // Each handler that captures this pointer keeps the data alive after this function returns.
  // Being const, it can be read from several listener threads without a lock. Later edits to the
  // data file have no effect on routes already registered.
  auto data = std::make_shared<const UpdateData>(LoadData(options, installer));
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
  // The pattern also spans slashes, so it covers such names in any folder. cpp-httplib uses the
  // first registered route that matches, so a broader file route added earlier would answer these
  // requests instead.
  server.Get(R"(/.*_64\.exe)", [](const httplib::Request&, httplib::Response& response) {
    response.status = 404;
    response.set_content("no 64-bit package", "text/plain");
  });
}

}  // namespace vendor_sim
