// test_mvscol - the columns of a DB2 for MVS table (GCol), their extended
// attributes (ECol) and their release part in the cache (IntCOL): each DB2
// type mapped, bit data, LOB parts, distinct types resolved or not (and a
// failing lookup failing the read), default codes, identity against
// generated columns, column number 0 handed over, the describe path of a
// remote table, default literals and number texts.
#include "cssd2mv.h"
#include "mvsdrv.h"

#include <functional>
#include <new>

namespace {

using vymdb2rt::Row;


// Catalog services' DB2 for MVS type table, as the driver searches it.
const s_CSSInt_DBMS_DataType kTypes[] = {
    {"INTEGER ", 6, 22, 4, 1, 496},     {"SMALLINT", 6, 21, 5, 1, 500},   {"FLOAT   ", 6, 25, 6, 1, 480},
    {"DOUBLE  ", 6, 25, 8, 1, 0},       {"REAL    ", 6, 24, 7, 1, 0},     {"DECIMAL ", 6, 27, 3, 1, 484},
    {"CHAR    ", 1, 1, 1, 1, 452},      {"VARCHAR ", 3, 3, 12, 1, 448},   {"LONGVAR ", 3, 3, -1, 0, 456},
    {"GRAPHIC ", 99, 199, -95, 1, 468}, {"VARG    ", 99, 199, -96, 1, 464}, {"LONGVARG", 99, 199, -97, 0, 472},
    {"DATE    ", 7, 40, 9, 1, 384},     {"TIME    ", 7, 42, 10, 1, 388}, {"TIMESTMP", 7, 43, 11, 1, 392},
    {"BLOB    ", 9, 71, -98, 0, 404},   {"CLOB    ", 9, 70, -99, 0, 408}, {"DBCLOB  ", 99, 199, -350, 0, 412},
    {"ROWID   ", 2, 7, -998, 1, 0},     {"", 99, 199, 0, 0, 0},
};

// Section 8's row: colname, colno, dattype, length, scale, nulls, updvalid,
// deftype, keyseq, foreignkey, t1, tbcreator, tbname, textlen.
Row Col(const char* name, int64_t no, const char* type, int64_t len, int64_t scale = 0, const char* bits = " ",
        const char* def = "N", const char* nulls = "Y", const char* schema = "SYSIBM  ", const char* tname = "",
        int64_t len32 = 0)
{
    // The values stand in the order of section 8's select list, so a parameter's place in the call
    // is not its place in the row. bits lands in the foreignkey slot, where "B" marks bit data,
    // schema and tname land in tbcreator and tbname, where they name a distinct type, and len32
    // fills textlen, the true length of a LOB.
    return Row{std::string(name), no, std::string(type), len, scale, std::string(nulls), std::string("Y"),
               std::string(def), int64_t{0}, std::string(bits), std::string("N"), std::string(schema),
               std::string(tname), len32};
}

namespace fake {
// A nonzero value makes the lookup return it for whatever name is asked. It is a global that
// outlives a test, so SetUp has to put it back to 0.
int16_t g_udtRc = 0;
// The one descriptor the lookup hands out. It is given by address, so a test can check that the
// column points at this very object.
s_CSSIntUdt g_udt{};
// Stands in for the type lookup of catalog services. The forced code wins over the name, then
// MONEY alone is found, and other names get 7071. On both failure paths *out stays untouched, so a
// caller may use it only after a 0.
int16_t LocateUdt(s_CSS_IntDBAlias*, const char*, const char* name, int16_t, s_CSSIntUdt** out)
{
    if (g_udtRc)
        return g_udtRc;
    // An exact comparison: a name still padded with blanks, such as "MONEY   ", would count as not
    // found.
    if (std::strcmp(name, "MONEY") != 0)
        return 7071;
    *out = &g_udt;
    return 0;
}
}  // namespace fake

// Adds to the base fixture what the column calls look up outside their arguments: a function
// vector with the type lookup, and an anchor block with the type table and a cache heap. Both are
// registered in places shared by the whole process, so SetUp and TearDown must stay paired.
class MvsCol : public MvsTest, protected MvsTblRefs {
protected:
    void SetUp() override
    {
        MvsTest::SetUp();
        Place("Orders");
        cid.pQualName = "";
        tbl.Type = 'T';
        tbl.Insertable = tbl.Updatable = 1;
        // The fake's globals are filled anew for each test. Base name INTEGER with length 4 is
        // what turns the MONEY column into class 6, type 22, and code page 37 is there to be
        // recognised in the column.
        fake::g_udtRc = 0;
        fake::g_udt.pBaseName = "INTEGER";
        fake::g_udt.Length = 4;
        fake::g_udt.CodePage = 37;
        css.pCSSLocateUdt = &fake::LocateUdt;
        // The old vector is kept before it is overwritten, since TearDown has to put it back for
        // the tests that run after this one.
        saved = EnvBind.pCompVec[KQT_COMP_CSS];
        EnvBind.pCompVec[KQT_COMP_CSS] = &css;
        anchor.pDTablesDbms[6] = kTypes;
        // The heap is opened before the anchor is registered on the next line, so nobody can reach
        // the anchor while its heap handle is still unset.
        ASSERT_EQ(mem->MemEHeapOpen(&anchor.hRECCache, 4096, 0), 0);
        ASSERT_EQ(envgfloc()->EnvSetCompDB(0, KQT_COMP_CSS, &anchor), 0);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the anchor is withdrawn before its heap is closed, so no lookup
        // can meet a closed heap. The function vector goes back before the base class tears down,
        // as css dies with this object.
        envgfloc()->EnvSetCompDB(0, KQT_COMP_CSS, nullptr);
        mem->MemEHeapClose(anchor.hRECCache);
        EnvBind.pCompVec[KQT_COMP_CSS] = saved;
        MvsTest::TearDown();
    }
    int16_t Get()
    {
        // A new record for each read, so a count, a flag or a column chain checked afterwards
        // comes from this call and not from the one before. The table is passed by pointer, which
        // lets a test change tbl between two reads.
        rec = CSS_ColRec{};
        rec.pTbl = &tbl;
        rec.hColHeap = heap;
        return MvsGCol(conn, &rec);
    }
    int16_t Ext()
    {
        // The same preparation as for Get, but the call reads the extended attributes. Both share
        // rec, so the results of one are gone once the other runs.
        rec = CSS_ColRec{};
        rec.pTbl = &tbl;
        rec.hColHeap = heap;
        return MvsECol(conn, &rec);
    }
    std::vector<const CSS_ColEle*> Elements() const
    {
        // Walks the chain by pNext without looking at NumCols, so comparing the size of the result
        // with NumCols proves that count and chain agree. The pointers refer to the record's own
        // elements, not to copies.
        std::vector<const CSS_ColEle*> out;
        for (const CSS_ColEle* e = rec.pCols; e; e = e->pNext)
            out.push_back(e);
        return out;
    }
    CSS_ColRec rec{};
    // Only pCSSLocateUdt is filled, the other entries stay zero.
    CSS_PubFunc css{};
    CSS_DescBlk anchor{};
    void* saved = nullptr;
};

TEST_F(MvsCol, TypesMappedAsTheCatalogGivesThem)
{
    // Where the type table's entry is not the final answer, the cases show the adjustment. FLOAT
    // of length 4 comes out as 24/7 like REAL instead of 25/6. DECIMAL(7,0) becomes type 28
    // instead of 27; its length is 7 + 2 = 9 for sign and point, and its stored length 7 / 2 + 1 =
    // 4 packed bytes. A VARCHAR of 300 loses searching and ordering, but as bit data it loses
    // searching only.
    struct Case {
        const char* what;
        Row row;
        int cls, type, itype, len, dbmsLen, prec, scale;
        bool searchable, orderable;
    } cases[] = {
        {"FLOAT 4", Col("F4", 1, "FLOAT   ", 4), 6, 24, 7, 4, 4, 0, 0, true, true},
        {"FLOAT 8", Col("F8", 1, "FLOAT   ", 8), 6, 25, 6, 8, 8, 0, 0, true, true},
        {"DECIMAL(7,0)", Col("D70", 1, "DECIMAL ", 7, 0), 6, 28, 3, 9, 4, 7, 0, true, true},
        {"DECIMAL(7,2)", Col("D72", 1, "DECIMAL ", 7, 2), 6, 27, 3, 9, 4, 7, 2, true, true},
        {"VARCHAR 255", Col("V255", 1, "VARCHAR ", 255), 3, 3, 12, 255, 255, 0, 0, true, true},
        {"VARCHAR 300", Col("V300", 1, "VARCHAR ", 300), 3, 3, -1, 300, 300, 0, 0, false, false},
        {"VARCHAR 300 bit", Col("VB300", 1, "VARCHAR ", 300, 0, "B"), 4, 8, -4, 300, 300, 0, 0, false, true},
        {"VARCHAR 255 bit", Col("VB255", 1, "VARCHAR ", 255, 0, "B"), 4, 8, -3, 255, 255, 0, 0, true, true},
        {"CHAR 10 bit", Col("CB10", 1, "CHAR    ", 10, 0, "B"), 2, 7, -2, 10, 10, 0, 0, true, true},
        {"TIMESTMP", Col("TS", 1, "TIMESTMP", 10), 7, 43, 11, 16, 10, 0, 0, true, true},
        {"distinct type resolved", Col("M", 1, "MONEY   ", 4, 0, " ", "N", "Y", "ABC     ", "MONEY"), 6, 22, 4, 4, 4,
         0, 0, true, true},
        {"distinct type not found", Col("U", 1, "INTEGER ", 4, 0, " ", "N", "Y", "ABC     ", "GONE"), 6, 22, 4, 4, 4,
         0, 0, true, true},
        {"distinct type of an unknown name", Col("W", 1, "WEIRD   ", 4, 0, " ", "N", "Y", "ABC     ", "GONE"), 99, 199,
         0, 4, 4, 0, 0, false, false},
        {"unknown name", Col("X", 1, "XML     ", 10), 99, 199, 0, 10, 10, 0, 0, false, false},
    };
    for (const Case& k : cases) {
        Fresh();
        // One row for each case, so the first element of the chain is the column under test.
        vymdb2rt::Script(kPkg, 8, {}, {k.row});
        ASSERT_EQ(Get(), 0) << k.what << " " << Edata().Token1;
        ASSERT_EQ(rec.NumCols, 1) << k.what;
        const CSS_ColEle* e = rec.pCols;
        EXPECT_EQ(e->Class, k.cls) << k.what;
        EXPECT_EQ(e->DataType, k.type) << k.what;
        EXPECT_EQ(e->DBMSIntType, k.itype) << k.what;
        EXPECT_EQ(e->Len, k.len) << k.what;
        EXPECT_EQ(e->DBMSLen, k.dbmsLen) << k.what;
        EXPECT_EQ(e->Precision, k.prec) << k.what;
        EXPECT_EQ(e->Scale, k.scale) << k.what;
        EXPECT_EQ(e->Searchable, k.searchable) << k.what;
        EXPECT_EQ(e->Orderable, k.orderable) << k.what;
    }
    // The resolved type: its base name over the fetched one, its code page.
    Fresh();
    vymdb2rt::Script(kPkg, 8, {}, {Col("M", 1, "MONEY   ", 4, 0, " ", "N", "Y", "ABC     ", "MONEY")});
    ASSERT_EQ(Get(), 0);
    // Only the first eight characters are compared, because the name is kept padded with blanks to
    // that width. The row brought "MONEY   ", so INTEGER here proves that the base name replaced
    // it.
    EXPECT_EQ(std::string(rec.pCols->SysType).substr(0, 8), "INTEGER ");
    EXPECT_STREQ(rec.pCols->UserType, "ABC.MONEY");
    EXPECT_TRUE(rec.pCols->UtypeText);
    EXPECT_EQ(rec.pCols->CodePage, 37);
    // Compares addresses: the column must refer to the descriptor the lookup returned.
    EXPECT_EQ(rec.pCols->pUdt, &fake::g_udt);
    EXPECT_TRUE(rec.UdtActv);
    EXPECT_EQ(rec.UserTypeAvail, CSS_AVAIL_YES);
    // Not found: the fetched name stays, no type.
    Fresh();
    // The lookup answers 7071 for GONE, and the read still returns 0. Not found is the one lookup
    // failure a read puts up with; the next test has the codes that end it.
    vymdb2rt::Script(kPkg, 8, {}, {Col("U", 1, "INTEGER ", 4, 0, " ", "N", "Y", "ABC     ", "GONE")});
    ASSERT_EQ(Get(), 0);
    EXPECT_FALSE(rec.pCols->UtypeText);
    EXPECT_EQ(rec.pCols->pUdt, nullptr);
    EXPECT_FALSE(rec.UdtActv);
}

TEST_F(MvsCol, AFailingTypeLookupFailsTheReadAndCachesNoColumn)
{
    // Neither code means not found, so both have to come back from the read unchanged.
    for (int16_t code : {int16_t{-1}, int16_t{7500}}) {
        Fresh();
        fake::g_udtRc = code;
        // The plain column comes first, so the read may already have a column in hand when the
        // lookup for the second one fails. The checks below demand that this one is dropped as
        // well.
        vymdb2rt::Script(kPkg, 8, {},
                         {Col("A", 1, "INTEGER ", 4), Col("M", 2, "MONEY   ", 4, 0, " ", "N", "Y", "ABC     ", "MONEY")});
        EXPECT_EQ(Get(), code);
        EXPECT_EQ(rec.pCols, nullptr);
        EXPECT_EQ(rec.NumCols, 0);
        EXPECT_EQ(Edata().RetCode, code);
    }
}

// A damaged catalog with more column rows than NumCols holds: the read
// fails naming the count, with no column left, rather than hand over a
// count wrapped negative beside a chain of 32,768 columns.
TEST_F(MvsCol, MoreColumnRowsThanNumColsHoldsFailTheReadWithNoColumnLeft)
{
    // 32,768 rows are one more than a signed 16-bit count can hold, whose highest value is 32,767.
    // Counted without a check, the last row would turn NumCols into -32,768.
    std::vector<Row> cols, ext;
    for (int64_t i = 1; i <= 32768; ++i) {
        // Runs through 1 to 750 again and again: row 1 gets 2, row 749 gets 750, row 750 gets 1.
        // The numbers repeat, which shows that the limit concerns the rows read and not the column
        // numbers.
        const int64_t no = i % 750 + 1;   // COLNO is a SMALLINT
        cols.push_back(Col("C", no, "INTEGER ", 4));
        // Section 11's row: column number, label, default code, bit data mark, length of the
        // default text and the text itself.
        ext.push_back(Row{no, std::string("L"), std::string("1"), std::string(" "), int64_t{1}, std::string("x")});
    }
    // The entries point at the two vectors and do not copy them, so the vectors must stay as they
    // are until the loop is done. Both reads have to keep the same limit.
    const struct {
        const char* what;
        int section;
        const std::vector<Row>* rows;
        std::function<int16_t()> call;
    } reads[] = {{"GCol", 8, &cols, [this] { return Get(); }}, {"ECol", 11, &ext, [this] { return Ext(); }}};
    for (const auto& r : reads) {
        SCOPED_TRACE(r.what);
        Fresh();
        vymdb2rt::Script(kPkg, r.section, {}, *r.rows);
        // The failure is -1 with the field named in Token1, which sets it apart from a DB2 error,
        // reported as 7500 with the SQL code.
        EXPECT_EQ(r.call(), -1);
        EXPECT_STREQ(Edata().Token1, "NumCols");
        EXPECT_EQ(rec.pCols, nullptr);
        EXPECT_EQ(rec.NumCols, 0);
    }
    // one row fewer is read whole
    Fresh();
    // Now 32,767 rows, exactly the highest count. This guards against a limit set one too low.
    cols.pop_back();
    vymdb2rt::Script(kPkg, 8, {}, cols);
    ASSERT_EQ(Get(), 0) << Edata().Token1;
    EXPECT_EQ(rec.NumCols, 32767);
    EXPECT_EQ(Elements().size(), 32767u);
}

TEST_F(MvsCol, ClobWithTwoPartsFromTheCacheHeap)
{
    Fresh();
    // The row's length of 4 is not the size of the LOB; that comes from the last value, 1,048,576,
    // and must arrive in DBMSLen. Len is 32 for the column whatever its size.
    vymdb2rt::Script(kPkg, 8, {}, {Col("Doc", 1, "CLOB    ", 4, 0, " ", "N", "Y", "SYSIBM  ", "CLOB", 1048576)});
    // Section 10's row: database, table space, partition number, then creator and name of the
    // auxiliary table and of its index. The database, space and creator names carry trailing
    // blanks, as fixed-length catalog columns do, so the comparison below also proves that they
    // are trimmed.
    const auto part = [](int64_t no, const char* aux) {
        return Row{std::string("LOBDB   "), std::string("LOBTS" + std::to_string(no) + "  "), no,
                   std::string("ABC     "), std::string(aux), std::string("ABC     "), std::string("IX") + aux};
    };
    vymdb2rt::Script(kPkg, 10, {}, {part(1, "AUX1"), part(2, "AUX2")});
    ASSERT_EQ(Get(), 0) << Edata().Token1;
    const CSS_ColEle* e = rec.pCols;
    EXPECT_EQ(e->Class, 9);
    EXPECT_EQ(e->Len, 32);
    EXPECT_EQ(e->DBMSLen, 1048576);
    EXPECT_FALSE(e->Searchable);
    EXPECT_FALSE(e->Orderable);
    std::vector<std::string> parts;
    // The cast is needed because MvsColRec takes a pointer that is not const; the loop only reads.
    for (const s_CSSINT_MVSDB2LobPart* p = MvsColRec(const_cast<CSS_ColEle*>(e))->pLobParts; p; p = p->pNext) {
        parts.push_back(std::to_string(p->PartitionNumber) + ":" + p->pDBName + "." + p->pTSName + ":" +
                        p->pAuxTblCreatorID + "." + p->pAuxTblName + ":" + p->pIXCreatorID + "." + p->pIXName);
        // The read stores names alone. The pointers to the table space and index objects stay
        // null, and code that follows them has to allow for that.
        EXPECT_EQ(p->pTablespace, nullptr);
        EXPECT_EQ(p->pIndex, nullptr);
    }
    EXPECT_EQ(parts, (std::vector<std::string>{"1:LOBDB.LOBTS1:ABC.AUX1:ABC.IXAUX1", "2:LOBDB.LOBTS2:ABC.AUX2:ABC.IXAUX2"}));
    // The log of the OPEN shows which input was sent: the parts must be asked for by the column's
    // own name, or a table with two LOB columns would mix their parts.
    bool sentColumn = false;
    for (const vymdb2rt::LogEntry& l : vymdb2rt::Log())
        sentColumn |= l.section == 10 && l.callType == SQLRT_OPEN && l.inputs.find("colname='Doc'") != std::string::npos;
    EXPECT_TRUE(sentColumn);
}

// A fault at each FETCH of the column requests (the columns, a LOB
// column's parts, the extended attributes): a DB2 error, no column left in
// the record for catalog services to cache, and the next request reads them
// anew.
TEST_F(MvsCol, AFaultAtEachFetchLeavesNoColumnAndTheNextReadsAnew)
{
    // Gives Orders a fifth column, a CLOB with two parts. Without it section 10 would not run at
    // all, and with a single part its second fetch would bring no row.
    RunSql("INSERT INTO mvs_syscolumns (tbcreator, tbname, name, colno, coltype, length, scale, nulls, \"default\", "
           "keyseq, length2) VALUES ('ABC', 'Orders', 'Doc', 5, 'CLOB    ', 4, 0, 'Y', 'N', 0, 1048576);"
           "INSERT INTO mvs_sysauxrels VALUES ('ABC', 'Orders', 'Doc', 1, 'ABC', 'AUX1', 'VYMDB', 'LOBTS1', 'ABC', "
           "'AUXIX1'), ('ABC', 'Orders', 'Doc', 2, 'ABC', 'AUX2', 'VYMDB', 'LOBTS2', 'ABC', 'AUXIX2');");
    // The flag picks the call that runs the section: 8 and 10 belong to the column read, 11 to the
    // extended attributes.
    const struct {
        int section;
        bool ext;
    } cases[] = {{8, false}, {10, false}, {11, true}};
    for (const auto& k : cases)
        for (int call = 1; call <= 2; ++call) {
            SCOPED_TRACE("section " + std::to_string(k.section) + " fetch " + std::to_string(call));
            Fresh();
            // The fourth value is the number of the call that fails. With 1 nothing has been read
            // yet; with 2 a row has already been taken, and what was built from it must not stay
            // in the record.
            vymdb2rt::InjectFault({kPkg, k.section, SQLRT_FETCH, call, -904, "57011"});
            EXPECT_EQ(k.ext ? Ext() : Get(), 7500);
            EXPECT_STREQ(Edata().Token1, "SQL Error=-904");
            EXPECT_EQ(rec.pCols, nullptr);
            EXPECT_EQ(rec.NumCols, 0);
            // The same request once more on the same connection, this time without a fault. All
            // five columns must come back, so the failed read may not leave a cursor or a partial
            // result that disturbs this one.
            Fresh();
            ASSERT_EQ(k.ext ? Ext() : Get(), 0) << Edata().Token1;
            EXPECT_EQ(rec.NumCols, 5);
            EXPECT_EQ(Elements().size(), 5u);
        }
}

TEST_F(MvsCol, DefaultCodes)
{
    // The same code can mean different things with and without NULL. Y gives type N without data
    // when the column is nullable and type S with data when it is not; N forces a value on insert
    // only when the column is not nullable. An unknown letter such as Z is passed on as it is and,
    // like N, forces a value.
    struct Case {
        const char* code;
        const char* nulls;
        char type;
        bool data, mustInsert;
    } cases[] = {
        {"1", "N", 'V', true, false}, {"5", "N", 'V', true, false}, {"A", "N", 'K', false, false},
        {"B", "N", 'S', true, false}, {"D", "N", 'L', false, false}, {"N", "N", ' ', false, true},
        {"S", "N", 'Q', true, false}, {"U", "N", 'U', true, false}, {"Y", "Y", 'N', false, false},
        {"Y", "N", 'S', true, false}, {"N", "Y", ' ', false, false}, {"Z", "N", 'Z', false, true},
    };
    for (const Case& k : cases) {
        Fresh();
        vymdb2rt::Script(kPkg, 8, {}, {Col("C", 1, "INTEGER ", 4, 0, " ", k.code, k.nulls)});
        ASSERT_EQ(Get(), 0) << k.code;
        const CSS_ColEle* e = rec.pCols;
        EXPECT_EQ(e->DefaultType, k.type) << k.code << k.nulls;
        EXPECT_EQ(e->DefaultData, k.data) << k.code << k.nulls;
        EXPECT_EQ(e->MustInsert, k.mustInsert) << k.code << k.nulls;   // generated columns ('A', 'D') never
        EXPECT_EQ(rec.DefaultTypeAvail, CSS_AVAIL_YES);
    }
}

TEST_F(MvsCol, IdentityAgainstGeneratedAndColumnNumberZero)
{
    Fresh();
    const auto vc = [](const char* s) { return Row::value_type(std::string(s)); };
    vymdb2rt::Script(kPkg, 8, {},
                     {Col("IdA", 1, "INTEGER ", 4, 0, " ", "I", "N"),
                      Col("IdD", 2, "INTEGER ", 4, 0, " ", "J", "N"), Col("Plain", 3, "INTEGER ", 4, 0, " ", "N", "N")});
    // Section 9's row starts with the increment, the start, the lowest and the highest value, then
    // cycle and cache. Every number differs, so a value stored in the wrong field is noticed. The
    // three texts also cover leading zeros, zeros after a sign, and leading blanks.
    vymdb2rt::Script(kPkg, 9, {},
                     {Row{int64_t{5}, vc("0000000000000000000000000000100"), vc("-000000000000000000000000000012"),
                          vc("   7"), std::string("Y"), int64_t{20}, std::string("N")}});
    ASSERT_EQ(Get(), 0) << Edata().Token1;
    const auto e = Elements();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(rec.NumCols, 3);
    const s_Db261_ColRec* d = MvsColRec(const_cast<CSS_ColEle*>(e[0]));
    EXPECT_TRUE(e[0]->Identity && e[0]->AutoUpdate);
    // DB2 supplies the value itself and refuses one from the user. MustInsert therefore stays off
    // although the column is NOT NULL and has no ordinary default.
    EXPECT_FALSE(e[0]->Insertable || e[0]->Updatable || e[0]->MustInsert);
    EXPECT_EQ(d->Generated, 'A');
    EXPECT_STREQ(d->StartVal, "100");
    EXPECT_STREQ(d->MinVal, "-12");
    EXPECT_STREQ(d->MaxVal, "7");
    EXPECT_EQ(d->Increment, 5);
    EXPECT_EQ(d->Cache, 20);
    EXPECT_EQ(d->Cycle, 'Y');
    // Generated by default differs here: the user may give a value, so the column can be inserted
    // and updated, but need not be.
    EXPECT_TRUE(e[1]->Identity && e[1]->AutoUpdate && e[1]->Insertable && e[1]->Updatable);
    EXPECT_FALSE(e[1]->MustInsert);
    EXPECT_EQ(MvsColRec(const_cast<CSS_ColEle*>(e[1]))->Generated, 'D');
    EXPECT_TRUE(e[2]->MustInsert);
    EXPECT_EQ(MvsColRec(const_cast<CSS_ColEle*>(e[2]))->Generated, ' ');

    // No identity row: the column stays, zeroed, and the read goes on.
    Fresh();
    vymdb2rt::Script(kPkg, 8, {},
                     {Col("IdA", 1, "INTEGER ", 4, 0, " ", "I", "N"), Col("Plain", 2, "INTEGER ", 4, 0, " ", "N", "N")});
    vymdb2rt::Script(kPkg, 9, {}, {});
    // The mask is opened for this one read so that the SL16 record counted below can be written,
    // and narrowed again afterwards.
    VymSetTraceMask(KQT_COMP_CSS, 0xFFFF);
    ASSERT_EQ(Get(), 0);
    EXPECT_EQ(rec.NumCols, 2);
    EXPECT_STREQ(MvsColRec(rec.pCols)->StartVal, "");
    EXPECT_EQ(Traced("SL16"), 1);
    VymSetTraceMask(KQT_COMP_CSS, 0x3);

    // A row numbered 0 is handed over with its number, never passed over:
    // catalog services names it a damaged column, where the table would
    // otherwise lose it.
    Fresh();
    vymdb2rt::Script(kPkg, 8, {}, {Col("Zero", 0, "INTEGER ", 4), Col("One", 1, "INTEGER ", 4)});
    ASSERT_EQ(Get(), 0) << Edata().Token1;
    // Both rows count. The extended attributes go the other way and pass over a row numbered 0, as
    // a later test shows.
    ASSERT_EQ(rec.NumCols, 2);
    EXPECT_STREQ(rec.pCols->ColName, "Zero");
    EXPECT_EQ(rec.pCols->ColNo, 0);
}

TEST_F(MvsCol, TheMirrorsColumnsAndTheDescribePath)
{
    Fresh();
    ASSERT_EQ(Get(), 0) << Edata().Token1;
    std::vector<std::string> names;
    for (const CSS_ColEle* e : Elements())
        names.push_back(std::string(e->ColName) + ":" + std::to_string(e->DBMSIntType));
    // The number after each name is the fifth value of its entry in kTypes: 4 for INTEGER, 1 for
    // CHAR, 12 for VARCHAR.
    EXPECT_EQ(names, (std::vector<std::string>{"Id:4", "Code:1", "Note:12", "Parent:4"}));
    EXPECT_EQ(rec.pCols->KeySeq, 1);

    // A remote table: described.
    tbl.RemoteObj = 1;
    Fresh();
    ASSERT_EQ(Get(), 0) << Edata().Token1;
    EXPECT_EQ(rec.NumCols, 4);
    // The describe path marks updatability and labels as not available, so a caller must look at
    // these flags before it trusts the column's own values.
    EXPECT_EQ(rec.UpdatableAvail, CSS_AVAIL_NO);
    EXPECT_EQ(rec.LabelAvail, CSS_AVAIL_NO);
    EXPECT_STREQ(rec.pCols->ColName, "Id");
    EXPECT_EQ(Elements()[2]->Len, 40);
    // Every name of the describe text is delimited, whatever the cached flags say.
    const auto described = [] {
        // Collects the statement text of each describe in the log. rfind with position 0 is a test
        // for the prefix, so a detail that has the word further on does not count.
        std::vector<std::string> out;
        for (const vymdb2rt::LogEntry& l : vymdb2rt::Log())
            if (l.detail.rfind("describe", 0) == 0)
                out.push_back(l.inputs);
        return out;
    };
    EXPECT_EQ(described(), (std::vector<std::string>{" select * from .\"ABC\".\"Orders\""}));
    tbl.pTblName = "Gone";
    Fresh();
    EXPECT_EQ(Get(), 7071);
    EXPECT_STREQ(Edata().Token1, "ABC,.Gone");
    // A missing table is an ordinary answer: 7071 with the name in Token1, but no exception in the
    // trace.
    EXPECT_EQ(Traced("EXCP", "CSSDB2V0610GCol"), 0);
    // A quote in a name stays within it: doubled, never ending the name.
    tbl.pTblName = "Or\"ders";
    cid.pQualName = "LOC1";
    Fresh();
    EXPECT_EQ(Get(), 7071);
    // The name Or"ders has to appear as "Or""ders". A single quote mark there would end the
    // delimited name early and turn the rest into SQL text.
    EXPECT_EQ(described(), (std::vector<std::string>{" select * from \"LOC1\".\"ABC\".\"Or\"\"ders\""}));
    // cid is shared by the rest of the test, so the qualifier is taken away again.
    cid.pQualName = "";
    // Names the describe text cannot hold, or no catalog: 7071 before any statement.
    tbl.pTblName = "NINETEEN_CHARACTERS";
    Fresh();
    EXPECT_EQ(Get(), 7071);
    // The nineteen characters are refused before the text is built, so no describe reaches the
    // server.
    EXPECT_EQ(Statements(), 0);
}

// The describe path maps each column by its type code through the type
// table: decimals with their precision and scale, an unknown code class 99.
TEST_F(MvsCol, TheDescribePathMapsTypeCodesAnUnknownOneClass99)
{
    const std::string file = MakeMirror('2', "MVSDSC.sqlite");
    // The describe rows are found by the whole statement text. This string must match what the
    // driver builds character for character, including the leading blank and the dot.
    const std::string stmt = " select * from .\"ABC\".\"Remote\"";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // After the text come the column's number, its name, its type code, three numbers for length,
    // precision and scale, and whether it is nullable. Codes 4, 3 and 7 match the fifth value of
    // an entry in kTypes; 999 matches none.
    const std::string sql = "INSERT INTO describe VALUES ('" + stmt + "', 1, 'I', 4, 4, 10, 0, 0), ('" + stmt +
                            "', 2, 'D', 3, 9, 9, 2, 1), ('" + stmt + "', 3, 'D0', 3, 7, 7, 0, 1), ('" + stmt +
                            "', 4, 'F', 7, 4, 4, 0, 1), ('" + stmt + "', 5, 'X', 999, 10, 10, 0, 1)";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // Closed before the driver connects, so the driver opens a finished file.
    sqlite3_close(db);
    AddAlias("MVSDSC", '2', 6, "Fixture=" + file);
    s_RDBConnCB* remote = nullptr;
    ASSERT_EQ(rdb->RDBGethConn("MVSDSC", &remote), 0) << Edata().ErrMsg;
    remote->pDBAliasStoredProcQual = "VYMCOLL";
    tbl.RemoteObj = 1;
    tbl.pTblName = "Remote";
    // The record is filled by hand because Get reads through conn, and this read must go through
    // the connection to the new mirror.
    rec = CSS_ColRec{};
    rec.pTbl = &tbl;
    rec.hColHeap = heap;
    ASSERT_EQ(MvsGCol(remote, &rec), 0) << Edata().Token1;
    std::vector<std::string> got;
    for (const CSS_ColEle* e : Elements())
        got.push_back(std::string(e->ColName) + ":" + std::to_string(e->Class) + "/" + std::to_string(e->DataType) +
                      "/" + std::to_string(e->DBMSIntType) + " " + std::to_string(e->Len) + "," +
                      std::to_string(e->Precision) + "," + std::to_string(e->Scale) + (e->Nullable ? " null" : ""));
    // Decimals get two characters more than their precision: 9 + 2 = 11 for D and 7 + 2 = 9 for
    // D0. D0's scale of 0 also turns type 27 into 28, the same rule as in the catalog read.
    EXPECT_EQ(got, (std::vector<std::string>{"I:6/22/4 10,0,0", "D:6/27/3 11,9,2 null", "D0:6/28/3 9,7,0 null",
                                             "F:6/24/7 4,0,0 null", "X:99/199/0 10,0,0 null"}));
}

TEST_F(MvsCol, ExtendedAttributesAndDefaultLiterals)
{
    // The code decides how the text becomes a literal. Code 1 puts it in quotes and doubles those
    // inside, code 5 wraps it as X'...' unless it already begins that way in either case, and code
    // 2 leaves a number as it stands.
    struct Case {
        const char* code;
        const char* text;
        const char* literal;   // null: no default
    } cases[] = {
        {"1", "abc", "'abc'"},         {"5", "0A0B", "X'0A0B'"}, {"5", "X'0A0B'", "X'0A0B'"},
        {"5", "x'0a'", "x'0a'"},       {"1", "it's", "'it''s'"}, {"2", "42", "42"},
        {"N", "", nullptr},            {"Y", "", nullptr},
    };
    for (const Case& k : cases) {
        Fresh();
        // The row numbered 0 comes first and must be passed over: the test expects one column, and
        // its label is the second row's.
        vymdb2rt::Script(kPkg, 11, {},
                         {Row{int64_t{0}, std::string(""), std::string("N"), std::string(" "), int64_t{0}, std::string("")},
                          Row{int64_t{1}, std::string("A label"), std::string(k.code), std::string("B"),
                              int64_t(std::strlen(k.text)), std::string(k.text)}});
        ASSERT_EQ(Ext(), 0) << k.text;
        ASSERT_EQ(rec.NumCols, 1);
        const CSS_ColEle* e = rec.pCols;
        EXPECT_STREQ(e->Label, "A label");
        EXPECT_EQ(rec.LabelAvail, CSS_AVAIL_YES);
        EXPECT_EQ(MvsColRec(const_cast<CSS_ColEle*>(e))->ForBit, 'B');
        if (k.literal) {
            EXPECT_STREQ(e->DefValue, k.literal) << k.text;
            // The size is that of the finished literal, not of the catalog's text: it's has 4
            // characters, 'it''s' has 7.
            EXPECT_EQ(e->DefaultSize, static_cast<int32_t>(std::strlen(k.literal))) << k.text;
            EXPECT_TRUE(e->DefaultData);
        } else {
            EXPECT_EQ(e->DefaultSize, 0) << k.code;
            EXPECT_FALSE(e->DefaultData);
        }
    }
    Fresh();
    vymdb2rt::Script(kPkg, 11, {}, {});
    // No row at all means that the table was not found, not that it has no attributes.
    EXPECT_EQ(Ext(), 7071);
}

TEST_F(MvsCol, NumberTexts)
{
    // Leading blanks and zeros go, but the last character always stays, so "0000" becomes "0" and
    // "-000" becomes "-0". Empty input also gives "0".
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"0000123", "123"}, {"-0000123", "-123"}, {"   7", "7"}, {"0000", "0"},
                 {"", "0"},          {"-000", "-0"},       {"-000012", "-12"}, {"120", "120"},
                 // A sign only counts first: after blanks it stops the skipping.
                 {" -05", "-05"}, {"   -", "-"}};
    for (const Case& k : cases) {
        // Room for 32 characters and the terminator, enough for a sign and the 31 digits of the
        // largest decimal. The size goes along with the buffer.
        char buf[33];
        MvsCvt(k.in, buf, sizeof buf);
        EXPECT_STREQ(buf, k.out) << k.in;
    }
}

