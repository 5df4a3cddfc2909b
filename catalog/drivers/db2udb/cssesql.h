// cssesql.h - what the embedded SQL modules of the DB2 UDB driver share: the
// host variables of one call (7.20's, then the 5.20 and 5.00 ones of their
// own), their numbers, the statement ids (7.20's, then 5.20's own, "S5_"),
// one call on the family's frame, the shared helpers and the requests.
//
// A family's host variable table gives each variable its width: the 5.20
// family binds `cname` as CSTR(9) where 7.20 binds 129 bytes, over the same
// field. So a helper takes a width from the call (`c.Len(HV_CNAME)`), never
// from the size of the field.
//
// The 5.20 blocks of Host, Hv and StmtId are one per owner of their groups:
// add only to your own block. A helper used by one module only stays in an
// anonymous namespace of that module.
#pragma once

#include "cssdbint.h"
#include "cssdb2fr.h"
#include "cssdep.h"
#include "cssnotice.h"
#include "cssobj.h"
#include "cssspc.h"
#include "cssrel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace db2esql {

// ---- host variables -----------------------------------------------------------
struct Host {
    char tname[129], cname[129], bname[129], bschema[129];
    char iname[19];
    char colname[31];
    char typename_[19];
    char pkgname[8];   // no terminator
    char type, t1, t2, t3;
    int16_t colcount, fid, tid, keycolumns, keyobid, pmapid, pctfree, keyunique;
    int16_t checkcount;
    int32_t card, longlength, trigcntI, trigcntU, trigcntD;
    int16_t tbspace_ind, itbspace_ind, ltbspace_ind;
    struct {
        uint32_t len;
        char data[65536];
    } textclob;
    int16_t bname_ind, bschema_ind, keycolumns_ind, keyobid_ind, pmapid_ind;
    int16_t keyseq, keyseq_ind;
    int16_t scale, codepage;
    char dattype[19];
    int16_t colno;
    int32_t defaultlen, seqincr, cache;
    int16_t defaultlen_ind, defaultval_ind, partseq, partseq_ind, dlfeatures_ind;
    struct {
        uint32_t len;
        uint8_t data[16];
    } startvalblob, maxvalblob, minvalblob;
    char defaultval[255];
    char dlfeatures[10];
    char icname[129], ikcname[129];
    char ikname[19];
    char t4, t5;
    int16_t userdef, sysreq, minpctused;
    char szValue[2 + 36 + 1];   // 16-bit length, the decimal text and its terminator
    char coltype[129], depcname[129], deptname[129], parcname[129], partname[129];
    char relname[19], refname[19];
    char tbcreator[129], tbname[129];
    int32_t dtypeid;
    struct {
        uint32_t len;
        uint8_t data[1];
    } precisionblob;
    int16_t parm_count;
    struct {
        uint16_t len;
        uint8_t data[180];
    } parm_signature;
    char t6, t7, t8, t9, t10, t11;
    int16_t icname_ind, colname_ind;
    char fncowner[129], fncname[19], fncspec[19];
    char prmode[6];
    int32_t lData;
    int16_t lData_ind;
    // ---- DB2 UDB 5.20 and 5.00: their own host variables, one block per owner
    // frame and groups 0, 1, 9, 31: tables, views, table lists; the pieces
    // of a text and the CLOB of the check and trigger texts
    int16_t seqno;
    int32_t textlen;
    char chktext[3601];
    char colnames[321];
    struct {
        uint32_t len;
        char data[32769];   // bound as 32768: room for the terminator behind the text
    } chkdata;

    // groups 2, 3: columns

    // groups 4, 6-8, 10-12, 15-18, 20, 21, 29, 30, 36: indexes, keys, relationships, lists, checks
    char uniquerule, nulls, status;
    char itype[4];

    // groups 22-28: name space, dependencies, triggers, routines
    int16_t colnames_ind, iname_ind;   // a routine's external name, a sourced function's source

    // A routine's text, of the size the package declares: last, and left
    // as it is by a call's start (the rest is cleared), so that a call pays
    // only for the pages a text touches.
    struct {
        uint32_t len;
        char data[1048576];
    } lobtext;
};

