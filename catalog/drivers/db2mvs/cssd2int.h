// cssd2int.h - what the modules of the DB2 for MVS catalog driver share: the
// release traits (one row per library of the family: DBMSDLLVer, the prefix
// of its function names and modules, its package and program id, the form
// of each vector member and its section map), the binding, the member frame
// and the embedded SQL function.
//
// A library carries its row and binds it; a later release is a row, not a
// copy of the code.
#pragma once

#include "cssdb2fr.h"
#include "cssdb2rt.h"
#include "cssdrvx.h"
#include "cssint.h"
#include "kqtfrm.h"

#include <cstddef>
#include <mutex>

constexpr uint8_t DBMSDLLVER_DB2MVS_0610 = 6;
constexpr uint8_t DBMSDLLVER_DB2MVS_0510 = 5;
constexpr uint8_t DBMSDLLVER_DB2MVS_0410 = 4;
// The release of the library being built (rx0cssd2 6.1, rx0cssd1 5.1,
// rx0cssd0 4.1); the test program and fuzz targets carry 6.1's.
#ifndef MVS_OWN_DLLVER
#define MVS_OWN_DLLVER 6
#endif
constexpr uint8_t MVS_SECTIONS = 88;      // 6.1's sections 0 to 87
constexpr uint8_t MVS_NO_SECTION = 0xFF;  // a 6.1 section the release has not

// How a release serves one of the 80 vector members, in vector order.
enum MvsForm : char {
    MVS_NONE = 'N',    // left null: catalog services answers 7005 itself
    MVS_TRACE = 'T',   // trace-only: entry and exit traces, result 0
    MVS_UNREAD = 'U',  // the release has no such objects: entry trace, 7005, ExtCode as it was
    MVS_OP = 'O',      // a driver operation of this build
};

struct MvsRelease {
    uint8_t DllVer;               // DBMSDLLVer
    const char* Name;             // "6.1"
    const char* Prefix;           // function name prefix, "CSSDB2V0610"
    const char* ModPrefix;        // module prefix, "csscd61"
    const char* ProgramId[5];     // precompiler data, creator, package, token, more data
    const char* Forms;            // 80 MvsForm letters in vector order
    const uint8_t* Sections;      // the release's section of each 6.1 section
    bool SetdOnlyOnZero;          // sqlasetd only when sqlaaloc left 0
    // 4.1's table codes: section 3 without ccsid (the table's Ccsid is
    // neither read nor written), a blank t1, t2 or t3 read as 'N'.
    bool TableCodes41 = false;
};

// The member suffixes ("GTbl", ..., "DdlROL"), their module letters ('t':
// csscd61t; ' ' for a member no release fills) and failure titles, in
// vector order.
extern const char* const MvsSuffix[CSS_DRV_MEMBERS];
extern const char MvsModule[CSS_DRV_MEMBERS + 1];
extern const char* const MvsTitle[CSS_DRV_MEMBERS];
// The releases this source builds: 6.1, 5.1, 4.1.
extern const MvsRelease MvsReleases[];
extern const size_t MvsReleaseCount;
// The row of a DBMSDLLVer (null for one this source does not build), and
// the library's own row.
const MvsRelease* MvsReleaseOf(uint8_t dllVer);
const MvsRelease& MvsOwn();
// The release bound last (the library's own unless a test bound another).
// One library serves one release; a test program carrying the modules binds
// one release at a time.
const MvsRelease& MvsBound();

// Fills (bind) or clears (unbind) the 80 members of `v` from `rel`; the
// header and pDBMSImpColVec are never touched.
void MvsBind(CSS_DBMSFvec* v, const MvsRelease& rel, bool bind);
void QHdynamn(int16_t mode);

