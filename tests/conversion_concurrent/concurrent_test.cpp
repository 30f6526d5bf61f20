// Two conversions at once. A conversion is held in the middle of its images pass by its progress
// callback while a second one of the same directory runs (on another thread, or in a child process
// that is this test program run again): the second fails at once, with a message, and changes
// nothing; the first then finishes and its catalog verifies clean. Two directories converted on two
// threads at once give the catalogs that one-at-a-time conversions give.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "tests/conversion/conversion_fixture.h"

namespace veld::conversion::testing {
namespace {

mkcatalog::RandomOptions Catalog(size_t images, uint64_t seed) {
  mkcatalog::RandomOptions o;
  o.images = images;
  o.seed = seed;
  return o;
}

// Stops the conversion that calls it at its first progress report until Resume.
class PausingCallback final : public ICallback {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT UpdateProgress(double*) override {
    std::unique_lock<std::mutex> lock(mutex_);
    paused_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_; });
    return S_OK;
  }
  void WaitUntilPaused() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return paused_; });
  }
  void Resume() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool paused_ = false, released_ = false;
};

// A conversion of dir on its own thread, held at its first progress report.
class HeldConversion {
 public:
  explicit HeldConversion(const std::string& dir) {
    driver_.SetCallBack(&callback_);
    uint32_t tick = 0;
    driver_.SetTickSource([tick]() mutable { return tick += 1000; });
    EXPECT_EQ(Aim(driver_, dir), 1);
    thread_ = std::thread([this] { result_ = driver_.Convert(); });
    callback_.WaitUntilPaused();
  }
  // Lets it finish; its result.
  HRESULT Finish() {
    callback_.Resume();
    thread_.join();
    return result_;
  }
  const std::string& error() const { return driver_.LastError(); }

 private:
  ConvertJ2CB driver_;
  PausingCallback callback_;
  std::thread thread_;
  HRESULT result_ = E_FAIL;
};

// The directory's files, those of the held conversion's staging folder by name only (its
// write-behind may still be writing them out).
Snapshot Outside(const std::string& dir) {
  Snapshot files = TakeSnapshot(dir);
  for (auto& [name, content] : files)
    if (name.rfind("ImageCatalog.converting/", 0) == 0) content.clear();
  return files;
}

// Runs this test program again as a child that converts dir (ChildProcess.Converts); its output.
int RunChild(const std::string& dir, std::string* output) {
  const std::string command = "VELD_CHILD_CONVERT='" + dir +
                              "' /proc/" + std::to_string(getpid()) +
                              "/exe --gtest_filter=ChildProcess.Converts 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) *output += buffer;
  return pclose(pipe);
}

TEST(ChildProcess, Converts) {
  const char* dir = std::getenv("VELD_CHILD_CONVERT");
  if (dir == nullptr) GTEST_SKIP() << "run by the two-process test only";
  std::string error;
  const HRESULT hr = ConvertDirectory(dir, &error);
  std::printf("child result %d: %s\n", int(hr), error.c_str());
  EXPECT_EQ(hr, S_OK);
}

TEST(ConcurrentConversion, SecondOfOneDirectoryFailsAtOnceAndChangesNothing) {
  for (const bool otherProcess : {false, true}) {
    SCOPED_TRACE(otherProcess ? "second in another process" : "second on another thread");
    ScratchDir dir(otherProcess ? "two-processes" : "two-threads");
    WriteRandomCatalog(dir.path(), Catalog(120, 7));
    HeldConversion first(dir.path());
    const Snapshot during = Outside(dir.path());

    const auto start = std::chrono::steady_clock::now();
    if (otherProcess) {
      std::string output;
      EXPECT_NE(RunChild(dir.path(), &output), 0) << output;
      EXPECT_NE(output.find("another conversion of"), std::string::npos) << output;
    } else {
      std::string error;
      EXPECT_NE(ConvertDirectory(dir.path(), &error), S_OK);
      EXPECT_NE(error.find("another conversion of"), std::string::npos) << error;
      EXPECT_NE(error.find("changed nothing"), std::string::npos) << error;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(Differences(Outside(dir.path()), during), std::vector<std::string>());

    EXPECT_EQ(first.Finish(), S_OK) << first.error();
    EXPECT_EQ(Verify(dir.path()), std::vector<std::string>());
    // Nothing of either conversion is left but the catalog and the renamed old one.
    EXPECT_FALSE(std::filesystem::exists(dir.file("ImageCatalog.converting.lock")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("ImageCatalog.converting")));
  }
}

TEST(ConcurrentConversion, FinishingAKilledConversionWaitsForTheRunningOne) {
  // A Convert with nothing to convert finishes what a killed conversion left; a running one's
  // staging folder is not such a leftover.
  ScratchDir dir("finish-interrupted");
  WriteRandomCatalog(dir.path(), Catalog(80, 3));
  HeldConversion first(dir.path());
  ConvertJ2CB idle;
  EXPECT_EQ(Aim(idle, dir.path()), 1);
  std::filesystem::rename(dir.file("ImageCatalog.mdb"), dir.file("ImageCatalog.mdb.away"));
  EXPECT_EQ(Aim(idle, dir.path()), 0);
  std::filesystem::rename(dir.file("ImageCatalog.mdb.away"), dir.file("ImageCatalog.mdb"));
  EXPECT_NE(idle.Convert(), S_OK);
  EXPECT_NE(idle.LastError().find("another conversion of"), std::string::npos) << idle.LastError();
  EXPECT_EQ(first.Finish(), S_OK) << first.error();
  EXPECT_EQ(Verify(dir.path()), std::vector<std::string>());
}

TEST(ConcurrentConversion, TwoDirectoriesOnTwoThreadsEqualOneAtATime) {
  FixedClock clock;
  ScratchDir alone1("alone-1"), alone2("alone-2"), together1("together-1"), together2("together-2");
  const mkcatalog::RandomOptions a = Catalog(400, 11), b = Catalog(300, 12);
  WriteRandomCatalog(alone1.path(), a);
  WriteRandomCatalog(together1.path(), a);
  WriteRandomCatalog(alone2.path(), b);
  WriteRandomCatalog(together2.path(), b);
  ASSERT_EQ(ConvertDirectory(alone1.path()), S_OK);
  ASSERT_EQ(ConvertDirectory(alone2.path()), S_OK);

  HRESULT r1 = E_FAIL, r2 = E_FAIL;
  std::string e1, e2;
  std::thread t1([&] { r1 = ConvertDirectory(together1.path(), &e1); });
  std::thread t2([&] { r2 = ConvertDirectory(together2.path(), &e2); });
  t1.join();
  t2.join();
  ASSERT_EQ(r1, S_OK) << e1;
  ASSERT_EQ(r2, S_OK) << e2;
  EXPECT_EQ(CatalogDifferences(TakeSnapshot(together1.path()), TakeSnapshot(alone1.path())),
            std::vector<std::string>());
  EXPECT_EQ(CatalogDifferences(TakeSnapshot(together2.path()), TakeSnapshot(alone2.path())),
            std::vector<std::string>());
}

}  // namespace
}  // namespace veld::conversion::testing
