// Columns of the Informix drivers: the type codes and encoded lengths of
// CSSGCOL decoded (a table of cases), a remote table's columns described
// with every name delimited, the extended attributes of CSSECOL (default
// letters, literals, not-null constraint names, rows beyond the cached
// columns) and their copies into the cache and data definition columns, on
// both releases.
#include "ifxfix.h"

#include <atomic>

namespace {

using IfxColTest = IfxTest;
using vymprocs::At;
using vymprocs::Row;

// Flattens the pNext chain into a vector so that tests can index elements in the order they were
// chained. The pointers are borrowed: they stay good only as long as the elements of q do. A null
// pCols gives an empty vector.
std::vector<const CSS_ColEle*> Elements(const CSS_ColRec& q)
{
    std::vector<const CSS_ColEle*> v;
    for (const CSS_ColEle* e = q.pCols; e; e = e->pNext)
        v.push_back(e);
    return v;
}

// Turns each case into one CSSGCOL row and compares the resulting element at the same index, so
// the order of cases, rows and chained elements must stay the same.
TEST_P(IfxColTest, TypeCodesAndEncodedLengthsDecode)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    // The type and encoded members go into the row; the rest is what the decoded element must
    // hold. A dbmsLen of 0 means that DBMSLen is not compared for that case.
    struct Case {
        const char* what;
        // 256 added to the type code marks a NOT NULL column: 258 is code 2, not nullable. The
        // encoded length often packs two numbers: 2562 is 10 * 256 + 2, precision 10 and scale 2,
        // and 2760 is 10 * 256 + 200, a VARCHAR of at most 200 with 10 reserved.
        int type, encoded;
        // For an interval, 2378 is 9 * 256 + 74: nine digits in all, and 74 (0x4A) runs from field
        // 4 to field 10. The leading field has 9 - (10 - 4) = 3 digits, expected as the scale and
        // again in the top part of dbmsLen, while the precision keeps the low byte 74. With one
        // digit and 0x24 the same sum gives 1 - 2, and 0 is expected instead of -1.
        int dataType, len, dbmsLen, precision, scale;
        int16_t dbmsType;
        bool nullable, searchable;
    } cases[] = {
        {"DECIMAL(10,2)", 5, 2562, 35, 12, 0, 10, 2, 5, true, true},
        {"DECIMAL(16) floating", 5, 16 * 256 + 255, 37, 15, 0, 16, 0, 5, true, true},
        {"MONEY(8,2)", 8, 8 * 256 + 2, 36, 11, 0, 8, 2, 8, true, true},
        {"VARCHAR(200,10)", 13, 2760, 4, 200, 10 * 65536 + 200, 0, 0, 13, true, true},
        {"DATETIME YEAR TO SECOND", 10, 14 * 256 + 10, 51, 16, 10, 10, 0, 10, true, true},
        {"DATETIME HOUR TO MINUTE", 10, 4 * 256 + 104, 51, 11, 6 * 256 + 8, 104, 0, 10, true, true},
        {"INTERVAL DAY(3) TO SECOND", 14, 2378, 61, 13, 3 * 65536 + 4 * 256 + 10, 74, 3, 14, true, true},
        {"INTERVAL YEAR(4) TO MONTH", 14, 6 * 256 + 2, 60, 12, 4 * 65536 + 2, 2, 4, 14, true, true},
        {"INTERVAL with more end digits than digits", 14, 1 * 256 + 0x24, 60, 10, 2 * 256 + 4, 36, 0, 14, true, true},
        {"INTEGER NOT NULL", 258, 4, 22, 4, 4, 0, 0, 2, false, true},
        {"NCHAR(10)", 15, 10, 2, 10, 10, 0, 0, 0, true, true},
        {"NVARCHAR(20)", 16, 20, 4, 20, 20, 0, 0, 13, true, true},
        {"TEXT", 12, 56, 70, 32, 56, 0, 0, 12, true, false},
        {"unknown code 77", 77, 9, 199, 9, 9, 0, 0, 0, true, false},
    };
    std::vector<Row> rows;
    int no = 0;
    // Row fields in order: column number, type code, encoded length, default letter (blank for
    // none) and name. The running number starts at 1, which is why ColNo is later compared with i
    // + 1.
    for (const Case& k : cases)
        rows.push_back(Row{int64_t{++no}, int64_t{k.type}, int64_t{k.encoded}, std::string(" "),
                           std::string("c") + std::to_string(no)});
    vymprocs::Script("IFX", Proc("CSSGCOL"), {}, rows);
    CSS_ColRec q{};
    q.pTbl = FakeTbl(100);
    q.hColHeap = Heap();
    ASSERT_EQ(Vec(conn)->pCssGetColRec(conn, &q), 0) << Edata().Token1;
    auto els = Elements(q);
    ASSERT_EQ(els.size(), std::size(cases));
    EXPECT_EQ(q.NumCols, static_cast<int16_t>(std::size(cases)));
    EXPECT_TRUE(q.LobColSeq);
    EXPECT_EQ(q.UserTypeAvail, CSS_AVAIL_YES);
    EXPECT_EQ(q.DefaultTypeAvail, CSS_AVAIL_UNKNOWN);
    EXPECT_EQ(q.IdentityAvail, CSS_AVAIL_YES);
    for (size_t i = 0; i < els.size(); ++i) {
        const Case& k = cases[i];
        const CSS_ColEle* e = els[i];
        EXPECT_EQ(e->DataType, k.dataType) << k.what;
        EXPECT_EQ(e->Len, k.len) << k.what;
        // The DECIMAL and MONEY cases state no dbmsLen, so a difference there goes unnoticed by
        // this test.
        if (k.dbmsLen) {
            EXPECT_EQ(e->DBMSLen, k.dbmsLen) << k.what;
        }
        EXPECT_EQ(e->Precision, k.precision) << k.what;
        EXPECT_EQ(e->Scale, k.scale) << k.what;
        EXPECT_EQ(e->DBMSIntType, k.dbmsType) << k.what;
        EXPECT_EQ(e->Nullable, k.nullable) << k.what;
        // Both flags are folded into one value: an expected false is met as soon as either of them
        // is off.
        EXPECT_EQ(e->Searchable && e->Orderable, k.searchable) << k.what;
        EXPECT_EQ(e->ColNo, static_cast<int16_t>(i + 1));
        EXPECT_EQ(e->DefaultType, ' ');
        EXPECT_TRUE(e->Insertable && e->Updatable) << k.what;
    }
    // Index 9 is the INTEGER NOT NULL case with a blank default letter; index 0 is nullable and so
    // need not be supplied.
    EXPECT_TRUE(els[9]->MustInsert);   // not null, no default
    EXPECT_FALSE(els[0]->MustInsert);
}

