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
#include "cssd2mv.h"
#include "cssdrvx.h"
#include "cssobj.h"

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// ---- host variables -----------------------------------------------------------
// A VARCHAR(33): its 16-bit length, then the characters.
struct Db2Vc33 {
    int16_t len;
    char data[33];
};

struct Host {
    char pkgname[8];   // no terminator
    char cname[9];
    char tname[19];
    char tbcreator[9];
    char tbname[19];
    char tlabel[31];
    char t1, t2, t3, type, status, ccsid;
    int32_t card;
    int16_t colcount, dbid, obid, keycolumns, keyobid, chkcount, seqno;
    char dbname[9];
    char tbspace[19];
    char edproc[9];
    char valproc[9];
    int32_t trigcnt[3];   // insert, update, delete
    int32_t textlen;
    char chktext[MVS_TEXT_PIECE + 1];
    char colname[19];
    char dattype[9];
    char icname[9];
    char iname[19];
    int16_t colno, length, scale, keyseq;
    char nulls, updvalid, deftype, foreignkey;
    int32_t increment, cache;
    Db2Vc33 startval, minval, maxval;
};

enum Hv : uint8_t { HV_END, HV_PKGNAME, HV_CNAME, HV_TNAME, HV_T1, HV_T2, HV_T3, HV_TBCREATOR, HV_TBNAME, HV_CARD,
                    HV_TYPE, HV_TLABEL, HV_STATUS, HV_COLCOUNT, HV_DBID, HV_OBID, HV_KEYCOLUMNS, HV_KEYOBID,
                    HV_DBNAME, HV_TBSPACE, HV_CHKCOUNT, HV_EDPROC, HV_VALPROC, HV_CCSID, HV_TRIGI, HV_TRIGU,
                    HV_TRIGD, HV_SEQNO, HV_TEXTLEN, HV_CHKTEXT, HV_COLNAME, HV_DATTYPE, HV_ICNAME, HV_INAME,
                    HV_COLNO, HV_LENGTH, HV_SCALE, HV_KEYSEQ, HV_NULLS, HV_UPDVALID, HV_DEFTYPE, HV_FOREIGNKEY,
                    HV_INCREMENT, HV_CACHE, HV_STARTVAL, HV_MINVAL, HV_MAXVAL };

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
    {SQLRT_CHAR, 1, HVO(status), 0, "status"},
    {SQLRT_SMALLINT, 2, HVO(colcount), 0, "colcount"},
    {SQLRT_SMALLINT, 2, HVO(dbid), 0, "dbid"},
    {SQLRT_SMALLINT, 2, HVO(obid), 0, "obid"},
    {SQLRT_SMALLINT, 2, HVO(keycolumns), 0, "keycolumns"},
    {SQLRT_SMALLINT, 2, HVO(keyobid), 0, "keyobid"},
    {SQLRT_CSTR, 9, HVO(dbname), 0, "dbname"},
    {SQLRT_CSTR, 19, HVO(tbspace), 0, "tbspace"},
    {SQLRT_SMALLINT, 2, HVO(chkcount), 0, "chkcount"},
    {SQLRT_CSTR, 9, HVO(edproc), 0, "edproc"},
    {SQLRT_CSTR, 9, HVO(valproc), 0, "valproc"},
    {SQLRT_CHAR, 1, HVO(ccsid), 0, "ccsid"},
    {SQLRT_INTEGER, 4, HVO(trigcnt[0]), 0, "trigcntI"},
    {SQLRT_INTEGER, 4, HVO(trigcnt[1]), 0, "trigcntU"},
    {SQLRT_INTEGER, 4, HVO(trigcnt[2]), 0, "trigcntD"},
    {SQLRT_SMALLINT, 2, HVO(seqno), 0, "seqno"},
    {SQLRT_INTEGER, 4, HVO(textlen), 0, "textlen"},
    {SQLRT_CSTR, MVS_TEXT_PIECE + 1, HVO(chktext), 0, "chktext"},
    {SQLRT_CSTR, 19, HVO(colname), 0, "colname"},
    {SQLRT_CSTR, 9, HVO(dattype), 0, "dattype"},
    {SQLRT_CSTR, 9, HVO(icname), 0, "icname"},
    {SQLRT_CSTR, 19, HVO(iname), 0, "iname"},
    {SQLRT_SMALLINT, 2, HVO(colno), 0, "colno"},
    {SQLRT_SMALLINT, 2, HVO(length), 0, "length"},
    {SQLRT_SMALLINT, 2, HVO(scale), 0, "scale"},
    {SQLRT_SMALLINT, 2, HVO(keyseq), 0, "keyseq"},
    {SQLRT_CHAR, 1, HVO(nulls), 0, "nulls"},
    {SQLRT_CHAR, 1, HVO(updvalid), 0, "updvalid"},
    {SQLRT_CHAR, 1, HVO(deftype), 0, "deftype"},
    {SQLRT_CHAR, 1, HVO(foreignkey), 0, "foreignkey"},
    {SQLRT_INTEGER, 4, HVO(increment), 0, "increment"},
    {SQLRT_INTEGER, 4, HVO(cache), 0, "cache"},
    {SQLRT_VARCHAR, 33, HVO(startval), 0, "startval"},
    {SQLRT_VARCHAR, 33, HVO(minval), 0, "minval"},
    {SQLRT_VARCHAR, 33, HVO(maxval), 0, "maxval"},
};
#undef HVO

