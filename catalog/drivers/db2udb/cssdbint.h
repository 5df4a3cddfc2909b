// cssdbint.h - what the modules of the DB2 UDB catalog driver share: the
// release traits (one row per library of the family: its DBMSDLLVer, the
// prefix of its function names, its package, and which members it serves
// in which form) and the binding that fills the driver vector from a row.
//
// A library carries one row and binds it; a later release is a new row,
// not a copy of the code.
#pragma once

#include "cssdb2rt.h"
#include "cssddldb2.h"
#include "cssddlor.h"
#include "cssint.h"
#include "kqtfrm.h"

#include <cstddef>

constexpr uint8_t DBMSDLLVER_DB2UDB_0720 = 29;
constexpr uint8_t DBMSDLLVER_DB2UDB_0710 = 28;
constexpr uint8_t DBMSDLLVER_DB2UDB_0610 = 3;
constexpr uint8_t DBMSDLLVER_DB2UDB_0520 = 2;
constexpr uint8_t DBMSDLLVER_DB2UDB_0500 = 1;
// The release of the library being built (rx0css25 7.20, rx0css24 7.10,
// rx0css23 6.10, rx0css22 5.20, rx0css21 5.00); the test program and fuzz
// targets carry 7.20's.
#ifndef DB2_OWN_DLLVER
#define DB2_OWN_DLLVER 29
#endif

// How a release serves one of the 80 vector members, in vector order.
enum Db2Form : char {
    DB2_NONE = 'N',    // left null: catalog services answers 7005 itself
    DB2_HOOK = 'H',    // internalise or data definition member with nothing to do
    DB2_OP = 'O',      // a driver operation
};

struct Db2NameRule;
struct Db2SigType;

struct Db2Release {
    uint8_t DllVer;          // DBMSDLLVer, also TblAux.DBMSRel
    const char* Prefix;      // function name prefix, "CSSDB22V0720"
    const char* Package;     // the package of its static statements
    const char* Forms;       // 80 Db2Form letters in vector order
    const Db2NameRule* NameRules;   // the name space check's types, ended by Type 0
    const Db2SigType* SigTypes;     // the signature's types, ended by a null name
    const char* Module = nullptr;   // source module prefix of the traces ("cssc271"); null: 7.20's
    bool GetTitles = false;         // the "Get ..." error titles of 6.10 and before
    // The 6.10 forms of the column, check and routine members: no identity
    // or generated columns, no routine texts, NoSql a bit of the cached
    // function; and "Exit" where 7.20 traces "Success" in a few members.
    bool Forms610 = false;
    // The 5.00 forms of the table members: a view of OBJCAT or OBJSTAT is
    // any creator's, no append mode or percent free in the data definition;
    // "Get TblList Exit" where 5.20 traces "Exit".
    bool Forms500 = false;
};

// The releases this source builds: 7.20, 7.10, 6.10, 5.20, 5.00.
extern const Db2Release Db2Releases[];
extern const size_t Db2ReleaseCount;
// The row of a DBMSDLLVer (null for one this source does not build), and
// the library's own row.
const Db2Release* Db2ReleaseOf(uint8_t dllVer);
const Db2Release& Db2Own();
// The release bound last (the library's own unless a test bound another).
const Db2Release& Db2Bound();

// Fills (bind) or clears (unbind) the 80 members of `v` from `rel`; the
// header and pDBMSImpColVec are never touched.
void Db2Bind(CSS_DBMSFvec* v, const Db2Release& rel, bool bind);

void QHdynamn(int16_t mode);

// ---- the embedded SQL function ---------------------------------------------
// The DB2 part of a table's auxiliary data (TblAux.DBMS, the cached table's
// DBMSAuxData).
struct s_AuxD272 {
    const char* pTBSpace;
    const char* pIDX_TBSpace;
    const char* pOBJ_TBSpace;
    void* pTblSpc;
    void* pIdxSpc;
    void* pLobSpc;
    const char* pPKeyName;
    int16_t KeyCols;
    int16_t KeyOBid;
    int16_t KeyUnique;
    int16_t PMapId;
    int16_t ChkCount;
    int16_t PctFree;
    char DataCapture;
    char PartMode;
    char LogAttr;
    char ViewChk;
    char Append;
};
static_assert(sizeof(s_AuxD272) <= CSS_AUX_TBL_AREA);
inline s_AuxD272* Db2Aux(s_CSS_IntAuxTbl* a) { return reinterpret_cast<s_AuxD272*>(a->DBMS.Area); }
inline const s_AuxD272* Db2Aux(const s_CSS_IntAuxTbl* a) { return reinterpret_cast<const s_AuxD272*>(a->DBMS.Area); }

