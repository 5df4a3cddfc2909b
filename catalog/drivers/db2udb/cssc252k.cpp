// cssc252k - the DB2 UDB 5.20 embedded SQL groups of its own for indexes,
// keys, relationships, lists and checks (5.00 runs them on its rows of the
// 5.20 statement set): group 4 (a table's indexes from the catalog's key
// text "+DEPTNO-SALARY"), 6 (the primary key), 7 (a creator's
// relationships), 8 (one constraint's key columns from its 20-character
// slot lists), 10, 11, 12, 18, 20 (the primary key, relationship, creator,
// table space and index lists) and 16 (a table's checks with their texts).
//
// The 5.20 catalog pads creators to 8 characters and holds names of at most
// 18: every width comes from the statement's host variable (c.Len), a
// creator fetched loses its trailing blanks, and a name longer than its host
// variable is answered without a statement, never cut.
#include "cssesql.h"
#include "csskeytx.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace db2esql {

namespace {

// A fetched string into a request field: ended within the field (the host
// variables of 5.20 are all shorter than the 65-byte fields).
void Copy(char* field, size_t size, const char* hv)
{
    const size_t n = strnlen(hv, size - 1);
    std::memcpy(field, hv, n);
    field[n] = '\0';
}

// The list's creator and table name into cname and tname: an equality
// creator (SelMode's value 1 clear) blank-padded to 8 as the catalog stores
// it, a pattern unchanged. False with the exit's code in *rc when either does
// not fit: a pattern 7060 "PatternLen", an exact name 7071 (the catalog has
// none that long).
bool PutListSelection(Call& c, int16_t selMode, const char* cid, const char* name, int16_t* rc)
{
    if (((selMode & 1) && strnlen(cid, c.Len(HV_CNAME)) >= c.Len(HV_CNAME)) ||
        ((selMode & 2) && strnlen(name, c.Len(HV_TNAME)) >= c.Len(HV_TNAME))) {
        *rc = TooLong(c, __LINE__, "PatternLen");
        return false;
    }
    if (Db2PutListNames(c, cid, name, !(selMode & 1)))
        return true;
    *rc = NotFound(c, __LINE__);
    return false;
}

// ---- group 4: the indexes of a table --------------------------------------------
// One fetched index into a new set: its flags, the key columns of its key
// text and, when the release reads them, the clustering, key counts and a
// data definition part with the percent free (5.00 reads none of these and
// counts the names of the key text).
int16_t IndexSet(Call& c, CSS_IdxRec* r, CSS_IdxSet** out)
{
    Host& h = *c.H;
    Db2KeyCol cols[kIdxKeyRoom];
    // The table's own names first: a column named with a sign is one name.
    std::vector<const char*> tableCols;
    if (const s_CSS_IntColArray* a = r->pTbl ? CssTblCols(r->pTbl) : nullptr)
        for (int16_t i = 0; i < a->NumCols; ++i)
            tableCols.push_back(a->Col[i].pColName);
    const int32_t names = Db2SplitKeyText(h.colnames, c.Len(HV_COLNAMES), cols, kIdxKeyRoom, tableCols.data(),
                                          static_cast<int32_t>(tableCols.size()));
    // An index element has room for 16 key columns of 64 characters: more
    // fails the read rather than being cut.
    if (names == DB2_KEY_NAME_TOO_LONG || names > kIdxKeyRoom) {
        Run(c, S5_GIDX_CLOSE);
        return TooLong(c, __LINE__, names > kIdxKeyRoom ? "NumCols" : "ColName");
    }
    // A bare sign is a key position no catalog row names (a damaged row).
    for (int32_t j = 0; j < names; ++j)
        if (!cols[j].Name[0] || !Db2ColumnOfTable(r->pTbl, cols[j].Name)) {
            Run(c, S5_GIDX_CLOSE);
            return cols[j].Name[0] ? BadIndexKey(c, __LINE__, "Col=%.30s", cols[j].Name)
                                   : BadIndexKey(c, __LINE__, "KeySeq=%d Missing", static_cast<int>(j + 1));
        }
    // 5.00 reads no count.
    if (c.Reads(S5_GIDX_FETCH, HV_KEYCOLUMNS) && !IndexCountWhole(h.keycolumns, names, kIdxKeyRoom + 1)) {
        Run(c, S5_GIDX_CLOSE);
        return BadIndexKey(c, __LINE__, "NumCols=%d", h.keycolumns);
    }
    // The key text is read whole before the element: room for its names
    // only, not the 16 an element may hold (a table of 32767 indexes).
    auto* e = static_cast<CSS_IdxSet*>(HeapEntry(r->hIdxHeap, CssIdxSetBytes(names)));
    if (!e)
        return NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname);
    e->SysName = std::strncmp(h.iname, "SQL", 3) == 0;
    Copy(e->IndexName, sizeof e->IndexName, h.iname);
    Copy(e->CreatorID, sizeof e->CreatorID, h.icname);
    IndexRule(h, h.uniquerule, e);
    for (int32_t j = 0; j < names; ++j)
        PutKeyColumn(e, j, cols[j].Name, cols[j].Ordering);
    if (!c.Reads(S5_GIDX_FETCH, HV_KEYCOLUMNS)) {   // 5.00
        e->NumCols = static_cast<int16_t>(names);
        *out = e;
        return 0;
    }
    e->ClusterFlag = h.itype[0] == 'C';
    // Catalog services reads NumCols entries: never more than were stored.
    const int16_t stored = static_cast<int16_t>(names);
    e->NumCols = Clamp(h.keycolumns, stored);
    e->KeyCols = Clamp(h.keyunique == -1 ? h.keycolumns : h.keyunique, stored);
    auto* d = static_cast<CSS_IdxDDL*>(HeapEntry(r->hIdxHeap, sizeof(CSS_IdxDDL)));
    if (!d)
        return NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname);
    Db2Idx(d->DBMS)->PctFree = h.pctfree;
    e->pIdxDDL = d;
    *out = e;
    return 0;
}

}  // namespace

