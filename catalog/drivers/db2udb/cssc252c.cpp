// cssc252c - DB2 UDB 5.20 and 5.00 columns: groups 2 and 3.
//
// Not built yet: each request answers 7005 naming the function and the
// request ("CSSDB22V0520ESql Type=%hd"), so that catalog services reports
// what is missing.
#include "cssesql.h"

namespace db2esql {

int16_t Columns0520(Call& c, CSS_ColRec*)
{
    return Unserved(c, DB2_RQ_GCOL);
}

int16_t ExtColumns0520(Call& c, CSS_ColRec*)
{
    return Unserved(c, DB2_RQ_ECOL);
}

}  // namespace db2esql