// Vector member numbers the operations use.
enum MvsMember : uint8_t { MVS_M_GTBL = 0, MVS_M_ETBL = 1, MVS_M_GCOL = 6, MVS_M_ECOL = 7, MVS_M_GUDT = 8, MVS_M_TLST = 9, MVS_M_CLST = 12, MVS_M_GSIG = 20,
                           MVS_M_VTXT = 30, MVS_M_ULST = 32, MVS_M_INTTBL = 35, MVS_M_INTCOL = 36,
                           MVS_M_INTUDT = 48, MVS_M_DDLTBL = 57, MVS_M_DDLCOL = 58,
                           MVS_M_DDLUDT = 71,
                           MVS_M_GIDX = 2, MVS_M_GPKD = 3, MVS_M_PLST = 10, MVS_M_ILST = 19, MVS_M_INTIDX = 37,
                           MVS_M_DDLIDX = 59, MVS_M_DDLUNQ = 60, MVS_M_DDLPKD = 61, MVS_M_GREL = 4, MVS_M_GCON = 5,
                           MVS_M_RLST = 11, MVS_M_DDLREL = 64, MVS_M_GCHK = 13,
                           MVS_M_GSPC = 16, MVS_M_SLST = 17, MVS_M_DLST = 18, MVS_M_INTTSP = 51, MVS_M_ESRV = 22,
                           MVS_M_CNSP = 21, MVS_M_GSYN = 28, MVS_M_YLST = 29, MVS_M_DDLALS = 69,
                           MVS_M_GTRI = 25, MVS_M_GPRC = 26, MVS_M_FLST = 27, MVS_M_DDLPRC = 66, MVS_M_DDLFUN = 67 };

// A piece of a view's text as the catalog keeps it (SYSVIEWS), and the
// longest names the catalog holds.
constexpr size_t MVS_TEXT_PIECE = 3800;
constexpr size_t MVS_CID_MAX = 8;
constexpr size_t MVS_NAME_MAX = 18;

