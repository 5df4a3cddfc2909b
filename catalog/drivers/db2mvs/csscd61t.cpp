// csscd61t - the table members of the DB2 for MVS driver: TLst (request 9),
// the tables, views and aliases matching a creator and a name, exact or
// patterns, with the synonyms merged in.
#include "cssd2int.h"

#include <cstring>

namespace {

// A creator of at most 8 characters and a name of at most 18, exact or
// patterns: longer ones are no DB2 for MVS names and are never cut.
const char* TooLongFor(const char* cid, const char* name)
{
    if (strnlen(cid, CSS_NAME_LEN) > 8)
        return "creator over 8 characters";
    if (name && strnlen(name, CSS_NAME_LEN) > 18)
        return "name over 18 characters";
    return nullptr;
}

}  // namespace

// Shared with the creator list (csscd61s).
const char* MvsNamesRefused(const char* cid, const char* name, int16_t selMode, int16_t maxMode)
{
    if (selMode < 0 || selMode > maxMode)
        return "SelMode out of range";
    return TooLongFor(cid, name);
}

int16_t MvsTLst(CSS_HCONN hCtlgConn, CSS_TLCtlRec* pTblLst)
{
    MvsOp op(MVS_M_TLST);
    MvsEntry(op, __LINE__, "Cid=%s.%s", pTblLst->CidName, pTblLst->TblName);
    if (const char* why = MvsNamesRefused(pTblLst->CidName, pTblLst->TblName, pTblLst->SelMode, 3))
        return MvsRefuse(op, __LINE__, pTblLst->CidName, pTblLst->TblName, why);
    const int16_t rc = MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pTblLst), MVS_RQ_TLST);
    return MvsExit(op, rc, __LINE__);
}
