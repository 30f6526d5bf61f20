// Image paths of the benchmark, the child-to-parent result text and the peak memory reading.
#include "bench_workload.h"

#include <sys/resource.h>

#include <cstdio>

namespace veld::imagedb_bench {

// Names are numbered within their folder, as a camera numbers them. (Numbering them across the
// catalog put all images of a folder on the same last four digits; the catalog's name hash keeps
// only the last eight characters of a name, so every lookup in a folder met every image in it.)
std::u16string Workload::Path(long i) const {
  char buf[96];
  std::snprintf(buf, sizeof buf, "C:\\Photos\\Folder %05ld\\IMG_%05ld.JPG", (i * 7919) % directories, i / directories);
  return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

std::string Encode(const SideResult& r) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%.9g %.9g %.9g %.9g %ld %ld %d", r.addSeconds, r.findSeconds, r.firstBlockMicros,
                r.lastBlockMicros, r.peakKiB, r.found, r.ok ? 1 : 0);
  return buf;
}

SideResult Decode(const std::string& text) {
  SideResult r;
  int ok = 0;
  if (std::sscanf(text.c_str(), "%lg %lg %lg %lg %ld %ld %d", &r.addSeconds, &r.findSeconds, &r.firstBlockMicros,
                  &r.lastBlockMicros, &r.peakKiB, &r.found, &ok) == 7)
    r.ok = ok != 0;
  return r;
}

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace veld::imagedb_bench
