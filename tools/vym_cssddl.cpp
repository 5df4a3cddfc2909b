// vym_cssddl - `vym catalog ddl`: the data definition objects of a set of
// tables of a DB alias and of what belongs with them (CSSGetDDLObject):
// each list with its count, each object with its fields and its ties; with
// --similar-in, whether another alias already holds a constraint or index
// like each relationship and index (CSSChkDDLRel, CSSChkDDLIdx).
#include "vymcli.h"
#include "vymcss.h"
#include "vymhost.h"

#include "../catalog/core/cssint.h"
#include "cssddl.h"
#include "cssddlms.h"
#include "cssddlsy.h"
#include "cssddlor.h"
#include "cssd2mv.h"
#include "cssdbint.h"
#include "rdbchars.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct DdlOpts {
    std::string Alias;
    std::vector<std::string> Tables;
    std::string With;
    bool Explode = false;
    bool BaseOnly = false;
    std::vector<std::string> Objects;   // KIND:CREATOR.NAME
    bool Progress = false;
    std::string SimilarIn;
};

// The kinds --with asks for, and the option bit each sets.
const struct {
    const char* Name;
    void (*Set)(s_CSSDDL_Definitions*);
} kWith[] = {
    {"pkey", [](s_CSSDDL_Definitions* d) { d->Pkd = 1; }},
    {"index", [](s_CSSDDL_Definitions* d) { d->Index = 1; }},
    {"unique", [](s_CSSDDL_Definitions* d) { d->Unq = 1; }},
    {"triggers", [](s_CSSDDL_Definitions* d) { d->Trigger = 1; }},
    {"rels", [](s_CSSDDL_Definitions* d) { d->Rel = 1; }},
    {"views", [](s_CSSDDL_Definitions* d) { d->View = 1; }},
    {"types", [](s_CSSDDL_Definitions* d) { d->Udt = 1; }},
    {"rules", [](s_CSSDDL_Definitions* d) { d->Rule = 1; }},
    {"defaults", [](s_CSSDDL_Definitions* d) { d->Default = 1; }},
    {"sequences", [](s_CSSDDL_Definitions* d) { d->Sequence = 1; }},
    {"synonyms", [](s_CSSDDL_Definitions* d) { d->Synonym = 1; }},
    {"aliases", [](s_CSSDDL_Definitions* d) { d->Alias = 1; }},
    {"functions", [](s_CSSDDL_Definitions* d) { d->Func = 1; }},
    {"procedures", [](s_CSSDDL_Definitions* d) { d->Proc = 1; }},
    {"packages", [](s_CSSDDL_Definitions* d) { d->Package = 1; }},
};

// The kinds of --object and their object type codes.
const struct {
    const char* Name;
    int16_t Type;
} kObjKinds[] = {
    {"view", CSSDDL_VIEW},         {"sequence", CSSDDL_SEQUENCE}, {"rule", CSSDDL_RULE},
    {"default", CSSDDL_DEFAULT},   {"type", CSSDDL_UDT},          {"alias", CSSDDL_ALIAS},
    {"synonym", CSSDDL_SYNONYM},   {"function", CSSDDL_FUNCTION}, {"procedure", CSSDDL_PROCEDURE},
    {"package", CSSDDL_PACKAGE},   {"trigger", CSSDDL_TRIGGER},
};

std::string S(const char* s) { return s ? s : "-"; }
std::string C(char c) { return c ? std::string(1, c) : "-"; }
std::string YN(unsigned b) { return b ? "Y" : "N"; }
std::string Q3(const char* a, const char* b, const char* c) { return S(a) + "." + S(b) + "." + S(c); }

// What a tie leads to, named by the chain it hangs on and its kind.
std::string TargetOf(const s_CSSDDL_TieDesc* t, const char* chain);

void PrintTies(const char* chain, const s_CSSDDL_TieDesc* t)
{
    for (; t; t = t->pNextTar)
        std::printf("      tie %s %d -> %s\n", chain, t->TieId, TargetOf(t, chain).c_str());
}

std::string Text(const char* t, int32_t len)
{
    if (!t)
        return "-";
    std::string s(t, static_cast<size_t>(len < 0 ? 0 : len));
    for (char& c : s)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    return "\"" + s + "\"";
}

// A text of several lines (a view's), each line indented on a line of its
// own, so that a "--" comment ends where the text's line ends.
void PrintLines(const char* t, int32_t len)
{
    std::string s(t ? t : "", t ? static_cast<size_t>(len < 0 ? 0 : len) : 0);
    for (size_t at = 0; at < s.size();) {
        size_t end = s.find('\n', at);
        if (end == std::string::npos)
            end = s.size();
        std::string line = s.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::printf("    %s\n", line.c_str());
        at = end + 1;
    }
}

void PrintRefs(const s_CSSDDL_RefList* r)
{
    for (int i = 0; r && i < r->Count; ++i)
        std::printf("      refers %s type=%d mode=%d\n", Q3(r->Ref[i].pDBAlias, r->Ref[i].pCID, r->Ref[i].pName).c_str(),
                    r->Ref[i].Type, r->Ref[i].Mode);
}

std::string TableName(const s_CSSDDL_Table* t) { return t ? Q3(t->pDBAlias, t->pCid, t->pName) : "-"; }

template <class T>
std::string Named(const T* o)
{
    return o ? Q3(o->pDBAlias, o->pCid, o->pName) : "-";
}

std::string TargetOf(const s_CSSDDL_TieDesc* t, const char* chain)
{
    const u_CSSDDL_Obj& x = t->TarDef;
    const std::string c = chain;
    auto byId = [&]() -> std::string {
        switch (t->TieId) {
        case 113: case 122: case 129: case 49: case 65: case 81: case 97: return "table " + TableName(x.pTbl);
        case 114: case 123: case 50: case 66: case 82: case 98: case 130: return "view " + Named(x.pVue);
        case 119: case 70: case 87: case 103: return "sequence " + Named(x.pSeq);
        case 116: case 68: case 84: case 100: case 132: return "procedure " + Named(x.pPrc);
        case 115: case 51: case 67: case 83: case 99: case 131: return "function " + Named(x.pFun);
        case 117: case 69: case 85: case 101: case 133: return "package " + Named(x.pPkg);
        case 118: case 120: case 13: case 54: case 110: case 88: case 72: case 104: case 52: case 71: case 86:
        case 102: return "synonym " + std::string(x.pSyn ? Q3(x.pSyn->pDBAlias, x.pSyn->pCid, x.pSyn->pName) : "-");
        case 124: case 125: case 12: case 55: case 53: case 135: return "alias " + Named(x.pAls);
        default: return "object";
        }
    };
    if (c == "REQUdt") return "type " + Named(x.pUdt);
    if (c == "REQRul") return "rule " + Named(x.pRul);
    if (c == "REQDft") return "default " + Named(x.pDft);
    if (c == "CREIdx") return "index " + S(x.pIdx->pName);
    if (c == "CRERel") return "relationship " + S(x.pRel->pName);
    if (c == "CRETri") return "trigger " + Named(x.pTri);
    if (c == "CREChk") return "check " + S(x.pChk->pName);
    if (c == "CREUnq") return "unique key " + S(x.pUnq->pName);
    if (c == "REQSeq" && t->TieId == 134) return "sequence " + Named(x.pSeq);
    return byId();
}

