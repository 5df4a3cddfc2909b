// catwalk.h - every catalog request of catalog services over one DB alias, as
// the catalog commands make them, for the end-to-end suites of the families
// whose drivers call stored procedures (SQL Server, Sybase, Informix): the
// procedure fixture engine's call log then says which procedures a release's
// driver called, and whether one was refused as not installed.
#pragma once

#include "cssddl.h"
#include "cssdep.h"
#include "cssobj.h"
#include "cssvec.h"
#include "kqtvec.h"
#include "rdbvec.h"
#include "vymprocs.h"

#include <sqlite3.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

struct CatWalk {
    CSS_PubFunc* css;
    RDB_PubFunc* rdb;
    MEM_PubFunc* mem;
    std::string alias;

    void Free(KQT_HRTN h) const
    {
        if (h)
            rdb->RDBFreeMem(h);
    }

    // The lists of the alias: creators, tables, keys, indexes, spaces,
    // routines, synonyms, types, rules, defaults; the tables listed.
    std::vector<std::pair<std::string, std::string>> Lists() const
    {
        const char* a = alias.c_str();
        KQT_HRTN h = 0;
        s_CSS_CidList* cids = nullptr;
        css->pCSSCidList(a, "%", &cids, &h);
        Free(h);
        h = 0;
        s_CSSTblList* tl = nullptr;
        std::vector<std::pair<std::string, std::string>> tables;
        if (css->pCSSTblList(a, "%", "%", 0xF, 0, &tl, &h) == 0)
            for (const s_CSSTblList* e = tl; e; e = e->pNext)
                tables.emplace_back(e->TblCreator, e->TblName);
        Free(h);
        h = 0;
        s_CSSPKList* pks = nullptr;
        css->pCSSPKList(a, "%", "%", 3, &pks, &h);
        Free(h);
        h = 0;
        s_CSSDbmsIndexList* idx = nullptr;
        css->pCSSIDXList(a, 0, 0, &idx, &h);
        Free(h);
        h = 0;
        s_CSS_TspList* tsp = nullptr;
        css->pCSSTSPList(a, nullptr, &tsp, &h);
        Free(h);
        for (int16_t kind : {1, 2, 3, 4}) {
            h = 0;
            s_CSSProcList* pl = nullptr;
            css->pCSSProcList(a, "%", "%", kind, &pl, &h);
            Free(h);
        }
        for (int16_t kind : {1, 2}) {
            h = 0;
            s_CSSSynList* sl = nullptr;
            css->pCSSSynList(a, "%", "%", kind, &sl, &h);
            Free(h);
        }
        h = 0;
        s_CSSUdtList* ul = nullptr;
        css->pCSSUdtList(a, "%", "%", &ul, &h);
        Free(h);
        h = 0;
        s_CSSRuleList* rl = nullptr;
        css->pCSSRuleList(a, "%", "%", &rl, &h);
        Free(h);
        h = 0;
        s_CSSDfltList* dl = nullptr;
        css->pCSSDfltList(a, "%", "%", &dl, &h);
        Free(h);
        return tables;
    }

    // What the table commands ask of one table or view: columns, key,
    // indexes, triggers, relationships, its text, its data definition with
    // every kind, the tables the database keeps for its violations.
    void Table(const std::string& cid, const std::string& name) const
    {
        const char* a = alias.c_str();
        RDB_TblDef t{};
        if (css->pCSSGetTblHandle(a, cid.c_str(), name.c_str(), &t) != 0)
            return;
        s_Css_Dbms_Block blk{};
        blk.ReqId = CSS_DBMSREQ_IFX_VIOLATIONS;
        blk.DBMSReq.IfxVioReq.pTarTbl = &t;
        css->pCSSDbmsService(a, &blk);
        KQT_HRTN h = 0;
        RDB_ColList* cols = nullptr;
        css->pCSSTblCols(&t, &cols, &h);
        Free(h);
        s_CSSPK pk{};
        css->pCSSTblPK(&t, &pk, 1);
        h = 0;
        s_CSSIndexList* il = nullptr;
        css->pCSSTblIndexes(&t, ' ', &il, &h);
        Free(h);
        h = 0;
        s_CSSTrigger* tr = nullptr;
        std::vector<std::pair<std::string, std::string>> triggers;
        if (css->pCSSTblTriggers(&t, &tr, &h) == 0)
            for (const s_CSSTrigger* e = tr; e; e = e->pNext)
                triggers.emplace_back(e->pOwner ? e->pOwner : "", e->pName ? e->pName : "");
        Free(h);
        h = 0;
        s_CSSFKList* fk = nullptr;
        css->pCSSAllTblRels(a, cid.c_str(), name.c_str(), "%", "%", "%", "%", 3, 1, &fk, &h);
        Free(h);
        h = 0;
        css->pCSSFKList(a, cid.c_str(), name.c_str(), "%", 3, &fk, &h);
        Free(h);
        Text(cid, name, CSS_OTYPE_VIEW, "", "");
        for (const auto& [owner, trigger] : triggers)
            Text(owner, trigger, CSS_OTYPE_TRIGGER, cid, name);
        Ddl(cid, name);
    }

