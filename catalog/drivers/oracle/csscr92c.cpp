// csscr92c - columns of the Oracle catalog driver: GCol reads a table's
// columns through the column procedure, or a remote or virtual table's
// through a describe, and maps each Oracle type onto the environment's
// generic type with the release's data type table; IntCOL carries the
// Oracle part of the elements into the cached columns.
#include "csscr92.h"
#include "cssdmgcol.h"
#include "cssnotice.h"

#include <algorithm>

#include <cmath>
#include <cstdio>

namespace {

enum { CoLen, CoNum, CoDefLen, CoPrec, CoScale, CoNull, CoType, CoName };

constexpr int32_t kMaxLen = 32767;
constexpr int kTypeNameLen = 9;   // the procedure's CHAR(9) type name

// The data type table's row of an Oracle type name (blank padded to the
// release's column: 9 characters, 7.3's 8) or code; the end row when none
// matches.
const s_CSSInt_DBMS_DataType* TypeByName(const s_CSSInt_DBMS_DataType* t, std::string_view name)
{
    // The table's name is padded with blanks to at least the length of the name sought, then
    // compared over that length. "DATE" becomes "DATE" and five blanks against a nine-character
    // column. The first matching row wins, so the table's order matters where names share their
    // leading characters.
    for (; t->DName[0] && !name.empty(); ++t) {
        std::string d(t->DName, strnlen(t->DName, sizeof t->DName));
        d.resize(std::max(name.size(), d.size()), ' ');
        if (std::string_view(d).substr(0, name.size()) == name)
            return t;
    }
    // The end row is a real row, so callers read its class and codes without a null test.
    return t;
}
const s_CSSInt_DBMS_DataType* TypeByCode(const s_CSSInt_DBMS_DataType* t, int16_t code)
{
    // A code without a match stops at the row with the empty name, and MapType then takes that
    // row's values.
    for (; t->DName[0]; ++t)
        if (t->ICode == code)
            return t;
    return t;
}

// The type mapping of both branches.
void MapType(CSS_ColEle* e, CSS_ColRec* rec, const s_CSSInt_DBMS_DataType* row, int32_t len, int16_t prec,
             int16_t scale)
{
    // The row's values are the starting point; the branches below then override them by type, so
    // their order counts.
    e->Class = row->DClass;
    e->DataType = row->DCode;
    e->DBMSIntType = row->ICode;
    e->Signed = row->DClass == 6;
    // DBMSLen keeps the length as given, while Len is held within 0 to 32767.
    e->DBMSLen = len;
    e->Len = std::clamp<int32_t>(len, 0, kMaxLen);
    s_Ora9i_ColRec* ora = OraColAux(e);
    // Only the low byte is kept, in a signed field: a scale of -2 stays -2, one of 255 reads back
    // as -1.
    ora->OraPrec = static_cast<int8_t>(prec & 0xff);
    ora->OraScale = static_cast<int8_t>(scale & 0xff);
    // The branches test the row's own code, not e->DBMSIntType, which the FLOAT branch may change
    // to 2.
    const int16_t code = row->ICode;
    // Datetime and interval columns (from 9.0.1): their own precision and scale.
    if (OraRel().Has9Types && (code == 180 || code == 181 || code == 231 || code == 182 || code == 183)) {
        e->Precision = prec;
        e->Scale = scale;
        // With scale 0 these types get four more bytes, so a length of 7 becomes 11. Code 182 is
        // left out.
        if ((code == 180 || code == 231 || code == 183) && scale == 0)
            e->Len += 4;
    }
    if (code == 2) {
        if (prec >= 1 && prec <= 38) {
            // Two digits to a byte plus three, at most 22: precision 10 gives 12 / 2 + 3 = 9, and
            // precision 38 gives 23, cut to 22.
            e->Len = std::min((prec + 2) / 2 + 3, 22);
            e->Precision = prec;
            // A negative scale is kept; one of 128 or more is taken as 0.
            e->Scale = scale > 127 ? 0 : scale;
        } else {
            // A precision of 0 or above 38 ends here, as generic type 30 with the full 22 bytes.
            e->DataType = 30;
            e->Precision = 40;
            e->Len = 22;
        }
    }
    if (code == 4) {
        if (prec >= 1 && prec <= 126) {
            // FLOAT's precision counts binary digits, and 0.30103 is the decimal logarithm of 2.
            // Precision 53 gives 15.95, rounded up to 16, and so a length of 18 / 2 + 3 = 12;
            // precision 126 gives 38 digits and the cap of 22.
            const int dp = static_cast<int>(std::ceil(prec * 0.30103));
            e->Precision = static_cast<int16_t>(dp);
            e->Len = std::min((dp + 2) / 2 + 3, 22);
        } else {
            // A FLOAT outside 1 to 126 is turned into a NUMBER, with precision 38 where the NUMBER
            // branch itself sets 40.
            e->DBMSIntType = 2;
            e->DataType = 30;
            e->Precision = 38;
            e->Len = 22;
        }
    }
    if (e->DataType == 44)
        e->Len = 7;
    // Whatever length the catalog gives, these two codes get the largest one the cache holds.
    if (code == 8 || code == 24)
        e->Len = kMaxLen;
    // This comes last so that 32 replaces any length set above. LobColSeq belongs to the record,
    // so a single column of this class marks the whole table.
    if (e->Class == 9) {
        rec->LobColSeq = 1;
        e->Len = 32;
    }
}

// The catalog's length, precision or scale that no column of its Oracle
// type can have (a damaged row): its name, and the value in *value; null
// when the type mapping takes it. A NUMBER's or FLOAT's precision is never
// negative (0 and those past the type's digits are mapped as a NUMBER
// without precision), a scale no byte holds (below -127 or past 255; a
// negative one is NUMBER's own, one of 128 or more is mapped to 0), and no
// column is longer than the 32767 the cache holds (a negative length
// catalog services refuses itself).
const char* DamagedField(int16_t code, int32_t len, int16_t prec, int16_t scale, long* value)
{
    // The tests run in a fixed order and stop at the first hit, so a row with several bad values
    // is reported by its length before its precision or scale.
    if (len > kMaxLen) {
        *value = len;
        return "length";
    }
    // Only a negative value counts as damage: 0 or 40 passes and is mapped as a NUMBER without
    // precision.
    if ((code == 2 || code == 4) && prec < 0) {
        *value = prec;
        return "precision";
    }
    // A scale of 200 passes here and becomes 0 in MapType; 256 and -128 are refused.
    if (code == 2 && (scale < -127 || scale > 255)) {
        *value = scale;
        return "scale";
    }
    return nullptr;
}

CSS_ColEle* NewElement(CSS_ColRec* rec)
{
    void* mem = nullptr;
    // The size is for an element without default text. DefaultElement allocates its own elements,
    // with room for the text.
    if (memgfloc()->MemHeapAllocEntry(rec->hColHeap, static_cast<int32_t>(CssColEleBytes(0)), &mem) != 0)
        return nullptr;
    return static_cast<CSS_ColEle*>(mem);
}

// A letter first, then letters, digits, '_', '$' and '#'.
bool PlainName(const char* s)
{
    // An empty name fails here too, since its terminator is no letter. The cast matters: a
    // negative char passed to isalpha is undefined.
    if (!std::isalpha(static_cast<unsigned char>(*s)))
        return false;
    for (; *s; ++s) {
        const auto ch = static_cast<unsigned char>(*s);
        if (!(std::isalnum(ch) || ch == '_' || ch == '$' || ch == '#'))
            return false;
    }
    return true;
}

}  // namespace

