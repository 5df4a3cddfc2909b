// vym_cssdep - `vym catalog deps`: the dependencies between the objects of
// a DB alias through catalog services' dependency queries. By default what
// the named objects require and what refers to them, transitively
// (CSSObjDepends); `--views` the views on a set of tables
// (CSSTableDepViews), `--refers` what one object directly requires
// (CSSObjRefers), `--trigger-tables` the tables the triggers on a set of
// tables touch (CSSTblsRelTrig). A line per object and per dependency.
#include "vymcli.h"
#include "vymcss.h"
#include "vymhost.h"

#include "../catalog/core/cssint.h"
#include "cssdep.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct DepsOpts {
    std::string Alias;
    std::vector<std::string> Objects;   // CREATOR.NAME[:TYPE]
    bool Requires = false;
    bool Referrers = false;
    int Levels = 0;
    std::string Types;                  // type names, comma-separated
    std::string Owner;
    std::string Name;
    std::vector<std::string> Exclude;
    bool Among = false;
    bool Views = false;
    bool Partial = false;
    bool Refers = false;
    bool TriggerTables = false;
    bool Tsv = false;
};

const struct {
    const char* Name;
    int16_t Code;
} kTypes[] = {
    {"table", CSS_DEP_TABLE},         {"view", CSS_DEP_VIEW},         {"trigger", CSS_DEP_TRIGGER},
    {"sequence", CSS_DEP_SEQUENCE},   {"procedure", CSS_DEP_PROCEDURE}, {"function", CSS_DEP_FUNCTION},
    {"package", CSS_DEP_PACKAGE},     {"synonym", CSS_DEP_SYNONYM},   {"alias", CSS_DEP_ALIAS},
    {"instance", CSS_DEP_FUNCINST},
};
constexpr int16_t kAllTypes = 0x3FF;

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A type's code by name; 0 when there is none of that name.
int16_t TypeCode(const std::string& name)
{
    for (const auto& t : kTypes)
        if (Lower(name) == t.Name)
            return t.Code;
    return 0;
}

std::string TypeName(int16_t code)
{
    for (const auto& t : kTypes)
        if (t.Code == code)
            return t.Name;
    return std::to_string(code);
}

// One object named on the command line.
struct Named {
    std::string Owner, Name;
    int16_t Type = 0;
};

// CREATOR.NAME[:TYPE]; `anyParts`: an empty creator, name or type stands
// for any (exclusions), else a creator and a name are needed and the type
// is a table unless named. False with the reason said.
bool ParseObject(const std::string& text, bool anyParts, Named* out)
{
    const size_t colon = text.rfind(':');
    const std::string obj = colon == std::string::npos ? text : text.substr(0, colon);
    const size_t dot = obj.find('.');
    if (dot == std::string::npos || (!anyParts && (dot == 0 || dot + 1 == obj.size()))) {
        std::fprintf(stderr, "vym: name the object as CREATOR.NAME[:TYPE]: %s\n", text.c_str());
        return false;
    }
    out->Owner = obj.substr(0, dot);
    out->Name = obj.substr(dot + 1);
    out->Type = anyParts ? 0 : CSS_DEP_TABLE;
    if (colon != std::string::npos && !(anyParts && colon + 1 == text.size())) {
        out->Type = TypeCode(text.substr(colon + 1));
        if (!out->Type) {
            std::fprintf(stderr, "vym: unknown object type %s (table, view, trigger, sequence, procedure, function, "
                                 "package, synonym, alias, instance)\n",
                         text.substr(colon + 1).c_str());
            return false;
        }
    }
    return NameFits(out->Owner) && NameFits(out->Name);
}

// A name set over the parsed objects, whose texts it points at.
class NameSet {
public:
    explicit NameSet(const std::vector<Named>& objs) : mem_(CssDepNameSetSize(static_cast<int>(objs.size())))
    {
        set()->Count = static_cast<int16_t>(objs.size());
        for (size_t i = 0; i < objs.size(); ++i) {
            s_CSSDep_Name& e = set()->Set[i];
            e.pOwner = objs[i].Owner.c_str();
            e.pName = objs[i].Name.c_str();
            e.Type = objs[i].Type;
        }
    }
    s_CSSDep_NameSet* set() { return reinterpret_cast<s_CSSDep_NameSet*>(mem_.data()); }

private:
    std::vector<char> mem_;
};

bool ParseAll(const std::vector<std::string>& texts, bool anyParts, std::vector<Named>* out)
{
    for (const std::string& t : texts) {
        Named n;
        if (!ParseObject(t, anyParts, &n))
            return false;
        out->push_back(n);
    }
    return true;
}

