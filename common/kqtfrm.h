// kqtfrm.h - frame, trace and error-area helpers used by every component,
// so that the fixed trace texts and the error bookkeeping live in one place.
#pragma once

#include "envcgref.h"
#include "kqterr.h"

#include <cstdarg>

// Where a trace or an error comes from.
struct KqtSite {
    int16_t Comp;
    const char* Module;    // source module, e.g. "cssctbl0"
    const char* Func;      // the function's own name
};

// ---- tracing ---------------------------------------------------------------
inline bool KqtTrcEntryOn(const s_Env_Frame* f) { return f->FcA_Trace & 0x1u; }
inline bool KqtTrcExitOn(const s_Env_Frame* f) { return f->FcA_Trace & 0x2u; }
// Detail level n (1..32) is bit n-1 of the mask.
inline bool KqtTrcLevelOn(const s_Env_Frame* f, int n)
{
    return n >= 1 && n <= 32 && (f->FcA_Trace & (1u << (n - 1)));
}
// Formats the thread's trace text.
void KqtTrcSetText(ENV_ThrdDesc* td, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Formats the trace text and writes it with TrcPutTxt (kind "STDE", "SL16", ...).
void KqtTrc(const s_Env_Frame* f, const KqtSite& s, const char* kind, int32_t line,
            const char* fmt, ...) __attribute__((format(printf, 5, 6)));
// Same, with the arguments of a caller's own variadic trace function.
void KqtTrcV(const s_Env_Frame* f, const KqtSite& s, const char* kind, int32_t line, const char* fmt, va_list ap);
// Same, written with TrcPutThdErr (the record of a returned error).
void KqtTrcErr(const s_Env_Frame* f, const KqtSite& s, const char* kind, int32_t line,
               const char* fmt, ...) __attribute__((format(printf, 5, 6)));
// Kind text of detail level n: "SL" and two digits.
void KqtLevelKind(int n, char out[5]);

// ---- error tags and operation outcomes ------------------------------------
// Each returns the code it records and stores it in the frame's result.
// A callee failed: tag, line and code go to the descriptor; the failure bubbles.
int16_t KqtBubble(s_Env_Frame* f, const KqtSite& s, int16_t rc, const char* tag, int32_t line);
// A failure the function found itself; `parm`, when given, names a bad parameter
// and also stores the code in ExtCode and the name in Token1.
int16_t KqtReturnError(s_Env_Frame* f, const KqtSite& s, int16_t rc, const char* symName,
                       int32_t line, const char* parm = nullptr);
// A warning with a partial result.
int16_t KqtWarning(s_Env_Frame* f, const KqtSite& s, int16_t rc, const char* symName, int32_t line);
// An environment service answered a code the function does not expect: -1.
int16_t KqtUnexpected(s_Env_Frame* f, const KqtSite& s, int16_t rc, const char* service,
                      int32_t line);
// Success.
int16_t KqtSuccess(s_Env_Frame* f, const KqtSite& s, int32_t line);

// ---- frames with an exception record ---------------------------------------
// Links `rec` into the frame's handler chain and sets FcA_Try.
void KqtGuardLink(s_Env_Frame* f, ERR_XcptRec* rec, const char* func);
// Restores the handler chain from `rec`.
void KqtGuardUnlink(s_Env_Frame* f, ERR_XcptRec* rec);
// The exception path: lets the error services do their bookkeeping, restores
// the chain, records -1 with the tag "Exception" and traces it.
int16_t KqtGuardException(s_Env_Frame* f, const KqtSite& s, ERR_XcptRec* rec, int32_t line);
