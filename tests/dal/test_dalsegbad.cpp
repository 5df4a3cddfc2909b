// Segmented files whose segments contradict each other or the file: each
// is refused with a code, never read into buffers sized for other data.
#include "segfix.h"

#include <sys/stat.h>

namespace {

// Replaces a trailer field of a segment file and stores the trailer's hash
// anew, as someone who knows the unkeyed hash can.
void ForgeTrailerField(const std::string& file, size_t offset, size_t width, const std::string& text)
{
    struct stat st {};
    stat(file.c_str(), &st);
    int64_t at = static_cast<int64_t>(st.st_size) - 1024 + static_cast<int64_t>(offset);
    Patch(file, at, text + std::string(width - text.size(), '\0'));
    RehashTrailer(file);
}

}  // namespace

// A segment whose trailer gives another block size, page factor or
// compression than the file's last segment is refused by name.
TEST_F(SegTest, SegmentsThatDisagreeWithTheOpenAreRefused)
{
    const SegSpec s{1024, 2, 16384, true, -1, 90};
    struct {
        const char* Name;
        const char* Segment;
        size_t Offset, Width;
        const char* Text;
        const char* Says;
    } cases[] = {
        {"smaller block size, second segment", "d_2.xf", 113, 8, "256", "block size"},
        {"larger block size, first segment", "d_1.xf", 113, 8, "8192", "block size"},
        {"larger page factor, second segment", "d_2.xf", 159, 4, "6", "page factor"},
        {"no compression, first segment", "d_1.xf", 153, 6, "None", "compression"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        for (const std::string& f : Files())
            std::remove(Path(f).c_str());
        std::string last = Path("d.xf"), bad = Path(k.Segment);
        ASSERT_EQ(WriteSeg(last, s), 0u) << Last().Message;
        ForgeTrailerField(bad, k.Offset, k.Width, k.Text);
        std::string before = ReadAll(bad);
        OSIO_Object* o = Obj();
        ASSERT_EQ(OpenExisting(o, last), 0u) << Last().Message;
        // Read as `vym file verify` reads: a buffer of the open's block
        // size, each request as long as the object's block size.
        std::string back, buf(static_cast<size_t>(o->BlockSize), '\0');
        uint32_t hr = 0;
        for (uint32_t i = 0; hr == 0 && i < s.Blocks; ++i) {
            DECB d{};
            hr = o->pVtbl->Read(o, &d, buf.data(), o->BlockSize);
            if (hr == 0)
                hr = o->pVtbl->Check(o, &d);
            back += buf;
        }
        EXPECT_EQ(hr, OSIO_RC_RECORDED);
        EXPECT_EQ(Last().rcSummary, 9422) << Last().Message;
        std::string msg = Last().Message;
        EXPECT_NE(msg.find(k.Says), std::string::npos) << msg;
        EXPECT_NE(msg.find(bad), std::string::npos) << msg;
        // What was read before the refusal is the file's own data.
        ASSERT_GE(back.size(), 1024u);
        EXPECT_TRUE(back.substr(0, back.size() - 1024) == SegData(s).substr(0, back.size() - 1024));
        o->pVtbl->Close(o, nullptr, 1);
        EXPECT_TRUE(ReadAll(bad) == before);
    }
}

// A last segment cut short by a writer that stopped early still starts
// with its header: damaged, never taken for plain data, whatever its size.
TEST_F(SegTest, ShortSegmentsWithAHeaderAreNeverPlainData)
{
    const SegSpec s{1024, 2, 16384, true, -1, 40};
    for (off_t size : {off_t{1024}, off_t{1500}, off_t{2047}, off_t{200}}) {
        SCOPED_TRACE(size);
        for (const std::string& f : Files())
            std::remove(Path(f).c_str());
        std::string last = Path("k.xf");
        ASSERT_EQ(WriteSeg(last, s), 0u) << Last().Message;
        ASSERT_EQ(truncate(last.c_str(), size), 0);
        OSIO_Object* o = Obj();
        EXPECT_EQ(OpenExisting(o, last), OSIO_RC_RECORDED);
        EXPECT_EQ(Last().rcSummary, 9422) << Last().Message;
        o->pVtbl->Close(o, nullptr, 1);
        EXPECT_EQ(ReadAll(last).size(), static_cast<size_t>(size));
    }
    // A short file without a header goes the way of plain data (which
    // needs an extract file header to give its block size).
    std::string plain = Path("p.dat");
    std::ofstream(plain, std::ios::binary) << std::string(1500, 'p');
    OSIO_Object* o = Obj();
    EXPECT_EQ(OpenExisting(o, plain), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9404) << Last().Message;
    o->pVtbl->Close(o, nullptr, 1);
}

namespace {

// Moves a segment file's trailer by `delta` bytes: cut (negative) or
// pushed back behind inserted zeros.
void MoveTrailer(const std::string& file, int64_t delta)
{
    std::ifstream in(file, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string trailer = all.substr(all.size() - 1024);
    all.resize(static_cast<size_t>(static_cast<int64_t>(all.size()) - 1024 + delta), '\0');
    std::ofstream(file, std::ios::binary | std::ios::trunc) << all << trailer;
}

}  // namespace

// Trailer counts that wrap past 32 bits, offsets and counts that disagree
// with each other or with the file's size are refused by the field's name.
TEST_F(SegTest, TrailerCountsAndOffsetsMustFitTheFile)
{
    const SegSpec plain{1024, 2, 16384, false, -1, 20}, packed{1024, 2, 16384, true, -1, 90};
    struct Case {
        const char* Name;
        const SegSpec* Spec;
        std::function<void(const std::string& last, const std::string& first)> Damage;
        const char* Field;
        bool AtOpen;
    } cases[] = {
        {"primary count past 32 bits", &plain,
         [](auto& last, auto&) { ForgeTrailerField(last, 121, 10, "4294967301"); }, "primary block count", true},
        {"extended count wrapping the total", &plain,
         [](auto& last, auto&) { ForgeTrailerField(last, 263, 10, "4294967295"); }, "extended block count", true},
        {"extended block past the trailer", &plain,
         [](auto& last, auto&) { ForgeTrailerField(last, 263, 10, "1"); }, "extended block offset", true},
        {"uncompressed offset past the data", &plain,
         [](auto&, auto& first) { ForgeTrailerField(first, 141, 12, "3072"); }, "uncompressed data offset", false},
        {"segment longer than its blocks", &plain, [](auto&, auto& first) { MoveTrailer(first, 100); },
         "segment size", false},
        {"segment shorter than its blocks", &plain, [](auto&, auto& first) { MoveTrailer(first, -1024); },
         "uncompressed data offset", false},
        {"compressed count above the primary count", &packed,
         [](auto&, auto& first) {
             std::string t = Trailer(first);
             ForgeTrailerField(first, 131, 10, std::to_string(std::atoll(FieldAt(t, 121, 10).c_str()) + 1));
         },
         "compressed block count", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        for (const std::string& f : Files())
            std::remove(Path(f).c_str());
        std::string last = Path("c.xf"), first = Path("c_1.xf");
        ASSERT_EQ(WriteSeg(last, *k.Spec), 0u) << Last().Message;
        k.Damage(last, first);
        OSIO_Object* o = Obj();
        uint32_t hr = OpenExisting(o, last);
        if (!k.AtOpen) {
            ASSERT_EQ(hr, 0u) << Last().Message;
            std::string back;
            hr = ReadBlocks(o, k.Spec->Blocks, 1024, 1, &back);
        }
        EXPECT_EQ(hr, OSIO_RC_RECORDED);
        EXPECT_EQ(Last().rcSummary, 9422) << Last().Message;
        EXPECT_NE(std::string(Last().Message).find(k.Field), std::string::npos) << Last().Message;
        o->pVtbl->Close(o, nullptr, 1);
    }
}

// A manifest whose block counts wrap past 32 bits is refused before a
// segment is opened.
TEST_F(SegTest, ManifestBlockCountsThatWrapAreRefused)
{
    std::string out = Path("w.xf");
    ASSERT_EQ(WriteSeg(out, SegSpec{1024, 2, 16384, false, -1, 20}), 0u) << Last().Message;
    KQT_HHEAP heap = 0;
    ASSERT_EQ(mem->MemHeapOpen(&heap, 4096, 0), 0);
    OSIO_Object* o = Obj();
    OSIO_OpenExExistingPB p{};
    std::snprintf(p.PathName, sizeof p.PathName, "%s", out.c_str());
    OSIO_Manifest* m = nullptr;
    p.hHeap = heap;
    p.ppManifest = &m;
    ASSERT_EQ(o->pVtbl->OpenExExisting(o, &p, "input"), 0u) << Last().Message;
    o->pVtbl->Close(o, nullptr, 1);
    ASSERT_NE(m, nullptr);
    m->pME->NumberOfBlocks = UINT32_MAX - 2;   // with the last segment's 5: past 2^32
    o = Obj();
    OSIO_OpenExExistingPB e{};
    e.bUseManifest = 1;
    e.pManifest = m;
    EXPECT_EQ(o->pVtbl->OpenExExisting(o, &e, "input"), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9422) << Last().Message;
    EXPECT_NE(std::string(Last().Message).find("NumberOfBlocks"), std::string::npos) << Last().Message;
    o->pVtbl->Release(o);
    mem->MemHeapClose(heap);
}

// Segmented output refuses a target that is no regular file before it
// writes anything, and never deletes it; a regular file of the name is
// replaced by the finished file.
TEST_F(SegTest, SegmentedOutputRefusesTargetsThatAreNoFiles)
{
    std::string dir = Path("adir.xf"), fifo = Path("fifo.xf");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::string> before = Files();
    for (const auto& [target, kind] : {std::pair<std::string, const char*>{dir, "a directory"}, {fifo, "a FIFO"}}) {
        SCOPED_TRACE(kind);
        OSIO_Object* o = Obj();
        OSIO_OpenExNewPB p = SegPB(target, SegSpec{1024, 2, 16384, true, -1, 1});
        EXPECT_EQ(o->pVtbl->OpenExNew(o, &p), OSIO_RC_RECORDED);
        EXPECT_EQ(Last().rcSummary, 9402) << Last().Message;
        EXPECT_NE(std::string(Last().Message).find(kind), std::string::npos) << Last().Message;
        o->pVtbl->Close(o, nullptr, 1);
        EXPECT_EQ(Files(), before);
    }
    struct stat st {};
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    std::string file = Path("old.xf");
    std::ofstream(file, std::ios::binary) << "old contents";
    const SegSpec s{1024, 2, 16384, true, -1, 30};
    ASSERT_EQ(WriteSeg(file, s), 0u) << Last().Message;
    OSIO_Object* o = Obj();
    ASSERT_EQ(OpenExisting(o, file), 0u) << Last().Message;
    std::string back;
    EXPECT_EQ(ReadBlocks(o, s.Blocks, 1024, 1, &back), 0u) << Last().Message;
    EXPECT_TRUE(back == SegData(s));
    o->pVtbl->Close(o, nullptr, 1);
}

// A segment limit (the first segment's or the later ones') that cannot
// hold a header, one block and a trailer is refused at the open, before
// any segment file is made; a compressed page's length is only known once
// it is deflated, so compression leaves the bound at one block.
TEST_F(SegTest, SegmentSizeThatHoldsNoBlockIsRefusedAtTheOpen)
{
    struct Case {
        int32_t blockSize;
        int64_t first, later;
        bool compress;
        bool refused;
    } cases[] = {
        {14336, 16384, 16384, false, false},   // exactly header, block and trailer
        {14337, 16384, 16384, false, true},
        {16000, 100, 100, false, true},         // raised to 16384, still too small
        {16000, 100000, 16384, false, true},    // the later segments' limit
        {16000, 0, 0, false, false},            // the room on the volume
        {8192, 16384, 16384, true, false},      // pages of 32768 bytes before deflating
        {16000, 16384, 16384, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.blockSize) + " " + std::to_string(c.first) + " " + std::to_string(c.later));
        const std::vector<std::string> before = Files();
        OSIO_Object* o = Obj();
        OSIO_OpenExNewPB p = SegPB(Path("small.xf"), SegSpec{c.blockSize, 2, c.first, c.compress, -1, 1});
        p.NextSegmentSize = c.later;
        uint32_t hr = o->pVtbl->OpenExNew(o, &p);
        if (c.refused) {
            EXPECT_EQ(hr, OSIO_RC_RECORDED);
            EXPECT_EQ(Last().rcSummary, 9402) << Last().Message;
            EXPECT_NE(std::string(Last().Message).find("Segment size validation"), std::string::npos)
                << Last().Message;
            EXPECT_EQ(Files(), before);
        } else {
            EXPECT_EQ(hr, 0u) << Last().Message;
        }
        o->pVtbl->Close(o, nullptr, 1);
        std::remove(Path("small.xf").c_str());
    }
}

namespace {

// Runs `f` on a thread of a 2 MiB stack.
void OnSmallStack(const std::function<void()>& f)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 2u << 20);
    pthread_t t;
    auto run = [](void* p) -> void* {
        (*static_cast<const std::function<void()>*>(p))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&t, &attr, run, const_cast<std::function<void()>*>(&f)), 0);
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
}

}  // namespace

