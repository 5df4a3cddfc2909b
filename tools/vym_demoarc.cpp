// vym_demoarc - the archive step of `vym demo`: every row of every table
// of the sample order-entry database, whatever tables it holds, written as blocks of a
// compressed segmented OSIO file in the home, then read back and compared.
//
// The rows are read with SQLite itself, so the step does not depend on the
// tables the demo creates. Each row is one line of text (the table's name,
// then its values, tab-separated); the lines run on from block to block.
#include "kqtinput.h"
#include "vymcli.h"
#include "vymhost.h"

#include "../fileio/dalosio.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int32_t kBlockSize = 1024;
constexpr int64_t kSegmentSize = 16384;

struct Dump {
    std::string Text;       // every row, one line each
    int Tables = 0;
    long Rows = 0;
};

// A value as text: tabs and line ends inside it escaped, blobs in hex.
void AppendValue(std::string& out, sqlite3_stmt* st, int col)
{
    if (sqlite3_column_type(st, col) == SQLITE_BLOB) {
        const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, col));
        char hex[3];
        for (int i = 0, n = sqlite3_column_bytes(st, col); i < n; ++i) {
            std::snprintf(hex, sizeof hex, "%02x", p[i]);
            out += hex;
        }
        return;
    }
    const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    for (const char* c = t ? t : "\\N"; *c; ++c)
        out += *c == '\t' ? std::string("\\t") : *c == '\n' ? std::string("\\n") : std::string(1, *c);
}

// Every table of the database in name order, every row in rowid order.
bool DumpDatabase(const std::string& file, Dump* d)
{
    if (const std::string why = KqtInputProblem(file, KqtInputUse::Database); !why.empty()) {
        std::fprintf(stderr, "vym: %s cannot be read: %s\n", file.c_str(), why.c_str());
        return false;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "vym: %s: %s\n", file.c_str(), db ? sqlite3_errmsg(db) : "cannot be opened");
        sqlite3_close(db);
        return false;
    }
    std::vector<std::string> tables;
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(db,
                                 "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                                 "ORDER BY name",
                                 -1, &st, nullptr) == SQLITE_OK;
    while (ok && sqlite3_step(st) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const std::string& t : tables) {
        // The name comes from the database's own catalog; quoted as an identifier.
        std::string quoted = "\"";
        for (char c : t)
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        quoted += "\"";
        std::string sql = "SELECT * FROM " + quoted;
        if (!(ok = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK))
            break;
        ++d->Tables;
        while (sqlite3_step(st) == SQLITE_ROW) {
            d->Text += t;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                d->Text += '\t';
                AppendValue(d->Text, st, c);
            }
            d->Text += '\n';
            ++d->Rows;
        }
        sqlite3_finalize(st);
    }
    if (!ok)
        std::fprintf(stderr, "vym: %s: %s\n", file.c_str(), sqlite3_errmsg(db));
    sqlite3_close(db);
    return ok;
}

uint32_t Transfer(OSIO_Object* o, bool write, char* block)
{
    DECB d{};
    uint32_t hr = write ? o->pVtbl->Write(o, &d, block, kBlockSize) : o->pVtbl->Read(o, &d, block, kBlockSize);
    return hr ? hr : o->pVtbl->Check(o, &d);
}

uint32_t WriteArchive(DAL_PubFunc* dal, const std::string& path, const std::string& text, uint32_t* blocks)
{
    OSIO_Object* o = dal->pCreateInstanceOfOSIO(1, nullptr);
    if (!o)
        return OSIO_RC_BAD_CALL;
    OSIO_OpenExNewPB p{};
    p.Size = sizeof p;
    p.bSegmented = 1;
    p.Compression = 1;
    p.BlockSize = kBlockSize;
    p.SegmentSize = p.NextSegmentSize = kSegmentSize;
    std::snprintf(p.Target[0].PathName, sizeof p.Target[0].PathName, "%s", path.c_str());
    uint32_t hr = o->pVtbl->OpenExNew(o, &p);
    *blocks = 0;
    for (size_t at = 0; hr == 0 && at < text.size(); at += kBlockSize, ++*blocks) {
        char block[kBlockSize] = {};
        std::memcpy(block, text.data() + at, std::min<size_t>(kBlockSize, text.size() - at));
        hr = Transfer(o, true, block);
    }
    uint32_t closed = o->pVtbl->Close(o, nullptr, 0);
    o->pVtbl->Release(o);
    return hr ? hr : closed;
}

