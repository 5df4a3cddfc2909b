// vym_cssrel - relationship commands of catalog services: `vym catalog
// reldef add|remove` define and remove a relationship in the directory and
// tell catalog services (CSSRelDefNotify); `vym catalog fks` lists the
// foreign keys of an alias from its catalog and the directory (CSSFKList);
// `vym catalog rels` the relationships of a table, on request transitively,
// with their key columns (CSSAllTblRels, CSSRelKeys); `vym catalog related`
// the parents and children of a table (CSSAllRelTbls) or which of a set are
// related to it (CSSRelTbls); `vym catalog merge` the relationships among a
// set of tables, each on its parent (CSSMergeRels).
#include "vymcli.h"
#include "vymcss.h"
#include "vymhost.h"

#include "dssvec.h"
#include "rdbvec.h"

#include "../catalog/core/cssrel.h"

#include <cctype>
#include <strings.h>
#include <tuple>
#include <utility>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

RDB_PubFunc* Rdb() { return static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB)); }
CSS_PubFunc* Css() { return static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS)); }

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// CREATOR.NAME split at the first dot; false (reported) otherwise.
bool Split(const std::string& text, std::string* cid, std::string* tbl)
{
    const size_t dot = text.find('.');
    if (dot == std::string::npos || dot + 1 == text.size()) {
        std::fprintf(stderr, "vym: name the table as CREATOR.NAME (.NAME without creators): %s\n", text.c_str());
        return false;
    }
    *cid = text.substr(0, dot);
    *tbl = text.substr(dot + 1);
    if (cid->size() >= static_cast<size_t>(DSS_NAME_LEN) || tbl->size() >= static_cast<size_t>(DSS_NAME_LEN)) {
        std::fprintf(stderr, "vym: the name %s is too long: a catalog name holds at most %d bytes\n", text.c_str(),
                     DSS_NAME_LEN - 1);
        return false;
    }
    return true;
}

std::vector<std::string> Columns(const std::string& list)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= list.size() && !list.empty()) {
        const size_t comma = list.find(',', start);
        out.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return out;
}

// ---- vym catalog reldef add|remove ----

struct RelDefOpts {
    std::string Alias, Dep, Par, Name, DepCols, ParCols, Description;
    bool Generic = false;
};

// A column list of the directory's form over `cols`, in `mem`.
s_RDBRelIntColList* ColList(const std::vector<std::string>& cols, std::vector<char>& mem)
{
    mem.assign(RdbRelColListSize(static_cast<int>(cols.size())), 0);
    auto* l = reinterpret_cast<s_RDBRelIntColList*>(mem.data());
    l->NumCols = static_cast<int16_t>(cols.size());
    for (size_t i = 0; i < cols.size(); ++i) {
        l->Col[i].pColName = cols[i].c_str();
        l->Col[i].DataType = 999;   // any: column services check the key columns when they are used
    }
    return l;
}

