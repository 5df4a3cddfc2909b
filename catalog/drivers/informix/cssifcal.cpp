// cssifcal - the catalog procedure call every member of the Informix drivers
// makes: the call frame and its context, the statement with the owner in
// double quotes before the procedure reference, the cursor (opened, fetched,
// closed once on every path) and the exits with the members' titles.
#include "cssifx.h"
#include "cssdrvx.h"

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

namespace {

// DSQ's slot in the component vector is read anew for each cursor call, so it must be filled
// before the first open.
DSQ_PubFunc* dsqgfloc() { return static_cast<DSQ_PubFunc*>(EnvBind.pCompVec[KQT_COMP_DSQ]); }

}  // namespace

CSS_DescBlk* IfxAnchor()
{
    return CssDrvAnchor();
}

// The joined name is a temporary string, so it is interned to give the call site a pointer that
// outlives this function.
const char* IfxFnName(const char* suffix)
{
    return CssDrvIntern(std::string(IfxRel().Fn) + suffix);
}

// Family 'x' under 9.21 gives the module name cssci92x. Svc may stay null here: members trace
// their entry first and then test it, so the refusal is traced too.
IfxCall::IfxCall(char family, const char* suffix, const char* title, CSS_HCONN conn)
    : Site{KQT_COMP_CSS, CssDrvIntern(std::string(IfxRel().Mod) + family), IfxFnName(suffix)},
      Title(title),
      Conn(conn),
      R(IfxRel()),
      Svc(nullptr)
{
    Svc = static_cast<CSS_IFX_ColVec*>(CssDrvBlockOf(R.Ver));
}

void IfxEntry(IfxCall& c, int32_t line, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    CssDrvEntryV(&c.Fr.f, c.Site, line, fmt, ap);
    va_end(ap);
}

// Builds the text around the owner, with one question mark for each input. For CSSGDEP with nIn 1
// it ends in CSSGDEP(?). An owner of 3 characters gets 6 spaces after the 17 of the keyword, so
// the quote stands in column 24 and the owner in 25 to 27.
int16_t IfxStatement(IfxCall& c, const char* proc, int nIn, const char* owner)
{
    // The owner becomes part of the statement text and is not a bound parameter, so it is checked
    // before anything is built. The strlen below also needs it to be non-null.
    if (!CssDrvSafeOwner(owner))
        return IfxRefuse(c, CSSERR_INVALID_PARM, __LINE__, "StoredProcQual");
    // The owner ends in column 27, before the template's quote; owners of 9
    // characters and more follow the keyword directly.
    size_t n = std::strlen(owner);
    std::string t = "EXECUTE PROCEDURE" + std::string(n < 9 ? 9 - n : 0, ' ') + "\"" + owner + "\"." + c.R.Prefix +
                    proc + "(";
    for (int i = 0; i < nIn; ++i)
        t += i == 0 ? "?" : ",?";
    t += ")";
    // A text as long as the buffer is refused as well, because the copy takes the closing zero
    // along. StmtLen leaves that zero out.
    if (t.size() >= sizeof c.Stmt)
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "StmtText");
    std::memcpy(c.Stmt, t.c_str(), t.size() + 1);
    c.StmtLen = static_cast<int16_t>(t.size());
    return 0;
}

int16_t IfxStatementFor(IfxCall& c, const char* proc, int nIn, const s_CSS_IntDBAlias* dba)
{
    return IfxStatement(c, proc, nIn, dba ? dba->pStoredProcQual : nullptr);
}

// Binds both buffers for the life of the cursor: IfxFetch passes no address, so out must stay
// valid until the close. Open is set only on a return of 0, which keeps IfxClose from closing a
// cursor that was never opened.
int16_t IfxOpen(IfxCall& c, IfxList inList, const void* in, int32_t inLen, IfxList outList, void* out,
                int32_t outLen, int16_t kind)
{
    int16_t rc = dsqgfloc()->DSQLOpenCursor(c.Td(), c.Conn, c.Stmt, c.StmtLen, 0, 1, c.List(inList), in, inLen,
                                            c.List(outList), out, outLen, &c.Cursor, kind, 'C');
    c.Open = rc == 0;
    return rc;
}

int16_t IfxFetch(IfxCall& c, IfxList outList)
{
    return dsqgfloc()->DSQLFetch(c.Td(), c.Conn, c.Cursor, c.List(outList), 'C');
}

// May be called more than once: a member can close early and its exit closes again without effect.
// The flag falls before the call, so a failed close is not repeated.
int16_t IfxClose(IfxCall& c)
{
    if (!c.Open)
        return 0;
    c.Open = false;
    return dsqgfloc()->DSQLCloseCursor(c.Td(), c.Conn, c.Cursor);
}

// A null anywhere on the way yields an empty string, so the names can be formatted before the
// table itself is tested. The pointers still belong to the table's records.
IfxNames IfxNamesOf(const s_CSS_IntTbl* t)
{
    return {t && t->pDBAlias && t->pDBAlias->pName ? t->pDBAlias->pName : "",
            t && t->pCID && t->pCID->pCIDName ? t->pCID->pCIDName : "", t && t->pTblName ? t->pTblName : ""};
}

int16_t IfxTblStart(IfxCall& c, int32_t line, const s_CSS_IntTbl* t, const IfxNames& n)
{
    IfxEntry(c, line, "%s.%s.%s", n.Alias, n.Cid, n.Name);
    if (!c.Svc)
        return IfxNoBlock(c, line);
    if (!t)
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, line, "pTbl");
    return 0;
}

