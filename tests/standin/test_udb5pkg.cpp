// The DB2 UDB 5.20 and 5.00 packages RXC2229 and RX0C2129 over a 5.x mirror:
// every section's host-variable lists as the 5.20 driver declares them, a
// hand-written program reading the order-entry mirror through a few sections
// (view text pieces, the index key text, the key column slot lists, the
// table list), the 5.x mirror's names and types, and the commands that make
// a 5.x fixture and an alias on it.
#include "clirun.h"
#include "db2prog.h"

#include <filesystem>
#include <map>
#include <set>

namespace {

// One row of test data for a release. The parameterised suite gets it through GetParam(), and the
// two plain tests at the end loop over the same rows, so a release added to kPkgs reaches every
// test here.
struct Pkg {
    const char* release;
    // Must hold eight characters, trailing blank included, because PidOf copies eight bytes.
    // Queries on the fixture's tables use the name without the blank, so they pass it through
    // Rtrim first.
    const char* name;     // as the program id carries it
    // Goes into the program id through TestPid and is compared with the contoken column of
    // db2_package, so the program and the bound package have to agree on it.
    const char* token;
    // Selects the release in FindRelease and in the alias record. The tests branch on it too: 2
    // means the 5.20 lists and types, 1 the 5.00 ones.
    int dllVer;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Pkg.
// Failing parameters are then shown by release instead of as raw bytes.
void PrintTo(const Pkg& p, std::ostream* os)
{
    *os << "DB2 UDB " << p.release;
}
const Pkg kPkgs[] = {{"5.20", "RXC2229 ", "sQ52rXC2", 2}, {"5.00", "RX0C2129", "sQ50rX0C", 1}};

std::string Rtrim(std::string s)
{
    // The empty test comes first because back() on an empty string is undefined; a string of
    // blanks ends up empty. "RXC2229 " becomes "RXC2229", while "RX0C2129" has nothing to lose.
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

sqla_program_id PidOf(const Pkg& p)
{
    sqla_program_id pid = TestPid(p.token);
    // Copies eight characters and no terminator. A name of fewer than seven characters would make
    // this read past the end of its literal.
    std::memcpy(pid.pkgname, p.name, 8);
    return pid;
}

// The 5.20 host variables by name: SQL type and length (a nullable output
// is marked '?' in the lists below and carries the odd type).
const std::map<std::string, std::pair<int, int>>& Widths()
{
    // Built once, on the first call, and returned by reference afterwards. Expected relies on
    // that: it compares an iterator from one call of Widths() with end() from another, which is
    // valid only for the same map.
    static const std::map<std::string, std::pair<int, int>> w = [] {
        std::map<std::string, std::pair<int, int>> m;
        // The length of a type 460 variable counts the terminating zero: 9 for a creator of 8, 19
        // for a name of 18, and 3601 for a text piece of 3600.
        for (const char* n : {"cname", "bschema", "icname", "coltype", "dattype"})
            m[n] = {460, 9};
        for (const char* n : {"tname", "bname", "iname", "typename", "colname"})
            m[n] = {460, 19};
        for (const char* n : {"type", "status", "partmode", "logattr", "datacapture", "appendmode", "nulls", "logged",
                              "compact", "uniquerule", "t1", "t2", "t3"})
            m[n] = {452, 1};
        for (const char* n : {"colcount", "fid", "tid", "keycolumns", "keyobid", "pmapid", "pctfree", "keyunique",
                              "checkcount", "seqno", "codepage", "scale", "colno", "keyseq", "partseq", "userdef",
                              "sysreq"})
            m[n] = {500, 2};
        for (const char* n : {"card", "trigcntI", "trigcntU", "trigcntD", "textlen", "longlength", "defaultlen"})
            m[n] = {496, 4};
        // 320 characters and the terminator, which is room for sixteen key columns in 20-character
        // slots.
        m["colnames"] = {460, 321};
        m["chktext"] = {460, 3601};
        m["itype"] = {460, 4};
        m["dlfeatures"] = {460, 10};
        m["chkdata"] = {408, 32768};
        return m;
    }();
    return w;
}

// Each section of RXC2229: call type, inputs, outputs in order.
struct SectionLists {
    // Sections that the tests run through Cursor carry call type 26, and those they run as
    // SQLRT_SELECT_INTO carry 24. The two lists hold names from Widths() with exactly one space
    // between them, in the order of the call. A name may repeat: section 4 takes the creator and
    // table pair three times.
    int section, callType;
    const char* in;
    const char* out;
};
const SectionLists kSections[] = {
    {1, 24, "tname cname", "type colcount fid tid card bname? bschema? keycolumns? keyobid? status pmapid? partmode logattr pctfree keyunique"},
    {2, 24, "cname tname", "iname"},
    {3, 24, "tname cname", "bname? iname? typename? checkcount datacapture appendmode"},
    {4, 26, "cname tname cname tname cname tname", "trigcntI trigcntU trigcntD"},
    {5, 26, "cname tname", "seqno status textlen chktext"},
    {6, 26, "cname tname", "seqno textlen chktext"},
    {7, 26, "cname tname", "colname dattype nulls codepage longlength scale colno keyseq? typename bschema defaultlen?"},
    {8, 26, "cname tname", "colno defaultlen? chktext? logged compact partseq? dlfeatures?"},
    {9, 26, "cname tname", "icname iname uniquerule keyobid colnames userdef sysreq pctfree itype keycolumns keyunique"},
    {10, 26, "cname tname", "colname keyseq?"},
    {11, 24, "cname tname", "iname"},
    {12, 26, "cname cname", "icname iname coltype colname typename nulls status"},
    {13, 24, "cname tname bname", "coltype colname colnames chktext colcount"},
    {14, 26, "cname tname t1 t2 t3", "bschema bname card type"},
    {15, 26, "cname tname t1 t2 t3", "bschema bname card type"},
    {16, 26, "cname tname t1 t2 t3", "bschema bname card type"},
    {17, 26, "cname tname t1 t2 t3", "bschema bname card type"},
    {18, 26, "cname tname", "bschema bname"},
    {19, 26, "cname tname", "bschema bname"},
    {20, 26, "cname tname", "bschema bname"},
    {21, 26, "cname tname", "bschema bname"},
    {22, 26, "cname tname bname", "icname iname coltype colname typename"},
    {23, 26, "cname tname bname", "icname iname coltype colname typename"},
    {24, 26, "cname tname bname", "icname iname coltype colname typename"},
    {25, 26, "cname tname bname", "icname iname coltype colname typename"},
    {26, 26, "cname tname bname", "icname iname coltype colname typename"},
    {27, 26, "cname tname bname", "icname iname coltype colname typename"},
    {28, 26, "cname tname bname", "icname iname coltype colname typename"},
    {29, 26, "cname tname bname", "icname iname coltype colname typename"},
    {30, 26, "cname", "bschema"},
    {31, 26, "cname", "bschema"},
    {32, 24, "cname tname", "typename longlength scale codepage"},
    {33, 26, "cname tname", "bname colname"},
    {34, 24, "bname", "longlength t1"},
    {35, 26, "", "bname t1"},
    {36, 26, "t1 t2 t3", "icname bname iname bschema colcount uniquerule colnames"},
    {37, 26, "t1 t2 t3", "icname bname iname bschema colcount uniquerule colnames"},
    {38, 26, "t1 t2 t3", "icname bname iname bschema colcount uniquerule colnames"},
    {39, 26, "t1 t2 t3", "icname bname iname bschema colcount uniquerule colnames"},
    {40, 24, "", "colnames"},
    {65, 24, "cname tname", "bschema bname icname iname"},
    {66, 24, "cname tname", "t1"},
    {67, 26, "cname tname", "bschema bname icname iname"},
    {68, 26, "cname tname", "bschema bname icname iname"},
    {69, 26, "cname tname", "bschema bname icname iname"},
    {70, 26, "cname tname", "bschema bname icname iname"},
    {71, 26, "cname tname", "bschema typename"},
    {72, 26, "cname tname", "bschema typename"},
    {73, 26, "cname tname", "bschema typename"},
    {74, 26, "cname tname", "bschema typename"},
    {75, 24, "cname tname bname", "chkdata"},
};

// What RX0C2129 reads other than RXC2229.
const std::map<int, const char*> k500Outputs = {
    {3, "bname? iname? typename? checkcount datacapture"},
    {8, "colno defaultlen? chktext? logged compact partseq?"},
    {9, "icname iname uniquerule keyobid colnames pmapid pctfree"},
};

// A list as "name:type:len ..." from the names of a list.
std::string Expected(const std::string& names)
{
    // Builds the same text that the section test assembles from db2_hostvar, so the two compare as
    // strings. "cname bname?" gives "cname:460:9 bname:461:19". An empty list gives an empty
    // string, which is what a section without variables has on the other side.
    std::string out;
    size_t at = 0;
    while (at < names.size()) {
        size_t end = names.find(' ', at);
        std::string n = names.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // After the last name find() has returned npos, and npos + 1 wraps to 0, which would start
        // the list again without end. Jumping to the size of the list ends the loop instead.
        at = end == std::string::npos ? names.size() : end + 1;
        // back() needs a name of at least one character, so a doubled or leading space in a list
        // would break this.
        const bool nullable = n.back() == '?';
        if (nullable)
            n.pop_back();
        auto w = Widths().find(n);
        EXPECT_NE(w, Widths().end()) << n;
        // A name missing from Widths() has already been reported by the check above. Leaving it
        // out keeps the end iterator from being dereferenced and lets the other names be built.
        if (w == Widths().end())
            continue;
        // A nullable variable has the type plus one: 500 becomes 501, 460 becomes 461. The length
        // stays the same.
        out += (out.empty() ? "" : " ") + n + ":" + std::to_string(w->second.first + (nullable ? 1 : 0)) + ":" +
               std::to_string(w->second.second);
    }
    return out;
}

// Joins the shared DB2 fixture with one Pkg per run. Each test calls ConnectOrderEntry first,
// since Cursor and RunStmt work on the connection and package it sets up, and the tests that run
// sections end with NoMismatch, which looks back over the logged calls.
class Udb5Test : public Db2Test, public ::testing::WithParamInterface<Pkg> {
protected:
    // The order-entry schema mirrored for the release, creator VYM, packages
    // bound in VYMCAT; the thread's DB2 connection to it (alias DB2FX).
    void ConnectOrderEntry(const std::string& extraSql = "")
    {
        OrderEntry(std::string(VYM_SOURCE_DIR) + "/tests/fixtures/odbc/orderentry.sql");
        // Extra SQL goes into the SQLite source before the model is read, so its tables, views and
        // triggers pass through the mirror like the rest. Catalog rows with no counterpart in the
        // source are inserted by the test after this method returns.
        if (!extraSql.empty()) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open((home_ + "/oe.sqlite").c_str(), &db), SQLITE_OK);
            // The ASSERT macros leave a function by a plain return, so this method has to stay
            // void.
            ASSERT_EQ(sqlite3_exec(db, extraSql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        vymmirror::Model m;
        std::string why;
        const vymmirror::Release* r = vymmirror::FindRelease('C', GetParam().dllVer);
        ASSERT_NE(r, nullptr);
        ASSERT_TRUE(vymmirror::ReadModel(home_ + "/oe.sqlite", &m, &why)) << why;
        // Creator and package collection are separate arguments. The tests look up objects under
        // VYM, while SetPackage below must name VYMCAT, the collection the packages are bound in.
        ASSERT_TRUE(vymmirror::WriteMirror(m, *r, "VYM", "VYMCAT", home_ + "/DB2FX.sqlite", &why)) << why;
        AddAlias("DB2FX", 'C', static_cast<uint16_t>(GetParam().dllVer), "Fixture=" + home_ + "/DB2FX.sqlite");
        s_RDBConnCB* c = nullptr;
        // The connection is opened by alias, so the alias has to exist by now and its fixture file
        // has to be written. SetPackage comes last because it needs the thread's connection.
        ASSERT_EQ(rdb->RDBGethConn("DB2FX", &c), 0) << Edata().ErrMsg;
        ASSERT_EQ(rdb->RDBSetDB2Conn(c), 0);
        ASSERT_EQ(SetPackage("VYMCAT", PidOf(GetParam())).sqlcode, 0);
    }
    // The rows of a cursor: OPEN, FETCH to the end, CLOSE; each row its outputs as text.
    std::vector<std::vector<std::string>> Cursor(int section, std::vector<HostVar*> in, std::vector<HostVar*> out)
    {
        const sqla_program_id pid = PidOf(GetParam());
        std::vector<std::vector<std::string>> rows;
        // Inputs go with OPEN only and outputs with FETCH only. The method returns a value, so it
        // checks with EXPECT; an ASSERT would not compile here.
        sqlca ca = RunStmt(pid, SQLRT_OPEN, static_cast<uint16_t>(section), in, {});
        EXPECT_EQ(ca.sqlcode, 0) << section << ": " << std::string(ca.sqlerrmc, ca.sqlerrml);
        // Any code other than 0 ends the loop, be it the end of the rows or an error. The check
        // for 100 after the loop tells the two apart.
        while ((ca = RunStmt(pid, SQLRT_FETCH, static_cast<uint16_t>(section), {}, out, 3)).sqlcode == 0) {
            std::vector<std::string> row;
            // Masking the low bit makes a nullable variable match its base type, so 501 is read as
            // a small integer like 500. Types not named here are read as strings. The values are
            // copied out at once because the next FETCH fills the same variables.
            for (HostVar* h : out)
                row.push_back((h->type & ~1) == SQLRT_SMALLINT ? std::to_string(h->Small())
                              : (h->type & ~1) == SQLRT_INTEGER ? std::to_string(h->Int())
                              : (h->type & ~1) == SQLRT_CHAR    ? std::string(1, h->buf[0])
                                                                : h->Str());
            for (HostVar* h : out)
                EXPECT_TRUE(h->GuardIntact()) << section;
            rows.push_back(row);
        }
        EXPECT_EQ(ca.sqlcode, 100) << section << ": " << std::string(ca.sqlerrmc, ca.sqlerrml);
        // Closing lets a test run the same section again with other inputs, as the trigger count
        // test does with section 4.
        RunStmt(pid, SQLRT_CLOSE, static_cast<uint16_t>(section), {}, {});
        return rows;
    }
    // No call of the log was refused as unlike its section.
    static void NoMismatch()
    {
        // Walks the whole log, so one call at the end of a test covers every section it ran. Codes
        // such as 100 are expected results and pass; only -804 counts as a mismatch.
        for (const vymdb2rt::LogEntry& e : vymdb2rt::Log())
            EXPECT_NE(e.sqlcode, -804) << e.section << ": " << e.detail;
    }
};

// Both packages are bound in a 5.x mirror, each section with the lists of
// the 5.20 driver (5.00 less what it reads not), and nothing beyond them.
TEST_P(Udb5Test, EverySectionsListsAsTheDriverDeclaresThem)
{
    ConnectOrderEntry();
    sqlite3* db = nullptr;
    // Reads the mirror file directly with SQLite rather than through the DB2 calls, so this test
    // looks at what was bound and not at how a section runs.
    ASSERT_EQ(sqlite3_open((home_ + "/DB2FX.sqlite").c_str(), &db), SQLITE_OK);
    const std::string pkg = Rtrim(GetParam().name);
    std::map<int, int> callType;
    std::map<int, std::string> in, out;   // section -> "name:type:len ..."
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT section, call_type FROM db2_section WHERE package = ?1", -1, &s, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(s, 1, pkg.c_str(), -1, SQLITE_TRANSIENT);
    // Starts with every section bound for the package. Each one found in kSections is erased
    // below, so what is left at the end are the sections the table does not know.
    std::set<int> sections;
    while (sqlite3_step(s) == SQLITE_ROW) {
        sections.insert(sqlite3_column_int(s, 0));
        callType[sqlite3_column_int(s, 0)] = sqlite3_column_int(s, 1);
    }
    sqlite3_finalize(s);
    // Ordering by seq within section and direction matters: the rows are appended as they come,
    // and the comparison below covers the order of the variables as well as their types.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT section, dir, name, sqltype, sqllen FROM db2_hostvar WHERE package = ?1 "
                                     "ORDER BY section, dir, seq", -1, &s, nullptr), SQLITE_OK);
    sqlite3_bind_text(s, 1, pkg.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(s) == SQLITE_ROW) {
        // Direction 'I' goes to the inputs and every other value to the outputs. operator[]
        // creates the empty list at a section's first variable.
        std::string& list = *reinterpret_cast<const char*>(sqlite3_column_text(s, 1)) == 'I'
                                ? in[sqlite3_column_int(s, 0)] : out[sqlite3_column_int(s, 0)];
        list += (list.empty() ? "" : " ") + std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 2))) +
                ":" + std::to_string(sqlite3_column_int(s, 3)) + ":" + std::to_string(sqlite3_column_int(s, 4));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    for (const SectionLists& k : kSections) {
        auto x = k500Outputs.find(k.section);
        // Release 5.00 replaces the output list of sections 3, 8 and 9 only; for every other
        // section both releases share the 5.20 list. Inputs and call types have no exceptions.
        const char* outs = GetParam().dllVer == 1 && x != k500Outputs.end() ? x->second : k.out;
        // A section missing from the mirror gets 0 from operator[], which matches neither 24 nor
        // 26. This catches an absent section even where both of its lists would compare equal.
        EXPECT_EQ(callType[k.section], k.callType) << k.section;
        EXPECT_EQ(in[k.section], Expected(k.in)) << "section " << k.section << " inputs";
        EXPECT_EQ(out[k.section], Expected(outs)) << "section " << k.section << " outputs";
        sections.erase(k.section);
    }
    // The sections this file does not list are those of the name space
    // check, dependencies, triggers and routines (41 to 64).
    for (int s41 : sections)
        EXPECT_TRUE(s41 >= 41 && s41 <= 64) << "section " << s41;
}

