// ixbfile - the index file header (block 0) and descriptors (one block
// each, chained by block number) on disk, written and read field by field,
// and the reader that hands them to access plan services.
#include "ixb.h"
#include "kqtinput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ixb {

// DecodeHeader compares exactly 16 bytes, so the two trailing spaces belong to the mark and the
// terminating zero does not.
const char kEyeCatcher[] = "VYM INDEX FILE  ";

namespace {

// These five characters must follow the eye catcher at offset 16. EncodeHeader copies them from
// the caller's header, so a caller that fills in anything else writes a file DecodeHeader refuses.
const char kHdrLenText[] = "01563";

// ---- little-endian fields ------------------------------------------------------------

void Put8(uint8_t* b, int at, uint8_t v) { b[at] = v; }
// Storing byte by byte makes the file the same on any host and allows odd offsets such as 81 or
// 543. 0x1234 is stored as 34 12.
void Put16(uint8_t* b, int at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Low byte first: 0x12345678 is stored as 78 56 34 12.
void Put32(uint8_t* b, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutBytes(uint8_t* b, int at, const void* src, size_t n) { std::memcpy(b + at, src, n); }

uint16_t Get16(const uint8_t* b, int at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t Get32(const uint8_t* b, int at)
{
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or
    // more shifted by 24 would not fit.
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
// Signed fields travel as their unsigned bit pattern: -1 is stored as FF FF FF FF and comes back
// as -1.
int32_t GetI32(const uint8_t* b, int at) { return static_cast<int32_t>(Get32(b, at)); }
int16_t GetI16(const uint8_t* b, int at) { return static_cast<int16_t>(Get16(b, at)); }
void GetBytes(const uint8_t* b, int at, void* dst, size_t n) { std::memcpy(dst, b + at, n); }

// ---- key columns (100 bytes each, at 625 of a descriptor) ---------------------------------

void EncodeKeyCol(const s_KeyCols& k, uint8_t* b)
{
    // `b` is the start of this column's own 100-byte slot. Offsets are fixed numbers while name
    // lengths come from sizeof, so a longer ColName would run into the flags at 67. Bytes 74 to 81
    // and 93 to 99 are not written here and stay zero from EncodeDesc.
    Put16(b, 0, static_cast<uint16_t>(k.ColNum));
    PutBytes(b, 2, k.ColName, sizeof k.ColName);
    // Three flags share one byte, nullable in bit 0, descending in bit 1, variable length in bit
    // 2: a nullable descending column gives 3. DecodeKeyCol takes them apart in the same order.
    Put8(b, 67, static_cast<uint8_t>(k.Nullable | k.Descend << 1 | k.VarLen << 2));
    Put16(b, 68, k.KeyOffset);
    Put16(b, 70, k.KeyLen);
    Put16(b, 72, k.TrueLLOffset);
    // The client/server form of the column attributes.
    const s_ClientServerColAttrs& a = k.ColAttrs.ClientServer;
    Put8(b, 82, a.DataType);
    Put8(b, 83, a.Class);
    Put16(b, 84, static_cast<uint16_t>(a.DBMSIntType));
    Put32(b, 86, static_cast<uint32_t>(a.Len));
    Put8(b, 90, a.Scale);
    Put8(b, 91, a.Precision);
    Put8(b, 92, a.Signed);
}

void DecodeKeyCol(const uint8_t* b, s_KeyCols* k)
{
    // Offsets must match EncodeKeyCol one for one. Attributes that are not stored stay zero,
    // because DecodeDesc clears the whole descriptor first.
    k->ColNum = GetI16(b, 0);
    GetBytes(b, 2, k->ColName, sizeof k->ColName);
    k->Nullable = b[67] & 1;
    k->Descend = (b[67] >> 1) & 1;
    k->VarLen = (b[67] >> 2) & 1;
    k->KeyOffset = Get16(b, 68);
    k->KeyLen = Get16(b, 70);
    k->TrueLLOffset = Get16(b, 72);
    s_ClientServerColAttrs& a = k->ColAttrs.ClientServer;
    a.DataType = b[82];
    a.Class = b[83];
    a.DBMSIntType = GetI16(b, 84);
    a.Len = GetI32(b, 86);
    a.Scale = b[90];
    a.Precision = b[91];
    a.Signed = b[92] & 1;
}

// Looks for the ending zero inside the field only, so a name that fills its field completely is
// noticed without reading past it.
bool Terminated(const char* field, size_t width) { return std::memchr(field, 0, width) != nullptr; }

}  // namespace

// ---- the header -------------------------------------------------------------------------------

void EncodeHeader(const s_APS_IXFileHdr& h, uint8_t* b)
{
    // Clearing the block first gives the gaps, such as bytes 555 to 558 and everything from 567
    // on, a fixed value. `b` must have room for a whole block.
    std::memset(b, 0, kBlockSize);
    PutBytes(b, 0, h.ExeCatcher, sizeof h.ExeCatcher);
    PutBytes(b, 16, h.FileHdrLen, sizeof h.FileHdrLen);
    Put32(b, 25, static_cast<uint32_t>(h.IX_BuildTime));
    Put32(b, 29, static_cast<uint32_t>(h.XF_BuildTime));
    PutBytes(b, 33, h.IXFileName, sizeof h.IXFileName);
    PutBytes(b, 288, h.XFFileName, sizeof h.XFFileName);
    Put16(b, 543, h.IX_CodePage);
    Put16(b, 545, h.XF_CodePage);
    Put16(b, 547, h.Cnt_IX_Desc);
    // Big-endian is bit 0 and EBCDIC bit 1, so a header with both set stores 3.
    Put8(b, 549, static_cast<uint8_t>(h.IsBigEndian | h.IsEBCDIC << 1));
    Put8(b, 550, h.Bit0IsLeftMost);
    Put32(b, 551, h.IXFBlocks);
    Put32(b, 559, h.RBN_IX1st_Desc);
    Put32(b, 563, static_cast<uint32_t>(h.XF_SortTime));
}

// Takes a full block and checks the mark before it decodes a field. Its messages carry no path;
// OpenIndex adds that through Fail.
bool DecodeHeader(const uint8_t* b, s_APS_IXFileHdr* h, std::string* err)
{
    // Also nulls the in-memory descriptor pointer, which has no place on disk and is set later by
    // ReadDescriptors.
    std::memset(h, 0, sizeof *h);
    if (std::memcmp(b, kEyeCatcher, 16) != 0 || std::memcmp(b + 16, kHdrLenText, 5) != 0) {
        *err = "not an index file (no \"VYM INDEX FILE\" header)";
        return false;
    }
    GetBytes(b, 0, h->ExeCatcher, sizeof h->ExeCatcher);
    GetBytes(b, 16, h->FileHdrLen, sizeof h->FileHdrLen);
    h->IX_BuildTime = GetI32(b, 25);
    h->XF_BuildTime = GetI32(b, 29);
    GetBytes(b, 33, h->IXFileName, sizeof h->IXFileName);
    GetBytes(b, 288, h->XFFileName, sizeof h->XFFileName);
    h->IX_CodePage = Get16(b, 543);
    h->XF_CodePage = Get16(b, 545);
    h->Cnt_IX_Desc = Get16(b, 547);
    h->IsBigEndian = b[549] & 1;
    h->IsEBCDIC = (b[549] >> 1) & 1;
    h->Bit0IsLeftMost = b[550];
    h->IXFBlocks = Get32(b, 551);
    h->RBN_IX1st_Desc = Get32(b, 559);
    h->XF_SortTime = GetI32(b, 563);
    // Both names are used as C strings once decoded, so each must end within its field.
    if (!Terminated(h->IXFileName, sizeof h->IXFileName) || !Terminated(h->XFFileName, sizeof h->XFFileName)) {
        *err = "damaged header: a file name without its end";
        return false;
    }
    return true;
}

// ---- descriptors ----------------------------------------------------------------------------

void EncodeDesc(const s_APS_IXDesc& d, uint8_t* b)
{
    // Reserved gaps and the tail of the block become zero. Any field added below needs its
    // counterpart in DecodeDesc at the same offset.
    std::memset(b, 0, kBlockSize);
    Put32(b, 4, d.RBN_IXNext_Desc);
    Put32(b, 8, d.RBN_1stIXSet);
    Put32(b, 12, d.RBN_1stSeqBlk);
    Put32(b, 16, d.RBN_LastSeqBlk);
    Put32(b, 20, d.RBN_DupRid);
    PutBytes(b, 24, d.IndexName, sizeof d.IndexName);
    Put8(b, 65, d.IndexType);
    Put8(b, 66, static_cast<uint8_t>(d.OKForQuery | d.UnqIdx << 1 | d.SeqOnly << 2));
    Put16(b, 81, d.NumKeyCol);
    Put16(b, 83, d.MaxKeyTextLen);
    Put16(b, 85, d.MaxKeyRecLen);
    Put16(b, 87, d.RidOffset);
    PutBytes(b, 97, d.TblDBAName, sizeof d.TblDBAName);
    PutBytes(b, 110, d.TblCIDName, sizeof d.TblCIDName);
    PutBytes(b, 175, d.TblName, sizeof d.TblName);
    Put8(b, 240, d.TblType);
    // The order of this array is the order on disk: four values at 241, 245, 249 and 253, which
    // DecodeDesc reads one by one.
    const int32_t tbl[] = {d.TblId, d.CntTblRid, d.CntTblBlks, d.PctTblBlks};
    for (int i = 0; i < 4; ++i)
        Put32(b, 241 + 4 * i, static_cast<uint32_t>(tbl[i]));
    Put32(b, 257, d.RBNTblStats);
    Put16(b, 261, static_cast<uint16_t>(d.CntTblStats));
    Put8(b, 263, d.BinPadChar);
    Put8(b, 264, d.CaseInsensitive);
    Put8(b, 265, static_cast<uint8_t>(d.DBMSType));
    Put32(b, 297, static_cast<uint32_t>(d.RelId));
    PutBytes(b, 301, d.RelDBAName, sizeof d.RelDBAName);
    PutBytes(b, 314, d.RelCIDName, sizeof d.RelCIDName);
    PutBytes(b, 379, d.RelTblName, sizeof d.RelTblName);
    PutBytes(b, 444, d.RelName, sizeof d.RelName);
    Put32(b, 509, d.RBN_RelatedIXDesc);
    // Ten values in disk order from 529 to 565. Inserting one in the middle would shift those
    // after it away from where DecodeDesc reads them.
    const int32_t stats[] = {d.CntKeyVal,          d.CntIdxLvl,          d.CntIdxBlk,
                             d.CntSeqBlk,          d.CntDupBlk,          d.CntDupRids,
                             d.CntDistinctKey_1_1, d.CntDistinctKey_1_2, d.CntDistinctKey_1_3,
                             d.CntDistinctKey_1_4};
    for (int i = 0; i < 10; ++i)
        Put32(b, 529 + 4 * i, static_cast<uint32_t>(stats[i]));
    Put32(b, 569, d.RBNExtStats);
    Put16(b, 573, static_cast<uint16_t>(d.CntExtStats));
    Put16(b, 575, static_cast<uint16_t>(d.ClusterFactor));
    // Every slot is written, used or not, so the caller's whole KeyColDef array must be
    // initialised. Slot 2 starts at 625 + 200 = 825. With 100-byte slots in a 4096-byte block,
    // APS_MAX_KEYCOLS can be at most 34.
    for (int k = 0; k < APS_MAX_KEYCOLS; ++k)
        EncodeKeyCol(d.KeyColDef[k], b + 625 + kKeyColLen * k);
}

void DecodeDesc(const uint8_t* b, s_APS_IXDesc* d)
{
    // Leaves pIXNext_Desc null; the block number in RBN_IXNext_Desc is the only link the disk
    // holds, and ReadDescriptors turns it into a pointer.
    std::memset(d, 0, sizeof *d);
    d->RBN_IXNext_Desc = Get32(b, 4);
    d->RBN_1stIXSet = Get32(b, 8);
    d->RBN_1stSeqBlk = Get32(b, 12);
    d->RBN_LastSeqBlk = Get32(b, 16);
    d->RBN_DupRid = Get32(b, 20);
    GetBytes(b, 24, d->IndexName, sizeof d->IndexName);
    d->IndexType = b[65];
    d->OKForQuery = b[66] & 1;
    d->UnqIdx = (b[66] >> 1) & 1;
    d->SeqOnly = (b[66] >> 2) & 1;
    d->NumKeyCol = Get16(b, 81);
    d->MaxKeyTextLen = Get16(b, 83);
    d->MaxKeyRecLen = Get16(b, 85);
    d->RidOffset = Get16(b, 87);
    GetBytes(b, 97, d->TblDBAName, sizeof d->TblDBAName);
    GetBytes(b, 110, d->TblCIDName, sizeof d->TblCIDName);
    GetBytes(b, 175, d->TblName, sizeof d->TblName);
    d->TblType = b[240];
    d->TblId = GetI32(b, 241);
    d->CntTblRid = GetI32(b, 245);
    d->CntTblBlks = GetI32(b, 249);
    d->PctTblBlks = GetI32(b, 253);
    d->RBNTblStats = Get32(b, 257);
    d->CntTblStats = GetI16(b, 261);
    d->BinPadChar = b[263];
    d->CaseInsensitive = b[264];
    d->DBMSType = static_cast<char>(b[265]);
    d->RelId = GetI32(b, 297);
    GetBytes(b, 301, d->RelDBAName, sizeof d->RelDBAName);
    GetBytes(b, 314, d->RelCIDName, sizeof d->RelCIDName);
    GetBytes(b, 379, d->RelTblName, sizeof d->RelTblName);
    GetBytes(b, 444, d->RelName, sizeof d->RelName);
    d->RBN_RelatedIXDesc = Get32(b, 509);
    d->CntKeyVal = GetI32(b, 529);
    d->CntIdxLvl = GetI32(b, 533);
    d->CntIdxBlk = GetI32(b, 537);
    d->CntSeqBlk = GetI32(b, 541);
    d->CntDupBlk = GetI32(b, 545);
    d->CntDupRids = GetI32(b, 549);
    d->CntDistinctKey_1_1 = GetI32(b, 553);
    d->CntDistinctKey_1_2 = GetI32(b, 557);
    d->CntDistinctKey_1_3 = GetI32(b, 561);
    d->CntDistinctKey_1_4 = GetI32(b, 565);
    d->RBNExtStats = Get32(b, 569);
    d->CntExtStats = GetI16(b, 573);
    d->ClusterFactor = GetI16(b, 575);
    for (int k = 0; k < APS_MAX_KEYCOLS; ++k)
        DecodeKeyCol(b + 625 + kKeyColLen * k, &d->KeyColDef[k]);
}

// ---- the reader -------------------------------------------------------------------------------

IndexFile::~IndexFile() { CloseIndex(this); }

// Can be called repeatedly: the descriptor number is set to -1 after closing, so a second call
// cannot close a number the system has since given to another file. The path is kept, and pointers
// from FindIndex end here.
void CloseIndex(IndexFile* f)
{
    if (f->fd >= 0)
        close(f->fd);
    f->fd = -1;
    f->descs.clear();
    f->image.clear();
    // Resetting the header also drops its pointer to the first descriptor, which was just
    // destroyed.
    f->hdr = s_APS_IXFileHdr{};
}

namespace {

bool ReadAt(const IndexFile& f, uint32_t rbn, uint8_t* buf)
{
    // A non-empty image means the index was opened in memory, and all blocks then come from it,
    // none from the file.
    if (!f.image.empty()) {
        // The sum is done in 64 bits, so block 4294967295 does not wrap round to 0. With an image
        // of 8192 bytes, block 1 ends at 8192 and passes, while block 2 would end at 12288 and
        // fails.
        if (static_cast<uint64_t>(rbn + 1ull) * kBlockSize > f.image.size())
            return false;
        std::memcpy(buf, f.image.data() + static_cast<size_t>(rbn) * kBlockSize, kBlockSize);
        return true;
    }
    // pread leaves the file position alone, so reads do not depend on their order. A partly read
    // block counts as a failure.
    ssize_t n = pread(f.fd, buf, kBlockSize, static_cast<off_t>(rbn) * kBlockSize);
    return n == static_cast<ssize_t>(kBlockSize);
}

// Puts the path before the reason, closes the index and returns false, so callers can return its
// result directly. `why` may be *err itself: the new text is complete before it is assigned.
bool Fail(IndexFile* f, std::string* err, const std::string& why)
{
    *err = f->path + ": " + why;
    CloseIndex(f);
    return false;
}

// The descriptor chain from the header: every block inside the file, no
// more descriptors than the header counts.
bool ReadDescriptors(IndexFile* f, std::string* err)
{
    uint8_t blk[kBlockSize];
    uint32_t rbn = f->hdr.RBN_IX1st_Desc;
    // The header's count bounds the loop, so a chain that runs in a circle still ends; it then
    // leaves a block number other than 0 and is refused below.
    for (int i = 0; i < f->hdr.Cnt_IX_Desc; ++i) {
        // Block 0 is the header, so 0 serves as the end of the chain. Meeting it here means the
        // chain is shorter than counted, for example 0 after two descriptors where the header says
        // three.
        if (rbn == 0 || rbn >= f->hdr.IXFBlocks || !ReadAt(*f, rbn, blk))
            return Fail(f, err, "damaged descriptor chain (block " + std::to_string(rbn) + ")");
        f->descs.emplace_back();
        DecodeDesc(blk, &f->descs.back());
        rbn = f->descs.back().RBN_IXNext_Desc;
    }
    if (rbn != 0)
        return Fail(f, err, "damaged descriptor chain (more descriptors than the header counts)");
    // Pointers are set only now that the vector is complete, since emplace_back may move the
    // elements while it grows. For the same reason nothing may be added to descs afterwards.
    f->hdr.pIX1st_Desc = f->descs.empty() ? nullptr : &f->descs[0];
    for (size_t i = 0; i < f->descs.size(); ++i)
        f->descs[i].pIXNext_Desc = i + 1 < f->descs.size() ? &f->descs[i + 1] : nullptr;
    return true;
}

}  // namespace

// On success the index is fully loaded and linked; on failure it is closed and *err holds the path
// and the reason. The steps build on each other: size, image, header, block count, then the
// descriptor chain.
bool OpenIndex(const std::string& path, bool inMemory, IndexFile* f, std::string* err)
{
    // Lets an IndexFile be used again for another file without leaking the descriptor or keeping
    // old blocks.
    CloseIndex(f);
    f->path = path;
    KqtInput in = KqtOpenInput(path, KqtInputUse::Positioned);
    f->fd = in.Fd;
    if (f->fd < 0)
        return Fail(f, err, "cannot be read: " + in.Why);
    const struct stat& st = in.St;
    // Tested on its own because 0 is a whole multiple of the block size and deserves a clearer
    // message.
    if (st.st_size == 0)
        return Fail(f, err, "it is empty, not an index file");
    if (st.st_size < static_cast<off_t>(kBlockSize) || st.st_size % kBlockSize != 0)
        return Fail(f, err, "not an index file (its size is not a whole number of 4096-byte blocks)");
    uint64_t blocks = static_cast<uint64_t>(st.st_size) / kBlockSize;
    // The image must be filled before the first ReadAt, which prefers it as soon as it is not
    // empty. The file stays open in this mode too, because GetInfo and GetBlock take a negative fd
    // as not open.
    if (inMemory) {
        f->image.resize(static_cast<size_t>(st.st_size));
        if (pread(f->fd, f->image.data(), f->image.size(), 0) != static_cast<ssize_t>(f->image.size()))
            return Fail(f, err, "cannot be read");
    }
    uint8_t blk[kBlockSize];
    if (!ReadAt(*f, 0, blk))
        return Fail(f, err, "cannot be read");
    if (!DecodeHeader(blk, &f->hdr, err))
        return Fail(f, err, *err);
    // A file of 20480 bytes must announce 5 blocks. Once this holds, ReadDescriptors can compare
    // block numbers with IXFBlocks to know they lie inside the file.
    if (f->hdr.IXFBlocks != blocks)
        return Fail(f, err, "damaged header: " + std::to_string(f->hdr.IXFBlocks) + " blocks announced, " +
                                std::to_string(blocks) + " in the file");
    return ReadDescriptors(f, err);
}

// Compares names exactly, case included, and returns the first match or null. The result points
// into f.descs and must not be used after the index is closed or reopened.
const s_APS_IXDesc* FindIndex(const IndexFile& f, const std::string& name)
{
    for (const s_APS_IXDesc& d : f.descs)
        if (name == d.IndexName)
            return &d;
    return nullptr;
}

// Gives out the index's own header, not a copy, and with it the linked descriptors. They stay
// valid until CloseIndex.
int16_t GetInfo(void* hIX, s_APS_IXFileHdr** out)
{
    auto* f = static_cast<IndexFile*>(hIX);
    if (!f || f->fd < 0 || !out)
        return kReadFailed;
    *out = &f->hdr;
    return 0;
}

// `buf` must hold a full block. A number beyond the end gives kReadFailed, in memory as well as
// from the file.
int16_t GetBlock(void* hIX, uint32_t rbn, void* buf)
{
    auto* f = static_cast<IndexFile*>(hIX);
    if (!f || f->fd < 0 || !buf)
        return kReadFailed;
    // Counts requests, not disk reads: blocks served from the image and reads that fail are
    // included, while the blocks OpenIndex reads are not.
    ++f->blockReads;
    return ReadAt(*f, rbn, static_cast<uint8_t*>(buf)) ? 0 : kReadFailed;
}

}  // namespace ixb