// ---- the statement table of 6.1 -------------------------------------------------
// Statement ids number the host-variable lists of the package in section
// order: the opening statement's input list is 1, the closing one's 173.
enum StmtId : uint8_t {
    ST_PKG_OPEN,
    ST_GTBL1, ST_GTBL2, ST_ETBL3, ST_TRIG4, ST_TRIG4_F, ST_TRIG4_C, ST_VIEW5, ST_VIEW5_F, ST_VIEW5_C,
    ST_VLEN6, ST_VIEW7, ST_VIEW7_F, ST_VIEW7_C,
    ST_COL8, ST_COL8_F, ST_COL8_C, ST_IDENT9, ST_LOB10, ST_LOB10_F, ST_LOB10_C, ST_ECOL11, ST_ECOL11_F, ST_ECOL11_C,
    ST_GUDT72, ST_ULST83, ST_ULST83_F, ST_ULST83_C, ST_ULST84, ST_ULST84_F, ST_ULST84_C, ST_ULST85, ST_ULST85_F,
    ST_ULST85_C, ST_ULST86, ST_ULST86_F, ST_ULST86_C,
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
#define MVS_VIEW(sec, id)                                                                     \
    {sec, SQLRT_OPEN, id, {HV_CNAME, HV_TNAME}, {}},                                          \
    {sec, SQLRT_FETCH, id + 1, {}, {HV_SEQNO, HV_TEXTLEN, HV_CHKTEXT}},                        \
    {sec, SQLRT_CLOSE, 0, {}, {}}
#define MVS_CLST(sec, id)                                                                     \
    {sec, SQLRT_OPEN, id, {HV_CNAME}, {}},                                                    \
    {sec, SQLRT_FETCH, id + 1, {}, {HV_TBCREATOR}},                                           \
    {sec, SQLRT_CLOSE, 0, {}, {}}

const Db2Stmt kStmts0610[ST_COUNT] = {
    {0, SQLRT_SET_PACKAGE, 1, {HV_PKGNAME}, {}},
    {1, SQLRT_SELECT_INTO, 2, {HV_TNAME, HV_CNAME},
     {HV_TYPE, HV_COLCOUNT, HV_DBID, HV_OBID, HV_CARD, HV_TLABEL, HV_TBNAME, HV_TBCREATOR, HV_STATUS}},
    {2, SQLRT_SELECT_INTO, 4, {HV_TNAME, HV_CNAME}, {HV_TBNAME, HV_TBCREATOR}},
    {3, SQLRT_SELECT_INTO, 6, {HV_TNAME, HV_CNAME},
     {HV_KEYCOLUMNS, HV_KEYOBID, HV_DBNAME, HV_TBSPACE, HV_T1, HV_T2, HV_T3, HV_TLABEL, HV_CHKCOUNT, HV_EDPROC,
      HV_VALPROC, HV_CCSID}},
    {4, SQLRT_OPEN, 8, {HV_CNAME, HV_TNAME, HV_CNAME, HV_TNAME, HV_CNAME, HV_TNAME}, {}},
    {4, SQLRT_FETCH, 9, {}, {HV_TRIGI, HV_TRIGU, HV_TRIGD}},
    {4, SQLRT_CLOSE, 0, {}, {}},
    MVS_VIEW(5, 10),
    {6, SQLRT_SELECT_INTO, 12, {HV_CNAME, HV_TNAME}, {HV_CARD}},
    MVS_VIEW(7, 14),
    {8, SQLRT_OPEN, 16, {HV_CNAME, HV_TNAME}, {}},
    {8, SQLRT_FETCH, 17, {},
     {HV_COLNAME, HV_COLNO, HV_DATTYPE, HV_LENGTH, HV_SCALE, HV_NULLS, HV_UPDVALID, HV_DEFTYPE, HV_KEYSEQ,
      HV_FOREIGNKEY, HV_T1, HV_TBCREATOR, HV_TBNAME, HV_TEXTLEN}},
    {8, SQLRT_CLOSE, 0, {}, {}},
    {9, SQLRT_SELECT_INTO, 18, {HV_CNAME, HV_TNAME},
     {HV_INCREMENT, HV_STARTVAL, HV_MINVAL, HV_MAXVAL, HV_T1, HV_CACHE, HV_T2}},
    {10, SQLRT_OPEN, 20, {HV_CNAME, HV_TNAME, HV_COLNAME}, {}},
    {10, SQLRT_FETCH, 21, {}, {HV_DBNAME, HV_TBSPACE, HV_DBID, HV_TBCREATOR, HV_TBNAME, HV_ICNAME, HV_INAME}},
    {10, SQLRT_CLOSE, 0, {}, {}},
    {11, SQLRT_OPEN, 22, {HV_CNAME, HV_TNAME}, {}},
    {11, SQLRT_FETCH, 23, {}, {HV_COLNO, HV_TLABEL, HV_DEFTYPE, HV_FOREIGNKEY, HV_TEXTLEN, HV_CHKTEXT}},
    {11, SQLRT_CLOSE, 0, {}, {}},
    {72, SQLRT_SELECT_INTO, 141, {HV_CNAME, HV_TNAME}, {HV_COLNAME, HV_TEXTLEN, HV_SCALE, HV_T1, HV_T2}},
    MVS_SYN(83, 163), MVS_SYN(84, 165), MVS_SYN(85, 167), MVS_SYN(86, 169),
    MVS_TLST(19, 38), MVS_TLST(20, 40), MVS_TLST(21, 42), MVS_TLST(22, 44),
    MVS_SYN(23, 46), MVS_SYN(24, 48), MVS_SYN(25, 50), MVS_SYN(26, 52),
    MVS_CLST(39, 78), MVS_CLST(40, 80),
    {52, SQLRT_SELECT_INTO, 101, {HV_CNAME}, {HV_TLABEL}},
    {0, SQLRT_SET_PACKAGE, 173, {HV_PKGNAME}, {}},
};
#undef MVS_TLST
#undef MVS_SYN
#undef MVS_VIEW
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
        if (rel.TableCodes41)
            DropOutput(&Stmts[ST_ETBL3], HV_CCSID);
    }
    // A host variable the release's package has not: the outputs after it move up.
    static void DropOutput(Db2Stmt* s, uint8_t hv)
    {
        uint8_t* end = std::remove(s->out, s->out + sizeof s->out, hv);
        std::fill(end, s->out + sizeof s->out, uint8_t{HV_END});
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

// ---- the names of one object ---------------------------------------------------------
// A creator and a name into cname and tname, translated for input; false
// when either is longer than its host variable (the members refuse such
// names before any statement).
bool PutObjectNames(Call& c, const char* cid, const char* name)
{
    Host& h = *c.H;
    if (!Db2PutName(h.cname, sizeof h.cname, cid ? cid : "") || !Db2PutName(h.tname, sizeof h.tname, name ? name : ""))
        return false;
    Db2XlateStr(c.Out, h.cname, sizeof h.cname);
    Db2XlateStr(c.Out, h.tname, sizeof h.tname);
    return true;
}

// A cached table's creator and name into cname and tname.
bool PutTableNames(Call& c, const s_CSS_IntTbl* t)
{
    return t && PutObjectNames(c, t->pCID ? t->pCID->pCIDName : "", t->pTblName);
}

void TakeChar(const Call& c, char* ch)
{
    Db2XlateChar(c.In, ch);
}

// ---- request 0: one table, view, alias or synonym -----------------------------------
int16_t GetTable(Call& c, CSS_TblRec* t)
{
    Host& h = *c.H;
    const CSS_ObjRec* o = t->pBldObj;
    if (!o || !PutObjectNames(c, o->pCID ? o->pCID->pCIDName : "", o->OName))
        return Db2NotFound(c, __LINE__);
    h.tlabel[0] = 0;
    int32_t rc = Db2Run(c, ST_GTBL1);
    if (rc == 0) {
        TakeIn(c, h.tbname, sizeof h.tbname, DB2_TRIM_NONE);
        TakeIn(c, h.tbcreator, sizeof h.tbcreator, DB2_TRIM_8);
        TakeIn(c, h.tlabel, sizeof h.tlabel, DB2_TRIM_30);
        TakeChar(c, &h.type);
        TakeChar(c, &h.status);
        std::snprintf(t->TName, sizeof t->TName, "%s", h.tbname);
        std::snprintf(t->CName, sizeof t->CName, "%s", h.tbcreator);
        std::snprintf(t->LName, sizeof t->LName, "%s", h.tlabel);
        t->Type = h.type;
        t->CntCols = h.colcount;
        t->RowCount = h.card;
        t->Status = h.status;
        t->DBMSIntID = static_cast<int32_t>(static_cast<uint32_t>(h.dbid) * 65536u + static_cast<uint32_t>(h.obid));
        return Db2Leave(c, 0, __LINE__);
    }
    if (rc != 100)
        return Db2DbmsError(c, __LINE__);
    rc = Db2Run(c, ST_GTBL2);
    if (rc == 100)
        return Db2NotFound(c, __LINE__);
    if (rc)
        return Db2DbmsError(c, __LINE__);
    TakeIn(c, h.tbname, sizeof h.tbname, DB2_TRIM_NONE);
    TakeIn(c, h.tbcreator, sizeof h.tbcreator, DB2_TRIM_8);
    t->Type = 'S';
    std::snprintf(t->TName, sizeof t->TName, "%s", h.tbname);
    std::snprintf(t->CName, sizeof t->CName, "%s", h.tbcreator);
    return Db2Leave(c, 0, __LINE__);
}

// ---- the pieces of a view's text -------------------------------------------------------
// Walks the cursor of `open` and appends each piece's text to `buf` at `*len`,
// at most `room` bytes in all. A piece gives no more than it fetched: its
// length is clamped to the text the row carries; bytes past the room are
// left out, traced. Answers DB2F_GO_ON with `*pieces` counted, or the exit's code.
int16_t AppendPieces(Call& c, uint16_t open, char* buf, int32_t room, int32_t* len, int32_t* pieces)
{
    Host& h = *c.H;
    bool cut = false;
    const int16_t rc = Db2Walk(c, open, 0, [&]() -> int16_t {
        TakeIn(c, h.chktext, sizeof h.chktext, DB2_TRIM_NONE);
        ++*pieces;
        const int32_t fetched = static_cast<int32_t>(std::strlen(h.chktext));
        int32_t n = std::clamp(h.textlen, 0, fetched);
        if (n > room - *len) {
            n = room - *len;
            cut = true;
        }
        std::memcpy(buf + *len, h.chktext, static_cast<size_t>(n));
        *len += n;
        return DB2F_GO_ON;
    });
    if (cut && KqtTrcLevelOn(&c.Fr.f, 16))
        KqtTrc(&c.Fr.f, c.Fam->Site, "SL16", __LINE__, "View text over %ld bytes cut Cid=%s,Tbl=%s",
               static_cast<long>(room), h.cname, h.tname);
    return rc;
}

// ---- request 1: the extended attributes ----------------------------------------------
int16_t TableAttributes(Call& c, CSS_TblRec* t)
{
    Host& h = *c.H;
    int32_t rc = Db2Run(c, ST_ETBL3);
    if (rc == 100)
        return Db2NotFound(c, __LINE__);
    if (rc)
        return Db2DbmsError(c, __LINE__);
    TakeIn(c, h.tbspace, sizeof h.tbspace, DB2_TRIM_WHOLE);
    TakeIn(c, h.dbname, sizeof h.dbname, DB2_TRIM_8);
    TakeIn(c, h.edproc, sizeof h.edproc, DB2_TRIM_8);
    TakeIn(c, h.valproc, sizeof h.valproc, DB2_TRIM_8);
    TakeIn(c, h.tlabel, sizeof h.tlabel, DB2_TRIM_30);
    const bool codes41 = MvsBound().TableCodes41;
    for (char* ch : {&h.t1, &h.t2, &h.t3, &h.ccsid})
        TakeChar(c, ch);
    if (codes41)
        for (char* ch : {&h.t1, &h.t2, &h.t3})
            if (*ch == ' ')
                *ch = 'N';
    std::snprintf(t->Label, sizeof t->Label, "%s", h.tlabel);
    std::snprintf(t->DBName, sizeof t->DBName, "%s", h.dbname);
    std::snprintf(t->TBSpace, sizeof t->TBSpace, "%s", h.tbspace);
    std::snprintf(t->EdProc, sizeof t->EdProc, "%s", h.edproc);
    std::snprintf(t->ValProc, sizeof t->ValProc, "%s", h.valproc);
    s_AuxDB261& aux = MvsAuxTbl(&t->TblAux)->DB261;
    aux.KeyCols = h.keycolumns;
    aux.ChkCount = h.chkcount;
    aux.KeyOBid = h.keyobid;
    aux.Restrict = h.t1;
    aux.Audit = h.t2;
    aux.DataCapture = h.t3;
    if (!codes41)   // 4.1's member (DB241) has no Ccsid; the others share DB261's layout
        aux.Ccsid = h.ccsid;
    if (c.Fam->Stmts[ST_TRIG4].callType == 0)   // 5.1 and 4.1 count no triggers
        return Db2Leave(c, 0, __LINE__);
    // The trigger counts by event: up to three rows, a zero count leaves
    // the record's field as it was.
    int16_t* counts[3] = {&t->InsTCnt, &t->UpdTCnt, &t->DelTCnt};
    int rows = 0;
    const int16_t walk = Db2Walk(
        c, ST_TRIG4, 0, [&] { h.trigcnt[0] = h.trigcnt[1] = h.trigcnt[2] = 0; },
        [&]() -> int16_t {
            for (int i = 0; i < 3; ++i)
                if (h.trigcnt[i])
                    *counts[i] = static_cast<int16_t>(std::clamp<int32_t>(h.trigcnt[i], INT16_MIN, INT16_MAX));
            return ++rows == 3 ? DB2F_STOP : DB2F_GO_ON;
        });
    return walk == DB2F_GO_ON ? Db2Leave(c, 0, __LINE__) : walk;
}

int16_t ExtendedTable(Call& c, CSS_TblRec* t)
{
    const s_CSS_IntObj* o = t->pObj;
    if (!o || !PutObjectNames(c, o->pCID ? o->pCID->pCIDName : "", o->pObjName))
        return Db2NotFound(c, __LINE__);
    if (o->pTbl && o->pTbl->Type == 'T')
        return TableAttributes(c, t);
    if (!t->UpdRqBlk.GetViewStatus)
        return Db2Leave(c, 0, __LINE__);
    if (!t->pViewText)
        return Db2NoStorage(c, __LINE__, c.Fam->StorageFmt, c.H->cname, c.H->tname);
    int32_t len = 0, pieces = 0;
    const int16_t rc = AppendPieces(c, ST_VIEW5, t->pViewText->ViewText, CSS_VIEWTEXT_MAX, &len, &pieces);
    if (rc != DB2F_GO_ON)
        return rc;
    t->pViewText->LenViewText = len;
    return pieces ? Db2Leave(c, 0, __LINE__) : Db2NotFound(c, __LINE__);
}

// ---- request 31: a view's whole text ----------------------------------------------------
int16_t ViewText(Call& c, s_CSS_ViewRec* v)
{
    Host& h = *c.H;
    if (!PutTableNames(c, v->pTbl))
        return Db2NotFound(c, __LINE__);
    if (Db2Run(c, ST_VLEN6))
        return Db2DbmsError(c, __LINE__);   // no row included
    const int32_t total = std::clamp<int32_t>(h.card, 0, INT32_MAX - 1);
    char* text = static_cast<char*>(memgfloc()->MemAlloc(static_cast<uint32_t>(total) + 1, 0));
    if (!text)
        return Db2NoStorage(c, __LINE__, c.Fam->StorageFmt, h.cname, h.tname);
    v->LenViewText = total + 1;
    v->pViewText = text;
    int32_t len = 0, pieces = 0;
    const int16_t rc = AppendPieces(c, ST_VIEW7, text, total, &len, &pieces);
    text[len] = 0;
    if (rc != DB2F_GO_ON)
        return rc;
    return pieces ? Db2Leave(c, 0, __LINE__) : Db2NotFound(c, __LINE__);
}

// ---- request 2: the columns of a table ---------------------------------------------------
// A VARCHAR(33) number text: it ends at its length (at most 32), then Cvt.
void TakeNumber(const Db2Vc33& v, char* dst, size_t size)
{
    char text[33];
    const size_t n = static_cast<size_t>(std::clamp<int16_t>(v.len, 0, 32));
    std::memcpy(text, v.data, n);
    text[n] = 0;
    MvsCvt(text, dst, size);
}

// The identity attributes of the table's identity column (section 9). No
// row keeps the column with zeroed identity data, traced.
int16_t ReadIdentity(Call& c, s_Db261_ColRec* d)
{
    Host& h = *c.H;
    const int32_t rc = Db2Run(c, ST_IDENT9);
    if (rc == 100) {
        if (KqtTrcLevelOn(&c.Fr.f, 16))
            KqtTrc(&c.Fr.f, c.Fam->Site, "SL16", __LINE__, "No identity row Cid=%s,Tbl=%s,Col=%s", h.cname, h.tname,
                   h.colname);
        return DB2F_GO_ON;
    }
    if (rc)
        return Db2DbmsError(c, __LINE__);
    TakeChar(c, &h.t1);
    TakeChar(c, &h.t2);
    d->Cache = h.cache;
    d->Cycle = h.t1;
    d->Order = h.t2;
    d->Increment = h.increment;
    TakeNumber(h.startval, d->StartVal, sizeof d->StartVal);
    TakeNumber(h.minval, d->MinVal, sizeof d->MinVal);
    TakeNumber(h.maxval, d->MaxVal, sizeof d->MaxVal);
    return DB2F_GO_ON;
}

// A shared copy of `text` into *out; false when the memory services fail.
bool SinkText(const char* text, const char** out)
{
    return memgfloc()->MemSinkString(text, out) == 0;
}

// The LOB auxiliary objects of a BLOB or CLOB column (section 10), one part
// each from the cache's record heap, in fetch order.
int16_t ReadLobParts(Call& c, s_Db261_ColRec* d)
{
    Host& h = *c.H;
    CSS_DescBlk* anchor = CssDrvAnchor();
    Db2XlateStr(c.Out, h.colname, sizeof h.colname);
    s_CSSINT_MVSDB2LobPart** next = &d->pLobParts;
    return Db2Walk(c, ST_LOB10, 0, [&]() -> int16_t {
        TakeIn(c, h.dbname, sizeof h.dbname, DB2_TRIM_8);
        TakeIn(c, h.tbspace, sizeof h.tbspace, DB2_TRIM_WHOLE);
        TakeIn(c, h.tbname, sizeof h.tbname, DB2_TRIM_NONE);
        TakeIn(c, h.iname, sizeof h.iname, DB2_TRIM_NONE);
        TakeIn(c, h.tbcreator, sizeof h.tbcreator, DB2_TRIM_8);
        TakeIn(c, h.icname, sizeof h.icname, DB2_TRIM_8);
        void* mem = nullptr;
        if (!anchor || memgfloc()->MemEHeapAllocEntry(anchor->hRECCache, sizeof(s_CSSINT_MVSDB2LobPart), &mem) || !mem)
            return Db2NoStorage(c, __LINE__, c.Fam->StorageFmt, h.cname, h.tname);
        auto* p = static_cast<s_CSSINT_MVSDB2LobPart*>(std::memset(mem, 0, sizeof(s_CSSINT_MVSDB2LobPart)));
        p->PartitionNumber = h.dbid;
        if (!SinkText(h.dbname, &p->pDBName) || !SinkText(h.tbspace, &p->pTSName) ||
            !SinkText(h.tbcreator, &p->pAuxTblCreatorID) || !SinkText(h.tbname, &p->pAuxTblName) ||
            !SinkText(h.icname, &p->pIXCreatorID) || !SinkText(h.iname, &p->pIXName))
            return Db2NoStorage(c, __LINE__, c.Fam->StorageFmt, h.cname, h.tname);
        *next = p;
        next = &p->pNext;
        return DB2F_GO_ON;
    });
}

// One row of section 8 into its element.
int16_t FillColumn(Call& c, CSS_ColRec* r, CSS_ColEle* e)
{
    Host& h = *c.H;
    s_Db261_ColRec* d = MvsColRec(e);
    std::snprintf(e->ColName, sizeof e->ColName, "%s", h.colname);
    std::snprintf(e->SysType, sizeof e->SysType, "%s", h.dattype);
    e->NullMode = static_cast<uint8_t>(h.nulls);
    e->Scale = h.scale;
    e->ColNo = h.colno;
    e->DefaultType = static_cast<uint8_t>(h.deftype);
    e->KeySeq = h.keyseq;
    e->DefValue[0] = h.updvalid;   // the element's own codes, read when the element is completed
    d->ForBit = h.foreignkey;
    e->Len = h.textlen ? h.textlen : h.length;
    if (h.t1 == 'Y') {
        e->Fproc = 1;
        r->FProcActv = 1;
    }
    switch (h.deftype) {
    case 'A': e->Computed = 1; d->Generated = 'A'; break;
    case 'D': e->Computed = 1; d->Generated = 'D'; break;
    case 'I': e->Identity = 1; d->Generated = 'A'; break;
    case 'J': e->Identity = 1; d->Generated = 'D'; break;
    default: d->Generated = ' '; break;
    }
    e->AutoUpdate = e->Computed || e->Identity;
    if (std::strncmp(h.tbcreator, "SYSIBM", 6) != 0) {
        std::snprintf(d->UdtCid, sizeof d->UdtCid, "%s", h.tbcreator);
        std::snprintf(d->UdtName, sizeof d->UdtName, "%s", h.tbname);
        std::snprintf(e->UserType, sizeof e->UserType, "%.18s.%.18s", h.tbcreator, h.tbname);
        e->UdtBuild = 1;
    }
    if (e->Identity) {
        if (const int16_t rc = ReadIdentity(c, d); rc != DB2F_GO_ON)
            return rc;
    }
    if (!std::strncmp(e->SysType, "BLOB", 4) || !std::strncmp(e->SysType, "CLOB", 4))
        return ReadLobParts(c, d);
    return DB2F_GO_ON;
}

// The end of a column request: the count, none is 7071. A request that
// fails leaves no column in the record, so none is cached half read.
int16_t EndColumns(Call& c, CSS_ColRec* r, int16_t walk, int16_t n)
{
    if (walk != DB2F_GO_ON) {
        r->pCols = nullptr;
        r->NumCols = 0;
        return walk;
    }
    r->NumCols = n;
    return n ? Db2Leave(c, 0, __LINE__) : Db2NotFound(c, __LINE__);
}

int16_t GetColumns(Call& c, CSS_ColRec* r)
{
    Host& h = *c.H;
    if (!PutTableNames(c, r->pTbl))
        return Db2NotFound(c, __LINE__);
    CSS_ColEle** next = &r->pCols;
    int16_t n = 0;
    const int16_t rc = Db2Walk(c, ST_COL8, 0, [&]() -> int16_t {
        TakeIn(c, h.colname, sizeof h.colname, DB2_TRIM_NONE);
        TakeIn(c, h.dattype, sizeof h.dattype, DB2_TRIM_NONE);
        TakeIn(c, h.tbname, sizeof h.tbname, DB2_TRIM_NONE);
        TakeIn(c, h.tbcreator, sizeof h.tbcreator, DB2_TRIM_8);
        for (char* ch : {&h.nulls, &h.updvalid, &h.deftype, &h.foreignkey, &h.t1})
            TakeChar(c, ch);
        if (h.colno == 0)
            return DB2F_GO_ON;
        auto* e = Db2NewElement<CSS_ColEle>(r->hColHeap);
        if (!e)
            return Db2NoStorage(c, __LINE__, c.Fam->StorageFmt, h.cname, h.tname);
        if (const int16_t f = FillColumn(c, r, e); f != DB2F_GO_ON)
            return f;
        *next = e;
        next = &e->pNext;
        ++n;
        return DB2F_GO_ON;
    });
    return EndColumns(c, r, rc, n);
}

// ---- request 3: the extended attributes of the columns -----------------------------------
// The default text as the catalog keeps it made a literal: a string quoted
// (embedded quotes doubled), a hexadecimal string in X'...'.
std::string DefaultLiteral(char code, const char* text, int32_t len)
{
    std::string v(text, static_cast<size_t>(len));
    if (code == '1') {
        std::string q = "'";
        for (char ch : v)
            q += ch == '\'' ? std::string("''") : std::string(1, ch);
        return q + "'";
    }
    const bool hex = v.size() >= 2 && (v[0] == 'X' || v[0] == 'x') && v[1] == '\'';
    return code == '5' && !hex ? "X'" + v + "'" : v;
}

int16_t ExtendedColumns(Call& c, CSS_ColRec* r)
{
    Host& h = *c.H;
    if (!PutTableNames(c, r->pTbl))
        return Db2NotFound(c, __LINE__);
    CSS_ColEle** next = &r->pCols;
    int16_t n = 0;
    const int16_t rc = Db2Walk(
        c, ST_ECOL11, 0, [&] { h.textlen = 0; },
        [&]() -> int16_t {
            TakeIn(c, h.tlabel, sizeof h.tlabel, DB2_TRIM_30);
            TakeIn(c, h.chktext, sizeof h.chktext, DB2_TRIM_NONE);
            TakeChar(c, &h.deftype);
            TakeChar(c, &h.foreignkey);
            if (h.colno == 0)
                return DB2F_GO_ON;
            const bool isDefault = h.deftype >= '1' && h.deftype <= '5';
            // A text gives no more than the row carries.
            const int32_t len = std::clamp(h.textlen, 0, static_cast<int32_t>(std::strlen(h.chktext)));
            const std::string lit = isDefault ? DefaultLiteral(h.deftype, h.chktext, len) : std::string();
            void* mem = nullptr;
            if (memgfloc()->MemHeapAllocEntryLong(r->hColHeap, static_cast<uint32_t>(CssColEleBytes(lit.size())), &mem) ||
                !mem)
                return Db2NoStorage(c, __LINE__, c.Fam->StorageFmt, h.cname, h.tname);
            auto* e = static_cast<CSS_ColEle*>(std::memset(mem, 0, CssColEleBytes(lit.size())));
            e->ColNo = h.colno;
            MvsColRec(e)->ForBit = h.foreignkey;
            std::snprintf(e->Label, sizeof e->Label, "%s", h.tlabel);
            if (e->Label[0])
                r->LabelAvail = CSS_AVAIL_YES;
            if (isDefault) {
                e->DefaultSize = static_cast<int32_t>(lit.size());
                e->DefaultData = 1;
                std::memcpy(e->DefValue, lit.c_str(), lit.size() + 1);
            }
            *next = e;
            next = &e->pNext;
            ++n;
            return DB2F_GO_ON;
        });
    return EndColumns(c, r, rc, n);
}

// ---- request 15: one distinct type ------------------------------------------------------
int16_t GetType(Call& c, CSS_UdtRec* r)
{
    Host& h = *c.H;
    if (!PutObjectNames(c, r->pCid ? r->pCid->pCIDName : "", r->Name))
        return Db2NotFound(c, __LINE__);
    const int32_t rc = Db2Run(c, ST_GUDT72);
    if (rc == 100)
        return Db2NotFound(c, __LINE__);   // not in the catalog: no DB2 error
    if (rc)
        return Db2DbmsError(c, __LINE__);
    TakeIn(c, h.colname, sizeof h.colname, DB2_TRIM_NONE);
    TakeChar(c, &h.t1);
    TakeChar(c, &h.t2);
    r->Length = h.textlen;
    r->Scale = h.scale;
    std::memset(r->BaseName, ' ', 8);
    std::memcpy(r->BaseName, h.colname, std::min<size_t>(std::strlen(h.colname), 8));
    r->BaseName[8] = 0;
    r->SubType = static_cast<uint8_t>(h.t1);
    r->Ccsid = static_cast<uint8_t>(h.t2);
    return Db2Leave(c, 0, __LINE__);
}

// ---- request 36: the distinct type list -----------------------------------------------
int16_t ListTypes(Call& c, CSS_ULCtlRec* l)
{
    Host& h = *c.H;
    if (!Db2PutListNames(c, l->CidName, l->UdtName, !std::strchr(l->CidName, '%')))
        return Db2NotFound(c, __LINE__);
    const auto keep = [&] {
        TakeIn(c, h.tbname, sizeof h.tbname, DB2_TRIM_NONE);
        TakeIn(c, h.tbcreator, sizeof h.tbcreator, DB2_TRIM_8);
        return true;
    };
    const uint16_t open = static_cast<uint16_t>(ST_ULST83 + 3 * l->SelMode);
    return Db2ListRows(c, open, 0, l->hListHeap, &l->pUdtList, &l->NumRecs, keep, [&](s_CSSUdtList* e) {
        std::memcpy(e->CreatorID, h.tbcreator, std::strlen(h.tbcreator) + 1);
        std::memcpy(e->Name, h.tbname, std::strlen(h.tbname) + 1);
    });
}

}  // namespace

