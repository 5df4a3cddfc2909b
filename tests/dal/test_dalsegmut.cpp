// Seeded mutations of a small compressed two-segment file: every open and
// read either gives back the original bytes or fails with a code; none
// crashes, none hands over other data as a success.
#include "segfix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <random>

namespace {

struct TrailerField {
    size_t Offset, Width;
};
// Block size, primary, compressed, uncompressed offset, algorithm, page
// factor, page length array offset and count, manifest offset and length,
// extended block offset and count.
constexpr TrailerField kFields[] = {{113, 8},   {121, 10}, {131, 10}, {141, 12}, {153, 6},  {159, 4},
                                    {163, 12},  {175, 10}, {199, 12}, {211, 10}, {249, 14}, {263, 10}};

std::string Slurp(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Spill(const std::string& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Stores the trailer's hash anew, when the file still has room for one.
void Rehash(const std::string& file)
{
    if (Slurp(file).size() >= 1024)
        RehashTrailer(file);
}

void SetField(const std::string& file, const TrailerField& f, const std::string& text)
{
    std::string all = Slurp(file);
    if (all.size() < 1024)
        return;
    std::string t = text.substr(0, f.Width - 1);
    Patch(file, static_cast<int64_t>(all.size()) - 1024 + static_cast<int64_t>(f.Offset),
          t + std::string(f.Width - t.size(), '\0'));
    RehashTrailer(file);
}

class Mutator {
public:
    explicit Mutator(uint32_t seed) : rng_(seed) {}
    uint64_t Below(uint64_t n) { return n ? std::uniform_int_distribution<uint64_t>(0, n - 1)(rng_) : 0; }

    // A value for a numeric field: near the file's own numbers, at the
    // 32-bit edges, or anything.
    std::string Number(int64_t size)
    {
        const int64_t picks[] = {0, -1, 1, 1023, 1024, 2048, size - 1024, size, size + 1, INT32_MAX,
                                 int64_t{UINT32_MAX}, int64_t{UINT32_MAX} + 1, int64_t{UINT32_MAX} + 5};
        if (Below(4) == 0)
            return std::to_string(static_cast<int64_t>(Below(uint64_t{1} << 40)));
        return std::to_string(picks[Below(std::size(picks))]);
    }

    // Applies mutation class `kind` to one of the segment files.
    void Apply(int kind, const std::vector<std::string>& files, const std::string& last)
    {
        const std::string& file = files[Below(files.size())];
        int64_t size = static_cast<int64_t>(Slurp(file).size());
        switch (kind) {
        case 0:   // one trailer field forged, hash recomputed
            SetField(file, kFields[Below(std::size(kFields))], Number(size));
            break;
        case 1:   // block counts wrapped past 32 bits
            SetField(file, kFields[1 + Below(2)], std::to_string(int64_t{UINT32_MAX} + 1 + int64_t(Below(64))));
            if (Below(2))
                SetField(last, kFields[11], std::to_string(int64_t{UINT32_MAX} - int64_t(Below(64))));
            break;
        case 2:   // a last segment cut short, as a writer stopped early leaves it
            truncate(last.c_str(), static_cast<off_t>(Below(2100)));
            break;
        case 3: {   // an offset past the end of the segment
            const TrailerField offsets[] = {kFields[3], kFields[6], kFields[8], kFields[10]};
            SetField(file, offsets[Below(std::size(offsets))], std::to_string(size + int64_t(Below(100000))));
            break;
        }
        case 4: {   // bytes changed anywhere, the trailer's hash recomputed
            std::string all = Slurp(file);
            for (uint64_t n = 1 + Below(4); n > 0 && !all.empty(); --n)
                all[Below(all.size())] ^= static_cast<char>(1 + Below(255));
            Spill(file, all);
            Rehash(file);
            break;
        }
        default:   // a segment truncated anywhere
            truncate(file.c_str(), static_cast<off_t>(Below(static_cast<uint64_t>(size))));
            break;
        }
    }

private:
    std::mt19937_64 rng_;
};

}  // namespace

TEST_F(SegTest, SeededMutationsFailCleanlyOrReadTheOriginal)
{
    const SegSpec s{1024, 2, 16384, true, -1, 56};
    std::string last = Path("m.xf");
    ASSERT_EQ(WriteSeg(last, s), 0u) << Last().Message;
    std::vector<std::string> files;
    std::map<std::string, std::string> pristine;
    for (const std::string& f : Files()) {
        files.push_back(Path(f));
        pristine[Path(f)] = Slurp(Path(f));
    }
    ASSERT_EQ(files.size(), 2u);
    const std::string data = SegData(s);
    Mutator mut(20261212);
    int failures = 0, intact = 0;
    for (int n = 0; n < 300; ++n) {
        SCOPED_TRACE(n);
        for (const auto& [f, bytes] : pristine)
            Spill(f, bytes);
        mut.Apply(n % 6, files, last);
        OSIO_Object* o = Obj();
        uint32_t hr = OpenExisting(o, last);
        std::string back;
        uint32_t blocks = 0;
        if (hr == 0) {
            OSIO_GetFileInfoPB info{};
            info.Size = sizeof info;
            o->pVtbl->GetFileInformation(o, &info);
            blocks = info.NumBlocks;
            // As `vym file verify` reads: buffers of the open's block size,
            // every block the file says it has.
            int32_t bs = o->BlockSize;
            std::string buf(static_cast<size_t>(bs), '\0');
            for (uint32_t i = 0; hr == 0 && i < blocks && i < 4 * s.Blocks; ++i) {
                DECB d{};
                hr = o->pVtbl->Read(o, &d, buf.data(), bs);
                if (hr == 0)
                    hr = o->pVtbl->Check(o, &d);
                if (hr == 0)
                    back += buf;
            }
        }
        if (hr == 0) {
            EXPECT_EQ(blocks, s.Blocks);
            EXPECT_TRUE(back == data) << "different data read as a success";
            ++intact;
        } else {
            EXPECT_NE(Last().rcSummary, 0) << "a failure without a code";
            ++failures;
        }
        o->pVtbl->Close(o, nullptr, 1);
    }
    EXPECT_GT(failures, 100);
    EXPECT_GT(intact, 0);
}
