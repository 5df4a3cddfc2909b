// LIKE matching, the header of rule and default texts, the refresh's limit
// and the DBMS data type tables.
#include "cssfix.h"

#include <string>

namespace {

// Match is the exact int CSSLikeString has to return, 1 or 0, as the test compares with equality
// and not for truth.
struct LikeCase {
    const char* Text;
    const char* Pattern;
    int Match;
};

// Two rows show the backtracking: in "xaYb" LIKE "%a_b" the '%' takes x, 'a' matches, '_' takes Y
// and 'b' ends both strings. In "ab" the '_' would have to take the b, which leaves nothing for
// the last 'b', so the answer is 0.
const LikeCase kLike[] = {
    {"", "", 1},
    {"abc", "", 1},              // an empty pattern matches every text
    {"", "%", 1},
    {"abc", "%", 1},
    {"a", "a_", 0},              // '_' needs a character
    {"ab", "a_", 1},
    {"aZ", "a_", 1},
    {"A", "a", 0},               // case matters
    {"xaYb", "%a_b", 1},
    {"ab", "%a_b", 0},
    {"aab", "%a_b", 1},
    {"abcd", "abc", 0},
    {"abc", "abc%", 1},
    {"ac", "a%%c", 1},
    {"", "_", 0},
    {"CUSTOMER", "CUST%", 1},
    {"customer", "CUST%", 0},
    {"abcabd", "%ab_", 1},
    // Backtracking to the last '%' only keeps this one quick.
    {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "%a%a%a%a%a%a%a%a%a%a%a%c", 0},
};

TEST_F(CssIntTest, LikeMatchesByteForByte)
{
    for (const LikeCase& c : kLike)
        EXPECT_EQ(CSSLikeString(c.Text, c.Pattern), c.Match) << '"' << c.Text << "\" LIKE \"" << c.Pattern << '"';
}

TEST_F(CssIntTest, LikeTracesItsArgumentsAndAnswer)
{
    // Tracing is on for just the two calls below, one that matches and one that doesn't, so each
    // exit text, TRUE and FALSE, must be counted exactly once.
    VymSetTraceMask(KQT_COMP_CSS, 0x3);
    VymTrcCapture(1);
    EXPECT_EQ(CSSLikeString("ORDERS", "ORD%"), 1);
    EXPECT_EQ(CSSLikeString("ORDERS", "X%"), 0);
    VymSetTraceMask(KQT_COMP_CSS, 0);
    EXPECT_EQ(CountTrace("STDE", "ORDERS ORD%", "CSSLikeString"), 1);
    EXPECT_EQ(CountTrace("STDX", "TRUE", "CSSLikeString"), 1);
    EXPECT_EQ(CountTrace("STDX", "FALSE", "CSSLikeString"), 1);
}

// Cid and Obj are the names the header has to carry, and Cmd picks the command word: 1 goes with
// "create rule", 2 with "create default". Names match without regard to case, and a header that
// leaves out the creator is accepted too.
struct ParseCase {
    const char* Text;
    const char* Cid;
    const char* Obj;
    int16_t Cmd;
    const char* After;   // the text afterwards
    int32_t ExecLen;     // -7: left as it was
};

// Blanking keeps every later character at its offset. "CREATE RULE dbo.r1 AS " is 22 characters
// long, so 22 blanks come before "@v > 0" and ExecLen is 6, the length of what is left to execute.
const ParseCase kParse[] = {
    {"CREATE RULE dbo.r1 AS @v > 0", "dbo", "r1", 1, "                      @v > 0", 6},
    {"CREATE RULE [dbo.r1] AS @v > 0", "dbo", "r1", 1, "                        @v > 0", 6},
    {"create rule r1 as @x = 1", "dbo", "r1", 1, "                  @x = 1", 6},
    {"create default dbo.d1 as 42", "DBO", "D1", 2, "                         42", 2},
    {"Create\tDefault\r\nDBO.D1\nAs 'n/a'", "dbo", "d1", 2, "                          'n/a'", 5},
    // "as" ending the text: nothing behind the header, never past the text.
    {"create rule dbo.r1 as", "dbo", "r1", 1, "                     ", 0},
    // A header inside a comment is no header.
    {"-- create rule dbo.r1 as x\nselect 1", "dbo", "r1", 1, "-- create rule dbo.r1 as x\nselect 1", -7},
    {"/* create rule dbo.r1 as x */ @v = 1", "dbo", "r1", 1, "/* create rule dbo.r1 as x */ @v = 1", -7},
    // The command word must match.
    {"create default dbo.r1 as 1", "dbo", "r1", 1, "create default dbo.r1 as 1", -7},
    // A comment before the header is blanked for the search only.
    {"/* rule */ create rule dbo.r1 as @v < 9", "dbo", "r1", 1, "/* rule */                       @v < 9", 6},
};

TEST_F(CssIntTest, TheCreateHeaderOfRulesAndDefaultsIsBlanked)
{
    // The parser writes into the buffer it is given, so each case works on its own copy. A text
    // without a matching header is still answered with 0; only the untouched text and the -7 left
    // in execLen tell the two outcomes apart.
    for (const ParseCase& c : kParse) {
        SCOPED_TRACE(c.Text);
        std::string text = c.Text;
        int32_t execLen = -7;
        ASSERT_EQ(CSSParseDBMSText(text.data(), c.Cid, c.Obj, &execLen, static_cast<int32_t>(text.size()), c.Cmd), 0);
        EXPECT_EQ(text, c.After);
        EXPECT_EQ(execLen, c.ExecLen);
        EXPECT_EQ(text.size(), std::strlen(text.c_str()));   // the terminator stays
    }
}

TEST_F(CssIntTest, LongTextsAreParsedInAllocatedStorage)
{
    // The header "create rule dbo.big as " has 23 characters, so the first x must stay at offset
    // 23 and the 9000 behind it are the length to execute.
    std::string text = "create rule dbo.big as " + std::string(9000, 'x');
    int32_t execLen = 0;
    // The block count is taken before the first call, so work storage that isn't given back would
    // show as a difference after it.
    VymLeaks before = Leaks();
    ASSERT_EQ(CSSParseDBMSText(text.data(), "dbo", "big", &execLen, static_cast<int32_t>(text.size()), 1), 0);
    EXPECT_EQ(execLen, 9000);
    EXPECT_EQ(text.find_first_not_of(' '), 23u);
    EXPECT_EQ(Leaks().Blocks, before.Blocks);
    // The armed fault makes the allocation of the work storage fail. The header is already blanked
    // by the first call, yet the second one still fails, so a long text needs that storage whether
    // or not it has a header.
    VymFaultSet("MemAlloc", 1);
    EXPECT_EQ(CSSParseDBMSText(text.data(), "dbo", "big", &execLen, static_cast<int32_t>(text.size()), 1), KQT_FAILED);
    EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
    EXPECT_STREQ(Edata().Token1, "WorkText");
    EXPECT_STREQ(VymLastSysErrTitle(), "Parse Text Failure");
}

TEST_F(CssIntTest, ParseArgumentsOutsideItsLimitsAreRefused)
{
    // A name of 32 characters is already too long, for the creator as well as for the object.
    const std::string name32(32, 'n');
    struct {
        const char* Cid;
        const char* Obj;
        int16_t Cmd;
        int32_t Len;
        const char* Token1;
    } cases[] = {{"dbo", "r1", 3, 10, "CmdType"},
                 {name32.c_str(), "r1", 1, 10, "pCidName"},
                 {"dbo", name32.c_str(), 1, 10, "pObjName"},
                 {"dbo", nullptr, 1, 10, "pObjName"},
                 {"dbo", "r1", 1, -1, "pDBText"}};
    // Each case breaks one argument and expects its name in Token1. The text and execLen must come
    // back as they were, so the arguments are checked before anything is written.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Token1);
        char text[] = "create rule dbo.r1 as 1";
        int32_t execLen = -7;
        EXPECT_EQ(CSSParseDBMSText(text, c.Cid, c.Obj, &execLen, c.Len, c.Cmd), KQT_FAILED);
        EXPECT_EQ(Edata().ExtCode, CSSERR_INVALID_PARM);
        EXPECT_STREQ(Edata().Token1, c.Token1);
        EXPECT_STREQ(text, "create rule dbo.r1 as 1");
        EXPECT_EQ(execLen, -7);
    }
}

