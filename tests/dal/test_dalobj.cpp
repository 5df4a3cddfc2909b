// The OSIO object through the vector: creation, references, the open-object
// list, opening by DD name and from the parameter blocks, the block size of
// extract files, closing (what is kept and what is deleted), segment
// validation and the engine's shutdown.
#include "osioobj.h"

#include <cctype>

// The interface identifiers every library of the system defines.
const KQT_IID IID_KQT_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// The test of references passes this identifier as one the object does not offer. It differs from
// IID_iOSIO only in the last digit of its first field, so a comparison that left out that field
// would take one for the other.
const KQT_IID IID_iLL = {0x70000000, 0x1A12, 0x11D0, {0xA5, 0xDB, 0x00, 0xA0, 0x24, 0x16, 0x3A, 0xA7}};
const KQT_IID IID_iOSIO = {0x70000001, 0x1A12, 0x11D0, {0xA5, 0xDB, 0x00, 0xA0, 0x24, 0x16, 0x3A, 0xA7}};

namespace {

// Each entry names the same exit routine, so the entries of a list differ only in their word. The
// caller adds OSIO_EXIT_LAST itself, since it is a bit of that word and not a count that ends a
// list.
OSIO_ExitListEntry Exit(uint32_t word)
{
    return OSIO_ExitListEntry{word, reinterpret_cast<void*>(&AbendRecorder::Exit)};
}

// Text of the form `pattern`: 'X' an upper-case hexadecimal digit, 'D' a
// digit or a blank, 'A' a letter, anything else itself.
bool Matches(const std::string& text, const std::string& pattern)
{
    // Equal lengths come first, because the loop uses one index for both strings.
    if (text.size() != pattern.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // The character classes take an int in the range of unsigned char; a negative char would
        // be undefined behaviour there.
        unsigned char ch = static_cast<unsigned char>(text[i]);
        // X, D and A stand for classes wherever they occur, so a pattern cannot ask for these
        // letters themselves. Under 'X', "7" and "B" pass and "b" fails, as isxdigit alone would
        // let lower case through.
        bool ok = pattern[i] == 'X'   ? std::isxdigit(ch) && !std::islower(ch)
                  : pattern[i] == 'D' ? std::isdigit(ch) || ch == ' '
                  : pattern[i] == 'A' ? std::isalpha(ch)
                                      : ch == static_cast<unsigned char>(pattern[i]);
        if (!ok)
            return false;
    }
    return true;
}

// A file of `size` bytes whose first bytes are `head`, the rest zero.
void WriteFile(const std::string& path, const std::string& head, size_t size)
{
    std::string bytes(size, '\0');
    // The smaller length wins, so a head longer than the file is cut: a header of 1676 bytes in a
    // file of 1000 leaves its first 1000 bytes.
    std::memcpy(bytes.data(), head.data(), std::min(head.size(), size));
    // The temporary stream is closed at the end of the statement, so the whole file is on hand for
    // the open that follows. An older file at the path is truncated first, which lets the loops
    // use one name again and again.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Overwrites bytes in place, starting at `at`. The string does not grow, so the caller must have
// made it long enough for the last byte written.
void Put(std::string* s, size_t at, std::initializer_list<uint8_t> bytes)
{
    for (uint8_t b : bytes)
        (*s)[at++] = static_cast<char>(b);
}

// An extract file header: "XFHD00" and the version digit in EBCDIC.
std::string Header(uint8_t versionDigit)
{
    // Fields not filled in later stay zero, and the cases with a missing count or a block size of
    // 0 rely on that.
    std::string h(1676, '\0');
    // The version digit is followed by an EBCDIC zero: 0xF2 gives the identifier "XFHD0020", 0xF1
    // gives "XFHD0010".
    Put(&h, 0, {0xE7, 0xC6, 0xC8, 0xC4, 0xF0, 0xF0, versionDigit, 0xF0});
    return h;
}

// The head or tail block of a segment file.
std::string SegmentBlock(char kind)
{
    std::string b(1024, '\0');
    // The text is exactly 32 bytes long and is copied without a terminator. Apart from the kind at
    // offset 105 the block stays zero, so it looks like a segment block but carries no hash or
    // segment number.
    std::memcpy(b.data(), "Galvendor Quorvix Segmented File", 32);
    b[105] = kind;
    return b;
}

}  // namespace

// Access methods 1 and 2 are accepted, their neighbours 0 and 3 refused. An exit list ends at the
// entry with OSIO_EXIT_LAST: eight entries are taken, nine are refused and yield no object.
TEST_F(OsioObjTest, CreationChecksAccessMethodAndExitList)
{
    OSIO_ExitListEntry eight[8], nine[9], firstLast[2];
    for (int i = 0; i < 8; ++i)
        eight[i] = Exit(0x01);
    eight[7].ExitWord |= OSIO_EXIT_LAST;
    for (auto& e : nine)
        e = Exit(0x01);
    nine[8].ExitWord |= OSIO_EXIT_LAST;
    // The mark is on the first of two entries, so the list counts as one entry long and the second
    // must not be copied.
    firstLast[0] = Exit(0x11 | OSIO_EXIT_LAST);
    firstLast[1] = Exit(0x11);
    struct Case {
        int32_t method;
        OSIO_ExitListEntry* list;
        bool created;
        int entries;
    } cases[] = {
        {1, nullptr, true, 0}, {2, nullptr, true, 0}, {0, nullptr, false, 0}, {3, nullptr, false, 0},
        {1, eight, true, 8},   {1, nine, false, 0},   {2, firstLast, true, 1},
    };
    for (const Case& c : cases) {
        OSIO_Object* o = Obj(c.method, c.list);
        ASSERT_EQ(o != nullptr, c.created) << c.method << " " << c.entries;
        if (!o)
            continue;
        EXPECT_EQ(o->AccessMethod, c.method);
        EXPECT_EQ(o->RefCount, 1);
        EXPECT_EQ(o->Header.CBId, KQT_CBID_OSIO);
        EXPECT_EQ(std::string(o->Header.CBName, 11), "OSIO_Object");
        if (c.entries == 0) {
            EXPECT_EQ(o->pExitList, nullptr);
        } else {
            // The object keeps its own copy, entry for entry.
            EXPECT_EQ(o->pExitList, o->ExitListCopy);
            EXPECT_EQ(std::memcmp(o->ExitListCopy, c.list, c.entries * sizeof(OSIO_ExitListEntry)), 0);
            // A shorter list must be followed by a zero word in the copy. A full list has no entry
            // behind it that could be looked at.
            if (c.entries < OSIO_EXIT_LIST_MAX) {
                EXPECT_EQ(o->ExitListCopy[c.entries].ExitWord, 0u);
            }
        }
        // Creation gave one reference and this gives it back, so the object must not be touched
        // afterwards.
        EXPECT_EQ(o->pVtbl->Release(o), 0u);
    }
    EXPECT_EQ(ListedObjects(), 0u);
}

// The count runs 1 after creation, 3 after two interfaces were handed out, 3 still after a refused
// one, 4 after AddRef, then 3, 2, 1 and 0. The object stays in the list until the last Release.
TEST_F(OsioObjTest, ReferencesAndInterfacesAndTheOpenObjectList)
{
    OSIO_Object* o = Obj();
    EXPECT_EQ(ListedObjects(), 1u);
    void* itf = nullptr;
    EXPECT_EQ(o->pVtbl->QueryInterface(o, &IID_KQT_IUnknown, &itf), 0u);
    EXPECT_EQ(itf, o);
    EXPECT_EQ(o->pVtbl->QueryInterface(o, &IID_iOSIO, &itf), 0u);
    EXPECT_EQ(o->RefCount, 3);
    // The pointer is set beforehand so that the null below shows the refused call cleared it.
    itf = o;
    EXPECT_EQ(o->pVtbl->QueryInterface(o, &IID_iLL, &itf), OSIO_RC_NOINTERFACE);
    EXPECT_EQ(itf, nullptr);
    EXPECT_EQ(o->RefCount, 3);
    EXPECT_EQ(o->pVtbl->AddRef(o), 4u);
    EXPECT_EQ(o->pVtbl->Release(o), 3u);
    EXPECT_EQ(o->pVtbl->Release(o), 2u);
    EXPECT_EQ(o->pVtbl->Release(o), 1u);
    EXPECT_EQ(ListedObjects(), 1u);
    EXPECT_EQ(o->pVtbl->Release(o), 0u);
    EXPECT_EQ(ListedObjects(), 0u);
}

TEST_F(OsioObjTest, UnopenedObjectRefusesTransfersAndAnswersQuestions)
{
    OSIO_Object* o = Obj();
    char buf[16];
    DECB d{};
    // The block points to the object before the call, so the null afterwards is the work of the
    // refused Read. Check then finds a block with no request behind it and answers 2.
    d.pObj = o;
    EXPECT_EQ(o->pVtbl->Read(o, &d, buf, sizeof buf), OSIO_RC_BAD_CALL);
    EXPECT_EQ(d.pObj, nullptr);
    EXPECT_EQ(d.pWE, nullptr);
    EXPECT_EQ(Edata().RetCode, -1);
    EXPECT_EQ(o->pVtbl->Check(o, &d), 2u);
    void* mapped = o;
    EXPECT_EQ(o->pVtbl->GetMappedFilePtr(o, &mapped), OSIO_RC_BAD_CALL);
    EXPECT_EQ(mapped, nullptr);
    char guid[OSIO_GUID_TEXT_LEN] = "x";
    EXPECT_EQ(o->pVtbl->GetGuid(o, guid), 0u);
    EXPECT_STREQ(guid, "");
    OSIO_GetFileInfoPB info{};
    // Size and BlockSize are markers: an object that is not open answers with success but leaves
    // the caller's block as it was. The statistics block below is tested in the same way.
    info.Size = 40;
    info.BlockSize = 77;
    EXPECT_EQ(o->pVtbl->GetFileInformation(o, &info), 0u);
    EXPECT_EQ(info.Size, 40u);
    EXPECT_EQ(info.BlockSize, 77);
    OSIOStatistics st{};
    st.Size = 40;
    st.Reserved = 9;
    EXPECT_EQ(o->pVtbl->GetIOStatistics(o, &st), 0u);
    EXPECT_EQ(st.Size, 40u);
    EXPECT_EQ(st.Reserved, 9u);
    // On an unopened object Close succeeds whatever the option says. A last argument of 0 keeps
    // the caller's reference; the next call passes 1, which gives the reference up and takes the
    // object off the list.
    EXPECT_EQ(o->pVtbl->Close(o, "ANY OPTION", 0), 0u);
    EXPECT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u);
    EXPECT_EQ(ListedObjects(), 0u);
}

