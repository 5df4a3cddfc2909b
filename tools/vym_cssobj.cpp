// vym_cssobj - named objects of a DB alias from the command line, through
// catalog services and the alias's catalog driver: `vym catalog object`
// describes one synonym, alias, procedure, function or package; `vym catalog
// objects` lists synonyms, aliases, routines, user types, rules or defaults;
// `vym catalog triggers` the triggers of a table; `vym catalog namecheck`
// whether a new object's name is free; `vym catalog errors` the compile
// errors of a stored object.
#include "vymcss.h"

#include "../catalog/core/cssnobj.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

CSS_PubFunc* Css() { return static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS)); }

void FreeRtn(KQT_HRTN mem)
{
    if (mem)
        static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB))->RDBFreeMem(mem);
}

std::string Text(const char* s) { return s ? s : ""; }

// A name the driver wrote into a 65-byte field, read within the field.
std::string Field(const char* field, size_t size = CSS_NAME_LEN) { return std::string(field, strnlen(field, size)); }
// A DB2 creator comes blank-padded to its CHAR(8) width: shown without the blanks.
std::string Creator(const char* field)
{
    std::string s = Field(field);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The alias in upper case, its creator and name, all checked; false when
// refused (said on standard error).
bool Target(const std::string& aliasArg, const std::string& object, std::string* alias, std::string* creator,
            std::string* name)
{
    *alias = Upper(aliasArg);
    SplitTable(object, creator, name);
    return NameFits(*creator) && NameFits(*name) && AliasKnown(Css(), *alias);
}

char AliasType(const std::string& alias)
{
    s_CSS_IntDBAlias* dba = nullptr;
    CSS_PubFunc* css = Css();
    const char type = css->pCSSCacheLocDBA(alias.c_str(), &dba) == 0 && dba ? dba->DBMSType : 0;
    css->pCSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    return type;
}

int Failed(const std::string& what, int16_t rc)
{
    std::fprintf(stderr, "vym: %s: %s\n", what.c_str(), CatalogReason(rc).c_str());
    return kExitFault;
}

std::string YesNo(bool b) { return b ? "yes" : "no"; }

// ---- vym catalog object ---------------------------------------------------------------------
struct ObjectOpts {
    std::string Alias, Kind, Object;
};

void PrintRef(const char* owner, const char* name, int16_t refType)
{
    std::printf("  refers to: %s.%s\n", Text(owner).c_str(), Text(name).c_str());
    std::printf("  reference type: %d\n", refType);
}

void PrintSequence(const s_CSS_SEQUENCE& q)
{
    std::printf("SEQUENCE %s.%s\n", Creator(q.pSeqCreator ? q.pSeqCreator : "").c_str(), Text(q.pSeqName).c_str());
    std::printf("  type: %s", Text(q.pDType).c_str());
    if (q.Precision > 0)
        std::printf("(%d)", q.Precision);
    std::printf("\n  start: %s\n  increment: %s\n", Text(q.pStartValue).c_str(), Text(q.pIncrement).c_str());
    std::printf("  minimum: %s\n", q.NoMin == 'Y' ? "none" : Text(q.pMinValue).c_str());
    std::printf("  maximum: %s\n", q.NoMax == 'Y' ? "none" : Text(q.pMaxValue).c_str());
    std::printf("  cycle: %s\n  order: %s\n", YesNo(q.Cycle == 'Y').c_str(), YesNo(q.Order == 'Y').c_str());
    std::printf("  cache: %d\n", q.Cache);
}

int PrintObject(const ObjectOpts& o)
{
    std::string alias, cid, name;
    if (!Target(o.Alias, o.Object, &alias, &cid, &name))
        return kExitFault;
    CSS_PubFunc* css = Css();
    const std::string what = "the " + o.Kind + " " + cid + "." + name + " of " + alias + " cannot be read";
    const char* a = alias.c_str();
    if (o.Kind == "synonym") {
        s_CSSSynonym y{};
        if (int16_t rc = css->pCSSGetSynonym(a, cid.c_str(), name.c_str(), &y))
            return Failed(what, rc);
        std::printf("SYNONYM %s.%s\n", y.pOwner, y.pName);
        PrintRef(y.pRefOwner, y.pRefName, y.RefType);
        std::printf("  remote: %s\n", y.Remote == 'Y' ? ("yes (link " + Text(y.pLink) + ")").c_str() : "no");
        std::printf("  public: %s\n", YesNo(y.Public).c_str());
    } else if (o.Kind == "alias") {
        s_CSSAlias x{};
        if (int16_t rc = css->pCSSGetAlias(a, cid.c_str(), name.c_str(), &x))
            return Failed(what, rc);
        std::printf("ALIAS %s.%s\n", x.pOwner, x.pName);
        PrintRef(x.pRefOwner, x.pRefName, x.RefType);
        std::printf("  remote: %s\n", x.Remote == 'Y' ? ("yes (location " + Text(x.pLocation) + ")").c_str() : "no");
    } else if (o.Kind == "sequence") {
        s_CSS_SEQUENCE q{};
        if (int16_t rc = css->pCSSGetSequence(a, cid.c_str(), name.c_str(), &q))
            return Failed(what, rc);
        PrintSequence(q);
    } else if (o.Kind == "procedure") {
        s_CSS_PROCEDURE p{};
        if (int16_t rc = css->pCSSGetProcedure(a, cid.c_str(), name.c_str(), &p))
            return Failed(what, rc);
        std::printf("PROCEDURE %s.%s\n  text length: %d\n", p.pOwner, p.pName, p.TextLen);
    } else if (o.Kind == "function") {
        s_CSS_FUNCTION f{};
        if (int16_t rc = css->pCSSGetFunction(a, cid.c_str(), name.c_str(), &f))
            return Failed(what, rc);
        std::printf("FUNCTION %s.%s\n  text length: %d\n", f.pOwner, f.pName, f.TextLen);
    } else {
        s_CSS_PACKAGE k{};
        if (int16_t rc = css->pCSSGetPackage(a, cid.c_str(), name.c_str(), &k))
            return Failed(what, rc);
        std::printf("PACKAGE %s.%s\n  head length: %d\n  body length: %s\n", k.pOwner, k.pName, k.TextLen,
                    k.BodyLen ? std::to_string(k.BodyLen).c_str() : "none");
    }
    return kExitOk;
}

// ---- vym catalog objects ----------------------------------------------------------------------
struct ObjectsOpts {
    std::string Alias, Kind;
    std::string Creator = "%";
    std::string Name = "%";
    bool Tsv = false;
};

const char* RoutineType(char t)
{
    switch (t) {
    case 'P': return "PROCEDURE";
    case 'F': return "FUNCTION";
    case 'O': return "PACKAGE";
    default: return "OTHER";
    }
}

// A list's "nothing matches": the header alone.
bool NothingFound(int16_t rc)
{
    return rc == CSSERR_OBJ_NOT_FOUND || rc == CSSERR_UDT_NOT_FOUND || rc == CSSERR_RULE_NOT_FOUND ||
           rc == CSSERR_DFLT_NOT_FOUND;
}

int16_t ListSynonyms(const ObjectsOpts& o, const std::string& alias, int16_t recType, const Table& t)
{
    s_CSSSynList* list = nullptr;
    KQT_HRTN mem = 0;
    const int16_t rc = Css()->pCSSSynList(alias.c_str(), o.Creator.c_str(), o.Name.c_str(), recType, &list, &mem);
    if (rc != 0 && !NothingFound(rc))
        return rc;
    t.Row({"CREATOR", "NAME", "TYPE", "REFERS_TO", "REMOTE", "PUBLIC"});
    for (const s_CSSSynList* e = list; e; e = e->pNext)
        t.Row({Field(e->CreatorID), Field(e->Name), e->SubType == 'A' ? "ALIAS" : "SYNONYM",
               Field(e->RefCreatorID) + "." + Field(e->RefName), e->Remote == 'Y' ? "YES" : "NO",
               e->Public == 'Y' ? "YES" : "NO"});
    FreeRtn(mem);
    return 0;
}

int16_t ListRoutines(const ObjectsOpts& o, const std::string& alias, int16_t procType, const Table& t)
{
    s_CSSProcList* list = nullptr;
    KQT_HRTN mem = 0;
    const int16_t rc = Css()->pCSSProcList(alias.c_str(), o.Creator.c_str(), o.Name.c_str(), procType, &list, &mem);
    if (rc != 0 && !NothingFound(rc))
        return rc;
    t.Row({"CREATOR", "NAME", "TYPE"});
    for (const s_CSSProcList* e = list; e; e = e->pNext)
        t.Row({Field(e->CreatorID), Field(e->ProcName), RoutineType(e->SubType)});
    FreeRtn(mem);
    return 0;
}

int16_t ListSequences(const ObjectsOpts& o, const std::string& alias, const Table& t)
{
    s_CSSSeqList* list = nullptr;
    KQT_HRTN mem = 0;
    const int16_t rc = Css()->pCSSSeqList(alias.c_str(), o.Creator.c_str(), o.Name.c_str(), &list, &mem);
    if (rc != 0 && !NothingFound(rc))
        return rc;
    t.Row({"CREATOR", "NAME", "TYPE", "INCREMENT"});
    for (const s_CSSSeqList* e = list; e; e = e->pNext)
        t.Row({Creator(e->SeqCreator), Field(e->SeqName), Field(e->DType, sizeof e->DType), Field(e->Increment, sizeof e->Increment)});
    FreeRtn(mem);
    return 0;
}

// User types, rules and defaults: creator and name.
template <class Ele>
int16_t ListNamed(int16_t (*op)(const char*, const char*, const char*, Ele**, CSS_PHRTN), const ObjectsOpts& o,
                  const std::string& alias, const Table& t)
{
    Ele* list = nullptr;
    KQT_HRTN mem = 0;
    const int16_t rc = op(alias.c_str(), o.Creator.c_str(), o.Name.c_str(), &list, &mem);
    if (rc != 0 && !NothingFound(rc))
        return rc;
    t.Row({"CREATOR", "NAME"});
    for (const Ele* e = list; e; e = e->pNext)
        t.Row({Field(e->CreatorID), Field(e->Name)});
    FreeRtn(mem);
    return 0;
}

int PrintObjects(const ObjectsOpts& o)
{
    const std::string alias = Upper(o.Alias);
    if (!NameFits(o.Creator) || !NameFits(o.Name) || !AliasKnown(Css(), alias))
        return kExitFault;
    CSS_PubFunc* css = Css();
    const Table t{o.Tsv, {30, 30, 9, 40, 6}};
    const std::string& k = o.Kind;
    int16_t rc = 0;
    if (k == "synonyms" || k == "aliases")
        rc = ListSynonyms(o, alias, k == "synonyms" ? 1 : 2, t);
    else if (k == "routines")   // packages only where the database keeps them
        rc = ListRoutines(o, alias, AliasType(alias) == DBMS_ORACLE ? 7 : 3, t);
    else if (k == "procedures" || k == "functions" || k == "packages")
        rc = ListRoutines(o, alias, k == "procedures" ? 1 : k == "functions" ? 2 : 4, t);
    else if (k == "types")
        rc = ListNamed(css->pCSSUdtList, o, alias, t);
    else if (k == "sequences")
        rc = ListSequences(o, alias, t);
    else if (k == "rules")
        rc = ListNamed(css->pCSSRuleList, o, alias, t);
    else
        rc = ListNamed(css->pCSSDfltList, o, alias, t);
    return rc ? Failed("the " + k + " of " + alias + " cannot be listed", rc) : kExitOk;
}

// ---- vym catalog triggers -----------------------------------------------------------------------
struct TriggersOpts {
    std::string Alias, Table;
    bool Tsv = false;
};

std::string Events(const s_CSSTrigger& e)
{
    std::string out;
    const std::pair<char, const char*> events[] = {{e.Insert, "INSERT"}, {e.Update, "UPDATE"}, {e.Delete, "DELETE"}};
    for (const auto& [flag, name] : events)
        if (flag == 'Y')
            out += (out.empty() ? "" : ",") + std::string(name);
    return out;
}

// The handle of the table `o` names: kExitOk, or the exit of a name that
// is no table of the alias.
struct TableTarget {
    std::string Alias, Cid, Name;
    RDB_TblDef H{};
};
int FindTable(const TriggersOpts& o, TableTarget* t)
{
    if (!Target(o.Alias, o.Table, &t->Alias, &t->Cid, &t->Name))
        return kExitFault;
    if (int16_t rc = Css()->pCSSGetTblHandle(t->Alias.c_str(), t->Cid.c_str(), t->Name.c_str(), &t->H))
        return Failed(t->Cid + "." + t->Name + " cannot be found in " + t->Alias, rc);
    return kExitOk;
}

int PrintTriggers(const TriggersOpts& o)
{
    TableTarget tt;
    if (int exit = FindTable(o, &tt))
        return exit;
    const std::string &cid = tt.Cid, &name = tt.Name;
    CSS_PubFunc* css = Css();
    RDB_TblDef& h = tt.H;
    s_CSSTrigger* list = nullptr;
    KQT_HRTN mem = 0;
    if (int16_t rc = css->pCSSTblTriggers(&h, &list, &mem))
        return Failed("the triggers of " + cid + "." + name + " cannot be listed", rc);
    const Table t{o.Tsv, {30, 30, 7, 20, 6}};
    t.Row({"OWNER", "NAME", "ENABLED", "EVENTS", "TIMING", "MODE"});
    for (const s_CSSTrigger* e = list; e; e = e->pNext)
        t.Row({Text(e->pOwner), Text(e->pName), e->Enabled ? "YES" : "NO", Events(*e), std::string(1, e->Timing),
               std::string(1, e->Mode)});
    if (!list && !o.Tsv)
        std::printf("(no triggers)\n");
    FreeRtn(mem);
    return kExitOk;
}

// ---- vym catalog violations -----------------------------------------------------------------
// The violations and diagnostics tables the database keeps for a table
// (an Informix service of the catalog driver).
int PrintViolations(const TriggersOpts& o)
{
    TableTarget tt;
    if (int exit = FindTable(o, &tt))
        return exit;
    const std::string &cid = tt.Cid, &name = tt.Name;
    s_Css_Dbms_Block blk{};
    blk.ReqId = CSS_DBMSREQ_IFX_VIOLATIONS;
    blk.DBMSReq.IfxVioReq.pTarTbl = &tt.H;
    int16_t rc = Css()->pCSSDbmsService(tt.Alias.c_str(), &blk);
    if (rc == CSSERR_TBL_NOT_FOUND) {
        std::printf("none\n");
        return kExitOk;
    }
    if (rc)
        return Failed("the violations tables of " + cid + "." + name + " cannot be read", rc);
    const s_ReqIfxVio& v = blk.DBMSReq.IfxVioReq;
    const Table t{o.Tsv, {12, 30, 30}};
    t.Row({"KIND", "OWNER", "NAME"});
    t.Row({"violations", Text(v.pVioOwner), Text(v.pVioName)});
    t.Row({"diagnostics", Text(v.pDiaOwner), Text(v.pDiaName)});
    return kExitOk;
}

// ---- vym catalog namecheck ---------------------------------------------------------------------
struct NameCheckOpts {
    std::string Alias, Object, Qualifier;
    std::string Count, Types;   // a routine's parameters (types 15 and 16), the count as decimal text
    int ParamCount = 0;
    bool Routine = false;
    int Type = 0;
};

int PrintNameCheck(const NameCheckOpts& o)
{
    std::string alias, cid, name, qcid, qname;
    if (!Target(o.Alias, o.Object, &alias, &cid, &name))
        return kExitFault;
    SplitTable(o.Qualifier, &qcid, &qname);
    if (!NameFits(qcid) || !NameFits(qname))
        return kExitFault;
    s_CSS_CheckNameSpace p{};
    p.pDBAliasName = alias.c_str();
    p.pCreatorID = cid.c_str();
    p.pObjectName = name.c_str();
    p.pObjectQualifier = qname.c_str();
    p.pQualifierCreator = o.Qualifier.empty() ? nullptr : qcid.c_str();
    if (o.Routine) {   // the parameter count as text and the type list
        p.pObjectQualifier = o.Count.c_str();
        p.pQualifierCreator = o.Types.c_str();
    }
    p.ucObjectType = static_cast<uint8_t>(o.Type);
    const int16_t rc = Css()->pCSSChkNameSpc(&p);
    const std::string obj = cid + "." + name;
    switch (rc) {
    case 0:
        std::printf("taken by that object: %s (type %d)\n", obj.c_str(), p.ucObjectTypeFound);
        return kExitOk;
    case CSSERR_OBJ_NOT_FOUND:
        std::printf("free: no object holds %s\n", obj.c_str());
        return kExitOk;
    case CSSERR_NAME_CONFLICT: {
        const std::string ref = Field(p.pConflictCreator) + "." + Field(p.pConflictObjectName);
        std::printf("conflict: %s is held by an object of type %d%s\n", obj.c_str(), p.ucObjectTypeFound,
                    ref != "." ? (" that refers to " + ref).c_str() : "");
        return kExitOk;
    }
    case CSSERR_TYPE_CONFLICT:
        std::printf("conflict: the object types conflict for %s\n", obj.c_str());
        return kExitOk;
    case CSSERR_UNNAMED_OBJECT:
        std::printf("conflict: the object %s has no name\n", obj.c_str());
        return kExitOk;
    case CSSERR_OBJ_NOT_CREATABLE:
        std::printf("not creatable: no object holds %s and it cannot be created\n", obj.c_str());
        return kExitOk;
    default:
        return Failed("the name " + obj + " cannot be checked in " + alias, rc);
    }
}

// ---- vym catalog errors ----------------------------------------------------------------------------
struct ErrorsOpts {
    std::string Alias, Object;
    int Type = 0;
    bool Tsv = false;
};

int PrintErrors(const ErrorsOpts& o)
{
    std::string alias, cid, name;
    if (!Target(o.Alias, o.Object, &alias, &cid, &name))
        return kExitFault;
    s_CSSErrorMsgParam p{alias.c_str(), cid.c_str(), name.c_str(), static_cast<uint8_t>(o.Type), nullptr, 0};
    // End of data (7501): the driver keeps no compile errors for objects of
    // that type (Oracle's tables, say): none to list.
    if (int16_t rc = Css()->pCSSGetErrors(&p); rc != 0 && rc != RDB_END_OF_DATA)
        return Failed("the compile errors of " + cid + "." + name + " cannot be read", rc);
    const Table t{o.Tsv, {5, 8, 4}};
    t.Row({"LINE", "POSITION", "SEQ", "MESSAGE"});
    for (const s_CSSErrorMsg* e = p.pError; e; e = e->pNext)
        t.Row({std::to_string(e->LineNo), std::to_string(e->Position), std::to_string(e->SeqNo), e->Msg});
    if (!p.pError && !o.Tsv)
        std::printf("(no compile errors)\n");
    FreeRtn(p.hRDBMem);
    return kExitOk;
}

// The source text of a view, trigger or routine, as the driver rebuilds it.
struct SourceOpts {
    std::string Alias, Object, Kind = "view", Table;
};

int16_t SourceType(const std::string& kind)
{
    static const std::pair<const char*, int16_t> kinds[] = {
        {"view", CSS_OTYPE_VIEW},           {"trigger", CSS_OTYPE_TRIGGER},     {"procedure", CSS_OTYPE_PROCEDURE},
        {"function", CSS_OTYPE_FUNCTION},   {"package", CSS_OTYPE_PACKAGE}};
    for (const auto& k : kinds)
        if (kind == k.first)
            return k.second;
    return 0;
}

int PrintSource(const SourceOpts& o)
{
    std::string alias, cid, name, tcid, tname;
    if (!Target(o.Alias, o.Object, &alias, &cid, &name))
        return kExitFault;
    SplitTable(o.Table, &tcid, &tname);
    if (!NameFits(tcid) || !NameFits(tname))
        return kExitFault;
    const int16_t type = SourceType(o.Kind);
    int32_t l1 = 0, l2 = 0;
    char* t1 = nullptr;
    char* t2 = nullptr;
    KQT_HRTN mem = 0;
    if (int16_t rc = Css()->pCSSGetObjText(alias.c_str(), cid.c_str(), name.c_str(), tcid.c_str(), tname.c_str(),
                                           type, &l1, &l2, &t1, &t2, &mem)) {
        // A trigger the table does not hold under that name (a mirror
        // renames one whose name its release cannot hold): said so, with
        // where its triggers' names are.
        const ENV_ThrdDesc* td = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV))->EnvGetTLS();
        if (rc == CSSERR_INVALID_PARM && td && std::strcmp(td->Edata.Token2, "NoTriNameInTable") == 0)
            return Failed("trigger " + cid + "." + name + " is not found on table " + tcid + "." + tname +
                              " (vym catalog triggers " + o.Alias + " " + tcid + "." + tname +
                              " lists its triggers by the names the catalog holds)",
                          rc);
        return Failed("the source of " + o.Kind + " " + cid + "." + name + " cannot be read", rc);
    }
    if (!t1 && !t2) {   // the catalog keeps none (a DB2 UDB 6.10 routine)
        std::printf("(no source text)\n");
        return kExitOk;
    }
    // A text's size may count the zero that ends it.
    if (t1 && l1 > 0)
        std::fwrite(t1, 1, strnlen(t1, static_cast<size_t>(l1)), stdout);
    if (t2 && l2 > 0) {
        std::printf("\n");
        std::fwrite(t2, 1, strnlen(t2, static_cast<size_t>(l2)), stdout);
    }
    std::printf("\n");
    FreeRtn(mem);
    return kExitOk;
}