// A column named twice in one key list (as catalog services matches
// column names: in any case); null when none is.
const std::string* Twice(const std::vector<std::string>& cols)
{
    for (size_t i = 0; i < cols.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (strcasecmp(cols[i].c_str(), cols[j].c_str()) == 0)
                return &cols[i];
    return nullptr;
}

// The kind of values a column class holds: keys join columns of one kind.
const char* KindOf(uint8_t cls)
{
    switch (cls) {
    case 1: case 3: return "character";
    case 2: case 4: return "binary";
    case 5: return "bit";
    case 6: return "numeric";
    case 7: return "date and time";
    case 8: return "interval";
    case 9: return "long";
    default: return "other";
    }
}

// One side's table as catalog services reads it: its columns.
struct SideTable {
    const char* Role;
    std::string Cid, Tbl;
    RDB_TblDef H{};
    RDB_ColList* Cols = nullptr;
    KQT_HRTN Mem = 0;
    ~SideTable()
    {
        if (Mem)
            Rdb()->RDBFreeMem(Mem);
    }
};

// Reads the table and its columns; false (reported) when it cannot be.
bool ReadSide(CSS_PubFunc* css, const std::string& alias, SideTable* t)
{
    const std::string name = t->Cid + "." + t->Tbl;
    int16_t rc = css->pCSSGetTblHandle(alias.c_str(), t->Cid.c_str(), t->Tbl.c_str(), &t->H);
    // A table that is there but whose columns cannot be read is said so,
    // never said not to be found.
    const bool found = rc == 0;
    if (rc == 0)
        rc = css->pCSSTblCols(&t->H, &t->Cols, &t->Mem);
    if (rc != 0 || !t->Cols) {
        std::fprintf(stderr, "vym: the %s table %s %s in %s: %s\n", t->Role, name.c_str(),
                     found ? "has columns that cannot be read" : "cannot be found", alias.c_str(),
                     CatalogReason(rc).c_str());
        return false;
    }
    return true;
}

// The column of the table named `col` in any case; null when none is.
const RDB_ColDef* ColumnOf(const SideTable& t, const std::string& col)
{
    for (int i = 0; i < t.Cols->NumCols; ++i) {
        const RDB_ColDef& c = t.Cols->Col[i].ColDef;
        if (c.pColName && strcasecmp(c.pColName, col.c_str()) == 0)
            return &c;
    }
    return nullptr;
}

// The key columns of both sides: each a column of its table (taken as the
// catalog spells it), of the kind of the column it refers to.
bool CheckKeys(const SideTable& dep, const SideTable& par, std::vector<std::string>* dcols,
               std::vector<std::string>* pcols)
{
    for (size_t i = 0; i < dcols->size(); ++i) {
        const RDB_ColDef* d = ColumnOf(dep, (*dcols)[i]);
        const RDB_ColDef* p = ColumnOf(par, (*pcols)[i]);
        for (const auto& [c, side, name] : {std::tuple{d, &dep, &(*dcols)[i]}, std::tuple{p, &par, &(*pcols)[i]}})
            if (!c) {
                std::fprintf(stderr, "vym: the %s table %s.%s has no column %s\n", side->Role, side->Cid.c_str(),
                             side->Tbl.c_str(), name->c_str());
                return false;
            }
        if (std::strcmp(KindOf(d->Class), KindOf(p->Class)) != 0) {
            std::fprintf(stderr, "vym: the key column %s (%s) cannot refer to %s (%s)\n", d->pColName,
                         KindOf(d->Class), p->pColName, KindOf(p->Class));
            return false;
        }
        (*dcols)[i] = d->pColName;
        (*pcols)[i] = p->pColName;
    }
    return true;
}

// Whether the DBMS catalog holds a relationship of the dependent table by
// that name (the directory's would hide it, or stand twice); true (reported)
// also when that cannot be asked.
bool DbmsNameTaken(CSS_PubFunc* css, const std::string& alias, const SideTable& dep, const std::string& name)
{
    s_CSSFKList* list = nullptr;
    KQT_HRTN mem = 0;
    // A source without creators is asked for every creator's.
    const char* cid = dep.Cid.empty() ? "%" : dep.Cid.c_str();
    const int16_t rc = css->pCSSFKList(alias.c_str(), cid, dep.Tbl.c_str(), name.c_str(), 1, &list, &mem);
    bool taken = false;
    for (const s_CSSFKList* f = rc == 0 ? list : nullptr; f && !taken; f = f->pNext)
        taken = strcasecmp(f->RelName, name.c_str()) == 0 && strcasecmp(f->DepTblName, dep.Tbl.c_str()) == 0 &&
                strcasecmp(f->DepCID, dep.Cid.c_str()) == 0;
    if (mem)
        Rdb()->RDBFreeMem(mem);
    if (taken)
        std::fprintf(stderr, "vym: %s is a relationship of %s.%s in the DBMS catalog already\n", name.c_str(),
                     dep.Cid.c_str(), dep.Tbl.c_str());
    else if (rc != 0 && rc != CSSERR_CACHENOTFND && rc != CSSERR_INFO_UNAVAIL)
        std::fprintf(stderr, "vym: the relationships of %s.%s cannot be read: %s\n", dep.Cid.c_str(),
                     dep.Tbl.c_str(), CatalogReason(rc).c_str());
    return taken || (rc != 0 && rc != CSSERR_CACHENOTFND && rc != CSSERR_INFO_UNAVAIL);
}

// A definition of named tables checked against the catalog before it is
// stored: both tables, every key column, the kinds the keys join, and a
// name no DBMS relationship of the dependent table has.
bool CheckDefinition(CSS_PubFunc* css, const std::string& alias, const RelDefOpts& o, const std::string& depCid,
                     const std::string& depTbl, const std::string& parCid, const std::string& parTbl,
                     std::vector<std::string>* dcols, std::vector<std::string>* pcols)
{
    SideTable dep{"dependent", depCid, depTbl}, par{"parent", parCid, parTbl};
    return ReadSide(css, alias, &dep) && ReadSide(css, alias, &par) && CheckKeys(dep, par, dcols, pcols) &&
           !DbmsNameTaken(css, alias, dep, o.Name);
}

int RelDefAdd(const RelDefOpts& o)
{
    std::string depCid, depTbl, parCid, parTbl;
    if (!Split(o.Dep, &depCid, &depTbl) || !Split(o.Par, &parCid, &parTbl))
        return kExitFault;
    std::vector<std::string> dcols = Columns(o.DepCols), pcols = Columns(o.ParCols);
    if (dcols.empty() || dcols.size() != pcols.size() || dcols.size() > static_cast<size_t>(DSS_MAX_KEYCOLS)) {
        std::fprintf(stderr, "vym: give as many dependent as parent key columns (1 to %d): --dep-cols and --par-cols\n",
                     DSS_MAX_KEYCOLS);
        return kExitFault;
    }
    for (const auto& [cols, opt] : {std::pair{&dcols, "--dep-cols"}, std::pair{&pcols, "--par-cols"}})
        if (const std::string* twice = Twice(*cols)) {
            std::fprintf(stderr, "vym: the column %s is named twice in %s\n", twice->c_str(), opt);
            return kExitFault;
        }
    if (o.Name.empty() || o.Name.size() >= static_cast<size_t>(DSS_NAME_LEN) ||
        o.Description.size() >= static_cast<size_t>(DSS_DESC_LEN)) {
        std::fprintf(stderr, "vym: a relationship name has 1 to %d bytes and a description at most %d\n",
                     DSS_NAME_LEN - 1, DSS_DESC_LEN - 1);
        return kExitFault;
    }
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
    const std::string alias = Upper(o.Alias);
    if (!AliasKnown(css, alias))
        return kExitFault;
    const char kind = o.Generic ? 'G' : 'P';
    if (o.Generic)
        depCid = parCid = "*";
    else if (!CheckDefinition(css, alias, o, depCid, depTbl, parCid, parTbl, &dcols, &pcols))
        return kExitFault;
    std::vector<char> pm, dm;
    s_RDBRelIntHdr h{};
    h.Type = kind;
    h.pDepDBAliasName = alias.c_str();
    h.pDepCreatorID = depCid.c_str();
    h.pDepTableName = depTbl.c_str();
    h.pParDBAliasName = alias.c_str();
    h.pParCreatorID = parCid.c_str();
    h.pParTableName = parTbl.c_str();
    h.pRelName = o.Name.c_str();
    std::snprintf(h.Description, sizeof h.Description, "%s", o.Description.c_str());
    h.pParColList = ColList(pcols, pm);
    h.pDepColList = ColList(dcols, dm);
    if (int16_t rc = dss->IntCreKQTRel(&h)) {
        std::fprintf(stderr, "vym: the relationship %s cannot be defined: %s\n", o.Name.c_str(),
                     rc == DSSERR_EXISTS ? "it is defined already" : ("code " + std::to_string(rc)).c_str());
        return kExitFault;
    }
    if (int16_t rc = css->pCSSRelDefNotify('A', kind, alias.c_str(), depCid.c_str(), depTbl.c_str(), alias.c_str(),
                                           parCid.c_str(), parTbl.c_str(), o.Name.c_str())) {
        std::fprintf(stderr, "vym: defined, but catalog services did not take the notice: %s\n",
                     CatalogReason(rc).c_str());
        return kExitFault;
    }
    std::printf("relationship %s defined (%c): %s.%s.%s -> %s.%s.%s\n", o.Name.c_str(), kind, alias.c_str(),
                depCid.c_str(), depTbl.c_str(), alias.c_str(), parCid.c_str(), parTbl.c_str());
    return kExitOk;
}

int RelDefRemove(const RelDefOpts& o)
{
    std::string depCid, depTbl;
    if (!Split(o.Dep, &depCid, &depTbl))
        return kExitFault;
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
    const std::string alias = Upper(o.Alias);
    if (!AliasKnown(css, alias))
        return kExitFault;
    const char kind = o.Generic ? 'G' : 'P';
    if (o.Generic)
        depCid = "*";
    if (int16_t rc = dss->IntDelKQTRel(alias.c_str(), depCid.c_str(), depTbl.c_str(), o.Name.c_str(), kind, nullptr,
                                       nullptr)) {
        std::fprintf(stderr, "vym: the relationship %s cannot be removed: %s\n", o.Name.c_str(),
                     rc == DSS_NOT_FOUND ? "it is not defined" : ("code " + std::to_string(rc)).c_str());
        return kExitFault;
    }
    if (int16_t rc = css->pCSSRelDefNotify('D', kind, alias.c_str(), depCid.c_str(), depTbl.c_str(), nullptr,
                                           nullptr, nullptr, o.Name.c_str())) {
        std::fprintf(stderr, "vym: removed, but catalog services did not take the notice: %s\n",
                     CatalogReason(rc).c_str());
        return kExitFault;
    }
    std::printf("relationship %s removed (%c)\n", o.Name.c_str(), kind);
    return kExitOk;
}

// ---- vym catalog fks ----

struct FksOpts {
    std::string Alias;
    std::string Creator = "%", Table = "%", Rel = "%";
    std::string Source = "both";
    bool Tsv = false;
};

// --source dbms|dir|both as the kinds' bits; 0 when unknown (reported).
uint8_t SourceBits(const std::string& s)
{
    if (s == "dbms")
        return 1;
    if (s == "dir")
        return 2;
    if (s == "both")
        return 3;
    std::fprintf(stderr, "vym: --source is dbms, dir or both: %s\n", s.c_str());
    return 0;
}

// The ODBC catalog driver does not read the foreign keys a data source
// declares (it answers 7005, which catalog services takes as none), though
// the database may well have them: a list that would show them shows the
// relationships defined with `reldef` only, and says so on standard error
// rather than answer as if the database had none. False (reported) when the
// data source's only were asked for.
std::string OdbcKeysUnread(const std::string& alias)
{
    return "the ODBC catalog driver does not read the foreign keys that the data source of " + alias + " declares";
}

bool DbmsRelsNoted(const std::string& alias, uint8_t kinds)
{
    s_CSS_IntDBAlias* dba = nullptr;
    const bool odbc = Css()->pCSSCacheLocDBA(alias.c_str(), &dba) == 0 && dba && dba->DBMSType == DBMS_ODBC;
    Css()->pCSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    if (!odbc || !(kinds & 1))
        return true;
    std::fprintf(stderr, "vym: %s (code 7005)%s\n", OdbcKeysUnread(alias).c_str(),
                 kinds == 1 ? "" : ": the relationships defined with reldef are listed");
    return kinds != 1;
}

// A foreign key of the database's own catalog (type 'D') whose parent or
// dependent the catalog does not hold, or holds as no table, is damaged: no
// product keeps a foreign key on a view or on nothing. So is one defined in
// the directory for named tables (type 'P') on a view, or on a table dropped
// since. Named on standard error as left out (a table not there 7003, as
// the relationship itself answers; a view 7007 for the parent, 7015 for the
// dependent) and true; false when both sides are tables. A generic one ('G') is of
// every creator: built for the tables it is applied to.
bool DamagedSide(CSS_PubFunc* css, const s_CSSFKList* f)
{
    if (f->Type != 'D' && f->Type != 'P')
        return false;
    const struct {
        const char *Alias, *Cid, *Tbl, *Role;
        int Code;
    } sides[] = {{f->ParDBAlias, f->ParCID, f->ParTblName, "ParentTbl", 7007},
                 {f->DepDBAlias, f->DepCID, f->DepTblName, "DependentTbl", 7015}};
    for (const auto& side : sides) {
        RDB_TblDef h{};
        const int16_t rc = css->pCSSGetTblHandle(side.Alias, side.Cid, side.Tbl, &h);
        if (rc == 0 && h.Type == 'T')
            continue;
        // A driver that cannot name the missing table lists it without one.
        const std::string record = std::string("Rel=") + f->RelName + " " +
                                   (side.Tbl[0] ? std::string(side.Role) + "=" + side.Tbl + (rc == 0 ? " View" : " Missing")
                                                : std::string(side.Code == 7007 ? "Parent" : "Dependent") + " Missing");
        const int code = rc != 0 ? CSSERR_TBL_NOT_FOUND : side.Code;
        VymSayRelLeftOut("foreign key", f->RelName, f->DepCID, f->DepTblName, code, record);
        return true;
    }
    return false;
}

// The relationship asked for itself, by its dependent `depCid`.DepTblName
// (a generic one's creator "*" is the creator it is applied to): 0 when
// built, else the code of its build and *record, the error area's record
// with the level below it. One the catalog lists but no link stands for
// (7012: a DB2 for MVS foreign key whose key rows the import passed over)
// is one whose key rows break the catalog (7015).
// What KeysBuilt answers for a relationship removed since it was listed.
constexpr int kRelGone = -2;

int KeysBuilt(CSS_PubFunc* css, const s_CSSFKList* f, const std::string& depCid, std::string* record)
{
    s_CSS_FKData fk{};
    fk.pDepDBAlias = f->DepDBAlias;
    fk.pDepCID = depCid.c_str();
    fk.pDepTblName = f->DepTblName;
    fk.pRelName = f->RelName;
    const int16_t rc = css->pCSSTblFK(&fk, 0, nullptr);
    int code = 0;
    if (rc) {
        // Read before anything else changes the error area.
        const ENV_ThrdDesc* td = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV))->EnvGetTLS();
        code = td && td->Edata.ExtCode ? td->Edata.ExtCode : rc;
        *record = td && td->Edata.Token1[0] ? VymErrInsert(td->Edata.Token1, td->Edata.ErrMsg)
                                            : std::string("Rel=") + f->RelName;
        // "Not found" above the build's own code and record: the link is
        // there, marked by the build that failed, whose cause is the answer.
        if (td && code == CSSERR_FK_NOT_FOUND && td->Edata.AuxCode && td->Edata.Token2[0]) {
            code = td->Edata.AuxCode;
            *record = td->Edata.Token2;
            if (td->Edata.AncCode && td->Edata.Token3[0])
                *record += "; code " + std::to_string(td->Edata.AncCode) + " (" + td->Edata.Token3 + ")";
        } else if (td && td->Edata.AuxCode && td->Edata.Token2[0])
            *record += "; code " + std::to_string(td->Edata.AuxCode) + " (" + td->Edata.Token2 + ")";
    }
    css->pCSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    // A directory relationship the list held that is not found now, with no
    // build of it failed beneath: removed since the list was read (its row
    // and key rows go in one transaction), not damaged.
    if (code == CSSERR_FK_NOT_FOUND && f->Type == 'P' && record->find(" ") == std::string::npos)
        return kRelGone;
    if (code == CSSERR_FK_NOT_FOUND) {
        code = CSSERR_INVALID_FK;
        *record = std::string("Rel=") + f->RelName + " KeyRows Damaged";
    }
    return code;
}
int KeysBuilt(CSS_PubFunc* css, const s_CSSFKList* f, std::string* record)
{
    return KeysBuilt(css, f, f->DepCID, record);
}

