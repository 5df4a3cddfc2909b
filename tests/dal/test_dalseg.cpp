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

// Blocks read by number in any order, across segments and pages, equal
// what was written; a cache of one page inflates again when two pages
// alternate, a cache of two does not.
TEST_F(SegTest, BlocksReadByNumberInAnyOrder)
{
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        SegSpec s{1024, 2, 16384, compress, compress ? 30 : -1, 45};
        std::string out = Path(compress ? "c.xf" : "p.xf");
        ASSERT_EQ(WriteSeg(out, s), 0u) << Last().Message;
        std::vector<uint32_t> order = {44, 0, 17, 3, 29, 30, 31, 12, 44, 1, 40, 2};
        OSIO_Object* o = Obj(2);
        ASSERT_EQ(OpenExisting(o, out), 0u) << Last().Message;
        std::string back, want;
        ASSERT_EQ(ReadDirect(o, order, 1024, &back), 0u) << Last().Message;
        for (uint32_t n : order)
            want += SegBlock(n, 1024);
        EXPECT_TRUE(back == want);
        std::string one(1024, '\0');
        DECB d{};
        EXPECT_EQ(o->pVtbl->ReadDirect(o, &d, one.data(), 1024, 45), 0u);
        EXPECT_EQ(o->pVtbl->Check(o, &d), 9410u);   // past the last block
        EXPECT_EQ(Last().rcSummary, 9410);
        o->pVtbl->Close(o, nullptr, 1);
    }
    for (auto [cache, hits] : {std::pair{1, 0}, std::pair{2, 4}, std::pair{0, 4}, std::pair{256, 4}}) {
        SCOPED_TRACE(cache);
        OSIO_Object* o = Obj(2);
        OSIO_OpenExExistingPB p{};
        std::snprintf(p.PathName, sizeof p.PathName, "%s", Path("c.xf").c_str());
        p.Reserved1[1] = cache;
        ASSERT_EQ(o->pVtbl->OpenExExisting(o, &p, "input"), 0u);
        std::string back;
        ASSERT_EQ(ReadDirect(o, {0, 4, 1, 5, 2, 6}, 1024, &back), 0u);   // pages 0 and 1 in turn
        EXPECT_EQ(Stats(o).CacheHits, hits);
        o->pVtbl->Close(o, nullptr, 1);
    }
}

// Blocks appended to a closed file follow its last block; a block of the
// plain part is rewritten in place, one in a compressed page is refused.
TEST_F(SegTest, AppendAfterCloseAndUpdateInPlace)
{
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        for (const std::string& f : Files())
            std::remove(Path(f).c_str());
        SegSpec s{2048, 2, 16384, compress, -1, 12};
        std::string out = Path("a.xf");
        ASSERT_EQ(WriteSeg(out, s), 0u) << Last().Message;
        std::vector<std::string> before = Files();
        for (uint32_t round = 0; round < 2; ++round) {
            OSIO_Object* o = Obj();
            ASSERT_EQ(OpenExisting(o, out, "append"), 0u) << Last().Message;
            for (uint32_t i = 0; i < 3; ++i) {
                std::string b = SegBlock(100 + round * 3 + i, 2048);
                DECB d{};
                ASSERT_EQ(o->pVtbl->Write(o, &d, b.data(), 2048), 0u);
                ASSERT_EQ(o->pVtbl->Check(o, &d), 0u) << Last().Message;
            }
            ASSERT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u) << Last().Message;
        }
        EXPECT_EQ(Files(), before);
        std::string want = SegData(s);
        for (uint32_t i = 0; i < 6; ++i)
            want += SegBlock(100 + i, 2048);
        OSIO_Object* o = Obj(2);
        ASSERT_EQ(OpenExisting(o, out, "updat"), 0u) << Last().Message;
        OSIO_GetFileInfoPB info{};
        info.Size = sizeof info;
        o->pVtbl->GetFileInformation(o, &info);
        EXPECT_EQ(info.NumBlocks, 18u);
        EXPECT_EQ(info.NumExtendedBlocks, 6u);
        std::string fresh = SegBlock(999, 2048);
        for (uint32_t n : {1u, 14u}) {
            DECB d{};
            ASSERT_EQ(o->pVtbl->WriteDirect(o, &d, fresh.data(), 2048, n), 0u);
            uint32_t hr = o->pVtbl->Check(o, &d);
            bool refused = compress && n == 1;
            EXPECT_EQ(hr, refused ? OSIO_RC_RECORDED : 0u) << n;
            if (refused)
                EXPECT_EQ(Last().rcSummary, 9454);
            else
                want.replace(n * 2048, 2048, fresh);
            if (refused)
                break;   // a failure ends the object's transfers
        }
        o->pVtbl->Close(o, nullptr, 1);
        if (compress)
            continue;
        o = Obj();
        ASSERT_EQ(OpenExisting(o, out), 0u) << Last().Message;
        std::string back;
        ASSERT_EQ(ReadBlocks(o, 18, 2048, 4, &back), 0u) << Last().Message;
        EXPECT_TRUE(back == want);
        o->pVtbl->Close(o, nullptr, 1);
    }
}

