// Extract file blocks through the OSIO engine: the golden file's blocks
// written plain, segmented and compressed read back whole (the engine finds
// a plain file's block size in the header); an abandoned output is deleted.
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
