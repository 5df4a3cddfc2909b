// fuzz_mvsrel - the DB2 for MVS driver's readers of fetched rows in the
// release the input picks: its last byte (modulo 3) binds 6.1, 5.1 or 4.1
// (MvsBind with MvsReleaseOf), so each reads through its own section map,
// column cuts, sqlasetd rule and row of the release differences. The first
// byte picks the member (modulo 18): tables (GTbl, ETbl), columns (GCol,
// ECol), indexes (GIdx, with storage by the options), primary keys (GPKd),
// relationships (GRel, GCon), checks (GChk), a table space (GSpc), aliases
// (GSyn) and the lists (TLst, PLst, RLst, ILst, CLst, YLst, SLst, DLst); the
// second its options (SelMode, kinds, bit 6: sqlaaloc answers a warning,
// which 4.1 takes as no host variables, bit 7: a 256-byte inbound code page
// table follows); the rest is what the catalog answers, served by the
// runtime of db2serve.h. Every string taken stays within its field and
// within the catalog's longest name, every count matches its chain and
// stays within its room, and what a release does not have is never read
// (no trigger counts, identity, distinct types or LOB parts before 6.1, no
// partitions of a table space, no index names of 4.1's relationships).
#include "csscd61v.h"
#include "cssd2int.h"
#include "cssd2mv.h"
#include "cssobj.h"
#include "cssrel.h"
#include "db2serve.h"
#include "fuzzrows.h"
#include "vymhost.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

CSS_DBMSFvec g_vec;
CSS_DescBlk g_anchor;
s_CSS_IntDBAlias g_alias;
s_CSS_IntCID g_cid;
s_CSS_IntTbl g_tbl;
s_CSS_IntObj g_obj;
s_RDBConnCB g_conn;
uint8_t g_ver = 6;   // DBMSDLLVer of the release bound for the input

// The release's type table as catalog services hands it over.
const s_CSSInt_DBMS_DataType kTypes[] = {
    {"INTEGER ", 6, 22, 4, 1, 496}, {"CHAR    ", 1, 1, 1, 1, 452}, {"VARCHAR ", 3, 3, 12, 1, 448},
    {"BLOB    ", 9, 71, -98, 0, 404}, {"", 99, 199, 0, 0, 0},
};

// A name within its field, a creator or object name also within the
// catalog's longest.
#define CHECK_NAME(f) CheckName(f, sizeof f, sizeof f - 1)
#define CHECK_CID(f) CheckName(f, sizeof f, MVS_CID_MAX)
#define CHECK_OBJ(f) CheckName(f, sizeof f, MVS_NAME_MAX)

const MvsDiffRow& Diff()
{
    return MvsDiffOf(g_ver);
}

void RunGTbl()
{
    CSS_ObjRec b{};
    b.pDBA = &g_alias;
    b.pCID = &g_cid;
    std::snprintf(b.OName, sizeof b.OName, "T1");
    CSS_TblRec r{};
    r.pBldObj = &b;
    if (MvsGTbl(&g_conn, &r) != 0)
        return;
    CHECK_NAME(r.LName);
    CHECK_NAME(r.CName);
    CHECK_NAME(r.TName);
    CHECK_NAME(r.Label);
    if (b.Type == 'T' && !r.RemoteObj && r.TrigCntAvail != Diff().TrigCntAvail)
        abort();
}

