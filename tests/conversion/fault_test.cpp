// A conversion cut short must leave the directory as it was (or, once committed, be finished by
// the next one), and a retry must write the same catalog as a conversion that was never
// disturbed. Faults: a disk-full or I/O error at the k-th write, and the process killed at the
// n-th file operation or after a random delay. Both for a directory without a catalog and for one
// that already holds one. k and n are sampled; VELD_EXHAUSTIVE=1 tries every one (slow).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "conversion/driver/conversion_lock.h"
#include "conversion/driver/staging.h"
#include "platform/fault_env.h"
#include "platform/file_copy.h"
#include "tests/conversion/conversion_fixture.h"

namespace veld::conversion::testing {
namespace {

namespace fs = std::filesystem;
using platform::Env;
using platform::SysError;

struct Scenario {
  const char* name;
  bool existingCatalog;  // the directory already holds a new catalog from an earlier conversion
};
const Scenario kScenarios[] = {{"fresh directory", false}, {"existing catalog", true}};

mkcatalog::RandomOptions Options(uint64_t seed) {
  mkcatalog::RandomOptions o;
  o.images = 60;
  o.seed = seed;
  o.awkward = true;
  return o;
}

// An earlier catalog: images, an album and a keyword the random catalog does not have.
constexpr char kEarlierCatalog[] = R"({"tables": {
  "administrativeInfo": [{"version": 3, "vacuumNeeded": true}],
  "pathnameTable": [{"pathnameID": 1, "pathname": "D:\\Earlier\\"}],
  "imageTable": [{"imageID": 1, "pathnameID": 1, "fileName": "a.jpg"},
                 {"imageID": 2, "pathnameID": 1, "fileName": "b.jpg"}],
  "albumTable": [{"albumID": 1, "title": "Earlier album"}],
  "albumImagesTable": [{"albumID": 1, "imageID": 2, "albumOrder": 1, "caption": "b"}],
  "keywordTable": [{"keywordID": 1, "title": "Earlier keyword"}],
  "keywordImagesTable": [{"keywordID": 1, "imageID": 1}]}})";

// Writes the old catalog to convert; with an existing catalog, first converts another one there.
void Prepare(const std::string& dir, const Scenario& s) {
  if (s.existingCatalog) {
    WriteJsonCatalog(dir, kEarlierCatalog);
    ASSERT_EQ(ConvertDirectory(dir), S_OK);
  }
  WriteRandomCatalog(dir, Options(1));
}

// Up to `count` positions spread over 1..total, always with the first and the last; all of them
// when VELD_EXHAUSTIVE is set.
std::vector<uint64_t> Samples(uint64_t total, uint64_t count) {
  const char* all = std::getenv("VELD_EXHAUSTIVE");
  if ((all != nullptr && *all != '\0' && *all != '0') || total <= count) count = total;
  std::vector<uint64_t> picks;
  for (uint64_t i = 0; i < count; ++i) picks.push_back(1 + (count == 1 ? 0 : i * (total - 1) / (count - 1)));
  picks.erase(std::unique(picks.begin(), picks.end()), picks.end());
  return picks;
}

Snapshot WithoutStaging(Snapshot s) {
  const std::string prefix = std::string(Staging::kFolderName) + "/";
  // A killed conversion leaves its lock file too; the next conversion removes both.
  std::erase_if(s, [&](const auto& entry) {
    return entry.first.compare(0, prefix.size(), prefix) == 0 || entry.first == ConversionLock::kFileName;
  });
  return s;
}

// The catalog an undisturbed conversion writes, and how many of each counted operation it makes.
struct Reference {
  Snapshot catalog;
  uint64_t writes = 0;
};

Reference CleanConversion(const Scenario& s) {
  ScratchDir dir("clean");
  Prepare(dir.path(), s);
  platform::FaultEnv counter(Env::current());
  platform::ScopedEnv installed(&counter);
  counter.reset();
  std::string error;
  EXPECT_EQ(ConvertDirectory(dir.path(), &error), S_OK) << error;
  return Reference{TakeSnapshot(dir.path()), counter.count(platform::FaultOp::write)};
}

