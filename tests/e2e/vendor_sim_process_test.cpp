// The vendor-sim executable as the local build's demo runs it, and its default
// ports against the hosts of the `local` preset in CMakePresets.json.
#include <gtest/gtest.h>
#include <json/json.h>
#include <openssl/evp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "curl_fetch.h"
#include "options.h"
#include "support/fixture_product.h"
#include "support/test_env.h"
#include "test_server.h"

// Starts the built vendor-sim program as a child process and tests it from outside. SimProcess
// launches it and hands over its output line by line; a test reads the line that announces a port,
// builds its addresses from that, fetches with the CA file the child wrote to the --ca-out path,
// and ends the child with Stop to check its exit code. Expected answers are worked out here from
// the same installer bytes and product files the child is given. The last test starts no process
// and compares the default ports with those named in the preset.
extern char** environ;

namespace e2e_test {
namespace {

// vendor-sim started with `arguments`, its standard output on a pipe.
class SimProcess {
 public:
  explicit SimProcess(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), testing_support::BinaryDir() + "/bin/vendor-sim");
    std::vector<char*> argv;
    // argv points into the strings themselves, so the vector must not change from here until the
    // child is started.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int out[2];
    // Leaves pid_ at -1 and output_ null; Line then returns an empty text and Wait returns -1.
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child the pipe's write end becomes standard output, and the read end, which belongs
    // to the parent, is closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // posix_spawn returns an error number and may leave pid_ undefined on failure, so it is set
    // back to -1 for the checks in Stop and Wait.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held its own copy of the write end, the pipe would never reach its end, and
    // Line would block after the child had exited.
    close(out[1]);
    output_ = fdopen(out[0], "r");
  }
  ~SimProcess() {
    // Ends a child that a failed ASSERT left running. After an earlier Stop or Wait pid_ is -1 and
    // this does nothing.
    Stop();
    if (output_) fclose(output_);
  }
  // The next line of standard output; empty at its end.
  std::string Line() {
    char line[512];
    // The newline stays in the returned text, so even a blank line differs from the empty text
    // that marks the end. A line of more than 511 characters arrives in pieces.
    return output_ && fgets(line, sizeof line, output_) ? line : "";
  }
  // SIGTERM, then the exit code (-1 when it did not exit normally).
  int Stop() {
    // The check matters because kill with -1 would signal every process this user may signal.
    if (pid_ > 0) kill(pid_, SIGTERM);
    return Wait();
  }
  // Blocks until the child ends and sends no signal, for children that are expected to exit by
  // themselves.
  int Wait() {
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
    // The child is reaped and its number may be given to another process, so it must not be
    // signalled again.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
};

// `arguments` with the tests' product folders, one --product each.
std::vector<std::string> WithFixtureProducts(std::vector<std::string> arguments) {
  for (const std::string& folder : testing_support::FixtureProductDirs()) {
    arguments.insert(arguments.end(), {"--product", folder});
  }
  return arguments;
}

TEST(VendorSimProcess, WritesItsAuthorityAndServesTheInstallerOnEachPort) {
  testing_support::TempDir dir;
  const std::string installer = testserver::TestServer::RandomBytes(64 * 1024, 7);
  std::ofstream(dir.path() + "/setup.exe", std::ios::binary) << installer;
  const std::string ca = dir.path() + "/ca.pem";
  // Each --port 0 asks for a free port, and the program announces one line per port, which the
  // loop below reads.
  SimProcess sim(WithFixtureProducts(
      {"--port", "0", "--port", "0", "--ca-out", ca, "--installer", dir.path() + "/setup.exe"}));
  std::vector<int> ports;
  for (int i = 0; i < 2; ++i) {
    int http = 0, https = 0;
    std::string line = sim.Line();
    ASSERT_EQ(std::sscanf(line.c_str(), "vendor-sim: http://127.0.0.1:%d https://127.0.0.1:%d",
                          &http, &https),
              2)
        << line;
    EXPECT_EQ(http, https);
    ports.push_back(http);
  }
  for (int port : ports) {
    for (const char* scheme : {"http", "https"}) {
      std::string url = std::string(scheme) + "://127.0.0.1:" + std::to_string(port) +
                        testing_support::FixtureExtraPath();
      Fetched fetched = Fetch(url, Trusting(ca));
      ASSERT_EQ(fetched.code, CURLE_OK) << url << ": " << curl_easy_strerror(fetched.code);
      EXPECT_TRUE(fetched.body == installer) << url << ": " << fetched.body.size() << " bytes";
    }
  }
  // A code of 0 shows that the program handles SIGTERM and exits by itself; being killed by the
  // signal would give -1.
  EXPECT_EQ(sim.Stop(), 0);
}

std::string Md5Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  char hex[2 * EVP_MAX_MD_SIZE + 1] = {};
  for (unsigned int i = 0; i < length; ++i) snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  return hex;
}

