// View mapping: the view head, both select parsers and the compilation
// against the cache, as tables of texts per DBMS type with the records and
// flags they give or the message and 7010 they end with; limits, nesting,
// cycles, and the text given back.
#include "cssfix.h"
#include "cssview.h"

#include <deque>
#include <string>
#include <vector>

// Runs SQL view texts through the two select parsers and through CSSCacheMapView, and compares the
// results with short strings or lists that are easy to write in a table. The fixture copies the
// FAKE connection and gives the copy another DBMS type, so one catalog serves all dialects. Parse
// flattens the record lists of one select into a line, while Map compiles a text against a cached
// view and Bases reduces its columns to names. Failures are checked by return code and by the
// messages counted while trace capture is on. Both helpers unbind the cache chain before they
// return.
std::string Nested(int levels);

namespace {

// Parse is public because RunCases, a free function, calls it through a fixture pointer. The
// parsers allocate from the heap opened in SetUp, so their records are valid only within one test;
// Parse returns a std::string that holds no pointer into it.
class CssViewTest : public CssTblTest {
public:
    void SetUp() override
    {
        CssTblTest::SetUp();
        ASSERT_EQ(memgfloc()->MemHeapOpen(&heap, 16, CSS_HEAP_POOL), 0);
    }
    void TearDown() override
    {
        // The heap and the bindings are given up before the base class tears down, the reverse of
        // the order in SetUp.
        memgfloc()->MemHeapClose(heap);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        CssTblTest::TearDown();
    }
    // The catalog connection of FAKE as a connection of another DBMS type
    // would read it: that type's lexical definition, the same cache.
    s_RDBConnCB* TypedConn(char type, uint8_t ver = kFakeDrvVer)
    {
        // Type and version are both part of the alias, so a '2' connection of version 4 and one of
        // version 5 are looked up under different names and get their own lexical definitions.
        const std::string name = std::string("TY") + type + std::to_string(ver);
        AddAlias(AliasRec(name.c_str(), type, ver));
        s_RDBConnCB* typed = nullptr;
        EXPECT_EQ(rdb->RDBGethConn(name.c_str(), &typed), 0);
        // A deque keeps references to its elements valid when more are pushed at the end, so
        // connections handed out earlier in a test stay usable after later calls. A vector could
        // move them.
        conns.push_back(*Conn("FAKE"));
        s_RDBConnCB& c = conns.back();
        c.DBMSType = type;
        c.DBMSDLLVer = ver;
        // Only type, version, lexical definition and keyword table are replaced. The other fields
        // stay those of FAKE, which is what lets the copy resolve names in FAKE's cached catalog.
        c.pSQLLexDef = typed->pSQLLexDef;
        c.pSQLKeyWords = typed->pSQLKeyWords;
        return &c;
    }
    static const char* Sunk(const char* s)
    {
        const char* out = nullptr;
        memgfloc()->MemSinkString(s, &out);
        return out;
    }
    // One select parsed as the view KQTDEMO.V of FAKE: its records and flags
    // in one line, or "rc=N".
    std::string Parse(char type, const std::string& text, uint8_t ver = kFakeDrvVer)
    {
        s_RDBConnCB* c = TypedConn(type, ver);
        s_CSSTempView owner{};
        owner.pDBAliasName = Sunk("FAKE");
        owner.pCID = owner.pHomeCID = Sunk("KQTDEMO");
        owner.pViewName = Sunk("V");
        // The parser gets a writable buffer. The copy lets the check after the call compare it
        // with the untouched original, on failures as well as successes.
        std::string copy = text;
        CssvSelect s{};
        // The choice of parser follows the DBMS type alone: the two DB2 types go to the DB2
        // parser, any other to the generic one. The version still matters through the lexical
        // definition of the connection.
        const bool db2 = type == DBMS_DB2UDB || type == DBMS_DB2MVS;
        int16_t rc = db2 ? CSSCacheParseDB2Select(c, heap, &owner, copy.data(), nullptr, &s)
                         : CSSCacheParseGenSelect(c, heap, &owner, copy.data(), nullptr, &s);
        EXPECT_EQ(copy, text);   // the text is the same on return
        // Unbinding comes before the early return for an error, so a failed parse leaves no
        // bindings to the next case. The lists read below stay in the test heap.
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        if (rc != 0)
            return "rc=" + std::to_string(rc);
        // The line is the select items, a bar, the FROM entries, a bar and the flag letters. For
        // "SELECT A FROM T1 X, T2 Y WHERE X.K = Y.K GROUP BY A" the item gives "C:A ", the tables
        // give " T1/X T2/Y" and the flag gives G, so the result is "C:A | T1/X T2/Y |G".
        std::string out;
        // Joins the parts that are present with dots and skips null ones, so a column with only a
        // table name reads "T.C" without empty places. With no part at all it gives "-", as for
        // COUNT(*).
        auto name = [](std::initializer_list<const char*> parts) {
            std::string n;
            for (const char* p : parts)
                if (p)
                    n += (n.empty() ? "" : ".") + std::string(p);
            return n.empty() ? std::string("-") : n;
        };
        for (const s_CSSViewSelEntry* e = s.pSelList; e; e = e->pNext) {
            out += std::string(1, e->Type) + ":" + name({e->pQualifier, e->pCID, e->pTblName, e->pColName});
            if (e->pCorrName)
                out += "/" + std::string(e->pCorrName);
            out += " ";
        }
        out += "|";
        for (const s_CSSViewFromEntry* f = s.pFromList; f; f = f->pNext) {
            // The table name is tested for being empty, not for being null: an entry for a nested
            // select has an empty name here, which prints as "-" before its correlation name.
            out += " " + name({f->pQualifier, f->pCID, *f->pTblName ? f->pTblName : nullptr});
            if (f->pCorrName)
                out += "/" + std::string(f->pCorrName);
            // X marks a FROM entry that is itself a select, followed by the number of columns of
            // its temporary view. An entry without such a view would print X-1 and so fail the
            // comparison.
            if (f->Type == 'X')
                out += "(X" + std::to_string(f->pTempView ? f->pTempView->NumCols : -1) + ")";
        }
        out += " |";
        const std::pair<uint8_t, char> flags[] = {{s.SelAllCols, '*'}, {s.ColFuncs, 'F'}, {s.Distinct, 'D'},
                                                  {s.GroupBy, 'G'},    {s.Having, 'H'},   {s.Union, 'U'}};
        for (auto [on, letter] : flags)
            if (on)
                out += letter;
        // The stored count is checked against a walk of the list. A difference adds " count!" to
        // the result, which no expected text contains, so the case fails without a separate check
        // in each table row.
        if (s.NumSelCols != [&] { int n = 0; for (auto* e = s.pSelList; e; e = e->pNext) ++n; return n; }())
            out += " count!";
        return out;
    }