// Whether the foreign key's keys are built (a DB2 for MVS relationship: its
// copy in the directory is usable).
bool KeysRead(CSS_PubFunc* css, const s_CSSFKList* f)
{
    std::string record;
    return KeysBuilt(css, f, &record) == 0;
}

// A foreign key whose keys cannot be built, in any family (a key column row
// gone, a key column damaged, a parent key shorter): named on standard error
// as left out with the code and record of the build, and true. A generic one
// ('G') is built only for the tables it is applied to.
bool KeysUnbuilt(CSS_PubFunc* css, const s_CSSFKList* f)
{
    if (f->Type == 'G')
        return false;
    std::string record;
    const int code = KeysBuilt(css, f, &record);
    if (code == kRelGone)
        return true;
    // A build that failed on another relationship (a driver that reads a
    // creator's relationships at once) is that one's damage, named for it.
    const size_t at = record.find("Rel=");
    if (code && at != std::string::npos && record.substr(at + 4, record.find_first_of(" ,)", at + 4) - at - 4) != f->RelName)
        return false;
    if (code)
        VymSayRelLeftOut("foreign key", f->RelName, f->DepCID, f->DepTblName, code, record);
    return code != 0;
}

int PrintFks(const FksOpts& o)
{
    const uint8_t kinds = SourceBits(o.Source);
    if (!kinds)
        return kExitFault;
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    const std::string alias = Upper(o.Alias);
    if (!AliasKnown(css, alias))
        return kExitFault;
    s_CSSFKList* list = nullptr;
    KQT_HRTN mem = 0;
    auto listOf = [&](uint8_t kinds) {
        if (mem)
            static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB))->RDBFreeMem(mem);
        list = nullptr;
        mem = 0;
        return css->pCSSFKList(alias.c_str(), o.Creator.c_str(), o.Table.c_str(), o.Rel.c_str(), kinds, &list, &mem);
    };
    int16_t rc = listOf(kinds);
    // A data source that lists no foreign keys (ODBC) still has those of the
    // directory: asked for both, they are listed and the gap is said.
    if (rc == CSSERR_INFO_UNAVAIL && kinds == 3) {
        std::fprintf(stderr, "vym: %s (%s): the relationships defined with reldef are listed\n",
                     OdbcKeysUnread(alias).c_str(), CatalogReason(rc).c_str());
        rc = listOf(2);
    }
    if (rc) {
        std::fprintf(stderr, "vym: the foreign keys of %s cannot be listed: %s\n", alias.c_str(),
                     CatalogReason(rc).c_str());
        return kExitFault;
    }
    // One damaged foreign key never hides the sound ones: it is named and
    // left out (one key build for each whose sides are tables).
    std::vector<const s_CSSFKList*> sound;
    for (const s_CSSFKList* f = list; f; f = f->pNext)
        if (!DamagedSide(css, f) && !KeysUnbuilt(css, f))
            sound.push_back(f);
    const std::vector<int> widths{24, 36, 36, 4};
    PrintRow(o.Tsv, widths, {"RELATIONSHIP", "DEPENDENT", "PARENT", "TYPE", "DESCRIPTION"});
    for (const s_CSSFKList* f : sound)
        PrintRow(o.Tsv, widths,
                    {f->RelName, std::string(f->DepDBAlias) + "." + f->DepCID + "." + f->DepTblName,
                     std::string(f->ParDBAlias) + "." + f->ParCID + "." + f->ParTblName, std::string(1, f->Type),
                     f->Description});
    if (mem)
        static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB))->RDBFreeMem(mem);
    return kExitOk;
}


