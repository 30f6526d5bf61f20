// Code4::init and Code4::initUndo: the class layer's start and end of an engine context.
#include "engine/classes/code4.h"

int Code4::init() {
  if (initialised_) initUndo();
  const int rc = code4initLow(&c4_, kEngineVersion, sizeof(CODE4));
  initialised_ = rc == 0;
  return rc;
}

int Code4::initUndo() {
  if (!initialised_) return 0;
  initialised_ = false;
  return code4initUndo(&c4_);
}