    // Maps view creator.name of FAKE with `text` on a connection of `type`.
    struct Mapped {
        int16_t Rc;
        std::string Text;            // as given back
        std::vector<s_CSS_IntViewMapCol> Cols;
        bool Upd, Ins, Del;
    };
    Mapped Map(const char* creator, const char* name, char type, const std::string& text)
    {
        s_CSS_IntTbl* v = Table(creator, name);
        // The columns have to be loaded first, because the column count read next decides the size
        // of the map.
        EXPECT_EQ(CSSGetTblCols(v), 0);
        const int n = CssTblCols(v)->NumCols;
        // The map ends in an array with one entry per catalog column, so its size depends on n.
        // The vector starts zeroed, so a field that the mapping does not set reads as null or
        // false rather than as leftover memory.
        std::vector<char> mem(CssViewMapBytes(n));
        auto* map = reinterpret_cast<s_CSS_IntViewMap*>(mem.data());
        // The mapping works in place on this buffer. It is copied into the result afterwards so
        // that tests can see the text as it was left.
        std::string buf = text;
        map->pViewTbl = v;
        map->pViewText = buf.data();
        map->ViewTextLen = static_cast<int32_t>(buf.size());
        map->hCtlgConn = TypedConn(type);
        map->NumCols = static_cast<int16_t>(n);
        Mapped m{};
        m.Rc = CSSCacheMapView(map);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        m.Text = buf;
        // The entries are copied because the map's memory ends with this function. The table and
        // column pointers in them refer to cached records outside that memory, and Bases follows
        // them later.
        m.Cols.assign(map->Col, map->Col + n);
        m.Upd = map->Updatable;
        m.Ins = map->Insertable;
        m.Del = map->Deletable;
        return m;
    }
    // "CREATOR.TABLE.COLUMN" of each view column, "expr" for an expression.
    static std::vector<std::string> Bases(const Mapped& m)
    {
        // A column without a base table stands for an expression. The order is that of the view's
        // columns, so a wrong assignment shows up as well as a wrong table.
        std::vector<std::string> out;
        for (const s_CSS_IntViewMapCol& c : m.Cols)
            out.push_back(c.pColTbl ? std::string(c.pColTbl->pCID->pCIDName) + "." + c.pColTbl->pTblName + "." +
                                          c.pCol->pColName
                                    : "expr");
        return out;
    }

