// DB alias records: every field round trips, nothing too long is stored,
// lists are sorted and released once.
#include "dssfix.h"

#include <cctype>

namespace {

// Every text field at its full length, each with its own letters.
DSS_DBAliasRec FullAlias()
{
    DSS_DBAliasRec r{};
    Set(r.Name, "ALIAS_NAME12");
    r.DirDb = 'T';
    r.DBMSType = 'M';
    r.DBAliasDBMSDLLVer = 16;
    Set(r.Description, std::string(128, 'd'));
    Set(r.DBQualifier, std::string(64, 'q'));
    std::string conn = "Driver=SQLite3;Database=/tmp/x.db;PWD=pw;";
    // Padded to exactly 128 bytes, so the connect string is full-length while its beginning still
    // has the usual form.
    Set(r.ConnectStr, conn + std::string(128 - conn.size(), 'c'));
    Set(r.ModUserId, std::string(30, 'u'));
    Set(r.ModDateTime, "2024-01-02-03.04.05");
    Set(r.CtlgAccUserID, std::string(30, 'a'));
    Set(r.CtlgAccessPswd, std::string(30, 'p'));
    Set(r.StoredProcQual, std::string(30, 's'));
    Set(r.DBMSServerName, std::string(64, 'n'));
    Set(r.NetworkServerName, std::string(64, 'w'));
    r.DBMSDecPoint = ',';
    r.StrDelim = '"';
    r.CatalogIDCase = 'M';
    r.CodePage = 65001;
    r.PasswordRequired = 'Y';
    return r;
}

// Compares field by field and not as one block, because pNext is a link of the list and the bytes
// behind a terminator do not matter.
void ExpectSame(const DSS_DBAliasRec& a, const DSS_DBAliasRec& b)
{
    EXPECT_STREQ(a.Name, b.Name);
    EXPECT_EQ(a.DirDb, b.DirDb);
    EXPECT_EQ(a.DBMSType, b.DBMSType);
    EXPECT_EQ(a.DBAliasDBMSDLLVer, b.DBAliasDBMSDLLVer);
    EXPECT_STREQ(a.Description, b.Description);
    EXPECT_STREQ(a.DBQualifier, b.DBQualifier);
    EXPECT_STREQ(a.ConnectStr, b.ConnectStr);
    EXPECT_STREQ(a.ModUserId, b.ModUserId);
    EXPECT_STREQ(a.ModDateTime, b.ModDateTime);
    EXPECT_STREQ(a.CtlgAccUserID, b.CtlgAccUserID);
    EXPECT_STREQ(a.CtlgAccessPswd, b.CtlgAccessPswd);
    EXPECT_STREQ(a.StoredProcQual, b.StoredProcQual);
    EXPECT_STREQ(a.DBMSServerName, b.DBMSServerName);
    EXPECT_STREQ(a.NetworkServerName, b.NetworkServerName);
    EXPECT_EQ(a.DBMSDecPoint, b.DBMSDecPoint);
    EXPECT_EQ(a.StrDelim, b.StrDelim);
    EXPECT_EQ(a.CatalogIDCase, b.CatalogIDCase);
    EXPECT_EQ(a.CodePage, b.CodePage);
    EXPECT_EQ(a.PasswordRequired, b.PasswordRequired);
}

using AliasTest = DssTest;

TEST_F(AliasTest, EveryFieldRoundTrips)
{
    DSS_DBAliasRec in = FullAlias();
    ASSERT_EQ(dss->DSSPutDBAlias(&in), 0);

    DSS_DBAliasRec one{};
    ASSERT_EQ(dss->DSSGetDBAlias("ALIAS_NAME12", &one), 0);
    ExpectSame(in, one);

    // The list is a second way to the same record, so it is compared too, and the null link shows
    // that the single put made a single entry.
    DSS_DBAliasRec* list = nullptr;
    KQT_HRTN h = 0;
    ASSERT_EQ(dss->GetAllDBAlias(&list, &h), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->pNext, nullptr);
    ExpectSame(in, *list);
    Free(h);
    // The handle is no longer valid after Free, and the second release must report that.
    EXPECT_NE(rdb->RDBFreeMem(h), 0) << "a list is released once";
}

TEST_F(AliasTest, TooLongFieldIsRefusedAndNothingWritten)
{
    // This record is what a refused put could damage. The bad ones below use the same name, so a
    // write that slipped through would replace it.
    DSS_DBAliasRec kept = FullAlias();
    Set(kept.Name, "KEPT");
    ASSERT_EQ(dss->DSSPutDBAlias(&kept), 0);

    struct Case {
        const char* Field;
        size_t Off;
        size_t Width;
    };
// Takes name, offset and width from the member itself. The name must be spelled as the service
// reports it, since it is compared with Token1.
#define FIELD(m) Case{#m, offsetof(DSS_DBAliasRec, m), sizeof(DSS_DBAliasRec::m)}
    const Case cases[] = {FIELD(Name),          FIELD(Description),   FIELD(DBQualifier),
                          FIELD(ConnectStr),    FIELD(ModUserId),     FIELD(ModDateTime),
                          FIELD(CtlgAccUserID), FIELD(CtlgAccessPswd), FIELD(StoredProcQual),
                          FIELD(DBMSServerName), FIELD(NetworkServerName)};
#undef FIELD
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Field);
        DSS_DBAliasRec bad = FullAlias();
        Set(bad.Name, "KEPT");
        // Differs from the 16 in the stored record, so even a write that cut the long field to
        // size would be seen in the final comparison.
        bad.DBAliasDBMSDLLVer = 99;
        std::memset(reinterpret_cast<char*>(&bad) + c.Off, 'x', c.Width);   // no terminator
        EXPECT_EQ(dss->DSSPutDBAlias(&bad), DSSERR_TOO_LONG);
        EXPECT_EQ(Err().ExtCode, DSSERR_TOO_LONG);
        // The error names the field at fault, which also proves that it was this field and not
        // another that was refused.
        EXPECT_STREQ(Err().Token1, c.Field);
    }
    DSS_DBAliasRec* list = nullptr;
    KQT_HRTN h = 0;
    ASSERT_EQ(dss->GetAllDBAlias(&list, &h), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->pNext, nullptr);
    // After eleven refusals the directory still has one alias, with all its first values.
    ExpectSame(kept, *list);
    Free(h);
}

