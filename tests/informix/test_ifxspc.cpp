// Dbspaces and the signature of the Informix drivers: one dbspace by name
// (kinds, flags past 16 bits, trailing blanks, over-long names), the list
// of all, the signature read with the connection's owner and its failures,
// and a dbspace's part moved into the cache, on both releases.
#include "ifxfix.h"

#include <cinttypes>

namespace {

using IfxSpcTest = IfxTest;
using vymprocs::At;
using vymprocs::Row;

Row DspRow(const IfxRelease& r, int blob, int temp, int id, int64_t flags, const std::string& name)
{
    return Row{int64_t{blob}, int64_t{temp}, int64_t{id}, flags, Pad("informix", r.Owner), Pad(name, r.Name_)};
}

TEST_P(IfxSpcTest, OneDbspaceByName)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    struct Case {
        int blob, temp;
        int64_t flags;
        char type;
        uint16_t wantFlags;
    } cases[] = {
        {1, 1, 5, 'L', 5}, {0, 1, 8193, 'T', 8193}, {0, 0, 65536 + 17, 'A', 17}, {0x101, 0, 1, 'L', 1},
    };
    for (const Case& k : cases) {
        vymprocs::Reset();
        vymprocs::Script("IFX", Proc("CSSFDSP"), {"spc"}, {DspRow(Rel(), k.blob, k.temp, 70000 + 9, k.flags, "spc")});
        CSS_TspRec q{};
        q.pDBA = Dba();
        std::snprintf(q.Name, sizeof q.Name, "spc");
        ASSERT_EQ(Vec(conn)->pCssGetSpcData(conn, &q), 0) << k.type << " " << Edata().Token1;
        EXPECT_EQ(q.Type, k.type);
        EXPECT_STREQ(q.Name, "spc");
        EXPECT_EQ(q.DbsIntID, static_cast<int16_t>(70009));
        EXPECT_EQ(q.DefSeg, 'N');
        EXPECT_EQ(q.Implicit, 'N');
        const s_Ifx72_TspRec* x = IfxTspPart(q.DBMS);
        EXPECT_EQ(x->Flags, k.wantFlags);
        EXPECT_EQ(x->BlobSpace, static_cast<char>(k.blob & 0xFF));
        EXPECT_EQ(x->TempSpace, static_cast<char>(k.temp));
        EXPECT_STREQ(x->Owner, "informix");
    }
    // None of that name: 7071 naming the alias and the space, no "EXCP".
    vymprocs::Reset();
    VymTrcCapture(1);
    CSS_TspRec q{};
    q.pDBA = Dba();
    std::snprintf(q.Name, sizeof q.Name, "nospace");
    EXPECT_EQ(Vec(conn)->pCssGetSpcData(conn, &q), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "DBAlias=IFX Spc=nospace");
    EXPECT_EQ(Traced("EXCP", Fn("GSpc")), 0);
    // A name longer than the field (7.23: 18) names no dbspace: 7071 without a call.
    if (Rel().Name_ < CSS_NAME_LEN - 1) {
        vymprocs::Reset();
        std::snprintf(q.Name, sizeof q.Name, "%s", std::string(static_cast<size_t>(Rel().Name_) + 1, 's').c_str());
        EXPECT_EQ(Vec(conn)->pCssGetSpcData(conn, &q), CSSERR_CACHENOTFND);
        EXPECT_EQ(Count("open"), 0);
    }
    // Over the mirror: its blob space.
    std::snprintf(q.Name, sizeof q.Name, "blobdbs");
    ASSERT_EQ(Vec(conn)->pCssGetSpcData(conn, &q), 0) << Edata().Token1;
    EXPECT_EQ(q.Type, 'L');
    EXPECT_EQ(q.DbsIntID, 3);
}

TEST_P(IfxSpcTest, EveryDbspaceListed)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    CSS_SLCtlRec q{};
    q.pDBA = Dba();
    q.hListHeap = Heap();
    ASSERT_EQ(Vec(conn)->pCssGetSpcList(conn, &q), 0) << Edata().Token1;
    std::vector<std::string> names;
    for (s_CSS_TspList* e = q.pSpcList; e; e = e->pNext) {
        names.push_back(e->Name);
        EXPECT_EQ(e->Type, 'A');
        EXPECT_EQ(e->Implicit, 'N');
    }
    EXPECT_EQ(names, (std::vector<std::string>{"rootdbs", "tempdbs", "blobdbs"}));
    EXPECT_EQ(q.NumRecs, 3);
    // No parameters at all.
    EXPECT_EQ(LastOpenDetail(), "");
    vymprocs::Script("IFX", Proc("CSSLDSP"), {}, {});
    CSS_SLCtlRec none{};
    none.hListHeap = Heap();
    none.pDBA = Dba();
    EXPECT_EQ(Vec(conn)->pCssGetSpcList(conn, &none), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "Segments");
    vymprocs::Reset();
    VymFaultSet("MemHeapAllocEntry", 2);
    Fresh();
    EXPECT_EQ(Vec(conn)->pCssGetSpcList(conn, &none), KQT_FAILED);
    EXPECT_STREQ(Edata().Token1, "SpcListEle");
    EXPECT_EQ(none.NumRecs, 0);
    EXPECT_EQ(Count("close"), 1);
}

