// The engine's side of the index benchmark: appends with the five tags maintained, a build over
// existing records, random exact seeks on a tag; each returns seconds.
#pragma once

#include <cstdint>
#include <string>

// Creates dir/img.dbf with n rows; with tags the empty index dir/img.cdx is created first and kept
// current by every append. Times the appends and the close.
double engineAppend(const std::string& dir, long n, bool withTags);
// Creates dir/img.cdx with the five tags over the existing dir/img.dbf; times creation and close.
double engineBuild(const std::string& dir);
// count random exact seeks on IID_IDX (by number) or LOC_IDX (by 22-character text) over n rows.
double engineSeeks(const std::string& dir, long n, long count, bool loc);
uint64_t fileBytes(const std::string& path);
