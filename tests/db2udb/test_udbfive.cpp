// test_udbfive - the DB2 UDB releases 7.20, 7.10, 6.10, 5.20 and 5.00.
// First the stand-in's sections 41 to 64 of the 5.20 and 5.00 packages, run
// as the precompiled drivers run them over a 5.x mirror of the DB2 test
// schema with the 5.x routine and trigger scripts: what the name space
// check counts, the dependencies, triggers, routines and routine lists.
// Then the five releases side by side on one order entry source.
#include "clirun.h"
#include "clitsv.h"
#include "db2prog.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---- the 5.20 and 5.00 packages' sections 41 to 64 ------------------------------

struct Udb5Package {
    const char* name;   // as the program id carries it, blank-padded to 8
    int release;        // DBMSDLLVer of the mirror
};

void PrintTo(const Udb5Package& p, std::ostream* os)
{
    *os << p.name;
}

const Udb5Package kUdb5Packages[] = {{"RXC2229 ", 2}, {"RX0C2129", 1}};

// A host variable of the 5.20 driver: an input set from a value, or an
// output read back.
HostVar Cstr(uint32_t len, const std::string& v = "")
{
    HostVar h(SQLRT_CSTR, len);
    h.Set(v);
    return h;
}

HostVar Char1(char v = ' ')
{
    HostVar h(SQLRT_CHAR, 1);
    h.buf[0] = v;
    return h;
}

HostVar Small(int16_t v = 0)
{
    HostVar h(SQLRT_SMALLINT, 2);
    std::memcpy(h.buf.data(), &v, 2);
    return h;
}

HostVar Int()
{
    return HostVar(SQLRT_INTEGER, 4);
}

HostVar Varchar(uint32_t len, const std::string& bytes)
{
    HostVar h(SQLRT_VARCHAR, len);
    const int16_t n = static_cast<int16_t>(bytes.size());
    std::memcpy(h.buf.data(), &n, 2);
    std::memcpy(h.buf.data() + 2, bytes.data(), bytes.size());
    return h;
}

class Udb5Sections : public Db2Test, public ::testing::WithParamInterface<Udb5Package> {
protected:
    void SetUp() override
    {
        Db2Test::SetUp();
        const std::string src = home_ + "/u5src.sqlite", out = home_ + "/U5.sqlite";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(src.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, kDb2Schema, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        vymmirror::Model m;
        std::string why;
        ASSERT_TRUE(vymmirror::ReadModel(src, &m, &why)) << why;
        const vymmirror::Release* r = vymmirror::FindRelease('C', GetParam().release);
        ASSERT_NE(r, nullptr);
        ASSERT_TRUE(vymmirror::WriteMirror(m, *r, "ABC", "VYMCOLL", out, &why)) << why;
        for (const char* f : {"types.sql", "aliases.sql", "routines5.sql", "triggers5.sql"})
            RunFile(out, std::string(VYM_DB2UDB_FIXTURE_DIR) + "/" + f);
        ASSERT_TRUE(ReadToken(out)) << GetParam().name << " is not defined in the fixture";
        AddAlias("U5", 'C', static_cast<uint16_t>(GetParam().release), "Fixture=" + out);
        s_RDBConnCB* c = nullptr;
        ASSERT_EQ(rdb->RDBGethConn("U5", &c), 0) << Edata().ErrMsg;
        ASSERT_EQ(rdb->RDBSetDB2Conn(c), 0);
        pid_ = TestPid(token_.c_str());
        std::memcpy(pid_.pkgname, GetParam().name, 8);
        ASSERT_EQ(SetPackage("VYMCOLL", pid_).sqlcode, 0);
    }
    static void RunFile(const std::string& fixture, const std::string& script)
    {
        std::ifstream in(script);
        std::stringstream sql;
        sql << in.rdbuf();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(fixture.c_str(), &db), SQLITE_OK);
        char* msg = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, &msg), SQLITE_OK) << script << ": "
                                                                                          << (msg ? msg : "");
        sqlite3_free(msg);
        sqlite3_close(db);
    }
    // The consistency token the fixture defines for the package.
    bool ReadToken(const std::string& fixture)
    {
        sqlite3* db = nullptr;
        sqlite3_open(fixture.c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT contoken FROM db2_pkgdef WHERE family = 'C' AND package = rtrim(?)", -1, &st,
                           nullptr);
        sqlite3_bind_text(st, 1, GetParam().name, -1, SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW)
            token_ = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return token_.size() == 8;
    }
    // The first value `sql` gives on the mirror.
    std::string MirrorText(const char* sql)
    {
        sqlite3* db = nullptr;
        sqlite3_open((home_ + "/U5.sqlite").c_str(), &db);
        sqlite3_stmt* st = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(db);
        EXPECT_FALSE(out.empty()) << sql;
        return out;
    }
    // A singleton select: its SQLCODE.
    int32_t Select(int section, std::vector<HostVar*> in, std::vector<HostVar*> out)
    {
        return RunStmt(pid_, SQLRT_SELECT_INTO, static_cast<uint16_t>(section), in, out).sqlcode;
    }
    // A cursor opened with `in` and fetched to its end into `out`, `row`
    // called after each fetch; the close's SQLCODE must be 0. The number of
    // rows, or the failing SQLCODE.
    int Cursor(int section, std::vector<HostVar*> in, std::vector<HostVar*> out, const std::function<void()>& row)
    {
        const auto s = static_cast<uint16_t>(section);
        int32_t code = RunStmt(pid_, SQLRT_OPEN, s, in, {}).sqlcode;
        int n = 0;
        while (code == 0 && (code = RunStmt(pid_, SQLRT_FETCH, s, {}, out).sqlcode) == 0) {
            ++n;
            row();
        }
        EXPECT_EQ(RunStmt(pid_, SQLRT_CLOSE, s, {}, {}).sqlcode, 0) << section;
        return code == 100 ? n : code;
    }
    // A count of sections 42 to 49 for its inputs.
    int32_t Count(int section, std::vector<HostVar*> in)
    {
        HostVar card = Int();
        const int32_t code = Select(section, in, {&card});
        return code == 0 ? card.Int() : -1000 + code;
    }
    // No call was refused for its section or host variables.
    static void ExpectNoMismatch()
    {
        for (const vymdb2rt::LogEntry& e : vymdb2rt::Log())
            EXPECT_TRUE(e.sqlcode != -804 && e.sqlcode != -805 && e.sqlcode != -818 && e.sqlcode != -1013)
                << "section " << e.section << ": " << e.sqlcode << " " << e.detail;
    }
    void TearDown() override
    {
        ExpectNoMismatch();
        Db2Test::TearDown();
    }
    sqla_program_id pid_{};
    std::string token_;
};

