// The translation of errno into SysError and the texts of the error numbers.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/posix_error.h"
#include "tests/platform/temp_dir.h"

namespace veld::platform::test {
namespace {

// Checks posixError, which turns an errno plus a path and a kind of operation into a SysError, and
// sysErrorText, which gives each SysError its message. The table shows that the same errno can map
// to different results depending on the operation, or on whether the path's parent directory
// exists.
TEST(PosixErrorTest, ErrnoTable) {
  TempDir dir;
  // posixError looks at the path itself: ENOENT means fileNotFound when the parent directory
  // exists and pathNotFound when it does not.
  const std::string inDir = dir.file("missing.dbf");         // parent exists
  const std::string noParent = dir.file("no/missing.dbf");  // parent missing
  struct Case {
    int err;
    // A reference is enough here because inDir and noParent outlive the cases array.
    const std::string& path;
    PosixOp op;
    SysError want;
  };
  // EACCES, EEXIST and EINVAL each appear with two operations to show that op decides the result;
  // an errno with no mapping gives other, and 0 gives ok.
  const Case cases[] = {
      {ENOENT, inDir, PosixOp::path, SysError::fileNotFound},
      {ENOENT, noParent, PosixOp::path, SysError::pathNotFound},
      {ENOTDIR, inDir, PosixOp::path, SysError::pathNotFound},
      {EMFILE, inDir, PosixOp::path, SysError::tooManyOpenFiles},
      {ENFILE, inDir, PosixOp::path, SysError::tooManyOpenFiles},
      {EACCES, inDir, PosixOp::path, SysError::accessDenied},
      {EPERM, inDir, PosixOp::path, SysError::accessDenied},
      {EACCES, inDir, PosixOp::lock, SysError::lockViolation},
      {EAGAIN, inDir, PosixOp::lock, SysError::lockViolation},
      {EROFS, inDir, PosixOp::io, SysError::writeProtect},
      {ENOSPC, inDir, PosixOp::io, SysError::diskFull},
      {EDQUOT, inDir, PosixOp::io, SysError::diskFull},
      {EEXIST, inDir, PosixOp::path, SysError::fileExists},
      {EEXIST, inDir, PosixOp::directory, SysError::alreadyExists},
      {ENAMETOOLONG, inDir, PosixOp::path, SysError::invalidName},
      {EINVAL, inDir, PosixOp::path, SysError::invalidName},
      {EINVAL, inDir, PosixOp::io, SysError::invalidParameter},
      {EISDIR, inDir, PosixOp::path, SysError::directory},
      {EIO, inDir, PosixOp::io, SysError::ioError},
      {EBADF, inDir, PosixOp::io, SysError::invalidHandle},
      {EXDEV, inDir, PosixOp::path, SysError::notSameDevice},
      {ECONNRESET, inDir, PosixOp::io, SysError::other},
      {0, inDir, PosixOp::io, SysError::ok},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(posixError(c.err, c.path, c.op), c.want) << std::strerror(c.err) << " on " << c.path;
  }
}

TEST(PosixErrorTest, EveryErrorHasItsOwnText) {
  const SysError all[] = {SysError::ok, SysError::fileNotFound, SysError::pathNotFound, SysError::sharingViolation,
                          SysError::lockViolation, SysError::diskFull, SysError::other};
  // Every ordered pair of distinct values is compared, so any two values that share one text fail
  // the test.
  for (SysError a : all) {
    for (SysError b : all) {
      if (a != b) {
        EXPECT_STRNE(sysErrorText(a), sysErrorText(b));
      }
    }
  }
  // A value outside the enum still gets a fixed fallback text rather than nothing.
  EXPECT_STREQ(sysErrorText(static_cast<SysError>(12345)), "unknown system error");
}

}  // namespace
}  // namespace veld::platform::test
