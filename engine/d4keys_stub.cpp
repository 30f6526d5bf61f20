// Stand-in for the index hooks while the engine is built without index support: with no open
// index the key hooks have nothing to do, and production indexes are refused with -1090.
#include "engine/d4keys.h"
#include "engine/error4loc.h"

int d4appendKeys(DATA4*, long) { return 0; }
int d4appendKeysUndo(DATA4*, long) { return 0; }
int d4writeKeys(DATA4*, long) { return 0; }
int d4unwriteKeys(DATA4*, long) { return 0; }
int d4reindex(DATA4*) { return 0; }
int d4closeIndexes(DATA4*) { return 0; }
int d4flushIndexes(DATA4*) { return 0; }
int d4lockIndexes(DATA4*) { return 0; }
int d4unlockIndexes(DATA4*) { return 0; }

int d4openProductionIndex(DATA4* data) {
  return error4describe(data->c4, E4_NOT_SUPPORTED, L4_D4OPENPRODUCTIONINDEX, data->alias, "no index support", nullptr);
}
int d4createProductionIndex(DATA4* data, const TAG4INFO*) {
  return error4describe(data->c4, E4_NOT_SUPPORTED, L4_D4CREATEPRODUCTIONINDEX, data->alias, "no index support",
                        nullptr);
}
int d4tagsApplyInfo(DATA4*, const TAG4INFO*) { return 0; }

int d4tagSelectedTop(DATA4* data) { return error4(data->c4, E4_NOT_SUPPORTED, L4_D4TOP); }
int d4tagSelectedBottom(DATA4* data) { return error4(data->c4, E4_NOT_SUPPORTED, L4_D4BOTTOM); }
int d4tagSelectedSkip(DATA4* data, long) { return error4(data->c4, E4_NOT_SUPPORTED, L4_D4SKIP); }
