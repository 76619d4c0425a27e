// The two analytics hits of the report service against the vendor stand-in.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/paths.h"
#include "sim_fixture.h"

namespace telemetry_test {
namespace {

using vendor_sim::Answer;
using vendor_sim::Fault;
using vendor_sim::FaultKind;

// Adds nothing to SimFixture; it gives these tests a suite name of their own.
class AnalyticsHitsTest : public SimFixture {};

TEST_F(AnalyticsHitsTest, UaHitBodyIsSentUnescapedAndThePixelIsAccepted) {
  auto log = MakeWebLog();
  // An empty label is allowed and still sent as "el=". The last argument closes the body as given,
  // so the space in "a b" stays a space.
  EXPECT_EQ(log->SendUaEvent("UA-1-1", "Downloader", "1.0.3.159", "Download", "1.Launch", "",
                             "&cd1=a b&cd8=1"),
            0);
  auto hits = To("/collect");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].scheme, "http");
  EXPECT_EQ(hits[0].method, "POST");
  EXPECT_EQ(hits[0].body, std::string("v=1&tid=UA-1-1&cid=") + kClientId +
                              "&t=event&ec=Download&ea=1.Launch&el=&an=Downloader"
                              "&av=1.0.3.159&cd1=a b&cd8=1");
}

TEST_F(AnalyticsHitsTest, UaHitResultFollowsTheAnswer) {
  auto log = MakeWebLog();
  // A 200 needs a body that starts as a GIF, and bytes after "GIF89a" do no harm; otherwise the
  // result is -3. With 204 or 500 the result is -1, even when the body is a GIF.
  struct {
    Fault fault;
    int expected;
  } cases[] = {
      {Answer(200, "GIF89a-rest"), 0}, {Answer(200, ""), -3},       {Answer(200, "<html>"), -3},
      {Answer(204, ""), -1},           {Answer(500, "GIF89a"), -1},
  };
  for (const auto& c : cases) {
    recorder_.SetFault("/collect", c.fault);
    EXPECT_EQ(log->SendUaEvent("UA-1-1", "Downloader", "1.0", "c", "a", "l", "&cd8=1"), c.expected)
        << c.fault.status << " " << c.fault.body;
  }
}

TEST_F(AnalyticsHitsTest, UaHitWithMissingInputSendsNothing) {
  auto log = MakeWebLog();
  const char* full[7] = {"UA-1", "Downloader", "1.0", "cat", "act", "lab", "&x=1"};
  // Index 5, the label, is left out because it may be empty.
  for (int missing : {0, 1, 2, 3, 4, 6}) {
    const char* args[7];
    std::copy(full, full + 7, args);
    // Even indices become null and odd ones an empty string, so both kinds of missing input are
    // tried.
    args[missing] = missing % 2 ? "" : nullptr;
    EXPECT_EQ(log->SendUaEvent(args[0], args[1], args[2], args[3], args[4], args[5], args[6]), -2)
        << missing;
  }
  EXPECT_TRUE(To("/collect").empty());
}

TEST_F(AnalyticsHitsTest, UaHitFailsWhenTheCollectorIsUnreachable) {
  telemetry::WebLogConfig config = Config();
  // Nothing is expected to listen on port 1, so the connection itself fails and gives -1, the same
  // result as a bad status.
  config.uaCollectUrl = "http://127.0.0.1:1/collect";
  telemetry::WebLog log(testEnv_.env(), ids_, config);
  EXPECT_EQ(log.SendUaEvent("UA-1", "Downloader", "1.0", "c", "a", "", "&x"), -1);
}

TEST_F(AnalyticsHitsTest, Ga4HitEncodesItsParametersIntoTheUrl) {
  auto log = MakeWebLog();
  // The parameters travel in the URL and the body stays empty. "&" and "=" are kept as separators,
  // the space becomes %20 and "Ö", two bytes in UTF-8, becomes %c3%96.
  EXPECT_EQ(log->SendGa4Event("&tid=G-1&ep.qx_label=a b&ep.cd5=Österreich&en=1.Launch"), 0);
  auto hits = To("/g/collect");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].scheme, "https");
  EXPECT_EQ(hits[0].method, "POST");
  EXPECT_EQ(hits[0].body, "");
  EXPECT_EQ(hits[0].query, std::string("v=2&_ss=1&_c=1&sid=1677653616&cid=") + kClientId +
                               "&tid=G-1&ep.qx_label=a%20b&ep.cd5=%c3%96sterreich&en=1.Launch");
}

TEST_F(AnalyticsHitsTest, Ga4HitSucceedsOnlyOn204) {
  auto log = MakeWebLog();
  EXPECT_EQ(log->SendGa4Event(""), -2);
  EXPECT_EQ(log->SendGa4Event(nullptr), -2);
  EXPECT_TRUE(To("/g/collect").empty());
  // A 200 fails here whatever its body, the reverse of the UA hit, which wants 200 and refuses
  // 204.
  recorder_.SetFault("/g/collect", Answer(200, "ok"));
  EXPECT_EQ(log->SendGa4Event("&en=x"), -1);
}

