#include "platform/instance_name.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "support/deadline.h"
#include "support/held_in_child.h"

namespace {

using platform::InstanceName;
using platform::NameHolder;
using testing_support::HeldInChild;

// A name of this test run alone: abstract names are shared by the whole machine.
std::string TestName(const char* what) {
  return std::string("dltest_") + what + "_" + std::to_string(getpid());
}

socklen_t AbstractAddress(const std::string& name, sockaddr_un* addr) {
  *addr = sockaddr_un{};
  addr->sun_family = AF_UNIX;
  std::memcpy(addr->sun_path + 1, name.data(), name.size());
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// A socket bound to the abstract `name`, listening with `backlog` when it is not
// negative; -1 on failure. Plain system calls only, for a forked child.
int BindAbstract(const std::string& name, int backlog) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un addr;
  socklen_t length = AbstractAddress(name, &addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0 ||
      (backlog >= 0 && listen(fd, backlog) != 0)) {
    close(fd);
    return -1;
  }
  return fd;
}

struct HolderCase {
  const char* name;
  HeldInChild::As as;
  bool listens;
  NameHolder::Kind kind;
  bool requestSent;  // SendToInstance reaches the holder
};

void PrintTo(const HolderCase& c, std::ostream* out) { *out << c.name; }

class InstanceNameHolderTest : public testing::TestWithParam<HolderCase> {};

// A name taken by someone else is never ours; Claim says who holds it, and only a
// holder of this user is sent requests.
TEST_P(InstanceNameHolderTest, ClaimTellsWhoHoldsTheName) {
  const HolderCase& c = GetParam();
  if (c.as == HeldInChild::As::kOtherUser && !testing_support::CanSwitchUser()) {
    GTEST_SKIP() << "only root can become another user";
  }
  std::string name = TestName("holder");
  int backlog = c.listens ? 8 : -1;
  HeldInChild holder(c.as, [&name, backlog] { return BindAbstract(name, backlog) >= 0; });
  ASSERT_TRUE(holder.held());

  NameHolder found;
  EXPECT_EQ(InstanceName::Claim(
                name, [](const std::string&) {}, &found),
            nullptr);
  EXPECT_EQ(found.kind, c.kind);
  if (c.kind != NameHolder::Kind::kNoAnswer) {
    EXPECT_EQ(found.uid,
              c.as == HeldInChild::As::kOtherUser ? testing_support::kOtherUid : getuid());
  }
  EXPECT_EQ(platform::SendToInstance(name, "activate"), c.requestSent);
}

INSTANTIATE_TEST_SUITE_P(
    Holders, InstanceNameHolderTest,
    testing::Values(HolderCase{"ThisUser", HeldInChild::As::kThisUser, true,
                               NameHolder::Kind::kSameUser, true},
                    HolderCase{"OtherUser", HeldInChild::As::kOtherUser, true,
                               NameHolder::Kind::kOtherUser, false},
                    HolderCase{"OtherUserNotListening", HeldInChild::As::kOtherUser, false,
                               NameHolder::Kind::kNoAnswer, false}),
    [](const testing::TestParamInfo<HolderCase>& info) { return info.param.name; });

// A holder that never accepts lets its queue fill up, and a connect to a full queue
// waits until there is room: the wait has a limit, so a second start cannot be frozen.
TEST(InstanceNameTest, AHolderThatNeverAcceptsCannotFreezeTheCaller) {
  std::string name = TestName("full");
  int listener = BindAbstract(name, 0);
  ASSERT_GE(listener, 0);
  int queued = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr;
  socklen_t length = AbstractAddress(name, &addr);
  ASSERT_EQ(connect(queued, reinterpret_cast<sockaddr*>(&addr), length), 0) << "fills the queue";

  bool sent = true;
  NameHolder found;
  std::unique_ptr<InstanceName> claimed;
  testing_support::BoundedThread caller("the calls to a full queue", [&] {
    sent = platform::SendToInstance(name, "activate");
    claimed = InstanceName::Claim(
        name, [](const std::string&) {}, &found);
  });
  caller.Join();
  EXPECT_FALSE(sent);
  EXPECT_EQ(claimed, nullptr);
  EXPECT_EQ(found.kind, NameHolder::Kind::kNoAnswer);
  close(queued);
  close(listener);
}

}  // namespace
