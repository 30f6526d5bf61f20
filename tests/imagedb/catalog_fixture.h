// Shared helpers of the image database tests: a scratch catalog directory removed after each test,
// UTF-16 literals from UTF-8, the catalog path of a directory (with the trailing backslash the
// catalog uses), and reading the raw bytes of its files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "imagedb/exceptions.h"
#include "imagedb/image_database.h"
#include "tests/support/scratch_dir.h"

namespace veld::imagedb_test {

// UTF-8 to UTF-16.
std::u16string W(const std::string& utf8);
// UTF-16 to UTF-8, for failure messages.
std::string N(const std::u16string& wide);

class CatalogDir : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The directory with a trailing slash, for plain file access.
  std::string File(const std::string& name) const { return dir_ + "/" + name; }
  const std::string& dir() const { return dir_; }
  // The directory as the catalog is given it.
  std::u16string CatalogPath() const { return W(dir_); }
  std::unique_ptr<VELD_IDB::VELD_ImageDataBase> OpenCatalog() const;

  bool Exists(const std::string& name) const;
  std::string ReadBytes(const std::string& name) const;
  void WriteBytes(const std::string& name, const std::string& bytes) const;
  void Remove(const std::string& name) const;
  void Copy(const std::string& from, const std::string& to) const;

 private:
  std::optional<veld::test::ScratchDir> scratch_;
  std::string dir_;
};

// Runs body, expecting it to throw a VELD_IDBException pointer; returns (code, message) and deletes
// the exception. code is INT32_MIN when nothing was thrown.
struct Raised {
  int code = INT32_MIN;
  std::string message;
};
template <class Body>
Raised Catch(Body&& body) {
  Raised r;
  try {
    body();
  } catch (VELD_IDB::VELD_IDBException* e) {
    r.code = e->code();
    r.message = e->message();
    delete e;
  }
  return r;
}

// Little-endian reads from a byte string.
inline uint32_t U16At(const std::string& b, size_t at) { return uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8); }
inline uint32_t U32At(const std::string& b, size_t at) { return U16At(b, at) | (U16At(b, at + 2) << 16); }

}  // namespace veld::imagedb_test
