// ixfix.h - index files made by the index builder for tests: files in a
// private temporary folder, a session of handles over a row file and an
// index file, and the answers of cursors, RID scans and brute force.
#pragma once

#include "apsfix.h"
#include "ixb.h"

#include <memory>
#include <string>
#include <vector>

// An INTEGER key value, as the index holds it.
inline std::vector<uint8_t> I(int32_t v)
{
    return ixb::IntValue(v);
}

namespace ixfix {

// A path in the test program's private temporary folder (removed at exit).
std::string TempPath(const std::string& name);

struct IndexDef {
    std::string name;
    std::vector<int> cols;   // indexes into the row file's columns
    bool unique = false;
};
struct FileOpts {
    bool bigEndian = false;
    int seqFill = 0;
    int idxFill = 0;
    int32_t buildTime = 1;
};
// Builds an index file over `rows` at a temporary path and returns the path.
std::string BuildFile(const ixb::RowFile& rows, const std::vector<IndexDef>& defs, const std::string& name,
                      const FileOpts& opts = FileOpts{});

// Handles over a row file and an index file. The caller's record comes from
// ixb (rows, blocks) with the harness's locks and temporary files, which the
// fixture counts.
struct Session {
    APS_PubFunc* aps = nullptr;
    MEM_PubFunc* mem = nullptr;
    KQT_HHEAP heap = 0;
    s_APSEnvCB cb{};
    void* env = nullptr;
    void* conn = nullptr;
    void* stmt = nullptr;
    std::vector<KQT_HHEAP> heaps;

    void Open(APS_PubFunc* a, MEM_PubFunc* m, ixb::RowFile* rows, void* index, const s_APSEnvCB* envCB = nullptr);
    void Close();
    s_APE_Return* Spec() const { return &static_cast<s_APS_StmtBlk*>(stmt)->Spec; }
    KQT_HHEAP CompileHeap();
};
s_APSEnvCB EnvCB();

// The RRNs of the rows a cursor fetches, sorted; each row is checked against
// the row file. `rc` is 0 after the last row, else the failure.
std::vector<int32_t> CursorRrns(Session& s, ixb::RowFile& rows, ixb::Query& q, int16_t* rc);
// The RRNs of a RID scan, sorted; candidates are compared in full when the
// plan says so, as a caller must.
std::vector<int32_t> RidScanRrns(Session& s, ixb::RowFile& rows, ixb::Query& q, int16_t* rc);
std::vector<int32_t> BruteRrns(const ixb::RowFile& rows, ixb::Query& q);

// A block reader over an ixb::IndexFile that answers `code` once `reads`
// more blocks have been read (`reads` -1: it never fails).
void FailReadsAfter(int reads, int16_t code);
int16_t FailingReader(void* hIX, uint32_t rbn, void* buf);

// What the plan's ORs and ANDs did with paged maps: temporary-file blocks
// read and written, and the most memory slots one of them had.
struct Spill {
    int32_t reads = 0;
    int32_t writes = 0;
    uint32_t maxSlots = 0;
    int maps = 0;
};
void SpillCounts(const s_APE_Operator* op, Spill* out);

}  // namespace ixfix

// A started component and a session over a row file and an index file.
class ApsIxTest : public ApsTest {
protected:
    void TearDown() override;
    // Opens the index file at `path` and a session over `rows` and it.
    void OpenSession(const std::string& path, const s_APSEnvCB* envCB = nullptr);

    ixb::RowFile rows;
    std::unique_ptr<ixb::IndexFile> index;
    ixfix::Session s;
};
