// fakedrvk - the fake catalog driver's members of columns, keys, indexes and
// checks: they answer from the fixture catalog of fakedrv, as a product
// driver answers from its catalog tables.
#include "cssint.h"
#include "fakedrv.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// Turns a member's slot into a function that answers the call by copying fixture entries into the
// caller's request record. FakeDrvKeyServer picks the function, and the Server template adapts
// those that need just the request. Servers for one table resolve the cached table record through
// TableOf and Find, while the two list servers scan the whole fixture themselves. Result entries
// come from the heap named in the request and are chained in order through a `last` pointer. No
// state is kept here between calls; what can vary is the fixture and the mark that FakeDrvAltered
// reports for a table.
const FakeDrvTable* FakeDrvFixture(int* n);
FakeDrvServer FakeDrvKeyServer(int slot);

namespace {

// Cuts a text that is too long and still ends it with a zero; a null text becomes an empty one, so
// optional fixture fields can be passed straight in.
void Put(char* field, size_t size, const char* text) { std::snprintf(field, size, "%s", text ? text : ""); }

// Scans the fixture in order without regard to case, and the first match wins. The result points
// into the fixture array itself, which ServeGetIdx relies on to work out a table's position.
const FakeDrvTable* Find(const char* creator, const char* name)
{
    // A table marked 'D' is treated as absent even though the fixture still holds it, so each
    // server that goes through TableOf answers as if it did not exist. The list servers do not
    // come this way and do not look at the mark.
    if (FakeDrvAltered(creator, name) == 'D')
        return nullptr;
    int n = 0;
    const FakeDrvTable* cat = FakeDrvFixture(&n);
    for (int i = 0; i < n; ++i)
        if (creator && name && strcasecmp(cat[i].Creator, creator) == 0 && strcasecmp(cat[i].Name, name) == 0)
            return &cat[i];
    return nullptr;
}

// The fixture's table of a cached table record.
const FakeDrvTable* TableOf(const s_CSS_IntTbl* t)
{
    // A record without its creator cannot be looked up and counts as not found, which lets callers
    // test one null result for all these cases.
    return t && t->pCID ? Find(t->pCID->pCIDName, t->pTblName) : nullptr;
}

// The generic form of the fixture's type names.
struct TypeRow {
    const char* Name;
    // ServeGetCol derives more than the class from this value: 6 makes a column signed, and 9
    // makes it neither searchable nor orderable and sets the record's LobColSeq. Changing a row's
    // class changes those answers too.
    uint8_t Class;
    uint8_t DataType;
    int16_t Code;
};
const TypeRow kTypes[] = {
    {"CHAR", 1, 2, 1},      {"VARCHAR", 3, 4, 12}, {"INTEGER", 6, 22, 4}, {"SMALLINT", 6, 21, 5},
    {"DECIMAL", 6, 28, 3},  {"TIMESTAMP", 7, 43, 11}, {"CLOB", 9, 70, -1}, {"BLOB", 9, 71, -4},
};
// Matches the exact spelling, case included. A type missing from the table is not an error: it
// gets class 99, data type 199 and code 0, so its column is still delivered.
TypeRow TypeOf(const char* name)
{
    for (const TypeRow& r : kTypes)
        if (std::strcmp(r.Name, name) == 0)
            return r;
    return TypeRow{name, 99, 199, 0};
}

// Folds any heap failure into one return code, so a nonzero result means no block. ServeIdxList
// replaces that code with KQT_FAILED, the others pass on CSSERR_CTLBLKFAIL.
int16_t Alloc(KQT_HHEAP heap, size_t size, void** out)
{
    return memgfloc()->MemHeapAllocEntryLong(heap, static_cast<uint32_t>(size), out) == 0 ? 0 : CSSERR_CTLBLKFAIL;
}

// pCssGetColRec: the columns in fixture order, the key marks of a table.
int16_t ServeGetCol(void* req)
{
    auto* r = static_cast<CSS_ColRec*>(req);
    const FakeDrvTable* t = r ? TableOf(r->pTbl) : nullptr;
    // A table without columns is answered like an unknown one here, whereas ServeExpCol answers 0
    // with a count of 0 for it.
    if (!t || t->NumCols == 0)
        return CSSERR_CACHENOTFND;
    CSS_ColEle* last = nullptr;
    for (int i = 0; i < t->NumCols; ++i) {
        const FakeDrvColumn& c = t->Cols[i];
        void* blk = nullptr;
        // A failure part way leaves the entries made so far chained on the request, with NumCols
        // not yet set, so the caller must go by the return code.
        if (Alloc(r->hColHeap, CssColEleBytes(0), &blk))
            return CSSERR_CTLBLKFAIL;
        auto* e = static_cast<CSS_ColEle*>(blk);
        const TypeRow ty = TypeOf(c.DBMSType);
        Put(e->ColName, sizeof e->ColName, c.Name);
        Put(e->SysType, sizeof e->SysType, c.DBMSType);
        e->Class = ty.Class;
        e->DataType = ty.DataType;
        e->DBMSIntType = ty.Code;
        // For a table marked 'C' the first column reports length -1 in both fields, which makes
        // its definition differ from the fixture; later columns, and tables without the mark, keep
        // the fixture's length.
        e->Len = e->DBMSLen = i == 0 && FakeDrvAltered(t->Creator, t->Name) == 'C' ? -1 : c.Len;
        e->Precision = c.Precision;
        e->Scale = c.Scale;
        e->Nullable = c.Nullable;
        e->Signed = ty.Class == 6;
        e->Searchable = ty.Class != 9;
        e->Orderable = ty.Class != 9;
        // Column numbers start at 1, the same numbering as the ColId of a fixture check.
        e->ColNo = static_cast<int16_t>(i + 1);
        e->KeySeq = t->Type == 'T' ? c.KeySeq : 0;
        // Stays set once one column of class 9 has been seen, whatever columns follow.
        r->LobColSeq = r->LobColSeq || ty.Class == 9;
        (last ? last->pNext : r->pCols) = e;
        last = e;
    }
    r->NumCols = t->NumCols;
    r->SearchableAvail = r->OrderableAvail = CSS_AVAIL_YES;
    return 0;
}

// pCssExpColRec: the attributes asked for, with defaults and labels.
int16_t ServeExpCol(void* req)
{
    auto* r = static_cast<CSS_ColRec*>(req);
    const FakeDrvTable* t = r ? TableOf(r->pTbl) : nullptr;
    if (!t)
        return CSSERR_CACHENOTFND;
    // The request flags steer just the availability marks; the column values below are filled in
    // whether or not they were asked for. A mark that was not requested is left as the caller had
    // it.
    const s_CSSColAttrReq& u = r->UpdRqBlk;
    if (u.GetUpdatable)
        r->UpdatableAvail = CSS_AVAIL_YES;
    if (u.GetInsertable)
        r->InsertableAvail = CSS_AVAIL_YES;
    if (u.GetMustInsert)
        r->MustInsertAvail = CSS_AVAIL_YES;
    if (u.GetAutoUpdate)
        r->AutoUpdateAvail = CSS_AVAIL_YES;
    if (u.GetDefaultData)
        r->DefaultDataAvail = CSS_AVAIL_YES;
    if (u.GetDefaultType)
        r->DefaultTypeAvail = CSS_AVAIL_YES;
    // User types and identity are answered as not available, since no column value is supplied for
    // them below.
    if (u.GetUserType)
        r->UserTypeAvail = CSS_AVAIL_NO;
    if (u.GetIdentity)
        r->IdentityAvail = CSS_AVAIL_NO;
    r->LabelAvail = CSS_AVAIL_YES;
    CSS_ColEle* last = nullptr;
    for (int i = 0; i < t->NumCols; ++i) {
        const FakeDrvColumn& c = t->Cols[i];
        // The default's length sizes the entry, because the text is stored inside it. For the
        // default "0", dlen is 1, DefaultSize becomes 1 and two bytes are copied, so
        // CssColEleBytes must leave room for the closing zero.
        const size_t dlen = c.Default ? std::strlen(c.Default) : 0;
        void* blk = nullptr;
        if (Alloc(r->hColHeap, CssColEleBytes(dlen), &blk))
            return CSSERR_CTLBLKFAIL;
        auto* e = static_cast<CSS_ColEle*>(blk);
        Put(e->ColName, sizeof e->ColName, c.Name);
        e->Updatable = e->Insertable = t->Updatable;
        // A value must be supplied only when the column neither takes nulls nor has a default to
        // fall back on.
        e->MustInsert = !c.Nullable && !c.Default;
        e->DefaultData = c.Default != nullptr;
        if (c.Default) {
            e->DefaultType = 'L';
            e->DefaultSize = static_cast<int32_t>(dlen);
            std::memcpy(e->DefValue, c.Default, dlen + 1);
        }
        Put(e->Label, sizeof e->Label, c.Label);
        // Check number 2 in ColId marks the second column, reached at i = 1. A check with ColId 0
        // belongs to the table and matches no column here; IntTbl reports that kind.
        for (int k = 0; k < t->NumChk; ++k)
            if (t->Chk[k].ColId == i + 1)
                e->Check = 1;
        (last ? last->pNext : r->pCols) = e;
        last = e;
    }
    r->NumCols = t->NumCols;
    return 0;
}

// The key columns of a fixture table in key order (none for a view).
std::vector<const char*> KeyCols(const FakeDrvTable& t)
{
    // Starts with the maximum number of empty places so that columns can be dropped in by key
    // position, whatever their order in the table. With A at KeySeq 2 and B at KeySeq 1 the result
    // is B, A. A gap in the numbering would stay null, which Put writes as an empty name.
    std::vector<const char*> cols(CSS_MAX_KEY_COLS, nullptr);
    int n = 0;
    for (int i = 0; t.Type == 'T' && i < t.NumCols; ++i)
        if (t.Cols[i].KeySeq > 0 && t.Cols[i].KeySeq <= CSS_MAX_KEY_COLS) {
            cols[t.Cols[i].KeySeq - 1] = t.Cols[i].Name;
            // The highest position, not the number of marked columns, decides the length;
            // positions above CSS_MAX_KEY_COLS were skipped by the test above.
            n = std::max<int>(n, t.Cols[i].KeySeq);
        }
    cols.resize(n);
    return cols;
}

// pCssGetPKDRec: the key of a table with key marks.
int16_t ServeGetPKD(void* req)
{
    auto* r = static_cast<CSS_PKRec*>(req);
    const FakeDrvTable* t = r ? TableOf(r->pTbl) : nullptr;
    const std::vector<const char*> cols = t ? KeyCols(*t) : std::vector<const char*>{};
    // Covers an unknown table, a view and a table without key marks alike.
    if (cols.empty())
        return CSSERR_CACHENOTFND;
    char name[CSS_NAME_LEN];
    std::snprintf(name, sizeof name, "%s", t->PKName ? t->PKName : "");
    Put(r->Owner, sizeof r->Owner, t->Creator);
    Put(r->Name, sizeof r->Name, name);
    Put(r->IOwner, sizeof r->IOwner, t->Creator);
    Put(r->IName, sizeof r->IName, name);
    // A name counts as system-made by its "SYS_" prefix alone; a key without a name gets an empty
    // one and is not counted so.
    r->SysName = std::strncmp(name, "SYS_", 4) == 0;
    r->Enabled = 1;
    r->NumCols = static_cast<int16_t>(cols.size());
    for (size_t i = 0; i < cols.size(); ++i)
        Put(r->ColName[i], sizeof r->ColName[i], cols[i]);
    return 0;
}

// Without catalog services' matcher this falls back to exact equality, where a wildcard is just a
// character.
bool Like(const char* text, const char* pattern)
{
    CSS_PubFunc* css = cssgfloc();
    return css && css->pCSSLikeString ? css->pCSSLikeString(text, pattern) != 0 : std::strcmp(text, pattern) == 0;
}

// pCssGetPKDList: the tables with a key whose names match, sorted.
int16_t ServePKList(void* req)
{
    auto* r = static_cast<CSS_PLCtlRec*>(req);
    if (!r)
        return KQT_FAILED;
    int n = 0;
    const FakeDrvTable* cat = FakeDrvFixture(&n);
    std::vector<const FakeDrvTable*> keyed;
    for (int i = 0; i < n; ++i)
        if (!KeyCols(cat[i]).empty() && Like(cat[i].Creator, r->CidName) && Like(cat[i].Name, r->TblName))
            keyed.push_back(&cat[i]);
    if (keyed.empty())
        return CSSERR_CACHENOTFND;
    // Sorts pointers by creator, then name, in byte order, so the fixture keeps its own order, on
    // which the index ids of ServeGetIdx depend.
    std::sort(keyed.begin(), keyed.end(), [](const FakeDrvTable* a, const FakeDrvTable* b) {
        int c = std::strcmp(a->Creator, b->Creator);
        return c != 0 ? c < 0 : std::strcmp(a->Name, b->Name) < 0;
    });
    s_CSSPKList* last = nullptr;
    for (const FakeDrvTable* t : keyed) {
        void* blk = nullptr;
        if (memgfloc()->MemHeapAllocEntry(r->hListHeap, sizeof(s_CSSPKList), &blk) != 0)
            return KQT_FAILED;
        auto* e = static_cast<s_CSSPKList*>(blk);
        Put(e->CreatorID, sizeof e->CreatorID, t->Creator);
        Put(e->TableName, sizeof e->TableName, t->Name);
        e->Type = 'D';
        (last ? last->pNext : r->pPkList) = e;
        last = e;
        // Adds to the count the request came with, so the caller must pass it in as 0.
        ++r->NumRecs;
    }
    return 0;
}

// Counts up to the first null name and stops at 8 at the latest, so an entry using all eight
// places needs no null after them.
int IndexCols(const FakeDrvIndex& x)
{
    int n = 0;
    while (n < 8 && x.Cols[n])
        ++n;
    return n;
}

// One key column: its name without the '-' of a descending one.
void PutIdxCol(const char* spec, char* name, size_t size, uint8_t* ordering)
{
    // "CITY-" has length 5, so four characters are copied and the ordering is 'D'; "CITY" is
    // copied whole with 'A'. The length test keeps an empty name from being read before its start.
    size_t len = std::strlen(spec);
    const bool desc = len > 0 && spec[len - 1] == '-';
    std::snprintf(name, size, "%.*s", static_cast<int>(desc ? len - 1 : len), spec);
    *ordering = desc ? 'D' : 'A';
}

// pCssGetIdxRec: the indexes of a table in fixture order, each set with
// room for 64 key columns.
int16_t ServeGetIdx(void* req)
{
    auto* r = static_cast<CSS_IdxRec*>(req);
    const FakeDrvTable* t = r ? TableOf(r->pTbl) : nullptr;
    if (!t || t->NumIdx == 0)
        return CSSERR_CACHENOTFND;
    int nt = 0;
    const FakeDrvTable* cat = FakeDrvFixture(&nt);
    CSS_IdxSet* last = nullptr;
    for (int i = 0; i < t->NumIdx; ++i) {
        const FakeDrvIndex& x = t->Idx[i];
        void* blk = nullptr;
        if (Alloc(r->hIdxHeap, CssIdxSetBytes(CSS_MAX_KEY_COLS), &blk))
            return CSSERR_CTLBLKFAIL;
        auto* e = static_cast<CSS_IdxSet*>(blk);
        // Builds an id from the table's position in the fixture and the index's position in the
        // table: the second index of the third table gets 1000 + 2 * 10 + 1 = 1021. Ids stay
        // distinct as long as no table has more than ten indexes. The subtraction needs t and cat
        // to lie in the same array.
        e->IdxOBid = static_cast<int32_t>(1000 + (t - cat) * 10 + i);
        Put(e->CreatorID, sizeof e->CreatorID, t->Creator);
        Put(e->IndexName, sizeof e->IndexName, x.Name);
        e->UniqueFlag = x.Unique;
        e->ClusterFlag = x.Cluster;
        e->IdxPK = x.PrimaryKey;
        e->Defer = 'N';
        e->DeferInit = 'I';
        e->NumCols = static_cast<int16_t>(IndexCols(x));
        e->KeyCols = x.KeyCols;
        for (int k = 0; k < e->NumCols; ++k)
            PutIdxCol(x.Cols[k], e->Col[k].ColName, sizeof e->Col[k].ColName, &e->Col[k].Ordering);
        (last ? last->pNext : r->pIdx) = e;
        last = e;
        ++r->NumIdx;
    }
    return 0;
}

// pCssGetIdxList: every table's indexes, but for the tables that catalog
// services' CSSFindTblList finds in the exclusion list.
int16_t ServeIdxList(void* req)
{
    auto* r = static_cast<CSS_ILCtlRec*>(req);
    // The database record is required because its name goes into each entry and into the exclusion
    // test.
    if (!r || !r->pDBA)
        return KQT_FAILED;
    int n = 0;
    const FakeDrvTable* cat = FakeDrvFixture(&n);
    CSS_PubFunc* css = cssgfloc();
    s_CSSDbmsIndexList* last = nullptr;
    for (int i = 0; i < n; ++i) {
        const FakeDrvTable& t = cat[i];
        if (t.NumIdx == 0)
            continue;
        // Tested once per table before anything is allocated, so an excluded table leaves neither
        // entries nor counts.
        if (r->pExclList && css->pCSSFindTblList(r->pExclList, r->pDBA->pName, t.Creator, t.Name))
            continue;
        for (int j = 0; j < t.NumIdx; ++j) {
            const FakeDrvIndex& x = t.Idx[j];
            const int nc = IndexCols(x);
            void* blk = nullptr;
            // Sized for the columns this index really has, unlike the fixed room in ServeGetIdx,
            // so nothing may be added to Col beyond nc.
            if (Alloc(r->hListHeap, CssDbmsIndexListBytes(nc), &blk))
                return KQT_FAILED;
            auto* e = static_cast<s_CSSDbmsIndexList*>(blk);
            Put(e->DBAliasName, sizeof e->DBAliasName, r->pDBA->pName);
            Put(e->CreatorID, sizeof e->CreatorID, t.Creator);
            Put(e->TableName, sizeof e->TableName, t.Name);
            Put(e->DefinerID, sizeof e->DefinerID, t.Creator);
            Put(e->IndexName, sizeof e->IndexName, x.Name);
            e->PrimaryKey = x.PrimaryKey;
            e->Unique = x.Unique;
            e->NumCols = static_cast<int16_t>(nc);
            for (int k = 0; k < nc; ++k)
                PutIdxCol(x.Cols[k], e->Col[k].ColName, sizeof e->Col[k].ColName, &e->Col[k].Ordering);
            (last ? last->pNext : r->pIdxList) = e;
            last = e;
            ++r->NumRecs;
        }
    }
    // Distinguishes an empty result, be it from a fixture without indexes or from exclusions, from
    // a filled one; this too relies on NumRecs starting at 0.
    return r->NumRecs ? 0 : CSSERR_CACHENOTFND;
}

// pCssGetChkData: the check constraints of a table in fixture order.
int16_t ServeGetChk(void* req)
{
    auto* r = static_cast<CSS_CheckRec*>(req);
    const FakeDrvTable* t = r ? TableOf(r->pTbl) : nullptr;
    if (!t || t->NumChk == 0)
        return CSSERR_CACHENOTFND;
    CSS_CheckSet* last = nullptr;
    for (int i = 0; i < t->NumChk; ++i) {
        const FakeDrvCheck& c = t->Chk[i];
        void* blk = nullptr;
        if (Alloc(r->hChkHeap, sizeof(CSS_CheckSet), &blk))
            return CSSERR_CTLBLKFAIL;
        auto* e = static_cast<CSS_CheckSet*>(blk);
        // Numbered from 500 within the table, so the first checks of two tables share an id.
        e->DBMSIntId = 500 + i;
        // Points at the fixture's own text rather than a copy in the heap, so it must not be freed
        // or changed through the entry.
        e->pText = c.Text;
        e->TextLen = static_cast<int32_t>(std::strlen(c.Text));
        e->ColId = c.ColId;
        // Separates a check on one column (ColId from 1) from one on the table (ColId 0).
        e->Column = c.ColId > 0;
        e->Enabled = 1;
        e->Defer = 'N';
        e->DeferInit = 'I';
        Put(e->Owner, sizeof e->Owner, t->Creator);
        Put(e->Name, sizeof e->Name, c.Name);
        (last ? last->pNext : r->pChk) = e;
        last = e;
        ++r->NumChk;
    }
    return 0;
}

// Taking the server as a template argument yields a plain function for each one, which fits the
// FakeDrvServer pointer type. Just the second argument, the request, is passed on.
template <int16_t (*Serve)(void*)>
int16_t Server(int, void*, void* req, void*, int16_t)
{
    return Serve(req);
}

// pCssIntTBLProc: a table with checks of its own says so.
int16_t IntTbl(int, void* tbl, void*, void*, int16_t)
{
    // The table record arrives as the first argument here, not the second, which is why this
    // function does not go through Server.
    auto* t = static_cast<s_CSS_IntTbl*>(tbl);
    const FakeDrvTable* f = TableOf(t);
    // An unknown table or a null record gives a null f, so the loop does not run and the record is
    // left untouched. The flag is only ever raised, and the answer is 0 in every case.
    for (int k = 0; f && k < f->NumChk; ++k)
        if (f->Chk[k].ColId == 0)
            t->TChkActv = 1;
    return 0;
}

}  // namespace

// The numbers are member offsets that CssDrvSlot turns into slots. Null tells the caller that this
// file has no server for the slot. A new server needs its case here, wrapped in Server if it works
// on the request alone.
FakeDrvServer FakeDrvKeyServer(int slot)
{
    switch (slot) {
    case static_cast<int>(CssDrvSlot(44)): return Server<ServeGetIdx>;
    case static_cast<int>(CssDrvSlot(48)): return Server<ServeGetPKD>;
    case static_cast<int>(CssDrvSlot(60)): return Server<ServeGetCol>;
    case static_cast<int>(CssDrvSlot(64)): return Server<ServeExpCol>;
    case static_cast<int>(CssDrvSlot(76)): return Server<ServePKList>;
    case static_cast<int>(CssDrvSlot(88)): return Server<ServeGetChk>;
    case static_cast<int>(CssDrvSlot(112)): return Server<ServeIdxList>;
    case static_cast<int>(CssDrvSlot(176)): return IntTbl;
    default: return nullptr;
    }
}
