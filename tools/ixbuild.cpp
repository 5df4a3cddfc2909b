// ixbuild - makes the files `vym query` and the access plan tests read: a
// row file from comma-separated text (or synthetic rows), and an index file
// over columns of a row file; shows what an index file holds.
#include "ixb.h"
#include "ixbout.h"
#include "kqtthrd.h"
#include "vymparse.h"
#include "vymstores.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The most rows a row file takes: an index file counts them in 32-bit signed fields.
constexpr int32_t kMaxRows = std::numeric_limits<int32_t>::max();

// An option's value counts only where it was given (CLI::Option::count).
struct Args {
    std::string columns, csv, out, rows, index;
    int32_t synthetic = 0;
    bool synthesize = false;   // --synthetic given
    unsigned seed = 1;
    std::vector<std::string> indexes, unique;
    std::string table = "VYM.VYM.ROWS";
    bool force = false;   // --force: an existing output may be replaced
    bool bigEndian = false;
    int32_t buildTime = 0;
    bool buildTimeGiven = false;
    int seqFill = 0, idxFill = 0;   // 0: as many as fit
};

int Fail(const std::string& why)
{
    std::fprintf(stderr, "ixbuild: %s\n", why.c_str());
    return kExitFault;
}

// The file a command writes, and what it reads.
struct Output {
    const char* Command;               // "rows", "index"
    std::string Path;                  // as given
    std::vector<std::string> Inputs;   // never written, --force or not
    bool Force = false;
};

// Says why `o` was not written: in words that follow its path; a refusal
// (anything but a failed write, or a file put in its place meanwhile)
// also says that nothing was written.
int NotWritten(const Output& o, const std::string& why)
{
    const bool failed = why.rfind("cannot be written", 0) == 0 || why.rfind("was ", 0) == 0;
    std::fprintf(stderr, "ixbuild: %s: %s %s%s\n", o.Command, o.Path.c_str(), why.c_str(),
                 failed ? "" : ": refused, nothing written");
    return kExitFault;
}

// Why `o` may not be written at all ("" when it may): an input, a folder
// or special file, an existing file without --force (fileio/dalwrite.h).
std::string Refusal(const Output& o)
{
    // vym's own files under the home ($VYM_HOME, else ./vym-home) never.
    if (std::string why = VymStoreRefused(o.Path, VymDefaultHome()); !why.empty())
        return why;
    return DalOutputRefused(o.Path, o.Inputs, o.Force);
}

// Writes `o` whole under a temporary name beside it (the bytes `fill`
// puts there) and renames it into place after the check made before the
// work once more; false after saying why, the output as it was.
bool Write(const Output& o, const std::function<bool(int fd, std::string* why)>& fill)
{
    std::string why;
    auto check = [&o] { return Refusal(o); };
    if (DalWriteOutput(o.Path, o.Force ? DalReplace::Named : DalReplace::Never, fill, &why, true, check))
        return true;
    NotWritten(o, why);
    return false;
}

// Values for trying things out: integers 0 to 999, texts of up to the
// column's width in letters A to H, one null in twenty for nullable columns.
void Synthesize(ixb::RowFile* f, int32_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    for (int32_t r = 0; r < n; ++r) {
        uint8_t* row = f->AddRow();
        for (size_t c = 0; c < f->cols.size(); ++c) {
            const ixb::Column& col = f->cols[c];
            if (col.nullable && rng() % 20 == 0) {
                ixb::SetNull(*f, row, static_cast<int>(c));
            } else if (col.type == ixb::kInt) {
                ixb::SetInt(*f, row, static_cast<int>(c), static_cast<int32_t>(rng() % 1000));
            } else {
                std::string text(1 + rng() % col.width, 'A');
                for (char& ch : text)
                    ch = static_cast<char>('A' + rng() % 8);
                ixb::SetChar(*f, row, static_cast<int>(c), text);
            }
        }
    }
}

int CmdRows(const Args& a)
{
    ixb::RowFile f;
    std::string err;
    if (!ixb::ParseColumns(a.columns, &f, &err))
        return Fail(err);
    const Output out{"rows", a.out, {a.csv}, a.force};
    if (std::string why = Refusal(out); !why.empty())
        return NotWritten(out, why);
    if (a.synthesize)
        Synthesize(&f, a.synthetic, a.seed);
    else if (!ixb::ReadCsv(a.csv, &f, &err))
        return Fail(err);
    if (!Write(out, [&f](int fd, std::string* why) { return ixb::WriteRows(fd, f, why); }))
        return kExitFault;
    std::printf("%s: %u rows of %u bytes, %zu columns\n", a.out.c_str(), f.Rows(), f.rowLen, f.cols.size());
    return 0;
}