// A view's text in pieces of 3600 bytes, in order; the check option with
// each; a table's trigger counts a row per event.
TEST_P(Udb5Test, ViewPiecesAndTriggerCounts)
{
    // Stops at 4206 characters, after 240 conditions (0 to 239). With the SELECT part in front and
    // the quotes added below, the view text has 4724 characters, so it takes two pieces: 3600 and
    // 1124.
    std::string where;
    for (int i = 0; where.size() < 4200; ++i)
        where += (i ? " OR order_id = " : "order_id = ") + std::to_string(i);
    ConnectOrderEntry("CREATE VIEW long_orders AS SELECT order_id FROM orders WHERE " + where + ";" +
                      "CREATE TRIGGER lines_a AFTER INSERT ON order_lines BEGIN SELECT 1; END;"
                      "CREATE TRIGGER lines_b AFTER INSERT ON order_lines BEGIN SELECT 2; END;"
                      "CREATE TRIGGER lines_c AFTER DELETE ON order_lines BEGIN SELECT 3; END;");
    HostVar cname(SQLRT_CSTR, 9), tname(SQLRT_CSTR, 19), seqno(SQLRT_SMALLINT, 2), status(SQLRT_CHAR, 1),
        textlen(SQLRT_INTEGER, 4), chktext(SQLRT_CSTR, 3601);
    cname.Set("VYM");
    tname.Set("long_orders");
    // The names are lower case: DB2 holds them quoted.
    std::string text = "SELECT order_id FROM orders WHERE " + where;
    // The closing quote is inserted first, at the blank after the name, so the position of the
    // opening quote is still right. Stepping by 2 passes the new quote and the "o", so the same
    // name is not found twice. Every name here is followed by a blank, which the search for it
    // needs.
    for (size_t at = 0; (at = text.find("order", at)) != std::string::npos; at += 2)
        text.insert(text.find_first_of(" ", at), "\"").insert(at, "\"");
    for (int section : {5, 6}) {
        // Section 5 returns the check option in second place and section 6 does not. Length and
        // text are the last two outputs of both, so the checks below count from the end of the
        // row.
        std::vector<HostVar*> out = section == 5 ? std::vector<HostVar*>{&seqno, &status, &textlen, &chktext}
                                                 : std::vector<HostVar*>{&seqno, &textlen, &chktext};
        auto rows = Cursor(section, {&cname, &tname}, out);
        ASSERT_EQ(rows.size(), 2u) << section;
        std::string joined;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i][0], std::to_string(i + 1));
            // The length belongs to the piece in this row, not to the whole view text.
            EXPECT_EQ(rows[i][out.size() - 2], std::to_string(rows[i].back().size()));
            joined += rows[i].back();
        }
        EXPECT_EQ(rows[0].back().size(), 3600u);
        // The pieces are joined with nothing between them, so a character lost or doubled at the
        // cut after 3600 would show here.
        EXPECT_EQ(joined, text) << section;
        if (section == 5) {
            EXPECT_EQ(rows[0][1], "N");
        }
    }
    HostVar i(SQLRT_INTEGER, 4), u(SQLRT_INTEGER, 4), d(SQLRT_INTEGER, 4);
    tname.Set("order_lines");
    // The same two variables are passed three times, as the section declares six inputs. Two
    // insert triggers and one delete trigger give two rows, and update, which has no trigger,
    // gives none.
    EXPECT_EQ(Cursor(4, {&cname, &tname, &cname, &tname, &cname, &tname}, {&i, &u, &d}),
              (std::vector<std::vector<std::string>>{{"2", "0", "0"}, {"0", "0", "1"}}));
    tname.Set("customers");
    // A table without triggers yields no row at all, not a row of zeros.
    EXPECT_TRUE(Cursor(4, {&cname, &tname, &cname, &tname, &cname, &tname}, {&i, &u, &d}).empty());
    NoMismatch();
}

