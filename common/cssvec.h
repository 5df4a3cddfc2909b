// cssvec.h - catalog services (component 7): its codes, the catalog services
// vector CSS_PubFunc through which the environment, the other components and
// the catalog drivers reach it, and the catalog driver vector CSS_DBMSFvec
// that catalog services owns and each catalog driver fills.
//
// Both vectors keep the entry order of their 32-bit layout: the entry at byte
// offset N of CSS_PubFunc is pointer slot (N-32)/4 after the header, the
// member at byte offset N of CSS_DBMSFvec is slot (N-36)/4 after
// pDBMSImpColVec. The records named in the signatures belong to the cache
// and operation modules that define them; here they are declared only.
#pragma once

#include "dssvec.h"
#include "kqtvec.h"
#include "rdbvec.h"

#include <cstring>

extern "C" {

// ---- codes of the message table CSSErrMsg ----------------------------------
enum : int16_t {
    CSSERR_PBLKFAIL = 6145,
    CSSERR_TBLKFAIL = 6146,
    CSSERR_NODBMS_SUPPORT = 6147,
    CSSERR_INVALID_HANDLE = 7001,
    CSSWARN_ATTR_NOT_AVAIL = 7002,
    CSSERR_TBL_NOT_FOUND = 7003,
    CSSERR_DBALIAS_UNKNOWN = 7004,
    CSSERR_INFO_UNAVAIL = 7005,
    CSSERR_PK_NOT_FOUND = 7006,
    CSSERR_INVALID_PK = 7007,
    CSSERR_DLL_NOT_FOUND = 7008,
    CSSERR_INVALID_VIEW = 7009,
    CSSERR_VIEWSYNC = 7010,
    CSSERR_INVALID_PARM = 7011,
    CSSERR_FK_NOT_FOUND = 7012,
    CSSERR_REMOTE_TABLE = 7013,
    CSSERR_NOT_TABLE = 7014,
    CSSERR_INVALID_FK = 7015,
    CSSERR_INVALID_REL = 7016,
    CSSERR_CID_NOT_FOUND = 7017,
    CSSERR_OBJECT_NOT_FOUND = 7018,
    CSSERR_DDLOBJECT_ERROR = 7019,
    CSSERR_PRODUCT_ABORT = 7020,
    CSSERR_OBJ_NOT_FOUND = 7021,
    CSSERR_NAME_CONFLICT = 7022,
    CSSERR_TYPE_CONFLICT = 7023,
    CSSERR_UNNAMED_OBJECT = 7024,
    CSSERR_OBJ_NOT_CREATABLE = 7025,
    CSSERR_OBJ_INCOMPLETE = 7026,
    CSSERR_UDT_NOT_FOUND = 7027,
    CSSERR_RULE_NOT_FOUND = 7028,
    CSSERR_DFLT_NOT_FOUND = 7029,
    CSSERR_FILTERFAIL = 7050,
    CSSERR_DFILTERFAIL = 7051,
    CSSERR_CFILTERFAIL = 7052,
    CSSERR_OFILTERFAIL = 7053,
    CSSERR_DEPCTLGATEFAIL = 7054,
    CSSERR_DEPCTLHEAPFAIL = 7055,
    CSSERR_DBAHEAPFAIL = 7056,
    CSSERR_RECHEAPFAIL = 7057,
    CSSERR_STRSINKFAIL = 7058,
    CSSERR_BINDCHAINFAIL = 7059,
    CSSERR_CTLBLKFAIL = 7060,
    CSSERR_DBMSDLLFAIL = 7061,
    CSSERR_DSSCALLFAIL = 7062,
    CSSERR_CREDBALIASERR = 7063,
    CSSERR_CRECIDERR = 7064,
    CSSERR_CREOBJERR = 7065,
    CSSERR_CRETBLERR = 7066,
    CSSERR_CREIDXERR = 7067,
    CSSERR_CRECOLERR = 7068,
    CSSERR_CREPKRERR = 7069,
    CSSERR_CREBTBERR = 7070,
    CSSERR_CACHENOTFND = 7071,
    CSSERR_BADTIMESTAMP = 7072,
    CSSERR_CRELNKERR = 7073,
    CSSERR_LOCLNKERR = 7074,
    CSSERR_CRECONERR = 7075,
    CSSERR_LOCCONERR = 7076,
    CSSERR_CREXRFERR = 7077,
    CSSERR_LOCXRFERR = 7078,
    CSSERR_INCXRFERR = 7079,
    CSSERR_CREDDLERR = 7080,
};

// ---- cache locks (CSSBindChain, CSSUnBindChain) -----------------------------
constexpr int16_t CSS_LOCK_CACHE = 1;      // the common cache filter
constexpr int16_t CSS_LOCK_DBALIAS = 2;    // the DB alias chain filter
constexpr int16_t CSS_LOCK_CREATOR = 3;    // the creator chain filter of one alias
constexpr int16_t CSS_LOCK_OBJECT = 4;     // the object chain filter of one creator
constexpr int16_t CSS_MODE_READ = 0;
constexpr int16_t CSS_MODE_WRITE = 128;    // requested by escalating a read hold
constexpr int16_t CSS_UNBIND_ALL = 1;
constexpr int16_t CSS_UNBIND_HANDLE = 2;
constexpr int16_t CSS_UNBIND_TYPE = 3;

// Products and releases (DBMSDLLVer) that a driver vector can exist for.
constexpr int CSS_NUM_DBMSVER = 48;

// ---- records, defined by the modules that own them --------------------------
struct s_CSS_IntDBAlias;
struct s_CSS_IntCID;
struct s_CSS_IntObj;
struct s_CSS_IntTbl;
struct s_CSS_IntColArray;
struct s_CSSIntIdx;
struct s_CSSIntPK;
struct s_CSSInt_Chk;
struct s_CSS_IntTri;
struct s_CSS_Rel_Link;
struct s_CSSIntSeq;
struct s_CSSIntPrc;
struct s_CSSIntFun;
struct s_CSSIntPkg;
struct s_CSSIntAls;
struct s_CSSIntSyn;
struct s_CSSIntUdt;
struct s_CSSIntRul;
struct s_CSSIntDft;
struct s_CSSIntTsp;
struct s_CSSIntSeg;
struct s_CSSIntDbs;
// driver request records
struct CSS_TblRec;
struct CSS_IdxRec;
struct CSS_IdxDDL;
struct CSS_PKRec;
struct CSS_Cid_RelSet;
struct CSS_Cid_RelEnt;
struct CSS_RelConSet;
struct CSS_ColRec;
struct CSS_UdtRec;
struct CSS_TLCtlRec;
struct CSS_PLCtlRec;
struct CSS_RLCtlRec;
struct CSS_CLCtlRec;
struct CSS_CheckRec;
struct CSS_CheckSet;
struct s_CSS_RuleRec;
struct s_CSS_DfltRec;
struct CSS_TspRec;
struct CSS_SLCtlRec;
struct CSS_DLCtlRec;
struct CSS_ILCtlRec;
struct s_CSS_DBSigRec;
struct CSS_CNS_CtlRec;
struct s_CSS_SrvRec;
struct CSS_SeqRec;
struct CSS_QLCtlRec;
struct s_CSS_TrigRec;
struct s_CSS_TrigSet;
struct s_CSS_ProcRec;
struct s_CSS_FLCtlRec;
struct s_CSS_SynRec;
struct s_CSS_YLCtlRec;
struct s_CSS_ViewRec;
struct CSS_GEM_CtlRec;
struct CSS_ULCtlRec;
struct CSS_LLCtlRec;
struct CSS_ELCtlRec;
// data definition objects
struct s_CSSDDL_Definitions;
struct s_CSSDDL_Table;
struct s_CSSDDL_Column;
struct s_CSSDDL_Index;
struct s_CSSDDL_UnqKey;
struct s_CSSDDL_PriKey;
struct s_CSSDDL_Check;
struct s_CSSDDL_Trigger;
struct s_CSSDDL_RelKey;
struct s_CSSDDL_Sequence;
struct s_CSSDDL_Procedure;
struct s_CSSDDL_Function;
struct s_CSSDDL_Package;
struct s_CSSDDL_Alias;
struct s_CSSDDL_Synonym;
struct s_CSSDDL_Datatype;
struct s_CSSDDL_Rule;
struct s_CSSDDL_Default;
struct s_CSSDDL_Tablespace;
// results handed to callers
struct s_CSSTblAttrReq;
struct s_CSSTblAttr;
struct s_CSSTblList;
struct s_CSSColAttrReq;
struct s_CSSColAttr;
struct s_CSSIndexList;
struct s_CSSPK;
struct s_CSSPKList;
struct s_CSS_BaseTbl;
struct s_CSS_FKData;
struct s_CSSRelList;
struct s_CSSRelTblList;
struct s_CSSFKList;
struct s_CSSTblRelList;
struct s_CSS_CidList;
struct s_CSS_Tblspace;
struct s_CSS_TspList;
struct s_CSS_DbList;
struct s_CSSDbmsIndexList;
struct s_CSS_CheckNameSpace;
struct s_Css_Dbms_Block;
struct s_CSS_SEQUENCE;
struct s_CSSSeqList;
struct s_CSSTrigger;
struct s_CSSProcList;
struct s_CSSSynList;
struct s_CSS_Rel_TblHdr;
struct s_CSS_DepReq;
struct s_CSS_PROCEDURE;
struct s_CSS_FUNCTION;
struct s_CSS_PACKAGE;
struct s_CSSSynonym;
struct s_CSSAlias;
struct s_CSSErrorMsgParam;
struct s_CSSUdtList;
struct s_CSSRuleList;
struct s_CSSDfltList;

// ---- table records exchanged with the drivers and the callers ----------------
// Name fields are one byte longer than the longest name they hold.
constexpr int CSS_NAME_LEN = 65;          // creator, table, object: 64 characters
constexpr int CSS_QUAL_LEN = 129;         // qualifier (location): 128 characters
constexpr int CSS_LABEL_LEN = 31;         // table label: 30 characters
constexpr int32_t CSS_VIEWTEXT_MAX = 65532;
constexpr int CSS_AUX_TBL_AREA = 256;     // the drivers' part of a cached table

// The driver's own part of a cached table: DBMSType and DBMSRel (the
// DBMSDLLVer of the driver that owns the rest) and an area only that driver
// reads or writes. Catalog services copies it whole; DBMSType 0 in a
// request record means the driver left it empty.
struct s_CSS_IntAuxTbl {
    char DBMSType;
    uint8_t DBMSRel;
    union {
        uint8_t Area[CSS_AUX_TBL_AREA];
        void* Align;
    } DBMS;
};

// The attributes a caller (CSSTblAttr) or an extended request asks for.
struct s_CSSTblAttrReq {
    uint16_t GetUpdatable : 1;
    uint16_t GetInsertable : 1;
    uint16_t GetDeletable : 1;
    uint16_t GetLabel : 1;
    uint16_t GetRowCount : 1;
    uint16_t GetBaseCID : 1;
    uint16_t GetBaseName : 1;
    uint16_t GetRemote : 1;
    uint16_t GetRemoteLoc : 1;
    uint16_t GetViewStatus : 1;
    uint16_t GetBaseTblCnt : 1;
    uint16_t GetTrigCnt : 1;
    uint16_t ResvBits : 4;
    char Resv[3];
    char GetCacheReqData;        // 'D': the data that data definition objects need
};

// The result of CSSTblAttr (zeroed by the caller; only what is delivered is set).
struct s_CSSTblAttr {
    uint8_t Updatable : 1;
    uint8_t Insertable : 1;
    uint8_t Deletable : 1;
    uint8_t Remote : 1;
    uint8_t OracleIOT : 1;
    uint8_t Spare : 3;
    char ViewStatus;
    int32_t RowCount;
    const char* pLabel;          // texts of the cache (sunk)
    const char* BaseCID;
    const char* BaseName;
    const char* RemoteLoc;
    int16_t BaseTblCnt;
    int16_t InsTrigCnt;
    int16_t UpdTrigCnt;
    int16_t DelTrigCnt;
    char Resv[8];
    uint16_t UpdatableAvail : 1;
    uint16_t InsertableAvail : 1;
    uint16_t DeletableAvail : 1;
    uint16_t LabelAvail : 1;
    uint16_t RowCountAvail : 1;
    uint16_t BaseCIDAvail : 1;
    uint16_t BaseNameAvail : 1;
    uint16_t RemoteAvail : 1;
    uint16_t RemoteLocAvail : 1;
    uint16_t ViewStatusAvail : 1;
    uint16_t BaseTblCntAvail : 1;
    uint16_t TrigCntAvail : 1;
    uint16_t ResvAvail : 4;
    char Resv2[4];
};

// The object part of a table request. pCID is the cached creator, or the
// caller's temporary creator record while the creator is not cached; the
// driver writes the creator's DBMSIntID and MustQualInSQL through it, and
// fills DBMSIntID, Type and the flags.
struct CSS_ObjRec {
    s_CSS_IntDBAlias* pDBA;
    s_CSS_IntCID* pCID;
    char OName[CSS_NAME_LEN];
    int32_t DBMSIntID;
    char Type;                   // 'T', 'V', or the driver's letter of an alias or synonym
    uint8_t DelimNeeded : 1;
    uint8_t PublicSyn : 1;
    uint8_t VirtTable : 1;
    uint8_t ResvFlags : 5;
};

// The 64 KB view text buffer of an extended request.
struct CSS_ViewText {
    int32_t LenViewText;
    char ViewText[CSS_VIEWTEXT_MAX];
};
static_assert(sizeof(CSS_ViewText) == 65536);

// Two-bit availability states: 0 not fetched yet, 1 available, 2 or 3 not
// available from this DBMS.
enum : uint8_t { CSS_AVAIL_UNKNOWN = 0, CSS_AVAIL_YES = 1, CSS_AVAIL_NO = 2 };

// The request record of pCssGetTblRec and pCssExpTblRec, zeroed by the caller.
// pCssGetTblRec fills it for the object of pBldObj (pCID and OName);
// pCssExpTblRec fills what UpdRqBlk asks for (TblAux when GetDBMSAux is 'Y',
// the view text when pViewText is set) for the cached object pObj.
struct CSS_TblRec {
    CSS_ObjRec* pBldObj;
    char LName[CSS_NAME_LEN];    // alias or synonym: the target's location (qualifier),
    char CName[CSS_NAME_LEN];    // creator (also the catalog's spelling of the creator)
    char TName[CSS_NAME_LEN];    // and name
    char Type;
    char Status;                 // a view: 'V' operational
    int32_t RowCount;
    char Label[CSS_LABEL_LEN];
    uint8_t DelimNeeded : 1;
    uint8_t Updatable : 1;
    uint8_t Insertable : 1;
    uint8_t Deletable : 1;
    uint8_t RemoteObj : 1;
    uint8_t PosUpdDel : 1;
    uint8_t ResvFlags : 2;
    uint16_t UpdatableAvail : 2;
    uint16_t InsertableAvail : 2;
    uint16_t DeletableAvail : 2;
    uint16_t LabelAvail : 2;
    uint16_t RowCountAvail : 2;
    uint16_t TrigCntAvail : 2;
    uint16_t BaseTblAvail : 2;
    uint16_t ResvAvail : 2;
    int16_t CntCols;
    CSS_ViewText* pViewText;
    int32_t DBMSIntID;
    s_CSS_IntObj* pObj;
    int16_t InsTCnt;
    int16_t UpdTCnt;
    int16_t DelTCnt;
    s_CSSTblAttrReq UpdRqBlk;
    char GetDBMSAux;             // 'Y': refresh TblAux too
    s_CSS_IntAuxTbl TblAux;
    char DBName[9];
    char EdProc[9];
    char ValProc[9];
    char TBSpace[19];
    char IDX_TBSpace[19];
    char OBJ_TBSpace[19];
};

// The request record of pCssGetTblList (zeroed by CSSTblList). SelMode: 1
// when CidName holds '%' or '_', plus 2 when TblName does. EleType1 to 4:
// 'T', 'V', 'A', 'S' for the kinds wanted, 'Z' for the others.
struct CSS_TLCtlRec {
    s_CSS_IntDBAlias* pDBA;
    KQT_HHEAP hListHeap;         // the driver allocates the elements from it
    int32_t NumRecs;
    s_CSSTblList* pTblList;
    int16_t SelMode;
    char EleType1;
    char EleType2;
    char EleType3;
    char EleType4;
    uint8_t SetRowCnt;           // 1: deliver row counts
    char CidName[CSS_NAME_LEN];
    char TblName[CSS_NAME_LEN];
};

// One element of a table list, handed to the caller as the driver built it.
struct s_CSSTblList {
    s_CSSTblList* pNext;
    char TblCreator[CSS_NAME_LEN];
    char TblName[CSS_NAME_LEN];
    char TblType;
    int32_t TblRowCount;
};

// The base tables of CSSBaseTbls: NumTbls entries of sunk names.
struct s_CSSTblRef {
    const char* pDBAliasName;
    const char* pCreatorName;
    const char* pTableName;
};
struct s_CSS_BaseTbl {
    int16_t NumTbls;
    int16_t Spare;
    s_CSSTblRef Tbl[1];
};
inline size_t CssBaseTblSize(int n)
{
    return offsetof(s_CSS_BaseTbl, Tbl) + static_cast<size_t>(n < 1 ? 1 : n) * sizeof(s_CSSTblRef);
}

// A creator to add to the cache, and the element of creator lists.
struct s_CSS_CidRec {
    s_CSS_CidRec* pNext;
    s_CSS_IntDBAlias* pDBA;
    char QName[CSS_QUAL_LEN];
    char CName[CSS_NAME_LEN];
    int32_t DBMSIntID;
    uint8_t CIDDelimNeeded : 1;
    uint8_t QualDelimNeeded : 1;
    uint8_t MustQualInSQL : 1;
    uint8_t ResvFlags : 5;
};

// ---- column, index, key and check records exchanged with the drivers ----------
constexpr int CSS_MAX_KEY_COLS = 64;      // key columns of a primary key or an index set
constexpr int CSS_CHKNAME_LEN = 129;      // check constraint name: 128 characters
constexpr int CSS_COLLABEL_LEN = 31;      // column label: 30 characters
constexpr int CSS_IDXEXPR_LEN = 510;      // expression text of an index key column
// The drivers' own parts of a column element, a cached column's auxiliary
// record, an index's data definition record and a cached index: only the
// driver that owns the release reads or writes them (each driver's structure
// must fit its area).
constexpr int CSS_AUX_COL_AREA = 256;   // room for the largest, the DB2 UDB 7.20 column element
constexpr int CSS_AUX_IDX_AREA = 256;
union u_CSS_DbmsColArea {
    uint8_t Area[CSS_AUX_COL_AREA];
    void* Align;
};
union u_CSS_DbmsIdxArea {
    uint8_t Area[CSS_AUX_IDX_AREA];
    void* Align;
};

// The column attributes a caller (CSSColAttr) or the column cache asks for.
// Bits 0 to 11 map onto the twelve attribute states of a table's columns;
// GetColNum and GetDBMSLen are always available.
struct s_CSSColAttrReq {
    uint16_t GetUpdatable : 1;
    uint16_t GetInsertable : 1;
    uint16_t GetMustInsert : 1;
    uint16_t GetAutoUpdate : 1;
    uint16_t GetSearchable : 1;
    uint16_t GetOrderable : 1;
    uint16_t GetDefaultData : 1;
    uint16_t GetDefaultType : 1;
    uint16_t GetDefaultValue : 1;
    uint16_t GetUserType : 1;
    uint16_t GetLabel : 1;
    uint16_t GetIdentity : 1;
    uint16_t GetColNum : 1;
    uint16_t GetDBMSLen : 1;
    uint16_t GetResvFlags : 2;
    char GetResvChars[3];
    uint8_t GetCacheReqData;     // caller: 'D' data definition data; driver request: 'Y' or 'N'
};
static_assert(sizeof(s_CSSColAttrReq) == 6);
// The 16-bit request word of a mask (bit 0 GetUpdatable ... bit 15).
inline uint16_t CssColReqWord(const s_CSSColAttrReq* r)
{
    uint16_t w;
    std::memcpy(&w, r, sizeof w);
    return w;
}
inline void CssSetColReqWord(s_CSSColAttrReq* r, uint16_t w) { std::memcpy(r, &w, sizeof w); }

// One column of a column load or an attribute fetch, allocated by the driver
// from hColHeap (CssColEleBytes: the element ends with its default text).
struct CSS_ColEle {
    CSS_ColEle* pNext;
    s_CSSIntUdt* pUdt;
    uint8_t DataType;            // generic data type (DCode of the release's data type table)
    uint8_t Class;               // generic class (DClass); 9 LOB
    int16_t DBMSIntType;
    int32_t Len;
    int32_t DBMSLen;
    int16_t Precision;
    int16_t Scale;
    int16_t ColNo;               // the DBMS's column number
    int16_t KeySeq;              // position in the primary key, 1 to 64; 0 none
    int32_t DefaultSize;
    const char* DefaultRef;      // text of a shared default object
    int16_t CodePage;
    uint8_t NullMode;
    uint8_t DefaultType;
    uint32_t Nullable : 1;
    uint32_t DefaultData : 1;
    uint32_t Signed : 1;
    uint32_t DelimNeeded : 1;
    uint32_t Searchable : 1;
    uint32_t Orderable : 1;
    uint32_t Updatable : 1;
    uint32_t Insertable : 1;
    uint32_t MustInsert : 1;
    uint32_t AutoUpdate : 1;
    uint32_t LabelText : 1;
    uint32_t UtypeText : 1;      // UserType holds a user type name
    uint32_t DefValText : 1;
    uint32_t Fproc : 1;
    uint32_t UdtBuild : 1;
    uint32_t SysRule : 1;
    uint32_t SysDflt : 1;
    uint32_t Check : 1;
    uint32_t Identity : 1;
    uint32_t UdtRule : 1;
    uint32_t UdtDflt : 1;
    uint32_t GuidCol : 1;
    uint32_t NoRepl : 1;
    uint32_t Computed : 1;
    uint32_t NncSysName : 1;
    uint32_t SpareFlag : 7;
    char ColName[CSS_NAME_LEN];
    char SysType[CSS_NAME_LEN];
    char UserType[CSS_NAME_LEN];
    char Label[CSS_COLLABEL_LEN];
    u_CSS_DbmsColArea DBMS;
    char DefValue[1];            // the default value text, of any length
};
static_assert(offsetof(CSS_ColEle, KeySeq) < offsetof(CSS_ColEle, DefaultSize) &&
              offsetof(CSS_ColEle, DefaultType) < offsetof(CSS_ColEle, ColName) &&
              offsetof(CSS_ColEle, Label) < offsetof(CSS_ColEle, DBMS) &&
              offsetof(CSS_ColEle, DBMS) < offsetof(CSS_ColEle, DefValue));
// Bytes of an element whose default text has `defLen` characters.
inline size_t CssColEleBytes(size_t defLen) { return offsetof(CSS_ColEle, DefValue) + defLen + 1; }

// The request record of pCssGetColRec and pCssExpColRec (zeroed by catalog
// services, which sets pTbl, hColHeap and, for a fetch, UpdRqBlk). The
// attribute states use the bit positions of the table's column states.
struct CSS_ColRec {
    s_CSS_IntTbl* pTbl;
    CSS_ColEle* pCols;           // first element, in column order
    KQT_HHEAP hColHeap;
    int16_t NumCols;
    uint16_t UdtActv : 1;
    uint16_t FProcActv : 1;
    uint16_t SysRuleActv : 1;
    uint16_t SysDfltActv : 1;
    uint16_t ChkActv : 1;
    uint16_t UdtRuleActv : 1;
    uint16_t UdtDfltActv : 1;
    uint16_t LobColSeq : 1;      // present the LOB columns after the others
    uint16_t SpareFlag : 8;
    s_CSSColAttrReq UpdRqBlk;
    uint16_t UpdatableAvail : 2;
    uint16_t InsertableAvail : 2;
    uint16_t MustInsertAvail : 2;
    uint16_t DefaultDataAvail : 2;
    uint16_t DefaultValueAvail : 2;
    uint16_t DefaultTypeAvail : 2;
    uint16_t UserTypeAvail : 2;
    uint16_t LabelAvail : 2;
    uint16_t AutoUpdateAvail : 2;
    uint16_t SearchableAvail : 2;
    uint16_t OrderableAvail : 2;
    uint16_t IdentityAvail : 2;
    uint16_t ReservedAvail : 8;
};
static_assert(offsetof(CSS_ColRec, hColHeap) < offsetof(CSS_ColRec, NumCols) &&
              offsetof(CSS_ColRec, NumCols) < offsetof(CSS_ColRec, UpdRqBlk));

// One key column of an index set.
struct s_CSSIdxCol {
    char ColName[CSS_NAME_LEN];
    char ColExpr[CSS_IDXEXPR_LEN];   // an expression column's text
    uint8_t Ordering;                // 'A' ascending, 'D' descending
    uint8_t IsExpr;
};
// The release's data definition part of an index set.
struct CSS_IdxDDL {
    CSS_IdxDDL* pNext;
    struct CSS_IdxSet* pIdxBld;  // the set, set by catalog services before internalising
    int32_t IdxOBid;
    u_CSS_DbmsIdxArea DBMS;
};
// One index of an index load, allocated by the driver from hIdxHeap with
// room for the key columns it fills (CssIdxSetBytes); catalog services reads
// NumCols entries, at most CSS_MAX_KEY_COLS.
struct CSS_IdxSet {
    CSS_IdxSet* pNext;
    int32_t IdxOBid;
    CSS_IdxDDL* pIdxDDL;
    char CreatorID[CSS_NAME_LEN];
    char IndexName[CSS_NAME_LEN];
    uint16_t ClusterFlag : 1;
    uint16_t UniqueFlag : 1;
    uint16_t IdxPK : 1;          // the index enforces the primary key
    uint16_t UnqRel : 1;
    uint16_t SysName : 1;
    uint16_t BldIndex : 1;
    uint16_t IOTManaged : 1;
    uint16_t LOBManaged : 1;
    uint16_t EmptyUnqRel : 1;
    uint16_t DriRel : 1;
    uint16_t Validated : 1;
    uint16_t Functional : 1;
    uint16_t Join : 1;
    uint16_t Explicit : 1;
    uint16_t Reserved : 2;
    uint8_t Defer;
    uint8_t DeferInit;
    int16_t NumCols;
    int16_t KeyCols;             // key columns when the index also carries included ones, else 0
    s_CSSIdxCol Col[1];
};
static_assert(offsetof(CSS_IdxSet, IndexName) < offsetof(CSS_IdxSet, Defer) &&
              offsetof(CSS_IdxSet, NumCols) < offsetof(CSS_IdxSet, KeyCols) &&
              offsetof(CSS_IdxSet, KeyCols) < offsetof(CSS_IdxSet, Col));
inline size_t CssIdxSetBytes(int keyCols)
{
    return offsetof(CSS_IdxSet, Col) + static_cast<size_t>(keyCols < 1 ? 1 : keyCols) * sizeof(s_CSSIdxCol);
}
// The request record of pCssGetIdxRec (zeroed by catalog services).
struct CSS_IdxRec {
    s_CSS_IntTbl* pTbl;
    CSS_IdxSet* pIdx;            // first element
    KQT_HHEAP hIdxHeap;
    int16_t NumIdx;
    uint8_t ReqDDLData : 1;      // deliver the data definition parts too
    uint8_t DDLData : 1;         // the driver delivered them
    uint8_t SpareFlg : 6;
    uint8_t Spare;
};

// The request record of pCssGetPKDRec, also the record of pCssIntPKDProc in
// phase 0. Catalog services presets Type 'D', Generic 0, Defer 'N' and
// DeferInit 'I'; the driver fills the rest. Empty names are unknown.
struct CSS_PKRec {
    s_CSS_IntTbl* pTbl;
    int32_t DBMSId;
    int16_t NumCols;
    uint8_t Type;
    uint8_t Generic;
    uint8_t Enabled : 1;
    uint8_t BldIndex : 1;
    uint8_t SysName : 1;
    uint8_t Validated : 1;
    uint8_t SpareFlag : 4;
    uint8_t Defer;
    uint8_t DeferInit;
    uint8_t ObjState;
    char Owner[CSS_NAME_LEN];
    char Name[CSS_NAME_LEN];
    char IOwner[CSS_NAME_LEN];
    char IName[CSS_NAME_LEN];
    char ColName[CSS_MAX_KEY_COLS][CSS_NAME_LEN];   // in key order
};
static_assert(offsetof(CSS_PKRec, ObjState) < offsetof(CSS_PKRec, Owner) &&
              offsetof(CSS_PKRec, IName) < offsetof(CSS_PKRec, ColName));
// A key description turned into a cached key, also the record of
// pCssIntPKDProc in phase 1.
struct CSS_SetPKRec {
    s_CSS_IntTbl* pTbl;
    uint8_t Enabled : 1;
    uint8_t BldIndex : 1;
    uint8_t SysName : 1;
    uint8_t Validated : 1;
    uint8_t SpareFlag : 4;
    uint8_t Spare;
    uint8_t Type;
    uint8_t Generic;
    uint8_t Defer;
    uint8_t DeferInit;
    int16_t NumCols;
    const char* pName;                        // sunk, may be null
    const char* pColKey[CSS_MAX_KEY_COLS];    // sunk, in key order
};
static_assert(offsetof(CSS_SetPKRec, DeferInit) < offsetof(CSS_SetPKRec, NumCols) &&
              offsetof(CSS_SetPKRec, pName) < offsetof(CSS_SetPKRec, pColKey));

// One check constraint of a check load, allocated by the driver from hChkHeap.
struct CSS_CheckSet {
    CSS_CheckSet* pNext;
    int32_t DBMSIntId;
    int32_t TextLen;
    const char* pText;           // TextLen bytes
    int16_t ColId;               // a column check: the column's number from 1
    uint16_t Column : 1;
    uint16_t Enabled : 1;
    uint16_t SysName : 1;
    uint16_t NoRepl : 1;
    uint16_t Validated : 1;
    uint16_t VirtExp : 1;
    uint16_t Spare : 10;
    uint8_t Defer;
    uint8_t DeferInit;
    uint8_t ObjState;
    char Owner[CSS_NAME_LEN];
    char Name[CSS_CHKNAME_LEN];
    char ColName[CSS_NAME_LEN];
};
static_assert(offsetof(CSS_CheckSet, ColId) < offsetof(CSS_CheckSet, Defer) &&
              offsetof(CSS_CheckSet, Owner) < offsetof(CSS_CheckSet, Name));
// The request record of pCssGetChkData (zeroed by catalog services).
struct CSS_CheckRec {
    s_CSS_IntTbl* pTbl;
    CSS_CheckSet* pChk;          // first element
    KQT_HHEAP hChkHeap;
    int16_t NumChk;
    char Spare[2];
};

// ---- list requests of primary keys, creators and indexes ----------------------
constexpr int CSS_ALIAS_LEN = 13;         // DB alias name: 12 characters
constexpr int CSS_DESC_LEN = 41;
constexpr int CSS_MODTIME_LEN = 20;
constexpr int CSS_MODUSER_LEN = 31;

// One table with a primary key, handed to the caller of CSSPKList unchanged.
struct s_CSSPKList {
    s_CSSPKList* pNext;
    char CreatorID[CSS_NAME_LEN];
    char TableName[CSS_NAME_LEN];
    uint8_t Type;                // 'P' directory key, else the driver's letter ('D')
    char Description[CSS_DESC_LEN];
    char ModDateTime[CSS_MODTIME_LEN];
    char ModUserID[CSS_MODUSER_LEN];
    char BaseTblCreator[CSS_NAME_LEN];
};
static_assert(offsetof(s_CSSPKList, Type) < offsetof(s_CSSPKList, Description) &&
              offsetof(s_CSSPKList, ModDateTime) < offsetof(s_CSSPKList, ModUserID));
// The request record of pCssGetPKDList (zeroed by CSSPKList). The driver
// chains the elements sorted by CreatorID, then TableName, in strcmp order.
// SelMode: bit 0 when CidName holds '%' or '_', bit 1 when TblName does.
struct CSS_PLCtlRec {
    s_CSS_IntDBAlias* pDBA;
    KQT_HHEAP hListHeap;         // the driver allocates the elements from it
    int32_t NumRecs;
    s_CSSPKList* pPkList;
    int16_t SelMode;
    char CidName[CSS_NAME_LEN];
    char TblName[CSS_NAME_LEN];
};
// The request record of pCssGetCidList (zeroed by CSSCidList). SelMode: 1
// when CidName holds '%' or '_'.
struct CSS_CLCtlRec {
    s_CSS_IntDBAlias* pDBA;
    KQT_HHEAP hListHeap;
    int32_t NumRecs;
    s_CSS_CidRec* pCidRecs;
    int16_t SelMode;
    char CidName[CSS_NAME_LEN];
};

// A table list (CSSAddTblList, CSSFindTblList): a chain sorted by alias
// ascending, creator ascending and table name DESCENDING, in the return
// memory hRDBMem; the header is zeroed by its owner before the first add.
// The element points at the texts it was given (they are not copied).
struct s_CSSTblRelList {
    s_CSSTblRelList* pNext;
    const char* pTblDBAlias;
    const char* pTblCID;
    const char* pTblName;
};
struct s_CSSINT_FK_List;
struct s_CSS_Rel_TblHdr {
    KQT_HRTN hRDBMem;
    KQT_HHEAP hRDBHeap;
    s_CSSTblRelList* p1stTbl;
    s_CSSINT_FK_List* p1stFk;
    s_CSSINT_FK_List* pPrevFk;
    int32_t NumEnt;
};

// One relationship (foreign key) of CSSFKList and CSSAllTblRels, handed to
// the caller unchanged. "*" stands for every alias (DepDBAlias, ParDBAlias)
// and for the creators of a generic relationship applied to one creator.
struct s_CSSFKList {
    s_CSSFKList* pNext;
    char DepDBAlias[CSS_ALIAS_LEN];
    char DepCID[CSS_NAME_LEN];
    char DepTblName[CSS_NAME_LEN];
    char RelName[CSS_NAME_LEN];
    char Type;                   // 'D' DBMS catalog, 'P' directory, 'G' generic
    char ParDBAlias[CSS_ALIAS_LEN];
    char ParCID[CSS_NAME_LEN];
    char ParTblName[CSS_NAME_LEN];
    char Description[CSS_DESC_LEN];        // directory and generic relationships
    char ModUserId[CSS_MODUSER_LEN];
    char ModDateTime[CSS_MODTIME_LEN];
    char BaseDepCreatorID[CSS_NAME_LEN];
    char BaseParCreatorID[CSS_NAME_LEN];
    char Enabled;                // DBMS relationships: 'Y', 'N' (Informix: its state letter)
};
static_assert(offsetof(s_CSSFKList, RelName) < offsetof(s_CSSFKList, Type) &&
              offsetof(s_CSSFKList, ParTblName) < offsetof(s_CSSFKList, Description) &&
              offsetof(s_CSSFKList, BaseParCreatorID) < offsetof(s_CSSFKList, Enabled));
// The request record of pCssGetRelList (zeroed by CSSFKList). The driver
// chains the elements sorted by DepCID, then DepTblName, in strcmp order.
// SelMode: 1 when CidName holds '%' or '_', 2 when TblName does, 4 RelName.
struct CSS_RLCtlRec {
    s_CSS_IntDBAlias* pDBA;
    KQT_HHEAP hListHeap;
    int32_t NumRecs;
    s_CSSFKList* pFkList;
    int16_t SelMode;
    char CidName[CSS_NAME_LEN];
    char TblName[CSS_NAME_LEN];
    char RelName[CSS_NAME_LEN];
};

// The caller's list of tables and views of CSSRelTbls and CSSMergeRels:
// NumTbls entries (the caller allocates room for all of them).
struct s_CSSRelListEnt;
struct s_CSSRelTblEntry {
    const char* pDBAlias;
    const char* pCID;
    const char* pTblName;
    void* UserHandle;            // the caller's; CSSMergeRels passes it on as DepUserHandle
    int32_t NumRels;             // CSSMergeRels: the relationships listed for this entry
    s_CSSRelListEnt* p1st;
    s_CSSRelListEnt* pLast;
    int16_t ErrorRC;
    uint8_t RelatedFlag;
    uint8_t CacheSrvReq;         // 'D': the entries carry the cached link (pCacheRef)
};
struct s_CSSRelTblList {
    int16_t NumTbls;
    int16_t Spare1;
    s_CSSRelTblEntry Tbl[1];
};
inline size_t CssRelTblListBytes(int n)
{
    return offsetof(s_CSSRelTblList, Tbl) + static_cast<size_t>(n < 1 ? 1 : n) * sizeof(s_CSSRelTblEntry);
}

// One index of CSSIdxList, built by the driver and handed to the caller.
struct s_CSSDbmsIxCol {
    char ColName[CSS_NAME_LEN];
    uint8_t Ordering;
    uint8_t IsExpr;
    uint8_t Spare;
};
struct s_CSSDbmsIndexList {
    s_CSSDbmsIndexList* pNext;
    char DBAliasName[CSS_ALIAS_LEN];
    char CreatorID[CSS_NAME_LEN];
    char TableName[CSS_NAME_LEN];
    char DefinerID[CSS_NAME_LEN];
    char IndexName[CSS_NAME_LEN];
    uint8_t PrimaryKey : 1;
    uint8_t Unique : 1;
    uint8_t Functional : 1;
    uint8_t IdxTypeRsv : 5;
    uint8_t Spare1;
    int16_t NumCols;
    s_CSSDbmsIxCol Col[1];
};
inline size_t CssDbmsIndexListBytes(int n)
{
    return offsetof(s_CSSDbmsIndexList, Col) + static_cast<size_t>(n < 1 ? 1 : n) * sizeof(s_CSSDbmsIxCol);
}
// The request record of pCssGetIdxList (zeroed by CSSIdxList). The driver
// leaves out every table that CSSFindTblList finds in pExclList.
struct CSS_ILCtlRec {
    s_CSS_IntDBAlias* pDBA;
    KQT_HHEAP hListHeap;
    int32_t NumRecs;
    s_CSSDbmsIndexList* pIdxList;
    s_CSS_Rel_TblHdr* pExclList;
    int16_t ExclType;
    int16_t InclType;
};

// ---- column, index and key results handed to callers ---------------------------
// CSSColAttr: availability bits in the positions of the request bits.
struct s_CSSColAttrCol {
    const char* pName;
    uint8_t Updatable : 1;
    uint8_t Insertable : 1;
    uint8_t MustInsert : 1;
    uint8_t AutoUpdate : 1;
    uint8_t Searchable : 1;
    uint8_t Orderable : 1;
    uint8_t DefaultData : 1;
    uint8_t Identity : 1;
    uint8_t DefaultType;
    int16_t ColNum;              // index in the DBMS's column order, from 0
    const char* pDefaultValue;   // texts of the cache
    const char* pUserType;
    const char* pLabel;
    int32_t DBMSLen;
    char Spare1[24];
};
struct s_CSSColAttr {
    uint16_t UpdatableAvail : 1;
    uint16_t InsertableAvail : 1;
    uint16_t MustInsertAvail : 1;
    uint16_t AutoUpdateAvail : 1;
    uint16_t SearchableAvail : 1;
    uint16_t OrderableAvail : 1;
    uint16_t DefaultDataAvail : 1;
    uint16_t DefaultTypeAvail : 1;
    uint16_t DefaultValueAvail : 1;
    uint16_t UserTypeAvail : 1;
    uint16_t LabelAvail : 1;
    uint16_t IdentityAvail : 1;
    uint16_t ColNumAvail : 1;
    uint16_t DBMSLenAvail : 1;
    uint16_t ResvAvailFlags : 2;
    char ResvAvailChars[4];
    int16_t NumCols;
    s_CSSColAttrCol Col[1];
};
inline size_t CssColAttrBytes(int n)
{
    return offsetof(s_CSSColAttr, Col) + static_cast<size_t>(n < 1 ? 1 : n) * sizeof(s_CSSColAttrCol);
}
inline uint16_t CssColAvailWord(const s_CSSColAttr* a)
{
    uint16_t w;
    std::memcpy(&w, a, sizeof w);
    return w;
}

// CSSTblIndexes: one index, names of the cache.
struct s_CSSIxColOrd {
    const char* pColName;
    uint8_t Ordering;
    uint8_t IsExpr;
    char Spare[2];
};
struct s_CSSIndexList {
    s_CSSIndexList* pNext;
    const char* pCreatorID;
    const char* pIndexName;
    uint8_t ClusterFlag : 1;
    uint8_t UniqueFlag : 1;
    uint8_t PartialFlag : 1;
    uint8_t PKIdx : 1;
    uint8_t UDB52Incl : 1;
    uint8_t Functional : 1;
    uint8_t IdxTypeRsv : 2;
    int16_t HighKeyCnt;
    int16_t NumCols;
    s_CSSIxColOrd Col[1];
};
inline size_t CssIndexListBytes(int n)
{
    return offsetof(s_CSSIndexList, Col) + static_cast<size_t>(n < 1 ? 1 : n) * sizeof(s_CSSIxColOrd);
}

// CSSTblPK: the key in the caller's memory; entries past NumCols are null.
struct s_CSSPKCol {
    const char* pColName;
};
struct s_CSSPK {
    uint8_t Type;                // 'D' DBMS, 'P' directory or computed view key
    uint8_t Generic;             // 1: a directory key for every creator
    uint8_t NameOpt;             // 'S' DBMS-generated name, else 'E'
    char Spare1[3];
    int16_t NumCols;
    const char* pPKName;
    s_CSSPKCol Col[CSS_MAX_KEY_COLS];
};

// ---- the catalog driver vector ----------------------------------------------
// One per DBMSDLLVer (a process control block "CSSDBMSFvec", CBId 3): catalog
// services allocates it before the driver is loaded; the driver's binding
// fills pDBMSImpColVec and the 80 members, its unbinding clears them. A
// member the driver does not fill stays null and is never called.
typedef s_RDBConnCB* CSS_HCONN;
struct CSS_DBMSFvec {
    FRM_FootPrint Header;
    void* pDBMSImpColVec;   // the driver's own column-vector block
    // get and list members: (catalog connection, request record)
    int16_t (*pCssGetTblRec)(CSS_HCONN, CSS_TblRec*);          // 36
    int16_t (*pCssExpTblRec)(CSS_HCONN, CSS_TblRec*);
    int16_t (*pCssGetIdxRec)(CSS_HCONN, CSS_IdxRec*);
    int16_t (*pCssGetPKDRec)(CSS_HCONN, CSS_PKRec*);
    int16_t (*pCssGetRelSet)(CSS_HCONN, CSS_Cid_RelSet*);
    int16_t (*pCssGetConSet)(CSS_HCONN, CSS_RelConSet*);
    int16_t (*pCssGetColRec)(CSS_HCONN, CSS_ColRec*);
    int16_t (*pCssExpColRec)(CSS_HCONN, CSS_ColRec*);
    int16_t (*pCssGetUdtData)(CSS_HCONN, CSS_UdtRec*);
    int16_t (*pCssGetTblList)(CSS_HCONN, CSS_TLCtlRec*);
    int16_t (*pCssGetPKDList)(CSS_HCONN, CSS_PLCtlRec*);
    int16_t (*pCssGetRelList)(CSS_HCONN, CSS_RLCtlRec*);
    int16_t (*pCssGetCidList)(CSS_HCONN, CSS_CLCtlRec*);
    int16_t (*pCssGetChkData)(CSS_HCONN, CSS_CheckRec*);
    int16_t (*pCssGetRulData)(CSS_HCONN, s_CSS_RuleRec*);
    int16_t (*pCssGetDftData)(CSS_HCONN, s_CSS_DfltRec*);
    int16_t (*pCssGetSpcData)(CSS_HCONN, CSS_TspRec*);         // 100
    int16_t (*pCssGetSpcList)(CSS_HCONN, CSS_SLCtlRec*);
    int16_t (*pCssGetDbnList)(CSS_HCONN, CSS_DLCtlRec*);
    int16_t (*pCssGetIdxList)(CSS_HCONN, CSS_ILCtlRec*);
    int16_t (*pCssGetDbmSign)(CSS_HCONN, s_CSS_DBSigRec*);
    int16_t (*pCssChkNameSpc)(CSS_HCONN, CSS_CNS_CtlRec*);
    int16_t (*pCssExeDbmsSrv)(CSS_HCONN, s_CSS_SrvRec*);
    int16_t (*pCssGetSeqRec)(CSS_HCONN, CSS_SeqRec*);
    int16_t (*pCssGetSeqList)(CSS_HCONN, CSS_QLCtlRec*);
    int16_t (*pCssGetTrgData)(CSS_HCONN, s_CSS_TrigRec*);
    int16_t (*pCssGetPrcData)(CSS_HCONN, s_CSS_ProcRec*);      // 140
    int16_t (*pCssGetPrcList)(CSS_HCONN, s_CSS_FLCtlRec*);
    int16_t (*pCssGetSynData)(CSS_HCONN, s_CSS_SynRec*);
    int16_t (*pCssGetSynList)(CSS_HCONN, s_CSS_YLCtlRec*);
    int16_t (*pCssGetVueText)(CSS_HCONN, s_CSS_ViewRec*);
    int16_t (*pCssGetErrMsg)(CSS_HCONN, CSS_GEM_CtlRec*);
    int16_t (*pCssGetUdtList)(CSS_HCONN, CSS_ULCtlRec*);
    int16_t (*pCssGetRuleList)(CSS_HCONN, CSS_LLCtlRec*);
    int16_t (*pCssGetDfltList)(CSS_HCONN, CSS_ELCtlRec*);      // 172
    // internalise members: (cached record, driver record, phase)
    int16_t (*pCssIntTBLProc)(s_CSS_IntTbl*, CSS_TblRec*, int16_t);   // 176
    int16_t (*pCssIntCOLProc)(s_CSS_IntColArray*, s_CSS_IntTbl*, CSS_ColRec*, int16_t);
    int16_t (*pCssIntIDXProc)(s_CSSIntIdx*, CSS_IdxDDL*, int16_t);
    int16_t (*pCssIntPKDProc)(s_CSSIntPK*, void* pPKRec, int16_t);    // CSS_PKRec, phase 1: CSS_SetPKRec
    int16_t (*pCssIntCHKProc)(s_CSSInt_Chk*, CSS_CheckSet*, int16_t);
    int16_t (*pCssIntTRIProc)(s_CSS_IntTri*, s_CSS_TrigSet*, int16_t);
    int16_t (*pCssIntRELProc)(s_CSS_Rel_Link*, CSS_Cid_RelEnt*, int16_t);
    int16_t (*pCssIntSEQProc)(s_CSSIntSeq*, CSS_SeqRec*, int16_t);
    int16_t (*pCssIntPRCProc)(s_CSSIntPrc*, s_CSS_ProcRec*, int16_t);
    int16_t (*pCssIntFUNProc)(s_CSSIntFun*, s_CSS_ProcRec*, int16_t);
    int16_t (*pCssIntPKGProc)(s_CSSIntPkg*, s_CSS_ProcRec*, int16_t);
    int16_t (*pCssIntALSProc)(s_CSSIntAls*, s_CSS_SynRec*, int16_t);
    int16_t (*pCssIntSYNProc)(s_CSSIntSyn*, s_CSS_SynRec*, int16_t);
    int16_t (*pCssIntUDTProc)(s_CSSIntUdt*, CSS_UdtRec*, int16_t);
    int16_t (*pCssIntRULProc)(s_CSSIntRul*, s_CSS_RuleRec*, int16_t);
    int16_t (*pCssIntDFTProc)(s_CSSIntDft*, s_CSS_DfltRec*, int16_t);
    int16_t (*pCssIntTSPProc)(void* pSpace, CSS_TspRec*, int16_t);    // table space, segment or database
    int16_t (*pCssIntCLSProc)(void*, void*, int16_t);                 // never called
    int16_t (*pCssIntBUFProc)(void*, void*, int16_t);
    int16_t (*pCssIntSTGProc)(void*, void*, int16_t);
    int16_t (*pCssIntNODProc)(void*, void*, int16_t);
    int16_t (*pCssIntROLProc)(void*, void*, int16_t);                 // 260
    // data definition members: (cached record, data definition object, 0)
    int16_t (*pCssDdlTBLProc)(s_CSS_IntTbl*, s_CSSDDL_Table*, int16_t);   // 264
    int16_t (*pCssDdlCOLProc)(s_CSS_IntColArray*, s_CSS_IntTbl*, s_CSSDDL_Column*, int16_t);
    int16_t (*pCssDdlIDXProc)(s_CSSIntIdx*, s_CSSDDL_Index*, int16_t);
    int16_t (*pCssDdlUNQProc)(s_CSSIntIdx*, s_CSSDDL_UnqKey*, int16_t);
    int16_t (*pCssDdlPKDProc)(s_CSSIntPK*, s_CSSDDL_PriKey*, int16_t);
    int16_t (*pCssDdlCHKProc)(s_CSSInt_Chk*, s_CSSDDL_Check*, int16_t);
    int16_t (*pCssDdlTRIProc)(s_CSS_IntTri*, s_CSSDDL_Trigger*, int16_t);
    int16_t (*pCssDdlRELProc)(s_CSS_Rel_Link*, s_CSSDDL_RelKey*, int16_t);
    int16_t (*pCssDdlSEQProc)(s_CSSIntSeq*, s_CSSDDL_Sequence*, int16_t);
    int16_t (*pCssDdlPRCProc)(s_CSSIntPrc*, s_CSSDDL_Procedure*, int16_t);
    int16_t (*pCssDdlFUNProc)(s_CSSIntFun*, s_CSSDDL_Function*, int16_t);
    int16_t (*pCssDdlPKGProc)(s_CSSIntPkg*, s_CSSDDL_Package*, int16_t);
    int16_t (*pCssDdlALSProc)(s_CSSIntAls*, s_CSSDDL_Alias*, int16_t);
    int16_t (*pCssDdlSYNProc)(s_CSSIntSyn*, s_CSSDDL_Synonym*, int16_t);
    int16_t (*pCssDdlUDTProc)(s_CSSIntUdt*, s_CSSDDL_Datatype*, int16_t);
    int16_t (*pCssDdlRULProc)(s_CSSIntRul*, s_CSSDDL_Rule*, int16_t);
    int16_t (*pCssDdlDFTProc)(s_CSSIntDft*, s_CSSDDL_Default*, int16_t);
    int16_t (*pCssDdlTSPProc)(void*, void*, int16_t);                 // never called
    int16_t (*pCssDdlCLSProc)(void*, void*, int16_t);
    int16_t (*pCssDdlBUFProc)(void*, void*, int16_t);
    int16_t (*pCssDdlSTGProc)(void*, void*, int16_t);
    int16_t (*pCssDdlNODProc)(void*, void*, int16_t);
    int16_t (*pCssDdlROLProc)(void*, void*, int16_t);                 // 352
};

// Slot of the driver member at byte offset N of the 32-bit layout.
constexpr size_t CssDrvSlot(int offset) { return static_cast<size_t>(offset - 36) / 4; }
constexpr size_t CssDrvOffset(int offset)
{
    return sizeof(FRM_FootPrint) + sizeof(void*) + CssDrvSlot(offset) * sizeof(void*);
}
constexpr int CSS_DRV_MEMBERS = 80;
static_assert(offsetof(CSS_DBMSFvec, pDBMSImpColVec) == sizeof(FRM_FootPrint));
static_assert(offsetof(CSS_DBMSFvec, pCssGetTblRec) == CssDrvOffset(36));
static_assert(offsetof(CSS_DBMSFvec, pCssGetSpcData) == CssDrvOffset(100));
static_assert(offsetof(CSS_DBMSFvec, pCssGetPrcData) == CssDrvOffset(140));
static_assert(offsetof(CSS_DBMSFvec, pCssGetDfltList) == CssDrvOffset(172));
static_assert(offsetof(CSS_DBMSFvec, pCssIntTBLProc) == CssDrvOffset(176));
static_assert(offsetof(CSS_DBMSFvec, pCssIntTSPProc) == CssDrvOffset(240));
static_assert(offsetof(CSS_DBMSFvec, pCssIntROLProc) == CssDrvOffset(260));
static_assert(offsetof(CSS_DBMSFvec, pCssDdlTBLProc) == CssDrvOffset(264));
static_assert(offsetof(CSS_DBMSFvec, pCssDdlTSPProc) == CssDrvOffset(332));
static_assert(offsetof(CSS_DBMSFvec, pCssDdlROLProc) == CssDrvOffset(352));
static_assert(sizeof(CSS_DBMSFvec) == CssDrvOffset(352) + sizeof(void*));
static_assert(CssDrvSlot(352) + 1 == CSS_DRV_MEMBERS);

// ---- the catalog services vector ---------------------------------------------
typedef KQT_HRTN* CSS_PHRTN;   // out: return memory handle, released with RDBFreeMem
struct CSS_PubFunc {
    FRM_FootPrint Header;
    int16_t (*pCssProcessInit)(void);                                                       // 32
    void (*pCssProcessTerm)(void);
    int16_t (*pCssThreadAct)(void);
    void (*pCssThreadTerm)(void);
    int16_t (*pCSSGetTblHandle)(const char* pDBAliasName, const char* pCreatorID, const char* pTableName,
                                RDB_TblDef* pdTable);                                       // 48
    int16_t (*pCSSTblAttr)(RDB_TblDef* pdTbl, s_CSSTblAttrReq* pParmTblAttrReq, s_CSSTblAttr* pTblAttr);
    int16_t (*pCSSTblList)(const char* pDBAliasName, const char* pCreatorID, const char* pTableName,
                           int16_t ListTypeFlag, int16_t GetRowCount, s_CSSTblList** ppTblList,
                           CSS_PHRTN phRDBMem);
    int16_t (*pCSSTblCols)(RDB_TblDef* pdTbl, RDB_ColList** ppColList, CSS_PHRTN phRDBMem);
    int16_t (*pCSSColAttr)(RDB_TblDef* pdTbl, s_CSSColAttrReq* pParmColAttrReq, s_CSSColAttr** ppColAttr,
                           CSS_PHRTN phRDBMem);                                             // 64
    int16_t (*pCSSTblIndexes)(RDB_TblDef* pdTbl, int16_t ListTypeFlag, s_CSSIndexList** ppIdxList,
                              CSS_PHRTN phRDBMem);
    int16_t (*pCSSTblPK)(RDB_TblDef* pdTbl, s_CSSPK* pPK, int16_t Mode);
    int16_t (*pCSSPKList)(const char* pDBAliasName, const char* pCreatorID, const char* pTableName,
                          int16_t PKType, s_CSSPKList** ppPKList, CSS_PHRTN phRDBMem);
    int16_t (*pCSSBaseTbls)(RDB_TblDef* pdTbl, s_CSS_BaseTbl** ppBaseTbls, CSS_PHRTN phRDBMem);  // 80
    int16_t (*pCSSTblFK)(s_CSS_FKData* pFK, uint8_t Detail, CSS_PHRTN phRDBMem);
    int16_t (*pCSSGetRel)(const char* p1stDBAlias, const char* p1stCIDName, const char* p1stTblName,
                          const char* p2ndDBAlias, const char* p2ndCIDName, const char* p2ndTblName,
                          const char* pRelName, s_CSSRelList** ppRelList, CSS_PHRTN phRDBMem);
    int16_t (*pCSSRelKeys)(const char* p1stDBAlias, const char* p1stCIDName, const char* p1stTblName,
                           const char* p2ndDBAlias, const char* p2ndCIDName, const char* p2ndTblName,
                           uint8_t Complete, uint8_t Detail, s_CSSRelList** ppRelList, CSS_PHRTN phRDBMem);
    int16_t (*pCSSRelTbls)(const char* pDBAlias, const char* pCIDName, const char* pTblName,
                           s_CSSRelTblList* pRelTblList);                                   // 96
    int16_t (*pCSSMergeRels)(uint8_t Detail, uint8_t RelType, s_CSSRelTblList* pRelTbls, CSS_PHRTN phRDBMem);
    int16_t (*pCSSAllTblRels)(const char* pDBAlias, const char* pCIDName, const char* pTblName,
                              const char* pSelDBAlias, const char* pSelCIDName, const char* pSelTblName,
                              const char* pSelRelName, uint8_t RelType, uint8_t GetAll, s_CSSFKList** pp1stFKlt,
                              CSS_PHRTN phRDBMem);
    int16_t (*pCSSAllRelTbls)(const char* pDBAlias, const char* pCIDName, const char* pTblName,
                              s_CSSTblRelList* pExclList, const char* pSelDBAlias, const char* pSelCIDName,
                              const char* pSelTblName, uint8_t BaseTblFlag, uint8_t Direction,
                              s_CSSTblRelList** ppTblList, CSS_PHRTN phRDBMem);
    int16_t (*pCSSFKList)(const char* pDBAlias, const char* pSelCIDName, const char* pSelTblName,
                          const char* pSelRelName, uint8_t FKType, s_CSSFKList** ppFKL, CSS_PHRTN phRDBMem);  // 112
    int16_t (*pCSSBldMVSRels)(const char* pDBAlias, int16_t* pRelCount);
    int16_t (*pCSSRemMVSRels)(const char* pDBAlias, int16_t* pRelCount);
    int16_t (*pCSSCidList)(const char* pDBAlias, const char* pCidName, s_CSS_CidList** ppCidList,
                           CSS_PHRTN phRDBMem);
    int16_t (*pCSSGetDDLObject)(s_CSSDDL_Definitions* pDDef);                              // 128
    int16_t (*pCSSLocateUdt)(s_CSS_IntDBAlias* pDBAlias, const char* pCidName, const char* pUdtName, int16_t IntDBMSId,
                             s_CSSIntUdt** ppUdt);
    int16_t (*pCSSChkTblSpc)(const char* pDBAliasName, const char* pDBName, const char* pTspName,
                             s_CSS_Tblspace* pTspDsc);
    int16_t (*pCSSTSPList)(const char* pDBAliasName, const char* pDBName, s_CSS_TspList** ppTSPList,
                           CSS_PHRTN phRDBMem);
    int16_t (*pCSSDBList)(const char* pDBAliasName, s_CSS_DbList** ppDBList, CSS_PHRTN phRDBMem);  // 144
    int16_t (*pCSSIDXList)(const char* pDBAliasName, int16_t ExcludeTable, int16_t IncludeType,
                           s_CSSDbmsIndexList** ppIDXList, CSS_PHRTN phRDBMem);
    int16_t (*pCSSChkNameSpc)(s_CSS_CheckNameSpace* param);
    int16_t (*pCSSChkDDLRel)(s_CSSDDL_RelKey* pRelDDL, char** ppRelName, uint8_t* pSysName);
    int16_t (*pCSSChkDDLIdx)(s_CSSDDL_Index* pIdxDDL, char** ppIdxName);                  // 160
    int16_t (*pCSSDbmsService)(const char* pDBAliasName, s_Css_Dbms_Block* pSrvBlk);
    int16_t (*pCSSGetSequence)(const char* pDBAliasName, const char* pCreatorID, const char* pSeqName,
                               s_CSS_SEQUENCE* pSequence);
    int16_t (*pCSSSeqList)(const char* pDBAliasName, const char* pCreatorID, const char* pSequenceName,
                           s_CSSSeqList** ppSeqList, CSS_PHRTN phRDBMem);
    int16_t (*pCSSTblTriggers)(RDB_TblDef* pdTbl, s_CSSTrigger** ppTriList, CSS_PHRTN phRDBMem);  // 176
    int16_t (*pCSSProcList)(const char* pDBAliasName, const char* pCidPattern, const char* pProcPattern,
                            int16_t ProcType, s_CSSProcList** ppProc, CSS_PHRTN phRDBMem);
    int16_t (*pCSSSynList)(const char* pDBAliasName, const char* pCidPattern, const char* pNamePattern,
                           int16_t RecType, s_CSSSynList** ppSynList, CSS_PHRTN phRDBMem);
    int16_t (*pCSSGetObjText)(const char* pDBAName, const char* pOwner, const char* pName, const char* pTblOwner,
                              const char* pTblName, int16_t ObjType, int32_t* pTextLen1, int32_t* pTextLen2,
                              char** ppText1, char** ppText2, CSS_PHRTN phRDBMem);
    int16_t (*pCSSInitAllDBAlias)(void);                                                    // 192
    int16_t (*pCSSMapDBMSDLL)(s_RDBConnCB* hConn);
    int16_t (*pCSSCreateDBAlias)(DSS_DBAliasRec* pDBARec);
    int16_t (*pCSSUpdateDBAlias)(DSS_DBAliasRec* pDBARec);
    int16_t (*pCSSRemoveDBAlias)(const char* pDBAName);                                     // 208
    int16_t (*pCSSCacheLocDBA)(const char* pDBAName, s_CSS_IntDBAlias** ppDBA);
    int16_t (*pCSSUnBindChain)(KQT_HFILTER AccFltr, int16_t EleType, int16_t Mode);
    int16_t (*pCSSCheckDirDB)(s_CSS_IntDBAlias** ppDBARec);
    int16_t (*pCSSPKDefNotify)(char action, const char* pDBAliasName, const char* pCreatorName,
                               const char* pTableName);                                     // 224
    int16_t (*pCSSRelDefNotify)(char Action, char Type, const char* pDepDBAliasName, const char* pDepCreatorID,
                                const char* pDepTableName, const char* pParDBAliasName,
                                const char* pParCreatorID, const char* pParTableName, const char* pRelName);
    int16_t (*pCSSConsistEnd)(s_RDBConnCB* hRDBConn);
    int16_t (*pCSSCacheReFresh)(void);
    int (*pCSSLikeString)(const char* pString, const char* pPattern);                      // 240
    int (*pCSSFindTblList)(s_CSS_Rel_TblHdr* pThdr, const char* pDbaName, const char* pCidName,
                           const char* pTblName);
    int16_t (*pCSSGetDBSignature)(s_RDBConnCB* hCtlgConn, char* pSignature);
    int16_t (*pCssProcessReset)(void);
    int16_t (*pCSSLocateRule)(s_CSS_IntDBAlias* pDBAlias, const char* pCidName, const char* pRulName, int32_t IntDBMSId,
                              s_CSSIntRul** ppRul);                                         // 256
    int16_t (*pCSSLocateSysDft)(s_CSS_IntDBAlias* pDBAlias, const char* pCidName, const char* pDftName,
                                int32_t IntDBMSId, s_CSSIntDft** ppDft);
    int16_t (*pCSSParseDBMSText)(char* pDBText, const char* pCidName, const char* pObjName, int32_t* pExecLen,
                                 int32_t DBTextLen, int16_t CmdType);
    int16_t (*pCSSConsistStart)(s_RDBConnCB* hRDBConn, int16_t ConnMode, int16_t OperMode);
    int16_t (*pCSSCacheLocCid)(s_CSS_IntDBAlias* pDBA, const char* pQualName, const char* pCidName,
                               s_CSS_IntCID** ppCid);                                       // 272
    int16_t (*pCSSCacheLocTsp)(s_CSS_IntDBAlias* pDBA, const char* pDBName, const char* pTspName,
                               s_CSSIntTsp** ppTsp);
    int16_t (*pCSSCacheLocSeg)(s_CSS_IntDBAlias* pDBA, const char* pSegName, s_CSSIntSeg** ppSeg);
    int16_t (*pCSSCacheLocDsp)(s_CSS_IntDBAlias* pDBA, const char* pDspName, s_CSSIntDbs** ppDsp);
    int16_t (*pCSSTableDepViews)(s_CSS_DepReq* pReq);                                     // 288
    int16_t (*pCSSObjDepends)(s_CSS_DepReq* pReq);
    int16_t (*pCSSObjRefers)(s_CSS_DepReq* pReq);
    int16_t (*pCSSTblsRelTrig)(s_CSS_DepReq* pReq);
    int16_t (*pCSSGetProcedure)(const char* pDBAliasName, const char* pCreatorID, const char* pPrcName,
                                s_CSS_PROCEDURE* pProcedure);                               // 304
    int16_t (*pCSSGetFunction)(const char* pDBAliasName, const char* pCreatorID, const char* pFunName,
                               s_CSS_FUNCTION* pFunction);
    int16_t (*pCSSGetPackage)(const char* pDBAliasName, const char* pCreatorID, const char* pPkgName,
                              s_CSS_PACKAGE* pPackage);
    int16_t (*pCSSGetSynonym)(const char* pDBAliasName, const char* pCreatorID, const char* pSynName,
                              s_CSSSynonym* pSynonym);
    int16_t (*pCSSGetAlias)(const char* pDBAliasName, const char* pCreatorID, const char* pAlsName,
                            s_CSSAlias* pAlias);                                            // 320
    int16_t (*pCSSGetErrors)(s_CSSErrorMsgParam* pArg);
    int16_t (*pCSSCacheAddIdx)(s_CSS_IntTbl* pTbl);
    int16_t (*pCSSICreDDLIdx)(s_CSSDDL_Definitions* pDef, s_CSSDDL_Index** ppDIdx, s_CSSDDL_Table* pTab,
                              s_CSS_IntTbl* pTbl, s_CSSIntIdx* pIdx);
    int16_t (*pCSSAcquireText)(void* pObj, int16_t OType, char** ppText1, char** ppText2, int32_t* pLen1,
                               int32_t* pLen2);                                             // 336
    int16_t (*pCSSGetMVSTblSpc)(const char* pDBAliasName, const char* pDBName, const char* pTspName,
                                s_CSSDDL_Tablespace** ppDTbSpace, KQT_HHEAP* phMem);
    int16_t (*pCSSUdtList)(const char* pDBAliasName, const char* pCreatorID, const char* pUdtName,
                           s_CSSUdtList** ppUdtList, CSS_PHRTN phRDBMem);
    int16_t (*pCSSRuleList)(const char* pDBAliasName, const char* pCreatorID, const char* pRuleName,
                            s_CSSRuleList** ppRuleList, CSS_PHRTN phRDBMem);
    int16_t (*pCSSDfltList)(const char* pDBAliasName, const char* pCreatorID, const char* pDfltName,
                            s_CSSDfltList** ppDfltList, CSS_PHRTN phRDBMem);               // 352
    void* DummyFuncs3[15];   // reserved: nothing writes or reads them
};

// Slot of the entry at byte offset N of the 32-bit layout.
constexpr size_t CssVecSlot(int offset) { return static_cast<size_t>(offset - 32) / 4; }
constexpr size_t CssVecOffset(int offset) { return sizeof(FRM_FootPrint) + CssVecSlot(offset) * sizeof(void*); }
constexpr int CSS_VEC_ENTRIES = 81;
static_assert(offsetof(CSS_PubFunc, pCssProcessInit) == CssVecOffset(32));
static_assert(offsetof(CSS_PubFunc, pCSSGetTblHandle) == CssVecOffset(48));
static_assert(offsetof(CSS_PubFunc, pCSSColAttr) == CssVecOffset(64));
static_assert(offsetof(CSS_PubFunc, pCSSBaseTbls) == CssVecOffset(80));
static_assert(offsetof(CSS_PubFunc, pCSSRelTbls) == CssVecOffset(96));
static_assert(offsetof(CSS_PubFunc, pCSSFKList) == CssVecOffset(112));
static_assert(offsetof(CSS_PubFunc, pCSSGetDDLObject) == CssVecOffset(128));
static_assert(offsetof(CSS_PubFunc, pCSSDBList) == CssVecOffset(144));
static_assert(offsetof(CSS_PubFunc, pCSSChkDDLIdx) == CssVecOffset(160));
static_assert(offsetof(CSS_PubFunc, pCSSTblTriggers) == CssVecOffset(176));
static_assert(offsetof(CSS_PubFunc, pCSSInitAllDBAlias) == CssVecOffset(192));
static_assert(offsetof(CSS_PubFunc, pCSSMapDBMSDLL) == CssVecOffset(196));
static_assert(offsetof(CSS_PubFunc, pCSSRemoveDBAlias) == CssVecOffset(208));
static_assert(offsetof(CSS_PubFunc, pCSSUnBindChain) == CssVecOffset(216));
static_assert(offsetof(CSS_PubFunc, pCSSPKDefNotify) == CssVecOffset(224));
static_assert(offsetof(CSS_PubFunc, pCSSConsistEnd) == CssVecOffset(232));
static_assert(offsetof(CSS_PubFunc, pCSSLikeString) == CssVecOffset(240));
static_assert(offsetof(CSS_PubFunc, pCssProcessReset) == CssVecOffset(252));
static_assert(offsetof(CSS_PubFunc, pCSSLocateRule) == CssVecOffset(256));
static_assert(offsetof(CSS_PubFunc, pCSSConsistStart) == CssVecOffset(268));
static_assert(offsetof(CSS_PubFunc, pCSSCacheLocCid) == CssVecOffset(272));
static_assert(offsetof(CSS_PubFunc, pCSSTableDepViews) == CssVecOffset(288));
static_assert(offsetof(CSS_PubFunc, pCSSGetProcedure) == CssVecOffset(304));
static_assert(offsetof(CSS_PubFunc, pCSSGetAlias) == CssVecOffset(320));
static_assert(offsetof(CSS_PubFunc, pCSSAcquireText) == CssVecOffset(336));
static_assert(offsetof(CSS_PubFunc, pCSSDfltList) == CssVecOffset(352));
static_assert(offsetof(CSS_PubFunc, DummyFuncs3) == CssVecOffset(356));
static_assert(CssVecSlot(352) + 1 == CSS_VEC_ENTRIES);
// The environment reserves KQT_VEC_SLOTS pointers after each vector's header.
static_assert(sizeof(CSS_PubFunc) == sizeof(FRM_FootPrint) + (CSS_VEC_ENTRIES + 15) * sizeof(void*));
static_assert(CSS_VEC_ENTRIES + 15 <= KQT_VEC_SLOTS);

}  // extern "C"