// The Oracle part of a table object (the 9i layout of releases 9.0.1 and
// 9.2.0): storage, flags, supplemental log groups, the partition tree with
// its templates, the index-organised base and overflow, the LOB columns.
void PrintOracle(const s_CSSDDL_Table* t)
{
    if (t->DBMSType != 'O' || t->DBMSDLLVer < 11)
        return;
    const auto* o = reinterpret_cast<const s_Oracle9i_Tbl*>(t->DbmsData.Area);
    std::printf("    oracle tablespace=%s kind=%s pctfree=%d pctused=%d initrans=%d maxtrans=%d initial=%lld "
                "next=%lld cache=%s logging=%s pool=%s lobs=%s rowmove=%s monitor=%s rowdepend=%s compress=%s\n",
                S(t->pTSpcName).c_str(), C(o->TblType).c_str(), o->PctFree, o->PctUsed, o->InitTran, o->MaxTran,
                static_cast<long long>(o->InitExt), static_cast<long long>(o->NextExt), C(o->Cache).c_str(),
                C(o->Logged).c_str(), C(o->BufPool).c_str(), C(o->LobSeg).c_str(), C(o->RowMove).c_str(),
                C(o->Monitor).c_str(), C(o->RowDepend).c_str(), C(o->Compress).c_str());
    for (const s_CSSDDL_OraSuppLog* g = o->pSupp; g; g = g->pNext) {
        std::printf("      log group %s always=%s columns=", S(g->pName).c_str(), C(g->Always).c_str());
        for (int i = 0; i < g->ColCnt; ++i)
            std::printf("%s%s", i ? "," : "", S(g->pColName[i]).c_str());
        std::printf("\n");
    }
    auto keys = [](const s_CSSDDL_TblPKeysOra8i* k) {
        std::string out;
        for (int i = 0; k && i < k->NumCols; ++i)
            out += (i ? "," : "") + S(k->pColName[i]);
        return out.empty() ? std::string("-") : out;
    };
    auto lobs = [](const char* what, const s_CSSDDL_TblPLobOra8i* l) {
        for (; l; l = l->pNext)
            std::printf("          %s %s segment=%s tablespace=%s\n", what, S(l->pColName).c_str(),
                        S(l->pLOBSName).c_str(), S(l->pSTSName).c_str());
    };
    if (const s_CSSDDL_TblPBaseOra8i* b = o->pTblPart) {
        std::printf("      partitioning %s keys=%s subpartitioning %s subkeys=%s partitions=%d tablespace=%s "
                    "compress=%s templates=%d\n",
                    C(b->PartType).c_str(), keys(b->pPartKeys).c_str(), C(b->SubPartType).c_str(),
                    keys(b->pSubPartKeys).c_str(), b->SlotCnt, S(b->pTSName).c_str(), C(b->Compress).c_str(),
                    b->NumTemplates);
        lobs("default lob", b->pDefPartLOB);
        for (const s_CSSDDL_TblPSlotOra8i* p = b->pPartSlot; p; p = p->pNext) {
            std::printf("        partition %s bound=%s tablespace=%s\n", S(p->pPartName).c_str(),
                        S(p->pHiBoundVal).c_str(), S(p->pTSName).c_str());
            for (const s_CSSDDL_TblSubPSlotOra8i* q = p->pSubPartSlot; q; q = q->pNext) {
                std::printf("          subpartition %s bound=%s tablespace=%s\n", S(q->pSubPartName).c_str(),
                            S(q->pHiBoundVal).c_str(), S(q->pTSName).c_str());
                lobs("  lob", q->pSubPartLOB);
            }
            lobs("lob", p->pPartLOB);
        }
        for (const s_CSSDDL_SubPTemplateOra* x = b->pSubTemplate; x; x = x->pNext)
            std::printf("        template %s values=%s tablespace=%s\n", S(x->pName).c_str(),
                        S(x->pHiBoundVal).c_str(), S(x->pTSName).c_str());
    }
    if (const s_CSSDDL_TblIOTBOra* i = o->pIOTBase)
        std::printf("      organization index pctthreshold=%d including=%s tablespace=%s overflow=%s\n", i->PctThres,
                    S(i->pInclCol).c_str(), S(i->pTSName).c_str(),
                    o->pIOTOver ? S(o->pIOTOver->pTSName).c_str() : "-");
    for (const s_CSSDDL_TblLOBOra* l = o->pLOBDesc; l; l = l->pNext)
        std::printf("      lob %s segment=%s tablespace=%s index=%s chunk=%d\n", S(l->pColName).c_str(),
                    S(l->pLOBSName).c_str(), S(l->pSTSName).c_str(), S(l->pLOBIName).c_str(), l->Chunk);
}

// The DB2 for MVS part of an index object ('2', release 6): storage and
// partitions with their limit keys. The data set password is a secret:
// only whether there is one.
void PrintMvsIndex(const s_CSSDDL_Index* x)
{
    if (!x->pTbl || x->pTbl->DBMSType != '2' || x->pTbl->DBMSDLLVer != 6)
        return;
    const s_Db2MVS61_Idx& m = MvsDdlIdx(const_cast<s_CSSDDL_Index*>(x))->MVS61;
    std::printf("    mvs type=%s rule=%s notnull=%s close=%s erase=%s subpages=%d bpool=%s piecesize=%d copy=%s "
                "password=%s\n",
                C(m.Type).c_str(), C(m.UniqueRule).c_str(), C(m.NotNull).c_str(), C(m.Close).c_str(),
                C(m.Erase).c_str(), m.SubPages, S(m.pBPool).c_str(), m.PieceSize, C(m.Copy).c_str(),
                m.pDsetPass && m.pDsetPass[0] ? "yes" : "no");
    for (const s_CSSDDL_MVSIdxPart* p = m.pIdxPart; p; p = p->pNext)
        std::printf("      partition %d pqty=%d sqty=%d freepage=%d pctfree=%d storage=%s %s gbpcache=%s limit=%s\n",
                    p->PartId, p->PriQty, p->SecQty, p->FreePage, p->PctFree, C(p->StorType).c_str(),
                    S(p->pStorName).c_str(), C(p->GbpCache).c_str(),
                    std::string(p->PartKey, static_cast<size_t>(p->PartKeyLen > 0 ? p->PartKeyLen : 0)).c_str());
}

// The DB2 UDB part of an index object ('C'): the storage values of 7.20,
// 7.10 and 6.10, 5.20's percent free, the clustering and, for a unique
// index with included columns, the number of its key columns; 5.00 writes
// none.
void PrintUdbIndex(const s_CSSDDL_Index* x)
{
    const s_CSSDDL_Table* t = x->pTbl;
    if (!t || t->DBMSType != 'C' ||
        (t->DBMSDLLVer != DBMSDLLVER_DB2UDB_0720 && t->DBMSDLLVer != DBMSDLLVER_DB2UDB_0710 &&
         t->DBMSDLLVer != DBMSDLLVER_DB2UDB_0610 && t->DBMSDLLVer != DBMSDLLVER_DB2UDB_0520))
        return;
    const auto* u = reinterpret_cast<const s_Db2CS72_Idx*>(x->DbmsData.Area);
    std::printf("    udb clustered=%s pctfree=%d minpctused=%d reverse-scans=%s key-columns=%d\n", C(u->Clustered).c_str(),
                u->PctFree, u->MinPctUsed, C(u->RevScan).c_str(), u->KeyCount);
}

