// vym_cssspace - the storage commands under `vym catalog`: space (whether a
// table space, segment or dbspace exists; --ddl the DB2 for MVS table space
// with its partitions), spaces (the table spaces of a database or alias)
// and databases (of a DB2 for MVS subsystem).
#include "vymcss.h"

#include <string>

namespace {

CSS_PubFunc* Css() { return static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS)); }

void FreeRtn(KQT_HRTN mem)
{
    if (mem)
        static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB))->RDBFreeMem(mem);
}

std::string Chr(char c) { return c ? std::string(1, c) : std::string("-"); }

struct SpaceOpts {
    std::string Alias;
    std::string Name;
    std::string DB;
    bool Ddl = false;
};

void PrintDdl(const s_CSSDDL_Tablespace* e)
{
    const s_Db2MVS61_Tsp& m = e->DbmsData.MVS61;
    std::printf("  creator: %s\n  buffer pool: %s\n  partitions: %d\n  segment size: %d\n", e->pCid ? e->pCid : "",
                m.pBPname ? m.pBPname : "", m.NumParts, m.SegSize);
    std::printf("  lock rule: %s\n  lock max: %d\n  close: %s\n  erase: %s\n  page size: %d\n  ccsid: %d\n",
                Chr(m.LockRule).c_str(), m.LockMax, Chr(m.Close).c_str(), Chr(m.Erase).c_str(), m.PgSize, m.CcsId);
    for (const s_CSSDDL_MVSTbsPart* p = m.pPartition; p; p = p->pNext)
        std::printf("  partition %d: priqty %d secqty %d freepage %d pctfree %d vcat %s stogroup %s\n", p->PartId,
                    p->PriQty, p->SecQty, p->FreePage, p->PctFree, p->pVcatName ? p->pVcatName : "",
                    p->pStgName ? p->pStgName : "");
}

int PrintSpace(const SpaceOpts& o)
{
    CSS_PubFunc* css = Css();
    const std::string alias = Upper(o.Alias);
    if (!AliasKnown(css, alias) || !NameFits(o.Name) || !NameFits(o.DB))
        return kExitFault;
    const char* db = o.DB.empty() ? nullptr : o.DB.c_str();
    s_CSS_Tblspace d{};
    if (int16_t rc = css->pCSSChkTblSpc(alias.c_str(), db, o.Name.c_str(), &d)) {
        std::fprintf(stderr, "vym: the storage of %s cannot be checked: %s\n", alias.c_str(), CatalogReason(rc).c_str());
        return kExitFault;
    }
    const std::string name = o.DB.empty() ? o.Name : o.DB + "." + o.Name;
    if (!d.Exists) {
        std::printf("SPACE %s\n  exists: no\n", name.c_str());
        return kExitOk;
    }
    std::printf("SPACE %s\n  exists: yes\n  type: %s\n  implicit: %s\n  default: %s\n", name.c_str(),
                Chr(d.Type).c_str(), Chr(d.Implicit).c_str(), Chr(d.Default).c_str());
    if (!o.Ddl)
        return kExitOk;
    s_CSSDDL_Tablespace* e = nullptr;
    KQT_HHEAP h = 0;
    if (int16_t rc = css->pCSSGetMVSTblSpc(alias.c_str(), db, o.Name.c_str(), &e, &h)) {
        std::fprintf(stderr, "vym: the table space %s cannot be described: %s\n", name.c_str(),
                     CatalogReason(rc).c_str());
        return kExitFault;
    }
    if (e)
        PrintDdl(e);
    if (h)
        static_cast<MEM_PubFunc*>(VymCompVector(KQT_COMP_MEM))->MemHeapClose(h);
    return kExitOk;
}

struct ListOpts {
    std::string Alias;
    std::string DB;
    bool Tsv = false;
};