// An index's key text ("+A-B"), a relationship's key column lists in
// 20-character slots, the relationships of a creator, the table list.
TEST_P(Udb5Test, KeysRelationshipsAndListsOverTheOrderEntryMirror)
{
    ConnectOrderEntry();
    const bool r520 = GetParam().dllVer == 2;
    HostVar cname(SQLRT_CSTR, 9), tname(SQLRT_CSTR, 19), icname(SQLRT_CSTR, 9), iname(SQLRT_CSTR, 19),
        rule(SQLRT_CHAR, 1), keyobid(SQLRT_SMALLINT, 2), colnames(SQLRT_CSTR, 321), s6(SQLRT_SMALLINT, 2),
        s7(SQLRT_SMALLINT, 2), pctfree(SQLRT_SMALLINT, 2), itype(SQLRT_CSTR, 4), keycols(SQLRT_SMALLINT, 2),
        keyunique(SQLRT_SMALLINT, 2);
    cname.Set("VYM");
    tname.Set("orders");
    // The sixth and seventh outputs of section 9 are userdef and sysreq in the 5.20 list but
    // pmapid and pctfree in the 5.00 list. All four are small integers, so the same two variables
    // serve both releases.
    std::vector<HostVar*> out{&icname, &iname, &rule, &keyobid, &colnames, &s6, &s7};
    // The 5.20 section has eleven outputs and the 5.00 one seven; the list passed has to match the
    // release's section.
    if (r520)
        out.insert(out.end(), {&pctfree, &itype, &keycols, &keyunique});
    std::map<std::string, std::vector<std::string>> byName;
    for (auto& row : Cursor(9, {&cname, &tname}, out))
        byName[row[1]] = row;
    // Checked before the lookup, because operator[] would add an empty row for a missing index and
    // the reads below would run past its end.
    ASSERT_EQ(byName.count("orders_recent"), 1u);
    const std::vector<std::string>& recent = byName["orders_recent"];
    // Creators come back padded to eight characters, while names such as the index name have no
    // padding.
    EXPECT_EQ(recent[0], "VYM     ");
    EXPECT_EQ(recent[2], "D");
    // Each key column follows its sign: minus for descending, plus for ascending. This index has
    // ordered descending, then order_id ascending.
    EXPECT_EQ(recent[4], "-ordered+order_id");
    EXPECT_EQ(recent[5], "1");   // user defined
    EXPECT_EQ(recent[6], "0");
    if (r520) {
        EXPECT_EQ(recent[7], "10");
        EXPECT_EQ(recent[8], "REG");
        EXPECT_EQ(recent[9], "2");
        EXPECT_EQ(recent[10], "-1");
    }

    // Columns: type names of 8 characters, the type's schema as stored.
    HostVar colname7(SQLRT_CSTR, 19), dattype(SQLRT_CSTR, 9), nulls7(SQLRT_CHAR, 1), codepage(SQLRT_SMALLINT, 2),
        longlength(SQLRT_INTEGER, 4), scale(SQLRT_SMALLINT, 2), colno(SQLRT_SMALLINT, 2),
        keyseq(SQLRT_SMALLINT | 1, 2), typename7(SQLRT_CSTR, 19), bschema7(SQLRT_CSTR, 9),
        defaultlen(SQLRT_INTEGER | 1, 4);
    // Key sequence and default length are nullable in this section's list, so their variables
    // carry the odd type. A plain type would not match the declaration.
    auto cols = Cursor(7, {&cname, &tname}, {&colname7, &dattype, &nulls7, &codepage, &longlength, &scale, &colno,
                                             &keyseq, &typename7, &bschema7, &defaultlen});
    ASSERT_EQ(cols.size(), 4u);
    // The same type appears under two names: the short one of eight characters (TIMESTMP) and the
    // full one (TIMESTAMP). Elements 8 and 9 are the type's name and its padded schema.
    EXPECT_EQ(cols[2][0] + " " + cols[2][1] + " " + cols[2][8] + " " + cols[2][9], "ordered TIMESTMP TIMESTAMP SYSIBM  ");

    // The foreign key of order_lines on items: both lists in 20-character slots.
    HostVar bname(SQLRT_CSTR, 19), coltype(SQLRT_CSTR, 9), colname(SQLRT_CSTR, 19), chktext(SQLRT_CSTR, 3601),
        colcount(SQLRT_SMALLINT, 2), typname(SQLRT_CSTR, 19), nulls(SQLRT_CHAR, 1), status(SQLRT_CHAR, 1);
    // The variables are named after the section's declaration, not after what they hold here:
    // iname is the dependent table, colname the parent table and typname the name of the
    // relationship.
    auto rels = Cursor(12, {&cname, &cname}, {&icname, &iname, &coltype, &colname, &typname, &nulls, &status});
    std::string toItems;
    for (auto& row : rels)
        if (row[1] == "order_lines" && row[3] == "items")
            toItems = row[4];
    // Section 13 looks up one relationship by name, so the name found in the list above must exist
    // before it goes into bname.
    ASSERT_FALSE(toItems.empty());
    EXPECT_EQ(rels.size(), 4u);
    tname.Set("order_lines");
    bname.Set(toItems);
    sqlca ca = RunStmt(PidOf(GetParam()), SQLRT_SELECT_INTO, 13, {&cname, &tname, &bname},
                       {&coltype, &colname, &colnames, &chktext, &colcount});
    ASSERT_EQ(ca.sqlcode, 0) << std::string(ca.sqlerrmc, ca.sqlerrml);
    // The section returns the parent's creator and table name here, then the two key column lists
    // and the number of key columns.
    EXPECT_EQ(coltype.Str(), "VYM     ");
    EXPECT_EQ(colname.Str(), "items");
    // One slot: "item_no" has 7 characters and 13 blanks fill it to 20. The second list has the
    // same content because the column has the same name in both tables.
    EXPECT_EQ(colnames.Str(), "item_no" + std::string(13, ' '));
    EXPECT_EQ(chktext.Str(), "item_no" + std::string(13, ' '));
    EXPECT_EQ(colcount.Small(), 1);

    // The table list by a creator pattern and an exact name; views only.
    HostVar t1(SQLRT_CHAR, 1), t2(SQLRT_CHAR, 1), t3(SQLRT_CHAR, 1), bschema(SQLRT_CSTR, 9), card(SQLRT_INTEGER, 4),
        type(SQLRT_CHAR, 1);
    cname.Set("VY%");
    tname.Set("%");
    // The section has three table type filters. Setting all of them to 'V' leaves only views, and
    // a one-character variable is written directly since it has no terminator.
    t1.buf[0] = t2.buf[0] = t3.buf[0] = 'V';
    EXPECT_EQ(Cursor(17, {&cname, &tname, &t1, &t2, &t3}, {&bschema, &bname, &card, &type}),
              (std::vector<std::vector<std::string>>{{"VYM     ", "order_totals", "-1", "V"}}));
    cname.Set("VYM");   // LIKE on the padded creator: 'VYM' alone does not match it
    EXPECT_TRUE(Cursor(17, {&cname, &tname, &t1, &t2, &t3}, {&bschema, &bname, &card, &type}).empty());
    NoMismatch();
}