enum Hv : uint8_t {
    HV_END, HV_TNAME, HV_CNAME, HV_BNAME, HV_BSCHEMA, HV_BNAME_I, HV_BSCHEMA_I, HV_INAME, HV_PKGNAME, HV_TYPE,
    HV_T1, HV_T2, HV_T3, HV_COLCOUNT, HV_FID, HV_TID, HV_KEYCOLUMNS_I, HV_KEYOBID_I, HV_PMAPID_I, HV_PCTFREE,
    HV_KEYUNIQUE, HV_CARD, HV_LONGLENGTH, HV_COLNAME, HV_TEXTCLOB, HV_BNAME_TS,
    HV_INAME_TS, HV_TYPENAME_TS, HV_CHECKCOUNT, HV_TRIGI, HV_TRIGU, HV_TRIGD, HV_KEYSEQ_I, HV_TYPENAME,
    HV_SCALE, HV_CODEPAGE, HV_DATTYPE, HV_COLNO, HV_DEFAULTLEN_I, HV_SEQINCR, HV_CACHE, HV_STARTVAL, HV_MAXVAL,
    HV_MINVAL, HV_DEFAULTVAL_I, HV_PARTSEQ_I, HV_DLFEATURES_I, HV_ICNAME, HV_IKCNAME, HV_IKNAME, HV_T4, HV_T5,
    HV_KEYOBID, HV_USERDEF, HV_SYSREQ, HV_KEYCOLUMNS, HV_MINPCTUSED, HV_KEYSEQ, HV_COLTYPE, HV_DEPCNAME,
    HV_DEPTNAME, HV_PARCNAME, HV_PARTNAME, HV_RELNAME, HV_REFNAME, HV_T1_I, HV_TBCREATOR, HV_TBNAME, HV_DTYPEID,
    HV_PRECISION, HV_PARMCOUNT, HV_PARMSIG, HV_T6, HV_T7, HV_T8, HV_T9, HV_T10, HV_T11, HV_ICNAME_I, HV_COLNAME_I,
    HV_FNCOWNER, HV_FNCNAME, HV_FNCSPEC, HV_PRMODE, HV_LDATA_I, HV_LOBTEXT,

    // ---- DB2 UDB 5.20 and 5.00: their own host variables, one block per owner
    // frame and groups 0, 1, 9, 31: tables, views, table lists, texts
    HV_SEQNO, HV_TEXTLEN, HV_CHKTEXT, HV_COLNAMES, HV_CHKDATA,

    // groups 2, 3: columns: a column's default text, null when it has none
    HV_CHKTEXT_I,

    // groups 4, 6-8, 10-12, 15-18, 20, 21, 29, 30, 36: indexes, keys, relationships, lists, checks
    HV_UNIQUERULE, HV_ITYPE, HV_NULLS, HV_STATUS,

    // groups 22-28: name space, dependencies, triggers, routines
    HV5_COLNAMES_I, HV5_INAME_I,

    HV_COUNT
};

enum StmtId : uint8_t {
                      ST_PKGSET, ST_GTBL_OBJ, ST_GTBL_PKEY, ST_TLST_OPEN, ST_TLST_FETCH, ST_TLST_CLOSE, ST_GSPC, ST_SLST_OPEN,
                      ST_SLST_FETCH, ST_SLST_CLOSE, ST_GSIG, ST_VTXT, ST_ETBL_TBL,
                      ST_ETBL_TRG_OPEN, ST_ETBL_TRG_FETCH, ST_ETBL_TRG_CLOSE, ST_ETBL_VIEW, ST_GPKD_OPEN, ST_GPKD_FETCH,
                      ST_GPKD_CLOSE, ST_GPKD_NAME, ST_PLST_OPEN, ST_PLST_FETCH, ST_PLST_CLOSE, ST_GUDT, ST_ULST_OPEN,
                      ST_ULST_FETCH, ST_ULST_CLOSE, ST_GCOL_OPEN, ST_GCOL_FETCH, ST_GCOL_CLOSE, ST_GCOL_IDENT8,
                      ST_GCOL_IDENT9, ST_ECOL_OPEN, ST_ECOL_FETCH, ST_ECOL_CLOSE, ST_GIDX_OPEN, ST_GIDX_FETCH,
                      ST_GIDX_CLOSE, ST_GIDX_KEY_OPEN, ST_GIDX_KEY_FETCH, ST_GIDX_KEY_CLOSE, ST_ILST_OPEN, ST_ILST_FETCH,
                      ST_ILST_CLOSE, ST_ILST_KEY_OPEN, ST_ILST_KEY_FETCH, ST_ILST_KEY_CLOSE, ST_GREL_OPEN,
                      ST_GREL_FETCH, ST_GREL_CLOSE, ST_GCON_COUNT, ST_GCON_DEP_OPEN, ST_GCON_DEP_FETCH, ST_GCON_DEP_CLOSE,
                      ST_GCON_PAR_OPEN, ST_GCON_PAR_FETCH, ST_GCON_PAR_CLOSE, ST_RLST_OPEN, ST_RLST_FETCH, ST_RLST_CLOSE,
                      ST_CLST_OPEN, ST_CLST_FETCH, ST_CLST_CLOSE, ST_GCHK_OPEN, ST_GCHK_FETCH, ST_GCHK_CLOSE,
                      ST_GCHK_TEXT, ST_GSYN, ST_GSYN_TYPE, ST_YLST_OPEN, ST_YLST_FETCH, ST_YLST_CLOSE,
                      ST_ESRV_OPEN, ST_ESRV_FETCH, ST_ESRV_CLOSE, ST_GSEQ, ST_QLST_OPEN, ST_QLST_FETCH, ST_QLST_CLOSE,
                      ST_GTRI_OPEN, ST_GTRI_FETCH, ST_GTRI_CLOSE, ST_GTRI_TEXT,
                      ST_FLST_OPEN, ST_FLST_FETCH, ST_FLST_CLOSE,
                      ST_CNS_TABLE, ST_CNS_TYPE, ST_CNS_NAMED23, ST_CNS_NAMED24, ST_CNS_FUN_SIG, ST_CNS_FUN,
                      ST_CNS_PRC_COUNT, ST_CNS_PRC, ST_CNS_SPACE, ST_CNS_TRIGGER, ST_CNS_INDEX, ST_CNS_CONSTRAINT,
                      ST_CNS_SEQUENCE,
                      ST_GFUN_OPEN, ST_GFUN_FETCH, ST_GFUN_CLOSE, ST_GFUN_COUNT, ST_GFUN_PARM_OPEN, ST_GFUN_PARM_FETCH,
                      ST_GFUN_PARM_CLOSE, ST_GFUN_SOURCE, ST_GPRC_OPEN, ST_GPRC_FETCH, ST_GPRC_CLOSE, ST_GPRC_PARM_OPEN,
                      ST_GPRC_PARM_FETCH, ST_GPRC_PARM_CLOSE, ST_PTXT_LEN, ST_PTXT, ST_FTXT_LEN, ST_FTXT, ST_FTXT_PRED,
                      ST_FTXT_FILTER, ST_FTXT_WHEN,

