// csscddtb - the data definition object of one table (CSSBldDDLTbl): the
// table and its columns, the checks of the table and of its columns, the
// checks made from bound rules, and the user types, rules and defaults its
// columns use, each tied to the table or column.
#include "cssddlb.h"

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <type_traits>

namespace {

constexpr const char* kModule = "csscddtb";
// Columns of this class may take their length from a different field; see FillColumn.
constexpr uint8_t kClassDateTime = 7;

const char* Str(const char* s) { return s ? s : ""; }

// The temporary rule and default set of one build: hung on the cached
// table for the build and given back on every way out, exceptions included.
struct TmpRSet {
    // Set stays null until Build has hung the block on the table, so an earlier exit leaves the
    // destructor nothing to do.
    s_CSS_IntTbl* Tbl = nullptr;
    s_CSS_Tmp_RSet* Set = nullptr;
    ~TmpRSet()
    {
        if (!Set)
            return;
        // Cleared before the block is freed, so the cached table, which outlives the build, does
        // not keep a pointer to released storage.
        Tbl->pRSet = nullptr;
        // Relies on StgSize, which Build must store after zeroing the block.
        memgfloc()->MemFree(Set, static_cast<uint32_t>(Set->StgSize), 0);
    }
};

// The state of one build, passed by reference through the steps. The caller supplies the first
// four members and Build fills the rest before the steps that use them. It frees nothing itself:
// the rule set belongs to TmpRSet and the objects to the request.
struct TblBuild {
    CssDdlBld& B;
    s_CSSDDL_Definitions* Def;
    s_CSSDDL_TblId* Tid;
    s_CSS_IntTbl* Tbl;
    s_CSSDDL_Table* Obj = nullptr;
    // May be null, which means no driver steps; each use tests it.
    CSS_DBMSFvec* Vec = nullptr;
    // May be null for a table without cached columns. Build stops before the column steps in that
    // case.
    s_CSS_IntColArray* Cols = nullptr;
    s_CSS_Tmp_RSet* RSet = nullptr;
};

// Puts the check in the request's list but not in a chain of the table or column. The caller sets
// Enabled and NameOpt and then ties it. Name and text are kept as pointers, so their source must
// stay in place.
s_CSSDDL_Check* NewCheck(TblBuild& t, s_CSSDDL_Column* col, char type, const char* name, const char* text,
                         int32_t len)
{
    auto* c = static_cast<s_CSSDDL_Check*>(CssDdlAlloc(t.Def, sizeof(s_CSSDDL_Check)));
    if (!c)
        return nullptr;
    CssDdlAppend(t.Def, CSSDDL_L_CHK, c);
    c->pTbl = t.Obj;
    c->pCol = col;
    c->Type = type;
    c->pName = name;
    c->pText = text;
    c->TextLen = len;
    return c;
}

// A check of the catalog: on the table (col null) or on a column.
int16_t CachedCheck(TblBuild& t, s_CSSInt_Chk* k, s_CSSDDL_Column* col)
{
    // A catalog check is 'T' or 'C' by its owner; checks made from rules use 'U' and 'R' instead.
    s_CSSDDL_Check* c = NewCheck(t, col, col ? 'C' : 'T', k->pName, k->Text, k->TextLen);
    if (!c)
        return t.B.NoHeap(col ? "DDLColCheck" : "DDLTblCheck");
    c->Enabled = k->Enabled ? 'Y' : 'N';
    // 'S' marks a name given by the system, 'E' the others.
    c->NameOpt = k->SysName ? 'S' : 'E';
    if (t.Vec && t.Vec->pCssDdlCHKProc)
        if (int16_t rc = t.Vec->pCssDdlCHKProc(k, c, 0))
            return rc;
    // Tied after the driver, so a check the driver refuses does not enter the chain. The tie code
    // goes with the chain: 25 for a column's checks, 15 for the table's.
    return col ? CSSBldDDLTie(t.Def, c, col, &col->pCREChk, 25, 0) : CSSBldDDLTie(t.Def, c, t.Obj, &t.Obj->pCREChk, 15, 0);
}

// Step 5: the table's own checks.
int16_t TableChecks(TblBuild& t)
{
    bool wanted = false, built = false;
    {
        // Another thread may be filing this table's checks: the flags are
        // read under the lock it files them under.
        std::shared_lock<KqtReadMostlyLock> lk(CssRecordMutex());
        // Column checks count too, because FillColumn later reads them from the cache and this
        // step is what loads them.
        wanted = t.Tbl->TChkActv || t.Cols->ColChkActv;
        built = t.Tbl->ChkEleBld;
    }
    if (!wanted)
        return 0;
    if (!built) {
        // Runs after the shared lock's block has ended, because the checks are filed under that
        // same mutex.
        int16_t rc = CSSCacheAddChk(t.Tbl);
        // No checks in the catalog is a normal outcome. The error area is cleared so that a
        // successful build does not leave this message behind.
        if (rc == CSSERR_CACHENOTFND) {
            KqtErrClear(&t.B.Td->Edata);
            return 0;
        }
        if (rc != 0)
            return t.B.NoHeap("AddTblChks");
    }
    // Tested again because the step may have been entered for column checks alone.
    if (!CssRecordRead([&] { return t.Tbl->TChkActv != 0; }))
        return 0;
    for (s_CSSInt_Chk* k = CssTblChk(t.Tbl); k; k = k->pNext)
        if (!k->Column)
            if (int16_t rc = CachedCheck(t, k, nullptr))
                return rc;
    return 0;
}

// The request's user-type object of a cached type, made when there is none.
int16_t TypeObject(TblBuild& t, s_CSSIntUdt* u, s_CSSDDL_Datatype** out)
{
    *out = nullptr;
    // Matched by the address of the cached type, so two columns of one type share an object. The
    // count in the condition keeps an empty list from being walked.
    for (s_CSSDDL_Datatype* d = t.Def->p1stUdt; d && t.Def->Cnt.CntUdt; d = d->pNext)
        if (d->pRef == u) {
            *out = d;
            return 0;
        }
    auto* d = static_cast<s_CSSDDL_Datatype*>(CssDdlAlloc(t.Def, sizeof(s_CSSDDL_Datatype)));
    if (!d)
        return t.B.NoHeap("DDLDatatype");
    CssDdlAppend(t.Def, CSSDDL_L_UDT, d);
    d->pRef = u;
    d->pDBAlias = t.Obj->pDBAlias;
    d->pCid = u->pCid ? u->pCid->pCIDName : nullptr;
    d->pName = u->pName;
    // Taken from the table object, whose product and version may come from the table's own data
    // instead of the alias.
    d->DBMSType = t.Obj->DBMSType;
    d->DBMSDLLVer = t.Obj->DBMSDLLVer;
    d->RDBType = u->Datatype;
    d->PhysType = u->DBMSIntType;
    d->Precision = u->Precision;
    d->Scale = u->Scale;
    d->Length = u->Length;
    d->Nulls = u->NullValid;
    d->Signed = u->Signed;
    d->Ident = u->IdentValid;
    *out = d;
    if (t.Vec && t.Vec->pCssDdlUDTProc)
        if (int16_t rc = t.Vec->pCssDdlUDTProc(u, d, 0))
            return rc;
    return CSSBldDDLTie(t.Def, d, t.Obj, &t.Obj->pREQUdt, 3, 1);
}

// Step 6: one column object from its cached column.
int16_t FillColumn(TblBuild& t, int i, s_CSSDDL_Column* c)
{
    // i and c must name the same column: Build advances the cached array and the object chain
    // together.
    s_CSSIntCol& k = t.Cols->Col[i];
    // May be null. The default, the checks and the type's name and object are then left out.
    s_CSS_IntAuxCol* aux = k.pAuxData;
    c->pTbl = t.Obj;
    c->pName = k.pColName;
    c->RDBType = k.DataType;
    // On a column this field holds the column's internal type, whereas the table object's field of
    // that name holds the product.
    c->DBMSType = k.DBMSIntType;
    // Class 7 with data type 50 takes Len on a product other than Informix. Data type 53, or
    // Informix as the product, takes DBMSLen.
    const bool genericLen = k.Class == kClassDateTime && t.Obj->DBMSType != DBMS_INFORMIX &&
                            (k.DataType < 52 || k.DataType > 54);
    c->Length = genericLen ? k.Len : k.DBMSLen;
    c->Precision = k.Precision;
    c->Scale = k.Scale;
    c->Nulls = k.Nullable;
    c->Signed = k.Signed;
    c->Ident = k.Identity;
    // No default code is a blank one: said in the request's copy only (the
    // cached column is read by other threads, under read locks only). The
    // default and the checks change under the record mutex: copied under it.
    const CssColMerged m = CssColMergedOf(k);
    c->DftMode = static_cast<char>(m.DefaultType ? m.DefaultType : ' ');
    // With size 0 the text stays unset even though DftMode is filled. Size, text and SysDflt come
    // from the one copy m, so they belong together.
    if (aux && m.DefaultSize > 0) {
        c->UdtDflt = k.UdtDflt;
        c->SysDflt = m.SysDflt;
        c->DftLen = m.DefaultSize;
        c->pDftText = m.pDefaultValue;
    }
    if (m.ColCheck && aux)
        for (s_CSSInt_Chk* x = m.pChk; x; x = x->pCNext)
            if (!x->VirtExp)
                if (int16_t rc = CachedCheck(t, x, c))
                    return rc;
    if (k.Udt) {
        c->UdtType = 1;
        c->pUdtName = aux ? aux->pUserType : nullptr;
        // Without these conditions being met the column still has its type name, but no type
        // object is made for it.
        if (!t.Def->BaseTblData && t.Def->Udt && aux && aux->pUdt)
            if (int16_t rc = TypeObject(t, aux->pUdt, &c->pDataType))
                return rc;
    }
    return 0;
}

// The rule a column's check is made from (step 8); null skips the column.
s_CSSIntRul* CheckRule(TblBuild& t, int i)
{
    s_CSSIntCol& k = t.Cols->Col[i];
    CSS_PubFunc* css = cssgfloc();
    s_CSSIntRul* rule = nullptr;
    // The type's rule is looked at first and the column's own rule replaces it further down. If a
    // bound type rule cannot be found, the result is null without trying the column's.
    if (k.UdtRule) {
        s_CSSIntUdt* u = k.pAuxData ? k.pAuxData->pUdt : nullptr;
        if (!u)
            return nullptr;
        rule = CssUdtRule(u);
        if (!rule) {
            if (!css || !css->pCSSLocateRule ||
                css->pCSSLocateRule(t.Tbl->pDBAlias, nullptr, nullptr, u->RulIntId, &rule) != 0 || !rule)
                return nullptr;
            // Needed by step 9 as well: BoundObjects reads the rule back from the type and does
            // not locate it.
            CssSetUdtRule(u, rule);
        }
    }
    if (CssColMergedOf(k).SysRule) {
        s_Tmp_RCol& e = t.RSet->Col[i];
        if (!e.pRul) {
            s_CSSIntRul* found = nullptr;
            // Looked up by id alone, with null names.
            if (!css || !css->pCSSLocateRule ||
                css->pCSSLocateRule(t.Tbl->pDBAlias, nullptr, nullptr, e.RulIntId, &found) != 0)
                return nullptr;
            // Kept in the cached column, whose binding an attribute fetch
            // rewrites under the record mutex on another thread.
            if (e.ppRul) {
                std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
                *e.ppRul = found;
            }
            // Remembered in the set too, where BoundObjects expects it. A column whose rule was
            // not located here is passed over there.
            e.pRul = found;
        }
        rule = e.pRul;
    }
    return rule;
}

int16_t RuleChecks(TblBuild& t)
{
    if (!CssColsActvOf(t.Cols).SysRule && !t.Cols->UdtRuleActv)
        return 0;
    s_CSSDDL_Column* c = t.Obj->pCols;
    // The object chain advances in the loop header, so a column skipped by continue still moves c
    // along with i.
    for (int i = 0; i < t.Cols->NumCols && c; ++i, c = c->pNext) {
        s_CSSIntCol& k = t.Cols->Col[i];
        if (!k.UdtRule && !CssColMergedOf(k).SysRule)
            continue;
        s_CSSIntRul* rule = CheckRule(t, i);
        KqtErrClear(&t.B.Td->Edata);   // a rule that cannot be located is no error
        if (!rule)
            continue;
        // The letter follows from the column having a user type, not from which of the two rules
        // CheckRule returned.
        s_CSSDDL_Check* x = NewCheck(t, c, k.Udt ? 'U' : 'R', rule->pName, rule->Text, rule->LenText);
        if (!x)
            return t.B.NoHeap("DDLPseudoCheck");
        // These checks have no catalog record, so the values are fixed and the check driver, which
        // needs such a record, is not called.
        x->Enabled = 'Y';
        x->NameOpt = 'E';
        if (int16_t rc = CSSBldDDLTie(t.Def, x, c, &c->pCREChk, 25, 0))
            return rc;
    }
    return 0;
}

// Rules and defaults share their object layout and steps (9 and 10).
struct BoundKind {
    int List;
    const char* Tag;
    long Tie;
    // Selects the chain of the table that the object is tied to.
    bool Rule;
};

template <class Obj, class Rec>
int16_t BoundObject(TblBuild& t, const BoundKind& kind, Rec* rec, bool udtCol, Obj** out)
{
    s_CSSDDL_TieDesc** chain = kind.Rule ? &t.Obj->pREQRul : &t.Obj->pREQDft;
    // Rules and defaults live in separate lists; the list number finds both the head and the
    // count.
    Obj* head = static_cast<Obj*>(*CssDdlListHead(t.Def, kind.List));
    for (Obj* o = head; o && *CssDdlListCount(t.Def, kind.List); o = o->pNext)
        if (o->pRef == rec) {
            // A rule first met on a plain column is 'C'. Met again on a column of a user type it
            // becomes 'B', and stays so.
            if ((o->Usage == 'C' && udtCol) || (o->Usage == 'U' && !udtCol))
                o->Usage = 'B';
            *out = o;
            // A reused object is tied here too, because it may have been made for another table or
            // by a direct request.
            return CSSBldDDLTie(t.Def, o, t.Obj, chain, kind.Tie, 1);
        }
    auto* o = static_cast<Obj*>(CssDdlAlloc(t.Def, sizeof(Obj)));
    if (!o)
        return t.B.NoHeap(kind.Tag);
    CssDdlAppend(t.Def, kind.List, o);
    o->pRef = rec;
    o->pDBAlias = t.Obj->pDBAlias;
    o->pCid = rec->pCid ? rec->pCid->pCIDName : nullptr;
    o->pName = rec->pName;
    o->DBMSType = t.Obj->DBMSType;
    o->DBMSDLLVer = t.Obj->DBMSDLLVer;
    o->TextLen = rec->LenText;
    o->pText = rec->Text;
    o->Usage = udtCol ? 'U' : 'C';
    *out = o;
    int16_t rc = 0;
    // Chosen at compile time, because each driver entry accepts just its own pair of record and
    // object types.
    if constexpr (std::is_same_v<Obj, s_CSSDDL_Rule>) {
        if (t.Vec && t.Vec->pCssDdlRULProc)
            rc = t.Vec->pCssDdlRULProc(rec, o, 0);
    } else {
        if (t.Vec && t.Vec->pCssDdlDFTProc)
            rc = t.Vec->pCssDdlDFTProc(rec, o, 0);
    }
    // A driver failure wins and leaves the object untied.
    return rc ? rc : CSSBldDDLTie(t.Def, o, t.Obj, chain, kind.Tie, 0);
}

// Steps 9 and 10: the rule (or default) objects of the columns' bound
// rules (defaults), taken without locating them: the type's when the type
// binds one, else the column's own from the rule set.
template <class Obj, class Rec>
int16_t BoundObjects(TblBuild& t)
{
    constexpr bool rule = std::is_same_v<Obj, s_CSSDDL_Rule>;
    const s_CSS_IntColArray& a = *t.Cols;
    const CssColsActv actv = CssColsActvOf(&a);
    // Needs both the request's wish for the kind and at least one column or type that binds it.
    const bool wanted = rule ? t.Def->Rule && (actv.SysRule || a.UdtRuleActv)
                             : t.Def->Default && (actv.SysDflt || a.UdtDfltActv);
    if (!wanted)
        return 0;
    const BoundKind kind = rule ? BoundKind{CSSDDL_L_RUL, "DDLRule", 7, true}
                                : BoundKind{CSSDDL_L_DFT, "DDLDefault", 8, false};
    for (int i = 0; i < a.NumCols; ++i) {
        const s_CSSIntCol& k = a.Col[i];
        const bool byType = rule ? k.UdtRule : k.UdtDflt;
        const CssColMerged m = CssColMergedOf(k);
        if (!byType && !(rule ? m.SysRule : m.SysDflt))
            continue;
        s_Tmp_RCol& e = t.RSet->Col[i];
        // A type flag without a type record gives no rule or default, and the column is skipped.
        s_CSSIntUdt* u = k.pAuxData ? k.pAuxData->pUdt : nullptr;
        Rec* rec = nullptr;
        Obj** place = nullptr;
        if constexpr (rule) {
            rec = byType ? (u ? CssUdtRule(u) : nullptr) : e.pRul;
            // The slot follows from the column having a user type, the same flag that sets Usage
            // in BoundObject.
            place = k.Udt ? e.ppDUdtRul : e.ppDColRul;
        } else {
            rec = byType ? (u ? CssUdtDefault(u) : nullptr) : e.pDft;
            place = k.Udt ? e.ppDUdtDft : e.ppDColDft;
        }
        // Not located earlier, so there is nothing to describe; this is not an error.
        if (!rec)
            continue;
        Obj* o = nullptr;
        if (int16_t rc = BoundObject(t, kind, rec, k.Udt, &o))
            return rc;
        if (place)
            *place = o;
    }
    return 0;
}

// Runs the steps in an order the later ones depend on. RuleChecks comes before BoundObjects
// because it locates the rules that BoundObjects only reads. tmp belongs to the caller, so the
// rule set is released after this function returns by whichever path.
int16_t Build(TblBuild& t, TmpRSet& tmp)
{
    s_CSS_IntTbl* tbl = t.Tbl;
    t.Cols = CssTblCols(tbl);
    const int n = t.Cols ? t.Cols->NumCols : 0;
    t.Obj = static_cast<s_CSSDDL_Table*>(CssDdlAlloc(t.Def, sizeof(s_CSSDDL_Table)));
    if (!t.Obj)
        return t.B.NoHeap("DDLTblObject");
    void* cols = nullptr;
    // The entries are asked for in one call and later walked by pNext. Nothing in Build links
    // them, so the chain has to come from this call.
    if (n > 0 && (memgfloc()->MemHeapAllocMultEntries(t.Def->hDefHeap, sizeof(s_CSSDDL_Column),
                                                      static_cast<uint32_t>(n), 1, &cols) != 0 ||
                  !cols))
        return t.B.NoHeap("DDLColObjectSet");
    // Sized by the column count, because later steps index the set's Col array by column number.
    const uint32_t setSize = CssTmpRSetBytes(n);
    auto* set = static_cast<s_CSS_Tmp_RSet*>(memgfloc()->MemAlloc(setSize, 0));
    if (!set) {
        t.B.Td->Edata.ExtCode = CSSERR_CTLBLKFAIL;
        KqtSetToken(t.B.Td->Edata.Token1, "CSSTmpRSet");
        return CSSERR_CTLBLKFAIL;
    }
    // Zeroed so that rule pointers and slots start as null, which later steps test for.
    std::memset(set, 0, setSize);
    set->StgSize = static_cast<int32_t>(setSize);
    // Handed over as soon as the block is ready, so the error returns below release it.
    tmp.Tbl = tbl;
    tmp.Set = set;
    // Hung on the shared cached table, where the drivers that receive tbl can reach it. This is
    // why two threads must not build the same table at once.
    tbl->pRSet = set;
    t.RSet = set;

    s_CSSDDL_Table* o = t.Obj;
    // Appended after the allocations above have succeeded, so running out of storage there adds no
    // table.
    CssDdlAppend(t.Def, CSSDDL_L_TBL, o);
    t.Tid->pTbl = o;
    o->pDBAlias = tbl->pDBAlias->pName;
    o->Type = 'T';
    o->pCid = tbl->pCID->pCIDName;
    o->pName = tbl->pTblName;
    // Product data stored with the table takes precedence over the alias's. A product type of 0
    // means the table has none.
    const bool aux = tbl->DBMSAuxData.DBMSType != 0;
    o->DBMSType = aux ? tbl->DBMSAuxData.DBMSType : tbl->pDBAlias->DBMSType;
    o->DBMSDLLVer = aux ? tbl->DBMSAuxData.DBMSRel : static_cast<uint8_t>(tbl->pDBAlias->DBAliasDBMSDLLVer);
    o->CatCase = tbl->pDBAlias->CatalogIDCase;
    o->ColCount = static_cast<int16_t>(n);
    o->pCols = static_cast<s_CSSDDL_Column*>(cols);
    t.Vec = CssDdlVector(o->DBMSDLLVer);
    if (t.Vec && t.Vec->pCssDdlTBLProc)
        if (int16_t rc = t.Vec->pCssDdlTBLProc(tbl, o, 0))
            return rc;
    // A table without cached columns ends here as a success, with ColCount 0.
    if (!t.Cols)
        return 0;
    if (!t.Def->BaseTblData)
        if (int16_t rc = TableChecks(t))
            return rc;
    s_CSSDDL_Column* c = o->pCols;
    for (int i = 0; i < n && c; ++i, c = c->pNext)
        if (int16_t rc = FillColumn(t, i, c))
            return rc;
    // Called once for the whole column chain, after the loop has filled it.
    if (t.Vec && t.Vec->pCssDdlCOLProc)
        if (int16_t rc = t.Vec->pCssDdlCOLProc(t.Cols, tbl, o->pCols, 0))
            return rc;
    // A request for base table data stops here, without checks, rules or defaults as separate
    // objects.
    if (t.Def->BaseTblData)
        return 0;
    if (int16_t rc = RuleChecks(t))
        return rc;
    if (int16_t rc = BoundObjects<s_CSSDDL_Rule, s_CSSIntRul>(t))
        return rc;
    return BoundObjects<s_CSSDDL_Default, s_CSSIntDft>(t);
}

}  // namespace

