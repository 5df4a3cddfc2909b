// cssccvmn - view mapping: which base table and column each column of a
// cached view shows, and whether rows can change through the view. The head
// of the view text (CREATE VIEW, result column list, common table
// expressions) is read here; each select is parsed by its DBMS's parser
// (cssccvgn, cssccv2c) and compiled against the catalog cache here.
#include "cssview.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The two sites label every trace line and error call below: kMapSite for the head of the view and
// the map, kCompileSite for the work on a single select.
const KqtSite kMapSite{KQT_COMP_CSS, "cssccvmn", "CSSCacheMapView"};
const KqtSite kCompileSite{KQT_COMP_CSS, "cssccvmn", "CSSCompileSelect"};

// The views being mapped on this thread, innermost last, and how deep
// selects are being compiled: a view met again is a cycle, and nesting
// stops at CSSV_MAX_NESTING before the stack runs out.
thread_local std::vector<const s_CSS_IntTbl*> t_mapping;
thread_local int t_nesting = 0;

// Held for the length of one CSSCacheCompileSelect call, so that each way out, an exception
// included, takes its level off again. A copy would count down twice for one count up, hence no
// copying.
struct Nesting {
    Nesting() { ++t_nesting; }
    ~Nesting() { --t_nesting; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
};

// Keeps t_mapping a strict stack: what the constructor pushes, the destructor pops on every way
// out. It must be created after the cycle search in CSSCacheMapView, or the view would find itself
// there and count as a cycle.
struct Mapping {
    explicit Mapping(const s_CSS_IntTbl* v) { t_mapping.push_back(v); }
    ~Mapping() { t_mapping.pop_back(); }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
};

// ---- CSSCacheCompileSelect ---------------------------------------------------------

struct Compile {
    CssvReader R;                // for its messages and allocations only
    s_RDBConnCB* Conn;
    s_CSSTempView* Tv;
    // The common table expressions this select may name. CommAs passes just those already
    // compiled.
    s_CSSTempView* CommList;
    CssvSelect S;
};

// A FROM item that is a word of a form the parsers do not read (a JOIN, a
// set operation, a derived table): the form is named instead of a table.
bool UnreadForm(const char* name)
{
    // These are compared by content through RDBstricmp, unlike the name tests below, which compare
    // addresses. A null name matches nothing.
    static const char* const kWords[] = {"(",     "JOIN",      "INNER",  "LEFT",  "RIGHT",  "FULL",  "CROSS",
                                         "OUTER", "NATURAL",   "UNION",  "INTERSECT", "EXCEPT", "MINUS", "SELECT"};
    for (const char* w : kWords)
        if (name && rdbgfloc()->RDBstricmp(name, w) == 0)
            return true;
    return false;
}

// Each FROM item resolved to a common table expression or a cached
// table or view.
int16_t BldBaseTblList(Compile& c)
{
    RDB_PubFunc* rdb = rdbgfloc();
    s_CSSTempView* tv = c.Tv;
    for (s_CSSViewFromEntry* f = c.S.pFromList; f; f = f->pNext) {
        // Only a name with neither qualifier nor creator can mean a common table expression, and
        // it is tried before the catalog, so an expression hides a cached table of the same name.
        // The test compares pointers, so equal names must share one stored string. An item the
        // parser has already typed 'X' skips the search.
        if (!f->pQualifier && !f->pCID)
            for (s_CSSTempView* ce = c.CommList; ce && f->Type != 'X'; ce = ce->pNext)
                if (ce->pViewName == f->pTblName) {
                    f->Type = 'X';
                    f->pTempView = ce;
                }
        if (f->Type == 'X')
            continue;
        // A join word read as a correlation name (FROM A JOIN B ON ...) is the same form.
        const char* form = !f->pCID && UnreadForm(f->pTblName) ? f->pTblName
                           : UnreadForm(f->pCorrName)          ? f->pCorrName
                                                               : nullptr;
        // Tested before any lookup, so that the message names the form; otherwise JOIN would be
        // looked up as a table and reported as not found.
        if (form)
            return CssvSyncError(&c.R, __LINE__, "View %s.%s: its FROM clause has a form the view parser does not read "
                                 "(%s: a join, a set operation or a derived table)", tv->pCID, tv->pViewName, form);
        const char* creator = f->pCID;
        if (!creator && c.Conn->DBMSType == DBMS_ORACLE && rdb->RDBstricmp(f->pTblName, "DUAL") == 0)
            creator = "SYS";
        // With no creator in the text, the select's own creator is used. If that is null or empty,
        // pHomeCID stands in; With hands it on from the view, so unqualified tables in a table
        // expression resolve under the view's creator.
        if (!creator)
            creator = tv->pCID && *tv->pCID ? tv->pCID : tv->pHomeCID;
        s_CSS_IntObj* obj = nullptr;
        int16_t rc = CSSLocateTbl(tv->pDBAliasName, f->pQualifier, creator, f->pTblName, &obj);
        // Return codes fall into three groups here and below: a missing table or invalid view is a
        // sync error of the view being mapped, RDB_DBMS_ERROR goes up under its own code, and
        // anything else is unexpected. A zero code without an object or table is turned into
        // KQT_FAILED before the pointer is used.
        if (rc == CSSERR_TBL_NOT_FOUND)
            return CssvSyncError(&c.R, __LINE__, "Base Table %s.%s not found for view %s.%s", creator, f->pTblName,
                                 tv->pCID, tv->pViewName);
        if (rc == RDB_DBMS_ERROR)
            return KqtBubble(c.R.Frame, kCompileSite, rc, "CSSLocateTbl", __LINE__);
        if (rc != 0 || !obj || !obj->pTbl)
            return KqtUnexpected(c.R.Frame, kCompileSite, rc ? rc : KQT_FAILED, "CSSLocateTbl", __LINE__);
        s_CSS_IntTbl* t = obj->pTbl;
        // The columns have to be loaded before their attributes are asked for, and before
        // FromColumns and FindCol walk them.
        rc = CSSGetTblCols(t);
        if (rc == RDB_DBMS_ERROR)
            return KqtBubble(c.R.Frame, kCompileSite, rc, "CSSGetTblCols", __LINE__);
        if (rc != 0)
            return KqtUnexpected(c.R.Frame, kCompileSite, rc, "CSSGetTblCols", __LINE__);
        // The bits asked for are the ones read later: FindCol copies Updatable, Insertable and
        // AutoUpdate into the view's columns.
        s_CSSColAttrReq q{};
        q.GetUpdatable = q.GetInsertable = q.GetAutoUpdate = 1;
        q.GetMustInsert = 1;   // read by the final insertable check
        rc = CSSGetColAttr(t, &q);
        const char* service = "CSSGetColAttr";
        if (rc == CSSERR_INVALID_VIEW)
            return CssvSyncError(&c.R, __LINE__,
                                 "Base Table %s.%s for view %s.%s is inoperable or has a view sync error, Status=%c",
                                 creator, f->pTblName, tv->pCID, tv->pViewName, t->Status);
        if (rc == CSSERR_TBL_NOT_FOUND)
            return CssvSyncError(&c.R, __LINE__, "Base Table %s.%s not found for view %s.%s", creator, f->pTblName,
                                 tv->pCID, tv->pViewName);
        if (rc == RDB_DBMS_ERROR)
            return KqtBubble(c.R.Frame, kCompileSite, rc, service, __LINE__);
        if (rc != 0)
            return KqtUnexpected(c.R.Frame, kCompileSite, rc, service, __LINE__);
        // From here on Type is that of the cached object: FindCol looks for 'V' and
        // CSSCacheCompileSelect for 'T'. Every item that is not 'X' leaves this loop with
        // pCacheTbl set, and later steps use it without a test.
        f->Type = t->Type;
        f->pCacheTbl = t;
    }
    return 0;
}

// The select's own DML bits (run once the select list is resolved: nothing before reads its
// result, and a select that does not fit its view costs no further read).
// The cache fetches a table's own bits on demand.
int16_t GetInitViewAccess(Compile& c)
{
    s_CSSTempView* tv = c.Tv;
    const CssvSelect& s = c.S;
    // Rows can change through the select only if it has one FROM item and none of the listed
    // features. SELECT A FROM T passes; SELECT DISTINCT A FROM T, or FROM T, U, ends with all
    // three bits 0 and no call to the cache.
    const bool dml = s.NumFromTables == 1 && s.pFromList &&
                     !(s.ColFuncs || s.Distinct || s.GroupBy || s.Having || s.Union);
    tv->Updatable = tv->Insertable = tv->Deletable = 0;
    if (!dml)
        return 0;
    const s_CSSViewFromEntry* f = s.pFromList;
    // A table expression is compiled before it can be found in the list, so its bits are final and
    // can be taken over as they are.
    if (f->Type == 'X') {
        tv->Updatable = f->pTempView->Updatable;
        tv->Insertable = f->pTempView->Insertable;
        tv->Deletable = f->pTempView->Deletable;
        return 0;
    }
    s_CSSTblAttrReq q{};
    q.GetUpdatable = q.GetInsertable = q.GetDeletable = 1;
    const int16_t rc = CSSGetTblAttr(f->pCacheTbl, &q);
    if (rc == CSSERR_INVALID_VIEW || rc == CSSERR_TBL_NOT_FOUND)
        return CssvSyncError(&c.R, __LINE__, "Base Table %s.%s for view %s.%s is inoperable or has a view sync error, "
                             "Status=%c", f->pCacheTbl->pCID->pCIDName, f->pTblName, tv->pCID, tv->pViewName,
                             f->pCacheTbl->Status);
    if (rc == RDB_DBMS_ERROR)
        return KqtBubble(c.R.Frame, kCompileSite, rc, "CSSGetTblAttr", __LINE__);
    if (rc != 0)
        return KqtUnexpected(c.R.Frame, kCompileSite, rc, "CSSGetTblAttr", __LINE__);
    // The lock is taken after CSSGetTblAttr has returned, and all three bits are copied under it,
    // so that they belong to the same state of the record.
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    tv->Updatable = f->pCacheTbl->Updatable;
    tv->Insertable = f->pCacheTbl->Insertable;
    tv->Deletable = f->pCacheTbl->Deletable;
    return 0;
}

// The names of a FROM item's columns, in order.
std::vector<const char*> FromColumns(const s_CSSViewFromEntry* f)
{
    // A table without a column array gives an empty list, which PrepSelList turns into an 'X'
    // item.
    std::vector<const char*> names;
    if (f->Type == 'X') {
        for (int i = 0; i < f->pTempView->NumCols; ++i)
            names.push_back(f->pTempView->Col[i].pColName);
    } else if (const s_CSS_IntColArray* a = CssTblCols(f->pCacheTbl)) {
        for (int i = 0; i < a->NumCols; ++i)
            names.push_back(a->Col[i].pColName);
    }
    return names;
}

// Allocates a select list entry through the reader. PrepSelList does not set pNext or pCorrName in
// it and walks the list up to a null pNext, so the entry has to arrive zeroed.
int16_t NewSel(Compile& c, s_CSSViewSelEntry** out)
{
    void* e = nullptr;
    if (int16_t rc = CssvAlloc(&c.R, sizeof(s_CSSViewSelEntry), &e))
        return rc;
    *out = static_cast<s_CSSViewSelEntry*>(e);
    return 0;
}

// `*` items expanded into one item per column.
int16_t PrepSelList(Compile& c)
{
    s_CSSTempView* tv = c.Tv;
    // A bare * first becomes one '*' item per FROM item, in FROM order, and the loop below then
    // expands these like T.*. Working on the address of the last link makes an empty list need no
    // special case.
    if (c.S.SelAllCols) {
        s_CSSViewSelEntry** tail = &c.S.pSelList;
        while (*tail)
            tail = &(*tail)->pNext;
        for (const s_CSSViewFromEntry* f = c.S.pFromList; f; f = f->pNext) {
            if (int16_t rc = NewSel(c, tail))
                return rc;
            (*tail)->pQualifier = f->pQualifier;
            (*tail)->pCID = f->pCID;
            (*tail)->pTblName = f->pCorrName ? f->pCorrName : f->pTblName;
            (*tail)->Type = '*';
            tail = &(*tail)->pNext;
        }
    }
    // True when the view has known columns but no column list of its own. Its * may then expand to
    // more than the view shows, because the base table has gained columns since, and the expansion
    // must stop where the view's columns do.
    const bool altered = tv->NumCols > 0 && !tv->RsltListFound;
    // The view column, counted from 1, that the next item will fill; hence Col[curr - 1] below.
    int curr = 1;
    for (s_CSSViewSelEntry* e = c.S.pSelList; e; e = e->pNext) {
        if (e->Type != '*') {
            ++curr;
            continue;
        }
        s_CSSViewFromEntry* f = nullptr;
        if (FindFromEntry(e->pQualifier, e->pCID, e->pTblName, c.S.pFromList, &f) != 0)
            return CssvSyncError(&c.R, __LINE__, "Can't find FROM entry for %s.* in view %s.%s",
                                 e->pTblName ? e->pTblName : "", tv->pCID, tv->pViewName);
        const std::vector<const char*> cols = FromColumns(f);
        const char* tbl = f->pCorrName ? f->pCorrName : f->pTblName;
        s_CSSViewSelEntry* rec = e;
        // Suppose a view of SELECT T.*, U.X has columns A, B, X, and T now holds A, B, C. A and B
        // fill columns 1 and 2. At C, curr is 3 and Col[2] is X, so the expansion stops and U.X
        // lands on column 3. With SELECT * alone over three view columns, the fourth table column
        // meets curr 4 > 3 and stops there.
        for (size_t i = 0; i < cols.size(); ++i) {
            // The first column reuses the '*' entry itself and is not tested here. If it does not
            // fit the view, the name test in DetermineBaseCols finds it.
            if (i > 0) {
                if (altered && curr > tv->NumCols) {
                    KqtTrc(c.R.Frame, kCompileSite, "SL06", __LINE__, "Altered Table, No more Cols");
                    break;
                }
                if (altered && tv->Col[curr - 1].pColName != cols[i]) {
                    KqtTrc(c.R.Frame, kCompileSite, "SL06", __LINE__, "Altered Table,Col Names Different");
                    break;
                }
                s_CSSViewSelEntry* more = nullptr;
                if (int16_t rc = NewSel(c, &more))
                    return rc;
                // Inserted right behind the previous column, so that items following the * in the
                // select list keep their place after the whole expansion.
                more->pNext = rec->pNext;
                rec->pNext = more;
                rec = more;
            }
            rec->pQualifier = f->pQualifier;
            rec->pCID = f->pCID;
            rec->pTblName = tbl;
            rec->Type = 'C';
            rec->pColName = cols[i];
            ++curr;
        }
        if (cols.empty())
            e->Type = 'X';   // nothing to show: never a column
        // Moves on to the last entry made. Going on from the original would visit the new 'C'
        // items again and count them twice in curr.
        e = rec;
    }
    return 0;
}

int SelCount(const s_CSSViewSelEntry* e)
{
    int n = 0;
    for (; e; e = e->pNext)
        ++n;
    return n;
}

// True for the words that stand for a table's identity column whatever its real name is:
// syb_identity on Sybase, IDENTITYCOL on SQL Server. Each counts only on its own DBMS; elsewhere
// it is an ordinary column name.
bool IdentityName(const s_RDBConnCB* conn, const char* name)
{
    RDB_PubFunc* rdb = rdbgfloc();
    return name && ((conn->DBMSType == DBMS_SYBASE && rdb->RDBstricmp(name, "syb_identity") == 0) ||
                    (conn->DBMSType == DBMS_MSSQL && rdb->RDBstricmp(name, "IDENTITYCOL") == 0));
}

// Each item's base column.
int16_t DetermineBaseCols(Compile& c)
{
    s_CSSTempView* tv = c.Tv;
    int i = 0;
    for (s_CSSViewSelEntry* e = c.S.pSelList; e; e = e->pNext, ++i) {
        // Item i belongs to view column i. RunCompile has made NumCols equal to the number of
        // items before this runs, so the index stays within the columns.
        s_CSSTempViewCol& col = tv->Col[i];
        // Such an item gets no base table or column. A null base table is what TraceMap reports as
        // an expression and what FinalInsertableCheck looks for.
        if (e->Type == 'X') {
            col.Updatable = col.Insertable = col.AutoUpdate = 0;
            continue;
        }
        const char* name = e->pCorrName ? e->pCorrName : e->pColName;
        // Without a column list, a view column must bear the item's alias or, failing that, its
        // column name. An identity word without an alias is let through, because the catalog holds
        // the real column name; FindCol puts that name in its place.
        if (!tv->RsltListFound && col.pColName != name &&
            (e->pCorrName || !IdentityName(c.Conn, e->pColName)))
            return CssvSyncError(&c.R, __LINE__, "Select List Column %s does not match View Column %s for view %s.%s",
                                 name, col.pColName, tv->pCID, tv->pViewName);
        // An unqualified column is sought in the FROM items in order, and the first that has it
        // supplies the base. A miss in FindCol leaves col untouched, so trying the next item needs
        // no reset.
        if (!e->pTblName) {
            bool found = false;
            for (s_CSSViewFromEntry* f = c.S.pFromList; f && !found; f = f->pNext)
                found = FindCol(c.Conn, e, f, &col) == 0;
            if (!found)
                return CssvSyncError(&c.R, __LINE__, "Can't find Column %s in any Base Table for view %s.%s", name,
                                     tv->pCID, tv->pViewName);
            continue;
        }
        s_CSSViewFromEntry* f = nullptr;
        if (FindFromEntry(e->pQualifier, e->pCID, e->pTblName, c.S.pFromList, &f) != 0)
            return CssvSyncError(&c.R, __LINE__, "Can't find FROM entry for %s.%s in view %s.%s", e->pTblName, name,
                                 tv->pCID, tv->pViewName);
        if (FindCol(c.Conn, e, f, &col) != 0)
            return CssvSyncError(&c.R, __LINE__, "Can't find Column %s.%s in Base Table for view %s.%s", e->pTblName,
                                 name, tv->pCID, tv->pViewName);
    }
    return 0;
}

// Insertable only when every column the base table must be given is shown.
void FinalInsertableCheck(Compile& c)
{
    s_CSSTempView* tv = c.Tv;
    if (!tv->Insertable)
        return;
    const bool syb = c.Conn->DBMSType == DBMS_SYBASE || c.Conn->DBMSType == DBMS_MSSQL;
    // Insertable outlasts GetInitViewAccess only with a single FROM item, so the first base table
    // met among the columns can stand for all of them.
    const s_CSS_IntTbl* base = nullptr;
    for (int i = 0; i < tv->NumCols; ++i) {
        // On these two DBMSs one column without a base table is enough to rule out inserts. On the
        // others such a column is passed over, and the required columns decide.
        if (!tv->Col[i].pBaseTbl && syb)
            tv->Insertable = 0;
        if (!base)
            base = tv->Col[i].pBaseTbl;
    }
    // Every column is an expression, so an insert would have nowhere to put its values.
    if (!base) {
        tv->Insertable = 0;
        return;
    }
    const s_CSS_IntColArray* a = CssTblCols(base);
    for (int j = 0; a && j < a->NumCols; ++j) {
        // MustInsert shares a word that changes under the record mutex, hence the guarded read. If
        // the base table has A and C with MustInsert set and the view shows A and B, A is found
        // among the shown columns, C is not, and Insertable drops to 0.
        if (!CssRecordRead([&] { return a->Col[j].MustInsert != 0; }))
            continue;
        bool shown = false;
        // The addresses of cached column records are compared, not names, so a column renamed by
        // the view still counts as shown.
        for (int i = 0; i < tv->NumCols && !shown; ++i)
            shown = tv->Col[i].pBaseCol == &a->Col[j];
        if (!shown)
            tv->Insertable = 0;
    }
}

// The order matters. FROM items must be resolved before * can expand, expansion must precede the
// count, the count must hold before columns are matched by index, and GetInitViewAccess must set
// Insertable before FinalInsertableCheck can take it away.
int16_t RunCompile(Compile& c, char* text)
{
    s_CSSTempView* tv = c.Tv;
    // The caller has already counted this select, so exactly CSSV_MAX_NESTING levels are allowed
    // and the next one fails. It is tested before parsing, so too deep a select costs no further
    // work.
    if (t_nesting > CSSV_MAX_NESTING)
        return CssvSyncError(&c.R, __LINE__, "Views and table expressions nest deeper than %d levels in view %s.%s",
                             CSSV_MAX_NESTING, tv->pCID, tv->pViewName);
    const bool db2 = c.Conn->DBMSType == DBMS_DB2UDB || c.Conn->DBMSType == DBMS_DB2MVS;
    int16_t rc = db2 ? CSSCacheParseDB2Select(c.Conn, c.R.Heap, tv, text, c.CommList, &c.S)
                     : CSSCacheParseGenSelect(c.Conn, c.R.Heap, tv, text, c.CommList, &c.S);
    if (rc != 0)
        return KqtBubble(c.R.Frame, kCompileSite, rc, "ParseSelect", __LINE__);
    if ((rc = BldBaseTblList(c)) != 0)
        return rc;
    if ((rc = PrepSelList(c)) != 0)
        return rc;
    // Counted after expansion, so a * weighs as many items as it has columns.
    const int items = SelCount(c.S.pSelList);
    if (tv->NumCols > 0 && tv->NumCols != items)
        return CssvSyncError(&c.R, __LINE__, "Number of View columns does not match the select list for view %s.%s",
                             tv->pCID, tv->pViewName);
    // The case of a table expression without a column list: its columns are named by its own
    // select, alias before column name. The size is checked first, since the loop writes one Col
    // entry per item. These names are the ones DetermineBaseCols compares with, so its name test
    // then holds.
    if (tv->NumCols == 0) {
        if (items > tv->MaxCols)
            return CssvSyncError(&c.R, __LINE__, "Select list of %d items is longer than %d for view %s.%s", items,
                                 tv->MaxCols, tv->pCID, tv->pViewName);
        int i = 0;
        for (const s_CSSViewSelEntry* e = c.S.pSelList; e; e = e->pNext)
            tv->Col[i++].pColName = e->pCorrName ? e->pCorrName : e->pColName;
        tv->NumCols = static_cast<int16_t>(items);
    }
    if ((rc = DetermineBaseCols(c)) != 0)
        return rc;
    if ((rc = GetInitViewAccess(c)) != 0)
        return rc;
    FinalInsertableCheck(c);
    return 0;
}

}  // namespace

