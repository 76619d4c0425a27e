/*
 * Checks how a JSON report is made from a caller's input and facts about the machine, and the
 * helpers that supply those facts. The document tests follow one path: parse the input, build the
 * document, render it as text. They either compare the whole text or stop at the document and read
 * single members. Fixed facts replace the real machine, session and clock, which makes the text
 * repeatable. The remaining tests call the session id, Windows description, timestamp and Base64
 * helpers directly.
 */
#include "telemetry/soft_data_report.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <thread>
#include <vector>

namespace {

using telemetry::BuildSoftDataDocument;
using telemetry::ParseSoftDataInput;
using telemetry::RenderSoftDataDocument;

// The expected texts below repeat these values. The uid is derived: Base64 of the mac
// "001A2B3C4D5E" is "MDAxQTJCM0M0RDVF".
telemetry::SoftDataFacts Facts() {
  telemetry::SoftDataFacts facts;
  facts.mac = "001A2B3C4D5E";
  facts.sessionId = "0123456789ABCDEF0123abcd89ABCDEF";
  facts.osVersion = "Debian GNU/Linux 12 (bookworm) x64";
  facts.timestampMs = 1700000000123;
  return facts;
}

// Runs the whole path from input to text. Input may be null, which one test below relies on.
std::string Render(const char* input, const telemetry::SoftDataFacts& facts = Facts()) {
  return RenderSoftDataDocument(BuildSoftDataDocument(ParseSoftDataInput(input), facts));
}

// The os member stays "Win" although the facts name Debian, so it does not follow osVersion.
const char kCommonTail[] =
    "\t\t\"model\" : \"\",\n"
    "\t\t\"os\" : \"Win\",\n"
    "\t\t\"os_version\" : \"Debian GNU/Linux 12 (bookworm) x64\",\n"
    "\t\t\"phone\" : \"\",\n";

// The members stand in alphabetical order because JsonCpp keeps object members sorted. Missing
// texts become "" but is_new becomes the number 0, and there is no start or monitor section, since
// the input has neither entry nor monitor_type.
TEST(SoftDataReportTest, NumbersAndStringsKeepTheirTypeAndMissingMembersTakeDefaults) {
  std::string expected = std::string(
                             "{\n"
                             "\t\"actions\" : \n"
                             "\t{\n"
                             "\t\t\"event_action\" : \"\",\n"
                             "\t\t\"event_category\" : \"\",\n"
                             "\t\t\"event_label\" : \"\",\n"
                             "\t\t\"event_type\" : \"\"\n"
                             "\t},\n"
                             "\t\"common\" : \n"
                             "\t{\n"
                             "\t\t\"brand\" : \"\",\n"
                             "\t\t\"channel\" : \"\",\n"
                             "\t\t\"email\" : \"\",\n"
                             "\t\t\"is_new\" : 0,\n"
                             "\t\t\"mac\" : \"001A2B3C4D5E\",\n") +
                         kCommonTail +
                         "\t\t\"pid\" : 1234,\n"
                         "\t\t\"product\" : \"Velmora\",\n"
                         "\t\t\"product_version\" : \"\",\n"
                         "\t\t\"session_id\" : \"0123456789ABCDEF0123abcd89ABCDEF\",\n"
                         "\t\t\"uid\" : \"MDAxQTJCM0M0RDVF\"\n"
                         "\t},\n"
                         "\t\"ts\" : 1700000000123\n"
                         "}\n";
  // Compares the complete text, so an extra member, another order or a changed tab fails the test.
  EXPECT_EQ(Render("{\"pid\": 1234, \"product\": \"Velmora\"}"), expected);
}

// Here entry brings the start section and monitor_type brings the monitor section. The pid is
// given as text this time and must stay text, where the test above gives a number and gets a
// number.
TEST(SoftDataReportTest, StartAndMonitorSectionsAppearOnlyWithTheirKeyMembers) {
  Json::Value document = BuildSoftDataDocument(
      ParseSoftDataInput("{\"pid\": \"1234\", \"entry\": 3, \"monitor_type\": \"crash\","
                         " \"unknown\": 1}"),
      Facts());
  EXPECT_TRUE(document["common"]["pid"].isString());
  EXPECT_EQ(document["common"]["pid"].asString(), "1234");
  EXPECT_EQ(document["start"]["entry"].asInt(), 3);
  // Members the report does not know are dropped, not passed through.
  EXPECT_FALSE(document["common"].isMember("unknown"));
  // Rendering the section as a document of its own starts its indentation at zero. It also shows
  // the defaults of a monitor section that got nothing but its type.
  std::string monitor = RenderSoftDataDocument(document["monitor"]);
  EXPECT_EQ(monitor,
            "{\n"
            "\t\"guid\" : \"\",\n"
            "\t\"monitor_type\" : \"crash\",\n"
            "\t\"param\" : \n"
            "\t{\n"
            "\t\t\"error_code\" : \"\",\n"
            "\t\t\"error_time\" : 0,\n"
            "\t\t\"ext\" : \n"
            "\t\t{\n"
            "\t\t\t\"ext_others\" : \"\",\n"
            "\t\t\t\"parent_pid\" : 0,\n"
            "\t\t\t\"pid\" : 0\n"
            "\t\t},\n"
            "\t\t\"line_id\" : 0,\n"
            "\t\t\"remain_memory\" : \"\",\n"
            "\t\t\"start_time\" : 0,\n"
            "\t\t\"total_memory\" : \"\",\n"
            "\t\t\"user_ext\" : \"\"\n"
            "\t}\n"
            "}\n");
}

// The input is flat with a monitor_ prefix, while the document is nested. For example
// monitor_main_pid 10 ends up as param.ext.parent_pid and monitor_sub_pid 11 as param.ext.pid.
TEST(SoftDataReportTest, MonitorMembersAreCopied) {
  Json::Value document = BuildSoftDataDocument(
      ParseSoftDataInput("{\"monitor_type\": 2, \"monitor_guid\": \"g\","
                         " \"monitor_start_time\": 1700000000000, \"monitor_line_id\": 7,"
                         " \"monitor_main_pid\": 10, \"monitor_sub_pid\": 11,"
                         " \"monitor_ext1\": \"e\", \"monitor_user_ext\": \"u\"}"),
      Facts());
  const Json::Value& monitor = document["monitor"];
  EXPECT_EQ(monitor["monitor_type"].asInt(), 2);
  EXPECT_EQ(monitor["guid"].asString(), "g");
  // The value does not fit in 32 bits, so it is read with asInt64.
  EXPECT_EQ(monitor["param"]["start_time"].asInt64(), 1700000000000);
  EXPECT_EQ(monitor["param"]["line_id"].asInt(), 7);
  EXPECT_EQ(monitor["param"]["ext"]["parent_pid"].asInt(), 10);
  EXPECT_EQ(monitor["param"]["ext"]["pid"].asInt(), 11);
  EXPECT_EQ(monitor["param"]["ext"]["ext_others"].asString(), "e");
  EXPECT_EQ(monitor["param"]["user_ext"].asString(), "u");
}

TEST(SoftDataReportTest, UnusableInputGivesTheDefaultDocument) {
  std::string defaults = Render("{}");
  // Balanced brackets, so only the depth of 5000 arrays makes this input unusable. If it were
  // accepted, entry would add a start section and the text would differ from the defaults.
  std::string deep = "{\"entry\": " + std::string(5000, '[') + std::string(5000, ']') + "}";
  // The cases are a cut-off object, plain words, valid JSON that is not an object, empty text,
  // null and the deep nesting. None may throw or crash; each gives the same text as "{}".
  for (const char* input : std::initializer_list<const char*>{
           "{\"pid\": ", "not json", "[1, 2]", "42", "\"text\"", "", nullptr, deep.c_str()}) {
    EXPECT_EQ(Render(input), defaults) << (input ? input : "(null)");
  }
  // Comments are accepted in both styles. The line comment ends at the newline, so the closing
  // brace after it still counts.
  EXPECT_EQ(Render("/* a comment */ {\"pid\": 5 // trailing\n}"), Render("{\"pid\": 5}"));
}

// Skips the parser and starts from an empty object. As the uid is made from the mac, an empty mac
// leaves both empty.
TEST(SoftDataReportTest, NoMacGivesEmptyUidAndMac) {
  telemetry::SoftDataFacts facts = Facts();
  facts.mac.clear();
  Json::Value document = BuildSoftDataDocument(Json::Value(Json::objectValue), facts);
  EXPECT_EQ(document["common"]["uid"].asString(), "");
  EXPECT_EQ(document["common"]["mac"].asString(), "");
}

TEST(SoftDataReportTest, SessionIdIsMadeOnceEvenByConcurrentFirstCalls) {
  // Sized before the threads start, so each thread writes its own element and the vector never
  // moves; no lock is needed.
  std::vector<std::string> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = telemetry::ProcessSessionId(); });
  }
  // All threads must have finished before the results are read.
  for (std::thread& thread : threads) thread.join();
  ASSERT_EQ(seen[0].size(), 32u);
  for (const std::string& id : seen) EXPECT_EQ(id, seen[0]);
  // Third group lower case, the others upper case.
  for (size_t i = 0; i < 32; ++i) {
    char c = seen[0][i];
    // The id is a GUID without dashes, in groups of 8, 4, 4, 4 and 12 digits. The third group
    // therefore starts at 8 + 4 = 12 and ends before 16.
    bool lowerGroup = i >= 12 && i < 16;
    EXPECT_TRUE(isdigit(c) || (lowerGroup ? (c >= 'a' && c <= 'f') : (c >= 'A' && c <= 'F')))
        << seen[0];
  }
}

