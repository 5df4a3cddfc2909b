// The Oracle driver's sequences: one by creator and name, lists by the
// selection digit, and through catalog services.
#include "orafix.h"

#include <string>

namespace {

constexpr const char* kGetSeq = "VADU92Z0100_CSSSEQUENCE.VUDO0100_CSSGETSEQDATA";
constexpr const char* kSeqList0 = "VADU92Z0100_CSSSEQUENCE.VUDO0100_CSSGETSEQLIST0";

// A test fills a request record whose pDBA points at the fixture's dba, calls the driver through
// vec on conn, then reads the answer from the record, errors from td->Edata and the calls made
// from the vymprocs log. List entries go with the fixture's heap, so they are read inside the
// test.
class OraSeqTest : public OraHeapTest {
protected:
    std::string FixtureSql() override
    {
        // Both rows take uid from the cat_user row named SHOP, so no user number is repeated here;
        // without that row the SELECTs would insert nothing. The second row sets few columns and
        // serves the lists.
        return "INSERT INTO ora_sequence (obj_id, uid, name, incr, cycle, ordering, cache, no_max, max_value) "
               "SELECT 9001, uid, 'ORDER_NO', '5', '1', '0', 50, 'N', '1000000' FROM cat_user WHERE name = 'SHOP';"
               "INSERT INTO ora_sequence (obj_id, uid, name, cycle) "
               "SELECT 9002, uid, 'OTHER_SEQ', 'Y' FROM cat_user WHERE name = 'SHOP';";
    }
    CSS_SeqRec SeqRec(const std::string& owner, const std::string& name)
    {
        CSS_SeqRec r{};
        r.pDBA = &dba;
        std::snprintf(r.Owner, sizeof r.Owner, "%s", owner.c_str());
        std::snprintf(r.Name, sizeof r.Name, "%s", name.c_str());
        return r;
    }
    CSS_QLCtlRec ListRec(const char* cidPat, const char* seqPat)
    {
        CSS_QLCtlRec l{};
        l.pDBA = &dba;
        l.hListHeap = heap;
        std::snprintf(l.CidName, sizeof l.CidName, "%s", cidPat);
        std::snprintf(l.SeqName, sizeof l.SeqName, "%s", seqPat);
        // Bit 1 stands for a wildcard in the creator, bit 2 for one in the sequence name. An
        // underscore counts as a wildcard: SHOP with ORDER_NO gives 2, SH% with OTHER gives 1, SH%
        // with % gives 3.
        l.SelMode = static_cast<int16_t>((std::strpbrk(cidPat, "%_") ? 1 : 0) | (std::strpbrk(seqPat, "%_") ? 2 : 0));
        return l;
    }
};

TEST_F(OraSeqTest, OneSequenceAsTheCatalogHoldsIt)
{
    CSS_SeqRec r = SeqRec("SHOP", "ORDER_NO");
    ASSERT_EQ(vec->pCssGetSeqRec(conn, &r), 0) << td->Edata.Token1;
    EXPECT_EQ(r.ObjNum, 9001);
    EXPECT_EQ(r.Cache, 50);
    EXPECT_STREQ(r.Incr, "5");
    EXPECT_STREQ(r.MaxValue, "1000000");
    EXPECT_EQ(r.Cycle, '1');   // unchanged, unlike the list
    EXPECT_EQ(r.Order, '0');
    EXPECT_EQ(r.NoMax, 'N');
    EXPECT_STREQ(r.Name, "ORDER_NO");
    EXPECT_EQ(LastText(), Block("KQTCAT", std::string(kGetSeq) +
                                              "(:RowsToGet,:CidName,:SeqName,:ObjNum,:CidNum,:Cache,:Incr,:MinValue,"
                                              ":MaxValue,:Cycle,:Ordering,:NoMin,:NoMax,:Owner,:Name);  END;"));
}

TEST_F(OraSeqTest, MissingOrOverlongNamesAreNotFound)
{
    CSS_SeqRec r = SeqRec("SHOP", "NOPE");
    EXPECT_EQ(vec->pCssGetSeqRec(conn, &r), CSSERR_CACHENOTFND);
    EXPECT_STREQ(td->Edata.Token1, "SHOP.NOPE");
    // 31 characters: cut to 30 it could name another sequence; no call is made
    vymprocs::Reset();
    // 8 characters plus 23 make 31, one over the limit. The log was reset just before, so an open
    // found below can come from these two lookups alone.
    const std::string longName = "ORDER_NO" + std::string(23, 'X');
    r = SeqRec("SHOP", longName);
    EXPECT_EQ(vec->pCssGetSeqRec(conn, &r), CSSERR_CACHENOTFND);
    r = SeqRec(std::string(31, 'S'), "ORDER_NO");
    EXPECT_EQ(vec->pCssGetSeqRec(conn, &r), CSSERR_CACHENOTFND);
    EXPECT_TRUE(Opens().empty());
}

TEST_F(OraSeqTest, ListsCallTheDigitOfTheirPatterns)
{
    // ORDER_NO goes to digit 2 because of its underscore and still matches itself. ORDERNO has no
    // wildcard, goes to digit 0 and matches nothing. The last case finds both fixture rows.
    const struct {
        const char* Cid;
        const char* Seq;
        char Digit;
        size_t Count;
    } cases[] = {{"SHOP", "ORDER_NO", '2', 1}, {"SHOP", "ORDERNO", '0', 0}, {"SH%", "OTHER", '1', 0},
                 {"SH%", "%", '3', 2}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.Cid) + "." + k.Seq);
        vymprocs::Reset();
        CSS_QLCtlRec l = ListRec(k.Cid, k.Seq);
        const int16_t rc = vec->pCssGetSeqList(conn, &l);
        ASSERT_EQ(Opens().size(), 1u);
        // The digit is the last character of the called procedure's name. The size check above
        // must stop the test first, as an empty log has no element 0.
        EXPECT_EQ(Opens()[0].back(), k.Digit);
        EXPECT_EQ(Count("close"), 1);
        if (k.Count == 0) {
            EXPECT_EQ(rc, CSSERR_OBJ_NOT_FOUND);
            EXPECT_EQ(td->Edata.ExtCode, CSSERR_OBJ_NOT_FOUND);
            EXPECT_EQ(std::string(td->Edata.Token1), std::string(k.Cid) + "." + k.Seq);
            continue;
        }
        ASSERT_EQ(rc, 0) << td->Edata.Token1;
        EXPECT_EQ(l.NumRecs, static_cast<int32_t>(k.Count));
    }
}

