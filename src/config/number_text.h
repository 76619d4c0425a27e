// Decimal text to integers the way the C library's atol family reads it: leading
// white space, an optional sign, decimal digits up to the first other character;
// no digits gives 0. Values beyond the target type saturate at its limits (what
// the Windows runtime's atol and _atoi64 do), instead of wrapping.
// Pure functions, thread-safe.
#pragma once

#include <cstdint>
#include <string>

int32_t AtolInt32(const std::string& text);
int64_t AtolInt64(const std::string& text);
