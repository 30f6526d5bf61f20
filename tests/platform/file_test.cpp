// Files of the POSIX Env: dispositions, reads and writes at 64-bit positions, length changes, the
// read-only attribute, access rules of a handle, names and separators.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "tests/platform/temp_dir.h"

namespace veld::platform::test {
namespace {

// Checks the POSIX Env and its File handles. It covers open dispositions, short reads, 64-bit
// offsets and the refusal of offsets that overflow, and the access granted to each handle. It also
// covers the read-only attribute, name validation with backslash separators, and the cases where
// rename, remove and copy are refused. Each test gets a fresh temporary directory and calls
// Env::posix() directly, so no installed Env is involved.
class FileTest : public ::testing::Test {
 protected:
  Env* env = Env::posix();
  TempDir dir;
};

TEST_F(FileTest, DispositionsOnMissingAndExistingFiles) {
  struct Case {
    Disposition disposition;
    bool exists;
    SysError result;
    const char* contentAfter;  // nullptr: no file
  };
  const Case cases[] = {
      {Disposition::createNew, false, SysError::ok, ""},
      {Disposition::createNew, true, SysError::fileExists, "old"},
      {Disposition::createAlways, false, SysError::ok, ""},
      {Disposition::createAlways, true, SysError::ok, ""},
      {Disposition::openExisting, false, SysError::fileNotFound, nullptr},
      {Disposition::openExisting, true, SysError::ok, "old"},
  };
  // Each case gets its own file name, d0 to d5, so one case's file cannot affect a later case.
  int i = 0;
  for (const Case& c : cases) {
    std::string path = dir.file("d" + std::to_string(i++));
    if (c.exists) writeFile(env, path, "old");
    std::unique_ptr<File> f;
    EXPECT_EQ(env->open(path, opts(c.disposition), &f), c.result) << path;
    // The handle is set only when open succeeds.
    EXPECT_EQ(f != nullptr, c.result == SysError::ok);
    f.reset();
    if (c.contentAfter) {
      EXPECT_EQ(readFile(env, path), c.contentAfter) << path;
    } else {
      EXPECT_FALSE(env->exists(path));
    }
  }
}

TEST_F(FileTest, MissingParentIsPathNotFound) {
  std::unique_ptr<File> f;
  EXPECT_EQ(env->open(dir.file("no/such.dbf"), opts(Disposition::openExisting), &f), SysError::pathNotFound);
  EXPECT_EQ(env->open(dir.file("no/such.dbf"), opts(Disposition::createNew), &f), SysError::pathNotFound);
  // An empty path counts as a missing path, not as a bad name.
  EXPECT_EQ(env->open("", opts(Disposition::openExisting), &f), SysError::pathNotFound);
}

TEST_F(FileTest, ShortReadAtEndOfFile) {
  std::string path = dir.file("five");
  writeFile(env, path, "12345");
  std::unique_ptr<File> f;
  ASSERT_EQ(env->open(path, opts(Disposition::openExisting, Access::read), &f), SysError::ok);
  char buf[10];
  // got starts at 99 so the check proves that read overwrites it.
  size_t got = 99;
  EXPECT_EQ(f->read(0, buf, sizeof buf, &got), SysError::ok);
  EXPECT_EQ(got, 5u);
  // From offset 3 only two bytes remain; past the end the read still succeeds, with zero bytes.
  EXPECT_EQ(f->read(3, buf, sizeof buf, &got), SysError::ok);
  EXPECT_EQ(std::string(buf, got), "45");
  EXPECT_EQ(f->read(100, buf, sizeof buf, &got), SysError::ok);
  EXPECT_EQ(got, 0u);
}

TEST_F(FileTest, WritesAndLengthBeyondFourGigabytes) {
  std::string path = dir.file("sparse");
  std::unique_ptr<File> f;
  ASSERT_EQ(env->open(path, opts(Disposition::createNew), &f), SysError::ok);
  // 5 << 30 is 5368709120, beyond what a 32-bit offset can hold.
  const uint64_t at = 5ull << 30;  // 5 GiB: past every 32-bit offset
  ASSERT_EQ(f->write(at, "tail", 4), SysError::ok);
  uint64_t len = 0;
  ASSERT_EQ(f->length(&len), SysError::ok);
  EXPECT_EQ(len, at + 4);
  char buf[8] = {};
  size_t got = 0;
  // The gap before the write reads as zeros: asking for 8 bytes at at - 2 gives the two gap bytes
  // plus the four written ones.
  ASSERT_EQ(f->read(at - 2, buf, sizeof buf, &got), SysError::ok);
  EXPECT_EQ(got, 6u);
  EXPECT_EQ(std::string(buf, 6), std::string("\0\0tail", 6));
  // setLength shrinks the file, first to at + 2 and then to 3 bytes.
  ASSERT_EQ(f->setLength(at + 2), SysError::ok);
  ASSERT_EQ(f->length(&len), SysError::ok);
  EXPECT_EQ(len, at + 2);
  ASSERT_EQ(f->setLength(3), SysError::ok);
  ASSERT_EQ(f->length(&len), SysError::ok);
  EXPECT_EQ(len, 3u);
}

TEST_F(FileTest, PositionsPastTheLargestOffsetAreRefused) {
  std::unique_ptr<File> f;
  ASSERT_EQ(env->open(dir.file("big"), opts(Disposition::createNew), &f), SysError::ok);
  // ~0ull - 1 plus two bytes wraps past 2^64, and 0x7FFF'FFFF'FFFF'FFFF is the largest signed
  // 64-bit offset, so a two-byte write there would end past it.
  EXPECT_EQ(f->write(~0ull - 1, "ab", 2), SysError::invalidParameter);
  EXPECT_EQ(f->write(0x7FFF'FFFF'FFFF'FFFFull, "ab", 2), SysError::invalidParameter);
  EXPECT_EQ(f->setLength(~0ull), SysError::invalidParameter);
  char c;
  size_t got = 7;
  // A refused read still sets got to 0, replacing the preset 7.
  EXPECT_EQ(f->read(~0ull, &c, 1, &got), SysError::invalidParameter);
  EXPECT_EQ(got, 0u);
}

TEST_F(FileTest, AccessOfTheHandleIsEnforced) {
  std::string path = dir.file("acc");
  writeFile(env, path, "data");
  std::unique_ptr<File> reader, probe;
  ASSERT_EQ(env->open(path, opts(Disposition::openExisting, Access::read), &reader), SysError::ok);
  EXPECT_EQ(reader->write(0, "x", 1), SysError::accessDenied);
  EXPECT_EQ(reader->setLength(0), SysError::accessDenied);
  // A handle opened with Access::none may neither read nor write, and the file keeps its content.
  ASSERT_EQ(env->open(path, opts(Disposition::openExisting, Access::none), &probe), SysError::ok);
  char c;
  size_t got;
  EXPECT_EQ(probe->read(0, &c, 1, &got), SysError::accessDenied);
  EXPECT_EQ(probe->write(0, "x", 1), SysError::accessDenied);
  EXPECT_EQ(readFile(env, path), "data");
}

TEST_F(FileTest, ReadOnlyAttributeDecidesWhatMayBeOpenedForWriting) {
  std::string path = dir.file("ro.dbf");
  writeFile(env, path, "keep");
  bool ro = true;
  ASSERT_EQ(env->isReadOnly(path, &ro), SysError::ok);
  EXPECT_FALSE(ro);
  ASSERT_EQ(env->setReadOnly(path, true), SysError::ok);
  ASSERT_EQ(env->isReadOnly(path, &ro), SysError::ok);
  EXPECT_TRUE(ro);

  // Refused by the attribute even for a privileged user, whom the permission bits do not stop.
  std::unique_ptr<File> f;
  EXPECT_EQ(env->open(path, opts(Disposition::openExisting, Access::readWrite), &f), SysError::accessDenied);
  EXPECT_EQ(env->open(path, opts(Disposition::createAlways, Access::readWrite), &f), SysError::accessDenied);
  // Removal is refused too while the attribute is set.
  EXPECT_EQ(env->remove(path), SysError::accessDenied);
  EXPECT_EQ(env->open(path, opts(Disposition::openExisting, Access::read), &f), SysError::ok);
  f.reset();
  EXPECT_EQ(readFile(env, path), "keep");

  ASSERT_EQ(env->setReadOnly(path, false), SysError::ok);
  EXPECT_EQ(env->open(path, opts(Disposition::openExisting, Access::readWrite), &f), SysError::ok);
  f.reset();
  EXPECT_EQ(env->remove(path), SysError::ok);
  // Once the file is gone, the attribute query reports fileNotFound.
  EXPECT_EQ(env->isReadOnly(path, &ro), SysError::fileNotFound);
}

TEST_F(FileTest, DirectoriesAndOtherNonFiles) {
  std::unique_ptr<File> f;
  // A directory is refused with its own error under both read access and no access.
  EXPECT_EQ(env->open(dir.path(), opts(Disposition::openExisting, Access::read), &f), SysError::directory);
  EXPECT_EQ(env->open(dir.path(), opts(Disposition::openExisting, Access::none), &f), SysError::directory);
  // A fifo must be refused at once, not block the opener.
  std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  EXPECT_EQ(env->open(fifo, opts(Disposition::openExisting, Access::read), &f), SysError::accessDenied);

  EXPECT_EQ(env->createDirectory(dir.file("sub")), SysError::ok);
  // A second createDirectory on the same name gives alreadyExists, and a missing parent gives
  // pathNotFound.
  EXPECT_EQ(env->createDirectory(dir.file("sub")), SysError::alreadyExists);
  EXPECT_EQ(env->createDirectory(dir.file("no/sub")), SysError::pathNotFound);
  EXPECT_TRUE(env->exists(dir.file("sub")));
}

TEST_F(FileTest, NamesAndSeparators) {
  std::unique_ptr<File> f;
  // Names with wildcard or reserved characters, a tab, or nothing at all are refused with
  // invalidName, as is a 300-character name.
  for (const char* bad : {"TEMP****.TMP", "a?b", "a<b", "a|b", "a\"b", "tab\tname", ""}) {
    EXPECT_EQ(env->open(dir.file(bad), opts(Disposition::createNew), &f), SysError::invalidName) << bad;
  }
  EXPECT_EQ(env->open(dir.file(std::string(300, 'n')), opts(Disposition::createNew), &f), SysError::invalidName);
  // A backslash separates directories.
  ASSERT_EQ(env->createDirectory(dir.file("cat")), SysError::ok);
  // A path written with backslashes reaches the same file as one written with forward slashes.
  writeFile(env, dir.path() + "\\cat\\t.dbf", "x");
  EXPECT_EQ(readFile(env, dir.file("cat/t.dbf")), "x");
  EXPECT_TRUE(env->exists(dir.path() + "\\cat\\t.dbf"));
}

TEST_F(FileTest, RenameReplacesButNotReadOnlyOrOpenTargets) {
  std::string a = dir.file("a.mdb"), b = dir.file("b.orig");
  writeFile(env, a, "A");
  writeFile(env, b, "B");
  EXPECT_EQ(env->rename(dir.file("missing"), b), SysError::fileNotFound);
  ASSERT_EQ(env->setReadOnly(b, true), SysError::ok);
  // A read-only target blocks rename with accessDenied.
  EXPECT_EQ(env->rename(a, b), SysError::accessDenied);
  ASSERT_EQ(env->setReadOnly(b, false), SysError::ok);
  {
    std::unique_ptr<File> open;
    ASSERT_EQ(env->open(b, opts(Disposition::openExisting, Access::read), &open), SysError::ok);
    // While any handle on b is open, renaming onto it, renaming it away and removing it all give
    // sharingViolation; the handle closes at the end of the block.
    EXPECT_EQ(env->rename(a, b), SysError::sharingViolation);
    EXPECT_EQ(env->rename(b, a), SysError::sharingViolation);
    EXPECT_EQ(env->remove(b), SysError::sharingViolation);
  }
  EXPECT_EQ(env->rename(a, b), SysError::ok);
  EXPECT_FALSE(env->exists(a));
  EXPECT_EQ(readFile(env, b), "A");
  // A target in a missing directory gives pathNotFound, and removing the renamed-away source gives
  // fileNotFound.
  EXPECT_EQ(env->rename(b, dir.file("no/where")), SysError::pathNotFound);
  EXPECT_EQ(env->remove(a), SysError::fileNotFound);
}

TEST_F(FileTest, CopyOverwriteRules) {
  std::string src = dir.file("t.dbf"), bak = dir.file("t.bak");
  // The source is 3145728 bytes plus three more, so the copy spans several pieces.
  writeFile(env, src, std::string(3 << 20, 's') + "end");  // several copy pieces
  EXPECT_EQ(env->copy(src, bak, false), SysError::ok);
  EXPECT_EQ(readFile(env, bak), readFile(env, src));
  writeFile(env, bak, "older backup, longer than the source");
  writeFile(env, src, "new");
  // Without overwrite, an existing target is left untouched; with overwrite, it is replaced, and
  // none of its longer old content survives past the new end.
  EXPECT_EQ(env->copy(src, bak, false), SysError::fileExists);
  EXPECT_EQ(readFile(env, bak), "older backup, longer than the source");
  EXPECT_EQ(env->copy(src, bak, true), SysError::ok);
  EXPECT_EQ(readFile(env, bak), "new");
  // A missing source fails before the target is touched.
  EXPECT_EQ(env->copy(dir.file("missing"), bak, true), SysError::fileNotFound);
  EXPECT_EQ(readFile(env, bak), "new");
  // Copying a file onto itself must not truncate it.
  EXPECT_EQ(env->copy(src, src, true), SysError::sharingViolation);
  EXPECT_EQ(readFile(env, src), "new");
  // The read-only attribute travels with the copy; a read-only target is not replaced.
  ASSERT_EQ(env->setReadOnly(src, true), SysError::ok);
  std::string ro = dir.file("ro.bak");
  EXPECT_EQ(env->copy(src, ro, false), SysError::ok);
  bool isRo = false;
  EXPECT_EQ(env->isReadOnly(ro, &isRo), SysError::ok);
  EXPECT_TRUE(isRo);
  // A read-only target is refused even with overwrite.
  EXPECT_EQ(env->copy(bak, ro, true), SysError::accessDenied);
}

TEST_F(FileTest, ProcessFacts) {
  uint64_t space = 0;
  EXPECT_EQ(env->freeDiskSpace(dir.path(), &space), SysError::ok);
  EXPECT_GT(space, 0u);
  // Free space can be asked for a file that does not exist yet, but not for a path under a missing
  // directory.
  EXPECT_EQ(env->freeDiskSpace(dir.file("not-yet.dbf"), &space), SysError::ok);
  EXPECT_EQ(env->freeDiskSpace(dir.file("no/such/dir"), &space), SysError::pathNotFound);
  EXPECT_GT(env->physicalMemoryAvailable(), 0u);
  EXPECT_FALSE(env->currentDirectory().empty());
  // The current directory is an absolute path.
  EXPECT_EQ(env->currentDirectory()[0], '/');
  EXPECT_EQ(env->getenv("VELD_SURELY_UNSET_VARIABLE"), "");
  // With nothing installed, the current Env is the POSIX one.
  EXPECT_EQ(Env::current(), Env::posix());
}

}  // namespace
}  // namespace veld::platform::test
