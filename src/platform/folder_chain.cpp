/*
 * Finds out whether someone other than root and the effective user could change what a path leads
 * to. ChainWalk goes down from "/" one part at a time, testing the owner and write bits on the
 * way; a link's target joins the queue of parts still to walk, so the folders behind it get the
 * same tests. The first failure ends the walk and leaves its reason in `problem`.
 * MayRunWithOurRights needs this walk for root alone.
 */
#include "platform/folder_chain.h"

#include <errno.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <sstream>

#include "platform/errno_text.h"

namespace platform {
namespace {

// As the kernel's own limit on links followed while resolving one path.
constexpr int kMaxLinks = 40;

bool TrustedOwner(uid_t uid) { return uid == 0 || uid == geteuid(); }

bool OthersMayWrite(const struct stat& info) { return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// ".." is kept, since what it means depends on the links before it: "/a//./b/.." gives "a", "b",
// "..".
std::deque<std::string> PartsOf(const std::string& path) {
  std::deque<std::string> parts;
  std::stringstream stream(path);
  std::string part;
  while (std::getline(stream, part, '/')) {
    if (!part.empty() && part != ".") parts.push_back(part);
  }
  return parts;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string ParentOf(const std::string& folder) {
  size_t slash = folder.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

bool ReadLink(const std::string& path, std::string* target) {
  char buffer[PATH_MAX];
  ssize_t length = readlink(path.c_str(), buffer, sizeof buffer);
  // A full buffer may hold a cut target, so it is refused. An empty one is too, which lets
  // FollowLink look at target[0].
  if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return false;
  target->assign(buffer, static_cast<size_t>(length));
  return true;
}

// Walks the path the way the kernel resolves it, keeping `folder_` (a folder with no
// link in its own path) and its status.
class ChainWalk {
 public:
  explicit ChainWalk(std::string* problem) : problem_(problem) {}

  bool Check(const std::string& path) {
    if (path.empty() || path[0] != '/') return Fail(path, "not an absolute path");
    if (!EnterFolder("/")) return false;
    std::deque<std::string> pending = PartsOf(path);
    while (!pending.empty()) {
      std::string part = std::move(pending.front());
      pending.pop_front();
      if (part == "..") {
        // Cutting the text gives the true parent because `folder_` has no link in its path.
        if (!EnterFolder(ParentOf(folder_))) return false;
        continue;
      }
      if (!Step(part, &pending)) return false;
    }
    // Step lets a sticky folder such as /tmp pass on the way down, but the end of the path may not
    // be one: others could add files to it.
    if (OthersMayWrite(status_)) return Fail(folder_, "writable by group or others");
    return true;
  }

 private:
  bool EnterFolder(const std::string& folder) {
    if (lstat(folder.c_str(), &status_) != 0) return Fail(folder, ErrnoText(errno));
    folder_ = folder;
    return TrustedOwner(status_.st_uid) || Fail(folder_, OwnerText(status_.st_uid));
  }

  // Goes one part down from folder_; a link puts its target's parts in front of the rest.
  bool Step(const std::string& part, std::deque<std::string>* pending) {
    // In a sticky folder others cannot rename or delete entries they do not own, so it is enough
    // that the entry's owner passes below.
    if (OthersMayWrite(status_) && (status_.st_mode & S_ISVTX) == 0) {
      return Fail(folder_, "writable by group or others");
    }
    std::string next = Join(folder_, part);
    struct stat info;
    if (lstat(next.c_str(), &info) != 0) return Fail(next, ErrnoText(errno));
    // This covers links as well, before they are followed: a link's owner could point it
    // elsewhere.
    if (!TrustedOwner(info.st_uid)) return Fail(next, OwnerText(info.st_uid));
    if (S_ISLNK(info.st_mode)) return FollowLink(next, pending);
    if (!pending->empty() && !S_ISDIR(info.st_mode)) return Fail(next, "not a folder");
    folder_ = next;
    status_ = info;
    return true;
  }

  bool FollowLink(const std::string& link, std::deque<std::string>* pending) {
    std::string target;
    // Counted over the whole walk, so links that lead to each other end here.
    if (++links_ > kMaxLinks) return Fail(link, "too many symbolic links");
    if (!ReadLink(link, &target)) return Fail(link, "unreadable symbolic link");
    std::deque<std::string> parts = PartsOf(target);
    // For a link to "../c" with "d" pending, the queue becomes "..", "c", "d".
    pending->insert(pending->begin(), parts.begin(), parts.end());
    // A relative target goes on from the link's own folder, which `folder_` still is.
    return target[0] != '/' || EnterFolder("/");
  }

  static std::string OwnerText(uid_t uid) { return "owned by uid " + std::to_string(uid); }

  bool Fail(const std::string& where, const std::string& why) {
    if (problem_) *problem_ = where + ": " + why;
    return false;
  }

  std::string* problem_;
  std::string folder_;
  struct stat status_ {};
  int links_ = 0;
};

}  // namespace

bool IsPrivateChain(const std::string& path, std::string* problem) {
  return ChainWalk(problem).Check(path);
}

bool MayRunWithOurRights(const std::string& path, std::string* problem) {
  // Without root's rights there is nothing extra to lend, so the path is not examined.
  if (geteuid() != 0) return true;
  // A missing program fails to start on its own, unless someone else could make it.
  struct stat info;
  std::string existing = path;
  // For a missing "/opt/x/run" with only "/opt" present, the walk tests "/opt", where the rest
  // could be made. Errors other than ENOENT stop the climb and are left to the walk.
  while (lstat(existing.c_str(), &info) != 0 && errno == ENOENT && existing != "/") {
    existing = ParentOf(existing);
  }
  return IsPrivateChain(existing, problem);
}

}  // namespace platform
