// Injected faults: a full disk or an I/O error at any write of a sequential writer, with and
// without the write-behind thread, surfaces as -120 naming the file in the error log; the writer
// and the file close cleanly afterwards (no hang, no leak).
#include "platform/fault_env.h"
#include "tests/file4/file4_fixture.h"

namespace {

using veld::platform::FaultEnv;
using veld::platform::FaultOp;
using veld::platform::FaultRule;
using veld::platform::SysError;

// For each case, the nth write fails, with nth climbing from 1. The case ends at the first run in
// which no fault fired, which means the whole stream needed fewer than nth writes.
TEST_F(File4Test, FailedWriteOfSequentialWriterIsReported) {
  struct Case {
    int noThreads;
    SysError error;
    size_t shortBytes;
  };
  const Case cases[] = {{0, SysError::diskFull, 0}, {0, SysError::ioError, 100}, {1, SysError::diskFull, 0},
                        {1, SysError::ioError, 0}};
  FaultEnv env;
  veld::platform::ScopedEnv scope(&env);
  const std::string data(40000, 'd');
  for (const Case& c : cases) {
    init(c.noThreads);
    const std::string logPath = path("errors.txt");
    ASSERT_EQ(error4logOpen(&c4, logPath.c_str(), 1), 0);
    const std::string p = path("fault.dbf");
    bool succeeded = false;
    // The cap of 100 stops the loop even if a fault fires on every run.
    for (uint64_t nth = 1; !succeeded && nth < 100; ++nth) {
      SCOPED_TRACE(testing::Message() << "threads " << !c.noThreads << " write " << nth);
      // With safety 0, file4create may replace the file left by the previous run.
      c4.safety = 0;
      FILE4 f;
      ASSERT_EQ(file4create(&f, &c4, p.c_str(), 1), 0);
      FaultRule rule;
      rule.op = FaultOp::write;
      rule.nth = nth;
      rule.error = c.error;
      rule.shortBytes = c.shortBytes;
      rule.pathSuffix = "fault.dbf";
      env.arm(rule);
      char buffer[8192];
      FILE4SEQ_WRITE w;
      ASSERT_EQ(file4seqWriteInit(&w, &f, 0, buffer, sizeof buffer), 0);
      int rc = 0;
      // Writing stops at the first error. The data is 5 × 40000 = 200000 bytes pushed through an
      // 8192-byte buffer, so many writes reach the file.
      for (int i = 0; i < 5 && rc == 0; ++i) rc = file4seqWrite(&w, data.data(), static_cast<unsigned>(data.size()));
      const int flushed = file4seqWriteFlush(&w);
      // The flush runs even after a failed write, but its result counts only when the writes
      // themselves succeeded.
      if (rc == 0) rc = flushed;
      const bool injected = env.injected() > 0;
      env.disarm();
      if (!injected) {
        EXPECT_EQ(rc, 0);
        succeeded = true;
      } else {
        // Once an error is pending, later calls return -1 instead of the error code, so either
        // value is accepted.
        EXPECT_TRUE(rc == E4_WRITE || rc == -1) << rc;
        EXPECT_EQ(c4.errorCode, E4_WRITE);
      }
      // The writer's double buffer is released even when a write failed.
      EXPECT_EQ(w.doubleBuffer, nullptr);
      error4set(&c4, 0);
      // The error is cleared both before and after the close, so the injected failure carries
      // neither into the close nor into the next run.
      file4close(&f);
      error4set(&c4, 0);
    }
    EXPECT_TRUE(succeeded);
    error4logClose(&c4);
    const std::string log = disk(logPath);
    // Lines in the error log end in CRLF: one names the operation and another the full path.
    EXPECT_NE(log.find("Writing to File\r\n"), std::string::npos);
    EXPECT_NE(log.find(p + "\r\n"), std::string::npos);
  }
}

}  // namespace