// Checks with their columns and texts, a distinct type, aliases, table
// spaces, the signature, and the index lists with and without the catalog's
// own schemas and "SQL..." names.
TEST_P(Udb5Test, ChecksTypesAliasesSpacesSignatureAndIndexLists)
{
    // The check on qty has no name and the one on lo and hi has, so both a generated name and a
    // check over two columns are covered.
    ConnectOrderEntry("CREATE TABLE stock (item_no CHAR(8) NOT NULL, qty INTEGER CHECK (qty >= 0), lo INTEGER, "
                      "hi INTEGER, CONSTRAINT lo_hi CHECK (lo <= hi));");
    // These rows go straight into the mirror's catalog tables: a distinct type, an alias, an index
    // with an "SQL..." name and one in the SYSIBM schema. Creators have to be stored padded to
    // eight characters, as the mirror keeps them.
    RunSql("INSERT INTO udb_datatypes VALUES ('FIN     ', 'MONEY', 'T', 'DECIMAL', 9, 2, 0);"
           "INSERT INTO udb_tables (tabschema, tabname, type, colcount, tbspaceid, tableid, card, base_tabschema, "
           "base_tabname) VALUES ('VYM     ', 'OrdAlias', 'A', 0, 0, 0, -1, 'VYM     ', 'orders');"
           "INSERT INTO udb_indexes (indschema, indname, tabschema, tabname, uniquerule, colcount, iid) VALUES "
           "('VYM     ', 'SQL980101120000', 'VYM     ', 'orders', 'U', 1, 90), "
           "('SYSIBM  ', 'INDTABLES01', 'SYSIBM  ', 'SYSTABLES', 'U', 1, 91);"
           "INSERT INTO udb_indexcoluse VALUES ('VYM     ', 'SQL980101120000', 'total', 1, 'D'), "
           "('SYSIBM  ', 'INDTABLES01', 'NAME', 1, 'A');");
    const sqla_program_id pid = PidOf(GetParam());
    HostVar cname(SQLRT_CSTR, 9), tname(SQLRT_CSTR, 19), bname(SQLRT_CSTR, 19), colname(SQLRT_CSTR, 19),
        chkdata(SQLRT_CLOB, 32768);
    cname.Set("VYM");
    tname.Set("stock");
    auto checks = Cursor(33, {&cname, &tname}, {&bname, &colname});
    // One row for each pair of check and column, so lo_hi appears twice, with hi before lo. The
    // unnamed check gets "SQL" and fifteen digits, which fills the 18 characters of a name.
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_EQ(checks[0], (std::vector<std::string>{"SQL000000000000005", "qty"}));
    EXPECT_EQ(checks[1], (std::vector<std::string>{"lo_hi", "hi"}));
    EXPECT_EQ(checks[2], (std::vector<std::string>{"lo_hi", "lo"}));
    bname.Set("lo_hi");
    sqlca ca = RunStmt(pid, SQLRT_SELECT_INTO, 75, {&cname, &tname, &bname}, {&chkdata});
    ASSERT_EQ(ca.sqlcode, 0) << std::string(ca.sqlerrmc, ca.sqlerrml);
    EXPECT_EQ(chkdata.Lob(), "(lo <= hi)");   // as the mirror keeps it

    HostVar typname(SQLRT_CSTR, 19), longlength(SQLRT_INTEGER, 4), scale(SQLRT_SMALLINT, 2), codepage(SQLRT_SMALLINT, 2);
    // This section compares the creator exactly, and "FIN" finds the stored "FIN     ". The list
    // in section 74 takes patterns, so it is given "F%".
    cname.Set("FIN");
    tname.Set("MONEY");
    ca = RunStmt(pid, SQLRT_SELECT_INTO, 32, {&cname, &tname}, {&typname, &longlength, &scale, &codepage});
    ASSERT_EQ(ca.sqlcode, 0) << std::string(ca.sqlerrmc, ca.sqlerrml);
    EXPECT_EQ(typname.Str() + " " + std::to_string(longlength.Int()) + " " + std::to_string(scale.Small()),
              "DECIMAL 9 2");
    HostVar bschema(SQLRT_CSTR, 9);
    cname.Set("F%");
    tname.Set("M%");
    EXPECT_EQ(Cursor(74, {&cname, &tname}, {&bschema, &typname}),
              (std::vector<std::vector<std::string>>{{"FIN     ", "MONEY"}}));

    HostVar icname(SQLRT_CSTR, 9), iname(SQLRT_CSTR, 19), t1(SQLRT_CHAR, 1);
    cname.Set("VYM");
    tname.Set("OrdAlias");
    ca = RunStmt(pid, SQLRT_SELECT_INTO, 65, {&cname, &tname}, {&bschema, &bname, &icname, &iname});
    ASSERT_EQ(ca.sqlcode, 0) << std::string(ca.sqlerrmc, ca.sqlerrml);
    // For an alias the section returns the alias's own name in bname and the creator and name of
    // the table it stands for in icname and iname.
    EXPECT_EQ(bname.Str() + " -> " + icname.Str() + "." + iname.Str(), "OrdAlias -> VYM     .orders");
    tname.Set("orders");
    ASSERT_EQ(RunStmt(pid, SQLRT_SELECT_INTO, 66, {&cname, &tname}, {&t1}).sqlcode, 0);
    EXPECT_EQ(t1.buf[0], 'T');
    tname.Set("Ord%");
    // The creator is given without a wildcard and the row is still found, unlike section 17, where
    // "VYM" alone matches nothing. Only the name is a pattern here.
    EXPECT_EQ(Cursor(69, {&cname, &tname}, {&bschema, &bname, &icname, &iname}).size(), 1u);

    bname.Set("USERSPACE1");
    ca = RunStmt(pid, SQLRT_SELECT_INTO, 34, {&bname}, {&longlength, &t1});
    ASSERT_EQ(ca.sqlcode, 0) << std::string(ca.sqlerrmc, ca.sqlerrml);
    EXPECT_EQ(std::to_string(longlength.Int()) + t1.buf[0], "2D");
    bname.Set("NOSPACE");
    // An unknown table space gives 100, not an error, so a caller can tell "no such space" from a
    // failed statement.
    EXPECT_EQ(RunStmt(pid, SQLRT_SELECT_INTO, 34, {&bname}, {&longlength, &t1}).sqlcode, 100);
    EXPECT_EQ(Cursor(35, {}, {&bname, &t1}), (std::vector<std::vector<std::string>>{{"USERSPACE1", "D"}}));
    HostVar colnames(SQLRT_CSTR, 321);
    ASSERT_EQ(RunStmt(pid, SQLRT_SELECT_INTO, 40, {}, {&colnames}).sqlcode, 0);
    // The signature follows the release of the mirror, so the expected text differs between the
    // two runs.
    EXPECT_EQ(colnames.Str(), GetParam().dllVer == 2 ? "VYMDB2 05.02.0000" : "VYMDB2 05.00.0000");

    // Unique indexes: every one (36), not the catalog's (37), not "SQL..." (38), neither (39).
    HostVar t2(SQLRT_CHAR, 1), t3(SQLRT_CHAR, 1), colcount(SQLRT_SMALLINT, 2), rule(SQLRT_CHAR, 1);
    // All three filters ask for unique rule 'U', which leaves out indexes with another rule, such
    // as orders_recent with 'D'.
    t1.buf[0] = t2.buf[0] = t3.buf[0] = 'U';
    std::map<int, std::set<std::string>> names;
    for (int section : {36, 37, 38, 39})
        for (auto& row : Cursor(section, {&t1, &t2, &t3}, {&icname, &bname, &iname, &bschema, &colcount, &rule, &colnames}))
            names[section].insert(row[2] + (row[2] == "SQL980101120000" ? " " + row[6] : ""));
    EXPECT_TRUE(names[36].count("INDTABLES01") && names[36].count("SQL980101120000 -total")) << names[36].size();
    EXPECT_FALSE(names[37].count("INDTABLES01"));
    EXPECT_TRUE(names[37].count("SQL980101120000 -total"));
    EXPECT_TRUE(names[38].count("INDTABLES01"));
    EXPECT_FALSE(names[38].count("SQL980101120000 -total"));
    // Section 39 must lack exactly the two indexes inserted above, which shows that it drops no
    // other unique index. One more unique index in the SYSIBM schema or with an "SQL..." name
    // would change this count.
    EXPECT_EQ(names[39].size() + 2, names[36].size());
    NoMismatch();
}

