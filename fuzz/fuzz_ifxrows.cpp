// fuzz_ifxrows - arbitrary bytes as a result record of an Informix catalog
// procedure, read as the drivers read it: the first byte picks the release,
// the second the record, the rest is the record as dynamic SQL left it.
// Every text taken from it stays inside its field and its column's width and
// fits the 65-byte catalog field it goes to (tables, synonyms, columns,
// primary keys and their list, indexes, unique constraints and the index
// list, relationships and their list, checks); a column row's type code and
// encoded length decode to lengths a record can hold; key entries name a
// cached column or none; a check text piece gives at most 32 characters.
#include "cssifx.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

// The release a library would name, and its binding: the records read here
// use neither.
static uint8_t g_ver = 21;
const IfxTraits& IfxRel()
{
    return *IfxTraitsOf(g_ver);
}
void QHdynamn(int16_t) {}

namespace {

template <int N>
void Text(const IfxVar<N>& v, int w)
{
    char out[CSS_NAME_LEN];
    if (!IfxTrim(v, w, out, sizeof out))
        return;
    size_t n = strnlen(out, sizeof out);
    if (n >= sizeof out || n > static_cast<size_t>(w) || n > static_cast<size_t>(N))
        abort();
}

// A VARCHAR written out in its record.
template <size_t S>
void Text(int16_t len, const char (&text)[S], int w)
{
    char out[CSS_NAME_LEN];
    if (!IfxTrim(len, text, w, out, sizeof out))
        return;
    size_t n = strnlen(out, sizeof out);
    if (n >= sizeof out || n > static_cast<size_t>(w) || n >= S)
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
T Take(const uint8_t* data, size_t size)
{
    T rec{};
    std::memcpy(&rec, data, std::min(size, sizeof rec));
    return rec;
}

template <class K>
void Read(int kind, const uint8_t* data, size_t size, const IfxTraits& r)
{
    switch (kind % 14) {
    case 0: {
        auto o = Take<typename K::ObjRec>(data, size);
        Text(o.Owner, r.Owner);
        Text(o.TblName, r.Name);
        Text(o.SynLoc, r.Loc);
        Text(o.SynOwner, r.Owner);
        Text(o.SynName, r.Name);
        break;
    }
    case 1: {
        auto t = Take<typename K::TltRec>(data, size);
        Text(t.Owner, r.Owner);
        Text(t.TblName, r.Name);
        break;
    }
    case 2: {
        auto c = Take<typename K::ColRec>(data, size);
        Text(c.ColName, r.Name);
        CSS_ColEle e{};
        e.Class = static_cast<uint8_t>(c.ColType & 0xff);
        int code = c.ColType > 255 ? c.ColType - 256 : c.ColType;
        IfxDecodeLength(&e, code, static_cast<uint16_t>(c.ColLen));
        if (e.Len < 0 || e.Len > 65535 || e.DBMSLen < 0)
            abort();
        break;
    }
    case 3: {
        auto x = Take<typename K::ColExp>(data, size);
        Text(x.Blob, r.Name);
        Text(x.Owner, r.Owner);
        Text(x.Nnc, r.Name);
        break;
    }
    case 4: {
        auto k = Take<typename K::PkdRec>(data, size);
        Text(k.PKOwner, r.Owner);
        Text(k.PKName, r.Name);
        Text(k.IdxOwner, r.Owner);
        Text(k.IdxName, r.Name);
        break;
    }
    case 5: {
        auto p = Take<typename K::PltRec>(data, size);
        Text(p.Owner, r.Owner);
        Text(p.Table, r.Name);
        break;
    }
    case 7: {
        auto x = Take<typename K::IdxRec>(data, size);
        Text(x.Owner, r.Owner);
        Text(x.NameLen, x.Name, r.Name);
        Keys(x.KeyCnt, x.Keys);
        break;
    }
    case 8: {
        auto u = Take<typename K::UnqRec>(data, size);
        Text(u.Owner, r.Owner);
        Text(u.Name, r.Name);
        Text(u.IdxName, r.Name);
        break;
    }
    case 9: {
        auto l = Take<typename K::IltRec>(data, size);
        Text(l.TOwner, r.Owner);
        Text(l.TName, r.Name);
        Text(l.IOwner, r.Owner);
        Text(l.INameLen, l.IName, r.Name);
        for (const auto& k : l.Keys)
            Text(k.CNameLen, k.CName, r.Name);
        break;
    }
    case 10: {
        auto g = Take<typename K::RelRec>(data, size);
        Text(g.RelOwner, r.Owner);
        Text(g.RelNameLen, g.RelName, r.Name);
        Text(g.DepIndex, r.Name);
        Text(g.ParIndex, r.Name);
        Text(g.DepOwner, r.Owner);
        Text(g.DepTable, r.Name);
        Text(g.ParOwner, r.Owner);
        Text(g.ParTable, r.Name);
        break;
    }
    case 11: {
        auto g = Take<typename K::RltRec>(data, size);
        Text(g.DepOwner, r.Owner);
        Text(g.DepTblName, r.Name);
        Text(g.RelName, r.Name);
        Text(g.ParOwner, r.Owner);
        Text(g.ParTblName, r.Name);
        break;
    }
    case 12: {
        auto k = Take<typename K::ChkRec>(data, size);
        Text(k.Owner, r.Owner);
        Text(k.Name, r.Name);
        break;
    }
    case 13: {
        auto p = Take<IfxChkTxt>(data, size);
        int n = IfxPieceLen(p);
        if (n > IFX_CHK_PIECE || n > std::max<int>(0, p.Text.Len))
            abort();
        break;
    }
    default: {
        auto x = Take<typename K::ObjExp>(data, size);
        Text(x.DBSpName, r.Name);
        break;
    }
    }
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
