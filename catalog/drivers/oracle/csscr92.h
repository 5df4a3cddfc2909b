// csscr92.h - what the modules of the Oracle catalog driver share.
//
// The driver reads an Oracle catalog only through the stored catalog
// procedures of the alias's procedure owner, each called as an anonymous
// block over dynamic SQL. One source serves every release of the family: a
// release is one row of the traits table (csscr92d), which names its
// DBMSDLLVer, entry point tag, package and procedure prefixes, column lists,
// call texts and the switches of what it has. The library is built for one
// release (ORA_DLLVER).
//
// Modules: csscr92d binding and the traits table, csscr92x the call engine
// and the members of later work, csscr92t tables, table lists and view
// texts, csscr92e table storage detail, csscr92c columns, csscr92b the
// table's data definition, csscr92i indexes and the index list, csscr92j
// index storage, csscr92k checks, csscr92m table spaces, signature, name
// space and compile errors, csscr92g triggers and routines, csscr92a
// synonyms, csscr92s creators and dependencies (csscr92q sequences, csscr92p keys, csscr92r
// relationships).
#pragma once

#include "cssddlor.h"
#include "cssint.h"
#include "cssobj.h"
#include "kqtfrm.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#ifndef ORA_DLLVER
#define ORA_DLLVER 36
#endif

inline DSQ_PubFunc* dsqgfloc() { return static_cast<DSQ_PubFunc*>(EnvBind.pCompVec[KQT_COMP_DSQ]); }

// ---- column lists -----------------------------------------------------------------
// The 80 lists of the column-vector block, in block order.
enum OraList : int {
    OraTblRec, OraTblExp, OraTblDdl, OraTblPbe, OraTblPck, OraTblPse, OraTblCPse, OraTblSPse, OraTblIot,
    OraTblIoo, OraTblLob, OraParLob, OraParDLob, OraTblSlog, OraVueExp, OraVueTxt, OraTblSQC, OraObjEQC,
    OraSpcRec, OraSpcSQC, OraColRec, OraColExp, OraColCls, OraColNnm, OraColEQC, OraChkRec, OraChkTxt,
    OraIdxRec, OraIdxJCnt, OraIdxJCol, OraIdxJPrd, OraIdxDdl, OraIdxPbe, OraIdxPck, OraIdxPse, OraIdxCPse,
    OraIdxSPse, OraPkdRec, OraRelRec, OraRelSQC, OraConRec, OraConSQC, OraPltRec, OraPltSQC, OraTltRec,
    OraTltSQC, OraSeqSQC, OraSeqRec, OraQltRec, OraQltSQC, OraRltRec, OraRltSQC, OraCltRec, OraCltSQC,
    OraSltRec, OraIltRec, OraSigRec, OraUnqRec, OraCnsSQC, OraCnsRec, OraDepSQC, OraDepRec, OraTriRec,
    OraTriTxt, OraPrcSQC, OraPrcRec, OraFunSQC, OraFunRec, OraPkgSQC, OraPkgRec, OraPrcTxt, OraFltSQC,
    OraFltRec, OraSynSQC, OraSynRec, OraYltSQC, OraYltRec, OraGEMSQC, OraGEMRec, OraStlRec,
    OraNumLists,
    OraNoList = -1,
};
static_assert(OraNumLists == 80);

// A list's row table: its name and its columns in the compact form
// "Name:T[len] ..." (T: I integer, J integer of Oracle type 3, S small
// integer, C characters, V 16-bit length and characters; names without
// their colon). Parsed once into s_RDB_ImportColDef rows.
struct OraListDef {
    const char* RowTable;
    const char* Cols;
};

// The column-vector block: header, the list pointers, each list's record
// length, then the lists. Lists are never written after binding.
struct CSS_ORA_ColVec {
    FRM_FootPrint Header;
    RDB_ColList* List[OraNumLists];
    int32_t RecLen[OraNumLists];
    // the lists follow
};
constexpr uint16_t ORA_COLVEC_CBID = 4;
constexpr int16_t ORA_VSTG_POOL = 254;

// ---- catalog procedures -------------------------------------------------------------
enum OraProcId : int {
    PrcGetObject, PrcTblList, PrcExpView, PrcGetView, PrcExpObject, PrcDdlObject, PrcGetSuppl, PrcPartBase,
    PrcPartKeys, PrcSubPartKeys, PrcPartSlot, PrcComPartSlot, PrcSubPartSlot, PrcPartLob, PrcComPartLob,
    PrcSubPartLob, PrcPartDLob, PrcIotBase, PrcIotOver, PrcLobBase, PrcSubTemplate, PrcGetColumn, PrcExpColumn,
    PrcNnmColumn, PrcClsColumn, PrcGetSeqData, PrcSeqList, PrcGetPkDef, PrcPkdList,
    PrcRelLink, PrcConDetail, PrcRelList,
    PrcGetIndex, PrcGetUnqRel, PrcBmjCnt, PrcBmjIdx, PrcBmjCol, PrcIdxList, PrcDdlIndex, PrcIdxPartBase,
    PrcIdxPartKeys, PrcIdxPartSlot, PrcIdxComPartSlot, PrcIdxSubPartSlot,
    PrcGetCheck, PrcExpCheck, PrcGetTblSpc, PrcSpcList, PrcSignature, PrcNameSpace, PrcErrMsg,
    PrcGetTrigger, PrcTrgText, PrcGetSynData, PrcSynList, PrcCidList,
    PrcGetPrcData, PrcGetFunData, PrcGetPkgData, PrcPrcText, PrcPrcList, PrcGetDepends, PrcGetSyns,
    OraNumProcs,
};

// One call: package and procedure (without prefixes), the text after the
// procedure's name (bind list and end, blanks exact), the kind (4 one row,
// 3 a row loop), the input and output lists. A null Tail: the release has
// no such procedure.
struct OraProc {
    const char* Pkg;
    const char* Name;
    const char* Tail;
    int16_t Kind;
    OraList In;
    OraList Out;
};