    KQT_HHEAP heap = 0;
    std::deque<s_RDBConnCB> conns;
};

// One row of a parser table. A row whose Message is null has its result compared but its trace
// ignored, so successes need only three values.
struct ParseCase {
    char Type;
    const char* Text;
    const char* Expect;          // records and flags, or "rc=7010"
    const char* Message = nullptr;   // part of the EXCP message of a failure
};

// The generic parser.
const ParseCase kGeneric[] = {
    {'S', "SELECT * FROM A, B", "| A B |*"},
    {'S', "SELECT *, C FROM A", "rc=7010", "expected FROM, found ,"},
    {'S', "SELECT T.* FROM T", "*:T.* | T |"},
    {'S', "SELECT Q.O.T.C FROM T", "C:Q.O.T.C | T |"},
    {'S', "SELECT Q.O.T.C.D FROM T", "X:- | T |"},
    {'S', "SELECT A B, C AS D, E + 1 F, G(H) FROM T", "C:A/B C:C/D X:E/F X:G | T |"},
    {'G', "SELECT X = A + 1 FROM T", "X:A/X | T |"},
    {'G', "SELECT X = A FROM T", "C:A/X | T |"},
    {'O', "SELECT ROWNUM, LEVEL, A FROM T", "X:ROWNUM X:LEVEL C:A | T |"},
    {'S', "SELECT A FROM T1 X, T2 Y WHERE X.K = Y.K GROUP BY A", "C:A | T1/X T2/Y |G"},
    {'S', "SELECT A FROM T1 X T2 Y WHERE X.K = Y.K GROUP BY A", "C:A | T1/X T2/Y |G"},
    {'I', "SELECT A FROM T WHERE A IN (SELECT B FROM U GROUP BY B)", "C:a | t |"},
    {'O', "SELECT A FROM (SELECT NAME A FROM KQTDEMO.CUSTOMER), (SELECT CITY A FROM KQTDEMO.CUSTOMER)",
     "C:A | -/CORR-1(X1) -/CORR-2(X1) |"},
    {'O', "SELECT A FROM (T)", "rc=7010", "expected SELECT, found T"},
    {'S', "SELECT A FROM T UNION SELECT B FROM U", "C:A | T/UNION SELECT/B FROM/U |"},
    {'O', "SELECT A FROM T UNION SELECT B FROM U", "C:A | T |U"},
    {'S', "SELECT A FROM", "rc=7010", "unexpected end of stmt"},
    {'S', "SELECT A FROM O.", "rc=7010", "unexpected end of stmt"},
    {'S', "SELECT A FROM T,", "rc=7010", "unexpected end of stmt"},
    {'S', "VALUES (1)", "rc=7010", "Unsupported VALUES clause found in view KQTDEMO.V"},
    {'S', "SELECT A FROM T VALUES", "C:A | T/VALUES |"},
    {'S', "(( SELECT DISTINCT A FROM T))", "C:A | T/) ) |D"},
    {'S', "SELECT COUNT(*) N FROM T", "X:-/N | T |F"},
    {'O', "SELECT A FROM T@far X", "C:A | far.T/X |"},
    {'O', "SELECT A@far FROM T", "C:far.A | T |"},
    {'S', "SELECT A FROM T (INDEX I) HOLDLOCK, U", "C:A | T U |"},
    {'O', "SELECT A FROM T PARTITION (P1) X", "C:A | T/X |"},
    {'S', "SELECT \"a\"\"b\" FROM [T]]x]", "C:a\"b | T]x |"},
    {'S', "SELECT A FROM T; garbage", "C:A | T |"},
    {'S', "SELECT A FROM T ORDER BY A", "C:A | T |"},
    {'X', "SELECT A FROM T ORDER BY A", "C:A | T/ORDER BY/A |"},
    {'O', "SELECT A FROM T ORDER BY A", "C:A | T |"},
    {'O', "select a from t", "C:A | T |"},
    {'I', "SELECT A FROM T", "C:a | t |"},
};

// The DB2 parser.
const ParseCase kDb2[] = {
    {'C', "SELECT A FROM T1 INNER JOIN T2 ON T1.K = T2.K WHERE A = 1", "C:A | T1 T2 |"},
    {'C', "SELECT A FROM T1 LEFT OUTER JOIN T2 ON (T1.K = T2.K) JOIN T3 ON T3.K = T1.K, T4", "C:A | T1 T2 T3 T4 |"},
    {'C', "SELECT A FROM T AS X", "C:A | T/X |"},
    {'C', "SELECT A FROM T X", "C:A | T/X |"},
    {'C', "SELECT A FROM (SELECT NAME FROM KQTDEMO.CUSTOMER), T", "rc=7010", "expected SubSelect corr. name, found ,"},
    {'C', "SELECT A FROM (SELECT NAME FROM KQTDEMO.CUSTOMER)", "rc=7010", "unexpected end of stmt"},
    {'C', "SELECT A FROM (SELECT NAME A FROM KQTDEMO.CUSTOMER) AS S", "C:A | -/S(X1) |"},
    {'C', "SELECT A + B END FROM T", "X:A | T |"},
    {'C', "SELECT A + CURRENT TIMEZONE FROM T", "X:A | T |"},
    {'C', "SELECT A CURRENT TIMEZONE FROM T", "X:A | T |"},
    {'C', "SELECT A + 3 DAYS FROM T", "X:A | T |"},
    {'C', "SELECT A GENERATED ALWAYS FROM T", "X:A | T |"},
    {'C', "SELECT A + 1 B FROM T", "X:A/B | T |"},
    {'C', "SELECT A, B", "rc=7010", "unexpected end of stmt"},
    {'C', "SELECT A FROM (VALUES 1) AS X", "rc=7010", "Unsupported VALUES clause"},
    {'C', "SELECT \"a\"\"b\" FROM T", "C:a\"b | T |"},
    {'C', "SELECT A FROM T UNION SELECT B FROM U", "C:A | T |U"},
    {'C', "SELECT A FROM T GROUP BY A", "C:A | T |G"},
    {'C', "SELECT A FROM T WHERE A IN (SELECT A FROM U GROUP BY A) HAVING 1=1", "C:A | T |H"},
    {'C', "SELECT COUNT(*) FROM T", "X:- | T |F"},
    {'C', "SELECT a.b c FROM t", "C:A.B/C | T |"},
    {'C', "SELECT A FROM Q.O.T.X", "rc=7010", "invalid token found, ."},
    {'C', "SELECT A FROM T FETCH FIRST 1 ROWS ONLY", "C:A | T |"},
};

void RunCases(CssViewTest* t, const ParseCase* cases, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const ParseCase& c = cases[i];
        // The type and text go into any failure report, since all rows share the same check and
        // could not be told apart otherwise.
        SCOPED_TRACE(std::string(1, c.Type) + ": " + c.Text);
        VymTrcCapture(1);
        EXPECT_EQ(t->Parse(c.Type, c.Text), c.Expect);
        if (c.Message) {
            // At least one match is asked for, not exactly one, so a message that is traced more
            // than once for a row still passes.
            EXPECT_GE(CountTrace("EXCP", c.Message), 1) << c.Message;
        }
        VymTrcCapture(0);
    }
}

}  // namespace

TEST_F(CssViewTest, GenericParserCases)
{
    RunCases(this, kGeneric, std::size(kGeneric));
}

// Joined tables come out as a flat list in text order, with the ON conditions skipped: T1, T2 and
// T3 from two joins and T4 after the comma. Unlike type O in the generic table, a nested select
// must have a correlation name here; the generic parser makes up CORR-1 and CORR-2.
TEST_F(CssViewTest, Db2ParserCases)
{
    RunCases(this, kDb2, std::size(kDb2));
}