// The DB2 part of a column element (CSS_ColEle.DBMS): what the column read
// (identity, distinct type, generation) and the extended read (LOB options,
// partitioning key, DATALINK features) give.
struct s_D272_ColRec {
    int16_t PartKeySeq;
    char Logged, Compact;
    char DL_Type, DL_Ctrl, DL_Intg, DL_Rper, DL_Wper, DL_Recv, DL_Ulnk;
    char UdtCid[CSS_NAME_LEN];
    char UdtName[CSS_NAME_LEN];
    char StartVal[33], MinVal[33], MaxVal[33];
    int32_t Increment;
    int32_t Cache;
    char Cycle, Order, Generated;
};
static_assert(sizeof(s_D272_ColRec) <= CSS_AUX_COL_AREA);
inline s_D272_ColRec* Db2Col(CSS_ColEle* e) { return reinterpret_cast<s_D272_ColRec*>(e->DBMS.Area); }
// The DB2 UDB 5.00 part of a column element (its D250 member): the 5.00
// column read has no DATALINK features, so the distinct type's schema and
// name follow the LOB options directly. The partitioning key and the LOB
// options lie where 7.20's do.
struct s_D250_ColRec {
    int16_t PartKeySeq;
    char Logged, Compact;
    char UdtCid[CSS_NAME_LEN];
    char UdtName[CSS_NAME_LEN];
};
static_assert(offsetof(s_D250_ColRec, Compact) == offsetof(s_D272_ColRec, Compact));
inline s_D250_ColRec* Db2Col500(CSS_ColEle* e) { return reinterpret_cast<s_D250_ColRec*>(e->DBMS.Area); }

// The DB2 part of a cached column's auxiliary record.
struct s_D272_Col {
    int16_t PartKeySeq;
    char Logged, Compact;
    char DL_Type, DL_Ctrl, DL_Intg, DL_Rper, DL_Wper, DL_Recv, DL_Ulnk;
    char Cycle, Order, Generated;
    int32_t Increment;
    int32_t Cache;
    const char* pStartVal;
    const char* pMinVal;
    const char* pMaxVal;
    int32_t LenVCol;
    const char* pVCol;   // the generation expression (the check internalise hook)
};
static_assert(sizeof(s_D272_Col) <= CSS_AUX_COL_AREA);
inline s_D272_Col* Db2Col(s_CSS_IntAuxCol* a) { return reinterpret_cast<s_D272_Col*>(a->DBMS.Area); }

// The DB2 part of an index set's data definition record (CSS_IdxDDL.DBMS)
// and of the cached index (s_CSSIntIdx.DBMS): the storage values as the
// catalog gives them.
struct s_D272_IdxRec {
    int16_t PctFree;
    int16_t MinPctUsed;
    char RevScan;
};
using s_D272_Idx = s_D272_IdxRec;
static_assert(sizeof(s_D272_IdxRec) <= sizeof(u_CSS_DbmsIdxArea));
inline s_D272_IdxRec* Db2Idx(u_CSS_DbmsIdxArea& a) { return reinterpret_cast<s_D272_IdxRec*>(a.Area); }

// Request numbers of the embedded SQL function.
enum Db2Request : int16_t { DB2_RQ_GTBL = 0, DB2_RQ_ETBL = 1, DB2_RQ_GCOL = 2, DB2_RQ_ECOL = 3, DB2_RQ_GIDX = 4, DB2_RQ_GPKD = 6, DB2_RQ_GREL = 7, DB2_RQ_GCON = 8, DB2_RQ_TLST = 9, DB2_RQ_PLST = 10, DB2_RQ_RLST = 11, DB2_RQ_CLST = 12,
                           DB2_RQ_GUDT = 15, DB2_RQ_GCHK = 16, DB2_RQ_GSPC = 17, DB2_RQ_SLST = 18, DB2_RQ_ILST = 20, DB2_RQ_GSIG = 21, DB2_RQ_CNSP = 22, DB2_RQ_ESRV = 23, DB2_RQ_GTRI = 24, DB2_RQ_TTXT = 25, DB2_RQ_GFUN = 26, DB2_RQ_GPRC = 27, DB2_RQ_FLST = 28, DB2_RQ_GSYN = 29, DB2_RQ_YLST = 30, DB2_RQ_VTXT = 31, DB2_RQ_FTXT = 32, DB2_RQ_PTXT = 33,
                           DB2_RQ_GSEQ = 34, DB2_RQ_QLST = 35, DB2_RQ_ULST = 36 };

