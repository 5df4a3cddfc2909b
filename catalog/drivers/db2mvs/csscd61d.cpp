// csscd61d - binding of the DB2 for MVS catalog driver: QHdynamn fills the
// driver vector of the library's release from its traits row (73 members in
// 6.1, 7 null) and clears all 80 when unbound. No trace is written in
// either case.
#include "cssd2int.h"
#include "cssobj.h"
#include "cssrel.h"

#include <array>
#include <cstdarg>
#include <initializer_list>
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

// The member forms of 5.1 and 4.1 (71 filled, 9 null): as 6.1's, but the
// distinct type get and list are null; triggers, routines and the routine
// list answer 7005 themselves; IntTSP, IntUDT, DdlPRC, DdlFUN and DdlUDT
// are trace-only.
#define MVS_FORMS_0510 "OOOOOOOONOOOOONNOOOOOOONNUUUOOONNNN" \
                       "OOOTTTTTTTTTTTTTTTTTTT" \
                       "OOOOOTTOTTTTOTTTTTTTTTT"

namespace {

// The release's section of each 6.1 section: section 0 stays 0, the kept
// ones are numbered consecutively from 1 in the order of their 6.1 numbers.
constexpr std::array<uint8_t, MVS_SECTIONS> SectionMap(std::initializer_list<uint8_t> dropped)
{
    std::array<uint8_t, MVS_SECTIONS> map{};
    uint8_t next = 0;
    for (size_t s = 0; s < MVS_SECTIONS; ++s) {
        bool drop = false;
        for (uint8_t d : dropped)
            drop = drop || d == s;
        map[s] = drop ? MVS_NO_SECTION : next++;
    }
    return map;
}

constexpr auto kSections0610 = SectionMap({});
// 5.1 and 4.1 have no trigger counts (4), identity attributes or LOB parts
// (9, 10), table space partitions (45), function, routine, trigger or
// distinct type probes (60 to 63), routines, triggers and distinct types
// (65 to 72) nor their lists (79 to 86).
constexpr auto kSections0510 = SectionMap({4, 9, 10, 45, 60, 61, 62, 63, 65, 66, 67, 68, 69, 70, 71, 72, 79, 80, 81,
                                           82, 83, 84, 85, 86});
static_assert(kSections0510[87] == 63 && kSections0510[64] == 56 && kSections0510[44] == 41);

}  // namespace

const MvsRelease MvsReleases[] = {
    {DBMSDLLVER_DB2MVS_0610, "6.1", "CSSDB2V0610", "csscd61",
     {"DSN06010", "VYM     ", "RX0CD229", "mV61rX2a", "19990917"}, MVS_FORMS_0610, kSections0610.data(), false},
    {DBMSDLLVER_DB2MVS_0510, "5.1", "CSSDB2V0510", "csscd51",
     {"DSN05010", "VYM     ", "RX0CD129", "mV51rX1a", "19970620"}, MVS_FORMS_0510, kSections0510.data(), false},
    {DBMSDLLVER_DB2MVS_0410, "4.1", "CSSDB2V0410", "csscd41",
     {"DSN04010", "VYM     ", "RX0CD090", "mV41rX0a", "19951103"}, MVS_FORMS_0510, kSections0510.data(), true, true},
};
const size_t MvsReleaseCount = sizeof MvsReleases / sizeof MvsReleases[0];
static_assert(sizeof MVS_FORMS_0510 - 1 == CSS_DRV_MEMBERS);
static_assert(sizeof MVS_FORMS_0610 - 1 == CSS_DRV_MEMBERS);
static_assert(sizeof MvsModule - 1 == CSS_DRV_MEMBERS);

const MvsRelease* MvsReleaseOf(uint8_t dllVer)
{
    for (const MvsRelease& r : MvsReleases)
        if (r.DllVer == dllVer)
            return &r;
    return nullptr;
}

const MvsRelease& MvsOwn()
{
    static const MvsRelease& own = *MvsReleaseOf(MVS_OWN_DLLVER);
    return own;
}