// The name space check's singletons: what each counts or gives.
TEST_P(Udb5Sections, NameSpaceQueries)
{
    struct Case {
        int section;
        std::vector<std::string> in;   // texts; a number for parm_count
        int32_t want;                  // a count, or the letter, or -900 for 100
    } cases[] = {
        {41, {"ABC", "Orders"}, 'T'},         {41, {"ABC", "BigOrders"}, 'V'},    {41, {"ABC", "OrdAlias"}, 'A'},
        {41, {"ABC", "Nothing"}, -900},       {42, {"FIN", "MONEY"}, 1},          {42, {"FIN", "EURO"}, 0},
        {43, {"BP8K"}, 1},                    {43, {"NG1"}, 0},                   {44, {"NG1"}, 1},
        {49, {"NODEGRP1"}, 1},                {49, {"BP8K"}, 0},                  {46, {"ABC", "AddOne"}, 2},
        {46, {"ABC", "Restock"}, 0},          {48, {"ABC", "Restock"}, 1},        {48, {"ABC", "AddOne"}, 0},
        {47, {"ABC", "Restock", "3"}, 1},     {47, {"ABC", "Restock", "2"}, 0},   {47, {"ABC", "Audit", "0"}, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.section) + " " + k.in[0]);
        std::vector<HostVar> vars;
        vars.reserve(4);
        for (size_t i = 0; i < k.in.size(); ++i) {
            const bool count = k.section == 47 && i == 2;
            const bool schema = k.section != 43 && k.section != 44 && k.section != 49 && i == 0;
            vars.push_back(count ? Small(static_cast<int16_t>(std::stoi(k.in[i]))) : Cstr(schema ? 9 : 19, k.in[i]));
        }
        std::vector<HostVar*> in;
        for (HostVar& v : vars)
            in.push_back(&v);
        if (k.section == 41) {
            HostVar type = Char1();
            const int32_t code = Select(k.section, in, {&type});
            EXPECT_EQ(code == 100 ? -900 : code == 0 ? type.buf[0] : code, k.want);
        } else {
            EXPECT_EQ(Count(k.section, in), k.want);
        }
    }
}

// A function with its count and signature, two bytes per type low byte
// first as the mirror's server orders them: INTEGER (24) for the generated
// overload of AddOne, DECIMAL (16) for ADDONE_DEC, INTEGER then VARCHAR
// (56) for Concat.
TEST_P(Udb5Sections, FunctionsBySignature)
{
    struct Case {
        const char* name;
        int16_t count;
        std::string signature;
        int32_t want;
    } cases[] = {
        {"AddOne", 1, std::string("\x18\x00", 2), 1},          {"AddOne", 1, std::string("\x10\x00", 2), 1},
        {"AddOne", 1, std::string("\x00\x18", 2), 0},          {"AddOne", 2, std::string("\x18\x00\x18\x00", 4), 0},
        {"Concat", 2, std::string("\x18\x00\x38\x00", 4), 1},  {"Pi", 0, "", 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.name) + " " + std::to_string(k.count));
        HostVar cname = Cstr(9, "ABC"), tname = Cstr(19, k.name), count = Small(k.count),
                sig = Varchar(180, k.signature);
        EXPECT_EQ(Count(45, {&cname, &tname, &count, &sig}), k.want);
    }
}

