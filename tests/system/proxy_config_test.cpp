/*
 * Feeds GetIEProxyConfig a made-up environment and checks both its return value and the lines it
 * logs. Detect replaces the real environment by a map, and Lines cuts the captured log into
 * messages. In these cases the return value equals the number of the last "Proxy info" line, or 0
 * when there is none. The final test covers WithoutPasswords on its own.
 */
#include "system/proxy_config.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "system_test_support.h"

namespace {

class ProxyConfigTest : public ::testing::Test {
 protected:
  int Detect(std::map<std::string, std::string> vars) {
    vars_ = std::move(vars);
    // The lookup tells an absent variable (null) from an empty one. The returned pointers refer to
    // strings in vars_, a member, so they stay valid after the call.
    return GetIEProxyConfig([this](const char* name) -> const char* {
      auto found = vars_.find(name);
      return found == vars_.end() ? nullptr : found->second.c_str();
    });
  }
  // The text of each log line written since the test began, without the line prefix.
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    std::string text = log_.Text();
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      std::string line = text.substr(start, end - start);
      // The line prefix ends at the first ") "; the blank that opens each expected message belongs
      // to the message itself.
      lines.push_back(line.substr(line.find(") ") + 2));
      start = end + 1;
    }
    return lines;
  }

  testing_support::TempDir dir_;
  // Must stay below dir_, since members are initialized in declaration order and this one uses it.
  system_tests::LogCapture log_{dir_};
  std::map<std::string, std::string> vars_;
};

TEST_F(ProxyConfigTest, ManualProxyWithBypassList) {
  EXPECT_EQ(Detect({{"http_proxy", "http://proxy.corp:3128"},
                    {"HTTPS_PROXY", "http://secure.corp:3129"},
                    {"no_proxy", "localhost,.corp"}}),
            3);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         " Get proxy: 1, 0",
                         " Proxy info2: http=http://proxy.corp:3128;https=http://secure.corp:3129",
                         " Proxy info3: localhost,.corp"}));
}

TEST_F(ProxyConfigTest, AutomaticConfigurationScriptOnly) {
  EXPECT_EQ(Detect({{"auto_proxy", "http://wpad.corp/proxy.pac"}}), 1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{" Get proxy: 1, 0",
                                               " Proxy info1: http://wpad.corp/proxy.pac"}));
}

TEST_F(ProxyConfigTest, NoProxy) {
  // Upper-case HTTP_PROXY is ignored, as libcurl ignores it.
  EXPECT_EQ(Detect({{"HTTP_PROXY", "http://ignored:1"}, {"http_proxy", ""}}), 0);
  EXPECT_EQ(Lines(), std::vector<std::string>{" Get proxy: 1, 0"});
}

TEST_F(ProxyConfigTest, PasswordsAreNotLogged) {
  EXPECT_EQ(Detect({{"all_proxy", "socks5://anna:s3cret@gw:1080"},
                    {"http_proxy", "bob:hunter2@proxy:8080"}}),
            2);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         " Get proxy: 1, 0",
                         " Proxy info2: socks5://anna:****@gw:1080;http=bob:****@proxy:8080"}));
}

TEST(WithoutPasswordsTest, MasksOnlyPasswords) {
  // A password runs from the first colon after the user name to the @ before the host, so
  // u:p:w@h:1 becomes u:****@h:1. A port's colon and an @ in the path do not count, and each entry
  // of a semicolon-separated list is handled separately.
  const std::pair<std::string, std::string> cases[] = {
      {"http://user@proxy:1/p@th", "http://user@proxy:1/p@th"},
      {"http://u:p:w@h:1", "http://u:****@h:1"},
      {"proxy:3128", "proxy:3128"},
      {"https=http://a:b@h;http=c:d@h", "https=http://a:****@h;http=c:****@h"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(WithoutPasswords(in), out) << in;
}

}  // namespace
