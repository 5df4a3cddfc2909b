// csscd61i - the index members of the DB2 for MVS driver: a table's indexes
// with their key columns (GIdx, request 4), with their storage attributes
// and partitions too (request 5), the catalog's index list by kind (ILst,
// request 20), the storage part moved into the cached index (IntIDX) and
// into its data definition object (DdlIDX), and the index a unique key
// requires (DdlUNQ).
//
// The data set password of an index is a secret: it is never sunk, never
// traced; the cached index and each data definition object keep a copy of
// their own, and the request's copy is wiped once the cache has its own.
#include "cssd2int.h"
#include "csscd61v.h"
#include "cssd2mv.h"
#include "cssobj.h"
#include "envcgref.h"

#include <cstdio>
#include <cstring>

namespace {

const char* Str(const char* s) { return s ? s : ""; }
const char* CidOf(const s_CSS_IntTbl* t) { return t && t->pCID ? Str(t->pCID->pCIDName) : ""; }

// The entry trace of the cached index's members: "creator.table.index".
void IndexEntry(MvsOp& op, int32_t line, const s_CSSIntIdx* x)
{
    const s_CSS_IntTbl* t = x ? x->pTbl : nullptr;
    MvsEntry(op, line, "%s.%s.%s", CidOf(t), t ? Str(t->pTblName) : "", x ? Str(x->pIndexName) : "");
}

// A failure of a cached member: `code` in the error area over what was
// there, the memory service's `rc` (or `code`) returned.
int16_t Fail(MvsOp& op, int16_t rc, int16_t code, const char* text, int32_t line)
{
    KqtErrPush(&op.Td()->Edata, 1, code, text);
    return MvsExit(op, rc ? rc : code, line, true);
}

// The fields every release's cached member has, from the request's; the
// password into the index's own copy.
template <class I, class R>
void CopyStorage(I& to, const R& from)
{
    to.Type = from.Type;
    to.NotNull = from.NotNull;
    to.Close = from.Close;
    to.Erase = from.Erase;
    to.SubPages = from.SubPages;
    to.UniqueRule = from.UniqueRule;
    explicit_bzero(to.DsetPassCopy, sizeof to.DsetPassCopy);
    std::memcpy(to.DsetPassCopy, from.DsetPass, sizeof to.DsetPassCopy - 1);
    to.pDsetPass = to.DsetPassCopy;
}

// The partitions of the request as cached partitions; the chain replaces
// the index's only when there is one.
int16_t CachePartitions(MvsOp& op, s_CSSIntIdx* pInt, const s_CSSInt_RecPartMvs* p, const char* sinkText)
{
    CSS_DescBlk* anchor = CssDrvAnchor();
    s_CSSInt_IdxPartMvs* head = nullptr;
    s_CSSInt_IdxPartMvs** next = &head;
    for (; p; p = p->pNext) {
        const int32_t len = p->PartKeyLen > 0 ? p->PartKeyLen : 0;
        void* mem = nullptr;
        const int16_t rc = anchor ? memgfloc()->MemEHeapAllocEntry(anchor->hRECCache,
                                                                   static_cast<uint32_t>(MvsIntPartBytes(len)), &mem)
                                  : KQT_FAILED;
        if (rc || !mem)
            return Fail(op, rc, CSSERR_CREIDXERR, "HeapAllocFail", __LINE__);
        auto* q = static_cast<s_CSSInt_IdxPartMvs*>(std::memset(mem, 0, MvsIntPartBytes(len)));
        q->PartId = p->PartId;
        q->PriQty = p->PriQty;
        q->SecQty = p->SecQty;
        q->FreePage = p->FreePage;
        q->PctFree = p->PctFree;
        q->StorType = p->StorType;
        q->GbpCache = p->GbpCache;
        if (len) {
            q->PartKeyLen = static_cast<int16_t>(len);
            std::memcpy(q->PartKey, p->PartKey, static_cast<size_t>(len));
        }
        if (const int16_t s = memgfloc()->MemSinkString(p->StorName, &q->pStorName))
            return Fail(op, s, CSSERR_STRSINKFAIL, sinkText, __LINE__);
        *next = q;
        next = &q->pNext;
    }
    if (head)
        MvsIdx(pInt->DBMS)->DB261.pIdxPart = head;
    return 0;
}

int16_t IntIdx(MvsOp& op, s_CSSIntIdx* pInt, CSS_IdxDDL* pBld)
{
    const MvsRelease& rel = MvsBound();
    char sinkText[24];
    std::snprintf(sinkText, sizeof sinkText, "Index DB2 %s Data", rel.Name);
    u_MvsIdx* to = MvsIdx(pInt->DBMS);
    const u_MvsIdxRec* from = MvsIdxRec(pBld);
    const char* bpool = from->DB261.BPool;
    switch (rel.DllVer) {
    case 4: CopyStorage(to->DB241, from->DB241); bpool = from->DB241.BPool; break;
    case 5: CopyStorage(to->DB251, from->DB251); to->DB251.PieceSize = from->DB251.PieceSize; bpool = from->DB251.BPool; break;
    default:
        CopyStorage(to->DB261, from->DB261);
        to->DB261.PieceSize = from->DB261.PieceSize;
        to->DB261.Copy = from->DB261.Copy;
        break;
    }
    if (const int16_t rc = memgfloc()->MemSinkString(bpool, &to->DB261.pBPool))
        return Fail(op, rc, CSSERR_STRSINKFAIL, sinkText, __LINE__);
    if (const int16_t rc = CachePartitions(op, pInt, from->DB261.pIdxPart, sinkText))
        return rc;
    return MvsExit(op, 0, __LINE__);
}

// The data definition object's fields of every release from the cached index.
template <class D, class I>
void CopyDdl(D& to, const I& from)
{
    to.Type = from.Type;
    to.NotNull = from.NotNull;
    to.Close = from.Close;
    to.Erase = from.Erase;
    to.SubPages = from.SubPages;
    to.pBPool = from.pBPool;
    to.UniqueRule = from.UniqueRule;
    std::memcpy(to.DsetPassCopy, from.DsetPassCopy, sizeof to.DsetPassCopy);
    to.pDsetPass = from.pDsetPass ? to.DsetPassCopy : nullptr;
}

}  // namespace

