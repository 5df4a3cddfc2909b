// csscr92i - indexes of the Oracle catalog driver: GIdx reads a table's
// indexes with their key columns, its unique constraints and (for a data
// definition build) its bitmap join indexes into index sets, then has
// csscr92j read their storage; ILst lists the indexes of a database.
#include "csscr92.h"
#include "cssnotice.h"

#include <algorithm>

namespace {

enum { IxCid, IxName, IxKeyPos, IxObjId, IxProp, IxColProp, IxColDefLen, IxColName, IxColDef };
enum { UqConName, UqConId, UqEnabled, UqColName, UqKeyPos, UqDefer, UqDeferInit, UqValidated };
enum { JnObjId, JnRecCnt, JnType };
enum { JcIdxCid, JcIdxName, JcTblCid, JcTblName, JcObjId, JcKeyPos, JcColProp, JcColName };
enum { JpT1Cid, JpT1Name, JpT1Col, JpT2Cid, JpT2Name, JpT2Col, JpOper, JpT1Inst, JpT2Inst };
enum { IlCid, IlTable, IlDef, IlName, IlProp, IlColProp, IlColName, IlColCnt, IlKeyPos, IlPKFlag };
enum { PkIdxObjId = 2 };

constexpr int kUnqRoom = 16;     // of a unique constraint without an index
constexpr int32_t kDescending = 131072;   // ColProp bit 17
constexpr int32_t kExprBits = 65832;      // ColProp bits 3, 5, 8 and 16: an expression key column

// The sets of one GIdx call, appended as they begin.
struct Sets {
    CSS_IdxRec* Rec;
    CSS_IdxSet** Tail;
    CSS_IdxSet* Cur = nullptr;
    int Room = 0;