// ---- release traits ------------------------------------------------------------------
// The layouts of the Oracle part of an index record and a cached index.
enum class OraIdxLayout : uint8_t { Ora9i, Ora8i, Ora8, Ora7 };
struct OraRelease {
    uint8_t DllVer;            // DBMSDLLVer
    const char* Name;          // "9.2.0"
    const char* Tag;           // entry point names: Tag + member ("CSSORAV09200GTbl")
    const char* PkgPrefix;     // "VADU92Z0100_"
    const char* ProcPrefix;    // "VUDO0100_"
    const char* ModPrefix;     // source modules: ModPrefix + letter ("csscr92t")
    int NumLists;              // lists this release binds (of the 80)
    const OraListDef* Lists;   // OraNumLists rows; RowTable null: not bound
    const OraProc* Procs;      // OraNumProcs rows
    bool HasSuppl;             // supplemental log groups
    bool HasTemplates;         // sub-partition templates in the table's DDL (read through a connection)
    bool Has92Parts;           // 9.2.0 partition forms: compression, sub-partition bounds, Spare2
    bool HasBmj;               // bitmap join indexes
    bool Has9Types;            // datetime and interval columns (their length rule)
    bool TwoPieceDefault;      // defaults in two pieces of 2000
    bool Explicit;             // a unique constraint named apart from its index keeps its name
    bool ListParts;            // list partitioning in data definition objects ('L')
    bool SinkChecked;          // a table space or cluster name that cannot be sunk fails ETbl (7058)
    int32_t LobMask;           // LobFlags masked before the caching table (0: as they come)
    bool IotMapping;           // an index-organised base keeps its mapping flag
    bool CloseChecked;         // CNSp and GErr: a failing close is the result; none found 7021 quietly
    bool Texts8i;              // 8.1.5's own trace and insert texts
    bool PartLobs;             // LOBs per partition (table property 0x800)
    bool Letters8;             // 8.0.3's letters: index uniqueness (:UnqIdx, keys ascending only), the
                               // delete rule, LOB cache and logging, index partitioning type
    bool RowOptions;           // a table's row movement and monitoring options
    bool CopyIdxParts;         // 8.0.3's own partition records of an index: read into s_CSSInt_RecP*Ora
                               // (the request's index heap), copied by IntIDX into s_CSSInt_IdxP*Ora of the
                               // cache (7067), s_CSSDDL_IdxP*Ora in the data definition
    const char* IdxPartTag;    // DdlIDX's label of a part it cannot have (7080)
    const char* DepEntTag;     // ESrv's label of a dependency entry it cannot have (7060)
    bool AuxByETbl;            // 7.3: its own table part (s_AuxOra7, ORA7 in the data definition), written by
                               // ETbl alone (GTbl writes none); a remote synonym's trigger counts are not to
                               // be had
    bool PowerModes;           // 7.3: dependency modes as powers of two (and 520)
    int IdxRoom;               // key columns of an index set (7.3's hold 16; key rows beyond are ignored)
    bool Parts7;               // 7.3's index and key parts: data definition parts (ORA7) of storage and the
                               // delete rule only, no constraint states, names or flags; an index's table
                               // space name that cannot be kept fails GIdx with 7058 "TSName"
    bool IdxEndsEarly;         // GIdx: a table without an index is 7071 before its unique constraints are read
    bool Texts7;               // 7.3's own trace texts and titles of its column, index, key, relationship and
                               // check reads (8.1.5's where they agree)
    OraIdxLayout IdxLayout;    // the layout of its index records (CSS_IdxDDL.DBMS, s_CSSIntIdx.DBMS)
    size_t IdxObjPart;         // bytes of its index object part (9's, 8.1.5's s_Oracle8i_Idx, 8.0.3's s_Oracle8_Idx)
    size_t UnqObjPart;         // bytes of its unique key object part (9's, or s_Oracle8_Unq)
    bool Aux8;                 // 8.0.3's own table part s_AuxOra8 with its partition records (s_CSSInt_TblP*Ora)
                               // and the data definition part s_Oracle8_Tbl with its own (s_CSSDDL_TblP*Ora)
    size_t TblObjPart;         // bytes of its table object part (9's, 8.1.5's s_Oracle8i_Tbl, s_Oracle8_Tbl)
    bool Aux8i;                // 8.1.5's own table part s_AuxOra8i (no log groups or compression)
};
// The release this library is built for.
const OraRelease& OraRel();
#ifdef ORA_ANY_RELEASE
// A build that serves every release (the input fuzzing) picks the one its
// next binding and members use.
void OraUseRelease(uint8_t dllVer);
#endif
// Whether its members write 8.1.5's own trace and insert texts.
inline bool Ora8iTexts() { return OraRel().Texts8i; }
// Whether a read writes the texts naming the alias that 8.1.5 writes in
// every member and 7.3 in its table, column, index, key, relationship and
// check reads.
inline bool OraAliasTexts() { return OraRel().Texts8i || OraRel().Texts7; }
// The rows of the traits table (9.2.0 first).
const std::vector<OraRelease>& OraReleases();

// The block's size for a release, and a column-vector block built into
// `blk` of that size (for the tests, the same builder as binding).
size_t OraColVecSize(const OraRelease& r);
void OraBuildColVec(const OraRelease& r, CSS_ORA_ColVec* blk, size_t size);
// The s_RDB_ImportColDef rows of one list (parsed once, kept for the
// process: the lists point at their names).
const std::vector<s_RDB_ImportColDef>& OraListRows(const OraRelease& r, OraList l);

// The storage of an index's data definition part from its cached record:
// extents in bytes.
template <class To, class Rec>
void OraIdxStorage(To* to, const Rec& x)
{
    to->PctFree = x.PctFree;
    to->InitTran = x.InitTran;
    to->MaxTran = x.MaxTran;
    to->InitExt = x.QInitExt;
    to->NextExt = x.QNextExt;
    to->MinExt = x.MinExt;
    to->MaxExt = x.MaxExt;
    to->PctIncr = x.PctIncr;
    to->FreeList = x.FreeList;
    to->FreeLGrp = x.FreeLGrp;
}
// A unique or primary key's part: its index's storage and table space.
template <class To, class Rec>
void OraKeyStorage(To* to, const Rec& x)
{
    to->pTSName = x.pTSName;
    OraIdxStorage(to, x);
}

// A data definition part whose release layout is the 9 part cut short
// (`own` bytes): built in a copy of the 9 part holding what the object
// already has, and only the release's own bytes written back when it goes.
template <class Nine>
struct OraCutPart {
    Nine W{};
    uint8_t* Area;
    size_t Own;
    OraCutPart(uint8_t* area, size_t own) : Area(area), Own(std::min(own, sizeof(Nine)))
    {
        std::memcpy(&W, Area, Own);
    }
    ~OraCutPart() { std::memcpy(Area, &W, Own); }
    OraCutPart(const OraCutPart&) = delete;
    OraCutPart& operator=(const OraCutPart&) = delete;
};

// ---- the Oracle part of a cached table ------------------------------------------------
struct s_CSSInt_OraSuppLog;
struct s_CSSInt_TblPBaseOra92;
struct s_CSSInt_TblIOTBOra;
struct s_CSSInt_TblIOTOOra;
struct s_CSSInt_TblLOBOra;

struct s_AuxOra92 {
    const char* pTBSpace;
    const char* pCluster;
    const char* pIOTName;
    s_CSSIntTsp* pTblSpc;
    void* pCls;
    s_CSSInt_OraSuppLog* pSupp;
    int32_t PkdOBid, KeyOBid;
    int32_t PctFree, PctUsed, InitTran, MaxTran, InitExt, NextExt;
    int64_t QInitExt, QNextExt;
    int32_t TsBlkSize, MinExt, MaxExt, PctIncr, FreeList, FreeLGrp, Parallel, ParaInst, ClsObjId, SpcObjId;
    int32_t TblProp, TblFlag, ObjFlag;
    s_CSSInt_TblPBaseOra92* pPartBase;
    s_CSSInt_TblIOTBOra* pIOTBase;
    s_CSSInt_TblIOTOOra* pIOTOver;
    s_CSSInt_TblLOBOra* pLOBDesc;
    const char* pVueCName;
    int16_t ChkCount;
    char Cache, TblType, Logged, BufPool, LobSeg, PLobSeg, Compress;
};
static_assert(sizeof(s_AuxOra92) <= CSS_AUX_TBL_AREA);
inline s_AuxOra92* OraAux(s_CSS_IntAuxTbl* a) { return reinterpret_cast<s_AuxOra92*>(a->DBMS.Area); }

