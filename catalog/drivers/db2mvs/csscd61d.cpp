// csscd61d - binding of the DB2 for MVS catalog driver: QHdynamn fills the
// driver vector of the library's release from its traits row (73 members in
// 6.1, 7 null) and clears all 80 when unbound. Members this build does not
// serve yet answer 7005 naming themselves, so catalog services reports them
// instead of guessing. No trace is written in either case.
#include "cssd2int.h"
#include "cssobj.h"
#include "cssrel.h"

#include <cstdarg>
#include <cstdio>

#define MVS_SUFFIX(i, m, s) s,
const char* const MvsSuffix[CSS_DRV_MEMBERS] = {DB2_MEMBERS(MVS_SUFFIX)};
#undef MVS_SUFFIX

// The module of each member: csscd61 + the letter (t tables, i indexes, p
// primary keys, r relationships, c columns, u distinct types, s creators, k
// checks, rules and defaults, m storage, n name space, x DBMS services, g
// triggers and routines, q sequences, a aliases and synonyms).
const char MvsModule[CSS_DRV_MEMBERS + 1] = "ttiprrccutprsk  mmmimnx  gggaat u  "
                                             "tcipkgrqgggaaukkmmmmmm"
                                             "tciipkgrqgggaaukkmmmmmm";

// The failure titles ErrSysErr reports a -1 under (members that cannot fail
// with -1 have none).
const char* const MvsTitle[CSS_DRV_MEMBERS] = {
    "BaseTable Failure", "ExtTable Failure", "Index Failure", "PKDEF Failure", "RelLink Failure",
    "Constraint Failure", "BaseCols Failure", "ExtCols Failure", "Datatype Failure", "TblList Failure",
    "PkdList Failure", "RelList Failure", "CidList Failure", "Checks Failure", nullptr, nullptr, "Tablespace Failure",
    "SpcList Failure", "SpcList Failure", "IdxList Failure", "Signature Failure", "CheckNameSpace Failure",
    "Exec Service Request Failure", nullptr, nullptr, "Trigger Failure", "Get Function Failure",
    "Get FuncList Failure", "Alias Failure", "AliasList Failure", "ViewText Failure", nullptr,
    "Get DataTypeList Failure", nullptr, nullptr,
    // internalise and data definition members
    nullptr, nullptr, "Update Fields Failure", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, "Update Fields Failure", nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, "Update Fields Failure", "Update Fields Failure", "Update Fields Failure", nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr};

// The member forms of 6.1: rule and default data, sequences, error messages,
// rule and default lists are null; 30 internalise and data definition
// members are trace-only; the table, column, distinct type, index,
// primary key, relationship, check, storage, name space, alias, trigger and
// routine members, the table, creator and routine lists, the signature and
// the dependency service are built.
#define MVS_FORMS_0610 "OOOOOOOOOOOOOONNOOOOOOONNOOOOOONONN" \
                       "OOOTTTTTTTTTTOTTOTTTTT" \
                       "OOOOOTTOTOOTOTOTTTTTTTT"

// 6.1's sections are its own.
constexpr uint8_t kSections0610[MVS_SECTIONS] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
    44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65,
    66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87};

const MvsRelease MvsReleases[] = {
    {DBMSDLLVER_DB2MVS_0610, "6.1", "CSSDB2V0610", "csscd61",
     {"DSN06010", "VYM     ", "RX0CD229", "mV61rX2a", "19990917"}, MVS_FORMS_0610, kSections0610, false},
};
static_assert(sizeof MVS_FORMS_0610 - 1 == CSS_DRV_MEMBERS);
static_assert(sizeof MvsModule - 1 == CSS_DRV_MEMBERS);

namespace {

const MvsRelease* g_bound = &MvsReleases[0];

// A member this build does not serve yet: 7005 with its own name in Token1.
template <size_t I, class... A>
int16_t Later(A...)
{
    MvsOp op(I);
    ENV_ThrdDesc* td = op.Td();
    td->Edata.ExtCode = CSSERR_INFO_UNAVAIL;
    KqtSetToken(td->Edata.Token1, op.Name);
    return MvsExit(op, CSSERR_INFO_UNAVAIL, __LINE__);
}

template <size_t I, class F>
void Put(F& slot, const MvsRelease& rel, bool bind)
{
    slot = bind && rel.Forms[I] == MVS_LATER ? static_cast<F>(&Later<I>) : nullptr;
}

}  // namespace