// A DB2 for MVS 6.1 column's LOB parts: the auxiliary table, its table
// space and index, and whether the cache found them.
void PrintMvsLobParts(const s_CSSDDL_Table* t, const s_CSSDDL_Column* c)
{
    if (t->DBMSType != '2' || t->DBMSDLLVer != 6)
        return;
    const s_Db2MVS61_Col& m = MvsDdlCol(const_cast<s_CSSDDL_Column*>(c))->MVS61;
    for (const s_CSSDDL_MVSDB2LobPart* p = m.pLobParts; p; p = p->pNext)
        std::printf("      lob part %d space=%s.%s (%s) aux=%s.%s index=%s.%s (%s)\n", p->PartitionNumber,
                    S(p->pDBName).c_str(), S(p->pTSName).c_str(), p->pTablespace ? "found" : "not found",
                    S(p->pAuxTblCreatorID).c_str(), S(p->pAuxTblName).c_str(), S(p->pIXCreatorID).c_str(),
                    S(p->pIXName).c_str(), p->pIndex ? "found" : "not found");
}

// The table spaces of the definitions (DB2 for MVS: a LOB column's) with
// their attributes and partitions.
void PrintSpaces(const s_CSSDDL_Definitions* d)
{
    std::printf("table spaces: %d\n", d->Cnt.CntSpc);
    for (const s_CSSDDL_Tablespace* e = d->p1stSpc; e; e = e->pNext) {
        const s_Db2MVS61_Tsp& m = e->DbmsData.MVS61;
        std::printf("  table space %s.%s.%s creator=%s implicit=%s parts=%d segsize=%d bpool=%s pgsize=%d dssize=%d "
                    "lob=%d large=%d memcluster=%d status=%s\n",
                    S(e->pDBAlias).c_str(), S(m.pDbname).c_str(), S(e->pName).c_str(), S(e->pCid).c_str(),
                    C(m.Implicit).c_str(), m.NumParts, m.SegSize, S(m.pBPname).c_str(), m.PgSize, m.DsSize, m.Lob,
                    m.Large, m.MemCluster, C(m.Status).c_str());
        for (const s_CSSDDL_MVSTbsPart* p = m.pPartition; p; p = p->pNext)
            std::printf("    partition %d pqty=%d sqty=%d freepage=%d pctfree=%d compress=%s gbpcache=%s "
                        "trackmod=%s stogroup=%s vcat=%s index=%s.%s\n",
                        p->PartId, p->PriQty, p->SecQty, p->FreePage, p->PctFree, C(p->Compress).c_str(),
                        C(p->GbpCache).c_str(), C(p->TrackMod).c_str(), S(p->pStgName).c_str(),
                        S(p->pVcatName).c_str(), S(p->pICid).c_str(), S(p->pIName).c_str());
    }
}

// The SQL Server parts ('G', releases 24 to 26): a table's file groups (6.5:
// segment) and fill factor; a column's identity, computed text and collation.
bool IsMss(char dbmsType, int ver) { return dbmsType == 'G' && ver >= 24 && ver <= 26; }

void PrintMssTable(const s_CSSDDL_Table* t)
{
    if (!IsMss(t->DBMSType, t->DBMSDLLVer))
        return;
    if (t->DBMSDLLVer == 24) {
        const auto* m = reinterpret_cast<const s_Sqlserver65_Tbl*>(t->DbmsData.Area);
        std::printf("    sqlserver segment=%s default=%s\n", S(m->pSegName).c_str(), C(m->DefSeg).c_str());
        return;
    }
    const auto* m = reinterpret_cast<const s_Sqlserver80_Tbl*>(t->DbmsData.Area);
    std::printf("    sqlserver filegroup=%s default=%s textgroup=%s default=%s fillfactor=%d\n", S(m->pGrpName).c_str(),
                C(m->DefGrp).c_str(), S(m->pTxtName).c_str(), C(m->DefTxt).c_str(), m->FillFact);
}

// The Sybase part of a table ('S', releases 13 to 15): its segment, and
// from 11.9.2 on the lock scheme and page settings.
void PrintSybTable(const s_CSSDDL_Table* t)
{
    if (t->DBMSType != 'S' || t->DBMSDLLVer < 13 || t->DBMSDLLVer > 15)
        return;
    if (t->DBMSDLLVer == 13) {
        const auto* m = reinterpret_cast<const s_Sybase11_Tbl*>(t->DbmsData.Area);
        std::printf("    sybase segment=%s default=%s\n", S(m->pSegName).c_str(), C(m->DefSeg).c_str());
        return;
    }
    const auto* m = reinterpret_cast<const s_Sybase125_Tbl*>(t->DbmsData.Area);
    std::printf("    sybase segment=%s default=%s lock=%s exprowsize=%d reservepagegap=%d maxrowsperpage=%d\n",
                S(m->pSegName).c_str(), C(m->DefSeg).c_str(), C(m->LockType).c_str(), m->ExpRowSize, m->ResPageGap,
                m->MaxRowPage);
}

bool IsSyb(char dbmsType, int ver) { return dbmsType == 'S' && ver >= 13 && ver <= 15; }

// The Sybase part of an index of 12.5.0 and 11.9.2: built on sorted data.
void PrintSybIndex(const s_CSSDDL_Index* x)
{
    const s_CSSDDL_Table* t = x->pTbl;
    if (!t || !IsSyb(t->DBMSType, t->DBMSDLLVer) || t->DBMSDLLVer == 13)
        return;
    const auto* m = reinterpret_cast<const s_Sybase125_Idx*>(x->DbmsData.Area);
    std::printf(" sorted-data=%s", C(m->SortedData).c_str());
}

// The Sybase part of a relationship: the databases of its two tables.
void PrintSybRel(const s_CSSDDL_RelKey* r)
{
    const s_CSSDDL_Table* t = r->pDepTbl ? r->pDepTbl : r->pParTbl;
    if (!t || !IsSyb(t->DBMSType, t->DBMSDLLVer))
        return;
    const auto* m = reinterpret_cast<const s_Sybase125_Rel*>(r->DbmsData.Area);
    std::printf(" parent-db=%s dependent-db=%s", m->pPDbName ? m->pPDbName : "-", m->pDDbName ? m->pDDbName : "-");
}