// The text of <name> in an update-service answer.
std::string Field(const std::string& xml, const std::string& name) {
  // Takes the first element of that name and returns its text as it stands, without resolving
  // entities. A missing element gives "(missing)", which cannot be confused with an empty one.
  size_t start = xml.find("<" + name + ">");
  size_t end = xml.find("</" + name + ">");
  if (start == std::string::npos || end == std::string::npos) return "(missing)";
  // Skips the name and its two brackets: in "<Md5>ab</Md5>" start moves from 0 to 5, end is 7, and
  // "ab" is returned.
  start += name.size() + 2;
  return xml.substr(start, end - start);
}

// Without --installer the local demo gets the build's signed demo installer, and the
// product entry announces its real digest and size.
TEST(VendorSimProcess, ServesTheDemoInstallerByDefault) {
  testing_support::TempDir dir;
  const std::string ca = dir.path() + "/ca.pem";
  const std::string demo = testing_support::ReadFileBytes(vendor_sim::kDemoInstallerPath);
  // Guards the comparisons below, which would mean little if the file had been read as empty or
  // nearly so.
  ASSERT_GT(demo.size(), 100000u) << vendor_sim::kDemoInstallerPath;
  SimProcess sim(WithFixtureProducts({"--port", "0", "--ca-out", ca}));
  int port = 0;
  std::string line = sim.Line();
  // Only the http part of the line is parsed; the same number serves for https, as both schemes
  // share a port.
  ASSERT_EQ(std::sscanf(line.c_str(), "vendor-sim: http://127.0.0.1:%d", &port), 1) << line;
  std::string base = "https://127.0.0.1:" + std::to_string(port);
  Fetched installer = Fetch(base + testing_support::FixtureExtraPath(), Trusting(ca));
  ASSERT_EQ(installer.code, CURLE_OK);
  EXPECT_TRUE(installer.body == demo) << installer.body.size() << " bytes";
  Fetched answer = Fetch(base + "/queryDownloader?SoftWareID=159", Trusting(ca));
  ASSERT_EQ(answer.code, CURLE_OK);
  EXPECT_EQ(Field(answer.body, "Md5"), Md5Hex(demo));
  EXPECT_EQ(Field(answer.body, "Filesize"), std::to_string(demo.size()));
  EXPECT_EQ(sim.Stop(), 0);
}

// Every product folder of the tree in one stand-in: each downloader is answered as its folder's
// vendor-sim.json gives it, and the installer whose digest an entry names (the product's or the
// companion programs') is served at the download paths it names.
TEST(VendorSimProcess, AnswersEveryProductOfTheTreeFromItsFolder) {
  testing_support::TempDir dir;
  const std::string ca = dir.path() + "/ca.pem";
  // Keyed by the placeholder that an entry carries in its Md5 field. The two files differ in size,
  // so serving one in place of the other cannot go unnoticed.
  const std::map<std::string, std::string> served = {
      {"{md5}", testserver::TestServer::RandomBytes(32 * 1024, 9)},
      {"{companion_md5}", testserver::TestServer::RandomBytes(16 * 1024, 10)}};
  std::ofstream(dir.path() + "/setup.exe", std::ios::binary) << served.at("{md5}");
  std::ofstream(dir.path() + "/companion.exe", std::ios::binary) << served.at("{companion_md5}");
  std::vector<std::string> arguments = {"--port",      "0",
                                        "--ca-out",    ca,
                                        "--installer", dir.path() + "/setup.exe",
                                        "--companion", dir.path() + "/companion.exe"};
  Json::Value downloaders(Json::objectValue);
  int products = 0;
  for (const auto& folder :
       std::filesystem::directory_iterator(testing_support::SourceDir() + "/products")) {
    std::ifstream in(folder.path() / "vendor-sim.json");
    Json::Value data;
    // A folder whose vendor-sim.json is absent or does not parse is passed over and not counted as
    // a product.
    if (!in || !Json::parseFromStream(Json::CharReaderBuilder(), in, &data, nullptr)) continue;
    arguments.insert(arguments.end(), {"--product", folder.path().string()});
    for (const std::string& id : data["downloaders"].getMemberNames()) {
      // Entries of all folders are merged by id; if two folders gave the same id, the one read
      // last would be expected.
      downloaders[id] = data["downloaders"][id];
    }
    ++products;
  }
  ASSERT_GE(products, 2) << "the tree holds two products";
  SimProcess sim(arguments);
  int port = 0;
  std::string line = sim.Line();
  ASSERT_EQ(std::sscanf(line.c_str(), "vendor-sim: http://127.0.0.1:%d", &port), 1) << line;
  const std::string base = "https://127.0.0.1:" + std::to_string(port);
  int servedUrls = 0;
  for (const std::string& id : downloaders.getMemberNames()) {
    const Json::Value& entry = downloaders[id];
    Fetched answer = Fetch(base + "/queryDownloader?SoftWareID=" + id, Trusting(ca));
    ASSERT_EQ(answer.code, CURLE_OK);
    EXPECT_EQ(Field(answer.body, "Software_name"), entry["Software_name"].asString()) << id;
    auto file = served.find(entry["Md5"].asString());
    // An entry whose Md5 is not one of the two placeholders has no known file here, so its name is
    // all that is checked.
    if (file == served.end()) continue;
    EXPECT_EQ(Field(answer.body, "Md5"), Md5Hex(file->second)) << id;
    for (const char* name : {"Download_url", "Extra_download_url"}) {
      std::string url = entry[name].asString();
      // Only a link that begins with a placeholder in braces is fetched. For example,
      // "{cdn}/a.exe" has "}/" at 4, and the text from 5 on, "/a.exe", is appended to the server's
      // base address.
      size_t path = url.find("}/");
      if (url.empty() || url[0] != '{' || path == std::string::npos) continue;
      Fetched fetched = Fetch(base + url.substr(path + 1), Trusting(ca));
      ASSERT_EQ(fetched.code, CURLE_OK) << url;
      EXPECT_TRUE(fetched.body == file->second) << id << " " << url;
      ++servedUrls;
    }
  }
  // With two products this asks for at least 6 fetched links, so the test cannot pass by skipping
  // them in the loop above.
  EXPECT_GE(servedUrls, 2 * products + 2) << "each product's two links and two companions'";
  EXPECT_EQ(sim.Stop(), 0);
}

