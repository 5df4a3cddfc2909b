// The referential process order from the database's foreign keys.
#include "dmlfix.h"

#include <functional>
#include <map>

#include "dssvec.h"

namespace {

class DmlOrderTest : public DmlTest {
protected:
    // Each table by its name as the test writes it (before Sql()).
    struct Got {
        int16_t step;
        int16_t cycle;
    };
    int16_t Order(std::initializer_list<const char*> names, std::map<std::string, Got>* got, int16_t* idx,
                  uint8_t inclDir = 0)
    {
        std::vector<std::string> real;
        for (const char* n : names)
            real.push_back(Sql(n));
        std::vector<char> mem(offsetof(s_DMLTableList, Tbl) + real.size() * sizeof(s_DMLTable));
        auto* list = reinterpret_cast<s_DMLTableList*>(mem.data());
        list->NumTbls = static_cast<int16_t>(real.size());
        for (size_t i = 0; i < real.size(); ++i)
            list->Tbl[i] = {"DB", Pg() ? "public" : "", real[i].c_str(), nullptr};
        s_RDBProcOrder* po = nullptr;
        KQT_HRTN hm = 0;
        int16_t rc = dml->DMLDetProcessOrder(list, 1, &po, &hm, idx, 0, inclDir);
        if (rc == 0) {
            EXPECT_EQ(po->NumTbls, list->NumTbls);
            int16_t last = 0;
            for (int16_t i = 0; i < po->NumTbls; ++i) {
                std::string n = po->Tbl[i].pTableName;
                for (const char* w : names)
                    if (Sql(w) == n)
                        n = w;
                (*got)[n] = {po->Tbl[i].StepNumber, po->Tbl[i].InACycle};
                EXPECT_GE(po->Tbl[i].StepNumber, last) << "entries in step order";
                last = po->Tbl[i].StepNumber;
            }
            EXPECT_EQ(rdb->RDBFreeMem(hm), 0);
        }
        return rc;
    }
    void Parent(const std::string& table, const std::string& parent)
    {
        if (Pg()) {
            ASSERT_EQ(Exec("ALTER TABLE " + table + " ADD FOREIGN KEY (pid) REFERENCES " + parent + " (id)"), 0)
                << Edata().ErrMsg;
        }
    }
    // A table with a key and a column `pid` referring to `parent` (SQLite
    // takes the reference in the CREATE; PostgreSQL after all tables exist).
    void Table(const std::string& name, const std::string& parent)
    {
        std::string ref = !Pg() && !parent.empty() ? " REFERENCES " + parent + " (id)" : "";
        Create(name, "(id INTEGER NOT NULL PRIMARY KEY, pid INTEGER" + ref + ")");
    }
};

}  // namespace

TEST_P(DmlOrderTest, ChainCycleAndSelfReference)
{
    // a <- b <- c; x -> y -> z -> x; s -> s; lone without keys.
    const std::pair<const char*, const char*> tables[] = {
        {"vym_t_a", ""}, {"vym_t_b", "vym_t_a"}, {"vym_t_c", "vym_t_b"}, {"vym_t_x", "vym_t_y"},
        {"vym_t_y", "vym_t_z"}, {"vym_t_z", "vym_t_x"}, {"vym_t_s", "vym_t_s"}, {"vym_t_lone", ""}};
    for (auto [t, p] : tables)
        Table(t, p);
    for (auto [t, p] : tables)
        if (*p)
            Parent(t, p);
    ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), conn), 0);

    std::map<std::string, Got> got;
    int16_t idx = -1;
    ASSERT_EQ(Order({"vym_t_c", "vym_t_s", "vym_t_b", "vym_t_z", "vym_t_x", "vym_t_a", "vym_t_y", "vym_t_lone"}, &got,
                    &idx),
              0)
        << Edata().ErrMsg;
    struct Want {
        const char* name;
        int16_t step;
        int16_t cycle;
    } want[] = {
        // Ready tables go in list order: s, then the cycle (z listed first), a, lone; then b, c.
        {"vym_t_s", 1, 2}, {"vym_t_z", 2, 1}, {"vym_t_x", 2, 1}, {"vym_t_y", 2, 1},
        {"vym_t_a", 3, 0}, {"vym_t_b", 4, 0}, {"vym_t_c", 5, 0}, {"vym_t_lone", 6, 0},
    };
    for (const Want& w : want) {
        EXPECT_EQ(got[w.name].step, w.step) << w.name;
        EXPECT_EQ(got[w.name].cycle, w.cycle) << w.name;
    }
    EXPECT_LT(got["vym_t_a"].step, got["vym_t_b"].step);
    EXPECT_LT(got["vym_t_b"].step, got["vym_t_c"].step);
}

TEST_P(DmlOrderTest, MissingAndDuplicateTablesNameTheirIndex)
{
    Table("vym_t_a", "");
    ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), conn), 0);
    std::map<std::string, Got> got;
    struct Case {
        std::initializer_list<const char*> names;
        int16_t rc;
        int16_t idx;
    } cases[] = {
        {{"vym_t_a", "vym_t_nosuch"}, DML_TBL_NOT_FOUND, 1},
        {{"vym_t_a", "vym_t_a"}, DML_DUP_TABLE, 1},
        {{"vym_t_nosuch", "vym_t_a"}, DML_TBL_NOT_FOUND, 0},
        {{"vym_t_"}, DML_TBL_NOT_FOUND, 0},   // a pattern character does not match another table
    };
    for (const Case& c : cases) {
        int16_t idx = -1;
        EXPECT_EQ(Order(c.names, &got, &idx), c.rc);
        EXPECT_EQ(idx, c.idx);
    }
}