TEST_F(AliasTest, ReplaceDeleteAndAbsent)
{
    DSS_DBAliasRec a = OdbcAlias("SALES");
    Set(a.Description, "first");
    ASSERT_EQ(dss->DSSPutDBAlias(&a), 0);
    // The second put uses the same name and must replace the description instead of failing as a
    // duplicate.
    Set(a.Description, "second");
    ASSERT_EQ(dss->DSSPutDBAlias(&a), 0);

    DSS_DBAliasRec got{};
    ASSERT_EQ(dss->DSSGetDBAlias("SALES", &got), 0);
    EXPECT_STREQ(got.Description, "second");

    EXPECT_EQ(dss->DSSDelDBAlias("SALES"), 0);
    // The first delete removed the record, so the second one and the read after it find nothing.
    EXPECT_EQ(dss->DSSDelDBAlias("SALES"), DSS_NOT_FOUND);
    EXPECT_EQ(dss->DSSGetDBAlias("SALES", &got), DSS_NOT_FOUND);
}

TEST_F(AliasTest, ListIsSortedByName)
{
    // Put in an order that is not the sorted one, with two names that differ only in case and must
    // stay separate.
    for (const char* name : {"b", "B", "A1", "A", "_x"}) {
        DSS_DBAliasRec r = OdbcAlias(name);
        ASSERT_EQ(dss->DSSPutDBAlias(&r), 0);
    }
    DSS_DBAliasRec* list = nullptr;
    KQT_HRTN h = 0;
    ASSERT_EQ(dss->GetAllDBAlias(&list, &h), 0);
    auto names = Walk(list, [](const DSS_DBAliasRec* e) { return std::string(e->Name); });
    // The order is that of the bytes: capitals come first, then the underscore (95), then small
    // letters (b is 98). A name that begins another, as A does A1, comes before it.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "A1", "B", "_x", "b"}));
    Free(h);
}

TEST_F(AliasTest, EmptyDirectoryAnswers6001AndLeavesTheErrorArea)
{
    // Marks the error area so that any write to it shows. Finding nothing is an ordinary answer
    // here and must not overwrite an earlier error.
    Err().ExtCode = 1234;
    std::strcpy(Err().Token1, "keep");
    // Neither value is a usable result, so the checks below prove that the call clears both
    // outputs even when it finds nothing.
    DSS_DBAliasRec* list = reinterpret_cast<DSS_DBAliasRec*>(1);
    KQT_HRTN h = 77;
    EXPECT_EQ(dss->GetAllDBAlias(&list, &h), DSS_NOT_FOUND);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(h, 0u);
    DSS_DBAliasRec got{};
    EXPECT_EQ(dss->DSSGetDBAlias("NONE", &got), DSS_NOT_FOUND);
    EXPECT_EQ(Err().ExtCode, 1234);
    EXPECT_STREQ(Err().Token1, "keep");
}