namespace {

// The holder of one key's turn. Depth counts nested turns of the same thread, so that thread does
// not wait for itself.
struct TurnOwner {
    std::thread::id Thread;
    int Depth = 0;
};

std::mutex& TurnMutex()
{
    // Created on first use, so it does not depend on the order in which files are initialised. C++
    // runs this initialisation once even when threads arrive together.
    static std::mutex mu;
    return mu;
}

// One condition variable serves all keys, so a wake-up may concern a different table.
std::condition_variable& TurnFreed()
{
    static std::condition_variable cv;
    return cv;
}

// Callers must hold TurnMutex while they use the map or a reference into it.
std::map<std::string, TurnOwner>& Turns()
{
    static std::map<std::string, TurnOwner> turns;
    return turns;
}

}  // namespace

CssDdlTableTurn::CssDdlTableTurn(const void* tbl)
{
    // The "@" sets address keys apart from plain names: address 4096 gives "@4096". A null table
    // leaves Key empty and takes no turn.
    if (tbl)
        Key = "@" + std::to_string(reinterpret_cast<uintptr_t>(tbl));
    Take();
}

CssDdlTableTurn::CssDdlTableTurn(const std::string& name) : Key(name)
{
    Take();
}

void CssDdlTableTurn::Take()
{
    if (Key.empty())
        return;
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock<std::mutex> lk(TurnMutex());
    // Waits while another thread holds the key; a free key or one held by this thread passes at
    // once. The predicate is tested again after each wake-up, so stray ones do no harm.
    TurnFreed().wait(lk, [&] {
        auto it = Turns().find(Key);
        return it == Turns().end() || it->second.Thread == me;
    });
    // A free key gets a new entry with Depth 0, which becomes 1. A nested turn finds 1 and makes
    // it 2.
    TurnOwner& o = Turns()[Key];
    o.Thread = me;
    ++o.Depth;
}