// Appends the name to *out, as it stands when it is plain and no delimiters are asked for, else as
// RDBBldDelimID builds it. On false nothing was appended, so a caller that goes on would hold a
// statement with a gap.
bool OraPutName(s_RDBConnCB* conn, const char* name, bool delim, std::string* out)
{
    if (!delim && PlainName(name)) {
        *out += name;
        return true;
    }
    // Room for each character doubled, a delimiter on both sides and the terminator.
    char area[2 * CSS_QUAL_LEN + 3];
    if (rdbgfloc()->RDBBldDelimID(conn, name, area, sizeof area) != 0)
        return false;
    *out += area;
    return true;
}

namespace {

// The columns of a remote or virtual table from a describe of its select.
int16_t Described(OraCall& c, CSS_ColRec* rec, const char* cid, const char* name)
{
    s_CSS_IntTbl* t = rec->pTbl;
    const CssTblFlags tf = CssTblFlagsOf(t);
    const bool remote = tf.RemoteObj;
    // A remote table gives " select * from OWNER.NAME@LINK", a virtual one just " select * from
    // NAME". The statement is only described here, no rows are fetched.
    std::string stmt = " select * from ";
    bool ok = true;
    if (remote) {
        ok = OraPutName(c.Conn, cid, t->pCID->CIDDelimNeeded, &stmt);
        stmt += ".";
    }
    // Once one part has failed, ok keeps the later names from being built, and the incomplete
    // statement is refused below before it is used.
    ok = ok && OraPutName(c.Conn, name, tf.DelimNeeded, &stmt);
    if (remote) {
        const char* link = t->pCID->pQualName ? t->pCID->pQualName : "";
        stmt += "@";
        ok = ok && OraPutName(c.Conn, link, t->pCID->QualDelimNeeded, &stmt);
    }
    if (!ok)
        return OraRefuse(c, CSSERR_INVALID_PARM, __LINE__, "DescribeName %s.%s", cid, name);
    s_DSQLDescribe* d = nullptr;
    KQT_HRTN h = 0;
    int16_t rc = dsqgfloc()->DSQLDescribe(c.Td(), c.Conn, stmt.c_str(), static_cast<int16_t>(stmt.size()), &d, &h);
    // This one code is told apart as a missing object; it has to be asked before the general test,
    // which would take it for a failure.
    if (rc == 7620)
        return OraNotFound(c, __LINE__, "%s.%s", cid, name);
    if (rc)
        return OraFail(c, rc, __LINE__);
    const s_CSSInt_DBMS_DataType* types = OraAnchor()->pDTablesDbms[OraRel().DllVer];
    CSS_ColEle** tail = &rec->pCols;
    // A describe that hands back no descriptor counts as zero columns and still ends in success.
    const int32_t n = d ? d->NumCols : 0;
    for (int32_t i = 0; i < n; ++i) {
        const s_DSQLDescCol& dc = d->Col[i];
        CSS_ColEle* e = NewElement(rec);
        const size_t nameLen = strnlen(dc.Name, sizeof dc.Name);
        // The name must leave at least one byte of ColName free for its terminator, so one exactly
        // as long as the array is refused.
        if (!e || nameLen >= sizeof e->ColName) {
            // Each way out after the describe has to release its memory through h. The message
            // uses nameLen, taken before, and no longer touches the descriptor.
            rdbgfloc()->RDBFreeMem(h);
            if (!e)
                return OraNoStorage(c, __LINE__, "ColEle %s.%s", cid, name);
            return OraRefuse(c, CSSERR_INVALID_PARM, __LINE__, "ColName len=%zu %s.%s", nameLen, cid, name);
        }
        std::memcpy(e->ColName, dc.Name, nameLen);
        MapType(e, rec, TypeByCode(types, dc.SQLType), dc.Len, dc.Precision, dc.Scale);
        e->Nullable = dc.Nullable == 1;
        e->UtypeText = 1;
        // The describe does not supply these abilities: they are set to 1 for every column, and
        // the record's flags below say that they are not available.
        e->Searchable = e->Orderable = e->Insertable = e->Updatable = 1;
        // Columns are numbered by their place in the select list, starting at 1.
        e->ColNo = static_cast<int16_t>(i + 1);
        *tail = e;
        tail = &e->pNext;
    }
    rec->UpdatableAvail = rec->InsertableAvail = rec->MustInsertAvail = rec->UserTypeAvail = CSS_AVAIL_NO;
    rec->LabelAvail = rec->AutoUpdateAvail = rec->SearchableAvail = rec->OrderableAvail = CSS_AVAIL_NO;
    rec->NumCols = static_cast<int16_t>(n);
    // Released only now because dc refers into this memory throughout the loop; n was copied out
    // before.
    rdbgfloc()->RDBFreeMem(h);
    return OraSuccess(c, __LINE__);
}

}  // namespace

