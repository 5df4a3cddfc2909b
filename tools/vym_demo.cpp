// vym_demo - the order-entry step of `vym demo`: creates the sample SQLite
// database orderentry.sqlite in the home from the order-entry script (built
// into the program), defines its ODBC alias ORDERS and prints its catalog
// through catalog services and the ODBC catalog driver: the tables, then
// each table's columns, primary key, indexes, parents and children. ODBC gives
// no foreign keys, so the sample schema's are defined in the directory.
#include "vymconn.h"
#include "vymdemo.h"
#include "../fileio/dalwrite.h"

#include "odbcstr.h"

#include "cssvec.h"
#include "dssvec.h"
#include "rdbchars.h"
#include "rdbtypes.h"
#include "rdbvec.h"
#include "vymhost.h"

#include "demoschema.h"
#include "kqtscript.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr const char* kAlias = "ORDERS";
constexpr const char* kFile = "orderentry.sqlite";

ENV_ThrdDesc* Td() { return static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV))->EnvGetTLS(); }
CSS_PubFunc* Css() { return static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS)); }
RDB_PubFunc* Rdb() { return static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB)); }

// Why a call failed: its code and the error area's insert text; a
// connection that failed and the home's directory refused in the user's
// words, the code last.
std::string Reason(int16_t rc)
{
    ENV_ThrdDesc* td = Td();
    const int32_t code = td && td->Edata.ExtCode ? td->Edata.ExtCode : rc;
    if (std::string conn = ConnectFailureReason(code); !conn.empty())
        return conn;
    if (std::string dir = DirectoryFailureReason(td); !dir.empty())
        return dir;
    std::string out = "code " + std::to_string(code);
    if (td && td->Edata.Token1[0])
        out += " (" + std::string(td->Edata.Token1) + ")";
    if (td && td->Edata.ErrMsg[0])
        out += ": " + std::string(td->Edata.ErrMsg);
    return out;
}

}  // namespace

// An ODBC alias naming the SQLite file `file` of the home, kept when it names it already.
bool DemoDefineAlias(const std::string& root, const char* kAlias, const char* kFile, const char* descr)
{
    auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
    DSS_DBAliasRec rec{};
    std::snprintf(rec.Name, sizeof rec.Name, "%s", kAlias);
    rec.DBMSType = DBMS_ODBC;
    rec.DBAliasDBMSDLLVer = DBMSDLLVER_ODBC;
    std::snprintf(rec.Description, sizeof rec.Description, "%s", descr);
    std::string conn;
    if (!OdbcSqliteConnStr(root + "/" + kFile, sizeof rec.ConnectStr - 1, &conn)) {
        std::fprintf(stderr, "vym: the home's path is too long for a connection string\n");
        return false;
    }
    std::memcpy(rec.ConnectStr, conn.c_str(), conn.size() + 1);
    DSS_DBAliasRec old{};
    if (dss->DSSGetDBAlias(kAlias, &old) == 0 && std::strcmp(old.ConnectStr, rec.ConnectStr) == 0)
        return true;
    if (dss->DSSGetDBAlias(kAlias, &old) == 0)
        dss->DSSDelDBAlias(kAlias);
    if (dss->DSSPutDBAlias(&rec) != 0) {
        std::fprintf(stderr, "vym: the alias %s cannot be stored: %s\n", kAlias, Reason(-1).c_str());
        return false;
    }
    return true;
}