// A column row whose name or length is NULL, which the catalog never holds,
// is a damaged catalog: the columns fail naming the field, never a column
// without a name or of length 0. (Its type code arrives as 0, CHAR.)
TEST_P(IfxColTest, ARowWithoutANameOrLengthIsRefused)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    struct Case {
        // Index into the CSSGCOL row: 2 is the encoded length and 4 the name. NULL is tried for
        // both, and so are the empty name and the length 0, which must be refused alike.
        size_t field;
        vymprocs::Value value;
        const char* token;
    } cases[] = {
        {4, vymprocs::Value{}, "ColName"},
        {4, std::string(), "ColName"},
        {2, vymprocs::Value{}, "ColLen"},
        {2, int64_t{0}, "ColLen"},
    };
    for (const Case& k : cases) {
        std::vector<Row> rows = {Row{int64_t{1}, int64_t{2}, int64_t{4}, std::string(" "), std::string("a")},
                                 Row{int64_t{2}, int64_t{0}, int64_t{10}, std::string(" "), std::string("b")}};
        // Only the second row is damaged, so the failure comes after a good row has been read with
        // the cursor open; the close count below shows that the cursor is not left behind.
        rows[1][k.field] = k.value;
        vymprocs::Reset();
        vymprocs::Script("IFX", Proc("CSSGCOL"), {}, rows);
        CSS_ColRec q{};
        q.pTbl = FakeTbl(100);
        q.hColHeap = Heap();
        EXPECT_EQ(Vec(conn)->pCssGetColRec(conn, &q), KQT_FAILED) << k.token;
        EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL) << k.token;
        EXPECT_STREQ(Edata().Token1, k.token);
        EXPECT_EQ(Count("close"), 1) << k.token;
    }
}

