// cssc252g - the statement groups of the DB2 UDB 5.20 embedded SQL function
// (5.00's too) that are 5.20's own: the dependencies of a schema's objects
// (request 23, section 53), the specific functions of a schema and name
// (request 26, sections 56 to 58) and the specific procedures (request 27,
// sections 59 and 60). The 5.20 catalog gives schemas of 8 characters padded
// with blanks and names of at most 18; a name asked for that is longer finds
// nothing without a statement.
#include "cssdbint.h"
#include "cssdb2fr.h"
#include "cssdep.h"
#include "cssesql.h"
#include "cssobj.h"
#include "envcgref.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace db2esql {

namespace {

// ---- request 23 -------------------------------------------------------------------------
// The type codes of a 5.20 dependency row: of the dependent object (t1) and
// of the object it depends on (t2). A letter the catalog does not give on
// that side leaves the element's 0: a table depended on ('T') stays 0, as
// the 5.20 driver has always answered (catalog services then cannot type
// it in its graph).
int16_t DependentType(char t1)
{
    switch (t1) {
    case 'A': return CSS_DEP_ALIAS;
    case 'F': return CSS_DEP_FUNCINST;
    case 'N': return CSS_DEP_FUNCTION;
    case 'T': return CSS_DEP_TABLE;
    case 'V': return CSS_DEP_VIEW;
    default: return 0;
    }
}

int16_t ReferencedType(char t2)
{
    switch (t2) {
    case 'A': return CSS_DEP_ALIAS;
    case 'F': return CSS_DEP_FUNCINST;
    case 'K':
    case 'R': return CSS_DEP_TRIGGER;
    case 'V': return CSS_DEP_VIEW;
    default: return 0;
    }
}

int16_t DependencyMode(char t1, char t2)
{
    switch (t1) {
    case 'A':
    case 'N': return 13;
    case 'F': return 14;
    case 'V': return 11;
    case 'T': return t2 == 'A' || t2 == 'R' ? 98 : t2 == 'K' ? 13 : t2 == 'V' ? 11 : 99;
    default: return 99;
    }
}

// A fetched name into a 129-byte field of a dependency element.
void PutField(char* field, size_t size, const char* hv) { std::snprintf(field, size, "%s", hv); }

// ---- requests 26 and 27 -------------------------------------------------------------------
// What the first row of a routine cursor gives the request (the catalog's
// spelling of the schema and name) and every row its parameter cursor's
// key: the names as fetched, in the database's code page.
void KeepRoutineKey(Call& c, s_CSS_ProcRec* r, bool first)
{
    Host& h = *c.H;
    PutName(h.fncspec, c.Len(HV_FNCSPEC), h.colname);
    if (!first)
        return;
    PutName(h.fncowner, c.Len(HV_FNCOWNER), h.bschema);
    PutName(h.fncname, c.Len(HV_FNCNAME), h.bname);
    TakeIn(c, HV_BSCHEMA, true);
    TakeIn(c, HV_BNAME);
    std::snprintf(r->Owner, sizeof r->Owner, "%s", h.bschema);
    std::snprintf(r->Name, sizeof r->Name, "%s", h.bname);
}

// The external name (colnames, null: none) as fetched for this row.
const char* ExternalName(const Host& h) { return h.colnames_ind < 0 ? "" : h.colnames; }

// The routines of cursor `open` on 5.20's rows: the key kept, `translate`
// takes the row's texts into the program's code page (0, or the exit's
// code), colnames gives the external name.
template <class R, class Before, class Translate, class Fill>
int16_t RoutineChain(Call& c, s_CSS_ProcRec* r, StmtId open, void** head, Before before, Translate translate,
                     Fill fill)
{
    const auto row = [&](int32_t n, const char** ext, size_t* k) -> int16_t {
        KeepRoutineKey(c, r, n == 0);
        const int16_t rc = translate();
        *ext = ExternalName(*c.H);
        *k = strnlen(*ext, c.Len(HV_COLNAMES));
        return rc;
    };
    return ChainRoutines(c, r, open, reinterpret_cast<R**>(head), before, row, fill);
}

// ---- request 26 ----------------------------------------------------------------------------
// The row's texts into the program's code page; the count of its parameter
// and result rows (section 57, any SQLCODE but 0 a DB2 error).
int16_t FunctionRow(Call& c)
{
    Host& h = *c.H;
    h.tid = 0;
    if (Run(c, ST_GFUN_COUNT))
        return DbmsError(c, __LINE__);
    TakeIn(c, HV_COLNAME);
    TakeIn(c, HV_COLTYPE, true);
    TakeIn(c, HV_DATTYPE);
    if (h.colnames_ind >= 0)
        TakeIn(c, HV_COLNAMES);
    if (h.icname_ind >= 0)
        TakeIn(c, HV_ICNAME, true);
    if (h.iname_ind >= 0)
        TakeIn(c, HV_INAME);
    for (char* t : {&h.t1, &h.t2, &h.t3, &h.t4, &h.t5, &h.t6, &h.t7, &h.t8, &h.t9, &h.t10, &h.t11})
        XlateChar(c.In, t);
    return 0;
}

// A sourced function's source: its schema, and unless it is built in (a
// SYSIBM function) its specific name; false with 7058.
bool FunctionSource(Call& c, s_Db2UDB_Fun* f)
{
    const Host& h = *c.H;
    const char* schema = h.icname_ind < 0 ? "" : h.icname;
    if (!Sink(c, schema, &f->pSrcCid, "SrcSchema"))
        return false;
    if (std::strncmp(schema, "SYSIBM", 6) == 0) {
        f->SrcBltIn = 1;
        return true;
    }
    const char* specific = h.iname_ind < 0 ? "" : h.iname;
    f->SrcSpecTxt = std::strncmp(specific, "SQL", 3) != 0;
    return Sink(c, specific, &f->pSrcSpecTxt, "SrcSpecName");
}

// The 5.20 attributes (the cached record 5.20 shares with 6.10: NoSql its
// fourth bit); an external function only has them.
void FunctionAttributes(const Host& h, s_Db2UDB_Fun* f)
{
    s_IntDb2UDB61_Fun& a = f->Rel.DB261;
    f->Type = h.t2;
    f->Mode = h.t1 == 'U' ? 'S' : 'E';
    if (h.t1 != 'E') {
        a.Language = ' ';
        a.ParmStyle = ' ';
        return;
    }
    a.Cardinality = h.card;
    a.ResultCols = h.tid;   // the rows of section 57, parameters included
    a.Language = h.coltype[0];
    a.ParmStyle = strnlen(h.dattype, 4) > 3 && h.dattype[3] == 'S' ? 'D' : 'G';
    a.Determin = h.t3 == 'Y';
    a.ExtAct = h.t4 == 'Y';
    a.Fenced = h.t5 == 'Y';
    a.NullCall = h.t6 == 'Y';
    a.ScrPad = h.t7 == 'Y';
    a.FinCall = h.t8 == 'Y';
    a.Parallel = h.t9 == 'Y';
    a.NoSql = h.t10 == 'N';
    a.DBInfo = h.t11 == 'Y';
}

// The parameter and result rows of one specific function into its lists:
// parameters when it has any, a table function's result columns (none when
// the count leaves no result row), a scalar function's result and, when a
// row is left for it, its cast-from type. A row with no entry to fill is
// not stored: past the parameters counted, an 'R' row of a scalar function
// without a cast list, past the result columns counted.
int16_t FunctionParms(Call& c, s_Db2UDB_Fun* f)
{
    const auto take = [](Call& c) {
        TakeIn(c, HV_COLTYPE, true);
        TakeIn(c, HV_TYPENAME);
        if (c.H->colname_ind >= 0)
            TakeIn(c, HV_COLNAME);
    };
    const auto type = [](Call& c, s_Parm_Set* p) -> int16_t {
        PutParmType(*c.H, c.H->typename_, p);
        return 0;
    };
    return FunctionParmsOf(c, f, {take, type, false, false, false, false});
}

// ---- request 27 ----------------------------------------------------------------------------
int16_t ProcedureParms(Call& c, s_Db2UDB_Prc* p)
{
    Host& h = *c.H;
    ParmList parms;
    if (h.colcount <= 0)
        return 0;   // no list, no parameter cursor
    if (!parms.Make(h.colcount, 5, 0))
        return NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname);
    p->pPrcParm = parms.L;
    Run(c, ST_GPRC_PARM_OPEN);   // not examined: a failed OPEN shows at the first FETCH
    const int16_t walk = Db2Fetch(c, ST_GPRC_PARM_OPEN, 0, [&]() -> int16_t {
        TakeIn(c, HV_COLTYPE, true);
        TakeIn(c, HV_TYPENAME);
        TakeIn(c, HV_ICNAME, true);
        TakeIn(c, HV_PRMODE);
        s_Parm_Set* e = parms.Append();
        if (!e)
            return DB2F_GO_ON;   // past the parameters counted
        PutParmType(h, h.typename_, e);   // a distinct type gets the ending row
        if (!ProcedureParmNames(c, e))
            return Leave(c, KQT_FAILED, __LINE__);
        return DB2F_GO_ON;
    });
    return walk == DB2F_GO_ON ? 0 : walk;
}

}  // namespace