void RunETbl(uint8_t opts)
{
    static CSS_ViewText text;
    text.LenViewText = -7;
    g_tbl.Type = (opts & 1) ? 'V' : 'T';
    CSS_TblRec r{};
    r.pObj = &g_obj;
    r.GetDBMSAux = 'Y';
    r.UpdRqBlk.GetViewStatus = 1;
    r.pViewText = &text;
    const int16_t rc = MvsETbl(&g_conn, &r);
    if (rc != 0)
        return;
    CHECK_NAME(r.Label);
    CHECK_NAME(r.DBName);
    CHECK_NAME(r.EdProc);
    CHECK_NAME(r.ValProc);
    CHECK_NAME(r.TBSpace);
    CHECK_NAME(r.IDX_TBSpace);
    CHECK_NAME(r.OBJ_TBSpace);
    if (g_tbl.Type == 'V') {
        if (text.LenViewText < 0 || text.LenViewText > CSS_VIEWTEXT_MAX)
            abort();
        return;
    }
    if (!Diff().Extended && (r.InsTCnt || r.UpdTCnt || r.DelTCnt))
        abort();   // no trigger counts before 6.1
    if (Diff().BlankCodesN) {
        const s_AuxDB261& a = MvsAuxTbl(&r.TblAux)->DB261;
        for (char code : {a.Restrict, a.Audit, a.DataCapture})
            if (code == ' ')
                abort();
    }
}

void CheckColumn(CSS_ColEle* e)
{
    CHECK_NAME(e->ColName);
    CHECK_NAME(e->SysType);
    CHECK_NAME(e->UserType);
    CHECK_NAME(e->Label);
}

void RunGCol(KQT_HHEAP heap)
{
    CSS_ColRec r{};
    r.pTbl = &g_tbl;
    r.hColHeap = heap;
    if (MvsGCol(&g_conn, &r) != 0)
        return;
    CheckCount(r.pCols, r.NumCols);
    for (CSS_ColEle* e = r.pCols; e; e = e->pNext) {
        CheckColumn(e);
        s_Db261_ColRec* d = MvsColRec(e);
        CHECK_NAME(d->StartVal);
        CHECK_NAME(d->MinVal);
        CHECK_NAME(d->MaxVal);
        CHECK_NAME(d->UdtCid);
        CHECK_NAME(d->UdtName);
        for (const s_CSSINT_MVSDB2LobPart* p = d->pLobParts; p; p = p->pNext)
            for (const char* s : {p->pDBName, p->pTSName, p->pAuxTblCreatorID, p->pAuxTblName, p->pIXCreatorID,
                                  p->pIXName})
                if (!s || std::strlen(s) > MVS_NAME_MAX)
                    abort();
        // Before 6.1 a column is neither generated, identity, of a distinct
        // type nor a LOB with parts.
        if (!Diff().Extended && (e->Identity || e->Computed || e->AutoUpdate || e->UdtBuild || d->pLobParts))
            abort();
        if (e->MustInsert && e->Nullable)
            abort();
    }
}

void RunECol(KQT_HHEAP heap)
{
    CSS_ColRec r{};
    r.pTbl = &g_tbl;
    r.hColHeap = heap;
    if (MvsECol(&g_conn, &r) != 0)
        return;
    CheckCount(r.pCols, r.NumCols);
    // A default literal is exactly as long as its size, in an element sized for it.
    for (CSS_ColEle* e = r.pCols; e; e = e->pNext) {
        CheckColumn(e);
        if (e->DefaultData && (e->DefaultSize < 0 || std::strlen(e->DefValue) != static_cast<size_t>(e->DefaultSize)))
            abort();
    }
}

void RunGIdx(KQT_HHEAP heap, uint8_t opts)
{
    CSS_IdxRec r{};
    r.pTbl = &g_tbl;
    r.hIdxHeap = heap;
    r.ReqDDLData = opts & 1;
    if (MvsGIdx(&g_conn, &r) != 0)
        return;
    CheckCount(r.pIdx, r.NumIdx);
    for (const CSS_IdxSet* e = r.pIdx; e; e = e->pNext) {
        CHECK_CID(e->CreatorID);
        CHECK_OBJ(e->IndexName);
        if (e->NumCols < 0 || e->NumCols > CSS_MAX_KEY_COLS)
            abort();
        for (int j = 0; j < e->NumCols; ++j)
            CHECK_OBJ(e->Col[j].ColName);
        if (!e->pIdxDDL)
            continue;
        const s_DB261_IdxRec& x = MvsIdxRec(e->pIdxDDL)->DB261;
        CHECK_NAME(x.BPool);
        CHECK_NAME(x.DsetPass);
        for (const s_CSSInt_RecPartMvs* p = x.pIdxPart; p; p = p->pNext) {
            CHECK_NAME(p->StorName);
            if (p->PartKeyLen < 0 || strnlen(p->PartKey, static_cast<size_t>(p->PartKeyLen) + 1) > size_t(p->PartKeyLen))
                abort();
            if (!Diff().GbpOwnLetter && p->GbpCache != 'A' && p->GbpCache != 'C')
                abort();
        }
    }
}

