// csscorel - relationships through ODBC: the ODBC catalog driver serves no
// relationship links, constraint detail or foreign key lists (7005).
#include "cssoint.h"

namespace {

int16_t NotServed(CsoCall& c, const char* text)
{
    CsoSetError(c, CSSERR_INFO_UNAVAIL, text);
    return c.Fr.Result(CSSERR_INFO_UNAVAIL);
}

}  // namespace

int16_t CSSODBCV0210GRel(CSS_HCONN hCtlgConn, CSS_Cid_RelSet*)
{
    CsoCall c("csscorel", "CSSODBCV0210GRel", "", hCtlgConn);
    CsoEntry(c, __LINE__, "%s.%s", "", "");
    return NotServed(c, "ODBC Driver Get CID RelLinks");
}

int16_t CSSODBCV0210GCon(CSS_HCONN hCtlgConn, CSS_RelConSet*)
{
    CsoCall c("csscorel", "CSSODBCV0210GCon", "", hCtlgConn);
    CsoEntry(c, __LINE__, "%s.%s.%s.%s", "", "", "", "");
    return NotServed(c, "ODBC Driver Get Constraint");
}

int16_t CSSODBCV0210RLst(CSS_HCONN hCtlgConn, CSS_RLCtlRec*)
{
    CsoCall c("csscorel", "CSSODBCV0210RLst", "", hCtlgConn);
    CsoEntry(c, __LINE__, "%s.%s.%s.%s", "", "", "", "");
    return NotServed(c, "ODBC Driver FKList");
}