int16_t Indexes0520(Call& c, CSS_IdxRec* r)
{
    Host& h = *c.H;
    if (!PutTableNames(c, r->pTbl))
        return NotFound(c, __LINE__);
    const auto take = [&]() -> int16_t {
        // The catalog's index type of 4 characters always comes cut to
        // the 3 of its host variable (only its first letter is read); the
        // names and the key text are as wide as the catalog's columns.
        XlateChar(c.In, &h.uniquerule);
        TakeIn(c, HV_INAME);
        TakeIn(c, HV_ICNAME, true);
        TakeIn(c, HV_COLNAMES);
        return DB2F_GO_ON;
    };
    return IndexChain(c, r, S5_GIDX_OPEN, S5_GIDX_CLOSE, [&] { std::memset(h.colnames, 0, c.Len(HV_COLNAMES)); }, take,
                      [&](CSS_IdxSet** e) { return IndexSet(c, r, e); });
}

// ---- group 6: the primary key of a table -----------------------------------------
int16_t PrimaryKey0520(Call& c, CSS_PKRec* k)
{
    Host& h = *c.H;
    if (!PutTableNames(c, k->pTbl))
        return NotFound(c, __LINE__);
    int16_t n = 0;
    const int16_t walk = Db2Walk(c, S5_GPKD_OPEN, 0, [&] { h.keyseq_ind = 0; }, [&]() -> int16_t {
        // ColName holds 64 names: a 65th row or a cut name fails the read.
        if (n == CSS_MAX_KEY_COLS || c.Ca.sqlwarn[1] == 'W') {
            Run(c, S5_GPKD_CLOSE);
            return TooLong(c, __LINE__, "ColName");
        }
        TakeIn(c, HV_COLNAME);
        Copy(k->ColName[n], sizeof k->ColName[n], h.colname);
        ++n;
        return DB2F_GO_ON;
    });
    if (walk != DB2F_GO_ON)
        return walk;
    k->NumCols = n;
    if (!n)
        return NotFound(c, __LINE__);
    int16_t rc = 0;
    if (!PrimaryKeyName(c, S5_GPKD_NAME, &rc))
        return rc;
    TakeIn(c, HV_INAME);
    Copy(k->Name, sizeof k->Name, h.iname);
    k->SysName = std::strncmp(k->Name, "SQL", 3) == 0;
    return Leave(c, 0, __LINE__);
}