// The retry converts completely and writes what the undisturbed conversion wrote.
void ExpectRetryMatches(const std::string& dir, const Reference& clean, const std::string& trace) {
  std::string error;
  EXPECT_EQ(ConvertDirectory(dir, &error), S_OK) << trace << ": " << error;
  EXPECT_EQ(CatalogDifferences(clean.catalog, TakeSnapshot(dir)), std::vector<std::string>()) << trace;
}

TEST(Fault, WriteErrorsLeaveTheDirectoryAndRetriesSucceed) {
  FixedClock clock;
  for (const Scenario& s : kScenarios) {
    const Reference clean = CleanConversion(s);
    ASSERT_GT(clean.writes, 10u) << s.name;
    for (const uint64_t k : Samples(clean.writes, s.existingCatalog ? 6 : 12)) {
      const std::string trace = std::string(s.name) + ", write " + std::to_string(k) + " of " +
                                std::to_string(clean.writes);
      ScratchDir dir("fault");
      Prepare(dir.path(), s);
      const Snapshot before = TakeSnapshot(dir.path());
      {
        platform::FaultEnv faults(Env::current());
        platform::ScopedEnv installed(&faults);
        platform::FaultRule rule;
        rule.op = platform::FaultOp::write;
        rule.nth = k;
        rule.sticky = k % 2 == 0;  // a full disk stays full; an I/O error may pass
        rule.error = k % 3 == 0 ? SysError::ioError : SysError::diskFull;
        rule.shortBytes = k % 5 == 0 ? 3 : 0;
        faults.arm(rule);
        std::string error;
        const HRESULT hr = ConvertDirectory(dir.path(), &error);
        EXPECT_NE(hr, S_OK) << trace;
        EXPECT_FALSE(error.empty()) << trace;
        EXPECT_EQ(faults.injected() > 0, true) << trace;
      }
      EXPECT_EQ(Differences(TakeSnapshot(dir.path()), before), std::vector<std::string>()) << trace;
      ExpectRetryMatches(dir.path(), clean, trace);
    }
  }
}

// Kills the process at the n-th write, rename or remove of a file.
class KillingEnv final : public platform::EnvWrapper {
 public:
  KillingEnv(Env* target, uint64_t killAt) : EnvWrapper(target), killAt_(killAt) {}
  uint64_t operations() const { return count_.load(); }
  void Tick() {
    if (count_.fetch_add(1) + 1 == killAt_) raise(SIGKILL);
  }

  SysError open(const std::string& path, const platform::OpenOptions& o,
                std::unique_ptr<platform::File>* out) override {
    const SysError e = target()->open(path, o, out);
    if (e == SysError::ok) *out = std::make_unique<CountedFile>(this, std::move(*out));
    return e;
  }
  SysError rename(const std::string& from, const std::string& to) override {
    Tick();
    return target()->rename(from, to);
  }
  SysError remove(const std::string& path) override {
    Tick();
    return target()->remove(path);
  }
  SysError copy(const std::string& from, const std::string& to, bool overwrite) override {
    return platform::copyThroughEnv(*this, from, to, overwrite);
  }

 private:
  class CountedFile final : public platform::File {
   public:
    CountedFile(KillingEnv* env, std::unique_ptr<platform::File> inner) : env_(env), inner_(std::move(inner)) {}
    SysError read(uint64_t pos, void* buf, size_t n, size_t* got) override { return inner_->read(pos, buf, n, got); }
    SysError write(uint64_t pos, const void* buf, size_t n) override {
      env_->Tick();
      return inner_->write(pos, buf, n);
    }
    SysError length(uint64_t* len) override { return inner_->length(len); }
    SysError setLength(uint64_t len) override { return inner_->setLength(len); }
    SysError flush() override { return inner_->flush(); }
    SysError lock(uint64_t pos, uint64_t len) override { return inner_->lock(pos, len); }
    SysError unlock(uint64_t pos, uint64_t len) override { return inner_->unlock(pos, len); }
    const std::string& path() const override { return inner_->path(); }

