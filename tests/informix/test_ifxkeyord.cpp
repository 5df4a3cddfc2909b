// test_ifxkeyord - a key's column order and direction, and the key a
// reference rests on, read back through the host program in every release
// and compared with the source's own pragmas: a primary key, a unique key
// and a plain index with a descending column first, in the middle or last
// (a rowid key, which has no index of its own, and a non-rowid INTEGER
// PRIMARY KEY DESC beside them) give the same columns and directions in
// `indexes`, `keys` and `ddl` (ascending, the index named at mirror time,
// where the release holds none); a reference's key pairs as the source's
// foreign key list pairs it, and a row of the referenced key's index missing
// or repeated fails naming the relationship where the family pairs a
// reference with that index (Informix its primary and unique keys, Oracle
// its unique keys), the clean answer elsewhere.
#include "clirun.h"
#include "envfix.h"
#include "vymmirror.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Descending columns first, in the middle and last of primary keys, unique
// keys and plain indexes; a rowid key; a key that is INTEGER PRIMARY KEY
// DESC, which is no rowid alias.
const char kOrderSource[] =
    "CREATE TABLE t1 (a INTEGER NOT NULL, b DATE NOT NULL, c VARCHAR(8) NOT NULL, d INTEGER NOT NULL,"
    " PRIMARY KEY (a, b DESC), UNIQUE (c DESC, d));"
    "CREATE TABLE t2 (a INTEGER NOT NULL, b INTEGER NOT NULL, c INTEGER, d INTEGER, PRIMARY KEY (a DESC, b));"
    "CREATE INDEX i2 ON t2 (c, d DESC, a);"
    "CREATE TABLE t3 (a INTEGER NOT NULL, b INTEGER NOT NULL, c INTEGER NOT NULL, d VARCHAR(8) NOT NULL,"
    " e INTEGER NOT NULL, PRIMARY KEY (a, b DESC, c), UNIQUE (d, e DESC));"
    "CREATE INDEX i3 ON t3 (e DESC);"
    "CREATE TABLE t4 (id INTEGER PRIMARY KEY, v INTEGER);"
    "CREATE INDEX i4 ON t4 (v DESC, id);"
    "CREATE TABLE t5 (id INTEGER PRIMARY KEY DESC, v INTEGER);";
const char* const kOrderTables[] = {"t1", "t2", "t3", "t4", "t5"};

// A reference to a primary key with a descending column, naming its columns
// in another order, one to a unique key, and one to a rowid key.
const char kRefSource[] =
    "CREATE TABLE par (k1 INTEGER NOT NULL, k2 INTEGER NOT NULL, u1 INTEGER NOT NULL, u2 INTEGER NOT NULL,"
    " PRIMARY KEY (k1, k2 DESC), CONSTRAINT uq_par UNIQUE (u1, u2));"
    "CREATE TABLE kid (id INTEGER PRIMARY KEY, a1 INTEGER, a2 INTEGER, b1 INTEGER, b2 INTEGER,"
    " CONSTRAINT fk_pk FOREIGN KEY (a2, a1) REFERENCES par (k2, k1),"
    " CONSTRAINT fk_uq FOREIGN KEY (b1, b2) REFERENCES par (u1, u2));"
    "CREATE TABLE one (id INTEGER PRIMARY KEY);"
    "CREATE TABLE kid1 (x INTEGER, FOREIGN KEY (x) REFERENCES one (id));";

using Rows = std::vector<std::vector<std::string>>;

// The rows of `sql` (one text bound to ?1) on the SQLite database `path`.
Rows Query(const std::string& path, const std::string& sql, const std::string& arg = "")
{
    Rows out;
    sqlite3* db = nullptr;
    sqlite3_stmt* q = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) == SQLITE_OK) {
        if (!arg.empty())
            sqlite3_bind_text(q, 1, arg.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(q) == SQLITE_ROW) {
            out.emplace_back();
            for (int i = 0; i < sqlite3_column_count(q); ++i) {
                const unsigned char* t = sqlite3_column_text(q, i);
                out.back().push_back(t ? reinterpret_cast<const char*>(t) : "");
            }
        }
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    return out;
}

std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep))
        out.push_back(part);
    return out;
}

std::string Join(const std::vector<std::string>& parts, const std::string& sep)
{
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : sep) + p;
    return out;
}

// The releases whose catalogs hold no descending key column.
bool AscendingOnly(const vymmirror::Release& r)
{
    const std::string what = std::string(r.familyName) + " " + r.name;
    return what == "Oracle 8.0.3" || what == "Oracle 7.3" || what == "SQL Server 7.0" || what == "SQL Server 6.5" ||
           what == "Sybase 11.3";
}