                      // ---- DB2 UDB 5.20 and 5.00: their own statements, one block per owner
                      // frame and groups 0, 1, 9, 31: the closing package set, a view's text pieces
                      S5_PKGRETN, S5_ETBL_VIEW_OPEN, S5_ETBL_VIEW_FETCH, S5_ETBL_VIEW_CLOSE, S5_VTXT_OPEN,
                      S5_VTXT_FETCH, S5_VTXT_CLOSE,

                      // groups 2, 3: columns

                      // groups 4, 6-8, 10-12, 15-18, 20, 21, 29, 30, 36: indexes, keys, relationships, lists, checks
                      S5_GIDX_OPEN, S5_GIDX_FETCH, S5_GIDX_CLOSE, S5_GPKD_OPEN, S5_GPKD_FETCH, S5_GPKD_CLOSE,
                      S5_GPKD_NAME, S5_GREL_OPEN, S5_GREL_FETCH, S5_GREL_CLOSE, S5_GCON, S5_PLST_OPEN,
                      S5_PLST_FETCH, S5_PLST_CLOSE, S5_RLST_OPEN, S5_RLST_FETCH, S5_RLST_CLOSE, S5_CLST_OPEN,
                      S5_CLST_FETCH, S5_CLST_CLOSE, S5_GCHK_OPEN, S5_GCHK_FETCH, S5_GCHK_CLOSE, S5_GCHK_TEXT,
                      S5_SLST_OPEN, S5_SLST_FETCH, S5_SLST_CLOSE, S5_ILST_OPEN, S5_ILST_FETCH, S5_ILST_CLOSE,

                      // groups 22-28: name space, dependencies, triggers, routines

                      ST_COUNT };

static_assert(HV_COUNT <= 255 && ST_COUNT <= 255, "host variable and statement numbers are one byte");

// The 7.20 statement table and host variables (7.10's and 6.10's are derived
// from them); the 5.20 family of the release bound, null for the others.
const Db2Family* Family0520(uint8_t dllVer);

// ---- one call ----------------------------------------------------------------------
const Db2Family& BoundFamily();