// 8.0.3's part of a cached table: 9.2.0's without the supplemental log
// groups, the partition LOB flag and compression, its partition base its own.
struct s_CSSInt_TblPBaseOra;
struct s_AuxOra8 {
    const char* pTBSpace;
    const char* pCluster;
    const char* pIOTName;
    s_CSSIntTsp* pTblSpc;
    void* pCls;
    int32_t PkdOBid, KeyOBid;
    int32_t PctFree, PctUsed, InitTran, MaxTran, InitExt, NextExt;
    int64_t QInitExt, QNextExt;
    int32_t TsBlkSize, MinExt, MaxExt, PctIncr, FreeList, FreeLGrp, Parallel, ParaInst, ClsObjId, SpcObjId;
    int32_t TblProp, TblFlag, ObjFlag;
    s_CSSInt_TblPBaseOra* pPartBase;
    s_CSSInt_TblIOTBOra* pIOTBase;
    s_CSSInt_TblIOTOOra* pIOTOver;
    s_CSSInt_TblLOBOra* pLOBDesc;
    const char* pVueCName;
    int16_t ChkCount;
    char Cache, TblType, Logged, BufPool, LobSeg;
};
static_assert(offsetof(s_AuxOra8, PkdOBid) == 40 && offsetof(s_AuxOra8, QInitExt) == 72 &&
              offsetof(s_AuxOra8, ObjFlag) == 136 && offsetof(s_AuxOra8, pPartBase) == 144 &&
              offsetof(s_AuxOra8, ChkCount) == 184 && offsetof(s_AuxOra8, LobSeg) == 190 &&
              sizeof(s_AuxOra8) == 192 && sizeof(s_AuxOra8) <= CSS_AUX_TBL_AREA);
inline s_AuxOra8* OraAux8(s_CSS_IntAuxTbl* a) { return reinterpret_cast<s_AuxOra8*>(a->DBMS.Area); }

// 8.1.5's part of a cached table: 9.2.0's without the supplemental log
// groups and compression (its partition base the family's).
struct s_AuxOra8i {
    const char* pTBSpace;
    const char* pCluster;
    const char* pIOTName;
    s_CSSIntTsp* pTblSpc;
    void* pCls;
    int32_t PkdOBid, KeyOBid;
    int32_t PctFree, PctUsed, InitTran, MaxTran, InitExt, NextExt;
    int64_t QInitExt, QNextExt;
    int32_t TsBlkSize, MinExt, MaxExt, PctIncr, FreeList, FreeLGrp, Parallel, ParaInst, ClsObjId, SpcObjId;
    int32_t TblProp, TblFlag, ObjFlag;
    s_CSSInt_TblPBaseOra92* pPartBase;
    s_CSSInt_TblIOTBOra* pIOTBase;
    s_CSSInt_TblIOTOOra* pIOTOver;
    s_CSSInt_TblLOBOra* pLOBDesc;
    const char* pVueCName;
    int16_t ChkCount;
    char Cache, TblType, Logged, BufPool, LobSeg, PLobSeg;
};
static_assert(offsetof(s_AuxOra8i, PkdOBid) == 40 && offsetof(s_AuxOra8i, QInitExt) == 72 &&
              offsetof(s_AuxOra8i, ObjFlag) == 136 && offsetof(s_AuxOra8i, pPartBase) == 144 &&
              offsetof(s_AuxOra8i, ChkCount) == 184 && offsetof(s_AuxOra8i, LobSeg) == 190 &&
              offsetof(s_AuxOra8i, PLobSeg) == 191 && sizeof(s_AuxOra8i) == 192);
inline s_AuxOra8i* OraAux8i(s_CSS_IntAuxTbl* a) { return reinterpret_cast<s_AuxOra8i*>(a->DBMS.Area); }

// The Oracle part of a cached table as the table members work on it: the
// 9.2.0 form in place or, for 8.1.5 and 8.0.3, a copy of its own part that
// Put writes back (8.0.3's partition base excepted, which its own partition
// steps keep in place); a reader's copy (`readOnly`) is never written back,
// so a shared cached table is only read.
class OraAuxWork {
public:
    explicit OraAuxWork(s_CSS_IntAuxTbl* a, bool readOnly = false);
    ~OraAuxWork() { Put(); }
    OraAuxWork(const OraAuxWork&) = delete;
    OraAuxWork& operator=(const OraAuxWork&) = delete;
    s_AuxOra92* Get() { return p_; }
    void Put();

private:
    s_CSS_IntAuxTbl* a_;
    bool readOnly_;
    s_AuxOra92 w_{};
    s_AuxOra92* p_;
};

// 7.3's part of a cached table: no partition, index-organised, LOB, log
// group or flag fields; Cache the catalog's number (the letter is made for
// the data definition).
struct s_AuxOra7 {
    const char* pTBSpace;
    const char* pCluster;
    s_CSSIntTsp* pTblSpc;
    void* pCls;
    int32_t PkdOBid, KeyOBid;
    int32_t PctFree, PctUsed, InitTran, MaxTran, InitExt, NextExt;
    int64_t QInitExt, QNextExt;
    int32_t TsBlkSize, MinExt, MaxExt, PctIncr, FreeList, FreeLGrp, Parallel, ParaInst;
    int32_t Cache;
    int32_t ClsObjId, SpcObjId;
    const char* pVueCName;
    int16_t ChkCount;
};
static_assert(sizeof(s_AuxOra7) <= CSS_AUX_TBL_AREA);
inline s_AuxOra7* OraAux7(s_CSS_IntAuxTbl* a) { return reinterpret_cast<s_AuxOra7*>(a->DBMS.Area); }

// The fields every release's table part holds, wherever its layout puts
// them: what the members other than the table's own read and write.
struct OraAuxShared {
    const char** TBSpace;
    s_CSSIntTsp** TblSpc;
    int32_t* PkdOBid;
    int32_t* KeyOBid;
    int32_t* ClsObjId;
    const char** VueCName;
    int16_t* ChkCount;
};
template <class Aux>
OraAuxShared OraAuxFields(Aux* a)
{
    return {&a->pTBSpace, &a->pTblSpc, &a->PkdOBid, &a->KeyOBid, &a->ClsObjId, &a->pVueCName, &a->ChkCount};
}
inline OraAuxShared OraAuxOf(s_CSS_IntAuxTbl* a)
{
    return OraRel().AuxByETbl ? OraAuxFields(OraAux7(a))
           : OraRel().Aux8    ? OraAuxFields(OraAux8(a))
           : OraRel().Aux8i   ? OraAuxFields(OraAux8i(a))
                              : OraAuxFields(OraAux(a));
}

