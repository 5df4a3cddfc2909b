// cssc252e - the embedded SQL function of DB2 UDB 5.20 ("CSSDB22V0520ESql")
// and 5.00 ("CSSDB22V0500ESql", module "cssc250e") on the frame 7.20's
// function runs on: their host variable widths, their statement tables
// (bound in the packages "RXC2229 " and "RX0C2129"), their families and the
// dispatch of their requests.
//
// The 5.20 catalog holds creators of 8 characters, blank-padded, and names
// of at most 18: the family binds `cname` as CSTR(9) and `tname` as CSTR(19)
// over 7.20's fields. A request 5.20 runs as 7.20's (same statements but for
// widths and sections) is 7.20's function on the rows below; a group whose
// statements differ has its own function. 5.00 is 5.20 less what its
// catalog does not have: a list of the rows it changes.
#include "cssesql.h"

#include <array>
#include <cstdio>

namespace db2esql {

namespace {

// ---- host variables of 5.20 ------------------------------------------------------
struct HvRow {
    Hv id;
    Db2HvDef def;
};

#define HVO(m) offsetof(Host, m)
constexpr HvRow kHvRows0520[] = {
    // frame and groups 0, 1, 9, 31: tables, views, table lists; the widths
    // every group shares (creator 9, name 19, pieces of text, the CLOB)
    {HV_PKGNAME, {SQLRT_CSTR, 8, HVO(pkgname), 0, "pkgname"}},
    {HV_CNAME, {SQLRT_CSTR, 9, HVO(cname), 0, "cname"}},
    {HV_TNAME, {SQLRT_CSTR, 19, HVO(tname), 0, "tname"}},
    {HV_BNAME, {SQLRT_CSTR, 19, HVO(bname), 0, "bname"}},
    {HV_BSCHEMA, {SQLRT_CSTR, 9, HVO(bschema), 0, "bschema"}},
    {HV_INAME, {SQLRT_CSTR, 19, HVO(iname), 0, "iname"}},
    {HV_TYPENAME, {SQLRT_CSTR, 19, HVO(typename_), 0, "typename"}},
    {HV_COLNAME, {SQLRT_CSTR, 19, HVO(colname), 0, "colname"}},
    {HV_TBNAME, {SQLRT_CSTR, 19, HVO(tbname), 0, "tbname"}},
    {HV_ICNAME, {SQLRT_CSTR, 9, HVO(icname), 0, "icname"}},
    {HV_COLTYPE, {SQLRT_CSTR, 9, HVO(coltype), 0, "coltype"}},
    {HV_DATTYPE, {SQLRT_CSTR, 9, HVO(dattype), 0, "dattype"}},
    {HV_TBCREATOR, {SQLRT_CSTR, 9, HVO(tbcreator), 0, "tbcreator"}},
    {HV_PRMODE, {SQLRT_CSTR, 6, HVO(prmode), 0, "prmode"}},
    {HV_TYPE, {SQLRT_CHAR, 1, HVO(type), 0, "type"}},
    {HV_T1, {SQLRT_CHAR, 1, HVO(t1), 0, "t1"}},
    {HV_T2, {SQLRT_CHAR, 1, HVO(t2), 0, "t2"}},
    {HV_T3, {SQLRT_CHAR, 1, HVO(t3), 0, "t3"}},
    {HV_COLCOUNT, {SQLRT_SMALLINT, 2, HVO(colcount), 0, "colcount"}},
    {HV_CARD, {SQLRT_INTEGER, 4, HVO(card), 0, "card"}},
    {HV_SEQNO, {SQLRT_SMALLINT, 2, HVO(seqno), 0, "seqno"}},
    {HV_TEXTLEN, {SQLRT_INTEGER, 4, HVO(textlen), 0, "textlen"}},
    {HV_CHKTEXT, {SQLRT_CSTR, 3601, HVO(chktext), 0, "chktext"}},
    {HV_COLNAMES, {SQLRT_CSTR, 321, HVO(colnames), 0, "colnames"}},
    {HV_CHKDATA, {SQLRT_CLOB, 32768, HVO(chkdata), 0, "chkdata"}},
    {HV_FID, {SQLRT_SMALLINT, 2, HVO(fid), 0, "fid"}},
    {HV_TID, {SQLRT_SMALLINT, 2, HVO(tid), 0, "tid"}},
    {HV_BNAME_I, {SQLRT_CSTR + 1, 19, HVO(bname), HVO(bname_ind), "bname"}},
    {HV_BSCHEMA_I, {SQLRT_CSTR + 1, 9, HVO(bschema), HVO(bschema_ind), "bschema"}},
    {HV_KEYCOLUMNS_I, {SQLRT_SMALLINT + 1, 2, HVO(keycolumns), HVO(keycolumns_ind), "keycolumns"}},
    {HV_KEYOBID_I, {SQLRT_SMALLINT + 1, 2, HVO(keyobid), HVO(keyobid_ind), "keyobid"}},
    {HV_PMAPID_I, {SQLRT_SMALLINT + 1, 2, HVO(pmapid), HVO(pmapid_ind), "pmapid"}},
    {HV_PCTFREE, {SQLRT_SMALLINT, 2, HVO(pctfree), 0, "pctfree"}},
    {HV_KEYUNIQUE, {SQLRT_SMALLINT, 2, HVO(keyunique), 0, "keyunique"}},
    {HV_BNAME_TS, {SQLRT_CSTR + 1, 19, HVO(bname), HVO(tbspace_ind), "bname"}},
    {HV_INAME_TS, {SQLRT_CSTR + 1, 19, HVO(iname), HVO(itbspace_ind), "iname"}},
    {HV_TYPENAME_TS, {SQLRT_CSTR + 1, 19, HVO(typename_), HVO(ltbspace_ind), "typename"}},
    {HV_CHECKCOUNT, {SQLRT_SMALLINT, 2, HVO(checkcount), 0, "checkcount"}},
    {HV_TRIGI, {SQLRT_INTEGER, 4, HVO(trigcntI), 0, "trigcntI"}},
    {HV_TRIGU, {SQLRT_INTEGER, 4, HVO(trigcntU), 0, "trigcntU"}},
    {HV_TRIGD, {SQLRT_INTEGER, 4, HVO(trigcntD), 0, "trigcntD"}},

    // groups 2, 3: columns
    {HV_CODEPAGE, {SQLRT_SMALLINT, 2, HVO(codepage), 0, "codepage"}},
    {HV_LONGLENGTH, {SQLRT_INTEGER, 4, HVO(longlength), 0, "longlength"}},
    {HV_SCALE, {SQLRT_SMALLINT, 2, HVO(scale), 0, "scale"}},
    {HV_COLNO, {SQLRT_SMALLINT, 2, HVO(colno), 0, "colno"}},
    {HV_KEYSEQ_I, {SQLRT_SMALLINT + 1, 2, HVO(keyseq), HVO(keyseq_ind), "keyseq"}},
    {HV_DEFAULTLEN_I, {SQLRT_INTEGER + 1, 4, HVO(defaultlen), HVO(defaultlen_ind), "defaultlen"}},
    {HV_CHKTEXT_I, {SQLRT_CSTR + 1, 3601, HVO(chktext), HVO(defaultval_ind), "chktext"}},
    {HV_PARTSEQ_I, {SQLRT_SMALLINT + 1, 2, HVO(partseq), HVO(partseq_ind), "partseq"}},
    {HV_DLFEATURES_I, {SQLRT_CSTR + 1, 10, HVO(dlfeatures), HVO(dlfeatures_ind), "dlfeatures"}},

    // groups 4, 6-8, 10-12, 15-18, 20, 21, 29, 30, 36: indexes, keys, relationships, lists, checks

    // groups 22-28: name space, dependencies, triggers, routines

};
#undef HVO

// A table indexed by host variable number from its rows; a number given
// twice must carry the same variable (two owners may both need it).
template <size_t N>
constexpr std::array<Db2HvDef, HV_COUNT> KeyedHv(const HvRow (&rows)[N])
{
    std::array<Db2HvDef, HV_COUNT> t{};
    t[0] = Db2HvDef{0, 0, 0, 0, ""};
    for (const HvRow& r : rows) {
        Db2HvDef& d = t[r.id];
        if (d.type && (d.type != r.def.type || d.len != r.def.len || d.data != r.def.data || d.ind != r.def.ind))
            throw "a host variable given twice with different definitions";
        d = r.def;
    }
    return t;
}

constexpr auto kHv0520 = KeyedHv(kHvRows0520);
// The host block holds 7.20's widths; 5.20's are never wider.
static_assert(kHv0520[HV_CNAME].len == 9 && kHv0520[HV_TNAME].len == 19 && kHv0520[HV_CHKTEXT].len == 3601);
static_assert(sizeof(static_cast<Host*>(nullptr)->chkdata.data) > 32768, "room for the terminator behind a full CLOB");

// ---- statements of 5.20 --------------------------------------------------------------
struct StmtRow {
    StmtId id;
    Db2Stmt row;
};

// Section, call type, list number (the input list's; an output list has the
// next one when both are there), inputs, outputs.
constexpr StmtRow kStmtRows0520[] = {
    // frame and groups 0, 1, 9, 31: tables, views, table lists
    {ST_PKGSET, {0, SQLRT_SET_PACKAGE, 1, {HV_PKGNAME}, {}}},
    {S5_PKGRETN, {0, SQLRT_SET_PACKAGE, 150, {HV_PKGNAME}, {}}},
    {ST_GTBL_OBJ,
     {1, SQLRT_SELECT_INTO, 2, {HV_TNAME, HV_CNAME},
      {HV_TYPE, HV_COLCOUNT, HV_FID, HV_TID, HV_CARD, HV_BNAME_I, HV_BSCHEMA_I, HV_KEYCOLUMNS_I, HV_KEYOBID_I, HV_T1,
       HV_PMAPID_I, HV_T2, HV_T3, HV_PCTFREE, HV_KEYUNIQUE}}},
    {ST_GTBL_PKEY, {2, SQLRT_SELECT_INTO, 4, {HV_CNAME, HV_TNAME}, {HV_INAME}}},
    {ST_ETBL_TBL,
     {3, SQLRT_SELECT_INTO, 6, {HV_TNAME, HV_CNAME},
      {HV_BNAME_TS, HV_INAME_TS, HV_TYPENAME_TS, HV_CHECKCOUNT, HV_T1, HV_T2}}},
    {ST_ETBL_TRG_OPEN, {4, SQLRT_OPEN, 8, {HV_CNAME, HV_TNAME, HV_CNAME, HV_TNAME, HV_CNAME, HV_TNAME}, {}}},
    {ST_ETBL_TRG_FETCH, {4, SQLRT_FETCH, 9, {}, {HV_TRIGI, HV_TRIGU, HV_TRIGD}}},
    {ST_ETBL_TRG_CLOSE, {4, SQLRT_CLOSE, 0, {}, {}}},
    {S5_ETBL_VIEW_OPEN, {5, SQLRT_OPEN, 10, {HV_CNAME, HV_TNAME}, {}}},
    {S5_ETBL_VIEW_FETCH, {5, SQLRT_FETCH, 11, {}, {HV_SEQNO, HV_T1, HV_TEXTLEN, HV_CHKTEXT}}},
    {S5_ETBL_VIEW_CLOSE, {5, SQLRT_CLOSE, 0, {}, {}}},
    {S5_VTXT_OPEN, {6, SQLRT_OPEN, 12, {HV_CNAME, HV_TNAME}, {}}},
    {S5_VTXT_FETCH, {6, SQLRT_FETCH, 13, {}, {HV_SEQNO, HV_TEXTLEN, HV_CHKTEXT}}},
    {S5_VTXT_CLOSE, {6, SQLRT_CLOSE, 0, {}, {}}},
    {ST_TLST_OPEN, {14, SQLRT_OPEN, 28, {HV_CNAME, HV_TNAME, HV_T1, HV_T2, HV_T3}, {}}},   // 15 to 17 by SelMode
    {ST_TLST_FETCH, {14, SQLRT_FETCH, 32, {}, {HV_BSCHEMA, HV_BNAME, HV_CARD, HV_TYPE}}},
    {ST_TLST_CLOSE, {14, SQLRT_CLOSE, 0, {}, {}}},

    // groups 2, 3: columns
    {ST_GCOL_OPEN, {7, SQLRT_OPEN, 14, {HV_CNAME, HV_TNAME}, {}}},
    {ST_GCOL_FETCH,
     {7, SQLRT_FETCH, 15, {},
      {HV_COLNAME, HV_DATTYPE, HV_T1, HV_CODEPAGE, HV_LONGLENGTH, HV_SCALE, HV_COLNO, HV_KEYSEQ_I, HV_TYPENAME,
       HV_BSCHEMA, HV_DEFAULTLEN_I}}},
    {ST_GCOL_CLOSE, {7, SQLRT_CLOSE, 0, {}, {}}},
    {ST_ECOL_OPEN, {8, SQLRT_OPEN, 16, {HV_CNAME, HV_TNAME}, {}}},
    {ST_ECOL_FETCH,
     {8, SQLRT_FETCH, 17, {},
      {HV_COLNO, HV_DEFAULTLEN_I, HV_CHKTEXT_I, HV_T1, HV_T2, HV_PARTSEQ_I, HV_DLFEATURES_I}}},
    {ST_ECOL_CLOSE, {8, SQLRT_CLOSE, 0, {}, {}}},

    // groups 4, 6-8, 10-12, 15-18, 20, 21, 29, 30, 36: indexes, keys, relationships, lists, checks

    // groups 22-28: name space, dependencies, triggers, routines

};

// 5.00's rows where its package differs from 5.20's (same sections and
// list numbers throughout).
constexpr StmtRow kChanges0500[] = {
    // frame and groups 0, 1, 9, 31: no append mode of a table
    {ST_ETBL_TBL,
     {3, SQLRT_SELECT_INTO, 6, {HV_TNAME, HV_CNAME}, {HV_BNAME_TS, HV_INAME_TS, HV_TYPENAME_TS, HV_CHECKCOUNT, HV_T1}}},

    // groups 2, 3: columns: no DATALINK features of a column
    {ST_ECOL_FETCH,
     {8, SQLRT_FETCH, 17, {}, {HV_COLNO, HV_DEFAULTLEN_I, HV_CHKTEXT_I, HV_T1, HV_T2, HV_PARTSEQ_I}}},

    // groups 4, 6-8, 10-12, 15-18, 20, 21, 29, 30, 36: indexes, keys, relationships, lists, checks

    // groups 22-28: name space, dependencies, triggers, routines

};

// A table indexed by statement id from its rows (`base` first, when given:
// the rows then replace its own); an id given twice in `rows` is an error.
template <size_t N>
constexpr std::array<Db2Stmt, ST_COUNT> KeyedStmts(const StmtRow (&rows)[N], const Db2Stmt* base = nullptr)
{
    std::array<Db2Stmt, ST_COUNT> t{};
    bool given[ST_COUNT] = {};
    for (size_t i = 0; base && i < ST_COUNT; ++i)
        t[i] = base[i];
    for (const StmtRow& r : rows) {
        if (given[r.id])
            throw "a statement given twice";
        given[r.id] = true;
        t[r.id] = r.row;
    }
    return t;
}

constexpr auto kStmts0520 = KeyedStmts(kStmtRows0520);
constexpr auto kStmts0500 = KeyedStmts(kChanges0500, kStmts0520.data());
static_assert(kStmts0520[ST_ETBL_TBL].out[5] == HV_T2 && kStmts0500[ST_ETBL_TBL].out[5] == HV_END &&
              kStmts0500[ST_TLST_OPEN].section == 14);

// Every host variable a statement names has a 5.20 width.
constexpr bool AllHvKnown()
{
    for (const Db2Stmt& s : kStmts0520) {
        for (uint8_t hv : s.in)
            if (hv && !kHv0520[hv].type)
                return false;
        for (uint8_t hv : s.out)
            if (hv && !kHv0520[hv].type)
                return false;
    }
    return true;
}
static_assert(AllHvKnown(), "a 5.20 statement names a host variable without a 5.20 width");

constexpr KqtSite kSite0520{KQT_COMP_CSS, "cssc252e", "CSSDB22V0520ESql"};
constexpr KqtSite kSite0500{KQT_COMP_CSS, "cssc250e", "CSSDB22V0500ESql"};
// An output list has its own list number after its statement's input list.
const Db2Family kFamily0520{kSite0520, "Execute SQL Exit", "Getstg Cid=%s,Tbl=%s", 'C',
                            {"SQLC2C05", "VYM     ", "RXC2229 ", "sQ52rXC2", "19980522"},
                            kHv0520.data(), kStmts0520.data(), HV_PKGNAME, HV_CNAME, HV_TNAME, ST_PKGSET, S5_PKGRETN,
                            false, true};
const Db2Family kFamily0500{kSite0500, "Execute SQL Exit", "Getstg Cid=%s,Tbl=%s", 'C',
                            {"SQLC2C05", "VYM     ", "RX0C2129", "sQ50rX0C", "19970815"},
                            kHv0520.data(), kStmts0500.data(), HV_PKGNAME, HV_CNAME, HV_TNAME, ST_PKGSET, S5_PKGRETN,
                            false, true};

// ---- request 1: a view's check option and text in pieces ----------------------------------
// The length of the piece just fetched: false when it is negative or past
// the piece the runtime gave (never more than its 3,600 characters).
bool PieceLen(const Call& c, uint32_t* n)
{
    const Host& h = *c.H;
    const size_t got = strnlen(h.chktext, c.Len(HV_CHKTEXT) - 1);
    if (c.Ca.sqlwarn[1] == 'W' || h.textlen < 0 || static_cast<size_t>(h.textlen) > got)
        return false;
    *n = static_cast<uint32_t>(h.textlen);
    return true;
}

// Walks the text cursor of `open`: each piece translated and handed to
// `append(data, n)`, which answers false when it has no room (the read
// fails with "TextOverflow"); `first()` runs on the first row. Answers
// DB2F_GO_ON with the number of rows in *rows, or the exit's code.
template <class First, class Append>
int16_t TextPieces(Call& c, StmtId open, int32_t* rows, First first, Append append)
{
    Host& h = *c.H;
    const auto before = [&] {
        h.textlen = 0;
        h.chktext[0] = '\0';
    };
    return Db2Walk(c, open, 0, before, [&]() -> int16_t {
        if ((*rows)++ == 0)
            first();
        uint32_t n = 0;
        if (!PieceLen(c, &n)) {
            Run(c, static_cast<StmtId>(open + 2));
            return TooLong(c, __LINE__, "TextLen");
        }
        XlateStr(c.In, h.chktext, c.Len(HV_CHKTEXT));
        if (!append(h.chktext, n)) {
            Run(c, static_cast<StmtId>(open + 2));
            return TooLong(c, __LINE__, "TextOverflow");
        }
        return DB2F_GO_ON;
    });
}

int16_t ViewPieces(Call& c, CSS_TblRec* t)
{
    Host& h = *c.H;
    if (!t->UpdRqBlk.GetViewStatus)
        return Leave(c, 0, __LINE__);
    CSS_ViewText* v = t->pViewText;   // without it only the check option is kept
    uint32_t len = 0;
    int32_t rows = 0;
    if (v)
        v->LenViewText = 0;
    const auto first = [&] {
        XlateChar(c.In, &h.t1);
        Db2Aux(&t->TblAux)->ViewChk = h.t1;
    };
    const auto append = [&](const char* data, uint32_t n) {
        if (!v)
            return true;
        if (n > sizeof v->ViewText - len)
            return false;
        std::memcpy(v->ViewText + len, data, n);
        len += n;
        v->LenViewText = static_cast<int32_t>(len);
        return true;
    };
    const int16_t walk = TextPieces(c, S5_ETBL_VIEW_OPEN, &rows, first, append);
    if (walk != DB2F_GO_ON)
        return walk;
    return rows ? Leave(c, 0, __LINE__) : NotFound(c, __LINE__);
}

int16_t ExtendedTable0520(Call& c, CSS_TblRec* t)
{
    const s_CSS_IntObj* o = t->pObj;
    if (!o || !o->pTbl || !PutTableNames(c, o->pTbl))
        return NotFound(c, __LINE__);
    return o->pTbl->Type == 'T' ? TableStorage(c, t) : ViewPieces(c, t);
}

// ---- request 31: a view's text gathered from its pieces -------------------------------
int16_t ViewText0520(Call& c, s_CSS_ViewRec* v)
{
    Host& h = *c.H;
    if (!PutTableNames(c, v->pTbl))
        return NotFound(c, __LINE__);
    uint32_t len = 0;
    int32_t rows = 0;
    const uint32_t room = c.Len(HV_CHKDATA) - 1;   // the terminator stays within the CLOB's bytes
    const auto append = [&](const char* data, uint32_t n) {
        if (n > room - len)
            return false;
        std::memcpy(h.chkdata.data + len, data, n);
        len += n;
        return true;
    };
    const int16_t walk = TextPieces(c, S5_VTXT_OPEN, &rows, [] {}, append);
    if (walk != DB2F_GO_ON)
        return walk;
    h.chkdata.data[len] = '\0';
    if (!rows)
        return NotFound(c, __LINE__);
    auto* text = static_cast<char*>(memgfloc()->MemAlloc(len + 1, 0));
    if (!text)
        return NoStorage(c, __LINE__, c.Fam->StorageFmt, h.cname, h.tname);
    std::memcpy(text, h.chkdata.data, len + 1);
    v->LenViewText = static_cast<int32_t>(len + 1);
    v->pViewText = text;
    return Leave(c, 0, __LINE__);
}

// A request that 5.20 runs as 7.20's, once its statements are in the table.
template <class R, class F>
int16_t As0720(Call& c, StmtId first, int16_t typeCall, uint8_t* pBRec, F run)
{
    if (!c.Has(first))
        return Unserved(c, typeCall);
    return run(c, reinterpret_cast<R*>(pBRec));
}

}  // namespace

const Db2Family* Family0520(uint8_t dllVer)
{
    switch (dllVer) {
    case DBMSDLLVER_DB2UDB_0520: return &kFamily0520;
    case DBMSDLLVER_DB2UDB_0500: return &kFamily0500;
    default: return nullptr;
    }
}

int16_t Db2ESql0520(Call& c, uint8_t* pBRec, int16_t typeCall)
{
    switch (typeCall) {
    case DB2_RQ_GTBL: return GetTable(c, reinterpret_cast<CSS_TblRec*>(pBRec));
    case DB2_RQ_ETBL: return ExtendedTable0520(c, reinterpret_cast<CSS_TblRec*>(pBRec));
    case DB2_RQ_TLST: return ListTables(c, reinterpret_cast<CSS_TLCtlRec*>(pBRec));
    case DB2_RQ_VTXT: return ViewText0520(c, reinterpret_cast<s_CSS_ViewRec*>(pBRec));
    case DB2_RQ_GCOL: return Columns0520(c, reinterpret_cast<CSS_ColRec*>(pBRec));
    case DB2_RQ_ECOL: return ExtColumns0520(c, reinterpret_cast<CSS_ColRec*>(pBRec));
    case DB2_RQ_GIDX: return Indexes0520(c, reinterpret_cast<CSS_IdxRec*>(pBRec));
    case DB2_RQ_GPKD: return PrimaryKey0520(c, reinterpret_cast<CSS_PKRec*>(pBRec));
    case DB2_RQ_GREL: return Relationships0520(c, reinterpret_cast<CSS_Cid_RelSet*>(pBRec));
    case DB2_RQ_GCON: return KeyPairs0520(c, reinterpret_cast<CSS_RelConSet*>(pBRec));
    case DB2_RQ_PLST: return ListPrimaryKeys0520(c, reinterpret_cast<CSS_PLCtlRec*>(pBRec));
    case DB2_RQ_RLST: return ListRelationships0520(c, reinterpret_cast<CSS_RLCtlRec*>(pBRec));
    case DB2_RQ_CLST: return ListCreators0520(c, reinterpret_cast<CSS_CLCtlRec*>(pBRec));
    case DB2_RQ_GCHK: return Checks0520(c, reinterpret_cast<CSS_CheckRec*>(pBRec));
    case DB2_RQ_SLST: return ListSpaces0520(c, reinterpret_cast<CSS_SLCtlRec*>(pBRec));
    case DB2_RQ_ILST: return ListIndexes0520(c, reinterpret_cast<CSS_ILCtlRec*>(pBRec));
    case DB2_RQ_ESRV: return Dependencies0520(c, reinterpret_cast<s_SrvAcqDep*>(pBRec));
    case DB2_RQ_GFUN: return Functions0520(c, reinterpret_cast<s_CSS_ProcRec*>(pBRec));
    case DB2_RQ_GPRC: return Procedures0520(c, reinterpret_cast<s_CSS_ProcRec*>(pBRec));
    case DB2_RQ_GUDT: return As0720<CSS_UdtRec>(c, ST_GUDT, typeCall, pBRec, UserType);
    case DB2_RQ_GSPC: return As0720<CSS_TspRec>(c, ST_GSPC, typeCall, pBRec, GetSpace);
    case DB2_RQ_GSIG: return As0720<s_CSS_DBSigRec>(c, ST_GSIG, typeCall, pBRec, GetSignature);
    case DB2_RQ_CNSP: return As0720<s_CSS_CNS_Rec>(c, ST_CNS_TABLE, typeCall, pBRec, NameSpace);
    case DB2_RQ_GTRI: return As0720<s_CSS_TrigRec>(c, ST_GTRI_OPEN, typeCall, pBRec, Triggers);
    case DB2_RQ_TTXT: return As0720<s_CSS_TrigRec>(c, ST_GTRI_TEXT, typeCall, pBRec, TriggerText);
    case DB2_RQ_FLST: return As0720<s_CSS_FLCtlRec>(c, ST_FLST_OPEN, typeCall, pBRec, ListRoutines);
    case DB2_RQ_GSYN: return As0720<s_CSS_SynRec>(c, ST_GSYN, typeCall, pBRec, AliasOf);
    case DB2_RQ_YLST: return As0720<s_CSS_YLCtlRec>(c, ST_YLST_OPEN, typeCall, pBRec, ListAliases);
    case DB2_RQ_ULST: return As0720<CSS_ULCtlRec>(c, ST_ULST_OPEN, typeCall, pBRec, ListUserTypes);
    default: return Leave(c, 0, __LINE__);   // 5, 13, 14, 19, 32 to 35, below 0, above 36: nothing to run
    }
}

}  // namespace db2esql