struct Call : Db2Call {
    std::unique_ptr<Host> H{static_cast<Host*>(std::memset(new Host, 0, offsetof(Host, lobtext)))};
    Call() : Db2Call(BoundFamily()) { Blk = reinterpret_cast<uint8_t*>(H.get()); }
    const Db2Stmt& Stmt(StmtId id) const { return Fam->Stmts[id]; }
    bool Has(StmtId id) const { return Fam->Stmts[id].callType != 0; }
    // Whether the release's statement fetches `hv` (6.10's lack identity,
    // generation, parameter group and procedure options; 5.00's append mode).
    bool Reads(StmtId id, Hv hv) const
    {
        const auto& out = Fam->Stmts[id].out;
        return std::find(std::begin(out), std::end(out), hv) != std::end(out);
    }
    const KqtSite& Site() const { return Fam->Site; }
    // The family's width of a host variable (CSTR: with its terminator).
    uint32_t Len(Hv hv) const { return Fam->Hv[hv].len; }
    // The 5.20 or 5.00 statements are bound.
    bool Udb5() const { return Family0520(Db2Bound().DllVer) == Fam; }
};

// A host variable's text within its field, terminated or not.
template <size_t N>
std::string HostText(const char (&s)[N])
{
    return std::string(s, strnlen(s, N));
}

// A list row left out (a name longer than its field, a key row past its
// index's count): besides the trace, a notice for the caller.
inline void ListSkipped(Call& c, const char* list, const std::string& row, const std::string& why)
{
    CssSkipNotice(c.Td(), "DB2 UDB", std::string(list) + " list", row, why);
}
inline constexpr const char* kNameTooLong = "a name of it is longer than the list's field";

// ---- the shared frame under the names the requests use ------------------------------
inline int32_t Run(Call& c, StmtId id, uint16_t section = 0) { return Db2Run(c, id, section); }
inline constexpr auto XlateStr = Db2XlateStr;
inline constexpr auto XlateChar = Db2XlateChar;
inline constexpr auto XlateFixed = Db2XlateFixed;
inline constexpr auto Leave = Db2Leave;
inline constexpr auto DbmsError = Db2DbmsError;
inline constexpr auto NotFound = Db2NotFound;
inline constexpr auto NoStorage = Db2NoStorage;
inline constexpr auto TooLong = Db2TooLong;
// A 16-bit count that holds no more (a damaged catalog): the cursor of
// `close` is closed and the read fails naming the count (7060), so a count
// never turns negative. DB2F_GO_ON while there is room.
inline int16_t CountFull(Call& c, int16_t n, StmtId close, int32_t line, const char* name)
{
    if (n < INT16_MAX)
        return DB2F_GO_ON;
    Run(c, close);
    return TooLong(c, line, name);
}
inline constexpr auto PutName = Db2PutName;
inline constexpr auto TakeText = Db2TakeText;

inline const char* CidOf(const CSS_ObjRec* o) { return o->pCID && o->pCID->pCIDName ? o->pCID->pCIDName : ""; }

// A fetched string of host variable `hv` ended within the family's width and
// translated; a creator (`schema`) fetched by 5.20 or 5.00 loses the blanks
// that pad its 8 characters.
void TakeIn(Call& c, Hv hv, bool schema = false);

// A list row's creator and name (bschema, bname): see Db2ListNamesFit.
bool ListNamesFit(Call& c, int32_t line);
// A list's creator and name into cname and tname: a creator without '%' is
// taken as exact and blank-padded to 8.
bool PutListNames(Call& c, const char* cid, const char* name);
// A creator and a name into cname and tname, translated; false when either
// does not fit the family's host variable (never cut).
bool PutNames(Call& c, const char* cid, const char* name);
// The names of a cached table into cname and tname; false when they do not fit.
bool PutTableNames(Call& c, const s_CSS_IntTbl* t);

template <class E, class Keep, class Fill>
int16_t ListRows(Call& c, StmtId open, uint16_t section, KQT_HHEAP heap, E** head, int32_t* numRecs, Keep keep,
                 Fill fill)
{
    return Db2ListRows(c, open, section, heap, head, numRecs, keep, fill);
}

// A request whose statements the release's package has not: 7005 naming
// the function and the request ("CSSDB22V0710ESql Type=34").
int16_t Unserved(Call& c, int16_t typeCall);

