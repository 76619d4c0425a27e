#include "product-check/configure_check.h"

#include <cctype>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace product_check {

namespace {

enum class Kind { kText, kInt32, kInt64OrEmpty, kUrl, kUrlRequired };

struct Key {
  const char* name;
  Kind kind;
};

// Every key the shipped file carries, in its order.
constexpr Key kKeys[] = {
    {"Downloader_id", Kind::kInt32},
    {"Software_id", Kind::kInt32},
    {"Site_id", Kind::kInt32},
    {"Language_id", Kind::kInt32},
    {"Software_name", Kind::kText},
    {"Software_version", Kind::kText},
    {"Process_name", Kind::kText},
    {"Install_url", Kind::kUrl},
    {"Download_url", Kind::kUrl},
    {"Extra_download_url", Kind::kUrlRequired},
    {"Banner_url", Kind::kUrl},
    {"Licensefile_url", Kind::kUrl},
    {"Md5", Kind::kText},
    {"Filesize", Kind::kInt64OrEmpty},
    {"ProductSize", Kind::kText},
    {"Cnet_download_url", Kind::kUrl},
    {"Md5_extra", Kind::kText},
    {"Gif_duration", Kind::kInt32},
    {"NeedStart_flag", Kind::kInt32},
    {"admin_flag", Kind::kInt32},
    {"product_url_english", Kind::kUrl},
    {"product_url_japanese", Kind::kUrl},
    {"product_url_german", Kind::kUrl},
    {"product_url_russian", Kind::kUrl},
    {"product_url_french", Kind::kUrl},
    {"product_url_spanish", Kind::kUrl},
    {"product_url_portuguese", Kind::kUrl},
    {"product_url_italiano", Kind::kUrl},
    {"product_url_chinesesimp", Kind::kUrl},
    {"product_url_chinesetrad", Kind::kUrl},
};

// The window also opens a product page for the other interface languages when the file
// carries one; a language without a label opens nothing, so these may be absent.
constexpr Key kOptionalKeys[] = {
    {"product_url_arabic", Kind::kUrl},     {"product_url_korean", Kind::kUrl},
    {"product_url_nederlands", Kind::kUrl}, {"product_url_indonesian", Kind::kUrl},
    {"product_url_turkish", Kind::kUrl},    {"product_url_hindi", Kind::kUrl},
    {"product_url_thai", Kind::kUrl},       {"product_url_malay", Kind::kUrl},
    {"product_url_swedish", Kind::kUrl},    {"product_url_czech", Kind::kUrl},
};

const Key* FindKey(const std::string& name) {
  for (const Key& key : kKeys)
    if (name == key.name) return &key;
  for (const Key& key : kOptionalKeys)
    if (name == key.name) return &key;
  return nullptr;
}

std::string Attr(const tinyxml2::XMLElement* e, const char* name) {
  const char* value = e->Attribute(name);
  return value ? value : "";
}

// Plain decimal digits no larger than `max`: the program reads them with atol, which takes a
// sign, blanks and a tail of other characters without a word.
bool IsDecimal(const std::string& text, uint64_t max) {
  if (text.empty() || text.size() > 19) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value <= max;
}

// "http://host..." or "https://host...", the scheme in any case, the host not empty.
bool IsWebUrl(const std::string& url) {
  size_t colon = url.find("://");
  if (colon == std::string::npos) return false;
  std::string scheme = url.substr(0, colon);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "http" && scheme != "https") return false;
  const size_t hostStart = colon + 3;
  const size_t hostEnd = url.find_first_of("/?#", hostStart);
  std::string authority = url.substr(hostStart, hostEnd - hostStart);
  authority = authority.substr(authority.rfind('@') + 1);  // user info
  if (authority.empty() || authority[0] == ':') return false;
  return url.find_first_of(" \t\r\n") == std::string::npos;
}