// An object of access method 2 works with direct blocks, so the sequential Read and
// StopCompression are refused even though the file is open. The refusal comes before anything is
// queued or counted, hence LogIOs stays 0.
TEST_F(OsioObjTest, WrongAccessMethodQueuesNothing)
{
    std::string path = MakeBlockFile("direct.dat", 4, 64);
    OSIO_Object* o = Obj(2);
    o->DcbBlockSize = 64;
    ASSERT_EQ(OpenExisting(o, path), 0u);
    char buf[64];
    DECB d{};
    EXPECT_EQ(o->pVtbl->Read(o, &d, buf, sizeof buf), OSIO_RC_BAD_CALL);
    EXPECT_EQ(d.pObj, nullptr);
    EXPECT_EQ(d.pWE, nullptr);
    EXPECT_EQ(o->pVtbl->StopCompression(o), OSIO_RC_BAD_CALL);
    EXPECT_EQ(Stats(o).LogIOs, 0);
    o->pVtbl->Close(o, nullptr, 1);
}

TEST_F(OsioObjTest, OpenByDDNameTakesOutputInAnyCase)
{
    std::string path = Path("dd.dat");
    DalNewParm p = New(0, "OUTDD", path);
    DalAllocMsg msg{};
    ASSERT_EQ(dal->pDalAllocNew(&p, &msg), 0);
    for (const char* option : {"output", "OUTPUT", "Output"}) {
        std::ofstream(path, std::ios::binary) << "old content";
        OSIO_Object* o = Obj();
        // The DD name field holds eight characters padded with blanks, and no terminator is
        // copied.
        std::memcpy(o->DcbDDName, "OUTDD   ", 8);
        o->DcbBlockSize = 32;
        ASSERT_EQ(o->pVtbl->Open(o, option), 0u) << option;
        EXPECT_TRUE(o->bOutput) << option;
        EXPECT_EQ(o->BlockSize, 32);
        EXPECT_STREQ(o->ONPB.Target[0].PathName, path.c_str());
        EXPECT_EQ(WriteBlocks(o, 0, 3, 32, 2), 0u);
        EXPECT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u);
        // Three blocks of 32 bytes make 96 bytes, and nothing else may be in the file: the old
        // content is gone for each spelling of the option.
        EXPECT_EQ(ReadAll(path), Blocks(0, 3, 32)) << option;
    }
    // Any other option opens the file as it is.
    OSIO_Object* o = Obj();
    std::memcpy(o->DcbDDName, "OUTDD   ", 8);
    o->DcbBlockSize = 32;
    ASSERT_EQ(o->pVtbl->Open(o, "input"), 0u);
    std::string back;
    EXPECT_EQ(ReadBlocks(o, 3, 32, 2, &back), 0u);
    // These are the blocks the last round of the loop wrote, so "input" did not empty the file.
    EXPECT_EQ(back, Blocks(0, 3, 32));
    o->pVtbl->Close(o, nullptr, 1);

    o = Obj();
    std::memcpy(o->DcbDDName, "NOPE    ", 8);
    // The DD name was not allocated, so the open fails and records 9400. The message shows the
    // name without its padding blanks.
    EXPECT_EQ(o->pVtbl->Open(o, "output"), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9400);
    EXPECT_STREQ(Last().Message, "Search for DDName NOPE failed failed in OSIO_OpenDcb");
    EXPECT_EQ(Edata().RetCode, 10000);
    o->pVtbl->Release(o);
}

