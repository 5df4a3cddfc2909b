// csscr92d - binding of the Oracle catalog driver and the release traits
// table: QHdynamn fills the 80 members of the driver vector that catalog
// services placed in its anchor for the release, and builds the
// column-vector block (one column list per input or output record of every
// catalog procedure); unbinding clears them and gives the block back.
#include "csscr92.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

// ---- the row tables of 9.2.0, in block order ------------------------------------------
// I integer (22/2), J integer (22/3), S small integer (21/2), Cn characters
// (1/96), Vn 16-bit length and characters (3/1).

const OraListDef kLists92[OraNumLists] = {
    {"OraTblBDef", "ObjectType:C1 ObjectStatus:C1 RemoteType:C1 SynonymType:C1 CreatorNumId:I ObjectNumId:I "
                   "TblProp:I RemoteCreator:V30 RemoteObject:V30 RemoteLink:V128"},
    {"OraTblEDef", "RowCount:I ColCount:I InsTrigCnt:I UpdTrigCnt:I DelTrigCnt:I"},
    {"OraTblDDef", "PctgFree:I PctUsed:I InitTran:I MaxTran:I InitExt:I NextExt:I MinExt:I MaxExt:I PctIncr:I "
                   "Lists:I Groups:I TsBlkSize:I Parallel:I Instances:I CacheStat:I ClsObjId:I SpcObjId:I "
                   "TblFlag:I ObjFlag:I ChkCount:I Spare1:I TableSpaceName:V30 ClsIotName:V30"},
    {"OraTblDpbe", "PartCnt:I PartKeyCnt:I PartType:I PctgFree:I PctgUsed:I InitTran:I MaxTran:I InitExt:I "
                   "NextExt:I MinExt:I MaxExt:I PctIncr:I Lists:I Groups:I TsBlkSize:I LogFlag:C1 BPool:C1 "
                   "TSName:V30 Spare2:V11"},
    {"OraTblDpck", "KeyNum:I KeyPos:I"},
    {"OraTblDpse", "PartObjNum:I PartNum:I PctgFree:I PctgUsed:I InitTran:I MaxTran:I InitExt:I NextExt:I "
                   "MinExt:I MaxExt:I PctIncr:I Lists:I Groups:I TsBlkSize:I HiBndLen:I LogFlag:C1 BPool:C1 "
                   "Comp:C1 PartName:V30 TSName:V30 HiBndVal:V1024"},
    {"OraTblDcpse", "PartObjNum:I PartNum:I PctgFree:I PctgUsed:I InitTran:I MaxTran:I InitExt:I NextExt:I "
                    "MinExt:I MaxExt:I PctIncr:I Lists:I Groups:I TsBlkSize:I HiBndLen:I LogFlag:C1 BPool:C1 "
                    "Comp:C1 PartName:V30 TSName:V30 HiBndVal:V1024 SubPartCnt:I"},
    {"OraTblSPse", "SubPartObjNum:I SubPartNum:I PctgFree:I PctgUsed:I InitTran:I MaxTran:I InitExt:I "
                   "NextExt:I MinExt:I MaxExt:I PctIncr:I Lists:I Groups:I TsBlkSize:I LogFlag:C1 BPool:C1 "
                   "PartName:V30 TSName:V30 HiBndLen:I HiBndVal:V1024"},
    {"OraTblDiot", "PctgFree:I PctgThres:I InitTran:I MaxTran:I InitExt:I NextExt:I MinExt:I MaxExt:I "
                   "PctIncr:I Lists:I Groups:I TsBlkSize:I InclCol:I LogFlag:C1 BPool:C1 TSName:V30 CompCols:I"},
    {"OraTblDioo", "PctgFree:I PctgUsed:I InitTran:I MaxTran:I InitExt:I NextExt:I MinExt:I MaxExt:I "
                   "PctIncr:I Lists:I Groups:I TsBlkSize:I LogFlag:C1 BPool:C1 TSName:V30"},
    {"OraTblDlob", "LobCol:I LobObj:I LobIdx:I LobChunk:I PctVers:I SInitExt:I SNextExt:I SMinExt:I SMaxExt:I "
                   "SPctIncr:I SLists:I SGroups:I STsBlkSize:I InitTran:I MaxTran:I IInitExt:I INextExt:I "
                   "IMinExt:I IMaxExt:I IPctIncr:I ILists:I IGroups:I ITsBlkSize:I RowStg:C1 LobFlags:I "
                   "SegBPool:C1 IdxLog:C1 IdxBPool:C1 SegSysName:C1 IdxSysName:C1 SegName:V30 SegTSName:V30 "
                   "IdxName:V30 IdxTSName:V30 Freepools:I"},
    {"OraParLob", "SegObj:I LobChunk:I PctVers:I SInitExt:I SNextExt:I SMinExt:I SMaxExt:I SPctIncr:I SLists:I "
                  "SGroups:I STsBlkSize:I ColNum:I RowStg:C1 LobFlags:I SegBPool:C1 SegSysName:C1 "
                  "SegTSName:V30 SegName:V30"},
    {"OraParDLob", "LobChunk:I PctVers:I SInitExt:I SNextExt:I SMinExt:I SMaxExt:I SPctIncr:I SLists:I SGroups:I "
                   "STsBlkSize:I RowStg:C1 LobFlags:I SegBPool:C1 ColName:V30 SegTSName:V30"},
    {"OraTblSlog", "ConName:V30 ConId:I ColId:I DeferInit:C1"},
    {"OraVueEDef", "ViewLen:I ChkName:V30"},
    {"OraVueBDef", "ViewText:V32767"},
    {"OraTblSin", "CreatorNumIn:I CreatorNameIn:V30 ObjectNameIn:V30"},
    {"OraTblEin", "ObjectNumIn:I"},
    {"OraSpcBDef", "SpcObjId:I"},
    {"OraSpcSin", "SpcNameIn:V30"},
    {"OraColBDef", "ColLen:I ColNum:I DefValLen:I NumPrec:S NumScale:S NullMode:C1 DataType:C9 ColName:V30"},
    {"OraColEDef", "ColNum:I DefValue1:V2000 DefValue2:V2000"},
    {"OraColCDef", "ColNum:I SegCol:I"},
    {"OraColNDef", "ColNum:I ConName:V30"},
    {"OraColEin", "ObjectNumIn:I ClusterNumIn:I"},
    {"OraChkBDef", "ConName:V30 ConId:I ColId:I Enabled:I TextLen:I Deferable:C1 DeferInit:C1 Validated:C1"},
    {"OraChkBTxt", "CheckText:V32767"},
    {"OraIdxBDef", "IdxCid:V30 IdxName:V30 KeyPos:I IdxObjId:I IdxProp:I ColProp:I ColDefLen:I ColName:V30 "
                   "ColDef:V2000"},
    {"OraIdxJCnt", "IdxObjId:I RecCnt:I Type:C1"},
    {"OraIdxJDef", "IdxCid:V30 IdxName:V30 JtblCid:V30 JtblName:V30 IdxObjId:I KeyPos:I ColProp:I ColName:V30"},
    {"OraIdxJPrd", "Tbl1Cid:V30 Tbl1Name:V30 Tbl1Col:V30 Tbl2Cid:V30 Tbl2Name:V30 Tbl2Col:V30 JoinOper:I "
                   "Tbl1Inst:I Tbl2Inst:I"},
    {"OraIdxDDef", "PctgFree:I InitTran:I MaxTran:I InitExt:I NextExt:I MinExt:I MaxExt:I PctIncr:I Lists:I "
                   "Groups:I TsBlkSize:I ParaDegree:I ParaInst:I CompCols:I LogFlag:C1 PartFlag:C1 Type:C1 "
                   "BPool:C1 RevFlag:C1 TSName:V30"},
    {"OraIdxDpbe", "PartCnt:I PartKeyCnt:I PctgFree:I InitTran:I MaxTran:I InitExt:I NextExt:I MinExt:I "
                   "MaxExt:I PctIncr:I Lists:I TsBlkSize:I PartType:I SubPartType:I SubPartKeyCols:I "
                   "DefSubPartCnt:I PartLoc:C1 PartAlign:C1 LogFlag:C1 BPool:C1 TSName:V30"},
    {"OraIdxDpck", "KeyNum:I KeyPos:I"},
    {"OraIdxDpse", "PartObjNum:I PartNum:I PctgFree:I InitTran:I MaxTran:I InitExt:I NextExt:I MinExt:I "
                   "MaxExt:I PctIncr:I Lists:I TsBlkSize:I HiBndLen:I LogFlag:C1 BPool:C1 PartComp:C1 "
                   "PartName:V30 TSName:V30 HiBndVal:V1024"},
    {"OraIdxCpse", "PartObjNum:I PartNum:I PctgFree:I InitTran:I MaxTran:I InitExt:I NextExt:I MinExt:I "
                   "MaxExt:I PctIncr:I Lists:I TsBlkSize:I HiBndLen:I LogFlag:C1 BPool:C1 PartComp:C1 "
                   "PartName:V30 TSName:V30 HiBndVal:V1024 SubPartCnt:I"},
    {"OraIdxSPse", "SubPartObjNum:I SubPartNum:I PctgFree:I InitTran:I MaxTran:I InitExt:I NextExt:I MinExt:I "
                   "MaxExt:I PctIncr:I Lists:I Groups:I TsBlkSize:I LogFlag:C1 BPool:C1 PartName:V30 TSName:V30"},
    {"OraPkdBDef", "PkDName:V30 PkDObjId:I PkdIdxObjId:I ColName:V30 KeyPos:I Deferable:C1 DeferInit:C1 "
                   "Validated:C1"},
    {"OraRelBDef", "DepCidName:V30 DepTblName:V30 RelName:V30 ParCidName:V30 ParTblName:V30 DepCidId:I "
                   "ParCidId:I DepConId:I ParConId:I EnableId:I Deferable:C1 DeferInit:C1 Validated:C1 "
                   "DeleteRule:I"},
    {"OraRelSin", "CreatorNumIn:I CreatorNameIn:V30"},
    {"OraConBDef", "ConId:I ColId:I ColPos:I"},
    {"OraConSin", "ParConId:I DepConId:I"},
    {"OraPltBDef", "CreatorName:V30 TableName:V30"},
    {"OraPltSin", "CidPatternIn:V30 TblPatternIn:V30"},
    {"OraTltBDef", "CreatorName:V30 TableName:V30 TableType:C1 RowCount:I"},
    {"OraTltSin", "ObjType1:I ObjType2:I ObjType3:I CidPatternIn:V30 TblPatternIn:V30"},
    {"OraSeqSin", "CidName:V30 SeqName:V30"},
    {"OraSeqBDef", "ObjNum:I CidNum:I Cache:J Incr:V30 MinValue:V30 MaxValue:V30 Cycle:C1 Ordering:C1 NoMin:C1 "
                   "NoMax:C1 Owner:V30 Name:V30"},
    {"OraQltBDef", "Increment:V30 MinValue:V30 MaxValue:V30 Cycle:C1 Ordering:C1 Cache:I CreatorName:V30 "
                   "SequenceName:V30"},
    {"OraQltSin", "CidPatternIn:V30 SeqPatternIn:V30"},
    {"OraRltBDef", "DepCidName:V30 DepTblName:V30 RelName:V30 ParCidName:V30 ParTblName:V30"},
    {"OraRltSin", "CidPatternIn:V30 TblPatternIn:V30 RelPatternIn:V30"},
    {"OraCltBDef", "CreatorName:V30 CreatorNum:I"},
    {"OraCltSin", "CidPatternIn:V30"},
    {"OraSltBDef", "SpcName:V30"},
    {"OraIltBDef", "IdxCid:V30 IdxTable:V30 IdxDef:V30 IdxName:V30 IdxProp:I ColProp:I ColName:V30 ColCnt:I "
                   "KeyPos:I PKFlag:I"},
    {"OraSigBDef", "SignToken:V64"},
    {"OraUnqBDef", "ConName:V30 ConId:I Enabled:I ColName:V30 KeyPos:I Deferable:C1 DeferInit:C1 Validated:C1"},
    {"OraCNS_Sin", "CreatorName:V30 ObjectName:V30 QualifierName:V30 QualifierCreator:V30 ObjType:I"},
    {"OraCNS_Def", "FoundObjType:I ConflictCreator:V30 ConflictName:V30"},
    {"OraDepSin", "CreatorNum:I CreatorName:V30"},
    {"OraDepDef", "ReqCNum:I RefCNum:I ReqOType:I RefOType:I DepMode:I ReqCName:V30 ReqOName:V30 RefCName:V30 "
                  "RefOName:V30"},
    {"OraTriDef", "ObjectNum:J CidNum:J Enabled:C1 Ins:C1 Upd:C1 Del:C1 TrgTime:C1 TrgMode:C1 OwnerName:V30 "
                  "TrgName:V30"},
    {"OraTriTxt", "TrgText:V32767"},
    {"OraPrcSin", "CidName:V30 PrcName:V30"},
    {"OraPrcDef", "ObjectNum:J CidNum:J PrcSize:J Owner:V30 ProcName:V30"},
    {"OraFunSin", "CidName:V30 FunName:V30"},
    {"OraFunDef", "ObjectNum:J CidNum:J FunSize:J Owner:V30 FuncName:V30"},
    {"OraPkgSin", "CidName:V30 PkgName:V30"},
    {"OraPkgDef", "ObjectNum:J BodyNum:J CidNum:J PkgSize:J BdySize:J Owner:V30 PkgBName:V30"},
    {"OraPrcTxt", "PrcText1:V2000 PrcText2:V2000"},
    {"OraFltSin", "CidPattern:V30 PrcPattern:V30 TypVar1:J TypVar2:J TypVar3:J"},
    {"OraFltDef", "CreatorName:V30 ProcedureName:V30 SubType:C1"},
    {"OraSynSin", "CidName:V30 SynName:V30"},
    {"OraSynDef", "ObjectNum:I CidNum:I RefNum:I RefType:J OPublic:C1 Owner:V30 SynmName:V30 RefOwner:V30 "
                  "RefName:V30 RefLink:V128"},
    {"OraYltSin", "CidPattern:V30 SynPattern:V30"},
    {"OraYltDef", "OPublic:C1 ORemote:C1 CidName:V30 SynName:V30 RefOwner:V30 RefName:V30"},
    {"OraGEM_Sin", "CreatorName:V30 ObjectName:V30 ObjType:I"},
    {"OraGEM_Def", "LineNo:I Position:I SeqNo:I ErrMsg:V2000"},
    {"OraStlRec", "TSName:V30 Name:V30 HiBndVal:V1024"},
};

