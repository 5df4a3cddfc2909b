// csscsm - the database signature of the Sybase drivers (module csscs25m):
// GSig, CSSGTSIGNATURE, 11.3 CSSGETSIGNATURE, which also tells the
// connection how the server keeps and compares names. The segment members
// are the SQL Server drivers' (csscmm).
#include "cssyint.h"

#include <cinttypes>
#include <string>

namespace {

const char* ExitText()
{
    return SybRel().Syb11 ? "Exit Success" : "Exit";
}

}  // namespace

int16_t SybGSig(CSS_HCONN hCtlgConn, s_CSS_DBSigRec* q)
{
    MssCall c('m', "GSig", "Get Signature Failure", hCtlgConn);
    MssEntry(c, __LINE__, "Entered Conn=%0*" PRIXPTR, static_cast<int>(2 * sizeof(void*)),
             reinterpret_cast<uintptr_t>(hCtlgConn));
    if (!c.Svc)
        return SybNoBlock(c, __LINE__);
    // The connection's owner; the system procedure form only for exactly "sp_".
    const char* owner = hCtlgConn ? hCtlgConn->pDBAliasStoredProcQual : nullptr;
    std::string name = std::string(c.R.Prefix) + SybRel().Names[SYB_SIGNATURE];
    MssRec out(SybListOf(c, SYB_SIGREC));
    if (int16_t rc = MssRpcStatement(c, name.c_str(), owner, owner && std::strcmp(owner, "sp_") == 0, false))
        return rc;
    int16_t rc = MssOneRow(c, nullptr, out);
    if (rc)   // no row (7501) included: the signature has no not-found answer
        return MssFailTail(c, rc, __LINE__, true);
    if ((rc = MssSignature(c, q, out)) != 0)
        return rc;
    // Only a signature that was read tells the connection anything.
    if (hCtlgConn && hCtlgConn->pAttr) {
        hCtlgConn->pAttr->CatalogIDCase = 'M';
        hCtlgConn->pAttr->CompareCaseSensitive = out.First(2) == 'T' ? 1 : 0;
    }
    return MssSuccess(c, __LINE__, ExitText());
}
