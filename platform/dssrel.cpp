// dssrel - relationship definitions of the directory: kinds 'P' (defined for
// named creators), 'G' (generic) and 'D' (copies of DB2 for MVS relationships),
// each with its parent and dependent key columns and its predicates.
#include "dssint.h"

#include <vector>

namespace {

// A definition is identified by its kind, its dependent side and its name.
const char* const kWhereRel =
    " WHERE kind = ?1 AND depalias = ?2 AND depcreator = ?3 AND deptable = ?4 AND relname = ?5";
// dss_rel must stay first: DssIntDelKQTRel decides from the first table whether the definition
// existed.
const char* const kRelTables[] = {"dss_rel", "dss_relcol", "dss_relpred"};
// The side codes are stored as integers, 80 for the parent and 68 for the dependent side. ReadCols
// relies on that order twice: a descending sort brings the parent columns first, and the two codes
// serve as upper and lower limit of the value read. They are unrelated to the kinds, which use the
// same letters.
constexpr char kSidePar = 'P';
constexpr char kSideDep = 'D';

bool ValidKind(char kind)
{
    return kind == DSS_REL_MVS || kind == DSS_REL_DEFINED || kind == DSS_REL_GENERIC;
}

// The kind and the four names that identify a definition.
struct RelKey {
    // The key borrows the four texts and copies nothing, so the caller's strings must outlive it.
    char Kind;
    const char* Alias;
    const char* Creator;
    const char* Table;
    const char* Rel;
};

// A key from the caller's names; a null creator stands for the empty one.
RelKey MakeKey(char kind, const char* alias, const char* creator, const char* table, const char* rel)
{
    // The creator alone gets a default. The other pointers are taken over as they are, which is
    // why CheckKey has to run before a key is traced or bound.
    return RelKey{kind, alias, creator ? creator : "", table, rel};
}

// A name given by a caller, within its field. Creators may be null or empty
// (ODBC catalogs without schemas have none); other names are required.
int16_t CheckName(const char* op, const char* text, size_t width, const char* name, bool creator = false)
{
    // A null creator is accepted before DssCheckArg sees it; text[0] below is thus not read
    // through a null creator.
    if (creator && !text)
        return 0;
    if (int16_t rc = DssCheckArg(op, text, width, name))
        return rc;
    // The condition groups as (text[0] || creator) ? 0 : error, so an empty text passes for a
    // creator and is refused for another name.
    return text[0] || creator ? 0 : DssBadInput(op, DSSERR_BAD_PARM, name);
}

// Labels of the alias, creator, table and relationship name in reports.
const char* const kArgNames[] = {"alias", "creator", "table", "rel"};
// Same four positions as kArgNames, but with the header's member names, so that a bad definition
// is reported by the field that holds the bad value.
const char* const kHdrNames[] = {"pDepDBAliasName", "pDepCreatorID", "pDepTableName", "pRelName"};

// The names are reported through the array passed in, in the order alias, creator, table,
// relationship. The kind is checked first and has a fixed label.
int16_t CheckKey(const char* op, const RelKey& k, const char* const names[4] = kArgNames)
{
    if (!ValidKind(k.Kind))
        return DssBadInput(op, DSSERR_BAD_PARM, "kind");
    int16_t rc = 0;
    if ((rc = CheckName(op, k.Alias, DSS_ALIAS_LEN, names[0])) ||
        (rc = CheckName(op, k.Creator, DSS_NAME_LEN, names[1], true)) ||
        (rc = CheckName(op, k.Table, DSS_NAME_LEN, names[2])) || (rc = CheckName(op, k.Rel, DSS_NAME_LEN, names[3])))
        return rc;
    return 0;
}

// Fills parameters 1 to 5, the ones kWhereRel compares; the insert statements use the same numbers
// for the same columns and start their own values at 6. The kind is bound as an integer, and the
// cast keeps it within 0 to 255, the range ReadKind accepts.
void BindKey(DssStmt* st, const RelKey& k)
{
    st->Int(1, static_cast<unsigned char>(k.Kind));
    st->Text(2, k.Alias);
    st->Text(3, k.Creator);
    st->Text(4, k.Table);
    st->Text(5, k.Rel);
}

// ---- checks of a definition handed in ----------------------------------------

int16_t CheckColList(const char* op, const s_RDBRelIntColList* list, const char* name)
{
    // A column list is required and must hold at least one column. The upper limit keeps the
    // sequence numbers within what ReadCols takes back.
    if (!list || list->NumCols < 1 || list->NumCols > DSS_MAX_KEYCOLS)
        return DssBadInput(op, DSSERR_BAD_PARM, name);
    for (int i = 0; i < list->NumCols; ++i)
        if (int16_t rc = CheckName(op, list->Col[i].pColName, DSS_NAME_LEN, "pColName"))
            return rc;
    return 0;
}

int16_t CheckPredList(const char* op, const s_RDBRelIntPredList* list)
{
    // Predicates are optional: a null list and a list with a count of zero both pass, and both end
    // up as no rows in dss_relpred.
    if (!list)
        return 0;
    if (list->NumPreds < 0 || list->NumPreds > DSS_MAX_PREDS)
        return DssBadInput(op, DSSERR_BAD_PARM, "NumPreds");
    for (int i = 0; i < list->NumPreds; ++i) {
        const s_RDBRelIntExpr* par = list->Pred[i].pParExpr;
        const s_RDBRelIntExpr* dep = list->Pred[i].pDepExpr;
        // Both expressions of a predicate must be present, but either may have length zero.
        // InsertPreds reads through these pointers without testing them again.
        if (!par || !dep || par->Len < 0 || dep->Len < 0)
            return DssBadInput(op, DSSERR_BAD_PARM, "pPredList");
    }
    return 0;
}

// Checks the whole definition before a session is opened. The storing functions depend on it,
// since they follow the list pointers and use the counts without checks of their own.
int16_t CheckDef(const char* op, const s_RDBRelIntHdr* d)
{
    RelKey key = MakeKey(d->Type, d->pDepDBAliasName, d->pDepCreatorID, d->pDepTableName, d->pRelName);
    int16_t rc = 0;
    if ((rc = CheckKey(op, key, kHdrNames)) ||
        (rc = CheckName(op, d->pParDBAliasName, DSS_ALIAS_LEN, "pParDBAliasName")) ||
        (rc = CheckName(op, d->pParCreatorID, DSS_NAME_LEN, "pParCreatorID", true)) ||
        (rc = CheckName(op, d->pParTableName, DSS_NAME_LEN, "pParTableName")))
        return rc;
    // The three texts below sit in the header itself and are tested for width alone; an empty one
    // is accepted.
    if (!DssFits(d->Description, sizeof d->Description))
        return DssBadInput(op, DSSERR_TOO_LONG, "Description");
    if (!DssFits(d->ModUserId, sizeof d->ModUserId))
        return DssBadInput(op, DSSERR_TOO_LONG, "ModUserId");
    if (!DssFits(d->ModDateTime, sizeof d->ModDateTime))
        return DssBadInput(op, DSSERR_TOO_LONG, "ModDateTime");
    // A base creator that is null is left out of the check; one that is given has to fit a name
    // field but may be empty.
    if ((d->pBaseDepCreatorID && (rc = DssCheckArg(op, d->pBaseDepCreatorID, DSS_NAME_LEN, "pBaseDepCreatorID"))) ||
        (d->pBaseParCreatorID && (rc = DssCheckArg(op, d->pBaseParCreatorID, DSS_NAME_LEN, "pBaseParCreatorID"))))
        return rc;
    if ((rc = CheckColList(op, d->pParColList, "pParColList")) ||
        (rc = CheckColList(op, d->pDepColList, "pDepColList")) || (rc = CheckPredList(op, d->pPredList)))
        return rc;
    return 0;
}

// ---- storing -----------------------------------------------------------------------

int16_t InsertCols(DssSession* s, const char* op, const RelKey& k, char side, const s_RDBRelIntColList* list)
{
    // Called once per side, so parent and dependent columns lie in the same table and differ in
    // the side code. The list must have passed CheckColList.
    DssStmt st;
    if (int16_t rc = DssPrepare(s, op,
                                "INSERT INTO dss_relcol (kind, depalias, depcreator, deptable, relname, side, seq,"
                                " colname, datatype, delimneeded) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
                                &st))
        return rc;
    BindKey(&st, k);
    st.Int(6, side);
    for (int i = 0; i < list->NumCols; ++i) {
        // The reset has to precede the new bindings. It leaves parameters 1 to 6 bound, so key and
        // side are set once for the whole list.
        sqlite3_reset(st.st);
        // The numbering restarts at 1 on each side: two parent and two dependent columns are
        // stored as 1, 2 and 1, 2. ReadCols counts the sides separately to match.
        st.Int(7, i + 1);
        st.Text(8, list->Col[i].pColName);
        st.Int(9, list->Col[i].DataType);
        st.Int(10, list->Col[i].DelimNeeded);
        if (int16_t rc = DssRun(s, op, &st))
            return rc;
    }
    return 0;
}

int16_t InsertPreds(DssSession* s, const char* op, const RelKey& k, const s_RDBRelIntPredList* list)
{
    if (!list)
        return 0;
    DssStmt st;
    if (int16_t rc = DssPrepare(s, op,
                                "INSERT INTO dss_relpred (kind, depalias, depcreator, deptable, relname, seq,"
                                " parexpr, depexpr) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                                &st))
        return rc;
    BindKey(&st, k);
    for (int i = 0; i < list->NumPreds; ++i) {
        const s_RDBRelIntExpr* par = list->Pred[i].pParExpr;
        const s_RDBRelIntExpr* dep = list->Pred[i].pDepExpr;
        sqlite3_reset(st.st);
        // ReadPreds expects these numbers to start at 1 and to have no gaps.
        st.Int(6, i + 1);
        // An empty blob binds as a zero-length value, never as null.
        st.Blob(7, par->Len ? static_cast<const void*>(par->Text) : "", par->Len);
        // A null stored here would make the definition unreadable, because ReadPreds accepts just
        // blob and text values.
        st.Blob(8, dep->Len ? static_cast<const void*>(dep->Text) : "", dep->Len);
        if (int16_t rc = DssRun(s, op, &st))
            return rc;
    }
    return 0;
}

// ---- reading back into a caller's heap ------------------------------------------------

// Key columns or predicates as read, before they go to the caller's heap.
struct ColRead {
    std::string Name;
    int16_t DataType;
    uint8_t DelimNeeded;
};
// The strings carry their own length, so zero bytes inside an expression survive the way from the
// table to the heap block.
struct PredRead {
    std::string Par, Dep;
};
// Collects what the tables hold in memory of its own, so that the caller's heap is not touched
// until the complete definition has been read.
struct DefRead {
    std::string ParAlias, ParCreator, ParTable, BaseDep, BasePar;
    std::vector<ColRead> Cols[2];   // parent, dependent
    std::vector<PredRead> Preds;
};

// Reads through a buffer of DSS_NAME_LEN bytes, so it suits columns of that width; the parent
// alias has its own width and is read separately in DssIntGetKQTRel. The string is changed only
// when the read succeeds.
int16_t ReadStoredText(DssStmt* st, int col, std::string* out, const char* op, const char* what)
{
    char buf[DSS_NAME_LEN];
    if (int16_t rc = DssGetText(st, col, buf, sizeof buf, op, what))
        return rc;
    *out = buf;
    return 0;
}

int16_t ReadCols(DssSession* s, const char* op, const RelKey& k, DefRead* d)
{
    DssStmt st;
    // The sort by seq within a side is needed for the numbering check in the loop.
    std::string sql = std::string("SELECT side, seq, colname, datatype, delimneeded FROM dss_relcol") + kWhereRel +
                      " ORDER BY side DESC, seq";
    if (int16_t rc = DssPrepare(s, op, sql.c_str(), &st))
        return rc;
    BindKey(&st, k);
    int step;
    while ((step = DssStep(s, op, &st)) == SQLITE_ROW) {
        int64_t side = 0, seq = 0, type = 0, delim = 0;
        ColRead c;
        // The range lets through the values between the two codes as well, 70 for instance, so the
        // exact comparison after it is needed too.
        int16_t rc = DssGetInt(&st, 0, kSideDep, kSidePar, &side, op, "key column side");
        if (!rc && side != kSidePar && side != kSideDep)
            rc = DssDamaged(op, "key column side");
        if (rc)
            return rc;
        std::vector<ColRead>& cols = d->Cols[side == kSidePar ? 0 : 1];
        // The number the next column of this side must have, taken from the columns already
        // collected. After two parent columns it is 3, while the first dependent column still has
        // to be 1.
        int64_t next = static_cast<int64_t>(cols.size()) + 1;
        // Once next exceeds DSS_MAX_KEYCOLS the upper limit becomes 0. That is an empty range
        // which no number can meet, so a surplus row is refused before the vector grows.
        if ((rc = DssGetInt(&st, 1, next, next <= DSS_MAX_KEYCOLS ? next : 0, &seq, op, "key column number")) ||
            (rc = ReadStoredText(&st, 2, &c.Name, op, "key column name")) ||
            (rc = DssGetInt(&st, 3, INT16_MIN, INT16_MAX, &type, op, "key column data type")) ||
            (rc = DssGetInt(&st, 4, 0, 255, &delim, op, "key column flag")))
            return rc;
        if (c.Name.empty())
            return DssDamaged(op, "key column name");
        c.DataType = static_cast<int16_t>(type);
        c.DelimNeeded = static_cast<uint8_t>(delim);
        cols.push_back(std::move(c));
    }
    if (step != SQLITE_DONE)
        return static_cast<int16_t>(step);
    // CheckColList does not let a definition in without columns on both sides, so a missing side
    // means the stored rows are damaged.
    if (d->Cols[0].empty() || d->Cols[1].empty())
        return DssDamaged(op, "relationship without key columns");
    return 0;
}

int16_t ReadPreds(DssSession* s, const char* op, const RelKey& k, DefRead* d)
{
    DssStmt st;
    std::string sql = std::string("SELECT seq, parexpr, depexpr FROM dss_relpred") + kWhereRel + " ORDER BY seq";
    if (int16_t rc = DssPrepare(s, op, sql.c_str(), &st))
        return rc;
    BindKey(&st, k);
    int step;
    while ((step = DssStep(s, op, &st)) == SQLITE_ROW) {
        int64_t seq = 0;
        // Works as in ReadCols: the expected number comes from the count so far, and past
        // DSS_MAX_PREDS the range is empty.
        int64_t next = static_cast<int64_t>(d->Preds.size()) + 1;
        if (int16_t rc = DssGetInt(&st, 0, next, next <= DSS_MAX_PREDS ? next : 0, &seq, op, "predicate number"))
            return rc;
        PredRead p;
        for (int col = 1; col <= 2; ++col) {
            // The type is asked for before the value is fetched, because SQLite may convert a
            // value on access and the type is then no longer reliable.
            int type = sqlite3_column_type(st.st, col);
            // SQLite returns a null pointer for a blob of length zero. The assignment below puts
            // an empty text in its place, since a std::string must not be given a null pointer.
            const void* data = sqlite3_column_blob(st.st, col);
            int len = sqlite3_column_bytes(st.st, col);
            // The length later goes into the 16-bit Len of an expression, so a longer value is
            // stopped here. Text is accepted beside blobs; a null or a number is not.
            if ((type != SQLITE_BLOB && type != SQLITE_TEXT) || len > INT16_MAX)
                return DssDamaged(op, "predicate expression");
            (col == 1 ? p.Par : p.Dep).assign(static_cast<const char*>(data ? data : ""), len);
        }
        d->Preds.push_back(std::move(p));
    }
    // A definition without predicates ends the loop at once with SQLITE_DONE and counts as
    // success.
    return step == SQLITE_DONE ? 0 : static_cast<int16_t>(step);
}

// Blocks handed to the caller's heap: E-heap entries are given back one by
// one when a later step fails; a work heap keeps its entries until it closes.
struct HeapOut {
    KQT_HHEAP Heap = 0;
    // Set by Alloc when the heap turns out not to be an E-heap, and not reset afterwards.
    bool Work = false;
    // The size is kept with the block because freeing an E-heap entry asks for both.
    std::vector<std::pair<void*, uint32_t>> Taken;

    int16_t Alloc(const char* op, uint32_t size, void** out)
    {
        // The kind of heap is found out by trying. On a work heap the first call gets
        // MEMERR_BAD_HEAP from the E-heap allocator, sets Work and allocates again with the other
        // one. Later calls start from the same code without asking, and so go straight to the work
        // heap allocator.
        int16_t rc = Work ? MEMERR_BAD_HEAP : g_MemPubFunc.MemEHeapAllocEntry(Heap, size, out);
        if (rc == MEMERR_BAD_HEAP) {
            Work = true;
            rc = g_MemPubFunc.MemHeapAllocEntryLong(Heap, size, out);
        }
        if (rc)
            return DssFail(op, rc, "heap allocation", "%s: %u bytes not allocated from the caller's heap (code %d)",
                           op, size, rc);
        // Work heap blocks are left out, so GiveBack has nothing to do for such a heap.
        if (!Work)
            Taken.emplace_back(*out, size);
        return 0;
    }
    void GiveBack()
    {
        for (auto& [block, size] : Taken)
            g_MemPubFunc.MemEHeapFreeEntry(Heap, size, block);
        // Emptying the list keeps a second call from freeing the same blocks again.
        Taken.clear();
    }
};

// The pointer comes from MemSinkString and is not noted in HeapOut; GiveBack therefore does not
// release names.
int16_t Sink(const char* op, const std::string& text, const char** out)
{
    if (int16_t rc = g_MemPubFunc.MemSinkString(text.c_str(), out))
        return DssFail(op, rc, "MemSinkString", "%s: name not sunk (code %d)", op, rc);
    return 0;
}

// Puts the columns of one side into a single block. When a name cannot be sunk, the block is not
// freed here: HeapOut already has it on its list if it came from an E-heap, and DssIntGetKQTRel
// gives it back.
int16_t BuildColList(const char* op, const std::vector<ColRead>& cols, HeapOut* h, s_RDBRelIntColList** out)
{
    void* block = nullptr;
    int n = static_cast<int>(cols.size());
    if (int16_t rc = h->Alloc(op, RdbRelColListSize(n), &block))
        return rc;
    s_RDBRelIntColList* list = static_cast<s_RDBRelIntColList*>(block);
    list->NumCols = static_cast<int16_t>(n);
    for (int i = 0; i < n; ++i) {
        const char* name = nullptr;
        if (int16_t rc = Sink(op, cols[i].Name, &name))
            return rc;
        list->Col[i].pColName = name;
        list->Col[i].DataType = cols[i].DataType;
        list->Col[i].DelimNeeded = cols[i].DelimNeeded;
    }
    *out = list;
    return 0;
}

int16_t BuildExpr(const char* op, const std::string& text, HeapOut* h, s_RDBRelIntExpr** out)
{
    void* block = nullptr;
    if (int16_t rc = h->Alloc(op, RdbRelExprSize(static_cast<int>(text.size())), &block))
        return rc;
    s_RDBRelIntExpr* e = static_cast<s_RDBRelIntExpr*>(block);
    // The cast loses nothing, since ReadPreds refuses longer expressions. No terminator is written
    // behind the text; a reader has to go by Len.
    e->Len = static_cast<int16_t>(text.size());
    std::memcpy(e->Text, text.data(), text.size());
    *out = e;
    return 0;
}

int16_t BuildPredList(const char* op, const std::vector<PredRead>& preds, HeapOut* h, s_RDBRelIntPredList** out)
{
    // Leaves the output pointer alone, so the null set by BuildDef stays and the caller sees no
    // predicate list, even if the definition was created with an empty one.
    if (preds.empty())
        return 0;
    void* block = nullptr;
    int n = static_cast<int>(preds.size());
    if (int16_t rc = h->Alloc(op, RdbRelPredListSize(n), &block))
        return rc;
    s_RDBRelIntPredList* list = static_cast<s_RDBRelIntPredList*>(block);
    list->NumPreds = static_cast<int16_t>(n);
    for (int i = 0; i < n; ++i) {
        // The list and the expressions are separate blocks: two predicates take one block for the
        // list and four for their expressions. A failure at the fourth expression thus leaves four
        // blocks for GiveBack.
        s_RDBRelIntExpr *par = nullptr, *dep = nullptr;
        if (int16_t rc = BuildExpr(op, preds[i].Par, h, &par))
            return rc;
        if (int16_t rc = BuildExpr(op, preds[i].Dep, h, &dep))
            return rc;
        list->Pred[i].pParExpr = par;
        list->Pred[i].pDepExpr = dep;
    }
    *out = list;
    return 0;
}

// Fills the caller's header from what was read.
int16_t BuildDef(const char* op, const RelKey& k, const DefRead& d, HeapOut* h, s_RDBRelIntHdr* out)
{
    // Starts out null throughout. Slots 0 to 6 are filled in the order of the texts below, 7 and 8
    // hold the base creators; the assignments at the end depend on these positions.
    const char* names[10] = {};
    const std::string texts[] = {k.Alias, k.Creator, k.Table, k.Rel, d.ParAlias, d.ParCreator, d.ParTable};
    for (int i = 0; i < 7; ++i)
        if (int16_t rc = Sink(op, texts[i], &names[i]))
            return rc;
    // An empty base creator stays a null pointer in the header. The dependent and parent creators
    // differ: they are sunk even when empty, so the caller gets an empty string for them.
    if (!d.BaseDep.empty())
        if (int16_t rc = Sink(op, d.BaseDep, &names[7]))
            return rc;
    if (!d.BasePar.empty())
        if (int16_t rc = Sink(op, d.BasePar, &names[8]))
            return rc;
    s_RDBRelIntColList *par = nullptr, *dep = nullptr;
    s_RDBRelIntPredList* preds = nullptr;
    int16_t rc = 0;
    if ((rc = BuildColList(op, d.Cols[0], h, &par)) || (rc = BuildColList(op, d.Cols[1], h, &dep)) ||
        (rc = BuildPredList(op, d.Preds, h, &preds)))
        return rc;
    // The header is touched after the last step that can fail. Description, user id, time stamp
    // and delete rule are not set here, because DssIntGetKQTRel has read them into the same header
    // before.
    out->Type = k.Kind;
    out->pDepDBAliasName = names[0];
    out->pDepCreatorID = names[1];
    out->pDepTableName = names[2];
    out->pRelName = names[3];
    out->pParDBAliasName = names[4];
    out->pParCreatorID = names[5];
    out->pParTableName = names[6];
    out->pBaseDepCreatorID = names[7];
    out->pBaseParCreatorID = names[8];
    out->pParColList = par;
    out->pDepColList = dep;
    out->pPredList = preds;
    return 0;
}

// ---- lists ---------------------------------------------------------------------------

int16_t ReadKind(DssStmt* st, const char* op, char* kind)
{
    // Read wide and limited to 255 before it is narrowed. Without the limit a stored 336 would
    // shrink to 80 and pass for the kind 'P'.
    int64_t v = 0;
    if (int16_t rc = DssGetInt(st, 0, 0, 255, &v, op, "relationship kind"))
        return rc;
    if (!ValidKind(static_cast<char>(v)))
        return DssDamaged(op, "relationship kind");
    *kind = static_cast<char>(v);
    return 0;
}

// The columns both relationship lists start with, in this order.
#define DSS_REL_NAME_COLUMNS "kind, depalias, depcreator, deptable, paralias, parcreator, partable, relname"
// Must equal the number of columns in the macro above. The lists use it as the index of the first
// column they add themselves, which is 8 because counting starts at 0.
constexpr int kRelNameColumns = 8;

// Reads the kind and the names of a definition into a list element (both
// list elements name them alike); the element's own fields follow them.
template <class Elem>
int16_t ReadRelNames(DssStmt* st, const char* op, Elem* e)
{
    // Follows columns 1 to 7 of DSS_REL_NAME_COLUMNS; a change of order there has to be made here
    // too. The sizes are those of the element's own arrays, which may differ between the two list
    // types.
    const DssField fields[] = {
        {e->DepDBAliasName, sizeof e->DepDBAliasName, "dependent alias"},
        {e->DepCreatorID, sizeof e->DepCreatorID, "dependent creator"},
        {e->DepTableName, sizeof e->DepTableName, "dependent table"},
        {e->ParDBAliasName, sizeof e->ParDBAliasName, "parent alias"},
        {e->ParCreatorID, sizeof e->ParCreatorID, "parent creator"},
        {e->ParTableName, sizeof e->ParTableName, "parent table"},
        {e->RelName, sizeof e->RelName, "relationship name"},
    };
    if (int16_t rc = ReadKind(st, op, &e->Type))
        return rc;
    return DssGetTexts(st, 1, fields, sizeof fields / sizeof fields[0], op);
}

}  // namespace

// Adds a definition and does not replace one: if kind, dependent side and name are already taken,
// it fails with DSSERR_EXISTS. This differs from DssPutPK, which overwrites a key.
int16_t DssIntCreKQTRel(const s_RDBRelIntHdr* def)
{
    const char* op = "IntCreKQTRel";
    int16_t rc = 0;
    if (DssFaultHit(op, &rc))
        return rc;
    if (!def)
        return DssBadInput(op, DSSERR_BAD_PARM, "def");
    if ((rc = CheckDef(op, def)))
        return rc;
    RelKey key = MakeKey(def->Type, def->pDepDBAliasName, def->pDepCreatorID, def->pDepTableName, def->pRelName);
    DssTrcEntry(op, "Type=%c %s.%s.%s.%s", key.Kind, key.Alias, key.Creator, key.Table, key.Rel);
    char user[DSS_USER_LEN], stamp[DSS_TIME_LEN];
    // The definition is const, so the stamping below works on copies.
    std::memcpy(user, def->ModUserId, sizeof user);
    std::memcpy(stamp, def->ModDateTime, sizeof stamp);
    // A copy keeps the catalog's time stamp as it came, empty or not.
    if (key.Kind != DSS_REL_MVS)
        DssStampMod(user, sizeof user, stamp, sizeof stamp);

    DssSession s;
    if ((rc = DssBegin(op, &s)))
        return rc;
    DssTxn txn;
    if ((rc = DssTxnBegin(&txn, &s, op)))
        return rc;
    {
        // The inner block ends both statements before the commit. The test for an existing
        // definition runs in the same transaction as the inserts that rely on it.
        DssStmt exists, rel;
        std::string existsSql = std::string("SELECT 1 FROM dss_rel") + kWhereRel;
        if ((rc = DssPrepare(&s, op, existsSql.c_str(), &exists)))
            return rc;
        BindKey(&exists, key);
        int step = DssStep(&s, op, &exists);
        if (step == SQLITE_ROW)
            return DssBadInput(op, DSSERR_EXISTS, "relationship");
        if (step != SQLITE_DONE)
            return static_cast<int16_t>(step);
        if ((rc = DssPrepare(&s, op,
                             "INSERT INTO dss_rel (kind, depalias, depcreator, deptable, relname, paralias,"
                             " parcreator, partable, description, moduserid, moddatetime, deleterule,"
                             " basedepcreator, baseparcreator)"
                             " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)",
                             &rel)))
            return rc;
        BindKey(&rel, key);
        rel.Text(6, def->pParDBAliasName);
        rel.Text(7, def->pParCreatorID);
        rel.Text(8, def->pParTableName);
        rel.Text(9, def->Description);
        rel.Text(10, user);
        rel.Text(11, stamp);
        rel.Int(12, static_cast<unsigned char>(def->DeleteRule));
        rel.Text(13, def->pBaseDepCreatorID);
        rel.Text(14, def->pBaseParCreatorID);
        // The steps stop at the first that fails, and the function then returns without the
        // commit. InsertCols runs once for each side, with the side code as the one difference in
        // the rows' key.
        if ((rc = DssRun(&s, op, &rel)) || (rc = InsertCols(&s, op, key, kSidePar, def->pParColList)) ||
            (rc = InsertCols(&s, op, key, kSideDep, def->pDepColList)) ||
            (rc = InsertPreds(&s, op, key, def->pPredList)))
            return rc;
    }
    return DssTxnCommit(&txn, op);
}

// The last two parameters have no names and are ignored. The names are compared exactly, so one
// call removes at most the definition of one kind.
int16_t DssIntDelKQTRel(const char* alias, const char* creator, const char* table, const char* rel, char kind, void*,
                        void*)
{
    const char* op = "IntDelKQTRel";
    int16_t rc = 0;
    if (DssFaultHit(op, &rc))
        return rc;
    // Building the key copies pointers and reads no text, so it may come before the check.
    RelKey key = MakeKey(kind, alias, creator, table, rel);
    if ((rc = CheckKey(op, key)))
        return rc;
    DssTrcEntry(op, "Type=%c %s.%s.%s.%s", kind, alias, key.Creator, table, rel);
    DssSession s;
    if ((rc = DssBegin(op, &s)))
        return rc;
    DssTxn txn;
    if ((rc = DssTxnBegin(&txn, &s, op)))
        return rc;
    bool found = false;
    for (const char* t : kRelTables) {
        DssStmt st;
        std::string sql = std::string("DELETE FROM ") + t + kWhereRel;
        if ((rc = DssPrepare(&s, op, sql.c_str(), &st)))
            return rc;
        BindKey(&st, key);
        if ((rc = DssRun(&s, op, &st)))
            return rc;
        // This compares addresses, not texts; it holds on the first turn because t runs over
        // kRelTables itself. The count is read right away, before the delete on the next table
        // replaces it.
        if (t == kRelTables[0])
            found = sqlite3_changes(s.db) != 0;
    }
    // Committed whether or not dss_rel had a row, so column and predicate rows left without one
    // are removed even if the answer is DSS_NOT_FOUND.
    if ((rc = DssTxnCommit(&txn, op)))
        return rc;
    return found ? 0 : DSS_NOT_FOUND;
}

// Returns one definition with names sunk and lists allocated from the caller's heap. The work has
// two halves: read everything into local storage, then build the result once the session is gone.
int16_t DssIntGetKQTRel(const char* alias, const char* creator, const char* table, const char* rel, char kind,
                        s_RDBRelIntHdr* out, KQT_HHEAP heap)
{
    const char* op = "IntGetKQTRel";
    int16_t rc = 0;
    if (DssFaultHit(op, &rc))
        return rc;
    if (!out)
        return DssBadInput(op, DSSERR_BAD_PARM, "out");
    // Cleared ahead of the remaining checks, so a refused heap, a bad name, a missing definition
    // or a later failure leaves the header zeroed and without stale pointers.
    std::memset(static_cast<void*>(out), 0, sizeof *out);
    if (!heap)
        return DssBadInput(op, DSSERR_BAD_PARM, "heap");
    RelKey key = MakeKey(kind, alias, creator, table, rel);
    if ((rc = CheckKey(op, key)))
        return rc;
    DssTrcEntry(op, "Type=%c %s.%s.%s.%s", kind, alias, key.Creator, table, rel);
    // Both are declared outside the block because they have to outlive the session and statement
    // inside it; the building below needs nothing else from the database.
    DefRead d;
    s_RDBRelIntHdr def{};
    {
        DssSession s;
        DssStmt st;
        std::string sql = std::string("SELECT paralias, parcreator, partable, description, moduserid, moddatetime,"
                                      " deleterule, basedepcreator, baseparcreator FROM dss_rel") +
                          kWhereRel;
        if ((rc = DssBegin(op, &s)) || (rc = DssPrepare(&s, op, sql.c_str(), &st)))
            return rc;
        BindKey(&st, key);
        int step = DssStep(&s, op, &st);
        if (step == SQLITE_DONE)
            return DSS_NOT_FOUND;
        if (step != SQLITE_ROW)
            return static_cast<int16_t>(step);
        // The alias field has a width of its own, so it does not go through ReadStoredText.
        char alias2[DSS_ALIAS_LEN];
        int64_t rule = 0;
        // The numbers follow the select's columns. Fixed texts go straight into the local header,
        // while names wait in d to be sunk later. Columns and predicates are read last, through
        // statements of their own on the same session.
        if ((rc = DssGetText(&st, 0, alias2, sizeof alias2, op, "parent alias")) ||
            (rc = ReadStoredText(&st, 1, &d.ParCreator, op, "parent creator")) ||
            (rc = ReadStoredText(&st, 2, &d.ParTable, op, "parent table")) ||
            (rc = DssGetText(&st, 3, def.Description, sizeof def.Description, op, "relationship description")) ||
            (rc = DssGetText(&st, 4, def.ModUserId, sizeof def.ModUserId, op, "relationship user id")) ||
            (rc = DssGetText(&st, 5, def.ModDateTime, sizeof def.ModDateTime, op, "relationship time stamp")) ||
            (rc = DssGetInt(&st, 6, 0, 255, &rule, op, "delete rule")) ||
            (rc = ReadStoredText(&st, 7, &d.BaseDep, op, "base dependent creator")) ||
            (rc = ReadStoredText(&st, 8, &d.BasePar, op, "base parent creator")) ||
            (rc = ReadCols(&s, op, key, &d)) || (rc = ReadPreds(&s, op, key, &d)))
            return rc;
        d.ParAlias = alias2;
        def.DeleteRule = static_cast<char>(rule);
    }
    HeapOut h;
    h.Heap = heap;
    // On failure the E-heap blocks taken so far go back, and the caller's header keeps its zeros
    // because the result was built in a local one.
    if ((rc = BuildDef(op, key, d, &h, &def))) {
        h.GiveBack();
        return rc;
    }
    std::memcpy(static_cast<void*>(out), &def, sizeof def);
    return 0;
}

// Lists the definitions of one dependent alias. Creator, table and relationship name are patterns
// for dss_like, and the creator and table meant are those of the dependent side.
int16_t DssIdxKQTRel(const char* alias, const char* creator, const char* table, const char* rel, s_DSSRelList** out,
                     KQT_HRTN* handle)
{
    const char* op = "IdxKQTRel";
    int16_t rc = DssListStart(op, out, handle);
    if (rc)
        return rc;
    // Nulls are replaced before the checks, the trace and the binding. The alias has no such
    // default.
    creator = creator ? creator : "";
    table = table ? table : "";
    rel = rel ? rel : "";
    if ((rc = DssCheckArg(op, alias, DSS_ALIAS_LEN, "alias")) ||
        (rc = DssCheckArg(op, creator, DSS_NAME_LEN, "creator")) ||
        (rc = DssCheckArg(op, table, DSS_NAME_LEN, "table")) || (rc = DssCheckArg(op, rel, DSS_NAME_LEN, "rel")))
        return rc;
    DssTrcEntry(op, "%s.%s.%s.%s", alias, creator, table, rel);
    DssSession s;
    DssStmt st;
    if ((rc = DssBegin(op, &s)) ||
        (rc = DssPrepare(&s, op,
                         "SELECT " DSS_REL_NAME_COLUMNS ", description, moduserid, moddatetime, basedepcreator,"
                         " baseparcreator FROM dss_rel"
                         " WHERE kind IN (?5, ?6) AND depalias = ?1 AND dss_like(?2, depcreator)"
                         " AND dss_like(?3, deptable) AND dss_like(?4, relname)"
                         " ORDER BY depcreator, deptable, relname DESC, kind",
                         &st)))
        return rc;
    st.Text(1, alias);
    st.Text(2, creator);
    st.Text(3, table);
    st.Text(4, rel);
    // The statement accepts two kinds, bound here, so definitions of kind DSS_REL_MVS do not show
    // up in this list; DssIntIdxKQTRelByCID can list them.
    st.Int(5, DSS_REL_DEFINED);
    st.Int(6, DSS_REL_GENERIC);
    auto fill = [&](s_DSSRelList* e) -> int16_t {
        // These continue where the shared name columns stop and must keep the order in which the
        // select adds them.
        const DssField fields[] = {
            {e->Description, sizeof e->Description, "relationship description"},
            {e->ModUserId, sizeof e->ModUserId, "relationship user id"},
            {e->ModDateTime, sizeof e->ModDateTime, "relationship time stamp"},
            {e->BaseDepCreatorID, sizeof e->BaseDepCreatorID, "base dependent creator"},
            {e->BaseParCreatorID, sizeof e->BaseParCreatorID, "base parent creator"},
        };
        if (int16_t r = ReadRelNames(&st, op, e))
            return r;
        return DssGetTexts(&st, kRelNameColumns, fields, sizeof fields / sizeof fields[0], op);
    };
    return DssListRows(&s, op, &st, fill, out, handle);
}

// Lists the definitions of one kind in which an alias and creator take part, as dependent or as
// parent. A definition that matches on both sides is still one row of dss_rel and is listed once.
int16_t DssIntIdxKQTRelByCID(const char* alias, const char* creator, char kind, s_DSSRelNameList** out,
                             KQT_HRTN* handle)
{
    const char* op = "IntIdxKQTRelByCID";
    int16_t rc = DssListStart(op, out, handle);
    if (rc)
        return rc;
    if (!ValidKind(kind))
        return DssBadInput(op, DSSERR_BAD_PARM, "kind");
    creator = creator ? creator : "";
    // An empty creator is valid and matches definitions stored with an empty one; it does not mean
    // "any creator".
    if ((rc = CheckName(op, alias, DSS_ALIAS_LEN, "alias")) ||
        (rc = CheckName(op, creator, DSS_NAME_LEN, "creator", true)))
        return rc;
    DssTrcEntry(op, "Type=%c %s.%s", kind, alias, creator);
    DssSession s;
    DssStmt st;
    // "%" stands for any alias or creator; every other text, "*" included,
    // is compared as it stands. The creator may be on either side.
    if ((rc = DssBegin(op, &s)) ||
        (rc = DssPrepare(&s, op,
                         "SELECT " DSS_REL_NAME_COLUMNS ", moddatetime FROM dss_rel WHERE kind = ?1"
                         " AND (((?2 OR depalias = ?3) AND (?4 OR depcreator = ?5))"
                         "   OR ((?2 OR paralias = ?3) AND (?4 OR parcreator = ?5)))"
                         " ORDER BY depcreator, deptable, relname, depalias",
                         &st)))
        return rc;
    st.Int(1, static_cast<unsigned char>(kind));
    // Parameters 2 and 4 are switches that turn a comparison off. With alias "%" and creator "X"
    // they are 1 and 0, so a row matches if either creator is "X". With alias "A" and creator "X"
    // both must be found on the same side: "A" as dependent alias and "X" as parent creator is no
    // match.
    st.Int(2, std::strcmp(alias, "%") == 0);
    st.Text(3, alias);
    st.Int(4, std::strcmp(creator, "%") == 0);
    st.Text(5, creator);
    auto fill = [&](s_DSSRelNameList* e) -> int16_t {
        if (int16_t r = ReadRelNames(&st, op, e))
            return r;
        // The time stamp is the single column this select adds, so it follows directly after the
        // shared ones.
        return DssGetText(&st, kRelNameColumns, e->ModDateTime, sizeof e->ModDateTime, op, "relationship time stamp");
    };
    return DssListRows(&s, op, &st, fill, out, handle);
}