int16_t OraGCol(CSS_HCONN conn, CSS_ColRec* rec)
{
    OraCall c('c', "GCol", "Get BaseCols Failure", conn);
    s_CSS_IntTbl* t = rec->pTbl;
    const auto [alias, cid, name] = OraNamesOf(t);
    OraEntry(c, __LINE__,
             OraRel().Texts7 ? "Get BaseCols Entered DBAlias=%s Cid=%s Obj=%s"
             : Ora8iTexts()  ? "Entered Name=%s.%s.%s"
                             : "%s.%s.%s",
             alias, cid, name);
    if (OraAliasTexts())
        c.ExitText = "Exit Success";
    c.Owner = t->pDBAlias ? t->pDBAlias->pStoredProcQual : nullptr;
    const CssTblFlags tf = CssTblFlagsOf(t);
    // These tables skip the column procedure altogether. pObj may be null, in which case only the
    // remote flag decides.
    if (tf.RemoteObj || (t->pObj && t->pObj->VirtTable))
        return Described(c, rec, cid, name);
    const s_CSSInt_DBMS_DataType* types = OraAnchor()->pDTablesDbms[OraRel().DllVer];
    OraRec in(OraObjEQC), r(OraColRec);
    in.SetInt(0, t->DBMSIntID);
    OraCursor cur(c, PrcGetColumn);
    if (int16_t rc = cur.Open(&in, &r))
        return OraFail(c, rc, __LINE__);
    // Elements are chained in the order the rows arrive. OraIntCOL later pairs them with the
    // cached columns by position, so this order has to be kept.
    CSS_ColEle** tail = &rec->pCols;
    int n = 0;
    int16_t rc = 0;
    while ((rc = cur.Fetch()) == 0) {
        CSS_ColEle* e = NewElement(rec);
        if (!e) {
            cur.Close();
            return OraNoStorage(c, __LINE__, "ColEle %s.%s", cid, name);
        }
        // The type name as long as the release's column holds it.
        const int at = r.At(CoType);
        const std::string_view type = at < 0 ? std::string_view()
                                             : std::string_view(r.B.data() + r.L->Col[at].Offset,
                                                                static_cast<size_t>(std::clamp<int32_t>(r.L->Col[at].ColDef.Len, 0, kTypeNameLen)));
        const s_CSSInt_DBMS_DataType* row = TypeByName(types, type);
        long value = 0;
        // The check must run before MapType, whose clamping and byte masks would hide a bad value.
        // One damaged row refuses the whole table.
        if (const char* what = DamagedField(row->ICode, r.Int(CoLen), r.Small(CoPrec), r.Small(CoScale), &value)) {
            cur.Close();
            char why[KQT_TOKEN_LEN];
            CssDamagedColumnText(why, sizeof why, t, std::string(r.Var(CoName)).c_str(), what, value);
            return OraRefuse(c, CSSERR_CRECOLERR, __LINE__, "%s", why);
        }
        MapType(e, rec, row, r.Int(CoLen), r.Small(CoPrec), r.Small(CoScale));
        rec->UserTypeAvail = CSS_AVAIL_NO;
        e->UtypeText = 1;
        e->Nullable = r.Chr(CoNull) == 'Y';
        e->AutoUpdate = 0;
        rec->AutoUpdateAvail = CSS_AVAIL_YES;
        rec->LabelAvail = CSS_AVAIL_UNKNOWN;
        // Only the length of the default is known here, so the type is 'V' and no text is stored;
        // OraECol reads the text and marks it 'X'.
        e->DefaultData = r.Int(CoDefLen) > 0;
        e->DefaultType = e->DefaultData ? 'V' : ' ';
        rec->DefaultTypeAvail = rec->DefaultDataAvail = CSS_AVAIL_YES;
        // A value must be supplied only where the table takes inserts and the column has neither
        // null nor default to fall back on.
        e->MustInsert = tf.Insertable && !e->Nullable && !e->DefaultData;
        rec->MustInsertAvail = CSS_AVAIL_YES;
        // This tests the values MapType has set, not the raw row. Columns left out keep their
        // flags as they were, and the record's flag needs just one column that qualifies.
        if (e->Class != 99 && e->Class != 9 && e->DBMSIntType != 8 && e->DBMSIntType != 24) {
            e->Searchable = e->Orderable = 1;
            rec->SearchableAvail = rec->OrderableAvail = CSS_AVAIL_YES;
        }
        if (t->Type == 'T') {
            e->Insertable = tf.Insertable;
            e->Updatable = tf.Updatable;
            rec->InsertableAvail = rec->UpdatableAvail = CSS_AVAIL_YES;
        } else {
            // For other types of table the columns are marked as changeable, but the record's
            // availability flags are not set.
            e->Insertable = e->Updatable = 1;
        }
        e->ColNo = static_cast<int16_t>(r.Int(CoNum));
        const std::string_view col = r.Var(CoName);
        std::memcpy(e->ColName, col.data(), col.size());
        *tail = e;
        tail = &e->pNext;
        ++n;
    }
    cur.Close();
    // Any other code means that the read broke off, so NumCols is not set for a partial chain.
    if (rc != RDB_END_OF_DATA)
        return OraFail(c, rc, __LINE__);
    // No rows at all is taken as an unknown table, not as a table without columns.
    if (n == 0)
        return OraNotFound(c, __LINE__, "%s.%s", cid, name);
    rec->NumCols = static_cast<int16_t>(n);
    return OraSuccess(c, __LINE__);
}