// Storage detail records (hRECCache).
struct s_CSSInt_OraSuppLog {
    s_CSSInt_OraSuppLog* pNext;
    s_CSS_IntTbl* pTbl;
    const char* pName;
    int32_t DBMSIntId;
    int16_t ColCnt;
    int16_t ColRoom;           // names the entry has room for
    char Defer;
    const char* pColName[1];
};
// The storage fields shared by the partition records.
struct s_OraStorage {
    int32_t PctFree, PctUsed, InitTran, MaxTran, InitExt, NextExt;
    int64_t QInitExt, QNextExt;
    int32_t TsBlkSize, MinExt, MaxExt, PctIncr, FreeList, FreeLGrp;
};
struct s_CSSInt_TblPLobOra8i {
    s_CSSInt_TblPLobOra8i* pNext;
    const char* pColName;
    s_CSSIntTsp* pTblSpc;
    const char* pTSName;
    const char* pLOBSName;
    int32_t SegObjId, Chunk, PctVers, InitExt, NextExt;
    int64_t QInitExt, QNextExt;
    int32_t TsBlkSize, MinExt, MaxExt, PctIncr, FreeList, FreeGrp;
    char RowStg, Cache, Logging, BufPool, SSysName;
};
struct s_CSSInt_TblPKeysOra92 {
    s_CSSInt_TblPBaseOra92* pTblBase;
    int32_t NumCols;
    const char* pColName[1];
};
struct s_CSSInt_TblPSlotOra92;
struct s_CSSInt_TblSubPSlotOra92 {
    s_CSSInt_TblSubPSlotOra92* pNext;
    s_CSSInt_TblPSlotOra92* pParSlot;
    s_CSSInt_TblPLobOra8i* pSubPartLOB;
    const char* pSubPartName;
    int32_t SubPartObjId, SubPartId;
    s_OraStorage Stg;
    s_CSSIntTsp* pTblSpc;
    const char* pTSName;
    char Logging, BufPool, SysName;
    int32_t HiBoundLen;
    char HiBoundVal[1];
};
struct s_CSSInt_TblPSlotOra92 {
    s_CSSInt_TblPSlotOra92* pNext;
    s_CSSInt_TblPBaseOra92* pTblBase;
    s_CSSInt_TblPLobOra8i* pPartLOB;
    s_CSSInt_TblSubPSlotOra92* pSubPartSlot;
    const char* pPartName;
    int32_t PartObjId, PartId, HiBoundLen, NumSubParts;
    s_OraStorage Stg;
    s_CSSIntTsp* pTblSpc;
    const char* pTSName;
    char Logging, BufPool, SysName, Compress;
    char HiBoundVal[1];
};
struct s_CSSInt_TblPBaseOra92 {
    s_CSS_IntTbl* pTblBase;
    s_CSSInt_TblPKeysOra92* pPartKeys;
    s_CSSInt_TblPKeysOra92* pSubPartKeys;
    s_CSSInt_TblPSlotOra92* pPartSlot;
    s_CSSInt_TblPLobOra8i* pDefPartLOB;
    int32_t SlotCnt, KeyCnt, SubPartKeyCnt, PartType, DefSubPartCnt;
    s_OraStorage Stg;
    s_CSSIntTsp* pTblSpc;
    const char* pTSName;
    char Logging, BufPool;
    int32_t Compress, SubPartType;
};
struct s_CSSInt_TblIOTBOra {
    s_CSS_IntTbl* pTblBase;
    int32_t PctFree, PctThres, InitTran, MaxTran, InitExt, NextExt;
    int64_t QInitExt, QNextExt;
    int32_t TsBlkSize, MinExt, MaxExt, PctIncr, FreeList, FreeGrp;
    const char* pInclCol;
    s_CSSIntTsp* pTblSpc;
    const char* pTSName;
    char Logging, BufPool, Mapping;
    int32_t Compress;
};
struct s_CSSInt_TblIOTOOra {
    s_CSS_IntTbl* pTblBase;
    s_OraStorage Stg;
    s_CSSIntTsp* pTblSpc;
    const char* pTSName;
    char Logging, BufPool;
};
struct s_CSSInt_TblLOBOra {
    s_CSSInt_TblLOBOra* pNext;
    s_CSS_IntTbl* pTblBase;
    const char* pColName;
    s_CSSIntTsp* pSTblSpc;
    const char* pSTSName;
    const char* pLOBSName;
    int32_t SegObjId, Chunk, PctVers, SInitExt, SNextExt;
    int64_t QSInitExt, QSNextExt;
    int32_t STsBlkSize, SMinExt, SMaxExt, SPctIncr, SFreeList, SFreeGrp;
    char RowStg, Cache, SLogging, SBufPool;
    s_CSSIntTsp* pITblSpc;
    const char* pITSName;
    const char* pLOBIName;
    int32_t IdxObjId, InitTran, MaxTran, IInitExt, INextExt;
    int64_t QIInitExt, QINextExt;
    int32_t ITsBlkSize, IMinExt, IMaxExt, IPctIncr, IFreeList, IFreeGrp;
    char ILogging, IBufPool, SSysName, ISysName, Retention;
    int32_t Freepools;
};

// 8.0.3's partition records of a table (hRECCache): a base, its key list
// and its partitions, without sub-partitions, partition LOBs, partitioning
// type or compression.
struct s_CSSInt_TblPKeysOra {
    s_CSSInt_TblPBaseOra* pTblBase;
    int32_t NumCols;
    const char* pColName[1];
};
struct s_CSSInt_TblPSlotOra {
    s_CSSInt_TblPSlotOra* pNext;
    s_CSSInt_TblPBaseOra* pTblBase;
    int32_t PartId;
    s_OraStorage Stg;
    const char* pPartName;
    s_CSSIntTsp* pTblSpc;
    const char* pTSName;
    int32_t HiBoundLen;
    char Logging, BufPool, SysName;
    char HiBoundVal[1];        // HiBoundLen characters and a terminator
};
struct s_CSSInt_TblPBaseOra {
    s_CSS_IntTbl* pTblBase;
    s_CSSInt_TblPKeysOra* pPartKeys;
    s_CSSInt_TblPSlotOra* pPartSlot;
    int32_t SlotCnt, KeyCnt;
    s_OraStorage Stg;
    s_CSSIntTsp* pTblSpc;
    const char* pTSName;
    char Logging, BufPool;
};

// Cached storage into a data definition part (CSSDDL_ORA_STORAGE), the
// extents in bytes.
template <class D>
void OraDdlStorage(D* d, const s_OraStorage& s)
{
    d->PctFree = s.PctFree;
    d->PctUsed = s.PctUsed;
    d->InitTran = s.InitTran;
    d->MaxTran = s.MaxTran;
    d->InitExt = s.QInitExt;
    d->NextExt = s.QNextExt;
    d->MinExt = s.MinExt;
    d->MaxExt = s.MaxExt;
    d->PctIncr = s.PctIncr;
    d->FreeList = s.FreeList;
    d->FreeGrp = s.FreeLGrp;
}

// The fields a partition or sub-partition slot of a data definition part
// takes from its cached slot alike (tables and indexes): storage, table
// space, logging, buffer pool and whether the database named it.
template <class D, class S>
void OraDdlSlot(D* d, const S* s)
{
    OraDdlStorage(d, s->Stg);
    d->pTSName = s->pTSName;
    d->Logging = s->Logging;
    d->BufPool = s->BufPool;
    d->SysName = s->SysName;
}

// The Oracle part of a column element and of a cached column's auxiliary record.
struct s_Ora9i_ColRec {
    int32_t ClsKeySeq;
    const char* pNNConName;
    int8_t OraPrec;
    int8_t OraScale;
};
struct s_Ora9i_Col {
    int32_t ClsKeySeq;
    const char* pNNConName;
    int16_t ColNo;   // the catalog's column number (0: not read, the position stands for it)
};
static_assert(sizeof(s_Ora9i_ColRec) <= CSS_AUX_COL_AREA && sizeof(s_Ora9i_Col) <= CSS_AUX_COL_AREA);
inline s_Ora9i_ColRec* OraColAux(CSS_ColEle* e) { return reinterpret_cast<s_Ora9i_ColRec*>(e->DBMS.Area); }

