// cssc252g - DB2 UDB 5.20 and 5.00 dependencies, functions and procedures:
// groups 23, 26 and 27.
//
// Not built yet: each request answers 7005 naming the function and the
// request ("CSSDB22V0520ESql Type=%hd"), so that catalog services reports
// what is missing.
#include "cssesql.h"

namespace db2esql {

int16_t Dependencies0520(Call& c, s_SrvAcqDep*)
{
    return Unserved(c, DB2_RQ_ESRV);
}

int16_t Functions0520(Call& c, s_CSS_ProcRec*)
{
    return Unserved(c, DB2_RQ_GFUN);
}

int16_t Procedures0520(Call& c, s_CSS_ProcRec*)
{
    return Unserved(c, DB2_RQ_GPRC);
}

}  // namespace db2esql