void PrintMssColumn(const s_CSSDDL_Table* t, const s_CSSDDL_Column* c)
{
    if (!IsMss(t->DBMSType, t->DBMSDLLVer) || t->DBMSDLLVer == 24)
        return;
    const auto* m = reinterpret_cast<const s_Sqlserver80_Col*>(c->DbmsData.Area);
    if (c->Ident)
        std::printf(" seed=%s increment=%s", m->pSeedVal ? m->pSeedVal : "1", m->pSeedIncr ? m->pSeedIncr : "1");
    if (m->VirtCol == 'Y')
        std::printf(" computed=%s", Text(m->pVirtCol, m->LenVCol).c_str());
    if (m->GuidCol == 'Y')
        std::printf(" rowguid=Y");
    if (m->NoRepl == 'Y')
        std::printf(" not-for-replication=Y");
    if (m->pCollate)
        std::printf(" collate=%s", m->pCollate);
}

void PrintTables(const s_CSSDDL_Definitions* d)
{
    std::printf("tables: %d\n", d->Cnt.CntTbl);
    for (const s_CSSDDL_Table* t = d->p1stTbl; t; t = t->pNext) {
        std::printf("  table %s type=%s dbms=%s release=%d case=%s columns=%d\n", TableName(t).c_str(),
                    C(t->Type).c_str(), C(t->DBMSType).c_str(), t->DBMSDLLVer, C(t->CatCase).c_str(), t->ColCount);
        for (const s_CSSDDL_Column* c = t->pCols; c; c = c->pNext) {
            std::printf("    column %s generic=%d native=%d length=%d precision=%d scale=%d nulls=%s signed=%s "
                        "identity=%s default=%s",
                        S(c->pName).c_str(), c->RDBType, c->DBMSType, c->Length, c->Precision, c->Scale,
                        YN(c->Nulls).c_str(), YN(c->Signed).c_str(), YN(c->Ident).c_str(), C(c->DftMode).c_str());
            if (c->DftLen > 0)
                std::printf(" default-text=%s", Text(c->pDftText, c->DftLen).c_str());
            if (c->UdtType)
                std::printf(" type=%s", S(c->pUdtName).c_str());
            PrintMssColumn(t, c);
            std::printf("\n");
            PrintMvsLobParts(t, c);
            PrintTies("CREChk", c->pCREChk);
        }
        PrintOracle(t);
        PrintMssTable(t);
        PrintSybTable(t);
        if (t->pCREPkd)
            std::printf("      primary key %s\n", S(t->pCREPkd->pName).c_str());
        PrintTies("REQUdt", t->pREQUdt);
        PrintTies("REQRul", t->pREQRul);
        PrintTies("REQDft", t->pREQDft);
        PrintTies("CREIdx", t->pCREIdx);
        PrintTies("CREAls", t->pCREAls);
        PrintTies("CRESyn", t->pCRESyn);
        PrintTies("CRETri", t->pCRETri);
        PrintTies("CREChk", t->pCREChk);
        PrintTies("CRERel", t->pCRERel);
        PrintTies("CREUnq", t->pCREUnq);
    }
}

void PrintKeys(const s_CSSDDL_Definitions* d)
{
    std::printf("checks: %d\n", d->Cnt.CntChk);
    for (const s_CSSDDL_Check* c = d->p1stChk; c; c = c->pNext)
        std::printf("  check %s on %s%s%s type=%s enabled=%s name=%s text=%s\n", S(c->pName).c_str(),
                    TableName(c->pTbl).c_str(), c->pCol ? "." : "", c->pCol ? S(c->pCol->pName).c_str() : "",
                    C(c->Type).c_str(), C(c->Enabled).c_str(), C(c->NameOpt).c_str(), Text(c->pText, c->TextLen).c_str());
    std::printf("primary keys: %d\n", d->Cnt.CntPkd);
    for (const s_CSSDDL_PriKey* k = d->p1stPkd; k; k = k->pNext) {
        std::printf("  primary key %s on %s type=%s enabled=%s generic=%s name=%s columns=", S(k->pName).c_str(),
                    TableName(k->pTbl).c_str(), C(k->PKType).c_str(), C(k->Enabled).c_str(), C(k->Generic).c_str(),
                    C(k->NameOpt).c_str());
        for (int i = 0; i < k->ColCount; ++i)
            std::printf("%s%s %s", i ? "," : "", S(k->Col[i].pColName).c_str(), C(static_cast<char>(k->Col[i].Ordering)).c_str());
        std::printf("\n");
    }
    std::printf("indexes: %d\n", d->Cnt.CntIdx);
    for (const s_CSSDDL_Index* x = d->p1stIdx; x; x = x->pNext) {
        std::printf("  index %s.%s on %s unique=%s name=%s columns=", S(x->pUserId).c_str(), S(x->pName).c_str(),
                    TableName(x->pTbl).c_str(), C(x->Unique).c_str(), C(x->NameOpt).c_str());
        for (int i = 0; i < x->ColCount; ++i)
            std::printf("%s%s %s%s", i ? "," : "", S(x->Col[i].pColName).c_str(),
                        C(static_cast<char>(x->Col[i].Ordering)).c_str(), x->Col[i].IsExpr ? " (expression)" : "");
        PrintSybIndex(x);
        std::printf("\n");
        PrintMvsIndex(x);
        PrintUdbIndex(x);
    }
    std::printf("unique keys: %d\n", d->Cnt.CntUnq);
    for (const s_CSSDDL_UnqKey* u = d->p1stUnq; u; u = u->pNext) {
        std::printf("  unique key %s on %s enabled=%s name=%s columns=", S(u->pName).c_str(),
                    TableName(u->pTbl).c_str(), C(u->Enabled).c_str(), C(u->NameOpt).c_str());
        for (int i = 0; i < u->ColCount; ++i)
            std::printf("%s%s %s", i ? "," : "", S(u->Col[i].pColName).c_str(),
                        C(static_cast<char>(u->Col[i].Ordering)).c_str());
        std::printf("\n");
    }
    std::printf("triggers: %d\n", d->Cnt.CntTri);
    for (const s_CSSDDL_Trigger* t = d->p1stTri; t; t = t->pNext) {
        std::printf("  trigger %s on %s enabled=%s insert=%s update=%s delete=%s timing=%s mode=%s text=%s\n",
                    Named(t).c_str(), TableName(t->pTbl).c_str(), C(t->Enabled).c_str(), C(t->Ins).c_str(),
                    C(t->Upd).c_str(), C(t->Del).c_str(), C(t->Timing).c_str(), C(t->Mode).c_str(),
                    Text(t->pText, t->TextLen).c_str());
        PrintRefs(t->pRefName);
        PrintTies("REQTbl", t->pREQTbl);
        PrintTies("REQVue", t->pREQVue);
        PrintTies("REQFun", t->pREQFun);
        PrintTies("REQPrc", t->pREQPrc);
        PrintTies("REQPkg", t->pREQPkg);
        PrintTies("REQSeq", t->pREQSeq);
        PrintTies("REQAls", t->pREQAls);
        PrintTies("REQSyn", t->pREQSyn);
    }
    std::printf("relationships: %d\n", d->Cnt.CntRel);
    for (const s_CSSDDL_RelKey* r = d->p1stRel; r; r = r->pNext) {
        std::printf("  relationship %s parent=%s dependent=%s type=%s enabled=%s name=%s generic-aliases=%s%s",
                    S(r->pName).c_str(), TableName(r->pParTbl).c_str(), TableName(r->pDepTbl).c_str(),
                    C(r->RelType).c_str(), C(r->Enabled).c_str(), C(r->NameOpt).c_str(), C(r->GenParDBA).c_str(),
                    C(r->GenDepDBA).c_str());
        const s_RDBRelIntColList* dep = r->RelDetail.pDepCols;
        const s_RDBRelIntColList* par = r->RelDetail.pParCols;
        std::printf(" columns=");
        for (int i = 0; dep && i < dep->NumCols; ++i)
            std::printf("%s%s", i ? "," : "", S(dep->Col[i].pColName).c_str());
        std::printf(" ->");
        for (int i = 0; par && i < par->NumCols; ++i)
            std::printf("%s%s", i ? "," : " ", S(par->Col[i].pColName).c_str());
        PrintSybRel(r);
        std::printf("\n");
    }
}