std::string Qualified(const std::string& alias, const std::string& cid, const std::string& tbl)
{
    return alias + "." + cid + "." + tbl;
}

std::string KeyColumns(const s_RDBRelIntColList* l)
{
    std::string out;
    for (int i = 0; l && i < l->NumCols; ++i)
        out += (i ? "," : "") + std::string(l->Col[i].pColName ? l->Col[i].pColName : "");
    return out;
}

// ---- vym catalog rels ----

struct RelsOpts {
    std::string Alias;
    std::string Table;   // CREATOR.NAME
    std::string Source = "both";
    bool All = false;
    bool Tsv = false;
};

// One relationship of the list with both ends named as cached: a generic
// relationship by the creators it was applied to, not "*".
struct RelRow {
    std::string Name, Type, Rule = "-", DepCols, ParCols;
    std::string DepAlias, DepCid, DepTbl, ParAlias, ParCid, ParTbl;
    const s_CSS_Rel_Link* Link = nullptr;
};

RelRow RowOf(const s_CSSFKList* f)
{
    const s_CSS_Rel_Link* l = CssFkElement(const_cast<s_CSSFKList*>(f))->pRLnk;
    const s_CSS_IntCID* dc = l->Rptr.Lnk.pDepCID;
    const s_CSS_IntCID* pc = l->Rptr.Lnk.pParCID;
    RelRow r;
    r.Name = f->RelName;
    r.Type = std::string(1, f->Type ? f->Type : '-');
    r.DepAlias = dc->pDBAlias->pName;
    r.DepCid = dc->pCIDName;
    r.DepTbl = f->DepTblName;
    r.ParAlias = pc->pDBAlias->pName;
    r.ParCid = pc->pCIDName;
    r.ParTbl = f->ParTblName;
    r.Link = l;
    return r;
}

// The cached record of the table the list starts from: a row's role is
// found by the tables its relationship joins, not by the name as typed
// (an alias that folds names finds the table under any spelling).
const s_CSS_IntTbl* StartTable(const std::string& alias, const std::string& cid, const std::string& tbl)
{
    RDB_TblDef h{};
    if (Css()->pCSSGetTblHandle(alias.c_str(), cid.c_str(), tbl.c_str(), &h) != 0 || !h.pCacheObj)
        return nullptr;
    return static_cast<const s_CSS_IntObj*>(h.pCacheObj)->pTbl;
}

// Whether the row's parent (or dependent) is the start table.
bool IsEnd(const RelRow& r, bool parent, const s_CSS_IntTbl* start)
{
    const s_CSS_IntTbl* t = r.Link ? (parent ? r.Link->Rptr.Lnk.pParTbl : r.Link->Rptr.Lnk.pDepTbl) : nullptr;
    return t && t == start;
}

// The delete rule and key columns of a row, from the relationships between
// its parent and its dependent; false, named as left out, when they cannot
// be read.
bool AddKeys(RelRow* r)
{
    s_CSSRelList* list = nullptr;
    KQT_HRTN mem = 0;
    const int16_t rc = Css()->pCSSRelKeys(r->ParAlias.c_str(), r->ParCid.c_str(), r->ParTbl.c_str(),
                                          r->DepAlias.c_str(), r->DepCid.c_str(), r->DepTbl.c_str(), 0, 1, &list,
                                          &mem);
    // The reason of a failure, read before anything else changes it.
    const ENV_ThrdDesc* td = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV))->EnvGetTLS();
    const int code = rc == 0 ? CSSERR_FK_NOT_FOUND : td && td->Edata.ExtCode ? td->Edata.ExtCode : rc;
    const std::string record = rc != 0 && td && td->Edata.Token1[0] ? td->Edata.Token1 : "Rel=" + r->Name;
    bool found = false;
    for (const s_CSSRelListEnt* e = rc == 0 ? list->pFirst : nullptr; e && !found; e = e->pNext) {
        if (e->ReverseRel || !e->pRelName || r->Name != e->pRelName || r->Type[0] != e->Type)
            continue;
        found = true;
        r->Rule = e->DeleteRule ? std::string(1, static_cast<char>(e->DeleteRule)) : "-";
        r->DepCols = KeyColumns(e->Rel.pDepCols);
        r->ParCols = KeyColumns(e->Rel.pParCols);
    }
    if (mem)
        Rdb()->RDBFreeMem(mem);
    if (!found)
        VymSayRelLeftOut("relationship", r->Name, r->DepCid, r->DepTbl, code, record);
    return found;
}

// Whether `f` joins the table cid.tbl on either side (a generic one's
// creator "*" stands for every creator).
bool Joins(const s_CSSFKList* f, const std::string& cid, const std::string& tbl)
{
    auto is = [&](const char* c, const char* t) {
        return (std::strcmp(c, "*") == 0 || strcasecmp(c, cid.c_str()) == 0) && strcasecmp(t, tbl.c_str()) == 0;
    };
    return is(f->DepCID, f->DepTblName) || is(f->ParCID, f->ParTblName);
}

// The relationships of `alias` (of the kinds asked) joining one of `tables`
// that an answer lacks (`listed` names those it gives), each asked for
// itself: one that cannot be built is named
// on standard error as left out, with its code and record. The answer
// stands: the others are whole.
void SayRelsLeftOut(const std::string& alias, const std::vector<std::pair<std::string, std::string>>& tables,
                    const std::set<std::string>& listed, uint8_t kinds)
{
    s_CSSFKList* list = nullptr;
    KQT_HRTN mem = 0;
    int16_t rc = Css()->pCSSFKList(alias.c_str(), "%", "%", "%", kinds, &list, &mem);
    // A data source that lists no foreign keys (ODBC): the directory's.
    if (rc == CSSERR_INFO_UNAVAIL && (kinds & 2)) {
        if (mem)
            Rdb()->RDBFreeMem(mem);
        mem = 0;
        list = nullptr;
        rc = Css()->pCSSFKList(alias.c_str(), "%", "%", "%", 2, &list, &mem);
    }
    if (rc == 0)
        for (const s_CSSFKList* f = list; f; f = f->pNext) {
            if (listed.count(f->RelName))
                continue;
            auto is = [](const char* c, const char* t, const std::pair<std::string, std::string>& n) {
                return (std::strcmp(c, "*") == 0 || strcasecmp(c, n.first.c_str()) == 0) &&
                       strcasecmp(t, n.second.c_str()) == 0;
            };
            // The creator a generic one is applied to: the table's it joins.
            const std::pair<std::string, std::string>*dep = nullptr, *par = nullptr;
            for (const auto& n : tables) {
                if (!dep && is(f->DepCID, f->DepTblName, n))
                    dep = &n;
                if (!par && is(f->ParCID, f->ParTblName, n))
                    par = &n;
            }
            // Over a set, one whose other end is no table of the set counts
            // too: that end may be the damage (a table not there, a view);
            // a sound one is built and not said.
            if (!dep && !par)
                continue;
            std::string depCid = f->DepCID;
            if (depCid == "*")
                depCid = dep ? dep->first : par->first;
            std::string record;
            if (const int code = KeysBuilt(Css(), f, depCid, &record); code && code != kRelGone)
                VymSayRelLeftOut("relationship", f->RelName, depCid, f->DepTblName, code, record);
        }
    if (mem)
        Rdb()->RDBFreeMem(mem);
    Css()->pCSSUnBindChain(0, 0, CSS_UNBIND_ALL);
}