    explicit Sets(CSS_IdxRec* r) : Rec(r), Tail(&r->pIdx)
    {
        while (*Tail)
            Tail = &(*Tail)->pNext;
    }
    // A new set with room for `room` key columns; null when refused.
    CSS_IdxSet* Begin(int room)
    {
        auto* e = static_cast<CSS_IdxSet*>(OraAllocZero(Rec->hIdxHeap, CssIdxSetBytes(room)));
        if (!e)
            return nullptr;
        *Tail = e;
        Tail = &e->pNext;
        ++Rec->NumIdx;
        Cur = e;
        Room = room;
        return e;
    }
    // The next key column of the current set; null when there is none or
    // the set has no room left (rows beyond it are ignored).
    s_CSSIdxCol* NextCol()
    {
        if (!Cur || Cur->NumCols >= Room)
            return nullptr;
        return &Cur->Col[Cur->NumCols++];
    }
};

bool SysNamed(std::string_view name) { return name.substr(0, 4) == "SYS_"; }

// Whether a row of the index call or the index list is of a unique index:
// 8.0.3 says so by a letter ('D' not unique), the later releases by the
// index property bit 1. (The two lists share the property's position.)
bool Unique(const OraRec& r)
{
    static_assert(static_cast<int>(IxProp) == 4 && static_cast<int>(IlProp) == 4);
    return OraRel().Letters8 ? r.ChrOf(":UnqIdx") != 'D' : (r.Int(IxProp) & 1) != 0;
}

CSS_IdxDDL* DdlRecord(CSS_IdxSet* e, KQT_HHEAP heap)
{
    if (!e->pIdxDDL) {
        e->pIdxDDL = static_cast<CSS_IdxDDL*>(OraAllocZero(heap, sizeof(CSS_IdxDDL)));
        if (e->pIdxDDL)
            e->pIdxDDL->IdxOBid = e->IdxOBid;
    }
    return e->pIdxDDL;
}

// A key column from a row of the index call. A column the database stores
// as an expression is either a real expression (ascending, or holding a
// double quote inside) or a descending column stored as its quoted name.
// A key row past the room of its index (or constraint): left out, with a
// notice naming it and the room.
void PastRoom(OraCall& c, const std::string& object, int32_t pos, std::string_view col, const std::string& why)
{
    CssSkipNotice(c.Td(), "Oracle", object, "key row " + std::to_string(pos) + " (column " + std::string(col) + ")",
                  why);
}

void KeyColumn(s_CSSIdxCol* col, const OraRec& r)
{
    const int32_t prop = r.Int(IxColProp);
    OraCopy(col->ColName, sizeof col->ColName, r.Var(IxColName));
    col->Ordering = (prop & kDescending) ? 'D' : 'A';
    if ((prop & kExprBits) != kExprBits)
        return;
    const std::string_view def = r.Var(IxColDef);
    const size_t len = std::min<size_t>(static_cast<size_t>(std::max(r.Int(IxColDefLen), 0)), def.size());
    const std::string_view inner = len >= 2 ? def.substr(1, len - 2) : std::string_view();
    col->IsExpr = col->Ordering == 'A' || inner.find('"') != std::string_view::npos;
    if (col->IsExpr)
        OraCopy(col->ColExpr, sizeof col->ColExpr, def.substr(0, len));
    else
        OraCopy(col->ColName, sizeof col->ColName, inner);
}

// The object number of the index enforcing the table's key: the one the
// key member noted, or else asked of the key procedure, so that the key's
// index is flagged whichever of the two is read first. 0: no key.
int16_t KeyIndex(OraCall& c, s_CSS_IntTbl* t, int32_t* out)
{
    const OraAuxShared aux = OraAuxOf(&t->DBMSAuxData);
    *out = *aux.KeyOBid;
    if (*aux.KeyOBid != 0 || *aux.PkdOBid != 0)
        return 0;
    OraRec in(OraObjEQC), r(OraPkdRec);
    in.SetInt(0, t->DBMSIntID);
    const int16_t rc = OraOneRow(c, PrcGetPkDef, &in, &r);
    if (rc == 0)
        *out = r.Int(PkIdxObjId);
    return rc == RDB_END_OF_DATA ? 0 : rc;
}

// Runs a row loop of `p` with the object number `obj`; `take` answers each
// row (non-zero: the member's failure exit).
template <class Take>
int16_t EachRow(OraCall& c, OraProcId p, int32_t obj, OraRec& r, bool* refused, Take take)
{
    *refused = false;
    OraRec in(OraObjEQC);
    in.SetInt(0, obj);
    OraCursor cur(c, p);
    if (int16_t rc = cur.Open(&in, &r))
        return rc;
    return OraEachRow(cur, refused, take);
}

struct GIdx {
    OraCall& C;
    CSS_IdxRec* Rec;
    s_CSS_IntTbl* T;
    OraNames N;
    Sets S;

    int16_t NoStorage(int32_t line) { return OraNoStorage(C, line, "GetIdxEle Cid=%s,Tbl=%s", N.Cid, N.Tbl); }
    // The failure exit of a loop: its own exit when `take` refused.
    int16_t Ended(int16_t rc, bool refused, int32_t line) { return refused ? rc : OraFail(C, rc, line); }

    // A key row the catalog damaged fails the read naming the index (7067):
    // listed, it would give the index another key.
    int16_t BadKey(const OraRec& r, int32_t line, const char* fmt, const char* what)
    {
        const std::string_view name = r.Var(IxName);
        return OraRefuse(C, CSSERR_CREIDXERR, line, fmt, static_cast<int>(name.size()), name.data(), what);
    }

    // A key row after the first continues its index's positions 1, 2, ...;
    // `last` is the position of the row before.
    int16_t CheckKeyPos(const OraRec& r, int32_t last)
    {
        const int32_t pos = r.Int(IxKeyPos);
        if (S.Cur && S.Cur->IdxOBid == r.Int(IxObjId) && pos == last + 1)
            return 0;
        return BadKey(r, __LINE__, "Idx=%.*s KeySeq=%s", std::to_string(pos).c_str());
    }

    // A key column is there (an expression aside). One named twice is an
    // index of that shape, listed as the catalog gives it.
    int16_t CheckKeyCol(const OraRec& r, const s_CSSIdxCol* col)
    {
        if (col->IsExpr)
            return 0;
        if (!col->ColName[0])
            return BadKey(r, __LINE__, "Idx=%.*s KeySeq=%s Missing", std::to_string(r.Int(IxKeyPos)).c_str());
        return 0;
    }