// ---- the calls of 9.2.0 (the text after the procedure's name, blanks exact) ------------
const OraProc kProcs92[OraNumProcs] = {
    {"CSSTABLE", "CSSGETOBJECT",
     "(:RowsToGet,:CreatorNumIn,:CreatorNameIn,:ObjectNameIn,:ObjectType,:ObjectStatus,:RemoteType,:SynonymType,"
     ":CreatorNumId,:ObjectNumId,:TblProp,:RemoteCreator,:RemoteObject,:RemoteLink);  END; ",
     4, OraTblSQC, OraTblRec},
    {"CSSTABLE", "CSSGETTBLLIST0",
     "(:RowsToGet,:ObjType1,:ObjType2,:ObjType3,:CidPatternIn,:TblPatternIn,:CreatorName,:TableName,:TableType,"
     ":RowCount);  END; ",
     3, OraTltSQC, OraTltRec},
    {"CSSTABLE", "CSSEXPVIEW", "(:RowsToGet,:ObjectNumIn,:ViewLen,:ChkName);  END; ", 4, OraObjEQC, OraVueExp},
    {"CSSTABLE", "CSSGETVIEW", "(:RowsToGet,:ObjectNumIn,:ViewText);  END; ", 4, OraObjEQC, OraVueTxt},
    {"CSSTABLE", "CSSEXPOBJECT",
     "(:RowsToGet,:ObjectNumIn,:RowCount,:ColCount,:InsTrigCnt,:UpdTrigCnt,:DelTrigCnt);  END; ", 4, OraObjEQC,
     OraTblExp},
    {"CSSTABLE", "CSSDDLOBJECT",
     "(:RowsToGet,:ObjectNumIn,:PctgFree,:PctUsed,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,"
     ":Lists,:Groups,:TsBlkSize,:Parallel,:Instances,:CacheStat,:ClsObjId,:SpcObjId,:TblFlag,:ObjFlag,:ChkCount,"
     ":Spare1,:TableSpaceName, :ClsIotName); END; ",
     4, OraObjEQC, OraTblDdl},
    {"CSSCHECK", "CSSGETSUPPL", "(:RowsToGet,:ObjectNumIn,:ConName,:ConId,:ColId,:DeferInit); END; ", 3, OraObjEQC,
     OraTblSlog},
    {"CSSTABLE", "CSSDDLTBLPARTBASE",
     "(:RowsToGet,:ObjectNumIn,:PartCnt,:PartKeyCnt,:PartType,:PctgFree,:PctgUsed,:InitTran,:MaxTran,:InitExt,"
     ":NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:LogFlag,:BPool,:TSName,:Spare2);  END; ",
     4, OraObjEQC, OraTblPbe},
    {"CSSTABLE", "CSSDDLTBLPARTKEYS", "(:RowsToGet,:ObjectNumIn,:KeyNum,:KeyPos);  END; ", 3, OraObjEQC, OraTblPck},
    {"CSSTABLE", "CSSDDLTBLSUBPARTKEYS", "(:RowsToGet,:ObjectNumIn,:KeyNum,:KeyPos);  END; ", 3, OraObjEQC,
     OraTblPck},
    {"CSSTABLE", "CSSDDLTBLPARTSLOT",
     "(:RowsToGet,:ObjectNumIn,:PartObjNum,:PartNum,:PctgFree,:PctGUsed,:InitTran,:MaxTran,:InitExt,:NextExt,"
     ":MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:HiBndLen,:LogFlag,:BPool,:Comp,:PartName,:TSName,"
     ":HiBndVal);  END; ",
     3, OraObjEQC, OraTblPse},
    {"CSSTABLE", "CSSDDLTBLCOMPARTSLOT",
     "(:RowsToGet,:ObjectNumIn,:PartObjNum,:PartNum,:PctgFree,:PctGUsed,:InitTran,:MaxTran,:InitExt,:NextExt,"
     ":MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:HiBndLen,:LogFlag,:BPool,:Comp,:PartName,:TSName,"
     ":HiBndVal,:SubPartCnt);  END; ",
     3, OraObjEQC, OraTblCPse},
    {"CSSTABLE", "CSSDDLTBLSUBPARTSLOT",
     "(:RowsToGet,:ObjectNumIn,:SubPartObjNum,:SubPartNum,:PctgFree,:PctgUsed,:InitTran,:MaxTran,:InitExt,"
     ":NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:LogFlag,:BPool,:PartName,:TSName,:HiBndLen,"
     ":HiBndVal);  END; ",
     3, OraObjEQC, OraTblSPse},
    {"CSSTABLE", "CSSPARTLOB",
     "(:RowsToGet,:ObjectNumIn,:SegObj,:LobChunk,:PctVers,:SInitExt,:SNextExt,:SMinExt,:SMaxExt,:SPctIncr,:SLists,"
     ":SGroups,:STsBlkSize,:ColNum,:RowStg,:LobFlags,:SegBPool,:SegSysName,:SegTSName,:SegName);  END; ",
     3, OraObjEQC, OraParLob},
    {"CSSTABLE", "CSSCOMPARTLOB",
     "(:RowsToGet,:ObjectNumIn,:SegObj,:LobChunk,:PctVers,:SInitExt,:SNextExt,:SMinExt,:SMaxExt,:SPctIncr,:SLists,"
     ":SGroups,:STsBlkSize,:ColNum,:RowStg,:LobFlags,:SegBPool,:SegSysName,:SegTSName,:SegName);  END; ",
     3, OraObjEQC, OraParLob},
    {"CSSTABLE", "CSSSUBPARTLOB",
     "(:RowsToGet,:ObjectNumIn,:SegObj,:LobChunk,:PctVers,:SInitExt,:SNextExt,:SMinExt,:SMaxExt,:SPctIncr,:SLists,"
     ":SGroups,:STsBlkSize,:ColNum,:RowStg,:LobFlags,:SegBPool,:SegSysName,:SegTSName,:SegName);  END; ",
     3, OraObjEQC, OraParLob},
    {"CSSTABLE", "CSSPARTDLOB",
     "(:RowsToGet,:ObjectNumIn,:LobChunk,:PctVers,:SInitExt,:SNextExt,:SMinExt,:SMaxExt,:SPctIncr,:SLists,:SGroups,"
     ":STsBlkSize,:RowStg,:LobFlags,:SegBPool,:ColName,:SegTSName);  END; ",
     3, OraObjEQC, OraParDLob},
    {"CSSTABLE", "CSSTBLIOTBASE",
     "(:RowsToGet,:ObjectNumIn,:PctgFree,:PctGThres,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,"
     ":Lists,:Groups,:TsBlkSize,:InclCol,:LogFlag,:BPool,:TSName,:CompCols);  END; ",
     4, OraObjEQC, OraTblIot},
    {"CSSTABLE", "CSSTBLIOTOVER",
     "(:RowsToGet,:ObjectNumIn,:PctgFree,:PctGUsed,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,"
     ":Lists,:Groups,:TsBlkSize,:LogFlag,:BPool,:TSName);  END; ",
     4, OraObjEQC, OraTblIoo},
    {"CSSTABLE", "CSSTBLLOBBASE",
     "(:RowsToGet,:ObjectNumIn,:LobCol,:LobObj,:LobIdx,:LobChunk,:PctVers,:SInitExt,:SNextExt,:SMinExt,:SMaxExt,"
     ":SPctIncr,:SLists,:SGroups,:STsBlkSize,:InitTran,:MaxTran,:IInitExt,:INextExt,:IMinExt,:IMaxExt,:IPctIncr,"
     ":ILists,:IGroups,:ITsBlkSize,:RowStg,:LobFlags,:SegBPool,:IdxLog,:IdxBPool,:SegSysName,:IdxSysName,"
     ":SegName,:SegTSName,:IdxName,:IdxTSName,:Freepools);  END; ",
     3, OraObjEQC, OraTblLob},
    {"CSSTABLE", "CSSGETSUBTEMPLATELIST", "(:RowsToGet,:ObjectNumIn,:TSName,:Name,:HiBndVal);  END; ", 3, OraObjEQC,
     OraStlRec},
    {"CSSCOLUMN", "CSSGETCOLUMN",
     "(:RowsToGet,:ObjectNumIn,:ColLen,:ColNum,:DefValLen,:NumPrec,:NumScale,:NullMode,:DataType,:ColName);  END; ", 3,
     OraObjEQC, OraColRec},
    {"CSSCOLUMN", "CSSEXPCOLUMN", "(:RowsToGet,:ObjectNumIn,:ColNum,:DefValue1,:DefValue2);  END; ", 3, OraObjEQC,
     OraColExp},
    {"CSSCOLUMN", "CSSNNMCOLUMN", "(:RowsToGet,:ObjectNumIn,:ColNum,:ConName);  END; ", 3, OraObjEQC, OraColNnm},
    {"CSSCOLUMN", "CSSCLSCOLUMN", "(:RowsToGet,:ObjectNumIn,:ClusterNumIn,:ColNum,:SegCol);  END; ", 3, OraColEQC,
     OraColCls},
    {"CSSSEQUENCE", "CSSGETSEQDATA",
     "(:RowsToGet,:CidName,:SeqName,:ObjNum,:CidNum,:Cache,:Incr,:MinValue,:MaxValue,:Cycle,:Ordering,:NoMin,:NoMax,"
     ":Owner,:Name);  END;",
     4, OraSeqSQC, OraSeqRec},
    {"CSSSEQUENCE", "CSSGETSEQLIST0",
     "(:RowsToGet,:CidPatternIn,:SeqPatternIn,:Increment,:MinValue,:MaxValue,:Cycle,:Ordering,:Cache,:CreatorName,"
     ":SequenceName);  END;",
     3, OraQltSQC, OraQltRec},
    {"CSSPKDEF", "CSSGETPKDEF",
     "(:RowsToGet,:ObjectNumIn,:PkDName,:PkDObjId,:PkdIdxObjId,:ColName,:KeyPos,:Deferable,:DeferInit,:Validated);"
     "  END; ",
     3, OraObjEQC, OraPkdRec},
    {"CSSPKDEF", "CSSGETPKDLIST0", "(:RowsToGet,:CidPatternIn,:TblPatternIn,:CreatorName,:TableName);  END; ", 3,
     OraPltSQC, OraPltRec},
    {"CSSRELCON", "CSSGETRELLINK",
     "(:RowsToGet,:CreatorNumIn,:CreatorNameIn,:DepCidName,:DepTblName,:RelName,:ParCidName,:ParTblName,:DepCidId,"
     ":ParCidId,:DepConId,:ParConId,:EnableId,:Deferable,:DeferInit,:Validated,:DeleteRule);  END; ",
     3, OraRelSQC, OraRelRec},
    {"CSSRELCON", "CSSGETCONDETAIL", "(:RowsToGet,:ParConId,:DepConId,:ConId,:ColId,:ColPos);  END; ", 3, OraConSQC,
     OraConRec},
    {"CSSRELCON", "CSSGETRelLIST0",
     "(:RowsToGet,:CidPatternIn,:TblPatternIn,:RelPatternIn,:DepCidName,:DepTblName,:RelName,:ParCidName,"
     ":ParTblName);  END; ",
     3, OraRltSQC, OraRltRec},
    {"CSSINDEX", "CSSGETINDEX",
     "(:RowsToGet,:ObjectNumIn,:IdxCid,:IdxName,:KeyPos,:IdxObjId,:IdxProp,:ColProp,:ColDefLen,:ColName,:ColDef);  END; ",
     3, OraObjEQC, OraIdxRec},
    {"CSSINDEX", "CSSGETUNQREL",
     "(:RowsToGet,:ObjectNumIn,:ConName,:ConId,:Enabled,:ColName,:KeyPos,:Deferable,:DeferInit,:Validated);  END; ", 3,
     OraObjEQC, OraUnqRec},
    {"CSSINDEX", "CSSGETBMJCNT", "(:RowsToGet,:ObjectNumIn,:IdxObjId,:RecCnt,:Type); END; ", 3, OraObjEQC, OraIdxJCnt},
    {"CSSINDEX", "CSSGETBMJIDX",
     "(:RowsToGet,:ObjectNumIn,:IdxCid,:IdxName,:JtblCid,:JtblName,:IdxObjId,:KeyPos,:ColProp,:ColName); END; ", 3,
     OraObjEQC, OraIdxJCol},
    {"CSSINDEX", "CSSGETBMJCOL",
     "(:RowsToGet,:ObjectNumIn,:Tbl1Cid,:Tbl1Name,:Tbl1Col,:Tbl2Cid,:Tbl2Name,:Tbl2Col,:JoinOper,:Tbl1Inst,:Tbl2Inst);"
     " END; ",
     3, OraObjEQC, OraIdxJPrd},
    {"CSSINDEX", "CSSINDEXLIST0",
     "(:RowsToGet,:IdxCid,:IdxTable,:IdxDef,:IdxName,:IdxProp,:ColProp,:ColName,:ColCnt,:KeyPos,:PKFlag);  END; ", 3,
     OraNoList, OraIltRec},
    {"CSSINDEX", "CSSDDLINDEX",
     "(:RowsToGet,:ObjectNumIn,:PctgFree,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,"
     ":TsBlkSize,:ParaDegree,:ParaInst,:CompCols,:LogFlag,:PartFlag,:Type,:BPool,:RevFlag,:TSName);  END; ",
     4, OraObjEQC, OraIdxDdl},
    {"CSSINDEX", "CSSDDLIDXPARTBASE",
     "(:RowsToGet,:ObjectNumIn,:PartCnt,:PartKeyCnt,:PctgFree,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,"
     ":PctIncr,:Lists,:TsBlkSize,:PartType,:SubPartType,:SubPartKeyCols,:DefSubPartCnt,:PartLoc,:PartAlign,:LogFlag,"
     ":BPool,:TSName);  END; ",
     4, OraObjEQC, OraIdxPbe},
    {"CSSINDEX", "CSSDDLIDXPARTKEYS", "(:RowsToGet,:ObjectNumIn,:KeyNum,:KeyPos);  END; ", 3, OraObjEQC, OraIdxPck},
    {"CSSINDEX", "CSSDDLIDXPARTSLOT",
     "(:RowsToGet,:ObjectNumIn,:PartObjNum,:PartNum,:PctgFree,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,"
     ":PctIncr,:Lists,:TsBlkSize,:HiBndLen,:LogFlag,:BPool,:PartComp,:PartName,:TSName,:HiBndVal);  END; ",
     3, OraObjEQC, OraIdxPse},
    {"CSSINDEX", "CSSDDLIDXCOMPARTSLOT",
     "(:RowsToGet,:ObjectNumIn,:PartObjNum,:PartNum,:PctgFree,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,"
     ":PctIncr,:Lists,:TsBlkSize,:HiBndLen,:LogFlag,:BPool,:PartComp,:PartName,:TSName,:HiBndVal,:SubPartCnt);  END; ",
     3, OraObjEQC, OraIdxCPse},
    {"CSSINDEX", "CSSDDLIDXSUBPARTSLOT",
     "(:RowsToGet,:ObjectNumIn,:SubPartObjNum,:SubPartNum,:PctgFree,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,"
     ":MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:LogFlag,:BPool,:PartName,:TSName);  END; ",
     3, OraObjEQC, OraIdxSPse},
    {"CSSCHECK", "CSSGETCHECK",
     "(:RowsToGet,:ObjectNumIn,:ConName,:ConId,:ColId,:Enabled,:TextLen,:Deferable,:DeferInit,:Validated);  END; ", 3,
     OraObjEQC, OraChkRec},
    {"CSSCHECK", "CSSEXPCHECK", "(:RowsToGet,:ObjectNumIn,:CheckText);  END; ", 4, OraObjEQC, OraChkTxt},
    {"CSSSPCMGT", "CSSGETTBLSPC", "(:RowsToGet,:SpcNameIn,:SpcObjId);  END; ", 4, OraSpcSQC, OraSpcRec},
    {"CSSSPCMGT", "CSSGETSPCLIST", "(:RowsToGet,:SpcName);  END; ", 3, OraNoList, OraSltRec},
    {"CSSSPCMGT", "CSSGETSIGNATURE", "(:RowsToGet,:SignToken);  END; ", 4, OraNoList, OraSigRec},
    {"CSSCHECKNAMESPACE", "CSSCHECKNAMESPACE",
     "(:RowsToGet,:CreatorName,:ObjectName,:QualifierName,:QualifierCreator,:ObjType,:FoundObjType,:ConflictCreator,"
     ":ConflictName);  END; ",
     4, OraCnsSQC, OraCnsRec},
    {"CSSCHECKNAMESPACE", "CSSGETERRMSG",
     "(:RowsToGet,  :CreatorName,:ObjectName,:ObjType, :LineNo,:Position,:SeqNo,:ErrMsg); END; ", 3, OraGEMSQC,
     OraGEMRec},
    {"CSSTRIGGER", "CSSGETTRIGGER",
     "(:RowsToGet,:ObjectNumIn,:ObjectNum,:CidNum,:Enabled,:Ins,:Upd,:Del,:TrgTime,:TrgMode,:OwnerName,:TrgName);  END; ",
     3, OraObjEQC, OraTriRec},
    {"CSSTRIGGER", "CSSGETTRGTEXT", "(:RowsToGet,:ObjectNumIn,:TrgText);  END; ", 4, OraObjEQC, OraTriTxt},
    {"CSSSYNONYM", "CSSGETSYNDATA",
     "(:RowsToGet,:CidName,:SynName,:ObjectNum,:CidNum,:RefNum,:RefType,:OPublic,:Owner,:SynmName,:RefOwner,:RefName,"
     ":RefLink);  END;",
     4, OraSynSQC, OraSynRec},
    {"CSSSYNONYM", "CSSGETSYNLIST0",
     "(:RowsToGet,:CidPattern,:SynPattern,:OPublic,:ORemote,:CidName,:SynName,:RefOwner,:RefName);  END;", 3,
     OraYltSQC, OraYltRec},
    {"CSSCID", "CSSGETCIDLIST0", "(:RowsToGet,:CidPatternIn,:CreatorName,:CreatorNum);  END; ", 3, OraCltSQC,
     OraCltRec},
    {"CSSTRIGGER", "CSSGETPRCDATA", "(:RowsToGet,:CidName,:PrcName,:ObjectNum,:CidNum,:PrcSize,:Owner,:ProcName);  END;",
     4, OraPrcSQC, OraPrcRec},
    {"CSSTRIGGER", "CSSGETFUNDATA", "(:RowsToGet,:CidName,:FunName,:ObjectNum,:CidNum,:FunSize,:Owner,:FuncName);  END;",
     4, OraFunSQC, OraFunRec},
    {"CSSTRIGGER", "CSSGETPKGDATA",
     "(:RowsToGet,:CidName,:PkgName,:ObjectNum,:BodyNum,:CidNum,:PkgSize,:BdySize,:Owner,:PkgBName);  END;", 4,
     OraPkgSQC, OraPkgRec},
    {"CSSTRIGGER", "CSSGETPRCTEXT", "(:RowsToGet,:ObjectNumIn,:PrcText1,:PrcText2); END;", 3, OraObjEQC, OraPrcTxt},
    {"CSSTRIGGER", "CSSGETPRCLIST0",
     "(:RowsToGet,:CidPattern,:PrcPattern,:TypVar1,:TypVar2,:TypVar3,:CreatorName,:ProcedureName,:SubType);  END;", 3,
     OraFltSQC, OraFltRec},
    {"CSSEXECUTE", "CSSGETDEPENDS",
     "(:RowsToGet,:CreatorNum,:CreatorName,:ReqCNum,:RefCNum,:ReqOType,:RefOType,:DepMode,:ReqCName,:ReqOName,"
     ":RefCName,:RefOName);  END; ",
     3, OraDepSQC, OraDepRec},
    {"CSSEXECUTE", "CSSGETSYNS",
     "(:RowsToGet,:CreatorNum,:CreatorName,:ReqCNum,:RefCNum,:ReqOType,:RefOType,:DepMode,:ReqCName,:ReqOName,"
     ":RefCName,:RefOName);  END; ",
     3, OraDepSQC, OraDepRec},
};

