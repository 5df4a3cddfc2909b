// Segmented files: names, size switches, compressed pages, stopped
// compression, reads in any order, append and update, damaged files.
#include "segfix.h"

TEST_F(SegTest, RoundTripsForEverySetting)
{
    struct Case {
        const char* Name;
        SegSpec Spec;
        std::vector<std::string> Segments;
    };
    const Case cases[] = {
        {"plain three per later segment", {4096, 2, 16384, false, -1, 10}, {"out.xf", "out_1.xf", "out_2.xf", "out_3.xf"}},
        {"plain one segment", {1000, 2, 0, false, -1, 7}, {"out.xf"}},
        {"compressed pages of 4", {4096, 2, 16384, true, -1, 23}, {}},
        {"compressed short last page", {512, 3, 20000, true, -1, 61}, {}},
        {"page factor 1", {2048, 1, 16384, true, -1, 40}, {}},
        {"stopped at 5", {4096, 2, 16384, true, 5, 19}, {}},
        {"stopped at 0", {4096, 2, 16384, true, 0, 9}, {}},
        {"stopped on a page boundary", {512, 2, 30000, true, 8, 50}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        std::string out = Path("out.xf");
        ASSERT_EQ(WriteSeg(out, k.Spec), 0u) << Last().Message;
        if (!k.Segments.empty()) {
            EXPECT_EQ(Files(), k.Segments);
        }
        OSIO_Object* o = Obj();
        ASSERT_EQ(OpenExisting(o, out), 0u) << Last().Message;
        EXPECT_EQ(o->DcbBlockSize, k.Spec.BlockSize);
        OSIO_GetFileInfoPB info{};
        info.Size = sizeof info;
        o->pVtbl->GetFileInformation(o, &info);
        EXPECT_EQ(info.bSegmented, 1);
        EXPECT_EQ(info.NumBlocks, k.Spec.Blocks);
        std::string back;
        EXPECT_EQ(ReadBlocks(o, k.Spec.Blocks, static_cast<size_t>(k.Spec.BlockSize), 8, &back), 0u)
            << Last().Message;
        EXPECT_TRUE(back == SegData(k.Spec));
        EXPECT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u);
        for (const std::string& f : Files())
            std::remove(Path(f).c_str());
    }
}
