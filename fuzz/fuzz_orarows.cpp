// fuzz_orarows - the Oracle catalog driver's readers of procedure rows: the
// first byte picks the member (GTbl, TLst, VTxt, ETbl, GCol, ECol, GSeq,
// QLst, GPKd, GRel, GCon, RLst, GIdx, ILst, GChk, GTri, GSyn, GPrc, FLst,
// ESrv: its value modulo 20) and the release (its twentieths: 9.2.0, 9.0.1,
// 8.1.5, 8.0.3 by their value modulo 4, 7.3 for 4 and 9), the second the
// table's kind and LOB flags for ETbl, the rest is what the catalog answers:
// per fetch one control byte (end of data, a database error, or a row) and
// the row's raw record bytes, lengths and numbers as they come. The driver's
// modules are compiled into the target with a dynamic SQL stand-in that
// serves these bytes, a catalog services anchor of its own and its table
// space lookup (the rest of catalog services is not built). Every member must answer a code without
// reading or writing past a record, an element or a cached entry.
#include "csscr92.h"
#include "cssdep.h"
#include "cssrel.h"
#include "dssvec.h"
#include "fuzzrows.h"
#include "vymhost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

CSS_DescBlk g_anchor;
CSS_DBMSFvec g_vec;
DSQ_PubFunc g_dsq;
CSS_PubFunc g_css;   // catalog services as the driver calls back into it
s_CSS_IntDBAlias g_alias;
s_CSS_IntCID g_cid;
s_RDBConnCB g_conn;

// What the catalog answers for the input being run.
const uint8_t* g_data = nullptr;
size_t g_size = 0, g_at = 0;
void* g_out = nullptr;
int32_t g_outLen = 0;

int16_t Open(ENV_ThrdDesc*, s_RDBConnCB*, const char*, int16_t, uint8_t, uint8_t, const RDB_ColList*, const void*,
             int32_t, const RDB_ColList*, void* outRec, int32_t outLen, uint32_t* cur, int16_t, uint8_t)
{
    g_out = outRec;
    g_outLen = outLen;
    *cur = 1;
    return 0;
}

int16_t Fetch(ENV_ThrdDesc*, s_RDBConnCB*, uint32_t, const RDB_ColList*, uint8_t)
{
    if (g_at >= g_size)
        return RDB_END_OF_DATA;
    const uint8_t ctl = g_data[g_at++];
    if (ctl % 8 == 0)
        return RDB_END_OF_DATA;
    if (ctl % 8 == 1)
        return RDB_DBMS_ERROR;
    const size_t n = std::min(static_cast<size_t>(g_outLen), g_size - g_at);
    std::memset(g_out, 0, static_cast<size_t>(g_outLen));
    std::memcpy(g_out, g_data + g_at, n);
    g_at += n;
    return 0;
}

int16_t Close(ENV_ThrdDesc*, s_RDBConnCB*, uint32_t) { return 0; }

// No table space is cached here.
int16_t LocTsp(s_CSS_IntDBAlias*, const char*, const char*, s_CSSIntTsp**) { return CSSERR_CACHENOTFND; }

int16_t Describe(ENV_ThrdDesc*, s_RDBConnCB*, const char*, int16_t, s_DSQLDescribe**, KQT_HRTN*) { return 7620; }

const s_CSSInt_DBMS_DataType kTypes[] = {
    {"VARCHAR2 ", 3, 3, 1, 0, 0},  {"NUMBER   ", 6, 31, 2, 0, 0}, {"FLOAT    ", 6, 30, 4, 0, 0},
    {"DATE     ", 7, 44, 12, 0, 0}, {"LONG     ", 9, 70, 8, 0, 0}, {"CLOB     ", 9, 70, 112, 0, 0},
    {"TSTMP    ", 7, 52, 180, 0, 0}, {"", 99, 199, 0, 0, 0},
};

struct FakeTable {
    s_CSS_IntObj Obj{};
    s_CSS_IntTbl Tbl{};
    std::vector<char> Cols;
};