TEST_P(IfxColTest, SerialsDefaultsAndViewsOfTheProcedurePath)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    // 262 is 256 + 6, a NOT NULL serial, and 256 is 256 + 0, a NOT NULL CHAR. The second name is
    // padded with blanks to the full name field, so the plain "name" expected below shows that it
    // is trimmed.
    vymprocs::Script("IFX", Proc("CSSGCOL"), {},
                     {Row{int64_t{1}, int64_t{262}, int64_t{4}, std::string(" "), std::string("id")},
                      Row{int64_t{2}, int64_t{256}, int64_t{5}, std::string("L"),
                          std::string("name") + std::string(Rel().Name_ - 4, ' ')}});
    // Both rounds read the same scripted rows, as no Reset stands between them; only the table
    // type differs.
    for (char type : {'T', 'V'}) {
        CSS_ColRec q{};
        q.pTbl = FakeTbl(100, type);
        // With both table flags off, the type 'V' alone can make the columns insertable and
        // updatable.
        q.pTbl->Updatable = q.pTbl->Insertable = 0;
        q.hColHeap = Heap();
        ASSERT_EQ(Vec(conn)->pCssGetColRec(conn, &q), 0);
        auto els = Elements(q);
        ASSERT_EQ(els.size(), 2u);
        EXPECT_TRUE(els[0]->Identity && els[0]->AutoUpdate);
        EXPECT_TRUE(els[0]->Signed);
        EXPECT_TRUE(els[1]->DefaultData);
        EXPECT_EQ(els[1]->DefaultType, 'X');
        EXPECT_STREQ(els[1]->ColName, "name");
        // A view's columns are insertable and updatable; a read-only table's are not.
        EXPECT_EQ(els[1]->Insertable && els[1]->Updatable, type == 'V') << type;
    }
    // No rows: 7071 "Cid=...,Tbl=...".
    vymprocs::Reset();
    vymprocs::Script("IFX", Proc("CSSGCOL"), {}, {});
    CSS_ColRec q{};
    q.pTbl = FakeTbl(100);
    q.hColHeap = Heap();
    EXPECT_EQ(Vec(conn)->pCssGetColRec(conn, &q), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "Cid=informix,Tbl=customer");
}

// The columns of a remote table come from describing a select, not from CSSGCOL, so this test also
// watches that the description is released on success, on an unknown table and on a failed
// allocation.
TEST_P(IfxColTest, ARemoteTableIsDescribedWithEveryNameDelimited)
{
    // The key of the describe rows, which has to equal the statement the driver builds, leading
    // blank included. A quote within a delimited name is doubled: cu"st becomes "cu""st".
    const std::string stmt = " select * from \"db@srv\":\"informix\".\"cu\"\"st\"";
    // Six characters longer than the name field; the element is expected to hold just the first
    // Rel().Name_ of them.
    std::string longName(Rel().Name_ + 6, 'z');
    AddIfx("vymcat", "IFX",
           "INSERT INTO describe VALUES ('" + stmt + "', 1, 'id', 258, 4, 0, 0, 0),"
           " ('" + stmt + "', 2, '" + longName + "', 13, 2760, 0, 0, 1);");
    s_RDBConnCB* conn = Conn();
    CSS_ColRec q{};
    s_CSS_IntTbl* tbl = FakeTbl(300);
    tbl->RemoteObj = 1;
    tbl->pTblName = "cu\"st";
    // The qualifier belongs to the table made last, so no other FakeTbl call may come between its
    // creation and this line. It supplies the "db@srv" part of the statement.
    tbls_.back()->cid.pQualName = "db@srv";
    q.pTbl = tbl;
    q.hColHeap = Heap();
    VymLeaks before{}, after{};
    // Counted directly around the call, so that blocks taken by the set-up do not blur the
    // comparison.
    VymLeakCounts(&before);
    ASSERT_EQ(Vec(conn)->pCssGetColRec(conn, &q), 0) << Edata().Token1;
    VymLeakCounts(&after);
    EXPECT_EQ(after.Blocks, before.Blocks);   // the description was given back
    EXPECT_EQ(Opens(Proc("CSSGCOL")), 0);
    auto els = Elements(q);
    ASSERT_EQ(els.size(), 2u);
    EXPECT_STREQ(els[0]->ColName, "id");
    EXPECT_FALSE(els[0]->Nullable);
    EXPECT_EQ(els[1]->Len, 200);
    EXPECT_EQ(std::string(els[1]->ColName), std::string(Rel().Name_, 'z'));
    EXPECT_EQ(els[1]->ColNo, 2);
    EXPECT_EQ(q.DefaultTypeAvail, CSS_AVAIL_NO);
    // A table the database does not know: 7071, the description freed.
    tbl->pTblName = "gone";
    CSS_ColRec g{};
    g.pTbl = tbl;
    g.hColHeap = Heap();
    Fresh();
    VymLeakCounts(&before);
    EXPECT_EQ(Vec(conn)->pCssGetColRec(conn, &g), CSSERR_CACHENOTFND);
    VymLeakCounts(&after);
    EXPECT_EQ(after.Blocks, before.Blocks);
    EXPECT_STREQ(Edata().Token1, "Cid=informix,Tbl=gone");
    // An element that cannot be had after the description: freed too.
    tbl->pTblName = "cu\"st";
    CSS_ColRec h{};
    h.pTbl = tbl;
    h.hColHeap = Heap();
    // Failing the second allocation rather than the first lets one succeed before the error path
    // has to give back the description.
    VymFaultSet("MemHeapAllocEntryLong", 2);
    VymLeakCounts(&before);
    EXPECT_EQ(Vec(conn)->pCssGetColRec(conn, &h), KQT_FAILED);
    // Cleared at once, before the checks, so that the fault cannot hit a later allocation.
    VymFaultClearAll();
    VymLeakCounts(&after);
    EXPECT_EQ(after.Blocks, before.Blocks);
    EXPECT_STREQ(Edata().Token1, "GetColEle Cid=informix,Tbl=cu\"st");
}

