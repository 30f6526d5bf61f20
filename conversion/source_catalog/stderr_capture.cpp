// Redirection of file descriptors 2 and 1 into a memory file around calls into libmdb, which
// reports its warnings and errors with fprintf and offers no way to silence them.
#include "conversion/source_catalog/stderr_capture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

namespace veld::source {

namespace {

// Points `fd` at `sink`; returns a copy of the old descriptor, or -1 when nothing was redirected.
int Redirect(int fd, int sink) {
  const int saved = dup(fd);
  if (saved >= 0 && dup2(sink, fd) < 0) {
    close(saved);
    return -1;
  }
  return saved;
}

void Restore(int fd, int saved) {
  if (saved < 0) return;
  dup2(saved, fd);
  close(saved);
}

}  // namespace

StderrCapture::StderrCapture() {
  std::fflush(stderr);
  std::fflush(stdout);
  sink_ = memfd_create("veld-stderr", MFD_CLOEXEC);
  if (sink_ < 0) return;
  savedError_ = Redirect(2, sink_);
  savedOutput_ = Redirect(1, sink_);
}

StderrCapture::~StderrCapture() {
  std::fflush(stderr);
  std::fflush(stdout);
  Restore(1, savedOutput_);
  Restore(2, savedError_);
  if (sink_ >= 0) close(sink_);
}

std::string StderrCapture::FirstLine() {
  std::fflush(stderr);
  std::fflush(stdout);
  if (sink_ < 0) return {};
  char buffer[512];
  const ssize_t n = pread(sink_, buffer, sizeof buffer, 0);
  std::string text(buffer, n > 0 ? size_t(n) : 0);
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '.')) text.pop_back();
  return text;
}

}  // namespace veld::source