int PrintSpaces(const ListOpts& o)
{
    CSS_PubFunc* css = Css();
    const std::string alias = Upper(o.Alias);
    if (!AliasKnown(css, alias) || !NameFits(o.DB))
        return kExitFault;
    s_CSS_TspList* list = nullptr;
    KQT_HRTN mem = 0;
    if (int16_t rc = css->pCSSTSPList(alias.c_str(), o.DB.empty() ? nullptr : o.DB.c_str(), &list, &mem)) {
        std::fprintf(stderr, "vym: the table spaces of %s cannot be listed: %s\n", alias.c_str(),
                     CatalogReason(rc).c_str());
        return kExitFault;
    }
    const std::vector<int> widths{32, 4};
    PrintRow(o.Tsv, widths, {"NAME", "TYPE", "IMPLICIT"});
    for (const s_CSS_TspList* t = list; t; t = t->pNext)
        PrintRow(o.Tsv, widths, {t->Name, Chr(t->Type), Chr(t->Implicit)});
    FreeRtn(mem);
    return kExitOk;
}

int PrintDatabases(const ListOpts& o)
{
    CSS_PubFunc* css = Css();
    const std::string alias = Upper(o.Alias);
    if (!AliasKnown(css, alias))
        return kExitFault;
    s_CSS_DbList* list = nullptr;
    KQT_HRTN mem = 0;
    if (int16_t rc = css->pCSSDBList(alias.c_str(), &list, &mem)) {
        std::fprintf(stderr, "vym: the databases of %s cannot be listed: %s\n", alias.c_str(),
                     CatalogReason(rc).c_str());
        return kExitFault;
    }
    const std::vector<int> widths{32};
    PrintRow(o.Tsv, widths, {"NAME", "DEFAULT"});
    for (const s_CSS_DbList* d = list; d; d = d->pNext)
        PrintRow(o.Tsv, widths, {d->Name, Chr(d->DefDB)});
    FreeRtn(mem);
    return kExitOk;
}

}  // namespace

void VymAddCatalogSpaceCommands(CLI::App* catalog, VymCliContext& ctx)
{
    SpaceOpts& space = ctx.Keep<SpaceOpts>();
    CLI::App* c = catalog->add_subcommand("space", "Check a table space, segment or dbspace of a DB alias");
    VymDeclare(c->add_option("ALIAS", space.Alias, "the DB alias"), VymKind::Name)->required();
    VymDeclare(c->add_option("NAME", space.Name, "the table space, segment or dbspace"), VymKind::Name)->required();
    VymDeclare(c->add_option("--db", space.DB, "the database (DB2 for MVS)"), VymKind::Name);
    c->add_flag("--ddl", space.Ddl, "the DB2 for MVS table space's attributes and partitions");
    c->callback([&ctx, &space] { ctx.exitCode = WithCatalog(ctx.home, [&space] { return PrintSpace(space); }); });

    ListOpts& spaces = ctx.Keep<ListOpts>();
    c = catalog->add_subcommand("spaces", "List the table spaces of a database or DB alias");
    VymDeclare(c->add_option("ALIAS", spaces.Alias, "the DB alias"), VymKind::Name)->required();
    VymDeclare(c->add_option("DBNAME", spaces.DB, "the database (DB2 for MVS)"), VymKind::Name);
    c->add_flag("--tsv", spaces.Tsv, "tab-separated, with a header line");
    c->callback([&ctx, &spaces] { ctx.exitCode = WithCatalog(ctx.home, [&spaces] { return PrintSpaces(spaces); }); });

    ListOpts& dbs = ctx.Keep<ListOpts>();
    c = catalog->add_subcommand("databases", "List the databases of a DB2 for MVS DB alias");
    VymDeclare(c->add_option("ALIAS", dbs.Alias, "the DB alias"), VymKind::Name)->required();
    c->add_flag("--tsv", dbs.Tsv, "tab-separated, with a header line");
    c->callback([&ctx, &dbs] { ctx.exitCode = WithCatalog(ctx.home, [&dbs] { return PrintDatabases(dbs); }); });
}
