// cssmint.h - what the modules of the SQL Server catalog drivers share: the
// release traits (one table per release: prefix, DBMSDLLVer, names, column
// lists, texts), the column-vector block, the records of one procedure call
// and the call itself (statement, cursor, exits).
//
// One source serves the three libraries rx0cssm2 (2000, DBMSDLLVer 26),
// rx0cssm1 (7.0, 25) and rx0cssm0 (6.5, 24); each library adds one small
// unit that names its release (MssRel). The drivers keep no state between
// calls but the column-vector block built at binding.
#pragma once

#include "cssddlms.h"
#include "cssddlsy.h"
#include "cssdrvtx.h"
#include "cssdrvx.h"
#include "cssint.h"
#include "cssnotice.h"
#include "cssrel.h"
#include "cssobj.h"
#include "cssspc.h"
#include "kqtfrm.h"

#include <cstdarg>
#include <cstring>
#include <string>

// ---- the column lists of the column-vector block, in the block's order ----------
// Each release's block holds a subsequence of these (2000: 59, 7.0: 57, 6.5: 58).
enum MssList : int {
    MSS_TBLREC, MSS_TBLEXP, MSS_VUEEXP, MSS_VUETXT, MSS_TBLSQC, MSS_TBLEQC, MSS_SEGREC, MSS_SEGSQC,
    MSS_COLREC, MSS_COLEXP, MSS_UDTREC, MSS_UDTGET, MSS_UDTSQC, MSS_UDTFND, MSS_CHKREC, MSS_CHKTXT,
    MSS_DFTFND, MSS_DFTREC, MSS_DFTTXT, MSS_DFTSQC, MSS_RULFND, MSS_RULREC, MSS_RULTXT, MSS_RULSQC,
    MSS_IDXREC, MSS_PKDREC, MSS_RELREC, MSS_RELSQC, MSS_CONREC, MSS_CONSQC, MSS_PLTREC, MSS_PLTSQC,
    MSS_TLTREC, MSS_TLTSQC, MSS_RLTREC, MSS_RLTSQC, MSS_CLTREC, MSS_CLTSQC, MSS_SLTREC, MSS_ILTREC,
    MSS_ILTSQC, MSS_SIGREC, MSS_CNSSQC, MSS_CNSREC, MSS_DEPSQC, MSS_DEPREC, MSS_TRIREC, MSS_TRITXT,
    MSS_PRCSQC, MSS_PRCREC, MSS_PRCTXT, MSS_FLTSQC, MSS_FLTREC, MSS_COLSQC, MSS_ULTSQC, MSS_ULTREC,
    MSS_LLTSQC, MSS_LLTREC, MSS_ELTSQC, MSS_ELTREC,
    MSS_LIST_COUNT
};

// One list of a release's block: which list, built from which row table.
struct MssBlockEntry {
    MssList List;
    const s_RDB_ImportColDef* Rows;
    int16_t Count;
};

// The column-vector block ("SqlServerColVec", CBId 4): the header, one
// pointer per list (null where the release has none), then the areas.
struct CSS_MSS_ColVec {
    FRM_FootPrint Header;
    RDB_ColList* p[MSS_LIST_COUNT];
};
constexpr int16_t MSS_VSTG_POOL = 254;

// What differs between the releases.
struct MssTraits {
    uint8_t Ver;                   // DBMSDLLVer
    const char* Fn;                // function prefix "CSSMSSV08000"
    const char* Mod;               // module prefix "csscm80"
    const char* Prefix;            // procedure prefix "KQTM80V0100_"
    const char* const (*Except)[2];   // {name, prefix} pairs that differ, ends with {null, null}
    int NameMax;                   // longest name in the procedure records
    const MssBlockEntry* Block;
    int16_t BlockCount;
    bool Mss65;                    // 6.5's behaviour switches (segments, texts)
    // texts
    const char* CLstEntry;         // "Entered Cid=%s"
    const char* CLstExit;          // "Exit Success"
    const char* TLstEntry;         // "Entered Cid=%s Tbl=%s"
    const char* TLstExit;
    const char* TLstNoElement;     // "LstEle %s.%s"
    int16_t TLstTypes[3];          // ObjType1..3 before EleType1/2 narrow them
    const char* GTblExit;          // "Exit Success"
    const char* ETblEntry;         // "Entered Name=%s.%s.%s"
    const char* ETblExit;          // "Exit Success"
    const char* ETblNotFound;      // "Name=%s.%s.%s"
    const char* TLstNotFound = nullptr;   // Token1 of an empty table list; null: "%s.%s"
    // The Sybase family on this frame (rx0csss3, 2, 1): the place of each
    // MssList in its block (null for SQL Server), 11.3, the name of the key
    // columns' procedure.
    const int8_t* SybLists = nullptr;
    bool Syb11 = false;
    const char* ConDetail = "CSSGETCONDETAIL";
    // The name space check's procedure, and Sybase's routine list's (each
    // Sybase release's name table gives its own).
    const char* NameSpace = "CSSCHECKHAMESPACE";
    const char* ProcList = "CSSGETPROCLST";