// Compiles one select into pTempView: names if it had none, a base table and column per view
// column, and the DML bits. RunHead calls it for the view's main select, CommAs for each table
// expression. On failure pTempView may be partly filled and must not be used.
int16_t CSSCacheCompileSelect(s_RDBConnCB* pConnCB, KQT_HHEAP hHeap, char* pSelectText, s_CSSTempView* pTempView,
                              s_CSSTempView* pCommExprList)
{
    CssFrame fr;
    Nesting level;
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kCompileSite, "STDE", __LINE__, "Compile View %s", pTempView->pViewName);
    Compile c{};
    CssvStart(&c.R, &fr.f, &kCompileSite, pConnCB, hHeap, pTempView->pCID, pTempView->pViewName, pSelectText);
    c.Conn = pConnCB;
    c.Tv = pTempView;
    c.CommList = pCommExprList;
    if (int16_t rc = RunCompile(c, pSelectText))
        return fr.Result(rc);
    // A select of only aggregates shows no base column, yet reads its table.
    const s_CSSViewFromEntry* f = c.S.pFromList;
    // Set only for a single FROM item that is a cached table; a view or a table expression in that
    // place leaves pSoleTbl as it was.
    if (c.S.NumFromTables == 1 && f && f->Type == 'T')
        pTempView->pSoleTbl = f->pCacheTbl;
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, kCompileSite, "STDX", __LINE__, "rc=KQT_SUCCESS, Line=%ld", static_cast<long>(__LINE__));
    return fr.Result(0);
}

