// cssdb2rt.h - the routine records both DB2 families share: the
// description chain of a routine's specific functions or procedures that
// the drivers build in the cache's record heap (pDB2Fun, pDB2Proc), their
// parameter, result and cast lists, and the data definition sets copied
// from them, with each release's part (DB272 for DB2 UDB 7.20, MVS61 for
// DB2 for MVS 6.1).
#pragma once

#include "cssddl.h"

#include <cstdint>

// The description chain of a routine's specific routines, built by the
// routine read (requests 26 and 27) in the cache's record heap and owned by
// the cache: one parameter or result entry, a counted list of them, and per
// specific function or procedure its attributes and lists.
struct s_Parm_Set {
    const char* pPName;
    const char* pDSchema;
    const char* pDType;
    int32_t Length;
    int16_t Scale;
    int16_t DBMSType;
    uint8_t RDBClass;
    uint8_t RDBType;
    char ForBit;
    char AsLoc;
    char ParmMode;   // procedures 'I', 'O', 'B'; functions ' '
    char Encode;
    const char* pXGrpName;
};
// Type: 1 function parameters, 2 a scalar function's result, 3 its cast,
// 4 a table function's result columns, 5 procedure parameters.
struct s_CSSINT_CallParm {
    int16_t ParmCnt;
    int16_t Type;
    s_Parm_Set Parms[1];   // as many as the list has room for
};
struct s_IntDb2UDB72_Fun {
    int32_t Cardinality;
    int16_t ResultCols;
    char Language, ParmStyle, SQLAccess;
    uint16_t Determin : 1, Fenced : 1, NullCall : 1, ExtAct : 1, ScrPad : 1, FinCall : 1, Parallel : 1, DBInfo : 1,
        Spare : 8;
};
// DB2 UDB 6.10 (and before): no SQL access letter; NoSql is a bit of its
// own, the fourth.
struct s_IntDb2UDB61_Fun {
    int32_t Cardinality;
    int16_t ResultCols;
    char Language, ParmStyle;
    uint16_t Determin : 1, Fenced : 1, NullCall : 1, NoSql : 1, ExtAct : 1, ScrPad : 1, FinCall : 1, Parallel : 1,
        DBInfo : 1, Spare : 7;
};
// DB2 for MVS 6.1: what a function's catalog row adds (columns of an
// external function only, but the collection, WLM environment and run
// options of every function; a sourced function's source parameters).
struct s_IntDb2MVS61_Fun {
    int32_t Cardinality;
    int32_t ScratchPadLen;
    int32_t ASUTime;
    char* pRunOptions;   // its own records-heap entry; null: none
    const char* pCollectionID;
    const char* pWLMEnvironment;
    int16_t ResultCols;
    uint16_t SameWLMEnv : 1, Determin : 1, Fenced : 1, NullCall : 1, ExtAct : 1, ScrPad : 1, FinCall : 1,
        Parallel : 1, DBInfo : 1, Resident : 1, ProgMain : 1, CastFun : 1, Spare : 4;
    char Language, ParmStyle, SQLAccess, Security;
    s_CSSINT_CallParm* pFunParm;   // the source function's parameters
};
struct s_Db2UDB_Fun {
    s_Db2UDB_Fun* pNext;
    const char* pSpecTxt;
    const char* pSrcCid;
    const char* pSrcSpecTxt;
    s_CSSINT_CallParm* pFunParm;
    s_CSSINT_CallParm* pFunRets;
    s_CSSINT_CallParm* pFunCast;
    int16_t ExtSrcLen;
    char Type;
    char Mode;   // 'Q' SQL body, 'S' sourced, 'E' external
    uint8_t SpecTxt : 1, SrcBltIn : 1, SrcSpecTxt : 1, Flags : 5;
    union {
        s_IntDb2UDB72_Fun DB272;
        s_IntDb2UDB61_Fun DB261;
        s_IntDb2MVS61_Fun MVS61;
    } Rel;
    char ExtSrcName[1];   // ExtSrcLen bytes, not terminated
};
struct s_IntDb2UDB72_Prc {
    uint16_t NullCall : 1, DBInfo : 1, Spare : 14;
};
struct s_IntDb2MVS61_Prc {
    int32_t ASUTime;
    char* pRunOptions;   // its own records-heap entry; null: none
    const char* pCollectionID;     // null: none
    const char* pWLMEnvironment;   // null: none
    uint16_t SameWLMEnv : 1, NullCall : 1, DBInfo : 1, Resident : 1, CommitOnRet : 1, Spare : 11;
    char Security;
};
struct s_Db2UDB_Prc {
    s_Db2UDB_Prc* pNext;
    const char* pSpecTxt;
    s_CSSINT_CallParm* pPrcParm;
    int16_t ResultSet;
    int16_t ExtSrcLen;
    char Language, ParmStyle, SQLAccess;
    uint8_t SpecTxt : 1, Determin : 1, Fenced : 1, ProgMain : 1, Spare : 4;
    union {
        s_IntDb2UDB72_Prc DB272;
        s_IntDb2MVS61_Prc MVS61;
    } Rel;
    char ExtSrcName[1];
};

