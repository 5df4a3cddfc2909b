// The Oracle driver's routines (definitions, texts, lists) and the
// dependency service, on the mirror and scripted.
#include "orafix.h"

#include "cssdep.h"

#include <cstdint>
#include <string>

namespace {

// Checks how the driver turns catalog rows into routine texts, routine lists and dependency
// entries. A routine is read in two steps on one record: request 'B' finds its numbers and text
// sizes, and request 'T' uses them to fetch the texts, so the order counts. Dependencies come from
// two procedures called one after the other, whose rows join one list. Scripted rows and injected
// faults supply damaged or failing input, and the last test follows a package and a dependency
// through the host program.
constexpr const char* kPrcData = "VADU92Z0100_CSSTRIGGER.VUDO0100_CSSGETPRCDATA";
constexpr const char* kPrcText = "VADU92Z0100_CSSTRIGGER.VUDO0100_CSSGETPRCTEXT";
constexpr const char* kDepends = "VADU92Z0100_CSSEXECUTE.VUDO0100_CSSGETDEPENDS";
constexpr const char* kSyns = "VADU92Z0100_CSSEXECUTE.VUDO0100_CSSGETSYNS";

// A package body longer than one row of two pieces of 2000.
const std::string kLongBody = "package body PK is\n" + std::string(5000, 'x') + "\nend;";

class OraPrcTest : public OraHeapTest {
protected:
    // Adds a procedure, a function, a package with a body and a package without one. The
    // specification and the body of PK share their name and differ by type, 9 against 11, and by
    // object number, 903 against 904.
    std::string FixtureSql() override
    {
        // The literal is split to put kLongBody inside an SQL string, which works only while that
        // text holds no single quote.
        return R"(
INSERT INTO ora_source (obj_id, uid, name, type, text) SELECT 901, uid, 'P1', 7, 'procedure P1 is begin null; end;' FROM cat_user WHERE name = 'SHOP';
INSERT INTO ora_source (obj_id, uid, name, type, text) SELECT 902, uid, 'F1', 8, 'function F1 return number is begin return 1; end;' FROM cat_user WHERE name = 'SHOP';
INSERT INTO ora_source (obj_id, uid, name, type, text) SELECT 903, uid, 'PK', 9, 'package PK is procedure Q; end;' FROM cat_user WHERE name = 'SHOP';
INSERT INTO ora_source (obj_id, uid, name, type, text) SELECT 904, uid, 'PK', 11, ')" +
               kLongBody + R"(' FROM cat_user WHERE name = 'SHOP';
INSERT INTO ora_source (obj_id, uid, name, type, text) SELECT 905, uid, 'PK2', 9, 'package PK2 is end;' FROM cat_user WHERE name = 'SHOP';
)";
    }
    // Everything not set here starts at zero. A test that sends 'T' without a 'B' before it must
    // therefore fill in DBMSIntId and TextPLen itself.
    s_CSS_ProcRec Req(char req, char sub, const char* name)
    {
        s_CSS_ProcRec r{};
        r.pDBA = &dba;
        r.ReqType = req;
        r.SubType = sub;
        std::snprintf(r.Owner, sizeof r.Owner, "SHOP");
        std::snprintf(r.Name, sizeof r.Name, "%s", name);
        return r;
    }
    // The definition and then the texts of a routine, as catalog services asks.
    int16_t Both(char sub, const char* name, s_CSS_ProcRec* r)
    {
        *r = Req('B', sub, name);
        // Without the numbers and sizes of the 'B' step the 'T' step has nothing to work from, so
        // a failure ends here.
        if (int16_t rc = vec->pCssGetPrcData(conn, r))
            return rc;
        r->ReqType = 'T';
        const int16_t rc = vec->pCssGetPrcData(conn, r);
        // Both texts are handed to Keep before rc is returned, because a failing body can leave a
        // specification behind.
        if (r->pTextP)
            Keep(r->pTextP, r->TextPLen);
        if (r->pTextB)
            Keep(r->pTextB, r->TextBLen);
        return rc;
    }
};