// A damaged file gives the code of its damage, at the open or at the read
// that reaches it, and no file is deleted or changed.
TEST_F(SegTest, DamagedFilesAreReportedAndLeftAsTheyAre)
{
    const SegSpec s{1024, 2, 16384, true, -1, 90};
    std::string last = Path("d.xf"), first = Path("d_1.xf"), middle = Path("d_2.xf");
    auto offsetIn = [&](const std::string& file, size_t field, size_t width) {
        return std::atoll(FieldAt(Trailer(file), field, width).c_str());
    };
    struct Case {
        const char* Name;
        std::function<void()> Damage;
        int32_t Code;
        bool AtOpen;
    } cases[] = {
        {"trailer byte", [&] { Flip(last, static_cast<int64_t>(ReadAll(last).size()) - 1024 + 126); }, 9423, true},
        {"manifest byte", [&] { Flip(last, offsetIn(last, 199, 12) + 20); }, 9433, true},
        {"page length array byte", [&] { Flip(first, offsetIn(first, 163, 12) + 1); }, 9434, false},
        {"truncated last segment", [&] { truncate(last.c_str(), static_cast<off_t>(ReadAll(last).size() - 100)); },
         9422, true},
        {"missing middle segment", [&] { std::remove(middle.c_str()); }, 9447, false},
        {"middle segment not a segment",
         [&] { std::ofstream(middle, std::ios::binary) << std::string(5000, 'x'); }, 9422, false},
        {"middle segment of another file",
         [&] {
             SegSpec other = s;
             ASSERT_EQ(WriteSeg(Path("e.xf"), other), 0u);
             std::rename(Path("e_2.xf").c_str(), middle.c_str());
         },
         9435, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        for (const std::string& f : Files())
            std::remove(Path(f).c_str());
        ASSERT_EQ(WriteSeg(last, s), 0u) << Last().Message;
        k.Damage();
        std::map<std::string, std::string> before;
        for (const std::string& f : Files())
            before[f] = ReadAll(Path(f));
        OSIO_Object* o = Obj();
        uint32_t hr = OpenExisting(o, last);
        if (k.AtOpen) {
            EXPECT_EQ(hr, OSIO_RC_RECORDED);
        } else {
            ASSERT_EQ(hr, 0u) << Last().Message;
            // One request at a time: a request made after the worker failed
            // is refused before the failing one is checked, and only that
            // check hands the failure over.
            std::string back;
            EXPECT_EQ(ReadBlocks(o, s.Blocks, 1024, 1, &back), OSIO_RC_RECORDED);
        }
        EXPECT_EQ(Last().rcSummary, k.Code) << Last().Message;
        o->pVtbl->Close(o, nullptr, 1);
        if (k.AtOpen) {
            // Nor does an append change a file it finds damaged.
            o = Obj();
            EXPECT_EQ(OpenExisting(o, last, "append"), OSIO_RC_RECORDED);
            EXPECT_EQ(Last().rcSummary, k.Code) << Last().Message;
            o->pVtbl->Close(o, nullptr, 1);
        }
        std::map<std::string, std::string> after;
        for (const std::string& f : Files())
            after[f] = ReadAll(Path(f));
        EXPECT_TRUE(after == before);
    }
}

// The caller gets the manifest of the file at the close of its output and
// at an open, and can open the file by it.
TEST_F(SegTest, ManifestsReachTheCallerAndOpenTheFile)
{
    SegSpec s{1024, 2, 16384, false, -1, 20};
    std::string out = Path("m.xf");
    OSIO_Object* o = Obj();
    OSIO_OpenExNewPB p = SegPB(out, s);
    ASSERT_EQ(o->pVtbl->OpenExNew(o, &p), 0u);
    ASSERT_EQ(WriteBlocks(o, 0, s.Blocks, 1024, 4), 0u);
    KQT_HHEAP heap = 0;
    ASSERT_EQ(mem->MemHeapOpen(&heap, 4096, 0), 0);
    OSIO_Manifest* written = nullptr;
    OSIO_Manifest* second = reinterpret_cast<OSIO_Manifest*>(1);
    ASSERT_EQ(o->pVtbl->CloseEx(o, 1, heap, &written, &second), 0u) << Last().Message;
    EXPECT_EQ(second, nullptr);
    ASSERT_NE(written, nullptr);
    EXPECT_STREQ(written->IdString, "Galvendor Quorvix Segmented File");
    EXPECT_STREQ(written->VerString, "1.0");
    EXPECT_STREQ(written->GUID, p.GUIDText);
    EXPECT_STREQ(written->Date, "");   // not carried
    EXPECT_EQ(written->SegmentCount, 2u);
    EXPECT_EQ(written->bBuiltOnUNIX, 1u);
    EXPECT_EQ(written->TapeBackupProduct, 0u);
    ASSERT_NE(written->pStorageProfileName, nullptr);   // the target's profile, empty without tape backup
    EXPECT_STREQ(written->pStorageProfileName, "");
    std::vector<std::string> names;
    std::vector<uint32_t> counts;
    for (OSIO_ManifestEntry* e = written->pME; e; e = e->pNext) {
        names.push_back(e->pFileName);
        counts.push_back(e->NumberOfBlocks);
        EXPECT_EQ(e->DeviceType, '1');
        EXPECT_EQ(e->SegmentFileSize, 0);
    }
    EXPECT_EQ(names, (std::vector<std::string>{Path("m_1.xf"), out}));
    EXPECT_EQ(counts, (std::vector<uint32_t>{15, 5}));   // 1024 + 15 * 1024 reaches 16384 exactly

    o = Obj(2);
    OSIO_OpenExExistingPB e{};
    e.bUseManifest = 1;
    e.pManifest = written;
    ASSERT_EQ(o->pVtbl->OpenExExisting(o, &e, "input"), 0u) << Last().Message;
    EXPECT_STREQ(o->OEPB.PathName, out.c_str());
    std::string back;
    ASSERT_EQ(ReadDirect(o, {19, 0, 15, 14}, 1024, &back), 0u) << Last().Message;
    EXPECT_TRUE(back == TestBlock(19, 1024) + TestBlock(0, 1024) + TestBlock(15, 1024) + TestBlock(14, 1024));
    o->pVtbl->Close(o, nullptr, 1);

    // A manifest that lacks a segment is refused.
    written->pME->pNext = nullptr;
    o = Obj(2);
    EXPECT_EQ(o->pVtbl->OpenExExisting(o, &e, "input"), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9426);
    o->pVtbl->Release(o);
    mem->MemHeapClose(heap);
}

// Output that fails or is bypassed leaves no segment behind; the caller's
// manifest marks the segments deleted.
TEST_F(SegTest, BypassedOutputDeletesEverySegment)
{
    SegSpec s{1024, 2, 16384, false, -1, 50};
    OSIO_Object* o = Obj();
    OSIO_OpenExNewPB p = SegPB(Path("b.xf"), s);
    ASSERT_EQ(o->pVtbl->OpenExNew(o, &p), 0u);
    ASSERT_EQ(WriteBlocks(o, 0, s.Blocks, 1024, 4), 0u);
    EXPECT_GE(Files().size(), 2u);
    o->pVtbl->SetBypassMasteringOnClose(o);
    KQT_HHEAP heap = 0;
    ASSERT_EQ(mem->MemHeapOpen(&heap, 4096, 0), 0);
    OSIO_Manifest* m = nullptr;
    EXPECT_EQ(o->pVtbl->CloseEx(o, 1, heap, &m, nullptr), 0u);
    EXPECT_TRUE(Files().empty());
    ASSERT_NE(m, nullptr);
    int entries = 0;
    for (OSIO_ManifestEntry* e = m->pME; e; e = e->pNext, ++entries)
        EXPECT_EQ(e->bDeleted, 1u) << e->pFileName;
    EXPECT_GE(entries, 2);
    mem->MemHeapClose(heap);
}

// The portable string of a manifest converts back to the same manifest;
// a damaged one is refused with the memory services' code.
TEST_F(SegTest, ManifestPortableStringsRoundTrip)
{
    OSIO_ManifestEntry e1{}, e0{};
    e0.pNext = &e1;
    e0.DeviceType = '1';
    e0.NumberOfBlocks = 100;
    e0.pFileName = const_cast<char*>("/data/out_1.xf");
    e0.pVolumeName = e0.pServerShareName = const_cast<char*>("");
    e1 = e0;
    e1.pNext = nullptr;
    e1.SegmentNumber = 1;
    e1.NumberOfBlocks = 40;
    e1.pFileName = const_cast<char*>("/data/out.xf");
    e1.pAltTapeId = const_cast<char*>("TAPE7");
    OSIO_Manifest m{};
    std::strcpy(m.IdString, "Galvendor Quorvix Segmented File");
    std::strcpy(m.VerString, "1.0");
    std::strcpy(m.GUID, "{01234567-89AB-CDEF-0123-456789ABCDEF}");
    m.SegmentCount = 2;
    m.bBuiltOnUNIX = 1;
    m.pMachineName = const_cast<char*>("host");
    m.pME = &e0;
    KQT_HHEAP heap = 0;
    ASSERT_EQ(mem->MemHeapOpen(&heap, 4096, 0), 0);
    s_MemPortStrChunk* chain = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(dal->pOSIO_ManifestToPortStr(heap, &m, &chain, &length), 0);
    std::string bytes;
    for (s_MemPortStrChunk* c = chain; c; c = c->pNext)
        bytes.append(KqtChunkData(c), c->Len);
    EXPECT_EQ(bytes.size(), length);
    EXPECT_EQ(bytes.substr(0, 5), std::string("KQPS\x01"));
    OSIO_Manifest* back = nullptr;
    ASSERT_EQ(dal->pOSIO_PortStrToManifest(heap, bytes.data(), length, &back), 0);
    EXPECT_STREQ(back->GUID, m.GUID);
    EXPECT_STREQ(back->pMachineName, "host");
    ASSERT_NE(back->pME, nullptr);
    ASSERT_NE(back->pME->pNext, nullptr);
    EXPECT_STREQ(back->pME->pNext->pFileName, "/data/out.xf");
    EXPECT_STREQ(back->pME->pNext->pAltTapeId, "TAPE7");
    EXPECT_EQ(back->pME->pNext->NumberOfBlocks, 40u);
    EXPECT_EQ(back->pME->pNext->pNext, nullptr);
    back = reinterpret_cast<OSIO_Manifest*>(1);
    EXPECT_EQ(dal->pOSIO_PortStrToManifest(heap, bytes.data(), length - 1, &back), 4086);
    EXPECT_EQ(back, nullptr);
    mem->MemHeapClose(heap);
}

// The byte format of segment files, the page length array, the manifest
// and its portable string is frozen by a two-segment compressed file with
// a fixed GUID, time stamp and machine name, written under relative names.
// VYM_UPDATE_GOLDEN=1 writes the files anew into tests/dal/golden.
TEST_F(SegTest, CompressedTwoSegmentFileMatchesTheGoldenFiles)
{
    const std::string golden = VYM_DAL_GOLDEN_DIR;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    setenv("VYM_MACHINE_NAME", "goldhost", 1);
    uint32_t hr = WriteSeg("gold.xf", SegSpec{1024, 1, 16384, true, 34, 40}, true);
    unsetenv("VYM_MACHINE_NAME");
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_EQ(hr, 0u) << Last().Message;
    ASSERT_EQ(Files(), (std::vector<std::string>{"gold.xf", "gold_1.xf"}));
    for (const std::string& f : Files()) {
        SCOPED_TRACE(f);
        std::string made = ReadAll(Path(f));
        if (std::getenv("VYM_UPDATE_GOLDEN"))
            std::ofstream(golden + "/" + f, std::ios::binary) << made;
        std::string want = ReadAll(golden + "/" + f);
        ASSERT_EQ(made.size(), want.size());
        size_t diff = std::mismatch(made.begin(), made.end(), want.begin()).first - made.begin();
        EXPECT_EQ(diff, made.size()) << "first difference at offset " << diff;
    }
}

// An append that does not complete (here: bypassed at the close, which
// writes no trailer) leaves the trailer's copy at the head of the segment:
// the file reads as it was before, and the next append cuts what the
// interrupted one wrote.
TEST_F(SegTest, AnInterruptedAppendLeavesTheFileAsItWas)
{
    for (uint32_t lost : {0u, 2u}) {
        SCOPED_TRACE(lost);
        SegSpec s{1024, 2, 16384, false, -1, 20};
        std::string out = Path("i.xf");
        ASSERT_EQ(WriteSeg(out, s), 0u) << Last().Message;
        OSIO_Object* o = Obj();
        ASSERT_EQ(OpenExisting(o, out, "append"), 0u) << Last().Message;
        ASSERT_EQ(WriteBlocks(o, 500, lost, 1024, 2), 0u);
        o->pVtbl->SetBypassMasteringOnClose(o);
        o->pVtbl->Close(o, nullptr, 1);
        EXPECT_EQ(Trailer(out).substr(0, 32) == "Galvendor Quorvix Segmented File", false);

        std::string back;
        o = Obj();
        ASSERT_EQ(OpenExisting(o, out), 0u) << Last().Message;
        ASSERT_EQ(ReadBlocks(o, 20, 1024, 4, &back), 0u) << Last().Message;
        EXPECT_TRUE(back == SegData(s));
        o->pVtbl->Close(o, nullptr, 1);

        o = Obj();
        ASSERT_EQ(OpenExisting(o, out, "append"), 0u) << Last().Message;
        ASSERT_EQ(WriteBlocks(o, 700, 1, 1024, 1), 0u);
        ASSERT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u) << Last().Message;
        back.clear();
        o = Obj();
        ASSERT_EQ(OpenExisting(o, out), 0u) << Last().Message;
        ASSERT_EQ(ReadBlocks(o, 21, 1024, 4, &back), 0u) << Last().Message;
        EXPECT_TRUE(back == SegData(s) + TestBlock(700, 1024));
        o->pVtbl->Close(o, nullptr, 1);
        for (const std::string& f : Files())
            std::remove(Path(f).c_str());
    }
}