    bool Syb() const { return SybLists != nullptr; }
    // 6.5's record shapes, which Sybase 11.3 shares (segments, 16 unsorted keys).
    bool SegShape() const { return Mss65 || Syb11; }
    // A text of this family and release.
    const char* Pick(const char* mss, const char* mss65, const char* syb, const char* syb11) const
    {
        return Syb() ? (Syb11 ? syb11 : syb) : Mss65 ? mss65 : mss;
    }
};

// The release of this library (csscm80, csscm70, csscm65).
const MssTraits& MssRel();
// The traits of every release, for the tests and the stand-in: 26, 25, 24.
const MssTraits* MssTraitsOf(uint8_t ver);

// Block bytes on this platform, and as the 32-bit layout reckons them
// (32 + 4 x members + the areas of 4 + 28 x rows).
uint32_t MssBlockSize(const MssTraits& r);
uint32_t MssBlockSize32(const MssTraits& r);

// ---- the driver's part of a cached table (s_CSS_IntAuxTbl.DBMS) ----------------
struct s_CSSIntSeg;
// 2000 (member Mss80) and 7.0 (Mss70, the same fields).
struct s_AuxMss80 {
    s_CSSIntSeg* pFileGrp;         // cached segment of the file group (IntTBL)
    const char* pGrpName;          // sunk
    int32_t GrpId;
    s_CSSIntSeg* pTextGrp;         // cached segment of the text group (IntTBL)
    const char* pTxtName;          // sunk; empty when TxtId is 0
    int32_t TxtId;
    int32_t KeyOBid;
    int32_t TblStat;
    int16_t* pColIdSub;            // MaxColId entries when ColCount differs from MaxColId
    int16_t MaxColId;
    int16_t TblSStat;
    int16_t TblCat;
    uint8_t FillFact;
    char GrpStatus;
    char TxtStatus;
};
using s_AuxMss70 = s_AuxMss80;
// 6.5 (member Mss65): segments and trigger ids.
struct s_AuxMss65 {
    s_CSSIntSeg* pSegSpc;          // cached segment (IntTBL)
    const char* pSegName;          // sunk
    int32_t SegId;
    int32_t SegStatus;
    int32_t TblStat;
    int32_t DTrigid;
    int32_t ITrigid;
    int32_t UTrigid;
    int16_t TblCat;
    int32_t KeyOBid;               // the primary key's index (GPKd)
};
static_assert(sizeof(s_AuxMss80) <= CSS_AUX_TBL_AREA && sizeof(s_AuxMss65) <= CSS_AUX_TBL_AREA);
static_assert(alignof(s_AuxMss80) <= alignof(void*) && alignof(s_AuxMss65) <= alignof(void*));
inline s_AuxMss80* MssAux80(s_CSS_IntAuxTbl& a) { return reinterpret_cast<s_AuxMss80*>(a.DBMS.Area); }
inline s_AuxMss65* MssAux65(s_CSS_IntAuxTbl& a) { return reinterpret_cast<s_AuxMss65*>(a.DBMS.Area); }

// Sybase 12.5.0 (member Syb125) and 11.9.2 (Syb119, the same fields).
struct s_AuxSyb125 {
    s_CSSIntSeg* pSegSpc;          // cached segment (IntTBL)
    const char* pSegName;          // sunk
    int32_t SegId;
    int32_t SegStatus;
    int32_t DTrigid;
    int32_t ITrigid;
    int32_t UTrigid;
    int32_t TChkid;
    int32_t KeyOBid;               // the primary key's index (GPKd)
    int16_t TblStat;
    int32_t TblStat2;              // lock scheme bits 0x2000, 0x4000, 0x8000
    int16_t MaxRowPage;
    int16_t ResPageGap;
    int16_t ExpRowSize;
};
using s_AuxSyb119 = s_AuxSyb125;
// Sybase 11.3 (member Syb11): no page settings, a 16-bit second status.
struct s_AuxSyb11 {
    s_CSSIntSeg* pSegSpc;
    const char* pSegName;
    int32_t SegId;
    int32_t SegStatus;
    int32_t DTrigid;
    int32_t ITrigid;
    int32_t UTrigid;
    int32_t TChkid;
    int32_t KeyOBid;
    int16_t TblStat;
    int16_t TblStat2;
};
static_assert(sizeof(s_AuxSyb125) <= CSS_AUX_TBL_AREA && alignof(s_AuxSyb125) <= alignof(void*));
// The fields the two layouts share sit at the same places.
static_assert(offsetof(s_AuxSyb125, KeyOBid) == offsetof(s_AuxSyb11, KeyOBid) &&
              offsetof(s_AuxSyb125, TblStat) == offsetof(s_AuxSyb11, TblStat));