// Finds the FROM item a name refers to in up to three passes, each stricter: table or correlation
// name, then table and creator, then qualifier too. Exactly one match returns 0; otherwise the
// result is -10 with a null entry. All names are compared by address.
int16_t FindFromEntry(const char* pQualifier, const char* pCreatorID, const char* pTableName,
                      s_CSSViewFromEntry* pFromList, s_CSSViewFromEntry** ppFoundEntry)
{
    *ppFoundEntry = nullptr;
    // The entry is left at the last match, so it means something only when the count is 1. That is
    // why each pass that fails to settle the matter sets it back to null.
    auto count = [&](auto match) {
        int n = 0;
        for (s_CSSViewFromEntry* f = pFromList; f; f = f->pNext)
            if (match(f)) {
                ++n;
                *ppFoundEntry = f;
            }
        return n;
    };
    // With FROM EMP A, EMP B, the name A matches one correlation name and is settled here. With
    // FROM X.T, Y.T, the name T counts 2, and only the creator pass can tell them apart. A unique
    // name is accepted without comparing its creator.
    const int byName = count([&](const s_CSSViewFromEntry* f) {
        return f->pTblName == pTableName || f->pCorrName == pTableName;
    });
    if (byName == 1)
        return 0;
    *ppFoundEntry = nullptr;
    if (!pCreatorID || !*pCreatorID || byName == 0)
        return -10;
    const int byCreator = count([&](const s_CSSViewFromEntry* f) {
        return f->pTblName == pTableName && f->pCID == pCreatorID;
    });
    if (byCreator == 1)
        return 0;
    *ppFoundEntry = nullptr;
    if (byCreator == 0 || !pQualifier || !*pQualifier)
        return -10;
    const int byAll = count([&](const s_CSSViewFromEntry* f) {
        return f->pTblName == pTableName && f->pCID == pCreatorID && f->pQualifier == pQualifier;
    });
    if (byAll == 1)
        return 0;
    *ppFoundEntry = nullptr;
    return -10;
}

