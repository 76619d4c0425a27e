#include "config/CConfigure.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <variant>

#include "config/number_text.h"
#include "engine/libcurl_tool.h"
#include "platform/code_page.h"
#include "platform/diag_log.h"
#include "platform/paths.h"

namespace {

constexpr const char kOpenTag[] = "<Downloader>";
constexpr const char kCloseTag[] = "</Downloader>";

// The text from "<Downloader>" through the first "</Downloader>" after it.
std::optional<std::string> CutDownloaderElement(const std::string& body) {
  size_t open = body.find(kOpenTag);
  if (open == std::string::npos) return std::nullopt;
  // sizeof counts the terminating null, hence the - 1 here and below. In
  // "x<Downloader>a</Downloader>y" the element opens at 1, the search for its end starts at 13 and
  // finds 14, and the length is 14 + 13 - 1 = 26, which leaves out the x and the y. An opening tag
  // with attributes does not match.
  size_t close = body.find(kCloseTag, open + sizeof kOpenTag - 1);
  if (close == std::string::npos) return std::nullopt;
  return body.substr(open, close + sizeof kCloseTag - 1 - open);
}

// The first text content of an element; empty when it has none.
std::string FirstText(const tinyxml2::XMLElement* element) {
  // Looks at direct children only: text inside a nested element is not found, but text after one
  // is.
  for (const tinyxml2::XMLNode* node = element->FirstChild(); node; node = node->NextSibling()) {
    if (const tinyxml2::XMLText* text = node->ToText()) return text->Value();
  }
  return std::string();
}

std::wstring WithoutLineBreaks(std::wstring text) {
  std::erase_if(text, [](wchar_t c) { return c == L'\r' || c == L'\n'; });
  return text;
}

using IntField = int32_t CConfigure::*;
using SizeField = int64_t CConfigure::*;
using TextField = std::wstring CConfigure::*;

// How the update service's answer stores a child of the `Downloader` element.
enum class FromAnswer {
  kNever,              // the answer cannot change the field
  kAsIs,               // a number as sscanf reads it, a text from the ANSI code page
  kWithoutLineBreaks,  // a text from the ANSI code page, CR and LF removed
  kUtf8,               // a text from UTF-8
};

// The file name a text of the answer becomes part of, so a value that would name
// another folder's file, or a name no file system takes, is never stored.
enum class NamesFile {
  kNo,
  kItself,            // the product's executable in the install folder
  kSetupLog,          // "<Software_name>_Setup_YYYYMMDDhhmmss.log"
  kInstaller,         // "<link name>_<Software_version>.exe" and its ".xml" and ".db"
  kByItsLastSegment,  // a link: the text after its last "/", and its part before a "."
};

// A key of the record: its label in the configuration file and its child in the
// service's answer carry the same name.
struct RecordKey {
  const char* name;
  std::variant<IntField, SizeField, TextField> field;
  bool inFile;
  FromAnswer fromAnswer;
  NamesFile names = NamesFile::kNo;
};

// In the order the configuration file's labels are read.
constexpr RecordKey kRecordKeys[] = {
    {"Downloader_id", &CConfigure::Downloader_id, true, FromAnswer::kAsIs},
    {"Software_id", &CConfigure::Software_id, true, FromAnswer::kAsIs},
    {"Site_id", &CConfigure::Site_id, true, FromAnswer::kAsIs},
    {"Language_id", &CConfigure::Language_id, true, FromAnswer::kNever},
    {"Software_name", &CConfigure::Software_name, true, FromAnswer::kUtf8, NamesFile::kSetupLog},
    {"Software_version", &CConfigure::Software_version, true, FromAnswer::kAsIs,
     NamesFile::kInstaller},
    {"Process_name", &CConfigure::Process_name, true, FromAnswer::kWithoutLineBreaks,
     NamesFile::kItself},
    {"Install_url", &CConfigure::Install_url, true, FromAnswer::kAsIs},
    {"Download_url", &CConfigure::Download_url, true, FromAnswer::kWithoutLineBreaks},
    {"Extra_download_url", &CConfigure::Extra_download_url, true, FromAnswer::kWithoutLineBreaks,
     NamesFile::kByItsLastSegment},
    {"Banner_url", &CConfigure::Banner_url, true, FromAnswer::kAsIs},
    {"Licensefile_url", &CConfigure::Licensefile_url, true, FromAnswer::kAsIs},
    {"Md5", &CConfigure::Md5, true, FromAnswer::kAsIs},
    {"Filesize", &CConfigure::Filesize, true, FromAnswer::kAsIs},
    {"Md5_extra", &CConfigure::Md5_extra, true, FromAnswer::kAsIs},
    {"Cnet_download_url", &CConfigure::Cnet_download_url, true, FromAnswer::kAsIs},
    {"Downloader_type", &CConfigure::Downloader_type, false, FromAnswer::kAsIs},
};

// What the names built from these values add to them: "_Setup_", 14 digits and
// ".log" to the product name; "_", ".exe" (or ".apk") and the resume file's ".xml"
// to the version and the link's name.
constexpr size_t kSetupLogNameAdds = 25;
constexpr size_t kInstallerNameAdds = 9;

size_t Utf8Bytes(const std::wstring& text) { return platform::ToUtf8(text).size(); }

// The text after the last "/" (all of it without one).
std::wstring LastSegment(const std::wstring& link) { return link.substr(link.rfind(L'/') + 1); }

// The installer's name before "_<version>": the link's file name without its extension.
std::wstring InstallerBaseName(const std::wstring& link) {
  std::wstring name = LastSegment(link);
  return name.substr(0, name.rfind(L'.'));
}

// `fileLink` is the configuration file's Extra_download_url, which the installer's
// name is built from.
bool CanName(NamesFile names, const std::wstring& value, const std::wstring& fileLink) {
  switch (names) {
    case NamesFile::kNo:
      return true;
    case NamesFile::kItself:
      return platform::IsPlainFileName(value);
    case NamesFile::kSetupLog:
      return platform::IsPlainFileName(value) &&
             Utf8Bytes(value) + kSetupLogNameAdds <= platform::kMaxFileNameBytes;
    case NamesFile::kInstaller:
      return platform::IsPlainFileName(value) &&
             Utf8Bytes(InstallerBaseName(fileLink)) + Utf8Bytes(value) + kInstallerNameAdds <=
                 platform::kMaxFileNameBytes;
    case NamesFile::kByItsLastSegment: {
      if (value.empty()) return true;  // no link names no file
      std::wstring name = LastSegment(value);
      size_t dot = name.find(L'.');
      return platform::IsPlainFileName(name) &&
             (dot == std::wstring::npos || platform::IsPlainFileName(name.substr(0, dot)));
    }
  }
  return false;
}

// The value for the log: its first 300 characters, control characters as \xNN.
std::string LoggedValue(const std::wstring& value) {
  constexpr size_t kShown = 300;
  if (value.size() <= kShown) return platform::LoggablePath(value);
  return platform::LoggablePath(value.substr(0, kShown)) + "...";
}

std::wstring FileLabel(const LabelSource* labels, const char* name) {
  std::wstring text;
  if (labels) labels->labelText(platform::FromAnsi(name), &text);
  return text;
}

// Numbers name no file.
template <typename Number>
Number NameOrFileValue(const RecordKey&, Number value, const LabelSource*) {
  return value;
}

// The answer's `value` when it can name what the key names; else the configuration
// file's value when that can, else empty. A refusal is logged.
std::wstring NameOrFileValue(const RecordKey& key, std::wstring value, const LabelSource* labels) {
  if (key.names == NamesFile::kNo) return value;
  const std::wstring fileLink = FileLabel(labels, "Extra_download_url");
  if (CanName(key.names, value, fileLink)) return value;
  std::wstring fileValue = FileLabel(labels, key.name);
  bool fileValueUsable = !fileValue.empty() && CanName(key.names, fileValue, fileLink);
  LOG(INFO) << " Answer's " << key.name << " refused, it cannot name a file: \""
            << LoggedValue(value) << "\"; "
            << (fileValueUsable ? "the configuration file's value is used"
                                : "left empty, the configuration file has no usable value");
  return fileValueUsable ? fileValue : std::wstring();
}

// A label's value: numbers with atol semantics, texts as they are.
int32_t FileValue(IntField, const std::wstring& text) { return AtolInt32(platform::ToAnsi(text)); }
// The unnamed first parameter carries no value; its type alone picks the overload for the member.
int64_t FileValue(SizeField, const std::wstring& text) { return AtolInt64(platform::ToAnsi(text)); }
std::wstring FileValue(TextField, const std::wstring& text) { return text; }

// A child's value, or nothing when a number does not start the text.
std::optional<int32_t> AnswerValue(IntField, const std::string& text, FromAnswer) {
  int value;
  // Text after the number is ignored, so "12 MB" gives 12, while "abc" or an empty text gives
  // nothing and the member keeps its value.
  if (std::sscanf(text.c_str(), "%d", &value) != 1) return std::nullopt;
  return value;
}

std::optional<int64_t> AnswerValue(SizeField, const std::string& text, FromAnswer) {
  long long value;
  if (std::sscanf(text.c_str(), "%lld", &value) != 1) return std::nullopt;
  return value;
}

std::optional<std::wstring> AnswerValue(TextField, const std::string& text, FromAnswer rule) {
  // No cut for the name: one that long could not name its setup log and is refused.
  if (rule == FromAnswer::kUtf8) return platform::FromUtf8(text);
  std::wstring decoded = platform::FromAnsi(text);
  return rule == FromAnswer::kWithoutLineBreaks ? WithoutLineBreaks(decoded) : decoded;
}

const RecordKey* AnswerKey(const std::string& name) {
  for (const RecordKey& key : kRecordKeys) {
    // A kNever key such as Language_id is treated like an unknown name. The comparison is
    // case-sensitive.
    if (key.fromAnswer != FromAnswer::kNever && name == key.name) return &key;
  }
  return nullptr;
}

}  // namespace

