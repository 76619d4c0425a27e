/* The answer every tool and benchmark program gives about its own command line:
 * asked for it (--help), the usage goes to standard output and the status is 0; on
 * a command line it refuses (an unknown option, a missing or bad value, a wrong
 * number of arguments), the usage goes to standard error and the status is 2.
 * Plain C as well as C++, so the C benchmark helpers share it. Call it from main's
 * thread only. */
#pragma once

#include <stdio.h>

/* Writes `usage` where the answer belongs; the exit status that goes with it. */
static inline int AnswerUsage(const char* usage, int asked) {
  fputs(usage, asked ? stdout : stderr);
  return asked ? 0 : 2;
}