// A trigger's and an index's table, the schema as the catalog pads it.
TEST_P(Udb5Sections, TriggerAndIndexTables)
{
    HostVar iname = Cstr(19, "OrdersAudit"), icname = Cstr(9, "ABC");
    HostVar tbname = Cstr(19), tbcreator = Cstr(9), t1 = Char1(), t2 = Char1(), t3 = Char1();
    ASSERT_EQ(Select(50, {&iname, &icname}, {&tbname, &tbcreator, &t1, &t2, &t3}), 0);
    EXPECT_EQ(tbname.Str(), "Orders");
    EXPECT_EQ(tbcreator.Str(), "ABC     ");
    EXPECT_EQ(std::string({t1.buf[0], t2.buf[0], t3.buf[0]}), "UAS");
    HostVar other = Cstr(19, "LinesNew"), trg = Cstr(9, "TRG");
    ASSERT_EQ(Select(50, {&other, &trg}, {&tbname, &tbcreator, &t1, &t2, &t3}), 0);
    EXPECT_EQ(tbname.Str() + "/" + std::string({t1.buf[0], t2.buf[0], t3.buf[0]}), "Lines/IBR");
    HostVar gone = Cstr(19, "OrdersAudit"), wrong = Cstr(9, "TRG");
    EXPECT_EQ(Select(50, {&gone, &wrong}, {&tbname, &tbcreator, &t1, &t2, &t3}), 100);
    // An index and the primary key, under the names the mirror gave them.
    const std::string index = MirrorText("SELECT indname FROM udb_indexes WHERE tabname = 'Lines'");
    HostVar ix = Cstr(19, index), ixc = Cstr(9, "ABC");
    HostVar tb = Cstr(19), tbc = Cstr(9);
    ASSERT_EQ(Select(51, {&ix, &ixc}, {&tb, &tbc}), 0) << index;
    EXPECT_EQ(tb.Str() + "." + tbc.Str(), "Lines.ABC     ");
    const std::string key = MirrorText("SELECT constname FROM udb_tabconst WHERE tabname = 'Lines' AND type = 'P'");
    HostVar bname = Cstr(19, key), cname = Cstr(9, "ABC"), tname = Cstr(19, "Lines"), type = Char1();
    ASSERT_EQ(Select(52, {&bname, &cname, &tname}, {&type}), 0) << key;
    EXPECT_EQ(type.buf[0], 'P');
    HostVar orders = Cstr(19, "Orders");
    EXPECT_EQ(Select(52, {&bname, &cname, &orders}, {&type}), 100);
}

// The dependency union of nine queries, the object needed first: the view on its
// table, triggers on theirs (also one of another schema), aliases on their
// targets; the alias whose target is gone has no letter and is left out.
TEST_P(Udb5Sections, Dependencies)
{
    std::vector<HostVar> names;
    for (int i = 0; i < 9; ++i)
        names.push_back(Cstr(9, "ABC"));
    std::vector<HostVar*> in;
    for (HostVar& v : names)
        in.push_back(&v);
    HostVar bschema = Cstr(9), bname = Cstr(19), t1 = Char1(), tbcreator = Cstr(9), tbname = Cstr(19), t2 = Char1();
    std::vector<std::string> got;
    const int n = Cursor(53, in, {&bschema, &bname, &t1, &tbcreator, &tbname, &t2}, [&] {
        got.push_back(bschema.Str() + bname.Str() + " " + t1.buf[0] + " <- " + tbcreator.Str() + tbname.Str() + " " +
                      t2.buf[0]);
    });
    EXPECT_EQ(n, 10);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{
                       "ABC     BigOrders V <- ABC     BigAlias A", "ABC     Lines T <- ABC     LinesGone R",
                       "ABC     Lines T <- ABC     LinesGone2 R", "ABC     Lines T <- TRG     LinesNew R",
                       "ABC     OrdAlias A <- ABC     AliasOfAlias A", "ABC     Orders T <- ABC     BigOrders V",
                       "ABC     Orders T <- ABC     OrdAlias A", "ABC     Orders T <- ABC     OrdersAudit R",
                       "ABC     Orders T <- ABC     OrdersNew R", "ABC     Orders T <- ABC     OrdersUpd R"}));
}

// A table's three triggers with their letters and text lengths, and a
// trigger's text whole in the 32768-byte CLOB.
TEST_P(Udb5Sections, TriggersAndText)
{
    HostVar cname = Cstr(9, "ABC"), tname = Cstr(19, "Orders");
    HostVar bschema = Cstr(9), bname = Cstr(19), t1 = Char1(), t2 = Char1(), t3 = Char1(), t4 = Char1(),
            len = Int();
    std::vector<std::string> got;
    const int n = Cursor(54, {&cname, &tname}, {&bschema, &bname, &t1, &t2, &t3, &t4, &len}, [&] {
        got.push_back(bschema.Str() + bname.Str() + " " + std::string({t1.buf[0], t2.buf[0], t3.buf[0], t4.buf[0]}));
        if (bname.Str() == "OrdersAudit") {
            EXPECT_EQ(len.Int(), 120);
        }
    });
    EXPECT_EQ(n, 3);
    EXPECT_EQ(got, (std::vector<std::string>{"ABC     OrdersAudit AUSN", "ABC     OrdersNew AIRY",
                                             "ABC     OrdersUpd BURY"}));
    HostVar trg = Cstr(9, "ABC"), name = Cstr(19, "OrdersAudit"), text(SQLRT_CLOB, 32768);
    ASSERT_EQ(Select(55, {&trg, &name}, {&text}), 0);
    EXPECT_EQ(text.Lob().size(), 120u);
    EXPECT_EQ(text.Lob().rfind("CREATE TRIGGER OrdersAudit AFTER UPDATE", 0), 0u) << text.Lob();
    EXPECT_TRUE(text.GuardIntact());
    HostVar none = Cstr(19, "NoSuch");
    EXPECT_EQ(Select(55, {&trg, &none}, {&text}), 100);
}