// ---- the earlier releases: 9.2.0's lists and calls with their changes -----------------
using ListTable = std::array<OraListDef, OraNumLists>;
using ProcTable = std::array<OraProc, OraNumProcs>;

// One entry of a release's difference from 9.2.0. Def replaces the whole slot, the row table's
// name as well as its columns, so a changed list has to be written out in full and not just as the
// columns that differ.
struct ListChange {
    OraList L;
    // OraColAt, OraColVecSize and OraBuildColVec take a null RowTable as "this release has no such
    // list", while OraListRows tests Cols instead. Both pointers therefore have to be null
    // together, as in kNone.
    OraListDef Def;   // RowTable null: not bound
};
// Only the text after the procedure's name can differ between releases here. Package, procedure
// and the ids of the input and output lists stay those of 9.2.0, so a call that returns other
// columns also needs a ListChange under the same list id. Example: PrcExpColumn with kExpColumn8
// binds :DefValue, and kColExp8 gives OraColExp the column DefValue.
struct ProcChange {
    OraProcId P;
    const char* Tail;   // null: not called
};

// Builds one release's lists by copying the 9.2.0 table and overwriting the slots named in the
// changes. A list that is not named keeps its 9.2.0 form, so an edit of kLists92 also reaches each
// earlier release that does not override that slot.
ListTable Lists(std::initializer_list<ListChange> changes)
{
    // The array starts without set values. The copy below fills it completely, because ListTable
    // and kLists92 both have OraNumLists elements.
    ListTable t;
    std::copy(std::begin(kLists92), std::end(kLists92), t.begin());
    // Changes are applied in the order given, so if a list were named twice the later entry would
    // win. The list id is used directly as the index, which is why the order of kLists92 has to
    // follow the OraList enumeration.
    for (const ListChange& c : changes)
        t[c.L] = c.Def;
    return t;
}