    int16_t Indexes(int32_t keyIdx, bool* refused)
    {
        OraRec r(OraIdxRec);
        int32_t last = 0;
        return EachRow(C, PrcGetIndex, T->DBMSIntID, r, refused, [&]() -> int16_t {
            if (r.Int(IxKeyPos) != 1) {
                if (int16_t bad = CheckKeyPos(r, last))
                    return bad;
            } else {
                CSS_IdxSet* e = S.Begin(OraRel().IdxRoom);
                if (!e)
                    return NoStorage(__LINE__);
                const std::string_view name = r.Var(IxName);
                e->IdxOBid = r.Int(IxObjId);
                OraCopy(e->CreatorID, sizeof e->CreatorID, r.Var(IxCid));
                OraCopy(e->IndexName, sizeof e->IndexName, name);
                e->SysName = SysNamed(name);
                e->IdxPK = keyIdx != 0 && e->IdxOBid == keyIdx;
                e->UniqueFlag = Unique(r);
                e->Functional = (r.Int(IxProp) & 16) != 0;
            }
            last = r.Int(IxKeyPos);
            s_CSSIdxCol* col = S.NextCol();
            if (!col) {
                if (S.Cur)
                    PastRoom(C, std::string("index ") + S.Cur->CreatorID + "." + S.Cur->IndexName, last,
                             r.Var(IxColName), "an index holds at most " + std::to_string(S.Room) + " key columns");
                return 0;
            }
            KeyColumn(col, r);
            return CheckKeyCol(r, col);
        });
    }

    // A constraint with an index marks its set; one without becomes a set.
    int16_t UniqueConstraints(bool* refused)
    {
        OraRec r(OraUnqRec);
        return EachRow(C, PrcGetUnqRel, T->DBMSIntID, r, refused, [&]() -> int16_t {
            const std::string_view con = r.Var(UqConName);
            if (r.Int(UqEnabled) > 0) {
                S.Cur = nullptr;   // a constraint without an index ends here
                return Enforced(r, con);
            }
            if (r.Int(UqKeyPos) == 1) {
                CSS_IdxSet* e = S.Begin(kUnqRoom);
                if (!e)
                    return NoStorage(__LINE__);
                OraCopy(e->IndexName, sizeof e->IndexName, con);
                e->SysName = SysNamed(con);
                e->UnqRel = e->EmptyUnqRel = e->UniqueFlag = 1;
                e->Defer = static_cast<uint8_t>(r.Chr(UqDefer));
                e->DeferInit = static_cast<uint8_t>(r.Chr(UqDeferInit));
            }
            if (s_CSSIdxCol* col = S.NextCol()) {
                OraCopy(col->ColName, sizeof col->ColName, r.Var(UqColName));
                col->Ordering = 'A';
            } else if (S.Cur) {
                PastRoom(C, CssNoticeTable(T) + ": unique constraint " + S.Cur->IndexName, r.Int(UqKeyPos),
                         r.Var(UqColName),
                         "a constraint without an index holds at most " + std::to_string(kUnqRoom) + " key columns");
            }
            return 0;
        });
    }

    int16_t Enforced(const OraRec& r, std::string_view con)
    {
        CSS_IdxSet* e = Rec->pIdx;
        while (e && e->IdxOBid != r.Int(UqEnabled))
            e = e->pNext;
        if (!e)
            return 0;   // its index is not the table's
        e->UnqRel = 1;
        e->Defer = static_cast<uint8_t>(r.Chr(UqDefer));
        e->DeferInit = static_cast<uint8_t>(r.Chr(UqDeferInit));
        e->Validated = r.Chr(UqValidated) == 'Y';
        // Names compared whole: a constraint whose name only begins the
        // index's is still another name.
        if (con == OraField(e->IndexName, sizeof e->IndexName) || !OraRel().Explicit)
            return 0;
        CSS_IdxDDL* d = DdlRecord(e, Rec->hIdxHeap);
        if (!d)
            return NoStorage(__LINE__);
        s_Ora9i_IdxRec* o = OraIdxPart(d);
        if (!o->pConName && !(o->pConName = OraSink(con)))
            return NoStorage(__LINE__);
        e->Explicit = 1;
        return 0;
    }

