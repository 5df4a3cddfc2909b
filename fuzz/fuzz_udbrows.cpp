// fuzz_udbrows - the DB2 UDB catalog driver's readers of fetched rows for
// indexes (GIdx, ILst), relationships (GRel, GCon, RLst), checks (GChk, then
// IntCHK on each), aliases (GSyn, YLst), and with the first byte's high bit
// set triggers and their texts (GTri), routine lists (FLst), the name space
// check's probes (CNSp), the specific functions and procedures of a name
// with their parameter, result and cast lists and their texts (GPrc), the
// routines then turned into data definition elements (DdlFUN, DdlPRC, whose
// text requests are answered by the same bytes): the first byte picks the member,
// the second its options (index kinds and exclusions, the list's SelMode,
// whether a 256-byte inbound code page table follows), the rest is what the
// catalog answers; its last byte also picks the release bound (7.20, 7.10,
// 6.10, 5.20 or 5.00: their own statement sets and forms). The driver's
// modules and the shared DB2 frame are compiled into the target over the
// client runtime stand-in of db2serve.h
// that serves these bytes: every OPEN, CLOSE and package set succeeds; each FETCH
// or SELECT INTO takes one control byte (end of data, a database error, a
// row, a row the runtime cut, or the last row again many times) and fills the
// statement's output host variables as the runtime does, never past their
// lengths: a string of a length byte's worth of characters and its
// terminator, fixed characters, integers as they come, a CLOB of a 16-bit
// length, an indicator byte where the variable has one. Every name must
// stay within its field, counts within the elements chained, key columns
// within their room, check texts terminated at their length.
#include "cssdbint.h"
#include "cssddl.h"
#include "cssobj.h"
#include "cssrel.h"
#include "db2serve.h"
#include "fuzzrows.h"
#include "vymhost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

CSS_DBMSFvec g_vec;
s_CSS_IntDBAlias g_alias;
s_CSS_IntCID g_cid;
s_RDBConnCB g_conn;

// A cached table T1 of creator C1 with four columns, each with the driver's
// part of a cached column.
struct FakeTable {
    s_CSS_IntTbl Tbl{};
    std::vector<char> Cols;
    std::vector<s_CSS_IntAuxCol> Aux;
};

void MakeTable(FakeTable* t)
{
    static const char* const names[] = {"A", "B", "C", "D"};
    t->Cols.assign(CssColBlockBytes(4, false), 0);
    t->Aux.assign(4, s_CSS_IntAuxCol{});
    auto* a = reinterpret_cast<s_CSS_IntColArray*>(t->Cols.data());
    a->NumCols = 4;
    for (int i = 0; i < 4; ++i) {
        a->Col[i].pColName = names[i];
        a->Col[i].pAuxData = &t->Aux[static_cast<size_t>(i)];
    }
    t->Tbl.pDBAlias = &g_alias;
    t->Tbl.pCID = &g_cid;
    t->Tbl.pTblName = "T1";
    t->Tbl.Type = 'T';
    t->Tbl.CntCols = 4;
    t->Tbl.pCols = a;
}

// A name within its field.
#define CHECK_NAME(f) CheckName(f, sizeof f)

void RunGIdx(KQT_HHEAP heap)
{
    FakeTable t;
    MakeTable(&t);
    CSS_IdxRec r{};
    r.pTbl = &t.Tbl;
    r.hIdxHeap = heap;
    r.ReqDDLData = 1;
    if (Db2GIdx(&g_conn, &r) != 0)
        return;
    CheckCount(r.pIdx, r.NumIdx);
    for (const CSS_IdxSet* e = r.pIdx; e; e = e->pNext) {
        CHECK_NAME(e->CreatorID);
        CHECK_NAME(e->IndexName);
        // The driver makes room for 16 key columns; 5.00 reads no data
        // definition part and leaves it null.
        if (e->NumCols < 0 || e->NumCols > 16 || e->KeyCols < 0 || e->KeyCols > 16)
            abort();
        if (!e->pIdxDDL != Db2Bound().Forms500)
            abort();
        for (int j = 0; j < e->NumCols; ++j)
            CHECK_NAME(e->Col[j].ColName);
    }
}