    void Text(const std::string& cid, const std::string& name, int16_t type, const std::string& tcid,
              const std::string& tname) const
    {
        int32_t l1 = 0, l2 = 0;
        char* t1 = nullptr;
        char* t2 = nullptr;
        KQT_HRTN h = 0;
        css->pCSSGetObjText(alias.c_str(), cid.c_str(), name.c_str(), tcid.c_str(), tname.c_str(), type, &l1, &l2,
                            &t1, &t2, &h);
        Free(h);
    }

    void Ddl(const std::string& cid, const std::string& name) const
    {
        std::unique_ptr<unsigned char[]> block(new unsigned char[CssDdlDefBytes(1)]());
        auto* d = reinterpret_cast<s_CSSDDL_Definitions*>(block.get());
        d->Pkd = d->Index = d->Unq = d->Trigger = d->Rel = d->View = d->Udt = d->Rule = d->Default = 1;
        d->Sequence = d->Synonym = d->Alias = d->Func = d->Proc = d->Package = 1;
        d->TblCount = 1;
        d->TblSet[0].pDBAlias = alias.c_str();
        d->TblSet[0].pCID = cid.c_str();
        d->TblSet[0].pName = name.c_str();
        KQT_HHEAP exc = 0;
        if (mem->MemHeapOpen(&exc, 4, 0) != 0)
            return;
        d->hExcHeap = exc;
        if (css->pCSSGetDDLObject(d) == 0)
            mem->MemHeapClose(d->hDefHeap);
        mem->MemHeapClose(exc);
    }

    // The objects of the alias and what refers to them.
    void Depends(const std::vector<std::pair<std::string, std::string>>& tables) const
    {
        std::vector<char> area(CssDepNameSetSize(static_cast<int>(tables.size())));
        auto* set = reinterpret_cast<s_CSSDep_NameSet*>(area.data());
        set->Count = static_cast<int16_t>(tables.size());
        for (size_t i = 0; i < tables.size(); ++i) {
            set->Set[i].pOwner = tables[i].first.c_str();
            set->Set[i].pName = tables[i].second.c_str();
            set->Set[i].Type = CSS_OTYPE_TABLE;
        }
        s_CSS_DepReq r{};
        r.pDBAliasName = alias.c_str();
        r.pInputSet = set;
        r.pSelOwner = "%";
        r.pSelName = "%";
        r.ProcOpts = CSS_DEP_OPT_REQUIRES | CSS_DEP_OPT_REFERRERS;
        css->pCSSObjDepends(&r);
        Free(r.hRDBMem);
    }

    // Routines and their texts, user types, rules and defaults by name and
    // by number (`proc` and `func` routines the mirror holds).
    void Named(const std::string& cid, const std::string& proc, const std::string& func) const
    {
        const char* a = alias.c_str();
        s_CSS_PROCEDURE p{};
        css->pCSSGetProcedure(a, cid.c_str(), proc.c_str(), &p);
        Text(cid, proc, CSS_OTYPE_PROCEDURE, "", "");
        s_CSS_FUNCTION f{};
        css->pCSSGetFunction(a, cid.c_str(), func.c_str(), &f);
        Text(cid, func, CSS_OTYPE_FUNCTION, "", "");
        s_CSSSynonym y{};
        css->pCSSGetSynonym(a, cid.c_str(), "walk_syn", &y);
        s_CSS_IntDBAlias* dba = nullptr;
        if (css->pCSSCacheLocDBA(a, &dba) != 0 || !dba)
            return;
        css->pCSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        s_CSSIntUdt* u = nullptr;
        css->pCSSLocateUdt(dba, "", "", 101, &u);
        css->pCSSLocateUdt(dba, cid.c_str(), "walk_type", 0, &u);
        s_CSSIntRul* r = nullptr;
        css->pCSSLocateRule(dba, cid.c_str(), "r1", 0, &r);
        css->pCSSLocateRule(dba, "", "", 77, &r);
        s_CSSIntDft* d = nullptr;
        css->pCSSLocateSysDft(dba, cid.c_str(), "r1", 0, &d);
        css->pCSSLocateSysDft(dba, "", "", 77, &d);
        css->pCSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    }

