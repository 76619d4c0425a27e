#include "config/CConfigure.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/libcurl_tool.h"
#include "config/number_text.h"
#include "platform/code_page.h"
#include "platform/diag_log.h"

namespace {

constexpr const char kOpenTag[] = "<Downloader>";
constexpr const char kCloseTag[] = "</Downloader>";
// A Software_name is decoded into 260 wide characters, the terminator included.
constexpr size_t kSoftwareNameMax = 259;

// The text from "<Downloader>" through the first "</Downloader>" after it.
std::optional<std::string> CutDownloaderElement(const std::string& body) {
  size_t open = body.find(kOpenTag);
  if (open == std::string::npos) return std::nullopt;
  size_t close = body.find(kCloseTag, open + sizeof kOpenTag - 1);
  if (close == std::string::npos) return std::nullopt;
  return body.substr(open, close + sizeof kCloseTag - 1 - open);
}

// The first text content of an element; empty when it has none.
std::string FirstText(const tinyxml2::XMLElement* element) {
  for (const tinyxml2::XMLNode* node = element->FirstChild(); node; node = node->NextSibling()) {
    if (const tinyxml2::XMLText* text = node->ToText()) return text->Value();
  }
  return std::string();
}

std::wstring WithoutLineBreaks(std::wstring text) {
  std::erase_if(text, [](wchar_t c) { return c == L'\r' || c == L'\n'; });
  return text;
}

struct IntChild {
  const char* name;
  int32_t CConfigure::*field;
};

struct TextChild {
  const char* name;
  std::wstring CConfigure::*field;
  bool dropLineBreaks;
};

constexpr IntChild kIntChildren[] = {
    {"Downloader_id", &CConfigure::Downloader_id},
    {"Software_id", &CConfigure::Software_id},
    {"Site_id", &CConfigure::Site_id},
    {"Downloader_type", &CConfigure::Downloader_type},
};

constexpr TextChild kTextChildren[] = {
    {"Software_version", &CConfigure::Software_version, false},
    {"Install_url", &CConfigure::Install_url, false},
    {"Banner_url", &CConfigure::Banner_url, false},
    {"Licensefile_url", &CConfigure::Licensefile_url, false},
    {"Md5", &CConfigure::Md5, false},
    {"Cnet_download_url", &CConfigure::Cnet_download_url, false},
    {"Md5_extra", &CConfigure::Md5_extra, false},
    {"Process_name", &CConfigure::Process_name, true},
    {"Download_url", &CConfigure::Download_url, true},
    {"Extra_download_url", &CConfigure::Extra_download_url, true},
};

// Integer labels of the configuration file, in the order they are read.
constexpr IntChild kIntLabelsHead[] = {
    {"Downloader_id", &CConfigure::Downloader_id},
    {"Software_id", &CConfigure::Software_id},
    {"Site_id", &CConfigure::Site_id},
    {"Language_id", &CConfigure::Language_id},
};

constexpr TextChild kTextLabelsMiddle[] = {
    {"Software_name", &CConfigure::Software_name, false},
    {"Software_version", &CConfigure::Software_version, false},
    {"Process_name", &CConfigure::Process_name, false},
    {"Install_url", &CConfigure::Install_url, false},
    {"Download_url", &CConfigure::Download_url, false},
    {"Extra_download_url", &CConfigure::Extra_download_url, false},
    {"Banner_url", &CConfigure::Banner_url, false},
    {"Licensefile_url", &CConfigure::Licensefile_url, false},
    {"Md5", &CConfigure::Md5, false},
};

constexpr TextChild kTextLabelsTail[] = {
    {"Md5_extra", &CConfigure::Md5_extra, false},
    {"Cnet_download_url", &CConfigure::Cnet_download_url, false},
};

}  // namespace

bool isCdnUrl(const std::wstring& url) {
  return url.find(L"cdn.") != std::wstring::npos || url.find(L"dl.") != std::wstring::npos;
}

bool hasExeSuffix(const std::wstring& text) { return text.ends_with(L".exe"); }

CConfigure::CConfigure(int32_t downloaderId, int32_t languageId, int32_t siteId,
                       ConfigureServices services)
    : Downloader_id(downloaderId),
      Site_id(siteId),
      Language_id(languageId),
      services_(std::move(services)) {}

int CConfigure::reset() {
  platform::RecursiveMutexLock lock(&mutex);
  Filesize = 0;
  Software_id = 0;
  loadState = 1;
  loadSource = NotLoaded;
  for (std::wstring CConfigure::*field :
       {&CConfigure::Software_name, &CConfigure::Software_version, &CConfigure::Download_url,
        &CConfigure::Md5, &CConfigure::Process_name, &CConfigure::Install_url,
        &CConfigure::Banner_url, &CConfigure::Licensefile_url}) {
    (this->*field).clear();
  }
  remoteUrls.clear();
  return 1;
}

int CConfigure::loadFromLayout(const LabelSource& layout) {
  platform::RecursiveMutexLock lock(&mutex);
  reset();
  std::wstring text;
  auto read = [&](const char* name) {
    if (layout.labelText(platform::FromAnsi(name), &text)) return true;
    LOG(INFO) << " Configure label missing: " << name;
    return false;
  };
  for (const IntChild& label : kIntLabelsHead) {
    if (read(label.name)) this->*label.field = AtolInt32(platform::ToAnsi(text));
  }
  for (const TextChild& label : kTextLabelsMiddle) {
    if (read(label.name)) this->*label.field = text;
  }
  if (read("Filesize")) Filesize = AtolInt64(platform::ToAnsi(text));
  for (const TextChild& label : kTextLabelsTail) {
    if (read(label.name)) this->*label.field = text;
  }
  loadState = 2;
  loadSource = LayoutFile;
  Downloader_type = 1;
  appendRemoteUrls();
  return 1;
}