// Views: one over a single table is ordered as a table; a joined one answers
// 20003 and one whose table is gone (SQLite keeps it) 20002, with its index.
TEST_P(DmlOrderTest, ViewsInvalidAndJoined)
{
    Table("vym_t_a", "");
    Table("vym_t_b", "vym_t_a");
    Parent("vym_t_b", "vym_t_a");
    Table("vym_t_gone", "");
    Table("vym_t_c", "");
    // Views go before the tables they read (PostgreSQL refuses it otherwise).
    struct Guard {
        std::function<void()> f;
        ~Guard() { f(); }
    } views{[this] {
        for (const char* v : {"vym_t_v1", "vym_t_vj", "vym_t_vg", "vym_t_vc"})
            Exec(std::string("DROP VIEW IF EXISTS ") + v);
        rdb->RDBCommitConn(env->EnvGetTLS(), conn);
    }};
    ASSERT_EQ(Exec("CREATE VIEW vym_t_v1 AS SELECT id, pid FROM vym_t_a WHERE id > 0"), 0) << Edata().ErrMsg;
    ASSERT_EQ(Exec("CREATE VIEW vym_t_vc AS SELECT c.id AS cid FROM vym_t_c c"), 0) << Edata().ErrMsg;
    ASSERT_EQ(Exec("CREATE VIEW vym_t_vj AS SELECT b.id, a.pid FROM vym_t_b b JOIN vym_t_a a ON a.id = b.pid"), 0)
        << Edata().ErrMsg;
    if (!Pg()) {
        ASSERT_EQ(Exec("CREATE VIEW vym_t_vg AS SELECT id FROM vym_t_gone"), 0) << Edata().ErrMsg;
        ASSERT_EQ(Exec("DROP TABLE vym_t_gone"), 0) << Edata().ErrMsg;
    }
    ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), conn), 0);

    struct Case {
        std::initializer_list<const char*> names;
        int16_t rc;
        int16_t idx;
        bool sqliteOnly;
    } cases[] = {
        {{"vym_t_b", "vym_t_v1"}, 0, 0, false},
        {{"vym_t_b", "vym_t_vc", "vym_t_a"}, 0, 0, false},
        // A view listed with the table it reads: the later of the two is named.
        {{"vym_t_v1", "vym_t_a"}, DML_DUP_TABLE, 1, false},
        {{"vym_t_a", "vym_t_v1"}, DML_DUP_TABLE, 1, false},
        {{"vym_t_b", "vym_t_v1", "vym_t_c", "vym_t_a"}, DML_DUP_TABLE, 3, false},
        {{"vym_t_c", "vym_t_b", "vym_t_vc"}, DML_DUP_TABLE, 2, false},
        {{"vym_t_a", "vym_t_vj"}, DML_JOINED_VIEW, 1, false},
        {{"vym_t_vj", "vym_t_a"}, DML_JOINED_VIEW, 0, false},
        {{"vym_t_a", "vym_t_b", "vym_t_vg"}, DML_INVALID_VIEW, 2, true},
    };
    for (const Case& c : cases) {
        if (c.sqliteOnly && Pg())
            continue;
        std::map<std::string, Got> got;
        int16_t idx = -1;
        EXPECT_EQ(Order(c.names, &got, &idx), c.rc) << *c.names.begin() << " " << Edata().ErrMsg;
        EXPECT_EQ(idx, c.idx) << *c.names.begin();
        if (c.rc == 0 && c.names.size() == 3) {
            EXPECT_LT(got["vym_t_a"].step, got["vym_t_b"].step);
            EXPECT_EQ(got.count("vym_t_vc"), 1u);
        }
    }
}

// A relationship kept only in the directory orders the tables when asked.
TEST_P(DmlOrderTest, DirectoryRelationshipsWhenAsked)
{
    Table("vym_t_kid", "");
    Table("vym_t_mom", "");
    ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), conn), 0);
    std::string kid = Sql("vym_t_kid"), mom = Sql("vym_t_mom");
    const char* cid = Pg() ? "public" : "";
    std::vector<char> pc(sizeof(s_RDBRelIntColList)), dc(sizeof(s_RDBRelIntColList));
    auto* par = reinterpret_cast<s_RDBRelIntColList*>(pc.data());
    auto* dep = reinterpret_cast<s_RDBRelIntColList*>(dc.data());
    par->NumCols = dep->NumCols = 1;
    par->Col[0] = {"id", RDB_DT_INTEGER, 0};
    dep->Col[0] = {"pid", RDB_DT_INTEGER, 0};
    s_RDBRelIntHdr rel{};
    rel.Type = 'P';
    rel.pDepDBAliasName = "DB";
    rel.pDepCreatorID = cid;
    rel.pDepTableName = kid.c_str();
    rel.pParDBAliasName = "DB";
    rel.pParCreatorID = cid;
    rel.pParTableName = mom.c_str();
    rel.pRelName = "kid_of_mom";
    rel.pParColList = par;
    rel.pDepColList = dep;
    ASSERT_EQ(dss->IntCreKQTRel(&rel), 0);
    std::map<std::string, Got> got;
    int16_t idx = -1;
    ASSERT_EQ(Order({"vym_t_kid", "vym_t_mom"}, &got, &idx), 0) << Edata().ErrMsg;
    EXPECT_EQ(got["vym_t_kid"].step, 1);   // the database knows no order
    got.clear();
    ASSERT_EQ(Order({"vym_t_kid", "vym_t_mom"}, &got, &idx, 1), 0) << Edata().ErrMsg;
    EXPECT_EQ(got["vym_t_mom"].step, 1);
    EXPECT_EQ(got["vym_t_kid"].step, 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, DmlOrderTest, ::testing::Values("sqlite", "pg"));
