// kqtfrm - frame, trace and error-area helpers shared by every component.
#include "kqtfrm.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

static void SetTextV(ENV_ThrdDesc* td, const char* fmt, va_list ap)
{
    s_TrcThrdBlk* t = td->pTrcTb;
    if (!t)
        return;
    int n = std::vsnprintf(t->Text, sizeof t->Text, fmt, ap);
    if (n < 0)
        n = 0;
    t->Len = static_cast<int16_t>(n > KQT_TRCTXT_MAX ? KQT_TRCTXT_MAX : n);
}

void KqtTrcSetText(ENV_ThrdDesc* td, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    SetTextV(td, fmt, ap);
    va_end(ap);
}

typedef int16_t (*TrcWriter)(int16_t, int16_t, const char*, const char*, const char*, int32_t);

static void TrcV(TrcWriter write, const s_Env_Frame* f, const KqtSite& s, const char* kind, int32_t line,
                 const char* fmt, va_list ap)
{
    if (!f->FcA_ThrdBlk)
        return;
    SetTextV(f->FcA_ThrdBlk, fmt, ap);
    write(s.Comp, 0, kind, s.Module, s.Func, line);
}

void KqtTrc(const s_Env_Frame* f, const KqtSite& s, const char* kind, int32_t line, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    TrcV(trcgfloc()->TrcPutTxt, f, s, kind, line, fmt, ap);
    va_end(ap);
}

void KqtTrcV(const s_Env_Frame* f, const KqtSite& s, const char* kind, int32_t line, const char* fmt, va_list ap)
{
    TrcV(trcgfloc()->TrcPutTxt, f, s, kind, line, fmt, ap);
}

void KqtTrcErr(const s_Env_Frame* f, const KqtSite& s, const char* kind, int32_t line, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    TrcV(trcgfloc()->TrcPutThdErr, f, s, kind, line, fmt, ap);
    va_end(ap);
}

void KqtLevelKind(int n, char out[5])
{
    std::snprintf(out, 5, "SL%02u", static_cast<unsigned>(n) % 100u);
}

// Stores the tag, line and code of a failure in the thread descriptor and
// the component and code in the error area.
static ENV_ThrdDesc* Tag(s_Env_Frame* f, const KqtSite& s, int16_t rc, const char* tag, int32_t line)
{
    f->FcA_RetData.RetCode = rc;
    ENV_ThrdDesc* td = f->FcA_ThrdBlk;
    if (!td)
        return nullptr;
    td->ErrRC = rc;
    td->pErrMsg = tag;
    td->ErrLine = line;
    td->Edata.ErrCompId = s.Comp;
    td->Edata.RetCode = rc;
    return td;
}

int16_t KqtBubble(s_Env_Frame* f, const KqtSite& s, int16_t rc, const char* tag, int32_t line)
{
    ENV_ThrdDesc* td = Tag(f, s, rc, tag, line);
    f->FcA_Try = 0;
    if (!td)
        return rc;
    bool severe = rc == KQT_FAILED || rc == KQT_DBMS_ERROR;
    if (!severe && !KqtTrcExitOn(f))
        return rc;
    std::snprintf(td->WorkBuff, sizeof td->WorkBuff, "Bubble RC from %s at Line=%ld", tag ? tag : "",
                  static_cast<long>(line));
    if (severe)
        KqtTrc(f, s, "EXCP", line, "%s", td->WorkBuff);
    else
        KqtTrcErr(f, s, "STDX", line, "%s", td->WorkBuff);
    return rc;
}

int16_t KqtReturnError(s_Env_Frame* f, const KqtSite& s, int16_t rc, const char* symName, int32_t line,
                       const char* parm)
{
    ENV_ThrdDesc* td = Tag(f, s, rc, symName, line);
    if (!td)
        return rc;
    if (parm) {
        td->Edata.ExtCode = rc;
        KqtSetToken(td->Edata.Token1, parm);
    }
    std::snprintf(td->WorkBuff, sizeof td->WorkBuff, "Return Error at line=%ld", static_cast<long>(line));
    KqtTrcErr(f, s, "EXCP", line, "%s", td->WorkBuff);
    return rc;
}

int16_t KqtWarning(s_Env_Frame* f, const KqtSite& s, int16_t rc, const char* symName, int32_t line)
{
    ENV_ThrdDesc* td = Tag(f, s, rc, symName, line);
    if (td && KqtTrcExitOn(f))
        KqtTrc(f, s, "STDX", line, "rc=%d, %s, Line=%ld", rc, symName, static_cast<long>(line));
    return rc;
}

int16_t KqtUnexpected(s_Env_Frame* f, const KqtSite& s, int16_t rc, const char* service, int32_t line)
{
    ENV_ThrdDesc* td = Tag(f, s, rc, service, line);
    if (td) {
        std::snprintf(td->WorkBuff, sizeof td->WorkBuff, "Unexpected RC Func=%s at Line=%ld",
                      service ? service : "", static_cast<long>(line));
        if (rc == KQT_FAILED)
            KqtTrcErr(f, s, "EXCP", line, "%s", td->WorkBuff);
        else
            errgfloc()->ErrSysErr(td->WorkBuff, "");
        td->Edata.RetCode = KQT_FAILED;
    }
    f->FcA_RetData.RetCode = KQT_FAILED;
    return KQT_FAILED;
}

int16_t KqtSuccess(s_Env_Frame* f, const KqtSite& s, int32_t line)
{
    f->FcA_RetData.RetCode = 0;
    ENV_ThrdDesc* td = f->FcA_ThrdBlk;
    if (!td)
        return 0;
    td->ErrLine = line;
    td->Edata.RetCode = 0;
    if (KqtTrcExitOn(f))
        KqtTrc(f, s, "STDX", line, "rc=KQT_SUCCESS, Line=%ld", static_cast<long>(line));
    return 0;
}

void KqtGuardLink(s_Env_Frame* f, ERR_XcptRec* rec, const char* func)
{
    rec->pErrPrev = f->FcA_ErrHBlk;
    rec->pFuncName = func;
    f->FcA_ErrHBlk = rec;
    f->FcA_Try = 1;
}

void KqtGuardUnlink(s_Env_Frame* f, ERR_XcptRec* rec)
{
    f->FcA_ErrHBlk = rec->pErrPrev;
    f->FcA_Try = f->FcA_ErrHBlk != nullptr;
}

int16_t KqtGuardException(s_Env_Frame* f, const KqtSite& s, ERR_XcptRec* rec, int32_t line)
{
    rec->Line = line;
    errgfloc()->ErrRetryMgr(nullptr, rec);
    KqtGuardUnlink(f, rec);
    return KqtBubble(f, s, KQT_FAILED, "Exception", line);
}