// Codes of the embedded SQL function besides 0.
constexpr int16_t DB2_NOT_FOUND = 7071;     // CSSERR_CACHENOTFND
constexpr int16_t DB2_NO_STORAGE = 7060;
constexpr int16_t DB2_DBMS_ERROR = 7500;

// Runs the statement group of request `typeCall` for the catalog connection
// and fills the request record `pBRec`: 0, 7500, 7071, 7060 or 7005.
int16_t Db2ESql(void* hCtlgConn, uint8_t* pBRec, int16_t typeCall);

// ---- driver operations (the frame around the embedded SQL function) --------
struct Db2Op {
    CssFrame Fr;
    char Name[40];
    char Module[16];
    KqtSite Site;
    const char* Title;
    Db2Op(const char* module, const char* suffix, const char* title);
    ENV_ThrdDesc* Td() const { return Fr.Td(); }
};
void Db2Entry(Db2Op& op, int32_t line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// The entry text of a cached object: "alias.creator.name".
void Db2EntryOf(Db2Op& op, int32_t line, const s_CSS_IntDBAlias* a, const s_CSS_IntCID* cid, const char* name);
int16_t Db2Success(Db2Op& op, int32_t line, const char* text = "Success");
// A member with nothing to do for DB2: the entry trace of `fmt` under the
// group's module (7.20's name, "cssc272k"), "Success", 0.
int16_t Db2Hook(const char* module, const char* suffix, int32_t line, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
// The hook of a cached record that names its creator and itself: "%s.%s".
template <class R>
int16_t Db2HookNamed(const char* module, const char* suffix, int32_t line, const R* r)
{
    const char* cid = r && r->pCid && r->pCid->pCIDName ? r->pCid->pCIDName : "";
    return Db2Hook(module, suffix, line, "%s.%s", cid, r && r->pName ? r->pName : "");
}
// The exit text of a member that 6.10 traces its own way ("Exit", the
// service "Exit Success"): `early` under a row of the 6.10 forms, else
// "Success".
const char* Db2ExitText(const char* early);
// The operation's error exit with `rc` (traces, error area, -1 reported).
int16_t Db2Fail(Db2Op& op, int16_t rc, int32_t line);
// The same exit leaving ErrCompId and RetCode as they are (the alias
// operations: codes of the embedded SQL function arrive with both set).
int16_t Db2FailKeep(Db2Op& op, int16_t rc, int32_t line);
// Sinks `text` into *out: 0, or the sink's code with 7058 naming `field`
// in the error area, the earlier code moved down.
int16_t Db2Sink(Db2Op& op, const char* text, const char** out, const char* field);
// A list's SelMode (0 to 3, as catalog services builds it): another value
// would pick a section of another request, so it is refused (7005) before
// any statement; false then, the error area set.
bool Db2SelModeOk(Db2Op& op, int16_t selMode);

int16_t Db2GTbl(CSS_HCONN hCtlgConn, CSS_TblRec* pBTbl);
int16_t Db2TLst(CSS_HCONN hCtlgConn, CSS_TLCtlRec* pTblLst);
int16_t Db2ETbl(CSS_HCONN hCtlgConn, CSS_TblRec* pBTbl);
int16_t Db2IntTBL(s_CSS_IntTbl* pTbl, CSS_TblRec* pBTbl, int16_t phase);
int16_t Db2VTxt(CSS_HCONN hCtlgConn, s_CSS_ViewRec* pVue);
int16_t Db2GSpc(CSS_HCONN hCtlgConn, CSS_TspRec* pBSpc);
int16_t Db2SLst(CSS_HCONN hCtlgConn, CSS_SLCtlRec* pSpcLst);
int16_t Db2GSig(CSS_HCONN hCtlgConn, s_CSS_DBSigRec* pBSig);
int16_t Db2GPKd(CSS_HCONN hCtlgConn, CSS_PKRec* pBPKd);
int16_t Db2PLst(CSS_HCONN hCtlgConn, CSS_PLCtlRec* pPkdLst);
int16_t Db2IntPKD(s_CSSIntPK* pPKD, void* pPKRec, int16_t phase);
int16_t Db2GCol(CSS_HCONN hCtlgConn, CSS_ColRec* pBCol);
int16_t Db2ECol(CSS_HCONN hCtlgConn, CSS_ColRec* pBCol);
int16_t Db2IntCOL(s_CSS_IntColArray* pInt, s_CSS_IntTbl* pRef, CSS_ColRec* pBld, int16_t mode);
int16_t Db2GUdt(CSS_HCONN hCtlgConn, CSS_UdtRec* pBUdt);
int16_t Db2ULst(CSS_HCONN hCtlgConn, CSS_ULCtlRec* pUdtLst);
int16_t Db2IntUDT(s_CSSIntUdt* pInt, CSS_UdtRec* pBld, int16_t phase);
int16_t Db2DdlUDT(s_CSSIntUdt* pInt, s_CSSDDL_Datatype* pBld, int16_t mode);

int16_t Db2DdlCOL(s_CSS_IntColArray* pInt, s_CSS_IntTbl* pRef, s_CSSDDL_Column* pBld, int16_t mode);
int16_t Db2DdlTBL(s_CSS_IntTbl* pTbl, s_CSSDDL_Table* pBld, int16_t mode);
int16_t Db2GRel(CSS_HCONN hCtlgConn, CSS_Cid_RelSet* pRel);
int16_t Db2GCon(CSS_HCONN hCtlgConn, CSS_RelConSet* pCon);
int16_t Db2RLst(CSS_HCONN hCtlgConn, CSS_RLCtlRec* pRelLst);
int16_t Db2CLst(CSS_HCONN hCtlgConn, CSS_CLCtlRec* pCidLst);
int16_t Db2DdlREL(s_CSS_Rel_Link* pLnk, s_CSSDDL_RelKey* pBld, int16_t mode);

// The DB2 UDB 7.20 part of a relationship's data definition object (DbmsData).
struct s_Db2CS72_Rel {
    char DeleteRule;
    char UpdateRule;
    char Spare[2];
};

int16_t Db2ESrv(CSS_HCONN hCtlgConn, s_CSS_SrvRec* pSrv);
int16_t Db2GSeq(CSS_HCONN hCtlgConn, CSS_SeqRec* pBSeq);
int16_t Db2QLst(CSS_HCONN hCtlgConn, CSS_QLCtlRec* pSeqLst);
int16_t Db2DdlSEQ(s_CSSIntSeq* pInt, s_CSSDDL_Sequence* pBld, int16_t mode);

// The DB2 UDB 7.20 part of a sequence's data definition object (DbmsData):
// the cached sequence's sunk texts, shared.
struct s_Db2CS72_Seq {
    const char* pIncrVal;
    const char* pMinVal;
    const char* pMaxVal;
    const char* pStartVal;
    const char* pDType;
    const char* pDTypeCid;
    int32_t Cache;
    int16_t Precision;
    char Cycle, Order, NoMin, NoMax, Udt;
};

int16_t Db2GTri(CSS_HCONN hCtlgConn, s_CSS_TrigRec* pBTri);
int16_t Db2GPrc(CSS_HCONN hCtlgConn, s_CSS_ProcRec* pBPrc);

// The routine records (s_Db2UDB_Fun, s_Db2UDB_Prc and their data definition
// sets) are shared with the DB2 for MVS drivers: cssdb2rt.h.
// A function's attributes as the routine read filled them (DB272) turned
// into the cached part of 6.10 (DB261): NoSql for SQL access 'N', no
// SQL access letter.
void Db2FunctionRel0610(s_Db2UDB_Fun* f);
int16_t Db2DdlPRC(s_CSSIntPrc* pInt, s_CSSDDL_Procedure* pBld, int16_t mode);
int16_t Db2DdlFUN(s_CSSIntFun* pInt, s_CSSDDL_Function* pBld, int16_t mode);

// The row of the release's data type table whose 18-character name equals
// `name18` (blank-padded), else the table's ending row (class 99, code 199).
const s_CSSInt_DBMS_DataType* Db2TypeRow(const char* name18);
int16_t Db2FLst(CSS_HCONN hCtlgConn, s_CSS_FLCtlRec* pPrcLst);
int16_t Db2CNSp(CSS_HCONN hCtlgConn, CSS_CNS_CtlRec* pCnsRec);

// The query of the name space check (request 22): the values it sends, for
// queries 8 and 9 the conflict buffers it fills (p[2] name, p[3] creator),
// for 5 and 6 the parameter count (p[2], int16_t) and the signature or null
// (p[3]); `input` the query 1 to 11, `output` 0 when nothing was found, else
// a type letter or 1; a trigger's letters.
struct s_CSS_CNS_Rec {
    const void* p[5];
    uint8_t input;
    uint8_t output;
    char event, time, granularity;
};

// One row of a parameter signature's type table: a DB2 type name and its
// 16-bit code in the signature.
struct Db2SigType {
    const char* Name;
    int Id;
};
// The signature of the comma-separated type list `par` (at most `npar`
// parameters, two bytes each in the server's order) into `signature` (180
// bytes, zero-filled first); 0 or -1. `par` is read, never written.
int BuildSignature(const char* par, int npar, uint8_t* signature, uint8_t fBigEndian, const Db2SigType* types);

// What the name space check knows of one object type code: its query of
// request 22 and the limits of its name parts in bytes (0: not checked).
struct Db2NameRule {
    uint8_t Type;
    uint8_t Query;
    uint16_t CreatorMax, NameMax, QualMax, QualCreatorMax;
};

// The members with nothing to do for DB2, each in its group's module.
int16_t Db2DdlCHK(s_CSSInt_Chk* pInt, s_CSSDDL_Check* pBld, int16_t mode);
int16_t Db2IntRUL(s_CSSIntRul* pInt, s_CSS_RuleRec* pBld, int16_t phase);
int16_t Db2DdlRUL(s_CSSIntRul* pInt, s_CSSDDL_Rule* pBld, int16_t mode);
int16_t Db2IntDFT(s_CSSIntDft* pInt, s_CSS_DfltRec* pBld, int16_t phase);
int16_t Db2DdlDFT(s_CSSIntDft* pInt, s_CSSDDL_Default* pBld, int16_t mode);
int16_t Db2IntTSP(void* pSpace, CSS_TspRec* pBSpc, int16_t phase);
int16_t Db2DdlTSP(void*, void*, int16_t);
int16_t Db2IntCLS(void*, void*, int16_t);
int16_t Db2DdlCLS(void*, void*, int16_t);
int16_t Db2IntBUF(void*, void*, int16_t);
int16_t Db2DdlBUF(void*, void*, int16_t);
int16_t Db2IntSTG(void*, void*, int16_t);
int16_t Db2DdlSTG(void*, void*, int16_t);
int16_t Db2IntNOD(void*, void*, int16_t);
int16_t Db2DdlNOD(void*, void*, int16_t);
int16_t Db2IntROL(void*, void*, int16_t);
int16_t Db2DdlROL(void*, void*, int16_t);
int16_t Db2DdlPKD(s_CSSIntPK* pPKD, s_CSSDDL_PriKey* pBld, int16_t mode);
int16_t Db2IntREL(s_CSS_Rel_Link* pLnk, CSS_Cid_RelEnt* pBld, int16_t phase);
int16_t Db2IntALS(s_CSSIntAls* pInt, s_CSS_SynRec* pBld, int16_t phase);
int16_t Db2DdlALS(s_CSSIntAls* pInt, s_CSSDDL_Alias* pBld, int16_t mode);
int16_t Db2IntSYN(s_CSSIntSyn* pInt, s_CSS_SynRec* pBld, int16_t phase);
int16_t Db2DdlSYN(s_CSSIntSyn* pInt, s_CSSDDL_Synonym* pBld, int16_t mode);
int16_t Db2IntSEQ(s_CSSIntSeq* pInt, CSS_SeqRec* pBld, int16_t phase);
int16_t Db2DdlSEQNone(s_CSSIntSeq* pInt, s_CSSDDL_Sequence* pBld, int16_t mode);
int16_t Db2IntTRI(s_CSS_IntTri* pInt, s_CSS_TrigSet* pBld, int16_t phase);
int16_t Db2DdlTRI(s_CSS_IntTri* pInt, s_CSSDDL_Trigger* pBld, int16_t mode);
int16_t Db2IntPRC(s_CSSIntPrc* pInt, s_CSS_ProcRec* pBld, int16_t phase);
int16_t Db2IntFUN(s_CSSIntFun* pInt, s_CSS_ProcRec* pBld, int16_t phase);
int16_t Db2IntPKG(s_CSSIntPkg* pInt, s_CSS_ProcRec* pBld, int16_t phase);
int16_t Db2DdlPKG(s_CSSIntPkg* pInt, s_CSSDDL_Package* pBld, int16_t mode);

int16_t Db2GChk(CSS_HCONN hCtlgConn, CSS_CheckRec* pBChk);
int16_t Db2GSyn(CSS_HCONN hCtlgConn, s_CSS_SynRec* pBSyn);
int16_t Db2YLst(CSS_HCONN hCtlgConn, s_CSS_YLCtlRec* pSynLst);
int16_t Db2IntCHK(s_CSSInt_Chk* pInt, CSS_CheckSet* pBld, int16_t phase);
int16_t Db2GIdx(CSS_HCONN hCtlgConn, CSS_IdxRec* pBIdx);
int16_t Db2ILst(CSS_HCONN hCtlgConn, CSS_ILCtlRec* pIdxLst);
int16_t Db2IntIDX(s_CSSIntIdx* pInt, CSS_IdxDDL* pBld, int16_t mode);
int16_t Db2DdlIDX(s_CSSIntIdx* pInt, s_CSSDDL_Index* pBld, int16_t mode);
int16_t Db2DdlUNQ(s_CSSIntIdx* pInt, s_CSSDDL_UnqKey* pBld, int16_t mode);

// The DB2 UDB 7.20 parts of the data definition objects of a table
// (DbmsData DB272) and of a column (its identity record is the DB2
// families' `s_CSSDDL_DB2IdentityCol`).
struct s_Db2CS72_Tbl {
    s_CSSDDL_Tablespace* pIdxTblSpc;
    s_CSSDDL_Tablespace* pLobTblSpc;
    const char* pISpcName;   // sunk texts of the cache, shared
    const char* pLSpcName;
    char DataCap;
    s_CSSDDL_Tableclscol* pPartKeyCol;   // the partitioning key (the column member)
    char PartMode;
    char LogAttr;
    char Append;
    int16_t PctFree;
};
struct s_Db2CS72_Col {
    char Logged, Compact;
    char DL_Type, DL_Ctrl, DL_Intg, DL_Rper, DL_Wper, DL_Recv, DL_Ulnk;
    char Generated;
    s_CSSDDL_DB2IdentityCol* pIdentity;
    const char* pVirtCol;
    int32_t LenVCol;
};
static_assert(sizeof(s_Db2CS72_Tbl) <= CSSDDL_DBMS_AREA && sizeof(s_Db2CS72_Col) <= CSSDDL_DBMS_AREA);
inline s_Db2CS72_Tbl* Db2DdlTbl(s_CSSDDL_Table* t) { return reinterpret_cast<s_Db2CS72_Tbl*>(t->DbmsData.Area); }
inline s_Db2CS72_Col* Db2DdlCol(s_CSSDDL_Column* c) { return reinterpret_cast<s_Db2CS72_Col*>(c->DbmsData.Area); }

// The DB2 UDB 7.20 part of an index's data definition object (DbmsData).
struct s_Db2CS72_Idx {
    int16_t KeyCount;
    int16_t PctFree;
    int16_t MinPctUsed;
    char Clustered;   // 'Y' or 'N'
    char RevScan;
};

// The DB2 UDB 7.20 part of a user type's data definition object (DbmsData).
struct s_Db2CS72_Udt {
    char Compare;   // 'Y' or 'N'
    char ForBit;    // the sub type: 'B' bit data
    char Spare[2];
};