template <class T>
void PrintRoutine(const char* what, const T* o)
{
    std::printf("  %s %s dbms=%s release=%d text=%s\n", what, Named(o).c_str(), C(o->DBMSType).c_str(),
                o->DBMSDLLVer, Text(o->pText, o->TextLen).c_str());
    PrintRefs(o->pRefName);
    PrintTies("REQTbl", o->pREQTbl);
    PrintTies("REQVue", o->pREQVue);
    PrintTies("REQSyn", o->pREQSyn);
    PrintTies("REQSeq", o->pREQSeq);
    PrintTies("REQFun", o->pREQFun);
    PrintTies("REQPrc", o->pREQPrc);
    PrintTies("REQPkg", o->pREQPkg);
    PrintTies("CRESyn", o->pCRESyn);
}

// DB2 UDB keeps a routine's texts with each of its specific routines; 7.20,
// 7.10 and 6.10 build the same routine parts (6.10 without texts).
bool IsUdb(char dbmsType, int ver)
{
    return dbmsType == 'C' && (ver == DBMSDLLVER_DB2UDB_0720 || ver == DBMSDLLVER_DB2UDB_0710 ||
                               ver == DBMSDLLVER_DB2UDB_0610);
}

void PrintUdbFunction(const s_CSSDDL_Function* f)
{
    if (!IsUdb(f->DBMSType, f->DBMSDLLVer))
        return;
    const auto* d = reinterpret_cast<const s_Db2UDB72_Fun*>(f->DbmsData.Area);
    for (const s_CSSDDL_DB2Func* e = d->pFunSet; e; e = e->pNext)
        std::printf("    specific %s kind=%s origin=%s language=%s text=%s predicate=%s\n", S(e->pSpecTxt).c_str(),
                    C(e->Type).c_str(), C(e->Mode).c_str(), C(e->Rel.DB272.Language).c_str(),
                    Text(e->Rel.DB272.pText, static_cast<int32_t>(e->Rel.DB272.TextLen)).c_str(),
                    Text(e->Rel.DB272.pPredText, static_cast<int32_t>(e->Rel.DB272.PredTextLen)).c_str());
}

void PrintUdbProcedure(const s_CSSDDL_Procedure* p)
{
    if (!IsUdb(p->DBMSType, p->DBMSDLLVer))
        return;
    const auto* d = reinterpret_cast<const s_Db2UDB72_Prc*>(p->DbmsData.Area);
    for (const s_CSSDDL_DB2Proc* e = d->pPrcSet; e; e = e->pNext)
        std::printf("    specific %s language=%s body=%u text=%s\n", S(e->pSpecTxt).c_str(), C(e->Language).c_str(),
                    e->Rel.DB272.BodyOffset, Text(e->Rel.DB272.pText, static_cast<int32_t>(e->Rel.DB272.TextLen)).c_str());
}

void PrintNamed(const s_CSSDDL_Definitions* d)
{
    std::printf("views: %d\n", d->Cnt.CntVue);
    for (const s_CSSDDL_View* v = d->p1stVue; v; v = v->pNext) {
        if (v->pText) {
            std::printf("  view %s named=%s text:\n", Named(v).c_str(), C(v->ExpObj).c_str());
            PrintLines(v->pText, v->TextLen);
        } else {
            std::printf("  view %s named=%s text=-\n", Named(v).c_str(), C(v->ExpObj).c_str());
        }
        PrintRefs(v->pRefName);
        PrintTies("REQTbl", v->pREQTbl);
        PrintTies("REQVue", v->pREQVue);
        PrintTies("REQFun", v->pREQFun);
        PrintTies("REQAls", v->pREQAls);
        PrintTies("REQSyn", v->pREQSyn);
        PrintTies("CRESyn", v->pCRESyn);
        PrintTies("CREAls", v->pCREAls);
    }
    std::printf("types: %d\n", d->Cnt.CntUdt);
    for (const s_CSSDDL_Datatype* u = d->p1stUdt; u; u = u->pNext)
        std::printf("  type %s generic=%d native=%d length=%d precision=%d scale=%d nulls=%s\n", Named(u).c_str(),
                    u->RDBType, u->PhysType, u->Length, u->Precision, u->Scale, YN(u->Nulls).c_str());
    std::printf("rules: %d\n", d->Cnt.CntRul);
    for (const s_CSSDDL_Rule* r = d->p1stRul; r; r = r->pNext)
        std::printf("  rule %s usage=%s text=%s\n", Named(r).c_str(), C(r->Usage).c_str(), Text(r->pText, r->TextLen).c_str());
    std::printf("defaults: %d\n", d->Cnt.CntDft);
    for (const s_CSSDDL_Default* r = d->p1stDft; r; r = r->pNext)
        std::printf("  default %s usage=%s text=%s\n", Named(r).c_str(), C(r->Usage).c_str(),
                    Text(r->pText, r->TextLen).c_str());
    std::printf("sequences: %d\n", d->Cnt.CntSeq);
    for (const s_CSSDDL_Sequence* s = d->p1stSeq; s; s = s->pNext) {
        std::printf("  sequence %s\n", Named(s).c_str());
        PrintTies("CRESyn", s->pCRESyn);
    }
    std::printf("synonyms: %d\n", d->Cnt.CntSyn);
    for (const s_CSSDDL_Synonym* s = d->p1stSyn; s; s = s->pNext) {
        std::printf("  synonym %s\n", Named(s).c_str());
        PrintTies("REQObj", s->pREQObj);
        PrintTies("CRESyn", s->pCRESyn);
    }
    std::printf("aliases: %d\n", d->Cnt.CntAls);
    for (const s_CSSDDL_Alias* s = d->p1stAls; s; s = s->pNext) {
        std::printf("  alias %s\n", Named(s).c_str());
        PrintTies("REQObj", s->pREQObj);
        PrintTies("CREAls", s->pCREAls);
    }
    std::printf("functions: %d\n", d->Cnt.CntFun);
    for (const s_CSSDDL_Function* f = d->p1stFun; f; f = f->pNext) {
        PrintRoutine("function", f);
        PrintUdbFunction(f);
    }
    std::printf("procedures: %d\n", d->Cnt.CntPrc);
    for (const s_CSSDDL_Procedure* p = d->p1stPrc; p; p = p->pNext) {
        PrintRoutine("procedure", p);
        PrintUdbProcedure(p);
        if (IsSyb(p->DBMSType, p->DBMSDLLVer))
            std::printf("    sybase mode=%s\n",
                        C(reinterpret_cast<const s_Sybase125_Prc*>(p->DbmsData.Area)->ProcMode).c_str());
    }
    std::printf("packages: %d\n", d->Cnt.CntPkg);
    for (const s_CSSDDL_Package* p = d->p1stPkg; p; p = p->pNext) {
        std::printf("  package %s complete=%s spec=%s body=%s\n", Named(p).c_str(), C(p->Complete).c_str(),
                    Text(p->pPkgText, p->PkgTextLen).c_str(), Text(p->pBdyText, p->BdyTextLen).c_str());
        PrintRefs(p->pRefName);
        PrintTies("REQTbl", p->pREQTbl);
        PrintTies("REQVue", p->pREQVue);
        PrintTies("REQPkg", p->pREQPkg);
        PrintTies("REQPrc", p->pREQPrc);
        PrintTies("REQFun", p->pREQFun);
        PrintTies("REQSeq", p->pREQSeq);
        PrintTies("REQSyn", p->pREQSyn);
        PrintTies("CRESyn", p->pCRESyn);
    }
}

