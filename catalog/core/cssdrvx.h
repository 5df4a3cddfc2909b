// cssdrvx.h - what every catalog driver does the same way at its members'
// edges: finding catalog services' anchor, the entry trace, the texts of a
// "not found" or a pushed failure (formatted in the thread's work buffer,
// cut to 63 characters in Token1) and the failure tail: "MyRet", the
// member's own clean-up (cursors, statements), ErrCompId and RetCode, the
// error record, and the report of a -1 unless one is already in progress.
//
// NB: the drivers compile this in; it calls the environment only through
// the vectors bound to the library.
#pragma once

#include "cssint.h"
#include "kqtfrm.h"

#include <cstdarg>
#include <cstdio>

// The catalog services anchor (null while catalog services is not started).
inline CSS_DescBlk* CssDrvAnchor()
{
    void* a = nullptr;
    envgfloc()->EnvGetCompDB(0, KQT_COMP_CSS, &a);
    return static_cast<CSS_DescBlk*>(a);
}

// The entry trace ("STDE") when entry tracing is on.
inline void CssDrvEntryV(const s_Env_Frame* f, const KqtSite& s, int32_t line, const char* fmt, va_list ap)
{
    if (KqtTrcEntryOn(f))
        KqtTrcV(f, s, "STDE", line, fmt, ap);
}

// Not found: 7071 in ExtCode and the text in WorkBuff and Token1.
inline void CssDrvNotFoundV(ENV_ThrdDesc* td, const char* fmt, va_list ap)
{
    std::vsnprintf(td->WorkBuff, sizeof td->WorkBuff, fmt, ap);
    td->Edata.ExtCode = CSSERR_CACHENOTFND;
    KqtSetToken(td->Edata.Token1, td->WorkBuff);
}

// A failure the member found: the earlier code and Token1 move down a
// level, `code` and the text take their place.
inline void CssDrvPushV(ENV_ThrdDesc* td, int16_t code, const char* fmt, va_list ap)
{
    std::vsnprintf(td->WorkBuff, sizeof td->WorkBuff, fmt, ap);
    KqtErrPush(&td->Edata, 1, code, td->WorkBuff);
}

// The failure tail of a member: "MyRet=%hd" when `myRet` and exit tracing
// are on, then `cleanUp` (which must not fail the member again), the codes,
// "Error Exit" when `errorRecord`, and ErrSysErr with `title` for -1.
template <class CleanUp>
int16_t CssDrvFailTail(CssFrame& fr, const KqtSite& s, const char* title, int16_t rc, int32_t line, bool myRet,
                       bool errorRecord, CleanUp cleanUp)
{
    ENV_ThrdDesc* td = fr.Td();
    if (myRet && KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, s, "STDX", line, "MyRet=%hd", rc);
    cleanUp();
    td->Edata.ErrCompId = KQT_COMP_CSS;
    td->Edata.RetCode = rc;
    if (errorRecord)
        KqtTrcErr(&fr.f, s, "EXCP", line, "Error Exit");
    if (rc == KQT_FAILED && !(td->Flags & KQT_TDF_ERRACTIVE))
        errgfloc()->ErrSysErr(title, td->Edata.Token1);
    return fr.Result(rc);
}