std::string ValueFault(const Key& key, const std::string& value) {
  switch (key.kind) {
    case Kind::kText:
      return "";
    case Kind::kInt32:
      return IsDecimal(value, std::numeric_limits<int32_t>::max())
                 ? ""
                 : "is not a decimal integer of 32 bits";
    case Kind::kInt64OrEmpty:
      return value.empty() || IsDecimal(value, std::numeric_limits<int64_t>::max())
                 ? ""
                 : "is neither empty nor a decimal integer of 64 bits";
    case Kind::kUrl:
      return value.empty() || IsWebUrl(value) ? "" : "is not an http or https URL with a host";
    case Kind::kUrlRequired:
      if (value.empty()) return "is empty; the download folder and file are named after it";
      return IsWebUrl(value) ? "" : "is not an http or https URL with a host";
  }
  return "";
}

// What the start-up takes for the downloader id from the raw file: from two places past
// the first "=" after the first "Downloader_id" up to the next double quote.
bool RawDownloaderId(const std::string& text, std::string* id) {
  size_t at = text.find("Downloader_id");
  if (at == std::string::npos) return false;
  size_t eq = text.find('=', at);
  if (eq == std::string::npos || eq + 2 > text.size()) return false;
  size_t end = text.find('"', eq + 2);
  if (end == std::string::npos) return false;
  *id = text.substr(eq + 2, end - eq - 2);
  return true;
}

void CheckRawDownloaderId(const SkinFolder& skin, const tinyxml2::XMLElement* label,
                          const std::string& value, Findings* findings) {
  std::string text, raw;
  if (!skin.ReadText(kConfigureFile, &text)) return;
  if (!RawDownloaderId(text, &raw) || raw != value) {
    findings->Add(skin.Display(kConfigureFile), label->GetLineNum(),
                  "Downloader_id: the start-up reads \"" + raw +
                      "\" from the raw text; write the name attribute first and the text "
                      "attribute right after it");
  }
}

const tinyxml2::XMLElement* ProductConfig(const SkinFolder& skin, const tinyxml2::XMLDocument& doc,
                                          Findings* findings) {
  const tinyxml2::XMLElement* root = doc.RootElement();
  const tinyxml2::XMLElement* config = nullptr;
  for (auto* e = root->FirstChildElement("VerticalLayout"); e && !config;
       e = e->NextSiblingElement("VerticalLayout")) {
    if (Attr(e, "name") == "Product_config") config = e;
  }
  if (std::string(root->Name()) != "VerticalLayout" || !config) {
    findings->Add(skin.Display(kConfigureFile), root->GetLineNum(),
                  "the root is not a VerticalLayout holding a VerticalLayout named Product_config");
    return nullptr;
  }
  return config;
}

}  // namespace

void CheckConfigureFile(const SkinFolder& skin, Findings* findings) {
  tinyxml2::XMLDocument doc;
  if (!skin.LoadXml(kConfigureFile, &doc, findings)) return;
  const tinyxml2::XMLElement* config = ProductConfig(skin, doc, findings);
  if (!config) return;
  const std::string file = skin.Display(kConfigureFile);
  std::map<std::string, int> seen;  // key -> line of its first label
  for (auto* label = config->FirstChildElement(); label; label = label->NextSiblingElement()) {
    const int line = label->GetLineNum();
    const std::string name = Attr(label, "name");
    if (std::string(label->Name()) != "Label") {
      findings->Add(file, line, "<" + std::string(label->Name()) + "> is not a Label");
      continue;
    }
    const Key* key = FindKey(name);
    if (!key) {
      findings->Add(file, line, "unknown key \"" + name + "\"");
      continue;
    }
    if (!seen.emplace(name, line).second) {
      findings->Add(file, line,
                    name + " is given again (first at line " + std::to_string(seen[name]) + ")");
      continue;
    }
    if (!label->Attribute("text")) {
      findings->Add(file, line, name + " has no text attribute");
      continue;
    }
    const std::string value = Attr(label, "text");
    const std::string fault = ValueFault(*key, value);
    if (!fault.empty()) findings->Add(file, line, name + " \"" + value + "\" " + fault);
    if (name == "Downloader_id") CheckRawDownloaderId(skin, label, value, findings);
  }
  for (const Key& key : kKeys) {
    if (!seen.count(key.name)) {
      findings->Add(file, config->GetLineNum(), "Product_config has no " + std::string(key.name));
    }
  }
}

}  // namespace product_check