// ---- the requests of 7.20 (cssc272e), which the earlier releases run on their own statements
int16_t GetTable(Call& c, CSS_TblRec* t);
int16_t ExtendedTable(Call& c, CSS_TblRec* t);
// Request 1 for a cached table, its names already in cname and tname.
int16_t TableStorage(Call& c, CSS_TblRec* t);
int16_t ListTables(Call& c, CSS_TLCtlRec* l);
int16_t ViewText(Call& c, s_CSS_ViewRec* v);
// Request 1: a cached table's storage, else its view's details read by
// `view`; 7071 when no table is cached.
int16_t TableOrView(Call& c, CSS_TblRec* t, int16_t (*view)(Call&, CSS_TblRec*));
int16_t GetSpace(Call& c, CSS_TspRec* r);
int16_t ListSpaces(Call& c, CSS_SLCtlRec* l);
int16_t GetSignature(Call& c, s_CSS_DBSigRec* r);
int16_t PrimaryKey(Call& c, CSS_PKRec* k);
int16_t ListPrimaryKeys(Call& c, CSS_PLCtlRec* l);
int16_t UserType(Call& c, CSS_UdtRec* u);
int16_t Columns(Call& c, CSS_ColRec* r);
int16_t ExtColumns(Call& c, CSS_ColRec* r);
// A request 2 row's type code (its 8 characters blank-padded to 18, the
// form of the data type table's names), null mode, length, scale, number,
// code page, key position and default size into its element.
void PutColumnRow(Call& c, CSS_ColEle* e);
// Requests 2 and 3: the rows of `open` chained in fetch order into pCols and
// counted in NumCols; `check` runs first (DB2F_GO_ON keeps the row), then
// `make` gives its element, or none and the code to leave with.
int16_t ChainColumns(Call& c, CSS_ColRec* r, StmtId open, StmtId close, const std::function<void()>& before,
                     const std::function<int16_t()>& check, const std::function<int16_t(CSS_ColEle**)>& make);
// A request 3 element from the column heap with room for a default of
// `fetched` characters (or the catalog's longer length) and `extra` bytes,
// its number and default size set; null when the heap has none.
CSS_ColEle* NewExtColumn(Call& c, CSS_ColRec* r, size_t fetched, size_t extra);
// A request 3 row's logged and compact letters, partitioning key position
// and (with `datalinks`) DATALINK features into its element's part.
void PutExtColumn(Call& c, CSS_ColEle* e, bool datalinks);
// A fetched default of `fetched` characters into the element NewExtColumn gave.
void PutDefault(CSS_ColEle* e, const char* text, size_t fetched);
// A request 3 row's default not cut: DB2F_GO_ON; else the cursor closed
// and the read fails naming DefValue.
int16_t WholeDefault(Call& c);
int16_t ListUserTypes(Call& c, CSS_ULCtlRec* l);
int16_t Indexes(Call& c, CSS_IdxRec* r);
int16_t ListIndexes(Call& c, CSS_ILCtlRec* l);
int16_t Relationships(Call& c, CSS_Cid_RelSet* r);
int16_t KeyPairs(Call& c, CSS_RelConSet* r);
int16_t ListRelationships(Call& c, CSS_RLCtlRec* l);
int16_t ListCreators(Call& c, CSS_CLCtlRec* l);
int16_t Checks(Call& c, CSS_CheckRec* r);
int16_t AliasOf(Call& c, s_CSS_SynRec* r);
int16_t ListAliases(Call& c, s_CSS_YLCtlRec* l);
int16_t Dependencies(Call& c, s_SrvAcqDep* r);
int16_t Sequence(Call& c, CSS_SeqRec* r);
int16_t ListSequences(Call& c, CSS_QLCtlRec* l);
int16_t Functions(Call& c, s_CSS_ProcRec* r);
int16_t Procedures(Call& c, s_CSS_ProcRec* r);
int16_t FunctionText(Call& c, s_CSS_ProcRec* r);
int16_t ProcedureText(Call& c, s_CSS_ProcRec* r);
int16_t ListRoutines(Call& c, s_CSS_FLCtlRec* l);
int16_t NameSpace(Call& c, s_CSS_CNS_Rec* q);
int16_t Triggers(Call& c, s_CSS_TrigRec* r);
int16_t TriggerText(Call& c, s_CSS_TrigRec* r);

// Shared by the index, key, relationship and check requests of 7.20 and 5.20.
// A zeroed entry of `size` bytes from `heap`; null when none can be had.
void* HeapEntry(KQT_HHEAP heap, size_t size);
// Key column rows stored per index of a table (CSS_IdxSet's room).
constexpr int16_t kIdxKeyRoom = 16;
// v within 0 to hi.
inline int16_t Clamp(int16_t v, int16_t hi) { return std::max<int16_t>(0, std::min(v, hi)); }
// e chained behind last (at head when the chain is empty).
template <class T>
void Append(T*& head, T*& last, T* e)
{
    (last ? last->pNext : head) = e;
    last = e;
}
// A name and its ordering into key column j of an index entry.
template <class E>
void PutKeyColumn(E* e, int32_t j, const char* name, char order)
{
    std::memcpy(e->Col[j].ColName, name, std::strlen(name) + 1);
    e->Col[j].Ordering = static_cast<uint8_t>(order);
}
// An index's unique rule ('U' unique, 'P' primary key) and object id.
void IndexRule(const Host& h, char rule, CSS_IdxSet* e);
// The primary key's index name (statement `stmt`) when the caller asks for
// it: true with the name fetched; else false and *rc the request's result.
bool PrimaryKeyName(Call& c, StmtId stmt, int16_t* rc);

