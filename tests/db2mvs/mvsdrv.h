// mvsdrv.h - the fixture of the DB2 for MVS driver tests: the driver's 6.1
// row bound, a DB2 connection on a fresh 6.1 mirror of the DB2 test schema
// (creator ABC, collection VYMCOLL), a list heap, the call log and the
// captured traces.
#pragma once

#include "cssd2int.h"
#include "cssobj.h"
#include "db2prog.h"
#include "envcgref.h"
#include "vymhost.h"
#include "vymtest.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// The package the driver's statements are bound in.
inline constexpr const char* kPkg = "RX0CD229";

// The table `name` of creator ABC on the alias MVS: what the driver's
// table requests point at.
struct MvsTblRefs {
    MvsTblRefs() = default;
    MvsTblRefs(const MvsTblRefs&) = delete;   // tbl points inside
    MvsTblRefs& operator=(const MvsTblRefs&) = delete;
    void Place(const char* name)
    {
        cid.pCIDName = "ABC";
        alias.pName = "MVS";
        tbl.pDBAlias = &alias;
        tbl.pCID = &cid;
        tbl.pTblName = name;
    }
    s_CSS_IntDBAlias alias{};
    s_CSS_IntCID cid{};
    s_CSS_IntTbl tbl{};
};

class MvsTest : public Db2Test {
protected:
    void SetUp() override
    {
        Db2Test::SetUp();
        ENV_FWV_V00M00_GFunc(VymTableA(), nullptr, nullptr, 0, 1);
        conn = Connect('2');
        conn->pDBAliasStoredProcQual = "VYMCOLL";
        mem = memgfloc();
        ASSERT_EQ(mem->MemHeapOpen(&heap, 4, 0), 0);
        VymTrcCapture(1);
        VymSetTraceMask(KQT_COMP_CSS, 0x3);   // entry and exit
    }
    void TearDown() override
    {
        VymTrcCapture(0);
        VymSetTraceMask(KQT_COMP_CSS, 0);
        VymTrcClear();
        mem->MemHeapClose(heap);
        ENV_FWV_V00M00_GFunc(nullptr, nullptr, nullptr, 0, 2);
        Db2Test::TearDown();
    }
    // A table list request: kinds as letters "TVAS" ('Z' or '-' for none).
    CSS_TLCtlRec TblList(const char* cid, const char* name, int16_t mode, const char* kinds = "TVAS", uint8_t rows = 1)
    {
        CSS_TLCtlRec l{};
        l.hListHeap = heap;
        l.SelMode = mode;
        l.EleType1 = kinds[0] == 'T' ? 'T' : 'Z';
        l.EleType2 = kinds[1] == 'V' ? 'V' : 'Z';
        l.EleType3 = kinds[2] == 'A' ? 'A' : 'Z';
        l.EleType4 = kinds[3] == 'S' ? 'S' : 'Z';
        l.SetRowCnt = rows;
        std::snprintf(l.CidName, sizeof l.CidName, "%s", cid);
        std::snprintf(l.TblName, sizeof l.TblName, "%s", name);
        return l;
    }
    // The list as "creator.name:type", in order.
    static std::vector<std::string> Names(const s_CSSTblList* e)
    {
        std::vector<std::string> out;
        for (; e; e = e->pNext)
            out.push_back(std::string(e->TblCreator) + "." + e->TblName + ":" + e->TblType);
        return out;
    }
    // The inputs the log shows for the statements of a section.
    static std::vector<std::string> Inputs(int section)
    {
        std::vector<std::string> out;
        for (const vymdb2rt::LogEntry& e : vymdb2rt::Log())
            if (e.section == section && e.callType == SQLRT_OPEN)
                out.push_back(e.inputs);
        return out;
    }
    static int Statements() { return static_cast<int>(vymdb2rt::Log().size()); }
    // Captured trace records of a kind (and function, and text when given).
    static int Traced(const char* kind, const std::string& func = "", const std::string& text = "")
    {
        int n = 0;
        for (int i = 0; i < VymTrcCount(); ++i) {
            VymTrcRec r{};
            VymTrcGet(i, &r);
            n += std::string(r.Kind) == kind && (func.empty() || func == r.Func) && (text.empty() || text == r.Text);
        }
        return n;
    }
    // A script of tests/fixtures/db2mvs run on the connection's mirror.
    void RunScript(const char* file) { RunSqlFile(std::string(VYM_DB2MVS_FIXTURE_DIR) + "/" + file); }
    // As catalog services' bracket leaves a request: the connection
    // committed (which closes the cursors a failure left open), the logs new.
    void Fresh()
    {
        rdb->RDBCommitConn(td(), conn);
        vymdb2rt::Reset();
        VymTrcClear();
        Edata() = ERR_ExtErr{};
        td()->Flags &= ~static_cast<uint32_t>(KQT_TDF_ERRACTIVE);
    }
    // A fault at FETCH number `fetch` of `section` of `pkg` fails `call`
    // with the SQL error and sets the package set back; in a new bracket
    // the same call reads anew.
    void ExpectFetchFaultPassedOn(const char* pkg, int section, int fetch, const std::function<int16_t()>& call)
    {
        Fresh();
        vymdb2rt::InjectFault({pkg, section, SQLRT_FETCH, fetch, -904, "57011"});
        EXPECT_EQ(call(), 7500) << section << " fetch " << fetch;
        EXPECT_STREQ(Edata().Token1, "SQL Error=-904");
        EXPECT_EQ(PackageSets().back(), "NULLID  ");
        Fresh();
        EXPECT_EQ(call(), 0) << section << " after fetch " << fetch;
    }
    ENV_ThrdDesc* td() { return envgfloc()->EnvGetTLS(); }
    s_RDBConnCB* conn = nullptr;
    MEM_PubFunc* mem = nullptr;
    KQT_HHEAP heap{};
};