// Trailer fields outside what a writer gives: versions up to 199 are read,
// 200 and above refused (an empty version reads as 0); a block size of 0
// or a page factor outside 1 to 15 is damage; a page too large to hold is
// refused when it is first needed. The hash is the register without
// inversions ("abc").
TEST_F(SegTest, TrailerFieldsOutsideTheirRange)
{
    EXPECT_EQ(SegHash("abc"), 0xCA6598D0u);
    struct {
        const char* Name;
        size_t Offset, Width;
        const char* Text;
        int32_t Code;
        bool AtOpen;
    } cases[] = {
        {"version 199", 34, 6, "199", 0, true},    {"version 200", 34, 6, "200", 9421, true},
        {"no version", 34, 6, "", 0, true},        {"block size 0", 113, 8, "0", 9422, true},
        {"page factor 16", 159, 4, "16", 9422, true}, {"page factor 0", 159, 4, "0", 9422, true},
        {"page of 300 GB", 113, 8, "9999999", 9424, false},   // with page factor 15
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        std::string out = Path("v.xf");
        ASSERT_EQ(WriteSeg(out, SegSpec{1024, 2, 0, true, -1, 3}), 0u);
        int64_t at = static_cast<int64_t>(ReadAll(out).size()) - 1024 + static_cast<int64_t>(k.Offset);
        Patch(out, at, std::string(k.Text) + std::string(k.Width - std::strlen(k.Text), '\0'));
        if (!k.AtOpen)
            Patch(out, at - 113 + 159, std::string("15\0\0", 4));
        RehashTrailer(out);
        OSIO_Object* o = Obj();
        uint32_t hr = OpenExisting(o, out);
        if (!k.AtOpen) {
            ASSERT_EQ(hr, 0u) << Last().Message;
            std::string back;
            hr = ReadBlocks(o, 1, 1024, 1, &back);
        }
        EXPECT_EQ(hr, k.Code ? OSIO_RC_RECORDED : 0u);
        EXPECT_EQ(Last().rcSummary, k.Code) << Last().Message;
        if (k.Code == 9421) {
            EXPECT_STREQ(Last().Message,
                         ("Version verification (current = 100 - file = 200) failed in OSIO_ProcessSegmentTrailer for "
                          "file " + out).c_str());
        }
        o->pVtbl->Close(o, nullptr, 1);
    }
}

