// csscd61e - the embedded SQL function of the DB2 for MVS driver
// (CSSDB2V0610ESql and its releases'): the host variables of one call, the
// statement table of the package and the requests built so far, run in the
// frame both DB2 families share (cssdb2fr: package set to the alias's
// collection and back to "NULLID  ", the statement protocol, translation,
// the DB2 error report, not found and storage).
//
// DB2 for MVS statements have no indicators: a null in a row is the
// runtime's error. Fetched strings are ended within their field and cut by
// their rule (TIb: 8-character names only when they hold exactly 8).
#include "cssd2int.h"
#include "cssobj.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// ---- host variables -----------------------------------------------------------
struct Host {
    char pkgname[8];   // no terminator
    char cname[9];
    char tname[19];
    char tbcreator[9];
    char tbname[19];
    char tlabel[31];
    char t1, t2, t3, type;
    int32_t card;
};

enum Hv : uint8_t { HV_END, HV_PKGNAME, HV_CNAME, HV_TNAME, HV_T1, HV_T2, HV_T3, HV_TBCREATOR, HV_TBNAME, HV_CARD,
                    HV_TYPE, HV_TLABEL };

#define HVO(m) offsetof(Host, m)
const Db2HvDef kHv[] = {
    {0, 0, 0, 0, ""},
    {SQLRT_CSTR, 8, HVO(pkgname), 0, "pkgname"},
    {SQLRT_CSTR, 9, HVO(cname), 0, "cname"},
    {SQLRT_CSTR, 19, HVO(tname), 0, "tname"},
    {SQLRT_CHAR, 1, HVO(t1), 0, "t1"},
    {SQLRT_CHAR, 1, HVO(t2), 0, "t2"},
    {SQLRT_CHAR, 1, HVO(t3), 0, "t3"},
    {SQLRT_CSTR, 9, HVO(tbcreator), 0, "tbcreator"},
    {SQLRT_CSTR, 19, HVO(tbname), 0, "tbname"},
    {SQLRT_INTEGER, 4, HVO(card), 0, "card"},
    {SQLRT_CHAR, 1, HVO(type), 0, "type"},
    {SQLRT_CSTR, 31, HVO(tlabel), 0, "tlabel"},
};
#undef HVO

// ---- the statement table of 6.1 -------------------------------------------------
// Statement ids number the host-variable lists of the package in section
// order: the opening statement's input list is 1, the closing one's 173.
enum StmtId : uint8_t {
    ST_PKG_OPEN,
    ST_TLST19, ST_TLST19_F, ST_TLST19_C, ST_TLST20, ST_TLST20_F, ST_TLST20_C,
    ST_TLST21, ST_TLST21_F, ST_TLST21_C, ST_TLST22, ST_TLST22_F, ST_TLST22_C,
    ST_SYN23, ST_SYN23_F, ST_SYN23_C, ST_SYN24, ST_SYN24_F, ST_SYN24_C,
    ST_SYN25, ST_SYN25_F, ST_SYN25_C, ST_SYN26, ST_SYN26_F, ST_SYN26_C,
    ST_CLST39, ST_CLST39_F, ST_CLST39_C, ST_CLST40, ST_CLST40_F, ST_CLST40_C,
    ST_GSIG,
    ST_PKG_CLOSE,
    ST_COUNT
};

// A cursor's OPEN (input list `id`), FETCH (output list `id` + 1) and CLOSE.
#define MVS_TLST(sec, id)                                                                     \
    {sec, SQLRT_OPEN, id, {HV_CNAME, HV_TNAME, HV_T1, HV_T2, HV_T3}, {}},                     \
    {sec, SQLRT_FETCH, id + 1, {}, {HV_TBCREATOR, HV_TBNAME, HV_CARD, HV_TYPE}},              \
    {sec, SQLRT_CLOSE, 0, {}, {}}
#define MVS_SYN(sec, id)                                                                      \
    {sec, SQLRT_OPEN, id, {HV_CNAME, HV_TNAME}, {}},                                          \
    {sec, SQLRT_FETCH, id + 1, {}, {HV_TBCREATOR, HV_TBNAME}},                                \
    {sec, SQLRT_CLOSE, 0, {}, {}}
#define MVS_CLST(sec, id)                                                                     \
    {sec, SQLRT_OPEN, id, {HV_CNAME}, {}},                                                    \
    {sec, SQLRT_FETCH, id + 1, {}, {HV_TBCREATOR}},                                           \
    {sec, SQLRT_CLOSE, 0, {}, {}}