// Follows the extended attributes along their whole way: CSSECOL rows into elements, elements into
// the cached columns, cached columns into the data definition columns. Each stage reads what the
// one before it stored, so the calls cannot be reordered.
TEST_P(IfxColTest, DefaultsBlobSpacesAndNotNullConstraints)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    const int O = Rel().Owner, N = Rel().Name_;
    // The text must not be longer than w: the subtraction is unsigned and would wrap to a huge
    // count of blanks. "informix" has eight characters and just fits an owner field of 8.
    auto pad = [](const std::string& s, int w) { return s + std::string(static_cast<size_t>(w) - s.size(), ' '); };
    // In dft and nnc a "-" stands for no default and no not-null constraint. The text member is
    // the raw default from the catalog, value is what must be left of it: "x $12.50  " for a money
    // column becomes "12.50", and an empty literal becomes one blank.
    struct Case {
        const char* what;
        int16_t colType;
        // The length matters for character literals: "abc   " for a column of length 3 is expected
        // as "abc".
        int32_t colLen;
        const char* dft;
        const char* text;
        uint8_t type;
        const char* value;
        const char* nnc;
        // True for n105_17, which is made of the table number 105 and the row's first field 17,
        // the form of a generated name; "mine" does not have it.
        bool sysName;
    } cases[] = {
        {"current", 10, 16, "C", "", 'C', "", "-", false},
        {"literal char", 0, 5, "L", "abc", 'V', "abc", "n105_17", true},
        {"long literal", 0, 3, "L", "abc   ", 'V', "abc", "mine", false},
        {"empty literal", 13, 10, "L", "", 'V', " ", "-", false},
        {"money", 8, 8, "L", "x $12.50  ", 'V', "12.50", "-", false},
        {"number", 2, 4, "L", "42", 'V', "42", "-", false},
        {"null", 2, 4, "N", "", 'N', "", "-", false},
        {"server", 0, 20, "S", "", 'D', "", "-", false},
        {"today", 7, 4, "T", "", 'T', "", "-", false},
        {"user", 0, 8, "U", "", 'U', "", "-", false},
        {"none", 2, 4, "-", "", ' ', "", "-", false},
    };
    std::vector<Row> rows;
    int no = 0;
    for (const Case& k : cases) {
        ++no;
        bool nnc = std::string(k.nnc) != "-";
        // Only the second row carries a blob space, so that column serves for the blob checks in
        // all three stages.
        rows.push_back(Row{int64_t{17}, int64_t{no}, std::string(no == 2 ? "B" : "-"), std::string(k.dft),
                           std::string(nnc ? "E" : "-"), pad(no == 2 ? "blobdbs" : "", N),
                           pad(nnc ? "informix" : "", O), pad(nnc ? k.nnc : "", N), std::string(k.text)});
    }
    vymprocs::Script("IFX", Proc("CSSECOL"), {}, rows);
    CachedCols cc;
    s_CSS_IntTbl* tbl = FakeTbl(105);
    tbl->pCols = cc.Make(static_cast<int>(std::size(cases)));
    tbl->CntCols = static_cast<int16_t>(std::size(cases));
    // A CSSECOL row holds neither type nor length. The driver needs both to interpret a literal,
    // so the cached columns must have them before pCssExpColRec is called.
    for (size_t i = 0; i < std::size(cases); ++i) {
        tbl->pCols->Col[i].DBMSIntType = cases[i].colType;
        tbl->pCols->Col[i].Len = cases[i].colLen;
    }
    CSS_ColRec q{};
    q.pTbl = tbl;
    q.hColHeap = Heap();
    ASSERT_EQ(Vec(conn)->pCssExpColRec(conn, &q), 0) << Edata().Token1;
    auto els = Elements(q);
    ASSERT_EQ(els.size(), std::size(cases));
    EXPECT_EQ(q.DefaultValueAvail, CSS_AVAIL_YES);
    for (size_t i = 0; i < els.size(); ++i) {
        const Case& k = cases[i];
        EXPECT_EQ(els[i]->DefaultType, k.type) << k.what;
        EXPECT_EQ(els[i]->DefaultData, std::string(k.dft) != "-") << k.what;
        // The other default types carry no literal, so value and size are compared for 'V' alone.
        // DefaultSize does not count the terminator: 1 for the empty literal, 5 for "12.50".
        if (k.type == 'V') {
            EXPECT_EQ(std::string(els[i]->DefValue), k.value) << k.what;
            EXPECT_EQ(els[i]->DefaultSize, static_cast<int32_t>(std::strlen(k.value))) << k.what;
        }
        EXPECT_EQ(els[i]->NncSysName, k.sysName) << k.what;
    }
    // Elements hands out const pointers, whereas the auxiliary part is reached through a non-const
    // one; the cast is for reading only. Index 1 is the case with both the blob space and the
    // generated constraint name.
    const s_Ifx72_ColRec* x = IfxAuxEle(const_cast<CSS_ColEle*>(els[1])->DBMS);
    EXPECT_EQ(x->BlobType, 'B');
    ASSERT_NE(x->pBlobName, nullptr);
    EXPECT_STREQ(x->pBlobName, "blobdbs");
    EXPECT_STREQ(x->pNncCid, "informix");
    EXPECT_STREQ(x->pNncName, "n105_17");
    EXPECT_EQ(x->NncState, 'E');

    // Internalised: the cached columns get the Informix part, 'S' or 'E'.
    ASSERT_EQ(Vec(conn)->pCssIntCOLProc(tbl->pCols, tbl, &q, 1), 0);
    const s_Ifx72_Col* a1 = IfxAuxCol(tbl->pCols->Col[1].pAuxData->DBMS);
    EXPECT_EQ(a1->NncSysName, 'S');
    EXPECT_STREQ(a1->pBlobName, "blobdbs");
    // The blob space located through the storage members: the mirror's blobdbs.
    ASSERT_NE(a1->pBlobSpc, nullptr);
    EXPECT_STREQ(a1->pBlobSpc->pName, "blobdbs");
    EXPECT_EQ(a1->pBlobSpc->BlobSpace, 1);
    EXPECT_STREQ(a1->pBlobSpc->pOwner, "informix");
    // Index 2 is the constraint called "mine", a name given by a user, hence 'E' where the
    // generated n105_17 got 'S'.
    EXPECT_EQ(IfxAuxCol(tbl->pCols->Col[2].pAuxData->DBMS)->NncSysName, 'E');
    // Data definition columns follow, stopping at the shortest chain.
    s_CSSDDL_Column d[3]{};
    // Three definition columns against eleven cached ones: the copy has to end with d[2], whose
    // pNext is null.
    d[0].pNext = &d[1];
    d[1].pNext = &d[2];
    ASSERT_EQ(Vec(conn)->pCssDdlCOLProc(tbl->pCols, tbl, &d[0], 0), 0);
    EXPECT_STREQ(IfxDdlCol(d[1].DbmsData)->pDBSName, "blobdbs");
    EXPECT_STREQ(IfxDdlCol(d[1].DbmsData)->pNncOwner, "informix");
    EXPECT_EQ(IfxDdlCol(d[1].DbmsData)->NncSysName, 'S');
    EXPECT_EQ(IfxDdlCol(d[1].DbmsData)->ObjState, 'E');
    EXPECT_STREQ(IfxDdlCol(d[2].DbmsData)->pNncName, "mine");
    // IntCOL walks no further than the table's count.
    tbl->CntCols = 1;
    // A request without elements: even with a count of 1 there is nothing to copy, and that is a
    // success, not an error.
    CSS_ColRec none{};
    EXPECT_EQ(Vec(conn)->pCssIntCOLProc(tbl->pCols, tbl, &none, 1), 0);
}

