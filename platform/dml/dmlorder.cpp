// dmlorder - the referential process order of a list of tables, from the
// foreign keys their databases hold: parents before children; the tables
// of one cycle share a step.
#include "dmlint.h"
#include "dssvec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include <strings.h>

namespace dml {
namespace {

bool Ok(SQLRETURN r)
{
    return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO;
}

struct Node {
    const s_DMLTable* in = nullptr;
    s_RDBConnCB* conn = nullptr;
    bool view = false;
    std::string baseSchema, base;  // the one table a view reads
    std::set<int> parents;
};

std::string Text(const char* s)
{
    return s ? s : "";
}

// Names compare as the product stores them: without case where it folds.
bool SameName(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::string Col(SQLHSTMT st, SQLUSMALLINT n)
{
    char buf[257] = "";
    SQLLEN ind = 0;
    if (!Ok(SQLGetData(st, n, SQL_C_CHAR, buf, sizeof buf, &ind)) || ind == SQL_NULL_DATA)
        return "";
    return buf;
}

// The owner to pass to catalog calls: the creator where owners are allowed.
const SQLCHAR* Owner(const Node& n, SQLSMALLINT* len)
{
    const char* c = n.in->pCreatorID;
    bool use = c && *c && n.conn->pAttr->OwnerAllowed;
    *len = use ? SQL_NTS : 0;
    return use ? reinterpret_cast<const SQLCHAR*>(c) : nullptr;
}

// 0 when the table is there (noting whether it is a view), or a database error.
int16_t Exists(Node& n, bool* found)
{
    SQLHDBC dbc = RdbOdbcHandle(n.conn);
    SQLHSTMT st = SQL_NULL_HSTMT;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st)))
        return RdbOdbcError(n.conn, SQL_HANDLE_DBC, dbc, "DMLDetProcessOrder", nullptr, 0);
    SQLSMALLINT olen = 0;
    const SQLCHAR* owner = Owner(n, &olen);
    SQLRETURN r = SQLTables(st, nullptr, 0, const_cast<SQLCHAR*>(owner), olen,
                            reinterpret_cast<SQLCHAR*>(const_cast<char*>(n.in->pTableName)), SQL_NTS, nullptr, 0);
    *found = false;
    if (!Ok(r)) {
        int16_t rc = RdbOdbcError(n.conn, SQL_HANDLE_STMT, st, "DMLDetProcessOrder", nullptr, 0);
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return rc;
    }
    // The name is a search pattern: '_' matches any character, so compare.
    while (!*found && Ok(SQLFetch(st)))
        if ((*found = Col(st, 3) == n.in->pTableName))
            n.view = SameName(Col(st, 4), "VIEW");
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return 0;
}

// A statement run on the node's connection; the caller frees it.
bool Run(const Node& n, SQLHSTMT* st, const std::string& sql)
{
    *st = SQL_NULL_HSTMT;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, RdbOdbcHandle(n.conn), st)))
        return false;
    return Ok(SQLExecDirect(*st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS));
}

