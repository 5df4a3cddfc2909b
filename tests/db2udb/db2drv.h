// db2drv.h - the fixture of the DB2 UDB driver tests: the driver bound, a
// DB2 connection on a fresh mirror of the DB2 test schema (creator ABC,
// collection VYMCOLL), a list heap and the call log read by section.
#pragma once

#include "cssdbint.h"
#include "cssobj.h"
#include "db2prog.h"
#include "envcgref.h"
#include "vymhost.h"
#include "vymtest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A row of the DB2 data type table as catalog services holds it: the name
// blank-padded to 18 characters.
inline s_CSSInt_DBMS_DataType Db2TypeRow(const char* name, uint8_t cls, uint8_t code, int16_t icode, int16_t ucode = 0)
{
    s_CSSInt_DBMS_DataType r{};
    std::memset(r.DName, ' ', 18);
    std::memcpy(r.DName, name, std::strlen(name));
    r.DClass = cls;
    r.DCode = code;
    r.ICode = icode;
    r.UCode = ucode;
    return r;
}

// The type table of the routine tests: the parameter types of the fixture's
// routines, and a last row for a type the table does not know.
inline std::vector<s_CSSInt_DBMS_DataType> Db2RoutineTypes()
{
    std::vector<s_CSSInt_DBMS_DataType> types = {
        Db2TypeRow("INTEGER", 6, 22, 4), Db2TypeRow("DECIMAL", 6, 27, 3),  Db2TypeRow("CHAR", 1, 1, 1),
        Db2TypeRow("VARCHAR", 3, 3, 12), Db2TypeRow("SMALLINT", 6, 21, 5), Db2TypeRow("DOUBLE", 7, 40, 8),
        s_CSSInt_DBMS_DataType{}};
    types.back().DClass = 99;
    types.back().DCode = 199;
    return types;
}

// A trigger's timing, events, mode and whether it is enabled, as a test
// expects them of a trigger element.
struct Db2TriggerFlags {
    char timing, ins, upd, del, mode;
    int enabled;
};
inline void ExpectTriggerFlags(const s_CSS_TrigSet* e, const Db2TriggerFlags& w)
{
    EXPECT_EQ(e->Timing, w.timing);
    EXPECT_EQ(e->Ins, w.ins);
    EXPECT_EQ(e->Upd, w.upd);
    EXPECT_EQ(e->Del, w.del);
    EXPECT_EQ(e->Mode, w.mode);
    EXPECT_EQ(int{e->Enabled}, w.enabled);
}

// A release's row bound for the scope of a test (its operations take their
// forms, names and titles from it), the library's own bound again after.
struct Db2BoundRelease {
    explicit Db2BoundRelease(uint8_t dllVer) { ::Db2Bind(&Vec, *Db2ReleaseOf(dllVer), true); }
    ~Db2BoundRelease()
    {
        CSS_DBMSFvec own{};
        ::Db2Bind(&own, Db2Own(), true);
    }
    CSS_DBMSFvec Vec{};
};

// The DDL tests' columns: the thread's DDL heap set to the test's while it
// runs, three cached columns "A", "B", "C" over `aux` and their column
// objects of `obj`, chained.
struct Db2DdlCols {
    void PutCols(ENV_PubFunc* env, KQT_HHEAP heap)
    {
        td = env->EnvGetTLS();
        was = td->pCssTb;
        tb.hDDLHeap = heap;
        td->pCssTb = &tb;
        arr = std::make_unique<uint8_t[]>(sizeof(s_CSS_IntColArray) + 2 * sizeof(s_CSSIntCol));
        a = new (arr.get()) s_CSS_IntColArray{};
        a->NumCols = 3;
        static const char* const names[] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i) {
            a->Col[i].pColName = names[i];
            a->Col[i].pAuxData = &aux[i];
            cols[i].pTbl = &obj;
            cols[i].pNext = i < 2 ? &cols[i + 1] : nullptr;
        }
    }
    void TakeCols()
    {
        VymFaultClearAll();
        td->pCssTb = was;
    }
    // The table object's key list: "B", then "A".
    void ExpectKeysBA()
    {
        const s_CSSDDL_Tableclscol* keys = Db2DdlTbl(&obj)->pPartKeyCol;
        ASSERT_NE(keys, nullptr);
        EXPECT_EQ(keys->ColCnt, 2);
        EXPECT_STREQ(keys->pColName[0], "B");
        EXPECT_STREQ(keys->pColName[1], "A");
    }
    CSS_ThrdBlk tb{};
    ENV_ThrdDesc* td = nullptr;
    void* was = nullptr;
    std::unique_ptr<uint8_t[]> arr;
    s_CSS_IntColArray* a = nullptr;
    s_CSS_IntAuxCol aux[3]{};
    s_CSSDDL_Column cols[3]{};
    s_CSSDDL_Table obj{};
};