// The functions of a name and each one's rows: section 57 counts exactly
// the rows section 58 returns, for every function of the script; the
// parameters first, without names, then the result ('C') and the cast-from
// type or a table function's columns ('R'), named.
TEST_P(Udb5Sections, FunctionsAndTheirRows)
{
    struct Fn {
        const char* name;
        std::vector<std::string> specifics;   // "specific origin kind deterministic source"
    } fns[] = {
        {"AddOne", {"ADDONE_DEC E S N -", "SQL980512101530123 E S Y -"}},
        {"Twice", {"TWICE_INT U S Y ABC     .SQL980512101530123"}},
        {"Money1", {"MONEY1 U S Y SYSIBM  ."}},
        {"Concat", {"CONCAT2 E S Y -"}},
        {"Pi", {"PI0 E S Y -"}},
        {"Split", {"SPLIT1 E T Y -"}},
    };
    std::map<std::string, std::vector<std::string>> rowsOf;
    for (const Fn& f : fns) {
        SCOPED_TRACE(f.name);
        HostVar cname = Cstr(9, "ABC"), tname = Cstr(19, f.name);
        HostVar bschema = Cstr(9), bname = Cstr(19), colname = Cstr(19), t1 = Char1(), t2 = Char1(),
                colcount = Small(), card = Int(), coltype = Cstr(9), dattype = Cstr(9),
                colnames(SQLRT_CSTR + 1, 321), icname(SQLRT_CSTR + 1, 9), iname(SQLRT_CSTR + 1, 19);
        std::vector<HostVar> flags(9, Char1());
        std::vector<HostVar*> out{&bschema, &bname, &colname, &t1, &t2, &colcount};
        for (HostVar& v : flags)
            out.push_back(&v);
        for (HostVar* v : {&card, &coltype, &dattype, &colnames, &icname, &iname})
            out.push_back(v);
        std::vector<std::string> got;
        std::vector<std::string> specifics;
        const int n = Cursor(56, {&cname, &tname}, out, [&] {
            const std::string source =
                icname.ind < 0 ? "-" : icname.Str() + "." + (iname.ind < 0 ? std::string() : iname.Str());
            got.push_back(colname.Str() + " " + t1.buf[0] + " " + t2.buf[0] + " " + flags[0].buf[0] + " " + source);
            specifics.push_back(colname.Str());
            icname.ind = iname.ind = colnames.ind = 0;
        });
        EXPECT_EQ(n, static_cast<int>(f.specifics.size()));
        EXPECT_EQ(got, f.specifics);
        for (const std::string& specific : specifics) {
            HostVar owner = Cstr(9, "ABC     "), fname = Cstr(19, f.name), fspec = Cstr(19, specific), tid = Small();
            ASSERT_EQ(Select(57, {&owner, &fname, &fspec}, {&tid}), 0);
            HostVar t8 = Char1(), colno = Small(), ptype = Cstr(9), typname = Cstr(19), length = Int(),
                    scale = Small(), codepage = Small(), pname(SQLRT_CSTR + 1, 19), t7 = Char1();
            std::vector<std::string>& rows = rowsOf[specific];
            const int r = Cursor(58, {&owner, &fname, &fspec},
                                 {&t8, &colno, &ptype, &typname, &length, &scale, &codepage, &pname, &t7}, [&] {
                rows.push_back(std::string(1, t8.buf[0]) + " " + typname.Str() + " " +
                               (pname.ind < 0 ? "-" : pname.Str()));
                pname.ind = 0;
            });
            EXPECT_EQ(r, tid.Small()) << specific;
        }
    }
    EXPECT_EQ(rowsOf["ADDONE_DEC"], (std::vector<std::string>{"P DECIMAL -", "C INTEGER -", "R DECIMAL -"}));
    EXPECT_EQ(rowsOf["CONCAT2"], (std::vector<std::string>{"P INTEGER -", "P VARCHAR -", "C VARCHAR -"}));
    EXPECT_EQ(rowsOf["PI0"], (std::vector<std::string>{"C DOUBLE -"}));
    EXPECT_EQ(rowsOf["SPLIT1"],
              (std::vector<std::string>{"P VARCHAR -", "R VARCHAR w1", "R CHAR w2", "R INTEGER n"}));
    EXPECT_EQ(rowsOf["MONEY1"], (std::vector<std::string>{"P MONEY -", "C MONEY -"}));
}

// The procedures of a name and their parameters by ordinal, each mode as
// text (2, 5 and 3 characters); a procedure without parameters has none.
TEST_P(Udb5Sections, ProceduresAndTheirParameters)
{
    struct Proc {
        const char* name;
        const char* row;   // "specific parms results determ fenced language style external"
        std::vector<std::string> parms;
    } procs[] = {
        {"Restock", "RESTOCK 3 1 Y N C DB2DARI stocklib!restock",
         {"1 INTEGER item IN", "2 SMALLINT qty INOUT", "3 CHAR note OUT"}},
        {"Audit", "SQL980601090000456 0 0 N Y JAVA GENERAL Audit.run", {}},
    };
    for (const Proc& p : procs) {
        SCOPED_TRACE(p.name);
        HostVar cname = Cstr(9, "ABC"), tname = Cstr(19, p.name);
        HostVar bschema = Cstr(9), bname = Cstr(19), colname = Cstr(19), colcount = Small(), tid = Small(),
                t1 = Char1(), t2 = Char1(), coltype = Cstr(9), dattype = Cstr(9), colnames(SQLRT_CSTR + 1, 321);
        std::string row;
        ASSERT_EQ(Cursor(59, {&cname, &tname},
                         {&bschema, &bname, &colname, &colcount, &tid, &t1, &t2, &coltype, &dattype, &colnames},
                         [&] {
                             row = colname.Str() + " " + std::to_string(colcount.Small()) + " " +
                                   std::to_string(tid.Small()) + " " + t1.buf[0] + " " + t2.buf[0] + " " +
                                   coltype.Str() + " " + dattype.Str() + " " + colnames.Str();
                         }),
                  1);
        EXPECT_EQ(row, p.row);
        HostVar owner = Cstr(9, "ABC     "), fname = Cstr(19, p.name), fspec = Cstr(19, colname.Str());
        HostVar colno = Small(), ptype = Cstr(9), typname = Cstr(19), length = Int(), scale = Small(),
                codepage = Small(), icname = Cstr(9), prmode = Cstr(6);
        std::vector<std::string> parms;
        Cursor(60, {&owner, &fname, &fspec}, {&colno, &ptype, &typname, &length, &scale, &codepage, &icname, &prmode},
               [&] {
                   parms.push_back(std::to_string(colno.Small()) + " " + typname.Str() + " " + icname.Str() + " " +
                                   prmode.Str());
               });
        EXPECT_EQ(parms, p.parms);
    }
}