// A page length entry longer than the buffer a page is read into is
// refused before anything is read into it, even when the array's hash
// and the trailer's hash agree with it.
TEST_F(SegTest, PageLengthsLongerThanTheBufferAreRefused)
{
    std::string out = Path("l.xf");
    // Pages of 4 noise blocks of 1024 bytes: about 4 KiB each, the buffer 6 KiB.
    OSIO_Object* w = Obj();
    OSIO_OpenExNewPB p = SegPB(out, SegSpec{1024, 2, 0, true, -1, 8});
    ASSERT_EQ(w->pVtbl->OpenExNew(w, &p), 0u);
    for (uint32_t i = 0; i < 8; ++i) {
        std::string b = SegBlock(3 * i + 2, 1024);
        DECB d{};
        ASSERT_EQ(w->pVtbl->Write(w, &d, b.data(), 1024), 0u);
        ASSERT_EQ(w->pVtbl->Check(w, &d), 0u);
    }
    ASSERT_EQ(w->pVtbl->Close(w, nullptr, 1), 0u);
    std::string t = Trailer(out);
    int64_t pla = std::atoll(FieldAt(t, 163, 12).c_str());
    ASSERT_EQ(FieldAt(t, 175, 10), "2");
    std::string all = ReadAll(out);
    uint32_t len[2];
    std::memcpy(len, all.data() + pla, 8);
    ASSERT_GT(len[0] + len[1], 6144u);
    uint32_t merged[2] = {len[0] + len[1], 0};   // the pages still end where the array starts
    std::string entries(reinterpret_cast<const char*>(merged), 8);
    Patch(out, pla, entries);
    Patch(out, static_cast<int64_t>(all.size()) - 1024 + 185,
          std::to_string(static_cast<int32_t>(SegHash(entries))) + std::string(3, '\0'));
    RehashTrailer(out);
    OSIO_Object* o = Obj();
    ASSERT_EQ(OpenExisting(o, out), 0u) << Last().Message;
    std::string back;
    EXPECT_EQ(ReadBlocks(o, 1, 1024, 1, &back), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9430);
    EXPECT_NE(std::string(Last().Message).find("Page length validation"), std::string::npos) << Last().Message;
    o->pVtbl->Close(o, nullptr, 1);
}

