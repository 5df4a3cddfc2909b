// The archive file directory: records stored and read back with every
// field, segments in number order, lists in return memory, deletion, bad
// input, and the in-place upgrade of a version 1 directory file.
#include "dssfix.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace {

using ArchiveTest = DssTest;

DSS_ArchiveFileRec FileRec(int32_t numSegs, const std::string& name = "/arc/data.xf")
{
    DSS_ArchiveFileRec f{};
    f.NumSegs = numSegs;
    f.BuiltOnUnix = 1;
    Set(f.GUID, "{83C4B493-326B-4A9F-A6EB-9B22F7F42179}");
    Set(f.DateTimeOfArchive, "Sun Dec 13 09:00:00 2026");
    f.TapeBackupProductId = 1;
    Set(f.MachineName, "HOSTA");
    Set(f.StorageProfileName, "SP1");
    f.DeviceSpecifierLength = 0;
    f.ArchiveMediaFormat = '1';
    f.NumBlksInSeg = 7;
    Set(f.ArchiveFileName, name);
    Set(f.ArchiveFileVolName, "VOL1");
    Set(f.ServerShareName, "");
    Set(f.AltTapeID, "VT000003");
    f.FileSize = 123456789012LL;
    return f;
}

DSS_ArchiveSegRec SegRec(int32_t n)
{
    DSS_ArchiveSegRec s{};
    s.SegmentNumber = n;
    s.ArchiveMediaFormat = '1';
    s.NumBlksInSeg = 10 + n;
    Set(s.SegmentFileName, "/arc/data_" + std::to_string(n + 1) + ".xf");
    Set(s.AltTapeID, "VT00000" + std::to_string(n + 1));
    s.SegmentSize = 40000 + n;
    return s;
}

TEST_F(ArchiveTest, FileRecordKeepsEveryField)
{
    DSS_ArchiveFileRec in = FileRec(1);
    uint32_t id = 0;
    ASSERT_EQ(dss->DSSPutArchive(&in, nullptr, 0, &id), 0) << Err().ErrMsg;
    EXPECT_GE(id, 1u);
    DSS_ArchiveFileRec out{};
    ASSERT_EQ(dss->DSSGetArchiveFile(id, &out), 0) << Err().ErrMsg;
    EXPECT_EQ(out.ArchiveId, id);
    EXPECT_EQ(out.NumSegs, 1);
    EXPECT_EQ(out.BuiltOnUnix, 1);
    EXPECT_STREQ(out.GUID, in.GUID);
    EXPECT_STREQ(out.DateTimeOfArchive, in.DateTimeOfArchive);
    EXPECT_EQ(out.TapeBackupProductId, 1);
    EXPECT_STREQ(out.MachineName, "HOSTA");
    EXPECT_STREQ(out.StorageProfileName, "SP1");
    EXPECT_EQ(out.ArchiveMediaFormat, '1');
    EXPECT_EQ(out.NumBlksInSeg, 7);
    EXPECT_STREQ(out.ArchiveFileName, "/arc/data.xf");
    EXPECT_STREQ(out.ArchiveFileVolName, "VOL1");
    EXPECT_STREQ(out.AltTapeID, "VT000003");
    EXPECT_EQ(out.FileSize, 123456789012LL);
    DSS_ArchiveSegRec* segs = nullptr;
    KQT_HRTN h = 7;
    EXPECT_EQ(dss->DSSGetArchiveSegments(id, 'A', &segs, &h), DSS_NOT_FOUND);
    EXPECT_EQ(segs, nullptr);
    EXPECT_EQ(h, 0u);
}

TEST_F(ArchiveTest, SegmentsComeBackInNumberOrderWhateverTheOrderStored)
{
    DSS_ArchiveFileRec f = FileRec(4);
    DSS_ArchiveSegRec segs[] = {SegRec(2), SegRec(0), SegRec(1)};
    uint32_t id = 0;
    ASSERT_EQ(dss->DSSPutArchive(&f, segs, 3, &id), 0) << Err().ErrMsg;
    DSS_ArchiveSegRec* list = nullptr;
    KQT_HRTN h = 0;
    ASSERT_EQ(dss->DSSGetArchiveSegments(id, 'A', &list, &h), 0) << Err().ErrMsg;
    int n = 0;
    for (DSS_ArchiveSegRec* s = list; s; s = s->pNext, ++n) {
        EXPECT_EQ(s->SegmentNumber, n);
        EXPECT_EQ(s->NumBlksInSeg, 10 + n);
        EXPECT_EQ(s->SegmentSize, 40000 + n);
        EXPECT_EQ(std::string(s->SegmentFileName), "/arc/data_" + std::to_string(n + 1) + ".xf");
    }
    EXPECT_EQ(n, 3);
    Free(h);
}

TEST_F(ArchiveTest, ListAndDeleteAnArchive)
{
    DSS_ArchiveFileRec a = FileRec(1, "/arc/a.xf"), b = FileRec(2, "/arc/b.xf");
    DSS_ArchiveSegRec s0 = SegRec(0);
    uint32_t ida = 0, idb = 0;
    ASSERT_EQ(dss->DSSPutArchive(&a, nullptr, 0, &ida), 0);
    ASSERT_EQ(dss->DSSPutArchive(&b, &s0, 1, &idb), 0);
    EXPECT_GT(idb, ida);
    DSS_ArchiveFileRec* list = nullptr;
    KQT_HRTN h = 0;
    ASSERT_EQ(dss->DSSListArchives(&list, &h), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->ArchiveFileName, "/arc/a.xf");
    ASSERT_NE(list->pNext, nullptr);
    EXPECT_STREQ(list->pNext->ArchiveFileName, "/arc/b.xf");
    EXPECT_EQ(list->pNext->pNext, nullptr);
    Free(h);

    ASSERT_EQ(dss->DSSDelArchive(idb), 0);
    EXPECT_EQ(dss->DSSDelArchive(idb), DSS_NOT_FOUND);
    DSS_ArchiveFileRec out{};
    EXPECT_EQ(dss->DSSGetArchiveFile(idb, &out), DSS_NOT_FOUND);
    DSS_ArchiveSegRec* segs = nullptr;
    EXPECT_EQ(dss->DSSGetArchiveSegments(idb, 'A', &segs, &h), DSS_NOT_FOUND) << "its segments went with it";
    EXPECT_EQ(dss->DSSGetArchiveFile(ida, &out), 0);
    // A new archive never takes the id of a deleted one.
    uint32_t idc = 0;
    ASSERT_EQ(dss->DSSPutArchive(&a, nullptr, 0, &idc), 0);
    EXPECT_GT(idc, idb);
}