// ---- the member frame ------------------------------------------------------
struct MvsOp {
    CssFrame Fr;
    char Name[40];      // the release's function name
    char Module[12];    // its module
    KqtSite Site;
    const char* Title;
    explicit MvsOp(size_t member);
    ENV_ThrdDesc* Td() const { return Fr.Td(); }
};
void MvsEntry(MvsOp& op, int32_t line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// The member's exit with `rc`: "Success", or "MyRet=%hd", the error area's
// ErrCompId and RetCode, "Error Exit" (for 7071 only when `excpAlways`) and
// ErrSysErr with the title for -1 when no error is active.
int16_t MvsExit(MvsOp& op, int16_t rc, int32_t line, bool excpAlways = false);
// 7071 found by the member before any statement: "Cid=%s,Tbl=%s" of the
// names as the caller gave them, the reason traced at level 16.
int16_t MvsRefuse(MvsOp& op, int32_t line, const char* cid, const char* name, const char* why);

// The entry trace "%s.%s.%s" of the alias, creator and object name; then 0,
// or 7071 (refused, MvsRefuse) for a creator over 8 or a name over 18
// characters: no DB2 for MVS catalog holds them.
int16_t MvsEnterObject(MvsOp& op, int32_t line, const s_CSS_IntDBAlias* a, const s_CSS_IntCID* cid, const char* name);

// Why a list's creator (at most 8 characters), name (at most 18; null: none)
// or SelMode (0 to `maxMode`) is refused before any statement; null when sound.
const char* MvsNamesRefused(const char* cid, const char* name, int16_t selMode, int16_t maxMode);

// ---- the embedded SQL function -------------------------------------------
// Request numbers.
enum MvsRequest : int16_t { MVS_RQ_GTBL = 0, MVS_RQ_ETBL = 1, MVS_RQ_GCOL = 2, MVS_RQ_ECOL = 3, MVS_RQ_GUDT = 15, MVS_RQ_TLST = 9, MVS_RQ_CLST = 12, MVS_RQ_GSIG = 21,
                            MVS_RQ_VTXT = 31, MVS_RQ_ULST = 36, MVS_RQ_GIDX = 4, MVS_RQ_GIDXDDL = 5, MVS_RQ_GPKD = 6,
                            MVS_RQ_PLST = 10, MVS_RQ_ILST = 20, MVS_RQ_GREL = 7, MVS_RQ_GCON = 8, MVS_RQ_RLST = 11,
                            MVS_RQ_GRELALL = 13, MVS_RQ_GCONALL = 14, MVS_RQ_GCHK = 16,
                            MVS_RQ_GSPC = 17, MVS_RQ_SLST = 18, MVS_RQ_DLST = 19, MVS_RQ_DEPS = 23,
                            MVS_RQ_CNSP = 22, MVS_RQ_GSYN = 29, MVS_RQ_YLST = 30,
                            MVS_RQ_GTRI = 24, MVS_RQ_TTXT = 25, MVS_RQ_GFUN = 26, MVS_RQ_GPRC = 27, MVS_RQ_FLST = 28 };

// The probe of the name space check (request 22): `input` the probe (1 to 10,
// 21, 31, 41, 81), its strings in p[0] to p[2]; probes 5 and 9 write the
// table of the index or trigger found into p[2] (name) and p[3] (creator),
// the caller's 65-byte buffers. `output` 0 when nothing was found, else a
// letter or 1; a trigger's time, event and granularity letters; probe 8
// takes its parameter count in `granularity`.
struct s_CSS_CNS_Rec {
    const void* p[5];
    uint8_t input;
    uint8_t output;
    char event, time, granularity;
};

// Runs the statements of request `typeCall` for the catalog connection and
// fills the request record `pBRec`: 0, 7500, 7071, 7060 or 7005.
int16_t MvsESql(void* hCtlgConn, uint8_t* pBRec, int16_t typeCall);

// A number text normalised into `dst` of `size` bytes: a leading '-' kept,
// then the leading '0's and blanks dropped; nothing left gives "0".
void MvsCvt(const char* src, char* dst, size_t size);

// A synonym into the sorted table list: from the link the last one was
// placed at (`*at`, null: the head), past every element below or equal to it
// (creator, then name, as unsigned bytes); `*at` then holds the link to it.
void MvsMergeSynonym(s_CSSTblList** head, s_CSSTblList*** at, s_CSSTblList* e);

int16_t MvsGTbl(CSS_HCONN hCtlgConn, CSS_TblRec* pBTbl);
int16_t MvsETbl(CSS_HCONN hCtlgConn, CSS_TblRec* pBTbl);
int16_t MvsVTxt(CSS_HCONN hCtlgConn, s_CSS_ViewRec* pVue);
// The links phase 1 resolves in a column's LOB parts (table space,
// auxiliary index and table) are shared by every request on the table:
// written once, by the first request to complete them, and read and written
// only under this mutex, which is never held while catalog services runs.
struct s_CSSINT_MVSDB2LobPart;
struct MvsLobLinks {
    s_CSSIntTsp* Space;
    s_CSSIntIdx* Index;
    s_CSS_IntTbl* AuxTbl;
};
std::mutex& MvsLobPartMutex();
MvsLobLinks MvsLobPartLinks(const s_CSSINT_MVSDB2LobPart* p);
int16_t MvsIntTBL(s_CSS_IntTbl* pTbl, CSS_TblRec* pBTbl, int16_t phase);
int16_t MvsDdlTBL(s_CSS_IntTbl* pTbl, s_CSSDDL_Table* pBld, int16_t value);
int16_t MvsGCol(CSS_HCONN hCtlgConn, CSS_ColRec* pBCol);
int16_t MvsECol(CSS_HCONN hCtlgConn, CSS_ColRec* pBCol);
int16_t MvsIntCOL(s_CSS_IntColArray* pInt, s_CSS_IntTbl* pRef, CSS_ColRec* pBld, int16_t mode);
int16_t MvsDdlCOL(s_CSS_IntColArray* pInt, s_CSS_IntTbl* pRef, s_CSSDDL_Column* pBld, int16_t mode);
int16_t MvsGUdt(CSS_HCONN hCtlgConn, CSS_UdtRec* pBUdt);
int16_t MvsULst(CSS_HCONN hCtlgConn, CSS_ULCtlRec* pUdtLst);
int16_t MvsIntUDT(s_CSSIntUdt* pInt, CSS_UdtRec* pBld, int16_t mode);
int16_t MvsDdlUDT(s_CSSIntUdt* pInt, s_CSSDDL_Datatype* pBld, int16_t mode);
// The first row of the release's type table whose name is `name` in its
// first 8 characters, or the end row.
const s_CSSInt_DBMS_DataType* MvsTypeRow(const char* name);
// The first row whose SQL type code is `tcode`, or the end row.
const s_CSSInt_DBMS_DataType* MvsTypeRowOfCode(int16_t tcode);
int16_t MvsTLst(CSS_HCONN hCtlgConn, CSS_TLCtlRec* pTblLst);
int16_t MvsCLst(CSS_HCONN hCtlgConn, CSS_CLCtlRec* pCidLst);
int16_t MvsGSig(CSS_HCONN hCtlgConn, s_CSS_DBSigRec* pBSig);
int16_t MvsGIdx(CSS_HCONN hCtlgConn, CSS_IdxRec* pBIdx);
int16_t MvsILst(CSS_HCONN hCtlgConn, CSS_ILCtlRec* pIdxLst);
int16_t MvsIntIDX(s_CSSIntIdx* pInt, CSS_IdxDDL* pBld, int16_t phase);
int16_t MvsDdlIDX(s_CSSIntIdx* pInt, s_CSSDDL_Index* pBld, int16_t value);
int16_t MvsDdlUNQ(s_CSSIntIdx* pInt, s_CSSDDL_UnqKey* pBld, int16_t value);
int16_t MvsGPKd(CSS_HCONN hCtlgConn, CSS_PKRec* pBPKd);
int16_t MvsPLst(CSS_HCONN hCtlgConn, CSS_PLCtlRec* pPkdLst);
int16_t MvsDdlPKD(s_CSSIntPK* pInt, s_CSSDDL_PriKey* pBld, int16_t value);
int16_t MvsGRel(CSS_HCONN hCtlgConn, CSS_Cid_RelSet* pRel);
int16_t MvsGCon(CSS_HCONN hCtlgConn, CSS_RelConSet* pCon);
int16_t MvsRLst(CSS_HCONN hCtlgConn, CSS_RLCtlRec* pRelLst);
int16_t MvsDdlREL(s_CSS_Rel_Link* pLnk, s_CSSDDL_RelKey* pBld, int16_t value);
int16_t MvsGChk(CSS_HCONN hCtlgConn, CSS_CheckRec* pBChk);
int16_t MvsGSpc(CSS_HCONN hCtlgConn, CSS_TspRec* pBSpc);
int16_t MvsSLst(CSS_HCONN hCtlgConn, CSS_SLCtlRec* pSpcLst);
int16_t MvsDLst(CSS_HCONN hCtlgConn, CSS_DLCtlRec* pDbnLst);
int16_t MvsIntTSP(void* pInt, CSS_TspRec* pBld, int16_t mode);
// PQTY or SQTY into a partition's 16-bit field: above 32,767 (or below
// -32,768) it saturates, so a large space never reads as a negative one.
int16_t MvsQuantity(int32_t v);
int16_t MvsESrv(CSS_HCONN hCtlgConn, s_CSS_SrvRec* pSrv);
// The type code of a catalog type letter ('A' 256, 'T' 1, 'V' 2, else 0)
// and the kind of a dependency of the letters of its two sides.
int16_t MvsDepType(char letter);
int16_t MvsDepMode(char dependent, char dependedOn);
int16_t MvsCNSp(CSS_HCONN hCtlgConn, CSS_CNS_CtlRec* pCnsRec);
int16_t MvsGSyn(CSS_HCONN hCtlgConn, s_CSS_SynRec* pBSyn);
int16_t MvsYLst(CSS_HCONN hCtlgConn, s_CSS_YLCtlRec* pSynLst);
int16_t MvsDdlALS(s_CSSIntAls* pInt, s_CSSDDL_Alias* pBld, int16_t value);
int16_t MvsGTri(CSS_HCONN hCtlgConn, s_CSS_TrigRec* pBTri);
int16_t MvsGPrc(CSS_HCONN hCtlgConn, s_CSS_ProcRec* pBPrc);
int16_t MvsFLst(CSS_HCONN hCtlgConn, s_CSS_FLCtlRec* pPrcLst);
int16_t MvsDdlPRC(s_CSSIntPrc* pInt, s_CSSDDL_Procedure* pBld, int16_t mode);
int16_t MvsDdlFUN(s_CSSIntFun* pInt, s_CSSDDL_Function* pBld, int16_t mode);
// The trace-only members into `v` (bind) or out of it.
void MvsFillTraceOnly(CSS_DBMSFvec* v, bool bind);