const MvsRelease& MvsBound() { return *g_bound; }

void MvsBind(CSS_DBMSFvec* v, const MvsRelease& rel, bool bind)
{
    if (bind)
        g_bound = &rel;
#define MVS_PUT(i, m, s) Put<i>(v->m, rel, bind);
    DB2_MEMBERS(MVS_PUT)
#undef MVS_PUT
    MvsFillTraceOnly(v, bind);
    if (!bind)
        return;
    const auto op = [&](auto& slot, auto fn, size_t member) {
        if (rel.Forms[member] == MVS_OP)
            slot = fn;
    };
    op(v->pCssGetTblRec, &MvsGTbl, MVS_M_GTBL);
    op(v->pCssExpTblRec, &MvsETbl, MVS_M_ETBL);
    op(v->pCssGetVueText, &MvsVTxt, MVS_M_VTXT);
    op(v->pCssIntTBLProc, &MvsIntTBL, MVS_M_INTTBL);
    op(v->pCssGetColRec, &MvsGCol, MVS_M_GCOL);
    op(v->pCssExpColRec, &MvsECol, MVS_M_ECOL);
    op(v->pCssIntCOLProc, &MvsIntCOL, MVS_M_INTCOL);
    op(v->pCssDdlCOLProc, &MvsDdlCOL, MVS_M_DDLCOL);
    op(v->pCssGetUdtData, &MvsGUdt, MVS_M_GUDT);
    op(v->pCssGetUdtList, &MvsULst, MVS_M_ULST);
    op(v->pCssIntUDTProc, &MvsIntUDT, MVS_M_INTUDT);
    op(v->pCssDdlUDTProc, &MvsDdlUDT, MVS_M_DDLUDT);
    op(v->pCssDdlTBLProc, &MvsDdlTBL, MVS_M_DDLTBL);
    op(v->pCssGetIdxRec, &MvsGIdx, MVS_M_GIDX);
    op(v->pCssGetIdxList, &MvsILst, MVS_M_ILST);
    op(v->pCssIntIDXProc, &MvsIntIDX, MVS_M_INTIDX);
    op(v->pCssDdlIDXProc, &MvsDdlIDX, MVS_M_DDLIDX);
    op(v->pCssDdlUNQProc, &MvsDdlUNQ, MVS_M_DDLUNQ);
    op(v->pCssGetPKDRec, &MvsGPKd, MVS_M_GPKD);
    op(v->pCssGetPKDList, &MvsPLst, MVS_M_PLST);
    op(v->pCssDdlPKDProc, &MvsDdlPKD, MVS_M_DDLPKD);
    op(v->pCssGetRelSet, &MvsGRel, MVS_M_GREL);
    op(v->pCssGetConSet, &MvsGCon, MVS_M_GCON);
    op(v->pCssGetRelList, &MvsRLst, MVS_M_RLST);
    op(v->pCssDdlRELProc, &MvsDdlREL, MVS_M_DDLREL);
    op(v->pCssGetChkData, &MvsGChk, MVS_M_GCHK);
    op(v->pCssGetSpcData, &MvsGSpc, MVS_M_GSPC);
    op(v->pCssGetSpcList, &MvsSLst, MVS_M_SLST);
    op(v->pCssGetDbnList, &MvsDLst, MVS_M_DLST);
    op(v->pCssIntTSPProc, &MvsIntTSP, MVS_M_INTTSP);
    op(v->pCssExeDbmsSrv, &MvsESrv, MVS_M_ESRV);
    op(v->pCssChkNameSpc, &MvsCNSp, MVS_M_CNSP);
    op(v->pCssGetSynData, &MvsGSyn, MVS_M_GSYN);
    op(v->pCssGetSynList, &MvsYLst, MVS_M_YLST);
    op(v->pCssDdlALSProc, &MvsDdlALS, MVS_M_DDLALS);
    op(v->pCssGetTrgData, &MvsGTri, MVS_M_GTRI);
    op(v->pCssGetPrcData, &MvsGPrc, MVS_M_GPRC);
    op(v->pCssGetPrcList, &MvsFLst, MVS_M_FLST);
    op(v->pCssDdlPRCProc, &MvsDdlPRC, MVS_M_DDLPRC);
    op(v->pCssDdlFUNProc, &MvsDdlFUN, MVS_M_DDLFUN);
    if (rel.Forms[MVS_M_TLST] == MVS_OP)
        v->pCssGetTblList = &MvsTLst;
    if (rel.Forms[MVS_M_CLST] == MVS_OP)
        v->pCssGetCidList = &MvsCLst;
    if (rel.Forms[MVS_M_GSIG] == MVS_OP)
        v->pCssGetDbmSign = &MvsGSig;
}