TEST_F(OsioObjTest, NewFileGetsGuidAndTimeStampAndGivesTheGuidBackWhenThereIsRoom)
{
    // The caller's Size decides whether the GUID is handed back. It must reach beyond the start of
    // the GUID field; one byte beyond is enough, and a Size that ends exactly there leaves the
    // block untouched.
    const uint32_t guidAt = offsetof(OSIO_OpenExNewPB, GUID);
    for (uint32_t size : {guidAt, guidAt + 1, static_cast<uint32_t>(sizeof(OSIO_OpenExNewPB))}) {
        OSIO_Object* o = Obj();
        OSIO_OpenExNewPB p = NewPB(Path("g.dat"));
        p.Size = size;
        ASSERT_EQ(o->pVtbl->OpenExNew(o, &p), 0u);
        std::string text = o->GUIDText;
        EXPECT_TRUE(Matches(text, "{XXXXXXXX-XXXX-4XXX-XXXX-XXXXXXXXXXXX}")) << text;
        // Index 20 is the first digit of the fourth group. In a random (version 4) GUID its two
        // top bits are 10, which leaves 8, 9, A and B; the fixed 4 in the pattern is the version.
        EXPECT_NE(std::string("89AB").find(text[20]), std::string::npos) << text;
        EXPECT_TRUE(Matches(o->TimeStamp, "AAA AAA DD DD:DD:DD DDDD")) << o->TimeStamp;
        char guid[OSIO_GUID_TEXT_LEN];
        o->pVtbl->GetGuid(o, guid);
        EXPECT_EQ(text, guid);
        if (size > guidAt) {
            EXPECT_STREQ(p.GUIDText, o->GUIDText);
            EXPECT_STREQ(o->ONPB.GUIDText, o->GUIDText);
            // The first group is the first four bytes, least significant first.
            char first[9];
            // For example, the bytes 78 56 34 12 appear in the text as 12345678.
            std::snprintf(first, sizeof first, "%02X%02X%02X%02X", p.GUID[3], p.GUID[2], p.GUID[1], p.GUID[0]);
            EXPECT_EQ(text.substr(1, 8), first);
        } else {
            EXPECT_STREQ(p.GUIDText, "");
        }
        o->pVtbl->Close(o, nullptr, 1);
    }
}