inline s_AuxSyb125* SybAux125(s_CSS_IntAuxTbl& a) { return reinterpret_cast<s_AuxSyb125*>(a.DBMS.Area); }
inline s_AuxSyb11* SybAux11(s_CSS_IntAuxTbl& a) { return reinterpret_cast<s_AuxSyb11*>(a.DBMS.Area); }

// ---- the driver's parts of a column element and of a cached column -------------
// 2000 and 7.0 (7.0 without a collation); 6.5 uses the ids and objects only.
struct s_Mss80_ColRec {
    int16_t UdtTypeId;             // user type number of a user-defined type
    int16_t ColStat;
    int32_t RulIntId;
    int32_t ChkIntId;
    int32_t DftIntId;
    const char* pSeedVal;          // sunk identity seed and increment texts
    const char* pSeedInc;
    s_CSSIntRul* pRule;
    s_CSSIntDft* pSysDft;
    uint8_t Status;
    const char* pCollate;          // sunk; only when not the database's
};
using s_Mss70_ColRec = s_Mss80_ColRec;
using s_Mss65_ColRec = s_Mss80_ColRec;
struct s_Mss80_Col {
    int32_t ChkIntId;
    int32_t RulIntId;
    int32_t DftIntId;
    const char* pSeedVal;
    const char* pSeedIncr;
    int32_t LenVCol;               // computed column text, owned by the cache
    s_CSSIntRul* pRule;
    s_CSSIntDft* pSysDft;
    char* pVCol;
    int16_t ColStat;
    uint8_t Status;
    const char* pCollate;
    int16_t ColNo;                 // the catalog's number of the column (IntCOL)
};
using s_Mss70_Col = s_Mss80_Col;
using s_Mss65_Col = s_Mss80_Col;
static_assert(sizeof(s_Mss80_ColRec) <= CSS_AUX_COL_AREA && sizeof(s_Mss80_Col) <= CSS_AUX_COL_AREA);
inline s_Mss80_ColRec* MssAux80Col(u_CSS_DbmsColArea& a) { return reinterpret_cast<s_Mss80_ColRec*>(a.Area); }
inline s_Mss80_Col* MssAux80CCol(u_CSS_DbmsColArea& a) { return reinterpret_cast<s_Mss80_Col*>(a.Area); }

// Sybase (members Syb125, Syb119, Syb11, one layout): no identity texts,
// computed columns or collations.
struct s_Syb125_ColRec {
    int16_t UdtTypeId;
    int16_t Spare;
    int32_t RulIntId;
    int32_t ChkIntId;
    int32_t DftIntId;
    s_CSSIntRul* pRule;
    s_CSSIntDft* pSysDft;
};
struct s_Syb125_Col {
    int32_t ChkIntId;
    int32_t RulIntId;
    int32_t DftIntId;
    s_CSSIntRul* pRule;
    s_CSSIntDft* pSysDft;
    int16_t ColNo;                 // the catalog's number of the column (IntCOL)
};
using s_Syb119_ColRec = s_Syb125_ColRec;
using s_Syb11_ColRec = s_Syb125_ColRec;
using s_Syb119_Col = s_Syb125_Col;
using s_Syb11_Col = s_Syb125_Col;
// The user type's number sits where SQL Server keeps it.
static_assert(offsetof(s_Syb125_ColRec, UdtTypeId) == offsetof(s_Mss80_ColRec, UdtTypeId));

// ---- the driver's parts of an index (CSS_IdxDDL.DBMS, s_CSSIntIdx.DBMS) ---------
// 2000 and 7.0 (s_Mss70_IdxRec, s_Mss70_Idx the same).
struct s_Mss80_IdxRec {
    char GrpName[CSS_NAME_LEN];
    int16_t GrpId;
    int16_t MaxRowPage;
    uint8_t DupValid;
    uint8_t IgnDupKey;
    uint8_t IgnDupRow;
    uint8_t PadIndex;
    uint8_t GrpDflt;
    uint8_t FillFactor;
};
struct s_Mss65_IdxRec {
    char SegName[31];
    int16_t MaxRowPage;
    uint8_t DupValid;
    uint8_t IgnDupKey;
    uint8_t IgnDupRow;
};
struct s_Mss80_Idx {
    const char* pGrpName;          // sunk
    int16_t GroupId;
    int16_t MaxRowPage;
    uint8_t DupValid;
    uint8_t IgnDupKey;
    uint8_t IgnDupRow;
    uint8_t PadIndex;
    uint8_t FillFact;
    uint8_t GrpIsDflt;
};
struct s_Mss65_Idx {
    const char* pSegName;          // sunk
    int16_t MaxRowPage;
    uint8_t DupValid;
    uint8_t IgnDupKey;
    uint8_t IgnDupRow;
};
using s_Mss70_IdxRec = s_Mss80_IdxRec;
using s_Mss70_Idx = s_Mss80_Idx;
static_assert(sizeof(s_Mss80_IdxRec) <= CSS_AUX_IDX_AREA && sizeof(s_Mss65_IdxRec) <= CSS_AUX_IDX_AREA &&
              sizeof(s_Mss80_Idx) <= CSS_AUX_IDX_AREA && sizeof(s_Mss65_Idx) <= CSS_AUX_IDX_AREA);