   private:
    KillingEnv* env_;
    std::unique_ptr<platform::File> inner_;
  };

  std::atomic<uint64_t> count_{0};
  uint64_t killAt_;
};

// Converts in a child process, killed by the KillingEnv at operation killAt (0: never) or by the
// parent after `delay`. True when the child died by SIGKILL.
bool ConvertInChild(const std::string& dir, uint64_t killAt, std::chrono::microseconds delay) {
  const pid_t pid = fork();
  if (pid == 0) {
    KillingEnv killer(Env::current(), killAt);
    platform::ScopedEnv scope(&killer);
    _exit(ConvertDirectory(dir) == S_OK ? 0 : 1);
  }
  if (pid < 0) return false;
  if (delay.count() > 0) {
    std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// After a kill, the directory outside the staging folder is as it was, unless the conversion had
// committed (its manifest is there and the next conversion finishes the moves, or it was done).
void ExpectUntouchedOrCommitted(const std::string& dir, const Snapshot& before, const std::string& trace) {
  const bool committed =
      fs::exists(dir + "/" + Staging::kFolderName + "/COMMIT") || !fs::exists(dir + "/ImageCatalog.mdb");
  if (!committed) {
    EXPECT_EQ(Differences(WithoutStaging(TakeSnapshot(dir)), before), std::vector<std::string>()) << trace;
  }
}

TEST(Fault, KilledConversionsAreUndoneOrFinishedByTheRetry) {
  FixedClock clock;
  for (const Scenario& s : kScenarios) {
    const Reference clean = CleanConversion(s);
    // Count the operations the KillingEnv sees in an undisturbed conversion.
    uint64_t operations = 0;
    {
      ScratchDir dir("count");
      Prepare(dir.path(), s);
      KillingEnv counter(Env::current(), 0);
      platform::ScopedEnv installed(&counter);
      ASSERT_EQ(ConvertDirectory(dir.path()), S_OK);
      operations = counter.operations();
    }
    for (const uint64_t n : Samples(operations, s.existingCatalog ? 4 : 8)) {
      const std::string trace = std::string(s.name) + ", killed at operation " + std::to_string(n) + " of " +
                                std::to_string(operations);
      ScratchDir dir("kill");
      Prepare(dir.path(), s);
      const Snapshot before = TakeSnapshot(dir.path());
      EXPECT_TRUE(ConvertInChild(dir.path(), n, {})) << trace;
      ExpectUntouchedOrCommitted(dir.path(), before, trace);
      ExpectRetryMatches(dir.path(), clean, trace);
    }
    // Kills at random moments, the child converting at full speed.
    std::mt19937 random(1234);
    std::chrono::microseconds span{};
    {
      ScratchDir dir("time");
      Prepare(dir.path(), s);
      const auto start = std::chrono::steady_clock::now();
      ASSERT_EQ(ConvertDirectory(dir.path()), S_OK);
      span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    }
    for (int i = 0; i < 3; ++i) {
      const auto delay = std::chrono::microseconds(1 + random() % (span.count() + 1));
      const std::string trace = std::string(s.name) + ", killed after " + std::to_string(delay.count()) + " us";
      ScratchDir dir("timed");
      Prepare(dir.path(), s);
      const Snapshot before = TakeSnapshot(dir.path());
      ConvertInChild(dir.path(), 0, delay);
      ExpectUntouchedOrCommitted(dir.path(), before, trace);
      ExpectRetryMatches(dir.path(), clean, trace);
    }
  }
}

}  // namespace
}  // namespace veld::conversion::testing