// The block size comes from the parameter block, then from the DCB, then from the default 8192.
// Page factors 1 and 15 are kept, while 0, 16 and 1000 become 2. Segment sizes 0 and -1 pass
// unchanged; -2 and 16383 are raised to the minimum of 16384.
TEST_F(OsioObjTest, OpenNewSettingsFromTheParameterBlock)
{
    struct Case {
        int32_t blockSize;
        int16_t dcbBlockSize;
        int32_t pageFactor;
        int64_t segmentSize;
        int32_t compression;
        int32_t wantBlockSize;
        int32_t wantPageFactor;
        int64_t wantSegmentSize;
    } cases[] = {
        {0, 0, 0, 16383, 0, 8192, 2, 16384},   {0, 512, 16, 0, 1, 512, 2, 0},
        {4096, 512, 1000, -1, 2, 4096, 2, -1}, {100, 0, 15, -2, 0, 100, 15, 16384},
        {0, 0, 1, 16384, 0, 8192, 1, 16384},
    };
    for (const Case& c : cases) {
        OSIO_Object* o = Obj();
        o->DcbBlockSize = c.dcbBlockSize;
        OSIO_OpenExNewPB p = NewPB(Path("s.dat"), c.blockSize);
        p.PageFactor = c.pageFactor;
        p.SegmentSize = c.segmentSize;
        // Both sizes get the same input because the same rule holds for the first segment and the
        // following ones.
        p.NextSegmentSize = c.segmentSize;
        p.Compression = c.compression;
        ASSERT_EQ(o->pVtbl->OpenExNew(o, &p), 0u);
        EXPECT_EQ(o->BlockSize, c.wantBlockSize);
        EXPECT_EQ(o->PageFactor, c.wantPageFactor);
        EXPECT_EQ(o->SegmentSize, c.wantSegmentSize);
        EXPECT_EQ(o->NextSegmentSize, c.wantSegmentSize);
        // Every value that asks for compression is the one algorithm.
        EXPECT_EQ(o->Compression, c.compression ? 1 : 0);
        EXPECT_EQ(o->bCompressing, c.compression ? 1 : 0);
        EXPECT_STREQ(o->OpenMode, "output");
        o->pVtbl->Close(o, nullptr, 1);
    }
}