// Test names may hold only letters, digits and underscores, so the release text with its dot
// cannot be used; the generator returns R520 or R500.
INSTANTIATE_TEST_SUITE_P(Releases, Udb5Test, ::testing::ValuesIn(kPkgs),
                         [](const ::testing::TestParamInfo<Pkg>& p) { return p.param.dllVer == 2 ? "R520" : "R500"; });

// The 5.x mirror: creators of 8 and names of 18 at most, each longer one
// named and nothing written; no identity or generated column; 5.00 without
// BIGINT or DATALINK.
TEST_F(Db2Test, Udb5MirrorNamesAndTypes)
{
    const std::string src = home_ + "/u5.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(src.c_str(), &db), SQLITE_OK);
    // Table and check name have 19 characters each, one more than the limit. Table t has the
    // column kinds that differ between the releases or that the mirror cannot express.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, big BIGINT, link DATALINK, "
                           "twice INTEGER GENERATED ALWAYS AS (id * 2));"
                           "CREATE TABLE a_name_of_nineteen_ (x INTEGER, CONSTRAINT a_check_of_nineteen CHECK (x > 0));",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    vymmirror::Model m;
    std::string why;
    ASSERT_TRUE(vymmirror::ReadModel(src, &m, &why)) << why;
    for (const Pkg& p : kPkgs) {
        const vymmirror::Release* r = vymmirror::FindRelease('C', p.dllVer);
        ASSERT_NE(r, nullptr);
        const std::string out = home_ + "/u5_" + std::to_string(p.dllVer) + ".sqlite";
        // "CREATOR9X" has nine characters, one too many. The message must name the creator and the
        // table together, so one attempt reports both.
        EXPECT_FALSE(vymmirror::WriteMirror(m, *r, "CREATOR9X", "VYMCAT", out, &why));
        // The check's name is replaced (CK1), the others are refused.
        for (const char* named : {"creator \"CREATOR9X\"", "table \"a_name_of_nineteen_\""})
            EXPECT_NE(why.find(named), std::string::npos) << why;
        EXPECT_EQ(why.find("a_check_of_nineteen"), std::string::npos) << why;
        // The same path is used for the successful write below, so a file left by the refused
        // attempt must not be there.
        EXPECT_FALSE(std::filesystem::exists(out)) << out;

        // Works on a copy because the model is read once for both releases. Erasing from m would
        // leave the second pass without the long table name it expects to see refused.
        vymmirror::Model fits = m;
        std::erase_if(fits.tables, [](const vymmirror::Table& t) { return t.name != "t"; });
        ASSERT_TRUE(vymmirror::WriteMirror(fits, *r, "ABC", "VYMCAT", out, &why)) << why;
        ASSERT_EQ(sqlite3_open(out.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        // COALESCE turns a null dl_features into "-", since the loop below builds a std::string
        // from each value and a null pointer would be undefined there.
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT colname, typename, length, scale, identity, generated, "
                                         "COALESCE(dl_features, '-'), length(tabschema) FROM udb_columns ORDER BY colno",
                                     -1, &s, nullptr), SQLITE_OK);
        std::vector<std::string> got;
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::string row;
            // The bound is the number of columns in the SELECT above, so the two have to change
            // together.
            for (int c = 0; c < 8; ++c)
                row += (c ? " " : "") + std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
            got.push_back(row);
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        // Each text ends with 8, the padded length of creator ABC, and shows N and a blank for
        // identity and generated, even for id and twice. Release 5.00 turns BIGINT into DECIMAL 19
        // and DATALINK into VARCHAR 200; 5.20 keeps both types.
        const std::vector<std::string> want =
            p.dllVer == 2 ? std::vector<std::string>{"id INTEGER 4 0 N   - 8", "big BIGINT 8 0 N   - 8",
                                                     "link DATALINK 200 0 N   UNNNNNN 8", "twice INTEGER 4 0 N   - 8"}
                          : std::vector<std::string>{"id INTEGER 4 0 N   - 8", "big DECIMAL 19 0 N   - 8",
                                                     "link VARCHAR 200 0 N   - 8", "twice INTEGER 4 0 N   - 8"};
        EXPECT_EQ(got, want) << p.release;
    }
}