int16_t Dependencies0520(Call& c, s_SrvAcqDep* r)
{
    Host& h = *c.H;
    h.tname[0] = '\0';   // the reports name no table
    if (!PutName(h.cname, c.Len(HV_CNAME), r->pDepOwner ? r->pDepOwner : ""))
        return NotFound(c, __LINE__);   // longer than a 5.20 schema: nothing sent
    XlateStr(c.Out, h.cname, c.Len(HV_CNAME));
    Run(c, ST_ESRV_OPEN);   // not examined: a failed OPEN shows at the first FETCH
    s_CSS_DepEnt* last = nullptr;
    int32_t n = 0;
    const int16_t walk = Db2Fetch(c, ST_ESRV_OPEN, 0, [&]() -> int16_t {
        TakeIn(c, HV_BSCHEMA, true);
        TakeIn(c, HV_BNAME);
        TakeIn(c, HV_TBNAME);
        TakeIn(c, HV_TBCREATOR, true);
        XlateChar(c.In, &h.t1);
        XlateChar(c.In, &h.t2);
        auto* e = Db2NewElement<s_CSS_DepEnt>(r->hMemHeap);
        if (!e)
            return NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname);
        e->ReqType = DependentType(h.t1);
        e->RefType = ReferencedType(h.t2);
        e->DepMode = DependencyMode(h.t1, h.t2);
        PutField(e->ReqCIDName, sizeof e->ReqCIDName, h.bschema);
        PutField(e->ReqName, sizeof e->ReqName, h.bname);
        PutField(e->RefCIDName, sizeof e->RefCIDName, h.tbcreator);
        PutField(e->RefName, sizeof e->RefName, h.tbname);
        (last ? last->pNext : r->p1stRec) = e;
        last = e;
        ++n;
        return DB2F_GO_ON;
    });
    if (walk != DB2F_GO_ON)
        return walk;   // RecCnt not written; the elements chained stay
    r->RecCnt = n;
    return n ? Leave(c, 0, __LINE__) : NotFound(c, __LINE__);
}