// ---- the Oracle part of an index -------------------------------------------------------
// A bitmap join index's lists in the cache (hRECCache), taken over by the
// cached index at internalising.
struct s_CSSInt_OraJoinCols {
    s_CSSIntIdx* pOwnIdx;
    int32_t ColCnt;
    s_ddlorajoin_col Col[1];
};
struct s_CSSInt_OraJoinPred {
    s_CSSIntIdx* pOwnIdx;
    int32_t PredCnt;
    s_ddlorajoin_pred Pred[1];
};
// Index partitioning (hRECCache).
struct s_CSSInt_IdxPBaseOra8i;
struct s_CSSInt_IdxPKeysOra8i {
    s_CSSInt_IdxPBaseOra8i* pIdxBase;
    int32_t NumCols;
    const char* pColName[1];
};
struct s_CSSInt_IdxPSlotOra8i;
struct s_CSSInt_IdxSubPSlotOra8i {
    s_CSSInt_IdxSubPSlotOra8i* pNext;
    s_CSSInt_IdxPSlotOra8i* pParSlot;
    const char* pSubPartName;
    int32_t SubPartObjId, SubPartId;
    s_OraStorage Stg;
    s_CSSIntTsp* pTblSpc;
    const char* pTSName;
    char Logging, BufPool, SysName;
};
struct s_CSSInt_IdxPSlotOra8i {
    s_CSSInt_IdxPSlotOra8i* pNext;
    s_CSSInt_IdxPBaseOra8i* pIdxBase;
    s_CSSInt_IdxSubPSlotOra8i* pSubPartSlot;
    const char* pPartName;
    int32_t PartObjId, PartId, HiBoundLen, NumSubParts;
    s_OraStorage Stg;
    s_CSSIntTsp* pTblSpc;
    const char* pTSName;
    char Logging, BufPool, SysName, Compress;
    char HiBoundVal[1];        // HiBoundLen characters and a terminator
};
struct s_CSSInt_IdxPBaseOra8i {
    s_CSSIntIdx* pIdxBase;
    s_CSSInt_IdxPKeysOra8i* pPartKeys;
    s_CSSInt_IdxPKeysOra8i* pSubPartKeys;
    s_CSSInt_IdxPSlotOra8i* pPartSlot;
    int32_t SlotCnt, KeyCnt, SubPartKeyCnt, PartType, DefSubPartCnt;
    s_OraStorage Stg;
    s_CSSIntTsp* pTblSpc;
    const char* pTSName;
    char Mode, Align, Logging, BufPool;
};
// The Oracle part of an index set's data definition record (CSS_IdxDDL.DBMS)
// and of a cached index (s_CSSIntIdx.DBMS).
struct s_Ora9i_IdxRec {
    s_CSSInt_OraJoinCols* pJoinCol;
    s_CSSInt_OraJoinPred* pJoinPred;
    s_CSSInt_IdxPBaseOra8i* pPartBase;
    int32_t PctFree, InitTran, MaxTran, InitExt, NextExt, TsBlkSize;
    int64_t QInitExt, QNextExt;
    int32_t MinExt, MaxExt, PctIncr, FreeList, FreeLGrp, Degree, ParaInst, Compress;
    const char* pTSName;
    const char* pClsName;
    const char* pConName;
    char Logging, Partition, Type, BufPool, RevFlag;
};
struct s_Ora9i_Idx {
    s_Ora9i_IdxRec R;
    s_CSSIntTsp* pTblSpc;
    void* pCls;
    void* pSpare;
    char Defer, DeferInit, Validated;
};
static_assert(sizeof(s_Ora9i_IdxRec) <= CSS_AUX_IDX_AREA && sizeof(s_Ora9i_Idx) <= CSS_AUX_IDX_AREA);
// 8.1.5's own layouts: the 9.2.0 fields in its order, without the join
// columns and predicates, the constraint name and the spare pointer.
struct s_Ora8i_IdxRec {
    s_CSSInt_IdxPBaseOra8i* pPartBase;
    int32_t PctFree, InitTran, MaxTran, InitExt, NextExt, TsBlkSize;
    int64_t QInitExt, QNextExt;
    int32_t MinExt, MaxExt, PctIncr, FreeList, FreeLGrp, Degree, ParaInst, Compress;
    const char* pTSName;
    const char* pClsName;
    char Logging, Partition, Type, BufPool, RevFlag;
};
struct s_Ora8i_Idx {
    s_CSSInt_IdxPBaseOra8i* pPartBase;
    int32_t PctFree, InitTran, MaxTran, InitExt, NextExt;
    int64_t QInitExt, QNextExt;
    int32_t TsBlkSize, MinExt, MaxExt, PctIncr, FreeList, FreeLGrp, Degree, ParaInst, Compress;
    s_CSSIntTsp* pTblSpc;
    const char* pTSName;
    const char* pClsName;
    void* pCls;
    char Logging, Partition, Type, BufPool, RevFlag, Defer, DeferInit, Validated;
};
static_assert(sizeof(s_Ora8i_IdxRec) <= CSS_AUX_IDX_AREA && sizeof(s_Ora8i_Idx) <= CSS_AUX_IDX_AREA);
// 8.0.3's partition records of an index: the read's (from the request's
// index heap, hung on the index record) and the cache's copies (hRECCache,
// hung on the cached index); no sub-partitions, partition object numbers or
// compression, the partitioning type the catalog's letter.
struct s_CSSInt_RecPBaseOra;
struct s_CSSInt_RecPKeysOra {
    s_CSSInt_RecPBaseOra* pIdxBase;
    int32_t NumCols;
    const char* pColName[1];   // entry k-1: the key column at position k
};
struct s_CSSInt_RecPSlotOra {
    s_CSSInt_RecPSlotOra* pNext;
    s_CSSInt_RecPBaseOra* pIdxBase;
    int32_t PartId, PctFree, InitTran, MaxTran, InitExt, NextExt, TsBlkSize;
    int64_t QInitExt, QNextExt;
    int32_t MinExt, MaxExt, PctIncr, FreeList;
    const char* pPartName;
    const char* pTSName;
    int32_t HiBoundLen;
    char Logging, BufPool, SysName;
    char HiBoundVal[1];        // HiBoundLen characters and a terminator
};
struct s_CSSInt_RecPBaseOra {
    CSS_IdxDDL* pIdxBase;
    s_CSSInt_RecPKeysOra* pPartKeys;
    s_CSSInt_RecPSlotOra* pPartSlot;
    int32_t SlotCnt, KeyCnt, PctFree, InitTran, MaxTran, InitExt, NextExt, TsBlkSize;
    int64_t QInitExt, QNextExt;
    int32_t MinExt, MaxExt, PctIncr, FreeList;
    const char* pTSName;
    char Type, Mode, Align, Logging, BufPool;   // Mode 'G': a global index
};
struct s_CSSInt_IdxPBaseOra;
struct s_CSSInt_IdxPKeysOra {
    s_CSSInt_IdxPBaseOra* pIdxBase;
    int32_t NumCols;
    const char* pColName[1];
};
struct s_CSSInt_IdxPSlotOra {
    s_CSSInt_IdxPSlotOra* pNext;
    s_CSSInt_IdxPBaseOra* pIdxBase;
    int32_t PartId, PctFree, InitTran, MaxTran, InitExt, NextExt;
    int64_t QInitExt, QNextExt;
    int32_t TsBlkSize, MinExt, MaxExt, PctIncr, FreeList;
    const char* pPartName;
    s_CSSIntTsp* pTblSpc;
    const char* pTSName;
    int32_t HiBoundLen;
    char Logging, BufPool, SysName;
    char HiBoundVal[1];        // HiBoundLen characters and a terminator
};
struct s_CSSInt_IdxPBaseOra {
    s_CSSIntIdx* pIdxBase;
    s_CSSInt_IdxPKeysOra* pPartKeys;
    s_CSSInt_IdxPSlotOra* pPartSlot;
    int32_t SlotCnt, KeyCnt, PctFree, InitTran, MaxTran, InitExt, NextExt;
    int64_t QInitExt, QNextExt;
    int32_t TsBlkSize, MinExt, MaxExt, PctIncr, FreeList;
    s_CSSIntTsp* pTblSpc;
    const char* pTSName;
    char Type, Mode, Align, Logging, BufPool;
};
// The storage values of one index partition record into another, whatever
// their order (an index's partitions keep no free list groups or PctUsed).
template <class To, class From>
void OraIdxPartStorage(To* t, const From& f)
{
    t->PctFree = f.PctFree;
    t->InitTran = f.InitTran;
    t->MaxTran = f.MaxTran;
    t->InitExt = f.InitExt;
    t->NextExt = f.NextExt;
    t->TsBlkSize = f.TsBlkSize;
    t->QInitExt = f.QInitExt;
    t->QNextExt = f.QNextExt;
    t->MinExt = f.MinExt;
    t->MaxExt = f.MaxExt;
    t->PctIncr = f.PctIncr;
    t->FreeList = f.FreeList;
}
// 8.0.3's own layouts: 8.1.5's without compression, and the cached index
// without a validated state; their partition bases 8.0.3's own.
struct s_Ora8_IdxRec {
    s_CSSInt_RecPBaseOra* pPartBase;
    int32_t PctFree, InitTran, MaxTran, InitExt, NextExt, TsBlkSize;
    int64_t QInitExt, QNextExt;
    int32_t MinExt, MaxExt, PctIncr, FreeList, FreeLGrp, Degree, ParaInst;
    const char* pTSName;
    const char* pClsName;
    char Logging, Partition, Type, BufPool, RevFlag;
};
struct s_Ora8_Idx {
    s_CSSInt_IdxPBaseOra* pPartBase;
    int32_t PctFree, InitTran, MaxTran, InitExt, NextExt;
    int64_t QInitExt, QNextExt;
    int32_t TsBlkSize, MinExt, MaxExt, PctIncr, FreeList, FreeLGrp, Degree, ParaInst;
    s_CSSIntTsp* pTblSpc;
    const char* pTSName;
    const char* pClsName;
    void* pCls;
    char Logging, Partition, Type, BufPool, RevFlag, Defer, DeferInit;
};
static_assert(offsetof(s_Ora8_IdxRec, QInitExt) == 32 && offsetof(s_Ora8_IdxRec, ParaInst) == 72 &&
              offsetof(s_Ora8_IdxRec, pTSName) == 80 && offsetof(s_Ora8_IdxRec, Logging) == 96 &&
              offsetof(s_Ora8_IdxRec, RevFlag) == 100 && sizeof(s_Ora8_IdxRec) == 104);