int PrintRels(const RelsOpts& o)
{
    std::string cid, tbl;
    const uint8_t kinds = SourceBits(o.Source);
    if (!kinds || !Split(o.Table, &cid, &tbl))
        return kExitFault;
    const std::string alias = Upper(o.Alias);
    if (!VymTableKnown(alias, o.Table) || !DbmsRelsNoted(alias, kinds))
        return kExitFault;
    s_CSSFKList* list = nullptr;
    KQT_HRTN mem = 0;
    auto read = [&] {
        return Css()->pCSSAllTblRels(alias.c_str(), cid.c_str(), tbl.c_str(), "%", "%", "%", "%", kinds, o.All ? 1 : 0,
                                     &list, &mem);
    };
    int16_t rc = read();
    // A definition that another process removed while this one read the
    // links (7012): the cache is read again, once.
    if (rc == CSSERR_FK_NOT_FOUND && Css()->pCSSCacheReFresh() == 0)
        rc = read();
    if (rc) {
        std::fprintf(stderr, "vym: the relationships of %s cannot be listed: %s\n", o.Table.c_str(),
                     VymRelsReason(alias, rc, cid, tbl).c_str());
        return kExitFault;
    }
    std::vector<RelRow> rows;
    for (const s_CSSFKList* f = list; f; f = f->pNext)
        rows.push_back(RowOf(f));
    const s_CSS_IntTbl* start = StartTable(alias, cid, tbl);
    if (mem)
        Rdb()->RDBFreeMem(mem);
    // A relationship that cannot be built is left out, named with its code
    // and record (its key columns unread, or one the walks passed over: a
    // side missing or a view, an invalid key, a damaged column, a DB2 for
    // MVS foreign key the import passed over); the others are listed.
    std::vector<std::pair<std::string, std::string>> walked{{cid, tbl}};
    std::set<std::string> listed;
    std::vector<RelRow> keyed;
    for (RelRow& r : rows) {
        listed.insert(r.Name);
        if (AddKeys(&r))
            keyed.push_back(r);
        if (o.All && r.DepAlias == alias)
            walked.emplace_back(r.DepCid, r.DepTbl);
        if (o.All && r.ParAlias == alias)
            walked.emplace_back(r.ParCid, r.ParTbl);
    }
    rows.swap(keyed);
    SayRelsLeftOut(alias, walked, listed, kinds);
    // One table's relationships from its point of view; a transitive list
    // names both ends.
    const std::vector<int> widths = o.All ? std::vector<int>{24, 36, 36, 4, 6} : std::vector<int>{24, 9, 36, 4, 6};
    const std::string second = o.All ? "DEPENDENT" : "ROLE", third = o.All ? "PARENT" : "OTHER";
    if (o.Tsv)
        PrintRow(true, widths,
                    {"RELATIONSHIP", second, third, "TYPE", "DELETE_RULE", "DEPENDENT_COLUMNS", "PARENT_COLUMNS"});
    else
        PrintRow(false, widths, {"RELATIONSHIP", second, third, "TYPE", "DELETE", "KEY (DEPENDENT -> PARENT)"});
    for (const RelRow& r : rows) {
        const std::string dep = Qualified(r.DepAlias, r.DepCid, r.DepTbl);
        const std::string par = Qualified(r.ParAlias, r.ParCid, r.ParTbl);
        std::string b = dep, c = par;
        if (!o.All) {
            const bool isPar = IsEnd(r, true, start);
            const bool isDep = IsEnd(r, false, start);
            b = isPar && isDep ? "self" : isPar ? "parent" : "dependent";
            c = isPar ? dep : par;
        }
        if (o.Tsv)
            PrintRow(true, widths, {r.Name, b, c, r.Type, r.Rule, r.DepCols, r.ParCols});
        else
            PrintRow(false, widths, {r.Name, b, c, r.Type, r.Rule, r.DepCols + " -> " + r.ParCols});
    }
    return kExitOk;
}

// The ERROR cell of a table of a set (related --among, merge): its code, 0
// when it was examined, in one form for both commands.
std::string ErrorCell(int16_t rc) { return std::to_string(rc); }

// ---- vym catalog related ----

struct RelatedOpts {
    std::string Alias, Table;
    std::vector<std::string> Exclude, Among;
    bool Parents = false, Children = false, WithSelf = false, Tsv = false;
};

// CREATOR.NAME texts split; at most as many as a table list counts.
bool SplitAll(const std::vector<std::string>& tables, std::vector<std::pair<std::string, std::string>>* out)
{
    if (tables.size() > 32767) {
        std::fprintf(stderr, "vym: at most 32767 tables can be named\n");
        return false;
    }
    for (const std::string& t : tables) {
        std::string cid, tbl;
        if (!Split(t, &cid, &tbl))
            return false;
        out->emplace_back(cid, tbl);
    }
    return true;
}

// A zeroed table list of the names in `buf`, which holds it.
s_CSSRelTblList* TblList(const std::string& alias, const std::vector<std::pair<std::string, std::string>>& names,
                         std::vector<char>* buf)
{
    buf->assign(CssRelTblListBytes(static_cast<int>(names.size())), 0);
    auto* list = reinterpret_cast<s_CSSRelTblList*>(buf->data());
    list->NumTbls = static_cast<int16_t>(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        list->Tbl[i].pDBAlias = alias.c_str();
        list->Tbl[i].pCID = names[i].first.c_str();
        list->Tbl[i].pTblName = names[i].second.c_str();
    }
    return list;
}

std::string FailedRel();

// Why the relationships of one table of a set could not be read (its code
// from CSSMergeRels): asked again alone, so that the error area names the
// relationship; "" when none is named (the row's code says why: a table
// not there, say).
std::string TableReason(const std::string& alias, const s_CSSRelTblEntry& t, uint8_t kinds)
{
    s_CSSFKList* list = nullptr;
    KQT_HRTN mem = 0;
    const int16_t rc = Css()->pCSSAllTblRels(alias.c_str(), t.pCID, t.pTblName, "%", "%", "%", "%", kinds, 0, &list,
                                             &mem);
    const std::string why = rc && !FailedRel().empty() ? VymRelsReason(alias, rc, t.pCID, t.pTblName) : "";
    if (mem)
        Rdb()->RDBFreeMem(mem);
    return why;
}

// Each table of a merged set whose relationships could not be read, named
// on standard error with why; whether there was any.
bool SayFailedTables(const std::string& alias, const s_CSSRelTblList* list, uint8_t kinds, const char* doing)
{
    bool failed = false;
    for (int i = 0; i < list->NumTbls; ++i) {
        const s_CSSRelTblEntry& t = list->Tbl[i];
        if (t.ErrorRC == 0)
            continue;
        failed = true;
        if (const std::string why = TableReason(alias, t, kinds); !why.empty())
            std::fprintf(stderr, "vym: the relationships of %s cannot be %s: %s\n",
                         Qualified(alias, t.pCID, t.pTblName).c_str(), doing, why.c_str());
    }
    return failed;
}