// The diagnostic message of a statement.
std::string Message(SQLHSTMT st)
{
    SQLCHAR state[6] = {}, msg[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    if (!Ok(SQLGetDiagRec(SQL_HANDLE_STMT, st, 1, state, &native, msg, sizeof msg, &len)))
        return "";
    return reinterpret_cast<char*>(msg);
}

// SQLite: the table a single-table view reads, from the root page its program
// opens (the plan's text names an alias where the view gives one; an index
// read names its table in tbl_name).
int16_t SqliteBase(Node& n)
{
    std::string sql = "EXPLAIN SELECT * FROM ";
    if (!AppendName(n.conn, n.in->pTableName, &sql))
        return RdbOwnError(n.conn, RDB_DBMS_ERROR, RDB_DBMS_ERROR, "DMLDetProcessOrder", "a name cannot be delimited");
    SQLHSTMT st = SQL_NULL_HSTMT;
    if (!Run(n, &st, sql)) {
        int16_t rc = RdbOdbcError(n.conn, SQL_HANDLE_STMT, st, "DMLDetProcessOrder", sql.c_str(), sql.size());
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return rc;
    }
    long root = 0;
    while (!root && Ok(SQLFetch(st)))
        if (Col(st, 2) == "OpenRead" && std::atol(Col(st, 5).c_str()) == 0)
            root = std::atol(Col(st, 4).c_str());
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    if (root <= 0)
        return 0;
    sql = "SELECT tbl_name FROM sqlite_master WHERE type IN ('table', 'index') AND rootpage = " + std::to_string(root);
    if (!Run(n, &st, sql)) {
        int16_t rc = RdbOdbcError(n.conn, SQL_HANDLE_STMT, st, "DMLDetProcessOrder", sql.c_str(), sql.size());
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return rc;
    }
    if (Ok(SQLFetch(st)))
        n.base = Col(st, 1);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return 0;
}

// SQLite: a view whose query no longer compiles (a table or column it reads
// is gone) is invalid; one whose plan reads more than one table is joined.
int16_t SqliteView(Node& n, int16_t* code)
{
    std::string sql = "EXPLAIN QUERY PLAN SELECT * FROM ";
    if (!AppendName(n.conn, n.in->pTableName, &sql))
        return RdbOwnError(n.conn, RDB_DBMS_ERROR, RDB_DBMS_ERROR, "DMLDetProcessOrder", "a name cannot be delimited");
    SQLHSTMT st = SQL_NULL_HSTMT;
    if (!Run(n, &st, sql)) {
        int16_t rc = 0;
        if (Message(st).find("no such ") != std::string::npos)
            *code = DML_INVALID_VIEW;
        else
            rc = RdbOdbcError(n.conn, SQL_HANDLE_STMT, st, "DMLDetProcessOrder", sql.c_str(), sql.size());
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return rc;
    }
    int reads = 0;
    while (Ok(SQLFetch(st))) {
        std::string detail = Col(st, 4);
        bool scan = detail.rfind("SCAN ", 0) == 0 && detail.rfind("SCAN CONSTANT ROW", 0) != 0 &&
                    detail.rfind("SCAN (subquery", 0) != 0 && detail.find(" VIRTUAL TABLE") == std::string::npos;
        if (scan || detail.rfind("SEARCH ", 0) == 0)
            ++reads;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    if (reads > 1)
        *code = DML_JOINED_VIEW;
    return reads == 1 ? SqliteBase(n) : 0;
}

// PostgreSQL keeps its views valid (what a view reads cannot be dropped from
// under it); a view that reads more than one table or view is joined.
int16_t PgView(Node& n, int16_t* code)
{
    std::string schema = Text(n.in->pCreatorID);
    std::string sql = "SELECT DISTINCT table_schema, table_name FROM "
                      "information_schema.view_table_usage WHERE view_name = ? AND view_schema = " +
                      std::string(schema.empty() ? "current_schema()" : "?");
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLLEN nts = SQL_NTS;
    bool ok = Ok(SQLAllocHandle(SQL_HANDLE_STMT, RdbOdbcHandle(n.conn), &st)) &&
              Ok(SQLBindParameter(st, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 128, 0,
                                  const_cast<char*>(n.in->pTableName), 0, &nts)) &&
              (schema.empty() || Ok(SQLBindParameter(st, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 128, 0,
                                                     const_cast<char*>(n.in->pCreatorID), 0, &nts))) &&
              Ok(SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS));
    int16_t rc = 0;
    int reads = 0;
    if (!ok)
        rc = RdbOdbcError(n.conn, SQL_HANDLE_STMT, st, "DMLDetProcessOrder", sql.c_str(), sql.size());
    for (; ok && Ok(SQLFetch(st)); ++reads)
        if (reads == 0) {
            n.baseSchema = Col(st, 1);
            n.base = Col(st, 2);
        }
    if (reads > 1)
        *code = DML_JOINED_VIEW;
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return rc;
}

// 0, or 20002 / 20003 in `code` for a view apply cannot process as a table.
int16_t CheckView(Node& n, int16_t* code)
{
    *code = 0;
    if (!n.view)
        return 0;
    switch (ProductOf(n.conn)) {
    case RdbProduct::PostgreSQL: return PgView(n, code);
    case RdbProduct::SQLite: return SqliteView(n, code);
    default: return 0;
    }
}

// Adds the parents of node i among the listed tables of its alias.
int16_t Parents(std::vector<Node>& nodes, size_t i)
{
    Node& n = nodes[i];
    SQLHDBC dbc = RdbOdbcHandle(n.conn);
    SQLHSTMT st = SQL_NULL_HSTMT;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st)))
        return RdbOdbcError(n.conn, SQL_HANDLE_DBC, dbc, "DMLDetProcessOrder", nullptr, 0);
    SQLSMALLINT olen = 0;
    const SQLCHAR* owner = Owner(n, &olen);
    SQLRETURN r = SQLForeignKeys(st, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, const_cast<SQLCHAR*>(owner),
                                 olen, reinterpret_cast<SQLCHAR*>(const_cast<char*>(n.in->pTableName)), SQL_NTS);
    if (!Ok(r)) {
        int16_t rc = RdbOdbcError(n.conn, SQL_HANDLE_STMT, st, "DMLDetProcessOrder", nullptr, 0);
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return rc;
    }
    while (Ok(SQLFetch(st))) {
        std::string pOwner = Col(st, 2), pTable = Col(st, 3), fTable = Col(st, 7);
        if (fTable != n.in->pTableName)
            continue;
        for (size_t j = 0; j < nodes.size(); ++j) {
            const Node& p = nodes[j];
            if (p.conn != n.conn || p.in->pTableName != pTable)
                continue;
            bool owners = !olen || pOwner.empty() || SameName(Text(p.in->pCreatorID), pOwner);
            if (owners)
                n.parents.insert(static_cast<int>(j));
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return 0;
}

bool SameCreator(const char* listed, const char* defined)
{
    return !listed || !*listed || !*defined || std::strcmp(listed, defined) == 0;
}

int FindNode(const std::vector<Node>& nodes, const char* alias, const char* creator, const char* table)
{
    for (size_t i = 0; i < nodes.size(); ++i) {
        const s_DMLTable& t = *nodes[i].in;
        if (SameName(t.pDBAlias, alias) && std::strcmp(t.pTableName, table) == 0 && SameCreator(t.pCreatorID, creator))
            return static_cast<int>(i);
    }
    return -1;
}

// Whether `table` is the listed entry of the one table that `view` reads.
bool ReadsTable(const Node& view, const Node& table)
{
    return !view.base.empty() && SameName(view.in->pDBAlias, table.in->pDBAlias) &&
           view.base == table.in->pTableName && SameCreator(table.in->pCreatorID, view.baseSchema.c_str());
}

// Adds the parents that the directory's relationship definitions (kinds 'P'
// and 'G') give among the listed tables.
int16_t DirectoryParents(std::vector<Node>& nodes)
{
    auto* dss = static_cast<DSS_PubFunc*>(DssVector());
    std::set<std::string> done;
    for (const Node& n : nodes) {
        if (!done.insert(n.in->pDBAlias).second)
            continue;
        s_DSSRelList* list = nullptr;
        KQT_HRTN mem = 0;
        int16_t rc = dss->IdxKQTRel(n.in->pDBAlias, "%", "%", "%", &list, &mem);
        if (rc == DSS_NOT_FOUND)
            continue;
        if (rc)
            return RdbOwnError(n.conn, RDB_DBMS_ERROR, rc, "DMLDetProcessOrder",
                               "the directory's relationships could not be read");
        for (const s_DSSRelList* r = list; r; r = r->pNext) {
            int dep = FindNode(nodes, r->DepDBAliasName, r->DepCreatorID, r->DepTableName);
            int par = FindNode(nodes, r->ParDBAliasName, r->ParCreatorID, r->ParTableName);
            if (dep >= 0 && par >= 0)
                nodes[dep].parents.insert(par);
        }
        RdbFreeMem(mem);
    }
    return 0;
}

// Strongly connected components (Tarjan), each a list of node indexes.
struct Scc {
    const std::vector<Node>& nodes;
    std::vector<int> index, low, comp;
    std::vector<bool> onStack;
    std::vector<int> stack;
    int next = 0, count = 0;

    explicit Scc(const std::vector<Node>& n)
        : nodes(n), index(n.size(), -1), low(n.size(), 0), comp(n.size(), -1), onStack(n.size(), false)
    {
        for (size_t v = 0; v < n.size(); ++v)
            if (index[v] < 0)
                Visit(static_cast<int>(v));
    }
    void Visit(int v)
    {
        index[v] = low[v] = next++;
        stack.push_back(v);
        onStack[v] = true;
        for (int w : nodes[v].parents) {
            if (index[w] < 0) {
                Visit(w);
                low[v] = std::min(low[v], low[w]);
            } else if (onStack[w]) {
                low[v] = std::min(low[v], index[w]);
            }
        }
        if (low[v] == index[v]) {
            int w;
            do {
                w = stack.back();
                stack.pop_back();
                onStack[w] = false;
                comp[w] = count;
            } while (w != v);
            ++count;
        }
    }
};

// Steps of the components: a component goes after every component holding a
// parent of one of its tables; among ready ones the earliest listed first.
std::vector<int> Steps(const std::vector<Node>& nodes, const Scc& scc)
{
    int k = scc.count;
    std::vector<std::set<int>> deps(k);
    std::vector<int> first(k, static_cast<int>(nodes.size()));
    for (size_t v = 0; v < nodes.size(); ++v) {
        int c = scc.comp[v];
        first[c] = std::min(first[c], static_cast<int>(v));
        for (int p : nodes[v].parents)
            if (scc.comp[p] != c)
                deps[c].insert(scc.comp[p]);
    }
    std::vector<int> step(k, 0);
    for (int s = 1; s <= k; ++s) {
        int pick = -1;
        for (int c = 0; c < k; ++c) {
            if (step[c])
                continue;
            bool ready = std::all_of(deps[c].begin(), deps[c].end(), [&](int d) { return step[d] != 0; });
            if (ready && (pick < 0 || first[c] < first[pick]))
                pick = c;
        }
        step[pick] = s;
    }
    return step;
}

// The order in one block of return memory: the record, then its texts.
int16_t Build(const std::vector<Node>& nodes, const Scc& scc, s_RDBProcOrder** out, KQT_HRTN* mem)
{
    std::vector<int> step = Steps(nodes, scc);
    std::vector<int> size(scc.count, 0);
    for (size_t v = 0; v < nodes.size(); ++v)
        ++size[scc.comp[v]];
    std::vector<int> order(nodes.size());
    for (size_t v = 0; v < nodes.size(); ++v)
        order[v] = static_cast<int>(v);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return step[scc.comp[a]] < step[scc.comp[b]]; });
    size_t head = offsetof(s_RDBProcOrder, Tbl) + nodes.size() * sizeof(s_RDBProcOrderEntry);
    size_t texts = 0;
    for (const Node& n : nodes)
        texts += Text(n.in->pDBAlias).size() + Text(n.in->pCreatorID).size() + Text(n.in->pTableName).size() + 3;
    void* p = nullptr;
    if (int16_t rc = RdbGetRtnCalloc(static_cast<uint32_t>(head + texts), &p, mem))
        return rc;
    auto* po = static_cast<s_RDBProcOrder*>(p);
    char* at = static_cast<char*>(p) + head;
    auto put = [&at](const char* s) {
        std::string t = Text(s);
        std::memcpy(at, t.c_str(), t.size() + 1);
        const char* r = at;
        at += t.size() + 1;
        return r;
    };
    po->NumTbls = static_cast<int16_t>(nodes.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const Node& n = nodes[order[i]];
        s_RDBProcOrderEntry& e = po->Tbl[i];
        e.pDBAlias = put(n.in->pDBAlias);
        e.pCreatorID = put(n.in->pCreatorID);
        e.pTableName = put(n.in->pTableName);
        int c = scc.comp[order[i]];
        e.StepNumber = static_cast<int16_t>(step[c]);
        bool self = n.parents.count(order[i]) != 0;
        e.InACycle = size[c] > 1 ? 1 : self ? 2 : 0;
    }
    *out = po;
    return 0;
}

}  // namespace