// One index of the source: its key columns with their directions.
struct SrcIndex {
    bool unique = false, pk = false;
    std::vector<std::pair<std::string, bool>> cols;   // name, descending
    // "a ASC,b DESC" (`words`) or "a A,b D", every column ascending when
    // the release holds no descending one.
    std::string Cols(bool words, bool ascendingOnly) const
    {
        std::vector<std::string> out;
        for (const auto& [name, desc] : cols)
            out.push_back(name + (desc && !ascendingOnly ? (words ? " DESC" : " D") : (words ? " ASC" : " A")));
        return Join(out, ",");
    }
    std::vector<std::string> Descending() const
    {
        std::vector<std::string> out;
        for (const auto& [name, desc] : cols)
            if (desc)
                out.push_back(name);
        return out;
    }
};

// A table's indexes as SQLite holds them (index_list, index_xinfo's key
// columns with their desc), and for a rowid key, which has no index, the
// key's columns ascending, as each family lists a primary key's index.
std::vector<SrcIndex> SourceIndexes(const std::string& src, const std::string& table)
{
    std::vector<SrcIndex> out;
    for (const auto& x : Query(src, "SELECT name, \"unique\", origin FROM pragma_index_list(?1) ORDER BY seq", table)) {
        SrcIndex i;
        i.unique = x[1] == "1";
        i.pk = x[2] == "pk";
        for (const auto& c : Query(src, "SELECT name, desc FROM pragma_index_xinfo(?1) WHERE key = 1 ORDER BY seqno", x[0]))
            i.cols.emplace_back(c[0], c[1] == "1");
        out.push_back(i);
    }
    if (std::none_of(out.begin(), out.end(), [](const SrcIndex& i) { return i.pk; })) {
        SrcIndex key;
        key.unique = key.pk = true;
        for (const auto& c : Query(src, "SELECT name FROM pragma_table_info(?1) WHERE pk > 0 ORDER BY pk", table))
            key.cols.emplace_back(c[0], false);
        if (!key.cols.empty())
            out.push_back(key);
    }
    return out;
}

// The lines of a `--tsv` answer after its heading.
std::vector<std::vector<std::string>> TsvRows(const std::string& output)
{
    std::vector<std::vector<std::string>> out;
    std::vector<std::string> lines = Split(output, '\n');
    for (size_t i = 1; i < lines.size(); ++i)
        if (!lines[i].empty())
            out.push_back(Split(lines[i], '\t'));
    return out;
}

// What follows "columns=" in a data definition line, without the settings
// after the key (words holding '='; a column name holds none).
std::string DdlColumns(const std::string& line)
{
    const size_t at = line.find("columns=");
    if (at == std::string::npos)
        return "";
    std::vector<std::string> words = Split(line.substr(at + 8), ' ');
    while (!words.empty() && words.back().find('=') != std::string::npos)
        words.pop_back();
    return Join(words, " ");
}

// A home of its own for the host program, without the catalog tests'
// registry (which maps one release's driver to a fake one).
class KeyOrderTest : public EnvTest {
protected:
    HomeSession vym_{home_};
    std::string src_;
    // The source made of `sql`.
    void AddSource(const std::string& sql)
    {
        src_ = home_ + "/src.sqlite";
        ASSERT_EQ(SqliteRun(src_, sql), "");
    }
    static std::string What(const vymmirror::Release& r) { return std::string(r.familyName) + " " + r.name; }
    static std::string Creator(const vymmirror::Release& r)
    {
        return r.family == 'G' || r.family == 'S' ? "dbo" : "VYM";
    }
    static std::string Options(const vymmirror::Release& r)
    {
        return std::string(" --dbms ") + r.family + " --release " + r.name;
    }
    // `src`'s mirror for `rel` as `alias` (its file ALIAS.sqlite), what vym
    // said of it in `said`.
    void Mirror(const vymmirror::Release& rel, const std::string& src, const std::string& alias,
                std::string* said = nullptr)
    {
        const std::string out = home_ + "/" + alias + ".sqlite";
        CliRun r = MirrorFixtureBy(vym_.Runner(), Options(rel), src, out);
        ASSERT_EQ(r.Exit, 0) << What(rel) << ": " << r.Output;
        if (said)
            *said = r.Output;
        ASSERT_EQ(vym_.Run("alias add " + alias + Options(rel) + " --fixture " + ShellWord(out)).Exit, 0) << What(rel);
    }
};