// A manifest chain far deeper than any file has converts and reads on a
// 2 MiB stack without running it over, and an open by it is refused.
TEST_F(SegTest, DeepManifestChainsStayOffTheStack)
{
    const size_t n = 9990;   // about the deepest chain the portable string form takes
    std::vector<OSIO_ManifestEntry> entries(n);
    char empty[] = "", name[] = "/nowhere/x.xf";
    for (size_t i = 0; i < n; ++i) {
        entries[i].pNext = i + 1 < n ? &entries[i + 1] : nullptr;
        entries[i].SegmentNumber = static_cast<int16_t>(i);
        entries[i].DeviceType = '1';
        entries[i].NumberOfBlocks = 1;
        entries[i].pFileName = name;
        entries[i].pVolumeName = entries[i].pServerShareName = empty;
    }
    OSIO_Manifest m{};
    std::snprintf(m.IdString, sizeof m.IdString, "%s", "Galvendor Quorvix Segmented File");
    std::snprintf(m.VerString, sizeof m.VerString, "%s", "1.0");
    m.SegmentCount = static_cast<uint32_t>(n);
    m.pME = entries.data();
    KQT_HHEAP heap = 0;
    ASSERT_EQ(mem->MemHeapOpen(&heap, 4096, 0), 0);
    s_MemPortStrChunk* chain = nullptr;
    uint32_t length = 0;
    int16_t written = -1, read = -1;
    OSIO_Manifest* back = nullptr;
    OnSmallStack([&] {
        written = dal->pOSIO_ManifestToPortStr(heap, &m, &chain, &length);
        if (written != 0)
            return;
        std::string bytes;
        for (s_MemPortStrChunk* c = chain; c; c = c->pNext)
            bytes.append(KqtChunkData(c), c->Len);
        read = dal->pOSIO_PortStrToManifest(heap, bytes.data(), static_cast<uint32_t>(bytes.size()), &back);
    });
    ASSERT_EQ(written, 0);
    ASSERT_EQ(read, 0);
    {
        ASSERT_NE(back, nullptr);
        OSIO_Object* o = Obj();
        OSIO_OpenExExistingPB e{};
        e.bUseManifest = 1;
        e.pManifest = back;
        EXPECT_EQ(o->pVtbl->OpenExExisting(o, &e, "input"), OSIO_RC_RECORDED);
        EXPECT_EQ(Last().rcSummary, 9426) << Last().Message;
        o->pVtbl->Release(o);
    }
    mem->MemHeapClose(heap);
}
