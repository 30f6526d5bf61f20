// SQLite's side of the index benchmark (journal off, large cache, exclusive locking): the same rows in one
// transaction with the five equivalent indexes, CREATE INDEX over existing rows, and indexed point
// SELECTs through prepared statements; each returns seconds.
#pragma once

#include <cstdint>
#include <string>

double sqliteAppend(const std::string& file, long n, bool withIndexes);
// Creates the five indexes over the existing rows; *indexBytes receives the growth of the file.
double sqliteBuild(const std::string& file, uint64_t* indexBytes);
double sqliteSeeks(const std::string& file, long n, long count, bool loc);