    // Bitmap join indexes: one set each, their column and predicate counts.
    int16_t JoinCounts(bool* refused, bool* any)
    {
        OraRec r(OraIdxJCnt);
        CSS_IdxSet* cur = nullptr;
        return EachRow(C, PrcBmjCnt, T->DBMSIntID, r, refused, [&]() -> int16_t {
            *any = true;
            // A forged count is held to what a key may have.
            const int16_t n = static_cast<int16_t>(std::clamp<int32_t>(r.Int(JnRecCnt), 0, CSS_MAX_KEY_COLS));
            if (r.Chr(JnType) == 'C') {
                CSS_IdxSet* e = S.Begin(1);
                if (!e || !DdlRecord(e, Rec->hIdxHeap))
                    return NoStorage(__LINE__);
                e->IdxOBid = r.Int(JnObjId);
                e->pIdxDDL->IdxOBid = e->IdxOBid;
                e->KeyCols = n;
                e->Join = 1;
                S.Cur = nullptr;   // no key columns of its own
                cur = e;
            } else if (r.Chr(JnType) == 'P' && cur) {
                cur->NumCols = n;
            }
            return 0;
        });
    }

    int16_t JoinColumns(CSS_IdxSet* e, bool* refused)
    {
        OraRec r(OraIdxJCol);
        s_CSSInt_OraJoinCols* list = nullptr;
        int row = 0;
        return EachRow(C, PrcBmjIdx, e->IdxOBid, r, refused, [&]() -> int16_t {
            if (!list) {
                OraCopy(e->CreatorID, sizeof e->CreatorID, r.Var(JcIdxCid));
                OraCopy(e->IndexName, sizeof e->IndexName, r.Var(JcIdxName));
                list = static_cast<s_CSSInt_OraJoinCols*>(OraRecEntry(
                    offsetof(s_CSSInt_OraJoinCols, Col) + std::max<size_t>(e->KeyCols, 1) * sizeof(s_ddlorajoin_col)));
                if (!list)
                    return NoStorage(__LINE__);
                OraIdxPart(e->pIdxDDL)->pJoinCol = list;
                list->ColCnt = e->KeyCols;
            }
            if (row >= list->ColCnt)
                return 0;
            s_ddlorajoin_col& col = list->Col[row++];
            col.Order = (r.Int(JcColProp) & kDescending) ? 'D' : 'A';
            col.pOwn = OraSink(r.Var(JcTblCid));
            col.pTbl = OraSink(r.Var(JcTblName));
            col.pCol = OraSink(r.Var(JcColName));
            return col.pOwn && col.pTbl && col.pCol ? 0 : NoStorage(__LINE__);
        });
    }

    int16_t JoinPredicates(CSS_IdxSet* e, bool* refused)
    {
        OraRec r(OraIdxJPrd);
        s_CSSInt_OraJoinPred* list = nullptr;
        int row = 0;
        return EachRow(C, PrcBmjCol, e->IdxOBid, r, refused, [&]() -> int16_t {
            if (!list) {
                list = static_cast<s_CSSInt_OraJoinPred*>(OraRecEntry(
                    offsetof(s_CSSInt_OraJoinPred, Pred) + std::max<size_t>(e->NumCols, 1) * sizeof(s_ddlorajoin_pred)));
                if (!list)
                    return NoStorage(__LINE__);
                OraIdxPart(e->pIdxDDL)->pJoinPred = list;
                list->PredCnt = e->NumCols;
            }
            if (row >= list->PredCnt)
                return 0;
            s_ddlorajoin_pred& p = list->Pred[row++];
            p.T1Inst = r.Int(JpT1Inst);
            p.T2Inst = r.Int(JpT2Inst);
            p.Oper = r.Int(JpOper);
            const char** names[] = {&p.pT1Own, &p.pT1Tbl, &p.pT1Col, &p.pT2Own, &p.pT2Tbl, &p.pT2Col};
            for (int i = 0; i < 6; ++i)
                if (!(*names[i] = OraSink(r.Var(JpT1Cid + i))))
                    return NoStorage(__LINE__);
            return 0;
        });
    }

