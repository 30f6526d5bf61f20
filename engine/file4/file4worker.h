// The body of the file layer's two background threads: take the first queued transfer, perform it
// outside the queue lock, record its result, unlink it and call its completion; sleep on the event
// while the queue is empty; drain the queue and leave when asked to stop.
#pragma once

#include "engine/internal.h"

void file4workerMain(void* worker);