int16_t MvsGIdx(CSS_HCONN hCtlgConn, CSS_IdxRec* pBIdx)
{
    MvsOp op(MVS_M_GIDX);
    const s_CSS_IntTbl* t = pBIdx ? pBIdx->pTbl : nullptr;
    if (const int16_t rc = MvsEnterObject(op, __LINE__, t ? t->pDBAlias : nullptr, t ? t->pCID : nullptr,
                                          t ? t->pTblName : nullptr))
        return rc;
    const int16_t type = pBIdx->ReqDDLData ? MVS_RQ_GIDXDDL : MVS_RQ_GIDX;
    return MvsExit(op, MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBIdx), type), __LINE__);
}

int16_t MvsILst(CSS_HCONN hCtlgConn, CSS_ILCtlRec* pIdxLst)
{
    MvsOp op(MVS_M_ILST);
    MvsEntry(op, __LINE__, "%s", pIdxLst && pIdxLst->pDBA ? Str(pIdxLst->pDBA->pName) : "");
    return MvsExit(op, MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pIdxLst), MVS_RQ_ILST), __LINE__);
}

int16_t MvsIntIDX(s_CSSIntIdx* pInt, CSS_IdxDDL* pBld, int16_t /*phase*/)
{
    MvsOp op(MVS_M_INTIDX);
    IndexEntry(op, __LINE__, pInt);
    if (!pInt || !pBld)
        return MvsExit(op, 0, __LINE__);
    const int16_t rc = IntIdx(op, pInt, pBld);
    MvsWipeIdxRec(pBld, MvsBound().DllVer);   // the cache has its own copy, or none on failure
    return rc;
}