int16_t Functions0520(Call& c, s_CSS_ProcRec* r)
{
    Host& h = *c.H;
    const auto before = [&] {
        h.colcount = 0;
        h.card = 0;
        h.colnames_ind = h.icname_ind = h.iname_ind = 0;
    };
    return RoutineChain<s_Db2UDB_Fun>(c, r, ST_GFUN_OPEN, &r->pDB2Fun, before, [&] { return FunctionRow(c); },
                                      [&](s_Db2UDB_Fun* f) -> int16_t {
        if (h.t1 == 'U' && !FunctionSource(c, f))
            return Leave(c, KQT_FAILED, __LINE__);
        FunctionAttributes(h, f);
        return FunctionParms(c, f);
    });
}

int16_t Procedures0520(Call& c, s_CSS_ProcRec* r)
{
    Host& h = *c.H;
    const auto before = [&] {
        h.colcount = 0;
        h.tid = 0;
        h.colnames_ind = 0;
    };
    const auto translate = [&]() -> int16_t {
        TakeIn(c, HV_COLNAME);
        TakeIn(c, HV_COLTYPE, true);
        TakeIn(c, HV_DATTYPE);
        if (h.colnames_ind >= 0)
            TakeIn(c, HV_COLNAMES);
        XlateChar(c.In, &h.t1);
        XlateChar(c.In, &h.t2);
        return 0;
    };
    return RoutineChain<s_Db2UDB_Prc>(c, r, ST_GPRC_OPEN, &r->pDB2Proc, before, translate,
                                      [&](s_Db2UDB_Prc* p) -> int16_t {
        p->ResultSet = h.tid;
        p->Language = h.coltype[0];
        p->ParmStyle = strnlen(h.dattype, 4) > 3 && h.dattype[3] == 'D' ? 'D' : 'G';
        p->Determin = h.t1 == 'Y';
        p->Fenced = h.t2 == 'Y';
        return ProcedureParms(c, p);
    });
}

}  // namespace db2esql
