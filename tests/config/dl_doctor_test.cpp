// dl-doctor as a vendor runs it: the real executable against the update service of
// the vendor stand-in.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "config_fixture.h"
#include "support/test_env.h"

namespace config_test {
namespace {

// An exitCode of -1 means that the program could not be started through the pipe or did not end by
// a normal exit, so it can't be mistaken for a code the tool returns.
struct DoctorRun {
  int exitCode = -1;
  std::string output;
};

DoctorRun RunDoctor(const std::string& arguments) {
  // The shell splits the arguments at blanks, so "a b" reaches the tool as two of them. Joining
  // stderr to stdout lets the tests find messages from either stream in one string.
  std::string command = testing_support::BinaryDir() + "/bin/dl-doctor " + arguments + " 2>&1";
  DoctorRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  // The pipe is read to its end before pclose waits for the child; a child with more output than
  // the pipe holds would otherwise block forever.
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
  int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Of the product this build is for (a BuiltProduct test: scripts/test runs these for each product).
TEST(BuiltProduct, DoctorPrintsWhatTheInstallerWouldDo) {
  UpdateSim sim({}, {testing_support::ProductFact("dir")});
  UpdateHosts hosts = sim.HttpsHosts();
  DoctorRun run =
      RunDoctor("--update-host " + hosts.primary + " --regional-host " + hosts.regional + " --ca " +
                sim.server().CaFile() + " screenrecorder_velmora_abc123.exe");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::string extra = testing_support::ProductAnswer("Extra_download_url");
  ASSERT_EQ(extra.rfind("{https}", 0), 0u) << extra;
  extra.replace(0, 7, sim.server().HttpsBase());
  const std::vector<std::string> expectations = {
      " Configure Load From XML! ",
      " [Downloader Id]: " + testing_support::ProductFact("downloader_id"),
      "loaded from: update service",
      "candidates:\n  " + extra + "\n",
      "chosen URL: " + extra + "\n",
      "portal URL: (none)",
      "CDN URL: no",
      "remote size: ",
      "cross-end: ID \"abc123\" accepted, file name passed on",
  };
  for (const std::string& expected : expectations) {
    EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
  }
  ASSERT_EQ(sim.recorder().To("/queryDownloader").size(), 1u);
  EXPECT_EQ(sim.recorder().To("/download/checkCross")[0].query, "cross_end_id=abc123");
}

TEST(DlDoctor, RejectsUnknownOptions) { EXPECT_EQ(RunDoctor("--bogus").exitCode, 2); }

TEST(DlDoctor, AnswersHelpAndRefusesUnknownOptionsWithItsUsage) {
  const char* usage = "usage: dl-doctor [--update-host HOST]";
  DoctorRun help = RunDoctor("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find(usage), std::string::npos) << help.output;
  // These cover an unknown long option, an unknown short one, two file names and an option without
  // its value.
  for (const char* arguments : {"--bogus", "-x", "a b", "--ca"}) {
    DoctorRun run = RunDoctor(arguments);
    EXPECT_EQ(run.exitCode, 2) << arguments;
    EXPECT_NE(run.output.find(usage), std::string::npos) << arguments << "\n" << run.output;
  }
}

}  // namespace
}  // namespace config_test
