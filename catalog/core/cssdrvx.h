// cssdrvx.h - what every catalog driver does the same way at its members'
// edges: binding (the vector's members, the column-vector block),
// finding catalog services' anchor, the entry trace, the texts of a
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

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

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

// Whether an index list row of kind `kind` is wanted by InclType `incl`:
// bit 1 primary key indexes ('P'), bit 2 unique ones ('U'), bit 4 the
// others ('D'); rows of another mark pass.
inline bool CssDrvIndexWanted(char kind, int16_t incl)
{
    switch (kind) {
    case 'P': return incl & 1;
    case 'U': return incl & 2;
    case 'D': return incl & 4;
    default: return true;
    }
}

// ---- the call's context -------------------------------------------------------
// A name built once while the library is loaded (a function or module name
// of the release): the same text gives the same pointer, valid until unload.
// Static, so that its set is the library's own and no process-wide unique
// symbol keeps the library from being unloaded.
static inline const char* CssDrvIntern(const std::string& s)
{
    static std::mutex mu;
    static std::set<std::string> names;   // a set's elements stay where they are
    std::lock_guard<std::mutex> lk(mu);
    return names.insert(s).first->c_str();
}

// The procedure owner spliced into a statement: 1 to 30 of [A-Za-z0-9_$#],
// so that it can neither leave its quotes nor the statement's room.
inline bool CssDrvSafeOwner(const char* owner)
{
    size_t n = owner ? std::strlen(owner) : 0;
    if (n < 1 || n > 30)
        return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char ch = static_cast<unsigned char>(owner[i]);
        if (!std::isalnum(ch) && ch != '_' && ch != '$' && ch != '#')
            return false;
    }
    return true;
}

// The column-vector block catalog services holds for release `ver`: null
// while catalog services is not started or the release is not bound.
inline void* CssDrvBlockOf(uint8_t ver)
{
    CSS_DescBlk* a = CssDrvAnchor();
    CSS_DBMSFvec* v = a ? a->pDBMSVec[ver] : nullptr;
    return v ? v->pDBMSImpColVec : nullptr;
}

// ---- binding: the members of the driver vector and the column-vector block -----
// A member when binding, else null.
template <class F, class G>
void CssDrvSet(F& slot, G fn, bool bind)
{
    slot = bind ? fn : nullptr;
}

// A zeroed column-vector block area (header `name`, CBId 4) of `size` bytes
// from the environment's variable storage `pool`: null when refused.
inline FRM_FootPrint* CssDrvNewBlockArea(const char* name, uint32_t size, int16_t pool)
{
    void* region = nullptr;
    if (envgfloc()->EnvGetVStg(&region, size, pool, 0) != 0 || !region)
        return nullptr;
    std::memset(region, 0, size);
    auto* h = static_cast<FRM_FootPrint*>(region);
    CssSetHeader(h, size, name, KQT_CBID_COLVEC);
    return h;
}
// The block with one list per entry built from its rows into its slot of
// the pointers: the entry's `List`, or its position when entries have none.
template <class Block, class Entry>
Block* CssDrvNewBlock(const char* name, uint32_t size, int16_t pool, const Entry* e, int n)
{
    auto* blk = reinterpret_cast<Block*>(CssDrvNewBlockArea(name, size, pool));
    char* area = blk ? reinterpret_cast<char*>(blk + 1) : nullptr;
    for (int i = 0; blk && i < n; ++i) {
        auto* list = reinterpret_cast<RDB_ColList*>(area);
        rdbgfloc()->RDBImportStaticColDef(e[i].Count, e[i].Rows, list, nullptr);
        if constexpr (requires { e[i].List; })
            blk->p[e[i].List] = list;
        else
            blk->p[i] = list;
        area += (RdbColListSize(e[i].Count) + 7) & ~size_t{7};
    }
    return blk;
}
// QHdynamn's steps for the driver of DBMSDLLVer `ver`: binding (mode 1)
// writes the members (`fill`) and builds the block (`build`; when it is
// refused the members are nulled again, so that catalog services refuses
// the driver and a later mapping binds it whole); unbinding (2) nulls them
// and gives the block back to `pool`. `*held` keeps the bound block, which
// catalog services may have dropped from its vector before the environment
// unbinds the driver.
inline void CssDrvBind(int16_t mode, uint8_t ver, void (*fill)(CSS_DBMSFvec*, bool), FRM_FootPrint* (*build)(),
                       FRM_FootPrint** held, int16_t pool)
{
    if (mode != 1 && mode != 2)
        return;
    CSS_DescBlk* anchor = CssDrvAnchor();
    CSS_DBMSFvec* v = anchor ? anchor->pDBMSVec[ver] : nullptr;
    if (mode == 1 && !v)
        return;
    if (v)
        fill(v, mode == 1);
    if (*held)
        envgfloc()->EnvFreeVStg(*held, (*held)->CBLength, pool);
    *held = mode == 1 ? build() : nullptr;
    if (mode == 1 && !*held)
        fill(v, false);
    if (v)
        v->pDBMSImpColVec = *held;
}

