// Call texts per family: the accepted forms, and the faults a driver makes,
// each refused with 7500 naming what is wrong.
#include "prcfix.h"

namespace {

struct TextCase {
    const char* name;
    char family;
    std::string text;
    const char* refusal;   // part of the message; null when accepted
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string Replace(std::string s, const std::string& from, const std::string& to)
{
    size_t at = s.find(from);
    if (at != std::string::npos)
        s.replace(at, from.size(), to);
    return s;
}

const std::string kOra = GetRowText('O');
const std::string kMss = GetRowText('G');
const std::string kSyb = GetRowText('S');
const std::string kIfx = GetRowText('I');

const TextCase kCases[] = {
    {"ora_accepted", 'O', kOra, nullptr},
    {"ora_owner_one_column_off", 'O', Replace(kOra, "BEGIN ", "BEGIN"),
     "text differs from the installed one at column 30: installed \" KQTCAT.VYMT\", called \"KQTCAT"},
    {"ora_owner_one_column_right", 'O', Replace(kOra, "BEGIN", "BEGIN "), "at column 31"},
    {"ora_blank_missing_before_end", 'O', Replace(kOra, ");  END; ", "); END; "),
     "at column 153: installed \" END; \", called \"END; \""},
    {"ora_blank_missing_after_end", 'O', Replace(kOra, "END; ", "END;"), "at column 158: installed \" \", called (end)"},
    {"ora_wrong_prefix", 'O', Replace(kOra, "VYMT92Z0100_", "VYMT91Z0100_"),
     "procedure VYMT91Z0100_TESTPKG.VYMT0100_TESTGETROW is not installed"},
    {"ora_wrong_digit", 'O', Replace(Replace(kOra, "TESTGETROW", "TESTLIST4"), ":KeyNum", ":CidPattern"),
     "VYMT0100_TESTLIST4 is not installed"},
    {"ora_bind_misspelt", 'O', Replace(kOra, ":KeyName", ":KeyNam"), "at column 104"},
    {"ora_bind_case", 'O', Replace(kOra, ":KeyName", ":Keyname"), "at column 101: installed \"Name"},
    {"ora_owner_too_long", 'O', "BEGIN" + std::string(31, 'Q') + kOra.substr(36),
     "owner 'QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ' is not 1 to 30"},
    {"ora_no_end", 'O', Replace(kOra, ");  END; ", ");"), "does not end with \"); END;\""},
    {"mss_accepted", 'G', kMss, nullptr},
    {"mss_marker_count", 'G', Replace(kMss, "(?,?)", "(?,?,?)"), "at column 41: installed \")}\""},
    {"mss_no_markers", 'G', Replace(kMss, "(?,?)", ""), "at column 37"},
    {"mss_wrong_prefix", 'G', Replace(kMss, "VYMTM80V0100_", "VYMTM70V0105_"), "VYMTM70V0105_TESTGETROW is not installed"},
    {"mss_system_form", 'G', Replace(kMss, "KQTCAT.", "sp_"), "at column 7: installed \"KQTCAT"},
    {"mss_leading_blank", 'G', " " + kMss, "at column 1"},
    {"mss_unclosed", 'G', Replace(kMss, "}", ""), "does not end with \"}\""},
    {"mss_owner_lower_case", 'G', Replace(kMss, "KQTCAT", "kqtcat"), "at column 7"},
    {"syb_accepted", 'S', kSyb, nullptr},
    {"syb_wrong_prefix", 'S', Replace(kSyb, "VYMTS125V0101_", "VYMTS119V0109_"), "VYMTS119V0109_TESTGETROW is not installed"},
    {"syb_wrong_owner", 'S', Replace(kSyb, "KQTCAT", "KQTCAX"), "at column 6: installed \"T."},
    {"syb_no_owner", 'S', Replace(kSyb, "KQTCAT.", ""), "no owner before the procedure name"},
    {"ifx_accepted", 'I', kIfx, nullptr},
    {"ifx_owner_with_blank", 'I', Replace(kIfx, "KQTCAT", "KQT CAT"), "owner 'KQT CAT' is not 1 to 30"},
    {"ifx_owner_with_quote", 'I', Replace(kIfx, "\"KQTCAT\"", "\"KQT\"\"CAT\""), "\".\" expected after the owner"},
    {"ifx_owner_unquoted", 'I', Replace(kIfx, "\"KQTCAT\"", "KQTCAT"), "not in double quotes"},
    {"ifx_marker_count", 'I', Replace(kIfx, "(?,?)", "(?)"), "at column 52"},
    {"ifx_wrong_digit", 'I', Replace(kIfx, "TESTGETROW", "TESTLIST9"), "VYMTI92V101_TESTLIST9 is not installed"},
};

class PrcTextTest : public PrcTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(PrcTextTest, EachTextIsAcceptedOrRefusedByName)
{
    const TextCase& k = GetParam();
    s_RDBConnCB* c = Connect(k.family);
    ASSERT_NE(c, nullptr);
    Record in = GetRowIn(k.family), out = GetRowOut(k.family);
    in.SetInt(0, 7);
    in.SetVar(1, "ORDERS");
    vymprocs::Script("FX", std::string(TypesOf(k.family).prefix) + "TESTGETROW", {}, {{int64_t{1}}});
    uint32_t cur = 0;
    int16_t rc = Open(c, k.text, &in, &out, &cur, GetRowKind(k.family));
    if (!k.refusal) {
        ASSERT_EQ(rc, 0) << Edata().ErrMsg;
        EXPECT_NE(cur, 0u);
        EXPECT_EQ(Fetch(c, cur, out), 0);
        EXPECT_EQ(out.Int(0), 1);
        EXPECT_EQ(Close(c, cur), 0);
        return;
    }
    EXPECT_EQ(rc, RDB_DBMS_ERROR);
    EXPECT_EQ(cur, 0u);
    EXPECT_EQ(Edata().ExtCode, RDB_DBMS_ERROR);
    EXPECT_NE(std::string(Edata().ErrMsg).find(k.refusal), std::string::npos) << Edata().ErrMsg;
    EXPECT_EQ(ThreadBlock()->dberr.ErrPresent, 1);
    EXPECT_EQ(ThreadBlock()->dberr.DBMSType, k.family);
    EXPECT_STREQ(ThreadBlock()->dberr.FuncName, "DSQLOpenCursor");
    EXPECT_EQ(std::string(ThreadBlock()->dberr.ErrStmt), k.text);
    EXPECT_EQ(Count("refused"), 1);
    EXPECT_EQ(Count("open"), 0);   // nothing reached a backend
}

INSTANTIATE_TEST_SUITE_P(Families, PrcTextTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TextCase>& i) { return std::string(i.param.name); });

}  // namespace