// "NAME=COL[,COL...]"
bool ParseIndex(const ixb::RowFile& f, const std::string& text, std::string* name, std::vector<int>* cols,
                std::string* err)
{
    size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) {
        *err = "--index " + text + ": NAME=COLUMN[,COLUMN...] is needed";
        return false;
    }
    *name = text.substr(0, eq);
    std::string list = text.substr(eq + 1) + ",";
    for (size_t start = 0, comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1) {
        std::string col = list.substr(start, comma - start);
        int c = f.Find(col);
        if (c < 0) {
            *err = "--index " + text + ": no column \"" + col + "\"";
            return false;
        }
        cols->push_back(c);
    }
    return true;
}

bool ParseTable(const std::string& text, ixb::BuildSpec* spec, std::string* err)
{
    size_t a = text.find('.'), b = a == std::string::npos ? a : text.find('.', a + 1);
    if (b == std::string::npos) {
        *err = "--table " + text + ": DBALIAS.CREATOR.TABLE is needed";
        return false;
    }
    spec->dba = text.substr(0, a);
    spec->cid = text.substr(a + 1, b - a - 1);
    spec->tbl = text.substr(b + 1);
    return true;
}

int CmdIndex(const Args& a)
{
    const Output out{"index", a.out, {a.rows}, a.force};
    if (std::string why = Refusal(out); !why.empty())
        return NotWritten(out, why);
    ixb::RowFile f;
    std::string err;
    if (!ixb::ReadRows(a.rows, &f, &err))
        return Fail(err);
    ixb::BuildSpec spec;
    std::error_code ec;
    spec.ixFileName = std::filesystem::absolute(a.out, ec).string();
    spec.xfFileName = std::filesystem::absolute(a.rows, ec).string();
    spec.buildTime = a.buildTimeGiven ? a.buildTime : static_cast<int32_t>(std::time(nullptr));
    spec.xfBuildTime = spec.buildTime;
    spec.bigEndian = a.bigEndian;
    spec.seqFill = a.seqFill;
    spec.idxFill = a.idxFill;
    spec.rowCount = static_cast<int32_t>(f.Rows());
    spec.rowLen = static_cast<int32_t>(f.rowLen);
    if (!ParseTable(a.table, &spec, &err))
        return Fail(err);
    for (const std::string& text : a.indexes) {
        std::string name;
        std::vector<int> cols;
        if (!ParseIndex(f, text, &name, &cols, &err)) {
            Fail(err);
            return kExitRange;   // the option names what the row file does not hold
        }
        bool unique = std::find(a.unique.begin(), a.unique.end(), name) != a.unique.end();
        spec.indexes.push_back(ixb::IndexOver(f, name, cols, unique));
    }
    ixb::IndexImage image;
    if (!ixb::BuildIndex(spec, &image, &err))
        return Fail(err);
    if (!Write(out, [&image](int fd, std::string* why) { return ixb::WriteIndex(fd, image, why); }))
        return kExitFault;
    std::printf("%s: %zu indexes over %u rows\n", a.out.c_str(), spec.indexes.size(), f.Rows());
    return 0;
}

int CmdShow(const Args& a)
{
    ixb::IndexFile f;
    std::string err;
    if (!ixb::OpenIndex(a.index, false, &f, &err))
        return Fail(err);
    const s_APS_IXFileHdr& h = f.hdr;
    std::printf("index file %s\n  built %ld, %u blocks, %s order, rows from %s\n", h.IXFileName,
                static_cast<long>(h.IX_BuildTime), h.IXFBlocks, h.IsBigEndian ? "big-endian" : "little-endian",
                h.XFFileName);
    for (const s_APS_IXDesc& d : f.descs) {
        std::printf("index %s on %s.%s.%s (table %ld, %ld rows)%s%s\n", d.IndexName, d.TblDBAName, d.TblCIDName,
                    d.TblName, static_cast<long>(d.TblId), static_cast<long>(d.CntTblRid), d.UnqIdx ? ", unique" : "",
                    d.SeqOnly ? ", sequence set only" : "");
        for (int k = 0; k < d.NumKeyCol && k < APS_MAX_KEYCOLS; ++k)
            std::printf("  key %d: column %d %s, %u bytes at %u%s\n", k + 1, d.KeyColDef[k].ColNum,
                        d.KeyColDef[k].ColName, d.KeyColDef[k].KeyLen, d.KeyColDef[k].KeyOffset,
                        d.KeyColDef[k].Nullable ? ", nullable" : "");
        std::printf("  %ld keys, %ld levels, %ld index-set, %ld sequence and %ld duplicate blocks, "
                    "%ld duplicate RIDs, cluster %d%%\n",
                    static_cast<long>(d.CntKeyVal), static_cast<long>(d.CntIdxLvl), static_cast<long>(d.CntIdxBlk),
                    static_cast<long>(d.CntSeqBlk), static_cast<long>(d.CntDupBlk), static_cast<long>(d.CntDupRids),
                    d.ClusterFactor);
    }
    return 0;
}