void RunILst(KQT_HHEAP heap, uint8_t opts)
{
    CSS_ILCtlRec l = ListRequest<CSS_ILCtlRec>(&g_alias, heap);
    l.InclType = opts & 7;
    l.ExclType = (opts >> 3) & 6;
    if (Db2ILst(&g_conn, &l) != 0)
        return;
    CheckCount(l.pIdxList, l.NumRecs);
    for (const s_CSSDbmsIndexList* e = l.pIdxList; e; e = e->pNext) {
        CHECK_NAME(e->DBAliasName);
        CHECK_NAME(e->CreatorID);
        CHECK_NAME(e->TableName);
        CHECK_NAME(e->DefinerID);
        CHECK_NAME(e->IndexName);
        if (e->NumCols < 0)
            abort();
        for (int j = 0; j < e->NumCols; ++j)
            CHECK_NAME(e->Col[j].ColName);
    }
}

void RunGRel(KQT_HHEAP heap)
{
    CSS_Cid_RelSet r{};
    r.pDBA = &g_alias;
    r.pCIDName = "C1";
    r.hMemHeap = heap;
    if (Db2GRel(&g_conn, &r) != 0)
        return;
    CheckCount(r.pRel, r.NumRels);
    for (const CSS_Cid_RelEnt* e = r.pRel; e; e = e->pNext) {
        CHECK_NAME(e->ParCIDName);
        CHECK_NAME(e->DepCIDName);
        CHECK_NAME(e->RelName);
        CHECK_NAME(e->ParTblName);
        CHECK_NAME(e->DepTblName);
        CHECK_NAME(e->ParDbName);
    }
}

void RunGCon(KQT_HHEAP heap)
{
    FakeTable par, dep;
    MakeTable(&par);
    MakeTable(&dep);
    dep.Tbl.pTblName = "T2";
    s_CSS_Rel_Link link{};
    link.Ivals.DBMS.pParDBName = "PK1";
    CSS_RelConSet r{};
    r.pDBA = &g_alias;
    r.pPCID = r.pDCID = &g_cid;
    r.pPTBL = &par.Tbl;
    r.pDTBL = &dep.Tbl;
    r.pRLnk = &link;
    r.pRelName = "R1";
    r.hMemHeap = heap;
    if (Db2GCon(&g_conn, &r) != 0)
        return;
    if (r.NumCols < 0 || r.NumRecs != 2 * r.NumCols)
        abort();
    int64_t n = 0;
    for (const CSS_Rel_ConEnt* e = r.pCon; e; e = e->pNext) {
        if (++n > 2 * int64_t{r.NumCols} || e->ColIdx < 1 || e->ColIdx > r.NumCols)
            abort();
        CHECK_NAME(e->ColName);
    }
}

void RunRLst(KQT_HHEAP heap, uint8_t opts)
{
    CSS_RLCtlRec l = ListRequest<CSS_RLCtlRec>(&g_alias, heap);
    l.SelMode = opts & 7;
    std::snprintf(l.CidName, sizeof l.CidName, "%s", (opts & 1) ? "C%" : "C1");
    std::snprintf(l.TblName, sizeof l.TblName, "%s", (opts & 2) ? "T%" : "T1");
    std::snprintf(l.RelName, sizeof l.RelName, "%s", (opts & 4) ? "%" : "R1");
    if (Db2RLst(&g_conn, &l) != 0)
        return;
    CheckCount(l.pFkList, l.NumRecs);
    for (const s_CSSFKList* e = l.pFkList; e; e = e->pNext) {
        CHECK_NAME(e->DepDBAlias);
        CHECK_NAME(e->DepCID);
        CHECK_NAME(e->DepTblName);
        CHECK_NAME(e->RelName);
        CHECK_NAME(e->ParDBAlias);
        CHECK_NAME(e->ParCID);
        CHECK_NAME(e->ParTblName);
    }
}