static_assert(offsetof(s_Ora8_Idx, QInitExt) == 32 && offsetof(s_Ora8_Idx, TsBlkSize) == 48 &&
              offsetof(s_Ora8_Idx, pTblSpc) == 80 && offsetof(s_Ora8_Idx, pCls) == 104 &&
              offsetof(s_Ora8_Idx, Logging) == 112 && offsetof(s_Ora8_Idx, DeferInit) == 118 &&
              sizeof(s_Ora8_Idx) == 120);
// 7.3's own layouts: storage, the table space and cluster names and the
// type; no partitions, joins, parallel, compression, logging or constraint
// states. Laid out as the 7.3 library reads and writes them (64-bit).
struct s_Ora7_IdxRec {
    int32_t PctFree, InitTran, MaxTran, InitExt, NextExt, TsBlkSize;
    int64_t QInitExt, QNextExt;   // extents in bytes
    int32_t MinExt, MaxExt, PctIncr, FreeList, FreeLGrp;
    const char* pTSName;
    const char* pClsName;
    char Type;
};
struct s_Ora7_Idx {
    int32_t PctFree, InitTran, MaxTran, InitExt, NextExt;
    int64_t QInitExt, QNextExt;
    int32_t TsBlkSize, MinExt, MaxExt, PctIncr, FreeList, FreeLGrp;
    s_CSSIntTsp* pTblSpc;
    const char* pTSName;
    const char* pClsName;
    void* pCls;
    char Type;
};
static_assert(offsetof(s_Ora7_IdxRec, TsBlkSize) == 20 && offsetof(s_Ora7_IdxRec, QInitExt) == 24 &&
              offsetof(s_Ora7_IdxRec, MinExt) == 40 && offsetof(s_Ora7_IdxRec, FreeLGrp) == 56 &&
              offsetof(s_Ora7_IdxRec, pTSName) == 64 && offsetof(s_Ora7_IdxRec, Type) == 80 &&
              sizeof(s_Ora7_IdxRec) == 88);
static_assert(offsetof(s_Ora7_Idx, QInitExt) == 24 && offsetof(s_Ora7_Idx, TsBlkSize) == 40 &&
              offsetof(s_Ora7_Idx, FreeLGrp) == 60 && offsetof(s_Ora7_Idx, pTblSpc) == 64 &&
              offsetof(s_Ora7_Idx, pTSName) == 72 && offsetof(s_Ora7_Idx, pCls) == 88 &&
              offsetof(s_Ora7_Idx, Type) == 96 && sizeof(s_Ora7_Idx) == 104);
static_assert(sizeof(s_Ora7_IdxRec) <= CSS_AUX_IDX_AREA && sizeof(s_Ora7_Idx) <= CSS_AUX_IDX_AREA);
// The members work on the 9.2.0 forms; these read and write the Oracle part
// in the layout of the release the library is built for (a field the
// release's layout has not reads as zero and is not written).
s_Ora9i_IdxRec OraIdxRecGet(const CSS_IdxDDL* d);
void OraIdxRecPut(CSS_IdxDDL* d, const s_Ora9i_IdxRec& w);
s_Ora9i_Idx OraIdxGet(const s_CSSIntIdx* x);
void OraIdxPut(s_CSSIntIdx* x, const s_Ora9i_Idx& w);
// The 9.2.0 layouts in place (9.2.0 and 9.0.1 only: the join columns and
// the constraint name, which 8.1.5 has not).
inline s_Ora9i_IdxRec* OraIdxPart(CSS_IdxDDL* d) { return reinterpret_cast<s_Ora9i_IdxRec*>(d->DBMS.Area); }
inline s_Ora9i_Idx* OraIdx(s_CSSIntIdx* x) { return reinterpret_cast<s_Ora9i_Idx*>(x->DBMS.Area); }
// 8.0.3's and 7.3's layouts in place.
inline s_Ora8_IdxRec* OraIdx8Rec(CSS_IdxDDL* d) { return reinterpret_cast<s_Ora8_IdxRec*>(d->DBMS.Area); }
inline s_Ora8_Idx* OraIdx8(s_CSSIntIdx* x) { return reinterpret_cast<s_Ora8_Idx*>(x->DBMS.Area); }
inline s_Ora7_IdxRec* OraIdx7Rec(CSS_IdxDDL* d) { return reinterpret_cast<s_Ora7_IdxRec*>(d->DBMS.Area); }
inline s_Ora7_Idx* OraIdx7(s_CSSIntIdx* x) { return reinterpret_cast<s_Ora7_Idx*>(x->DBMS.Area); }
// 64-bit extent sizes in bytes from blocks.
inline int64_t OraBytes(int32_t blocks, int32_t blkSize) { return static_cast<int64_t>(blocks) * blkSize; }

// Where each column of a 9.2.0 row table stands in release `r`'s row table
// of the same list (matched by name), -1 where the release has no such
// column. The members name columns by their 9.2.0 positions; a column the
// release lacks reads as zero or empty and is never written.
const std::vector<int>& OraColMap(const OraRelease& r, OraList l);
// The position of the column `name` (with its colon) in release `r`'s row
// table of list `l`; -1 when it has none.
int OraColAt(const OraRelease& r, OraList l, const char* name);