// The counterpart of Lists for the calls. It must be kept in step with it: when a call's text
// gains, loses or renames an output bind, the list that the call names has to change in the same
// way for that release.
ProcTable Procs(std::initializer_list<ProcChange> changes)
{
    // Filled completely by the copy, as both tables have OraNumProcs elements. The copied entries
    // hold plain pointers to texts, so no text is duplicated.
    ProcTable t;
    std::copy(std::begin(kProcs92), std::end(kProcs92), t.begin());
    // Only Tail is overwritten. A null Tail leaves the names and list ids in place, so the entry
    // can still be looked up and its Tail tested.
    for (const ProcChange& c : changes)
        t[c.P].Tail = c.Tail;
    // Returned by value into a constant at namespace level. kReleases later stores the data()
    // pointer of that constant, so the table has to have static lifetime.
    return t;
}

// The table lists of the 8i forms (9.0.1 and 8.1.5).
constexpr ListChange kTblDdl8i = {
    OraTblDdl, {"OraTblDDef", "PctgFree:I PctUsed:I InitTran:I MaxTran:I InitExt:I NextExt:I MinExt:I MaxExt:I "
                              "PctIncr:I Lists:I Groups:I TsBlkSize:I Parallel:I Instances:I CacheStat:I ClsObjId:I "
                              "SpcObjId:I TblFlag:I ObjFlag:I ChkCount:I TableSpaceName:V30 ClsIotName:V30"}};
// Against 9.2.0 this form adds SubPartType, SubPartKeyCols and DefSubPartCnt after PartType and
// drops Spare2. The columns stand in the order of the output binds in kPartBase8i, so change the
// two together.
constexpr ListChange kTblPbe8i = {
    OraTblPbe, {"OraTblDpbe", "PartCnt:I PartKeyCnt:I PartType:I SubPartType:I SubPartKeyCols:I DefSubPartCnt:I "
                              "PctgFree:I PctgUsed:I InitTran:I MaxTran:I InitExt:I NextExt:I MinExt:I MaxExt:I "
                              "PctIncr:I Lists:I Groups:I TsBlkSize:I LogFlag:C1 BPool:C1 TSName:V30"}};
// The 9.2.0 slot list without Comp, which moves PartName, TSName and HiBndVal one place forward:
// PartName is at index 18 in 9.2.0 and at 17 here. Code that needs a position should get it from
// OraColAt or OraColMap rather than from a fixed number.
constexpr ListChange kTblPse8i = {
    OraTblPse, {"OraTblDpse", "PartObjNum:I PartNum:I PctgFree:I PctgUsed:I InitTran:I MaxTran:I InitExt:I NextExt:I "
                              "MinExt:I MaxExt:I PctIncr:I Lists:I Groups:I TsBlkSize:I HiBndLen:I LogFlag:C1 "
                              "BPool:C1 PartName:V30 TSName:V30 HiBndVal:V1024"}};
// The same columns as kTblPse8i with SubPartCnt added at the end, just as the 9.2.0 composite list
// extends the plain one. It also lacks Comp.
constexpr ListChange kTblCPse8i = {
    OraTblCPse, {"OraTblDcpse", "PartObjNum:I PartNum:I PctgFree:I PctgUsed:I InitTran:I MaxTran:I InitExt:I "
                                "NextExt:I MinExt:I MaxExt:I PctIncr:I Lists:I Groups:I TsBlkSize:I HiBndLen:I "
                                "LogFlag:C1 BPool:C1 PartName:V30 TSName:V30 HiBndVal:V1024 SubPartCnt:I"}};
// Lacks the HiBndLen and HiBndVal that end the 9.2.0 list, so no high bound is returned for a
// subpartition in this form. kSubPartSlot8i leaves out the same two binds.
constexpr ListChange kTblSPse8i = {
    OraTblSPse, {"OraTblSPse", "SubPartObjNum:I SubPartNum:I PctgFree:I PctgUsed:I InitTran:I MaxTran:I InitExt:I "
                               "NextExt:I MinExt:I MaxExt:I PctIncr:I Lists:I Groups:I TsBlkSize:I LogFlag:C1 "
                               "BPool:C1 PartName:V30 TSName:V30"}};
// Differs from 9.2.0 only in having no Freepools at the end. As the last column is the missing
// one, the index of each other column is the same in both forms.
constexpr ListChange kTblLob8i = {
    OraTblLob, {"OraTblDlob", "LobCol:I LobObj:I LobIdx:I LobChunk:I PctVers:I SInitExt:I SNextExt:I SMinExt:I "
                              "SMaxExt:I SPctIncr:I SLists:I SGroups:I STsBlkSize:I InitTran:I MaxTran:I IInitExt:I "
                              "INextExt:I IMinExt:I IMaxExt:I IPctIncr:I ILists:I IGroups:I ITsBlkSize:I RowStg:C1 "
                              "LobFlags:I SegBPool:C1 IdxLog:C1 IdxBPool:C1 SegSysName:C1 IdxSysName:C1 SegName:V30 "
                              "SegTSName:V30 IdxName:V30 IdxTSName:V30"}};
// Drops the list used by PrcSubTemplate. It is applied to all four earlier releases, and each of
// their call tables sets that call's Tail to null to match.
constexpr ListChange kNoTemplates = {OraStlRec, {nullptr, nullptr}};

// 9.0.1 changes six table lists and drops the template list. The column, index, constraint and
// bitmap join lists stay as 9.2.0 has them.
const ListTable kLists901 = Lists({kTblDdl8i, kTblPbe8i, kTblPse8i, kTblCPse8i, kTblSPse8i, kTblLob8i, kNoTemplates});
// 8.1.5 takes the seven changes of 9.0.1 and then drops the supplemental log and bitmap join
// lists, removes CompCols from the index-organised base and reads a column default in one piece of
// 2000 instead of two. Five lists are unbound here, matching the five null calls of kProcs815.
const ListTable kLists815 = Lists(
    {kTblDdl8i, kTblPbe8i, kTblPse8i, kTblCPse8i, kTblSPse8i, kTblLob8i, kNoTemplates,
     {OraTblSlog, {nullptr, nullptr}},
     {OraIdxJCnt, {nullptr, nullptr}},
     {OraIdxJCol, {nullptr, nullptr}},
     {OraIdxJPrd, {nullptr, nullptr}},
     {OraTblIot, {"OraTblDiot", "PctgFree:I PctgThres:I InitTran:I MaxTran:I InitExt:I NextExt:I MinExt:I MaxExt:I "
                                "PctIncr:I Lists:I Groups:I TsBlkSize:I InclCol:I LogFlag:C1 BPool:C1 TSName:V30"}},
     {OraColExp, {"OraColEDef", "ColNum:I DefValue:V2000"}}});

// The table calls of the 8i forms.
constexpr const char* kPartBase8i =
    "(:RowsToGet,:ObjectNumIn,:PartCnt,:PartKeyCnt,:PartType,:SubPartType,:SubPartKeyCols,:DefSubPartCnt,:PctgFree,"
    ":PctgUsed,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:LogFlag,"
    ":BPool,:TSName);  END; ";
// Spells the bind :PctGUsed while the row list has PctgUsed. OraColAt compares with strcmp, so a
// lookup has to use the spelling of the list and not the one in this text.
constexpr const char* kPartSlot8i =
    "(:RowsToGet,:ObjectNumIn,:PartObjNum,:PartNum,:PctgFree,:PctGUsed,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,"
    ":MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:HiBndLen,:LogFlag,:BPool,:PartName,:TSName,:HiBndVal);  END; ";
// kPartSlot8i plus :SubPartCnt as the last bind, in the column order of kTblCPse8i.
constexpr const char* kComPartSlot8i =
    "(:RowsToGet,:ObjectNumIn,:PartObjNum,:PartNum,:PctgFree,:PctGUsed,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,"
    ":MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:HiBndLen,:LogFlag,:BPool,:PartName,:TSName,:HiBndVal,:SubPartCnt);"
    "  END; ";
// Ends after :TSName, in step with kTblSPse8i, where the 9.2.0 text goes on with the two high
// bound binds.
constexpr const char* kSubPartSlot8i =
    "(:RowsToGet,:ObjectNumIn,:SubPartObjNum,:SubPartNum,:PctgFree,:PctgUsed,:InitTran,:MaxTran,:InitExt,:NextExt,"
    ":MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:LogFlag,:BPool,:PartName,:TSName);  END; ";
