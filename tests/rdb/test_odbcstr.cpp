// Connection string attributes as the connection services, the commands and
// the stand-ins read them: ODBC's brace rules, the first of an attribute
// named twice (as the drivers read theirs), the last DRIVER (as the driver
// manager loads it).
#include "odbcstr.h"

#include <gtest/gtest.h>

namespace {

struct AttrCase {
    const char* Conn;
    const char* Name;
    bool Found;
    const char* Value;
};

const AttrCase kAttrCases[] = {
    {"Driver=SQLite3;Database=a.db", "driver", true, "SQLite3"},
    {"DRIVER={PostgreSQL Unicode};Servername=x", "Driver", true, "PostgreSQL Unicode"},
    {"Driver={a}}b;c};X=1", "driver", true, "a}b;c"},
    {"Driver={a}}b;c};X=1", "X", true, "1"},
    {" Driver = {x} ;Database=d", "driver", true, "x"},
    {" Driver = {x} ;Database=d", "database", true, "d"},
    {"Database=a.db;database=b.db", "Database", true, "a.db"},
    {"PWD={se;Driver=Y};Driver=X", "driver", true, "X"},
    {"FOO;Driver=X", "driver", true, "X"},
    {"Driver=", "driver", true, ""},
    {"Driver={}", "driver", true, ""},
    {"Drv=X;Driverx=1", "driver", false, ""},
    {"Driver={unclosed;Database=a.db", "database", false, ""},
    {"Driver={x}y;Database=a.db", "database", false, ""},
    {"Driver={x}   ;Database=a.db", "database", true, "a.db"},
    {"", "driver", false, ""},
    {"Fixture=/tmp/a=b.db", "fixture", true, "/tmp/a=b.db"},
};

TEST(OdbcStrTest, AttributeValuesFollowTheBraceRulesAndTakeTheFirstOfTwo)
{
    for (const AttrCase& c : kAttrCases) {
        std::string value = "unchanged";
        bool found = OdbcAttrValue(c.Conn, c.Name, &value);
        EXPECT_EQ(found, c.Found) << c.Conn << " / " << c.Name;
        if (c.Found) {
            EXPECT_EQ(value, c.Value) << c.Conn << " / " << c.Name;
        }
        EXPECT_EQ(OdbcAttrValue(c.Conn, c.Name, nullptr), c.Found) << c.Conn << " / " << c.Name;
    }
}

TEST(OdbcStrTest, TheDriverIsTheLastNamedAsTheDriverManagerLoadsIt)
{
    EXPECT_EQ(OdbcDriverOf("Driver=SQLite3;Database=a.db"), "SQLite3");
    EXPECT_EQ(OdbcDriverOf("Driver=SQLite3;DRIVER={PostgreSQL Unicode}"), "PostgreSQL Unicode");
    EXPECT_EQ(OdbcDriverOf("DSN=x;PWD={Driver=SQLite3}"), "");
    EXPECT_EQ(OdbcDriverOf("Driver={SQLite3"), "");
}

TEST(OdbcStrTest, PasswordsAreMaskedWhereverTheyStandAndReplacedWhole)
{
    EXPECT_EQ(OdbcMaskSecrets("DSN=x;PWD={a;b}}c};UID=u"), "DSN=x;PWD=********;UID=u");
    // An unbraced password cut at its ";" (stored before such a string was
    // refused): the rest of it is masked too, up to the next attribute.
    EXPECT_EQ(OdbcMaskSecrets("DSN=x;PWD=se;cret"), "DSN=x;PWD=********");
    EXPECT_EQ(OdbcMaskSecrets("DSN=x;PWD=se;cr;et;UID=u"), "DSN=x;PWD=********;UID=u");
    EXPECT_EQ(OdbcMaskSecrets("DSN=x;PWD=se;"), "DSN=x;PWD=********;");
    EXPECT_EQ(OdbcMaskSecrets("Password=p"), "Password=********");
    EXPECT_EQ(OdbcMaskSecrets("PWD={open"), "********");
    // Text after the closing brace would be shown if only the braces were masked.
    EXPECT_EQ(OdbcMaskSecrets("DSN=x;PWD={se}cret;UID=u"), "********");
    std::string out;
    ASSERT_TRUE(OdbcSetPassword("DSN=x;pwd=old;UID=u", "n}w;", &out));
    EXPECT_EQ(out, "DSN=x;UID=u;PWD={n}}w;}");
    std::string pwd;
    ASSERT_TRUE(OdbcAttrValue(out, "PWD", &pwd));
    EXPECT_EQ(pwd, "n}w;");
}

}  // namespace