// ---- the refresh's limit -------------------------------------------------------------

TEST_F(CssTblTest, ARefreshAtTheLastCacheInstanceIsRefusedBeforeDroppingAnything)
{
    // Loading a table first gives the alias a creator entry, so there is something a refresh could
    // wrongly drop.
    RDB_TblDef h{};
    ASSERT_EQ(CSSGetTblHandle("FAKE", "KQTDEMO", "CUSTOMER", &h), 0);
    // The real number is put back at the end. The checks in between are EXPECTs, which don't leave
    // the test when they fail.
    const int16_t saved = a->CacheInstance;
    a->CacheInstance = CSS_LAST_CACHE_INSTANCE;
    EXPECT_EQ(CSSCacheReFresh(), KQT_FAILED);
    EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
    EXPECT_STREQ(Edata().Token1, "CacheInstance Exhausted");
    EXPECT_NE(Alias("FAKE")->p1stCID, nullptr);
    EXPECT_EQ(CSSRemoveDBAlias("FAKE"), KQT_FAILED);
    EXPECT_STREQ(Edata().Token1, "CacheInstance Exhausted");
    EXPECT_NE(Alias("FAKE"), nullptr);
    // Neither refused call may leave a cache lock held by this thread.
    EXPECT_EQ(tb->CacheCnt, 0);
    a->CacheInstance = saved;
}