void RunGPKd()
{
    CSS_PKRec r{};
    r.pTbl = &g_tbl;
    if (MvsGPKd(&g_conn, &r) != 0)
        return;
    if (r.NumCols < 0 || r.NumCols > CSS_MAX_KEY_COLS)
        abort();
    CHECK_NAME(r.Owner);
    CHECK_NAME(r.Name);
    CHECK_NAME(r.IOwner);
    CHECK_NAME(r.IName);
    for (int j = 0; j < r.NumCols; ++j)
        CHECK_OBJ(r.ColName[j]);
}

void RunGRel(KQT_HHEAP heap, uint8_t opts)
{
    CSS_Cid_RelSet r{};
    r.pDBA = &g_alias;
    r.pCIDName = (opts & 1) ? "%" : "C1";
    r.hMemHeap = heap;
    if (MvsGRel(&g_conn, &r) != 0)
        return;
    CheckCount(r.pRel, r.NumRels);
    for (const CSS_Cid_RelEnt* e = r.pRel; e; e = e->pNext) {
        CHECK_CID(e->ParCIDName);
        CHECK_CID(e->DepCIDName);
        CHECK_OBJ(e->RelName);
        CHECK_OBJ(e->ParTblName);
        CHECK_OBJ(e->DepTblName);
        CHECK_NAME(e->ParDbName);
        CHECK_NAME(e->DepDbName);
        CHECK_NAME(e->TimeStamp);
        if (!Diff().RelIndexNames && (e->ParDbName[0] || e->DepDbName[0]))
            abort();
    }
}

void RunGCon(KQT_HHEAP heap, uint8_t opts)
{
    s_CSS_IntTbl par = g_tbl, dep = g_tbl;
    dep.pTblName = "T2";
    CSS_RelConSet r{};
    r.pDBA = &g_alias;
    r.pPCID = r.pDCID = &g_cid;
    r.pPTBL = &par;
    r.pDTBL = &dep;
    r.hMemHeap = heap;
    r.PType = (opts & 1) ? 2 : 1;   // two creators, or the alias's
    r.pRelName = "R1";
    r.pTimeStamp = "2000-01-01-00.00.00";
    if (MvsGCon(&g_conn, &r) != 0)
        return;
    CheckCount(r.pMCon, r.NumRecs);
    for (const CSS_Rel_ConMVS* e = r.pMCon; e; e = e->pNext) {
        CHECK_CID(e->CIDName);
        CHECK_OBJ(e->TblName);
        CHECK_OBJ(e->RelName);
        CHECK_OBJ(e->ColName);
    }
}

void RunGChk(KQT_HHEAP heap)
{
    CSS_CheckRec r{};
    r.pTbl = &g_tbl;
    r.hChkHeap = heap;
    if (MvsGChk(&g_conn, &r) != 0)
        return;
    CheckCount(r.pChk, r.NumChk);
    for (const CSS_CheckSet* e = r.pChk; e; e = e->pNext) {
        CHECK_NAME(e->Owner);
        CHECK_NAME(e->Name);
        CHECK_NAME(e->ColName);
        if (e->TextLen < 0 || !e->pText || e->pText[e->TextLen] != '\0' ||
            strnlen(e->pText, static_cast<size_t>(e->TextLen)) != static_cast<size_t>(e->TextLen))
            abort();
    }
}