// Fills the view column from the named column of one FROM item and returns 0, or returns -11 with
// the view column unchanged.
int16_t FindCol(s_RDBConnCB* pConnCB, s_CSSViewSelEntry* pSelListEntry, s_CSSViewFromEntry* pFromEntry,
                s_CSSTempViewCol* pViewTempCol)
{
    if (pFromEntry->Type == 'X') {
        const s_CSSTempView* tv = pFromEntry->pTempView;
        for (int i = 0; i < tv->NumCols; ++i) {
            const s_CSSTempViewCol& c = tv->Col[i];
            if (c.pColName != pSelListEntry->pColName)
                continue;
            // The expression's column already points at its own base, so copying it leads straight
            // to the stored table. If it is itself an expression, its null base is carried along.
            pViewTempCol->pBaseTbl = c.pBaseTbl;
            pViewTempCol->pBaseCol = c.pBaseCol;
            pViewTempCol->AutoUpdate = c.AutoUpdate;
            pViewTempCol->Updatable = c.Updatable;
            pViewTempCol->Insertable = c.Insertable;
            return 0;
        }
        return -11;
    }
    s_CSS_IntTbl* t = pFromEntry->pCacheTbl;
    s_CSS_IntColArray* a = t ? CssTblCols(t) : nullptr;
    if (!a)
        return -11;
    // The attribute word changes under the record mutex (attribute fetches,
    // other views' mappings): read under it.
    std::shared_lock<KqtReadMostlyLock> lk(CssRecordMutex());
    // The identity word in the select entry is replaced by the real name of the first AutoUpdate
    // column, so that the search below can match it. Where no column has the bit, the word stays
    // and the search looks for it as it is.
    if (IdentityName(pConnCB, pSelListEntry->pColName)) {
        for (int i = 0; i < a->NumCols; ++i)
            if (a->Col[i].AutoUpdate) {
                pSelListEntry->pColName = a->Col[i].pColName;
                break;
            }
    }
    for (int i = 0; i < a->NumCols; ++i) {
        s_CSSIntCol& c = a->Col[i];
        if (c.pColName != pSelListEntry->pColName)
            continue;
        // For a view, the base recorded in its own column is taken over, so a chain of views ends
        // at the underlying table and not at the view in between.
        if (t->Type == 'V') {
            pViewTempCol->pBaseTbl = c.pViewBaseTable;
            pViewTempCol->pBaseCol = c.pViewBaseCol;
        } else {
            pViewTempCol->pBaseTbl = t;
            pViewTempCol->pBaseCol = &c;
        }
        // The bits come from the item named in FROM, not from the base table, so a limit imposed
        // by a view in between is kept.
        pViewTempCol->AutoUpdate = c.AutoUpdate;
        pViewTempCol->Updatable = c.Updatable;
        pViewTempCol->Insertable = c.Insertable;
        return 0;
    }
    return -11;
}