// Every release: each table's indexes (the primary key's among them), its
// key and its data definition read back with the source's columns and
// directions; where the release holds no descending column, ascending, and
// each index that lost DESC named when the mirror was written.
TEST_F(KeyOrderTest, DescendingKeyColumnsReadBackAsTheSourceHoldsThem)
{
    AddSource(kOrderSource);
    int n = 0;
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        SCOPED_TRACE(What(rel));
        const std::string alias = "KO" + std::to_string(++n), cr = Creator(rel);
        const bool asc = AscendingOnly(rel);
        std::string said;
        ASSERT_NO_FATAL_FAILURE(Mirror(rel, src_, alias, &said));
        std::string tables;
        for (const char* t : kOrderTables)
            tables += " " + cr + "." + t;
        CliRun ddl = vym_.Run("catalog ddl " + alias + tables + " --with pkey,index,unique");
        ASSERT_EQ(ddl.Exit, 0) << ddl.Output;
        for (const char* t : kOrderTables) {
            SCOPED_TRACE(t);
            const std::vector<SrcIndex> want = SourceIndexes(src_, t);
            // indexes: the same (unique, columns) pairs, names aside.
            std::multiset<std::string> wantIdx, gotIdx;
            for (const SrcIndex& i : want)
                wantIdx.insert(std::string(i.unique ? "YES" : "NO") + "\t" + i.Cols(true, asc));
            CliRun r = vym_.Run("catalog indexes " + alias + " " + cr + "." + t + " --tsv");
            ASSERT_EQ(r.Exit, 0) << r.Output;
            for (const auto& row : TsvRows(r.Output))
                gotIdx.insert(row.size() > 2 ? row[1] + "\t" + row[2] : Join(row, "\t"));
            EXPECT_EQ(gotIdx, wantIdx) << r.Output;
            // keys: the key's columns in key order.
            std::vector<std::string> wantKey, gotKey;
            for (const auto& c : Query(src_, "SELECT name FROM pragma_table_info(?1) WHERE pk > 0 ORDER BY pk", t))
                wantKey.push_back(c[0]);
            r = vym_.Run("catalog keys " + alias + " " + cr + "." + t + " --tsv");
            ASSERT_EQ(r.Exit, 0) << r.Output;
            for (const auto& row : TsvRows(r.Output))
                gotKey.push_back(row.size() > 1 ? row[1] : "");
            EXPECT_EQ(gotKey, wantKey) << r.Output;
            // ddl: the primary key's columns with their directions, and each
            // other index's among the table's indexes and unique keys.
            const std::string on = " on " + alias + "." + cr + "." + t + " ";
            std::string pkCols;
            std::multiset<std::string> others;
            for (const std::string& line : Split(ddl.Output, '\n')) {
                if (line.find(on) == std::string::npos)
                    continue;
                if (line.rfind("  primary key ", 0) == 0)
                    pkCols = DdlColumns(line);
                else if (line.rfind("  index ", 0) == 0 || line.rfind("  unique key ", 0) == 0)
                    others.insert(DdlColumns(line));
            }
            for (const SrcIndex& i : want) {
                if (i.pk)
                    EXPECT_EQ(pkCols, i.Cols(false, asc)) << ddl.Output;
                else
                    EXPECT_GE(others.count(i.Cols(false, asc)), 1u) << i.Cols(false, asc) << "\n" << ddl.Output;
            }
            // The mirror names each index that lost DESC, and only there.
            for (const SrcIndex& i : want) {
                if (i.Descending().empty())
                    continue;
                const std::string line = " of " + std::string(t) + " is ascending: " + What(rel) +
                                         " has no descending key columns (DESC on " + Join(i.Descending(), ", ") + ")";
                EXPECT_EQ(said.find(line) != std::string::npos, asc) << line << "\n" << said;
            }
        }
        EXPECT_EQ(said.find("is ascending") != std::string::npos, asc) << said;
    }
}

// The pairs (dependent -> parent column) of each foreign key of `table`
// in the source, and in a `rels --tsv` answer (its dependent rows).
std::multiset<std::set<std::string>> SourcePairs(const std::string& src, const std::string& table)
{
    std::multiset<std::set<std::string>> out;
    for (const auto& k : Query(src, "SELECT DISTINCT id FROM pragma_foreign_key_list(?1)", table)) {
        std::set<std::string> pairs;
        for (const auto& p : Query(src, "SELECT \"from\", \"to\", id FROM pragma_foreign_key_list(?1)", table))
            if (p[2] == k[0])
                pairs.insert(p[0] + "->" + p[1]);
        out.insert(pairs);
    }
    return out;
}

std::multiset<std::set<std::string>> AnsweredPairs(const std::string& output)
{
    std::multiset<std::set<std::string>> out;
    for (const auto& row : TsvRows(output)) {
        if (row.size() < 7 || row[1] != "dependent")
            continue;
        const std::vector<std::string> dep = Split(row[5], ','), par = Split(row[6], ',');
        std::set<std::string> pairs;
        for (size_t i = 0; i < std::max(dep.size(), par.size()); ++i)
            pairs.insert((i < dep.size() ? dep[i] : "?") + "->" + (i < par.size() ? par[i] : "?"));
        out.insert(pairs);
    }
    return out;
}