int16_t MvsDdlIDX(s_CSSIntIdx* pInt, s_CSSDDL_Index* pBld, int16_t /*value*/)
{
    MvsOp op(MVS_M_DDLIDX);
    IndexEntry(op, __LINE__, pInt);
    if (!pInt || !pBld)
        return MvsExit(op, 0, __LINE__);
    const uint8_t ver = MvsBound().DllVer;
    // The copy holds the data set password: wiped however this ends.
    struct PartCopy {
        u_CSS_DbmsIdxArea A;
        ~PartCopy() { explicit_bzero(&A, sizeof A); }
    } part{CssIdxPart(pInt)};
    const u_MvsIdx* from = MvsIdx(part.A);
    u_Db2MVS_Idx* to = MvsDdlIdx(pBld);
    switch (ver) {
    case 4: CopyDdl(to->MVS41, from->DB241); break;
    case 5: CopyDdl(to->MVS51, from->DB251); to->MVS51.PieceSize = from->DB251.PieceSize; break;
    default:
        CopyDdl(to->MVS61, from->DB261);
        to->MVS61.PieceSize = from->DB261.PieceSize;
        to->MVS61.Copy = from->DB261.Copy;
        break;
    }
    auto* tb = static_cast<CSS_ThrdBlk*>(op.Td()->pCssTb);
    s_CSSDDL_MVSIdxPart** next = &to->MVS61.pIdxPart;
    for (const s_CSSInt_IdxPartMvs* p = from->DB261.pIdxPart; p; p = p->pNext) {
        const int32_t len = p->PartKeyLen > 0 ? p->PartKeyLen : 0;
        const size_t size = MvsDdlPartBytes(len);
        void* mem = nullptr;
        if (!tb || memgfloc()->MemHeapAllocEntry(tb->hDDLHeap, static_cast<int32_t>(size), &mem) || !mem) {
            // 5.1 names the heap, 6.1 and 4.1 the partition.
            const MvsDiffRow& diff = MvsDiff();
            return Fail(op, 0, diff.DdlIdxPartCode, diff.DdlIdxPartToken, __LINE__);
        }
        auto* q = static_cast<s_CSSDDL_MVSIdxPart*>(std::memset(mem, 0, size));
        q->PartId = p->PartId;
        q->PriQty = p->PriQty;
        q->SecQty = p->SecQty;
        q->FreePage = p->FreePage;
        q->PctFree = p->PctFree;
        q->GbpCache = p->GbpCache;
        q->StorType = p->StorType;
        q->pStorName = p->pStorName;
        if (len) {
            q->PartKeyLen = static_cast<int16_t>(len);
            std::memcpy(q->PartKey, p->PartKey, static_cast<size_t>(len));
        }
        *next = q;
        next = &q->pNext;
    }
    return MvsExit(op, 0, __LINE__);
}

int16_t MvsDdlUNQ(s_CSSIntIdx* pInt, s_CSSDDL_UnqKey* pBld, int16_t /*value*/)
{
    MvsOp op(MVS_M_DDLUNQ);
    IndexEntry(op, __LINE__, pInt);
    if (!pInt || !pBld)
        return MvsExit(op, 0, __LINE__);
    auto* css = static_cast<CSS_PubFunc*>(EnvBind.pCompVec[KQT_COMP_CSS]);
    auto* tb = static_cast<CSS_ThrdBlk*>(op.Td()->pCssTb);
    const int16_t rc = css && css->pCSSICreDDLIdx
                           ? css->pCSSICreDDLIdx(tb ? tb->pDDLDef : nullptr, &MvsDdlUnq(pBld)->pREQUnqIdx,
                                                 pBld->pTbl, pInt->pTbl, pInt)
                           : KQT_FAILED;
    return MvsExit(op, rc, __LINE__, true);
}