int16_t OraIntCOL(s_CSS_IntColArray* cols, s_CSS_IntTbl* tbl, CSS_ColRec* rec, int16_t phase)
{
    OraCall c('c', "IntCOL", "Update Fields Failure", nullptr);
    OraEntry(c, __LINE__, "%s.%s", tbl && tbl->pCID ? tbl->pCID->pCIDName : "", tbl ? tbl->pTblName : "");
    // Missing input or a phase other than 0 and 1 is no error: the call succeeds and writes
    // nothing.
    if (!cols || !rec || (phase != 0 && phase != 1))
        return OraSuccess(c, __LINE__);
    if (phase == 0) {
        CSS_ColEle* e = rec->pCols;
        // Array and chain are walked in step, and the i-th element belongs to the i-th column. The
        // walk ends with the shorter of the two; column numbers are not compared.
        for (int i = 0; i < cols->NumCols && e; ++i, e = e->pNext) {
            s_CSSIntCol& col = cols->Col[i];
            const s_Ora9i_ColRec* ora = OraColAux(e);
            col.OraPrec = ora->OraPrec;
            col.OraScale = ora->OraScale;
            // keys, checks and storage rows name a column by this number
            if (col.pAuxData)
                reinterpret_cast<s_Ora9i_Col*>(col.pAuxData->DBMS.Area)->ColNo = e->ColNo;
        }
        return OraSuccess(c, __LINE__);
    }
    // An attribute fetch of published columns: the data definition member
    // copies these on other threads, under the record mutex. The cluster
    // key is counted anew on every fetch, never added to the last count.
    CssDriverPartWrite([&] {
        int16_t keys = 0;
        CSS_ColEle* e = rec->pCols;
        for (int i = 0; i < cols->NumCols && e; ++i, e = e->pNext) {
            const s_Ora9i_ColRec* ora = OraColAux(e);
            // The comparison adds 1 for each column with a key position: positions 0, 2 and 1 give
            // a count of 2. Columns without an auxiliary part count as well.
            keys += ora->ClsKeySeq > 0;
            if (s_CSS_IntAuxCol* x = cols->Col[i].pAuxData) {
                auto* aux = reinterpret_cast<s_Ora9i_Col*>(x->DBMS.Area);
                aux->ClsKeySeq = ora->ClsKeySeq;
                aux->pNNConName = ora->pNNConName;
            }
        }
        // Set inside the same locked write as the key positions, so a reader under the mutex sees
        // a count that fits them.
        if (tbl)
            tbl->PartKeyCnt = keys;
    });
    return OraSuccess(c, __LINE__);
}

