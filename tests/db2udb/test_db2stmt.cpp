// test_db2stmt - the DB2 runtime stand-in holds the 7.20 package RU0R2530
// to the statement numbers its program gives each section's host-variable
// lists (sqlaaloc's third argument): a list of another statement is refused
// with -804, as the product's runtime refuses a statement it does not know,
// so a driver calling with a wrong number fails its tests.
#include "db2prog.h"

#include <sqlite3.h>

#include <string>

namespace {

class Db2Stmt : public Db2Test {
protected:
    void SetUp() override
    {
        Db2Test::SetUp();
        Connect('C');
        pid_ = TestPid("sQ72rU0a");
        std::memcpy(pid_.pkgname, "RU0R2530", 8);
        ASSERT_EQ(SetPackage("VYMCOLL", pid_).sqlcode, 0);
    }
    // Section 2 (the key's index name: two inputs, one output) with its
    // lists numbered `in` and `out`; the SQLCODE.
    int32_t KeyIndexName(uint16_t in, uint16_t out)
    {
        HostVar cname(SQLRT_CSTR, 129), tname(SQLRT_CSTR, 129), iname(SQLRT_CSTR, 19);
        cname.Set("ABC     ");
        tname.Set("Lines");
        sqla_setd_list li[] = {cname.Entry(), tname.Entry()}, lo[] = {iname.Entry()};
        sqla_runtime_info rt = RtInfo();
        sqlca ca;
        sqlastrt(&pid_, &rt, &ca);
        sqlaaloc(SQLRT_INPUT_LIST, 2, in, nullptr);
        sqlasetd(SQLRT_INPUT_LIST, 0, 2, li, nullptr);
        sqlaaloc(SQLRT_OUTPUT_LIST, 1, out, nullptr);
        sqlasetd(SQLRT_OUTPUT_LIST, 0, 1, lo, nullptr);
        sqlacall(SQLRT_SELECT_INTO, 2, SQLRT_INPUT_LIST, SQLRT_OUTPUT_LIST, nullptr);
        sqlastop(nullptr);
        detail_ = vymdb2rt::Log().empty() ? "" : vymdb2rt::Log().back().detail;
        return ca.sqlcode;
    }
    sqla_program_id pid_{};
    std::string detail_;
};

TEST_F(Db2Stmt, ListsOfAnotherStatementAreRefused)
{
    struct Case {
        uint16_t in, out;
        int32_t code;
        const char* says;
    } cases[] = {
        {3, 3, 0, ""},
        {4, 3, -804, "the input list is of statement 4, the section's 3"},
        {3, 4, -804, "the output list is of statement 4, the section's 3"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.in) + "/" + std::to_string(k.out));
        EXPECT_EQ(KeyIndexName(k.in, k.out), k.code) << detail_;
        EXPECT_NE(detail_.find(k.says), std::string::npos) << detail_;
    }
}

}  // namespace
