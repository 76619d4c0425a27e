/*
 * Turns a site number into a channel name in three steps: sites that depend on link tokens, then a
 * fixed table, then the number as text. The first step that knows the site ends the search, so a
 * site handled by token never reaches the table.
 */
#include "telemetry/channel_name.h"

#include <cctype>
#include <initializer_list>
#include <map>

#include "build_settings.h"

namespace FuntionImpl {
namespace {

bool ContainsAny(const std::string& text, std::initializer_list<const char*> tokens) {
  for (const char* token : tokens) {
    if (text.find(token) != std::string::npos) return true;
  }
  return false;
}

// Sites whose channel depends on tokens of the download link.
bool TokenChannel(int site, const std::string& link, std::string* name) {
  // The result says whether the site is handled here; on false, `name` is left untouched. Within a
  // site the tests run in order, so for site 2 a link with both "_bing_" and "_yahoo_" gives
  // "Bing".
  switch (site) {
    case 2:
      if (ContainsAny(link, {"_bing_", "_bing."})) {
        *name = "Bing";
      } else if (ContainsAny(link, {"_yahoo_", "_yahoo."})) {
        *name = "Yahoo";
      } else {
        *name = "QXNET";
      }
      return true;
    case 61:
      *name = ContainsAny(link, {"_online", "_online."}) ? "TolmiraOnline" : "Tolmira";
      return true;
    case 84:
      *name = ContainsAny(link, {"_zorunbing."}) ? "Zorunnet-bing" : "Zorunnet";
      return true;
    default:
      return false;
  }
}

const std::map<int, std::string>& FixedChannels() {
  // Built once on first use, which C++ makes thread-safe, and never freed, so it stays usable
  // while the process exits.
  static const auto* table = new std::map<int, std::string>{
      {1, "QX"},
      {5, "Brisvane"},
      {6, "Tool"},
      {8, "VMNET"},
      {10, "VM"},
      {12, "Quenlith"},
      {14, "Card"},
      {54, "ZHCN"},
      {66, "Zorun"},
      {74, "TolmiraNet"},
      {90, settings::kPortalDomain},
      {93, "KVLCN"},
      {118, "ZHCN"},
      {127, "KVLCN"},
      {133, "KVLSoftware"},
      {188, "Ostrel"},
      {206, "BrisvaneNet"},
      {271, "Kaptrel"},
      {272, "Varnix"},
      {290, "KVLSoftware"},
      {305, "KaptrelNet"},
  };
  return *table;
}

}  // namespace

std::string getChannelName(int siteNumber, const std::string& downloadLink) {
  std::string link = downloadLink;
  // The tokens are lower case, so the copy of the link must be too. The cast to unsigned char is
  // needed because tolower is undefined for negative values, which bytes above 127 can be.
  for (char& c : link) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string name;
  if (TokenChannel(siteNumber, link, &name)) return name;
  auto found = FixedChannels().find(siteNumber);
  if (found != FixedChannels().end()) return found->second;
  // Site 7, for instance, is in neither place and gives "7".
  return std::to_string(siteNumber);
}

}  // namespace FuntionImpl