// ---- CSSCacheMapView -----------------------------------------------------------------
namespace {

// Closes the heap on error paths, where the close code is dropped. On success CSSCacheMapView
// zeroes Heap and closes it by hand to check that code.
struct HeapCloser {
    KQT_HHEAP Heap = 0;
    ~HeapCloser()
    {
        if (Heap)
            memgfloc()->MemHeapClose(Heap);
    }
};

struct Head {
    CssvReader R;
    s_CSS_IntTbl* View;
    s_CSSTempView* Tv;
    s_CSSTempView* CommList = nullptr;
    // Points at the link where the next table expression belongs, at first the member above. A
    // copied or moved Head would keep pointing into the old one, so it has to stay where it was
    // made.
    s_CSSTempView** CommTail = &CommList;
    int16_t CompileRc = 0;       // a failing compilation's own code
};

// The usual path is Start, View, ViewName, ResultList if there is a column list, As, then With and
// CommAs once per table expression, and Select. Text starting with SELECT goes straight to Select,
// and text starting with a parenthesis goes to As.
enum class HeadStep { Start, View, ViewName, ResultList, As, With, CommResultList, CommAs, Select };

// Word and Sym test the type along with the code, so a word and a punctuation mark with the same
// code are not confused.
bool Word(const Head& h, int16_t code) { return h.R.Tok.Type == 'W' && h.R.Tok.KWCode == code; }
bool Sym(const Head& h, int16_t code) { return h.R.Tok.Type == 'P' && h.R.Tok.KWCode == code; }

// The view's result column list against the catalog's columns.
int16_t ResultList(Head& h, HeadStep* next)
{
    // With this set, DetermineBaseCols no longer compares select names with view columns, and
    // PrepSelList no longer cuts a * short. The names are checked against the catalog here
    // instead.
    h.Tv->RsltListFound = 1;
    if (int16_t rc = CssvRead(&h.R, false))
        return rc;
    for (int pos = 0;; ++pos) {
        if (!CssvIsWord(h.R.Tok))
            return CssvParseError(&h.R, "Result column name", __LINE__);
        if (pos >= h.Tv->NumCols)
            return CssvSyncError(&h.R, __LINE__,
                                 "View Result Col List is longer than the View's Catalog Col List for view %s.%s",
                                 h.R.Cid, h.R.View);
        const char* name = nullptr;
        if (int16_t rc = CssvName(&h.R, &name))
            return rc;
        const char* cat = h.Tv->Col[pos].pColName;
        if (rdbgfloc()->RDBstricmp(cat, name) != 0)
            return CssvSyncError(&h.R, __LINE__,
                                 "View Result Col List out of sync with View's catalog Col List for view %s.%s, "
                                 "CatCol=%s, Result List Col = %s",
                                 h.R.Cid, h.R.View, cat, name);
        if (int16_t rc = CssvRead(&h.R, false))
            return rc;
        // AS is left as the current token, as ViewName leaves it too, because the As step begins
        // by reading the token after it.
        if (Sym(h, RDBKW_RPAREN)) {
            if (int16_t rc = CssvRead(&h.R, false))
                return rc;
            if (!Word(h, RDBKW_AS))
                return CssvParseError(&h.R, "AS", __LINE__);
            *next = HeadStep::As;
            return 0;
        }
        if (Sym(h, RDBKW_COMMA))
            if (int16_t rc = CssvRead(&h.R, false))
                return rc;
    }
}

// A common table expression's name and column list.
int16_t With(Head& h, HeadStep* next)
{
    if (int16_t rc = CssvRead(&h.R, false))
        return rc;
    if (!CssvIsWord(h.R.Tok))
        return CssvParseError(&h.R, "Common Table Expr Identifier", __LINE__);
    const char* name = nullptr;
    if (int16_t rc = CssvName(&h.R, &name))
        return rc;
    s_CSSTempView* ce = nullptr;
    // The number of columns is not yet known, so room is made for CSSV_MAX_ITEMS. The home creator
    // is the view's, for resolving unqualified tables in the body.
    if (int16_t rc = CssvNewTempView(&h.R, h.Tv->pDBAliasName, CssAnchor()->pNULLStr, name, h.Tv->pHomeCID,
                                     CSSV_MAX_ITEMS, &ce))
        return rc;
    *h.CommTail = ce;   // linked once compiled: see CommAs
    if (int16_t rc = CssvRead(&h.R, false))
        return rc;
    // Without a column list NumCols stays 0, which tells RunCompile to take the names from the
    // select.
    if (Word(h, RDBKW_AS)) {
        *next = HeadStep::CommAs;
        return 0;
    }
    if (!Sym(h, RDBKW_LPAREN))
        return CssvParseError(&h.R, "AS or (", __LINE__);
    ce->RsltListFound = 1;
    // The bound keeps Col within its room. A longer list leaves the loop on a comma, and CommAs
    // then fails on the next name because it expects a parenthesis.
    for (int n = 0; n < CSSV_MAX_ITEMS; ++n) {
        if (int16_t rc = CssvRead(&h.R, false))
            return rc;
        if (!CssvIsWord(h.R.Tok))
            return CssvParseError(&h.R, "Result column name", __LINE__);
        if (int16_t rc = CssvName(&h.R, &ce->Col[ce->NumCols].pColName))
            return rc;
        ++ce->NumCols;
        if (int16_t rc = CssvRead(&h.R, false))
            return rc;
        if (Sym(h, RDBKW_RPAREN)) {
            if (int16_t rc = CssvRead(&h.R, false))
                return rc;
            if (!Word(h, RDBKW_AS))
                return CssvParseError(&h.R, "AS", __LINE__);
            break;
        }
        if (!Sym(h, RDBKW_COMMA))
            return CssvParseError(&h.R, "comma", __LINE__);
    }
    *next = HeadStep::CommAs;
    return 0;
}

// A common table expression's body, compiled with the ones before it.
int16_t CommAs(Head& h, HeadStep* next)
{
    // Taken off the list while its body is compiled, so the body sees the earlier expressions but
    // not itself; its own name in FROM is looked up in the catalog.
    s_CSSTempView* ce = *h.CommTail;
    *h.CommTail = nullptr;
    if (int16_t rc = CssvRead(&h.R, false))
        return rc;
    if (!Sym(h, RDBKW_LPAREN))
        return CssvParseError(&h.R, "(", __LINE__);
    if (int16_t rc = CssvRead(&h.R, false))
        return rc;
    const char* start = h.R.Tok.pTok;
    // Finds the parenthesis that closes the body. In (SELECT A FROM T WHERE B IN (1)) the inner
    // pair takes depth to 1 and back to 0, and the next closing one, met at depth 0, ends the
    // loop.
    for (int depth = 0; !(Sym(h, RDBKW_RPAREN) && depth == 0);) {
        if (Sym(h, RDBKW_LPAREN))
            ++depth;
        else if (Sym(h, RDBKW_RPAREN))
            --depth;
        if (int16_t rc = CssvRead(&h.R, false))
            return rc;
    }
    // The token pointer is turned into an offset in Text to get a writable address. The NUL ends
    // the select at the body's end; the parenthesis is put back before the result is looked at, so
    // reading can go on behind it.
    char* close = h.R.Text + (h.R.Tok.pTok - h.R.Text);
    *close = '\0';
    const int16_t rc = CSSCacheCompileSelect(h.R.Conn, h.R.Heap, h.R.Text + (start - h.R.Text), ce, h.CommList);
    *close = ')';
    if (rc != 0) {
        // Lets MapView tell a code that came from a compilation from one raised while reading the
        // head.
        h.CompileRc = rc;
        return rc;
    }
    *h.CommTail = ce;
    // Now that it is compiled, later expressions and the main select can see this one, and the
    // next is linked behind it.
    h.CommTail = &ce->pNext;
    if (int16_t rc2 = CssvRead(&h.R, false))
        return rc2;
    *next = Sym(h, RDBKW_COMMA) ? HeadStep::With : HeadStep::Select;
    return 0;
}

// Steps through the head one token at a time. Each step leaves its last token current for the next
// to judge, and the loop ends with an error or with the result of the main select.
int16_t RunHead(Head& h)
{
    HeadStep step = HeadStep::Start;
    for (;;) {
        int16_t rc = 0;
        switch (step) {
        case HeadStep::Start:
            if ((rc = CssvRead(&h.R, false)) != 0)
                return rc;
            if (Word(h, RDBKW_CREATE))
                step = HeadStep::View;
            else if (Word(h, RDBKW_SELECT))
                step = HeadStep::Select;
            else if (Sym(h, RDBKW_LPAREN))
                step = HeadStep::As;
            else
                return CssvParseError(&h.R, "CREATE or SELECT", __LINE__);
            break;
        case HeadStep::View:
            // Words with these codes may stand between CREATE and VIEW and are skipped.
            do {
                if ((rc = CssvRead(&h.R, false)) != 0)
                    return rc;
            } while (h.R.Tok.Type == 'W' && CssvIn(h.R.Tok.KWCode, {41, 49, 18, 38}));
            if (!Word(h, RDBKW_VIEW))
                return CssvParseError(&h.R, "VIEW", __LINE__);
            step = HeadStep::ViewName;
            break;
        case HeadStep::ViewName:
            // The parts and dots of the view name are skipped without being compared with the
            // catalog. AS is tested first, so it ends the name even if it counts as a word.
            do {
                if ((rc = CssvRead(&h.R, false)) != 0)
                    return rc;
            } while (!Word(h, RDBKW_AS) && (CssvIsWord(h.R.Tok) || Sym(h, RDBKW_DOT)));
            if (Word(h, RDBKW_AS))
                step = HeadStep::As;
            else if (Sym(h, RDBKW_LPAREN))
                step = HeadStep::ResultList;
            else
                return CssvParseError(&h.R, "AS or (", __LINE__);
            break;
        case HeadStep::ResultList:
            rc = ResultList(h, &step);
            break;
        case HeadStep::As:
            // Opening parentheses before the select are skipped, but the closing ones stay in the
            // text handed to the select parser.
            do {
                if ((rc = CssvRead(&h.R, false)) != 0)
                    return rc;
            } while (Sym(h, RDBKW_LPAREN));
            if (Word(h, RDBKW_WITH))
                step = HeadStep::With;
            else if (Word(h, RDBKW_VALUES))
                return CssvSyncError(&h.R, __LINE__, "Views with a VALUES clause not supported, View = %s.%s", h.R.Cid,
                                     h.R.View);
            else if (Word(h, RDBKW_SELECT))
                step = HeadStep::Select;
            else
                return CssvParseError(&h.R, "SELECT", __LINE__);
            break;
        case HeadStep::With:
            rc = With(h, &step);
            break;
        case HeadStep::CommResultList:
        case HeadStep::CommAs:
            rc = CommAs(h, &step);
            break;
        case HeadStep::Select: {
            // The token has already been read, so the select's text starts at the token's own
            // position and runs to the end of the copy.
            char* from = h.R.Text + (h.R.Tok.pTok - h.R.Text);
            rc = CSSCacheCompileSelect(h.R.Conn, h.R.Heap, from, h.Tv, h.CommList);
            if (rc != 0)
                h.CompileRc = rc;
            return rc;
        }
        }
        if (rc != 0)
            return rc;
    }
}

// Records the view as out of step in the thread's error area and returns CSSERR_VIEWSYNC. The line
// is the caller's, so the trace shows which test failed. At most 30 characters of the name go into
// the message.
int16_t ViewSyncError(CssFrame& fr, const s_CSS_IntTbl* v, int32_t line)
{
    ERR_ExtErr& e = fr.Td()->Edata;
    char why[KQT_TOKEN_LEN];
    std::snprintf(why, sizeof why, "ViewName=%1.30s", v->pTblName);
    KqtErrPush(&e, 1, CSSERR_VIEWSYNC, why);
    e.ErrCompId = KQT_COMP_CSS;
    e.RetCode = CSSERR_VIEWSYNC;
    KqtTrc(&fr.f, kMapSite, "EXCP", line, "View Sync Error for View=%s.%s.%s", v->pDBAlias->pName,
           v->pCID->pCIDName, v->pTblName);
    return fr.Result(CSSERR_VIEWSYNC);
}

// The map holds no column names, so they are taken from tv, whose columns run in the same order.
void TraceMap(CssFrame& fr, const s_CSS_IntViewMap* map, const s_CSSTempView* tv, int32_t line)
{
    const s_CSS_IntTbl* v = map->pViewTbl;
    KqtTrc(&fr.f, kMapSite, "SL06", line, "View Map Results for View %s.%s.%s", v->pDBAlias->pName, v->pCID->pCIDName,
           v->pTblName);
    KqtTrc(&fr.f, kMapSite, "SL06", line, "    Updatable=%hd, Insertable=%hd, Deletable=%hd", map->Updatable,
           map->Insertable, map->Deletable);
    for (int i = 0; i < map->NumCols; ++i) {
        const s_CSS_IntViewMapCol& c = map->Col[i];
        if (c.pColTbl)
            KqtTrc(&fr.f, kMapSite, "SL06", line, "%s = %s.%s.%s Upd=%hd, Ins=%hd, AutoUpd=%hd", tv->Col[i].pColName,
                   c.pColTbl->pCID->pCIDName, c.pColTbl->pTblName, c.pCol ? c.pCol->pColName : "", c.Updatable,
                   c.Insertable, c.AutoUpdate);
        else
            KqtTrc(&fr.f, kMapSite, "SL06", line, "%s is an Expression", tv->Col[i].pColName);
    }
}

// The compiled view into the map.
void CopyResult(s_CSS_IntViewMap* map, const s_CSSTempView* tv)
{
    map->Updatable = tv->Updatable;
    map->Insertable = tv->Insertable;
    map->Deletable = tv->Deletable;
    map->pSoleTbl = tv->pSoleTbl;
    bool anyUpdatable = false;
    for (int i = 0; i < map->NumCols; ++i) {
        const s_CSSTempViewCol& t = tv->Col[i];
        s_CSS_IntViewMapCol& c = map->Col[i];
        c = s_CSS_IntViewMapCol{};
        c.pColTbl = t.pBaseTbl;
        c.pCol = t.pBaseCol;
        c.AutoUpdate = t.AutoUpdate;
        // A column can be no more open than its view: if Updatable is 0 for a select with
        // DISTINCT, every column gets 0 whatever its base column allows.
        c.Updatable = tv->Updatable && t.Updatable;
        c.Insertable = tv->Insertable && t.Insertable;
        anyUpdatable = anyUpdatable || c.Updatable;
    }
    // A view none of whose columns can be updated is not updatable itself, as when it shows
    // nothing but expressions. Insertable and Deletable are not reduced this way.
    if (!anyUpdatable)
        map->Updatable = 0;
}

// Does the mapping in a heap that the caller owns and closes. What ends up in the map is bits and
// pointers to cache records, so nothing there refers to that heap afterwards.
int16_t MapView(CssFrame& fr, s_CSS_IntViewMap* map, HeapCloser& heap)
{
    s_CSS_IntTbl* v = map->pViewTbl;
    s_RDBConnCB* conn = map->hCtlgConn;
    MEM_PubFunc* mem = memgfloc();
    if (int16_t rc = mem->MemHeapOpen(&heap.Heap, 16, CSS_HEAP_POOL)) {
        // Resets the handle, so that HeapCloser does not close a heap that never opened.
        heap.Heap = 0;
        return KqtUnexpected(&fr.f, kMapSite, rc, "Mem_HeapOpen", __LINE__);
    }
    // The text as the parsers read it: blanks for TABs and carriage returns
    // (given back so to the caller), in a NUL-terminated copy that may carry
    // NULs over parentheses while nested selects are compiled.
    const size_t len = map->pViewText ? strnlen(map->pViewText, static_cast<size_t>(std::max(map->ViewTextLen, 0))) : 0;
    void* copy = nullptr;
    if (int16_t rc = mem->MemHeapAllocEntryLong(heap.Heap, static_cast<uint32_t>(len + 1), &copy); rc || !copy)
        return KqtUnexpected(&fr.f, kMapSite, rc ? rc : KQT_FAILED, "Mem_HeapAllocEntry", __LINE__);
    char* text = static_cast<char*>(copy);
    // For a null text or a length of 0 or less, nothing is copied and the text is just the
    // terminator.
    for (size_t i = 0; i < len; ++i) {
        if (map->pViewText[i] == '\t' || map->pViewText[i] == '\r')
            map->pViewText[i] = ' ';
        text[i] = map->pViewText[i];
    }
    text[len] = '\0';
    Head h{};
    CssvStart(&h.R, &fr.f, &kMapSite, conn, heap.Heap, v->pCID->pCIDName, v->pTblName, text);
    h.View = v;
    if (int16_t rc = CssvNewTempView(&h.R, v->pDBAlias->pName, v->pCID->pCIDName, v->pTblName, v->pCID->pCIDName,
                                     map->NumCols, &h.Tv))
        return rc;
    const s_CSS_IntColArray* a = CssTblCols(v);
    // Giving the temporary view its columns beforehand makes RunCompile check the select against
    // the catalog instead of naming columns from it.
    h.Tv->NumCols = map->NumCols;
    for (int i = 0; i < map->NumCols; ++i)
        h.Tv->Col[i].pColName = a && i < a->NumCols ? a->Col[i].pColName : CssAnchor()->pNULLStr;
    // For this DBMS the view counts as having a column list, so select names may differ from the
    // catalog's and a * is not cut short; the number of columns is still checked.
    if (conn->DBMSType == DBMS_ORACLE)
        h.Tv->RsltListFound = 1;
    if (int16_t rc = RunHead(h)) {
        if (rc == CSSERR_VIEWSYNC)
            return ViewSyncError(fr, v, __LINE__);
        if (h.CompileRc == rc)
            return KqtBubble(&fr.f, kMapSite, rc, "CSSCacheCompileSelect", __LINE__);
        return fr.Result(rc);
    }
    // Reached only when everything has succeeded, so a failed mapping leaves the map's bits and
    // columns as they were.
    CopyResult(map, h.Tv);
    if (KqtTrcLevelOn(&fr.f, 6))
        TraceMap(fr, map, h.Tv, __LINE__);
    return 0;
}

}  // namespace