TEST_F(OsioObjTest, SecondOpenFailsAndTheFirstStaysUsable)
{
    std::string path = Path("re.dat");
    OSIO_Object* o = Obj();
    ASSERT_EQ(OpenNew(o, path, 16), 0u);
    EXPECT_EQ(WriteBlocks(o, 0, 2, 16, 2), 0u);
    // The refusal comes before the new path is touched, so no "other.dat" may exist afterwards.
    EXPECT_EQ(OpenNew(o, Path("other.dat"), 16), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9457);
    EXPECT_EQ(Last().rcSubComp, OSIOERR_SUBCOMP_OSIO);
    EXPECT_STREQ(Last().FailingFunction, "Open new file");
    EXPECT_STREQ(Last().Message, "Attempt to re-open open file");
    EXPECT_EQ(OpenExisting(o, path), OSIO_RC_RECORDED);
    EXPECT_STREQ(Last().FailingFunction, "Open existing file");
    EXPECT_FALSE(Exists(Path("other.dat")));
    // Writing goes on at block 2 through the first open, so the file ends up with blocks 0 to 3,
    // 64 bytes in all.
    EXPECT_EQ(WriteBlocks(o, 2, 2, 16, 2), 0u);
    EXPECT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u);
    EXPECT_EQ(ReadAll(path), Blocks(0, 4, 16));
}

// Versions 0020, 0030 and 0050 hold the block size in two bytes at offset 12. The byte at 17 gives
// their order: 2 means low byte first, so 00 10 is 4096; with 0 or 1 the high byte is first, so 08
// 00 is 2048. Version 0010 has it at offset 206 or, if that is zero, derives it from the file
// size, the length at 194 and the count at 198. A count of zero is refused, not divided by.
TEST_F(OsioObjTest, BlockSizeOfAPlainFileFromItsExtractHeader)
{
    struct Case {
        const char* what;
        std::function<std::string()> head;
        size_t size;
        int16_t want;   // 0: refused with 9404
    } cases[] = {
        {"0020 little-endian",
         [] { std::string h = Header(0xF2); Put(&h, 12, {0x00, 0x10}); h[17] = 2; return h; }, 8192, 4096},
        {"0020 big-endian", [] { std::string h = Header(0xF2); Put(&h, 12, {0x08, 0x00}); return h; }, 8192, 2048},
        {"0030", [] { std::string h = Header(0xF3); Put(&h, 12, {0x04, 0x00}); h[17] = 1; return h; }, 4096, 1024},
        {"0050", [] { std::string h = Header(0xF5); Put(&h, 12, {0x00, 0x02}); h[17] = 2; return h; }, 4096, 512},
        {"0010", [] { std::string h = Header(0xF1); Put(&h, 206, {0x03, 0x00}); return h; }, 6144, 768},
        {"0010 computed",   // (10000 - 2000) / 4
         [] { std::string h = Header(0xF1); Put(&h, 194, {0, 0, 0x07, 0xD0}); Put(&h, 198, {0, 4}); return h; },
         10000, 2000},
        {"0010 without count", [] { return Header(0xF1); }, 4096, 0},
        {"0020 block size 0", [] { return Header(0xF2); }, 4096, 0},
        {"unknown identifier", [] { std::string h = Header(0xF4); return h; }, 4096, 0},
        {"shorter than a header", [] { std::string h = Header(0xF2); Put(&h, 12, {0, 8}); return h; }, 1000, 0},
    };
    for (const Case& c : cases) {
        std::string path = Path("x.dat");
        WriteFile(path, c.head(), c.size);
        OSIO_Object* o = Obj();
        uint32_t hr = OpenExisting(o, path);
        if (c.want == 0) {
            EXPECT_EQ(hr, OSIO_RC_RECORDED) << c.what;
            EXPECT_EQ(Last().rcSummary, 9404) << c.what;
            EXPECT_STREQ(Last().FailingFunction, "Validation of extract file header") << c.what;
            EXPECT_FALSE(o->bOpen);
        } else {
            ASSERT_EQ(hr, 0u) << c.what;
            // The size found in the header is stored in the DCB field as well as in the object.
            EXPECT_EQ(o->DcbBlockSize, c.want) << c.what;
            EXPECT_EQ(o->BlockSize, c.want) << c.what;
            OSIO_GetFileInfoPB info{};
            info.Size = sizeof info;
            o->pVtbl->GetFileInformation(o, &info);
            // The header's own space counts too: 10000 bytes in blocks of 2000 give 5, not the 4
            // blocks of data.
            EXPECT_EQ(info.NumBlocks, c.size / c.want) << c.what;
            EXPECT_EQ(info.bSegmented, 0);
        }
        // A failed open leaves the reference from creation in place, so this one call gives up the
        // object in both branches.
        o->pVtbl->Close(o, nullptr, 1);
    }
}