// The same text gives two results. Where END belongs to the expression, the item turns from a
// plain column into type X; under type 2 at version 4 it is an ordinary word and becomes the
// correlation name of column A.
TEST_F(CssViewTest, Db2CodeFourteenEndsAnExpressionOnUdbAndMvs5ButNamesOnMvs4)
{
    EXPECT_EQ(Parse('C', "SELECT A END FROM T"), "X:A | T |");
    EXPECT_EQ(Parse('2', "SELECT A END FROM T", 5), "X:A | T |");
    EXPECT_EQ(Parse('2', "SELECT A END FROM T", 4), "C:A/END | T |");
}

TEST_F(CssViewTest, NamesAndDelimitedIdentifiersAtTheirLimits)
{
    // The two lengths lie on either side of the limit of 256. Too long a table name or FROM
    // correlation name ends the parse, whereas in the select list the long word is passed over and
    // the item stays plain column A.
    const std::string n256(256, 'N'), n257(257, 'N');
    EXPECT_EQ(Parse('S', "SELECT A FROM " + n256), "C:A | " + n256 + " |");
    EXPECT_EQ(Parse('S', "SELECT A FROM " + n257), "rc=7010");
    EXPECT_EQ(Parse('S', "SELECT A FROM T " + n257), "rc=7010");
    // A 257-character last word is no correlation name.
    EXPECT_EQ(Parse('S', "SELECT A " + n257 + " FROM T"), "C:A | T |");
    // The limit for delimited names is 98 characters between the delimiters. One more fails under
    // the DB2 parser, and 98 is also accepted in brackets by the generic one.
    const std::string d98(98, 'd');
    EXPECT_EQ(Parse('C', "SELECT \"" + d98 + "\" FROM T"), "C:" + d98 + " | T |");
    EXPECT_EQ(Parse('C', "SELECT \"" + d98 + "x\" FROM T"), "rc=7010");
    EXPECT_EQ(Parse('S', "SELECT A FROM [" + d98 + "]"), "C:A | " + d98 + " |");
    // The length is measured before doubled delimiters are reduced. With 96 letters and "]]" there
    // are 98 characters inside, which pass and become a name of 97. With 97 letters and "]]" there
    // are 99, which fail although the name itself would have only 98.
    const std::string d96(96, 'd');
    EXPECT_EQ(Parse('S', "SELECT A FROM [" + d96 + "]]]"), "C:A | " + d96 + "] |");
    EXPECT_EQ(Parse('S', "SELECT A FROM [" + d96 + "x]]]"), "rc=7010");
    EXPECT_EQ(Parse('C', "SELECT \"open FROM T"), "rc=7010");
}

// The outer delimiters go and each doubled closing delimiter becomes one, so four quotes in a row
// leave a single quote of length 1. The token is changed in place: its text, length and type all
// have to agree afterwards, since type W makes it an ordinary word to later code.
TEST_F(CssViewTest, ADelimitedIdentifierIsUnquotedWithOneDelimiterPerPair)
{
    struct {
        const char* Tok;
        const char* Id;
        int16_t Len;
    } cases[] = {{"\"a\"\"b\"", "a\"b", 3}, {"[a]]b]", "a]b", 3}, {"\"\"\"\"", "\"", 1}, {"\"x\"", "x", 1}};
    for (const auto& c : cases) {
        s_RDBToken t{};
        t.Type = 'D';
        t.ValidFlag = 1;
        t.pTok = c.Tok;
        t.TokLen = static_cast<int16_t>(std::strlen(c.Tok));
        // The extra byte is for the terminator, which the string comparison below relies on.
        char id[CSSV_MAX_DELIMID + 1];
        ViewExtractDelimID(td, &t, id);
        EXPECT_EQ(t.ValidFlag, 1);
        EXPECT_EQ(t.Type, 'W');
        EXPECT_STREQ(t.pTok, c.Id);
        EXPECT_EQ(t.TokLen, c.Len);
    }
}