// ---- group 7: the relationships of a creator ---------------------------------------
// Section 12 gives every relationship in which the creator owns the
// dependent or the parent table.
int16_t Relationships0520(Call& c, CSS_Cid_RelSet* r)
{
    Host& h = *c.H;
    h.tname[0] = '\0';   // the reports name no table
    const auto take = [&]() -> int16_t {
        if (c.Ca.sqlwarn[1] == 'W') {   // a cut name would link the wrong tables
            Run(c, S5_GREL_CLOSE);
            return TooLong(c, __LINE__, "RelName");
        }
        TakeIn(c, HV_ICNAME, true);
        TakeIn(c, HV_INAME);
        TakeIn(c, HV_COLTYPE, true);
        TakeIn(c, HV_COLNAME);
        TakeIn(c, HV_TYPENAME);
        XlateChar(c.In, &h.nulls);
        XlateChar(c.In, &h.status);
        return DB2F_GO_ON;
    };
    return RelChain(c, r, c.Len(HV_CNAME), S5_GREL_OPEN, S5_GREL_CLOSE, take, [&](CSS_Cid_RelEnt* e) {
        e->DeleteRule = static_cast<uint8_t>(h.nulls);
        e->UpdateRule = static_cast<uint8_t>(h.status);
        e->Enabled = 1;
        e->SysName = std::strncmp(h.typename_, "SQL", 3) == 0;
        Copy(e->DepCIDName, sizeof e->DepCIDName, h.icname);
        Copy(e->DepTblName, sizeof e->DepTblName, h.iname);
        Copy(e->ParCIDName, sizeof e->ParCIDName, h.coltype);
        Copy(e->ParTblName, sizeof e->ParTblName, h.colname);
        Copy(e->RelName, sizeof e->RelName, h.typename_);
    });
}

// ---- group 8: the key columns of one constraint ----------------------------------------
namespace {

// Key columns a constraint's slot lists hold: 320 characters of 20-character slots.
constexpr int16_t kSlotRoom = 16;

// One side's key columns from its slot list: `n` elements of `type`, at
// positions 1 to n, after *last. 0 or the exit's result.
int16_t SlotSide(Call& c, CSS_RelConSet* r, const char* list, Hv hv, uint8_t type, int16_t n, CSS_Rel_ConEnt** last)
{
    Host& h = *c.H;
    for (int16_t k = 0; k < n; ++k) {
        auto* e = static_cast<CSS_Rel_ConEnt*>(HeapEntry(r->hMemHeap, sizeof(CSS_Rel_ConEnt)));
        if (!e)
            return NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname);
        e->Type = type;
        e->ColSeq = e->ColIdx = static_cast<int16_t>(k + 1);
        Db2SlotName(list, c.Len(hv), k, e->ColName);
        Append(r->pCon, *last, e);
    }
    return 0;
}

// Whether a slot list names a column past its first `n` slots.
bool SlotsPast(const Call& c, const char* list, Hv hv, int16_t n)
{
    char name[DB2_SLOT_NAME + 1];
    for (int16_t k = n; k < kSlotRoom; ++k) {
        Db2SlotName(list, c.Len(hv), k, name);
        if (name[0])
            return true;
    }
    return false;
}

}  // namespace

