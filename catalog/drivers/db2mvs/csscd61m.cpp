// csscd61m - the storage members of the DB2 for MVS driver: a table space
// with its partitions (GSpc, request 17) and its move into the cache
// (IntTSP), the table spaces of a database (SLst, request 18), the
// databases (DLst, request 19) and the database signature of the
// connection (GSig, request 21: the label of the package's catalog row in
// the alias's collection). GSig and IntTSP write their error record for
// every failure, 7071 included; DdlTSP and the members of the other
// storage kinds are trace-only (csscd61d).
#include "cssd2int.h"
#include "cssd2mv.h"
#include "kqterr.h"

#include <cstdio>
#include <cstring>

namespace {

// A database or table space name no DB2 for MVS catalog holds (over its 8
// characters): why it is refused, or null.
const char* SpaceNameRefused(const char* db, const char* name)
{
    if (db && strnlen(db, CSS_NAME_LEN) > MVS_CID_MAX)
        return "database name over 8 characters";
    if (name && strnlen(name, CSS_NAME_LEN) > MVS_CID_MAX)
        return "table space name over 8 characters";
    return nullptr;
}

}  // namespace

int16_t MvsGSpc(CSS_HCONN hCtlgConn, CSS_TspRec* pBSpc)
{
    MvsOp op(MVS_M_GSPC);
    MvsEntry(op, __LINE__, "%s.%.64s", pBSpc->pDBA && pBSpc->pDBA->pName ? pBSpc->pDBA->pName : "", pBSpc->Name);
    if (const char* why = SpaceNameRefused(pBSpc->DBName, pBSpc->Name))
        return MvsRefuse(op, __LINE__, pBSpc->DBName, pBSpc->Name, why);
    return MvsExit(op, MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBSpc), MVS_RQ_GSPC), __LINE__);
}

int16_t MvsSLst(CSS_HCONN hCtlgConn, CSS_SLCtlRec* pSpcLst)
{
    MvsOp op(MVS_M_SLST);
    MvsEntry(op, __LINE__, "Entered");
    if (const char* why = SpaceNameRefused(pSpcLst->DBName, nullptr))
        return MvsRefuse(op, __LINE__, pSpcLst->DBName, "", why);
    return MvsExit(op, MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pSpcLst), MVS_RQ_SLST), __LINE__);
}

int16_t MvsDLst(CSS_HCONN hCtlgConn, CSS_DLCtlRec* pDbnLst)
{
    MvsOp op(MVS_M_DLST);
    MvsEntry(op, __LINE__, "Entered");
    return MvsExit(op, MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pDbnLst), MVS_RQ_DLST), __LINE__);
}

int16_t MvsGSig(CSS_HCONN hCtlgConn, s_CSS_DBSigRec* pBSig)
{
    MvsOp op(MVS_M_GSIG);
    MvsEntry(op, __LINE__, "Conn=%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(hCtlgConn)));
    const int16_t rc = MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBSig), MVS_RQ_GSIG);
    return MvsExit(op, rc, __LINE__, true);
}

// The buffer pool name sunk first: when it cannot be kept nothing is
// copied, and catalog services keeps no entry.
int16_t MvsIntTSP(void* pInt, CSS_TspRec* pBld, int16_t)
{
    MvsOp op(MVS_M_INTTSP);
    MvsEntry(op, __LINE__, "%.64s.%.64s", pBld->Cid, pBld->Name);
    auto* t = static_cast<s_CSSIntTsp*>(pInt);
    const s_DB261_TspRec& r = *MvsTspRec(pBld);
    s_DB261_Tsp& m = t->DBMS.DB261;
    char bp[sizeof r.BPname];
    std::snprintf(bp, sizeof bp, "%s", r.BPname);
    const char* sunk = nullptr;
    if (const int16_t rc = memgfloc()->MemSinkString(bp, &sunk)) {
        char text[64];
        std::snprintf(text, sizeof text, "SinkErr %s.%s", t->pDBAlias && t->pDBAlias->pName ? t->pDBAlias->pName : "",
                      t->pName ? t->pName : "");
        KqtErrPush(&op.Td()->Edata, 1, CSSERR_STRSINKFAIL, text);
        return MvsExit(op, rc, __LINE__, true);
    }
    m = r;   // the attributes, and the chain moves into the cache
    m.pBPname = sunk;
    return MvsExit(op, 0, __LINE__, true);
}