// Three rows meet a table with two cached columns. The third has no cached column to take its type
// and length from, so the call fails naming CntCols, while the two elements already built stay
// counted in the request.
TEST_P(IfxColTest, RowsBeyondTheCachedColumnsAndFailures)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    std::vector<Row> rows;
    for (int i = 1; i <= 3; ++i)
        rows.push_back(Row{int64_t{0}, int64_t{i}, std::string("-"), std::string("-"), std::string("-"),
                           std::string(""), std::string(""), std::string(""), std::string("")});
    vymprocs::Script("IFX", Proc("CSSECOL"), {}, rows);
    CachedCols cc;
    s_CSS_IntTbl* tbl = FakeTbl(100);
    tbl->pCols = cc.Make(2);
    tbl->CntCols = 2;
    CSS_ColRec q{};
    q.pTbl = tbl;
    q.hColHeap = Heap();
    Fresh();
    EXPECT_EQ(Vec(conn)->pCssExpColRec(conn, &q), KQT_FAILED);
    EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
    EXPECT_STREQ(Edata().Token1, "CntCols");
    EXPECT_EQ(Count("close"), 1);
    EXPECT_EQ(q.NumCols, 2);
    // No rows: 7071 "creator.table"; an element not had: 7060 with the same text.
    vymprocs::Reset();
    vymprocs::Script("IFX", Proc("CSSECOL"), {}, {});
    CSS_ColRec e{};
    e.pTbl = tbl;
    e.hColHeap = Heap();
    EXPECT_EQ(Vec(conn)->pCssExpColRec(conn, &e), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "informix.customer");
    vymprocs::Reset();
    vymprocs::Script("IFX", Proc("CSSECOL"), {}, rows);
    // Here the very first element cannot be had. The rows have been scripted again after the
    // Reset, so the cursor is open at that moment and must still be closed.
    VymFaultSet("MemHeapAllocEntryLong", 1);
    CSS_ColRec f{};
    f.pTbl = tbl;
    f.hColHeap = Heap();
    Fresh();
    EXPECT_EQ(Vec(conn)->pCssExpColRec(conn, &f), KQT_FAILED);
    VymFaultClearAll();
    EXPECT_STREQ(Edata().Token1, "informix.customer");
    EXPECT_EQ(Count("close"), 1);
}