// Goes through the version table row by row. The name depends on version, platform, product type,
// build and the R2 flag, and the processor suffix is added after it.
TEST(SoftDataReportTest, WindowsDescriptionTable) {
  using platform::WindowsPlatform;
  using platform::WindowsProductType;
  struct Case {
    uint32_t major, minor, build;
    WindowsPlatform platform;
    WindowsProductType type;
    bool x64, r2;
    const char* expected;
  };
  const auto ws = WindowsProductType::kWorkstation;
  const auto sv = WindowsProductType::kServer;
  const auto nt = WindowsPlatform::kNt;
  // Equal version numbers can give different names: 5.2 is an XP edition on a workstation and
  // Server 2003 on a server, with "R2" added there by the flag. For 10.0 workstations the build
  // decides: 19045 is Windows 10, 22000 is Windows 11. The last two rows have no name but still
  // get their suffix.
  const Case cases[] = {
      {4, 0, 1381, nt, ws, false, false, "Microsoft Windows NT 4.0 x32"},
      {4, 0, 950, WindowsPlatform::k9x, ws, false, false, "Microsoft Windows 95 x32"},
      {4, 10, 1998, WindowsPlatform::k9x, ws, false, false, "Microsoft Windows 98 x32"},
      {4, 90, 3000, WindowsPlatform::k9x, ws, false, false, "Microsoft Windows Me x32"},
      {5, 0, 2195, nt, ws, false, false, "Windows 2000 x32"},
      {5, 1, 2600, nt, ws, false, false, "Windows XP x32"},
      {5, 2, 3790, nt, ws, true, false, "Windows XP Professional x64 Edition x64"},
      {5, 2, 3790, nt, sv, true, false, "Windows Server 2003 x64"},
      {5, 2, 3790, nt, sv, false, true, "Windows Server 2003 R2 x32"},
      {6, 0, 6002, nt, ws, false, false, "Windows Vista x32"},
      {6, 0, 6002, nt, ws, true, false, "Windows Vista x64"},
      {6, 0, 6002, nt, sv, true, false, "Windows Server 2008 x64"},
      {6, 1, 7601, nt, ws, true, false, "Windows 7 x64"},
      {6, 1, 7601, nt, sv, true, false, "Windows Server 2008 R2 x64"},
      {6, 2, 9200, nt, ws, true, false, "Windows 8 x64"},
      {6, 2, 9200, nt, sv, true, false, "Windows Server 2012 x64"},
      {6, 3, 9600, nt, ws, true, false, "Windows 8.1 x64"},
      {6, 3, 9600, nt, sv, true, false, "Windows Server 2012 R2 x64"},
      {10, 0, 19045, nt, ws, true, false, "Windows 10 x64"},
      {10, 0, 22000, nt, ws, true, false, "Windows 11 x64"},
      {10, 0, 22631, nt, sv, true, false, "Windows Server 2016 Technical Preview x64"},
      {6, 4, 9800, nt, ws, true, false, "unknown OperatingSystem. x64"},
      {3, 51, 1057, nt, ws, false, false, "unknown OperatingSystem. x32"},
  };
  for (const Case& c : cases) {
    platform::WindowsVersionRecord record;
    // Kernel and reported version are set alike, so these rows do not show which of the two
    // decides the name.
    record.kernelKnown = record.reportedKnown = true;
    record.kernelMajor = record.major = c.major;
    record.kernelMinor = record.minor = c.minor;
    record.build = c.build;
    record.platform = c.platform;
    record.productType = c.type;
    record.x64Processor = c.x64;
    record.serverR2 = c.r2;
    EXPECT_EQ(telemetry::WindowsOsDescription(record), c.expected) << c.major << "." << c.minor;
  }
  // When the kernel version could not be read the system is unknown, even though the reported
  // version is marked as known. The x64 suffix does not depend on it and is still added.
  platform::WindowsVersionRecord failed;
  failed.kernelKnown = false;
  failed.reportedKnown = true;
  failed.kernelMajor = 6;
  failed.x64Processor = true;
  EXPECT_EQ(telemetry::WindowsOsDescription(failed), "unknown OperatingSystem. x64");
}

