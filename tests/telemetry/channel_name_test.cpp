/*
 * Checks in one table how a site number and a download link become a channel name. Sites 2, 61 and
 * 84 also look for a token in the link, the other listed sites have a fixed name, and an unknown
 * number comes back as decimal text.
 */
#include "telemetry/channel_name.h"

#include <gtest/gtest.h>

#include "build_settings.h"

namespace {

struct ChannelCase {
  int site;
  const char* link;
  std::string expected;
};

TEST(ChannelNameTest, TableOfSitesAndTokens) {
  // For site 2 a token counts in either case, but only between delimiters: "_BING_" and "_bing."
  // match, "/bingsetup" does not. Bing beats Yahoo even when "_yahoo_" stands first in the link.
  // Sites 74 and 999 ignore "_bing_".
  const ChannelCase cases[] = {
      {1, "", "QX"},
      {2, "https://dl.example.com/velmora_BING_setup.exe", "Bing"},
      {2, "https://dl.example.com/velmora_bing.exe", "Bing"},
      {2, "https://dl.example.com/velmora_yahoo_bing.exe_yahoo_", "Bing"},
      {2, "https://dl.example.com/a_bing.b_yahoo_c.exe", "Bing"},
      {2, "https://dl.example.com/velmora_yahoo.exe", "Yahoo"},
      {2, "https://dl.example.com/velmora_Yahoo_setup.exe", "Yahoo"},
      {2, "", "QXNET"},
      {2, "https://dl.example.com/bingsetup.exe", "QXNET"},
      {0, "", "0"},
      {-7, "", "-7"},
      {999, "x_bing_x", "999"},
      {61, "https://dl.example.com/tolmira_online.exe", "TolmiraOnline"},
      {61, "https://dl.example.com/tolmira_ONLINE_setup.exe", "TolmiraOnline"},
      {61, "https://dl.example.com/tolmira.exe", "Tolmira"},
      {84, "https://dl.example.com/zorun_zorunbing.exe", "Zorunnet-bing"},
      {84, "https://dl.example.com/zorun_zorunbing_x.exe", "Zorunnet"},
      {90, "", settings::kPortalDomain},
      {5, "", "Brisvane"},
      {6, "", "Tool"},
      {8, "", "VMNET"},
      {10, "", "VM"},
      {12, "", "Quenlith"},
      {14, "", "Card"},
      {54, "", "ZHCN"},
      {66, "", "Zorun"},
      {74, "x_bing_", "TolmiraNet"},
      {93, "", "KVLCN"},
      {118, "", "ZHCN"},
      {127, "", "KVLCN"},
      {133, "", "KVLSoftware"},
      {188, "", "Ostrel"},
      {206, "", "BrisvaneNet"},
      {271, "", "Kaptrel"},
      {272, "", "Varnix"},
      {290, "", "KVLSoftware"},
      {305, "", "KaptrelNet"},
  };
  for (const ChannelCase& c : cases) {
    // EXPECT lets the loop go on after a mismatch, so the message has to name the row.
    EXPECT_EQ(FuntionImpl::getChannelName(c.site, c.link), c.expected)
        << "site " << c.site << " link " << c.link;
  }
}

}  // namespace
