// The session id belongs to the process: a second process reports another one.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdlib>

#include "sim_fixture.h"
#include "telemetry/soft_data_report.h"

namespace telemetry_test {
namespace {

class SessionProcessTest : public SimFixture {
 protected:
  // Uses EXPECT_TRUE because ASSERT macros need a function returning void; a body that does not
  // parse marks the test failed but the helper still returns a string.
  std::string SessionOf(const vendor_sim::RecordedRequest& report) {
    Json::Value document;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    const std::string& body = report.body;
    EXPECT_TRUE(reader->parse(body.data(), body.data() + body.size(), &document, &errors));
    return document["common"]["session_id"].asString();
  }
};

TEST_F(SessionProcessTest, NewProcessNewSessionSameProcessSameSession) {
  // The single quotes keep the address and the file path one shell word each.
  std::string command = std::string(SESSION_PROBE_PATH) + " '" + server_->HttpsBase() +
                        "/collect' '" + server_->CaFile() + "'";
  // The probe exits with 0 only when both of its reports returned 0. std::system waits for it, so
  // the two runs cannot mix their reports.
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_EQ(std::system(command.c_str()), 0);
  auto reports = To("/collect");
  ASSERT_EQ(reports.size(), 4u);
  // Reports are in order of arrival: 0 and 1 come from the first run, 2 and 3 from the second.
  std::string firstProcess = SessionOf(reports[0]);
  std::string secondProcess = SessionOf(reports[2]);
  // Without the length check, two missing ids would compare equal below and pass.
  EXPECT_EQ(firstProcess.size(), 32u);
  EXPECT_EQ(SessionOf(reports[1]), firstProcess);
  EXPECT_EQ(SessionOf(reports[3]), secondProcess);
  EXPECT_NE(firstProcess, secondProcess);
  // The test program is a third process, so its own id has to differ too.
  EXPECT_NE(firstProcess, telemetry::ProcessSessionId());
}

}  // namespace
}  // namespace telemetry_test
