/*
 * Compares ErrnoText with strerror for known, zero, negative and unassigned numbers, and pins the
 * wording for an unknown one.
 */
#include "platform/errno_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

TEST(ErrnoText, SameTextAsStrerror) {
  for (int error : {ENOENT, ENOSPC, EBADF, EACCES, 0, -1, 123456}) {
    EXPECT_EQ(platform::ErrnoText(error), std::string(std::strerror(error))) << error;
  }
  EXPECT_EQ(platform::ErrnoText(123456), "Unknown error 123456");
}

}  // namespace
