// The CHECK constraints read from CREATE TABLE texts: named and unnamed,
// column and table constraints, the word CHECK and parentheses inside
// quotes, comments and nested expressions left alone, and every text that
// cannot be read refused with its reason.
#include "mirchk.h"

#include <gtest/gtest.h>

namespace {

using vymmirror::CheckClause;
using vymmirror::ParseChecks;

struct ChkCase {
    const char* sql;
    // "name|column|text" per check, ';' between checks.
    const char* want;
};

std::string Flat(const std::vector<CheckClause>& got)
{
    std::string s;
    for (const CheckClause& k : got)
        s += (s.empty() ? "" : ";") + k.name + "|" + k.column + "|" + k.text;
    return s;
}

TEST(MirrorChecks, ReadFromCreateTableTexts)
{
    const ChkCase cases[] = {
        {"CREATE TABLE t (a INTEGER)", ""},
        {"CREATE TABLE t (a INTEGER CHECK (a > 0))", "|a|(a > 0)"},
        {"CREATE TABLE t (a INT CONSTRAINT apos CHECK(a>0), b TEXT)", "apos|a|(a>0)"},
        // Two on one column, the name only for the clause right after it.
        {"CREATE TABLE t (a INT CONSTRAINT c1 NOT NULL CHECK (a < 9) CONSTRAINT c2 CHECK (a > 1))",
         "|a|(a < 9);c2|a|(a > 1)"},
        // Table constraints, named and not, after the columns.
        {"CREATE TABLE t (a INT, b INT, CHECK (a < b), CONSTRAINT \"b ok\" CHECK (b IN (1, 2)))",
         "||(a < b);b ok||(b IN (1, 2))"},
        {"create table t (a int, constraint k check (a <> 'x'))", "k||(a <> 'x')"},
        // The word and parentheses inside quotes, and nested expressions.
        {"CREATE TABLE t (a TEXT DEFAULT 'CHECK (', b TEXT CHECK (b <> ')' AND length(b) > (1)))",
         "|b|(b <> ')' AND length(b) > (1))"},
        {"CREATE TABLE t (a TEXT CHECK (a NOT LIKE '%''%'))", "|a|(a NOT LIKE '%''%')"},
        {"CREATE TABLE \"odd(name\" (\"a\"\"b\" INT CHECK (\"a\"\"b\" > 0))", "|a\"b|(\"a\"\"b\" > 0)"},
        {"CREATE TABLE [t] ([my col] INT CHECK ([my col] > 0), `c` INT CHECK (`c` < 0))",
         "|my col|([my col] > 0);|c|(`c` < 0)"},
        // Comments, a DEFAULT in parentheses, a key with its own columns.
        {"CREATE TABLE t (a INT -- CHECK (a > 0)\n, /* CHECK (x) */ b INT DEFAULT (abs(-1)), PRIMARY KEY (a, b))",
         ""},
        {"CREATE TABLE t (a DECIMAL(10, 2) CHECK (a >= 0.5), b INT REFERENCES p (id) CHECK (b))",
         "|a|(a >= 0.5);|b|(b)"},
        {"CREATE TABLE t (a INT CHECK (a > 0)) WITHOUT ROWID", "|a|(a > 0)"},
        {"CREATE TABLE t (checked INT, b INT CHECK (checked > b))", "|b|(checked > b)"},
    };
    for (const ChkCase& c : cases) {
        std::vector<CheckClause> got;
        std::string why;
        ASSERT_TRUE(ParseChecks(c.sql, &got, &why)) << c.sql << ": " << why;
        EXPECT_EQ(Flat(got), c.want) << c.sql;
    }
}

TEST(MirrorChecks, TextsThatCannotBeReadAreRefused)
{
    const std::pair<const char*, const char*> cases[] = {
        {"CREATE TABLE t (a TEXT CHECK (a <> 'x))", "quote ' is not closed"},
        {"CREATE TABLE t (\"a INT)", "quote \" is not closed"},
        {"CREATE TABLE t ([a INT)", "quote [ is not closed"},
        {"CREATE TABLE t (a INT CHECK (a > 0)", "parentheses"},
        {"CREATE TABLE t (a INT CHECK a > 0))", "parentheses"},
        {"CREATE TABLE t (a INT CHECK a > 0)", "CHECK without its condition"},
        {"CREATE TABLE t (a INT CHECK)", "CHECK without its condition"},
        {"CREATE TABLE t (a INT, CONSTRAINT)", "CONSTRAINT without its name"},
        {"CREATE TABLE t (a INT /* CHECK", "comment is not closed"},
        {"CREATE TABLE t", "no list of columns"},
        {"", "no list of columns"},
    };
    for (const auto& c : cases) {
        std::vector<CheckClause> got;
        std::string why;
        EXPECT_FALSE(ParseChecks(c.first, &got, &why)) << c.first;
        EXPECT_NE(why.find(c.second), std::string::npos) << c.first << ": " << why;
    }
}

// View texts as a folding product holds them: a name folding would change is
// quoted, exact as the schema spells it; calls, keywords, literals, aliases
// and names folding keeps are left as written.
TEST(MirrorViewTexts, NamesFoldingWouldChangeAreQuoted)
{
    const std::vector<std::string> names = {"t", "Orders", "a", "B", "Mixed Col", "COUNT", "date"};
    struct Case {
        const char* text;
        char fold;
        const char* want;
    } cases[] = {
        {"SELECT a, B FROM t", 'U', "SELECT \"a\", B FROM \"t\""},
        {"SELECT a, B FROM t", 'L', "SELECT a, \"B\" FROM t"},
        {"SELECT a, B FROM t", 0, "SELECT a, B FROM t"},
        {"select A, b from T", 'U', "select \"a\", b from \"t\""},   // b folds to B: kept
        {"SELECT [Mixed Col], `a` FROM \"T\"", 'U', "SELECT \"Mixed Col\", \"a\" FROM \"t\""},
        {"SELECT COUNT(*) AS n FROM orders", 'U', "SELECT COUNT(*) AS \"n\" FROM \"Orders\""},   // a call, an alias (the view's column)
        {"SELECT a FROM t WHERE B = 'a t' -- a\n", 'U', "SELECT \"a\" FROM \"t\" WHERE B = 'a t' -- a\n"},
        {"SELECT t.a AS \"Total\" FROM t", 'U', "SELECT \"t\".\"a\" AS \"Total\" FROM \"t\""},
        {"SELECT a FROM t WHERE a IS NOT NULL ORDER BY a DESC", 'L', "SELECT a FROM t WHERE a IS NOT NULL ORDER BY a DESC"},
        {"SELECT 'unclosed FROM t", 'U', "SELECT 'unclosed FROM t"},   // unreadable: unchanged
    };
    for (const Case& c : cases)
        EXPECT_EQ(vymmirror::HeldViewText(c.text, names, c.fold), c.want) << c.text << " fold " << (c.fold ? c.fold : '0');
}

// Over the schema's objects, a column is spelt as the object the text reads
// spells it: the qualifier's object, the one its alias stands for, else the
// first object read that has it; never another table's column.
TEST(MirrorViewTexts, ColumnsAreSpeltAsTheirOwnObjectSpellsThem)
{
    const std::vector<vymmirror::SchemaObject> schema = {{"a", {"Id", "Note"}}, {"b", {"id", "NOTE"}}};
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {
        {"SELECT b.id FROM b", "SELECT \"b\".\"id\" FROM \"b\""},
        {"SELECT id, note FROM b", "SELECT \"id\", note FROM \"b\""},
        {"SELECT x.id FROM b AS x", "SELECT x.\"id\" FROM \"b\" AS x"},
        {"SELECT y.id FROM a y", "SELECT y.\"Id\" FROM \"a\" y"},
        {"SELECT a.id, b.id FROM a JOIN b ON a.id = b.id",
         "SELECT \"a\".\"Id\", \"b\".\"id\" FROM \"a\" JOIN \"b\" ON \"a\".\"Id\" = \"b\".\"id\""},
        {"SELECT note FROM a", "SELECT \"Note\" FROM \"a\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vymmirror::HeldViewText(c.text, schema, 'U'), c.want) << c.text;
}

}  // namespace