// ---- records of one call --------------------------------------------------------------
// A record laid out by its column list, zero-filled; columns addressed by
// their 9.2.0 positions (OraColMap), or by name with Named.
struct OraRec {
    const RDB_ColList* L = nullptr;
    const std::vector<int>* M = nullptr;
    OraList Id = OraNoList;
    std::vector<char> B;
    OraRec() = default;
    explicit OraRec(OraList l);
    // The release's position of 9.2.0 column `col`; -1 when it has none.
    int At(int col) const { return M && col >= 0 && col < static_cast<int>(M->size()) ? (*M)[col] : -1; }
    bool Has(int col) const { return At(col) >= 0; }
    // The integer and the text of the release's column `name` (the columns
    // 9.2.0 has not); 0 or empty when the release has none either.
    int32_t IntOf(const char* name) const;
    std::string_view VarOf(const char* name) const;
    char ChrOf(const char* name) const;
    void Clear() { std::fill(B.begin(), B.end(), 0); }
    int32_t Len() const { return static_cast<int32_t>(B.size()); }
    int32_t Int(int col) const;
    int16_t Small(int col) const;
    char Chr(int col) const;
    // A VARCHAR2 field's text: its length field, kept within 0 and the column's Len.
    std::string_view Var(int col) const;
    // A VARCHAR2 field's length field as the row holds it.
    int16_t VarLen(int col) const;
    void SetInt(int col, int32_t v);
    // Copies at most the column's Len characters; false when `s` is longer.
    bool SetVar(int col, std::string_view s);
};

// ---- one member call --------------------------------------------------------------------
// The frame, the thread, the member's names and title, the connection and
// the alias whose procedure owner the calls name.
struct OraCall {
    CssFrame Fr;
    char Mod[16];
    char Func[40];
    KqtSite Site;
    const char* Title;
    s_RDBConnCB* Conn;
    const char* Owner = nullptr;   // the alias's procedure owner
    bool OwnerChecked = false;
    int16_t NotFoundRc = CSSERR_CACHENOTFND;
    const char* ExitText = "Success";   // the success exit's trace text
    bool MyRet = true;                  // the failure exit traces "MyRet=%hd"