bool isCdnUrl(const std::wstring& url) {
  // Plain substring tests over the whole address: the match may lie in the path as well as in the
  // host, and case matters.
  return url.find(L"cdn.") != std::wstring::npos || url.find(L"dl.") != std::wstring::npos;
}

// Case-sensitive, and the suffix has to be the very end: "setup.EXE" and "setup.exe?x=1" both
// fail.
bool hasExeSuffix(const std::wstring& text) { return text.ends_with(L".exe"); }

CConfigure::CConfigure(int32_t downloaderId, int32_t languageId, int32_t siteId,
                       ConfigureServices services)
    : Downloader_id(downloaderId),
      Site_id(siteId),
      Language_id(languageId),
      services_(std::move(services)) {}

// Keeps the downloader, site and language ids, which the next request needs. Extra_download_url,
// Md5_extra, Cnet_download_url, Downloader_type and the stored XML also keep their values, so a
// new member has to be added here if it should be cleared.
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
  // Takes the same mutex again, which works only because it is recursive.
  reset();
  std::wstring text;
  auto read = [&](const char* name) {
    if (layout.labelText(platform::FromAnsi(name), &text)) return true;
    LOG(INFO) << " Configure label missing: " << name;
    return false;
  };
  for (const RecordKey& key : kRecordKeys) {
    // A missing label is logged and leaves its member as reset() left it; the load still ends as
    // successful.
    if (!key.inFile || !read(key.name)) continue;
    // The generic lambda is instantiated for each member type, so the matching FileValue() is
    // chosen at compile time.
    std::visit([&](auto field) { this->*field = FileValue(field, text); }, key.field);
  }
  loadState = 2;
  loadSource = LayoutFile;
  // The layout has no label for the type, so it is fixed here; a service answer may still replace
  // it.
  Downloader_type = 1;
  appendRemoteUrls();
  return 1;
}

