// What NSISLog's thread does, on an object pointed at the vendor stand-in.
#include <gtest/gtest.h>

#include "fake_weblog.h"
#include "sim_fixture.h"
#include "telemetry/weblog_factory.h"

namespace telemetry_test {
namespace {

class InstallStepTest : public SimFixture {};

// The arguments 10201, 5, 1033 and 90 land in OP_ID, SoftWareID, LanguageId and SiteID, padded to
// eight digits. The filled USER_ID and location show that the identity step ran first, since the
// object is fresh.
TEST_F(InstallStepTest, IdentityThenOneUserLogEntryWithResultOne) {
  auto log = MakeWebLog();
  EXPECT_EQ(telemetry::LogInstallStep(*log, 10201, 5, 1033, 90), 0);
  auto entries = To("/AddUserLog");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].query,
            "USER_ID=1001&OP_ID=00010201&SoftWareID=00000005&RegEmail=&UseTime="
            "&Location=Germany&City=Berlin&OutIP=203.0.113.5&LanguageId=00001033"
            "&Result=00000001&ResultData=&SiteID=00000090&CurVersion=&ActivityID=00000000"
            "&VersionID=00000000");
}

TEST(InstallStepFakeTest, NoEntryWithoutIdentity) {
  FakeWebLog service;
  service.deliverIdentity = false;
  EXPECT_EQ(telemetry::LogInstallStep(service, 10201, 5, 1033, 90), -1);
  // The identity is asked for three times before the step gives up with -1.
  EXPECT_EQ(service.IdentityCalls(), 3);
  EXPECT_EQ(service.UserLogCalls(), 0);
  service.deliverIdentity = true;
  EXPECT_EQ(telemetry::LogInstallStep(service, 10201, 5, 1033, 90), 0);
  // The counter runs on from the failed attempt, so 1 also proves that attempt logged nothing.
  EXPECT_EQ(service.UserLogCalls(), 1);
}

}  // namespace
}  // namespace telemetry_test