// The families whose mirror is the shared catalog (the DB2 catalogs keep a
// key's rows in tables of their own).
bool SharedCatalog(const vymmirror::Release& r) { return r.family == 'O' || r.family == 'G' || r.family == 'S' || r.family == 'I'; }

// Every release of those families: each reference pairs its columns as the
// source's foreign key list does. A row of the parent's unique or primary
// key index missing (first or last) or repeated after the last, in a copy
// of the mirror: where the family pairs a reference with that index's rows
// (Informix both keys, Oracle its unique keys; Oracle's primary key and the
// SQL Server and Sybase references keep their columns apart from the index)
// `rels` fails naming the relationship, elsewhere it gives the clean answer.
// Informix meets every damage; the others each in one release in turn.
TEST_F(KeyOrderTest, AReferencedKeyRowMissingOrRepeatedIsNamed)
{
    AddSource(kRefSource);
    const std::string uq = "(SELECT idx_id FROM cat_index WHERE origin = 'u')";
    const std::string pk = "(SELECT idx_id FROM cat_index WHERE origin = 'pk')";
    struct Damage {
        std::string sql;
        bool unique;   // the unique key's index, else the primary key's
        const char* what;
    };
    std::vector<Damage> damages;
    for (const auto& [key, unique] : {std::pair{uq, true}, std::pair{pk, false}}) {
        damages.push_back({"DELETE FROM cat_index_col WHERE seq = 1 AND idx_id = " + key, unique, "first row missing"});
        damages.push_back({"DELETE FROM cat_index_col WHERE seq = 2 AND idx_id = " + key, unique, "last row missing"});
        damages.push_back({"INSERT INTO cat_index_col SELECT idx_id, 3, col_no, descending FROM cat_index_col"
                           " WHERE seq = 1 AND idx_id = " + key,
                           unique, "first row repeated"});
    }
    // Each family's damages dealt out over its releases in turn.
    std::map<char, int> releases, seen;
    for (const vymmirror::Release& rel : vymmirror::Releases())
        ++releases[rel.family];
    int n = 0;
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        if (!SharedCatalog(rel))
            continue;
        const int place = seen[rel.family]++;
        SCOPED_TRACE(What(rel));
        const std::string alias = "RF" + std::to_string(++n), cr = Creator(rel);
        ASSERT_NO_FATAL_FAILURE(Mirror(rel, src_, alias));
        std::string clean;
        for (const char* t : {"kid", "kid1"}) {
            CliRun r = vym_.Run("catalog rels " + alias + " " + cr + "." + t + " --tsv");
            ASSERT_EQ(r.Exit, 0) << r.Output;
            EXPECT_EQ(AnsweredPairs(r.Output), SourcePairs(src_, t)) << r.Output;
            if (std::string(t) == "kid")
                clean = r.Output;
        }
        std::string bytes;
        ASSERT_TRUE(ReadBytes(home_ + "/" + alias + ".sqlite", &bytes));
        for (size_t i = 0; i < damages.size(); ++i) {
            const Damage& d = damages[i];
            if (rel.family != 'I' && static_cast<int>(i) % releases[rel.family] != place)
                continue;
            SCOPED_TRACE(std::string(d.unique ? "unique key: " : "primary key: ") + d.what);
            const std::string dmg = alias + "D" + std::to_string(++n), copy = home_ + "/" + dmg + ".sqlite";
            ASSERT_TRUE(WriteNewFile(copy, bytes, 0600));
            ASSERT_EQ(SqliteRun(copy, d.sql), "");
            ASSERT_EQ(vym_.Run("alias add " + dmg + Options(rel) + " --fixture " + ShellWord(copy)).Exit, 0);
            CliRun r = vym_.Run("catalog rels " + dmg + " " + cr + ".kid --tsv");
            const bool byIndex = rel.family == 'I' || (rel.family == 'O' && d.unique);
            if (byIndex) {
                // The relationship whose key cannot be built is left out by
                // name; the table's others are answered.
                EXPECT_EQ(r.Exit, 0) << r.Output;
                const std::string rel = d.unique ? "fk_uq" : "fk_pk";
                EXPECT_NE(r.Output.find("relationship " + rel + " of "), std::string::npos) << r.Output;
                EXPECT_NE(r.Output.find(" left out: "), std::string::npos) << r.Output;
                EXPECT_NE(r.Output.find("Rel=" + rel), std::string::npos) << r.Output;
            } else {
                EXPECT_EQ(r.Exit, 0) << r.Output;
                EXPECT_EQ(ReplaceEach(r.Output, {dmg}, {alias}), clean);
            }
        }
    }
}

}  // namespace
