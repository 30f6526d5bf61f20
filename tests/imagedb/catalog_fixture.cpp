// The scratch catalog directory and the text and file helpers of the image database tests.
#include "catalog_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/codepage.h"

namespace veld::imagedb_test {

std::u16string W(const std::string& utf8) {
  std::u16string out;
  // Converts through the platform's UTF-8 code page rather than a standard library facet.
  veld::platform::narrowToWide(veld::platform::kCodePageUtf8, utf8, &out);
  return out;
}

std::string N(const std::u16string& wide) {
  std::string out;
  veld::platform::wideToNarrow(veld::platform::kCodePageUtf8, wide, &out);
  return out;
}

// A fresh scratch directory per test; the assert fails setup if it could not be made.
void CatalogDir::SetUp() {
  scratch_.emplace("imagedb");
  ASSERT_FALSE(scratch_->path().empty());
  dir_ = scratch_->path();
}

void CatalogDir::TearDown() {
  // Resetting the scratch directory removes it, so no catalog files carry over to the next test.
  scratch_.reset();
  dir_.clear();
}

std::unique_ptr<VELD_IDB::VELD_ImageDataBase> CatalogDir::OpenCatalog() const {
  return std::make_unique<VELD_IDB::VELD_ImageDataBase>(CatalogPath(), false);
}

bool CatalogDir::Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

std::string CatalogDir::ReadBytes(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  // A missing file leaves the stream failed and gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void CatalogDir::WriteBytes(const std::string& name, const std::string& bytes) const {
  // Truncation replaces the whole file rather than patching the front.
  std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

void CatalogDir::Remove(const std::string& name) const { std::filesystem::remove(File(name)); }

void CatalogDir::Copy(const std::string& from, const std::string& to) const {
  // Overwrites the target if it already exists.
  std::filesystem::copy_file(File(from), File(to), std::filesystem::copy_options::overwrite_existing);
}

}  // namespace veld::imagedb_test