void RunGSpc()
{
    CSS_TspRec r{};
    r.pDBA = &g_alias;
    std::snprintf(r.DBName, sizeof r.DBName, "DB1");
    std::snprintf(r.Name, sizeof r.Name, "TS1");
    if (MvsGSpc(&g_conn, &r) != 0)
        return;
    CHECK_CID(r.Cid);
    s_DB261_TspRec* t = MvsTspRec(&r);
    CHECK_NAME(t->BPname);
    for (const s_CSSINT_MVSTbsPart* p = t->pPartition; p; p = p->pNext) {
        // sunk whole, each no longer than its host variable holds
        for (const char* s : {p->pICid, p->pIName, p->pVcatName, p->pStgName})
            if (s && std::strlen(s) > 254)
                abort();
    }
    if (!Diff().LongSpace && (t->pPartition || r.Type != 'A' || r.DefSeg != 'N' || r.Cid[0]))
        abort();
}

void RunGSyn()
{
    s_CSS_SynRec r{};
    r.pDBA = &g_alias;
    r.SubType = 'A';
    std::snprintf(r.Owner, sizeof r.Owner, "C1");
    std::snprintf(r.Name, sizeof r.Name, "A1");
    if (MvsGSyn(&g_conn, &r) != 0)
        return;
    CHECK_CID(r.Owner);
    CHECK_OBJ(r.Name);
    CHECK_NAME(r.RefOwner);
    CHECK_NAME(r.RefName);
    CHECK_NAME(r.RefLName);
}

// A list's patterns by SelMode: bit 0 a creator pattern, bit 1 a name one.
void Patterns(char* cid, size_t cidSize, char* name, size_t nameSize, int16_t mode)
{
    std::snprintf(cid, cidSize, "%s", (mode & 1) ? "C%" : "C1");
    if (name)
        std::snprintf(name, nameSize, "%s", (mode & 2) ? "T%" : "T1");
}

void RunTLst(KQT_HHEAP heap, uint8_t opts)
{
    CSS_TLCtlRec l = ListRequest<CSS_TLCtlRec>(&g_alias, heap);
    l.SelMode = opts & 3;
    l.EleType1 = (opts & 4) ? 'T' : 'Z';
    l.EleType2 = (opts & 8) ? 'V' : 'Z';
    l.EleType3 = (opts & 16) ? 'A' : 'Z';
    l.EleType4 = (opts & 32) ? 'S' : 'Z';
    l.SetRowCnt = 1;
    Patterns(l.CidName, sizeof l.CidName, l.TblName, sizeof l.TblName, l.SelMode);
    if (MvsTLst(&g_conn, &l) != 0)
        return;
    CheckCount(l.pTblList, l.NumRecs);
    for (const s_CSSTblList* e = l.pTblList; e; e = e->pNext) {
        CHECK_CID(e->TblCreator);
        CHECK_OBJ(e->TblName);
    }
}

void RunPLst(KQT_HHEAP heap, uint8_t opts)
{
    CSS_PLCtlRec l = ListRequest<CSS_PLCtlRec>(&g_alias, heap);
    l.SelMode = opts & 3;
    Patterns(l.CidName, sizeof l.CidName, l.TblName, sizeof l.TblName, l.SelMode);
    if (MvsPLst(&g_conn, &l) != 0)
        return;
    CheckCount(l.pPkList, l.NumRecs);
    for (const s_CSSPKList* e = l.pPkList; e; e = e->pNext) {
        CHECK_CID(e->CreatorID);
        CHECK_OBJ(e->TableName);
        CHECK_NAME(e->BaseTblCreator);
    }
}