TEST_F(ArchiveTest, BadRecordsAreRefusedAndNothingIsStored)
{
    struct Case {
        const char* what;
        void (*spoil)(DSS_ArchiveFileRec*, DSS_ArchiveSegRec*);
        int32_t count;
        int16_t code;
        const char* field;
    } cases[] = {
        {"no segments", [](DSS_ArchiveFileRec* f, DSS_ArchiveSegRec*) { f->NumSegs = 0; }, 1, DSSERR_BAD_PARM,
         "NumSegs"},
        {"count differs", [](DSS_ArchiveFileRec*, DSS_ArchiveSegRec*) {}, 0, DSSERR_BAD_PARM, "segment count"},
        {"unterminated name",
         [](DSS_ArchiveFileRec* f, DSS_ArchiveSegRec*) { std::memset(f->ArchiveFileName, 'x', DSS_PATH_LEN); }, 1,
         DSSERR_TOO_LONG, "ArchiveFileName"},
        {"segment number of the last",
         [](DSS_ArchiveFileRec*, DSS_ArchiveSegRec* s) { s->SegmentNumber = 1; }, 1, DSSERR_BAD_PARM,
         "SegmentNumber"},
        {"negative size", [](DSS_ArchiveFileRec* f, DSS_ArchiveSegRec*) { f->FileSize = -1; }, 1, DSSERR_BAD_PARM,
         "FileSize"},
    };
    for (const Case& c : cases) {
        DSS_ArchiveFileRec f = FileRec(2);
        DSS_ArchiveSegRec s = SegRec(0);
        c.spoil(&f, &s);
        uint32_t id = 0;
        EXPECT_EQ(dss->DSSPutArchive(&f, &s, c.count, &id), c.code) << c.what;
        EXPECT_STREQ(Err().Token1, c.field) << c.what;
    }
    DSS_ArchiveFileRec* list = nullptr;
    KQT_HRTN h = 0;
    EXPECT_EQ(dss->DSSListArchives(&list, &h), DSS_NOT_FOUND);
    DSS_ArchiveSegRec* segs = nullptr;
    EXPECT_EQ(dss->DSSGetArchiveSegments(1, 'X', &segs, &h), DSSERR_BAD_PARM);
}

// A directory file of version 1, as the earlier program left it: an alias
// in it, no archive tables. It is upgraded in place and keeps the alias.
TEST_F(ArchiveTest, VersionOneFileIsUpgradedInPlace)
{
    DSS_DBAliasRec alias = OdbcAlias("KEEPME");
    ASSERT_EQ(dss->DSSPutDBAlias(&alias), 0);
    dss->DSSProcessTerm();
    // The version 1 file: the tables this program's directory created,
    // their rows, version 1; nothing of the archive directory.
    std::string v1 = DbPath() + ".v1";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(v1.c_str(), &db), SQLITE_OK);
        std::string attach = "ATTACH DATABASE '" + DbPath() + "' AS d";
        ASSERT_EQ(sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "SELECT type, name, sql FROM d.sqlite_master WHERE sql IS NOT NULL AND name NOT"
                                     " LIKE 'dss_arch%' AND name NOT LIKE 'sqlite_%' ORDER BY type DESC",
                                     -1, &st, nullptr),
                  SQLITE_OK);
        std::vector<std::pair<std::string, std::string>> objects;
        while (sqlite3_step(st) == SQLITE_ROW)
            objects.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                                 reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
        sqlite3_finalize(st);
        for (const auto& [name, sql] : objects) {
            ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
            if (sql.rfind("CREATE TABLE", 0) == 0) {
                std::string copy = "INSERT INTO main." + name + " SELECT * FROM d." + name;
                ASSERT_EQ(sqlite3_exec(db, copy.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << copy;
            }
        }
        ASSERT_EQ(sqlite3_exec(db, "DETACH DATABASE d; PRAGMA user_version = 1;", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    ASSERT_EQ(chmod(v1.c_str(), 0600), 0);
    ASSERT_EQ(rename(v1.c_str(), DbPath().c_str()), 0);
    ASSERT_EQ(dss->DSSProcessInit(), 0);
    DSS_ArchiveFileRec f = FileRec(1);
    uint32_t id = 0;
    ASSERT_EQ(dss->DSSPutArchive(&f, nullptr, 0, &id), 0) << Err().ErrMsg;
    DSS_DBAliasRec got{};
    EXPECT_EQ(dss->DSSGetDBAlias("KEEPME", &got), 0) << "what the file held stays";
    dss->DSSProcessTerm();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(DbPath().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 2);
    sqlite3_finalize(st);
    sqlite3_close(db);
    struct stat sb {};
    ASSERT_EQ(stat(DbPath().c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 077, 0u) << "still the user's alone";
    ASSERT_EQ(dss->DSSProcessInit(), 0);
}

}  // namespace