// A relationship's key that the constraint build could not pair fails the
// read here, naming the relationship: the build itself passes such a link
// over, and the relationship would vanish from every list. -1 with 7015 for
// the dependent's key, 7007 for the parent's, "Rel=<name> <what>".
int16_t BadKey(Call& c, int32_t line, const CSS_RelConSet* r, bool parent, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));
// An index key the table cannot have (a damaged catalog) fails the read
// naming the index (`iname`): -1 with 7067, "Idx=<name> <what>".
int16_t BadIndexKey(Call& c, int32_t line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// Whether an index's column count agrees with the `rows` of its key the
// catalog gave (those past `room` not counted): the count takes in the
// included columns too, so it is the rows' number. False for a count below
// 1, beyond the rows (key rows missing) or below them (a damaged count: the
// last columns would be lost, or taken for included ones), which the read
// refuses as BadIndexKey "NumCols=<count>".
bool IndexCountWhole(int32_t count, int32_t rows, int32_t room);
// The key columns of a relationship checked whole: NumCols 1 to 64, each
// side's positions 1 to NumCols once each, every column one of its table's
// (when the table's columns are cached). 0, or the exit of BadKey.
int16_t KeysWhole(Call& c, const CSS_RelConSet* r);
// A constraint's text (statement `stmt`, its CLOB of `room` bytes at data
// and *len) into its own block of hChkHeap, terminated after its last byte.
int16_t CheckText(Call& c, CSS_CheckRec* r, CSS_CheckSet* e, StmtId stmt, uint32_t* len, char* data, uint32_t room);
// How a release reads a table's check constraints (request 16): its
// statements, the CLOB of a constraint's text (its length, data and room),
// and its rules for the columns of one constraint: 5.x gives a constraint
// of several columns ColId 0 and lets the count saturate, 7.20 to 6.10 count
// every column and fail the read past 32,767 (7060 "ColId"); a generated
// column's expression is marked where the fetch reads its letter.
struct CheckForm {
    StmtId open, close, fetch, text;
    uint32_t* len;
    char* data;
    uint32_t room;
    bool severalColumnsIdZero;
    bool columnCountFails;
};
// One element per constraint, a run of its column rows; its text in its
// own block.
int16_t ChecksOf(Call& c, CSS_CheckRec* r, const CheckForm& f);
// How a release reads a specific function's parameter and result rows
// (section of ST_GFUN_PARM_OPEN): how a row's texts are taken in and its
// entry typed (0, or the exit's code), and its rules: 7.20 to 6.10 make a
// table function's result list even when the counts leave no row for it,
// fill its first result from a 'C' row, name every row that has a name and
// keep its group; 5.x name a table function's result columns only.
struct FunctionParmForm {
    void (*take)(Call& c);
    int16_t (*type)(Call& c, s_Parm_Set* p);
    bool tableResultsAlways;
    bool tableColumnFirst;
    bool everyRowNamed;
    bool grouped;
};
// The parameters counted, a scalar function's result and, when a row is
// left for it, its cast-from type, a table function's result columns; a row
// with no entry to fill is not stored.
int16_t FunctionParmsOf(Call& c, s_Db2UDB_Fun* f, const FunctionParmForm& form);
// The index kinds InclType asks for into t1 to t3, translated; answers the
// section of `open` that ExclType chooses (IndexListVariant).
uint16_t IndexListSection(Call& c, const CSS_ILCtlRec* l, StmtId open);
uint16_t IndexListVariant(const Call& c, const CSS_ILCtlRec* l, StmtId open);
// The database's indexes on the cursor of `open`, the kinds and section as
// the list asks: before() readies each FETCH, take() reads the fetched row,
// a table of pExclList is passed over, fits(cut) keeps the row (its names
// were cut when `cut`), make(&e) builds its entry (null: left out); chained
// at pIdxList and counted in NumRecs.
template <class Before, class Take, class Fits, class Make>
int16_t IndexListChain(Call& c, CSS_ILCtlRec* l, StmtId open, const char* alias, Before before, Take take, Fits fits,
                       Make make)
{
    Host& h = *c.H;
    const uint16_t section = IndexListSection(c, l, open);
    CSS_PubFunc* css = cssgfloc();
    const bool exclude = (l->ExclType & 1) && l->pExclList && css && css->pCSSFindTblList;
    s_CSSDbmsIndexList* last = nullptr;
    int32_t fetched = 0;
    const int16_t walk = Db2Walk(c, open, section, before, [&]() -> int16_t {
        ++fetched;
        const bool cut = c.Ca.sqlwarn[1] == 'W';
        take();
        if (exclude && css->pCSSFindTblList(l->pExclList, alias, h.icname, h.bname))
            return DB2F_GO_ON;
        if (!fits(cut))
            return DB2F_GO_ON;
        s_CSSDbmsIndexList* e = nullptr;
        if (int16_t rc = make(&e))
            return rc;
        if (!e)
            return DB2F_GO_ON;
        Append(l->pIdxList, last, e);
        ++l->NumRecs;
        return DB2F_GO_ON;
    });
    if (walk != DB2F_GO_ON)
        return walk;
    return fetched ? Leave(c, 0, __LINE__) : NotFound(c, __LINE__);
}
// A table's indexes on the cursor of `open` (`close` its CLOSE): before()
// readies each FETCH, take() reads the fetched row (DB2F_GO_ON to keep it),
// make(&e) builds its entry; chained at pIdx and counted in NumIdx.
template <class Before, class Take, class Make>
int16_t IndexChain(Call& c, CSS_IdxRec* r, StmtId open, StmtId close, Before before, Take take, Make make)
{
    CSS_IdxSet* last = nullptr;
    int16_t n = 0;
    const int16_t walk = Db2Walk(c, open, 0, before, [&]() -> int16_t {
        if (const int16_t rc = take(); rc != DB2F_GO_ON)
            return rc;
        if (const int16_t rc = CountFull(c, n, close, __LINE__, "NumIdx"); rc != DB2F_GO_ON)
            return rc;
        CSS_IdxSet* e = nullptr;
        if (int16_t rc = make(&e))
            return rc;
        Append(r->pIdx, last, e);
        ++n;
        return DB2F_GO_ON;
    });
    if (walk != DB2F_GO_ON)
        return walk;
    r->NumIdx = n;
    r->DDLData = 1;
    return n ? Leave(c, 0, __LINE__) : NotFound(c, __LINE__);
}
// A creator's relationships on the cursor of `open` (`close` its CLOSE),
// the creator in cname of `size` bytes: take() reads the fetched row
// (DB2F_GO_ON to keep it), fill(e) writes its new entry; chained at pRel
// and counted in NumRels.
template <class Take, class Fill>
int16_t RelChain(Call& c, CSS_Cid_RelSet* r, size_t size, StmtId open, StmtId close, Take take, Fill fill)
{
    Host& h = *c.H;
    if (!PutName(h.cname, size, r->pCIDName ? r->pCIDName : ""))
        return NotFound(c, __LINE__);
    XlateStr(c.Out, h.cname, size);
    Run(c, open);   // a failed OPEN shows as the first FETCH's error
    CSS_Cid_RelEnt* last = nullptr;
    int16_t n = 0;
    const int16_t walk = Db2Fetch(c, open, 0, [&]() -> int16_t {
        if (const int16_t rc = take(); rc != DB2F_GO_ON)
            return rc;
        if (const int16_t rc = CountFull(c, n, close, __LINE__, "NumRels"); rc != DB2F_GO_ON)
            return rc;
        auto* e = static_cast<CSS_Cid_RelEnt*>(HeapEntry(r->hMemHeap, sizeof(CSS_Cid_RelEnt)));
        if (!e)
            return NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname);
        fill(e);
        Append(r->pRel, last, e);
        ++n;
        return DB2F_GO_ON;
    });
    if (walk != DB2F_GO_ON)
        return walk;
    r->NumRels = n;
    return n ? Leave(c, 0, __LINE__) : NotFound(c, __LINE__);
}

