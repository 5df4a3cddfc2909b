// fuzz_ifxrows - arbitrary bytes as a result record of an Informix catalog
// procedure, read as the drivers read it: the first byte picks the release,
// the second the record, the rest is the record as dynamic SQL left it.
// Every record is described once by its text fields (where the length and
// the text lie, the column's width); every text taken from it stays inside
// its field and its column's width and fits the 65-byte catalog field it
// goes to: tables, synonyms, columns, primary keys and their list, indexes,
// unique constraints and the index list, relationships and their list,
// checks, creators, the name space check, dbspaces, the signature,
// triggers, procedures, the violations row (null columns skipped) and
// dependencies. Beyond the texts: a column row's type code and encoded
// length decode to lengths a record can hold; key entries name a cached
// column or none; a check text piece gives at most 32 characters, a trigger
// or procedure piece at most 256 and a blank.
#include "cssifx.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

// The release a library would name, and its binding: the records read here
// use neither.
static uint8_t g_ver = 21;
const IfxTraits& IfxRel()
{
    return *IfxTraitsOf(g_ver);
}
void QHdynamn(int16_t) {}

namespace {

// A text field: its 16-bit length and its text (n characters and the
// terminator) at their offsets, the width its blanks are trimmed from
// ('O' owner, 'N' name, 'L' location, else the field's own), and the offset
// of its null indicator (-1: none).
struct Field {
    size_t Len, Text;
    int N;
    char W;
    long Ind = -1;
};

template <class T, class M>
size_t OffsetOf(M T::*m)
{
    static const T t{};
    return static_cast<size_t>(reinterpret_cast<const char*>(&(t.*m)) - reinterpret_cast<const char*>(&t));
}
template <class T, int N>
Field V(IfxVar<N> T::*m, char w)
{
    size_t at = OffsetOf(m);
    return {at, at + offsetof(IfxVar<N>, Text), N, w};
}
// A VARCHAR written out in its record (IFX_VAR_FIELD).
template <class T, size_t S>
Field V(int16_t T::*len, char (T::*text)[S], char w)
{
    return {OffsetOf(len), OffsetOf(text), static_cast<int>(S) - 1, w};
}
template <class T, int N>
Field NV(IfxNVar<N> T::*m, char w)
{
    size_t at = OffsetOf(m);
    return {at + offsetof(IfxNVar<N>, Len), at + offsetof(IfxNVar<N>, Text), N, w, static_cast<long>(at)};
}

int Width(char w, int n, const IfxTraits& r)
{
    return w == 'O' ? r.Owner : w == 'N' ? r.Name : w == 'L' ? r.Loc : n;
}

void CheckText(const uint8_t* rec, const Field& f, const IfxTraits& r)
{
    int16_t ind = 0, len = 0;
    if (f.Ind >= 0)
        std::memcpy(&ind, rec + f.Ind, sizeof ind);
    if (ind == -1)
        return;
    std::memcpy(&len, rec + f.Len, sizeof len);
    const int w = Width(f.W, f.N, r);
    char out[CSS_NAME_LEN];
    if (!IfxTrimText(len, reinterpret_cast<const char*>(rec + f.Text), f.N, w, out, sizeof out))
        return;
    size_t n = strnlen(out, sizeof out);
    if (n >= sizeof out || n > static_cast<size_t>(w) || n > static_cast<size_t>(f.N))
        abort();
}

// Key entries of an index row against a table of three cached columns.
void Keys(int16_t count, const int16_t* keys)
{
    static const char* const names[] = {"a", "b", "c"};
    alignas(s_CSS_IntColArray) char area[sizeof(s_CSS_IntColArray) + 3 * sizeof(s_CSSIntCol)] = {};
    auto* cols = reinterpret_cast<s_CSS_IntColArray*>(area);
    cols->NumCols = 3;
    for (int i = 0; i < 3; ++i)
        cols->Col[i].pColName = names[i];
    s_CSS_IntTbl tbl{};
    tbl.pCols = cols;
    if (count < 0 || count > IFX_MAX_KEYS)
        return;
    for (int j = 0; j < count; ++j) {
        const char* name = IfxKeyColumn(&tbl, keys[j]);
        int no = std::abs(static_cast<int>(keys[j]));
        if ((name != nullptr) != (no >= 1 && no <= 3))
            abort();
    }
}

template <class T>
T As(const uint8_t* rec)
{
    T t;
    std::memcpy(&t, rec, sizeof t);
    return t;
}

void TextPiece(int16_t trueLen, const IfxVar<IFX_TEXT_PIECE>& text)
{
    char out[IFX_TEXT_PIECE + 1];
    int n = IfxTextPiece(trueLen, text, out);
    if (n < 1 || n > IFX_TEXT_PIECE)
        abort();
}

// A record: its size, its text fields and what else is checked of it.
struct Rec {
    size_t Size;
    std::vector<Field> Texts;
    void (*More)(const uint8_t* rec) = nullptr;
};
template <class T>
Rec R(std::vector<Field> texts, void (*more)(const uint8_t*) = nullptr)
{
    return {sizeof(T), std::move(texts), more};
}

template <class K>
const std::vector<Rec>& Records()
{
    using Ilt = typename K::IltRec;
    static const std::vector<Rec> recs = [] {
        using O = typename K::ObjRec;
        using I = typename K::IdxRec;
        using G = typename K::RelRec;
        std::vector<Field> ilt{V(&Ilt::TOwner, 'O'), V(&Ilt::TName, 'N'), V(&Ilt::IOwner, 'O'),
                               V(&Ilt::INameLen, &Ilt::IName, 'N')};
        for (int k = 0; k < IFX_MAX_KEYS; ++k) {
            static const Ilt t{};
            size_t at = static_cast<size_t>(reinterpret_cast<const char*>(&t.Keys[k]) -
                                            reinterpret_cast<const char*>(&t));
            using C = std::remove_reference_t<decltype(t.Keys[0])>;
            Field f = V(&C::CNameLen, &C::CName, 'N');
            ilt.push_back({at + f.Len, at + f.Text, f.N, f.W});
        }
        return std::vector<Rec>{
            R<O>({V(&O::Owner, 'O'), V(&O::TblName, 'N'), V(&O::SynLoc, 'L'), V(&O::SynOwner, 'O'),
                  V(&O::SynName, 'N')}),
            R<typename K::ObjExp>({V(&K::ObjExp::DBSpName, 'N')}),
            R<typename K::TltRec>({V(&K::TltRec::Owner, 'O'), V(&K::TltRec::TblName, 'N')}),
            R<typename K::ColRec>({V(&K::ColRec::ColName, 'N')},
                                  [](const uint8_t* rec) {
                                      auto c = As<typename K::ColRec>(rec);
                                      CSS_ColEle e{};
                                      e.Class = static_cast<uint8_t>(c.ColType & 0xff);
                                      int code = c.ColType > 255 ? c.ColType - 256 : c.ColType;
                                      IfxDecodeLength(&e, code, static_cast<uint16_t>(c.ColLen));
                                      // A length below 0 is passed on only as the catalog's own
                                      // smallint, for catalog services to refuse as damaged.
                                      const bool asStored = e.DBMSLen == static_cast<int16_t>(c.ColLen);
                                      if (e.Len < 0 || e.Len > 65535 || (e.DBMSLen < 0 && !asStored))
                                          abort();
                                  }),
            R<typename K::ColExp>({V(&K::ColExp::Blob, 'N'), V(&K::ColExp::Owner, 'O'), V(&K::ColExp::Nnc, 'N')}),
            R<typename K::PkdRec>({V(&K::PkdRec::PKOwner, 'O'), V(&K::PkdRec::PKName, 'N'),
                                   V(&K::PkdRec::IdxOwner, 'O'), V(&K::PkdRec::IdxName, 'N')},
                                  [](const uint8_t* rec) {
                                      auto k = As<typename K::PkdRec>(rec);
                                      Keys(k.KeyCnt, k.Keys);
                                  }),
            R<typename K::PltRec>({V(&K::PltRec::Owner, 'O'), V(&K::PltRec::Table, 'N')}),
            R<I>({V(&I::Owner, 'O'), V(&I::NameLen, &I::Name, 'N')},
                 [](const uint8_t* rec) {
                     auto x = As<I>(rec);
                     Keys(x.KeyCnt, x.Keys);
                 }),
            R<typename K::UnqRec>({V(&K::UnqRec::Owner, 'O'), V(&K::UnqRec::Name, 'N'), V(&K::UnqRec::IdxName, 'N')}),
            R<Ilt>(ilt),
            R<G>({V(&G::RelOwner, 'O'), V(&G::RelNameLen, &G::RelName, 'N'), V(&G::DepIndex, 'N'),
                  V(&G::ParIndex, 'N'), V(&G::DepOwner, 'O'), V(&G::DepTable, 'N'), V(&G::ParOwner, 'O'),
                  V(&G::ParTable, 'N')}),
            R<typename K::RltRec>({V(&K::RltRec::DepOwner, 'O'), V(&K::RltRec::DepTblName, 'N'),
                                   V(&K::RltRec::RelName, 'N'), V(&K::RltRec::ParOwner, 'O'),
                                   V(&K::RltRec::ParTblName, 'N')}),
            R<typename K::ChkRec>({V(&K::ChkRec::Owner, 'O'), V(&K::ChkRec::Name, 'N')}),
            R<IfxChkTxt>({}, [](const uint8_t* rec) {
                auto p = As<IfxChkTxt>(rec);
                int n = IfxPieceLen(p);
                if (n > IFX_CHK_PIECE || n > std::max<int>(0, p.Text.Len))
                    abort();
            }),
            R<typename K::CltRec>({V(&K::CltRec::Owner, 'O')}),
            R<typename K::CnsRec>({V(&K::CnsRec::ConflictCreator, 'O'), V(&K::CnsRec::ConflictObject, 'N')}),
            R<typename K::FDspRec>({V(&K::FDspRec::DspOwner, 'O'), V(&K::FDspRec::DspName, 'N')}),
            R<typename K::SltRec>({V(&K::SltRec::DspOwner, 'O'), V(&K::SltRec::DspName, 'N')}),
            R<IfxSigRec>({V(&IfxSigRec::Sig, 0)}),
            R<typename K::SynRec>({V(&K::SynRec::SOwner, 'O'), V(&K::SynRec::SName, 'N'), V(&K::SynRec::ROwner, 'O'),
                                   V(&K::SynRec::RName, 'N'), V(&K::SynRec::Loc, 'L')}),
            R<typename K::YltRec>({V(&K::YltRec::SOwner, 'O'), V(&K::YltRec::SName, 'N'), V(&K::YltRec::ROwner, 'O'),
                                   V(&K::YltRec::RName, 'N')}),
            R<typename K::FltRec>({V(&K::FltRec::Owner, 'O'), V(&K::FltRec::Name, 'N')}),
            R<typename K::TriRec>({V(&K::TriRec::Owner, 'O'), V(&K::TriRec::NameLen, &K::TriRec::Name, 'N')}),
            R<IfxTriTxt>({}, [](const uint8_t* rec) {
                auto p = As<IfxTriTxt>(rec);
                TextPiece(p.TrueLen, p.Text);
            }),
            R<typename K::PrcRec>({V(&K::PrcRec::Owner, 'O'), V(&K::PrcRec::Name, 'N')}),
            R<IfxPrcTxt>({}, [](const uint8_t* rec) {
                auto p = As<IfxPrcTxt>(rec);
                TextPiece(p.TrueLen, p.Text);
            }),
            R<typename K::VioRec>({NV(&K::VioRec::VOwner, 'O'), NV(&K::VioRec::VName, 'N'),
                                   NV(&K::VioRec::DOwner, 'O'), NV(&K::VioRec::DName, 'N')}),
            R<typename K::DepRec>({V(&K::DepRec::ReqCid, 'O'), V(&K::DepRec::ReqNameLen, &K::DepRec::ReqName, 'N'),
                                   V(&K::DepRec::RefCid, 'O'), V(&K::DepRec::RefNameLen, &K::DepRec::RefName, 'N')}),
        };
    }();
    return recs;
}

template <class K>
void Read(int kind, const uint8_t* data, size_t size, const IfxTraits& r)
{
    const std::vector<Rec>& recs = Records<K>();
    const Rec& rec = recs[static_cast<size_t>(kind) % recs.size()];
    // The record as dynamic SQL left it: what the bytes give, zeros after.
    std::vector<uint8_t> buf(rec.Size, 0);
    std::memcpy(buf.data(), data, std::min(size, rec.Size));
    for (const Field& f : rec.Texts)
        CheckText(buf.data(), f, r);
    if (rec.More)
        rec.More(buf.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    g_ver = data[0] % 2 ? 21 : 20;
    const IfxTraits& r = IfxRel();
    if (g_ver == 21)
        Read<Ifx921>(data[1], data + 2, size - 2, r);
    else
        Read<Ifx723>(data[1], data + 2, size - 2, r);
    return 0;
}