TEST_F(OraPrcTest, DefinitionsAndTextsOfEachKind)
{
    // BodyNum is the object number expected for a package's body: 904 for PK, and -1 for PK2,
    // which has none. It is not compared for procedures and functions.
    const struct {
        char Sub;
        const char* Name;
        std::string Spec, Body;
        int32_t BodyNum;
    } cases[] = {
        {'P', "P1", "procedure P1 is begin null; end;", "", -1},
        {'F', "F1", "function F1 return number is begin return 1; end;", "", -1},
        {'O', "PK", "package PK is procedure Q; end;", kLongBody, 904},
        {'O', "PK2", "package PK2 is end;", "", -1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        s_CSS_ProcRec r{};
        ASSERT_EQ(Both(k.Sub, k.Name, &r), 0) << td->Edata.Token1;
        // The 8 extra bytes are the seven characters of "create " and the terminator: P1's text
        // has 32 characters, so its length is 40.
        EXPECT_EQ(r.TextPLen, static_cast<int32_t>(k.Spec.size()) + 8);
        ASSERT_NE(r.pTextP, nullptr);
        EXPECT_EQ(std::string(r.pTextP), "create " + k.Spec);
        if (k.Sub == 'O') {
            EXPECT_EQ(r.ORAIntBdy, k.BodyNum);
            // The long body has 19 + 5000 + 5 = 5024 characters, so 5032 is expected, and the text
            // has to be put together from more than one row.
            EXPECT_EQ(r.TextBLen, k.Body.empty() ? 0 : static_cast<int32_t>(k.Body.size()) + 8);
        }
        // A missing body is a null pointer with length 0, not an empty string.
        if (k.Body.empty()) {
            EXPECT_EQ(r.pTextB, nullptr);
        } else {
            ASSERT_NE(r.pTextB, nullptr);
            EXPECT_EQ(std::string(r.pTextB), "create " + k.Body);
        }
    }
}

TEST_F(OraPrcTest, RefusalsBeforeAnyCall)
{
    // Rc is the value returned and Ext the code left in the error area; they differ where the call
    // answers KQT_FAILED. The long name has 31 characters, one over the limit, and counts as not
    // found rather than as failed. A size of 8 is used up by "create " and the terminator, which
    // leaves no room for text.
    const struct {
        const char* What;
        char Req, Sub;
        const char* Name;
        int32_t Len;
        int16_t Rc, Ext;
        const char* Token;
    } cases[] = {
        {"another kind", 'B', 'X', "P1", 0, KQT_FAILED, CSSERR_INVALID_PARM, nullptr},
        {"a name over 30", 'B', 'P', "P123456789012345678901234567890", 0, CSSERR_CACHENOTFND, CSSERR_CACHENOTFND,
         "SHOP.P123456789012345678901234567890"},
        {"a text size of 8", 'T', 'P', "P1", 8, KQT_FAILED, CSSERR_CTLBLKFAIL, "SHOP.P1 Len=8"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.What);
        vymprocs::Reset();
        s_CSS_ProcRec r = Req(k.Req, k.Sub, k.Name);
        // 901 is a real routine, so the text request can be refused only for its size.
        r.DBMSIntId = 901;
        r.TextPLen = k.Len;
        EXPECT_EQ(vec->pCssGetPrcData(conn, &r), k.Rc);
        EXPECT_EQ(Count("open"), 0);
        EXPECT_EQ(r.pTextP, nullptr);
        if (k.Token) {
            EXPECT_STREQ(td->Edata.Token1, k.Token);
        }
        EXPECT_EQ(td->Edata.ExtCode, k.Ext);
    }
}

TEST_F(OraPrcTest, NotFoundObjectZeroAndATextLongerThanItsSize)
{
    s_CSS_ProcRec r = Req('B', 'P', "NOPE");
    EXPECT_EQ(vec->pCssGetPrcData(conn, &r), CSSERR_CACHENOTFND);
    EXPECT_STREQ(td->Edata.Token1, "SHOP.NOPE");
    // Not found is an ordinary answer and must leave no exception trace.
    EXPECT_FALSE(Traced("EXCP", "CSSORAV09200GPrc"));
    // object number 0 is no routine
    vymprocs::Script("ORA", kPrcData, {},
                     {{int64_t{0}, int64_t{5}, int64_t{10}, std::string("SHOP"), std::string("P0")}});
    r = Req('B', 'P', "P0");
    EXPECT_EQ(vec->pCssGetPrcData(conn, &r), CSSERR_CACHENOTFND);
    // the catalog's text outgrows the size it announced: failed, not cut
    r = Req('T', 'P', "P1");
    r.DBMSIntId = 901;
    // A size of 20 is large enough to pass the first check, so the read starts and only then meets
    // the 32 characters of P1. The token reports both numbers, and no partial text is handed back.
    r.TextPLen = 20;
    EXPECT_EQ(vec->pCssGetPrcData(conn, &r), KQT_FAILED);
    EXPECT_EQ(r.pTextP, nullptr);
    EXPECT_EQ(td->Edata.ExtCode, CSSERR_CTLBLKFAIL);
    EXPECT_STREQ(td->Edata.Token1, "SHOP.P1 Over=20 QLen=32");
    // no text rows: not found
    vymprocs::Script("ORA", kPrcText, {}, {});
    r = Req('T', 'P', "P1");
    r.DBMSIntId = 901;
    // 100 is an acceptable size, so it is the empty result alone that leads to not found.
    r.TextPLen = 100;
    EXPECT_EQ(vec->pCssGetPrcData(conn, &r), CSSERR_CACHENOTFND);
    EXPECT_EQ(r.pTextP, nullptr);
}

// A size from the catalog with no room for "create " and the terminator
// is a damaged row, refused before any text is read.
TEST_F(OraPrcTest, ATextSizeWithoutRoomIsRefused)
{
    // The third column is the announced size. Adding 8 to INT32_MAX would overflow a 32-bit
    // length, so the 'B' step has to refuse it itself.
    vymprocs::Script("ORA", kPrcData, {},
                     {{int64_t{7}, int64_t{5}, int64_t{INT32_MAX}, std::string("SHOP"), std::string("PBIG")}});
    s_CSS_ProcRec r = Req('B', 'P', "PBIG");
    EXPECT_EQ(vec->pCssGetPrcData(conn, &r), KQT_FAILED);
    EXPECT_EQ(td->Edata.ExtCode, CSSERR_CTLBLKFAIL);
    EXPECT_EQ(std::string(td->Edata.Token1), "SHOP.PBIG Len=" + std::to_string(INT32_MAX));
}

TEST_F(OraPrcTest, TheBodyFailingKeepsTheSpecification)
{
    // The first call of this procedure reads the specification and the second the body, so the
    // fault strikes the body alone.
    vymprocs::InjectFault({kPrcText, 2, vymprocs::At::Fetch, 1, 7500});
    s_CSS_ProcRec r{};
    EXPECT_EQ(Both('O', "PK", &r), 7500);
    // The call has failed with 7500, yet the specification is there: a caller must look at pTextP
    // even after a failure.
    ASSERT_NE(r.pTextP, nullptr);
    EXPECT_EQ(std::string(r.pTextP), "create package PK is procedure Q; end;");
    EXPECT_EQ(r.pTextB, nullptr);
}

TEST_F(OraPrcTest, TheListByKindBitsAndDigit)
{
    // Sub adds 1 for procedures, 2 for functions and 4 for packages, and a kind not asked for is
    // sent as 99. So 5 sends 7, 99 and 9, while 2 sends 99, 8 and 99. Sel picks the digit that
    // ends the procedure's name. FPOO stands for F1, P1, PK and PK2 in name order; the body of PK
    // adds no entry of its own.
    const struct {
        int16_t Sub, Sel;
        const char* Cid;
        const char* Pat;
        const char* Proc;
        const char* Kinds;
        int16_t Rc;
        const char* Binds;   // the kind numbers sent
    } cases[] = {
        {7, 2, "SHOP", "%", "VADU92Z0100_CSSTRIGGER.VUDO0100_CSSGETPRCLIST2", "FPOO", 0, ":TypVar1=7, :TypVar2=8, :TypVar3=9"},
        {5, 3, "SH%", "P%", "VADU92Z0100_CSSTRIGGER.VUDO0100_CSSGETPRCLIST3", "POO", 0, ":TypVar1=7, :TypVar2=99, :TypVar3=9"},
        {2, 0, "SHOP", "F1", "VADU92Z0100_CSSTRIGGER.VUDO0100_CSSGETPRCLIST0", "F", 0, ":TypVar1=99, :TypVar2=8, :TypVar3=99"},
        {2, 0, "SHOP", "P1", "VADU92Z0100_CSSTRIGGER.VUDO0100_CSSGETPRCLIST0", "", CSSERR_OBJ_NOT_FOUND, ":TypVar1=99, :TypVar2=8, :TypVar3=99"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Proc + std::string(" ") + k.Pat);
        vymprocs::Reset();
        s_CSS_FLCtlRec l{};
        l.pDBA = &dba;
        l.hListHeap = heap;
        l.SubType = k.Sub;
        l.SelMode = k.Sel;
        std::snprintf(l.CidName, sizeof l.CidName, "%s", k.Cid);
        std::snprintf(l.PrcName, sizeof l.PrcName, "%s", k.Pat);
        // P1 exists, but as a procedure, so a list of functions only ends in CSSERR_OBJ_NOT_FOUND,
        // not in the CSSERR_CACHENOTFND that a single routine gives.
        ASSERT_EQ(vec->pCssGetPrcList(conn, &l), k.Rc) << td->Edata.Token1;
        EXPECT_EQ(Opens(), std::vector<std::string>{k.Proc});
        for (const vymprocs::LogEntry& e : vymprocs::Log())
            if (e.what == "open") {
                EXPECT_NE(e.detail.find(k.Binds), std::string::npos) << e.detail;
            }
        std::string kinds;
        for (const s_CSSProcList* e = l.pPrcList; e; e = e->pNext)
            kinds += e->SubType;
        // Comparing the joined letters checks the order, the kinds and the number of entries at
        // once.
        EXPECT_EQ(kinds, k.Kinds);
        EXPECT_EQ(l.NumRecs, static_cast<int32_t>(kinds.size()));
    }
}

// ---- the dependency service ---------------------------------------------------------------

class OraDepTest : public OraHeapTest {
protected:
    // The requesting creator has number 5 and the referenced one 6 in each row, so the DBMSIntID
    // of a result tells which side was taken as the anchor.
    static vymprocs::Row Dep(int64_t reqType, int64_t refType, int64_t mode, const std::string& req,
                             const std::string& ref)
    {
        return {int64_t{5}, int64_t{6}, reqType, refType, mode, std::string("SHOP"), req, std::string("HR"), ref};
    }
    // The record is cleared first, so that a count or list left by an earlier call cannot pass for
    // a new result.
    int16_t Ask(s_CSS_SrvRec* s)
    {
        *s = s_CSS_SrvRec{};
        s->SrvId = CSS_SRV_DEPENDENCIES;
        s->pSrvDBA = &dba;
        s->SrvReq.SrvAcqDep.pDepOwner = "SHOP";
        s->SrvReq.SrvAcqDep.hMemHeap = heap;
        return vec->pCssExeDbmsSrv(conn, s);
    }
};

// A damaged first row whose referenced type is the least integer: the
// creator's mark is taken off without overflowing (wrapping as a 32-bit
// value does) and the row is kept with what is left of the type.
TEST_F(OraDepTest, ADamagedTypeAtTheLeastIntegerLosesItsMarkWithoutOverflow)
{
    vymprocs::Script("ORA", kDepends, {},
                     {Dep(2, int64_t{INT32_MIN}, 0, "T", "U"), Dep(2, int64_t{INT32_MIN}, 0, "T2", "U2")});
    // The synonym call gets no rows here; a row from it would set the anchor again and hide what
    // the first call chose.
    vymprocs::Script("ORA", kSyns, {}, {});
    s_CSS_SrvRec s{};
    ASSERT_EQ(Ask(&s), 0) << td->Edata.Token1;
    const s_SrvAcqDep& d = s.SrvReq.SrvAcqDep;
    ASSERT_EQ(d.RecCnt, 2);
    EXPECT_EQ(d.DBMSIntID, 6);   // the referenced side anchors
    // INT32_MIN - 256 wraps to 0x7FFFFF00, whose low 16 bits are -256
    EXPECT_EQ(d.p1stRec->RefType, -256);
    // The requesting type is undamaged and is translated as usual, 2 into 1.
    EXPECT_EQ(d.p1stRec->ReqType, 1);
    // only the first row carries the mark
    EXPECT_EQ(d.p1stRec->pNext->RefType, 0);
}

TEST_F(OraDepTest, TheAnchorRuleTypesAndModes)
{
    // the first row's requesting side is the creator asked for (265: a package)
    vymprocs::Script("ORA", kDepends, {},
                     {Dep(265, 2, 4, "PK", "T"), Dep(260, 4, 14, "V", "W"), Dep(7, 8, 99, "P", "F"),
                      Dep(2, 12, 0, "A", "B"), Dep(6, 33, 16, "C", "D")});
    // As the first row of its call, 261 loses its 256. Both types of the synonym entry come out as
    // 128, though its row gives 2 for the referenced one.
    vymprocs::Script("ORA", kSyns, {}, {Dep(261, 2, 3, "S1", "T")});
    s_CSS_SrvRec s{};
    ASSERT_EQ(Ask(&s), 0) << td->Edata.Token1;
    const s_SrvAcqDep& d = s.SrvReq.SrvAcqDep;
    ASSERT_EQ(d.RecCnt, 6);
    // each call's first row anchors again: the synonym call's last
    EXPECT_EQ(d.DBMSIntID, 5);
    const s_CSS_DepEnt* last = d.p1stRec;
    while (last->pNext)
        last = last->pNext;
    // This compares addresses: pDepOwner shares the name of the anchoring entry, so it is good
    // only as long as that list is.
    EXPECT_EQ(d.pDepOwner, last->ReqCIDName);
    // The entries stand in row order. In the first, 265 - 256 = 9 becomes 64. The second keeps
    // 260, because the mark is taken off only in the first row of a call, and what has no
    // translation passes through, as 33 does too.
    const struct {
        int16_t Req, Ref, Mode;
        const char* Name;
    } want[] = {{64, 1, 6, "PK"}, {260, 2, 99, "V"}, {16, 32, 98, "P"}, {1, 4, 1, "A"}, {8, 33, 16, "C"},
                {128, 128, 98, "S1"}};
    const s_CSS_DepEnt* e = d.p1stRec;
    for (const auto& w : want) {
        SCOPED_TRACE(w.Name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->ReqType, w.Req);
        EXPECT_EQ(e->RefType, w.Ref);
        EXPECT_EQ(e->DepMode, w.Mode);
        EXPECT_STREQ(e->ReqName, w.Name);
        EXPECT_EQ(e->ReqCIDIntId, 5);
        EXPECT_EQ(e->RefCIDIntId, 6);
        e = e->pNext;
    }
    EXPECT_EQ(e, nullptr);
    // a first row without 256 on the requesting side anchors the referenced one
    vymprocs::Reset();
    // Here 258 - 256 = 2 on the referenced side becomes 1, while the requesting 4 becomes 2 and
    // the mode 1 becomes 2.
    vymprocs::Script("ORA", kDepends, {}, {Dep(4, 258, 1, "V", "T")});
    vymprocs::Script("ORA", kSyns, {}, {});
    ASSERT_EQ(Ask(&s), 0) << td->Edata.Token1;
    EXPECT_EQ(s.SrvReq.SrvAcqDep.DBMSIntID, 6);
    EXPECT_EQ(s.SrvReq.SrvAcqDep.pDepOwner, s.SrvReq.SrvAcqDep.p1stRec->RefCIDName);
    EXPECT_EQ(s.SrvReq.SrvAcqDep.p1stRec->ReqType, 2);
    EXPECT_EQ(s.SrvReq.SrvAcqDep.p1stRec->RefType, 1);
    EXPECT_EQ(s.SrvReq.SrvAcqDep.p1stRec->DepMode, 2);
}

TEST_F(OraDepTest, OtherServicesNoRowsAndAFailingCall)
{
    s_CSS_SrvRec s{};
    s.SrvId = 1;
    // 42 is a marker: a service other than dependencies must answer 0 and leave the record as it
    // was.
    s.SrvReq.SrvAcqDep.RecCnt = 42;
    EXPECT_EQ(vec->pCssExeDbmsSrv(conn, &s), 0);
    EXPECT_EQ(s.SrvReq.SrvAcqDep.RecCnt, 42);
    EXPECT_EQ(Count("open"), 0);
    // the mirror without dependencies or synonyms
    EXPECT_EQ(Ask(&s), CSSERR_CACHENOTFND);
    EXPECT_STREQ(td->Edata.Token1, "SHOP");
    // An empty first call does not end the search; not found is the answer only after both
    // procedures have been asked.
    EXPECT_EQ(Opens(), (std::vector<std::string>{kDepends, kSyns}));
    // a fetch failing in the second call ends the member with its code
    vymprocs::Reset();
    vymprocs::Script("ORA", kDepends, {}, {Dep(258, 2, 0, "T", "U")});
    vymprocs::InjectFault({kSyns, 1, vymprocs::At::Fetch, 1, 7500});
    EXPECT_EQ(Ask(&s), 7500);
    // The row from the first call stays counted although the second call failed.
    EXPECT_EQ(s.SrvReq.SrvAcqDep.RecCnt, 1);
    // Each cursor opened must be closed, the one whose fetch failed included.
    EXPECT_EQ(Count("open"), Count("close"));
}

// The road: a package's texts and a view's dependency through the host program.
TEST_F(OraTest, RoutinesAndDependenciesThroughTheHostProgram)
{
    const std::string home = home_ + "/cli";
    CliRun r = MirrorThroughHost(home);
    ASSERT_EQ(r.Exit, 0) << r.Output;
    const std::string out = home_ + "/cli-ora.sqlite";
    // The rows go into the file the mirror run has just made, so this must come after it. Their
    // owner is VYM here, not SHOP.
    ASSERT_EQ(RunSql(out, R"(
INSERT INTO ora_source (obj_id, uid, name, type, text) SELECT 903, uid, 'PK', 9, 'package PK is procedure Q; end;' FROM cat_user WHERE name = 'VYM';
INSERT INTO ora_source (obj_id, uid, name, type, text) SELECT 904, uid, 'PK', 11, 'package body PK is procedure Q is begin null; end; end;' FROM cat_user WHERE name = 'VYM';
INSERT INTO ora_depend (seq, req_owner, req_name, req_type, ref_owner, ref_name, ref_type) VALUES (1, 'VYM', 'CUSTOMER', 2, 'VYM', 'BIGCUST', 4);
)"),
              "");
    r = Cli("catalog source SHOP VYM.PK --kind package");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // Searching across the line break proves that the specification comes first and the body
    // follows directly.
    EXPECT_NE(r.Output.find("create package PK is procedure Q; end;\ncreate package body PK is"), std::string::npos)
        << r.Output;
    // The question is put from the referenced side: CUSTOMER requires the view BIGCUST, so
    // CUSTOMER is what must be listed.
    r = Cli("catalog deps SHOP VYM.BIGCUST:view --refers");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("requires VYM.CUSTOMER (table)"), std::string::npos) << r.Output;
}

}  // namespace