// Any compression value but 0 compresses, and the trailers say "ZLib": a
// reader never takes compressed pages for plain blocks. A name without an
// extension gets the segment number at its end.
TEST_F(SegTest, AnyCompressionValueCompressesAndSaysZLib)
{
    std::string out = Path("EXTRACT");
    OSIO_Object* o = Obj();
    SegSpec s{1024, 2, 16384, true, -1, 60};
    OSIO_OpenExNewPB p = SegPB(out, s);
    p.Compression = 2;
    ASSERT_EQ(o->pVtbl->OpenExNew(o, &p), 0u);
    for (uint32_t i = 0; i < s.Blocks; ++i) {
        std::string b = SegBlock(i, 1024);
        DECB d{};
        ASSERT_EQ(o->pVtbl->Write(o, &d, b.data(), 1024), 0u);
        ASSERT_EQ(o->pVtbl->Check(o, &d), 0u);
    }
    ASSERT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u);
    std::vector<std::string> files = Files();
    ASSERT_GE(files.size(), 2u);
    EXPECT_EQ(files[0], "EXTRACT");
    EXPECT_EQ(files[1], "EXTRACT_1");
    for (const std::string& f : files) {
        std::string t = Trailer(Path(f));
        EXPECT_EQ(FieldAt(t, 153, 6), "ZLib") << f;
        EXPECT_EQ(FieldAt(t, 131, 10), FieldAt(t, 121, 10)) << f;   // every block in a page
    }
    o = Obj();
    ASSERT_EQ(OpenExisting(o, out), 0u) << Last().Message;
    std::string back;
    ASSERT_EQ(ReadBlocks(o, s.Blocks, 1024, 4, &back), 0u) << Last().Message;
    EXPECT_TRUE(back == SegData(s));
    o->pVtbl->Close(o, nullptr, 1);
}