    int16_t Joins()
    {
        if (!OraRel().HasBmj)
            return 0;
        bool refused = false, any = false;
        if (int16_t rc = JoinCounts(&refused, &any))
            return Ended(rc, refused, __LINE__);
        for (CSS_IdxSet* e = any ? Rec->pIdx : nullptr; e; e = e->pNext) {
            if (!e->Join)
                continue;
            if (int16_t rc = JoinColumns(e, &refused))
                return Ended(rc, refused, __LINE__);
            if (int16_t rc = JoinPredicates(e, &refused))
                return Ended(rc, refused, __LINE__);
            // The counts now live in the lists.
            e->KeyCols = e->NumCols = 0;
        }
        return 0;
    }
};

}  // namespace

int16_t OraGIdx(CSS_HCONN conn, CSS_IdxRec* rec)
{
    OraCall c('i', "GIdx", "Get Index Failure", conn);
    s_CSS_IntTbl* t = rec->pTbl;
    const OraNames n = OraNamesOf(t);
    OraEntry(c, __LINE__, OraAliasTexts() ? "Get Index Entered DBAlias=%s Cid=%s Obj=%s" : "%s.%s.%s", n.Alias, n.Cid,
             n.Tbl);
    if (OraAliasTexts())
        c.ExitText = "Get Index Exit";
    c.Owner = t->pDBAlias ? t->pDBAlias->pStoredProcQual : nullptr;
    GIdx g{c, rec, t, n, Sets(rec)};
    int32_t keyIdx = 0;
    if (int16_t rc = KeyIndex(c, t, &keyIdx))
        return OraFail(c, rc, __LINE__);
    bool refused = false;
    if (int16_t rc = g.Indexes(keyIdx, &refused))
        return g.Ended(rc, refused, __LINE__);
    g.S.Cur = nullptr;
    // 7.3 looks for unique constraints only on a table with an index.
    if (OraRel().IdxEndsEarly && rec->NumIdx == 0)
        return OraNotFound(c, __LINE__, "DBAlias=%s Cid=%s,Tbl=%s", n.Alias, n.Cid, n.Tbl);
    if (int16_t rc = g.UniqueConstraints(&refused))
        return g.Ended(rc, refused, __LINE__);
    g.S.Cur = nullptr;
    if (rec->ReqDDLData)
        if (int16_t rc = g.Joins())
            return rc;
    if (rec->NumIdx == 0)
        return OraNotFound(c, __LINE__, "DBAlias=%s Cid=%s,Tbl=%s", n.Alias, n.Cid, n.Tbl);
    if (rec->ReqDDLData)
        if (int16_t rc = OraIdxStorage(c, rec))
            return rc;
    return OraSuccess(c, __LINE__);
}

// ---- the index list --------------------------------------------------------------------

namespace {

// The list's elements, appended as they begin.
struct ListBuild {
    CSS_ILCtlRec* Rec;
    s_CSSDbmsIndexList** Tail;
    s_CSSDbmsIndexList* Cur = nullptr;
    int Room = 0;
};

bool Skipped(const CSS_ILCtlRec* rec, const OraRec& r, bool exclude)
{
    if (exclude) {
        const std::string cid(r.Var(IlCid)), tbl(r.Var(IlTable));
        if (cssgfloc()->pCSSFindTblList(rec->pExclList, rec->pDBA->pName, cid.c_str(), tbl.c_str()))
            return true;
    }
    // Bit 0 wants the primary key indexes, bit 1 the other unique ones; 8.0.3
    // lists the others only for bit 2.
    const bool primary = r.Int(IlPKFlag) == 2;
    if (!(rec->InclType & 1) && primary)
        return true;
    if (OraRel().Letters8 && !primary && !(rec->InclType & 4) && r.ChrOf(":UnqIdx") == 'D')
        return true;
    return !(rec->InclType & 2) && !primary && Unique(r);
}

}  // namespace

