// The points where record access meets the indexes: the hooks the record code calls when a record
// is appended or written, when a table is opened, created, flushed, packed or closed, and when it
// moves through a selected tag. The index code provides them (d4keys.cpp).
#pragma once

#include "engine/data4/data4.h"

// Key maintenance. d4appendKeys adds the current record's keys as record newRecNo to every tag of
// every open index, removing what it added when a tag refuses: 0, R4_UNIQUE or an error.
int d4appendKeys(DATA4* data, long newRecNo);
// Removes the keys d4appendKeys added for newRecNo (an append that failed after its keys went in).
int d4appendKeysUndo(DATA4* data, long newRecNo);
// Replaces the keys built from recordOld by those of record for recNo: 0, R4_UNIQUE or an error;
// on a refusal the previous keys are back in place. d4unwriteKeys undoes a successful d4writeKeys.
int d4writeKeys(DATA4* data, long recNo);
int d4unwriteKeys(DATA4* data, long recNo);

// Index files of a table.
int d4openProductionIndex(DATA4* data);              // table flag 0x01 set and autoOpen on
int d4createProductionIndex(DATA4* data, const TAG4INFO* tags);
int d4tagsApplyInfo(DATA4* data, const TAG4INFO* tags);  // unique codes after d4create's reopen
int d4reindex(DATA4* data);
int d4closeIndexes(DATA4* data);
int d4flushIndexes(DATA4* data);
int d4lockIndexes(DATA4* data);
int d4unlockIndexes(DATA4* data);

// Movement through the selected tag (data->tagSelected not null).
int d4tagSelectedTop(DATA4* data);
int d4tagSelectedBottom(DATA4* data);
int d4tagSelectedSkip(DATA4* data, long n);