void MakeTable(FakeTable* t, char type)
{
    static const char* const names[] = {"A", "B", "C", "D"};
    t->Cols.assign(CssColBlockBytes(4, false), 0);
    auto* a = reinterpret_cast<s_CSS_IntColArray*>(t->Cols.data());
    a->NumCols = 4;
    for (int i = 0; i < 4; ++i)
        a->Col[i].pColName = names[i];
    t->Obj.pDBAlias = &g_alias;
    t->Obj.pCID = &g_cid;
    t->Obj.pTbl = &t->Tbl;
    t->Obj.Type = type;
    t->Tbl.pObj = &t->Obj;
    t->Tbl.pDBAlias = &g_alias;
    t->Tbl.pCID = &g_cid;
    t->Tbl.pTblName = "T1";
    t->Tbl.Type = type;
    t->Tbl.DBMSIntID = 42;
    t->Tbl.Insertable = t->Tbl.Updatable = 1;
    t->Tbl.pCols = a;
}

// The name `field` of every element of a chain.
template <class E, size_t N>
void CheckNames(const E* e, char (E::*field)[N])
{
    for (; e; e = e->pNext)
        CheckName(e->*field, N);
}

// A list request of the fuzzed alias: every creator, its list heap, the
// selection mode.
template <class L>
L ListRec(KQT_HHEAP heap, int16_t selMode)
{
    L l = ListRequest<L>(&g_alias, heap);
    std::snprintf(l.CidName, sizeof l.CidName, "%%");
    l.SelMode = selMode;
    return l;
}

// The cached records of each run go with a fresh record heap.
void FreshRecordHeap()
{
    MEM_PubFunc* mem = memgfloc();
    mem->MemEHeapClose(g_anchor.hRECCache);
    if (mem->MemEHeapOpen(&g_anchor.hRECCache, 64, 254) != 0)
        abort();
}

// The release an input runs (the first byte's twentieths): each binds its
// own column lists.
void UseRelease(uint8_t dllVer)
{
    static uint8_t bound = 0;
    if (bound == dllVer)
        return;
    QHdynamn(2);
    OraUseRelease(dllVer);
    QHdynamn(1);
    if (!g_vec.pCssGetTblRec || !g_vec.pDBMSImpColVec)
        abort();
    bound = dllVer;
}