int16_t OraILst(CSS_HCONN conn, CSS_ILCtlRec* rec)
{
    OraCall c('i', "ILst", "DBMS IndexList Failure", conn);
    const char* alias = rec->pDBA && rec->pDBA->pName ? rec->pDBA->pName : "";
    OraEntry(c, __LINE__, OraAliasTexts() ? "Index List DBAlias=%s" : "%s", alias);
    if (OraRel().Letters8)   // 8.0.3 and 7.3 end their list with the index read's text
        c.ExitText = "Get Index Exit";
    c.Owner = rec->pDBA ? rec->pDBA->pStoredProcQual : nullptr;
    const int digit = ((rec->ExclType & 4) ? 1 : 0) + ((rec->ExclType & 2) ? 2 : 0);
    const bool exclude = (rec->ExclType & 1) && rec->pExclList;
    OraRec r(OraIltRec);
    OraCursor cur(c, PrcIdxList);
    if (int16_t rc = cur.Open(nullptr, &r, digit))
        return OraFail(c, rc, __LINE__);
    ListBuild b{rec, &rec->pIdxList};
    while (*b.Tail)
        b.Tail = &(*b.Tail)->pNext;
    int rows = 0;
    bool refused = false;
    const int16_t rc = OraEachRow(cur, &refused, [&]() -> int16_t {
        ++rows;
        if (Skipped(rec, r, exclude))
            return 0;
        if (r.Int(IlKeyPos) == 1) {
            // Room for the columns the row announces, within a key's.
            const int room = std::clamp<int32_t>(r.Int(IlColCnt), 1, CSS_MAX_KEY_COLS);
            void* mem = nullptr;
            if (memgfloc()->MemHeapAllocEntryLong(rec->hListHeap, static_cast<uint32_t>(CssDbmsIndexListBytes(room)),
                                                  &mem) != 0 ||
                !mem)
                return OraNoStorage(c, __LINE__, "GetDBMSIdx DBAlias=%s", alias);
            auto* e = static_cast<s_CSSDbmsIndexList*>(mem);
            std::memset(e, 0, CssDbmsIndexListBytes(room));
            OraCopy(e->DBAliasName, sizeof e->DBAliasName, alias);
            OraCopy(e->CreatorID, sizeof e->CreatorID, r.Var(IlCid));
            OraCopy(e->TableName, sizeof e->TableName, r.Var(IlTable));
            OraCopy(e->DefinerID, sizeof e->DefinerID, r.Var(IlDef));
            OraCopy(e->IndexName, sizeof e->IndexName, r.Var(IlName));
            e->PrimaryKey = r.Int(IlPKFlag) != 0;
            e->Unique = !e->PrimaryKey && Unique(r);
            e->Functional = (r.Int(IlProp) & 16) != 0;
            *b.Tail = e;
            b.Tail = &e->pNext;
            b.Cur = e;
            b.Room = room;
            ++rec->NumRecs;
        }
        if (!b.Cur || b.Cur->NumCols >= b.Room) {
            // beyond the element's room: left out
            if (b.Cur)
                PastRoom(c, std::string("index ") + b.Cur->IndexName + " of table " + b.Cur->CreatorID + "." +
                                b.Cur->TableName,
                         r.Int(IlKeyPos), r.Var(IlColName),
                         "its index announced " + std::to_string(b.Room) + " key columns");
            return 0;
        }
        s_CSSDbmsIxCol& col = b.Cur->Col[b.Cur->NumCols++];
        OraCopy(col.ColName, sizeof col.ColName, r.Var(IlColName));
        const bool desc = (r.Int(IlColProp) & 1) != 0;
        col.Ordering = desc ? 'D' : 'A';
        col.IsExpr = desc;
        return 0;
    });
    return OraListEnd(c, __LINE__, rc, refused, rows, nullptr, "DBAlias=%s No Indexes", alias);
}
