// What the conversion tests share: scratch directories, old catalogs written by the generator,
// running a conversion, snapshots of a directory's files, comparison of two new catalogs (header
// dates aside), and an Env whose clock stands still so that two conversions write the same bytes.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "conversion/driver/driver.h"
#include "platform/env.h"
#include "tests/support/scratch_dir.h"
#include "tools/veld-mkcatalog/random_catalog.h"

namespace veld::conversion::testing {

using veld::test::ScratchDir;

// Writes dir/ImageCatalog.mdb from the generator's random catalog or from a JSON description.
void WriteRandomCatalog(const std::string& dir, const mkcatalog::RandomOptions& options);
void WriteJsonCatalog(const std::string& dir, const std::string& json);

std::u16string Wide(const std::string& utf8);
std::string Utf8(const std::u16string& wide);

// ConversionNeeded on the driver for dir; its answer.
char Aim(ConvertJ2CB& driver, const std::string& dir);
// The differences veld-j2cb verify would print for a converted directory (the old catalog renamed
// to ImageCatalog.orig, the new one beside it).
std::vector<std::string> Verify(const std::string& dir);

// ConversionNeeded then Convert on a fresh driver; the HRESULT of Convert (or of ConversionNeeded
// when it says nothing is to be done: S_OK). *error receives LastError().
HRESULT ConvertDirectory(const std::string& dir, std::string* error = nullptr);

// Every file under dir (relative name -> content).
using Snapshot = std::map<std::string, std::string>;
Snapshot TakeSnapshot(const std::string& dir);
// The names of the files that differ between two snapshots (or are in one only); empty when they
// are equal. CatalogDifferences ignores the last-update date of .dbf headers (bytes 1 to 3).
std::vector<std::string> Differences(const Snapshot& a, const Snapshot& b);
std::vector<std::string> CatalogDifferences(const Snapshot& a, const Snapshot& b);

// An Env whose local time stands still: the touched dates and the log stamps of two conversions
// are then the same. Installed while it lives.
class FixedClock final : public platform::EnvWrapper {
 public:
  FixedClock() : EnvWrapper(platform::Env::current()), installed_(this) {}
  platform::LocalTime localTime() override;

 private:
  platform::ScopedEnv installed_;
};

}  // namespace veld::conversion::testing
