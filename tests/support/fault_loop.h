// The fault loop of the failure tests: an operation is run again and again with the n-th write (or
// every write from the n-th on) failing, for n = 1, 2, ..., each attempt followed by a check of what
// it left behind (reopen, validators); the loop ends with the first attempt that met no fault,
// which is the operation run whole.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/fault_env.h"

namespace veld::test {

// For n = 1, 2, ...: prepare(n) makes fresh files (no fault yet); `fault` is armed with `rule`
// failing the n-th operation of its kind (every one from the n-th on when sticky); operation(n)
// runs; the fault is disarmed and check(n, injected) looks at what is left, injected saying whether
// the fault fired. Stops after the first attempt that met no fault, or at a fatal failure; fails
// the test when `limit` attempts all met one. Returns the number of operations of a whole run.
template <class Prepare, class Operation, class Check>
uint64_t ForEachFailedWrite(platform::FaultEnv& fault, platform::FaultRule rule, uint64_t limit, Prepare prepare,
                            Operation operation, Check check) {
  for (uint64_t n = 1; n <= limit; ++n) {
    SCOPED_TRACE(::testing::Message() << "operation " << n << " fails" << (rule.sticky ? " from then on" : ""));
    prepare(n);
    if (::testing::Test::HasFatalFailure()) return n - 1;
    rule.nth = n;
    fault.arm(rule);
    operation(n);
    const bool injected = fault.injected() > 0;
    fault.disarm();
    check(n, injected);
    if (::testing::Test::HasFatalFailure() || !injected) return n - 1;
  }
  ADD_FAILURE() << "every one of " << limit << " attempts met the fault";
  return limit;
}

}  // namespace veld::test
