// dssarc - the archive file directory: files that file allocation archived
// to tape or an archive product, read back by archive id when such a file is
// opened or its archive copies are deleted, and maintained by hosts.
#include "dssint.h"

#include <cinttypes>
#include <string>

namespace {

// FillFile reads these by position: archiveid is column 0, guid 3, filesize 15. A column put in
// the middle shifts the numbers used there.
const char* const kFileCols =
    "archiveid, numsegs, builtonunix, guid, archivetime, product, machinename, storageprofile, devspeclen,"
    " mediaformat, numblks, filename, volname, servershare, alttapeid, filesize";
// FillSeg reads these by position too. The four texts stand together at columns 4 to 7, which lets
// ReadTexts take them in one run.
const char* const kSegCols =
    "segnum, devspeclen, mediaformat, numblks, filename, volname, servershare, alttapeid, segsize";

// The text fields of a record, named as in reports.
template <class Rec>
struct TextField {
    const char* Name;
    char* (*Of)(Rec*);
    size_t Width;
};
// The lambda captures nothing, so it converts to the plain function pointer in Of. The width comes
// from the member itself and follows a changed declaration.
#define DSS_ARCF(R, m) {#m, [](R* r) { return r->m; }, sizeof(R::m)}
// Paired by position with the column numbers in FillFile, so the two orders have to change
// together.
const TextField<DSS_ArchiveFileRec> kFileTexts[] = {
    DSS_ARCF(DSS_ArchiveFileRec, GUID),
    DSS_ARCF(DSS_ArchiveFileRec, DateTimeOfArchive),
    DSS_ARCF(DSS_ArchiveFileRec, MachineName),
    DSS_ARCF(DSS_ArchiveFileRec, StorageProfileName),
    DSS_ARCF(DSS_ArchiveFileRec, ArchiveFileName),
    DSS_ARCF(DSS_ArchiveFileRec, ArchiveFileVolName),
    DSS_ARCF(DSS_ArchiveFileRec, ServerShareName),
    DSS_ARCF(DSS_ArchiveFileRec, AltTapeID),
};
// In the order of columns 4 to 7 of kSegCols, because ReadTexts counts up from the first.
const TextField<DSS_ArchiveSegRec> kSegTexts[] = {
    DSS_ARCF(DSS_ArchiveSegRec, SegmentFileName),
    DSS_ARCF(DSS_ArchiveSegRec, VolName),
    DSS_ARCF(DSS_ArchiveSegRec, ServerShareName),
    DSS_ARCF(DSS_ArchiveSegRec, AltTapeID),
};
#undef DSS_ARCF

// Stops at the first text that does not fit and reports its name. The const_cast is needed because
// Of takes a mutable record, though the accessors just return an address.
template <class Rec, size_t N>
int16_t CheckTexts(const char* op, const Rec* rec, const TextField<Rec> (&fields)[N])
{
    for (const TextField<Rec>& f : fields)
        if (!DssFits(f.Of(const_cast<Rec*>(rec)), f.Width))
            return DssBadInput(op, DSSERR_TOO_LONG, f.Name);
    return 0;
}

// Reads N neighbouring columns starting at `first`, so it suits rows whose texts stand together.
// File rows have integers in between and are read by a loop of their own in FillFile.
template <class Rec, size_t N>
int16_t ReadTexts(DssStmt* st, int first, Rec* rec, const TextField<Rec> (&fields)[N], const char* op)
{
    for (size_t i = 0; i < N; ++i)
        if (int16_t rc = DssGetText(st, first + static_cast<int>(i), fields[i].Of(rec), fields[i].Width, op,
                                    fields[i].Name))
            return rc;
    return 0;
}

// Runs before DssPutArchive opens its session, so input refused here causes no database work.
int16_t CheckFile(const char* op, const DSS_ArchiveFileRec* f, const DSS_ArchiveSegRec* segs, int32_t count)
{
    if (int16_t rc = CheckTexts(op, f, kFileTexts))
        return rc;
    // The same limits FillFile puts on the stored count, so a count accepted here can be read
    // back.
    if (f->NumSegs < 1 || f->NumSegs > 999)
        return DssBadInput(op, DSSERR_BAD_PARM, "NumSegs");
    if (f->FileSize < 0 || f->NumBlksInSeg < 0)
        return DssBadInput(op, DSSERR_BAD_PARM, f->FileSize < 0 ? "FileSize" : "NumBlksInSeg");
    // The file record stands for one segment itself and `segs` holds the others. NumSegs 1 needs
    // count 0, and `segs` may then be null; NumSegs 3 needs exactly 2 entries.
    if (count < 0 || (count && !segs) || count != f->NumSegs - 1)
        return DssBadInput(op, DSSERR_BAD_PARM, "segment count");
    for (int32_t i = 0; i < count; ++i) {
        if (int16_t rc = CheckTexts(op, &segs[i], kSegTexts))
            return rc;
        // Numbers of the further segments start at 0: with NumSegs 3, 0 and 1 pass and 2 is
        // refused. Two entries with the same number get through here and are left to the insert in
        // DssPutArchive.
        if (segs[i].SegmentNumber < 0 || segs[i].SegmentNumber >= f->NumSegs - 1 || segs[i].SegmentSize < 0 ||
            segs[i].NumBlksInSeg < 0)
            return DssBadInput(op, DSSERR_BAD_PARM, "SegmentNumber");
    }
    return 0;
}

// Integer columns of a row, each within its range.
struct IntCol {
    int col;
    int64_t lo, hi;
    const char* what;
};
// Both arrays share N, so a column list and a value array of different lengths do not compile. The
// value v[i] belongs to the entry cols[i], not to column i of the row.
template <size_t N>
int16_t ReadInts(DssStmt* st, const IntCol (&cols)[N], int64_t (&v)[N], const char* op)
{
    for (size_t i = 0; i < N; ++i)
        if (int16_t rc = DssGetInt(st, cols[i].col, cols[i].lo, cols[i].hi, &v[i], op, cols[i].what))
            return rc;
    return 0;
}

int16_t FillFile(DssStmt* st, DSS_ArchiveFileRec* f, const char* op)
{
    // The upper bounds fit the members assigned below, so the casts keep the value: an archive id
    // may reach 4294967295 in its uint32_t, a block count 2147483647 in its int32_t.
    static const IntCol ints[] = {{0, 1, UINT32_MAX, "archive id"},  {1, 1, 999, "segment count"},
                                  {2, 0, 1, "built on UNIX"},        {5, 0, INT32_MAX, "tape product"},
                                  {8, 0, INT32_MAX, "device length"}, {9, 0, 255, "media format"},
                                  {10, 0, INT32_MAX, "block count"}, {15, 0, INT64_MAX, "file size"}};
    int64_t v[8] = {};
    if (int16_t rc = ReadInts(st, ints, v, op))
        return rc;
    f->ArchiveId = static_cast<uint32_t>(v[0]);
    f->NumSegs = static_cast<int32_t>(v[1]);
    f->BuiltOnUnix = static_cast<int32_t>(v[2]);
    f->TapeBackupProductId = static_cast<int32_t>(v[3]);
    f->DeviceSpecifierLength = static_cast<int32_t>(v[4]);
    f->ArchiveMediaFormat = static_cast<char>(v[5]);
    f->NumBlksInSeg = static_cast<int32_t>(v[6]);
    f->FileSize = v[7];
    // guid, archivetime, machinename, storageprofile | filename, volname, servershare, alttapeid
    const TextField<DSS_ArchiveFileRec>(&t)[8] = kFileTexts;
    // Integers break up the texts, so each text has its own column number: t[2], MachineName, is
    // column 6 because product stands at 5. The reference `t` binds only to a table of exactly
    // eight entries.
    const int cols[8] = {3, 4, 6, 7, 11, 12, 13, 14};
    for (size_t i = 0; i < 8; ++i)
        if (int16_t rc = DssGetText(st, cols[i], t[i].Of(f), t[i].Width, op, t[i].Name))
            return rc;
    return 0;
}

int16_t FillSeg(DssStmt* st, DSS_ArchiveSegRec* s, const char* op)
{
    static const IntCol ints[] = {{0, 0, 998, "segment number"},  {1, 0, INT32_MAX, "device length"},
                                  {2, 0, 255, "media format"},    {3, 0, INT32_MAX, "block count"},
                                  {8, 0, INT64_MAX, "segment size"}};
    int64_t v[5] = {};
    if (int16_t rc = ReadInts(st, ints, v, op))
        return rc;
    s->SegmentNumber = static_cast<int32_t>(v[0]);
    s->DeviceSpecifierLength = static_cast<int32_t>(v[1]);
    s->ArchiveMediaFormat = static_cast<char>(v[2]);
    s->NumBlksInSeg = static_cast<int32_t>(v[3]);
    s->SegmentSize = v[4];
    return ReadTexts(st, 4, s, kSegTexts, op);
}

}  // namespace