int16_t KeyPairs0520(Call& c, CSS_RelConSet* r)
{
    Host& h = *c.H;
    const auto name = [](const s_CSS_IntCID* cid) { return cid && cid->pCIDName ? cid->pCIDName : ""; };
    const auto table = [](const s_CSS_IntTbl* t) { return t && t->pTblName ? t->pTblName : ""; };
    if (!PutNames(c, name(r->pDCID), table(r->pDTBL)) ||
        !PutName(h.bname, c.Len(HV_BNAME), r->pRelName ? r->pRelName : ""))
        return NotFound(c, __LINE__);
    XlateStr(c.Out, h.bname, c.Len(HV_BNAME));
    const int32_t rc = Run(c, S5_GCON);
    if (rc == 100)
        return Leave(c, 0, __LINE__);   // not in the catalog: the request stays as the caller gave it
    if (rc)
        return DbmsError(c, __LINE__);   // a database error is no constraint left unmatched
    TakeIn(c, HV_COLNAME);
    TakeIn(c, HV_COLTYPE, true);
    TakeIn(c, HV_COLNAMES);
    TakeIn(c, HV_CHKTEXT);
    if (std::strcmp(h.coltype, name(r->pPCID)) || std::strcmp(h.colname, table(r->pPTBL)))
        return NotFound(c, __LINE__);
    // Both lists hold 16 slots: a count no key of them can have (a damaged
    // catalog) is refused before a slot past them is read, and so is one
    // below the names a list holds (its last columns would be lost).
    if (h.colcount < 1 || h.colcount > kSlotRoom)
        return BadKey(c, __LINE__, r, false, "NumCols=%d", h.colcount);
    const bool depPast = SlotsPast(c, h.colnames, HV_COLNAMES, h.colcount);
    if (depPast || SlotsPast(c, h.chktext, HV_CHKTEXT, h.colcount))
        return BadKey(c, __LINE__, r, !depPast, "NumCols=%d", h.colcount);
    r->NumCols = h.colcount;
    r->NumRecs = static_cast<int16_t>(2 * h.colcount);
    CSS_Rel_ConEnt* last = nullptr;
    if (int16_t rc2 = SlotSide(c, r, h.colnames, HV_COLNAMES, 1, h.colcount, &last))
        return rc2;
    if (int16_t rc2 = SlotSide(c, r, h.chktext, HV_CHKTEXT, 0, h.colcount, &last))
        return rc2;
    if (int16_t rc2 = KeysWhole(c, r))
        return rc2;
    return Leave(c, 0, __LINE__);
}

// ---- group 10: the tables with a primary key --------------------------------------------
int16_t ListPrimaryKeys0520(Call& c, CSS_PLCtlRec* l)
{
    Host& h = *c.H;
    int16_t rc = 0;
    if (!PutListSelection(c, l->SelMode, l->CidName, l->TblName, &rc))
        return rc;
    const uint16_t section = static_cast<uint16_t>(c.Stmt(S5_PLST_OPEN).section + l->SelMode);
    const auto keep = [&] {
        TakeIn(c, HV_BNAME);
        TakeIn(c, HV_BSCHEMA, true);
        return ListNamesFit(c, __LINE__);
    };
    return ListRows(c, S5_PLST_OPEN, section, l->hListHeap, &l->pPkList, &l->NumRecs, keep, [&](s_CSSPKList* e) {
        Copy(e->CreatorID, sizeof e->CreatorID, h.bschema);
        Copy(e->TableName, sizeof e->TableName, h.bname);
        e->Type = 'D';
    });
}

// ---- group 11: the relationships matching three names or patterns ------------------------
int16_t ListRelationships0520(Call& c, CSS_RLCtlRec* l)
{
    Host& h = *c.H;
    int16_t rc = 0;
    if (!PutListSelection(c, l->SelMode, l->CidName, l->TblName, &rc))
        return rc;
    if (!PutName(h.bname, c.Len(HV_BNAME), l->RelName))
        return (l->SelMode & 4) ? TooLong(c, __LINE__, "PatternLen") : NotFound(c, __LINE__);
    XlateStr(c.Out, h.bname, c.Len(HV_BNAME));
    const uint16_t section = static_cast<uint16_t>(c.Stmt(S5_RLST_OPEN).section + (l->SelMode & 7));
    const char* alias = c.Conn && c.Conn->pDBAliasName ? c.Conn->pDBAliasName : "";
    const auto keep = [&] {
        TakeIn(c, HV_ICNAME, true);
        TakeIn(c, HV_INAME);
        TakeIn(c, HV_COLTYPE, true);
        TakeIn(c, HV_COLNAME);
        TakeIn(c, HV_TYPENAME);
        if (c.Ca.sqlwarn[1] != 'W')
            return true;
        if (KqtTrcLevelOn(&c.Fr.f, 16))
            KqtTrc(&c.Fr.f, c.Site(), "SL16", __LINE__, "Skipped %.8s.%.18s: name cut", h.icname, h.typename_);
        ListSkipped(c, "relationship",
                    "relationship " + HostText(h.typename_) + " of table " + HostText(h.icname) + "." + HostText(h.iname),
                    kNameTooLong);
        return false;
    };
    return ListRows(c, S5_RLST_OPEN, section, l->hListHeap, &l->pFkList, &l->NumRecs, keep, [&](s_CSSFKList* e) {
        std::snprintf(e->DepDBAlias, sizeof e->DepDBAlias, "%s", alias);
        std::snprintf(e->ParDBAlias, sizeof e->ParDBAlias, "%s", alias);
        Copy(e->DepCID, sizeof e->DepCID, h.icname);
        Copy(e->DepTblName, sizeof e->DepTblName, h.iname);
        Copy(e->ParCID, sizeof e->ParCID, h.coltype);
        Copy(e->ParTblName, sizeof e->ParTblName, h.colname);
        Copy(e->RelName, sizeof e->RelName, h.typename_);
        e->Type = 'D';
    });
}