// Runs both column calls against the mirror's own catalog instead of scripted rows, so the
// encoding on one side and the decoding on the other are checked together.
TEST_P(IfxColTest, TheMirrorEncodesTypesDefaultsAndConstraints)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    CSS_ColRec q{};
    q.pTbl = FakeTbl(101);
    q.hColHeap = Heap();
    ASSERT_EQ(Vec(conn)->pCssGetColRec(conn, &q), 0) << Edata().Token1;
    auto els = Elements(q);
    ASSERT_EQ(els.size(), 6u);
    EXPECT_STREQ(els[1]->ColName, "name");
    EXPECT_EQ(els[1]->DBMSIntType, 13);
    EXPECT_EQ(els[1]->Len, 40);
    EXPECT_FALSE(els[1]->Nullable);
    EXPECT_TRUE(els[1]->DefaultData);
    EXPECT_EQ(els[3]->Precision, 10);
    EXPECT_EQ(els[3]->Scale, 2);
    EXPECT_EQ(els[4]->Class, 9);
    EXPECT_EQ(els[5]->DBMSIntType, 7);
    CachedCols cc;
    q.pTbl->pCols = cc.Make(6);
    q.pTbl->CntCols = 6;
    // Carries type and length from the first call into the cached columns, since the second call
    // reads them there to interpret the default literals.
    for (size_t i = 0; i < 6; ++i) {
        q.pTbl->pCols->Col[i].DBMSIntType = els[i]->DBMSIntType;
        q.pTbl->pCols->Col[i].Len = els[i]->Len;
    }
    CSS_ColRec x{};
    x.pTbl = q.pTbl;
    x.hColHeap = Heap();
    ASSERT_EQ(Vec(conn)->pCssExpColRec(conn, &x), 0) << Edata().Token1;
    // From here on els points into x; the elements of the first call are no longer looked at.
    els = Elements(x);
    ASSERT_EQ(els.size(), 6u);
    EXPECT_STREQ(els[1]->DefValue, "nobody");
    // The trailing blank belongs to the character default and must survive, unlike the blanks
    // around a money literal.
    EXPECT_STREQ(els[2]->DefValue, "ab ");
    EXPECT_STREQ(els[3]->DefValue, "12.5");
    EXPECT_TRUE(els[1]->NncSysName);
    EXPECT_STREQ(IfxAuxEle(const_cast<CSS_ColEle*>(els[1])->DBMS)->pNncName, "n101_2");
}

