// Machine identity, service base and geolocation of the report service.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "sim_fixture.h"
#include "telemetry_services.h"

namespace telemetry_test {
namespace {

using vendor_sim::Answer;
using vendor_sim::FaultKind;

// A fixed value, so a test can tell a kept identity from a newly made one.
const char kStoredGuid[] = "0F1E2D3C-4B5A-4678-8899-AABBCCDDEEFF";

class UserIdentityTest : public SimFixture {
 protected:
  // Writes the values the service looks up, so call it before GetUserIdentity. A failed ASSERT
  // here leaves only this helper; the test itself goes on.
  void StoreIdentity(const std::string& guid, const std::string& userId) {
    auto& registry = testEnv_.env().registry();
    ASSERT_EQ(registry.WriteString(platform::Hive::kLocalMachine, telemetry::kIdentityKey, L"guid",
                                   platform::FromUtf8(guid)),
              platform::kRegOk);
    ASSERT_EQ(registry.WriteString(platform::Hive::kLocalMachine, telemetry::kIdentityKey,
                                   L"user_id", platform::FromUtf8(userId)),
              platform::kRegOk);
  }
  // The result of the read is ignored: a value that is not there shows up as empty text, which the
  // test without write rights compares against.
  std::string Stored(const wchar_t* name) {
    std::wstring value;
    testEnv_.env().registry().ReadString(platform::Hive::kLocalMachine, telemetry::kIdentityKey,
                                         name, &value);
    return platform::ToUtf8(value);
  }
  // Copies both texts at once, so tests can compare them after further calls on the same object.
  // Both outputs stay unchanged if an ASSERT fails.
  void Identify(telemetry::WebLog& log, std::string* guid, std::string* userId) {
    const char* guidText = nullptr;
    const char* userText = nullptr;
    ASSERT_EQ(log.GetUserIdentity(&guidText, &userText), 0);
    ASSERT_TRUE(guidText && userText);
    *guid = guidText;
    *userId = userText;
  }
  // Where a user-log query of `log` goes, seen through QueryTools.
  std::string QueryScheme(telemetry::WebLog& log) {
    // Drops what was recorded so far, so that queries[0] is the request made here. Check earlier
    // requests before calling this.
    recorder_.Clear();
    // Only the request matters, so no place for the answer is passed.
    log.QueryTools(nullptr, 5, 1);
    auto queries = To("/QueryTools");
    return queries.empty() ? "" : queries[0].scheme;
  }
};

// The caller gets the user id the service answered with, while the registry keeps the stored
// "555". No location lookup happens on this path.
TEST_F(UserIdentityTest, StoredIdentityIsConfirmedByTheService) {
  StoreIdentity(kStoredGuid, "555");
  auto log = MakeWebLog();
  std::string guid, userId;
  Identify(*log, &guid, &userId);
  EXPECT_EQ(guid, kStoredGuid);
  EXPECT_EQ(userId, vendor_sim::kQueryUserAnswer);
  auto queries = To("/QueryUser");
  ASSERT_EQ(queries.size(), 1u);
  // The base-address file names the stand-in's plain HTTP listener.
  EXPECT_EQ(queries[0].scheme, "http");
  EXPECT_EQ(queries[0].query, std::string("guid=") + kStoredGuid);
  EXPECT_EQ(Stored(L"user_id"), "555") << "an answered identity is not rewritten";
  EXPECT_TRUE(To("/csv").empty());
}

TEST_F(UserIdentityTest, StoredIdentityForgottenByTheServiceIsRewritten) {
  StoreIdentity(kStoredGuid, "555");
  // Status 200 with an empty body means the service does not know this guid. That differs from a
  // failed request: the guid is kept, but the user id starts over and is written back.
  recorder_.SetFault("/QueryUser", Answer(200, ""));
  auto log = MakeWebLog();
  std::string guid, userId;
  Identify(*log, &guid, &userId);
  EXPECT_EQ(guid, kStoredGuid);
  EXPECT_EQ(userId, telemetry::kNewUserId);
  EXPECT_EQ(Stored(L"guid"), kStoredGuid);
  EXPECT_EQ(Stored(L"user_id"), "1001");
  EXPECT_EQ(To("/csv").size(), 1u) << "the location is looked up for a new identity";
}

TEST_F(UserIdentityTest, NothingStoredMakesAndStoresANewIdentity) {
  auto log = MakeWebLog();
  std::string guid, userId;
  Identify(*log, &guid, &userId);
  ASSERT_EQ(guid.size(), 36u);
  for (size_t i = 0; i < guid.size(); ++i) {
    // A GUID in groups of 8, 4, 4, 4 and 12 digits has dashes at 8, 13, 18 and 23: 32 digits and 4
    // dashes make the 36 characters. Letters must be upper case.
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    EXPECT_TRUE(dash ? guid[i] == '-' : std::isxdigit(guid[i]) && !std::islower(guid[i])) << guid;
  }
  EXPECT_EQ(userId, "1001");
  EXPECT_EQ(Stored(L"guid"), guid);
  EXPECT_EQ(Stored(L"user_id"), "1001");
  // Without a stored guid there is nothing to ask the service about.
  EXPECT_TRUE(To("/QueryUser").empty());
}

TEST_F(UserIdentityTest, UnreachableServiceKeepsTheIdentityItHad) {
  StoreIdentity(kStoredGuid, "555");
  // A failed request, unlike an empty answer, must not be read as an unknown guid, so no new user
  // id is handed out.
  recorder_.SetFault("/QueryUser", Answer(500, ""));
  auto log = MakeWebLog();
  std::string guid, userId;
  Identify(*log, &guid, &userId);
  // Identify has already checked that the call returned 0, so the empty texts are the only sign of
  // the failure.
  EXPECT_EQ(guid, "");
  EXPECT_EQ(userId, "");
  // The query is tried three times, while the base-address file is fetched once for the whole
  // call.
  EXPECT_EQ(To("/QueryUser").size(), 3u);
  EXPECT_EQ(To("/downloads/service/softwarelog.txt").size(), 1u);
}

TEST_F(UserIdentityTest, IdentityWithoutRegistryWriteRightsStillServesTheRun) {
  // A file where the registry's folder should be: no write can succeed, even as root.
  std::ofstream(platform::ToNativePath(testEnv_.RootPath("registry"))) << "not a folder";
  auto log = MakeWebLog();
  std::string guid, userId;
  Identify(*log, &guid, &userId);
  // The identity reaches the caller although it could not be stored.
  EXPECT_EQ(guid.size(), 36u);
  EXPECT_EQ(userId, "1001");
  EXPECT_EQ(Stored(L"guid"), "");
  const char* again = nullptr;
  const char* againUser = nullptr;
  log->GetUserIdentity(&again, &againUser);
  EXPECT_NE(std::string(again), guid) << "nothing stored, so a new one each time";
}

// Uses one object throughout, because each step depends on the base address the step before left
// behind. Every Identify fetches the file again, and QueryScheme then shows where requests go.
TEST_F(UserIdentityTest, BaseAddressFileDecidesWhereTheServiceIs) {
  auto log = MakeWebLog();
  std::string guid, userId;
  // The default base is the HTTPS listener; the file names the HTTP one.
  EXPECT_EQ(QueryScheme(*log), "https");
  Identify(*log, &guid, &userId);
  EXPECT_EQ(QueryScheme(*log), "http");
  recorder_.SetFault("/downloads/service/softwarelog.txt", Answer(200, "ftp-less text"));
  Identify(*log, &guid, &userId);
  EXPECT_EQ(QueryScheme(*log), "https") << "a file without http resets the default";
  // Brings the base back to http first. Otherwise it would still be the https default, and keeping
  // the base could not be told from resetting it.
  recorder_.SetFault("/downloads/service/softwarelog.txt", Answer(200, server_->HttpBase()));
  Identify(*log, &guid, &userId);
  recorder_.SetFault("/downloads/service/softwarelog.txt", Answer(404, ""));
  Identify(*log, &guid, &userId);
  EXPECT_EQ(QueryScheme(*log), "http") << "three failed fetches leave the base as it was";
}

TEST_F(UserIdentityTest, LocationFieldsComeFromTheCsvAnswer) {
  auto log = MakeWebLog();
  std::string guid, userId;
  Identify(*log, &guid, &userId);
  // The location is not asked for here by the test; it was learned during Identify and is used for
  // the entry.
  ASSERT_EQ(log->AddUserLog(10201, 1, "", 5, 1, 1, "", "", 0, 0), 0);
  std::string query = To("/AddUserLog")[0].query;
  EXPECT_NE(query.find("&Location=Germany&City=Berlin&OutIP=203.0.113.5&"), std::string::npos)
      << query;
}

TEST_F(UserIdentityTest, LocationWithoutSuccessIsAskedFiveTimesThenGivenUp) {
  // The first field is not "success", so the whole answer is refused, including the address in its
  // last field: OutIP stays empty below.
  recorder_.SetFault("/csv", Answer(200, "fail,reserved range,,,,,,,,,,,,198.51.100.1"));
  auto log = MakeWebLog();
  std::string guid, userId;
  Identify(*log, &guid, &userId);
  // All five lookups belong to the one Identify call.
  EXPECT_EQ(To("/csv").size(), 5u);
  ASSERT_EQ(log->AddUserLog(10201, 1, "", 5, 1, 1, "", "", 0, 0), 0);
  std::string query = To("/AddUserLog")[0].query;
  EXPECT_NE(query.find("&Location=&City=&OutIP=&"), std::string::npos) << query;
  // The records were not cleared, so this is five from Identify plus five from AddUserLog. The
  // entry itself is still sent, with empty location fields.
  EXPECT_EQ(To("/csv").size(), 10u) << "still unknown, so asked again";
}

// The header texts are compared exactly.
TEST_F(UserIdentityTest, HttpGetSendsTheExpectedHeaders) {
  auto log = MakeWebLog();
  std::string guid, userId;
  Identify(*log, &guid, &userId);
  auto fetches = To("/downloads/service/softwarelog.txt");
  ASSERT_EQ(fetches.size(), 1u);
  EXPECT_EQ(fetches[0].method, "GET");
  EXPECT_EQ(fetches[0].Header("Accept"), "*/*");
  EXPECT_EQ(fetches[0].Header("Accept-Language"), "zh-cn");
  EXPECT_EQ(fetches[0].Header("Accept-Encoding"), "gzip, deflate");
  EXPECT_EQ(fetches[0].Header("User-Agent"),
            "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; MyIE2; .NET CLR 1.1.4322)");
  EXPECT_EQ(fetches[0].Header("Pragma"), "no-cache");
}

TEST_F(UserIdentityTest, HugeOrSlowAnswersAreBounded) {
  StoreIdentity(kStoredGuid, "555");
  vendor_sim::Fault huge;
  huge.kind = FaultKind::kHugeBody;
  // 32 shifted left by 20 is 33,554,432 bytes, or 32 MiB.
  huge.bodyBytes = 32u << 20;
  recorder_.SetFault("/QueryUser", huge);
  auto log = MakeWebLog();
  std::string guid, userId;
  Identify(*log, &guid, &userId);
  EXPECT_EQ(userId, "") << "a huge answer counts as a failed request";
  // The request is repeated like other failed ones, three attempts in all.
  EXPECT_EQ(To("/QueryUser").size(), 3u);
}

}  // namespace
}  // namespace telemetry_test