// ---- number texts ----------------------------------------------------------------------
void MvsCvt(const char* src, char* dst, size_t size)
{
    if (size < 3)
        return;
    size_t at = 0;
    if (*src == '-')
        dst[at++] = *src++;
    while (*src == '0' || *src == ' ')
        ++src;
    if (!*src)
        src = "0";
    std::snprintf(dst + at, size - at, "%s", src);
}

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
    case MVS_RQ_GTBL: return GetTable(c, reinterpret_cast<CSS_TblRec*>(pBRec));
    case MVS_RQ_ETBL: return ExtendedTable(c, reinterpret_cast<CSS_TblRec*>(pBRec));
    case MVS_RQ_GCOL: return GetColumns(c, reinterpret_cast<CSS_ColRec*>(pBRec));
    case MVS_RQ_ECOL: return ExtendedColumns(c, reinterpret_cast<CSS_ColRec*>(pBRec));
    case MVS_RQ_GUDT: return GetType(c, reinterpret_cast<CSS_UdtRec*>(pBRec));
    case MVS_RQ_ULST: return ListTypes(c, reinterpret_cast<CSS_ULCtlRec*>(pBRec));
    case MVS_RQ_VTXT: return ViewText(c, reinterpret_cast<s_CSS_ViewRec*>(pBRec));
    case MVS_RQ_TLST: return ListTables(c, reinterpret_cast<CSS_TLCtlRec*>(pBRec));
    case MVS_RQ_CLST: return ListCreators(c, reinterpret_cast<CSS_CLCtlRec*>(pBRec));
    case MVS_RQ_GSIG: return Signature(c, reinterpret_cast<s_CSS_DBSigRec*>(pBRec));
    default:
        if (typeCall < 0 || typeCall > MVS_RQ_ULST || (typeCall >= 32 && typeCall <= 35))
            return Db2Leave(c, 0, __LINE__);
        // A request of a later build: 7005 naming the function and request.
        ENV_ThrdDesc* td = c.Td();
        std::snprintf(td->WorkBuff, sizeof td->WorkBuff, "%s Type=%hd", traits.Func, typeCall);
        td->Edata.ExtCode = CSSERR_INFO_UNAVAIL;
        KqtSetToken(td->Edata.Token1, td->WorkBuff);
        return Db2Leave(c, CSSERR_INFO_UNAVAIL, __LINE__);
    }
}