template <class T>
inline T* MssIdxPart(u_CSS_DbmsIdxArea& a)
{
    return reinterpret_cast<T*>(a.Area);
}
// Sybase 12.5.0 and 11.9.2 (11.3: s_Mss65_IdxRec, s_Mss65_Idx's layouts).
struct s_Syb125_IdxRec {
    char SegName[31];
    int32_t Status2;
    int16_t Status;                // 0x200: built on sorted data
    int16_t FillFactor;
    int16_t MaxRowPage;
    int16_t ResPageGap;
    int16_t ExpRowSize;            // not filled
    uint8_t DupValid;
    uint8_t IgnDupKey;
    uint8_t IgnDupRow;
};
struct s_Syb125_Idx {
    const char* pSegName;          // sunk
    int32_t Status2;
    int16_t Status;
    int16_t FillFactor;
    int16_t MaxRowPage;
    int16_t ResPageGap;
    uint8_t DupValid;
    uint8_t IgnDupKey;
    uint8_t IgnDupRow;
};
using s_Syb119_IdxRec = s_Syb125_IdxRec;
using s_Syb119_Idx = s_Syb125_Idx;
using s_Syb11_IdxRec = s_Mss65_IdxRec;
using s_Syb11_Idx = s_Mss65_Idx;
static_assert(sizeof(s_Syb125_IdxRec) <= CSS_AUX_IDX_AREA && sizeof(s_Syb125_Idx) <= CSS_AUX_IDX_AREA);
constexpr int MSS_IDX_KEYS = 16;   // key columns of an index row
constexpr int SYB_IDX_KEYS = 31;   // of a Sybase 12.5.0 or 11.9.2 index row

// Whether a constraint's name is one the Sybase server made up for it: up
// to ten characters of the table's name, '_' and at least ten more.
bool SybSysName(const char* name, const char* table);

// ---- one procedure record ----------------------------------------------------------
// A record laid out by its column list, on the stack; sized by the list.
constexpr int MSS_REC_MAX = 4096;
struct MssRec {
    const RDB_ColList* List = nullptr;
    int32_t Len = 0;
    alignas(8) char Buf[MSS_REC_MAX];

    explicit MssRec(const RDB_ColList* list);   // a list of the bound block
    void Zero();
    char* At(int col) const { return const_cast<char*>(Buf) + List->Col[col].Offset; }
    int32_t FieldLen(int col) const { return List->Col[col].ColDef.Len; }
    // A text input: false (nothing written) when it does not fit the field.
    bool SetText(int col, const char* s);
    void SetInt(int col, int32_t v);
    // A text result: its characters and length, the length clipped to the field.
    const char* Text(int col, int32_t* len) const;
    // An integer result by the field's width, signed but for tiny integers.
    int32_t Int(int col) const;
    // The first character of a character result (0 when empty).
    char First(int col) const;
};
// Bytes of a record laid out by `list`.
int32_t MssRecLen(const RDB_ColList* list);

// ---- one member call ------------------------------------------------------------
struct MssCall {
    CssFrame Fr;
    KqtSite Site;
    const char* Title;            // of ErrSysErr
    s_RDBConnCB* Conn;
    const MssTraits& R;
    CSS_MSS_ColVec* Svc;
    uint32_t Cursor = 0;
    bool Open = false;
    char Stmt[192] = {};
    int16_t StmtLen = 0;
    // The failure tail's error record: "Error Exit" (TrcPutThdErr), or with
    // DiagTrace "RC=%hd Diag=%s" written as a trace text (the user type list).
    bool DiagTrace = false;

    MssCall(char family, const char* suffix, const char* title, CSS_HCONN conn);
    ENV_ThrdDesc* Td() const { return Fr.Td(); }
    // List `l` of the bound block; a Sybase block holds it at its own place.
    const RDB_ColList* List(MssList l) const
    {
        if (!Svc)
            return nullptr;
        int at = R.SybLists ? int{R.SybLists[l]} : static_cast<int>(l);
        auto* lists = reinterpret_cast<RDB_ColList* const*>(reinterpret_cast<const char*>(Svc) +
                                                            offsetof(CSS_MSS_ColVec, p));
        return at < 0 ? nullptr : lists[at];
    }
};