void RunETbl(uint8_t kind)
{
    FakeTable t;
    MakeTable(&t, (kind & 0x80) ? 'V' : 'T');
    CSS_TblRec r{};
    r.pObj = &t.Obj;
    r.DBMSIntID = 42;
    r.GetDBMSAux = 'Y';
    r.UpdRqBlk.GetViewStatus = 1;
    std::vector<char> text(sizeof(CSS_ViewText));
    r.pViewText = reinterpret_cast<CSS_ViewText*>(text.data());
    if (OraRel().AuxByETbl) {
        // 7.3's own part: its names terminated where it kept them.
        if (g_vec.pCssExpTblRec(&g_conn, &r) == 0 && t.Tbl.Type == 'V' &&
            (r.pViewText->LenViewText < 0 || r.pViewText->LenViewText > CSS_VIEWTEXT_MAX))
            abort();
        const s_AuxOra7* a7 = OraAux7(&r.TblAux);
        for (const char* name : {a7->pTBSpace, a7->pCluster})
            if (name && std::strlen(name) > 30)
                abort();
        return;
    }
    static const char kinds[] = {'N', 'P', 'I', 'O', 'C'};
    if (OraRel().Aux8) {
        // 8.0.3's own part and partition records: nothing past its part,
        // every bound terminated within what its partition holds.
        s_AuxOra8* a8 = OraAux8(&r.TblAux);
        a8->TblType = kinds[kind % 5];
        a8->LobSeg = (kind & 0x20) ? 'Y' : 'N';
        if (g_vec.pCssExpTblRec(&g_conn, &r) != 0)
            return;
        if (t.Tbl.Type == 'V' && (r.pViewText->LenViewText < 0 || r.pViewText->LenViewText > CSS_VIEWTEXT_MAX))
            abort();
        if (!std::all_of(r.TblAux.DBMS.Area + sizeof(s_AuxOra8), std::end(r.TblAux.DBMS.Area),
                         [](uint8_t b) { return b == 0; }))
            abort();
        if (const s_CSSInt_TblPBaseOra* pb = a8->pPartBase) {
            if (pb->pPartKeys && (pb->pPartKeys->NumCols < 0 || pb->pPartKeys->pTblBase != pb))
                abort();
            for (const s_CSSInt_TblPSlotOra* p = pb->pPartSlot; p; p = p->pNext)
                if (p->pTblBase != pb || p->HiBoundLen < 0 || p->HiBoundLen > 1024 ||
                    p->HiBoundVal[p->HiBoundLen] != '\0')
                    abort();
        }
        return;
    }
    // 8.1.5's own part: the 9.2.0 fields without log groups or compression.
    const bool own8i = OraRel().Aux8i;
    s_AuxOra92 nine{};
    s_AuxOra92* a = own8i ? &nine : OraAux(&r.TblAux);
    a->TblType = kinds[kind % 5];
    a->PLobSeg = (kind & 0x10) ? 'Y' : 'N';
    a->LobSeg = (kind & 0x20) ? 'Y' : 'N';
    if (own8i) {
        s_AuxOra8i* a8i = OraAux8i(&r.TblAux);
        a8i->TblType = a->TblType;
        a8i->PLobSeg = a->PLobSeg;
        a8i->LobSeg = a->LobSeg;
    }
    if (g_vec.pCssExpTblRec(&g_conn, &r) != 0)
        return;
    if (t.Tbl.Type == 'V' && (r.pViewText->LenViewText < 0 || r.pViewText->LenViewText > CSS_VIEWTEXT_MAX))
        abort();
    if (own8i) {
        if (!std::all_of(r.TblAux.DBMS.Area + sizeof(s_AuxOra8i), std::end(r.TblAux.DBMS.Area),
                         [](uint8_t b) { return b == 0; }))
            abort();
        a->pPartBase = OraAux8i(&r.TblAux)->pPartBase;
    }
    if (const s_CSSInt_TblPBaseOra92* pb = a->pPartBase)
        for (const s_CSSInt_TblPSlotOra92* p = pb->pPartSlot; p; p = p->pNext)
            if (p->HiBoundLen < 0 || p->HiBoundLen > 1024 || p->HiBoundVal[p->HiBoundLen] != '\0')
                abort();
    for (const s_CSSInt_OraSuppLog* g = a->pSupp; g; g = g->pNext)
        if (g->ColCnt > g->ColRoom)
            abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The driver reaches the environment through the binding globals; its
    // dynamic SQL is the stand-in here.
    FuzzEnvStartBound();
    g_dsq = *static_cast<DSQ_PubFunc*>(VymCompVector(KQT_COMP_DSQ));
    g_dsq.DSQLOpenCursor = Open;
    g_dsq.DSQLFetch = Fetch;
    g_dsq.DSQLCloseCursor = Close;
    g_dsq.DSQLDescribe = Describe;
    EnvBind.pCompVec[KQT_COMP_DSQ] = &g_dsq;
    g_css.pCSSCacheLocTsp = LocTsp;
    EnvBind.pCompVec[KQT_COMP_CSS] = &g_css;
    for (uint8_t v : {36, 11, 10, 9, 8}) {
        g_anchor.pDBMSVec[v] = &g_vec;
        g_anchor.pDTablesDbms[v] = kTypes;
    }
    if (memgfloc()->MemEHeapOpen(&g_anchor.hRECCache, 64, 254) != 0 ||
        envgfloc()->EnvSetCompDB(0, KQT_COMP_CSS, &g_anchor) != 0)
        abort();
    g_alias.pName = "FUZZ";
    g_alias.pStoredProcQual = "KQTCAT";
    g_cid.pDBAlias = &g_alias;
    g_cid.pCIDName = "C1";
    g_conn.DBMSType = DBMS_ORACLE;
    return 0;
}