// ---- the view head and the compilation, through CSSCacheMapView ----------------
TEST_F(CssViewTest, HeadCases)
{
    struct Case {
        const char* Text;
        int16_t Rc;
        const char* Message;
    } cases[] = {
        {"SELECT NAME, CITY FROM KQTDEMO.CUSTOMER", 0, nullptr},
        {"CREATE OR REPLACE FORCE VIEW KQTDEMO.\"CUST_CITY\" AS SELECT NAME, CITY FROM KQTDEMO.CUSTOMER", 0, nullptr},
        {"CREATE VIEW CUST_CITY (NAME CITY) AS SELECT NAME, CITY FROM KQTDEMO.CUSTOMER", 0, nullptr},
        {"CREATE VIEW CUST_CITY (NAME) AS SELECT NAME, CITY FROM KQTDEMO.CUSTOMER", 0, nullptr},
        {"CREATE VIEW CUST_CITY (NAME, CITY, X) AS SELECT NAME, CITY FROM KQTDEMO.CUSTOMER", CSSERR_VIEWSYNC,
         "View Result Col List is longer than the View's Catalog Col List for view KQTDEMO.CUST_CITY"},
        {"CREATE VIEW CUST_CITY (CITY, NAME) AS SELECT NAME, CITY FROM KQTDEMO.CUSTOMER", CSSERR_VIEWSYNC,
         "out of sync with View's catalog Col List for view KQTDEMO.CUST_CITY, CatCol=NAME, Result List Col = CITY"},
        {"CREATE VIEW V AS ((SELECT NAME, CITY FROM KQTDEMO.CUSTOMER))", 0, nullptr},
        {"CREATE VIEW V AS VALUES (1, 2)", CSSERR_VIEWSYNC, "Views with a VALUES clause not supported"},
        {"CREATE VIEW V AS WITH A AS (SELECT NAME, CITY FROM KQTDEMO.CUSTOMER), B (NAME, CITY) AS (SELECT NAME, "
         "CITY FROM A) SELECT NAME, CITY FROM B",
         0, nullptr},
        {"CREATE VIEW V AS WITH A (NAME CITY) AS (SELECT NAME, CITY FROM KQTDEMO.CUSTOMER) SELECT NAME, CITY FROM A",
         CSSERR_VIEWSYNC, "expected comma"},
        {"DROP VIEW V", CSSERR_VIEWSYNC, "expected CREATE or SELECT, found DROP"},
        {"CREATE TABLE V", CSSERR_VIEWSYNC, "expected VIEW"},
        {"CREATE VIEW V", CSSERR_VIEWSYNC, "unexpected end of stmt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        VymTrcCapture(1);
        Mapped m = Map("KQTDEMO", "CUST_CITY", 'C', c.Text);
        EXPECT_EQ(m.Rc, c.Rc);
        if (c.Message) {
            // Exactly one match shows that a failure is reported once and not again by each caller
            // on the way out.
            EXPECT_EQ(CountTrace("EXCP", c.Message), 1);
        }
        // The successful texts differ in form only, so they share one expected result: both
        // columns lead to CUSTOMER, even through two WITH entries.
        if (c.Rc == 0)
            EXPECT_EQ(Bases(m), (std::vector<std::string>{"KQTDEMO.CUSTOMER.NAME", "KQTDEMO.CUSTOMER.CITY"}));
        else {
            EXPECT_EQ(Edata().ExtCode, CSSERR_VIEWSYNC);
            // The error data names the view without its creator, while the traced messages use the
            // full KQTDEMO.CUST_CITY.
            EXPECT_STREQ(Edata().Token1, "ViewName=CUST_CITY");
        }
        VymTrcCapture(0);
    }
}

TEST_F(CssViewTest, ACteWith751NamesIsAParseErrorExpectingAParenthesis)
{
    // The list runs from A1 to A751, one past what is accepted. Reading stops after 750 names, so
    // the message names A751 as the unexpected token and says nothing of a limit.
    std::string names = "A1";
    for (int i = 2; i <= 751; ++i)
        names += ", A" + std::to_string(i);
    VymTrcCapture(1);
    Mapped m = Map("KQTDEMO", "CUST_CITY", 'C',
                   "CREATE VIEW V AS WITH C (" + names + ") AS (SELECT 1 FROM KQTDEMO.CUSTOMER) SELECT NAME, CITY FROM "
                   "KQTDEMO.CUSTOMER");
    EXPECT_EQ(m.Rc, CSSERR_VIEWSYNC);
    EXPECT_EQ(CountTrace("EXCP", "expected (, found A751"), 1);
}

TEST_F(CssViewTest, SelectListsOfCtesAndTableExpressionsStopAt750Items)
{
    // The outer select needs only X1 and X2, renamed to the view's NAME and CITY. The length of
    // the inner list is therefore the only thing that decides between success at 750 and failure
    // at 751.
    for (int n : {750, 751}) {
        std::string items = "NAME X1";
        for (int i = 2; i <= n; ++i)
            items += ", NAME X" + std::to_string(i);
        for (const std::string& text :
             {"CREATE VIEW V AS WITH C AS (SELECT " + items + " FROM KQTDEMO.CUSTOMER) SELECT X1 NAME, X2 CITY FROM C",
              "SELECT X1 NAME, X2 CITY FROM (SELECT " + items + " FROM KQTDEMO.CUSTOMER) AS C"}) {
            SCOPED_TRACE(std::to_string(n) + text.substr(0, 12));
            VymTrcCapture(1);
            Mapped m = Map("KQTDEMO", "CUST_CITY", 'C', text);
            EXPECT_EQ(m.Rc, n <= 750 ? 0 : CSSERR_VIEWSYNC);
            // Both sides are booleans, so this also checks that 750 items do not trace the
            // message.
            EXPECT_EQ(CountTrace("EXCP", "Select list of 751 items is longer than 750") > 0, n > 750);
            VymTrcCapture(0);
        }
    }
}

TEST_F(CssViewTest, ResolutionCases)
{
    // An Oracle view over DUAL without a creator finds SYS.DUAL, which is
    // not in this catalog: the message names it.
    VymTrcCapture(1);
    EXPECT_EQ(Map("KQTDEMO", "CUST_CITY", 'O', "SELECT NAME, CITY FROM DUAL").Rc, CSSERR_VIEWSYNC);
    EXPECT_EQ(CountTrace("EXCP", "Base Table SYS.DUAL not found for view KQTDEMO.CUST_CITY"), 1);
    // With a creator given, DUAL is an ordinary name and is searched for under LAB, not SYS.
    EXPECT_EQ(Map("KQTDEMO", "CUST_CITY", 'O', "SELECT NAME, CITY FROM LAB.DUAL").Rc, CSSERR_VIEWSYNC);
    EXPECT_EQ(CountTrace("EXCP", "Base Table LAB.DUAL not found"), 1);
    // An unqualified column is taken from the first FROM table that has it.
    Mapped m = Map("KQTDEMO", "ORDER_CUST", 'C',
                   "SELECT ORDER_ID, NAME, AMOUNT FROM KQTDEMO.ORDERS O, KQTDEMO.CUSTOMER C");
    ASSERT_EQ(m.Rc, 0);
    EXPECT_EQ(Bases(m), (std::vector<std::string>{"KQTDEMO.ORDERS.ORDER_ID", "KQTDEMO.CUSTOMER.NAME",
                                                  "KQTDEMO.ORDERS.AMOUNT"}));
    EXPECT_FALSE(m.Upd || m.Ins || m.Del);   // two tables
    // CUST_ID is in both tables, so the order of the FROM list decides and ORDERS wins. CITY is
    // not in ORDERS and comes from the second table.
    m = Map("KQTDEMO", "CUST_CITY", 'C', "SELECT CUST_ID NAME, CITY FROM KQTDEMO.ORDERS, KQTDEMO.CUSTOMER");
    EXPECT_EQ(Bases(m), (std::vector<std::string>{"KQTDEMO.ORDERS.CUST_ID", "KQTDEMO.CUSTOMER.CITY"}));
    // A table named twice without correlation names.
    EXPECT_EQ(Map("KQTDEMO", "CUST_CITY", 'S',
                  "SELECT CUSTOMER.NAME, CITY FROM KQTDEMO.CUSTOMER, KQTDEMO.CUSTOMER").Rc,
              CSSERR_VIEWSYNC);
    EXPECT_EQ(CountTrace("EXCP", "Can't find FROM entry for CUSTOMER.NAME in view KQTDEMO.CUST_CITY"), 1);
    // Columns that are all expressions: nothing updatable or insertable, deletable as the table.
    m = Map("KQTDEMO", "CUST_CITY", 'C', "SELECT 1 NAME, 2 CITY FROM KQTDEMO.CUSTOMER");
    ASSERT_EQ(m.Rc, 0);
    EXPECT_EQ(Bases(m), (std::vector<std::string>{"expr", "expr"}));
    EXPECT_FALSE(m.Upd || m.Ins);
    EXPECT_TRUE(m.Del);
    VymTrcCapture(0);
}

// A join, a set operation or a derived table that the generic parser does
// not read is said to be such a form, not a base table that is missing.
TEST_F(CssViewTest, FormsTheGenericParserDoesNotReadAreNamed)
{
    VymTrcCapture(1);
    for (const char* text :
         {"SELECT C.NAME, C.CITY FROM KQTDEMO.CUSTOMER C JOIN KQTDEMO.ORDERS O ON O.CUST_ID = C.CUST_ID",
          "SELECT NAME, CITY FROM KQTDEMO.CUSTOMER UNION SELECT NAME, CITY FROM KQTDEMO.CUSTOMER",
          "SELECT NAME, CITY FROM (SELECT NAME, CITY FROM KQTDEMO.CUSTOMER) X"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Map("KQTDEMO", "CUST_CITY", 'S', text).Rc, CSSERR_VIEWSYNC);
    }
    EXPECT_EQ(CountTrace("EXCP", "a form the view parser does not read"), 3);
    EXPECT_EQ(CountTrace("EXCP", "Base Table"), 0);
    VymTrcCapture(0);
}

TEST_F(CssViewTest, AMustInsertColumnLeftOutMakesTheViewNotInsertable)
{
    // CUSTOMER: CUST_ID and NAME must be inserted, CITY need not be.
    for (char type : {'C', 'S', 'O', 'G'}) {
        SCOPED_TRACE(type);
        // CUST_ID is missing from this select, so a row inserted through the view could not supply
        // it. Updating the columns that are present is not affected.
        Mapped some = Map("KQTDEMO", "CUST_CITY", type, "SELECT NAME, CITY FROM KQTDEMO.CUSTOMER");
        ASSERT_EQ(some.Rc, 0);
        EXPECT_TRUE(some.Upd);
        EXPECT_FALSE(some.Ins);
        // The view's catalog order is ORDER_ID, CUST_ID, CITY, and this list has it reversed.
        // Types that compare names fail at the first column.
        Mapped all = Map("LAB", "ORD_KEYS", type,
                         "SELECT CITY CITY, NAME CUST_ID, CUST_ID ORDER_ID FROM KQTDEMO.CUSTOMER");
        // Oracle matches no names: the catalog's own order is the result list.
        ASSERT_EQ(all.Rc, type == 'O' ? 0 : CSSERR_VIEWSYNC);
        // The correlation names follow the catalog while the columns below are CUSTOMER's:
        // ORDER_ID stands for CUST_ID and CUST_ID for NAME. Both required columns are thus covered
        // and the view is insertable.
        Mapped ordered = Map("LAB", "ORD_KEYS", type,
                             "SELECT CUST_ID ORDER_ID, NAME CUST_ID, CITY CITY FROM KQTDEMO.CUSTOMER");
        ASSERT_EQ(ordered.Rc, 0);
        EXPECT_TRUE(ordered.Ins);
        EXPECT_TRUE(ordered.Upd && ordered.Del);
    }
}

TEST_F(CssViewTest, AlteredTableStarStopsAtTheCatalogsColumns)
{
    // LAB.NOKEY_V has CODE and DESCR; a table of three columns behind a bare *.
    Mapped m = Map("KQTDEMO", "CUST_CITY", 'C', "SELECT * FROM KQTDEMO.CUSTOMER");
    EXPECT_EQ(m.Rc, CSSERR_VIEWSYNC);   // NAME is not CUST_ID: expansion stops, count differs
    // The first two names agree with ORD_KEYS, but its third column is CITY, so AMOUNT does not
    // match and one column is left unfilled.
    m = Map("LAB", "ORD_KEYS", 'C', "SELECT * FROM KQTDEMO.ORDERS");   // ORDER_ID, CUST_ID, then AMOUNT
    EXPECT_EQ(m.Rc, CSSERR_VIEWSYNC);
    m = Map("LAB", "NOKEY_V", 'C', "SELECT * FROM LAB.NOKEY");
    ASSERT_EQ(m.Rc, 0);
    EXPECT_EQ(Bases(m), (std::vector<std::string>{"LAB.NOKEY.CODE", "LAB.NOKEY.DESCR"}));
    // With a result list every column is taken: three for two.
    EXPECT_EQ(Map("LAB", "NOKEY_V", 'C', "CREATE VIEW NOKEY_V (CODE, DESCR) AS SELECT * FROM KQTDEMO.CUSTOMER").Rc,
              CSSERR_VIEWSYNC);
}

// The base of a column is the table at the bottom, not the view named in the text. Mapping
// CUST_NAMES therefore depends on the mapping of CUST_CITY, and when an inner view such as
// BAD_VIEW has status S, the outer one fails too.
TEST_F(CssViewTest, AViewOverAViewLeadsToTheTableBelow)
{
    Mapped m = Map("LAB", "CUST_NAMES", 'C', "SELECT NAME FROM KQTDEMO.CUST_CITY");
    ASSERT_EQ(m.Rc, 0);
    EXPECT_EQ(Bases(m), std::vector<std::string>{"KQTDEMO.CUSTOMER.NAME"});
    EXPECT_TRUE(m.Cols[0].Updatable);
    // An inner view whose own mapping fails.
    VymTrcCapture(1);
    m = Map("LAB", "CUST_NAMES", 'C', "SELECT NAME FROM KQTDEMO.BAD_VIEW");
    EXPECT_EQ(m.Rc, CSSERR_VIEWSYNC);
    EXPECT_EQ(CountTrace("EXCP", "Base Table KQTDEMO.BAD_VIEW for view LAB.CUST_NAMES is inoperable or has a view "
                                 "sync error, Status=S"),
              1);
}

TEST_F(CssViewTest, SybaseIdentityTakesTheFirstAutoUpdateColumn)
{
    // No fixture column is auto-update: the name stays and is not found.
    VymTrcCapture(1);
    Mapped m = Map("LAB", "CUST_NAMES", 'S', "SELECT syb_identity FROM KQTDEMO.CUSTOMER");
    EXPECT_EQ(m.Rc, CSSERR_VIEWSYNC);
    EXPECT_EQ(CountTrace("EXCP", "Can't find Column syb_identity in any Base Table"), 1);
    s_CSS_IntTbl* customer = Table("KQTDEMO", "CUSTOMER");
    ASSERT_EQ(CSSGetTblCols(customer), 0);
    // Col counts from 0 and CUST_ID comes first, so index 1 is NAME.
    CssTblCols(customer)->Col[1].AutoUpdate = 1;   // NAME
    s_CSSColAttrReq q{};
    q.GetAutoUpdate = 1;
    ASSERT_EQ(CSSGetColAttr(customer, &q), 0);
    // The flag is set again after the attribute request so that it holds when the mapping runs,
    // whatever the request stored for the column.
    CssTblCols(customer)->Col[1].AutoUpdate = 1;
    m = Map("LAB", "CUST_NAMES", 'S', "SELECT syb_identity FROM KQTDEMO.CUSTOMER");
    ASSERT_EQ(m.Rc, 0);
    EXPECT_EQ(Bases(m), std::vector<std::string>{"KQTDEMO.CUSTOMER.NAME"});
}

// ---- the mended faults ------------------------------------------------------------
TEST_F(CssViewTest, UnqualifiedNamesInCtesAndTableExpressionsTakeTheViewsCreator)
{
    // CUSTOMER has no creator and is taken as KQTDEMO.CUSTOMER, from the view being mapped. C in
    // the outer select has none either, but it is the WITH entry and must not be looked up as a
    // table of KQTDEMO.
    Mapped m = Map("KQTDEMO", "CUST_CITY", 'C', "CREATE VIEW V AS WITH C AS (SELECT NAME, CITY FROM CUSTOMER) SELECT NAME, CITY FROM C");
    ASSERT_EQ(m.Rc, 0);
    EXPECT_EQ(Bases(m), (std::vector<std::string>{"KQTDEMO.CUSTOMER.NAME", "KQTDEMO.CUSTOMER.CITY"}));
    m = Map("KQTDEMO", "CUST_CITY", 'C', "SELECT NAME, CITY FROM (SELECT NAME, CITY FROM CUSTOMER) AS T");
    ASSERT_EQ(m.Rc, 0);
    EXPECT_EQ(Bases(m), (std::vector<std::string>{"KQTDEMO.CUSTOMER.NAME", "KQTDEMO.CUSTOMER.CITY"}));
    // A select over a single table expression on one table stays updatable, unlike one over two
    // tables.
    EXPECT_TRUE(m.Upd);
}

// Builds one outer select and the given number of selects nested inside it. The closing loop
// counts down, so the innermost is named after the highest level and the outermost is T1.
// Nested(1) is "SELECT NAME, CITY FROM (SELECT NAME, CITY FROM KQTDEMO.CUSTOMER) AS T1".
std::string Nested(int levels)
{
    std::string text = "SELECT NAME, CITY FROM ";
    for (int i = 0; i < levels; ++i)
        text += "(SELECT NAME, CITY FROM ";
    text += "KQTDEMO.CUSTOMER";
    for (int i = levels; i > 0; --i)
        text += ") AS T" + std::to_string(i);
    return text;
}

TEST_F(CssViewTest, TableExpressionsNestAtMost32Deep)
{
    // The outer select counts as a level too, so 31 nested ones make 32 and pass, and 32 make 33
    // and fail. The case of 10000 shows that the descent ends at the limit and does not use stack
    // for each level in the text.
    EXPECT_EQ(Map("KQTDEMO", "CUST_CITY", 'C', Nested(31)).Rc, 0);
    for (int levels : {32, 10000}) {
        VymTrcCapture(1);
        Mapped m = Map("KQTDEMO", "CUST_CITY", 'C', Nested(levels));
        EXPECT_EQ(m.Rc, CSSERR_VIEWSYNC) << levels;
        EXPECT_GE(CountTrace("EXCP", "nest deeper than 32 levels"), 1) << levels;
        EXPECT_EQ(m.Text, Nested(levels));   // every ')' written back
        VymTrcCapture(0);
    }
    // Parentheses alone around the select are a loop, not a nesting.
    EXPECT_EQ(Map("KQTDEMO", "CUST_CITY", 'C',
                  "CREATE VIEW V AS " + std::string(10000, '(') + "SELECT NAME, CITY FROM KQTDEMO.CUSTOMER")
                  .Rc,
              0);
}

// A driver member that serves the view texts of `g_texts` and otherwise the
// attributes the fixture gives.
std::vector<std::pair<std::string, std::string>> g_texts;
// Handles two kinds of request in one call, each only when its flag is set. The text is copied
// with its length and no terminator, so the reader must go by LenViewText. A view that is not in
// the list still gets status V but no text.
int16_t ServeTexts(int, void*, void* req, void*, int16_t)
{
    auto* r = static_cast<CSS_TblRec*>(req);
    const s_CSS_IntObj* obj = r->pObj;
    const std::string name = std::string(obj->pCID->pCIDName) + "." + obj->pObjName;
    if (r->UpdRqBlk.GetUpdatable || r->UpdRqBlk.GetInsertable || r->UpdRqBlk.GetDeletable) {
        r->Updatable = r->Insertable = r->Deletable = 1;
        r->UpdatableAvail = r->InsertableAvail = r->DeletableAvail = CSS_AVAIL_YES;
    }
    if (r->UpdRqBlk.GetViewStatus) {
        r->Status = 'V';
        for (const auto& [view, text] : g_texts)
            if (view == name && r->pViewText) {
                r->pViewText->LenViewText = static_cast<int32_t>(text.size());
                std::memcpy(r->pViewText->ViewText, text.data(), text.size());
            }
    }
    return 0;
}

// CV1 is mapped from the text passed in. That names CV2, whose text the driver member supplies and
// which names CV1 again while CV1 is still in work. The inner mapping fails there, which leaves
// CV2 with status S, and the outer one fails in turn.
TEST_F(CssViewTest, AViewMetAgainWhileBeingMappedIsACycle)
{
    g_texts = {{"KQTDEMO.CV1", "SELECT NAME, CITY FROM KQTDEMO.CV2"},
               {"KQTDEMO.CV2", "SELECT NAME, CITY FROM KQTDEMO.CV1"}};
    ctl->Serve(static_cast<int>(CssDrvSlot(40)), ServeTexts);
    VymTrcCapture(1);
    Mapped m = Map("KQTDEMO", "CV1", 'C', "SELECT NAME, CITY FROM KQTDEMO.CV2");
    EXPECT_EQ(m.Rc, CSSERR_VIEWSYNC);
    EXPECT_EQ(CountTrace("EXCP", "View KQTDEMO.CV1 selects from itself"), 1);
    EXPECT_EQ(Table("KQTDEMO", "CV2")->Status, 'S');
}

TEST_F(CssViewTest, TheTextGivenBackHasBlanksForTabsAndCarriageReturnsAfterFailuresToo)
{
    Mapped ok = Map("KQTDEMO", "CUST_CITY", 'C', "SELECT\tNAME,\r\nCITY FROM (SELECT NAME, CITY FROM CUSTOMER) AS T");
    EXPECT_EQ(ok.Rc, 0);
    // The tab and the carriage return each become one blank and the line feed stays. The text
    // keeps its length, so "NAME,\r\nCITY" comes back with a blank before the line break.
    EXPECT_EQ(ok.Text, "SELECT NAME, \nCITY FROM (SELECT NAME, CITY FROM CUSTOMER) AS T");
    // GONE is not in the catalog, so the failure happens inside the table expression. The text
    // must come back whole from there as well, with its closing parenthesis in place.
    Mapped bad = Map("KQTDEMO", "CUST_CITY", 'C', "SELECT\tNAME, CITY FROM (SELECT NAME, CITY FROM GONE) AS T");
    EXPECT_EQ(bad.Rc, CSSERR_VIEWSYNC);
    EXPECT_EQ(bad.Text, "SELECT NAME, CITY FROM (SELECT NAME, CITY FROM GONE) AS T");
    // A text of the longest length, without a terminator inside its length.
    std::string longest = "SELECT NAME, CITY FROM KQTDEMO.CUSTOMER ";
    // One character is held back for the semicolon, so blanking runs to the end of the allowed
    // length: the select, the filling tabs and the final ";" add up to exactly CSS_VIEWTEXT_MAX.
    longest += std::string(CSS_VIEWTEXT_MAX - longest.size() - 1, '\t') + ";";
    Mapped big = Map("KQTDEMO", "CUST_CITY", 'C', longest);
    EXPECT_EQ(big.Rc, 0);
    EXPECT_EQ(big.Text.size(), static_cast<size_t>(CSS_VIEWTEXT_MAX));
    EXPECT_EQ(big.Text.find('\t'), std::string::npos);
}