void Progress(void*, s_CSSDDL_ProgressReport* r)
{
    std::printf("event %d table %d/%d", r->FuncCode, r->CurTable, r->MaxTable);
    if (r->pDBAlias)
        std::printf(" %s", r->pDBAlias);
    if (r->pCID || r->pTableName)
        std::printf(".%s.%s", S(r->pCID).c_str(), S(r->pTableName).c_str());
    std::printf("\n");
}

// A table object standing for the same table of another alias.
s_CSSDDL_Table Elsewhere(const s_CSSDDL_Table* t, const char* alias)
{
    s_CSSDDL_Table o = *t;
    o.pDBAlias = alias;
    return o;
}

std::string Answer(int16_t rc, const char* name)
{
    if (rc == 0)
        return std::string("similar: ") + name;
    if (rc == CSSERR_FK_NOT_FOUND || rc == CSSERR_OBJECT_NOT_FOUND)
        return "no similar one";
    return "cannot tell: " + CatalogReason(rc);
}

void PrintSimilar(const s_CSSDDL_Definitions* d, const std::string& alias)
{
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    std::printf("similar in %s:\n", alias.c_str());
    for (const s_CSSDDL_RelKey* r = d->p1stRel; r; r = r->pNext) {
        s_CSSDDL_Table par = Elsewhere(r->pParTbl, alias.c_str());
        s_CSSDDL_Table dep = Elsewhere(r->pDepTbl, alias.c_str());
        s_CSSDDL_RelKey k = *r;
        k.pParTbl = &par;
        k.pDepTbl = &dep;
        char name[129] = {};
        char* out = name;
        uint8_t sys = 0;
        const int16_t rc = css->pCSSChkDDLRel(&k, &out, &sys);
        std::printf("  relationship %s: %s%s\n", S(r->pName).c_str(), Answer(rc, name).c_str(),
                    rc == 0 && sys ? " (named by the DBMS)" : "");
    }
    for (const s_CSSDDL_Index* x = d->p1stIdx; x; x = x->pNext) {
        s_CSSDDL_Table tbl = Elsewhere(x->pTbl, alias.c_str());
        const size_t size = offsetof(s_CSSDDL_Index, Col) + static_cast<size_t>(x->ColCount < 1 ? 1 : x->ColCount) *
                                                               sizeof(s_CSSDDL_IdxCol);
        std::vector<unsigned char> copy(size);
        std::memcpy(copy.data(), x, size);
        auto* k = reinterpret_cast<s_CSSDDL_Index*>(copy.data());
        k->pTbl = &tbl;
        char name[129] = {};
        char* out = name;
        const int16_t rc = css->pCSSChkDDLIdx(k, &out);
        std::printf("  index %s: %s\n", S(x->pName).c_str(), Answer(rc, name).c_str());
    }
}

std::vector<std::string> Split(const std::string& list)
{
    std::vector<std::string> out;
    std::stringstream ss(list);
    std::string item;
    while (std::getline(ss, item, ','))
        if (!item.empty())
            out.push_back(item);
    return out;
}

bool SetWith(s_CSSDDL_Definitions* d, const std::string& with)
{
    for (const std::string& k : Split(with)) {
        bool found = false;
        for (const auto& w : kWith)
            if (k == w.Name) {
                w.Set(d);
                found = true;
            }
        if (!found) {
            std::fprintf(stderr, "vym: unknown kind %s for --with (pkey, index, unique, triggers, rels, views, types, "
                                 "rules, defaults, sequences, synonyms, aliases, functions, procedures, packages)\n",
                         k.c_str());
            return false;
        }
    }
    return true;
}

// The names the request points at live here for the whole call.
struct Names {
    std::vector<std::string> Cid, Name;
};

bool ParseObjects(const DdlOpts& o, const std::string& alias, Names* names, std::vector<s_CSSDDL_ObjId>* out)
{
    names->Cid.reserve(o.Objects.size());
    names->Name.reserve(o.Objects.size());
    for (const std::string& text : o.Objects) {
        const size_t colon = text.find(':');
        const std::string kind = colon == std::string::npos ? "" : text.substr(0, colon);
        int16_t type = 0;
        for (const auto& k : kObjKinds)
            if (kind == k.Name)
                type = k.Type;
        std::string cid, name;
        SplitTable(colon == std::string::npos ? "" : text.substr(colon + 1), &cid, &name);
        if (!type || cid.empty() || name.empty()) {
            std::fprintf(stderr, "vym: name the object as KIND:CREATOR.NAME, KIND one of view, sequence, rule, "
                                 "default, type, alias, synonym, function, procedure, package: %s\n",
                         text.c_str());
            return false;
        }
        if (!NameFits(cid) || !NameFits(name))
            return false;
        names->Cid.push_back(cid);
        names->Name.push_back(name);
        s_CSSDDL_ObjId e{};
        e.pDBAlias = alias.c_str();
        e.pCID = names->Cid.back().c_str();
        e.pName = names->Name.back().c_str();
        e.Type = type;
        out->push_back(e);
    }
    return true;
}

// ---- ODBC aliases ------------------------------------------------------------

// Catalog services builds no data definition objects for an ODBC alias
// (7005). What the data source's catalog gives of the tables (their
// columns, primary keys and indexes) is put in their shape here, and
// printed as any alias's are; the rest is said on standard error.
struct OdbcDefs {
    std::deque<s_CSSDDL_Table> Tables;
    std::deque<s_CSSDDL_Column> Columns;
    std::vector<std::unique_ptr<unsigned char[]>> Blocks;   // keys and indexes, of their columns' size
    std::vector<KQT_HRTN> Mem;                               // catalog services' lists, the names' home
    OdbcDefs() = default;
    OdbcDefs(const OdbcDefs&) = delete;
    OdbcDefs& operator=(const OdbcDefs&) = delete;
    ~OdbcDefs()
    {
        auto* rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
        for (KQT_HRTN m : Mem)
            rdb->RDBFreeMem(m);
    }
    template <class T>
    T* Block(size_t bytes)
    {
        Blocks.emplace_back(new unsigned char[bytes]());
        return reinterpret_cast<T*>(Blocks.back().get());
    }
};