// ---- data type tables ----------------------------------------------------------------

int Rows(const s_CSSInt_DBMS_DataType* t)
{
    // Counts the rows before the one with an empty name, which ends every table. A table without
    // that row would be read past its end.
    int n = 0;
    while (t[n].DName[0])
        ++n;
    return n;
}

TEST_F(CssIntTest, EachReleaseHasItsProductsDataTypeTable)
{
    // Vers lists the slots of pDTablesDbms that must point to the table, and Rows leaves out the
    // end row.
    struct {
        const s_CSSInt_DBMS_DataType* Table;
        std::vector<int> Vers;
        int Rows;
    } cases[] = {
        {CSS_DTableDb2Lob, {0, 1, 2, 3, 28, 29}, 27}, {CSS_DTableMvsLob, {4, 5, 6}, 19},
        {CSS_DTableOraLob, {8, 9, 10, 11, 36}, 31},   {CSS_DTableSybLob, {12, 13, 14, 15}, 30},
        {CSS_DTableOdbcLob, {16}, 21},                {CSS_DTableInfxLob, {20, 21}, 19},
        {CSS_DTableMsqlLob, {24}, 26},                {CSS_DTableM070Lob, {25, 26}, 26},
    };
    int assigned = 0;
    for (const auto& c : cases) {
        for (int v : c.Vers) {
            EXPECT_EQ(a->pDTablesDbms[v], c.Table) << v;
            ++assigned;
        }
        EXPECT_EQ(Rows(c.Table), c.Rows);
        // The end row sits at index Rows. Its class 99 and code 199 don't mark it by themselves,
        // since LONG VARGRAPHIC in the DB2 table carries both; only the empty name does.
        const s_CSSInt_DBMS_DataType& end = c.Table[c.Rows];
        EXPECT_EQ(end.DClass, 99);
        EXPECT_EQ(end.DCode, 199);
        EXPECT_EQ(end.ICode | end.UCode | end.TCode, 0);
    }
    // The cases above fill 24 slots. When exactly the rest are null, no slot outside the lists has
    // been given a table.
    int nulls = 0;
    for (int v = 0; v < CSS_NUM_DBMSVER; ++v)
        nulls += a->pDTablesDbms[v] == nullptr;
    EXPECT_EQ(nulls, CSS_NUM_DBMSVER - assigned);
    for (int v : {7, 17, 18, 19, 22, 23, 27, 30, 35, 37, 47})
        EXPECT_EQ(a->pDTablesDbms[v], nullptr) << v;
}

