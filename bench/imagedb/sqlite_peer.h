// The SQLite side of the image database benchmark: the same logical work as AddImage and
// FindImageID (directory lookup by name hash with a case-insensitive compare, directory insert with
// its counter, image lookup by directory and name hash, image insert with its counter) over tables
// with the same indexes, all in one transaction.
#pragma once

#include <string>

#include "bench_workload.h"

namespace veld::imagedb_bench {

// Runs both phases in a database file under dir; fills r (not peakKiB).
void RunSqlite(const Workload& w, const std::string& dir, SideResult* r);

}  // namespace veld::imagedb_bench