const Db2Stmt kStmts0610[ST_COUNT] = {
    {0, SQLRT_SET_PACKAGE, 1, {HV_PKGNAME}, {}},
    MVS_TLST(19, 38), MVS_TLST(20, 40), MVS_TLST(21, 42), MVS_TLST(22, 44),
    MVS_SYN(23, 46), MVS_SYN(24, 48), MVS_SYN(25, 50), MVS_SYN(26, 52),
    MVS_CLST(39, 78), MVS_CLST(40, 80),
    {52, SQLRT_SELECT_INTO, 101, {HV_CNAME}, {HV_TLABEL}},
    {0, SQLRT_SET_PACKAGE, 173, {HV_PKGNAME}, {}},
};
#undef MVS_TLST
#undef MVS_SYN
#undef MVS_CLST

// ---- one call ----------------------------------------------------------------------
// The family's traits for the bound release: its function name, module,
// program id, the 4.1 sqlasetd rule; its sections through the release's map.
struct Traits {
    char Func[40];
    char Module[12];
    Db2Stmt Stmts[ST_COUNT];
    Db2Family Fam;
    explicit Traits(const MvsRelease& rel)
        : Fam{{KQT_COMP_CSS, Module, Func}, "Success", "GetEle Cid=%s,Tbl=%s", '2',
              {rel.ProgramId[0], rel.ProgramId[1], rel.ProgramId[2], rel.ProgramId[3], rel.ProgramId[4]},
              kHv, Stmts, HV_PKGNAME, HV_CNAME, HV_TNAME, ST_PKG_OPEN, ST_PKG_CLOSE, rel.SetdOnlyOnZero, true}
    {
        std::snprintf(Func, sizeof Func, "%sESql", rel.Prefix);
        std::snprintf(Module, sizeof Module, "%se", rel.ModPrefix);
        for (size_t i = 0; i < ST_COUNT; ++i) {
            Stmts[i] = kStmts0610[i];
            const uint8_t mapped = rel.Sections[kStmts0610[i].section];
            if (mapped == MVS_NO_SECTION)
                Stmts[i].section = Stmts[i].callType = 0;
            else
                Stmts[i].section = mapped;
        }
    }
};

struct Call : Db2Call {
    std::unique_ptr<Host> H{new Host{}};
    explicit Call(const Db2Family& fam) : Db2Call(fam) { Blk = reinterpret_cast<uint8_t*>(H.get()); }
};

// A fetched name translated (TIb) and cut by its rule.
void TakeIn(const Call& c, char* s, size_t size, Db2Trim rule)
{
    Db2TakeIn(c.In, s, size, rule);
}

}  // namespace

// ---- request 9: the table list ----------------------------------------------------
void MvsMergeSynonym(s_CSSTblList** head, s_CSSTblList*** at, s_CSSTblList* e)
{
    s_CSSTblList** link = *at ? *at : head;
    const auto below = [&](const s_CSSTblList* x) {
        const int cc = std::strcmp(x->TblCreator, e->TblCreator);
        return cc < 0 || (cc == 0 && std::strcmp(x->TblName, e->TblName) <= 0);
    };
    while (*link && below(*link))
        link = &(*link)->pNext;
    e->pNext = *link;
    *link = e;
    *at = link;
}