namespace {

enum { CeNum, CeDef1, CeDef2 };
enum { CnNum, CnName };
enum { CkNum, CkSeg };
constexpr size_t kDefPiece = 2000;   // each piece of a default text
constexpr int32_t kMaxDefault = 4000;

std::string_view TrimRight(std::string_view s)
{
    // Only blanks are cut, and the result still points into the caller's text. A text of nothing
    // but blanks becomes empty.
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// One default row into a new element; 0, or the member's failure.
int16_t DefaultElement(OraCall& c, CSS_ColRec* rec, const OraRec& r, const OraNames& n, CSS_ColEle** out)
{
    // Releases before 9 give a default in one piece of at most 2000.
    const std::string_view one = OraRel().TwoPieceDefault ? r.Var(CeDef1) : r.VarOf(":DefValue");
    const std::string_view two = TrimRight(r.Var(CeDef2));
    // Asked of the second piece before trimming, so one made up of blanks still counts as a split
    // default.
    const bool split = !r.Var(CeDef2).empty();
    // A split text needs the full first piece plus the trimmed second: with 2000 and 150
    // characters, room for 2150.
    const size_t room = split ? kDefPiece + two.size() : one.size();
    const int16_t colNo = static_cast<int16_t>(r.Int(CeNum));
    // Two full pieces, 2000 + 2000, just pass; the limit is on their sum after the second is
    // trimmed.
    if (split && one.size() + two.size() > static_cast<size_t>(kMaxDefault))
        return OraNoStorage(c, __LINE__, "Col %hd DEFAULT len=%ld exceeds 4000", colNo,
                            static_cast<long>(one.size() + two.size()));
    void* mem = nullptr;
    if (memgfloc()->MemHeapAllocEntryLong(rec->hColHeap, static_cast<uint32_t>(CssColEleBytes(room)), &mem) != 0)
        return OraNoStorage(c, __LINE__, "ColEle %s.%s", n.Cid, n.Tbl);
    // Clearing the element leaves all default fields zero for a column without a default, which is
    // chained with its number alone.
    std::memset(mem, 0, CssColEleBytes(room));
    auto* e = static_cast<CSS_ColEle*>(mem);
    e->ColNo = colNo;
    if (!one.empty()) {
        if (split) {
            std::memset(e->DefValue, ' ', kDefPiece);
            std::memcpy(e->DefValue, one.data(), one.size());
            std::memcpy(e->DefValue + kDefPiece, two.data(), two.size());
            e->DefaultSize = static_cast<int32_t>(one.size() + two.size());
        } else {
            // A single piece is stored without trailing blanks, so its size may be smaller than
            // the room allocated.
            const std::string_view t = TrimRight(one);
            std::memcpy(e->DefValue, t.data(), t.size());
            e->DefaultSize = static_cast<int32_t>(t.size());
        }
        e->DefValText = 1;
        e->DefaultData = 1;
        e->DefaultType = 'X';
        rec->DefaultValueAvail = CSS_AVAIL_YES;
    }
    *out = e;
    return 0;
}

// The element of column `colNo`, searched forward from `*from`; null (and
// `*from` kept) when none follows.
CSS_ColEle* MatchForward(CSS_ColEle** from, int16_t colNo)
{
    // The search starts at the last match itself, so two rows for one column both find it. Rows
    // must come in the chain's order: on a chain 1, 2, 3, 4, a row for 3 after one for 4 finds
    // nothing.
    for (CSS_ColEle* e = *from; e; e = e->pNext)
        if (e->ColNo == colNo) {
            *from = e;
            return e;
        }
    return nullptr;
}

// The rows of a per-column call matched onto the chain; `apply` stores one.
template <class Apply>
int16_t MatchRows(OraCall& c, OraProcId p, const OraRec& in, OraList outList, CSS_ColRec* rec, Apply apply)
{
    // Field 0 of each output list used here has to be the column number, as CnNum and CkNum are.
    OraRec r(outList);
    OraCursor cur(c, p);
    if (int16_t rc = cur.Open(&in, &r))
        return rc;
    CSS_ColEle* from = rec->pCols;
    int16_t rc = 0;
    // A row whose column is not on the chain is passed over without an error.
    while ((rc = cur.Fetch()) == 0)
        if (CSS_ColEle* e = MatchForward(&from, static_cast<int16_t>(r.Int(0))))
            apply(e, r);
    cur.Close();
    // End of data is the normal end and becomes 0, so callers treat any other value as a failure.
    return rc == RDB_END_OF_DATA ? 0 : rc;
}

}  // namespace

// The default rows build the chain first; constraint names and cluster key positions are then
// matched onto it, so the first pass must have run to its end.
int16_t OraECol(CSS_HCONN conn, CSS_ColRec* rec)
{
    OraCall c('c', "ECol", "Get ExtCols Failure", conn);
    s_CSS_IntTbl* t = rec->pTbl;
    const OraNames n = OraNamesOf(t);
    OraEntry(c, __LINE__, OraAliasTexts() ? "Entered Name=%s.%s.%s" : "%s.%s.%s", n.Alias, n.Cid, n.Tbl);
    if (OraRel().Texts7)
        c.ExitText = "Exit Success";
    c.Owner = t->pDBAlias ? t->pDBAlias->pStoredProcQual : nullptr;
    OraRec in(OraObjEQC), r(OraColExp);
    in.SetInt(0, t->DBMSIntID);
    int count = 0;
    {
        // The block ends this cursor's life before MatchRows opens its own on the same call.
        OraCursor cur(c, PrcExpColumn);
        if (int16_t rc = cur.Open(&in, &r))
            return OraFail(c, rc, __LINE__);
        CSS_ColEle** tail = &rec->pCols;
        int16_t rc = 0;
        while ((rc = cur.Fetch()) == 0) {
            CSS_ColEle* e = nullptr;
            if (int16_t bad = DefaultElement(c, rec, r, n, &e))
                return bad;
            *tail = e;
            tail = &e->pNext;
            ++count;
        }
        cur.Close();
        if (rc != RDB_END_OF_DATA)
            return OraFail(c, rc, __LINE__);
    }
    if (count == 0)
        return OraNotFound(c, __LINE__, "%s.%s", n.Cid, n.Tbl);
    rec->NumCols = static_cast<int16_t>(count);
    int16_t rc = MatchRows(c, PrcNnmColumn, in, OraColNnm, rec, [](CSS_ColEle* e, const OraRec& row) {
        OraColAux(e)->pNNConName = OraSink(row.Var(CnName));
    });
    if (rc)
        return OraFail(c, rc, __LINE__);
    // Zero or less means that there is no cluster to ask about, and the third call is left out.
    const int32_t cls = *OraAuxOf(&t->DBMSAuxData).ClsObjId;
    if (cls > 0) {
        OraRec key(OraColEQC);
        key.SetInt(0, t->DBMSIntID);
        key.SetInt(1, cls);
        rc = MatchRows(c, PrcClsColumn, key, OraColCls, rec, [](CSS_ColEle* e, const OraRec& row) {
            OraColAux(e)->ClsKeySeq = row.Int(CkSeg);
        });
        if (rc)
            return OraFail(c, rc, __LINE__);
    }
    return OraSuccess(c, __LINE__);
}

int16_t OraDdlCOL(s_CSS_IntColArray* cols, s_CSS_IntTbl* tbl, s_CSSDDL_Column* first, int16_t)
{
    OraCall c('c', "DdlCOL", "Update Fields Failure", nullptr);
    const OraNames n = OraNamesOf(tbl);
    OraEntry(c, __LINE__, "%s.%s", n.Cid, n.Tbl);
    if (!cols || !tbl || !first)
        return OraSuccess(c, __LINE__);
    // What attribute fetches write, copied under the record mutex.
    const int keyCnt = CssDriverPartRead([tbl] { return static_cast<int>(tbl->PartKeyCnt); });
    s_CSSDDL_Tableclscol* cls = nullptr;
    // The count was copied once and serves for both the allocation and ColCnt, so a later fetch
    // that changes PartKeyCnt cannot make the two disagree.
    if (keyCnt > 0) {
        const size_t size = offsetof(s_CSSDDL_Tableclscol, pColName) + static_cast<size_t>(keyCnt) * sizeof(char*);
        auto* tb = static_cast<CSS_ThrdBlk*>(c.Td()->pCssTb);
        // A thread without its block has no heap to allocate from and is treated like a refused
        // allocation.
        cls = static_cast<s_CSSDDL_Tableclscol*>(tb ? OraAllocZero(tb->hDDLHeap, size) : nullptr);
        if (!cls) {
            KqtErrPush(&c.Td()->Edata, 1, CSSERR_CREDDLERR, "DDLTblClsCols");
            return OraFail(c, CSSERR_CREDDLERR, __LINE__);
        }
        // Positions start at 1 and are bounded by this count: with 2 columns, position 2 fills
        // pColName[1], while position 3 only raises the notice below.
        cls->ColCnt = keyCnt;
        if (first->pTbl)
            CssDdlOra9i(first->pTbl)->pTblClsCol = cls;
    }
    s_CSSDDL_Column* d = first;
    for (int i = 0; i < cols->NumCols && d; ++i, d = d->pNext) {
        const s_CSSIntCol& col = cols->Col[i];
        d->Precision = col.OraPrec;
        d->Scale = col.OraScale;
        const auto* aux = col.pAuxData ? reinterpret_cast<const s_Ora9i_Col*>(col.pAuxData->DBMS.Area) : nullptr;
        // Name and position are read in one locked call so that both come from the same fetch.
        struct Fetched {
            const char* NNConName = nullptr;
            int seq = 0;
        };
        const Fetched f =
            aux ? CssDriverPartRead([aux] { return Fetched{aux->pNNConName, aux->ClsKeySeq}; }) : Fetched{};
        // Written for every column: one without an auxiliary part gets a null name.
        CssDdlOraPart<s_Oracle9i_Col>(d)->pNNConName = f.NNConName;
        // a cluster key position beyond the list is left out
        if (cls && f.seq >= 1 && f.seq <= cls->ColCnt)
            cls->pColName[f.seq - 1] = col.pColName;
        else if (cls && f.seq != 0)
            CssSkipNotice(c.Td(), "Oracle", CssNoticeTable(tbl),
                          "cluster key position " + std::to_string(f.seq) + " of column " + col.pColName,
                          "the cluster key holds " + std::to_string(cls->ColCnt) + " columns");
    }
    return OraSuccess(c, __LINE__);
}