bool ParseTypes(const std::string& list, int16_t* mask)
{
    *mask = list.empty() ? kAllTypes : 0;
    size_t from = 0;
    while (from < list.size()) {
        const size_t comma = list.find(',', from);
        const std::string t = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        const int16_t code = TypeCode(t);
        if (!code) {
            std::fprintf(stderr, "vym: unknown object type %s in --types\n", t.c_str());
            return false;
        }
        *mask = static_cast<int16_t>(*mask | code);
        from = comma == std::string::npos ? list.size() : comma + 1;
    }
    return true;
}

const char* StatusText(int16_t status)
{
    switch (status) {
    case CSS_DEP_NODESC: return "no dependency";
    case CSS_DEP_PARTIAL_OUT: return "partial: also other tables";
    case CSS_DEP_PARTIAL_IN: return "partial: only some of the tables";
    default: return "";
    }
}

// The output's rows: one per object, one per dependency below it.
struct Out {
    bool Tsv;
    void Header() const
    {
        if (Tsv)
            PrintRow(true, {}, {"KIND", "OWNER", "NAME", "TYPE", "STATUS", "REQ_OWNER", "REQ_NAME", "REQ_TYPE",
                                     "MODE"});
        else
            PrintRow(false, {40, 10}, {"OBJECT", "TYPE", "STATUS"});
    }
    void Object(const char* owner, const char* name, int16_t type, int16_t status) const
    {
        if (Tsv)
            PrintRow(true, {}, {"object", owner, name, TypeName(type), StatusText(status), "", "", "", ""});
        else
            PrintRow(false, {40, 10}, {std::string(owner) + "." + name, TypeName(type), StatusText(status)});
    }
    // `owner.name` (type) requires `reqOwner.reqName` (reqType).
    void Requires(const char* owner, const char* name, int16_t type, const char* reqOwner, const char* reqName,
                  int16_t reqType, int16_t mode) const
    {
        if (Tsv)
            PrintRow(true, {}, {"requires", owner, name, TypeName(type), "", reqOwner, reqName, TypeName(reqType),
                                     std::to_string(mode)});
        else
            std::printf("  requires %s.%s (%s), mode %d\n", reqOwner, reqName, TypeName(reqType).c_str(), mode);
    }
};

// An input that is not in the dependency graph, said on standard error: a
// table or view the catalog does not hold is missing (false), another has
// no dependencies.
bool SayNotFound(const std::string& alias, const Named& obj)
{
    if (obj.Type == CSS_DEP_TABLE || obj.Type == CSS_DEP_VIEW) {
        RDB_TblDef h{};
        auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
        if (int16_t rc = css->pCSSGetTblHandle(alias.c_str(), obj.Owner.c_str(), obj.Name.c_str(), &h)) {
            std::fprintf(stderr, "vym: %s.%s cannot be found in %s: %s\n", obj.Owner.c_str(), obj.Name.c_str(),
                         alias.c_str(), CatalogReason(rc).c_str());
            return false;
        }
    }
    std::fprintf(stderr, "vym: %s.%s (%s) has no dependencies in the catalog\n", obj.Owner.c_str(), obj.Name.c_str(),
                 TypeName(obj.Type).c_str());
    return true;
}

// The failure of a query; 7005 said plainly.
int QueryFailed(const std::string& alias, int16_t rc)
{
    if (rc == CSSERR_INFO_UNAVAIL)
        std::fprintf(stderr, "vym: %s gives no dependencies: its catalog driver has no dependency service (ODBC "
                             "aliases have none)\n",
                     alias.c_str());
    else
        std::fprintf(stderr, "vym: the dependencies of %s cannot be read: %s\n", alias.c_str(),
                     CatalogReason(rc).c_str());
    return kExitFault;
}

// One result object of a walk and the requirements it was related to.
struct Found {
    std::string Owner, Name;
    int16_t Type = 0, Status = 0;
    struct Req {
        std::string Owner, Name;
        int16_t Type, Mode;
    };
    std::vector<Req> Reqs;
};

// Adds the results of one walk to `all`: an object met before keeps its
// place and is unrelated only when no walk related it; a requirement met
// before is not added again (a cycle is met from both sides).
void Merge(const s_CSS_DepReq& r, std::vector<Found>* all)
{
    for (const s_CSSDep_Obj* o = r.p1stResult; o; o = o->pNext) {
        auto at = std::find_if(all->begin(), all->end(), [o](const Found& f) {
            return f.Type == o->Type && f.Owner == o->pOwner && f.Name == o->pName;
        });
        if (at == all->end()) {
            all->push_back(Found{o->pOwner, o->pName, o->Type, o->Status, {}});
            at = all->end() - 1;
        } else if (at->Status == CSS_DEP_NODESC) {
            at->Status = o->Status;
        }
        for (const s_CSSDep_Desc* d = o->pReqChain; d; d = d->pNextReq) {
            const s_CSSDep_Obj* q = d->pReqObj;
            const bool known = std::any_of(at->Reqs.begin(), at->Reqs.end(), [q, d](const Found::Req& e) {
                return e.Type == q->Type && e.Mode == d->Mode && e.Owner == q->pOwner && e.Name == q->pName;
            });
            if (!known)
                at->Reqs.push_back({q->pOwner, q->pName, q->Type, d->Mode});
        }
    }
}