// Which of the --among tables are related to the table (CSSRelTbls).
int PrintAmong(const RelatedOpts& o, const std::string& alias, const std::string& cid, const std::string& tbl)
{
    std::vector<std::pair<std::string, std::string>> names;
    if (!SplitAll(o.Among, &names))
        return kExitFault;
    std::vector<char> buf;
    s_CSSRelTblList* list = TblList(alias, names, &buf);
    if (int16_t rc = Css()->pCSSRelTbls(alias.c_str(), cid.c_str(), tbl.c_str(), list)) {
        std::fprintf(stderr, "vym: the tables related to %s cannot be found: %s\n", o.Table.c_str(),
                     VymRelsReason(alias, rc, cid, tbl).c_str());
        return kExitFault;
    }
    const std::vector<int> widths{36, 7};
    PrintRow(o.Tsv, widths, {"TABLE", "RELATED", "ERROR"});
    for (int i = 0; i < list->NumTbls; ++i) {
        const s_CSSRelTblEntry& e = list->Tbl[i];
        PrintRow(o.Tsv, widths,
                    {Qualified(alias, e.pCID, e.pTblName), e.ErrorRC ? "?" : e.RelatedFlag ? "YES" : "NO",
                     ErrorCell(e.ErrorRC)});
    }
    std::fflush(stdout);
    std::vector<std::pair<std::string, std::string>> all{{cid, tbl}};
    all.insert(all.end(), names.begin(), names.end());
    SayRelsLeftOut(alias, all, {}, 3);
    // A table that could not be read leaves the answer incomplete.
    return SayFailedTables(alias, list, 3, "read") ? kExitFault : kExitOk;
}

// The parents or the children of the table (CSSAllRelTbls), each as a row of
// its role; false (reported) on failure.
bool RelatedRows(const RelatedOpts& o, const std::string& alias, const std::string& cid, const std::string& tbl,
                 s_CSSTblRelList* excl, uint8_t direction, const char* role,
                 std::vector<std::vector<std::string>>* rows)
{
    s_CSSTblRelList* list = nullptr;
    KQT_HRTN mem = 0;
    if (int16_t rc = Css()->pCSSAllRelTbls(alias.c_str(), cid.c_str(), tbl.c_str(), excl, "%", "%", "%",
                                           o.WithSelf ? 1 : 0, direction, &list, &mem)) {
        std::fprintf(stderr, "vym: the %ss of %s cannot be listed: %s\n", role, o.Table.c_str(),
                     VymRelsReason(alias, rc, cid, tbl).c_str());
        return false;
    }
    for (const s_CSSTblRelList* t = list; t; t = t->pNext)
        rows->push_back({role, Qualified(t->pTblDBAlias, t->pTblCID, t->pTblName)});
    if (mem)
        Rdb()->RDBFreeMem(mem);
    return true;
}