namespace {

int16_t ListTables(Call& c, CSS_TLCtlRec* l)
{
    Host& h = *c.H;
    const bool exactCid = l->SelMode == 0 || l->SelMode == 2;
    if (!Db2PutListNames(c, l->CidName, l->TblName, exactCid))
        return Db2NotFound(c, __LINE__);
    h.t1 = l->EleType1;
    h.t2 = l->EleType2;
    h.t3 = l->EleType3;
    s_CSSTblList* last = nullptr;
    int32_t tables = 0;
    if (h.t1 == 'T' || h.t2 == 'V' || h.t3 == 'A') {
        const auto keep = [&] {
            TakeIn(c, h.tbname, sizeof h.tbname, DB2_TRIM_NONE);
            TakeIn(c, h.tbcreator, sizeof h.tbcreator, DB2_TRIM_8);
            return true;
        };
        const auto fill = [&](s_CSSTblList* e) {
            std::memcpy(e->TblCreator, h.tbcreator, std::strlen(h.tbcreator) + 1);
            std::memcpy(e->TblName, h.tbname, std::strlen(h.tbname) + 1);
            e->TblType = h.type;
            if (l->SetRowCnt == 1)
                e->TblRowCount = h.card;
        };
        const uint16_t open = static_cast<uint16_t>(ST_TLST19 + 3 * l->SelMode);
        const int16_t rc = Db2ChainRows(c, open, 0, l->hListHeap, &l->pTblList, &last, &tables, keep, fill);
        if (rc != DB2F_GO_ON)
            return rc;
        l->NumRecs = tables;
    }
    if (l->EleType4 == 'S') {
        const bool merge = l->NumRecs != 0;
        s_CSSTblList** at = nullptr;
        int32_t synonyms = 0;
        const uint16_t open = static_cast<uint16_t>(ST_SYN23 + 3 * l->SelMode);
        const int16_t rc = Db2Walk(c, open, 0, [&]() -> int16_t {
            TakeIn(c, h.tbname, sizeof h.tbname, DB2_TRIM_NONE);
            TakeIn(c, h.tbcreator, sizeof h.tbcreator, DB2_TRIM_8);
            auto* e = Db2NewElement<s_CSSTblList>(l->hListHeap);
            if (!e)
                return Db2NoStorage(c, __LINE__, c.Fam->StorageFmt, h.cname, h.tname);
            std::memcpy(e->TblCreator, h.tbcreator, std::strlen(h.tbcreator) + 1);
            std::memcpy(e->TblName, h.tbname, std::strlen(h.tbname) + 1);
            e->TblType = 'S';
            e->TblRowCount = -1;
            if (merge) {
                MvsMergeSynonym(&l->pTblList, &at, e);
            } else {
                (last ? last->pNext : l->pTblList) = e;
                last = e;
            }
            ++synonyms;
            return DB2F_GO_ON;
        });
        if (rc != DB2F_GO_ON)
            return rc;
        l->NumRecs += synonyms;
    }
    return l->NumRecs ? Db2Leave(c, 0, __LINE__) : Db2NotFound(c, __LINE__);
}

// ---- request 12: the creator list ---------------------------------------------------
int16_t ListCreators(Call& c, CSS_CLCtlRec* l)
{
    Host& h = *c.H;
    if (!Db2PutListNames(c, l->CidName, "", l->SelMode == 0))
        return Db2NotFound(c, __LINE__);
    const auto keep = [&] {
        TakeIn(c, h.tbcreator, sizeof h.tbcreator, DB2_TRIM_8);
        return true;
    };
    const uint16_t open = static_cast<uint16_t>(ST_CLST39 + 3 * l->SelMode);
    return Db2ListRows(c, open, 0, l->hListHeap, &l->pCidRecs, &l->NumRecs, keep, [&](s_CSS_CidRec* e) {
        e->pDBA = l->pDBA;
        std::memcpy(e->CName, h.tbcreator, std::strlen(h.tbcreator) + 1);
    });
}

// ---- request 21: the database signature ---------------------------------------------
int16_t Signature(Call& c, s_CSS_DBSigRec* r)
{
    Host& h = *c.H;
    const char* qual = c.Conn && c.Conn->pDBAliasStoredProcQual ? c.Conn->pDBAliasStoredProcQual : "";
    std::snprintf(h.cname, sizeof h.cname, "%-8.8s", qual);
    Db2XlateStr(c.Out, h.cname, sizeof h.cname);
    if (Db2Run(c, ST_GSIG))
        return Db2DbmsError(c, __LINE__);   // 100 included: the alias's collection has its row
    TakeIn(c, h.tlabel, sizeof h.tlabel, DB2_TRIM_30);
    std::memcpy(r->DBSignature, h.tlabel, std::strlen(h.tlabel) + 1);
    return Db2Leave(c, 0, __LINE__);
}

}  // namespace

int16_t MvsESql(void* hCtlgConn, uint8_t* pBRec, int16_t typeCall)
{
    const Traits traits(MvsBound());
    Call c(traits.Fam);
    if (int16_t rc = 0; !Db2Begin(c, hCtlgConn, typeCall, &rc))
        return rc;
    switch (typeCall) {
    case MVS_RQ_TLST: return ListTables(c, reinterpret_cast<CSS_TLCtlRec*>(pBRec));
    case MVS_RQ_CLST: return ListCreators(c, reinterpret_cast<CSS_CLCtlRec*>(pBRec));
    case MVS_RQ_GSIG: return Signature(c, reinterpret_cast<s_CSS_DBSigRec*>(pBRec));
    default:
        if (typeCall < 0 || typeCall > 36 || (typeCall >= 32 && typeCall <= 35))
            return Db2Leave(c, 0, __LINE__);
        // A request of a later build: 7005 naming the function and request.
        ENV_ThrdDesc* td = c.Td();
        std::snprintf(td->WorkBuff, sizeof td->WorkBuff, "%s Type=%hd", traits.Func, typeCall);
        td->Edata.ExtCode = CSSERR_INFO_UNAVAIL;
        KqtSetToken(td->Edata.Token1, td->WorkBuff);
        return Db2Leave(c, CSSERR_INFO_UNAVAIL, __LINE__);
    }
}