// The manifest of a file written under another code page is translated
// when the relational services have a table for the pair, and refused with
// 9460 when they have none; a code page of 0 is never translated.
TEST_F(SegTest, ManifestsOfOtherCodePages)
{
    struct {
        const char* CodePage;
        int32_t Code;
    } cases[] = {{"819", 0}, {"1252", 0}, {"0", 0}, {"500", 9460}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.CodePage);
        std::string out = Path("cp.xf");
        ASSERT_EQ(WriteSeg(out, SegSpec{1024, 2, 0, false, -1, 3}), 0u);
        EXPECT_EQ(FieldAt(Trailer(out), 529, 6), "819");   // the writer's
        int64_t at = static_cast<int64_t>(ReadAll(out).size()) - 1024 + 529;
        Patch(out, at, std::string(k.CodePage) + std::string(6 - std::strlen(k.CodePage), '\0'));
        RehashTrailer(out);
        OSIO_Object* o = Obj();
        EXPECT_EQ(OpenExisting(o, out), k.Code ? OSIO_RC_RECORDED : 0u);
        if (k.Code) {
            EXPECT_EQ(Last().rcSummary, k.Code);
            EXPECT_NE(std::string(Last().Message).find("from 500 to 819"), std::string::npos) << Last().Message;
        }
        o->pVtbl->Close(o, nullptr, 1);
    }
}