void CConfigure::appendRemoteUrls() {
  for (const std::wstring* url : {&Download_url, &Extra_download_url}) {
    // Appends without clearing or comparing. Addresses from the layout therefore stay in front
    // when an answer is parsed later without a reset(), and an address present in both is listed
    // twice. The callers hold the mutex.
    if (!url->empty() && !isCdnUrl(*url)) remoteUrls.push_back(*url);
  }
}

std::optional<std::string> CConfigure::fetchDownloadInfoXml(bool sync) {
  // The ids are copied under a short lock, so a slow request does not block other users of the
  // record.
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
  // Unsigned subtraction stays right when the tick count wraps: from 4294967000 to 704 it gives
  // 1000 ms.
  uint32_t elapsedMs = clock.TickCount() - begin;
  LOG(INFO) << " GetDownloaderInfo(" << mode << ", " << address.regionTag << ") return "
            << static_cast<int>(result);
  // Reports whole seconds, rounded down: 1999 ms is sent as "1".
  services_.engine->events.TrackEvent("Other", sync ? "SyncGetCbsTime" : "AsyncGetCbsTime",
                                      std::to_string(static_cast<int>(elapsedMs / 1000)), false);
  // The transfer result is only logged and does not decide the outcome; the body does, and without
  // a complete element the caller gets nothing.
  return CutDownloaderElement(body);
}

void CConfigure::storeDownloadInfoXml(std::string element) {
  platform::RecursiveMutexLock lock(&mutex);
  downloadInfoXml = std::move(element);
}

int CConfigure::getDownloadInfoXml(bool sync) {
  std::optional<std::string> element = fetchDownloadInfoXml(sync);
  // A failed fetch leaves an element stored earlier in place, so a later parse still works on that
  // one.
  if (!element) return 0;
  storeDownloadInfoXml(std::move(*element));
  return 1;
}

void CConfigure::storeDownloadInfoChild(const std::string& name, const std::string& text) {
  const RecordKey* key = AnswerKey(name);
  if (!key) return;
  std::visit(
      [&](auto field) {
        if (auto value = AnswerValue(field, text, key->fromAnswer))
          this->*field = NameOrFileValue(*key, std::move(*value), services_.fileLabels);
      },
      key->field);
}

int CConfigure::parseDownloadInfoXml() {
  platform::RecursiveMutexLock lock(&mutex);
  tinyxml2::XMLDocument doc;
  // The order matters: the stored text is tested before it is dereferenced, and the root only
  // after a successful parse.
  if (!downloadInfoXml ||
      doc.Parse(downloadInfoXml->data(), downloadInfoXml->size()) != tinyxml2::XML_SUCCESS ||
      !doc.RootElement()) {
    // Only the state changes on failure; the members and loadSource still describe the previous
    // load.
    loadState = 1;
    return 0;
  }
  for (const tinyxml2::XMLElement* child = doc.RootElement()->FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    // Children are stored in document order, so the last usable one of a repeated name wins.
    storeDownloadInfoChild(child->Name(), FirstText(child));
  }
  loadState = 2;
  loadSource = UpdateService;
  // Has to follow the loop, since it reads the download addresses the children have just set.
  appendRemoteUrls();
  return 1;
}

// Works on the given response alone and touches no member, so it needs no lock. Unlike the
// Download_url stored through the key table, the address returned here keeps its line breaks.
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
  // Held to the end, so the lines describe one state of the record and the pointers in the table
  // below stay valid.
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
