// The class layer's engine context: Code4 owns one CODE4 and knows whether it is initialised.
// init undoes a previous initialisation first; the destructor undoes a live one. Settings are
// plain members of the wrapped context reached through small accessors.
#pragma once

#include "engine/code4/code4.h"

class Code4 {
 public:
  Code4() = default;
  ~Code4() { initUndo(); }
  Code4(const Code4&) = delete;
  Code4& operator=(const Code4&) = delete;

  // code4initLow with the engine's version and the context's size; 0 or the error code.
  int init();
  // code4initUndo of a live context; 0 when there was none.
  int initUndo();
  bool isValid() const { return initialised_; }

  CODE4* c4() { return &c4_; }
  operator CODE4*() { return &c4_; }

  // Errors.
  int errorCode() const { return c4_.errorCode; }
  long errorCode2() const { return c4_.errorCode2; }
  int errorSet(int value = 0) { return error4set(&c4_, value); }
  const char* errorText(long code) { return error4text(&c4_, code); }
  int error(int code, long location) { return error4(&c4_, code, location); }
  int errorLogOpen(const char* fileName, int create) { return error4logOpen(&c4_, fileName, create); }

  // Settings (the names the setting accessors go by).
  int& autoOpen() { return c4_.autoOpen; }
  int& createTemp() { return c4_.createTemp; }
  short& errDefaultUnique() { return c4_.errDefaultUnique; }
  int& errOff() { return c4_.errOff; }
  int& errFieldName() { return c4_.errFieldName; }
  int& errOpen() { return c4_.errOpen; }
  int& errExpr() { return c4_.errExpr; }
  unsigned char& safety() { return c4_.safety; }
  short& compatibility() { return c4_.compatibility; }
  short& codePage() { return c4_.codePage; }
  int& errCreate() { return c4_.errCreate; }
  unsigned char& accessMode() { return c4_.accessMode; }
  short& singleOpen() { return c4_.singleOpen; }
  int& readOnly() { return c4_.readOnly; }
  int& readLock() { return c4_.readLock; }
  int& errGo() { return c4_.errGo; }
  int& lockEnforce() { return c4_.lockEnforce; }
  int& lockAttempts() { return c4_.lockAttempts; }
  int& lockDelay() { return c4_.lockDelay; }
  short& memSizeMemo() { return c4_.memSizeMemo; }
  unsigned& memSizeBuffer() { return c4_.memSizeBuffer; }
  int& log() { return c4_.log; }
  int& optimize() { return c4_.optimize; }
  int& optimizeWrite() { return c4_.optimizeWrite; }
  double& autoIncrementStart() { return c4_.autoIncrementStart; }
  size_t& memSortLimit() { return c4_.memSortLimit; }
  size_t& memIndexCache() { return c4_.memIndexCache; }
  size_t& memHeldBackKeys() { return c4_.memHeldBackKeys; }

  int closeAll() { return code4closeAll(&c4_); }
  int unlock() { return code4unlock(&c4_); }
  const char* dateFormat() { return code4dateFormat(&c4_); }
  int dateFormatSet(const char* picture) { return code4dateFormatSet(&c4_, picture); }

 private:
  CODE4 c4_{};
  bool initialised_ = false;
};