void PrintResults(const Out& out, const std::vector<Found>& all)
{
    out.Header();
    for (const Found& o : all) {
        out.Object(o.Owner.c_str(), o.Name.c_str(), o.Type, o.Status);
        for (const Found::Req& q : o.Reqs)
            out.Requires(o.Owner.c_str(), o.Name.c_str(), o.Type, q.Owner.c_str(), q.Name.c_str(), q.Type, q.Mode);
    }
}

int PrintRefers(const DepsOpts& o, const std::string& alias, const Named& obj)
{
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    s_CSSDep_Name one{obj.Owner.c_str(), obj.Name.c_str(), obj.Type, 0, nullptr, nullptr};
    s_CSS_DepReq r{};
    r.pDBAliasName = alias.c_str();
    r.pRefObject = &one;
    if (int16_t rc = css->pCSSObjRefers(&r))
        return QueryFailed(alias, rc);
    // An object without dependencies is said instead of an empty table.
    if (r.Status == CSS_DEP_NOTFOUND)
        return SayNotFound(alias, obj) ? kExitOk : kExitFault;
    const Out out{o.Tsv};
    out.Header();
    out.Object(obj.Owner.c_str(), obj.Name.c_str(), obj.Type, r.Status);
    for (int i = 0; r.pRefObjSet && i < r.pRefObjSet->Count; ++i) {
        const s_CSSDep_Name& e = r.pRefObjSet->Set[i];
        out.Requires(obj.Owner.c_str(), obj.Name.c_str(), obj.Type, e.pOwner, e.pName, e.Type, e.Status);
    }
    if (r.hRDBMem)
        static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB))->RDBFreeMem(r.hRDBMem);
    return kExitOk;
}

// Options that belong to one form only are refused with the others.
bool OptionsAgree(const DepsOpts& o)
{
    const int forms = o.Views + o.Refers + o.TriggerTables;
    const char* why = nullptr;
    if (forms > 1)
        why = "--views, --refers and --trigger-tables exclude each other";
    else if (o.Partial && !o.Views)
        why = "--partial goes with --views";
    else if (o.Refers && o.Objects.size() != 1)
        why = "--refers takes one object";
    else if ((o.Views || o.Refers) && (o.Requires || o.Referrers || o.Among || o.Levels || !o.Types.empty() ||
                                       !o.Owner.empty() || !o.Name.empty() || !o.Exclude.empty()))
        why = "--views and --refers take no walk options";
    else if (o.TriggerTables && (o.Requires || o.Referrers || o.Among || !o.Types.empty()))
        why = "--trigger-tables takes only --levels, --owner, --name and --exclude";
    if (why)
        std::fprintf(stderr, "vym: %s\n", why);
    return !why;
}

// One query over the named objects with `procOpts`; its results merged
// into `all`, the inputs it did not find marked in `missing`. A failure's
// exit code, else -1.
int RunQuery(const DepsOpts& o, const std::string& alias, const std::vector<Named>& objs,
             const std::vector<Named>& excl, int16_t types, int16_t procOpts, std::vector<Found>* all,
             std::vector<bool>* missing)
{
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    NameSet in(objs), ex(excl);
    s_CSS_DepReq r{};
    r.pDBAliasName = alias.c_str();
    r.pInputSet = in.set();
    r.pExclSet = excl.empty() ? nullptr : ex.set();
    r.pSelOwner = o.Owner.c_str();
    r.pSelName = o.Name.c_str();
    r.MaxLevelCnt = static_cast<int16_t>(o.Levels);
    r.InclTypes = types;
    r.ProcOpts = procOpts;
    int16_t rc = 0;
    if (o.Views)
        rc = css->pCSSTableDepViews(&r);
    else if (o.TriggerTables)
        rc = css->pCSSTblsRelTrig(&r);
    else
        rc = css->pCSSObjDepends(&r);
    if (rc != 0)
        return QueryFailed(alias, rc);
    Merge(r, all);
    if (r.hRDBMem)
        static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB))->RDBFreeMem(r.hRDBMem);
    for (int i = 0; i < in.set()->Count; ++i)
        if (in.set()->Set[i].Status == CSS_DEP_NOTFOUND)
            (*missing)[i] = true;
    return -1;
}