TEST_F(MvsCol, InternaliseMovesTheReleasePartByPhase)
{
    Fresh();
    // The bit data mark on an INTEGER column serves only to give phase 1 something to move.
    vymdb2rt::Script(kPkg, 8, {}, {Col("IdA", 1, "INTEGER ", 4, 0, "B", "I", "N"), Col("P", 2, "INTEGER ", 4)});
    vymdb2rt::Script(kPkg, 9, {},
                     {Row{int64_t{2}, std::string("01"), std::string("1"), std::string("9"), std::string("N"),
                          int64_t{0}, std::string("N")}});
    ASSERT_EQ(Get(), 0);
    // The structure ends in an array whose length depends on the table, so its size is the offset
    // of that array plus two columns. arr is built inside the vector's memory, which therefore has
    // to outlive it and frees it.
    std::vector<uint8_t> block(offsetof(s_CSS_IntColArray, Col) + 2 * sizeof(s_CSSIntCol));
    auto* arr = new (block.data()) s_CSS_IntColArray{};
    s_CSS_IntAuxCol aux[2]{};
    arr->NumCols = 2;
    arr->Col[0].pAuxData = &aux[0];
    arr->Col[1].pAuxData = &aux[1];
    // Phase 0 moves the identity values and the generated code and leaves ForBit at 0.
    EXPECT_EQ(MvsIntCOL(arr, &tbl, &rec, 0), 0);
    const s_Db261_Col& c = *MvsAuxCol(aux[0].DBMS);
    EXPECT_STREQ(c.pStartVal, "1");
    EXPECT_EQ(c.Increment, 2);
    EXPECT_EQ(c.Generated, 'A');
    EXPECT_EQ(c.ForBit, 0);   // phase 1's
    // The column without an identity gets a pointer all the same, so later code may read the text
    // without testing it for null.
    EXPECT_NE(MvsAuxCol(aux[1].DBMS)->pStartVal, nullptr);
    // Phase 1 adds the bit data mark to the part that phase 0 filled, so the two belong to the
    // same array in this order.
    EXPECT_EQ(MvsIntCOL(arr, &tbl, &rec, 1), 0);
    EXPECT_EQ(c.ForBit, 'B');
    s_CSS_IntAuxCol before = aux[0];
    // Phase 2 is called without a record and must neither read one nor change the part; the byte
    // comparison with the copy proves the latter.
    EXPECT_EQ(MvsIntCOL(arr, &tbl, nullptr, 2), 0);
    EXPECT_EQ(std::memcmp(&before, &aux[0], sizeof before), 0);
}

}  // namespace