// The data definition elements of routines (from the thread's data
// definition heap): per specific routine its attributes, lists and texts.
struct CallParmSet {
    CSSDDL_HEAD;
    s_Parm_Set Parm;
};
struct s_CSSDDL_CallParm {
    int16_t ParmCnt;
    int16_t Type;
    CallParmSet Parms[1];
};
struct s_Db2DDLUDB72_Prc {
    uint16_t NullCall : 1, DBInfo : 1, Spare : 14;
    char SQLAccess;
    uint32_t BodyOffset;
    uint32_t TextLen;
    char* pText;
};
struct s_Db2DDLMVS61_Prc {
    int32_t ASUTime;
    char* pRunOptions;
    const char* pCollectionID;
    const char* pWLMEnvironment;
    uint16_t SameWLMEnv : 1, NullCall : 1, DBInfo : 1, Resident : 1, CommitOnRet : 1, Spare : 11;
    char SQLAccess;
    char Security;
};
struct s_CSSDDL_DB2Proc {
    s_CSSDDL_DB2Proc* pNext;
    CSSDDL_HEAD;
    const char* pSpecTxt;
    s_CSSDDL_CallParm* pPrcParm;
    int16_t ResultSet;
    int16_t ExtSrcLen;
    char Language, ParmStyle;
    uint8_t SpecTxt : 1, Determin : 1, Fenced : 1, ProgMain : 1, Spare : 4;
    union {
        s_Db2DDLUDB72_Prc DB272;
        s_Db2DDLMVS61_Prc MVS61;
    } Rel;
    char ExtSrcName[1];
};
struct s_DDLDb2UDB72_Fun {
    char Language, ParmStyle;
    uint16_t Determin : 1, Fenced : 1, NullCall : 1, ExtAct : 1, ScrPad : 1, FinCall : 1, NoSql : 1, Parallel : 1,
        DBInfo : 1, Spare : 7;
    int32_t Cardinality;
    int16_t ResultCols;
    char SQLAccess;
    uint32_t TextLen;
    char* pText;
    uint32_t PredTextLen;
    char* pPredText;
};
struct s_DDLDb2MVS61_Fun {
    char Language, ParmStyle;
    uint16_t Determin : 1, Fenced : 1, NullCall : 1, ExtAct : 1, ScrPad : 1, FinCall : 1, NoSql : 1, Parallel : 1,
        DBInfo : 1, Resident : 1, ProgMain : 1, CastFun : 1, SameWLM : 1, Spare : 3;
    char SQLAccess, Security;
    int32_t Cardinality;
    int32_t ScratchPadLen;
    int32_t ASUTime;
    char* pRunOptions;
    const char* pCollectionID;
    const char* pWLMEnvironment;
    int16_t ResultCols;
    s_CSSDDL_CallParm* pFunParm;   // the source function's parameters
};
struct s_CSSDDL_DB2Func {
    s_CSSDDL_DB2Func* pNext;
    CSSDDL_HEAD;
    const char* pSpecTxt;
    const char* pSrcCid;
    const char* pSrcSpecTxt;
    s_CSSDDL_CallParm* pFunParm;
    s_CSSDDL_CallParm* pFunRets;
    s_CSSDDL_CallParm* pFunCast;
    int16_t ExtSrcLen;
    char Type, Mode;
    uint8_t SpecTxt : 1, SrcBltIn : 1, SrcSpecTxt : 1, Flags : 5;
    union {
        s_DDLDb2UDB72_Fun DB272;
        s_DDLDb2MVS61_Fun MVS61;
    } Rel;
    char ExtSrcName[1];
};
// The DB2 UDB 7.20 parts of a procedure's and a function's data definition
// objects (DbmsData).
struct s_Db2UDB72_Prc {
    s_CSSDDL_DB2Proc* pPrcSet;
    int16_t SetCnt;
};
struct s_Db2UDB72_Fun {
    s_CSSDDL_DB2Func* pFunSet;
    int16_t SetCnt;
    int16_t Spare;
};
// The DB2 for MVS 6.1 parts of a procedure's and a function's data
// definition objects (DbmsData MVS61).
struct s_Db2MVS61_Prc {
    s_CSSDDL_DB2Proc* pPrcSet;
    int16_t SetCnt;
};
struct s_Db2MVS61_Fun {
    s_CSSDDL_DB2Func* pFunSet;
    int16_t SetCnt;
};
static_assert(sizeof(s_Db2MVS61_Prc) <= CSSDDL_DBMS_AREA && sizeof(s_Db2MVS61_Fun) <= CSSDDL_DBMS_AREA &&
              sizeof(s_Db2UDB72_Prc) <= CSSDDL_DBMS_AREA && sizeof(s_Db2UDB72_Fun) <= CSSDDL_DBMS_AREA);

// The attributes every release's function part has by the same name, from
// `a` into `b` (every one but the SQL access, whose form differs).
template <class A, class B>
void Db2CopyFunctionBits(const A& a, B& b)
{
    b.Cardinality = a.Cardinality;
    b.ResultCols = a.ResultCols;
    b.Language = a.Language;
    b.ParmStyle = a.ParmStyle;
    b.Determin = a.Determin;
    b.Fenced = a.Fenced;
    b.NullCall = a.NullCall;
    b.ExtAct = a.ExtAct;
    b.ScrPad = a.ScrPad;
    b.FinCall = a.FinCall;
    b.Parallel = a.Parallel;
    b.DBInfo = a.DBInfo;
}

// The attributes every release's function part has, from the cached part
// `a` into the data definition part `b` (NoSql for SQL access 'N').
template <class A, class B>
void Db2CopyFunctionAttributes(const A& a, B& b)
{
    Db2CopyFunctionBits(a, b);
    b.SQLAccess = a.SQLAccess;
    b.NoSql = a.SQLAccess == 'N';
}