TEST(SoftDataReportTest, TimestampReadsLocalTimeWithoutDaylightSaving) {
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);  // Central Europe, no tzdata needed
  // Makes the C library take up the changed TZ; the second call below does the same after TZ is
  // removed.
  tzset();
  // The last field is milliseconds and becomes the last three digits of the result: 1688209200
  // seconds and 250 ms give 1688209200250.
  platform::LocalTime summer{2023, 7, 1, 12, 0, 0, 250};
  // 12:00 read as CET (UTC+1) although CEST applies: 11:00 UTC.
  EXPECT_EQ(telemetry::LocalTimestampMs(summer), 1688209200250);
  // No daylight saving applies in January: 08:30:05 at UTC+1 is 07:30:05 UTC, or 1705303805
  // seconds, and 7 ms fill the last digits as 007.
  platform::LocalTime winter{2024, 1, 15, 8, 30, 5, 7};
  EXPECT_EQ(telemetry::LocalTimestampMs(winter), 1705303805007);
  // The environment belongs to the whole process, so the zone must not stay set for later tests.
  unsetenv("TZ");
  tzset();
}

// Covers the three endings: one byte left over gives two padding signs, two bytes give one, and 12
// bytes divide by three and give 16 characters without padding.
TEST(SoftDataReportTest, Base64IsStandardWithPadding) {
  EXPECT_EQ(telemetry::Base64(""), "");
  EXPECT_EQ(telemetry::Base64("f"), "Zg==");
  EXPECT_EQ(telemetry::Base64("fo"), "Zm8=");
  EXPECT_EQ(telemetry::Base64("001A2B3C4D5E"), "MDAxQTJCM0M0RDVF");
}

}  // namespace
