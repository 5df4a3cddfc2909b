// csscmrow - the release tables of the SQL Server drivers: the row tables of
// every procedure's input and result (2000, 7.0, 6.5), the column-vector
// block of each release, the procedure prefixes and the texts that differ.
// Everything a release changes is in this file.
#include "cssmint.h"

#include <iterator>

namespace {

// Rows in the notation of the procedures' row tables: varchar n (4, 12, n),
// char n (2, 1, n), varbinary n (8, -3, n), smallint (21, 5, 2), int (22, 4,
// 4), tinyint (20, -6, 1), bit (16, -7, 1); S... marks a signed row.
#define V(n, l) {"@" n, 4, 12, l, 0, 0, 0, 0}
#define C(n, l) {"@" n, 2, 1, l, 0, 0, 0, 0}
#define VB(n, l) {"@" n, 8, -3, l, 0, 0, 0, 0}
#define SM(n) {"@" n, 21, 5, 2, 0, 0, 0, 0}
#define SSM(n) {"@" n, 21, 5, 2, 0, 0, 0, 1}
#define IN(n) {"@" n, 22, 4, 4, 0, 0, 0, 0}
#define SIN(n) {"@" n, 22, 4, 4, 0, 0, 0, 1}
#define TI(n) {"@" n, 20, -6, 1, 0, 0, 0, 0}
#define BI(n) {"@" n, 16, -7, 1, 0, 0, 0, 0}
#define RAW(n, d, t, l) {"@" n, d, t, l, 0, 0, 0, 0}
// The 16 key columns of the index rows, with (2000) or without their sort flags.
#define KS(k, w) V("cname" #k, w), C("cname" #k "s", 1)
#define KEYS_S(w) KS(1, w), KS(2, w), KS(3, w), KS(4, w), KS(5, w), KS(6, w), KS(7, w), KS(8, w), KS(9, w), \
    KS(10, w), KS(11, w), KS(12, w), KS(13, w), KS(14, w), KS(15, w), KS(16, w)
#define K(k, w) V("cname" #k, w)
#define KEYS(w) K(1, w), K(2, w), K(3, w), K(4, w), K(5, w), K(6, w), K(7, w), K(8, w), K(9, w), K(10, w), \
    K(11, w), K(12, w), K(13, w), K(14, w), K(15, w), K(16, w)
#define FK(t) t("FKey01"), t("FKey02"), t("FKey03"), t("FKey04"), t("FKey05"), t("FKey06"), t("FKey07"), \
    t("FKey08"), t("FKey09"), t("FKey10"), t("FKey11"), t("FKey12"), t("FKey13"), t("FKey14"), t("FKey15"), t("FKey16")
#define PK(t) t("PKey01"), t("PKey02"), t("PKey03"), t("PKey04"), t("PKey05"), t("PKey06"), t("PKey07"), \
    t("PKey08"), t("PKey09"), t("PKey10"), t("PKey11"), t("PKey12"), t("PKey13"), t("PKey14"), t("PKey15"), t("PKey16")

constexpr int W = 128;   // names of 2000 and 7.0
constexpr int W6 = 30;   // names of 6.5

// ---- 2000 (and the 7.0 tables that are the same) ----------------------------------
const s_RDB_ImportColDef MssTblBDef[] = {SSM("CreatorNumId"), SIN("ObjectNumId"), SSM("MaxColId"), SSM("ColCount"),
    SIN("ObjectStatus"), SSM("IntStatus"), C("ObjectType", 2), SIN("ObjectCat"), V("TblUser", W), V("TblName", W)};
const s_RDB_ImportColDef MssTblEDef[] = {SIN("RowCount"), IN("DelTrigId"), IN("InsTrigId"), IN("UpdTrigId"),
    TI("OrigFillFact"), SM("FileGrpId"), V("FileGrpName", W), C("FileGrpDft", 1), SM("TextGrpId"),
    V("TextGrpName", W), C("TextGrpDft", 1)};
const s_RDB_ImportColDef MssVueEDef[] = {IN("ViewLen")};
const s_RDB_ImportColDef MssVueBDef[] = {SM("SeqId"), V("ViewText", 255)};
const s_RDB_ImportColDef MssTblSin[] = {SM("CidUid"), V("CidName", W), V("ObjName", W)};
const s_RDB_ImportColDef MssTblEin[] = {IN("ObjNum")};
const s_RDB_ImportColDef MssSegBDef[] = {IN("SegStatus"), SM("SegId")};
const s_RDB_ImportColDef MssSegSin[] = {V("SegName", W)};
const s_RDB_ImportColDef MssSigBDef[] = {V("ProcDate", W), V("CurrDB", W), C("Case", 1)};
const s_RDB_ImportColDef MssColBDef[] = {SM("colno"), TI("Status"), SM("ColStat"), SM("UserType"),
    RAW("DataType", 20, 5, 1), SM("ColLen"), SM("NumPrec"), IN("NumScale"), IN("DefValProc"), V("ColName", W),
    VB("AutoVal", 80), V("ColCollation", W), V("DbCollation", W)};
const s_RDB_ImportColDef MssColEDef[] = {SM("colno"), C("ruleval", 1), C("Sdftval", 1), C("chkset", 1),
    IN("dftid"), IN("chkid"), IN("lendft"), IN("seqid"), V("DftText", 255)};
const s_RDB_ImportColDef MssColSin[] = {IN("ObjNum"), V("DbName", W)};
const s_RDB_ImportColDef MssUdtBDef[] = {V("Name", W), TI("Type"), SM("Len"), SM("Prec"), TI("Scale"),
    BI("Allownulls"), IN("dftid"), IN("chkid"), RAW("cidid", 22, 4, 2), V("CidName", W), IN("udtid")};
const s_RDB_ImportColDef MssUdtBGet[] = {V("Name", W), TI("Type"), SM("Len"), SM("Prec"), TI("Scale"),
    BI("Allownulls"), IN("dftid"), IN("chkid"), RAW("cidid", 22, 4, 2), V("CidName", W)};
const s_RDB_ImportColDef MssUdtSin[] = {SM("UdtId")};
const s_RDB_ImportColDef MssUdtFnd[] = {V("CidName", W), V("UdtName", W)};
const s_RDB_ImportColDef MssChkBDef[] = {IN("Chkid"), SM("ColId"), C("Replval", 1), C("Enabled", 1), V("Name", W)};
const s_RDB_ImportColDef MssTxtBDef[] = {SM("seqid"), V("pkgtext", 255)};   // check, rule, default texts
const s_RDB_ImportColDef MssFndBDef[] = {IN("Objid"), SM("CidUid"), V("ObjName", W), V("CidName", W)};
const s_RDB_ImportColDef MssGetBDef[] = {SM("CidUid"), V("ObjName", W), V("CidName", W)};
const s_RDB_ImportColDef MssFndSin[] = {V("CidName", W), V("ObjName", W)};
const s_RDB_ImportColDef MssIdxBDef[] = {V("idxname", W), V("grpname", W), SM("grpid"), C("dupval", 1),
    C("ignkey", 1), C("ignrow", 1), C("pkdidx", 1), C("unqidx", 1), C("clsidx", 1), C("padidx", 1),
    C("grpdft", 1), TI("fillfact"), SM("rowpage"), SM("keycnt"), KEYS_S(W)};
const s_RDB_ImportColDef MssIdxBDef70[] = {V("idxname", W), V("grpname", W), SM("grpid"), C("dupval", 1),
    C("ignkey", 1), C("ignrow", 1), C("pkdidx", 1), C("unqidx", 1), C("clsidx", 1), C("padidx", 1),
    C("grpdft", 1), TI("fillfact"), SM("rowpage"), SM("keycnt"), KEYS(W)};
const s_RDB_ImportColDef MssIltBDef[] = {V("cidname", W), V("tblname", W), V("idxname", W), C("unqidx", 1),
    SM("keycnt"), KEYS_S(W)};
const s_RDB_ImportColDef MssIltBDef70[] = {V("cidname", W), V("tblname", W), V("idxname", W), C("unqidx", 1),
    SM("keycnt"), KEYS(W)};
const s_RDB_ImportColDef MssIltSin[] = {SM("ExclType"), SM("InclType")};
const s_RDB_ImportColDef MssPkdBDef[] = {V("colname", W), SM("keyseq"), RAW("pkidxid", 21, 4, 2), V("pkidxname", W)};
const s_RDB_ImportColDef MssRelBDef[] = {V("DepCidName", W), V("DepTblName", W), V("RelName", W),
    V("ParCidName", W), V("ParTblName", W), SM("DepUid"), SM("ParUid"), IN("ConId"), C("Replval", 1),
    C("Enabled", 1), C("Delcas", 1), C("Updcas", 1)};
const s_RDB_ImportColDef MssRelSin[] = {SSM("CidUid"), V("CidName", W)};
const s_RDB_ImportColDef MssConBDef[] = {SM("KeyCnt"), FK(SM), PK(SM)};
const s_RDB_ImportColDef MssPltBDef[] = {V("CidName", W), V("TblName", W)};
const s_RDB_ImportColDef MssPltSin[] = {V("CidPattern", W), V("TblPattern", W)};
const s_RDB_ImportColDef MssTltBDef[] = {V("CidName", W), V("TblName", W), C("TblType", 1), SIN("RowCnt")};
const s_RDB_ImportColDef MssTltSin[] = {SM("ObjType1"), SM("ObjType2"), SM("ObjType3"), V("CidPattern", W),
    V("TblPattern", W)};
const s_RDB_ImportColDef MssRltBDef[] = {V("DepCidName", W), V("DepTblName", W), V("RelName", W),
    V("ParCidName", W), V("ParTblName", W)};
const s_RDB_ImportColDef MssRltSin[] = {V("CidPattern", W), V("TblPattern", W), V("RelPattern", W)};
const s_RDB_ImportColDef MssCltBDef[] = {V("CidName", W), SM("CidNum")};
const s_RDB_ImportColDef MssCltSin[] = {V("CidPattern", W)};
const s_RDB_ImportColDef MssSltBDef[] = {V("SegName", W)};
const s_RDB_ImportColDef MssCNS_Sin[] = {V("CreatorName", W), V("ObjectName", W), V("QualifierName", W),
    V("QualifierCreator", W), IN("ObjType")};
const s_RDB_ImportColDef MssCNS_Def[] = {V("FoundObjType", W), V("ConflictName", W), V("ConflictCreator", W)};
const s_RDB_ImportColDef MssDepSin[] = {SM("CidUid"), V("CidName", W)};
const s_RDB_ImportColDef MssDepBDef[] = {SM("ReqUid"), V("ReqCName", W), V("ReqOName", W), SM("ReqType"),
    SM("RefUid"), V("RefCName", W), V("RefOName", W), SM("RefType"), C("DepType", 1)};
const s_RDB_ImportColDef MssTriDef[] = {IN("Id"), SM("Uid"), IN("Status"), IN("Disabled"), IN("InsteadOf"),
    IN("TextLen"), V("Owner", W), V("Name", W)};
const s_RDB_ImportColDef MssTriDef70[] = {IN("Id"), SM("Uid"), IN("Status"), IN("Disabled"), IN("TextLen"),
    V("Owner", W), V("Name", W)};
const s_RDB_ImportColDef MssTriBTxt[] = {SM("SeqId"), V("pkgtext", 255)};   // trigger and routine texts
const s_RDB_ImportColDef MssPrcSin[] = {V("Owner", W), V("Name", W)};
const s_RDB_ImportColDef MssPrcDef[] = {IN("ObjNum"), SM("Uid"), IN("TextLen"), V("CidName", W), V("ObjName", W)};
const s_RDB_ImportColDef MssFltSin[] = {SM("ObjType1"), SM("ObjType2"), V("Owner", W), V("Name", W)};
const s_RDB_ImportColDef MssFltDef[] = {SM("Type"), V("ObjName", W), V("CidName", W)};
const s_RDB_ImportColDef MssFltDef70[] = {V("ObjName", W), V("CidName", W)};
const s_RDB_ImportColDef MssSelSin[] = {V("Owner", W), V("Name", W), TI("SelMode")};   // UDT, rule, default lists
const s_RDB_ImportColDef MssSelDef[] = {V("Owner", W), V("Name", W)};

// ---- 6.5 ------------------------------------------------------------------------
const s_RDB_ImportColDef M65TblBDef[] = {SM("CreatorNumId"), IN("ObjectNumId"), SM("ObjectStatus"),
    C("ObjectType", 2), V("TblUser", W6), V("TblName", W6)};
const s_RDB_ImportColDef M65TblEDef[] = {SM("ObjectStatus"), SM("ColCount"), SIN("RowCount"), IN("DelTrigId"),
    IN("InsTrigId"), IN("UpdTrigId"), IN("Category"), IN("SegStatus"), SM("SegId"), V("SegName", W6)};
const s_RDB_ImportColDef M65VueBDef[] = {V("ViewText", 255)};
const s_RDB_ImportColDef M65TblSin[] = {SM("CidUid"), V("CidName", W6), V("ObjName", W6)};
const s_RDB_ImportColDef M65SegSin[] = {V("SegName", W6)};
const s_RDB_ImportColDef M65SigBDef[] = {V("ProcDate", W6), V("CurrDB", W6), C("Case", 1)};
const s_RDB_ImportColDef M65ColBDef[] = {TI("ColNum"), TI("ColStat"), SM("UserType"), RAW("DataType", 20, 5, 1),
    TI("ColLen"), TI("NumPrec"), TI("NumScale"), IN("DefValProc"), V("ColName", W6)};
const s_RDB_ImportColDef M65ColEDef[] = {TI("colno"), C("ruleval", 1), C("Sdftval", 1), C("chkset", 1),
    IN("dftid"), IN("chkid"), IN("lendft"), IN("seqid"), V("DftText", 255)};
const s_RDB_ImportColDef M65UdtBDef[] = {V("Name", W6), TI("Type"), TI("Len"), TI("Prec"), TI("Scale"),
    BI("Allownulls"), IN("dftid"), IN("chkid"), RAW("cidid", 22, 4, 2), V("CidName", W6), IN("udtid")};
const s_RDB_ImportColDef M65UdtBGet[] = {V("Name", W6), TI("Type"), TI("Len"), TI("Prec"), TI("Scale"),
    BI("Allownulls"), IN("dftid"), IN("chkid"), RAW("Cidid", 22, 4, 2), V("CidName", W6)};
const s_RDB_ImportColDef M65UdtFnd[] = {V("CidName", W6), V("UdtName", W6)};
const s_RDB_ImportColDef M65ChkBDef[] = {IN("Chkid"), TI("ColId"), V("Name", W6)};
const s_RDB_ImportColDef M65TxtBDef[] = {V("pkgtext", 255)};
const s_RDB_ImportColDef M65FndBDef[] = {IN("Objid"), SM("CidUid"), V("ObjName", W6), V("CidName", W6)};
const s_RDB_ImportColDef M65GetBDef[] = {SM("CidUid"), V("ObjName", W6), V("CidName", W6)};
const s_RDB_ImportColDef M65FndSin[] = {V("CidName", W6), V("ObjName", W6)};
const s_RDB_ImportColDef M65IdxBDef[] = {V("idxname", W6), V("segname", W6), C("dupval", 1), C("ignkey", 1),
    C("ignrow", 1), C("pkdidx", 1), C("unqidx", 1), C("clsidx", 1), SM("rowpage"), SM("keycnt"), KEYS(W6)};
const s_RDB_ImportColDef M65IltBDef[] = {V("cidname", W6), V("tblname", W6), V("idxname", W6), C("unqidx", 1),
    SM("keycnt"), KEYS(W6)};
const s_RDB_ImportColDef M65PkdBDef[] = {V("colname", W6), SM("keyseq"), RAW("pkidxid", 21, 4, 2),
    V("pkidxname", W6)};
const s_RDB_ImportColDef M65RelBDef[] = {V("DepCidName", W6), V("DepTblName", W6), V("RelName", W6),
    V("ParCidName", W6), V("ParTblName", W6), SM("DepUid"), SM("ParUid"), IN("ConId")};
const s_RDB_ImportColDef M65RelSin[] = {SSM("CidUid"), V("CidName", W6)};
const s_RDB_ImportColDef M65ConBDef[] = {SM("KeyCnt"), FK(TI), PK(TI)};
const s_RDB_ImportColDef M65ConSin[] = {IN("ConId")};
const s_RDB_ImportColDef M65PltBDef[] = {V("CidName", W6), V("TblName", W6)};
const s_RDB_ImportColDef M65PltSin[] = {V("CidPattern", W6), V("TblPattern", W6)};
const s_RDB_ImportColDef M65TltBDef[] = {V("CidName", W6), V("TblName", W6), C("TblType", 1), SIN("RowCnt")};
const s_RDB_ImportColDef M65TltSin[] = {SM("ObjType1"), SM("ObjType2"), SM("ObjType3"), V("CidPattern", W6),
    V("TblPattern", W6)};
const s_RDB_ImportColDef M65RltBDef[] = {V("DepCidName", W6), V("DepTblName", W6), V("RelName", W6),
    V("ParCidName", W6), V("ParTblName", W6)};
const s_RDB_ImportColDef M65RltSin[] = {V("CidPattern", W6), V("TblPattern", W6), V("RelPattern", W6)};
const s_RDB_ImportColDef M65CltBDef[] = {V("CidName", W6), SM("CidNum")};
const s_RDB_ImportColDef M65CltSin[] = {V("CidPattern", W6)};
const s_RDB_ImportColDef M65SltBDef[] = {V("SegName", W6)};
const s_RDB_ImportColDef M65CNSSin[] = {V("CreatorName", W6), V("ObjectName", W6), V("QualifierName", W6),
    V("QualifierCreator", W6), IN("ObjType")};
const s_RDB_ImportColDef M65CNSDef[] = {V("FoundObjType", W6), V("ConflictName", W6), V("ConflictCreator", W6)};
const s_RDB_ImportColDef M65DepSin[] = {SM("CidUid"), V("CidName", W6)};
const s_RDB_ImportColDef M65DepBDef[] = {SM("ReqUid"), V("ReqCName", W6), V("ReqOName", W6), SM("ReqType"),
    SM("RefUid"), V("RefCName", W6), V("RefOName", W6), SM("RefType"), C("DepType", 1)};
const s_RDB_ImportColDef M65TriDef[] = {IN("Id"), SM("Uid"), IN("TextLen"), IN("InsId"), IN("UpdId"), IN("DelId"),
    V("Owner", W6), V("Name", W6)};
const s_RDB_ImportColDef M65PrcSin[] = {V("Owner", W6), V("Name", W6)};
const s_RDB_ImportColDef M65PrcDef[] = {IN("ObjNum"), SM("Uid"), IN("TextLen"), V("CidName", W6), V("ObjName", W6)};
const s_RDB_ImportColDef M65FltDef[] = {V("ObjName", W6), V("CidName", W6)};
const s_RDB_ImportColDef M65SelSin[] = {V("Owner", W6), V("Name", W6), TI("SelMode")};
const s_RDB_ImportColDef M65SelDef[] = {V("Owner", W6), V("Name", W6)};

#define E(list, rows) {list, rows, static_cast<int16_t>(sizeof rows / sizeof rows[0])}

// The blocks, each in the order of its members.
const MssBlockEntry kBlock80[] = {
    E(MSS_TBLREC, MssTblBDef), E(MSS_TBLEXP, MssTblEDef), E(MSS_VUEEXP, MssVueEDef), E(MSS_VUETXT, MssVueBDef),
    E(MSS_TBLSQC, MssTblSin), E(MSS_TBLEQC, MssTblEin), E(MSS_SEGREC, MssSegBDef), E(MSS_SEGSQC, MssSegSin),
    E(MSS_COLREC, MssColBDef), E(MSS_COLEXP, MssColEDef), E(MSS_UDTREC, MssUdtBDef), E(MSS_UDTGET, MssUdtBGet),
    E(MSS_UDTSQC, MssUdtSin), E(MSS_UDTFND, MssUdtFnd), E(MSS_CHKREC, MssChkBDef), E(MSS_CHKTXT, MssTxtBDef),
    E(MSS_DFTFND, MssFndBDef), E(MSS_DFTREC, MssGetBDef), E(MSS_DFTTXT, MssTxtBDef), E(MSS_DFTSQC, MssFndSin),
    E(MSS_RULFND, MssFndBDef), E(MSS_RULREC, MssGetBDef), E(MSS_RULTXT, MssTxtBDef), E(MSS_RULSQC, MssFndSin),
    E(MSS_IDXREC, MssIdxBDef), E(MSS_PKDREC, MssPkdBDef), E(MSS_RELREC, MssRelBDef), E(MSS_RELSQC, MssRelSin),
    E(MSS_CONREC, MssConBDef), E(MSS_PLTREC, MssPltBDef), E(MSS_PLTSQC, MssPltSin), E(MSS_TLTREC, MssTltBDef),
    E(MSS_TLTSQC, MssTltSin), E(MSS_RLTREC, MssRltBDef), E(MSS_RLTSQC, MssRltSin), E(MSS_CLTREC, MssCltBDef),
    E(MSS_CLTSQC, MssCltSin), E(MSS_SLTREC, MssSltBDef), E(MSS_ILTREC, MssIltBDef), E(MSS_ILTSQC, MssIltSin),
    E(MSS_SIGREC, MssSigBDef), E(MSS_CNSSQC, MssCNS_Sin), E(MSS_CNSREC, MssCNS_Def), E(MSS_DEPSQC, MssDepSin),
    E(MSS_DEPREC, MssDepBDef), E(MSS_TRIREC, MssTriDef), E(MSS_TRITXT, MssTriBTxt), E(MSS_PRCSQC, MssPrcSin),
    E(MSS_PRCREC, MssPrcDef), E(MSS_PRCTXT, MssTriBTxt), E(MSS_FLTSQC, MssFltSin), E(MSS_FLTREC, MssFltDef),
    E(MSS_COLSQC, MssColSin), E(MSS_ULTSQC, MssSelSin), E(MSS_ULTREC, MssSelDef), E(MSS_LLTSQC, MssSelSin),
    E(MSS_LLTREC, MssSelDef), E(MSS_ELTSQC, MssSelSin), E(MSS_ELTREC, MssSelDef),
};
const s_RDB_ImportColDef MssColBDef70[] = {SM("colno"), TI("Status"), SM("ColStat"), SM("UserType"),
    RAW("DataType", 20, 5, 1), SM("ColLen"), SM("NumPrec"), IN("NumScale"), IN("DefValProc"), V("ColName", W),
    VB("AutoVal", 80)};
const s_RDB_ImportColDef MssRelBDef70[] = {V("DepCidName", W), V("DepTblName", W), V("RelName", W),
    V("ParCidName", W), V("ParTblName", W), SM("DepUid"), SM("ParUid"), IN("ConId"), C("Replval", 1),
    C("Enabled", 1)};
const MssBlockEntry kBlock70[] = {
    E(MSS_TBLREC, MssTblBDef), E(MSS_TBLEXP, MssTblEDef), E(MSS_VUEEXP, MssVueEDef), E(MSS_VUETXT, MssVueBDef),
    E(MSS_TBLSQC, MssTblSin), E(MSS_TBLEQC, MssTblEin), E(MSS_SEGREC, MssSegBDef), E(MSS_SEGSQC, MssSegSin),
    E(MSS_COLREC, MssColBDef70), E(MSS_COLEXP, MssColEDef), E(MSS_UDTREC, MssUdtBDef), E(MSS_UDTGET, MssUdtBGet),
    E(MSS_UDTSQC, MssUdtSin), E(MSS_UDTFND, MssUdtFnd), E(MSS_CHKREC, MssChkBDef), E(MSS_CHKTXT, MssTxtBDef),
    E(MSS_DFTFND, MssFndBDef), E(MSS_DFTREC, MssGetBDef), E(MSS_DFTTXT, MssTxtBDef), E(MSS_DFTSQC, MssFndSin),
    E(MSS_RULFND, MssFndBDef), E(MSS_RULREC, MssGetBDef), E(MSS_RULTXT, MssTxtBDef), E(MSS_RULSQC, MssFndSin),
    E(MSS_IDXREC, MssIdxBDef70), E(MSS_PKDREC, MssPkdBDef), E(MSS_RELREC, MssRelBDef70), E(MSS_RELSQC, MssRelSin),
    E(MSS_CONREC, MssConBDef), E(MSS_PLTREC, MssPltBDef), E(MSS_PLTSQC, MssPltSin), E(MSS_TLTREC, MssTltBDef),
    E(MSS_TLTSQC, MssTltSin), E(MSS_RLTREC, MssRltBDef), E(MSS_RLTSQC, MssRltSin), E(MSS_CLTREC, MssCltBDef),
    E(MSS_CLTSQC, MssCltSin), E(MSS_SLTREC, MssSltBDef), E(MSS_ILTREC, MssIltBDef70), E(MSS_ILTSQC, MssIltSin),
    E(MSS_SIGREC, MssSigBDef), E(MSS_CNSSQC, MssCNS_Sin), E(MSS_CNSREC, MssCNS_Def), E(MSS_DEPSQC, MssDepSin),
    E(MSS_DEPREC, MssDepBDef), E(MSS_TRIREC, MssTriDef70), E(MSS_TRITXT, MssTriBTxt), E(MSS_PRCSQC, MssPrcSin),
    E(MSS_PRCREC, MssPrcDef), E(MSS_PRCTXT, MssTriBTxt), E(MSS_FLTREC, MssFltDef70), E(MSS_ULTSQC, MssSelSin),
    E(MSS_ULTREC, MssSelDef), E(MSS_LLTSQC, MssSelSin), E(MSS_LLTREC, MssSelDef), E(MSS_ELTSQC, MssSelSin),
    E(MSS_ELTREC, MssSelDef),
};
const MssBlockEntry kBlock65[] = {
    E(MSS_TBLREC, M65TblBDef), E(MSS_TBLEXP, M65TblEDef), E(MSS_VUEEXP, MssVueEDef), E(MSS_VUETXT, M65VueBDef),
    E(MSS_TBLSQC, M65TblSin), E(MSS_TBLEQC, MssTblEin), E(MSS_SEGREC, MssSegBDef), E(MSS_SEGSQC, M65SegSin),
    E(MSS_COLREC, M65ColBDef), E(MSS_COLEXP, M65ColEDef), E(MSS_UDTREC, M65UdtBDef), E(MSS_UDTGET, M65UdtBGet),
    E(MSS_UDTSQC, MssUdtSin), E(MSS_UDTFND, M65UdtFnd), E(MSS_CHKREC, M65ChkBDef), E(MSS_CHKTXT, M65TxtBDef),
    E(MSS_DFTFND, M65FndBDef), E(MSS_DFTREC, M65GetBDef), E(MSS_DFTTXT, M65TxtBDef), E(MSS_DFTSQC, M65FndSin),
    E(MSS_RULFND, M65FndBDef), E(MSS_RULREC, M65GetBDef), E(MSS_RULTXT, M65TxtBDef), E(MSS_RULSQC, M65FndSin),
    E(MSS_IDXREC, M65IdxBDef), E(MSS_PKDREC, M65PkdBDef), E(MSS_RELREC, M65RelBDef), E(MSS_RELSQC, M65RelSin),
    E(MSS_CONREC, M65ConBDef), E(MSS_CONSQC, M65ConSin), E(MSS_PLTREC, M65PltBDef), E(MSS_PLTSQC, M65PltSin),
    E(MSS_TLTREC, M65TltBDef), E(MSS_TLTSQC, M65TltSin), E(MSS_RLTREC, M65RltBDef), E(MSS_RLTSQC, M65RltSin),
    E(MSS_CLTREC, M65CltBDef), E(MSS_CLTSQC, M65CltSin), E(MSS_SLTREC, M65SltBDef), E(MSS_ILTREC, M65IltBDef),
    E(MSS_ILTSQC, MssIltSin), E(MSS_SIGREC, M65SigBDef), E(MSS_CNSSQC, M65CNSSin), E(MSS_CNSREC, M65CNSDef),
    E(MSS_DEPSQC, M65DepSin), E(MSS_DEPREC, M65DepBDef), E(MSS_TRIREC, M65TriDef), E(MSS_TRITXT, M65TxtBDef),
    E(MSS_PRCSQC, M65PrcSin), E(MSS_PRCREC, M65PrcDef), E(MSS_PRCTXT, M65TxtBDef), E(MSS_FLTREC, M65FltDef),
    E(MSS_ULTSQC, M65SelSin), E(MSS_ULTREC, M65SelDef), E(MSS_LLTSQC, M65SelSin), E(MSS_LLTREC, M65SelDef),
    E(MSS_ELTSQC, M65SelSin), E(MSS_ELTREC, M65SelDef),
};
#undef E

const char* const kNoExcept[][2] = {{nullptr, nullptr}};
// 7.0 finds user types with the procedure of its first procedure set.
const char* const kExcept70[][2] = {{"CSSFINDDATATYPE", "KQTM70V0100_"}, {nullptr, nullptr}};

const MssTraits kMss80 = {26, "CSSMSSV08000", "csscm80", "KQTM80V0100_", kNoExcept, 128, kBlock80,
                          static_cast<int16_t>(std::size(kBlock80)), false, "Entered Cid=%s", "Exit Success",
                          "Entered Cid=%s Tbl=%s", "Exit Success", "LstEle %s.%s", {1, 1, 1},
                          "Exit Success", "Entered Name=%s.%s.%s", "Exit Success", "Name=%s.%s.%s"};
const MssTraits kMss70 = {25, "CSSMSSV07000", "csscm70", "KQTM70V0105_", kExcept70, 128, kBlock70,
                          static_cast<int16_t>(std::size(kBlock70)), false, "Entered Cid=%s", "Exit Success",
                          "Entered Cid=%s Tbl=%s", "Exit Success", "LstEle %s.%s", {1, 1, 1},
                          "Exit Success", "Entered Name=%s.%s.%s", "Exit Success", "Name=%s.%s.%s"};
const MssTraits kMss65 = {24, "CSSMSSV06500", "csscm65", "KQTM65V0103_", kNoExcept, 30, kBlock65,
                          static_cast<int16_t>(std::size(kBlock65)), true, "Get CidList Entered Cid=%s",
                          "Get CidList Exit", "%s.%s", "Get TblList Exit", "GetLstEle %s.%s", {1, 2, 3},
                          "Success", "%s.%s.%s", "Get ExtTable Exit", "%s.%s.%s"};

static_assert(std::size(kBlock80) == 59 && std::size(kBlock70) == 57 && std::size(kBlock65) == 58);

}  // namespace

const MssTraits* MssTraitsOf(uint8_t ver)
{
    switch (ver) {
    case 26: return &kMss80;
    case 25: return &kMss70;
    case 24: return &kMss65;
    default: return nullptr;
    }
}

uint32_t MssBlockSize(const MssTraits& r)
{
    return MssBlockBytes(sizeof(CSS_MSS_ColVec), r.Block, r.BlockCount);
}

uint32_t MssBlockSize32(const MssTraits& r)
{
    return MssBlockBytes32(r.Block, r.BlockCount);
}