void RunRLst(KQT_HHEAP heap, uint8_t opts)
{
    CSS_RLCtlRec l = ListRequest<CSS_RLCtlRec>(&g_alias, heap);
    l.SelMode = opts & 7;
    Patterns(l.CidName, sizeof l.CidName, l.TblName, sizeof l.TblName, l.SelMode);
    std::snprintf(l.RelName, sizeof l.RelName, "%s", (opts & 4) ? "%" : "R1");
    if (MvsRLst(&g_conn, &l) != 0)
        return;
    CheckCount(l.pFkList, l.NumRecs);
    for (const s_CSSFKList* e = l.pFkList; e; e = e->pNext) {
        CHECK_NAME(e->DepDBAlias);
        CHECK_CID(e->DepCID);
        CHECK_OBJ(e->DepTblName);
        CHECK_OBJ(e->RelName);
        CHECK_NAME(e->ParDBAlias);
        CHECK_CID(e->ParCID);
        CHECK_OBJ(e->ParTblName);
    }
}

void RunILst(KQT_HHEAP heap, uint8_t opts)
{
    CSS_ILCtlRec l = ListRequest<CSS_ILCtlRec>(&g_alias, heap);
    l.InclType = opts & 7;
    l.ExclType = (opts >> 3) & 3;
    if (MvsILst(&g_conn, &l) != 0)
        return;
    CheckCount(l.pIdxList, l.NumRecs);
    for (const s_CSSDbmsIndexList* e = l.pIdxList; e; e = e->pNext) {
        CHECK_NAME(e->DBAliasName);
        CHECK_CID(e->CreatorID);
        CHECK_OBJ(e->TableName);
        CHECK_NAME(e->DefinerID);
        CHECK_OBJ(e->IndexName);
        if (e->NumCols < 0 || e->NumCols > CSS_MAX_KEY_COLS)
            abort();
        for (int j = 0; j < e->NumCols; ++j)
            CHECK_OBJ(e->Col[j].ColName);
    }
}

void RunCLst(KQT_HHEAP heap, uint8_t opts)
{
    CSS_CLCtlRec l = ListRequest<CSS_CLCtlRec>(&g_alias, heap);
    l.SelMode = opts & 1;
    Patterns(l.CidName, sizeof l.CidName, nullptr, 0, l.SelMode);
    if (MvsCLst(&g_conn, &l) != 0)
        return;
    CheckCount(l.pCidRecs, l.NumRecs);
    for (const s_CSS_CidRec* e = l.pCidRecs; e; e = e->pNext) {
        CHECK_NAME(e->QName);
        CHECK_CID(e->CName);
    }
}

void RunYLst(KQT_HHEAP heap, uint8_t opts)
{
    s_CSS_YLCtlRec l = ListRequest<s_CSS_YLCtlRec>(&g_alias, heap);
    l.RecType = 1;
    l.SelMode = opts & 3;
    Patterns(l.CidName, sizeof l.CidName, l.SynName, sizeof l.SynName, l.SelMode);
    if (MvsYLst(&g_conn, &l) != 0)
        return;
    for (const s_CSSSynList* e = l.pSynList; e; e = e->pNext) {
        CHECK_CID(e->CreatorID);
        CHECK_OBJ(e->Name);
        CHECK_NAME(e->RefCreatorID);
        CHECK_NAME(e->RefName);
    }
}

void RunSLst(KQT_HHEAP heap)
{
    CSS_SLCtlRec l = ListRequest<CSS_SLCtlRec>(&g_alias, heap);
    std::snprintf(l.DBName, sizeof l.DBName, "DB1");
    if (MvsSLst(&g_conn, &l) != 0)
        return;
    CheckCount(l.pSpcList, l.NumRecs);
    for (const s_CSS_TspList* e = l.pSpcList; e; e = e->pNext)
        CHECK_OBJ(e->Name);   // as long as the host variable holds
}

void RunDLst(KQT_HHEAP heap)
{
    CSS_DLCtlRec l = ListRequest<CSS_DLCtlRec>(&g_alias, heap);
    if (MvsDLst(&g_conn, &l) != 0)
        return;
    CheckCount(l.pDBList, l.NumRecs);
    for (const s_CSS_DbList* e = l.pDBList; e; e = e->pNext)
        CHECK_CID(e->Name);
}