// The commands and their options, parsed into `a`; each command's callback sets *rc.
void AddCommands(CLI::App& app, Args& a, int* rc)
{
    CLI::App* rows = app.add_subcommand("rows", "Write a row file from comma-separated text or synthetic rows");
    VymText(rows->add_option("--columns", a.columns, "Columns: NAME:I (integer) or NAME:Cn (n characters), '?' "
                                                     "nullable, comma-separated"))
        ->required();
    CLI::Option* csv = VymInputFile(
        rows->add_option("--csv", a.csv, "Comma-separated text, one row a line (read once: a pipe will do)"),
        VymKind::Stream);
    CLI::Option* synthetic = rows->add_option("--synthetic", a.synthetic, "Make N rows of made-up values instead")
                                 ->check(CLI::Range(int32_t{0}, kMaxRows))
                                 ->excludes(csv);
    rows->add_option("--seed", a.seed, "Seed of the made-up values")
        ->check(CLI::Range(0u, std::numeric_limits<unsigned>::max()));
    VymOutputFile(rows->add_option("-o,--out", a.out,
                                   "The row file to write (never the --csv file; an existing one only with --force)"))
        ->required();
    rows->add_flag("--force", a.force, "Replace an existing file");
    rows->callback([&a, rc, csv, synthetic] {
        if (!csv->count() && !synthetic->count())
            throw CLI::RequiredError("rows needs --csv FILE or --synthetic N", CLI::ExitCodes::RequiredError);
        a.synthesize = synthetic->count() > 0;
        *rc = CmdRows(a);
    });

    CLI::App* index = app.add_subcommand("index", "Build an index file over columns of a row file");
    VymInputFile(index->add_option("ROWFILE", a.rows, "The row file"))->required();
    VymOutputFile(index->add_option("-o,--out", a.out,
                                    "The index file to write (never ROWFILE; an existing one only with --force)"))
        ->required();
    index->add_flag("--force", a.force, "Replace an existing file");
    VymDistinct(VymText(index->add_option("--index", a.indexes,
                                          "NAME=COLUMN[,COLUMN...] (names or numbers from 1, each NAME once); "
                                          "repeatable")),
                '=')
        ->required()
        ->check(CLI::Validator(
            [](std::string& v) {
                const size_t eq = v.find('=');
                return eq == std::string::npos || eq == 0 || eq + 1 == v.size() ? v + ": NAME=COLUMN[,COLUMN...] is needed"
                                                                              : std::string();
            },
            ""));
    VymMatches(VymName(index->add_option("--unique", a.unique,
                                         "The NAME of an --index whose keys must be unique; repeatable")),
               "--index", '=');
    VymText(index->add_option("--table", a.table, "DBALIAS.CREATOR.TABLE the indexes belong to"))
        ->check(CLI::Validator(
            [](std::string& v) {
                ixb::BuildSpec spec;
                std::string err;
                return ParseTable(v, &spec, &err) ? std::string() : err.substr(err.find(' ') + 1);
            },
            ""));
    index->add_flag("--big-endian", a.bigEndian, "Block numbers and RIDs in big-endian order");
    // The header keeps the times as 32-bit seconds since 1970.
    CLI::Option* buildTime =
        index->add_option("--build-time", a.buildTime, "Build time to record, seconds since 1970 (default: now)")
            ->check(CLI::Range(int32_t{0}, std::numeric_limits<int32_t>::max()));
    // More entries or pairs than a block holds fill it.
    index->add_option("--seq-fill", a.seqFill, "Entries per sequence block (default: as many as fit)")
        ->check(CLI::Range(1, std::numeric_limits<int>::max()));
    index->add_option("--idx-fill", a.idxFill, "Pairs per index-set block, at least 2 (default: as many as fit)")
        ->check(CLI::Range(2, std::numeric_limits<int>::max()));
    index->callback([&a, rc, buildTime] {
        a.buildTimeGiven = buildTime->count() > 0;
        *rc = CmdIndex(a);
    });

    CLI::App* show = app.add_subcommand("show", "Show the header and indexes of an index file");
    VymInputFile(show->add_option("INDEXFILE", a.index, "The index file"))->required();
    show->callback([&a, rc] { *rc = CmdShow(a); });
}

}  // namespace

int main(int argc, char** argv)
{
    // A thread started anywhere in the process is recorded for the test runner.
    std::atexit(KqtNoteThreadsSoFar);
    CLI::App app{"Row files and index files for access plan services"};
    Args a;
    int rc = kExitFault;
    try {
        AddCommands(app, a, &rc);
        VymParseRules(app, "ixbuild");
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        rc = VymParseFault(app, "ixbuild", e);
    } catch (...) {
        rc = VymCommandFailed(app, "ixbuild");
    }
    return rc;
}