// Reads the archive back; every trailer, page array, manifest and page is
// checked by the engine on the way.
uint32_t ReadArchive(DAL_PubFunc* dal, const std::string& path, std::string* text, uint32_t* segments)
{
    OSIO_Object* o = dal->pCreateInstanceOfOSIO(1, nullptr);
    if (!o)
        return OSIO_RC_BAD_CALL;
    OSIO_OpenExExistingPB p{};
    std::snprintf(p.PathName, sizeof p.PathName, "%s", path.c_str());
    uint32_t hr = o->pVtbl->OpenExExisting(o, &p, "input");
    OSIO_GetFileInfoPB info{};
    info.Size = sizeof info;
    o->pVtbl->GetFileInformation(o, &info);
    for (uint32_t n = 0; hr == 0 && n < info.NumBlocks; ++n) {
        char block[kBlockSize];
        if ((hr = Transfer(o, false, block)) == 0)
            text->append(block, kBlockSize);
    }
    *segments = hr == 0 ? static_cast<uint32_t>(o->CurrentSegment) : 0;
    o->pVtbl->Close(o, nullptr, 0);
    o->pVtbl->Release(o);
    return hr;
}

void ShowOsioFailure(DAL_PubFunc* dal, const char* what, uint32_t hr)
{
    OSIO_Error* e = nullptr;
    dal->pDalGetLastOSIOError(&e);
    std::fprintf(stderr, "vym: demo archive: %s failed (hr = %8.8x): %s\n", what, hr, e ? e->Message : "");
}

}  // namespace

int VymDemoArchive(const std::string& root)
{
    Dump dump;
    if (!DumpDatabase(root + "/orderentry.sqlite", &dump))
        return kExitFault;
    if (VymCompStart(KQT_COMP_DAL, "RXvDAL00") != 0) {
        std::fprintf(stderr, "vym: %s\n", VymLastError());
        return kExitFault;
    }
    auto* dal = static_cast<DAL_PubFunc*>(VymCompVector(KQT_COMP_DAL));
    std::string dir = root + "/demo-archive";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string path = dir + "/orderentry.xf";
    uint32_t blocks = 0, segments = 0;
    std::string back;
    uint32_t hr = WriteArchive(dal, path, dump.Text, &blocks);
    if (hr != 0)
        ShowOsioFailure(dal, "write", hr);
    else if ((hr = ReadArchive(dal, path, &back, &segments)) != 0)
        ShowOsioFailure(dal, "verify", hr);
    bool same = hr == 0 && back.size() >= dump.Text.size() && back.compare(0, dump.Text.size(), dump.Text) == 0 &&
                back.find_first_not_of('\0', dump.Text.size()) == std::string::npos;
    if (hr == 0 && !same)
        std::fprintf(stderr, "vym: demo archive: the rows read back differ from the database's\n");
    if (same)
        std::printf("demo archive: %s: %s, %s in %s of %d bytes, %s, verified\n", path.c_str(),
                    VymCount(dump.Tables, "table").c_str(), VymCount(dump.Rows, "row").c_str(),
                    VymCount(blocks, "compressed block").c_str(), kBlockSize, VymCount(segments, "segment").c_str());
    VymCompStop(KQT_COMP_DAL);
    return same ? kExitOk : kExitFault;
}