int16_t DMLDetProcessOrder(const s_DMLTableList* tables, int16_t, s_RDBProcOrder** out, KQT_HRTN* mem, int16_t* idx,
                           int16_t, uint8_t inclDirRels)
{
    if (!tables || !out || !mem || !idx || tables->NumTbls < 1)
        return ENVERR_BAD_PARM;
    *out = nullptr;
    *mem = 0;
    *idx = 0;
    auto* rdb = static_cast<RDB_PubFunc*>(RdbVector());
    std::vector<Node> nodes;
    for (int16_t i = 0; i < tables->NumTbls; ++i) {
        const s_DMLTable& t = tables->Tbl[i];
        *idx = i;
        if (!t.pDBAlias || !t.pTableName || !*t.pTableName)
            return DML_TBL_NOT_FOUND;
        for (const Node& n : nodes)
            if (SameName(n.in->pDBAlias, t.pDBAlias) && Text(n.in->pCreatorID) == Text(t.pCreatorID) &&
                Text(n.in->pTableName) == t.pTableName)
                return DML_DUP_TABLE;
        Node n;
        n.in = &t;
        int16_t rc = rdb->RDBGethConn(t.pDBAlias, &n.conn);
        if (rc == RDB_UNKNOWN_ALIAS)
            return DML_TBL_NOT_FOUND;
        if (rc)
            return rc;
        if (!RdbOdbcHandle(n.conn))
            return RdbOwnError(n.conn, RDB_DBMS_ERROR, RDB_DBMS_ERROR, "DMLDetProcessOrder",
                               "the DML services run on ODBC connections only");
        bool found = false;
        if ((rc = Exists(n, &found)))
            return rc;
        if (!found)
            return DML_TBL_NOT_FOUND;
        int16_t view = 0;
        if ((rc = CheckView(n, &view)))
            return rc;
        if (view)
            return view;
        // A view and its own table in one list would apply each change twice.
        for (const Node& m : nodes)
            if (ReadsTable(n, m) || ReadsTable(m, n))
                return DML_DUP_TABLE;
        nodes.push_back(n);
    }
    *idx = 0;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (int16_t rc = Parents(nodes, i))
            return rc;
    if (inclDirRels)
        if (int16_t rc = DirectoryParents(nodes))
            return rc;
    Scc scc(nodes);
    return Build(nodes, scc, out, mem);
}

}  // namespace dml