void RunGChk(KQT_HHEAP heap)
{
    FakeTable t;
    MakeTable(&t);
    CSS_CheckRec r{};
    r.pTbl = &t.Tbl;
    r.hChkHeap = heap;
    if (Db2GChk(&g_conn, &r) != 0)
        return;
    CheckCount(r.pChk, r.NumChk);
    for (CSS_CheckSet* e = r.pChk; e; e = e->pNext) {
        CHECK_NAME(e->Name);
        CHECK_NAME(e->ColName);
        if (e->TextLen < 0 || !e->pText || e->pText[e->TextLen] != '\0')
            abort();
        if (e->Column && (e->ColId < 1 || e->ColId > 4))
            abort();
        // The check as catalog services caches it, then the driver's hook.
        std::vector<char> area(CssChkBytes(e->TextLen), 0);
        auto* ic = reinterpret_cast<s_CSSInt_Chk*>(area.data());
        ic->pTbl = &t.Tbl;
        ic->pName = e->Name;
        ic->TextLen = e->TextLen;
        ic->ColId = e->ColId;
        ic->Column = e->Column;
        ic->VirtExp = e->VirtExp;
        std::memcpy(ic->Text, e->pText, static_cast<size_t>(e->TextLen) + 1);
        Db2IntCHK(ic, e, 1);
    }
}

void RunGSyn(uint8_t opts)
{
    s_CSS_SynRec r{};
    r.pDBA = &g_alias;
    r.SubType = (opts & 1) ? 'S' : 'A';
    std::snprintf(r.Owner, sizeof r.Owner, "C1");
    std::snprintf(r.Name, sizeof r.Name, "A1");
    if (Db2GSyn(&g_conn, &r) != 0)
        return;
    CHECK_NAME(r.Owner);
    CHECK_NAME(r.Name);
    CHECK_NAME(r.RefOwner);
    CHECK_NAME(r.RefName);
    CHECK_NAME(r.RefLName);
}

void RunYLst(KQT_HHEAP heap, uint8_t opts)
{
    s_CSS_YLCtlRec l = ListRequest<s_CSS_YLCtlRec>(&g_alias, heap);
    l.RecType = static_cast<int16_t>(1 + (opts & 3) % 3);
    l.SelMode = (opts >> 2) & 3;
    std::snprintf(l.CidName, sizeof l.CidName, "%s", (l.SelMode & 1) ? "C%" : "C1");
    std::snprintf(l.SynName, sizeof l.SynName, "%s", (l.SelMode & 2) ? "A%" : "A1");
    if (Db2YLst(&g_conn, &l) != 0)
        return;
    CheckCount(l.pSynList, l.NumRecs);
    for (const s_CSSSynList* e = l.pSynList; e; e = e->pNext) {
        CHECK_NAME(e->CreatorID);
        CHECK_NAME(e->Name);
        CHECK_NAME(e->RefCreatorID);
        CHECK_NAME(e->RefName);
    }
}

void RunGTri(KQT_HHEAP heap)
{
    FakeTable t;
    MakeTable(&t);
    s_CSS_TrigRec r{};
    r.pTbl = &t.Tbl;
    r.hTrgHeap = heap;
    r.ReqType = 'B';
    if (Db2GTri(&g_conn, &r) != 0)
        return;
    CheckCount(r.pTrgSet, r.NumRec);
    for (const s_CSS_TrigSet* e = r.pTrgSet; e; e = e->pNext) {
        CHECK_NAME(e->Owner);
        CHECK_NAME(e->Name);
        if (e->TextLen < 1)
            abort();
    }
}

// One trigger's text with the length cached for it from the options: the
// storage must hold the text and its terminator, however long it came.
void RunTriText(uint8_t opts)
{
    FakeTable t;
    MakeTable(&t);
    s_CSS_IntTri tri{};
    tri.pTbl = &t.Tbl;
    tri.pOwner = "C1";
    tri.pName = "TR1";
    tri.TextLen = (opts & 0x3F) * 37;
    s_CSS_TrigRec r{};
    r.pTri = &tri;
    r.ReqType = 'T';
    const int16_t rc = Db2GTri(&g_conn, &r);
    if (!r.pText)
        return;
    if (rc != 0 || r.TextLen < 1 || strnlen(r.pText, static_cast<size_t>(r.TextLen)) >= static_cast<size_t>(r.TextLen))
        abort();
    memgfloc()->MemFree(r.pText, static_cast<uint32_t>(r.TextLen), 0);
}