TEST_F(CssIntTest, TypeNamesKeepThePaddingOfTheirTable)
{
    // The blanks at the end of a name are part of it, as EXPECT_STREQ compares them too. Widths
    // differ by table, 18 for DB2 and 8 for MVS, and a longer name such as uniqueidentifier isn't
    // cut to the width of its neighbours.
    struct {
        const s_CSSInt_DBMS_DataType& Row;
        const char* Name;
        int Class, Code, ICode, UCode, TCode;
    } cases[] = {
        {CSS_DTableDb2Lob[0], "INTEGER           ", 6, 22, 4, 1, 0},
        {CSS_DTableDb2Lob[20], "LONG VARGRAPHIC   ", 99, 199, -97, 0, 0},
        {CSS_DTableMvsLob[6], "CHAR    ", 1, 1, 1, 1, 452},
        {CSS_DTableMvsLob[18], "ROWID   ", 2, 7, -998, 1, 0},
        {CSS_DTableOraLob[0], "VARCHAR2 ", 3, 3, 1, 0, 0},
        {CSS_DTableOraLob[5], "VARCHAR  ", 3, 3, 9, 0, 0},   // the same name twice in one product
        {CSS_DTableSybLob[20], "smalldatetime", 7, 46, 9, 22, 58},
        {CSS_DTableSybLob[0], "char         ", 1, 1, 11, 1, 47},
        {CSS_DTableOdbcLob[10], "CHAR () FOR BIT DATA", 4, 8, -3, 0, 0},
        {CSS_DTableMsqlLob[25], "timestamp    ", 2, 7, 404, 80, 45},
        {CSS_DTableM070Lob[2], "uniqueidentifier", 2, 7, -11, 36, 36},
        {CSS_DTableM070Lob[25], "sysname      ", 3, 4, 407, 256, 231},
        {CSS_DTableInfxLob[16], "DATETIME", 7, 51, 10, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_STREQ(c.Row.DName, c.Name);
        EXPECT_EQ(c.Row.DClass, c.Class);
        EXPECT_EQ(c.Row.DCode, c.Code);
        EXPECT_EQ(c.Row.ICode, c.ICode);
        EXPECT_EQ(c.Row.UCode, c.UCode);
        EXPECT_EQ(c.Row.TCode, c.TCode);
    }
}

TEST_F(CssIntTest, OptionEO01GivesSqlServerItsNationalCharacterTypes)
{
    // Row for row the same but nvarchar (23) and nchar (24).
    for (int i = 0; i <= Rows(CSS_DTableM070Lob); ++i) {
        // The loop runs up to and including index Rows, so the end rows are compared as well.
        // Names and ICode must agree even in rows 23 and 24; only class and code may differ there.
        const s_CSSInt_DBMS_DataType& plain = CSS_DTableM070Lob[i];
        const s_CSSInt_DBMS_DataType& nchar = CSS_DTableM070NcharLob[i];
        EXPECT_STREQ(plain.DName, nchar.DName);
        EXPECT_EQ(plain.ICode, nchar.ICode);
        if (i != 23 && i != 24) {
            EXPECT_EQ(plain.DClass, nchar.DClass) << i;
            EXPECT_EQ(plain.DCode, nchar.DCode) << i;
        }
    }
    EXPECT_EQ(CSS_DTableM070Lob[23].DClass, 99);
    EXPECT_EQ(CSS_DTableM070NcharLob[23].DClass, 3);
    EXPECT_EQ(CSS_DTableM070NcharLob[23].DCode, 4);
    EXPECT_EQ(CSS_DTableM070NcharLob[24].DClass, 1);
    EXPECT_EQ(CSS_DTableM070NcharLob[24].DCode, 2);
    // Setting the option bit alone changes nothing in the slots; CssAssignDataTypes has to run
    // again to fill them. Slots 25 and 26 move to the other table, while 24 keeps its own.
    a->Options |= CSS_EO01;
    CssAssignDataTypes(a);
    EXPECT_EQ(a->pDTablesDbms[25], CSS_DTableM070NcharLob);
    EXPECT_EQ(a->pDTablesDbms[26], CSS_DTableM070NcharLob);
    EXPECT_EQ(a->pDTablesDbms[24], CSS_DTableMsqlLob);
}

// The option word comes from the environment at start.
TEST_F(CssTest, TheOptionWordChoosesTheTableAtStart)
{
    // The fixture has already started the component, so it is taken down first, thread before
    // process, and the option is set before the new process start that reads it.
    css->pCssThreadTerm();
    css->pCssProcessTerm();
    VymSetCompEopt(KQT_COMP_CSS, CSS_EO01);
    ASSERT_EQ(css->pCssProcessInit(), 0);
    ASSERT_EQ(css->pCssThreadAct(), 0);
    VymSetCompEopt(KQT_COMP_CSS, 0);
    // Anchor() is asked again after the restart. Row 23 shows which table was chosen, because
    // nvarchar has class 3 only with the option and 99 without it.
    EXPECT_STREQ(Anchor()->pDTablesDbms[26][23].DName, "nvarchar     ");
    EXPECT_EQ(Anchor()->pDTablesDbms[26][23].DClass, 3);
}

}  // namespace