// The routine lists: the section by exact or pattern creator and name,
// functions for 'Y' and 'N', procedures for 'E', 'Z' for neither; each
// row's kind 'F' or 'P'.
TEST_P(Udb5Sections, RoutineLists)
{
    struct Case {
        int section;
        const char *creator, *name;
        const char* selectors;
        std::vector<std::string> want;
    } cases[] = {
        {61, "ABC", "AddOne", "YNZ", {"ABC     AddOne F"}},
        {61, "ABC", "Restock", "YNE", {"ABC     Restock P"}},
        {61, "ABC", "Restock", "YNZ", {}},
        {62, "AB%", "Pi", "YNE", {"ABC     Pi F"}},
        {63, "ABC", "%", "ZZE", {"ABC     Audit P", "ABC     Restock P"}},
        {63, "ABC", "%", "YNZ",
         {"ABC     AddOne F", "ABC     Concat F", "ABC     Money1 F", "ABC     Pi F", "ABC     Split F",
          "ABC     Twice F"}},
        {64, "A%", "T%", "YNE", {"ABC     Twice F"}},
        {64, "%", "%", "ZZZ", {}},
        {63, "ABC", "R%", "YNE", {"ABC     Restock P"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.section) + " " + k.creator + "." + k.name + " " + k.selectors);
        HostVar c1 = Cstr(9, k.creator), n1 = Cstr(19, k.name), s1 = Char1(k.selectors[0]), s2 = Char1(k.selectors[1]),
                c2 = Cstr(9, k.creator), n2 = Cstr(19, k.name), s3 = Char1(k.selectors[2]);
        HostVar bschema = Cstr(9), bname = Cstr(19), kind = Char1();
        std::vector<std::string> got;
        Cursor(k.section, {&c1, &n1, &s1, &s2, &c2, &n2, &s3}, {&bschema, &bname, &kind},
               [&] { got.push_back(bschema.Str() + bname.Str() + " " + kind.buf[0]); });
        std::vector<std::string> want = k.want;
        EXPECT_EQ(got, want);
    }
}

