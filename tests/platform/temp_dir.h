// The scratch folder of the platform tests (the shared one of tests/support), and the small file
// helpers and printers they share.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "platform/env.h"
#include "tests/support/scratch_dir.h"

namespace veld::platform {

// Readable SysError values in test failures.
inline void PrintTo(SysError e, std::ostream* os) {
  *os << static_cast<unsigned>(e) << " (" << sysErrorText(e) << ")";
}

}  // namespace veld::platform

namespace veld::platform::test {

using TempDir = veld::test::ScratchDir;

inline OpenOptions opts(Disposition d, Access a = Access::readWrite, ShareMode s = ShareMode::denyNone) {
  OpenOptions o;
  o.disposition = d;
  o.access = a;
  o.share = s;
  return o;
}

// Creates path holding text (replacing it) through env.
inline void writeFile(Env* env, const std::string& path, const std::string& text) {
  std::unique_ptr<File> f;
  ASSERT_EQ(env->open(path, opts(Disposition::createAlways), &f), SysError::ok) << path;
  ASSERT_EQ(f->write(0, text.data(), text.size()), SysError::ok);
}

// The whole content of path, or "<error>" when it cannot be read.
inline std::string readFile(Env* env, const std::string& path) {
  std::unique_ptr<File> f;
  if (env->open(path, opts(Disposition::openExisting, Access::read), &f) != SysError::ok) return "<error>";
  uint64_t len = 0;
  f->length(&len);
  std::string s(static_cast<size_t>(len), '\0');
  size_t got = 0;
  if (f->read(0, s.data(), s.size(), &got) != SysError::ok) return "<error>";
  s.resize(got);
  return s;
}

}  // namespace veld::platform::test