// The members of extended columns, sequences, keys and relationships; each
// answer's texts must be terminated within their fields.
void RunKeysAndSequences(int which, KQT_HHEAP heap)
{
    FakeTable t;
    MakeTable(&t, 'T');
    *OraAuxOf(&t.Tbl.DBMSAuxData).ClsObjId = which == 5 ? 7 : 0;
    switch (which) {
    case 5: {
        CSS_ColRec c{};
        c.pTbl = &t.Tbl;
        c.hColHeap = heap;
        if (g_vec.pCssExpColRec(&g_conn, &c) == 0)
            for (const CSS_ColEle* e = c.pCols; e; e = e->pNext)
                if (e->DefaultSize < 0 || e->DefaultSize > 4000)
                    abort();
        break;
    }
    case 6: {
        CSS_SeqRec s{};
        s.pDBA = &g_alias;
        std::snprintf(s.Owner, sizeof s.Owner, "C1");
        std::snprintf(s.Name, sizeof s.Name, "S1");
        if (g_vec.pCssGetSeqRec(&g_conn, &s) == 0) {
            CheckName(s.Incr, sizeof s.Incr);
            CheckName(s.Name, sizeof s.Name);
        }
        break;
    }
    case 7: {
        auto l = ListRec<CSS_QLCtlRec>(heap, 3);
        std::snprintf(l.SeqName, sizeof l.SeqName, "%%");
        if (g_vec.pCssGetSeqList(&g_conn, &l) == 0)
            CheckNames(l.pSeqList, &s_CSSSeqList::SeqName);
        break;
    }
    case 8: {
        CSS_PKRec k{};
        k.pTbl = &t.Tbl;
        if (g_vec.pCssGetPKDRec(&g_conn, &k) == 0) {
            if (k.NumCols < 1 || k.NumCols > CSS_MAX_KEY_COLS)
                abort();
            for (int i = 0; i < k.NumCols; ++i)
                CheckName(k.ColName[i], sizeof k.ColName[i]);
        }
        break;
    }
    case 9: {
        CSS_Cid_RelSet s{};
        s.pDBA = &g_alias;
        s.pCIDName = "C1";
        s.hMemHeap = heap;
        if (g_vec.pCssGetRelSet(&g_conn, &s) == 0)
            CheckNames(s.pRel, &CSS_Cid_RelEnt::RelName);
        break;
    }
    case 10: {
        CSS_RelConSet s{};
        s.pDBA = &g_alias;
        s.hMemHeap = heap;
        s.ParConIntId = 1;
        s.DepConIntId = 2;
        g_vec.pCssGetConSet(&g_conn, &s);
        break;
    }
    default: {
        auto l = ListRec<CSS_RLCtlRec>(heap, 1);
        if (g_vec.pCssGetRelList(&g_conn, &l) == 0)
            CheckNames(l.pFkList, &s_CSSFKList::ParTblName);
        break;
    }
    }
}

// An index set read with its storage taken into a cached index as catalog
// services does; the partitions it keeps end their bounds where they say.
void CacheIndex(s_CSS_IntTbl* t, CSS_IdxSet* e)
{
    std::vector<char> blk(CssIdxBytes(std::max<int>(e->NumCols, 1)), 0);
    auto* x = reinterpret_cast<s_CSSIntIdx*>(blk.data());
    x->pTbl = t;
    x->pIndexName = e->IndexName;
    x->NumCols = e->NumCols;
    e->pIdxDDL->pIdxBld = e;
    if (g_vec.pCssIntIDXProc(x, e->pIdxDDL, 0) != 0)
        return;
    if (OraRel().CopyIdxParts) {
        // 8.0.3's own cache copies: each linked to its base, the key list
        // within what the base counts, every bound terminated.
        if (const s_CSSInt_IdxPBaseOra* b = OraIdx8(x)->Partition == 'Y' ? OraIdx8(x)->pPartBase : nullptr) {
            if (b->pIdxBase != x || b->KeyCnt < 0 || b->KeyCnt > CSS_MAX_KEY_COLS ||
                (b->pPartKeys && (b->pPartKeys->pIdxBase != b || b->pPartKeys->NumCols != b->KeyCnt)))
                abort();
            for (const s_CSSInt_IdxPSlotOra* p = b->pPartSlot; p; p = p->pNext)
                if (p->pIdxBase != b || p->HiBoundLen < 0 || p->HiBoundLen > 1024 ||
                    p->HiBoundVal[p->HiBoundLen] != '\0')
                    abort();
        }
        return;
    }
    const s_Ora9i_Idx c = OraIdxGet(x);
    if (const s_CSSInt_IdxPBaseOra8i* b = c.R.Partition == 'Y' ? c.R.pPartBase : nullptr)
        for (const s_CSSInt_IdxPSlotOra8i* p = b->pPartSlot; p; p = p->pNext)
            if (p->HiBoundLen < 0 || p->HiBoundLen > 1024 || p->HiBoundVal[p->HiBoundLen] != '\0')
                abort();
}