// ---- group 12: the creators matching a name or pattern ---------------------------------
int16_t ListCreators0520(Call& c, CSS_CLCtlRec* l)
{
    Host& h = *c.H;
    int16_t rc = 0;
    if (!PutListSelection(c, static_cast<int16_t>(l->SelMode & 1), l->CidName, "", &rc))
        return rc;
    const uint16_t section = static_cast<uint16_t>(c.Stmt(S5_CLST_OPEN).section + (l->SelMode & 1));
    const auto keep = [&] {
        TakeIn(c, HV_BSCHEMA, true);
        if (c.Ca.sqlwarn[1] != 'W')
            return true;
        ListSkipped(c, "creator", "creator " + HostText(h.bschema), kNameTooLong);
        return false;
    };
    return ListRows(c, S5_CLST_OPEN, section, l->hListHeap, &l->pCidRecs, &l->NumRecs, keep, [&](s_CSS_CidRec* e) {
        e->pDBA = l->pDBA;
        Copy(e->CName, sizeof e->CName, h.bschema);
    });
}

// ---- group 18: the table spaces of the database ------------------------------------------
int16_t ListSpaces0520(Call& c, CSS_SLCtlRec* l)
{
    Host& h = *c.H;
    const auto keep = [&] {
        TakeIn(c, HV_BNAME);
        XlateChar(c.In, &h.t1);
        if (c.Ca.sqlwarn[1] != 'W')
            return true;
        ListSkipped(c, "table space", "table space " + HostText(h.bname), kNameTooLong);
        return false;
    };
    return ListRows(c, S5_SLST_OPEN, 0, l->hListHeap, &l->pSpcList, &l->NumRecs, keep, [&](s_CSS_TspList* e) {
        Copy(e->Name, sizeof e->Name, h.bname);
        e->Implicit = 'N';
        e->Type = h.t1;
    });
}