// Ends after :IdxTSName. The bind :Freepools of 9.2.0 is absent because kTblLob8i has no such
// column to receive it.
constexpr const char* kLobBase8i =
    "(:RowsToGet,:ObjectNumIn,:LobCol,:LobObj,:LobIdx,:LobChunk,:PctVers,:SInitExt,:SNextExt,:SMinExt,:SMaxExt,"
    ":SPctIncr,:SLists,:SGroups,:STsBlkSize,:InitTran,:MaxTran,:IInitExt,:INextExt,:IMinExt,:IMaxExt,:IPctIncr,"
    ":ILists,:IGroups,:ITsBlkSize,:RowStg,:LobFlags,:SegBPool,:IdxLog,:IdxBPool,:SegSysName,:IdxSysName,:SegName,"
    ":SegTSName,:IdxName,:IdxTSName);  END; ";
// Left open on purpose: the text stops before the closing parenthesis, and kDdlObject901 and
// kDdlObject815 add their own endings. It cannot be used as a Tail by itself. Its binds are the
// columns of kTblDdl8i, that is 9.2.0 without Spare1.
constexpr const char* kDdlObject8i =
    "(:RowsToGet,:ObjectNumIn,:PctgFree,:PctUsed,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,"
    ":Lists,:Groups,:TsBlkSize,:Parallel,:Instances,:CacheStat,:ClsObjId,:SpcObjId,:TblFlag,:ObjFlag,:ChkCount,"
    ":TableSpaceName, :ClsIotName";

// The index-organised base and the one-piece defaults of 8.1.5 and 8.0.3,
// and 8.0.3's index list (its blank before :IdxName as 8.1.5's).
constexpr const char* kIotBase8i =
    "(:RowsToGet,:ObjectNumIn,:PctgFree,:PctGThres,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,"
    ":Lists,:Groups,:TsBlkSize,:InclCol,:LogFlag,:BPool,:TSName);  END; ";
// Shared by 8.1.5, 8.0.3 and 7.3. The single :DefValue replaces :DefValue1 and :DefValue2, so code
// that asks OraColAt for either of the two names gets -1 on these releases.
constexpr const char* kExpColumn8 = "(:RowsToGet,:ObjectNumIn,:ColNum,:DefValue);  END; ";
// Here :UnqIdx stands in place of the two binds :IdxProp and :ColProp, in step with kIltRec8. Only
// 8.0.3 uses this text: 7.3 has the same binds without the extra blank and 8.1.5 has the extra
// blank with the newer binds.
constexpr const char* kIdxList8 =
    "(:RowsToGet,:IdxCid,:IdxTable,:IdxDef, :IdxName,:UnqIdx,:ColName,:ColCnt,:KeyPos,:PKFlag);  END; ";

// The two endings differ by one blank before END. The strings are named constants because the call
// tables keep only the c_str() pointer, which would dangle if it came from a temporary. They also
// have to stay above the tables: objects in one source file are initialised from top to bottom,
// and the pointer is taken while the tables are built.
const std::string kDdlObject901 = std::string(kDdlObject8i) + "); END; ";
// Used by both 8.1.5 and 8.0.3, so a change of this ending affects two releases.
const std::string kDdlObject815 = std::string(kDdlObject8i) + ");  END; ";

// Six texts are replaced and one call is dropped, mirroring the seven entries of kLists901. The
// index partition calls are not named and so keep their 9.2.0 texts.
const ProcTable kProcs901 =
    Procs({{PrcDdlObject, kDdlObject901.c_str()}, {PrcPartBase, kPartBase8i}, {PrcPartSlot, kPartSlot8i},
           {PrcComPartSlot, kComPartSlot8i}, {PrcSubPartSlot, kSubPartSlot8i}, {PrcLobBase, kLobBase8i},
           {PrcSubTemplate, nullptr}});
// Each null Tail here has its unbound list in kLists815. The index list text is replaced only for
// the blank before :IdxName; its binds are those of 9.2.0, which is why kLists815 has no entry for
// OraIltRec.
const ProcTable kProcs815 = Procs(
    {{PrcDdlObject, kDdlObject815.c_str()}, {PrcPartBase, kPartBase8i}, {PrcPartSlot, kPartSlot8i},
     {PrcComPartSlot, kComPartSlot8i}, {PrcSubPartSlot, kSubPartSlot8i}, {PrcLobBase, kLobBase8i},
     {PrcSubTemplate, nullptr}, {PrcGetSuppl, nullptr}, {PrcBmjCnt, nullptr}, {PrcBmjIdx, nullptr},
     {PrcBmjCol, nullptr},
     {PrcIotBase, kIotBase8i}, {PrcExpColumn, kExpColumn8},
     {PrcIdxList, "(:RowsToGet,:IdxCid,:IdxTable,:IdxDef, :IdxName,:IdxProp,:ColProp,:ColName,:ColCnt,:KeyPos,"
                  ":PKFlag);  END; "}});

// ---- 8.0.3: no composite partitions, partition LOBs, supplemental logs,
// compression, bitmap join indexes, descending or expression keys or
// validated states; letters where 9.2.0 has numbers.
constexpr OraListDef kNone = {nullptr, nullptr};
// The rows 8.0.3 and 7.3 share.
constexpr ListChange kIdxRec8 = {OraIdxRec, {"OraIdxBDef", "IdxCid:V30 IdxName:V30 IdxObjId:I UnqIdx:C1 ColName:V30 KeyPos:I"}};
// The letter UnqIdx takes the place of the numbers IdxProp and ColProp. Since the names differ,
// OraColMap gives -1 for both 9.2.0 columns, and a reader has to look up ":UnqIdx" by name for
// these releases.
constexpr ListChange kIltRec8 = {
    OraIltRec, {"OraIltBDef", "IdxCid:V30 IdxTable:V30 IdxDef:V30 IdxName:V30 UnqIdx:C1 ColName:V30 ColCnt:I KeyPos:I "
                              "PKFlag:I"}};
// The same definition is written out inline in kLists815, so a change to the one-piece default has
// to be made in both places.
constexpr ListChange kColExp8 = {OraColExp, {"OraColEDef", "ColNum:I DefValue:V2000"}};
// The binds follow kIdxRec8: KeyPos comes last here but third in 9.2.0, and ColDefLen and ColDef
// are absent. A position taken from the 9.2.0 list would therefore read the wrong column.
constexpr const char* kGetIndex8 =
    "(:RowsToGet,:ObjectNumIn,:IdxCid,:IdxName,:IdxObjId,:UnqIdx,:ColName,:KeyPos);  END; ";
// Eleven lists are unbound against fourteen null calls in kProcs803. The numbers differ because
// three LOB calls share OraParLob, and because PrcSubPartKeys shares OraTblPck, which stays bound
// for PrcPartKeys. Some columns keep their name but change kind, such as DeleteRule and the index
// PartType, which are one letter here and integers in 9.2.0. OraColMap reports those as -1.
const ListTable kLists803 = Lists({
    kTblDdl8i, kNoTemplates,
    {OraTblCPse, kNone}, {OraTblSPse, kNone}, {OraParLob, kNone}, {OraParDLob, kNone}, {OraTblSlog, kNone},
    {OraIdxJCnt, kNone}, {OraIdxJCol, kNone}, {OraIdxJPrd, kNone}, {OraIdxCPse, kNone}, {OraIdxSPse, kNone},
    {OraTblPbe, {"OraTblDpbe", "PartCnt:I PartKeyCnt:I PctgFree:I PctgUsed:I InitTran:I MaxTran:I InitExt:I NextExt:I "
                               "MinExt:I MaxExt:I PctIncr:I Lists:I Groups:I TsBlkSize:I LogFlag:C1 BPool:C1 TSName:V30"}},
    {OraTblPse, {"OraTblDpse", "PartNum:I PctgFree:I PctgUsed:I InitTran:I MaxTran:I InitExt:I NextExt:I MinExt:I "
                               "MaxExt:I PctIncr:I Lists:I Groups:I TsBlkSize:I HiBndLen:I LogFlag:C1 BPool:C1 "
                               "PartName:V30 TSName:V30 HiBndVal:V1024"}},
    {OraTblIot, {"OraTblDiot", "PctgFree:I PctgThres:I InitTran:I MaxTran:I InitExt:I NextExt:I MinExt:I MaxExt:I "
                               "PctIncr:I Lists:I Groups:I TsBlkSize:I InclCol:I LogFlag:C1 BPool:C1 TSName:V30"}},
    {OraTblLob, {"OraTblDlob", "LobCol:I LobObj:I LobIdx:I LobChunk:I PctVers:I SInitExt:I SNextExt:I SMinExt:I "
                               "SMaxExt:I SPctIncr:I SLists:I SGroups:I STsBlkSize:I InitTran:I MaxTran:I IInitExt:I "
                               "INextExt:I IMinExt:I IMaxExt:I IPctIncr:I ILists:I IGroups:I ITsBlkSize:I RowStg:C1 "
                               "SegCache:C1 SegLog:C1 SegBPool:C1 IdxLog:C1 IdxBPool:C1 SegSysName:C1 IdxSysName:C1 "
                               "SegName:V30 SegTSName:V30 IdxName:V30 IdxTSName:V30"}},
    kColExp8, kIdxRec8,
    {OraUnqRec, {"OraUnqBDef", "ConName:V30 ConId:I Enabled:I ColName:V30 KeyPos:I Deferable:C1 DeferInit:C1"}},
    {OraIdxDdl, {"OraIdxDDef", "PctgFree:I InitTran:I MaxTran:I InitExt:I NextExt:I MinExt:I MaxExt:I PctIncr:I "
                               "Lists:I Groups:I TsBlkSize:I ParaDegree:I ParaInst:I LogFlag:C1 PartFlag:C1 Type:C1 "
                               "BPool:C1 RevFlag:C1 TSName:V30"}},
    {OraIdxPbe, {"OraIdxDpbe", "PartCnt:I PartKeyCnt:I PctgFree:I InitTran:I MaxTran:I InitExt:I NextExt:I MinExt:I "
                               "MaxExt:I PctIncr:I Lists:I TsBlkSize:I PartType:C1 PartLoc:C1 PartAlign:C1 LogFlag:C1 "
                               "BPool:C1 TSName:V30"}},
    {OraIdxPse, {"OraIdxDpse", "PartNum:I PctgFree:I InitTran:I MaxTran:I InitExt:I NextExt:I MinExt:I MaxExt:I "
                               "PctIncr:I Lists:I TsBlkSize:I HiBndLen:I LogFlag:C1 BPool:C1 PartName:V30 TSName:V30 "
                               "HiBndVal:V1024"}},
    kIltRec8,
    {OraPkdRec, {"OraPkdBDef", "PkDName:V30 PkDObjId:I PkdIdxObjId:I ColName:V30 KeyPos:I Deferable:C1 DeferInit:C1"}},
    {OraRelRec, {"OraRelBDef", "DepCidName:V30 DepTblName:V30 RelName:V30 ParCidName:V30 ParTblName:V30 DepCidId:I "
                               "ParCidId:I DepConId:I ParConId:I EnableId:I Deferable:C1 DeferInit:C1 DeleteRule:C1"}},
    {OraChkRec, {"OraChkBDef", "ConName:V30 ConId:I ColId:I Enabled:I TextLen:I Deferable:C1 DeferInit:C1"}},
});