int16_t DssGetArchiveFile(uint32_t archiveId, DSS_ArchiveFileRec* out)
{
    const char* op = "DSSGetArchiveFile";
    DssTrcEntry(op, "archive id %" PRIu32, archiveId);
    int16_t rc = 0;
    if (DssFaultHit(op, &rc))
        return rc;
    if (!out)
        return DssBadInput(op, DSSERR_BAD_PARM, "out");
    DssSession s;
    if ((rc = DssBegin(op, &s)))
        return rc;
    DssStmt st;
    std::string sql = std::string("SELECT ") + kFileCols + " FROM dss_archive WHERE archiveid = ?1";
    if ((rc = DssPrepare(&s, op, sql.c_str(), &st)))
        return rc;
    st.Int(1, archiveId);
    int step = DssStep(&s, op, &st);
    if (step == SQLITE_DONE)
        return DSS_NOT_FOUND;
    if (step != SQLITE_ROW)
        return static_cast<int16_t>(step);
    // On a bad column `out` stays untouched. On success the whole record is replaced, and members
    // FillFile does not set become zero.
    DSS_ArchiveFileRec rec{};
    if ((rc = FillFile(&st, &rec, op)))
        return rc;
    *out = rec;
    return 0;
}

int16_t DssGetArchiveSegments(uint32_t archiveId, char kind, DSS_ArchiveSegRec** out, KQT_HRTN* handle)
{
    const char* op = "DSSGetArchiveSegments";
    DssTrcEntry(op, "archive id %" PRIu32 ", kind %c", archiveId, kind ? kind : ' ');
    if (int16_t rc = DssListStart(op, out, handle))
        return rc;
    // 'A' is the one kind accepted. It plays no part in the query, which goes by archive id alone.
    if (kind != 'A')
        return DssBadInput(op, DSSERR_BAD_PARM, "kind");
    DssSession s;
    if (int16_t rc = DssBegin(op, &s))
        return rc;
    DssStmt st;
    std::string sql = std::string("SELECT ") + kSegCols + " FROM dss_archseg WHERE archiveid = ?1 ORDER BY segnum";
    if (int16_t rc = DssPrepare(&s, op, sql.c_str(), &st))
        return rc;
    st.Int(1, archiveId);
    // FillSeg turns the current row into one list element. A file stored with NumSegs 1 has no
    // rows here, as its single segment is described by the file record.
    return DssListRows<DSS_ArchiveSegRec>(&s, op, &st, [&](DSS_ArchiveSegRec* e) { return FillSeg(&st, e, op); },
                                          out, handle);
}

