// cssdb2fr.h - the embedded SQL frame both DB2 families link: the statement
// protocol of the client runtime, the package set to the alias's collection
// and back to "NULLID  ", code page translation, the DB2 error report into
// the relational thread block (7500), not found (7071), storage (7060), the
// exit, and the cursor walks the requests build lists with.
//
// A family differs by a traits record (Db2Family): its function name, its
// exit text and storage text, its program id, its host variables and its
// statement table. The host variables of one call live in one block that the
// family's call owns; the frame reaches them by the offsets of its table.
#pragma once

#include "cssdb2rt.h"
#include "cssint.h"
#include "kqterr.h"
#include "kqtfrm.h"
#include "sqlrt.h"

#include <cstdarg>
#include <climits>
#include <cstddef>
#include <cstring>

// The driver vector members in vector order: X(number, member, suffix).
#define DB2_MEMBERS(X)                                                                                       \
    X(0, pCssGetTblRec, "GTbl") X(1, pCssExpTblRec, "ETbl") X(2, pCssGetIdxRec, "GIdx")                      \
    X(3, pCssGetPKDRec, "GPKd") X(4, pCssGetRelSet, "GRel") X(5, pCssGetConSet, "GCon")                      \
    X(6, pCssGetColRec, "GCol") X(7, pCssExpColRec, "ECol") X(8, pCssGetUdtData, "GUdt")                     \
    X(9, pCssGetTblList, "TLst") X(10, pCssGetPKDList, "PLst") X(11, pCssGetRelList, "RLst")                 \
    X(12, pCssGetCidList, "CLst") X(13, pCssGetChkData, "GChk") X(14, pCssGetRulData, "GRul")                \
    X(15, pCssGetDftData, "GDft") X(16, pCssGetSpcData, "GSpc") X(17, pCssGetSpcList, "SLst")                \
    X(18, pCssGetDbnList, "DLst") X(19, pCssGetIdxList, "ILst") X(20, pCssGetDbmSign, "GSig")                \
    X(21, pCssChkNameSpc, "CNSp") X(22, pCssExeDbmsSrv, "ESrv") X(23, pCssGetSeqRec, "GSeq")                 \
    X(24, pCssGetSeqList, "QLst") X(25, pCssGetTrgData, "GTri") X(26, pCssGetPrcData, "GPrc")                \
    X(27, pCssGetPrcList, "FLst") X(28, pCssGetSynData, "GSyn") X(29, pCssGetSynList, "YLst")                \
    X(30, pCssGetVueText, "VTxt") X(31, pCssGetErrMsg, "GErr") X(32, pCssGetUdtList, "ULst")                 \
    X(33, pCssGetRuleList, "LLst") X(34, pCssGetDfltList, "ELst") X(35, pCssIntTBLProc, "IntTBL")            \
    X(36, pCssIntCOLProc, "IntCOL") X(37, pCssIntIDXProc, "IntIDX") X(38, pCssIntPKDProc, "IntPKD")          \
    X(39, pCssIntCHKProc, "IntCHK") X(40, pCssIntTRIProc, "IntTRI") X(41, pCssIntRELProc, "IntREL")          \
    X(42, pCssIntSEQProc, "IntSEQ") X(43, pCssIntPRCProc, "IntPRC") X(44, pCssIntFUNProc, "IntFUN")          \
    X(45, pCssIntPKGProc, "IntPKG") X(46, pCssIntALSProc, "IntALS") X(47, pCssIntSYNProc, "IntSYN")          \
    X(48, pCssIntUDTProc, "IntUDT") X(49, pCssIntRULProc, "IntRUL") X(50, pCssIntDFTProc, "IntDFT")          \
    X(51, pCssIntTSPProc, "IntTSP") X(52, pCssIntCLSProc, "IntCLS") X(53, pCssIntBUFProc, "IntBUF")          \
    X(54, pCssIntSTGProc, "IntSTG") X(55, pCssIntNODProc, "IntNOD") X(56, pCssIntROLProc, "IntROL")          \
    X(57, pCssDdlTBLProc, "DdlTBL") X(58, pCssDdlCOLProc, "DdlCOL") X(59, pCssDdlIDXProc, "DdlIDX")          \
    X(60, pCssDdlUNQProc, "DdlUNQ") X(61, pCssDdlPKDProc, "DdlPKD") X(62, pCssDdlCHKProc, "DdlCHK")          \
    X(63, pCssDdlTRIProc, "DdlTRI") X(64, pCssDdlRELProc, "DdlREL") X(65, pCssDdlSEQProc, "DdlSEQ")          \
    X(66, pCssDdlPRCProc, "DdlPRC") X(67, pCssDdlFUNProc, "DdlFUN") X(68, pCssDdlPKGProc, "DdlPKG")          \
    X(69, pCssDdlALSProc, "DdlALS") X(70, pCssDdlSYNProc, "DdlSYN") X(71, pCssDdlUDTProc, "DdlUDT")          \
    X(72, pCssDdlRULProc, "DdlRUL") X(73, pCssDdlDFTProc, "DdlDFT") X(74, pCssDdlTSPProc, "DdlTSP")          \
    X(75, pCssDdlCLSProc, "DdlCLS") X(76, pCssDdlBUFProc, "DdlBUF") X(77, pCssDdlSTGProc, "DdlSTG")          \
    X(78, pCssDdlNODProc, "DdlNOD") X(79, pCssDdlROLProc, "DdlROL")

