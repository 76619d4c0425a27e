#include "update_data.h"

#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace vendor_sim {
namespace {

bool IsStringMap(const Json::Value& value) {
  if (!value.isObject()) return false;
  for (const std::string& name : value.getMemberNames()) {
    if (!value[name].isString()) return false;
  }
  return true;
}

// The path of `url` when it names this server ("{cdn}/x", "{http}/x", "{https}/x"), else empty.
std::string LocalPath(const std::string& url) {
  for (const char* base : {"{cdn}", "{http}", "{https}"}) {
    std::string prefix = base;
    if (url.rfind(prefix + "/", 0) == 0) {
      return url.substr(prefix.size(), url.find('?') - prefix.size());
    }
  }
  return {};
}

// The paths of the installer an entry is answered with the digest of.
void AddInstallerPaths(const UpdateData::Children& entry, UpdateData* data) {
  auto md5 = entry.find("Md5");
  if (md5 == entry.end()) return;
  std::set<std::string>* paths = md5->second == "{md5}"             ? &data->installerPaths
                                 : md5->second == "{companion_md5}" ? &data->companionPaths
                                                                    : nullptr;
  if (!paths) return;
  for (const char* name : {"Download_url", "Extra_download_url"}) {
    auto url = entry.find(name);
    std::string path = url == entry.end() ? std::string() : LocalPath(url->second);
    if (!path.empty()) paths->insert(path);
  }
}

std::string SizeText(const Installer& installer) {
  return installer.bytes ? std::to_string(installer.bytes->size()) : std::string();
}

// A product folder's file must exist and names where the installer is served; the data
// folder's may be missing and names no such path.
enum class File { kProduct, kData };

// The file's members over `data`; false with the fault in *fault when it is not of the shape.
bool Merge(const Json::Value& root, File file, UpdateData* data, std::string* fault) {
  if (!root.isObject()) {
    *fault = "is not a JSON object";
    return false;
  }
  const Json::Value& downloaders = root.get("downloaders", Json::objectValue);
  const Json::Value& crossEnd = root.get("crossEnd", Json::objectValue);
  if (!downloaders.isObject() || !crossEnd.isObject()) {
    *fault = "\"downloaders\" and \"crossEnd\" must be objects";
    return false;
  }
  for (const std::string& id : downloaders.getMemberNames()) {
    if (!IsStringMap(downloaders[id])) {
      *fault = "downloader \"" + id + "\" is not an object of strings";
      return false;
    }
    UpdateData::Children& children = data->downloaders[id];
    children.clear();
    for (const std::string& name : downloaders[id].getMemberNames()) {
      children[name] = downloaders[id][name].asString();
    }
    if (file == File::kProduct) AddInstallerPaths(children, data);
  }
  for (const std::string& id : crossEnd.getMemberNames()) {
    if (!crossEnd[id].isInt()) {
      *fault = "crossEnd \"" + id + "\" is not a number";
      return false;
    }
    data->crossEnd[id] = crossEnd[id].asInt();
  }
  const Json::Value& crossEndDefault = root.get("crossEndDefault", data->crossEndDefault);
  const Json::Value& portal = root.get("portal", data->portal);
  if (!crossEndDefault.isInt() || !portal.isString()) {
    *fault = "\"crossEndDefault\" must be a number and \"portal\" a text";
    return false;
  }
  data->crossEndDefault = crossEndDefault.asInt();
  data->portal = portal.asString();
  return true;
}

bool MergeFile(const std::string& path, File file, UpdateData* data, std::string* error) {
  std::error_code ignored;
  if (file == File::kData && !std::filesystem::exists(path, ignored)) return true;
  std::ifstream in(path);
  Json::Value root;
  std::string fault;
  if (!in) {
    fault = "cannot be read";
  } else if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &root, &fault)) {
    fault = "is not JSON: " + fault;
  } else if (Merge(root, file, data, &fault)) {
    return true;
  }
  *error = path + ": " + fault;
  return false;
}

}  // namespace

bool LoadUpdateData(const Options& options, const Downloads& downloads, UpdateData* data,
                    std::string* error) {
  *data = UpdateData{};
  data->downloadFields = {{"{md5}", downloads.product.md5},
                          {"{size}", SizeText(downloads.product)},
                          {"{companion_md5}", downloads.companion.md5},
                          {"{companion_size}", SizeText(downloads.companion)}};
  for (const std::string& folder : options.productDirs) {
    if (!MergeFile(folder + "/" + kProductDataFile, File::kProduct, data, error)) return false;
  }
  if (options.dataDir.empty()) return true;
  return MergeFile(options.dataDir + "/" + kUpdateDataFile, File::kData, data, error);
}

}  // namespace vendor_sim