int PrintRelated(const RelatedOpts& o)
{
    std::string cid, tbl;
    if (!Split(o.Table, &cid, &tbl))
        return kExitFault;
    const std::string alias = Upper(o.Alias);
    if (!o.Among.empty() && (o.Parents || o.Children || o.WithSelf || !o.Exclude.empty())) {
        std::fprintf(stderr, "vym: --among takes none of --parents, --children, --with-self, --exclude\n");
        return kExitFault;
    }
    if (!VymTableKnown(alias, o.Table) || !DbmsRelsNoted(alias, 3))
        return kExitFault;
    if (!o.Among.empty())
        return PrintAmong(o, alias, cid, tbl);
    std::vector<std::pair<std::string, std::string>> names;
    if (!SplitAll(o.Exclude, &names))
        return kExitFault;
    std::vector<s_CSSTblRelList> excl(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        excl[i] = {i + 1 < names.size() ? &excl[i + 1] : nullptr, alias.c_str(), names[i].first.c_str(),
                   names[i].second.c_str()};
    s_CSSTblRelList* pExcl = excl.empty() ? nullptr : excl.data();
    const bool both = o.Parents == o.Children;   // neither flag: both
    std::vector<std::vector<std::string>> rows;
    if ((both || o.Parents) && !RelatedRows(o, alias, cid, tbl, pExcl, 1, "parent", &rows))
        return kExitFault;
    if ((both || o.Children) && !RelatedRows(o, alias, cid, tbl, pExcl, 2, "child", &rows))
        return kExitFault;
    const std::vector<int> widths{6};
    PrintRow(o.Tsv, widths, {"ROLE", "TABLE"});
    for (const auto& r : rows)
        PrintRow(o.Tsv, widths, r);
    std::fflush(stdout);
    SayRelsLeftOut(alias, {{cid, tbl}}, {}, 3);
    return kExitOk;
}

// ---- vym catalog merge ----

struct MergeOpts {
    std::string Alias;
    std::vector<std::string> Tables;
    std::string Source = "both";
    bool Keys = false, Tsv = false;
};

int PrintMerge(const MergeOpts& o)
{
    const uint8_t kinds = SourceBits(o.Source);
    std::vector<std::pair<std::string, std::string>> names;
    if (!kinds || !SplitAll(o.Tables, &names))
        return kExitFault;
    const std::string alias = Upper(o.Alias);
    if (!AliasKnown(Css(), alias) || !DbmsRelsNoted(alias, kinds))
        return kExitFault;
    std::vector<char> buf;
    s_CSSRelTblList* list = TblList(alias, names, &buf);
    KQT_HRTN mem = 0;
    if (int16_t rc = Css()->pCSSMergeRels(o.Keys ? 1 : 0, kinds, list, &mem)) {
        std::fprintf(stderr, "vym: the relationships of the tables cannot be merged: %s\n",
                     VymRelsReason(alias, rc, "", "").c_str());
        return kExitFault;
    }
    // Each relationship once, on its parent; a table without any (or that
    // could not be read: ERROR) on a row of its own.
    const std::vector<int> widths{36, 6, 24, 36, 4};
    std::vector<std::string> head{"PARENT", "ERROR", "RELATIONSHIP", "DEPENDENT", "TYPE"};
    if (o.Keys)
        head.insert(head.end(), {"DELETE_RULE", "DEPENDENT_COLUMNS", "PARENT_COLUMNS"});
    PrintRow(o.Tsv, widths, head);
    for (int i = 0; i < list->NumTbls; ++i) {
        const s_CSSRelTblEntry& t = list->Tbl[i];
        const std::string parent = Qualified(alias, t.pCID, t.pTblName);
        const std::string err = ErrorCell(t.ErrorRC);
        if (!t.p1st) {
            std::vector<std::string> row{parent, err, "", "", ""};
            if (o.Keys)
                row.insert(row.end(), {"", "", ""});
            PrintRow(o.Tsv, widths, row);
        }
        for (const s_CSSRelListEnt* e = t.p1st; e; e = e == t.pLast ? nullptr : e->pNext) {
            std::vector<std::string> row{parent, err, e->pRelName ? e->pRelName : "",
                                         Qualified(e->pDepDBAlias, e->pDepCID, e->pDepTblName),
                                         std::string(1, e->Type ? e->Type : '-')};
            if (o.Keys)
                row.insert(row.end(), {e->DeleteRule ? std::string(1, static_cast<char>(e->DeleteRule)) : "-",
                                       KeyColumns(e->Rel.pDepCols), KeyColumns(e->Rel.pParCols)});
            PrintRow(o.Tsv, widths, row);
        }
    }
    std::set<std::string> listed;
    for (int i = 0; i < list->NumTbls; ++i)
        for (const s_CSSRelListEnt* e = list->Tbl[i].p1st; e; e = e == list->Tbl[i].pLast ? nullptr : e->pNext)
            if (e->pRelName)
                listed.insert(e->pRelName);
    if (mem)
        Rdb()->RDBFreeMem(mem);
    std::fflush(stdout);
    SayRelsLeftOut(alias, names, listed, kinds);
    // A table that could not be read leaves the answer incomplete: each is
    // named with why.
    return SayFailedTables(alias, list, kinds, "merged") ? kExitFault : kExitOk;
}

void AddRels(CLI::App* catalog, VymCliContext& ctx)
{
    RelsOpts& rels = ctx.Keep<RelsOpts>();
    CLI::App* c = catalog->add_subcommand("rels", "List the relationships of a table with their key columns");
    VymDeclare(c->add_option("ALIAS", rels.Alias, "the DB alias"), VymKind::Name)->required();
    VymDeclare(c->add_option("TABLE", rels.Table, "the table, as CREATOR.NAME"), VymKind::Table)->required();
    c->add_flag("--all", rels.All, "also the relationships of the tables reached through them, breadth first");
    VymDeclare(c->add_option("--source", rels.Source, "dbms, dir or both (default)"), VymKind::Choice);
    c->add_flag("--tsv", rels.Tsv, "tab-separated, with a header line");
    c->callback([&ctx, &rels] { ctx.exitCode = WithCatalog(ctx.home, [&rels] { return PrintRels(rels); }); });
}

void AddRelated(CLI::App* catalog, VymCliContext& ctx)
{
    RelatedOpts& rel = ctx.Keep<RelatedOpts>();
    CLI::App* c = catalog->add_subcommand("related", "List the parents and children of a table, or which of a "
                                                     "set of tables are related to it (--among)");
    VymDeclare(c->add_option("ALIAS", rel.Alias, "the DB alias"), VymKind::Name)->required();
    VymDeclare(c->add_option("TABLE", rel.Table, "the table or view, as CREATOR.NAME"), VymKind::Table)->required();
    c->add_flag("--parents", rel.Parents, "the parents only");
    c->add_flag("--children", rel.Children, "the children only");
    c->add_flag("--with-self", rel.WithSelf, "the table itself too (or a view's base tables) when related");
    VymDeclare(c->add_option("--exclude", rel.Exclude, "a table or view (CREATOR.NAME) whose tables are left out"), VymKind::Table)
        ->allow_extra_args(false);
    VymDeclare(c->add_option("--among", rel.Among, "the tables (CREATOR.NAME) to mark as related or not"), VymKind::Table)->expected(1, -1);
    c->add_flag("--tsv", rel.Tsv, "tab-separated, with a header line");
    c->callback([&ctx, &rel] { ctx.exitCode = WithCatalog(ctx.home, [&rel] { return PrintRelated(rel); }); });
}

void AddMerge(CLI::App* catalog, VymCliContext& ctx)
{
    MergeOpts& m = ctx.Keep<MergeOpts>();
    CLI::App* c = catalog->add_subcommand("merge", "List the relationships among a set of tables, each on its parent");
    VymDeclare(c->add_option("ALIAS", m.Alias, "the DB alias"), VymKind::Name)->required();
    VymDeclare(c->add_option("TABLES", m.Tables, "the tables and views, as CREATOR.NAME"), VymKind::Table)->required();
    VymDeclare(c->add_option("--source", m.Source, "dbms, dir or both (default)"), VymKind::Choice);
    c->add_flag("--keys", m.Keys, "with the delete rule and the key columns");
    c->add_flag("--tsv", m.Tsv, "tab-separated, with a header line");
    c->callback([&ctx, &m] { ctx.exitCode = WithCatalog(ctx.home, [&m] { return PrintMerge(m); }); });
}

void AddRelDef(CLI::App* catalog, VymCliContext& ctx)
{
    CLI::App* reldef = catalog->add_subcommand("reldef", "Define or remove a relationship in the directory");
    reldef->require_subcommand(1);
    RelDefOpts& add = ctx.Keep<RelDefOpts>();
    RelDefOpts& rem = ctx.Keep<RelDefOpts>();
    CLI::App* a = reldef->add_subcommand("add", "Define a relationship (kind P, or G with --generic)");
    VymDeclare(a->add_option("ALIAS", add.Alias, "the DB alias"), VymKind::Name)->required();
    VymDeclare(a->add_option("DEPENDENT", add.Dep, "the dependent table: CREATOR.NAME"), VymKind::Table)->required();
    VymDeclare(a->add_option("PARENT", add.Par, "the parent table: CREATOR.NAME"), VymKind::Table)->required();
    VymDeclare(a->add_option("NAME", add.Name, "the relationship's name"), VymKind::Name)->required();
    a->add_flag("--generic", add.Generic, "a generic relationship: for these table names under every creator");
    VymDeclare(a->add_option("--dep-cols", add.DepCols, "the dependent key columns, comma-separated"), VymKind::Text)->required();
    VymDeclare(a->add_option("--par-cols", add.ParCols, "the parent key columns, comma-separated"), VymKind::Text)->required();
    VymDeclare(a->add_option("--description", add.Description, "a description of up to 40 bytes"), VymKind::Text);
    a->callback([&ctx, &add] { ctx.exitCode = WithCatalog(ctx.home, [&add] { return RelDefAdd(add); }); });
    CLI::App* r = reldef->add_subcommand("remove", "Remove a relationship defined in the directory");
    VymDeclare(r->add_option("ALIAS", rem.Alias, "the DB alias"), VymKind::Name)->required();
    VymDeclare(r->add_option("DEPENDENT", rem.Dep, "the dependent table: CREATOR.NAME"), VymKind::Table)->required();
    VymDeclare(r->add_option("NAME", rem.Name, "the relationship's name"), VymKind::Name)->required();
    r->add_flag("--generic", rem.Generic, "a generic relationship");
    r->callback([&ctx, &rem] { ctx.exitCode = WithCatalog(ctx.home, [&rem] { return RelDefRemove(rem); }); });
}

void AddFks(CLI::App* catalog, VymCliContext& ctx)
{
    FksOpts& fks = ctx.Keep<FksOpts>();
    CLI::App* c = catalog->add_subcommand("fks", "List the foreign keys of a DB alias");
    VymDeclare(c->add_option("ALIAS", fks.Alias, "the DB alias"), VymKind::Name)->required();
    VymDeclare(c->add_option("CREATOR_PATTERN", fks.Creator, "dependent creators (LIKE pattern, default %)"), VymKind::Pattern);
    VymDeclare(c->add_option("TABLE_PATTERN", fks.Table, "dependent tables (LIKE pattern, default %)"), VymKind::Pattern);
    VymDeclare(c->add_option("REL_PATTERN", fks.Rel, "relationship names (LIKE pattern, default %)"), VymKind::Pattern);
    VymDeclare(c->add_option("--source", fks.Source, "dbms, dir or both (default)"), VymKind::Choice);
    c->add_flag("--tsv", fks.Tsv, "tab-separated, with a header line");
    c->callback([&ctx, &fks] { ctx.exitCode = WithCatalog(ctx.home, [&fks] { return PrintFks(fks); }); });
}

// The import passes over a relationship whose key rows break the catalog
// (it does not fail for one relationship): each the catalog lists that has
// no usable copy now is said on standard error, and is not counted.
int16_t SayPassedOver(CSS_PubFunc* css, const std::string& alias, int16_t imported)
{
    s_CSSFKList* list = nullptr;
    KQT_HRTN mem = 0;
    int16_t unusable = 0, listed = 0;
    if (css->pCSSFKList(alias.c_str(), "%", "%", "%", 1, &list, &mem) == 0) {
        for (const s_CSSFKList* f = list; f; f = f->pNext, ++listed) {
            if (KeysRead(css, f))
                continue;
            ++unusable;
            std::fprintf(stderr, "vym: %s: relationship %s of %s.%s passed over: its key rows break the catalog\n",
                         alias.c_str(), f->RelName, f->DepCID, f->DepTblName);
        }
    }
    if (mem)
        Rdb()->RDBFreeMem(mem);
    // Those copied but unusable (a key column the table lacks) are not
    // imported either: no more than the catalog's usable ones are counted.
    return listed ? static_cast<int16_t>(std::max(0, std::min<int>(imported, listed - unusable))) : imported;
}

// mvsrels import|remove: the DB2 for MVS relationship copy of an alias in
// the directory, built again from the catalog or removed; prints the count.
int MvsRels(const std::string& aliasArg, bool import)
{
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    const std::string alias = Upper(aliasArg);
    if (!AliasKnown(css, alias))
        return kExitFault;
    int16_t count = 0;
    int16_t rc = import ? css->pCSSBldMVSRels(alias.c_str(), &count) : css->pCSSRemMVSRels(alias.c_str(), &count);
    if (rc != 0) {
        std::fprintf(stderr, "vym: the relationships of %s cannot be %s: %s\n", alias.c_str(),
                     import ? "imported" : "removed", CatalogReason(rc).c_str());
        return kExitFault;
    }
    if (import)
        count = SayPassedOver(css, alias, count);
    std::printf("%s: %d relationship%s %s\n", alias.c_str(), count, count == 1 ? "" : "s",
                import ? "imported" : "removed");
    return kExitOk;
}

void AddMvsRels(CLI::App* catalog, VymCliContext& ctx)
{
    CLI::App* m = catalog->add_subcommand("mvsrels", "Copy or remove a DB2 for MVS alias's relationships in the directory");
    m->require_subcommand(1);
    std::string& importAlias = ctx.Keep<std::string>();
    std::string& removeAlias = ctx.Keep<std::string>();
    CLI::App* i = m->add_subcommand("import", "Replace the copy with the catalog's relationships and key columns");
    VymDeclare(i->add_option("ALIAS", importAlias, "the DB alias (DB2 for MVS)"), VymKind::Name)->required();
    i->callback([&ctx, &importAlias] { ctx.exitCode = WithCatalog(ctx.home, [&importAlias] { return MvsRels(importAlias, true); }); });
    CLI::App* r = m->add_subcommand("remove", "Remove the copy; the links are read again on next use");
    VymDeclare(r->add_option("ALIAS", removeAlias, "the DB alias (DB2 for MVS)"), VymKind::Name)->required();
    r->callback([&ctx, &removeAlias] { ctx.exitCode = WithCatalog(ctx.home, [&removeAlias] { return MvsRels(removeAlias, false); }); });
}

}  // namespace

