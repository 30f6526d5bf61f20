// The few POSIX calls the shared test sources use, on the Windows C runtime: mkdtemp, setenv and
// unsetenv. Included ahead of every test source of the Windows build.
#pragma once

#ifdef __cplusplus
#include <cerrno>
#include <cstdlib>
#include <cstring>
#else
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#endif
#include <direct.h>
#include <time.h>
#include <process.h>
#include <windows.h>

static inline char* mkdtemp(char* pattern) {
  size_t n = strlen(pattern);
  if (n < 6 || strcmp(pattern + n - 6, "XXXXXX") != 0) return NULL;
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned seed = (unsigned)GetTickCount() ^ ((unsigned)_getpid() << 16);
  for (int attempt = 0; attempt < 1000; attempt++) {
    for (size_t i = n - 6; i < n; i++) {
      seed = seed * 1103515245u + 12345u;
      pattern[i] = letters[(seed >> 16) % 36];
    }
    if (_mkdir(pattern) == 0) return pattern;
    if (errno != EEXIST) return NULL;
  }
  return NULL;
}

static inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && getenv(name) != NULL) return 0;
  return _putenv_s(name, value);
}

static inline int unsetenv(const char* name) { return _putenv_s(name, ""); }

static inline struct tm* localtime_r(const time_t* t, struct tm* out) { return localtime_s(out, t) == 0 ? out : NULL; }