class Db2Tbl : public Db2Test {
protected:
    void SetUp() override
    {
        Db2Test::SetUp();
        ENV_FWV_V00M00_GFunc(VymTableA(), nullptr, nullptr, 0, 1);
        conn = Connect('C');
        conn->pDBAliasStoredProcQual = "VYMCOLL";
        cid.pCIDName = "ABC";
        mem = memgfloc();
        ASSERT_EQ(mem->MemHeapOpen(&heap, 4, 0), 0);
    }
    void TearDown() override
    {
        mem->MemHeapClose(heap);
        ENV_FWV_V00M00_GFunc(nullptr, nullptr, nullptr, 0, 2);
        Db2Test::TearDown();
    }
    int16_t GetTable(const std::string& name, CSS_TblRec* t)
    {
        obj = CSS_ObjRec{};
        obj.pCID = &cid;
        std::snprintf(obj.OName, sizeof obj.OName, "%s", name.c_str());
        *t = CSS_TblRec{};
        t->pBldObj = &obj;
        return Db2GTbl(conn, t);
    }
    // A cached table or view `name` of ABC into `t`.
    void CacheTable(s_CSS_IntTbl* t, const char* name, char type)
    {
        *t = s_CSS_IntTbl{};
        t->pCID = &cid;
        t->pTblName = name;
        t->Type = type;
    }
    // The extended table request's record for cached table `t` of ABC
    // through object `o`, asking for the DBMS data.
    void ExtendedRec(CSS_TblRec* r, s_CSS_IntObj* o, s_CSS_IntTbl* t, const char* name, char type)
    {
        CacheTable(t, name, type);
        *o = s_CSS_IntObj{};
        o->pCID = &cid;
        o->pObjName = name;
        o->pTbl = t;
        *r = CSS_TblRec{};
        r->pObj = o;
        r->GetDBMSAux = 'Y';
        r->InsTCnt = r->UpdTCnt = r->DelTCnt = 7;
    }
    int16_t List(const char* cidName, const char* tbl, int16_t mode, CSS_TLCtlRec* l)
    {
        *l = CSS_TLCtlRec{};
        l->hListHeap = heap;
        l->SelMode = mode;
        l->EleType1 = 'T';
        l->EleType2 = 'V';
        l->EleType3 = 'A';
        l->SetRowCnt = 1;
        std::snprintf(l->CidName, sizeof l->CidName, "%s", cidName);
        std::snprintf(l->TblName, sizeof l->TblName, "%s", tbl);
        return Db2TLst(conn, l);
    }
    static int Statements(int section)
    {
        int n = 0;
        for (const vymdb2rt::LogEntry& e : vymdb2rt::Log())
            n += e.section == section;
        return n;
    }
    // The inputs of the first call on `section` in the log ("" when none).
    static std::string Inputs(int section)
    {
        for (const vymdb2rt::LogEntry& e : vymdb2rt::Log())
            if (e.section == section)
                return e.inputs;
        return "";
    }
    // The name space check of `type` for `cid` and `name` (qualified by
    // `qual` of `qualCid`, null: `cid`); the conflict found goes to
    // conflictCid and conflictName.
    int16_t Check(uint8_t type, const char* cid_, const char* name, const char* qual, const char* qualCid,
                  CSS_CNS_CtlRec* r)
    {
        *r = CSS_CNS_CtlRec{};
        conflictName[0] = conflictCid[0] = '\0';
        r->pCreatorID = cid_;
        r->pObjectName = name;
        r->pObjectQualifier = qual;
        r->pQualifierCreator = qualCid ? qualCid : cid_;
        r->pConflictCreator = conflictCid;
        r->pConflictObjectName = conflictName;
        r->ucObjectType = type;
        r->ucObjectTypeFound = 99;
        return Db2CNSp(conn, r);
    }
    // The specific functions ('F') or procedures ('P') of ABC's `name`.
    int16_t Routine(char sub, const char* name, s_CSS_ProcRec* r, char req = 'B')
    {
        *r = s_CSS_ProcRec{};
        r->ReqType = req;
        r->SubType = sub;
        std::snprintf(r->Owner, sizeof r->Owner, "ABC");
        std::snprintf(r->Name, sizeof r->Name, "%s", name);
        return Db2GPrc(conn, r);
    }
    // A parameter list as "name:type" entries ("-" for no name, "?" for no type).
    static std::string Names(const s_CSSINT_CallParm* l)
    {
        std::string s;
        for (int i = 0; l && i < l->ParmCnt; ++i)
            s += std::string(s.empty() ? "" : " ") + (l->Parms[i].pPName ? l->Parms[i].pPName : "-") + ":" +
                 (l->Parms[i].pDType ? l->Parms[i].pDType : "?");
        return s;
    }
    // The connection becomes one to a fresh mirror of `schema` on an alias
    // of its own, creator ABC, collection VYMCOLL, of DB2 UDB `release`.
    void ConnectToMirrorOf(const char* alias, const char* schema, uint8_t release = DBMSDLLVER_DB2UDB_0720)
    {
        const std::string src = home_ + "/" + alias + "-src.sqlite", out = home_ + "/" + alias + ".sqlite";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(src.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK) << schema;
        sqlite3_close(db);
        std::string why;
        ASSERT_TRUE(MirrorOnce(src, *vymmirror::FindRelease('C', release), "ABC", "VYMCOLL", out, &why)) << why;
        AddAlias(alias, 'C', release, "Fixture=" + out);
        s_RDBConnCB* c = nullptr;
        ASSERT_EQ(rdb->RDBGethConn(alias, &c), 0);
        ASSERT_EQ(rdb->RDBSetDB2Conn(c), 0);
        c->pDBAliasStoredProcQual = "VYMCOLL";
        conn = c;
    }
    // A script of tests/fixtures/db2udb run on the connection's mirror.
    void RunScript(const char* file) { RunSqlFile(std::string(VYM_DB2UDB_FIXTURE_DIR) + "/" + file); }
    s_RDBConnCB* conn = nullptr;
    s_CSS_IntCID cid{};
    CSS_ObjRec obj{};
    MEM_PubFunc* mem = nullptr;
    KQT_HHEAP heap{};
    char conflictName[CSS_NAME_LEN]{}, conflictCid[CSS_NAME_LEN]{};
};