constexpr const char* kTypeHelp =
    "object type: 1 table, 2 view, 3 sequence, 4 rule, 5 default, 6 user type, 12 trigger, 13 alias, "
    "14 synonym, 15 function, 16 procedure, 17 package";

}  // namespace

void AddCatalogObjectCommands(CLI::App* catalog, VymCliContext& ctx)
{
    ObjectOpts& object = ctx.Keep<ObjectOpts>();
    CLI::App* cmd =
        catalog->add_subcommand("object", "Describe one synonym, alias, sequence, procedure, function or package");
    VymDeclare(cmd->add_option("ALIAS", object.Alias, "the DB alias"), VymKind::Name)->required();
    VymDeclare(cmd->add_option("KIND", object.Kind, "synonym, alias, sequence, procedure, function or package"), VymKind::Choice)
        ->required()
        ->check(CLI::IsMember({"synonym", "alias", "sequence", "procedure", "function", "package"}));
    VymDeclare(cmd->add_option("OBJECT", object.Object, "the object: CREATOR.NAME"), VymKind::Table)->required();
    cmd->callback([&ctx, &object] { ctx.exitCode = WithCatalog(ctx.home, [&object] { return PrintObject(object); }); });

    ObjectsOpts& objects = ctx.Keep<ObjectsOpts>();
    cmd = catalog->add_subcommand("objects",
                                  "List the synonyms, aliases, sequences, routines, user types, rules or defaults");
    VymDeclare(cmd->add_option("ALIAS", objects.Alias, "the DB alias"), VymKind::Name)->required();
    VymDeclare(cmd->add_option("KIND", objects.Kind,
                    "synonyms, aliases, sequences, routines, procedures, functions, packages, types, rules or defaults"), VymKind::Choice)
        ->required()
        ->check(CLI::IsMember({"synonyms", "aliases", "sequences", "routines", "procedures", "functions", "packages",
                               "types", "rules", "defaults"}));
    VymDeclare(cmd->add_option("CREATOR_PATTERN", objects.Creator, "creators to list (pattern, default %)"), VymKind::Pattern);
    VymDeclare(cmd->add_option("NAME_PATTERN", objects.Name, "names to list (pattern, default %)"), VymKind::Pattern);
    cmd->add_flag("--tsv", objects.Tsv, "tab-separated, with a header line");
    cmd->callback([&ctx, &objects] { ctx.exitCode = WithCatalog(ctx.home, [&objects] { return PrintObjects(objects); }); });

    TriggersOpts& triggers = ctx.Keep<TriggersOpts>();
    cmd = catalog->add_subcommand("triggers", "List the triggers of a table");
    VymDeclare(cmd->add_option("ALIAS", triggers.Alias, "the DB alias"), VymKind::Name)->required();
    VymDeclare(cmd->add_option("TABLE", triggers.Table, "the table: CREATOR.NAME"), VymKind::Table)->required();
    cmd->add_flag("--tsv", triggers.Tsv, "tab-separated, with a header line");
    cmd->callback([&ctx, &triggers] { ctx.exitCode = WithCatalog(ctx.home, [&triggers] { return PrintTriggers(triggers); }); });

    TriggersOpts& violations = ctx.Keep<TriggersOpts>();
    cmd = catalog->add_subcommand("violations", "Show the violations and diagnostics tables of a table (Informix)");
    VymDeclare(cmd->add_option("ALIAS", violations.Alias, "the DB alias"), VymKind::Name)->required();
    VymDeclare(cmd->add_option("TABLE", violations.Table, "the table: CREATOR.NAME"), VymKind::Table)->required();
    cmd->add_flag("--tsv", violations.Tsv, "tab-separated, with a header line");
    cmd->callback([&ctx, &violations] { ctx.exitCode = WithCatalog(ctx.home, [&violations] { return PrintViolations(violations); }); });

    NameCheckOpts& check = ctx.Keep<NameCheckOpts>();
    cmd = catalog->add_subcommand("namecheck", "Tell whether the name of a new object is free");
    VymDeclare(cmd->add_option("ALIAS", check.Alias, "the DB alias"), VymKind::Name)->required();
    VymDeclare(cmd->add_option("OBJECT", check.Object, "the proposed object: CREATOR.NAME"), VymKind::Table)->required();
    cmd->add_option("--type", check.Type, kTypeHelp)->required()->check(CLI::Range(0, 255));
    VymDeclare(cmd->add_option("--qualifier", check.Qualifier, "the object it lives under: CREATOR.NAME"), VymKind::Table);
    // A number, so that the parser's rule refuses what the catalog would
    // read as 0 parameters (an empty value, a word).
    CLI::Option* count = cmd->add_option("--count", check.ParamCount, "a routine's number of parameters (with --types)")
                             ->check(CLI::Range(0, INT16_MAX));
    VymDeclare(cmd->add_option("--types", check.Types, "a routine's parameter types, comma-separated: INTEGER,VARCHAR"), VymKind::Text);
    cmd->callback([&ctx, &check, count] {
        check.Count = count->count() ? std::to_string(check.ParamCount) : "";
        check.Routine = !check.Count.empty() || !check.Types.empty();
        ctx.exitCode = WithCatalog(ctx.home, [&check] { return PrintNameCheck(check); });
    });

    SourceOpts& source = ctx.Keep<SourceOpts>();
    cmd = catalog->add_subcommand("source", "Print the source of a view, trigger or routine");
    VymDeclare(cmd->add_option("ALIAS", source.Alias, "the DB alias"), VymKind::Name)->required();
    VymDeclare(cmd->add_option("OBJECT", source.Object, "the object: CREATOR.NAME"), VymKind::Table)->required();
    VymDeclare(cmd->add_option("--kind", source.Kind, "view (default), trigger, procedure, function or package"), VymKind::Choice)
        ->check(CLI::IsMember({"view", "trigger", "procedure", "function", "package"}));
    VymDeclare(cmd->add_option("--table", source.Table, "a trigger's table: CREATOR.NAME"), VymKind::Table);
    cmd->callback([&ctx, &source] { ctx.exitCode = WithCatalog(ctx.home, [&source] { return PrintSource(source); }); });

    ErrorsOpts& errors = ctx.Keep<ErrorsOpts>();
    cmd = catalog->add_subcommand("errors", "List the compile errors of a stored object (Oracle)");
    VymDeclare(cmd->add_option("ALIAS", errors.Alias, "the DB alias"), VymKind::Name)->required();
    VymDeclare(cmd->add_option("OBJECT", errors.Object, "the object: CREATOR.NAME"), VymKind::Table)->required();
    cmd->add_option("--type", errors.Type, kTypeHelp)->required()->check(CLI::Range(0, 255));
    cmd->add_flag("--tsv", errors.Tsv, "tab-separated, with a header line");
    cmd->callback([&ctx, &errors] { ctx.exitCode = WithCatalog(ctx.home, [&errors] { return PrintErrors(errors); }); });
}