const ProcTable kProcs803 = Procs(
    {{PrcDdlObject, kDdlObject815.c_str()},
     {PrcPartBase, "(:RowsToGet,:ObjectNumIn,:PartCnt,:PartKeyCnt,:PctgFree,:PctgUsed,:InitTran,:MaxTran,:InitExt,"
                   ":NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:LogFlag,:BPool,:TSName);  END; "},
     {PrcPartSlot, "(:RowsToGet,:ObjectNumIn,:PartNum,:PctgFree,:PctGUsed,:InitTran,:MaxTran,:InitExt,:NextExt,"
                   ":MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:HiBndLen,:LogFlag,:BPool,:PartName,:TSName,"
                   ":HiBndVal);  END; "},
     {PrcIotBase, kIotBase8i},
     {PrcLobBase, "(:RowsToGet,:ObjectNumIn,:LobCol,:LobObj,:LobIdx,:LobChunk,:PctVers,:SInitExt,:SNextExt,:SMinExt,"
                  ":SMaxExt,:SPctIncr,:SLists,:SGroups,:STsBlkSize,:InitTran,:MaxTran,:IInitExt,:INextExt,:IMinExt,"
                  ":IMaxExt,:IPctIncr,:ILists,:IGroups,:ITsBlkSize,:RowStg,:SegCache,:SegLog,:SegBPool,:IdxLog,"
                  ":IdxBPool,:SegSysName,:IdxSysName,:SegName,:SegTSName,:IdxName,:IdxTSName);  END; "},
     {PrcComPartSlot, nullptr}, {PrcSubPartKeys, nullptr}, {PrcSubPartSlot, nullptr}, {PrcPartLob, nullptr},
     {PrcComPartLob, nullptr}, {PrcSubPartLob, nullptr}, {PrcPartDLob, nullptr}, {PrcSubTemplate, nullptr},
     {PrcGetSuppl, nullptr}, {PrcBmjCnt, nullptr}, {PrcBmjIdx, nullptr}, {PrcBmjCol, nullptr},
     {PrcIdxComPartSlot, nullptr}, {PrcIdxSubPartSlot, nullptr},
     {PrcExpColumn, kExpColumn8},
     {PrcGetIndex, kGetIndex8},
     {PrcGetUnqRel,
      "(:RowsToGet,:ObjectNumIn,:ConName,:ConId,:Enabled,:ColName,:KeyPos,:Deferable,:DeferInit);  END; "},
     {PrcDdlIndex, "(:RowsToGet,:ObjectNumIn,:PctgFree,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,"
                   ":PctIncr,:Lists,:Groups,:TsBlkSize,:ParaDegree,:ParaInst,:LogFlag,:PartFlag,:Type,:BPool,"
                   ":RevFlag,:TSName);  END; "},
     {PrcIdxPartBase, "(:RowsToGet,:ObjectNumIn,:PartCnt,:PartKeyCnt,:PctgFree,:InitTran,:MaxTran,:InitExt,"
                      ":NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:TsBlkSize,:PartType,:PartLoc,:PartAlign,:LogFlag,"
                      ":BPool,:TSName);  END; "},
     {PrcIdxPartSlot, "(:RowsToGet,:ObjectNumIn,:PartNum,:PctgFree,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,"
                      ":MaxExt,:PctIncr,:Lists,:TsBlkSize,:HiBndLen,:LogFlag,:BPool,:PartName,:TSName,:HiBndVal);"
                      "  END; "},
     {PrcIdxList, kIdxList8},
     {PrcGetPkDef, "(:RowsToGet,:ObjectNumIn,:PkDName,:PkDObjId,:PkdIdxObjId,:ColName,:KeyPos,:Deferable,"
                   ":DeferInit);  END; "},
     {PrcRelLink, "(:RowsToGet,:CreatorNumIn,:CreatorNameIn,:DepCidName,:DepTblName,:RelName,:ParCidName,"
                  ":ParTblName,:DepCidId,:ParCidId,:DepConId,:ParConId,:EnableId,:Deferable,:DeferInit,"
                  ":DeleteRule);  END; "},
     {PrcGetCheck,
      "(:RowsToGet,:ObjectNumIn,:ConName,:ConId,:ColId,:Enabled,:TextLen,:Deferable,:DeferInit);  END; "}});

// ---- 7.3: no partitions, index-organised tables, LOB segments,
// supplemental logs, bitmap join indexes, deferrable or validated states;
// a routine's text in one piece a row.
const ListTable kLists73 = Lists({
    kNoTemplates, kColExp8, kIdxRec8, kIltRec8,
    {OraTblPbe, kNone}, {OraTblPck, kNone}, {OraTblPse, kNone}, {OraTblCPse, kNone}, {OraTblSPse, kNone},
    {OraTblIot, kNone}, {OraTblIoo, kNone}, {OraTblLob, kNone}, {OraParLob, kNone}, {OraParDLob, kNone},
    {OraTblSlog, kNone}, {OraIdxJCnt, kNone}, {OraIdxJCol, kNone}, {OraIdxJPrd, kNone}, {OraIdxPbe, kNone},
    {OraIdxPck, kNone}, {OraIdxPse, kNone}, {OraIdxCPse, kNone}, {OraIdxSPse, kNone},
    {OraTblRec, {"OraTblBDef", "ObjectType:C1 ObjectStatus:C1 RemoteType:C1 SynonymType:C1 CreatorNumId:I "
                               "ObjectNumId:I RemoteCreator:V30 RemoteObject:V30 RemoteLink:V128"}},
    {OraTblDdl, {"OraTblDDef", "PctgFree:I PctUsed:I InitTran:I MaxTran:I InitExt:I NextExt:I MinExt:I MaxExt:I "
                               "PctIncr:I Lists:I Groups:I TsBlkSize:I Parallel:I Instances:I Cache:I ClsObjId:I "
                               "SpcObjId:I ChkCount:I TableSpaceName:V30 ClusterName:V30"}},
    {OraColRec, {"OraColBDef", "ColLen:I ColNum:I DefValLen:I NumPrec:S NumScale:S NullMode:C1 DataType:C8 ColName:V30"}},
    {OraChkRec, {"OraChkBDef", "ConName:V30 ConId:I ColId:I Enabled:I TextLen:I"}},
    {OraIdxDdl, {"OraIdxDDef", "PctgFree:I InitTran:I MaxTran:I InitExt:I NextExt:I MinExt:I MaxExt:I PctIncr:I "
                               "Lists:I Groups:I TsBlkSize:I TSName:V30"}},
    {OraPkdRec, {"OraPkdBDef", "PkDName:V30 PkDObjId:I PkdIdxObjId:I ColName:V30 KeyPos:I"}},
    {OraRelRec, {"OraRelBDef", "DepCidName:V30 DepTblName:V30 RelName:V30 ParCidName:V30 ParTblName:V30 DepCidId:I "
                               "ParCidId:I DepConId:I ParConId:I EnableId:I DeleteRule:C1"}},
    {OraUnqRec, {"OraUnqBDef", "ConName:V30 ConId:I Enabled:I ColName:V30 KeyPos:I"}},
    {OraPrcTxt, {"OraPrcTxt", "PrcText:V2000"}},
});

// Twenty-three calls are null against twenty unbound lists, the three extra ones being calls that
// share OraParLob or OraTblPck. The object call binds :Cache and :ClusterName where the later
// releases have :CacheStat and :ClsIotName, so these two are found only under the 7.3 names.
const ProcTable kProcs73 = Procs(
    {{PrcGetObject, "(:RowsToGet,:CreatorNumIn,:CreatorNameIn,:ObjectNameIn,:ObjectType,:ObjectStatus,:RemoteType,"
                    ":SynonymType,:CreatorNumId,:ObjectNumId,:RemoteCreator,:RemoteObject,:RemoteLink);  END; "},
     {PrcDdlObject, "(:RowsToGet,:ObjectNumIn,:PctgFree,:PctUsed,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,"
                    ":MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:Parallel,:Instances,:Cache,:ClsObjId,:SpcObjId,"
                    ":ChkCount, :TableSpaceName, :ClusterName);  END; "},
     {PrcExpColumn, kExpColumn8},
     {PrcGetIndex, kGetIndex8},
     {PrcGetUnqRel, "(:RowsToGet,:ObjectNumIn,:ConName,:ConId,:Enabled,:ColName,:KeyPos);  END; "},
     {PrcDdlIndex, "(:RowsToGet,:ObjectNumIn,:PctgFree,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,"
                   ":PctIncr,:Lists,:Groups,:TsBlkSize,:TSName);  END; "},
     {PrcIdxList, "(:RowsToGet,:IdxCid,:IdxTable,:IdxDef,:IdxName,:UnqIdx,:ColName,:ColCnt,:KeyPos,:PKFlag);  END; "},
     {PrcGetPkDef, "(:RowsToGet,:ObjectNumIn,:PkDName,:PkDObjId,:PkdIdxObjId,:ColName,:KeyPos);  END; "},
     {PrcRelLink, "(:RowsToGet,:CreatorNumIn,:CreatorNameIn,:DepCidName,:DepTblName,:RelName,:ParCidName,"
                  ":ParTblName,:DepCidId,:ParCidId,:DepConId,:ParConId,:EnableId, :DeleteRule);  END; "},
     {PrcGetCheck, "(:RowsToGet,:ObjectNumIn,:ConName,:ConId,:ColId,:Enabled,:TextLen);  END; "},
     {PrcPrcText, "(:RowsToGet,:ObjectNumIn,:PrcText); END;"},
     {PrcPartBase, nullptr}, {PrcPartKeys, nullptr}, {PrcPartSlot, nullptr}, {PrcComPartSlot, nullptr},
     {PrcSubPartKeys, nullptr}, {PrcSubPartSlot, nullptr}, {PrcPartLob, nullptr}, {PrcComPartLob, nullptr},
     {PrcSubPartLob, nullptr}, {PrcPartDLob, nullptr}, {PrcIotBase, nullptr}, {PrcIotOver, nullptr},
     {PrcLobBase, nullptr}, {PrcSubTemplate, nullptr}, {PrcGetSuppl, nullptr}, {PrcIdxPartBase, nullptr},
     {PrcIdxPartKeys, nullptr}, {PrcIdxPartSlot, nullptr}, {PrcIdxComPartSlot, nullptr},
     {PrcIdxSubPartSlot, nullptr}, {PrcBmjCnt, nullptr}, {PrcBmjIdx, nullptr}, {PrcBmjCol, nullptr}});