CssDdlTableTurn::~CssDdlTableTurn()
{
    if (Key.empty())
        return;
    {
        std::lock_guard<std::mutex> lk(TurnMutex());
        auto it = Turns().find(Key);
        // An inner turn lowers Depth from 2 to 1 and leaves the entry. The outer one reaches 0 and
        // gives up the key.
        if (it == Turns().end() || --it->second.Depth > 0)
            return;
        Turns().erase(it);
    }
    // Sent after the lock is released, so woken threads need not wait for this one. It must be
    // notify_all: notify_one could wake a thread waiting for another key.
    TurnFreed().notify_all();
}

int16_t CSSBldDDLTbl(s_CSSDDL_Definitions* pDef, s_CSSDDL_TblId* pTid)
{
    CssDdlBld b(kModule, "CSSBldDDLTbl");
    if (b.EntryOn())
        KqtTrc(&b.Fr.f, b.Site, "STDE", __LINE__, "%s.%s.%s", Str(pTid->pDBAlias), Str(pTid->pCID), Str(pTid->pName));
    // pRef must already hold the cached table, since nothing is located here, unlike in the
    // named-object builders.
    TblBuild t{b, pDef, pTid, pTid->pRef};
    int16_t rc = 0;
    {
        // Declared before tmp on purpose of order: destructors run in reverse, so the rule set is
        // unhung and freed while the turn is still held.
        CssDdlTableTurn turn(t.Tbl);
        TmpRSet tmp;
        rc = t.Tbl ? Build(t, tmp) : int16_t{CSSERR_INVALID_PARM};
    }
    if (rc != 0) {
        // Written on failure alone; a successful build leaves TableRC as the caller set it.
        pTid->TableRC = rc;
        return b.Fail(rc, __LINE__);
    }
    return b.Ok(__LINE__);
}