// A segment block that does not verify is a damaged segmented file: never
// read as plain data. A file too short for a segment is plain.
TEST_F(OsioObjTest, DamagedSegmentBlocksAreRefusedNeverReadAsPlain)
{
    std::string tail = Path("tail.dat"), last = Path("last.dat"), head = Path("head.dat"), small = Path("small.dat");
    // With the second mark at offset 107 the block passes as the last segment's trailer and the
    // check goes on to the hash. Without it the open already stops at the segment number, with
    // 9448.
    std::string lastTrailer = SegmentBlock('T');
    lastTrailer[107] = 'T';
    for (auto [path, block] : {std::pair{tail, SegmentBlock('T')}, std::pair{last, lastTrailer}}) {
        WriteFile(path, "", 4096);
        // Opening for both input and output keeps the 4096 bytes. An output stream alone would
        // truncate the file, and the block would no longer be at the end of a file of known
        // content.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        // The block starts at 3072 and ends with the file, which is where a trailer is looked for.
        f.seekp(4096 - 1024);
        f << block;
    }
    // Here only the head is present. The end of the file is zero, so the trailer's identification
    // fails with 9422.
    WriteFile(head, SegmentBlock('H'), 4096);
    WriteFile(small, SegmentBlock('T'), 2047);   // too short for a segment: a plain file
    struct {
        std::string path;
        int32_t code;
        const char* text;
    } damaged[] = {
        {tail, 9448, "Read of trailer (Needed segment 'LAST', got segment 0) failed in OSIO_ProcessSegmentTrailer for file "},
        {last, 9423, "Trailer hash code verification failed in OSIO_ProcessSegmentTrailer for file "},
        {head, 9422, "Segment trailer id verification failed in OSIO_ReadSegmentTrailer for file "},
    };
    for (const auto& d : damaged) {
        OSIO_Object* o = Obj();
        // With a block size given, the file could be opened as plain data, so the refusal can only
        // come from the segment check.
        o->DcbBlockSize = 512;
        EXPECT_EQ(OpenExisting(o, d.path), OSIO_RC_RECORDED) << d.path;
        EXPECT_EQ(Last().rcSummary, d.code);
        EXPECT_EQ(std::string(Last().Message), d.text + d.path);
        EXPECT_FALSE(o->bOpen);
        EXPECT_EQ(ReadAll(d.path).size(), 4096u);   // left as it was
        o->pVtbl->Release(o);
    }
    OSIO_Object* o = Obj();
    o->DcbBlockSize = 512;
    EXPECT_EQ(OpenExisting(o, small), 0u);
    // The last argument 0 closes the file but keeps the object, which the open by archive below
    // uses again.
    o->pVtbl->Close(o, nullptr, 0);

    OSIO_OpenExExistingPB e{};
    std::snprintf(e.PathName, sizeof e.PathName, "%s", small.c_str());
    e.bUseArchiveId = 1;
    // Any value other than null will do, as the pointer is not dereferenced. The failing open must
    // replace it with null so that the caller has no manifest to use or free.
    OSIO_Manifest* m = reinterpret_cast<OSIO_Manifest*>(1);
    e.ppManifest = &m;
    EXPECT_EQ(o->pVtbl->OpenExExisting(o, &e, "input"), OSIO_RC_RECORDED);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(Last().rcSummary, 9463) << "no archive 0 in the directory";
    EXPECT_FALSE(o->bOpen);
    o->pVtbl->Release(o);
}

