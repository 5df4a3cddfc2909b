// The SQL token scanner: token types, keyword codes, folding, delimiters,
// links, comments and unterminated texts per lexical definition.
#include "rdbfix.h"

#include <string>
#include <vector>

namespace {

class RdbTokTest : public RdbTest {
protected:
    // The connection of an alias of `type` (no database behind it).
    s_RDBConnCB* Conn(char type)
    {
        const std::string name = std::string("T") + type;
        AddAlias(name.c_str(), type, 29, "");
        s_RDBConnCB* c = nullptr;
        EXPECT_EQ(rdb->RDBGethConn(name.c_str(), &c), 0);
        return c;
    }
    // Every token of `text` as "Type:text:code" ('!' before an invalid one),
    // up to and with the end.
    std::vector<std::string> Scan(s_RDBConnCB* c, const std::string& text)
    {
        s_RDBToken t{};
        t.pLexDef = c->pSQLLexDef;
        t.pKeyWords = c->pSQLKeyWords;
        t.pString = text.c_str();
        std::vector<std::string> out;
        for (int i = 0; i < 100; ++i) {
            EXPECT_EQ(rdb->RDBGetTok(&t), 0);
            std::string s = t.ValidFlag ? "" : "!";
            s += t.Type;
            s += ":" + std::string(t.pTok, t.TokLen);
            if (t.KWCode)
                s += ":" + std::to_string(t.KWCode);
            if (t.Type == 'W' && t.Fold != ' ')
                s += std::string("/") + t.Fold;
            out.push_back(s);
            if (t.Type == 'E' || !t.ValidFlag)
                break;
        }
        return out;
    }
};

struct TokCase {
    char DBMSType;
    const char* Text;
    std::vector<std::string> Tokens;
};

const TokCase kCases[] = {
    // keywords and symbols
    {'C', "SELECT a.b, * FROM t WHERE x = 1",
     {"W:SELECT:54/U", "W:a/U", "P:.:223", "W:b/U", "P:,:224", "P:*:220", "W:FROM:19/U", "W:t/U", "W:WHERE:66/U",
      "W:x/U", "P:=:225", "N:1", "E:"}},
    {'C', "create view v as with", {"W:create:4/U", "W:view:65/U", "W:v/U", "W:as:2/U", "W:with:67/U", "E:"}},
    {'C', "count(distinct x)", {"W:count:4/U", "P:(:221", "W:distinct:13/U", "W:x/U", "P:):222", "E:"}},
    {'G', "values group having on", {"W:values:64", "W:group:22", "W:having:23", "W:on:40", "E:"}},
    // folding: upper for DB2 and Oracle, lower for Informix, as stored for the rest
    {'O', "Abc", {"W:Abc/U", "E:"}},
    {'I', "Abc", {"W:Abc/L", "E:"}},
    {'S', "Abc", {"W:Abc", "E:"}},
    {'2', "Abc", {"W:Abc/U", "E:"}},
    // delimited identifiers, doubled delimiters, brackets only for S and G
    {'C', "\"a\"\"b\" x", {"D:\"a\"\"b\"", "W:x/U", "E:"}},
    {'S', "[a]]b] x", {"D:[a]]b]", "W:x", "E:"}},
    {'G', "[select]", {"D:[select]", "E:"}},
    {'C', "[a]", {"P:[", "W:a/U", "P:]", "E:"}},
    {'C', "\"abc", {"!D:\"abc"}},
    {'S', "[abc", {"!D:[abc"}},
    // strings and numbers
    {'C', "'it''s' 12.5e3 .5", {"S:'it''s'", "N:12.5e3", "N:.5", "E:"}},
    {'C', "'open", {"!S:'open"}},
    // links: Oracle only
    {'O', "t@far.world x", {"W:t/U", "L:@far.world", "W:x/U", "E:"}},
    {'S', "@@identity", {"W:@@identity", "E:"}},
    // ";" ends a statement; comments are blanks
    {'C', "a; b", {"W:a/U", "I:;", "W:b/U", "E:"}},
    {'C', "a -- note\n/* more\n */ b", {"W:a/U", "W:b/U", "E:"}},
    {'C', "a /* open", {"W:a/U", "!P:/* open"}},
    {'C', "a<>b||c", {"W:a/U", "P:<>", "W:b/U", "P:||", "W:c/U", "E:"}},
    {'C', "", {"E:"}},
    {'C', " \t\r\n", {"E:"}},
};

TEST_F(RdbTokTest, TokensPerLexicalDefinition)
{
    for (const TokCase& c : kCases) {
        SCOPED_TRACE(std::string(1, c.DBMSType) + ": " + c.Text);
        EXPECT_EQ(Scan(Conn(c.DBMSType), c.Text), c.Tokens);
    }
}

TEST_F(RdbTokTest, TokensOver32767CharactersAreInvalidWithoutAWrappedLength)
{
    s_RDBConnCB* c = Conn('C');
    for (size_t n : {32767u, 32768u, 70000u}) {
        for (const std::string& text : {std::string(n, 'A'), "\"" + std::string(n - 2, 'a') + "\"",
                                        "'" + std::string(n - 2, 'a') + "'"}) {
            s_RDBToken t{};
            t.pLexDef = c->pSQLLexDef;
            t.pKeyWords = c->pSQLKeyWords;
            t.pString = text.c_str();
            ASSERT_EQ(rdb->RDBGetTok(&t), 0);
            EXPECT_EQ(t.ValidFlag, n <= 32767 ? 1 : 0) << n;
            EXPECT_EQ(t.TokLen, n <= 32767 ? static_cast<int16_t>(n) : 32767);
            EXPECT_EQ(t.pString, text.c_str() + n);   // past the whole token
        }
    }
}

TEST_F(RdbTokTest, ARestoredCopyReadsTheSameTokenAgain)
{
    s_RDBConnCB* c = Conn('C');
    const char* text = "A B";
    s_RDBToken t{};
    t.pLexDef = c->pSQLLexDef;
    t.pKeyWords = c->pSQLKeyWords;
    t.pString = text;
    ASSERT_EQ(rdb->RDBGetTok(&t), 0);
    s_RDBToken saved = t;
    ASSERT_EQ(rdb->RDBGetTok(&t), 0);
    EXPECT_EQ(std::string(t.pTok, t.TokLen), "B");
    t = saved;
    ASSERT_EQ(rdb->RDBGetTok(&t), 0);
    EXPECT_EQ(std::string(t.pTok, t.TokLen), "B");
    EXPECT_EQ(rdb->RDBGetTok(nullptr), ENVERR_BAD_PARM);
}

}  // namespace