int16_t CSSCacheMapView(s_CSS_IntViewMap* pMap)
{
    CssFrame fr;
    if (!fr.Td() || !pMap || !pMap->pViewTbl || !pMap->hCtlgConn)
        return fr.Result(KQT_FAILED);
    s_CSS_IntTbl* v = pMap->pViewTbl;
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kMapSite, "STDE", __LINE__, "Map View %s.%s.%s", v->pDBAlias->pName, v->pCID->pCIDName,
               v->pTblName);
    if (KqtTrcLevelOn(&fr.f, 6) && pMap->pViewText)
        KqtTrc(&fr.f, kMapSite, "SL06", __LINE__, "%.*s", static_cast<int>(std::max(pMap->ViewTextLen, 0)),
               pMap->pViewText);
    // If view A selects from B and B from A, mapping A leads to B and then to A again, which is
    // found here and ends in a sync error instead of endless recursion. The list belongs to the
    // thread, so another thread mapping the same view is no cycle.
    for (const s_CSS_IntTbl* outer : t_mapping)
        if (outer == v) {
            KqtTrc(&fr.f, kMapSite, "EXCP", __LINE__, "View %s.%s selects from itself through the views it uses",
                   v->pCID->pCIDName, v->pTblName);
            return ViewSyncError(fr, v, __LINE__);
        }
    Mapping mapping(v);
    HeapCloser heap;
    int16_t rc;
    // Whatever is thrown while mapping becomes KQT_FAILED here, so callers have only return codes
    // to deal with.
    try {
        rc = MapView(fr, pMap, heap);
    } catch (...) {
        KqtTrc(&fr.f, kMapSite, "EXCP", __LINE__, "Exception while mapping view %s.%s", v->pCID->pCIDName,
               v->pTblName);
        rc = KqtUnexpected(&fr.f, kMapSite, KQT_FAILED, "Exception", __LINE__);
    }
    if (rc != 0)
        return rc;
    if (heap.Heap) {
        // The handle is cleared before the close, so the destructor cannot close the heap a second
        // time, even if this close fails.
        const KQT_HHEAP h = heap.Heap;
        heap.Heap = 0;
        if (int16_t crc = memgfloc()->MemHeapClose(h))
            return KqtUnexpected(&fr.f, kMapSite, crc, "Mem_HeapClose", __LINE__);
    }
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, kMapSite, "STDX", __LINE__, "rc=KQT_SUCCESS, Line=%ld", static_cast<long>(__LINE__));
    // Clears any code left in the thread's error area, so that it agrees with the success
    // returned.
    if (ENV_ThrdDesc* td = fr.Td())
        td->Edata.RetCode = 0;
    return fr.Result(0);
}
