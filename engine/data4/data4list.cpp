// The context's lists of open data files and handles, and the hooks through which code4closeAll
// and code4unlock reach them.
#include <cstring>

#include "engine/data4/data4low.h"

namespace {

// Closes the head handle until the list is empty, so the loop ends only when d4close takes the
// head out of c4->dataList. A failure does not stop the pass, and the first negative code is the
// one returned.
int closeAllHook(CODE4* c4) {
  int result = 0;
  while (c4->dataList) {
    const int rc = d4close(c4->dataList);
    if (rc < 0 && result == 0) result = rc;
  }
  return result;
}

// Unlocks each handle in turn. A failure does not stop the pass, and the first negative code is
// the result.
int unlockAllHook(CODE4* c4) {
  int result = 0;
  for (DATA4* d = c4->dataList; d; d = d->next) {
    const int rc = d4unlock(d);
    if (rc < 0 && result == 0) result = rc;
  }
  return result;
}

}  // namespace

void d4registerHooks() {
  // The table has static storage, so the pointer passed to code4dataHooks stays valid for the life
  // of the program.
  static const CODE4DATAHOOKS hooks = {closeAllHook, unlockAllHook};
  code4dataHooks(&hooks);
}

DATA4FILE* dfile4find(CODE4* c4, const char* fullName) {
  for (DATA4FILE* f = c4->dataFileList; f; f = f->next)
    if (std::strcmp(f->name, fullName) == 0) return f;
  return nullptr;
}

void d4link(DATA4* data) {
  data->next = data->c4->dataList;
  data->c4->dataList = data;
}

void d4unlink(DATA4* data) {
  // Walks a pointer to each link, so the head is removed the same way as an inner node. A handle
  // that is not in the list leaves the list unchanged, but its next is still cleared.
  for (DATA4** p = &data->c4->dataList; *p; p = &(*p)->next) {
    if (*p == data) {
      *p = data->next;
      break;
    }
  }
  data->next = nullptr;
}

void dfile4link(DATA4FILE* dfile) {
  dfile->next = dfile->c4->dataFileList;
  dfile->c4->dataFileList = dfile;
}

void dfile4unlink(DATA4FILE* dfile) {
  for (DATA4FILE** p = &dfile->c4->dataFileList; *p; p = &(*p)->next) {
    if (*p == dfile) {
      *p = dfile->next;
      break;
    }
  }
  dfile->next = nullptr;
}