// The distinct type lookup of catalog services: never in the cache here.
int16_t LocateUdt(s_CSS_IntDBAlias*, const char*, const char*, int16_t, s_CSSIntUdt** ppUdt)
{
    *ppUdt = nullptr;
    return CSSERR_CACHENOTFND;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEnvStartBound();
    static CSS_PubFunc css = *static_cast<CSS_PubFunc*>(EnvBind.pCompVec[KQT_COMP_CSS]);
    css.pCSSLocateUdt = LocateUdt;
    EnvBind.pCompVec[KQT_COMP_CSS] = &css;
    for (size_t r = 0; r < MvsReleaseCount; ++r)
        g_anchor.pDTablesDbms[MvsReleases[r].DllVer] = kTypes;
    envgfloc()->EnvSetCompDB(0, KQT_COMP_CSS, &g_anchor);
    g_alias.pName = "FUZZ";
    g_cid.pDBAlias = &g_alias;
    g_cid.pCIDName = "C1";
    g_cid.pQualName = "";
    g_tbl.pDBAlias = &g_alias;
    g_tbl.pCID = &g_cid;
    g_tbl.pTblName = "T1";
    g_tbl.Type = 'T';
    g_tbl.Insertable = g_tbl.Updatable = 1;
    g_tbl.pObj = &g_obj;
    g_obj.pDBAlias = &g_alias;
    g_obj.pCID = &g_cid;
    g_obj.pObjName = "T1";
    g_obj.pTbl = &g_tbl;
    g_conn.DBMSType = '2';
    g_conn.pDBAliasName = "FUZZ";
    g_conn.pDBAliasStoredProcQual = "VYMCOLL";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t member = data[0], opts = data[1];
    g_ver = MvsReleases[data[size - 1] % MvsReleaseCount].DllVer;
    MvsBind(&g_vec, *MvsReleaseOf(g_ver), true);
    data += 2;
    size -= 3;
    // An inbound code page table: its terminator stays one, and is the only
    // byte that becomes one, as in every code page table.
    uint8_t table[256];
    g_conn.pInputCPXlateTable = nullptr;
    if ((opts & 0x80) && size >= sizeof table) {
        std::memcpy(table, data, sizeof table);
        for (size_t i = 1; i < sizeof table; ++i)
            table[i] = table[i] ? table[i] : static_cast<uint8_t>(i);
        table[0] = 0;
        g_conn.pInputCPXlateTable = table;
        data += sizeof table;
        size -= sizeof table;
    }
    db2serve::Start(data, size, (opts & 0x40) ? 12 : 0);
    g_tbl.Type = 'T';
    MEM_PubFunc* mem = memgfloc();
    KQT_HHEAP heap = 0;
    if (mem->MemHeapOpen(&heap, 16, 150) != 0 || mem->MemEHeapOpen(&g_anchor.hRECCache, 4096, 0) != 0)
        abort();
    switch (member % 18) {
    case 0: RunGTbl(); break;
    case 1: RunETbl(opts); break;
    case 2: RunGCol(heap); break;
    case 3: RunECol(heap); break;
    case 4: RunGIdx(heap, opts); break;
    case 5: RunGPKd(); break;
    case 6: RunGRel(heap, opts); break;
    case 7: RunGCon(heap, opts); break;
    case 8: RunGChk(heap); break;
    case 9: RunGSpc(); break;
    case 10: RunGSyn(); break;
    case 11: RunTLst(heap, opts); break;
    case 12: RunPLst(heap, opts); break;
    case 13: RunRLst(heap, opts); break;
    case 14: RunILst(heap, opts); break;
    case 15: RunCLst(heap, opts); break;
    case 16: RunYLst(heap, opts); break;
    default: RunSLst(heap); RunDLst(heap); break;
    }
    mem->MemEHeapClose(g_anchor.hRECCache);
    mem->MemHeapClose(heap);
    return 0;
}
