// dalsrun.h - plain blocks of segmented files in large transfers (dalcosrn):
// a sequential output's writes gathered into one transfer per run, and a
// sequential input read ahead a run of blocks at a time.
#pragma once

#include "dalint.h"

#include <sys/uio.h>

// A plain (not compressing) sequential segmented output, written neither
// in place nor appended to, on files of its own: its queued writes are
// taken in runs and gathered (OSIO_WriteSegmentRun).
bool OSIO_GathersSegmentWrites(const OSIO_Object* pObj);

// Writes a run of blocks, each padded to the block size, in as few
// transfers as the segment size lets (the next segment is opened where
// the current one is full, as block by block). `*pWhole` gets the blocks
// written whole; the result is the failure of the block after them.
uint32_t OSIO_WriteSegmentRun(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const struct iovec* blocks, uint32_t count,
                              uint32_t* pWhole);

// OSIO_WriteRun into the file of `pFAB` (dalwoapi); `pContext` names the
// caller in a failure's record.
uint32_t OSIO_WriteRunTo(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const struct iovec* blocks,
                         uint32_t count, uint32_t* pWhole, const char* pContext);

// A sequential segmented input whose plain blocks are read ahead.
bool OSIO_ReadsSegmentsAhead(const OSIO_Object* pObj);

// The next sequential block for the worker: from the read-ahead when it
// holds it, else read and the blocks after it read ahead; the position
// moves on when it answers 0.
uint32_t OSIO_ReadSegmentAhead(OSIO_Object* pObj, ENV_ThrdDesc* pThd, void* pBuffer, uint32_t length);

// A run of sequential reads of whole blocks (`blocks`, the requests'
// buffers in order) of 256 KiB or more: the blocks the read-ahead holds
// copied out of it (which ends it), the rest read from the segment
// straight into their buffers in one transfer, as far as they lie one
// after another in it; the blocks read whole (0: none, the requests are
// performed one by one), the position moved past them. Records nothing.
uint32_t OSIO_ReadSegmentRun(OSIO_Object* pObj, const struct iovec* blocks, uint32_t count);

// A plain sequential segmented input: its queued reads are read in runs
// (OSIO_ReadSegmentRun) by the checks that wait for them, on the caller's
// thread while the worker is idle; the worker takes them only when a
// check leaves them to it.
bool OSIO_ChecksReadSegments(const OSIO_Object* pObj);

// The worker fills the read-ahead's other buffer now.
bool OSIO_SegmentAheadFilling(const OSIO_Object* pObj);

// The next sequential block copied out of the read-ahead on the caller's
// thread (the worker idle, under the queue lock); false when it is not
// there.
bool OSIO_TakeSegmentAhead(OSIO_Object* pObj, void* pBuffer, uint32_t length);

// The worker's fill of the read-ahead's other buffer while nothing is
// queued: wanted (any thread), started and done under the queue lock,
// performed without it.
bool OSIO_SegmentAheadWanted(const OSIO_Object* pObj);
void OSIO_SegmentAheadStart(OSIO_Object* pObj);
void OSIO_SegmentAheadFill(OSIO_Object* pObj);
void OSIO_SegmentAheadDone(OSIO_Object* pObj);

void OSIO_FreeSegmentAhead(OSIO_Object* pObj);