// A file opened as new is deleted by the close when a transfer failed or mastering was bypassed. A
// file that existed before is kept with its content in the same situations, even when it was
// opened for update.
TEST_F(OsioObjTest, CloseAfterAnErrorDeletesOnlyOutputFiles)
{
    struct Case {
        const char* what;
        bool output;
        const char* option;   // existing file: its open option
        int action;           // 0 none, 1 failing transfer, 2 bypass mastering, 3 fetch statistics
        bool kept;
    } cases[] = {
        {"output", true, nullptr, 0, true},
        {"output after a failed write", true, nullptr, 1, false},
        {"output with mastering bypassed", true, nullptr, 2, false},
        {"output whose statistics were read", true, nullptr, 3, true},
        {"input after a failed read", false, "input", 1, true},
        {"input with mastering bypassed", false, "input", 2, true},
        {"update after a failed write", false, "updat", 1, true},
    };
    for (const Case& c : cases) {
        std::string path = c.output ? Path("out.dat") : MakeBlockFile("in.dat", 4, 64);
        OSIO_Object* o = Obj(2);
        o->DcbBlockSize = 64;
        ASSERT_EQ(c.output ? OpenNew(o, path, 64) : OpenExisting(o, path, c.option), 0u) << c.what;
        if (c.action == 1) {
            // A direct block past the end of the file is neither read nor written.
            char buf[64] = {};
            DECB d{};
            // The option is null for output files, so c.output must be tested before strcmp.
            // Output and update write block 9, input reads it.
            uint32_t hr = c.output || std::strcmp(c.option, "input") != 0
                              ? o->pVtbl->WriteDirect(o, &d, buf, sizeof buf, 9)
                              : o->pVtbl->ReadDirect(o, &d, buf, sizeof buf, 9);
            // Queuing succeeds even for a block out of range; the error 9410 only appears when the
            // request is checked.
            ASSERT_EQ(hr, 0u);
            EXPECT_EQ(o->pVtbl->Check(o, &d), 9410u) << c.what;
            EXPECT_EQ(Last().rcSummary, 9410) << c.what;
        } else if (c.action == 2) {
            EXPECT_EQ(o->pVtbl->SetBypassMasteringOnClose(o), 0u);
        } else if (c.action == 3) {
            Stats(o);
        }
        // Close reports success even where it deletes the file, so only the file's existence tells
        // the cases apart.
        EXPECT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u) << c.what;
        EXPECT_EQ(Exists(path), c.kept) << c.what;
        if (!c.output) {
            EXPECT_EQ(ReadAll(path), Blocks(0, 4, 64)) << c.what;
        }
        std::remove(path.c_str());
    }
}

// Segment number -1 has the file judged by its extract header, so text without one gives 9404; 0
// asks for a segment trailer and gives 9422. A result of 10000 means the real code is in the
// thread's error record.
TEST_F(OsioObjTest, ValidateSegmentOfPlainAndNamedFiles)
{
    std::string extract = Path("x.dat"), plain = Path("p.dat"), small = Path("s.dat");
    std::string h = Header(0xF2);
    Put(&h, 12, {0x02, 0x00});
    WriteFile(extract, h, 4096);
    WriteFile(plain, "plain", 4096);
    WriteFile(small, "plain", 2047);   // too short for a header and a trailer
    VymLeaks before{};
    VymLeakCounts(&before);
    struct Case {
        const std::string path;
        int32_t segNum;
        int16_t rc;
        int32_t recorded;   // rcSummary of the thread's record
    } cases[] = {
        {extract, -1, 0, 0},
        {plain, 0, 10000, 9422},
        {small, 0, 9422, 0},   // a plain file, nothing recorded
        {plain, -1, 10000, 9404},
        {Path("missing.dat"), 0, 10000, 9447},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dal->pValidateSegment(c.path.c_str(), nullptr, c.segNum, nullptr), c.rc) << c.path;
        // The third case expects 0 right after one that recorded 9422, so an error of an earlier
        // call must not show through.
        EXPECT_EQ(Last().rcSummary, c.recorded) << c.path;
    }
    // The temporary objects are gone, with their workers.
    VymLeaks after{};
    VymLeakCounts(&after);
    EXPECT_EQ(after.Blocks, before.Blocks);
    EXPECT_EQ(after.Threads, before.Threads);
    EXPECT_EQ(after.Heaps, before.Heaps);
    EXPECT_EQ(ListedObjects(), 0u);
}