// An alias whose data source is reached through ODBC.
bool IsOdbcAlias(const std::string& alias, uint8_t* dllVer)
{
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    s_CSS_IntDBAlias* dba = nullptr;
    const bool odbc = css->pCSSCacheLocDBA(alias.c_str(), &dba) == 0 && dba && dba->DBMSType == DBMS_ODBC;
    if (odbc)
        *dllVer = static_cast<uint8_t>(dba->DBAliasDBMSDLLVer);
    css->pCSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    return odbc;
}

// The table and its columns; false after the reason.
bool OdbcTable(OdbcDefs& defs, s_CSSDDL_Definitions* d, RDB_TblDef* h, const std::string& spec, uint8_t dllVer)
{
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    RDB_ColList* list = nullptr;
    KQT_HRTN mem = 0;
    if (int16_t rc = css->pCSSTblCols(h, &list, &mem)) {
        std::fprintf(stderr, "vym: the columns of %s cannot be listed: %s\n", spec.c_str(), CatalogReason(rc).c_str());
        return false;
    }
    defs.Mem.push_back(mem);
    s_CSSDDL_Table& t = defs.Tables.emplace_back();
    t.Type = h->Type;
    t.pDBAlias = h->pDBAliasName;
    t.pCid = h->pCIDName;
    t.pName = h->pObjName;
    t.DBMSType = h->DBMSType;
    t.DBMSDLLVer = dllVer;
    t.ColCount = static_cast<int16_t>(list->NumCols);
    s_CSSDDL_Column** end = &t.pCols;
    for (int i = 0; i < list->NumCols; ++i) {
        const RDB_ColDef& k = list->Col[i].ColDef;
        s_CSSDDL_Column& c = defs.Columns.emplace_back();
        c.pTbl = &t;
        c.pName = k.pColName;
        c.RDBType = k.DataType;
        c.DBMSType = k.DBMSIntType;
        // A character column's field is sized in bytes for the relational
        // services; its length is its characters, as every other answer gives.
        c.Length = RdbCharsOf(k);
        c.Precision = k.Precision;
        c.Scale = k.Scale;
        c.Nulls = k.Nullable;
        c.Signed = k.Signed;
        *end = &c;
        end = &c.pNext;
    }
    *d->pEndTbl = &t;
    d->pEndTbl = &t.pNext;
    ++d->Cnt.CntTbl;
    return true;
}

// The table's primary key, when the data source has one.
bool OdbcKey(OdbcDefs& defs, s_CSSDDL_Definitions* d, RDB_TblDef* h, const std::string& spec)
{
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    s_CSSPK pk{};
    const int16_t rc = css->pCSSTblPK(h, &pk, 0);
    if (rc == CSSERR_PK_NOT_FOUND)
        return true;
    if (rc) {
        std::fprintf(stderr, "vym: the primary key of %s cannot be read: %s\n", spec.c_str(), CatalogReason(rc).c_str());
        return false;
    }
    const int n = std::min<int>(pk.NumCols, CSS_MAX_KEY_COLS);
    auto* k = defs.Block<s_CSSDDL_PriKey>(offsetof(s_CSSDDL_PriKey, Col) + static_cast<size_t>(n < 1 ? 1 : n) *
                                                                             sizeof(s_CSSDDL_PriCol));
    k->pTbl = &defs.Tables.back();
    k->pName = pk.pPKName;
    k->PKType = static_cast<char>(pk.Type);
    k->NameOpt = static_cast<char>(pk.NameOpt);
    k->Generic = pk.Generic ? 'Y' : 'N';
    k->ColCount = static_cast<int16_t>(n);
    for (int i = 0; i < n; ++i)
        k->Col[i] = {pk.Col[i].pColName, 'A'};
    defs.Tables.back().pCREPkd = k;
    *d->pEndPkd = k;
    d->pEndPkd = &k->pNext;
    ++d->Cnt.CntPkd;
    return true;
}

// The table's indexes (the unique ones only, when only those are asked for).
bool OdbcIndexes(OdbcDefs& defs, s_CSSDDL_Definitions* d, RDB_TblDef* h, const std::string& spec, bool uniqueOnly)
{
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    s_CSSIndexList* list = nullptr;
    KQT_HRTN mem = 0;
    if (int16_t rc = css->pCSSTblIndexes(h, ' ', &list, &mem)) {
        std::fprintf(stderr, "vym: the indexes of %s cannot be listed: %s\n", spec.c_str(), CatalogReason(rc).c_str());
        return false;
    }
    if (mem)
        defs.Mem.push_back(mem);
    for (const s_CSSIndexList* e = list; e; e = e->pNext) {
        // A view's index over part of a key is no index of the view.
        if (e->PartialFlag)
            continue;
        const bool unique = e->UniqueFlag || e->PKIdx;
        if (uniqueOnly && !unique)
            continue;
        auto* x = defs.Block<s_CSSDDL_Index>(offsetof(s_CSSDDL_Index, Col) +
                                             static_cast<size_t>(e->NumCols < 1 ? 1 : e->NumCols) *
                                                 sizeof(s_CSSDDL_IdxCol));
        x->pTbl = &defs.Tables.back();
        // ODBC names no index's creator: it is its table's (PostgreSQL's
        // schema), as the index is found there.
        x->pUserId = e->pCreatorID && *e->pCreatorID ? e->pCreatorID : x->pTbl->pCid;
        x->pName = e->pIndexName;
        x->DBMSType = x->pTbl->DBMSType;
        x->DBMSDLLVer = x->pTbl->DBMSDLLVer;
        x->Unique = unique ? 'Y' : 'N';
        x->ColCount = e->NumCols;
        for (int i = 0; i < e->NumCols; ++i)
            x->Col[i] = {e->Col[i].pColName, e->Col[i].Ordering, e->Col[i].IsExpr, {}};
        *d->pEndIdx = x;
        d->pEndIdx = &x->pNext;
        ++d->Cnt.CntIdx;
    }
    return true;
}

// The kinds asked for that an ODBC data source does not give.
std::string OdbcNotGiven(const s_CSSDDL_Definitions* d, const DdlOpts& o)
{
    const std::pair<bool, const char*> kinds[] = {
        {d->Trigger, "triggers"},   {d->Rel, "relationships"},     {d->View, "views"},
        {d->Udt, "types"},          {d->Rule, "rules"},            {d->Default, "defaults"},
        {d->Sequence, "sequences"}, {d->Synonym, "synonyms"},      {d->Alias, "aliases"},
        {d->Func, "functions"},     {d->Proc, "procedures"},       {d->Package, "packages"},
        {d->Unq, "unique keys"},    {!o.Objects.empty(), "the objects of --object"},
        {!o.SimilarIn.empty(), "similar ones (--similar-in)"},
    };
    std::string out;
    for (const auto& [asked, name] : kinds)
        if (asked && !d->BaseTblData)
            out += (out.empty() ? "" : ", ") + std::string(name);
    return out;
}