void RunFLst(KQT_HHEAP heap, uint8_t opts)
{
    s_CSS_FLCtlRec l = ListRequest<s_CSS_FLCtlRec>(&g_alias, heap);
    l.SubType = static_cast<int16_t>(opts & 7);
    l.SelMode = (opts >> 3) & 3;
    std::snprintf(l.CidName, sizeof l.CidName, "%s", (l.SelMode & 1) ? "C%" : "C1");
    std::snprintf(l.PrcName, sizeof l.PrcName, "%s", (l.SelMode & 2) ? "P%" : "P1");
    const int16_t rc = Db2FLst(&g_conn, &l);
    if (rc != 0)
        return;
    for (const s_CSSProcList* e = l.pPrcList; e; e = e->pNext) {
        CHECK_NAME(e->CreatorID);
        CHECK_NAME(e->ProcName);
    }
}

// The name space check of a type code from the options; the conflict names
// stay within their 65 bytes, a guard behind them untouched.
void RunCNSp(uint8_t opts)
{
    char conflict[2][CSS_NAME_LEN + 8];
    std::memset(conflict, 0x5A, sizeof conflict);
    conflict[0][0] = conflict[1][0] = '\0';
    CSS_CNS_CtlRec r{};
    r.pDBA = &g_alias;
    r.pCreatorID = (opts & 0x40) ? "C1" : "A_CREATOR_NAME_OF_TWENTY";
    r.pObjectName = (opts & 0x20) ? "N1" : "AN_OBJECT_NAME_OF_SOME_LENGTH";
    r.pObjectQualifier = "T1";
    r.pQualifierCreator = "C1";
    r.pConflictCreator = conflict[0];
    r.pConflictObjectName = conflict[1];
    r.ucObjectType = static_cast<uint8_t>(opts % 32);
    if (Db2CNSp(&g_conn, &r) != 0)
        return;
    for (auto& c : conflict) {
        CheckName(c, CSS_NAME_LEN);
        for (size_t i = CSS_NAME_LEN; i < sizeof c; ++i)
            if (c[i] != 0x5A)
                abort();
    }
}

// A list of `n` parameters read through its room: each typed and named
// within its own storage.
void CheckParms(const s_CSSINT_CallParm* l)
{
    if (!l)
        return;
    if (l->ParmCnt < 0)
        abort();
    for (int i = 0; i < l->ParmCnt; ++i) {
        const s_Parm_Set& p = l->Parms[i];
        if (!p.pDType || std::strlen(p.pDType) > 128 || (p.pPName && std::strlen(p.pPName) > 128))
            abort();
    }
}

// The data type table and the record cache catalog services would hand the
// driver; the cache opened for one run.
CSS_DescBlk g_anchor;
std::vector<s_CSSInt_DBMS_DataType> g_types;

s_CSSInt_DBMS_DataType TypeRow(const char* name, uint8_t cls, uint8_t code, int16_t icode)
{
    s_CSSInt_DBMS_DataType r{};
    std::memset(r.DName, ' ', 18);
    std::memcpy(r.DName, name, std::strlen(name));
    r.DClass = cls;
    r.DCode = code;
    r.ICode = icode;
    return r;
}

struct RecordCache {
    RecordCache()
    {
        if (memgfloc()->MemEHeapOpen(&g_anchor.hRECCache, 4096, 0) != 0)
            abort();
    }
    ~RecordCache() { memgfloc()->MemEHeapClose(g_anchor.hRECCache); }
};