TEST_F(AnalyticsHitsTest, Ga4HitTrustsOnlyTheConfiguredAuthority) {
  telemetry::WebLogConfig config = Config();
  // An authority file that cannot be loaded must fail the hit, not switch verification off. The
  // empty recorder shows that no request got through.
  config.caFile = "/nonexistent/ca.pem";
  telemetry::WebLog log(testEnv_.env(), ids_, config);
  EXPECT_EQ(log.SendGa4Event("&en=x"), -1);
  EXPECT_TRUE(To("/g/collect").empty());
}

TEST_F(AnalyticsHitsTest, ProxyFileFirstWordBecomesTheProxy) {
  // The stand-in's own HTTP listener acts as proxy: a proxied plain-HTTP request
  // arrives there with the absolute URL as its target.
  auto log = MakeWebLog();
  std::string proxy = "127.0.0.1:" + std::to_string(server_->HttpPort());
  // The address ends at the first space; the words after it must not become part of the proxy.
  WriteWorkingFile("proxy.txt", proxy + " then\tmore words\n");
  log->SendUaEvent("UA-1", "Downloader", "1.0", "c", "a", "", "&x");
  auto all = recorder_.All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].path.rfind("http://", 0), 0u) << "absolute target: " << all[0].path;
  // The same log object is used again, so this shows that the file is read anew for a later hit.
  WriteWorkingFile("proxy.txt", "127.0.0.1:1\n");
  EXPECT_EQ(log->SendUaEvent("UA-1", "Downloader", "1.0", "c", "a", "", "&x"), -1)
      << "the unreachable proxy is used";
  WriteWorkingFile("proxy.txt", "");
  EXPECT_EQ(log->SendUaEvent("UA-1", "Downloader", "1.0", "c", "a", "", "&x"), -1)
      << "an empty file leaves the proxy set";
  // The proxy is remembered per WebLog object. A fresh one finds the empty file, has no earlier
  // proxy to keep and reaches the collector directly.
  auto fresh = MakeWebLog();
  EXPECT_EQ(fresh->SendUaEvent("UA-1", "Downloader", "1.0", "c", "a", "", "&x"), 0);
}

TEST_F(AnalyticsHitsTest, GarbageProxyFileFailsTheHitWithoutHarm) {
  auto log = MakeWebLog();
  // The length 3 is needed: built from the literal alone, the string would end at its leading zero
  // byte. The 5000 letters contain no space at which the first word could end.
  WriteWorkingFile("proxy.txt", std::string(5000, 'x') + std::string("\0\xff\x01", 3));
  EXPECT_EQ(log->SendUaEvent("UA-1", "Downloader", "1.0", "c", "a", "", "&x"), -1);
}

TEST_F(AnalyticsHitsTest, PostFailuresAreWrittenToTheReportLogBesideTheExecutable) {
  std::wstring logs = testEnv_.RootPath("bin/Logs");
  telemetry::WebLogConfig config = Config();
  config.uaCollectUrl = "http://127.0.0.1:1/collect";
  {
    // This failure happens while the Logs folder does not exist, so its line is dropped and not
    // held back for later. The block destroys this log before the folder is made.
    telemetry::WebLog log(testEnv_.env(), ids_, config);
    log.SendUaEvent("UA-1", "Downloader", "1.0", "c", "a", "", "&x");  // no Logs folder yet
  }
  ASSERT_TRUE(testEnv_.env().files().CreateDirectories(logs));
  telemetry::WebLog log(testEnv_.env(), ids_, config);
  log.SendUaEvent("UA-1", "Downloader", "1.0", "c", "a", "", "&x");
  std::ifstream in(platform::ToNativePath(logs + L"/weblog.log"));
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_NE(line.find("] Failed to perform request [7]"), std::string::npos) << line;
  EXPECT_EQ(line[0], '[');
  // A second line would mean that the first failure was written after all.
  EXPECT_FALSE(std::getline(in, line)) << "the first failure had nowhere to go";
}

TEST_F(AnalyticsHitsTest, HugeAnswersAreRefusedNotHeld) {
  auto log = MakeWebLog();
  Fault huge;
  huge.kind = FaultKind::kHugeBody;
  // 64 << 20 is 67108864 bytes. The result is -1, as for a failed transfer, not the -3 of a
  // complete answer that is no GIF.
  huge.bodyBytes = 64u << 20;
  recorder_.SetFault("/collect", huge);
  EXPECT_EQ(log->SendUaEvent("UA-1", "Downloader", "1.0", "c", "a", "", "&x"), -1);
}

}  // namespace
}  // namespace telemetry_test