int PrintOdbcDdl(const DdlOpts& o, s_CSSDDL_Definitions* d, uint8_t dllVer)
{
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    const std::string alias = Upper(o.Alias);
    OdbcDefs defs;
    d->pEndTbl = &d->p1stTbl;
    d->pEndPkd = &d->p1stPkd;
    d->pEndIdx = &d->p1stIdx;
    for (const std::string& spec : o.Tables) {
        std::string cid, name;
        SplitTable(spec, &cid, &name);
        RDB_TblDef h{};
        if (int16_t rc = css->pCSSGetTblHandle(alias.c_str(), cid.c_str(), name.c_str(), &h)) {
            std::fprintf(stderr, "vym: %s cannot be found in %s: %s\n", spec.c_str(), alias.c_str(),
                         CatalogReason(rc).c_str());
            return kExitFault;
        }
        if (!OdbcTable(defs, d, &h, spec, dllVer))
            return kExitFault;
        const bool rest = !d->BaseTblData && h.Type != 'V';   // a view has no key or index
        if (rest && d->Pkd && !OdbcKey(defs, d, &h, spec))
            return kExitFault;
        if (rest && (d->Index || d->Unq) && !OdbcIndexes(defs, d, &h, spec, !d->Index))
            return kExitFault;
    }
    PrintTables(d);
    PrintKeys(d);
    PrintNamed(d);
    PrintSpaces(d);
    std::fprintf(stderr, "vym: the ODBC data source of %s gives no data definition objects (code %d): its tables, "
                         "columns, primary keys and indexes as its catalog gives them\n",
                 alias.c_str(), CSSERR_INFO_UNAVAIL);
    if (const std::string missing = OdbcNotGiven(d, o); !missing.empty())
        std::fprintf(stderr, "vym: not given by the ODBC data source of %s: %s\n", alias.c_str(), missing.c_str());
    return kExitOk;
}

int PrintDdl(const DdlOpts& o)
{
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    auto* mem = static_cast<MEM_PubFunc*>(VymCompVector(KQT_COMP_MEM));
    const std::string alias = Upper(o.Alias);
    const std::string other = Upper(o.SimilarIn);
    Names tables, objNames;
    tables.Cid.reserve(o.Tables.size());
    tables.Name.reserve(o.Tables.size());
    for (const std::string& t : o.Tables) {
        std::string cid, name;
        SplitTable(t, &cid, &name);
        if (name.empty()) {
            std::fprintf(stderr, "vym: name the table as CREATOR.NAME (.NAME: no creator): %s\n", t.c_str());
            return kExitFault;
        }
        if (!NameFits(cid) || !NameFits(name))
            return kExitFault;
        tables.Cid.push_back(cid);
        tables.Name.push_back(name);
    }
    const int n = static_cast<int>(o.Tables.size());
    std::unique_ptr<unsigned char[]> block(new unsigned char[CssDdlDefBytes(n)]());
    auto* d = reinterpret_cast<s_CSSDDL_Definitions*>(block.get());
    std::vector<s_CSSDDL_ObjId> objs;
    if (!SetWith(d, o.With) || !ParseObjects(o, alias, &objNames, &objs) || !AliasKnown(css, alias) ||
        (!other.empty() && !AliasKnown(css, other)))
        return kExitFault;
    std::unique_ptr<unsigned char[]> list;
    if (!objs.empty()) {
        list.reset(new unsigned char[CssDdlObjListBytes(static_cast<int>(objs.size()))]());
        d->pExpObj = reinterpret_cast<s_CSSDDL_ObjList*>(list.get());
        d->pExpObj->Count = static_cast<int16_t>(objs.size());
        std::copy(objs.begin(), objs.end(), d->pExpObj->ObjId);
    }
    d->BaseTblData = o.BaseOnly;
    d->Explode = o.Explode;
    if (uint8_t dllVer = 0; IsOdbcAlias(alias, &dllVer))
        return PrintOdbcDdl(o, d, dllVer);
    // A relationship among the tables that cannot be built is left out of
    // the definitions, named on standard error; the others are built.
    if (d->Rel) {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (int i = 0; i < n; ++i)
            pairs.emplace_back(tables.Cid[static_cast<size_t>(i)], tables.Name[static_cast<size_t>(i)]);
        VymSayRelsLeftOut(alias, pairs);
    }
    d->TblCount = n;
    for (int i = 0; i < n; ++i) {
        d->TblSet[i].pDBAlias = alias.c_str();
        d->TblSet[i].pCID = tables.Cid[static_cast<size_t>(i)].c_str();
        d->TblSet[i].pName = tables.Name[static_cast<size_t>(i)].c_str();
    }
    if (o.Progress)
        d->pNotifyExit = Progress;
    KQT_HHEAP exc = 0;
    if (mem->MemHeapOpen(&exc, 4, 0) != 0) {
        std::fprintf(stderr, "vym: no work heap\n");
        return kExitFault;
    }
    d->hExcHeap = exc;
    const int16_t rc = css->pCSSGetDDLObject(d);
    if (rc != 0) {
        std::fprintf(stderr, "vym: the data definition objects of %s cannot be built: %s\n", alias.c_str(),
                     CatalogReason(rc).c_str());
        mem->MemHeapClose(exc);
        return kExitFault;
    }
    PrintTables(d);
    PrintKeys(d);
    PrintNamed(d);
    PrintSpaces(d);
    if (!other.empty())
        PrintSimilar(d, other);
    mem->MemHeapClose(d->hDefHeap);
    mem->MemHeapClose(exc);
    return kExitOk;
}

}  // namespace

void VymAddCatalogDdl(CLI::App* catalog, VymCliContext& ctx)
{
    DdlOpts& o = ctx.Keep<DdlOpts>();
    CLI::App* cmd = catalog->add_subcommand(
        "ddl", "The data definition objects of tables and of what belongs with them, tied together");
    VymDeclare(cmd->add_option("ALIAS", o.Alias, "the DB alias"), VymKind::Name)->required();
    VymDeclare(cmd->add_option("TABLES", o.Tables, "the tables: CREATOR.NAME (.NAME where the database has no creators)"), VymKind::Table)
        ->required();
    VymDeclare(cmd->add_option("--with", o.With,
                    "kinds to add, comma-separated: pkey, index, unique, triggers, rels, views, types, rules, defaults, "
                    "sequences, synonyms, aliases, functions, procedures, packages"), VymKind::Text);
    cmd->add_flag("--explode", o.Explode, "the objects named with --object are followed through dependencies too");
    cmd->add_flag("--base-only", o.BaseOnly, "the tables and their columns only");
    VymDeclare(cmd->add_option("--object", o.Objects,
                    "a named object to add: KIND:CREATOR.NAME, KIND one of view, sequence, rule, default, type, alias, "
                    "synonym, function, procedure, package"), VymKind::Text);
    cmd->add_flag("--progress", o.Progress, "print the progress events");
    VymDeclare(cmd->add_option("--similar-in", o.SimilarIn,
                    "for each relationship and index: whether this DB alias has a similar one on the same-named tables"), VymKind::Name);
    cmd->callback([&ctx, &o] { ctx.exitCode = WithCatalog(ctx.home, [&o] { return PrintDdl(o); }); });
}