TEST(VendorSimProcess, RefusesToStartWithoutItsInstallerOrWithABadOption) {
  testing_support::TempDir dir;
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
  };
  std::filesystem::create_directories(dir.path() + "/no-answers");
  std::filesystem::create_directories(dir.path() + "/broken");
  // Well-formed JSON with a list where an object keyed by id belongs, so the refusal has to come
  // from looking at the contents and not from the parser.
  std::ofstream(dir.path() + "/broken/vendor-sim.json") << "{\"downloaders\": [1]}";
  // Exit code 1 stands for input that cannot be loaded and 2 for a wrong command line: 65536 is
  // one above the highest port, and --http-port is not an accepted option.
  const Case cases[] = {
      {{"--port", "0", "--installer", dir.path() + "/missing.exe"}, 1},
      {{"--port", "0", "--product", dir.path() + "/no-answers"}, 1},
      {{"--port", "0", "--product", dir.path() + "/broken"}, 1},
      {{"--port", "65536"}, 2},
      {{"--http-port", "0"}, 2},
  };
  for (const Case& c : cases) {
    SimProcess sim(c.arguments);
    EXPECT_EQ(sim.Line(), "") << c.arguments[0];
    // Wait and not Stop, because a SIGTERM could end the child before it returned its own code.
    EXPECT_EQ(sim.Wait(), c.exitCode) << c.arguments[0];
  }
}

// "127.0.0.1:27801", "dl.localhost:27801", "http://127.0.0.1:27801/csv": the port; 0
// for a value that names none.
int PortOf(std::string value) {
  size_t scheme = value.find("://");
  if (scheme != std::string::npos) value = value.substr(scheme + 3);
  value = value.substr(0, value.find('/'));
  size_t colon = value.rfind(':');
  return colon == std::string::npos ? 0 : std::stoi(value.substr(colon + 1));
}

TEST(VendorSimProcess, DefaultPortsAreExactlyThoseOfTheLocalPreset) {
  std::ifstream in(testing_support::SourceDir() + "/CMakePresets.json");
  Json::Value presets;
  ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &presets, nullptr));
  std::set<int> named;
  for (const Json::Value& preset : presets["configurePresets"]) {
    if (preset["name"].asString() != "local") continue;
    for (const std::string& name : preset["cacheVariables"].getMemberNames()) {
      int port = PortOf(preset["cacheVariables"][name].asString());
      // Several variables may name the same port; the set keeps it once.
      if (port != 0) named.insert(port);
    }
  }
  vendor_sim::Options options;
  char program[] = "vendor-sim";
  char* argv[] = {program, nullptr};
  std::string error;
  // With the program name as the sole argument, the options keep their default ports.
  ASSERT_TRUE(vendor_sim::ParseOptions(1, argv, &options, &error)) << error;
  EXPECT_EQ(std::set<int>(options.ports.begin(), options.ports.end()), named);
  // Comparing sets hides a port listed twice among the defaults; comparing the sizes reveals it.
  EXPECT_EQ(options.ports.size(), named.size());
}

}  // namespace
}  // namespace e2e_test