// Stores the file row and its segment rows in one transaction, so that a file is not committed
// with some of its segments missing. The database assigns the id, which reaches the caller after
// the commit.
int16_t DssPutArchive(const DSS_ArchiveFileRec* file, const DSS_ArchiveSegRec* segs, int32_t count,
                      uint32_t* archiveId)
{
    const char* op = "DSSPutArchive";
    int16_t rc = 0;
    if (DssFaultHit(op, &rc))
        return rc;
    if (!file || !archiveId)
        return DssBadInput(op, DSSERR_BAD_PARM, !file ? "file" : "archiveId");
    DssTrcEntry(op, "%s, %d segments", file->ArchiveFileName, file->NumSegs);
    if ((rc = CheckFile(op, file, segs, count)))
        return rc;
    DssSession s;
    if ((rc = DssBegin(op, &s)))
        return rc;
    // Declared after `s`, so it is destroyed while the session still exists.
    DssTxn t;
    if ((rc = DssTxnBegin(&t, &s, op)))
        return rc;
    DssStmt st;
    // archiveid is left out for the database to assign. The placeholder numbers therefore equal
    // the column positions in kFileCols: ?1 is numsegs, ?3 guid, ?15 filesize.
    if ((rc = DssPrepare(&s, op,
                         "INSERT INTO dss_archive (numsegs, builtonunix, guid, archivetime, product, machinename,"
                         " storageprofile, devspeclen, mediaformat, numblks, filename, volname, servershare,"
                         " alttapeid, filesize) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13,"
                         " ?14, ?15)",
                         &st)))
        return rc;
    st.Int(1, file->NumSegs);
    // Any non-zero value becomes 1, since FillFile limits the column to 0 and 1.
    st.Int(2, file->BuiltOnUnix ? 1 : 0);
    st.Text(3, file->GUID);
    st.Text(4, file->DateTimeOfArchive);
    st.Int(5, file->TapeBackupProductId);
    st.Text(6, file->MachineName);
    st.Text(7, file->StorageProfileName);
    st.Int(8, file->DeviceSpecifierLength);
    // Without the cast a byte such as 0xE9 could be bound as -23, below the range FillFile
    // accepts; with it the column gets 233.
    st.Int(9, static_cast<unsigned char>(file->ArchiveMediaFormat));
    st.Int(10, file->NumBlksInSeg);
    st.Text(11, file->ArchiveFileName);
    st.Text(12, file->ArchiveFileVolName);
    st.Text(13, file->ServerShareName);
    st.Text(14, file->AltTapeID);
    st.Int(15, file->FileSize);
    if ((rc = DssRun(&s, op, &st)))
        return rc;
    // Taken before the segment inserts, which can change the connection's last rowid. Using it as
    // the id relies on archiveid being the rowid of dss_archive.
    int64_t id = sqlite3_last_insert_rowid(s.db);
    // SQLite rowids have 64 bits, but the caller gets a uint32_t, in which 4294967296 would turn
    // into 0. This return comes ahead of the commit below.
    if (id < 1 || id > static_cast<int64_t>(UINT32_MAX))
        return DssFail(op, DSSERR_UNUSABLE, "archive ids exhausted", "%s: no archive id left", op);
    for (int32_t i = 0; i < count; ++i) {
        const DSS_ArchiveSegRec& g = segs[i];
        DssStmt ins;
        if ((rc = DssPrepare(&s, op,
                             "INSERT INTO dss_archseg (archiveid, segnum, devspeclen, mediaformat, numblks, filename,"
                             " volname, servershare, alttapeid, segsize) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9,"
                             " ?10)",
                             &ins)))
            return rc;
        ins.Int(1, id);
        ins.Int(2, g.SegmentNumber);
        ins.Int(3, g.DeviceSpecifierLength);
        ins.Int(4, static_cast<unsigned char>(g.ArchiveMediaFormat));
        ins.Int(5, g.NumBlksInSeg);
        ins.Text(6, g.SegmentFileName);
        ins.Text(7, g.VolName);
        ins.Text(8, g.ServerShareName);
        ins.Text(9, g.AltTapeID);
        ins.Int(10, g.SegmentSize);
        // Stepped directly instead of through DssRun, because a constraint error needs an answer
        // of its own: it is reported as an existing SegmentNumber, while other failures pass on
        // the step result.
        int step = DssStep(&s, op, &ins);
        // Extended SQLite codes keep the primary code in the low byte, so the mask catches them
        // too: 1555, a primary key conflict, gives 19, which is SQLITE_CONSTRAINT.
        if (step != SQLITE_DONE)
            return (sqlite3_errcode(s.db) & 0xff) == SQLITE_CONSTRAINT ? DssBadInput(op, DSSERR_EXISTS, "SegmentNumber")
                                                                        : static_cast<int16_t>(step);
    }
    // The caller's id is set after this, so a failed commit does not hand out an id for a file
    // that was not stored.
    if ((rc = DssTxnCommit(&t, op)))
        return rc;
    *archiveId = static_cast<uint32_t>(id);
    return 0;
}

