// Binding of rx0css00 and its vector: the 81 entries filled and cleared,
// and the thread checks of the operation frame.
#include "cssfix.h"

#include <dlfcn.h>

#include <cstring>
#include <thread>

namespace {

typedef void (*BindFunc)(void***, void***, void*, uint32_t, int16_t);

void** Slots(CSS_PubFunc* v)
{
    return reinterpret_cast<void**>(reinterpret_cast<char*>(v) + sizeof(FRM_FootPrint));
}

class CssBindTest : public CssTest {
protected:
    void SetUp() override
    {
        CssTest::SetUp();
        char path[4096];
        ASSERT_EQ(VymMapLibName("RXvCSS00", path, sizeof path), 0);
        lib_ = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(lib_, nullptr);
        bind_ = reinterpret_cast<BindFunc>(dlsym(lib_, "ENV_FWV_V00M00_GFunc"));
        ASSERT_NE(bind_, nullptr);
    }
    void TearDown() override
    {
        if (lib_)
            dlclose(lib_);
        CssTest::TearDown();
    }
    void Bind(int16_t cmode) { bind_(VymTableA(), nullptr, nullptr, 0, cmode); }
    bool MessageTableRegistered()
    {
        const char* id = nullptr;
        return err->ErrGetMsgText(KQT_COMP_CSS, CSSERR_PBLKFAIL, &id, nullptr) == 0;
    }

    void* lib_ = nullptr;
    BindFunc bind_ = nullptr;
};

TEST_F(CssBindTest, BindingFillsAll81EntriesAndUnbindingClearsOnlyThem)
{
    void** slots = Slots(css);
    for (int i = 0; i < CSS_VEC_ENTRIES; ++i)
        EXPECT_NE(slots[i], nullptr) << "slot " << i;
    void* before[CSS_VEC_ENTRIES];
    std::memcpy(before, slots, sizeof before);
    FRM_FootPrint header = css->Header;
    for (int i = 0; i < 15; ++i)
        css->DummyFuncs3[i] = reinterpret_cast<void*>(static_cast<uintptr_t>(0xD00 + i));

    for (int16_t cmode : {0, 2, 7}) {
        SCOPED_TRACE(cmode);
        Bind(cmode);
        for (int i = 0; i < CSS_VEC_ENTRIES; ++i)
            EXPECT_EQ(slots[i], nullptr) << "slot " << i;
        Bind(cmode);   // unbinding an unbound library changes nothing
        EXPECT_EQ(std::memcmp(&header, &css->Header, sizeof header), 0);
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ(css->DummyFuncs3[i], reinterpret_cast<void*>(static_cast<uintptr_t>(0xD00 + i)));
        Bind(1);
        Bind(1);   // binding twice writes the same values
        EXPECT_EQ(std::memcmp(before, slots, sizeof before), 0);
    }
}

TEST_F(CssBindTest, UnbindingTakesBackTheMessageTableOfTheLibrary)
{
    ASSERT_TRUE(MessageTableRegistered());
    Bind(2);
    // The table lives in the library, which may be unloaded next.
    EXPECT_FALSE(MessageTableRegistered());
    Bind(1);
}

TEST_F(CssTest, RelationalServicesMapEachNewCatalogConnectionThroughEntry196)
{
    auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
    auto* rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
    DSS_DBAliasRec rec = AliasRec("FAKE");
    ASSERT_EQ(dss->DSSPutDBAlias(&rec), 0);
    // The connection services read the alias name from the entry's third member.
    struct {
        void* pNext;
        KQT_HFILTER AccFilter;
        const char* pName;
    } entry{nullptr, 0, "FAKE"};
    s_RDBConnCB* conn = nullptr;
    ASSERT_EQ(rdb->RDBGetCtlgConn(&entry, &conn), 0);
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(conn->pCSSDBMSFuncs, Anchor()->pDBMSVec[kFakeDrvVer]);
    EXPECT_NE(conn->pCSSDBMSFuncs, nullptr);

    // A release without a driver: the connection is refused with the mapping's error.
    DSS_DBAliasRec none = AliasRec("NODRV", DBMS_DB2MVS, 7);
    ASSERT_EQ(dss->DSSPutDBAlias(&none), 0);
    entry.pName = "NODRV";
    conn = nullptr;
    EXPECT_NE(rdb->RDBGetCtlgConn(&entry, &conn), 0);
    EXPECT_EQ(conn, nullptr);
    EXPECT_EQ(Edata().ExtCode, CSSERR_DBMSDLLFAIL);
    EXPECT_STREQ(Edata().Token1, "RXvCSSD3");
}

// A thread on which catalog services' ThreadAct did not run (or which the
// environment does not know) gets -1 and 6146, not a crash.
TEST_F(CssTest, ThreadWithoutThreadBlockIsRefused)
{
    struct Seen {
        int16_t later = 0, start = 0, unbind = 1, end = 1;
        int32_t ext = 0, extStart = 0;
        char token[64] = {};
    } seen;
    RunThreads(env, 1, [&](int) {
        css->pCssThreadTerm();   // the thread gives its block back early
        ENV_ThrdDesc* me = env->EnvGetTLS();
        seen.later = css->pCSSGetTblHandle("A", "B", "C", nullptr);
        seen.ext = me->Edata.ExtCode;
        std::memcpy(seen.token, me->Edata.Token1, sizeof seen.token);
        s_RDBConnCB conn{};
        seen.start = css->pCSSConsistStart(&conn, 2, 1);
        seen.extStart = me->Edata.ExtCode;
        seen.unbind = css->pCSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        seen.end = css->pCSSConsistEnd(&conn);
    });
    EXPECT_EQ(seen.later, KQT_FAILED);
    EXPECT_EQ(seen.ext, CSSERR_TBLKFAIL);
    EXPECT_STREQ(seen.token, "CssThreadBlock");
    EXPECT_EQ(seen.start, KQT_FAILED);
    EXPECT_EQ(seen.extStart, CSSERR_TBLKFAIL);
    EXPECT_EQ(seen.unbind, 0);
    EXPECT_EQ(seen.end, 0);

    int16_t stranger = 0, strangerUnbind = 1;
    std::thread t([&] {
        stranger = css->pCSSTblCols(nullptr, nullptr, nullptr);
        strangerUnbind = css->pCSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    });
    t.join();
    EXPECT_EQ(stranger, KQT_FAILED);
    EXPECT_EQ(strangerUnbind, 0);
}

}  // namespace
