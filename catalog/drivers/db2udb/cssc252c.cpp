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
    std::memset(e->SysType, ' ', 18);
    std::memcpy(e->SysType, h.dattype, strnlen(h.dattype, 8));
    e->NullMode = static_cast<uint8_t>(h.t1);
    e->Len = h.longlength;
    e->Scale = h.scale;
    e->ColNo = h.colno;
    e->CodePage = h.codepage;
    e->KeySeq = h.keyseq;
    e->DefaultSize = h.defaultlen;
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
    CSS_ColEle** tail = &r->pCols;
    int16_t n = 0;
    const auto before = [&] {
        std::memset(h.typename_, 0, c.Len(HV_TYPENAME));
        std::memset(h.bschema, 0, c.Len(HV_BSCHEMA));
        h.keyseq = h.keyseq_ind = 0;
        h.defaultlen = h.defaultlen_ind = 0;
    };
    const int16_t walk = Db2Walk(c, ST_GCOL_OPEN, 0, before, [&]() -> int16_t {
        if (c.Ca.sqlwarn[1] == 'W') {   // a name longer than the catalog's: never cut
            Run(c, ST_GCOL_CLOSE);
            return TooLong(c, __LINE__, CutField(c));
        }
        XlateChar(c.In, &h.t1);
        TakeIn(c, HV_COLNAME);
        TakeIn(c, HV_DATTYPE);   // keeps its blanks: the type table's names have them
        TakeIn(c, HV_BSCHEMA, true);
        TakeIn(c, HV_TYPENAME);
        if (n == INT16_MAX) {   // NumCols counts no more (a damaged catalog): never negative
            Run(c, ST_GCOL_CLOSE);
            return TooLong(c, __LINE__, "NumCols");
        }
        auto* e = Db2NewElement<CSS_ColEle>(r->hColHeap);
        if (!e)
            return NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname);
        FillColumn5(c, e);
        *tail = e;
        tail = &e->pNext;
        ++n;
        return DB2F_GO_ON;
    });
    if (walk != DB2F_GO_ON)
        return walk;
    r->NumCols = n;
    return n ? Leave(c, 0, __LINE__) : NotFound(c, __LINE__);
}

// Request 3: the extended attributes of a table's columns, chained anew.
int16_t ExtColumns0520(Call& c, CSS_ColRec* r)
{
    Host& h = *c.H;
    if (!PutTableNames(c, r->pTbl))
        return NotFound(c, __LINE__);
    // 5.00's fetch has no DATALINK features: its parts get none.
    const bool datalinks = c.Reads(ST_ECOL_FETCH, HV_DLFEATURES_I);
    CSS_ColEle** tail = &r->pCols;
    int16_t n = 0;
    const auto before = [&] {
        std::memset(h.dlfeatures, ' ', sizeof h.dlfeatures);
        h.chktext[0] = '\0';
        h.defaultlen = h.partseq = 0;
        h.defaultlen_ind = h.defaultval_ind = h.partseq_ind = h.dlfeatures_ind = 0;
    };
    const int16_t walk = Db2Walk(c, ST_ECOL_OPEN, 0, before, [&]() -> int16_t {
        if (h.defaultval_ind > 0) {   // cut: the indicator holds its whole length
            Run(c, ST_ECOL_CLOSE);
            return TooLong(c, __LINE__, "DefValue");
        }
        if (n == INT16_MAX) {
            Run(c, ST_ECOL_CLOSE);
            return TooLong(c, __LINE__, "NumCols");
        }
        TakeIn(c, HV_CHKTEXT_I);
        // Room for what was fetched, whatever length the catalog claims.
        const size_t fetched = std::strlen(h.chktext);
        const size_t room = std::max<size_t>(h.defaultlen > 0 ? static_cast<size_t>(h.defaultlen) : 0, fetched) + 1;
        void* mem = nullptr;
        if (memgfloc()->MemHeapAllocEntryLong(r->hColHeap, static_cast<uint32_t>(CssColEleBytes(room)), &mem) || !mem)
            return NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname);
        auto* e = static_cast<CSS_ColEle*>(std::memset(mem, 0, CssColEleBytes(room)));
        e->ColNo = h.colno;
        XlateChar(c.In, &h.t1);
        XlateChar(c.In, &h.t2);
        e->DefaultSize = h.defaultlen;
        if (h.defaultlen > 0) {
            std::memcpy(e->DefValue, h.chktext, fetched);
            e->DefValue[fetched] = '\0';
            e->DefaultData = 1;
            e->DefaultType = 'X';
        }
        // Logged, compact and the key position lie where 5.00's part has them.
        s_D272_ColRec* d = Db2Col(e);
        d->Logged = h.t1;
        d->Compact = h.t2;
        d->PartKeySeq = h.partseq;
        if (datalinks) {
            char* dl[] = {&d->DL_Type, &d->DL_Ctrl, &d->DL_Intg, &d->DL_Rper, &d->DL_Wper, &d->DL_Recv, &d->DL_Ulnk};
            for (size_t i = 0; i < 7; ++i)
                *dl[i] = h.dlfeatures[i] ? h.dlfeatures[i] : ' ';
        }
        *tail = e;
        tail = &e->pNext;
        ++n;
        return DB2F_GO_ON;
    });
    if (walk != DB2F_GO_ON)
        return walk;
    r->NumCols = n;
    return n ? Leave(c, 0, __LINE__) : NotFound(c, __LINE__);
}

}  // namespace db2esql