// One host variable of a family: SQL type, length, offset in the host block,
// offset of its indicator (0: none) and its name.
struct Db2HvDef {
    uint16_t type;
    uint32_t len;
    size_t data;
    size_t ind;
    const char* name;
};

// One statement of a package: section (0 with call type 0: the release has
// no such statement), call type, statement id (sqlaaloc), the host variables
// in and out by their number in the family's table (0 ends a list; an input
// list holds up to nine, as the dependency cursor that names its creator
// nine times).
struct Db2Stmt {
    uint16_t section;
    uint16_t callType;
    uint16_t stmtNo;
    uint8_t in[10];
    uint8_t out[40];
};

// Trailing blanks cut of a fetched string (the family's output rule).
enum Db2Trim : uint8_t {
    DB2_TRIM_NONE = 0,
    DB2_TRIM_8 = 8,       // a creator: cut only when it holds exactly 8 characters
    DB2_TRIM_30 = 30,     // a label: cut only when it holds exactly 30 characters
    DB2_TRIM_WHOLE = 255, // from the string's end, whatever its length
};

struct Db2Family {
    KqtSite Site;              // module and function of the embedded SQL function
    const char* ExitText;      // "Execute SQL Exit" or "Success"
    const char* StorageFmt;    // "Getstg Cid=%s,Tbl=%s" or "GetEle Cid=%s,Tbl=%s"
    char DbmsType;             // for the error report when there is no connection
    const char* ProgramId[5];  // precompiler data, creator, package, token, more data (8 each)
    const Db2HvDef* Hv;
    const Db2Stmt* Stmts;
    uint8_t PkgName, CName, TName;   // host variables the frame uses
    uint16_t OpenStmt;               // the opening package set statement
    uint16_t CloseStmt;              // the closing one
    bool SetdOnlyOnZero;             // sqlasetd only when sqlaaloc left 0 (else: unless 4959)
    bool OutListOwnId;               // a statement's output list has the id after its input list's
};

// Codes of the embedded SQL function besides 0.
constexpr int16_t DB2F_NOT_FOUND = 7071;
constexpr int16_t DB2F_NO_STORAGE = 7060;
constexpr int16_t DB2F_DBMS_ERROR = 7500;
// What a row of a cursor walk answers besides the code of an exit taken.
constexpr int16_t DB2F_GO_ON = INT16_MIN;       // fetch the next row
constexpr int16_t DB2F_STOP = INT16_MIN + 1;    // enough: close the cursor

// One call of a family's embedded SQL function.
struct Db2Call {
    CssFrame Fr;
    const Db2Family* Fam;
    s_RDBConnCB* Conn = nullptr;
    uint8_t* Blk = nullptr;   // the host block
    sqlca Ca{};
    const uint8_t* In = nullptr;    // inbound code page table
    const uint8_t* Out = nullptr;   // outbound
    explicit Db2Call(const Db2Family& fam) : Fam(&fam) {}
    ENV_ThrdDesc* Td() const { return Fr.Td(); }
    char* Str(uint8_t hv) const { return reinterpret_cast<char*>(Blk + Fam->Hv[hv].data); }
};

// The start of a call: the connection's tables, the entry trace, the
// connection made the thread's DB2 connection, the thread markers and the
// opening package set. False when that failed: `*rc` is then the code of
// the exit taken.
bool Db2Begin(Db2Call& c, void* hCtlgConn, int16_t typeCall, int16_t* rc);

// Runs statement `id` of the family's table as the precompiler writes it;
// `section` (not 0) overrides the table's. Answers SQLCODE.
int32_t Db2Run(Db2Call& c, uint16_t id, uint16_t section = 0);
// The package set (statement `id`): the first 8 characters of the
// collection, blank-padded, no terminator.
int32_t Db2SetPackage(Db2Call& c, const char* collection, uint16_t id);