// Catalog services' text request as the data definition members make it:
// the driver's own text request answered by the next bytes.
int16_t AcquireText(void* pObj, int16_t oType, char** text1, char** text2, int32_t* len1, int32_t* len2)
{
    *text1 = nullptr;
    *len1 = 0;
    s_CSS_ProcRec r{};
    r.pDBA = &g_alias;
    r.ReqType = 'T';
    r.SubType = oType == CSS_OTYPE_FUNCTION ? 'F' : 'P';
    const char* name = oType == CSS_OTYPE_FUNCTION ? static_cast<s_CSSIntFun*>(pObj)->pName
                                                   : static_cast<s_CSSIntPrc*>(pObj)->pName;
    std::snprintf(r.Owner, sizeof r.Owner, "C1");
    std::snprintf(r.Name, sizeof r.Name, "%s", name ? name : "");
    if (int16_t rc = Db2GPrc(&g_conn, &r))
        return rc;
    *text1 = r.pTextP;
    *len1 = r.TextPLen;
    if (len2)
        *len2 = r.TextBLen;
    if (text2)
        *text2 = r.pTextB;
    else if (r.pTextB)
        memgfloc()->MemFree(r.pTextB, static_cast<uint32_t>(r.TextBLen), 0);
    return 0;
}

// The data definition heap the DDL members allocate from, for this run.
struct DdlHeap {
    CSS_ThrdBlk Tb{};
    void* Was = nullptr;
    DdlHeap()
    {
        ENV_ThrdDesc* tls = envgfloc()->EnvGetTLS();
        Was = tls->pCssTb;
        if (memgfloc()->MemHeapOpen(&Tb.hDDLHeap, 16, 150) != 0)
            abort();
        tls->pCssTb = &Tb;
    }
    ~DdlHeap()
    {
        envgfloc()->EnvGetTLS()->pCssTb = Was;
        memgfloc()->MemHeapClose(Tb.hDDLHeap);
    }
};

void RunGPrc(uint8_t opts)
{
    RecordCache cache;
    s_CSS_ProcRec r{};
    r.pDBA = &g_alias;
    r.ReqType = 'B';
    r.SubType = (opts & 1) ? 'P' : 'F';
    std::snprintf(r.Owner, sizeof r.Owner, "C1");
    std::snprintf(r.Name, sizeof r.Name, "R1");
    if (Db2GPrc(&g_conn, &r) != 0)
        return;
    CHECK_NAME(r.Owner);
    CHECK_NAME(r.Name);
    DdlHeap ddl;
    s_CSS_IntCID cid = g_cid;
    if (r.SubType == 'F') {
        CheckCount(static_cast<const s_Db2UDB_Fun*>(r.pDB2Fun), r.DB2Cnt);
        for (auto* f = static_cast<const s_Db2UDB_Fun*>(r.pDB2Fun); f; f = f->pNext) {
            if (!f->pSpecTxt || f->ExtSrcLen < 0)
                abort();
            CheckParms(f->pFunParm);
            CheckParms(f->pFunRets);
            CheckParms(f->pFunCast);
        }
        s_CSSIntFun in{};
        in.pCid = &cid;
        in.pName = "R1";
        in.DB2Cnt = r.DB2Cnt;
        in.pDB2Func = r.pDB2Fun;
        s_CSSDDL_Function out{};
        Db2DdlFUN(&in, &out, 0);
    } else {
        CheckCount(static_cast<const s_Db2UDB_Prc*>(r.pDB2Proc), r.DB2Cnt);
        for (auto* p = static_cast<const s_Db2UDB_Prc*>(r.pDB2Proc); p; p = p->pNext) {
            if (!p->pSpecTxt || p->ExtSrcLen < 0)
                abort();
            CheckParms(p->pPrcParm);
        }
        s_CSSIntPrc in{};
        in.pCid = &cid;
        in.pName = "R1";
        in.DB2Cnt = r.DB2Cnt;
        in.pDB2Proc = r.pDB2Proc;
        s_CSSDDL_Procedure out{};
        Db2DdlPRC(&in, &out, 0);
    }
}