void QHdynamn(int16_t mode)
{
    CssFrame fr;
    const MvsRelease& own = MvsReleases[0];
    CSS_DescBlk* anchor = CssDrvAnchor();
    CSS_DBMSFvec* v = anchor ? anchor->pDBMSVec[own.DllVer] : nullptr;
    if (v)
        MvsBind(v, own, mode == 1);
}

// ---- the member frame ----------------------------------------------------------------
MvsOp::MvsOp(size_t member) : Site{KQT_COMP_CSS, Module, Name}, Title(MvsTitle[member] ? MvsTitle[member] : "")
{
    const MvsRelease& rel = MvsBound();
    std::snprintf(Name, sizeof Name, "%s%s", rel.Prefix, MvsSuffix[member]);
    std::snprintf(Module, sizeof Module, "%s%c", rel.ModPrefix, MvsModule[member]);
}

void MvsEntry(MvsOp& op, int32_t line, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    CssDrvEntryV(&op.Fr.f, op.Site, line, fmt, ap);
    va_end(ap);
}

int16_t MvsExit(MvsOp& op, int16_t rc, int32_t line, bool excpAlways)
{
    if (!rc)
        return op.Fr.Success(op.Site, line);
    return CssDrvFailTail(op.Fr, op.Site, op.Title, rc, line, true, excpAlways || rc != CSSERR_CACHENOTFND, [] {});
}

int16_t MvsRefuse(MvsOp& op, int32_t line, const char* cid, const char* name, const char* why)
{
    if (KqtTrcLevelOn(&op.Fr.f, 16))
        KqtTrc(&op.Fr.f, op.Site, "SL16", line, "Refused %.64s.%.64s: %s", cid, name, why);
    ENV_ThrdDesc* td = op.Td();
    std::snprintf(td->WorkBuff, sizeof td->WorkBuff, "Cid=%s,Tbl=%s", cid, name);
    td->Edata.ExtCode = CSSERR_CACHENOTFND;
    KqtSetToken(td->Edata.Token1, td->WorkBuff);
    return MvsExit(op, CSSERR_CACHENOTFND, line);
}

// ---- the trace-only members ----------------------------------------------------------
namespace {

const char* Str(const char* s) { return s ? s : ""; }
const char* CidOf(const s_CSS_IntCID* cid) { return cid && cid->pCIDName ? cid->pCIDName : ""; }

// Entry trace of `text`, exit trace, 0.
template <size_t I>
int16_t TraceOnly(const char* fmt, const char* a, const char* b = "", const char* c = "")
{
    MvsOp op(I);
    if (fmt)
        MvsEntry(op, __LINE__, fmt, a, b, c);
    return MvsExit(op, 0, __LINE__);
}

// Records that name their cached creator and their name: "%s.%s".
template <size_t I, class T, class D>
int16_t Named(T* r, D*, int16_t)
{
    return TraceOnly<I>("%s.%s%s", r ? CidOf(r->pCid) : "", r ? Str(r->pName) : "");
}

// The storage members without records of their own: "%s" of the object's
// name, which the caller's untyped record does not give; DdlTSP traces no entry.
template <size_t I>
int16_t Storage(void*, void*, int16_t)
{
    return TraceOnly<I>(I == 74 ? nullptr : "%s%s%s", "");
}

int16_t IntPKD(s_CSSIntPK* r, void*, int16_t) { return TraceOnly<38>("%s.%s%s", r ? Str(r->pCidName) : "", r ? Str(r->pName) : ""); }
template <size_t I, class D>
int16_t Check(s_CSSInt_Chk* r, D*, int16_t)
{
    const char* tbl = r && r->pTbl ? Str(r->pTbl->pTblName) : "";
    return TraceOnly<I>("%s.%s.%s", tbl, r ? Str(r->pCidName) : "", r ? Str(r->pName) : "");
}
template <size_t I, class D>
int16_t Trigger(s_CSS_IntTri* r, D*, int16_t)
{
    const char* cid = r && r->pTbl ? CidOf(r->pTbl->pCID) : "";
    return TraceOnly<I>("%s.%s%s", cid, r ? Str(r->pName) : "");
}
int16_t IntREL(s_CSS_Rel_Link* r, CSS_Cid_RelEnt*, int16_t)
{
    return TraceOnly<41>("%s.%s%s", r ? Str(r->pRelOwner) : "", r ? Str(r->pDepTblName) : "");
}

template <class F, class G>
void Put(F& slot, G fn, bool bind)
{
    slot = bind ? fn : nullptr;
}

}  // namespace