// ---- group 20: the indexes of the database by kind ------------------------------------------
namespace {

// One listed index with its key columns. Null when a key column name is
// longer than 64 characters or the column count disagrees with the names of
// the key text (the row is left out, with a notice: a shorter or longer key
// is another index). 0 or the exit's result.
// `cols`: the split key text's room, one entry per character of the text
// (every name starts with its sign, so the text holds no more names than
// characters, and room past its names would stay empty: a damaged count of
// 32,767 would take 2 MB a row); made once for the whole list.
int16_t IndexListRow(Call& c, CSS_ILCtlRec* l, const char* alias, std::vector<Db2KeyCol>& cols,
                     s_CSSDbmsIndexList** out)
{
    Host& h = *c.H;
    *out = nullptr;
    const size_t textLen = c.Len(HV_COLNAMES);
    cols.resize(textLen);
    const int32_t names = Db2SplitKeyText(h.colnames, textLen, cols.data(), static_cast<int32_t>(textLen));
    const int16_t room = static_cast<int16_t>(std::max<int32_t>(std::min<int32_t>(h.colcount, names), 1));
    if (names == DB2_KEY_NAME_TOO_LONG) {
        if (KqtTrcLevelOn(&c.Fr.f, 16))
            KqtTrc(&c.Fr.f, c.Site(), "SL16", __LINE__, "Skipped %.8s.%.18s: key column name too long", h.icname,
                   h.iname);
        ListSkipped(c, "index", "index " + HostText(h.icname) + "." + HostText(h.iname),
                    "a key column name of it is longer than the list's field");
        return 0;
    }
    // A bare sign is a key position no catalog row names, as the index read
    // refuses it (7.20's list refuses a key row out of its place alike).
    for (int32_t j = 0; j < names; ++j)
        if (!cols[static_cast<size_t>(j)].Name[0]) {
            Run(c, S5_ILST_CLOSE, IndexListVariant(c, l, S5_ILST_OPEN));
            return BadIndexKey(c, __LINE__, "KeySeq=%d Missing", static_cast<int>(j + 1));
        }
    if (h.colcount != names) {
        ListSkipped(c, "index", "index " + HostText(h.icname) + "." + HostText(h.iname),
                    "its column count " + std::to_string(h.colcount) + " disagrees with its " + std::to_string(names) +
                        " key names");
        return 0;
    }
    auto* e = static_cast<s_CSSDbmsIndexList*>(HeapEntry(l->hListHeap, CssDbmsIndexListBytes(room)));
    if (!e)
        return NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname);
    std::snprintf(e->DBAliasName, sizeof e->DBAliasName, "%s", alias);
    Copy(e->CreatorID, sizeof e->CreatorID, h.icname);
    Copy(e->TableName, sizeof e->TableName, h.bname);
    Copy(e->DefinerID, sizeof e->DefinerID, h.bschema);
    Copy(e->IndexName, sizeof e->IndexName, h.iname);
    e->Unique = h.uniquerule == 'U';
    e->PrimaryKey = h.uniquerule == 'P';
    const int16_t stored = static_cast<int16_t>(std::min<int32_t>(names, room));
    for (int16_t j = 0; j < stored; ++j)
        PutKeyColumn(e, j, cols[j].Name, cols[j].Ordering);
    e->NumCols = stored;
    *out = e;
    return 0;
}

}  // namespace

// Sections 37 to 39 leave out the catalog's own indexes (SYSIBM, SYSCAT,
// SYSSTAT, SYSFUN: ExclType 2) and those named "SQL..." (4).
int16_t ListIndexes0520(Call& c, CSS_ILCtlRec* l)
{
    Host& h = *c.H;
    const char* alias = c.Conn && c.Conn->pDBAliasName ? c.Conn->pDBAliasName : "";
    std::vector<Db2KeyCol> cols;
    const auto take = [&] {
        XlateChar(c.In, &h.uniquerule);
        TakeIn(c, HV_BNAME);
        TakeIn(c, HV_INAME);
        TakeIn(c, HV_BSCHEMA, true);
        TakeIn(c, HV_ICNAME, true);
        TakeIn(c, HV_COLNAMES);
    };
    const auto fits = [&](bool cut) {
        if (!cut)
            return true;
        if (KqtTrcLevelOn(&c.Fr.f, 16))
            KqtTrc(&c.Fr.f, c.Site(), "SL16", __LINE__, "Skipped %.8s.%.18s: name cut", h.icname, h.iname);
        ListSkipped(c, "index", "index " + HostText(h.icname) + "." + HostText(h.iname), kNameTooLong);
        return false;
    };
    return IndexListChain(c, l, S5_ILST_OPEN, alias, [&] { std::memset(h.colnames, 0, c.Len(HV_COLNAMES)); }, take,
                          fits, [&](s_CSSDbmsIndexList** e) { return IndexListRow(c, l, alias, cols, e); });
}

// ---- group 16: the check constraints of a table -------------------------------------
// The text comes from section 75; a constraint of several columns keeps
// ColId 0, which saturates.
int16_t Checks0520(Call& c, CSS_CheckRec* r)
{
    Host& h = *c.H;
    return ChecksOf(c, r, {S5_GCHK_OPEN, S5_GCHK_CLOSE, S5_GCHK_FETCH, S5_GCHK_TEXT, &h.chkdata.len, h.chkdata.data,
                           c.Len(HV_CHKDATA), true, false});
}

}  // namespace db2esql