namespace {

const MvsRelease* g_bound = &MvsOwn();

}  // namespace

const MvsRelease& MvsBound() { return *g_bound; }

void MvsBind(CSS_DBMSFvec* v, const MvsRelease& rel, bool bind)
{
    if (bind)
        g_bound = &rel;
#define MVS_CLEAR(i, m, s) v->m = nullptr;
    DB2_MEMBERS(MVS_CLEAR)
#undef MVS_CLEAR
    MvsFillTraceOnly(v, bind);
    if (!bind)
        return;
    // A member of a release without such objects is the operation itself,
    // which answers 7005 by its form.
    const auto op = [&](auto& slot, auto fn, size_t member) {
        if (rel.Forms[member] == MVS_OP || rel.Forms[member] == MVS_UNREAD)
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
    const MvsRelease& own = MvsOwn();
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
// IntTSP of a release whose table spaces have no product part: the entry
// trace of the built member.
int16_t IntTSP(void*, CSS_TspRec* r, int16_t)
{
    MvsOp op(MVS_M_INTTSP);
    MvsEntry(op, __LINE__, "%.64s.%.64s", r ? r->Cid : "", r ? r->Name : "");
    return MvsExit(op, 0, __LINE__);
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
    put(v->pCssIntUDTProc, Named<MVS_M_INTUDT, s_CSSIntUdt, CSS_UdtRec>, MVS_M_INTUDT);
    put(v->pCssIntRULProc, Named<49, s_CSSIntRul, s_CSS_RuleRec>, 49);
    put(v->pCssIntDFTProc, Named<50, s_CSSIntDft, s_CSS_DfltRec>, 50);
    put(v->pCssIntTSPProc, IntTSP, MVS_M_INTTSP);
    put(v->pCssIntCLSProc, Storage<52>, 52);
    put(v->pCssIntBUFProc, Storage<53>, 53);
    put(v->pCssIntSTGProc, Storage<54>, 54);
    put(v->pCssIntNODProc, Storage<55>, 55);
    put(v->pCssIntROLProc, Storage<56>, 56);
    put(v->pCssDdlCHKProc, Check<62, s_CSSDDL_Check>, 62);
    put(v->pCssDdlTRIProc, Trigger<63, s_CSSDDL_Trigger>, 63);
    put(v->pCssDdlSEQProc, Named<65, s_CSSIntSeq, s_CSSDDL_Sequence>, 65);
    put(v->pCssDdlPRCProc, Named<MVS_M_DDLPRC, s_CSSIntPrc, s_CSSDDL_Procedure>, MVS_M_DDLPRC);
    put(v->pCssDdlFUNProc, Named<MVS_M_DDLFUN, s_CSSIntFun, s_CSSDDL_Function>, MVS_M_DDLFUN);
    put(v->pCssDdlPKGProc, Named<68, s_CSSIntPkg, s_CSSDDL_Package>, 68);
    put(v->pCssDdlSYNProc, Named<70, s_CSSIntSyn, s_CSSDDL_Synonym>, 70);
    put(v->pCssDdlUDTProc, Named<MVS_M_DDLUDT, s_CSSIntUdt, s_CSSDDL_Datatype>, MVS_M_DDLUDT);
    put(v->pCssDdlRULProc, Named<72, s_CSSIntRul, s_CSSDDL_Rule>, 72);
    put(v->pCssDdlDFTProc, Named<73, s_CSSIntDft, s_CSSDDL_Default>, 73);
    put(v->pCssDdlTSPProc, Storage<74>, 74);
    put(v->pCssDdlCLSProc, Storage<75>, 75);
    put(v->pCssDdlBUFProc, Storage<76>, 76);
    put(v->pCssDdlSTGProc, Storage<77>, 77);
    put(v->pCssDdlNODProc, Storage<78>, 78);
    put(v->pCssDdlROLProc, Storage<79>, 79);
}