namespace {

// Step 1: the alias ORDERS names orderentry.sqlite in the home.
bool DefineAlias(const std::string& root)
{
    return DemoDefineAlias(root, kAlias, kFile, "sample order-entry database of vym demo");
}

// Step 2: the sample database, built from the script when the home has none.
bool CreateSample(const std::string& root)
{
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::path(root) / kFile;
    if (std::filesystem::exists(file, ec)) {
        std::printf("sample database: %s (kept from an earlier run)\n", file.c_str());
        return true;
    }
    auto* dsq = static_cast<DSQ_PubFunc*>(VymCompVector(KQT_COMP_DSQ));
    ENV_ThrdDesc* td = Td();
    s_RDBConnCB* conn = nullptr;
    // An empty file is an empty database: connections never create one.
    bool ok = DalMakeEmptyFile(file) && Rdb()->RDBGethConn(kAlias, &conn) == 0;
    for (const std::string& sql : ok ? KqtScriptStatements(kDemoSchemaSql) : std::vector<std::string>{}) {
        int16_t h = 0;
        if (int16_t rc = dsq->DSQLExecStmt(td, conn, &h, sql.c_str(), static_cast<int16_t>(sql.size()), nullptr,
                                           nullptr, 0, 0, 0, 0, 0, 0, 'C')) {
            std::fprintf(stderr, "vym: %s: %s\n", sql.c_str(), Reason(rc).c_str());
            ok = false;
            break;
        }
    }
    if (ok && Rdb()->RDBCommitConn(td, conn) != 0)
        ok = false;
    if (!ok) {
        std::fprintf(stderr, "vym: the sample database cannot be created: %s\n", Reason(-1).c_str());
        if (conn)
            Rdb()->RDBFreeConn(conn);
        std::filesystem::remove(file, ec);   // half built: the next run starts afresh
        return false;
    }
    std::printf("sample database: %s (created)\n", file.c_str());
    return true;
}

// The sample schema's foreign keys: dependent, parent, name, key columns.
struct DemoFk {
    const char* Dep;
    const char* Par;
    const char* Name;
    const char* DepCol;
    const char* ParCol;
};
constexpr DemoFk kDemoFks[] = {
    {"customers", "customers", "FK_CUST_REFERRER", "referred_by", "cust_id"},
    {"orders", "customers", "FK_ORDER_CUST", "cust_id", "cust_id"},
    {"order_lines", "orders", "FK_LINE_ORDER", "order_id", "order_id"},
    {"order_lines", "items", "FK_LINE_ITEM", "item_no", "item_no"},
};

// Step 3: the foreign keys defined in the directory, those of an earlier run kept.
bool DefineForeignKeys()
{
    auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
    int added = 0;
    for (const DemoFk& fk : kDemoFks) {
        std::vector<char> pm(RdbRelColListSize(1), 0), dm(RdbRelColListSize(1), 0);
        auto* par = reinterpret_cast<s_RDBRelIntColList*>(pm.data());
        auto* dep = reinterpret_cast<s_RDBRelIntColList*>(dm.data());
        par->NumCols = dep->NumCols = 1;
        par->Col[0].pColName = fk.ParCol;
        dep->Col[0].pColName = fk.DepCol;
        par->Col[0].DataType = dep->Col[0].DataType = 999;   // any: checked when the key is used
        s_RDBRelIntHdr h{};
        h.Type = 'P';
        h.pDepDBAliasName = h.pParDBAliasName = kAlias;
        h.pDepCreatorID = h.pParCreatorID = "";   // SQLite has no creators
        h.pDepTableName = fk.Dep;
        h.pParTableName = fk.Par;
        h.pRelName = fk.Name;
        std::snprintf(h.Description, sizeof h.Description, "sample foreign key");
        h.pParColList = par;
        h.pDepColList = dep;
        const int16_t rc = dss->IntCreKQTRel(&h);
        if (rc != 0 && rc != DSSERR_EXISTS) {
            std::fprintf(stderr, "vym: the foreign key %s cannot be defined: %s\n", fk.Name, Reason(rc).c_str());
            return false;
        }
        added += rc == 0;
    }
    std::printf("foreign keys in the directory: %d defined now, %d kept from an earlier run\n", added,
                static_cast<int>(std::size(kDemoFks)) - added);
    return true;
}

// The name of a generic data type of a column list.
const char* TypeName(uint8_t t)
{
    const char* name = RdbTypeName(t);
    return name ? name : "OTHER";
}

void PrintColumns(RDB_TblDef* def)
{
    RDB_ColList* cols = nullptr;
    KQT_HRTN mem = 0;
    if (int16_t rc = Css()->pCSSTblCols(def, &cols, &mem)) {
        std::printf("  columns: not available, %s\n", Reason(rc).c_str());
        return;
    }
    std::printf("  columns:\n");
    for (int32_t i = 0; i < cols->NumCols; ++i) {
        const RDB_ColDef& c = cols->Col[i].ColDef;
        std::string type = TypeName(c.DataType);
        switch (c.DataType) {
        case RDB_DT_DECIMAL:
        case RDB_DT_NUMERIC:
            type += "(" + std::to_string(c.Precision) + "," + std::to_string(c.Scale) + ")";
            break;
        case RDB_DT_CHAR: case RDB_DT_CHARZ: case RDB_DT_VARCHAR: case RDB_DT_VARCHARZ:
        case RDB_DT_BINARY: case RDB_DT_VARBINARY:
            type += "(" + std::to_string(RdbCharsOf(c)) + ")";
            break;
        default: break;
        }
        char line[160];
        std::snprintf(line, sizeof line, "    %-12s %-16s%s%s", c.pColName, type.c_str(), c.Nullable ? "" : " not null",
                      c.ColIsLOB ? " LOB" : "");
        std::string text = line;
        text.erase(text.find_last_not_of(' ') + 1);
        std::printf("%s\n", text.c_str());
    }
    Rdb()->RDBFreeMem(mem);
}

void PrintKey(RDB_TblDef* def)
{
    s_CSSPK pk{};
    int16_t rc = Css()->pCSSTblPK(def, &pk, 0);
    if (rc == CSSERR_PK_NOT_FOUND) {
        std::printf("  primary key: none\n");
        return;
    }
    if (rc) {
        std::printf("  primary key: not available, %s\n", Reason(rc).c_str());
        return;
    }
    std::printf("  primary key:");
    for (int i = 0; i < pk.NumCols; ++i)
        std::printf("%s %s", i ? "," : "", pk.Col[i].pColName);
    std::printf("\n");
}

void PrintIndexes(RDB_TblDef* def)
{
    s_CSSIndexList* list = nullptr;
    KQT_HRTN mem = 0;
    int16_t rc = Css()->pCSSTblIndexes(def, ' ', &list, &mem);
    if (rc || !list) {
        if (rc && rc != CSSERR_CACHENOTFND && rc != CSSERR_TBL_NOT_FOUND)
            std::printf("  indexes: not available, %s\n", Reason(rc).c_str());
        else
            std::printf("  indexes: none\n");
        if (!rc)
            Rdb()->RDBFreeMem(mem);
        return;
    }
    std::printf("  indexes:\n");
    for (const s_CSSIndexList* x = list; x; x = x->pNext) {
        std::string cols;
        for (int i = 0; i < x->NumCols; ++i)
            cols += std::string(i ? ", " : "") + x->Col[i].pColName + (x->Col[i].Ordering == 'D' ? " DESC" : "");
        std::printf("    %-28s %-10s (%s)\n", x->pIndexName, x->UniqueFlag ? "unique" : "non-unique", cols.c_str());
    }
    Rdb()->RDBFreeMem(mem);
}

// A table's parents (direction 1) or children (2), itself included when it
// refers to itself.
void PrintRelatives(const s_CSSTblList& t, uint8_t direction)
{
    s_CSSTblRelList* list = nullptr;
    KQT_HRTN mem = 0;
    const char* what = direction == 1 ? "parents" : "children";
    if (int16_t rc = Css()->pCSSAllRelTbls(kAlias, t.TblCreator, t.TblName, nullptr, "%", "%", "%", 1, direction,
                                           &list, &mem)) {
        std::printf("  %s: not available, %s\n", what, Reason(rc).c_str());
        return;
    }
    std::string names;
    for (const s_CSSTblRelList* e = list; e; e = e->pNext)
        names += (names.empty() ? "" : ", ") + std::string(e->pTblName);
    std::printf("  %s: %s\n", what, names.empty() ? "(none)" : names.c_str());
    if (mem)
        Rdb()->RDBFreeMem(mem);
}

// Step 4: the catalog through catalog services: the tables, then each one's
// columns, primary key, indexes, parents and children.
bool PrintCatalog()
{
    CSS_PubFunc* css = Css();
    VymCmdAlias() = kAlias;   // a connection that fails names it
    if (int16_t rc = css->pCSSInitAllDBAlias()) {
        std::fprintf(stderr, "vym: the DB aliases cannot be loaded: %s\n", Reason(rc).c_str());
        return false;
    }
    s_CSSTblList* list = nullptr;
    KQT_HRTN mem = 0;
    if (int16_t rc = css->pCSSTblList(kAlias, "%", "%", 0xF, 0, &list, &mem)) {
        std::fprintf(stderr, "vym: the tables of %s cannot be listed: %s\n", kAlias, Reason(rc).c_str());
        return false;
    }
    std::printf("catalog of %s through catalog services:\n", kAlias);
    for (const s_CSSTblList* e = list; e; e = e->pNext)
        std::printf("  %-16s %s\n", e->TblName, e->TblType == 'V' ? "VIEW" : "TABLE");
    for (const s_CSSTblList* e = list; e; e = e->pNext) {
        RDB_TblDef def{};
        std::printf("%s %s\n", e->TblType == 'V' ? "view" : "table", e->TblName);
        if (int16_t rc = css->pCSSGetTblHandle(kAlias, e->TblCreator, e->TblName, &def)) {
            std::printf("  not available, %s\n", Reason(rc).c_str());
            continue;
        }
        PrintColumns(&def);
        if (e->TblType == 'V')
            continue;   // a view has neither key nor indexes of its own
        PrintKey(&def);
        PrintIndexes(&def);
        PrintRelatives(*e, 1);
        PrintRelatives(*e, 2);
    }
    Rdb()->RDBFreeMem(mem);
    return true;
}

}  // namespace

int DemoOrderEntry(const std::string& root)
{
    if (!DefineAlias(root) || !CreateSample(root) || !DefineForeignKeys())
        return kExitFault;
    if (VymCompStart(KQT_COMP_CSS, "RXvCSS00") != 0) {
        std::fprintf(stderr, "vym: %s\n", VymLastError());
        return kExitFault;
    }
    bool ok = PrintCatalog();
    VymCompStop(KQT_COMP_CSS);
    return ok ? kExitOk : kExitFault;
}