// The routine helpers 5.20 shares (requests 26 and 27).
// A zeroed entry of the cache's record heap; null when none can be had.
void* RecordEntry(size_t size);
// A name sunk into the cache; false with 7058 naming `field`.
bool Sink(Call& c, const char* text, const char** out, const char* field);
// The data type table's row of type `name` (blank-padded to 18 characters)
// into a parameter entry with its length and scale; bit data for a
// character class without code page.
void PutParmType(const Host& h, const char* name, s_Parm_Set* p);
// The names of a parameter or result entry: its type's schema and name,
// its own name when `named`, its group when `grouped` and read; false
// with 7058.
bool SinkParmNames(Call& c, s_Parm_Set* p, bool named, bool grouped);
// A procedure parameter's names (type schema, type, icname) and its mode
// from prmode ("IN", "OUT", "INOUT"), not a locator; false with 7058.
bool ProcedureParmNames(Call& c, s_Parm_Set* e);
// A routine record (s_Db2UDB_Fun, s_Db2UDB_Prc) with room for its external
// name `ext` (k bytes) after it, its specific name (colname) sunk; null
// with the exit taken (*rc).
template <class R>
R* NewRoutine(Call& c, const char* ext, size_t k, int16_t* rc);

// A parameter list with room for `room` entries, at least one (entry 0 of a
// result or cast list is written whatever the counts said).
struct ParmList {
    s_CSSINT_CallParm* L = nullptr;
    int32_t Room = 0;
    bool Make(int32_t room, int16_t type, int16_t count)
    {
        Room = std::max(room, 1);
        L = static_cast<s_CSSINT_CallParm*>(
            RecordEntry(offsetof(s_CSSINT_CallParm, Parms) + sizeof(s_Parm_Set) * static_cast<size_t>(Room)));
        if (L) {
            L->Type = type;
            L->ParmCnt = count;
        }
        return L != nullptr;
    }
    // The next entry appended, or null past the room (the row is dropped).
    s_Parm_Set* Append() { return L && L->ParmCnt < Room ? &L->Parms[L->ParmCnt++] : nullptr; }
    s_Parm_Set* First() { return L ? &L->Parms[0] : nullptr; }
};