TEST_P(IfxSpcTest, SignatureWithTheConnectionsOwner)
{
    AddIfx("vymcat");
    s_RDBConnCB* conn = Conn();
    conn->pAttr->CompareCaseSensitive = 0;
    s_CSS_DBSigRec sig{};
    VymTrcCapture(1);
    ASSERT_EQ(Vec(conn)->pCssGetDbmSign(conn, &sig), 0) << Edata().Token1;
    EXPECT_EQ(std::string(sig.DBSignature), Pad("VYM INFORMIX MIRROR", 64));
    EXPECT_EQ(conn->pAttr->CompareCaseSensitive, 1);
    EXPECT_NE(LastText().find("\"vymcat\"." + Proc("CSSGSIG") + "(?)"), std::string::npos) << LastText();
    // The entry trace names the connection as wide as a pointer.
    char want[64];
    std::snprintf(want, sizeof want, "Conn=%0*" PRIXPTR, static_cast<int>(2 * sizeof(void*)),
                  reinterpret_cast<uintptr_t>(conn));
    EXPECT_EQ(Traced("STDE", Fn("GSig"), want), 1);
    // No row is a failure, traced as one; the attribute is left as it was.
    for (At at : {At::Open, At::Fetch}) {
        vymprocs::Reset();
        conn->pAttr->CompareCaseSensitive = 0;
        if (at == At::Fetch)
            vymprocs::Script("IFX", Proc("CSSGSIG"), {}, {});
        else
            vymprocs::InjectFault({Proc("CSSGSIG"), 1, At::Open, 1, 7500});
        VymTrcCapture(1);
        VymTrcClear();
        Fresh();
        int16_t want = at == At::Fetch ? int16_t{RDB_END_OF_DATA} : int16_t{7500};
        EXPECT_EQ(Vec(conn)->pCssGetDbmSign(conn, &sig), want);
        EXPECT_EQ(Traced("EXCP", Fn("GSig")), 1);
        EXPECT_EQ(conn->pAttr->CompareCaseSensitive, 0);
    }
}

// The owner goes into the statement in the safe form; a database name
// longer than its field is refused before any call.
TEST_P(IfxSpcTest, SignatureOwnerAndDatabaseNameChecked)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    s_CSS_DBSigRec sig{};
    const char* keepOwner = conn->pDBAliasStoredProcQual;
    conn->pDBAliasStoredProcQual = "vym\"cat";
    Fresh();
    EXPECT_EQ(Vec(conn)->pCssGetDbmSign(conn, &sig), KQT_FAILED);
    EXPECT_STREQ(Edata().Token1, "StoredProcQual");
    conn->pDBAliasStoredProcQual = keepOwner;
    std::string longName(static_cast<size_t>(Rel().Name_) + 1, 'd');
    const char* keepDb = conn->pDBQualifier;
    conn->pDBQualifier = longName.c_str();
    Fresh();
    EXPECT_EQ(Vec(conn)->pCssGetDbmSign(conn, &sig), KQT_FAILED);
    EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
    EXPECT_STREQ(Edata().Token1, "DbnName");
    EXPECT_EQ(Count("open"), 0);
    conn->pDBQualifier = keepDb;
}

TEST_P(IfxSpcTest, IntTSPMovesTheInformixPart)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    CSS_TspRec q{};
    s_Ifx72_TspRec* x = IfxTspPart(q.DBMS);
    x->Flags = 0x8001;
    x->BlobSpace = 1;
    x->TempSpace = 0;
    std::snprintf(x->Owner, sizeof x->Owner, "informix");
    s_CSSIntDbs dbs{};
    dbs.pOwner = "before";
    EXPECT_EQ(Vec(conn)->pCssIntTSPProc(&dbs, &q, 1), 0);
    EXPECT_STREQ(dbs.pOwner, "informix");
    EXPECT_EQ(dbs.Flags, 0x8001);
    EXPECT_EQ(dbs.BlobSpace, 1);
    // An owner that cannot be sunk keeps the one before; still 0.
    std::snprintf(x->Owner, sizeof x->Owner, "other");
    VymFaultSet("MemSinkString", 1);
    EXPECT_EQ(Vec(conn)->pCssIntTSPProc(&dbs, &q, 2), 0);
    EXPECT_STREQ(dbs.pOwner, "informix");
}

INSTANTIATE_TEST_SUITE_P(Releases, IfxSpcTest, ::testing::ValuesIn(kIfxReleases), IfxParamName);

}  // namespace
