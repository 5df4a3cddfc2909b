// cssc252k - DB2 UDB 5.20 and 5.00 indexes, keys, relationships, lists and
// checks: groups 4, 6-8, 10-12, 16, 18, 20.
//
// Not built yet: each request answers 7005 naming the function and the
// request ("CSSDB22V0520ESql Type=%hd"), so that catalog services reports
// what is missing.
#include "cssesql.h"

namespace db2esql {

int16_t Indexes0520(Call& c, CSS_IdxRec*)
{
    return Unserved(c, DB2_RQ_GIDX);
}

int16_t PrimaryKey0520(Call& c, CSS_PKRec*)
{
    return Unserved(c, DB2_RQ_GPKD);
}

int16_t Relationships0520(Call& c, CSS_Cid_RelSet*)
{
    return Unserved(c, DB2_RQ_GREL);
}

int16_t KeyPairs0520(Call& c, CSS_RelConSet*)
{
    return Unserved(c, DB2_RQ_GCON);
}

int16_t ListPrimaryKeys0520(Call& c, CSS_PLCtlRec*)
{
    return Unserved(c, DB2_RQ_PLST);
}

int16_t ListRelationships0520(Call& c, CSS_RLCtlRec*)
{
    return Unserved(c, DB2_RQ_RLST);
}

int16_t ListCreators0520(Call& c, CSS_CLCtlRec*)
{
    return Unserved(c, DB2_RQ_CLST);
}

int16_t Checks0520(Call& c, CSS_CheckRec*)
{
    return Unserved(c, DB2_RQ_GCHK);
}

int16_t ListSpaces0520(Call& c, CSS_SLCtlRec*)
{
    return Unserved(c, DB2_RQ_SLST);
}

int16_t ListIndexes0520(Call& c, CSS_ILCtlRec*)
{
    return Unserved(c, DB2_RQ_ILST);
}

}  // namespace db2esql