// The specific routines of cursor `open` chained from `*head` in fetch
// order: `before` readies each FETCH; `row(n, &ext, &k)` takes the n-th
// row's key and texts (0, or the exit's code) and names its external name;
// `fill` completes a new record. None is 7071, else DB2Cnt and the success
// exit.
template <class R, class Before, class Row, class Fill>
int16_t ChainRoutines(Call& c, s_CSS_ProcRec* r, StmtId open, R** head, Before before, Row row, Fill fill)
{
    if (!PutNames(c, r->Owner, r->Name))
        return NotFound(c, __LINE__);   // longer than the release's names: nothing sent
    R* last = nullptr;
    int32_t n = 0;
    Run(c, open);   // not examined: a failed OPEN shows at the first FETCH
    const int16_t walk = Db2Fetch(c, open, 0, before, [&]() -> int16_t {
        const char* ext = "";
        size_t k = 0;
        int16_t rc = row(n, &ext, &k);
        if (rc)
            return rc;
        R* e = NewRoutine<R>(c, ext, k, &rc);
        if (!e)
            return rc;
        (last ? last->pNext : *head) = e;
        last = e;
        ++n;
        rc = fill(e);
        return rc ? rc : DB2F_GO_ON;
    });
    if (walk != DB2F_GO_ON)
        return walk;
    if (!n)
        return NotFound(c, __LINE__);
    r->DB2Cnt = static_cast<int16_t>(std::min<int32_t>(n, INT16_MAX));
    return Leave(c, 0, __LINE__);
}

// ---- 5.20 and 5.00 (cssc252e): the dispatch and the groups of their own ------------
// The requests of 5.20 and 5.00 on their statements: 5, 13, 14, 19, 32 to 35
// and any value outside 0 to 36 select nothing (0).
int16_t Db2ESql0520(Call& c, uint8_t* pBRec, int16_t typeCall);

// groups 2, 3: columns (cssc252c)
int16_t Columns0520(Call& c, CSS_ColRec* r);
int16_t ExtColumns0520(Call& c, CSS_ColRec* r);

// groups 4, 6-8, 10-12, 16, 18, 20: indexes, keys, relationships, lists, checks (cssc252k)
int16_t Indexes0520(Call& c, CSS_IdxRec* r);
int16_t PrimaryKey0520(Call& c, CSS_PKRec* k);
int16_t Relationships0520(Call& c, CSS_Cid_RelSet* r);
int16_t KeyPairs0520(Call& c, CSS_RelConSet* r);
int16_t ListPrimaryKeys0520(Call& c, CSS_PLCtlRec* l);
int16_t ListRelationships0520(Call& c, CSS_RLCtlRec* l);
int16_t ListCreators0520(Call& c, CSS_CLCtlRec* l);
int16_t Checks0520(Call& c, CSS_CheckRec* r);
int16_t ListSpaces0520(Call& c, CSS_SLCtlRec* l);
int16_t ListIndexes0520(Call& c, CSS_ILCtlRec* l);

// groups 23, 26, 27: dependencies, functions, procedures (cssc252g)
int16_t Dependencies0520(Call& c, s_SrvAcqDep* r);
int16_t Functions0520(Call& c, s_CSS_ProcRec* r);
int16_t Procedures0520(Call& c, s_CSS_ProcRec* r);

}  // namespace db2esql
