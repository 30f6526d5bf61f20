// The fixture of the veld-table tests: a scratch folder, and veld-table run in it as a separate
// process with its exit status and output (both streams).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tests/support/tool_runner.h"

class VeldTableFixture : public ::testing::Test {
 protected:
  // Runs veld-table in the scratch folder; the arguments reach it as they are.
  veld::test::ToolResult run(const std::vector<std::string>& args) const {
    return veld::test::RunTool(veld::test::ToolPath("veld-table"), args, dir_);
  }
  // The same, keeping what it printed in out_; returns the exit status.
  int tool(const std::vector<std::string>& args) {
    const veld::test::ToolResult r = run(args);
    out_ = r.out;
    return r.status;
  }
  bool saw(const std::string& text) const { return out_.find(text) != std::string::npos; }

  veld::test::ScratchDir scratch_{"veld-table"};
  const std::filesystem::path dir_ = scratch_.path();
  std::string out_;
};
