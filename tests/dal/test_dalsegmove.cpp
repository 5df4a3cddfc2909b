// Segmented files read segment after segment: the memory a segment's pages
// take is given back when the reader leaves it; archives copied or moved to
// another folder are read from there.
#include "segfix.h"
#include "vymtest.h"

#include <filesystem>

namespace {

int64_t LiveBlocks()
{
    VymLeaks l{};
    VymLeakCounts(&l);
    return l.Blocks;
}

// The segment of an open object that holds block `n`.
uint32_t SegmentHolding(OSIO_Object* o, uint32_t n)
{
    for (uint32_t i = 0; i < o->FabCount; ++i)
        if (n >= o->pFABs[i].FirstBlock && n <= o->pFABs[i].LastBlock)
            return i;
    return UINT32_MAX;
}

}  // namespace

// A sequential read of a 24-segment compressed file keeps the page cache of
// the segment being read only: the live allocations at the end of every
// full segment are those at the end of the first one. Going back to an
// earlier segment builds its cache again.
TEST_F(SegTest, LeavingASegmentReleasesItsPageCache)
{
    SegSpec s{1024, 2, 16384, true, -1, 1000};
    std::string out = Path("many.xf");
    ASSERT_EQ(WriteSeg(out, s), 0u) << Last().Message;
    ASSERT_GE(Files().size(), 24u);
    OSIO_Object* o = Obj(2);
    OSIO_OpenExExistingPB p{};
    std::snprintf(p.PathName, sizeof p.PathName, "%s", out.c_str());
    p.Reserved1[1] = 4;
    ASSERT_EQ(o->pVtbl->OpenExExisting(o, &p, "input"), 0u) << Last().Message;
    ASSERT_GE(o->FabCount, 24u);
    std::vector<int64_t> atSegmentEnd;
    std::string back;
    for (uint32_t n = 0; n < s.Blocks; ++n) {
        ASSERT_EQ(ReadDirect(o, {n}, 1024, &back), 0u) << Last().Message;
        uint32_t k = SegmentHolding(o, n);
        ASSERT_NE(k, UINT32_MAX);
        uint32_t holding = 0;
        for (uint32_t j = 0; j < k; ++j)
            holding += o->pFABs[j].Pmficb.pPageCache || o->pFABs[j].Pmficb.pPla;
        ASSERT_EQ(holding, 0u) << "earlier segments still holding pages at block " << n << " (segment " << k << ")";
        if (n == o->pFABs[k].LastBlock)
            atSegmentEnd.push_back(LiveBlocks());
    }
    EXPECT_TRUE(back == SegData(s));
    ASSERT_EQ(atSegmentEnd.size(), o->FabCount);
    // Every full segment (the last may hold fewer pages) ends where the first did.
    for (size_t k = 1; k + 1 < atSegmentEnd.size(); ++k)
        EXPECT_LE(atSegmentEnd[k], atSegmentEnd[0]) << "segment " << k;
    // Back to the first segments and forth again.
    std::vector<uint32_t> order = {0, 1, 999, 5, 500, 2, 998};
    std::string again, want;
    ASSERT_EQ(ReadDirect(o, order, 1024, &again), 0u) << Last().Message;
    for (uint32_t n : order)
        want += SegBlock(n, 1024);
    EXPECT_TRUE(again == want);
    EXPECT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u);
}

// An archive copied to another folder reads its own segments there: with
// the originals gone, and with other files of the same names at the
// original place. A last segment moved alone still finds the others at the
// paths of its manifest.
TEST_F(SegTest, ACopiedArchiveReadsTheSegmentsOfItsOwnFolder)
{
    namespace fs = std::filesystem;
    SegSpec s{1024, 2, 16384, true, -1, 100};
    SegSpec other{1024, 2, 16384, false, -1, 40};
    for (bool originalsKept : {false, true}) {
        SCOPED_TRACE(originalsKept ? "other files at the original place" : "originals gone");
        std::string from = Path(originalsKept ? "b-from" : "a-from"), to = Path(originalsKept ? "b-to" : "a-to");
        fs::create_directory(from);
        fs::create_directory(to);
        ASSERT_EQ(WriteSeg(from + "/arc.xf", s), 0u) << Last().Message;
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(from)) {
            names.push_back(e.path().filename().string());
            fs::copy_file(e.path(), to + "/" + names.back());
        }
        ASSERT_EQ(names.size(), 3u);
        if (originalsKept) {
            ASSERT_EQ(WriteSeg(from + "/arc.xf", other), 0u) << Last().Message;
            for (const std::string& n : names)
                ASSERT_TRUE(fs::exists(from + "/" + n)) << n;
        } else {
            fs::rename(from, from + "-gone");
        }
        OSIO_Object* o = Obj();
        ASSERT_EQ(OpenExisting(o, to + "/arc.xf"), 0u) << Last().Message;
        ASSERT_EQ(o->FabCount, 3u);
        for (uint32_t i = 0; i < o->FabCount; ++i)
            EXPECT_EQ(fs::path(o->pFABs[i].ME.pFileName).parent_path(), fs::path(to)) << "segment " << i;
        std::string back;
        EXPECT_EQ(ReadBlocks(o, s.Blocks, 1024, 8, &back), 0u) << Last().rcSummary << " " << Last().Message;
        EXPECT_TRUE(back == SegData(s));
        EXPECT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u);
    }
    std::string alone = Path("alone");
    fs::create_directory(alone);
    fs::rename(Path("b-to/arc.xf"), alone + "/arc.xf");
    fs::remove_all(Path("b-from"));
    fs::rename(Path("b-to"), Path("b-from"));
    OSIO_Object* o = Obj();
    ASSERT_EQ(OpenExisting(o, alone + "/arc.xf"), 0u) << Last().Message;
    std::string back;
    EXPECT_EQ(ReadBlocks(o, s.Blocks, 1024, 8, &back), 0u);
    EXPECT_TRUE(back == SegData(s));
    EXPECT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u);
}
