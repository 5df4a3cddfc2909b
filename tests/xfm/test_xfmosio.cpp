// Extract file blocks through the OSIO engine: the golden file's blocks
// written plain, segmented and compressed read back whole (the engine finds
// a plain file's block size in the header); an abandoned output is deleted,
// and so is one whose block failed while others were queued behind it.
#include "xfmosio.h"

#include "dalosio.h"
#include "envfix.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

std::string Golden()
{
    std::ifstream in(VYM_XFM_GOLDEN, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class XfmOsioTest : public EnvTest {
protected:
    void SetUp() override
    {
        EnvTest::SetUp();
        ASSERT_EQ(VymCompStart(DAL_COMP, "RXvDAL00"), 0) << VymLastError();
        dal = static_cast<DAL_PubFunc*>(VymCompVector(DAL_COMP));
    }
    bool Write(const std::string& path, const std::string& bytes, uint32_t bs, const xfm::OsioOut& how)
    {
        xfm::OsioSink sink(dal);
        if (!sink.Open(path, bs, how))
            return false;
        for (size_t at = 0; at < bytes.size(); at += bs)
            if (!sink.Put(reinterpret_cast<const uint8_t*>(bytes.data() + at), bs))
                return false;
        return sink.Close();
    }
    DAL_PubFunc* dal = nullptr;
};

}  // namespace

TEST_F(XfmOsioTest, GoldenBlocksRoundTripInEveryForm)
{
    const std::string golden = Golden();
    const uint32_t bs = 2048;
    struct Form {
        const char* name;
        xfm::OsioOut how;
    } forms[] = {{"plain", {}}, {"segmented", {true, false, 0}}, {"compressed", {true, true, 0}}};
    for (const Form& f : forms) {
        std::string path = home_ + "/" + f.name + ".xf";
        ASSERT_TRUE(Write(path, golden, bs, f.how)) << f.name;
        xfm::OsioSource src(dal);
        ASSERT_TRUE(src.Open(path)) << f.name << ": " << src.Text();
        EXPECT_EQ(src.BlockSize(), bs) << f.name << ": the block size from the header or the trailer";
        ASSERT_EQ(src.Count(), golden.size() / bs) << f.name;
        std::string back(golden.size(), '\0');
        for (uint32_t n = src.Count(); n-- > 0;)   // backwards: direct access
            ASSERT_TRUE(src.Get(n, reinterpret_cast<uint8_t*>(&back[n * bs]), bs)) << f.name << " block " << n;
        EXPECT_TRUE(back == golden) << f.name;
        xfm::Reader r(&src);
        EXPECT_EQ(r.Open(), XFR_OK) << f.name << ": " << r.Where();
        EXPECT_EQ(r.Tables().size(), 2u);
    }
}

TEST_F(XfmOsioTest, AnAbandonedOutputIsDeleted)
{
    std::string path = home_ + "/gone.xf";
    {
        xfm::OsioSink sink(dal);
        ASSERT_TRUE(sink.Open(path, 2048, {}));
        std::string block(2048, 'x');
        ASSERT_TRUE(sink.Put(reinterpret_cast<const uint8_t*>(block.data()), 2048));
    }
    EXPECT_FALSE(std::ifstream(path).good());
}

// More blocks than the sink keeps in flight, each its own bytes: every form
// reads back what was put, in order, although the caller's block is reused
// at once and the worker writes behind it.
TEST_F(XfmOsioTest, BlocksQueuedBehindTheCallerArriveInOrder)
{
    const std::string golden = Golden();
    const uint32_t bs = 2048;
    std::string bytes = golden.substr(0, bs);   // the header gives a plain file its block size
    for (uint32_t n = 1; n < 300; ++n)
        for (uint32_t k = 0; k < bs; ++k)
            bytes.push_back(static_cast<char>((n * 7 + k / 64) & 0xFF));
    const xfm::OsioOut forms[] = {{}, {true, false, 0}, {true, true, 0}};
    for (const xfm::OsioOut& how : forms) {
        std::string path = home_ + "/many.xf";
        std::remove(path.c_str());
        ASSERT_TRUE(Write(path, bytes, bs, how)) << how.Segmented << how.Compress;
        xfm::OsioSource src(dal);
        ASSERT_TRUE(src.Open(path)) << src.Text();
        ASSERT_EQ(src.Count(), 300u);
        std::string back(bytes.size(), '\0');
        for (uint32_t n = 0; n < src.Count(); ++n)
            ASSERT_TRUE(src.Get(n, reinterpret_cast<uint8_t*>(&back[n * bs]), bs)) << n;
        EXPECT_TRUE(back == bytes) << how.Segmented << how.Compress;
    }
}

// A block that fails while later ones are queued behind it fails the sink
// (at a later put or at the close) and the output is deleted, not kept cut.
TEST_F(XfmOsioTest, AFailedBlockInFlightFailsTheCloseAndDeletesTheOutput)
{
    const uint32_t bs = 2048;
    std::string path = home_ + "/full.xf";
    VymConfigSet("SPECIALPROCESSING", "DalTestShortWrite", std::to_string(100 * bs + 10).c_str());
    bool ok;
    std::string text;
    {
        xfm::OsioSink sink(dal);
        ASSERT_TRUE(sink.Open(path, bs, {}));
        std::string block(bs, 'x');
        ok = true;
        for (int n = 0; ok && n < 300; ++n)
            ok = sink.Put(reinterpret_cast<const uint8_t*>(block.data()), bs);
        ok = ok && sink.Close();
        text = sink.Text();
    }
    VymConfigSet("SPECIALPROCESSING", "DalTestShortWrite", "");
    EXPECT_FALSE(ok);
    EXPECT_NE(text.find("failed"), std::string::npos) << text;
    EXPECT_FALSE(std::ifstream(path).good());
}