// Ending the process must close and release objects whatever their reference count: one open with
// writes queued, and two unopened ones with 2 and 5 references.
TEST_F(OsioObjTest, ProcessEndReleasesObjectsStillHeld)
{
    std::string path = Path("held.dat");
    OSIO_Object* open = Obj();
    ASSERT_EQ(OpenNew(open, path, 16), 0u);
    ASSERT_EQ(WriteBlocks(open, 0, 5, 16, 2), 0u);
    for (int refs : {2, 5}) {
        OSIO_Object* o = Obj();
        // Creation already counts as one reference, so the loop starts at 1. The pointer is then
        // dropped on purpose, which leaves the shutdown as the only way to free the object.
        for (int i = 1; i < refs; ++i)
            o->pVtbl->AddRef(o);
    }
    EXPECT_EQ(ListedObjects(), 3u);
    // The thread ends before the process, and the restart below goes the other way round.
    dal->pDalThreadTerm();
    dal->pDalProcessTerm();
    VymLeaks l{};
    VymLeakCounts(&l);
    EXPECT_EQ(l.Threads, 1);   // the test's own thread only
    EXPECT_EQ(ReadAll(path), Blocks(0, 5, 16));   // closed, not deleted
    ASSERT_EQ(dal->pDalProcessInit(), 0);
    ASSERT_EQ(dal->pDalThreadAct(), 0);
}

TEST_F(OsioObjTest, WorkerStartFailuresLeaveTheObjectClosedAndReopenable)
{
    struct Case {
        const char* service;
        int16_t code;
        const char* failing;
    } cases[] = {
        {"MemHeapOpen", 9424, "Mem_HeapOpen (rc = 4083)"},
        {"MemAlloc", 9406, "Create Linked List"},
        {"EnvInitThrd", 9408, "_beginthreadex"},
    };
    for (const Case& c : cases) {
        OSIO_Object* o = Obj();
        // The fault is set after the object was created, so that it strikes in the open and not in
        // the creation.
        VymFaultSet(c.service, 1);
        EXPECT_EQ(OpenNew(o, Path("f.dat"), 16), OSIO_RC_RECORDED) << c.service;
        EXPECT_EQ(Last().rcSummary, c.code) << c.service;
        EXPECT_STREQ(Last().FailingFunction, c.failing) << c.service;
        // A start that fails halfway must undo what it had done, the heap and thread handles
        // included, since the open below starts again with the same object.
        EXPECT_FALSE(o->bOpen);
        EXPECT_FALSE(o->bInitialized);
        EXPECT_EQ(o->hWorkerThread, nullptr);
        EXPECT_EQ(o->hHeap, 0u);
        // The faults must be cleared here, before the open that is expected to succeed.
        VymFaultClearAll();
        ASSERT_EQ(OpenNew(o, Path("f.dat"), 16), 0u) << c.service;
        EXPECT_EQ(WriteBlocks(o, 0, 3, 16, 2), 0u);
        EXPECT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u);
        EXPECT_EQ(ReadAll(Path("f.dat")), Blocks(0, 3, 16));
    }
}

// Each round starts at another block number, so the content shows that the file was written anew
// and holds nothing of the round before.
TEST_F(OsioObjTest, ObjectOpensAgainAfterClose)
{
    std::string path = Path("again.dat");
    OSIO_Object* o = Obj();
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(OpenNew(o, path, 32), 0u);
        EXPECT_EQ(WriteBlocks(o, round, 4, 32, 3), 0u);
        // Closing with 0 keeps the object and its counters for the next round: three rounds of
        // four writes give the 12 below.
        EXPECT_EQ(o->pVtbl->Close(o, nullptr, 0), 0u);
        EXPECT_EQ(ReadAll(path), Blocks(round, 4, 32));
    }
    // An object opened again keeps counting.
    EXPECT_EQ(Stats(o).LogIOs, 12);
    // A transfer each round at least; writes queued together go in one.
    EXPECT_GE(Stats(o).PhyIOs, 3);
    // The upper limit is reached when each write goes out in a transfer of its own.
    EXPECT_LE(Stats(o).PhyIOs, 12);
    // None of the closes gave up the reference from creation, so it is released here.
    o->pVtbl->Release(o);
}