// A text piece of `len` bytes (`stored`: the length it says it takes, where
// the release lays text out by it) that no text holds, left out of the text
// of `object` ("view dbo.v"): a notice for the caller.
inline void MssPieceSkipped(MssCall& c, const std::string& object, int32_t len, int32_t stored)
{
    const std::string row = "text piece of " + std::to_string(len) + " bytes" +
                            (stored != len ? " (stored " + std::to_string(stored) + ")" : std::string());
    CssSkipNotice(c.Td(), c.R.Syb() ? "Sybase" : "SQL Server", object, row, "a piece holds 1 to 255 bytes");
}

// The interned name of a member of this release ("CSSMSSV08000" + suffix).
const char* MssFnName(const char* suffix);
// Entry trace ("STDE") when entry tracing is on.
void MssEntry(MssCall& c, int32_t line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// The statement of `proc` (without prefix) with `nIn` markers, the owner
// placed before the '.' at column 30 - L (+1 in the system procedure form):
// 0, or -1 with 7011 "StoredProcQual" when the owner is not 1 to 30 of
// [A-Za-z0-9_$#]. `list`: the text is handed over from column 0.
int16_t MssStatement(MssCall& c, const char* proc, int nIn, const char* owner, bool sysProc, bool list);
// The remote procedure call form (Sybase): 30 blanks, '.', `name` (prefix
// included), the owner's L characters written from column 30 - L (+1 in the
// system procedure form, its last character then over the '.'); no call
// keyword, no markers. Refusals as MssStatement.
int16_t MssRpcStatement(MssCall& c, const char* name, const char* owner, bool sysProc, bool list);
// The statement for the alias's owner and flag.
int16_t MssStatementFor(MssCall& c, const char* proc, int nIn, const s_CSS_IntDBAlias* dba, bool list);
// Opens the cursor on the built statement (input may be null): 0 or the code.
int16_t MssOpen(MssCall& c, MssRec* in, MssRec& out);
// Fetches the next row into `out`: 0, 7501 at the end, or the code.
int16_t MssFetch(MssCall& c, MssRec& out);
// Closes the cursor if it is open (once): the close's code, 0 when none was open.
int16_t MssClose(MssCall& c);
// An element of `size` bytes from the request's heap (null when refused).
void* MssElement(KQT_HHEAP heap, int32_t size);

// The failure tail (under Exits below).
int16_t MssFailTail(MssCall& c, int16_t rc, int32_t line, bool traceAll = false);

// The one-row form: opens, fetches once and closes: 0 (a row in `out`),
// 7501, or the code of the open or the fetch.
int16_t MssOneRow(MssCall& c, MssRec* in, MssRec& out);

// The row loop: opens, then for each row takes an element of E from `heap`,
// lets `fill` copy the row into it (0, or the member's result once `fill`
// has run its exit), chains it behind the previous one from *first, zeroes
// the record; at the end closes the cursor. 0 with the rows in *count, or
// the member's result (its exit has run, the cursor is closed, the elements
// chained so far stay). `noElement` runs the exit of a refused element.
// `size`: the bytes of an element when it has more room than E.
template <class E, class Fill, class NoElement>
int16_t MssRowLoop(MssCall& c, MssRec* in, MssRec& out, KQT_HHEAP heap, E** first, int32_t* count, Fill fill,
                   NoElement noElement, int32_t size = static_cast<int32_t>(sizeof(E)))
{
    *count = 0;
    if (int16_t rc = MssOpen(c, in, out))
        return MssFailTail(c, rc, __LINE__);
    E** next = first;
    for (int16_t rc; (rc = MssFetch(c, out)) != RDB_END_OF_DATA;) {
        if (rc)
            return MssFailTail(c, rc, __LINE__);
        auto* e = static_cast<E*>(MssElement(heap, size));
        if (!e)
            return noElement();
        if (int16_t r = fill(e))
            return r;
        e->pNext = nullptr;
        *next = e;
        next = &e->pNext;
        out.Zero();
        ++*count;
    }
    MssClose(c);
    return 0;
}

// The rows of a text statement: the cursor opened with `in`, each row's
// piece of text (6.5 column 0, else 1) handed to take(text, len), which
// answers 0 to go on or the member's result once it has run its exit; the
// cursor closed at the end. 0, or the member's result (the cursor closed).
// `piece`: the text's column when it is not the release's usual one (6.5 and
// Sybase 11.3 column 0, else 1).
template <class Take>
int16_t MssTextRows(MssCall& c, MssRec& in, MssRec& out, Take take, int piece = -1)
{
    if (int16_t rc = MssOpen(c, &in, out))
        return MssFailTail(c, rc, __LINE__);
    if (piece < 0)
        piece = c.R.Mss65 || c.R.Syb11 ? 0 : 1;
    for (int16_t rc; (rc = MssFetch(c, out)) != RDB_END_OF_DATA; out.Zero()) {
        if (rc)
            return MssFailTail(c, rc, __LINE__);
        int32_t len = 0;
        const char* text = out.Text(piece, &len);
        if (int16_t r = take(text, len))
            return r;
    }
    MssClose(c);
    return 0;
}

// A text laid out by its stored lengths (Sybase 12.5.0 and 11.9.2): each
// piece's characters at the current position, the position then advanced
// by the piece's stored length, so that what a piece does not fill stays
// blank. `Len` is the text's own stored length; the area holds it, one blank
// and the terminator. A piece longer than its stored length, a negative
// stored length or one that would take the position past `Len` is refused
// (false) and nothing is written.
struct SybLaidText {
    char* Area;
    int32_t Len;
    int32_t Pos = 0;
    // The area's first Len + 1 bytes blank.
    SybLaidText(char* area, int32_t len) : Area(area), Len(len) { std::memset(Area, ' ', static_cast<size_t>(len) + 1); }
    bool Place(const char* text, int32_t n, int32_t stored)
    {
        if (stored < 0 || n < 0 || n > stored || stored > Len - Pos)
            return false;
        std::memcpy(Area + Pos, text, static_cast<size_t>(n));
        Pos += stored;
        return true;
    }
    // The text, one blank and the terminator.
    void End() { Area[Pos + 1] = '\0'; }
};

// Copies text result `col` into a catalog field of `cap` bytes, terminated;
// false when it does not fit (never cut).
bool MssName(const MssRec& r, int col, char* out, size_t cap);
// The same for a name the catalog always holds (a creator's, an object's, a
// column's): false also when it is empty, as a NULL arrives, so that a
// damaged catalog row is refused rather than listed without its name.
bool MssNamed(const MssRec& r, int col, char* out, size_t cap);

// The alias, creator and name of a cached table, for traces and tokens.
struct MssNames {
    const char* Alias;
    const char* Cid;
    const char* Name;
};
MssNames MssNamesOf(const s_CSS_IntTbl* t);
// The start of a member on a cached table: the entry trace "fmt" with the
// three names, then 0, or the exit of a missing block or table.
int16_t MssTblStart(MssCall& c, int32_t line, const s_CSS_IntTbl* t, const MssNames& n, const char* fmt);

// ---- exits: each returns the member's result through the frame ------------------
int16_t MssSuccess(MssCall& c, int32_t line, const char* text = "Exit Success");
// 7071 with the text in WorkBuff and Token1.
int16_t MssNotFound(MssCall& c, int32_t line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// An element not allocated: 7060 pushed with the text, result -1.
int16_t MssNoElement(MssCall& c, int32_t line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// A refused value: `code` pushed with the text, result -1.
int16_t MssRefuse(MssCall& c, int16_t code, int32_t line, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
// The failure tail: "MyRet", the cursor closed, ErrCompId and RetCode,
// "Error Exit" (every code with `traceAll`, else all but 7071), ErrSysErr for -1.
int16_t MssFailTail(MssCall& c, int16_t rc, int32_t line, bool traceAll);
// No column-vector block for the release (the driver is not bound): -1 with
// 7060 "SqlServerColVec".
int16_t MssNoBlock(MssCall& c, int32_t line);

// The base type of user type `q` from the row of the release's data type
// table whose TCode is `type` (else the end row): Class, Datatype,
// DBMSIntType and BaseName; false when the release has no table.
bool MssBaseType(CSS_UdtRec* q, int type);
// The values of a user type's result row: "Len", "Prec", "Scale" at 2 to 4,
// "Allownulls" at `nulls`, then "dftid", "chkid" (the rule), "cidid".
void MssUdtValues(CSS_UdtRec* q, const MssRec& out, int nulls);

// A member without action on a cached object of module `family`: its entry
// traced with "%s.%s" (the object's creator and name), then success. The
// members of that form (routines, rules and defaults, user types, aliases,
// synonyms, sequences, storage) are MssNop's.
int16_t MssTrace(char family, const char* suffix, const char* cid, const char* name);
using MssNop = CssDrvTraceOnly<MssTrace>;

// The catalog services anchor (null while catalog services is not started).
CSS_DescBlk* MssAnchor();

// The rows of a list of named objects (user types, rules, defaults): the
// built statement run with `in`, one element of E per row with CreatorID and
// Name from `out`'s columns 0 and 1. 0, 7071 with "Cid=%s,<what>=%s", or -1
// with 7060 "GetLstEle Cid=%s,<what>=%s".
template <class E>
int16_t MssNameRows(MssCall& c, MssRec& in, MssRec& out, const char* what, KQT_HHEAP heap, E** first,
                    int32_t* numRecs, const char* cid, const char* name)
{
    int32_t count = 0;
    int16_t rc = MssRowLoop(
        c, &in, out, heap, first, &count,
        [&](E* e) -> int16_t {
            if (!MssNamed(out, 0, e->CreatorID, sizeof e->CreatorID))
                return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "CreatorID");
            if (!MssNamed(out, 1, e->Name, sizeof e->Name))
                return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "Name");
            return 0;
        },
        [&] { return MssNoElement(c, __LINE__, "GetLstEle Cid=%s,%s=%s", cid, what, name); });
    if (rc)
        return rc;
    if (count == 0)
        return MssNotFound(c, __LINE__, "Cid=%s,%s=%s", cid, what, name);
    *numRecs = count;
    return MssSuccess(c, __LINE__, "Exit");
}

// A list of named objects by a creator and a name pattern: `proc`'s
// statement handed over from column 0, the patterns and SelMode's low byte
// as its inputs, the rows as MssNameRows reads them; the failure record
// "RC=%hd Diag=%s".
template <class E>
int16_t MssNameList(MssCall& c, const char* proc, MssList inList, MssList outList, const char* what,
                    s_CSS_IntDBAlias* dba, KQT_HHEAP heap, E** first, int32_t* numRecs, const char* cid,
                    const char* name, int16_t selMode)
{
    c.DiagTrace = true;
    MssEntry(c, __LINE__, "Entered Cid=%s %s=%s", cid, what, name);
    if (!c.Svc)
        return MssNoBlock(c, __LINE__);
    MssRec in(c.List(inList)), out(c.List(outList));
    if (!in.SetText(0, cid) || !in.SetText(1, name))
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "PatternLen");
    in.SetInt(2, static_cast<uint8_t>(selMode));
    if (int16_t rc = MssStatementFor(c, proc, 3, dba, true))
        return rc;
    return MssNameRows(c, in, out, what, heap, first, numRecs, cid, name);
}

// ---- binding (csscmdyn and the Sybase drivers' csscsdyn): cssdrvx.h's ---------
template <class F, class G>
void MssSet(F& slot, G fn, bool bind)
{
    CssDrvSet(slot, fn, bind);
}

// Block bytes for the lists of `e` after `head` bytes of header and
// pointers, on this platform; and as the 32-bit layout reckons them (32 + 4
// x pointers + the areas of 4 + 28 x rows).
template <class Entry>
uint32_t MssBlockBytes(size_t head, const Entry* e, int n)
{
    for (int i = 0; i < n; ++i)
        head += (RdbColListSize(e[i].Count) + 7) & ~size_t{7};
    return static_cast<uint32_t>(head);
}
template <class Entry>
uint32_t MssBlockBytes32(const Entry* e, int n)
{
    uint32_t bytes = 32 + 4 * static_cast<uint32_t>(n);
    for (int i = 0; i < n; ++i)
        bytes += 4 + 28 * static_cast<uint32_t>(e[i].Count);
    return bytes;
}
// A column-vector block (header `name`) from the environment's variable
// storage, one list per entry: null when the region is refused.
template <class Block, class Entry>
Block* MssNewBlock(const char* name, uint32_t size, const Entry* e, int n)
{
    return CssDrvNewBlock<Block>(name, size, MSS_VSTG_POOL, e, n);
}
// QHdynamn's steps (CssDrvBind) for this library's release.
void MssBind(int16_t mode, void (*fill)(CSS_DBMSFvec*, bool), FRM_FootPrint* (*build)(), FRM_FootPrint** held);

// ---- the row loops and tails the Sybase drivers share -----------------------------
// Each runs the built statement with `in` and `out` to the member's exit.
// Creators (CLst): "CidName", "CidNum".
int16_t MssCidRows(MssCall& c, CSS_CLCtlRec* q, MssRec& in, MssRec& out);
// Tables (TLst): the object type inputs 0..2 by EleType1/2; rows "CidName",
// "TblName", "TblType", "RowCnt".
void MssTblTypes(const MssCall& c, const CSS_TLCtlRec* q, MssRec& in);
int16_t MssTblRows(MssCall& c, CSS_TLCtlRec* q, MssRec& in, MssRec& out);
// Segments (SLst): "SegName"; no input; success traced `exitText`.
int16_t MssSegRows(MssCall& c, CSS_SLCtlRec* q, MssRec& out, const char* exitText);
// User types (ULst): "Owner", "Name".
int16_t MssUdtRows(MssCall& c, CSS_ULCtlRec* q, MssRec& in, MssRec& out);
// The signature (GSig) from its row: the date text and the database name
// into DBSignature (-1 with 7060 "DBSignature" when they do not fit), 0.
int16_t MssSignature(MssCall& c, s_CSS_DBSigRec* q, const MssRec& out);

// ---- members ----------------------------------------------------------------------
void QHdynamn(int16_t mode);
int16_t MssCLst(CSS_HCONN, CSS_CLCtlRec*);
int16_t MssTLst(CSS_HCONN, CSS_TLCtlRec*);
int16_t MssGTbl(CSS_HCONN, CSS_TblRec*);
int16_t MssETbl(CSS_HCONN, CSS_TblRec*);
int16_t MssVTxt(CSS_HCONN, s_CSS_ViewRec*);
int16_t MssIntTBL(s_CSS_IntTbl*, CSS_TblRec*, int16_t);
int16_t MssDdlTBL(s_CSS_IntTbl*, s_CSSDDL_Table*, int16_t);
int16_t MssGUdt(CSS_HCONN, CSS_UdtRec*);
int16_t MssGCol(CSS_HCONN, CSS_ColRec*);
int16_t MssECol(CSS_HCONN, CSS_ColRec*);
int16_t MssIntCOL(s_CSS_IntColArray*, s_CSS_IntTbl*, CSS_ColRec*, int16_t);
// The 1-based position in its cached table of the column the catalog numbers
// `no`: 2000 and 7.0 through the table's number map, 6.5 and Sybase by the
// number each cached column keeps; a table whose columns are not cached
// (or carry no numbers) takes the number itself. 0 when the table has no
// such column: a key or check never lands on a neighbour across a gap.
int MssColPosition(const s_CSS_IntTbl* t, int no, const MssTraits& r);
int16_t MssDdlCOL(s_CSS_IntColArray*, s_CSS_IntTbl*, s_CSSDDL_Column*, int16_t);
int16_t MssULst(CSS_HCONN, CSS_ULCtlRec*);
int16_t MssGIdx(CSS_HCONN, CSS_IdxRec*);
int16_t MssILst(CSS_HCONN, CSS_ILCtlRec*);
int16_t MssIntIDX(s_CSSIntIdx*, CSS_IdxDDL*, int16_t);
int16_t MssDdlIDX(s_CSSIntIdx*, s_CSSDDL_Index*, int16_t);
int16_t MssDdlUNQ(s_CSSIntIdx*, s_CSSDDL_UnqKey*, int16_t);
// The storage part of a unique or primary key object from its index.
void MssKeyStorage(const s_CSSIntIdx* x, u_CSSDDL_DbmsData& out, bool mss65);
int16_t MssGPKd(CSS_HCONN, CSS_PKRec*);
int16_t MssPLst(CSS_HCONN, CSS_PLCtlRec*);
int16_t MssIntPKD(s_CSSIntPK*, void*, int16_t);
int16_t MssDdlPKD(s_CSSIntPK*, s_CSSDDL_PriKey*, int16_t);
int16_t MssGRel(CSS_HCONN, CSS_Cid_RelSet*);
int16_t MssGCon(CSS_HCONN, CSS_RelConSet*);
int16_t MssRLst(CSS_HCONN, CSS_RLCtlRec*);
int16_t MssIntREL(s_CSS_Rel_Link*, CSS_Cid_RelEnt*, int16_t);
int16_t MssDdlREL(s_CSS_Rel_Link*, s_CSSDDL_RelKey*, int16_t);
int16_t MssGChk(CSS_HCONN, CSS_CheckRec*);
int16_t MssGRul(CSS_HCONN, s_CSS_RuleRec*);
int16_t MssGDft(CSS_HCONN, s_CSS_DfltRec*);
int16_t MssLLst(CSS_HCONN, CSS_LLCtlRec*);
int16_t MssELst(CSS_HCONN, CSS_ELCtlRec*);
int16_t MssIntCHK(s_CSSInt_Chk*, CSS_CheckSet*, int16_t);
int16_t MssDdlCHK(s_CSSInt_Chk*, s_CSSDDL_Check*, int16_t);
int16_t MssGTri(CSS_HCONN, s_CSS_TrigRec*);
int16_t MssIntTRI(s_CSS_IntTri*, s_CSS_TrigSet*, int16_t);
int16_t MssDdlTRI(s_CSS_IntTri*, s_CSSDDL_Trigger*, int16_t);
int16_t MssGPrc(CSS_HCONN, s_CSS_ProcRec*);
// Sybase: the procedure's ProcMode from its cached DB2Cnt (SQL Server binds MssNop's).
int16_t MssDdlPRC(s_CSSIntPrc*, s_CSSDDL_Procedure*, int16_t);
int16_t MssCNSp(CSS_HCONN, CSS_CNS_CtlRec*);
int16_t MssESrv(CSS_HCONN, s_CSS_SrvRec*);
int16_t MssFLst(CSS_HCONN, s_CSS_FLCtlRec*);
int16_t MssGSpc(CSS_HCONN, CSS_TspRec*);
int16_t MssSLst(CSS_HCONN, CSS_SLCtlRec*);
int16_t MssGSig(CSS_HCONN, s_CSS_DBSigRec*);
// The members without action (csscm80a, csscm80q, csscm80m).
void MssFillNoOps(CSS_DBMSFvec* v, bool bind);
// The binding table of the SQL Server drivers: the 80 members (six null);
// the Sybase drivers bind it with their own eight over it.
void MssFill(CSS_DBMSFvec* v, bool bind);