// ---- members that only trace -------------------------------------------------
// The internalise and data definition members a driver has nothing to do
// for, over its trace of one member: `Trace` builds its call record for the
// family letter and the member's suffix, traces the entry "%s.%s" (creator
// and name) and the success exit, and answers 0. A driver binds those it
// has (CssDrvSet); records that name their creator and name give them.
template <int16_t (*Trace)(char family, const char* suffix, const char* cid, const char* name)>
struct CssDrvTraceOnly {
    template <class T>
    static int16_t Named(char family, const char* suffix, const T* r)
    {
        const char* cid = r && r->pCid && r->pCid->pCIDName ? r->pCid->pCIDName : "";
        return Trace(family, suffix, cid, r && r->pName ? r->pName : "");
    }
    // Aliases and synonyms (a), sequences (q), routines (g), rules and
    // defaults (k), user types (u).
    static int16_t IntALS(s_CSSIntAls* r, s_CSS_SynRec*, int16_t) { return Named('a', "IntALS", r); }
    static int16_t DdlALS(s_CSSIntAls* r, s_CSSDDL_Alias*, int16_t) { return Named('a', "DdlALS", r); }
    static int16_t IntSYN(s_CSSIntSyn* r, s_CSS_SynRec*, int16_t) { return Named('a', "IntSYN", r); }
    static int16_t DdlSYN(s_CSSIntSyn* r, s_CSSDDL_Synonym*, int16_t) { return Named('a', "DdlSYN", r); }
    static int16_t IntSEQ(s_CSSIntSeq* r, CSS_SeqRec*, int16_t) { return Named('q', "IntSEQ", r); }
    static int16_t DdlSEQ(s_CSSIntSeq* r, s_CSSDDL_Sequence*, int16_t) { return Named('q', "DdlSEQ", r); }
    static int16_t IntPRC(s_CSSIntPrc* r, s_CSS_ProcRec*, int16_t) { return Named('g', "IntPRC", r); }
    static int16_t DdlPRC(s_CSSIntPrc* r, s_CSSDDL_Procedure*, int16_t) { return Named('g', "DdlPRC", r); }
    static int16_t IntFUN(s_CSSIntFun* r, s_CSS_ProcRec*, int16_t) { return Named('g', "IntFUN", r); }
    static int16_t DdlFUN(s_CSSIntFun* r, s_CSSDDL_Function*, int16_t) { return Named('g', "DdlFUN", r); }
    static int16_t IntPKG(s_CSSIntPkg* r, s_CSS_ProcRec*, int16_t) { return Named('g', "IntPKG", r); }
    static int16_t DdlPKG(s_CSSIntPkg* r, s_CSSDDL_Package*, int16_t) { return Named('g', "DdlPKG", r); }
    static int16_t IntRUL(s_CSSIntRul* r, s_CSS_RuleRec*, int16_t) { return Named('k', "IntRUL", r); }
    static int16_t DdlRUL(s_CSSIntRul* r, s_CSSDDL_Rule*, int16_t) { return Named('k', "DdlRUL", r); }
    static int16_t IntDFT(s_CSSIntDft* r, s_CSS_DfltRec*, int16_t) { return Named('k', "IntDFT", r); }
    static int16_t DdlDFT(s_CSSIntDft* r, s_CSSDDL_Default*, int16_t) { return Named('k', "DdlDFT", r); }
    static int16_t IntUDT(s_CSSIntUdt* r, CSS_UdtRec*, int16_t) { return Named('u', "IntUDT", r); }
    static int16_t DdlUDT(s_CSSIntUdt* r, s_CSSDDL_Datatype*, int16_t) { return Named('u', "DdlUDT", r); }
    // The storage members (m) whose records catalog services does not keep:
    // N indexes IntCLS, DdlCLS, IntNOD, DdlNOD, IntSTG, DdlSTG, IntROL,
    // DdlROL, IntBUF, DdlBUF.
    template <int N>
    static int16_t Storage(void*, void*, int16_t)
    {
        static const char* const names[] = {"IntCLS", "DdlCLS", "IntNOD", "DdlNOD", "IntSTG",
                                            "DdlSTG", "IntROL", "DdlROL", "IntBUF", "DdlBUF"};
        static_assert(N >= 0 && N < 10);
        return Trace('m', names[N], "", "");
    }
};
// The ten storage members of a trace-only table `Nop` (CssDrvTraceOnly)
// bound, or cleared when unbinding.
template <class Nop>
void CssDrvSetStorage(CSS_DBMSFvec* v, bool bind)
{
    CssDrvSet(v->pCssIntCLSProc, Nop::template Storage<0>, bind);
    CssDrvSet(v->pCssDdlCLSProc, Nop::template Storage<1>, bind);
    CssDrvSet(v->pCssIntNODProc, Nop::template Storage<2>, bind);
    CssDrvSet(v->pCssDdlNODProc, Nop::template Storage<3>, bind);
    CssDrvSet(v->pCssIntSTGProc, Nop::template Storage<4>, bind);
    CssDrvSet(v->pCssDdlSTGProc, Nop::template Storage<5>, bind);
    CssDrvSet(v->pCssIntROLProc, Nop::template Storage<6>, bind);
    CssDrvSet(v->pCssDdlROLProc, Nop::template Storage<7>, bind);
    CssDrvSet(v->pCssIntBUFProc, Nop::template Storage<8>, bind);
    CssDrvSet(v->pCssDdlBUFProc, Nop::template Storage<9>, bind);
}