// The traits table: 9.2.0 first.
const std::vector<OraRelease> kReleases = {
    {36, "9.2.0", "CSSORAV09200", "VADU92Z0100_", "VUDO0100_", "csscr92", 80, kLists92, kProcs92,
     /*HasSuppl*/ true, /*HasTemplates*/ true, /*Has92Parts*/ true, /*HasBmj*/ true, /*Has9Types*/ true,
     /*TwoPieceDefault*/ true, /*Explicit*/ true, /*ListParts*/ true, /*SinkChecked*/ false, /*LobMask*/ 0x1b,
     /*IotMapping*/ true, /*CloseChecked*/ false, /*Texts8i*/ false, /*PartLobs*/ true,
     /*Letters8*/ false, /*RowOptions*/ true, /*CopyIdxParts*/ false, /*IdxPartTag*/ "Ora9iPart",
     /*DepEntTag*/ "Ora9iDepEnt", /*AuxByETbl*/ false, /*PowerModes*/ false, /*IdxRoom*/ 32, /*Parts7*/ false,
     /*IdxEndsEarly*/ false, /*Texts7*/ false, /*IdxLayout*/ OraIdxLayout::Ora9i,
     /*IdxObjPart*/ sizeof(s_Oracle9i_Idx), /*UnqObjPart*/ sizeof(s_Oracle9i_Unq), /*Aux8*/ false,
     /*TblObjPart*/ sizeof(s_Oracle9i_Tbl), /*Aux8i*/ false},
    {11, "9.0.1", "CSSORAV09010", "KQTO9IV0103_", "VUDO0100_", "csscr9i", 79, kLists901.data(), kProcs901.data(),
     true, false, false, true, true, true, true, true, false, 0x1b, true, false, false, true, false, true, false,
     "Ora9iPart", "Ora9iDepEnt", false, false, 32, false, false, false, OraIdxLayout::Ora9i, sizeof(s_Oracle9i_Idx),
     sizeof(s_Oracle9i_Unq), false, sizeof(s_Oracle9i_Tbl), false},
    {10, "8.1.5", "CSSORAV08150", "VUDA8RU0103_", "VUDO0100_", "csscr8i", 75, kLists815.data(), kProcs815.data(),
     false, false, false, false, false, false, false, false, true, 0, false, true, true, true, false, true, false,
     "Ora8iPart", "Ora8iDepEnt", false, false, 32, false, false, false, OraIdxLayout::Ora8i, sizeof(s_Oracle8i_Idx),
     sizeof(s_Oracle8_Unq), false, sizeof(s_Oracle8i_Tbl), true},
    {9, "8.0.3", "CSSORAV08030", "VERA08V0110_", "VUDO0100_", "csscr08", 69, kLists803.data(), kProcs803.data(),
     false, false, false, false, false, false, false, false, true, 0, false, true, true, false, true, false, true,
     "OraIdxPart", "Ora8DepEnt", false, false, 32, false, false, false, OraIdxLayout::Ora8, sizeof(s_Oracle8_Idx),
     sizeof(s_Oracle8_Unq), true, sizeof(s_Oracle8_Tbl), false},
    {8, "7.3", "CSSORAV07322", "ZEZO07Z0109_", "VUDO0100_", "csscr07", 60, kLists73.data(), kProcs73.data(),
     false, false, false, false, false, false, false, false, true, 0, false, true, false, false, true, false,
     false, "OraIdxPart", "Ora7DepEnt", true, true, 16, true, true, true, OraIdxLayout::Ora7, sizeof(s_Oracle7_Idx),
     sizeof(s_Oracle7_Unq), false, sizeof(s_Oracle7_Tbl), false},
};

// ---- parsing the row tables ---------------------------------------------------------------
struct Parsed {
    // The pName pointers in Rows point into these strings, so a Parsed must not be copied: the
    // copy's rows would still refer to the strings of the source. OraListRows builds each one in
    // place inside its map.
    std::vector<std::string> Names;   // stable: reserved before any row points at one
    // Has the same length and order as Names, one row per token, so a row's index is the column's
    // position in the list.
    std::vector<s_RDB_ImportColDef> Rows;
};

// Splits a list at its blanks and turns each token into one row. "ColName:V30" gives the name
// ":ColName", type VARCHAR, database type 1 and length 30. Each token needs a colon followed by a
// kind letter, as nothing here tests for them. The rows are appended, so p has to be empty on
// entry.
void ParseList(const char* cols, Parsed* p)
{
    // The tokens are gathered first because their number has to be known before the names are
    // stored; see the reserve below.
    std::vector<std::string> tokens;
    for (const char* s = cols; *s;) {
        // The lists are written as adjacent string literals, most of them ending in a blank, so
        // blanks are skipped as a run and it does not matter how a list is cut over its lines.
        while (*s == ' ')
            ++s;
        // The token is the range from s up to e, with e on the next blank or on the terminating
        // null.
        const char* e = s;
        while (*e && *e != ' ')
            ++e;
        // Trailing blanks leave s on the terminating null, where e equals s. Without this test
        // such a list would produce an empty token and a row without a name.
        if (e > s)
            tokens.emplace_back(s, e);
        // Moves to the blank or the null that ended the token. The loop condition then ends the
        // scan or the next round skips the blank.
        s = e;
    }
    // A short name is commonly kept inside the std::string object itself, so if the vector grew
    // while rows were being added, the pName pointers already stored would refer to freed memory.
    // With the room reserved, push_back does not move the strings.
    p->Names.reserve(tokens.size());
    for (const std::string& t : tokens) {
        size_t colon = t.find(':');
        // The colon in front makes the stored name equal to the placeholder in the call text.
        // Callers of OraColAt have to include it: ":ColNum" is found, "ColNum" is not.
        p->Names.push_back(":" + t.substr(0, colon));
        char kind = t[colon + 1];
        // For I, J and S nothing follows the letter and atoi returns 0, which is not used because
        // those kinds have fixed lengths. In "RowCount:I" the colon is at 8, so the pointer is at
        // offset 10, the terminating null.
        int32_t len = std::atoi(t.c_str() + colon + 2);
        // Value-initialised, so the fields of the row that are not set below are zero.
        s_RDB_ImportColDef r{};
        // Taken from the stored string and not from the token, as the tokens are gone when the
        // function returns.
        r.pName = p->Names.back().c_str();
        switch (kind) {
        case 'I': r.DataType = RDB_DT_INTEGER; r.DBMSIntType = 2; r.Len = 4; break;
        case 'J': r.DataType = RDB_DT_INTEGER; r.DBMSIntType = 3; r.Len = 4; break;
        case 'S': r.DataType = RDB_DT_SMALLINT; r.DBMSIntType = 2; r.Len = 2; break;
        case 'C': r.DataType = RDB_DT_CHAR; r.DBMSIntType = 96; r.Len = len; break;
        // V lands here together with any letter not listed above, so a new kind needs its own case
        // before it is used in a list. Len is the number given in the list; the 16-bit length
        // field is not added to it here.
        default: r.DataType = RDB_DT_VARCHAR; r.DBMSIntType = 1; r.Len = len; break;
        }
        p->Rows.push_back(r);
    }
}

// Guards the map of parsed lists inside OraListRows. It is taken last: OraColMap calls OraListRows
// while holding its own mutex, and OraListRows takes no other lock, so the two cannot block each
// other. ParseList runs under it and must not call OraListRows.
std::mutex g_parseMu;

}  // namespace

// The entries run from the newest release to the oldest. OraRel and OraColMap rely on 9.2.0 being
// the first one, so a reordering would change both the fallback and the base of the column maps.
const std::vector<OraRelease>& OraReleases() { return kReleases; }

#ifdef ORA_ANY_RELEASE
namespace {
// Starts as the release the library was built for, so OraRel gives the same answer as in a fixed
// build until OraUseRelease is called. It is atomic because one thread may set it while others
// read it.
std::atomic<uint8_t> g_release{ORA_DLLVER};
}
// The number is not checked here; one that is not in the table makes OraRel fall back to 9.2.0.
// Keep the release unchanged between binding and unbinding, as QHdynamn finds the vector to clear
// through OraRel. Columns already parsed are kept per release, so switching back and forth costs
// no new parsing.
void OraUseRelease(uint8_t dllVer) { g_release = dllVer; }
#endif

// Finds the traits of the release in use. The reference points into the constant table and stays
// valid for the process. The other functions get their release from it or take the result as a
// parameter, so this is the one place where the choice is made.
const OraRelease& OraRel()
{
#ifdef ORA_ANY_RELEASE
    // Read once into a local, so that the whole search compares against one value even if another
    // thread changes the release meanwhile.
    const uint8_t want = g_release;
#else
    const uint8_t want = ORA_DLLVER;
#endif
    for (const OraRelease& r : kReleases)
        if (r.DllVer == want)
            return r;
    // An unlisted number gets the 9.2.0 entry, whose DllVer is 36 and not the number asked for.
    // Code that indexes by the returned DllVer then uses slot 36.
    return kReleases.front();
}

// Returns the columns of one list, parsing them at the first request. The reference may be used
// after the lock is gone, because std::map does not move its entries and the rows do not change
// once parsed. An unbound list gives an empty vector. The id must be a real list, since it is used
// as an index without a test; OraColAt does that test for its callers.
const std::vector<s_RDB_ImportColDef>& OraListRows(const OraRelease& r, OraList l)
{
    // Parsed once per release and list; the names stay for the process.
    static std::map<std::pair<int, int>, Parsed> parsed;
    // Held through the lookup and the parsing, so two threads asking for the same new list cannot
    // both append rows to it.
    std::lock_guard<std::mutex> lk(g_parseMu);
    // Creates an empty entry if there is none. The key is the release number and not the address
    // of r, so each DllVer has to be unique in kReleases or two releases would share parsed lists.
    Parsed& p = parsed[{r.DllVer, l}];
    // An unbound list has null columns and stays empty, which means that this test is repeated at
    // each call without any parsing. The null test is needed because ParseList reads its text at
    // once.
    if (p.Rows.empty() && r.Lists[l].Cols)
        ParseList(r.Lists[l].Cols, &p);
    return p.Rows;
}

// Gives the zero-based position of a column in this release's list, or -1 when the list is
// negative or unbound or the name is not in it. In 9.2.0 ":ColNum" of OraColRec gives 1, after
// ":ColLen". Upper and lower case count, and the result has to be tested before it is used as an
// index.
int OraColAt(const OraRelease& r, OraList l, const char* name)
{
    // The sign is tested first, because a negative id would otherwise read in front of the Lists
    // array.
    if (l < 0 || !r.Lists[l].RowTable)
        return -1;
    const std::vector<s_RDB_ImportColDef>& rows = OraListRows(r, l);
    // A plain search over at most a few dozen columns. Code that translates whole rows can take
    // the positions from OraColMap, which searches once per release and list.
    for (size_t i = 0; i < rows.size(); ++i)
        if (std::strcmp(rows[i].pName, name) == 0)
            return static_cast<int>(i);
    return -1;
}

// For each column of the 9.2.0 list, in that order, gives its position in r's list or -1. For the
// slot list of 8.0.3 the map starts -1, 0, 1, because PartObjNum is missing there; Comp at index
// 17 gives -1 and PartName at 18 gives 16. Columns that only the older release has, such as
// UnqIdx, do not appear in the map at all.
const std::vector<int>& OraColMap(const OraRelease& r, OraList l)
{
    // Kept for the process like the parsed lists. The reference returned stays valid because map
    // entries do not move and a filled vector is not changed again.
    static std::map<std::pair<int, int>, std::vector<int>> maps;
    static std::mutex mu;
    // The first release, 9.2.0, is the base, so the map for 9.2.0 itself is 0, 1, 2 and so on. A
    // list unbound in r still gives a map of full length, with -1 in each place.
    const std::vector<s_RDB_ImportColDef>& base = OraListRows(kReleases.front(), l);
    // Held while OraColAt and OraListRows take the parse lock inside the loop. The order is this
    // mutex first and the parse lock second; taking them the other way round elsewhere could
    // deadlock.
    std::lock_guard<std::mutex> lk(mu);
    std::vector<int>& m = maps[{r.DllVer, l}];
    // Filled only once. As each base column adds exactly one entry, the finished map has as many
    // entries as the 9.2.0 list, and a caller may index it by any 9.2.0 position.
    if (m.empty())
        for (const s_RDB_ImportColDef& c : base) {
            // A column of another kind (8.0.3's letters for 9.2.0's numbers) is
            // not the same column: it is read by name.
            const int at = OraColAt(r, l, c.pName);
            // The sign test has to come before the conversion to size_t, or -1 would become a huge
            // index. Only the type is compared, not the length: the column DataType of 7.3 has 8
            // characters against 9 and still counts as the same. DeleteRule of 8.0.3 is found at
            // 12 but is a character there and an integer in 9.2.0, so it becomes -1.
            const bool same = at >= 0 && OraListRows(r, l)[static_cast<size_t>(at)].DataType == c.DataType;
            m.push_back(same ? at : -1);
        }
    return m;
}

