// Keeps libmdb quiet: while a StderrCapture lives, whatever is written to the standard error and
// output streams (file descriptors 2 and 1; libmdb dumps some damaged pages to the latter) goes to
// an in-memory file instead. Single-threaded use only: the redirection is process-wide.
#pragma once

#include <string>

namespace veld::source {

class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // The captured text, the first line only, trimmed; empty when nothing was written.
  std::string FirstLine();

 private:
  int savedError_ = -1;
  int savedOutput_ = -1;
  int sink_ = -1;
};

}  // namespace veld::source