// String form: translate up to n bytes, stopping after a byte that becomes 0.
void Db2XlateStr(const uint8_t* table, char* s, size_t n);
void Db2XlateChar(const uint8_t* table, char* ch);
// Fixed form over n bytes.
void Db2XlateFixed(const uint8_t* table, char* s, size_t n);
// Cuts trailing blanks of a fetched string of `size` bytes by `rule`; the
// string is first ended within its field.
void Db2TrimBlanks(char* s, size_t size, Db2Trim rule);

// A fetched string of `size` bytes: ended within its field, translated
// through the inbound table (null: none), then cut by `rule`.
void Db2TakeIn(const uint8_t* in, char* s, size_t size, Db2Trim rule);

// The exit with `rc` (0: success): traces, error area, the closing package
// set, the thread marker.
int16_t Db2Leave(Db2Call& c, int16_t rc, int32_t line);
// The DB2 error report: the SQLCA into the relational thread block, 7500.
int16_t Db2DbmsError(Db2Call& c, int32_t line);
// Not in the catalog: "Cid=%s,Tbl=%s" with the names as sent.
int16_t Db2NotFound(Db2Call& c, int32_t line);
// Storage not obtained: 7060 with the earlier code moved down; `fmt` names what.
int16_t Db2NoStorage(Db2Call& c, int32_t line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// An output the runtime cut or too long for its field: -1 with 7060 naming it.
int16_t Db2TooLong(Db2Call& c, int32_t line, const char* field);
// A damaged key refused: -1 with `code` and the token "<kind>=<name> <what>"
// (`what` at most 39 characters, or made from fmt and ap), such as
// "Idx=IX1 KeySeq=99".
int16_t Db2RefuseKey(Db2Call& c, int32_t line, int32_t code, const char* kind, const char* name, const char* what);
int16_t Db2RefuseKey(Db2Call& c, int32_t line, int32_t code, const char* kind, const char* name, const char* fmt,
                     va_list ap);
// The key columns the column rows mark (`keyed`) against the key's width
// the catalog keeps for table `table`: DB2F_GO_ON when they agree, else
// 7007 "Tbl=<table> KeyColumns=<width> KeySeq=<first short> Missing", as
// catalog services fails a key whose positions break the catalog. A key
// column whose row is gone, or whose place in the key is, leaves a shorter
// key that its positions alone cannot show: never read as another key.
int16_t Db2KeyWidth(Db2Call& c, int32_t line, const char* table, int16_t width, int16_t keyed);
// Whether `name` is a column of the cached table `t`; true when its columns
// are not cached (nothing to compare with).
bool Db2ColumnOfTable(const s_CSS_IntTbl* t, const char* name);

// A name into its host variable: false when it does not fit (never cut).
bool Db2PutName(char* hv, size_t size, const char* name);
// A fetched text into a request field of `size` bytes: false when the
// runtime cut it or it does not fit.
bool Db2TakeText(const Db2Call& c, char* field, size_t size, const char* hv, size_t hvSize);
// A list row's creator and name fit their 64-character fields and were not
// cut by the runtime; else the row is left out, traced.
bool Db2ListNamesFit(Db2Call& c, int32_t line, const char* cid, size_t cidSize, const char* name, size_t nameSize);
// A list's creator and name into the family's cname and tname, translated:
// an exact creator shorter than 8 characters is blank-padded to 8. False,
// traced, when either does not fit its host variable.
bool Db2PutListNames(Db2Call& c, const char* cid, const char* name, bool exactCreator);

// Walks the cursor of `open` (its FETCH and CLOSE follow it in the table) on
// `section` (0: the table's): `before()` readies the outputs before each
// FETCH; `row()` runs for each fetched row and answers DB2F_GO_ON, DB2F_STOP,
// or the code the call already left with. The CLOSE runs at the end (its
// result is not examined). Answers DB2F_GO_ON after the last row, or the
// code of the exit taken.
// Db2Fetch is the same walk on a cursor already opened, for the requests
// whose OPEN is not examined (a failed OPEN shows as the first FETCH's error).
template <class Before, class Row>
int16_t Db2Fetch(Db2Call& c, uint16_t open, uint16_t section, Before before, Row row)
{
    for (;;) {
        before();
        const int32_t rc = Db2Run(c, static_cast<uint16_t>(open + 1), section);
        if (rc == 100)
            break;
        if (rc)
            return Db2DbmsError(c, __LINE__);
        const int16_t r = row();
        if (r == DB2F_STOP)
            break;
        if (r != DB2F_GO_ON)
            return r;
    }
    Db2Run(c, static_cast<uint16_t>(open + 2), section);
    return DB2F_GO_ON;
}
template <class Before, class Row>
int16_t Db2Walk(Db2Call& c, uint16_t open, uint16_t section, Before before, Row row)
{
    if (Db2Run(c, open, section))
        return Db2DbmsError(c, __LINE__);
    return Db2Fetch(c, open, section, before, row);
}
template <class Row>
int16_t Db2Walk(Db2Call& c, uint16_t open, uint16_t section, Row row)
{
    return Db2Walk(c, open, section, [] {}, row);
}
template <class Row>
int16_t Db2Fetch(Db2Call& c, uint16_t open, uint16_t section, Row row)
{
    return Db2Fetch(c, open, section, [] {}, row);
}

// Ties each check of the chain that names one column to that column's
// place among the table's cached columns (ColId from 1), by the column's
// sunk name: equal names share one copy. A name that no cached column has
// (a damaged catalog row; one that differs in case or trailing blanks too)
// leaves the check the table's (Column cleared) and is answered: the first
// such check, which the caller refuses naming it (Db2RefuseCheck); null when
// every check was tied or the table's columns are not cached.
const CSS_CheckSet* Db2TieColumnChecks(const s_CSS_IntTbl* t, CSS_CheckSet* chk);
// A check whose column the table lacks: 7075 "Col=<column> <check>" pushed,
// -1 for the operation's failure exit.
int16_t Db2RefuseCheck(ENV_ThrdDesc* td, const char* column, const char* check);

// A zeroed element of E from `heap`, or null (the storage exit is the caller's).
template <class E>
E* Db2NewElement(KQT_HHEAP heap)
{
    void* mem = nullptr;
    if (memgfloc()->MemHeapAllocEntryLong(heap, sizeof(E), &mem) || !mem)
        return nullptr;
    return static_cast<E*>(std::memset(mem, 0, sizeof(E)));
}

// A list: walks the cursor of `open` and chains an element of E for each row
// that `keep` accepts, filled by `fill`, after `*last` (null: at `*head`);
// `*count` counts them (32 bits). Answers DB2F_GO_ON at the end, or the
// exit's code.
template <class E, class Keep, class Fill>
int16_t Db2ChainRows(Db2Call& c, uint16_t open, uint16_t section, KQT_HHEAP heap, E** head, E** last, int32_t* count,
                     Keep keep, Fill fill)
{
    return Db2Walk(c, open, section, [&]() -> int16_t {
        if (!keep())
            return DB2F_GO_ON;
        E* e = Db2NewElement<E>(heap);
        if (!e)
            return Db2NoStorage(c, __LINE__, c.Fam->StorageFmt, c.Str(c.Fam->CName), c.Str(c.Fam->TName));
        fill(e);
        (*last ? (*last)->pNext : *head) = e;
        *last = e;
        ++*count;
        return DB2F_GO_ON;
    });
}

// A whole list: the rows chained in fetch order, their number into
// `*numRecs`; none is the 7071 path.
template <class E, class Keep, class Fill>
int16_t Db2ListRows(Db2Call& c, uint16_t open, uint16_t section, KQT_HHEAP heap, E** head, int32_t* numRecs, Keep keep,
                    Fill fill)
{
    E* last = nullptr;
    int32_t n = 0;
    const int16_t rc = Db2ChainRows(c, open, section, heap, head, &last, &n, keep, fill);
    if (rc != DB2F_GO_ON)
        return rc;
    *numRecs = n;
    return n ? Db2Leave(c, 0, __LINE__) : Db2NotFound(c, __LINE__);
}

// ---- data definition sets of routines ------------------------------------------
// A zeroed entry of the calling thread's data definition heap; null when
// none can be had.
void* Db2DdlEntry(ENV_ThrdDesc* td, size_t size);
// A zeroed part of `size` bytes of a data definition object from the
// calling thread's data definition heap; null with 7080 and `what` in the
// error area (the earlier code moved down one level).
void* Db2DdlPart(ENV_ThrdDesc* td, size_t size, const char* what);
// A cached parameter list copied behind the data definition element
// headers: its ParmCnt entries (a negative count as 0). A missing list is
// copied as none; false when the copy cannot be allocated.
bool Db2CopyCallList(ENV_ThrdDesc* td, const s_CSSINT_CallParm* from, s_CSSDDL_CallParm** to);