// Every section 41 to 64 is bound with its call type: singletons 41 to 52,
// 55 and 57, cursors the others.
TEST_P(Udb5Sections, EverySectionBound)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((home_ + "/U5.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT section, call_type FROM db2_section WHERE family = 'C' AND package = "
                                 "rtrim(?) AND section BETWEEN 41 AND 64 ORDER BY section",
                                 -1, &st, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(st, 1, GetParam().name, -1, SQLITE_STATIC);
    std::string got, want;
    while (sqlite3_step(st) == SQLITE_ROW)
        got += std::to_string(sqlite3_column_int(st, 0)) + ":" + std::to_string(sqlite3_column_int(st, 1)) + " ";
    sqlite3_finalize(st);
    sqlite3_close(db);
    for (int s = 41; s <= 64; ++s)
        want += std::to_string(s) + ":" + ((s <= 52 || s == 55 || s == 57) ? "24 " : "26 ");
    EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(Packages, Udb5Sections, ::testing::ValuesIn(kUdb5Packages),
                         [](const ::testing::TestParamInfo<Udb5Package>& i) {
                             return std::string(i.param.release == 2 ? "R0520" : "R0500");
                         });

// ---- the five releases side by side ---------------------------------------------

struct UdbRel {
    const char* name;    // as `--release` takes it
    int ver;             // DBMSDLLVer, also a table's DBMSRel
};

void PrintTo(const UdbRel& r, std::ostream* os)
{
    *os << r.name;
}

const UdbRel kUdbReleases[] = {{"7.20", 29}, {"7.10", 28}, {"6.10", 3}, {"5.20", 2}, {"5.00", 1}};

// The releases whose driver library this build makes (VYM_UDB_RELEASES).
std::vector<UdbRel> BuiltUdb()
{
    return BuiltReleases(kUdbReleases, VYM_UDB_RELEASES);
}

class UdbFive : public Db2Test, public ::testing::WithParamInterface<UdbRel> {
protected:
    HomeSession vym_{home_};   // the tests' commands, in one vym
    // The output of a command that succeeds; "" for one that fails.
    std::string Run(const std::string& args)
    {
        CliRun r = vym_.Run(args);
        return r.Exit == 0 ? r.Output : "";
    }
    std::string Release() const { return std::string(" --dbms db2udb --release ") + GetParam().name; }
    // The order entry source mirrored for the release (creator SALES) with
    // the objects SQLite cannot make, as the alias UDB; the source as SRC.
    void OrderEntry()
    {
        ASSERT_EQ(BuildEndToEndBy(vym_.Runner(), home_, kSchemas[0], Release(), " --creator SALES", "UDB", &src_), "");
        std::ifstream in(std::string(VYM_DB2UDB_FIXTURE_DIR) + "/udbfive.sql");
        std::stringstream sql;
        sql << in.rdbuf();
        Exec(Mirror(), sql.str());
    }
    std::string Mirror() const { return home_ + "/" + kSchemas[0].name + "-UDB.sqlite"; }
    static void Exec(const std::string& path, const std::string& sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        char* msg = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
        sqlite3_free(msg);
        sqlite3_close(db);
    }
    // `vym catalog COMMAND UDB ARGS`.
    CliRun Catalog(const std::string& command, const std::string& args = "")
    {
        return vym_.Run("catalog " + command + " UDB" + (args.empty() ? "" : " " + args));
    }
    // Runs and expects success with every line in the output.
    void Expect(const std::string& command, const std::string& args, const std::vector<std::string>& lines)
    {
        ExpectLines(Catalog(command, args), command, args, lines);
    }
    // Runs and expects a failure naming `code`.
    void Refused(const std::string& command, const std::string& args, const std::string& code)
    {
        CliRun r = Catalog(command, args);
        EXPECT_NE(r.Exit, 0) << command << " " << args << "\n" << r.Output;
        EXPECT_NE(r.Output.find(code), std::string::npos) << command << " " << args << ": " << code << "\n"
                                                          << r.Output;
    }
    bool Is5x() const { return GetParam().ver <= 2; }
    std::string src_;
};

// Indexes other than the primary key's, every key column ascending: DB2
// marks its key's index as the key's rather than unique, and SQLite's ODBC
// driver lists an INTEGER key, which DB2 keeps without an index, as a unique
// index.
std::vector<std::string> IndexesBesideKey(const std::string& indexes, const std::string& keys)
{
    std::string key;
    for (const std::string& c : Pick(keys, {"COLUMN"}, false))
        key += (key.empty() ? "" : ",") + c + " ASC";
    std::vector<std::string> out;
    for (const std::string& x : Ascending(Pick(indexes, {"UNIQUE", "COLUMNS"}, true)))
        if (x.substr(x.find('|') + 1) != key)
            out.push_back(x);
    return out;
}

// `vym catalog tables|columns|keys|indexes|rels --tsv` on the mirror of
// both source schemas read as the same commands on the ODBC alias of the
// source: tables and views, columns in order with their nullability and key
// positions, key columns in order, the indexes beside the key with their
// uniqueness and key columns, the relationships in which a table depends.
// Before 7.10 the AUTOINCREMENT key is no identity column but a plain NOT
// NULL one.
TEST_P(UdbFive, MirrorReadsAsTheSource)
{
    for (const SourceSchema& s : kSchemas) {
        SCOPED_TRACE(s.name);
        vym_.Run("alias remove UDB");
        vym_.Run("alias remove SRC");
        std::string src;
        ASSERT_EQ(BuildEndToEndBy(vym_.Runner(), home_, s, Release(), " --creator SALES", "UDB", &src), "");
        // What the source answers, through the batch (taken once).
        const auto fromSource = [&](const std::string& args) { return SourceRead(vym_.Runner(), src, args); };
        const std::vector<std::string> tables = SchemaTables(fromSource("catalog tables SRC --tsv"));
        ASSERT_FALSE(tables.empty());
        EXPECT_EQ(SchemaTables(Run("catalog tables UDB --tsv")), tables);
        for (const std::string& t : tables) {
            const std::string name = t.substr(0, t.find('|'));
            SCOPED_TRACE(name);
            const bool view = t.find("|VIEW") != std::string::npos;
            const std::vector<std::string> fields = ColumnFields(view);
            const std::string as = "UDB SALES." + name + " --tsv", source = "SRC main." + name + " --tsv";
            std::vector<std::string> want = Pick(fromSource("catalog columns " + source), fields, false);
            if (!view)
                want = KeysNotNull(want);
            EXPECT_EQ(Pick(Run("catalog columns " + as), fields, false), want);
            if (view)
                continue;
            const std::string keys = Run("catalog keys " + as);
            EXPECT_EQ(Pick(keys, {"KEYSEQ", "COLUMN"}, false),
                      Pick(fromSource("catalog keys " + source), {"KEYSEQ", "COLUMN"}, false));
            EXPECT_EQ(IndexesBesideKey(Run("catalog indexes " + as), keys),
                      IndexesBesideKey(fromSource("catalog indexes " + source), keys));
            EXPECT_EQ(DependentRels(Run("catalog rels " + as), name), SourceRels(src, name));
        }
    }
}

// Names over 18 characters mirror for 7.20, 7.10 and 6.10 only: the 5.20
// and 5.00 writer refuses them by name, as it does a creator over 8 in
// every release.
TEST_P(UdbFive, LongerNamesFor7xAnd610Only)
{
    const SourceSchema longer{"longnames",
                              "CREATE TABLE customer_addresses_1 (id INTEGER PRIMARY KEY, street VARCHAR(40));"
                              "CREATE VIEW addresses_by_street AS SELECT street FROM customer_addresses_1;"};
    std::string src;
    const std::string why = BuildEndToEndBy(vym_.Runner(), home_, longer, Release(), " --creator SALES", "UDB", &src);
    if (Is5x()) {
        EXPECT_NE(why.find("customer_addresses_1"), std::string::npos) << why;
    } else {
        ASSERT_EQ(why, "");
        EXPECT_EQ(SchemaTables(Run("catalog tables UDB --tsv")),
                  (std::vector<std::string>{"addresses_by_street|VIEW", "customer_addresses_1|TABLE"}));
    }
    CliRun r = vym_.Run("fixture mirror" + Release() + " --creator SALESDEPT '" + src + "' '" + home_ +
                                 "/long-creator.sqlite'");
    EXPECT_NE(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("SALESDEPT"), std::string::npos) << r.Output;
}

// The named objects of the script through every release: a table's
// triggers and a trigger's text, a function's and a procedure's overloads,
// the routine list, a view's dependencies, aliases, distinct types, the
// triggers of the data definition and the name space. Every release lists
// the schemas it reads back without the catalog's padding, as catalog
// services caches them.
TEST_P(UdbFive, NamedObjects)
{
    OrderEntry();
    const std::string c = "SALES";
    Expect("triggers", "SALES.orders --tsv",
           {c + "\tOrdAudit\tNO\tUPDATE\tA\tS\n" + c + "\tOrdNew\tYES\tINSERT\tA\tR\n"});
    Expect("triggers", "SALES.order_lines --tsv", {c + "\tLineChk\tYES\tINSERT\tB\tR\n"});
    Expect("source", "SALES.OrdAudit --kind trigger --table SALES.orders",
           {"CREATE TRIGGER OrdAudit AFTER UPDATE ON orders FOR EACH STATEMENT MODE DB2SQL VALUES (2)\n"});
    Expect("object", "function SALES.Twice", {"FUNCTION SALES.Twice\n"});
    Expect("object", "procedure SALES.Restock", {"PROCEDURE SALES.Restock\n"});
    Expect("objects", "routines --tsv",
           {c + "\tMoney1\tFUNCTION\n" + c + "\tSplit\tFUNCTION\n" + c + "\tTwice\tFUNCTION\n" + c +
            "\tRestock\tPROCEDURE\n"});
    Expect("objects", "routines SALES T% --tsv", {"CREATOR\tNAME\tTYPE\n" + c + "\tTwice\tFUNCTION\n"});
    Expect("deps", "SALES.big_orders:view --requires --tsv",
           {"requires\tSALES\tbig_orders\tview\t\tSALES\torders\ttable\t11\n"});
    Expect("object", "alias SALES.OrdAlias", {"ALIAS SALES.OrdAlias\n", "refers to: SALES.orders\n", "reference type: 1\n"});
    Expect("objects", "aliases --tsv",
           {c + "\tBigAlias\tALIAS\t" + c + ".big_orders\tNO\tNO\n" + c + "\tOrdAlias\tALIAS\t" + c + ".orders\tNO\tNO\n"});
    Expect("objects", "types --tsv", {c + "\tMONEY\n"});
    Expect("ddl", "SALES.orders --with triggers",
           {"triggers: 2\n", "enabled=Y insert=Y update=N delete=N timing=A mode=R",
            "enabled=N insert=N update=Y delete=N timing=A mode=S"});
    // A trigger's or an index's table as the name check gives it back: the
    // table asked for, not another one of the catalog's padded creator.
    auto OnTable = [&](int type) { return "taken by that object: SALES.orders (type " + std::to_string(type) + ")\n"; };
    struct Case {
        const char* args;
        std::string says;
    } alike[] = {
        {"SALES.orders --type 1", "taken by that object: SALES.orders (type 1)"},
        {"SALES.big_orders --type 1", "conflict: SALES.big_orders is held by an object of type 2\n"},
        {"SALES.nothing --type 13", "free: no object holds SALES.nothing"},
        {"SALES.OrdAlias --type 13", "taken by that object: SALES.OrdAlias (type 13)"},
        {"SALES.MONEY --type 6", "taken by that object: SALES.MONEY (type 6)"},
        {"SALES.Twice --type 15 --count 1 --types INTEGER", "taken by that object: SALES.Twice (type 15)"},
        {"SALES.Twice --type 15 --count 1 --types DECIMAL", "taken by that object: SALES.Twice (type 15)"},
        {"SALES.Twice --type 15 --count 2 --types INTEGER,INTEGER", "free: no object holds SALES.Twice"},
        {"SALES.Restock --type 16 --count 3 --types INTEGER,SMALLINT,CHARACTER",
         "taken by that object: SALES.Restock (type 16)"},
        {"SALES.Restock --type 16 --count 2 --types INTEGER,SMALLINT", "free: no object holds SALES.Restock"},
        {"SALES.orders --type 12 --qualifier SALES.OrdNew", OnTable(12)},
        {"SALES.orders --type 8 --qualifier SALES.orders_by_date", OnTable(8)},
        {"x.BP8K --type 23", "taken by that object: x.BP8K (type 23)"},
        {"x.NG1 --type 24", "taken by that object: x.NG1 (type 24)"},
        {"x.NG1 --type 23", "free: no object holds x.NG1"},
    };
    for (const Case& k : alike)
        Expect("namecheck", k.args, {k.says});
}

// An index's DB2 part in the data definition: all its storage values, or
// 5.20's percent free alone.
constexpr const char* kUdbIndexFull = "\n    udb clustered=N pctfree=10 minpctused=0 reverse-scans=N key-columns=0\n";
constexpr const char* kUdbIndexPctFree = "\n    udb clustered=N pctfree=10 minpctused=0 reverse-scans=- key-columns=0\n";

// What differs by release, as one table: the release a table carries
// (DBMSRel), identity columns (none before 7.10), sequences (7.20 only;
// 7005 from the others), routine texts (none before 7.10), what type 18
// names (a table space up to 6.10; 5.20 and 5.00 count the catalog's
// objects named without a schema), BIGINT in a signature (not a type of
// 5.00's), the DB2 part of an index's data definition, and the title of a
// failing get-table.
TEST_P(UdbFive, DifferencesByRelease)
{
    struct Row {
        int ver;
        const char* identity;
        bool sequences, texts;
        const char* type18;
        bool bigint;
        const char* title;
        const char* indexPart;   // "": none
    } const rows[] = {
        {29, "identity=Y", true, true, "free", true, "error: BaseTable Failure: ", kUdbIndexFull},
        {28, "identity=Y", false, true, "free", true, "error: BaseTable Failure: ", kUdbIndexFull},
        {3, "identity=N", false, false, "free", true, "error: Get BaseTable Failure: ", kUdbIndexFull},
        {2, "identity=N", false, false, "taken", true, "error: Get BaseTable Failure: ", kUdbIndexPctFree},
        {1, "identity=N", false, false, "taken", false, "error: Get BaseTable Failure: ", ""},
    };
    const Row* r = nullptr;
    for (const Row& row : rows)
        if (row.ver == GetParam().ver)
            r = &row;
    ASSERT_NE(r, nullptr);
    // The shapes schema: stores.id is SQLite's AUTOINCREMENT key.
    ASSERT_EQ(BuildEndToEndBy(vym_.Runner(), home_, kSchemas[1], Release(), " --creator SALES", "UDB", &src_), "");
    Expect("ddl", "SALES.stores",
           {" release=" + std::to_string(GetParam().ver) + " ", std::string("column id generic=22 ") , r->identity});
    vym_.Run("alias remove UDB");
    vym_.Run("alias remove SRC");
    OrderEntry();
    Expect("ddl", "SALES.orders", {" release=" + std::to_string(GetParam().ver) + " "});
    // The indexes of the data definition, named by their table's schema, with
    // the DB2 part of each: 7.20 to 6.10 the storage values, 5.20 the percent
    // free alone, 5.00 none.
    const CliRun ddl = Catalog("ddl", "SALES.orders --with index");
    ASSERT_EQ(ddl.Exit, 0) << ddl.Output;
    EXPECT_NE(ddl.Output.find("\n  index SALES.orders_by_date on UDB.SALES.orders unique=N name=E columns="),
              std::string::npos) << ddl.Output;
    EXPECT_EQ(ddl.Output.find("SALES   ."), std::string::npos) << ddl.Output;
    EXPECT_NE(ddl.Output.find(r->indexPart), std::string::npos) << r->indexPart << "\n" << ddl.Output;
    EXPECT_EQ(ddl.Output.find("\n    udb ") != std::string::npos, *r->indexPart != '\0') << ddl.Output;
    if (r->sequences) {
        Expect("objects", "sequences --tsv", {"SALES\tOrderNo\tINTEGER\t1\n"});
        Expect("namecheck", "SALES.OrderNo --type 3", {"taken by that object: SALES.OrderNo (type 3)"});
    } else {
        Refused("objects", "sequences --tsv", "7005");
        Expect("namecheck", "SALES.OrderNo --type 3", {"conflict: the object types conflict for SALES.OrderNo"});
    }
    Expect("source", "SALES.Twice --kind function",
           {r->texts ? "CREATE FUNCTION Twice (n INTEGER) RETURNS INTEGER EXTERNAL NAME 'twlib!twice'\n"
                     : "(no source text)\n"});
    Expect("namecheck", "x.NODEGRP1 --type 18",
           {std::string(r->type18) == "taken" ? "taken by that object: x.NODEGRP1 (type 18)"
                                              : "free: no object holds x.NODEGRP1"});
    if (r->bigint)
        Expect("namecheck", "SALES.Twice --type 15 --count 1 --types BIGINT", {"free: no object holds SALES.Twice"});
    else
        Refused("namecheck", "SALES.Twice --type 15 --count 1 --types BIGINT", "cannot be checked");
    // An alias whose target's name no release's get-table can hold.
    Exec(Mirror(), "INSERT INTO udb_tables (tabschema, tabname, type, colcount, tbspaceid, tableid, card, "
                   "base_tabschema, base_tabname) VALUES ('SALES   ', 'LongAl', 'A', 0, 0, 0, -1, 'SALES   ', '" +
                       std::string(70, 'B') + "')");
    // The CLI shows the failure's title unless told to keep quiet.
    const char* quiet = std::getenv("VYM_QUIET_SYSERR");
    const std::string kept = quiet ? quiet : "";
    unsetenv("VYM_QUIET_SYSERR");
    // Run alone: the test's batch keeps the environment it was started with.
    CliRun alone = RunVym(home_, "catalog columns UDB SALES.LongAl --tsv");
    EXPECT_NE(alone.Exit, 0) << alone.Output;
    EXPECT_NE(alone.Output.find(r->title), std::string::npos) << alone.Output;
    if (quiet)
        setenv("VYM_QUIET_SYSERR", kept.c_str(), 1);
}

INSTANTIATE_TEST_SUITE_P(Releases, UdbFive, ::testing::ValuesIn(BuiltUdb()),
                         [](const ::testing::TestParamInfo<UdbRel>& i) {
                             std::string n = std::string("R") + i.param.name;
                             n.erase(std::remove(n.begin(), n.end(), '.'), n.end());
                             return n;
                         });

}  // namespace
