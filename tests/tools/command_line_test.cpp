// Every tool and benchmark program, run as a real process without a display: --help
// prints its usage on standard output and exits 0; an unknown option prints the
// usage on standard error and exits 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace {

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(FILE* file) {
  std::string text;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
  return text;
}

// `program` of the build's bin/ with `argument`; standard error goes through a file.
ProgramRun RunProgram(const std::string& program, const std::string& argument) {
  ProgramRun run;
  FILE* err = std::tmpfile();
  if (!err) return run;
  std::string command = "env -u DISPLAY '" + testing_support::BinaryDir() + "/bin/" + program +
                        "' " + argument + " 2>/dev/fd/" + std::to_string(fileno(err));
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe) {
    run.out = ReadAll(pipe);
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::rewind(err);
  run.err = ReadAll(err);
  std::fclose(err);
  return run;
}

// The programs the build lists for this test (tests/tools/CMakeLists.txt).
std::vector<std::string> Programs() {
  std::istringstream list(DL_COMMAND_LINE_PROGRAMS);
  std::vector<std::string> programs;
  for (std::string program; list >> program;) programs.push_back(program);
  return programs;
}

TEST(CommandLine, HelpIsAnsweredOnStandardOutputAndUnknownOptionsRefusedWithStatus2) {
  const std::vector<std::string> programs = Programs();
  ASSERT_FALSE(programs.empty());
  for (const std::string& program : programs) {
    const std::string usage = "usage: " + program;
    ProgramRun help = RunProgram(program, "--help");
    EXPECT_EQ(help.exitCode, 0) << program;
    EXPECT_EQ(help.out.rfind(usage, 0), 0u) << program << ": " << help.out;
    EXPECT_EQ(help.err, "") << program;

    ProgramRun bogus = RunProgram(program, "--bogus");
    EXPECT_EQ(bogus.exitCode, 2) << program;
    EXPECT_NE(bogus.err.find(usage), std::string::npos) << program << ": " << bogus.err;
    EXPECT_EQ(bogus.out, "") << program;
  }
}

}  // namespace
