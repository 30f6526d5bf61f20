// Drawing the progress bar.
#include "tools/veld-j2cb/progress_bar.h"

#include <unistd.h>

#include "conversion/com_module/interfaces.h"

namespace veld::j2cb {

// Whether to draw is decided once, here: output is drawn only when the stream's descriptor is a
// terminal.
ProgressBar::ProgressBar(std::FILE* stream) : stream_(stream), drawing_(isatty(fileno(stream)) == 1) {}

ProgressBar::~ProgressBar() {
  // The newline ends the redrawn line so that later output starts on a fresh line; if nothing was
  // drawn, nothing is written.
  if (drawn_) std::fputc('\n', stream_);
}

HRESULT ProgressBar::QueryInterface(REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // *out is cleared first, so a caller asking for any other interface gets null along with
  // E_NOINTERFACE.
  if (riid != IID_IUnknown && riid != IID_ICallback) return E_NOINTERFACE;
  *out = static_cast<ICallback*>(this);
  return S_OK;
}

HRESULT ProgressBar::UpdateProgress(double* percentComplete) {
  if (!drawing_ || percentComplete == nullptr) return S_OK;
  // Only the final report is on the 0 to 100 scale.
  const double fraction = *percentComplete >= 100.0 ? 1.0 : *percentComplete < 0.0 ? 0.0 : *percentComplete;
  constexpr int kWidth = 40;
  // The fraction is rounded to a cell count, e.g. 0.5 gives 0.5 * 40 + 0.5 = 20.5, truncated to 20
  // '#' marks.
  const int filled = int(fraction * kWidth + 0.5);
  char bar[kWidth + 1];
  for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kWidth] = '\0';
  // "\r" returns to the start of the line so each call overwrites the last one; "done  " is padded
  // to the length of "images" so the line keeps its width.
  std::fprintf(stream_, "\r%s [%s] %5.1f%%", *percentComplete >= 100.0 ? "done  " : "images", bar,
               fraction * 100.0);
  std::fflush(stream_);
  drawn_ = true;
  return S_OK;
}

}  // namespace veld::j2cb
