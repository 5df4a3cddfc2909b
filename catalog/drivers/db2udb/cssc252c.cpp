// cssc252c - the column statements of the DB2 UDB 5.20 embedded SQL
// function (5.00: the same statements on its own package): request 2,
// section 7, one element per column with the catalog's 8-character type
// code and a distinct type's schema and name; request 3, section 8, a
// column's default, LOB options, partitioning key and DATALINK features
// (5.00 reads no DATALINK features).
#include "cssesql.h"

#include <algorithm>
#include <cstring>

namespace db2esql {

namespace {

// The distinct type's schema and name in the element's part of the release:
// 5.00's has no DATALINK bytes before them.
void UdtPart(CSS_ColEle* e, char** cid, char** name)
{
    if (Db2Bound().DllVer == DBMSDLLVER_DB2UDB_0500) {
        *cid = Db2Col500(e)->UdtCid;
        *name = Db2Col500(e)->UdtName;
    } else {
        *cid = Db2Col(e)->UdtCid;
        *name = Db2Col(e)->UdtName;
    }
}

// A string of at most `n` characters into a field of CSS_NAME_LEN bytes
// (the host variables are far shorter, never cut).
void CopyName(char* to, const char* from, size_t n)
{
    const size_t len = strnlen(from, n);
    std::memcpy(to, from, len);
    to[len] = '\0';
}

// One fetched column row into its element: the type code's 8 characters
// blank-padded to 18 (the form of the data type table's names), a type
// whose schema does not begin "SYS" a distinct type.
void FillColumn5(Call& c, CSS_ColEle* e)
{
    Host& h = *c.H;
    CopyName(e->ColName, h.colname, c.Len(HV_COLNAME) - 1);
    PutColumnRow(c, e);
    if (!h.bschema[0] || std::strncmp(h.bschema, "SYS", 3) == 0)
        return;
    char* cid = nullptr;
    char* name = nullptr;
    UdtPart(e, &cid, &name);
    CopyName(cid, h.bschema, c.Len(HV_BSCHEMA) - 1);
    CopyName(name, h.typename_, c.Len(HV_TYPENAME) - 1);
    std::snprintf(e->UserType, sizeof e->UserType, "%.8s.%.18s", cid, name);   // as the host variables hold them
    e->UdtBuild = 1;
}

// The name of a row the runtime cut, which keeps one character less than
// its variable holds: the first that fills its variable (a schema without
// the catalog's padding), else the type code.
const char* CutField(const Call& c)
{
    const Host& h = *c.H;
    const auto full = [&](const char* s, Hv hv) { return strnlen(s, c.Len(hv)) == c.Len(hv) - 1; };
    if (full(h.colname, HV_COLNAME))
        return "ColName";
    if (full(h.typename_, HV_TYPENAME))
        return "UdtName";
    if (full(h.bschema, HV_BSCHEMA) && h.bschema[c.Len(HV_BSCHEMA) - 2] != ' ')
        return "UdtCid";
    return "SysType";
}

}  // namespace

// Request 2: the columns of a table, chained in fetch order.
int16_t Columns0520(Call& c, CSS_ColRec* r)
{
    Host& h = *c.H;
    if (!PutTableNames(c, r->pTbl))
        return NotFound(c, __LINE__);
    const auto before = [&] {
        std::memset(h.typename_, 0, c.Len(HV_TYPENAME));
        std::memset(h.bschema, 0, c.Len(HV_BSCHEMA));
        h.keyseq = h.keyseq_ind = 0;
        h.defaultlen = h.defaultlen_ind = 0;
    };
    const auto check = [&]() -> int16_t {
        if (c.Ca.sqlwarn[1] == 'W') {   // a name longer than the catalog's: never cut
            Run(c, ST_GCOL_CLOSE);
            return TooLong(c, __LINE__, CutField(c));
        }
        XlateChar(c.In, &h.t1);
        TakeIn(c, HV_COLNAME);
        TakeIn(c, HV_DATTYPE);   // keeps its blanks: the type table's names have them
        TakeIn(c, HV_BSCHEMA, true);
        TakeIn(c, HV_TYPENAME);
        return DB2F_GO_ON;
    };
    return ChainColumns(c, r, ST_GCOL_OPEN, ST_GCOL_CLOSE, before, check, [&](CSS_ColEle** out) -> int16_t {
        auto* e = Db2NewElement<CSS_ColEle>(r->hColHeap);
        if (!e)
            return NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname);
        FillColumn5(c, e);
        *out = e;
        return DB2F_GO_ON;
    });
}

// Request 3: the extended attributes of a table's columns, chained anew.
int16_t ExtColumns0520(Call& c, CSS_ColRec* r)
{
    Host& h = *c.H;
    if (!PutTableNames(c, r->pTbl))
        return NotFound(c, __LINE__);
    // 5.00's fetch has no DATALINK features: its parts get none.
    const bool datalinks = c.Reads(ST_ECOL_FETCH, HV_DLFEATURES_I);
    const auto before = [&] {
        std::memset(h.dlfeatures, ' ', sizeof h.dlfeatures);
        h.chktext[0] = '\0';
        h.defaultlen = h.partseq = 0;
        h.defaultlen_ind = h.defaultval_ind = h.partseq_ind = h.dlfeatures_ind = 0;
    };
    const auto check = [&] { return WholeDefault(c); };
    return ChainColumns(c, r, ST_ECOL_OPEN, ST_ECOL_CLOSE, before, check, [&](CSS_ColEle** out) -> int16_t {
        TakeIn(c, HV_CHKTEXT_I);
        const size_t fetched = std::strlen(h.chktext);
        auto* e = NewExtColumn(c, r, fetched, 1);
        if (!e)
            return NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname);
        if (h.defaultlen > 0)
            PutDefault(e, h.chktext, fetched);
        PutExtColumn(c, e, datalinks);
        *out = e;
        return DB2F_GO_ON;
    });
}

}  // namespace db2esql
