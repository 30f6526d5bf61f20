// Shared fixture of the file-layer tests: a live context (errors not shown) on a scratch folder,
// helpers to read and write whole files behind the engine's back, and an Env that counts lock
// calls and sleeps.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <fstream>
#include <string>

#include "engine/code4/code4.h"
#include "engine/file4/file4.h"
#include "platform/env.h"
#include "tests/support/scratch_dir.h"

using veld::test::ReadWhole;
using veld::test::ScratchDir;

// Each test gets its own scratch folder and a context started with noThreads 0. Tests that need
// another setting call init again.
class File4Test : public testing::Test {
 protected:
  void SetUp() override {
    // The old TEMP is kept so TearDown can put it back. An empty saved value is treated as unset,
    // and TEMP is then removed.
    if (const char* old = getenv("TEMP")) savedTemp = old;
    setenv("TEMP", dir.path().c_str(), 1);  // temporary files land in the scratch folder
    init(0);
  }
  void TearDown() override {
    // The context may be left uninitialised if the ASSERT in init failed, so it is undone only
    // when it is up.
    if (c4.initialised) code4initUndo(&c4);
    if (savedTemp.empty())
      unsetenv("TEMP");
    else
      setenv("TEMP", savedTemp.c_str(), 1);
  }
  void init(int noThreads) {
    // init can run several times in one test. Undoing the previous context first keeps only one
    // live context at a time.
    if (c4.initialised) code4initUndo(&c4);
    c4.noThreads = noThreads;
    ASSERT_EQ(code4init(&c4), 0);
    // With errors off, tests check errorCode and return codes instead of having errors shown.
    c4.errOff = 1;
  }
  std::string path(const std::string& name) const { return dir.file(name); }
  static std::string disk(const std::string& p) { return ReadWhole(p); }
  static void put(const std::string& p, const std::string& content) {
    // The temporary stream is destroyed at the end of the statement, which closes the file, so the
    // content is written before put returns.
    std::ofstream(p, std::ios::binary) << content;
  }
  ScratchDir dir{"file4"};
  CODE4 c4{};
  std::string savedTemp;
};

// Counts byte-range lock calls and sleeps that pass through it.
class CountingEnv : public veld::platform::EnvWrapper {
 public:
  // Every call not overridden here passes straight to the POSIX env.
  CountingEnv() : EnvWrapper(veld::platform::Env::posix()) {}
  veld::platform::SysError open(const std::string& p, const veld::platform::OpenOptions& o,
                                std::unique_ptr<veld::platform::File>* out) override {
    std::unique_ptr<veld::platform::File> inner;
    const veld::platform::SysError e = target()->open(p, o, &inner);
    // Only successful opens are wrapped. On failure, out is left as it was and the error is passed
    // on.
    if (e == veld::platform::SysError::ok) out->reset(new CountingFile(std::move(inner), this));
    return e;
  }
  // Nothing actually sleeps: the call is only counted, so lock retries run without delay.
  void sleepMs(uint32_t ms) override {
    ++sleeps;
    sleptMs += ms;
  }
  // The counters are atomic so they stay exact when more than one thread goes through the env.
  std::atomic<int> locks{0}, sleeps{0};
  std::atomic<uint32_t> sleptMs{0};

 private:
  class CountingFile : public veld::platform::File {
   public:
    CountingFile(std::unique_ptr<veld::platform::File> inner, CountingEnv* env) : inner_(std::move(inner)), env_(env) {}
    veld::platform::SysError read(uint64_t pos, void* buf, size_t n, size_t* got) override { return inner_->read(pos, buf, n, got); }
    veld::platform::SysError write(uint64_t pos, const void* buf, size_t n) override { return inner_->write(pos, buf, n); }
    veld::platform::SysError length(uint64_t* len) override { return inner_->length(len); }
    veld::platform::SysError setLength(uint64_t len) override { return inner_->setLength(len); }
    veld::platform::SysError flush() override { return inner_->flush(); }
    veld::platform::SysError lock(uint64_t pos, uint64_t len) override {
      ++env_->locks;
      return inner_->lock(pos, len);
    }
    veld::platform::SysError unlock(uint64_t pos, uint64_t len) override {
      // Unlocks count into the same counter as locks, so one lock followed by one unlock reads 2.
      ++env_->locks;
      return inner_->unlock(pos, len);
    }
    const std::string& path() const override { return inner_->path(); }

   private:
    std::unique_ptr<veld::platform::File> inner_;
    // env_ is not owned, so the CountingEnv must outlive every file it opened.
    CountingEnv* env_;
  };
};