// A routine's text, and for a function its predicate, with the length
// cached for it from the options: each in storage of the size handed back,
// terminated within it.
void RunPrcText(uint8_t opts)
{
    s_CSS_ProcRec r{};
    r.pDBA = &g_alias;
    r.ReqType = 'T';
    r.SubType = (opts & 1) ? 'P' : 'F';
    r.TextPLen = (opts >> 1) * 91;
    std::snprintf(r.Owner, sizeof r.Owner, "C1");
    std::snprintf(r.Name, sizeof r.Name, "R1");
    const int16_t rc = Db2GPrc(&g_conn, &r);
    for (auto [text, len] : {std::pair{r.pTextP, r.TextPLen}, std::pair{r.SubType == 'F' ? r.pTextB : nullptr,
                                                                        r.TextBLen}}) {
        if (!text)
            continue;
        if (rc != 0 || len < 1 || strnlen(text, static_cast<size_t>(len)) >= static_cast<size_t>(len))
            abort();
        memgfloc()->MemFree(text, static_cast<uint32_t>(len), 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEnvStartBound();
    Db2Bind(&g_vec, Db2Releases[0], true);
    static CSS_PubFunc css = *static_cast<CSS_PubFunc*>(EnvBind.pCompVec[KQT_COMP_CSS]);
    css.pCSSAcquireText = AcquireText;
    EnvBind.pCompVec[KQT_COMP_CSS] = &css;
    g_types = {TypeRow("INTEGER", 6, 22, 4), TypeRow("DECIMAL", 6, 27, 3), TypeRow("CHAR", 1, 1, 1),
               TypeRow("VARCHAR", 3, 3, 12), TypeRow("SMALLINT", 6, 21, 5), TypeRow("BLOB", 9, 60, 404),
               s_CSSInt_DBMS_DataType{}};
    g_types.back().DClass = 99;
    g_types.back().DCode = 199;
    for (size_t r = 0; r < Db2ReleaseCount; ++r)
        g_anchor.pDTablesDbms[Db2Releases[r].DllVer] = g_types.data();
    envgfloc()->EnvSetCompDB(0, KQT_COMP_CSS, &g_anchor);
    g_alias.pName = "FUZZ";
    g_cid.pDBAlias = &g_alias;
    g_cid.pCIDName = "C1";
    g_conn.DBMSType = DBMS_DB2UDB;
    g_conn.pDBAliasName = "FUZZ";
    g_conn.pDBAliasStoredProcQual = "VYMCOLL";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t member = data[0], opts = data[1];
    Db2Bind(&g_vec, Db2Releases[data[size - 1] % Db2ReleaseCount], true);
    data += 2;
    size -= 2;
    // An inbound code page table: its terminator stays one.
    uint8_t table[256];
    g_conn.pInputCPXlateTable = nullptr;
    if ((opts & 0x80) && size >= sizeof table) {
        std::memcpy(table, data, sizeof table);
        table[0] = 0;
        g_conn.pInputCPXlateTable = table;
        data += sizeof table;
        size -= sizeof table;
    }
    db2serve::Start(data, size);
    MEM_PubFunc* mem = memgfloc();
    KQT_HHEAP heap = 0;
    if (mem->MemHeapOpen(&heap, 16, 150) != 0)
        abort();
    if (member & 0x80) {
        switch ((member & 0x7F) % 6) {
        case 0: RunGTri(heap); break;
        case 1: RunTriText(opts); break;
        case 2: RunFLst(heap, opts); break;
        case 3: RunCNSp(opts); break;
        case 4: RunGPrc(opts); break;
        default: RunPrcText(opts); break;
        }
        mem->MemHeapClose(heap);
        return 0;
    }
    switch (member % 8) {
    case 0: RunGIdx(heap); break;
    case 1: RunILst(heap, opts); break;
    case 2: RunGRel(heap); break;
    case 3: RunGCon(heap); break;
    case 4: RunRLst(heap, opts); break;
    case 5: RunGChk(heap); break;
    case 6: RunGSyn(opts); break;
    default: RunYLst(heap, opts); break;
    }
    mem->MemHeapClose(heap);
    return 0;
}