// Adds the fixed part of the block and the room for one column list per bound list. It has to
// follow the same lists by the same test and the same RdbColListSize as OraBuildColVec, which
// writes into the storage without checking its end.
size_t OraColVecSize(const OraRelease& r)
{
    size_t size = sizeof(CSS_ORA_ColVec);
    // An unbound list adds nothing, so the older releases, with fewer lists, normally need a
    // smaller block.
    for (int l = 0; l < OraNumLists; ++l)
        if (r.Lists[l].RowTable)
            size += RdbColListSize(static_cast<int32_t>(OraListRows(r, static_cast<OraList>(l)).size()));
    return size;
}

// Lays out the block as the fixed struct followed by the column lists, packed one after the other
// in list order. The storage must be at least as large as OraColVecSize gives for the same
// release. The pointers stored in List point into the block itself, so it cannot be moved or
// copied as raw bytes afterwards.
void OraBuildColVec(const OraRelease& r, CSS_ORA_ColVec* blk, size_t size)
{
    CssSetHeader(&blk->Header, static_cast<uint32_t>(size), "OracleColVec", ORA_COLVEC_CBID);
    RDB_PubFunc* rdb = rdbgfloc();
    // The first list starts directly behind the fixed struct, which is the part OraColVecSize
    // counts first.
    char* at = reinterpret_cast<char*>(blk) + sizeof(CSS_ORA_ColVec);
    for (int l = 0; l < OraNumLists; ++l) {
        // No column list is built and the write position does not move, in agreement with the size
        // calculation.
        if (!r.Lists[l].RowTable)
            continue;
        const std::vector<s_RDB_ImportColDef>& rows = OraListRows(r, static_cast<OraList>(l));
        // The address is stored before the position advances, so List[l] marks the start of this
        // list and not its end.
        blk->List[l] = reinterpret_cast<RDB_ColList*>(at);
        at += RdbColListSize(static_cast<int32_t>(rows.size()));
        // Receives the parsed rows with the places for the column list and the record length of
        // this list. The rows and their names belong to the cache in OraListRows and last for the
        // process, so they outlive the block.
        rdb->RDBImportStaticColDef(static_cast<int32_t>(rows.size()), rows.data(), blk->List[l], &blk->RecLen[l]);
    }
}

// Asks the environment for the catalog services anchor at each call and keeps no copy of it. The
// result of EnvGetCompDB is not looked at: the pointer starts as null, and null is what the
// callers test for.
CSS_DescBlk* OraAnchor()
{
    void* anchor = nullptr;
    envgfloc()->EnvGetCompDB(0, KQT_COMP_CSS, &anchor);
    return static_cast<CSS_DescBlk*>(anchor);
}

// Gives the block that QHdynamn stored in the vector of the current release. The result is null
// when there is no anchor, no vector for the release or no block bound, so callers have to test
// it. Do not keep the pointer past unbinding, since the block is freed there.
const CSS_ORA_ColVec* OraColVec()
{
    CSS_DescBlk* a = OraAnchor();
    // The slot number is DllVer itself, for example 36 for 9.2.0 and 11 for 9.0.1, and not the
    // position of the release in kReleases.
    CSS_DBMSFvec* v = a ? a->pDBMSVec[OraRel().DllVer] : nullptr;
    return v ? static_cast<const CSS_ORA_ColVec*>(v->pDBMSImpColVec) : nullptr;
}

namespace {

// Sets a vector member to its function or to null. Both types are deduced and the assignment is an
// ordinary one without a cast, so a function whose signature does not fit the member fails to
// compile.
template <class F, class G>
void Put(F& slot, G fn, bool bind)
{
    slot = bind ? fn : nullptr;
}

// The one list of members serves both binding and clearing, so a member added here is cleared at
// unbinding without further work. It does not depend on the release: the same functions are bound
// for each one, and differences between releases have to be handled through OraRel.
void FillMembers(CSS_DBMSFvec* v, bool b)
{
    // This is the member whose null value tells catalog services that the driver did not bind, so
    // it has to be null again whenever binding is given up.
    Put(v->pCssGetTblRec, OraGTbl, b);
    Put(v->pCssExpTblRec, OraETbl, b);
    Put(v->pCssGetTblList, OraTLst, b);
    Put(v->pCssGetVueText, OraVTxt, b);
    Put(v->pCssIntTBLProc, OraIntTBL, b);
    // Handed the same flag, so that the members it looks after follow both binding and clearing. A
    // change to that function has to keep both directions.
    OraFillQuiet(v, b);
    Put(v->pCssGetColRec, OraGCol, b);
    Put(v->pCssIntCOLProc, OraIntCOL, b);
    Put(v->pCssExpColRec, OraECol, b);
    Put(v->pCssGetSeqRec, OraGSeq, b);
    Put(v->pCssGetSeqList, OraQLst, b);
    Put(v->pCssIntSEQProc, OraIntSEQ, b);
    Put(v->pCssGetPKDRec, OraGPKd, b);
    Put(v->pCssGetPKDList, OraPLst, b);
    Put(v->pCssIntPKDProc, OraIntPKD, b);
    Put(v->pCssGetRelSet, OraGRel, b);
    Put(v->pCssGetConSet, OraGCon, b);
    Put(v->pCssGetRelList, OraRLst, b);
    Put(v->pCssIntRELProc, OraIntREL, b);
    Put(v->pCssGetIdxRec, OraGIdx, b);
    Put(v->pCssGetIdxList, OraILst, b);
    Put(v->pCssIntIDXProc, OraIntIDX, b);
    Put(v->pCssDdlIDXProc, OraDdlIDX, b);
    Put(v->pCssDdlUNQProc, OraDdlUNQ, b);
    Put(v->pCssDdlCOLProc, OraDdlCOL, b);
    Put(v->pCssDdlPKDProc, OraDdlPKD, b);
    Put(v->pCssDdlRELProc, OraDdlREL, b);
    Put(v->pCssDdlSEQProc, OraDdlSEQ, b);
    Put(v->pCssGetChkData, OraGChk, b);
    Put(v->pCssDdlCHKProc, OraDdlCHK, b);
    Put(v->pCssIntCHKProc, OraIntCHK, b);
    Put(v->pCssIntRULProc, OraIntRUL, b);
    Put(v->pCssDdlRULProc, OraDdlRUL, b);
    Put(v->pCssIntDFTProc, OraIntDFT, b);
    Put(v->pCssDdlDFTProc, OraDdlDFT, b);
    Put(v->pCssIntTSPProc, OraIntTSP, b);
    Put(v->pCssGetSpcData, OraGSpc, b);
    Put(v->pCssGetSpcList, OraSLst, b);
    Put(v->pCssGetDbmSign, OraGSig, b);
    Put(v->pCssChkNameSpc, OraCNSp, b);
    Put(v->pCssGetErrMsg, OraGErr, b);
    Put(v->pCssGetTrgData, OraGTri, b);
    Put(v->pCssGetSynData, OraGSyn, b);
    Put(v->pCssGetSynList, OraYLst, b);
    Put(v->pCssDdlSYNProc, OraDdlSYN, b);
    Put(v->pCssGetCidList, OraCLst, b);
    Put(v->pCssGetPrcData, OraGPrc, b);
    Put(v->pCssGetPrcList, OraFLst, b);
    Put(v->pCssExeDbmsSrv, OraESrv, b);
}

}  // namespace

namespace {
// The block this library obtained: given back at unbinding even when
// catalog services has already given its vectors back (process end where
// drivers are not unloaded by catalog services).
void* g_block = nullptr;
// Freeing needs the size that was asked for, so it is stored with the pointer. The two are set
// together and cleared together; zero goes with a null g_block.
uint32_t g_blockSize = 0;

// Gives back the block if there is one and forgets it. Because the pointer is cleared, a second
// call does nothing, which lets QHdynamn call it both before binding and at each unbinding. It
// does not touch the vector, so the caller has to clear or replace pDBMSImpColVec.
void FreeBlock()
{
    if (g_block)
        envgfloc()->EnvFreeVStg(g_block, g_blockSize, ORA_VSTG_POOL);
    // Cleared whatever EnvFreeVStg returns, so a block is handed back at most once.
    g_block = nullptr;
    g_blockSize = 0;
}
}  // namespace

// Entry point for binding with mode 1 and unbinding with mode 2; any other mode changes nothing.
// It returns no status, so a failed binding shows only in the vector's members being null.
void QHdynamn(int16_t mode)
{
    CssFrame fr;
    CSS_DescBlk* anchor = OraAnchor();
    const OraRelease& r = OraRel();
    // Null when catalog services has no anchor or has no vector in the slot of this release.
    // Binding then does nothing, while unbinding still frees the block.
    CSS_DBMSFvec* v = anchor ? anchor->pDBMSVec[r.DllVer] : nullptr;
    // Handled before the test for a missing vector, as unbinding has work to do even without one.
    if (mode == 2) {
        if (v) {
            FillMembers(v, false);
            // Cleared before the block is freed, so that OraColVec gives null from here on and not
            // a pointer to storage already returned.
            v->pDBMSImpColVec = nullptr;
        }
        // Outside the test of v on purpose: the block is found through g_block, so it is given
        // back when the vector is gone.
        FreeBlock();
        return;
    }
    // By now mode 2 is done, so this turns away unknown modes and a binding without a vector. A
    // block from an earlier binding is left alone in that case.
    if (!v || mode != 1)
        return;
    // Binding twice without unbinding between would lose the first block, since g_block holds only
    // one. After this call the vector still has the old pointer, but both paths below replace it.
    FreeBlock();
    // Done before the storage is asked for, so the failure path has to take the members back
    // again.
    FillMembers(v, true);
    // The same value is used for the request, for freeing and for the block's header, so it is
    // worked out once.
    const auto size = static_cast<uint32_t>(OraColVecSize(r));
    void* blk = nullptr;
    // Both the return code and the pointer are tested, so a zero return code with a null pointer
    // also counts as a failure.
    if (envgfloc()->EnvGetVStg(&blk, size, ORA_VSTG_POOL, 0) != 0 || !blk) {
        // Nothing kept: catalog services finds pCssGetTblRec null (7061).
        FillMembers(v, false);
        // After FreeBlock above, an older value of this pointer would refer to storage already
        // returned, so it is cleared along with the members.
        v->pDBMSImpColVec = nullptr;
        return;
    }
    // Recorded as soon as the request has succeeded, so that a later unbinding or a new binding
    // finds the block and gives it back.
    g_block = blk;
    g_blockSize = size;
    // OraColVec finds the block through this pointer. Its column lists are filled in by the next
    // call, so the lists may be used only after QHdynamn has returned.
    v->pDBMSImpColVec = blk;
    // Uses the same release entry as the size calculation. With a different one the lists might
    // not fit into the storage just obtained.
    OraBuildColVec(r, static_cast<CSS_ORA_ColVec*>(blk), size);
}