int PrintDeps(const DepsOpts& o)
{
    std::string alias = o.Alias;
    for (char& c : alias)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::vector<Named> objs, excl;
    int16_t types = 0;
    if (!OptionsAgree(o) || !ParseAll(o.Objects, false, &objs) || !ParseAll(o.Exclude, true, &excl) ||
        !ParseTypes(o.Types, &types) || !AliasKnown(static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS)), alias))
        return kExitFault;
    if (o.Refers)
        return PrintRefers(o, alias, objs[0]);
    // Both directions are two walks, one each way: a walk that follows both
    // from every object it reaches relates each pair from both sides and
    // climbs from a requirement to whatever else requires it.
    std::vector<int16_t> walks;
    const int16_t among = o.Among ? CSS_DEP_OPT_AMONG : 0;
    if (o.Views)
        walks = {static_cast<int16_t>(o.Partial ? CSS_DEP_OPT_PARTIAL : 0)};
    else if (o.TriggerTables)
        walks = {CSS_DEP_OPT_REQUIRES};
    else if (o.Requires == o.Referrers)
        walks = {static_cast<int16_t>(CSS_DEP_OPT_REQUIRES | among), static_cast<int16_t>(CSS_DEP_OPT_REFERRERS | among)};
    else
        walks = {static_cast<int16_t>((o.Requires ? CSS_DEP_OPT_REQUIRES : CSS_DEP_OPT_REFERRERS) | among)};
    std::vector<Found> all;
    std::vector<bool> missing(objs.size());
    for (int16_t procOpts : walks)
        if (int rc = RunQuery(o, alias, objs, excl, types, procOpts, &all, &missing); rc >= 0)
            return rc;
    // Inputs without dependencies are said instead of an empty table.
    const bool anyMissing = std::find(missing.begin(), missing.end(), true) != missing.end();
    if (!all.empty() || !anyMissing)
        PrintResults(Out{o.Tsv}, all);
    bool found = true;
    for (size_t i = 0; i < objs.size(); ++i)
        if (missing[i])
            found &= SayNotFound(alias, objs[i]);
    return found ? kExitOk : kExitFault;
}

}  // namespace

void VymAddCatalogDeps(CLI::App* catalog, VymCliContext& ctx)
{
    DepsOpts& o = ctx.Keep<DepsOpts>();
    CLI::App* cmd = catalog->add_subcommand(
        "deps", "The dependencies of objects: what they require and what refers to them, transitively");
    VymDeclare(cmd->add_option("ALIAS", o.Alias, "the DB alias"), VymKind::Name)->required();
    VymDeclare(cmd->add_option("OBJECTS", o.Objects,
                    "the objects: CREATOR.NAME[:TYPE], TYPE one of table (the default), view, trigger, sequence, "
                    "procedure, function, package, synonym, alias, instance"), VymKind::Text)
        ->required();
    cmd->add_flag("--requires", o.Requires, "follow what the objects require (with --referrers: both, the default)");
    cmd->add_flag("--referrers", o.Referrers, "follow what refers to the objects");
    cmd->add_option("--levels", o.Levels, "levels to follow (0: no limit, the default)")
        ->check(CLI::Range(0, INT16_MAX));
    VymDeclare(cmd->add_option("--types", o.Types, "the types of objects to add, comma-separated (default: all)"), VymKind::Text);
    VymDeclare(cmd->add_option("--owner", o.Owner, "only objects of this owner (a LIKE pattern with % or _)"), VymKind::Pattern);
    VymDeclare(cmd->add_option("--name", o.Name, "only objects of this name (a LIKE pattern with % or _)"), VymKind::Pattern);
    VymDeclare(cmd->add_option("--exclude", o.Exclude,
                    "leave out CREATOR.NAME[:TYPE]; an empty creator, name or type stands for any"), VymKind::Text);
    cmd->add_flag("--among", o.Among, "relate the named objects only, add none");
    cmd->add_flag("--views", o.Views, "the views on the named tables");
    cmd->add_flag("--partial", o.Partial, "with --views: mark views on only some of the tables or on others too");
    cmd->add_flag("--refers", o.Refers, "what one object directly requires");
    cmd->add_flag("--trigger-tables", o.TriggerTables, "the tables that the triggers on the named tables touch");
    cmd->add_flag("--tsv", o.Tsv, "tab-separated, with a header line");
    cmd->callback([&ctx, &o] { ctx.exitCode = WithCatalog(ctx.home, [&o] { return PrintDeps(o); }); });
}