int16_t IfxSink(IfxCall& c, int32_t line, const char* text, const char** out, const char* what)
{
    if (memgfloc()->MemSinkString(text, out) == 0)
        return 0;
    return IfxRefuse(c, CSSERR_STRSINKFAIL, line, "%s", what);
}

// Turns a column number of the database into an index of the array, or -1. With known numbers 1, 3
// and 4, number 3 gives index 1 and number 2 gives -1.
int IfxColumnIndex(const s_CSS_IntTbl* tbl, int no)
{
    const s_CSS_IntColArray* cols = tbl ? CssTblCols(tbl) : nullptr;
    if (!cols || no < 1)
        return -1;
    for (int i = 0; i < cols->NumCols; ++i) {
        s_CSS_IntAuxCol* aux = cols->Col[i].pAuxData;
        // A number of 0 or less counts as unknown, like missing auxiliary data; the column's
        // place, i + 1, then stands in for it.
        const int16_t known = aux ? IfxAuxCol(aux->DBMS)->ColNo : 0;
        if ((known > 0 ? known : i + 1) == no)
            return i;
    }
    return -1;
}

const char* IfxKeyColumn(const s_CSS_IntTbl* tbl, int16_t key)
{
    // Informix marks descending key columns with a negative number, so the sign is dropped: -3
    // finds column 3. Key 0 finds nothing and yields null.
    const int i = IfxColumnIndex(tbl, std::abs(static_cast<int>(key)));
    return i < 0 ? nullptr : CssTblCols(tbl)->Col[i].pColName;
}

// Looks only at entries before j, so the first use of a column is no repeat. In {2, 5, -2} only
// the last entry is one.
bool IfxKeyRepeated(const int16_t* keys, int j)
{
    for (int i = 0; i < j; ++i)
        if (std::abs(static_cast<int>(keys[i])) == std::abs(static_cast<int>(keys[j])))
            return true;
    return false;
}

// The entry belongs to the heap and comes back zeroed, which callers rely on for null links and
// unset fields. Each failure gives null, including a size too big for the signed length.
void* IfxElement(KQT_HHEAP heap, size_t size, bool isLong)
{
    void* p = nullptr;
    MEM_PubFunc* mem = memgfloc();
    int16_t rc = size > INT32_MAX ? int16_t{KQT_FAILED}
                 : isLong         ? mem->MemHeapAllocEntryLong(heap, static_cast<uint32_t>(size), &p)
                                  : mem->MemHeapAllocEntry(heap, static_cast<int32_t>(size), &p);
    if (rc != 0 || !p)
        return nullptr;
    std::memset(p, 0, size);
    return p;
}

void IfxLocateDbs(s_CSS_IntDBAlias* dba, const char* name, s_CSSIntDbs** dbs)
{
    *dbs = nullptr;
    CSS_PubFunc* css = cssgfloc();
    if (!name || !*name || !css || !css->pCSSCacheLocDsp)
        return;
    // A miss in the cache is no error for the caller, so the thread's error data is saved first
    // and put back if the lookup fails.
    ENV_ThrdDesc* td = envgfloc()->EnvGetTLS();
    ERR_ExtErr keep{};
    if (td)
        keep = td->Edata;
    if (css->pCSSCacheLocDsp(dba, name, dbs) != 0) {
        *dbs = nullptr;
        if (td)
            td->Edata = keep;
    }
}

// ---- exits ---------------------------------------------------------------------------
int16_t IfxSuccess(IfxCall& c, int32_t line, const char* text)
{
    IfxClose(c);
    if (KqtTrcExitOn(&c.Fr.f))
        KqtTrc(&c.Fr.f, c.Site, "STDX", line, "%s", text);
    return c.Fr.Result(0);
}

// The code should be one of those IfxFailTail knows as not found; another would be handled there
// as an error.
int16_t IfxNotFoundText(IfxCall& c, int32_t line, const char* text, int16_t code)
{
    ENV_ThrdDesc* td = c.Td();
    td->Edata.ExtCode = code;
    KqtSetToken(td->Edata.Token1, text);
    return IfxFailTail(c, code, line);
}

// Hands back a code that may be nonzero while leaving the thread's error data alone.
int16_t IfxPlain(IfxCall& c, int32_t line, int16_t code)
{
    IfxClose(c);
    if (KqtTrcExitOn(&c.Fr.f))
        KqtTrc(&c.Fr.f, c.Site, "STDX", line, "%s", "Success");
    return c.Fr.Result(code);
}

int16_t IfxNotFound(IfxCall& c, int32_t line, const char* fmt, ...)
{
    char text[sizeof c.Td()->WorkBuff];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    return IfxNotFoundText(c, line, text);
}

// The caller gets KQT_FAILED, not the given code; the code goes into the pushed error with the
// formatted text.
int16_t IfxRefuse(IfxCall& c, int16_t code, int32_t line, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    CssDrvPushV(c.Td(), code, fmt, ap);
    va_end(ap);
    return IfxFailTail(c, KQT_FAILED, line);
}

int16_t IfxFailTail(IfxCall& c, int16_t rc, int32_t line)
{
    // Not-found results (7071; the lists' 7021, the violations service's
    // 7003) are no error records.
    bool notFound = rc == CSSERR_CACHENOTFND || rc == CSSERR_OBJ_NOT_FOUND || rc == CSSERR_TBL_NOT_FOUND;
    return CssDrvFailTail(c.Fr, c.Site, c.Title, rc, line, true, !notFound, [&] { IfxClose(c); });
}

int16_t IfxNoBlock(IfxCall& c, int32_t line)
{
    return IfxRefuse(c, CSSERR_CTLBLKFAIL, line, "InformixColVec");
}