    OraCall(char module, const char* member, const char* title, s_RDBConnCB* conn);
    ENV_ThrdDesc* Td() const { return Fr.Td(); }
};
void OraEntry(OraCall& c, int32_t line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// The call text of procedure `p` with the owner placed and, for a list
// procedure, its last digit replaced by '0' + digit (digit < 0: as stored).
// False when the owner is not 1 to 30 characters of [A-Za-z0-9_$#].
bool OraCallText(const OraRelease& r, OraProcId p, const char* owner, int digit, std::string* out);
// Checks the call's owner (once): 0, or -1 with 7011 "StoredProcQual" set.
int16_t OraCheckOwner(OraCall& c);

// A cursor of one call; closed by Close or when it goes out of scope.
class OraCursor {
public:
    OraCursor(OraCall& c, OraProcId p) : c_(c), p_(p) {}
    ~OraCursor() { Close(); }
    OraCursor(const OraCursor&) = delete;
    OraCursor& operator=(const OraCursor&) = delete;
    // Opens the call with the input record (null: none) and the output record;
    // a call the release lacks is not sent and has no rows.
    int16_t Open(const OraRec* in, OraRec* out, int digit = -1);
    // 0 a row in the output record, 7501 no more rows, else the service's code.
    int16_t Fetch();
    void Close();
    // What the last close of an open cursor answered.
    int16_t CloseRc() const { return closeRc_; }

private:
    OraCall& c_;
    OraProcId p_;
    OraRec* out_ = nullptr;
    uint32_t cur_ = 0;
    bool open_ = false;
    bool lacking_ = false;   // the release has no such call
    int16_t closeRc_ = 0;
};
// A one-row call: open, one fetch, close. 0, 7501 or the service's code.
int16_t OraOneRow(OraCall& c, OraProcId p, const OraRec* in, OraRec* out);

// Exits. Each returns the member's result through the frame.
int16_t OraSuccess(OraCall& c, int32_t line);
// The failure exit of every member ("MyRet", "Error Exit", ErrSysErr for -1).
int16_t OraFail(OraCall& c, int16_t rc, int32_t line);
// Not found (7071): the text formatted into WorkBuff and Token1.
int16_t OraNotFound(OraCall& c, int32_t line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// `ext` and the formatted text set as ExtCode and Token1 (nothing moved to
// AuxCode), then the failure exit with `rc`.
int16_t OraFailExt(OraCall& c, int16_t ext, int16_t rc, int32_t line, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));
// The success exit with its own trace text in place of "Success".
int16_t OraSuccessText(OraCall& c, int32_t line, const char* text);
// The end of a list member after its row loop (OraEachRow's `rc` and
// `refused`): the refused row's answer, a failing fetch's exit, the
// not-found exit with the formatted text when no row came, or the count in
// *num (when given) and success.
int16_t OraListEnd(OraCall& c, int32_t line, int16_t rc, bool refused, int32_t rows, int32_t* num, const char* fmt,
                   ...) __attribute__((format(printf, 7, 8)));
// Storage not obtained: 7060 pushed with `tag`, -1.
int16_t OraNoStorage(OraCall& c, int32_t line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// A refused value: `code` pushed with the text, -1.
int16_t OraRefuse(OraCall& c, int16_t code, int32_t line, const char* fmt, ...) __attribute__((format(printf, 4, 5)));

// The catalog services anchor, the vector of this release and its block.
CSS_DescBlk* OraAnchor();
const CSS_ORA_ColVec* OraColVec();
// The alias, creator and name of a cached table, empty where it has none:
// the texts of traces and error inserts.
struct OraNames {
    const char* Alias;
    const char* Cid;
    const char* Tbl;
};
inline OraNames OraNamesOf(const s_CSS_IntTbl* t)
{
    return {t && t->pDBAlias && t->pDBAlias->pName ? t->pDBAlias->pName : "",
            t && t->pCID && t->pCID->pCIDName ? t->pCID->pCIDName : "", t && t->pTblName ? t->pTblName : ""};
}
// The creator's and the object's name of a cached object; empty where it has none.
template <class T>
const char* OraCidOf(const T* o)
{
    return o && o->pCid && o->pCid->pCIDName ? o->pCid->pCIDName : "";
}
template <class T>
const char* OraNameOf(const T* o)
{
    return o && o->pName ? o->pName : "";
}
constexpr size_t kOraNameMax = 30;   // names the catalog procedures take
// A request's text field up to its terminator.
inline std::string_view OraField(const char* s, size_t room) { return std::string_view(s, strnlen(s, room)); }
// A list pattern as the procedures take it: its first 30 characters.
inline std::string_view OraPattern(const char* s, size_t room) { return OraField(s, room).substr(0, kOraNameMax); }
// A zero-filled entry of `size` bytes from `heap`; null when refused.
void* OraAllocZero(KQT_HHEAP heap, size_t size);
// Fetches every row of an open cursor, handing each to `take`, and closes
// it. 0 at end of data, or the service's code of a failing fetch; when
// `take` answers non-zero (its member's failure exit) that answer, with
// *refused set.
template <class Take>
int16_t OraEachRow(OraCursor& cur, bool* refused, Take take)
{
    *refused = false;
    int16_t rc = 0;
    while ((rc = cur.Fetch()) == 0)
        if (int16_t bad = take()) {
            cur.Close();
            *refused = true;
            return bad;
        }
    cur.Close();
    return rc == RDB_END_OF_DATA ? 0 : rc;
}
// Copies a catalog text into a terminated field of `room` bytes, cut to
// the field (the procedures' texts are within every field they fill).
inline void OraCopy(char* out, size_t room, std::string_view s)
{
    const size_t n = std::min(s.size(), room - 1);
    if (n)   // an empty view may have no data at all
        std::memcpy(out, s.data(), n);
    out[n] = '\0';
}
// A sunk copy of `s` (null when the sink refuses).
const char* OraSink(std::string_view s);
// Appends `name` to a statement or text: delimited when its flag `delim`
// says so or when it is no plain identifier, so that no name changes the
// statement (false when the delimited name does not fit).
bool OraPutName(s_RDBConnCB* conn, const char* name, bool delim, std::string* out);
// The position (from 1) in the cached columns of `t` of the column the
// catalog numbers `colNo`; 0 when the table has no such column. The numbers
// may have gaps (a column the catalog does not list), so a number is never
// taken for a position.
int OraColPos(const s_CSS_IntTbl* t, int32_t colNo);
// The cached name of column number `colNo` of `t`; null when it has none.
const char* OraColName(const s_CSS_IntTbl* t, int32_t colNo);
// A partition key row of `object` left out, its position `pos` outside the
// key's `room` or its column number one `t` lacks: a notice for the caller.
void OraKeyRowSkipped(OraCall& c, const std::string& object, const char* what, const s_CSS_IntTbl* t, int32_t pos,
                      int32_t colNo, int32_t room);

// ---- members --------------------------------------------------------------------------
void QHdynamn(int16_t mode);
int16_t OraGTbl(CSS_HCONN conn, CSS_TblRec* rec);
int16_t OraTLst(CSS_HCONN conn, CSS_TLCtlRec* rec);
int16_t OraVTxt(CSS_HCONN conn, s_CSS_ViewRec* rec);
int16_t OraIntTBL(s_CSS_IntTbl* tbl, CSS_TblRec* rec, int16_t phase);
int16_t OraETbl(CSS_HCONN conn, CSS_TblRec* rec);
int16_t OraGCol(CSS_HCONN conn, CSS_ColRec* rec);
int16_t OraIntCOL(s_CSS_IntColArray* cols, s_CSS_IntTbl* tbl, CSS_ColRec* rec, int16_t phase);
int16_t OraECol(CSS_HCONN conn, CSS_ColRec* rec);
int16_t OraGSeq(CSS_HCONN conn, CSS_SeqRec* rec);
int16_t OraQLst(CSS_HCONN conn, CSS_QLCtlRec* rec);
int16_t OraIntSEQ(s_CSSIntSeq* seq, CSS_SeqRec* rec, int16_t phase);
int16_t OraGPKd(CSS_HCONN conn, CSS_PKRec* rec);
int16_t OraPLst(CSS_HCONN conn, CSS_PLCtlRec* rec);
int16_t OraIntPKD(s_CSSIntPK* pk, void* rec, int16_t phase);
int16_t OraGRel(CSS_HCONN conn, CSS_Cid_RelSet* set);
int16_t OraGCon(CSS_HCONN conn, CSS_RelConSet* set);
int16_t OraRLst(CSS_HCONN conn, CSS_RLCtlRec* rec);
int16_t OraIntREL(s_CSS_Rel_Link* link, CSS_Cid_RelEnt* ent, int16_t phase);
int16_t OraDdlTBL(s_CSS_IntTbl* tbl, s_CSSDDL_Table* obj, int16_t mode);
int16_t OraGIdx(CSS_HCONN conn, CSS_IdxRec* rec);
int16_t OraILst(CSS_HCONN conn, CSS_ILCtlRec* rec);
int16_t OraIntIDX(s_CSSIntIdx* idx, CSS_IdxDDL* rec, int16_t phase);
int16_t OraDdlIDX(s_CSSIntIdx* idx, s_CSSDDL_Index* obj, int16_t mode);
int16_t OraDdlUNQ(s_CSSIntIdx* idx, s_CSSDDL_UnqKey* obj, int16_t mode);
int16_t OraDdlCOL(s_CSS_IntColArray* cols, s_CSS_IntTbl* tbl, s_CSSDDL_Column* first, int16_t mode);
int16_t OraDdlPKD(s_CSSIntPK* pk, s_CSSDDL_PriKey* obj, int16_t mode);
int16_t OraDdlREL(s_CSS_Rel_Link* link, s_CSSDDL_RelKey* obj, int16_t mode);
int16_t OraDdlSEQ(s_CSSIntSeq* seq, s_CSSDDL_Sequence* obj, int16_t mode);
int16_t OraGChk(CSS_HCONN conn, CSS_CheckRec* rec);
int16_t OraDdlCHK(s_CSSInt_Chk* chk, s_CSSDDL_Check* obj, int16_t mode);
int16_t OraIntCHK(s_CSSInt_Chk* chk, CSS_CheckSet* set, int16_t phase);
int16_t OraIntRUL(s_CSSIntRul* r, s_CSS_RuleRec* rec, int16_t phase);
int16_t OraDdlRUL(s_CSSIntRul* r, s_CSSDDL_Rule* obj, int16_t mode);
int16_t OraIntDFT(s_CSSIntDft* d, s_CSS_DfltRec* rec, int16_t phase);
int16_t OraDdlDFT(s_CSSIntDft* d, s_CSSDDL_Default* obj, int16_t mode);
int16_t OraIntTSP(void* space, CSS_TspRec* rec, int16_t phase);
int16_t OraGSpc(CSS_HCONN conn, CSS_TspRec* rec);
int16_t OraSLst(CSS_HCONN conn, CSS_SLCtlRec* rec);
int16_t OraGSig(CSS_HCONN conn, s_CSS_DBSigRec* rec);
int16_t OraCNSp(CSS_HCONN conn, CSS_CNS_CtlRec* rec);
int16_t OraGErr(CSS_HCONN conn, CSS_GEM_CtlRec* rec);
int16_t OraGTri(CSS_HCONN conn, s_CSS_TrigRec* rec);
int16_t OraGSyn(CSS_HCONN conn, s_CSS_SynRec* rec);
int16_t OraYLst(CSS_HCONN conn, s_CSS_YLCtlRec* rec);
int16_t OraDdlSYN(s_CSSIntSyn* syn, s_CSSDDL_Synonym* obj, int16_t mode);
int16_t OraCLst(CSS_HCONN conn, CSS_CLCtlRec* rec);
int16_t OraGPrc(CSS_HCONN conn, s_CSS_ProcRec* rec);
int16_t OraFLst(CSS_HCONN conn, s_CSS_FLCtlRec* rec);
int16_t OraESrv(CSS_HCONN conn, s_CSS_SrvRec* rec);
// Step 5 of GIdx: the storage and partitions of every set (csscr92j).
int16_t OraIdxStorage(OraCall& c, CSS_IdxRec* rec);
// A zero-filled entry of the cache's record heap; null when refused.
void* OraRecEntry(size_t size);
// Binds the cached table space named `ts` (when named) into *out; what the
// cache answers is not examined, an unbound space stays null.
void OraLocTsp(s_CSS_IntDBAlias* dba, const char* ts, s_CSSIntTsp** out);
// Fills the members that only trace and answer 0, the data definition
// member of tables and the 7 nulls into `v`.
void OraFillQuiet(CSS_DBMSFvec* v, bool bind);