void VymAddCatalogRelCommands(CLI::App* catalog, VymCliContext& ctx)
{
    AddMvsRels(catalog, ctx);
    AddRelDef(catalog, ctx);
    AddFks(catalog, ctx);
    AddRels(catalog, ctx);
    AddRelated(catalog, ctx);
    AddMerge(catalog, ctx);
}

// ---- a relationship that cannot be built ----

namespace {

// The relationship the error area names: the word after "Rel=" in a token;
// "" when none does.
std::string FailedRel()
{
    const ENV_ThrdDesc* td = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV))->EnvGetTLS();
    if (!td)
        return "";
    for (const char* t : {td->Edata.Token1, td->Edata.Token2, td->Edata.Token3})
        for (const char* at = std::strstr(t, "Rel="); at; at = std::strstr(at + 1, "Rel="))
            if (at == t || at[-1] == ' ')
                return std::string(at + 4, std::strcspn(at + 4, " ,)"));
    return "";
}

// The dependent table of the relationship `rel` of `alias`, one joining
// cid.tbl when several have that name; *cid and *tbl kept when the list
// does not hold it.
void DependentOf(const std::string& alias, const std::string& rel, std::string* cid, std::string* tbl)
{
    s_CSSFKList* list = nullptr;
    KQT_HRTN mem = 0;
    if (Css()->pCSSFKList(alias.c_str(), "%", "%", rel.c_str(), 3, &list, &mem) == 0) {
        const s_CSSFKList* pick = nullptr;
        for (const s_CSSFKList* f = list; f; f = f->pNext)
            if (rel == f->RelName && (!pick || Joins(f, *cid, *tbl)))
                pick = f;
        if (pick && std::strcmp(pick->DepCID, "*") != 0) {
            *cid = pick->DepCID;
            *tbl = pick->DepTblName;
        }
    }
    if (mem)
        Rdb()->RDBFreeMem(mem);
    Css()->pCSSUnBindChain(0, 0, CSS_UNBIND_ALL);
}

}  // namespace

namespace {

// Why a relationship cannot be built, in words, from its record: "" when the
// record says nothing more than its code.
std::string LeftOutWords(int code, const std::string& record)
{
    auto after = [&](const char* key) {
        const size_t at = record.find(key);
        return at == std::string::npos ? std::string() : record.substr(at + std::strlen(key),
                                                                        record.find_first_of(" ;,)", at + std::strlen(key)) -
                                                                            at - std::strlen(key));
    };
    for (const auto& [key, side] : {std::pair{"ParentTbl=", "parent"}, std::pair{"DependentTbl=", "dependent"}})
        if (const std::string t = after(key); !t.empty() && record.find(std::string(key) + t + " Missing") != std::string::npos)
            return std::string("its ") + side + " table " + t + " cannot be found";
    if (record.find(" Parent Missing") != std::string::npos)
        return "its parent table cannot be found";
    if (record.find(" Dependent Missing") != std::string::npos)
        return "its dependent table cannot be found";
    for (const auto& [key, side] : {std::pair{"ParentTblView=", "parent"}, std::pair{"DependentTblView=", "dependent"}})
        if (const std::string t = after(key); !t.empty())
            return std::string("its ") + side + " table " + t + " is a view";
    if (record.find(" View") != std::string::npos)
        return "one of its tables is a view";
    if (record.find("ParentTblColLocate") != std::string::npos)
        return "the columns of its parent table cannot be read";
    if (record.find("DependentTblColLocate") != std::string::npos)
        return "the columns of its dependent table cannot be read";
    if (record.find("KeyRows Damaged") != std::string::npos)
        return "its key rows break the catalog";
    if (code == CSSERR_INVALID_PK)
        return "its parent key does not fit the parent table";
    if (code == CSSERR_INVALID_FK)
        return "its foreign key does not fit the dependent table";
    if (code == CSSERR_INVALID_REL)
        return "its key columns' types do not pair";
    return "";
}

}  // namespace

void VymSayRelLeftOut(const char* what, const std::string& rel, const std::string& cid, const std::string& tbl,
                      int code, const std::string& record)
{
    const std::string words = LeftOutWords(code, record);
    // A relationship whose dependent is gone has no table to be named by.
    const std::string of = tbl.empty() ? "" : " of " + cid + "." + tbl;
    std::fprintf(stderr, "vym: warning: %s %s%s left out: %scode %d (%s)\n", what, rel.c_str(), of.c_str(),
                 words.empty() ? "" : (words + ": ").c_str(), code, record.c_str());
}

std::string VymRelsReason(const std::string& alias, int16_t rc, const std::string& cid, const std::string& tbl)
{
    const std::string reason = CatalogReason(rc);
    const std::string rel = FailedRel();
    if (rel.empty())
        return reason;
    std::string dc = cid, dt = tbl;
    DependentOf(alias, rel, &dc, &dt);
    return "relationship " + rel + (dt.empty() ? "" : " of " + dc + "." + dt) + " cannot be built: " + reason;
}

void VymSayRelsLeftOut(const std::string& alias, const std::vector<std::pair<std::string, std::string>>& tables)
{
    SayRelsLeftOut(alias, tables, {}, 3);
}