// The abort byte stops the output at the next segment's mastering at the
// latest: 9465, and the close leaves no segment behind.
TEST_F(SegTest, TheAbortByteStopsTheOutputAtTheNextSegment)
{
    uint8_t abort = 0;
    // Segment 0 full, segment 1 begun.
    OSIO_Object* o = AbortableOutput(Path("ab.xf"), SegSpec{1024, 2, 16384, false, -1, 0}, &abort, 20, 1);
    abort = 1;
    uint32_t hr = 0;
    std::vector<std::string> blocks;
    for (uint32_t i = 20; hr == 0 && i < 60; ++i)
        hr = WriteBlocks(o, i, 1, 1024, 1, SegBlock, &blocks);
    ExpectAbortRecorded(hr);
    o->pVtbl->Close(o, nullptr, 1);
    EXPECT_TRUE(Files().empty());
}

// With nothing in flight, only the close rules of the last segment, run by
// the close, see the byte: they stop there, and no segment stays.
TEST_F(SegTest, TheAbortByteStopsTheCloseRulesOfTheLastSegment)
{
    uint8_t abort = 0;
    // Segment 0 full, segment 1 begun.
    OSIO_Object* o = AbortableOutput(Path("ab.xf"), SegSpec{1024, 2, 16384, false, -1, 0}, &abort, 20, 1);
    abort = 1;
    EXPECT_EQ(o->pVtbl->Close(o, nullptr, 1), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9465);
    EXPECT_STREQ(Last().Message, "Abort flag set failed in OSIO_RunRules");
    EXPECT_TRUE(Files().empty());
}

// The reader traces the trailer's fields; the staged ones only for a
// staged trailer, and whether the segment is taken as staged.
TEST_F(SegTest, TrailerTracesOfAStagedSegment)
{
    std::string out = Path("t.xf");
    ASSERT_EQ(WriteSeg(out, SegSpec{1024, 2, 0, false, -1, 3}), 0u);
    OSIO_Object* o = Obj();
    VymSetTraceMask(DAL_COMP, 1u << 16);   // detail level 17
    VymTrcCapture(1);
    ASSERT_EQ(OpenExisting(o, out), 0u) << Last().Message;
    o->pVtbl->Close(o, nullptr, 1);
    EXPECT_EQ(CountTraces("SL17", "Existing Staged File = False"), 1);
    EXPECT_EQ(CountTraces("SL17", "Staged File Offsets"), 0);

    int64_t at = static_cast<int64_t>(ReadAll(out).size()) - 1024;
    Patch(out, at + 535, std::string("T\0" "4\0\0\0\0\0\0\0" "4194304\0\0\0\0\0" "2048\0\0\0\0\0\0\0\0" "-7\0", 37));
    RehashTrailer(out);
    VymTrcClear();
    o = Obj();
    OpenExisting(o, out);
    o->pVtbl->Close(o, nullptr, 1);
    EXPECT_EQ(CountTraces("SL17", "Existing Staged File = True"), 1);
    EXPECT_EQ(CountTraces("SL17", "Staged File Offsets Offset = 2048, Hash Value = -7"), 1);
    EXPECT_EQ(CountTraces("SL17", "Staged File ChunkSize = 4194304, Number of Chunks = 4"), 1);
}