TEST_F(AliasTest, ModificationStampFilledWhenLeftEmpty)
{
    DSS_DBAliasRec r = OdbcAlias("STAMPED");
    ASSERT_EQ(dss->DSSPutDBAlias(&r), 0);
    DSS_DBAliasRec got{};
    ASSERT_EQ(dss->DSSGetDBAlias("STAMPED", &got), 0);
    // YYYY-MM-DD-HH.MM.SS
    const std::string shape = "dddd-dd-dd-dd.dd.dd";
    std::string stamp = got.ModDateTime;
    // Must hold before the loop, which indexes the stamp by the length of the shape, 19
    // characters.
    ASSERT_EQ(stamp.size(), shape.size()) << stamp;
    for (size_t i = 0; i < shape.size(); ++i)
        EXPECT_TRUE(shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(stamp[i])) != 0 : stamp[i] == shape[i])
            << stamp;
    // The user id was left empty as well and is filled in by the same put.
    EXPECT_NE(got.ModUserId[0], '\0');
}

// The directory stores a name byte for byte: 12 bytes at most, whatever
// characters they make, and no control character.
TEST_F(AliasTest, NamesAreCheckedByTheirBytes)
{
    struct Case {
        std::string Name;
        int16_t Rc;
    } cases[] = {
        {"", DSSERR_BAD_PARM},
        {"A\tB", DSSERR_BAD_PARM},
        {"A\nB", DSSERR_BAD_PARM},
        {"A\x1b[2JB", DSSERR_BAD_PARM},
        {"A\x7f", DSSERR_BAD_PARM},
        {"\x01", DSSERR_BAD_PARM},
        {"ABCDEFGHIJKL", 0},
        {"\xc3\x84\xc3\x96\xc3\x9c\xc3\x84\xc3\x96\xc3\x9c", 0},   // 6 characters in 12 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Name));
        DSS_DBAliasRec r = OdbcAlias(c.Name);
        EXPECT_EQ(dss->DSSPutDBAlias(&r), c.Rc);
        // A refused name was not stored, so there is nothing to read or delete and the loop moves
        // on.
        if (c.Rc) {
            EXPECT_EQ(Err().ExtCode, c.Rc);
            EXPECT_STREQ(Err().Token1, "Name");
            continue;
        }
        DSS_DBAliasRec got{};
        EXPECT_EQ(dss->DSSGetDBAlias(c.Name.c_str(), &got), 0);
        // Each accepted name is removed again, so that the directory is empty for the check at the
        // end.
        EXPECT_EQ(dss->DSSDelDBAlias(c.Name.c_str()), 0);
    }
    // One byte over the field, also when the characters would fit.
    for (const std::string& name : {std::string("ABCDEFGHIJKLM"), std::string("\xc3\x84\xc3\x96\xc3\x9c\xc3\x84\xc3\x96\xc3\x9c" "A")}) {
        // Filled by hand, because Set refuses a text that leaves no room for the terminator. Both
        // names have 13 bytes, the second in only 7 characters.
        DSS_DBAliasRec r{};
        std::memcpy(r.Name, name.data(), sizeof r.Name);   // no terminator fits
        EXPECT_EQ(dss->DSSPutDBAlias(&r), DSSERR_TOO_LONG);
        EXPECT_STREQ(Err().Token1, "Name");
        DSS_DBAliasRec got{};
        // Reading checks the length too and answers too long, not merely not found.
        EXPECT_EQ(dss->DSSGetDBAlias(name.c_str(), &got), DSSERR_TOO_LONG);
    }
    // Accepted names were deleted and refused ones never stored, so anything still listed was
    // written by a refused put.
    ExpectNoAlias();
}

TEST_F(AliasTest, BadArgumentsGetTheirOwnCodes)
{
    DSS_DBAliasRec got{};
    EXPECT_EQ(dss->DSSGetDBAlias(nullptr, &got), DSSERR_BAD_PARM);
    // 13 characters, one more than a name may have, which gets a different code from a missing
    // name.
    EXPECT_EQ(dss->DSSGetDBAlias("THIRTEEN_CHRS", &got), DSSERR_TOO_LONG);
    EXPECT_STREQ(Err().Token1, "Name");
    EXPECT_EQ(dss->DSSDelDBAlias(nullptr), DSSERR_BAD_PARM);
    EXPECT_EQ(dss->DSSPutDBAlias(nullptr), DSSERR_BAD_PARM);
    DSS_DBAliasRec unnamed = OdbcAlias("");
    EXPECT_EQ(dss->DSSPutDBAlias(&unnamed), DSSERR_BAD_PARM);
    // Both outputs are missing, so the call has to refuse before it tries to clear them.
    EXPECT_EQ(dss->GetAllDBAlias(nullptr, nullptr), DSSERR_BAD_PARM);
}

}  // namespace