TEST_F(OraSeqTest, ListCycleAndOrderCharacters)
{
    // The fourth value becomes Cycle and the fifth Order. The rows come from the script, not from
    // a search, so B and C arrive although the pattern is A.
    vymprocs::Script("ORA", kSeqList0, {},
                     {{std::string("1"), std::string("1"), std::string("9"), std::string("0"), std::string("1"),
                       int64_t{0}, std::string("SHOP"), std::string("A")},
                      {std::string("1"), std::string("1"), std::string("9"), std::string("Y"), std::string("0"),
                       int64_t{7}, std::string("SHOP"), std::string("B")},
                      {std::string("1"), std::string("1"), std::string("9"), std::string("x"), std::string("N"),
                       int64_t{7}, std::string("SHOP"), std::string("C")}});
    CSS_QLCtlRec l = ListRec("SHOP", "A");
    ASSERT_EQ(vec->pCssGetSeqList(conn, &l), 0) << td->Edata.Token1;
    ASSERT_EQ(l.NumRecs, 3);
    const s_CSSSeqList* e = l.pSeqList;
    EXPECT_EQ(e->Cycle, 'N');
    EXPECT_EQ(e->Order, 'Y');
    e = e->pNext;
    EXPECT_EQ(e->Cycle, 'Y');
    EXPECT_EQ(e->Order, 'N');
    EXPECT_EQ(e->Cache, 7);
    e = e->pNext;
    EXPECT_EQ(e->Cycle, 'Y');
    EXPECT_EQ(e->Order, 'Y');   // any character but '0'
    EXPECT_STREQ(e->SeqName, "C");
    EXPECT_EQ(e->pNext, nullptr);
}

TEST_F(OraSeqTest, AFetchFaultClosesTheListsCursor)
{
    // The fault is tied to the digit 0 procedure, so the patterns below must hold no wildcard.
    // ORDER_NO would call digit 2 and never meet it.
    vymprocs::InjectFault({kSeqList0, 1, vymprocs::At::Fetch, 1, 7500});
    CSS_QLCtlRec l = ListRec("SHOP", "ORDERNO");
    EXPECT_EQ(vec->pCssGetSeqList(conn, &l), 7500);
    EXPECT_EQ(Count("close"), 1);
    EXPECT_EQ(l.pSeqList, nullptr);
}

}  // namespace