int16_t DssListArchives(DSS_ArchiveFileRec** out, KQT_HRTN* handle)
{
    const char* op = "DSSListArchives";
    DssTrcEntry(op, "all");
    if (int16_t rc = DssListStart(op, out, handle))
        return rc;
    DssSession s;
    if (int16_t rc = DssBegin(op, &s))
        return rc;
    DssStmt st;
    // Gives the file records alone; the ArchiveId of each leads to its segments through
    // DssGetArchiveSegments.
    std::string sql = std::string("SELECT ") + kFileCols + " FROM dss_archive ORDER BY archiveid";
    if (int16_t rc = DssPrepare(&s, op, sql.c_str(), &st))
        return rc;
    return DssListRows<DSS_ArchiveFileRec>(&s, op, &st,
                                           [&](DSS_ArchiveFileRec* e) { return FillFile(&st, e, op); }, out, handle);
}

int16_t DssDelArchive(uint32_t archiveId)
{
    const char* op = "DSSDelArchive";
    DssTrcEntry(op, "archive id %" PRIu32, archiveId);
    int16_t rc = 0;
    if (DssFaultHit(op, &rc))
        return rc;
    DssSession s;
    if ((rc = DssBegin(op, &s)))
        return rc;
    DssTxn t;
    if ((rc = DssTxnBegin(&t, &s, op)))
        return rc;
    // The order matters: the file's own delete has to run last, because the row count read after
    // the loop is that of the latest delete.
    for (const char* sql : {"DELETE FROM dss_archseg WHERE archiveid = ?1", "DELETE FROM dss_archive WHERE archiveid = ?1"}) {
        DssStmt st;
        if ((rc = DssPrepare(&s, op, sql, &st)))
            return rc;
        st.Int(1, archiveId);
        if ((rc = DssRun(&s, op, &st)))
            return rc;
    }
    // Tells whether dss_archive had the file. Segment rows without a file row are still deleted
    // and committed, but the result is then DSS_NOT_FOUND.
    bool found = sqlite3_changes(s.db) > 0;
    if ((rc = DssTxnCommit(&t, op)))
        return rc;
    return found ? 0 : DSS_NOT_FOUND;
}