// Runs each test once per entry of kIfxReleases. Owner and name widths differ between releases, so
// expected texts have to be built from Rel() and not from fixed lengths.
INSTANTIATE_TEST_SUITE_P(Releases, IfxColTest, ::testing::ValuesIn(kIfxReleases), IfxParamName);

}  // namespace

namespace {

using IfxColCssTest = IfxTest;

// Through catalog services: a table's columns and their defaults (GCol,
// then ECol and IntCOL for the attributes), and two threads reading one
// alias's tables and columns at once.
TEST_P(IfxColCssTest, ColumnsAndTheirDefaults)
{
    AddIfx();
    // Filled by pCSSGetTblHandle and then passed to both column calls, so the handle has to be
    // fetched first.
    RDB_TblDef def{};
    ASSERT_EQ(css->pCSSGetTblHandle("IFX", "informix", "customer", &def), 0) << Edata().Token1;
    RDB_ColList* list = nullptr;
    KQT_HRTN h = 0;
    ASSERT_EQ(css->pCSSTblCols(&def, &list, &h), 0) << Edata().Token1;
    ASSERT_EQ(list->NumCols, 6);
    // Releases the memory behind the list; it must not be read afterwards. The handle is set back
    // to 0 before the next call receives it.
    rdb->RDBFreeMem(h);
    s_CSSColAttrReq req{};
    req.GetDefaultValue = req.GetDefaultData = req.GetDefaultType = req.GetMustInsert = 1;
    s_CSSColAttr* attr = nullptr;
    h = 0;
    ASSERT_EQ(css->pCSSColAttr(&def, &req, &attr, &h), 0) << Edata().Token1;
    ASSERT_EQ(attr->NumCols, 6);
    // The substitute text turns a missing default into a readable mismatch.
    EXPECT_STREQ(attr->Col[1].pDefaultValue ? attr->Col[1].pDefaultValue : "(none)", "nobody");
    EXPECT_STREQ(attr->Col[3].pDefaultValue ? attr->Col[3].pDefaultValue : "(none)", "12.5");
    // The column is NOT NULL, yet its default "nobody" means that an insert may leave it out.
    EXPECT_EQ(attr->Col[1].MustInsert, 0);
    // Comes last because attr and its default texts are still read above.
    rdb->RDBFreeMem(h);
}

TEST_P(IfxColCssTest, TwoThreadsReadTablesAndColumns)
{
    AddIfx();
    // Atomic because both threads may count at the same time; the outcome is asserted once, in the
    // main thread.
    std::atomic<int> failures{0};
    const char* tables[] = {"customer", "orders"};
    RunThreads(
        env, 2,
        [&](int i) {
            for (int k = 0; k < 10; ++k) {
                RDB_TblDef def{};
                RDB_ColList* list = nullptr;
                KQT_HRTN h = 0;
                // The order of the two calls matters: the second runs only if the first has filled
                // def. Memory is given back only when both succeeded, as h is otherwise not known
                // to hold anything.
                if (css->pCSSGetTblHandle("IFX", "informix", tables[i], &def) != 0 ||
                    css->pCSSTblCols(&def, &list, &h) != 0)
                    ++failures;
                else
                    rdb->RDBFreeMem(h);
            }
        },
        [this] { css->pCssThreadAct(); }, [this] { css->pCssThreadTerm(); });
    // The counter and the table list are captured by reference, so this relies on RunThreads
    // returning only after both threads have ended.
    EXPECT_EQ(failures.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Releases, IfxColCssTest, ::testing::ValuesIn(kIfxReleases), IfxParamName);

}  // namespace