void MvsFillTraceOnly(CSS_DBMSFvec* v, bool b)
{
    const char* f = MvsBound().Forms;
    const auto put = [&](auto& slot, auto fn, size_t i) {
        if (f[i] == MVS_TRACE || !b)
            Put(slot, fn, b);
    };
    put(v->pCssIntPKDProc, IntPKD, 38);
    put(v->pCssIntCHKProc, Check<39, CSS_CheckSet>, 39);
    put(v->pCssIntTRIProc, Trigger<40, s_CSS_TrigSet>, 40);
    put(v->pCssIntRELProc, IntREL, 41);
    put(v->pCssIntSEQProc, Named<42, s_CSSIntSeq, CSS_SeqRec>, 42);
    put(v->pCssIntPRCProc, Named<43, s_CSSIntPrc, s_CSS_ProcRec>, 43);
    put(v->pCssIntFUNProc, Named<44, s_CSSIntFun, s_CSS_ProcRec>, 44);
    put(v->pCssIntPKGProc, Named<45, s_CSSIntPkg, s_CSS_ProcRec>, 45);
    put(v->pCssIntALSProc, Named<46, s_CSSIntAls, s_CSS_SynRec>, 46);
    put(v->pCssIntSYNProc, Named<47, s_CSSIntSyn, s_CSS_SynRec>, 47);
    put(v->pCssIntRULProc, Named<49, s_CSSIntRul, s_CSS_RuleRec>, 49);
    put(v->pCssIntDFTProc, Named<50, s_CSSIntDft, s_CSS_DfltRec>, 50);
    put(v->pCssIntCLSProc, Storage<52>, 52);
    put(v->pCssIntBUFProc, Storage<53>, 53);
    put(v->pCssIntSTGProc, Storage<54>, 54);
    put(v->pCssIntNODProc, Storage<55>, 55);
    put(v->pCssIntROLProc, Storage<56>, 56);
    put(v->pCssDdlCHKProc, Check<62, s_CSSDDL_Check>, 62);
    put(v->pCssDdlTRIProc, Trigger<63, s_CSSDDL_Trigger>, 63);
    put(v->pCssDdlSEQProc, Named<65, s_CSSIntSeq, s_CSSDDL_Sequence>, 65);
    put(v->pCssDdlPKGProc, Named<68, s_CSSIntPkg, s_CSSDDL_Package>, 68);
    put(v->pCssDdlSYNProc, Named<70, s_CSSIntSyn, s_CSSDDL_Synonym>, 70);
    put(v->pCssDdlRULProc, Named<72, s_CSSIntRul, s_CSSDDL_Rule>, 72);
    put(v->pCssDdlDFTProc, Named<73, s_CSSIntDft, s_CSSDDL_Default>, 73);
    put(v->pCssDdlTSPProc, Storage<74>, 74);
    put(v->pCssDdlCLSProc, Storage<75>, 75);
    put(v->pCssDdlBUFProc, Storage<76>, 76);
    put(v->pCssDdlSTGProc, Storage<77>, 77);
    put(v->pCssDdlNODProc, Storage<78>, 78);
    put(v->pCssDdlROLProc, Storage<79>, 79);
}