// Indexes, checks, triggers, synonyms, routines and dependencies: names
// terminated within their fields, counts within what was allocated, texts
// ending where their sizes say; every text block handed over is freed with
// its size.
void RunObjects(int which, uint8_t how, KQT_HHEAP heap)
{
    MEM_PubFunc* mem = memgfloc();
    FakeTable t;
    MakeTable(&t, 'T');
    switch (which) {
    case 12: {
        CSS_IdxRec r{};
        r.pTbl = &t.Tbl;
        r.hIdxHeap = heap;
        r.ReqDDLData = how & 1;
        if (g_vec.pCssGetIdxRec(&g_conn, &r) == 0)
            for (CSS_IdxSet* e = r.pIdx; e; e = e->pNext) {
                CheckName(e->IndexName, sizeof e->IndexName);
                if (e->NumCols < 0 || e->NumCols > CSS_MAX_KEY_COLS)
                    abort();
                if (e->pIdxDDL)
                    CacheIndex(&t.Tbl, e);
            }
        break;
    }
    case 13: {
        CSS_ILCtlRec l{};
        l.pDBA = &g_alias;
        l.hListHeap = heap;
        l.ExclType = how % 8;
        l.InclType = how >> 4;
        if (g_vec.pCssGetIdxList(&g_conn, &l) == 0)
            for (const s_CSSDbmsIndexList* e = l.pIdxList; e; e = e->pNext) {
                CheckName(e->IndexName, sizeof e->IndexName);
                if (e->NumCols < 0 || e->NumCols > CSS_MAX_KEY_COLS)
                    abort();
            }
        break;
    }
    case 14: {
        CSS_CheckRec r{};
        r.pTbl = &t.Tbl;
        r.hChkHeap = heap;
        if (g_vec.pCssGetChkData(&g_conn, &r) == 0)
            for (const CSS_CheckSet* e = r.pChk; e; e = e->pNext)
                if (e->TextLen < 0 || (e->TextLen > 0 && !e->pText))
                    abort();
        break;
    }
    case 15: {
        s_CSS_IntTri tri{};
        tri.pOwner = "C1";
        tri.pName = "TRG";
        tri.DBMSIntId = 7;
        s_CSS_TrigRec r{};
        r.pTbl = &t.Tbl;
        r.hTrgHeap = heap;
        r.pTri = &tri;
        r.ReqType = (how & 1) ? 'T' : 'B';
        if (g_vec.pCssGetTrgData(&g_conn, &r) == 0 && r.ReqType == 'T') {
            if (!r.pText || r.TextLen < 16 || r.pText[r.TextLen - 1] != '\0')
                abort();
            mem->MemFree(r.pText, static_cast<uint32_t>(r.TextLen), 0);
        }
        break;
    }
    case 16: {
        s_CSS_SynRec r{};
        r.pDBA = &g_alias;
        r.SubType = 'S';
        std::snprintf(r.Owner, sizeof r.Owner, "C1");
        std::snprintf(r.Name, sizeof r.Name, "S1");
        if (g_vec.pCssGetSynData(&g_conn, &r) == 0) {
            CheckName(r.Owner, sizeof r.Owner);
            CheckName(r.RefName, sizeof r.RefName);
            CheckName(r.RefLName, sizeof r.RefLName);
        }
        break;
    }
    case 17: {
        s_CSS_ProcRec r{};
        r.pDBA = &g_alias;
        r.ReqType = (how & 1) ? 'T' : 'B';
        r.SubType = "PFOX"[(how >> 1) % 4];
        std::snprintf(r.Owner, sizeof r.Owner, "C1");
        std::snprintf(r.Name, sizeof r.Name, "P1");
        r.DBMSIntId = 9;
        r.ORAIntBdy = (how & 8) ? -1 : 10;
        r.TextPLen = how >> 2;
        r.TextBLen = how;
        if (g_vec.pCssGetPrcData(&g_conn, &r) == 0 && r.ReqType == 'B')
            CheckName(r.Name, sizeof r.Name);
        // a text is handed over whole, or (the body failing) the package header alone
        for (auto [text, len] : {std::pair{r.pTextP, r.TextPLen}, std::pair{r.pTextB, r.TextBLen}})
            if (text) {
                if (strnlen(text, static_cast<size_t>(len)) >= static_cast<size_t>(len))
                    abort();
                mem->MemFree(text, static_cast<uint32_t>(len), 0);
            }
        break;
    }
    case 18: {
        auto l = ListRec<s_CSS_FLCtlRec>(heap, 3);
        l.SubType = 7;
        std::snprintf(l.PrcName, sizeof l.PrcName, "%%");
        if (g_vec.pCssGetPrcList(&g_conn, &l) == 0)
            CheckNames(l.pPrcList, &s_CSSProcList::ProcName);
        break;
    }
    default: {
        s_CSS_SrvRec s{};
        s.SrvId = CSS_SRV_DEPENDENCIES;
        s.pSrvDBA = &g_alias;
        s.SrvReq.SrvAcqDep.pDepOwner = "C1";
        s.SrvReq.SrvAcqDep.hMemHeap = heap;
        if (g_vec.pCssExeDbmsSrv(&g_conn, &s) == 0) {
            int n = 0;
            for (const s_CSS_DepEnt* e = s.SrvReq.SrvAcqDep.p1stRec; e; e = e->pNext, ++n)
                CheckName(e->RefName, sizeof e->RefName);
            if (n != s.SrvReq.SrvAcqDep.RecCnt)
                abort();
        }
        break;
    }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    g_data = data + 2;
    g_size = size - 2;
    g_at = 0;
    static const uint8_t kReleases[] = {36, 11, 10, 9};
    const int pick = data[0] / 20;
    UseRelease(pick == 4 || pick == 9 ? 8 : kReleases[pick % 4]);
    MEM_PubFunc* mem = memgfloc();
    KQT_HHEAP heap = 0;
    if (mem->MemHeapOpen(&heap, 16, 150) != 0)
        abort();
    switch (data[0] % 20) {
    case 0: {
        CSS_ObjRec o{};
        o.pDBA = &g_alias;
        o.pCID = &g_cid;
        std::snprintf(o.OName, sizeof o.OName, "T1");
        CSS_TblRec r{};
        r.pBldObj = &o;
        if (g_vec.pCssGetTblRec(&g_conn, &r) == 0) {
            CheckName(r.CName, sizeof r.CName);
            CheckName(r.TName, sizeof r.TName);
            CheckName(r.LName, sizeof r.LName);
        }
        break;
    }
    case 1: {
        auto l = ListRec<CSS_TLCtlRec>(heap, 3);
        l.EleType1 = 'T';
        l.EleType2 = 'V';
        l.EleType3 = l.EleType4 = 'Z';
        l.SetRowCnt = 1;
        std::snprintf(l.TblName, sizeof l.TblName, "%%");
        if (g_vec.pCssGetTblList(&g_conn, &l) == 0) {
            CheckNames(l.pTblList, &s_CSSTblList::TblCreator);
            CheckNames(l.pTblList, &s_CSSTblList::TblName);
        }
        break;
    }
    case 2: {
        FakeTable t;
        MakeTable(&t, 'V');
        s_CSS_ViewRec v{};
        v.pTbl = &t.Tbl;
        if (g_vec.pCssGetVueText(&g_conn, &v) == 0) {
            // The size of the block, its zero counted (a catalog text may
            // hold zeros of its own); the caller frees that size.
            if (!v.pViewText || v.LenViewText < 1 || v.pViewText[v.LenViewText - 1] != '\0')
                abort();
            mem->MemFree(v.pViewText, static_cast<uint32_t>(v.LenViewText), 0);
        }
        break;
    }
    case 3:
        FreshRecordHeap();
        RunETbl(data[1]);
        break;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
        RunKeysAndSequences(data[0] % 20, heap);
        break;
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
        FreshRecordHeap();   // index storage records too
        RunObjects(data[0] % 20, data[1], heap);
        break;
    default: {
        FakeTable t;
        MakeTable(&t, 'T');
        CSS_ColRec c{};
        c.pTbl = &t.Tbl;
        c.hColHeap = heap;
        if (g_vec.pCssGetColRec(&g_conn, &c) == 0)
            CheckNames(c.pCols, &CSS_ColEle::ColName);
        break;
    }
    }
    mem->MemHeapClose(heap);
    return 0;
}