void CConfigure::appendRemoteUrls() {
  for (const std::wstring* url : {&Download_url, &Extra_download_url}) {
    if (!url->empty() && !isCdnUrl(*url)) remoteUrls.push_back(*url);
  }
}

std::optional<std::string> CConfigure::fetchDownloadInfoXml(bool sync) {
  int32_t languageId, downloaderId, siteId;
  {
    platform::RecursiveMutexLock lock(&mutex);
    languageId = Language_id;
    downloaderId = Downloader_id;
    siteId = Site_id;
  }
  DownloadInfoAddress address =
      MakeDownloadInfoAddress(services_.hosts, services_.system->hasLocalConfigFile(),
                              services_.system->isWow64(), languageId, downloaderId, siteId);
  const char* mode = sync ? "Sync" : "Async";
  LOG(INFO) << " GetDownloaderInfo(" << mode << ")...";

  std::string body;
  platform::Clock& clock = services_.engine->env.clock();
  uint32_t begin = clock.TickCount();
  CURLcode result;
  {
    CLibcurlTool tool(services_.engine->curl);
    result = tool.httpGetString(address.url, &body, false);
  }
  uint32_t elapsedMs = clock.TickCount() - begin;
  LOG(INFO) << " GetDownloaderInfo(" << mode << ", " << address.regionTag << ") return "
            << static_cast<int>(result);
  services_.engine->events.TrackEvent("Other", sync ? "SyncGetCbsTime" : "AsyncGetCbsTime",
                                      std::to_string(static_cast<int>(elapsedMs / 1000)), false);
  return CutDownloaderElement(body);
}

void CConfigure::storeDownloadInfoXml(std::string element) {
  platform::RecursiveMutexLock lock(&mutex);
  downloadInfoXml = std::move(element);
}

int CConfigure::getDownloadInfoXml(bool sync) {
  std::optional<std::string> element = fetchDownloadInfoXml(sync);
  if (!element) return 0;
  storeDownloadInfoXml(std::move(*element));
  return 1;
}

void CConfigure::storeDownloadInfoChild(const std::string& name, const std::string& text) {
  for (const IntChild& child : kIntChildren) {
    if (name == child.name) {
      int value;
      if (std::sscanf(text.c_str(), "%d", &value) == 1) this->*child.field = value;
      return;
    }
  }
  if (name == "Filesize") {
    long long value;
    if (std::sscanf(text.c_str(), "%lld", &value) == 1) Filesize = value;
    return;
  }
  if (name == "Software_name") {
    std::wstring decoded = platform::FromUtf8(text);
    if (decoded.size() > kSoftwareNameMax) decoded.resize(kSoftwareNameMax);
    Software_name = std::move(decoded);
    return;
  }
  for (const TextChild& child : kTextChildren) {
    if (name == child.name) {
      std::wstring decoded = platform::FromAnsi(text);
      this->*child.field = child.dropLineBreaks ? WithoutLineBreaks(decoded) : decoded;
      return;
    }
  }
}

int CConfigure::parseDownloadInfoXml() {
  platform::RecursiveMutexLock lock(&mutex);
  tinyxml2::XMLDocument doc;
  if (!downloadInfoXml ||
      doc.Parse(downloadInfoXml->data(), downloadInfoXml->size()) != tinyxml2::XML_SUCCESS ||
      !doc.RootElement()) {
    loadState = 1;
    return 0;
  }
  for (const tinyxml2::XMLElement* child = doc.RootElement()->FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    storeDownloadInfoChild(child->Name(), FirstText(child));
  }
  loadState = 2;
  loadSource = UpdateService;
  appendRemoteUrls();
  return 1;
}

std::wstring CConfigure::getDownloadUrlFromXml(const std::string& response) {
  std::optional<std::string> element = CutDownloaderElement(response);
  if (!element) return std::wstring();
  tinyxml2::XMLDocument doc;
  if (doc.Parse(element->data(), element->size()) != tinyxml2::XML_SUCCESS || !doc.RootElement()) {
    return std::wstring();
  }
  const tinyxml2::XMLElement* url = doc.RootElement()->FirstChildElement("Download_url");
  return url ? platform::FromAnsi(FirstText(url)) : std::wstring();
}

int CConfigure::printContent() {
  platform::RecursiveMutexLock lock(&mutex);
  if (loadSource == LayoutFile) {
    LOG(INFO) << " Configure Load From File! ";
  } else if (loadSource == UpdateService) {
    LOG(INFO) << " Configure Load From XML! ";
  } else {
    LOG(INFO) << " Configure Load From Nothing! ";
  }
  LOG(INFO) << " [File ContentLength]: " << Filesize;
  LOG(INFO) << " [Downloader Id]: " << Downloader_id;
  LOG(INFO) << " [SoftWare Id]: " << Software_id;
  LOG(INFO) << " [Site Id]: " << Site_id;
  LOG(INFO) << " [Language Id]: " << Language_id;
  const std::pair<const char*, const std::wstring*> texts[] = {
      {" [Software Name]: ", &Software_name},
      {" [Software Version]: ", &Software_version},
      {" [Remote Path]: ", &Download_url},
      {" [MD5 String]: ", &Md5},
      {" [Process Name]: ", &Process_name},
      {" [Install Url]: ", &Install_url},
      {" [Banner Url]: ", &Banner_url},
      {" [Licensefile Url]: ", &Licensefile_url},
      {" [Extra Download Url]: ", &Extra_download_url},
      {" [Cnet Download Url]: ", &Cnet_download_url},
      {" [MD5 Extra String]: ", &Md5_extra},
  };
  for (const auto& [label, value] : texts) LOG(INFO) << label << platform::ToUtf8(*value);
  return 1;
}
