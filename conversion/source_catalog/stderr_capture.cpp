// Redirection of file descriptor 2 into a memory file around calls into libmdb, which reports its
// warnings and errors with fprintf(stderr, ...) and offers no way to silence them.
#include "conversion/source_catalog/stderr_capture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

namespace veld::source {

StderrCapture::StderrCapture() {
  std::fflush(stderr);
  sink_ = memfd_create("veld-stderr", MFD_CLOEXEC);
  if (sink_ < 0) return;
  saved_ = dup(2);
  if (saved_ < 0 || dup2(sink_, 2) < 0) {
    if (saved_ >= 0) close(saved_);
    saved_ = -1;
  }
}

StderrCapture::~StderrCapture() {
  std::fflush(stderr);
  if (saved_ >= 0) {
    dup2(saved_, 2);
    close(saved_);
  }
  if (sink_ >= 0) close(sink_);
}

std::string StderrCapture::FirstLine() {
  std::fflush(stderr);
  if (sink_ < 0) return {};
  char buffer[512];
  const ssize_t n = pread(sink_, buffer, sizeof buffer, 0);
  std::string text(buffer, n > 0 ? size_t(n) : 0);
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '.')) text.pop_back();
  return text;
}

}  // namespace veld::source