// vym fixture mirror --release 5.20|5.00 binds the release's package; vym
// alias add --release takes the fixture only for its own release.
TEST_F(Db2Test, Udb5FixtureAndAliasThroughTheHostProgram)
{
    const std::string src = OrderEntry(std::string(VYM_SOURCE_DIR) + "/tests/fixtures/odbc/orderentry.sql");
    for (const Pkg& p : kPkgs) {
        const std::string out = home_ + "/cli" + std::to_string(p.dllVer) + ".sqlite";
        CliRun r = RunVym(home_, std::string("fixture mirror --dbms db2udb --release ") + p.release +
                                     " --creator ABC --proc-qual VYMCOLL '" + src + "' '" + out + "'");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        EXPECT_NE(r.Output.find("packages bound in VYMCOLL"), std::string::npos) << r.Output;
        // The alias name ends in the release's number, DB2U2 or DB2U1, so the two passes do not
        // collide.
        r = RunVym(home_, std::string("alias add DB2U") + std::to_string(p.dllVer) + " --dbms db2udb --release " +
                              p.release + " --fixture '" + out + "'");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        DSS_DBAliasRec rec{};
        ASSERT_EQ(dss->DSSGetDBAlias(("DB2U" + std::to_string(p.dllVer)).c_str(), &rec), 0);
        EXPECT_EQ(rec.DBAliasDBMSDLLVer, p.dllVer);
        EXPECT_EQ(rec.DBMSType, 'C');
        // The alias command names no collection, so this value has to come from the fixture, where
        // the mirror command put it with --proc-qual.
        EXPECT_STREQ(rec.StoredProcQual, "VYMCOLL");
        // Offers the fixture with the other release. The command must fail, and its message must
        // name the release the fixture was made for.
        r = RunVym(home_, std::string("alias add DB2X --dbms db2udb --release ") + (p.dllVer == 2 ? "5.00" : "5.20") +
                              " --fixture '" + out + "'");
        EXPECT_EQ(r.Exit, 1);
        EXPECT_NE(r.Output.find(std::string("stands in for DB2 UDB ") + p.release), std::string::npos) << r.Output;

        // The fixture holds the release's package, bound in the collection.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(out.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT contoken FROM db2_package WHERE collection = 'VYMCOLL' AND package = ?1",
                                     -1, &s, nullptr), SQLITE_OK);
        const std::string pkg = Rtrim(p.name);
        sqlite3_bind_text(s, 1, pkg.c_str(), -1, SQLITE_TRANSIENT);
        // A row is required before the column is read. The token is compared before the statement
        // is finalised, because the text belongs to the statement and is gone afterwards.
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW) << pkg;
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), p.token);
        sqlite3_finalize(s);
        sqlite3_close(db);
    }
    // The creator has eleven characters against a limit of eight. The command must refuse it by
    // name and leave no file, just as the library call does in the test above.
    CliRun r = RunVym(home_, "fixture mirror --dbms db2udb --release 5.20 --creator LONGCREATOR '" + src + "' '" +
                                 home_ + "/long.sqlite'");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Output.find("creator \"LONGCREATOR\""), std::string::npos) << r.Output;
    EXPECT_FALSE(std::filesystem::exists(home_ + "/long.sqlite"));
}

}  // namespace
