// The gate every benchmark passes first: figures from a debug build mean nothing, so a benchmark
// built without NDEBUG says so and refuses to report.
#pragma once

#include <cstdio>

namespace veld::bench {

// True (after saying why on standard error) when this is a debug build.
inline bool refusesDebugBuild(const char* program) {
#ifndef NDEBUG
  std::fprintf(stderr, "%s: refusing to report from a debug build (configure with -DCMAKE_BUILD_TYPE=Release)\n",
               program);
  return true;
#else
  (void)program;
  return false;
#endif
}

}  // namespace veld::bench