namespace {

// DdlCOL: the release part of each data definition column, an identity's
// record, and a LOB column's parts with their table space and index objects
// on the request's lists.
class MvsColDdl : public MvsCol {
protected:
    void SetUp() override
    {
        MvsCol::SetUp();
        savedTb = td()->pCssTb;
        tb.hDDLHeap = heap;
        tb.pDDLDef = &defs;
        // The end pointers hold the address of the link to fill next. With empty lists that is the
        // head itself, so the first object appended sets p1stSpc or p1stIdx; left null, appending
        // would write through a null pointer.
        defs.pEndSpc = &defs.p1stSpc;
        defs.pEndIdx = &defs.p1stIdx;
        td()->pCssTb = &tb;
        block.resize(offsetof(s_CSS_IntColArray, Col) + 2 * sizeof(s_CSSIntCol));
        arr = new (block.data()) s_CSS_IntColArray{};
        arr->NumCols = 2;
        arr->Col[0].pAuxData = &aux[0];
        arr->Col[1].pAuxData = &aux[1];
        // Class 9 is what makes the second column a LOB.
        arr->Col[1].Class = 9;
        tbl.CntCols = 2;
        s_Db261_Col& id = *MvsAuxCol(aux[0].DBMS);
        id.Generated = 'D';
        id.ForBit = ' ';
        id.pStartVal = "1";
        id.pMinVal = "1";
        id.pMaxVal = "99";
        id.Increment = 1;
        id.Cache = 20;
        id.Cycle = 'N';
        id.pFieldProc = "FP1";
        space.pDBAlias = &alias;
        space.pName = "LOBTS1";
        space.pDBName = "LOBDB";
        space.DBMS.DB261.NumParts = 1;
        space.DBMS.DB261.pPartition = &spacePart;
        spacePart.PartId = 1;
        index.pCreatorID = "ABC";
        index.pIndexName = "AUXIX1";
        index.UniqueFlag = 1;
        // Part 1 has both its space and its index, part 2 has neither, so a single call covers
        // both paths.
        parts[0].pNext = &parts[1];
        parts[0].PartitionNumber = 1;
        parts[0].pTSName = "LOBTS1";
        parts[0].pTablespace = &space;
        parts[0].pIndex = &index;
        parts[1].PartitionNumber = 2;   // neither space nor index resolved
        MvsAuxCol(aux[1].DBMS)->pLobParts = &parts[0];
        cols[0].pNext = &cols[1];
        // Only the first column is marked as an identity, so only it may get an identity record.
        cols[0].Ident = 1;
        cols[0].pTbl = cols[1].pTbl = &ddlTbl;
        ddlTbl.DBMSType = '2';
        ddlTbl.DBMSDLLVer = 6;
    }
    void TearDown() override
    {
        // The thread's pointer goes back first, because tb and the lists it leads to are members
        // of this object.
        td()->pCssTb = savedTb;
        MvsCol::TearDown();
    }
    void* savedTb = nullptr;
    CSS_ThrdBlk tb{};
    s_CSSDDL_Definitions defs{};
    std::vector<uint8_t> block;
    s_CSS_IntColArray* arr = nullptr;
    s_CSS_IntAuxCol aux[2]{};
    s_CSSIntTsp space{};
    s_CSSINT_MVSTbsPart spacePart{};
    s_CSSIntIdx index{};
    s_CSSINT_MVSDB2LobPart parts[2]{};
    s_CSSDDL_Column cols[2]{};
    s_CSSDDL_Table ddlTbl{};
};

TEST_F(MvsColDdl, IdentityAndLobObjectsWithAndWithoutSpaceOrIndex)
{
    ASSERT_EQ(MvsDdlCOL(arr, &tbl, &cols[0], 0), 0) << Edata().Token1;
    const s_Db2MVS61_Col& c0 = MvsDdlCol(&cols[0])->MVS61;
    EXPECT_EQ(c0.Generated, 'D');
    EXPECT_EQ(c0.pFieldProc, nullptr);   // not asked for
    ASSERT_NE(c0.pIdentity, nullptr);
    EXPECT_STREQ(c0.pIdentity->pMaxVal, "99");
    EXPECT_EQ(c0.pIdentity->Cache, 20);
    EXPECT_EQ(c0.pLobParts, nullptr);
    const s_Db2MVS61_Col& c1 = MvsDdlCol(&cols[1])->MVS61;
    EXPECT_EQ(c1.pIdentity, nullptr);
    ASSERT_NE(c1.pLobParts, nullptr);
    const s_CSSDDL_MVSDB2LobPart* p = c1.pLobParts;
    ASSERT_NE(p->pTablespace, nullptr);
    EXPECT_STREQ(p->pTablespace->pName, "LOBTS1");
    EXPECT_STREQ(p->pTablespace->DbmsData.MVS61.pDbname, "LOBDB");
    ASSERT_NE(p->pTablespace->DbmsData.MVS61.pPartition, nullptr);
    EXPECT_EQ(p->pTablespace->DbmsData.MVS61.pPartition->PartId, 1);
    ASSERT_NE(p->pIndex, nullptr);
    EXPECT_STREQ(p->pIndex->pName, "AUXIX1");
    EXPECT_EQ(p->pIndex->Unique, 'Y');
    EXPECT_EQ(p->pIndex->NameOpt, 'E');
    // The index made for the LOB part belongs to the table of the request, not to the cached one.
    EXPECT_EQ(p->pIndex->pTbl, &ddlTbl);
    ASSERT_NE(p->pNext, nullptr);
    EXPECT_EQ(p->pNext->PartitionNumber, 2);
    EXPECT_EQ(p->pNext->pTablespace, nullptr);
    EXPECT_EQ(p->pNext->pIndex, nullptr);
    // One of each although there are two parts: a part without a resolved object adds nothing to
    // the lists.
    EXPECT_EQ(defs.Cnt.CntSpc, 1);
    EXPECT_EQ(defs.Cnt.CntIdx, 1);
    // The list and the part must share one object, so a change made through one is seen through
    // the other.
    EXPECT_EQ(defs.p1stSpc, p->pTablespace);
    EXPECT_EQ(defs.p1stIdx, p->pIndex);

    // Field procedures when the request asks for them.
    defs.FieldProc = 1;
    // Empties the column so that a field procedure found below comes from the second call. The
    // reset also clears the link to the next column, which has to be set again.
    cols[0] = s_CSSDDL_Column{};
    cols[0].pNext = &cols[1];
    ASSERT_EQ(MvsDdlCOL(arr, &tbl, &cols[0], 0), 0);
    EXPECT_STREQ(MvsDdlCol(&cols[0])->MVS61.pFieldProc, "FP1");
}

TEST_F(MvsColDdl, AnAllocationThatFailsIs7080AndKeepsWhatWasMade)
{
    td()->pCssTb = nullptr;   // no data definition heap: every allocation fails
    // A code set beforehand, to show that the failure moves the earlier ExtCode to AuxCode before
    // it writes its own.
    Edata().ExtCode = 1234;
    EXPECT_EQ(MvsDdlCOL(arr, &tbl, &cols[0], 0), CSSERR_CREDDLERR);
    EXPECT_EQ(Edata().ExtCode, CSSERR_CREDDLERR);
    EXPECT_EQ(Edata().AuxCode, 1234);
    // Names the record that could not be made. The identity of the first column is the first thing
    // allocated, so the call stops there.
    EXPECT_STREQ(Edata().Token1, "DB2IdentityCol");
    EXPECT_EQ(Edata().RetCode, CSSERR_CREDDLERR);
}

}  // namespace