// The tests of DB2 UDB 5.20 and 5.00, one suite over both (the parameter is
// the release's DBMSDLLVer): the release bound for the test and the
// connection on a fresh mirror of the DB2 test schema of that release
// (alias UDB5, creator ABC, collection VYMCOLL).
class Db2Udb5 : public Db2Tbl, public ::testing::WithParamInterface<uint8_t> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Db2Tbl::SetUp());
        bound_ = std::make_unique<Db2BoundRelease>(GetParam());
        ASSERT_NO_FATAL_FAILURE(ConnectToMirrorOf("UDB5", kDb2Schema, GetParam()));
        vymdb2rt::Reset();
    }
    void TearDown() override
    {
        bound_.reset();
        Db2Tbl::TearDown();
    }
    uint8_t Release() const { return GetParam(); }
    bool Is0500() const { return GetParam() == DBMSDLLVER_DB2UDB_0500; }
    // The release's package as the stand-in names it ("RXC2229", "RX0C2129").
    const char* Package() const { return Db2ReleaseOf(GetParam())->Package; }
    // The embedded SQL function's name ("CSSDB22V0520ESql").
    std::string ESqlName() const { return std::string(Db2ReleaseOf(GetParam())->Prefix) + "ESql"; }
    // Rows that section `section` of the release's package answers for `inputs`.
    void Script(int section, const std::vector<std::string>& inputs, const std::vector<vymdb2rt::Row>& rows)
    {
        vymdb2rt::Script(Package(), section, inputs, rows);
    }
    // Every call of the log ran as its section of the bound package expects
    // (no call refused for its call type or host variables).
    static void ExpectNoMismatch()
    {
        for (const vymdb2rt::LogEntry& e : vymdb2rt::Log())
            EXPECT_NE(e.sqlcode, -804) << "section " << e.section << ": " << e.detail;
    }
    std::unique_ptr<Db2BoundRelease> bound_;
};

// Test names by release: "R0520", "R0500".
inline std::string Db2Udb5Name(const ::testing::TestParamInfo<uint8_t>& i)
{
    return i.param == DBMSDLLVER_DB2UDB_0520 ? "R0520" : "R0500";
}
#define DB2_UDB5_RELEASES                                                                                    \
    ::testing::Values(DBMSDLLVER_DB2UDB_0520, DBMSDLLVER_DB2UDB_0500), Db2Udb5Name