    // Every request above, then the name space check of each table's name.
    void All() const
    {
        const auto tables = Lists();
        for (const auto& [cid, name] : tables)
            Table(cid, name);
        Depends(tables);
        for (const auto& [cid, name] : tables) {
            s_CSS_CheckNameSpace p{};
            p.pDBAliasName = alias.c_str();
            p.pCreatorID = cid.c_str();
            p.pObjectName = name.c_str();
            p.pObjectQualifier = "";
            p.ucObjectType = 1;
            css->pCSSChkNameSpc(&p);
        }
    }
};

// The procedures a fixture holds (names as called).
inline std::set<std::string> InstalledProcs(const std::string& fixture)
{
    std::set<std::string> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(fixture.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM proc", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// The procedures the call log shows opened, and every refusal.
inline std::set<std::string> OpenedProcs()
{
    std::set<std::string> out;
    for (const vymprocs::LogEntry& e : vymprocs::Log())
        if (e.what == "open")
            out.insert(e.proc);
    return out;
}
inline std::string Refusals()
{
    std::string out;
    for (const vymprocs::LogEntry& e : vymprocs::Log())
        if (e.what == "refused")
            out += e.proc + ": " + e.detail + "\n";
    return out;
}

// The procedures of `installed` the walk did not open, one a line.
inline std::string Missing(const std::set<std::string>& installed, const std::set<std::string>& opened)
{
    std::string out;
    for (const std::string& p : installed)
        if (!opened.count(p))
            out += p + "\n";
    return out;
}

// What the walk's mirror adds to a family's small schema: a check, a
// trigger, a unique index, a view over a view.
inline const char* const kCatalogWalkSchema =
    "CREATE TABLE walk_items (sku VARCHAR(8) PRIMARY KEY CHECK (length(sku) = 8), qty INTEGER DEFAULT 1);"
    "CREATE UNIQUE INDEX walk_qty ON walk_items (qty);"
    "CREATE TABLE walk_log (sku VARCHAR(8) REFERENCES walk_items(sku), at INTEGER UNIQUE);"
    "CREATE TRIGGER walk_trg AFTER INSERT ON walk_items BEGIN INSERT INTO walk_log VALUES (new.sku, 1); END;"
    "CREATE VIEW walk_v1 AS SELECT sku FROM walk_items;"
    "CREATE VIEW walk_v2 AS SELECT sku FROM walk_v1;";

// A procedure and a function the walk's mirror adds (SQLite has none).
inline const char* const kCatalogWalkRoutines =
    "INSERT INTO cat_routine (rtn_id, uid, name, kind, text) VALUES"
    " (501, 1, 'walk_proc', 'P', 'CREATE PROCEDURE walk_proc AS RETURN 0'),"
    " (502, 1, 'walk_func', 'F', 'CREATE FUNCTION walk_func() RETURNS int AS BEGIN RETURN 1 END');";

// The installed procedure of `installed` whose name ends in `name` after
// the release's prefix; "" when none.
inline std::string InstalledNamed(const std::set<std::string>& installed, const std::string& name)
{
    for (const std::string& p : installed)
        if (p.size() > name.size() && p.compare(p.size() - name.size(), name.size(), name) == 0 &&
            p[p.size() - name.size() - 1] == '_')
            return p;
    return "";
}

// SQL Server and Sybase keep rules and defaults the mirror cannot write:
// one of each scripted (number 77, r1 of dbo), so that their texts are read.
inline void ScriptRulesAndDefaults(const std::string& alias, const std::set<std::string>& installed)
{
    using vymprocs::Row;
    for (const char* kind : {"RULE", "DFLT"}) {
        const std::string get = InstalledNamed(installed, std::string("CSSGET") + kind);
        const std::string find = InstalledNamed(installed, std::string("CSSFIND") + kind);
        const std::string exp = InstalledNamed(installed, std::string("CSSEXP") + kind);
        vymprocs::Script(alias, get, {}, {Row{int64_t{3}, std::string("r1"), std::string("dbo")}});
        vymprocs::Script(alias, find, {}, {Row{int64_t{77}, int64_t{3}, std::string("r1"), std::string("dbo")}});
        vymprocs::Script(alias, exp, {}, {Row{int64_t{1}, std::string("create rule r1 as @x > 0")}});
    }
}
