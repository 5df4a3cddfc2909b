// csscmcal - the catalog procedure call every member of the SQL Server
// drivers makes: the call frame and its context, the procedure records laid
// out by their column lists, the statement with the owner placed before the
// procedure name, the cursor (opened, fetched, closed once) and the exits.
#include "cssmint.h"

#include <set>
#include <mutex>
#include <string>

namespace {

// Runs one catalog procedure call from statement text to result code, with MssCall carrying the
// statement, cursor and open flag between steps. A typical member constructs the call, traces its
// entry, checks that the column-vector block exists, builds the statement, then opens and fetches
// through the DSQ component. MssRec buffers hold the inputs and the fetched row, with every field
// located by the offsets in its column list. Success and failure exits both close the cursor, so a
// member can leave at any point after opening.
DSQ_PubFunc* dsqgfloc() { return static_cast<DSQ_PubFunc*>(EnvBind.pCompVec[KQT_COMP_DSQ]); }

// Bytes and boundary of one field of a procedure record, by its data type.
void FieldShape(const RDB_ColDef& d, int32_t* size, int32_t* align)
{
    // The varying types carry a two-byte length in front, so VARCHAR of 5 takes 7 bytes and
    // VARCHARZ of 5 takes 8 with its terminator. Types not named here count as Len plain bytes
    // without alignment.
    switch (d.DataType) {
    case RDB_DT_CHARZ: *size = d.Len + 1; *align = 1; return;
    case RDB_DT_VARCHARZ: *size = 2 + d.Len + 1; *align = 2; return;
    case RDB_DT_VARBINARY:
    case RDB_DT_VARCHAR: *size = 2 + d.Len; *align = 2; return;
    case RDB_DT_BIT:
    case RDB_DT_TINYINT: *size = 1; *align = 1; return;
    case RDB_DT_SMALLINT: *size = 2; *align = 2; return;
    case RDB_DT_INTEGER: *size = *align = d.Len == 2 ? 2 : 4; return;
    default: *size = d.Len; *align = 1; return;
    }
}

// The statement text from column `from` into the call.
int16_t KeepStatement(MssCall& c, const std::string& t, size_t from)
{
    // Equality is refused too, because the terminator needs a byte of its own; StmtLen leaves that
    // byte out.
    if (t.size() - from >= sizeof c.Stmt)
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "StmtText");
    std::memcpy(c.Stmt, t.data() + from, t.size() - from);
    c.Stmt[t.size() - from] = '\0';
    c.StmtLen = static_cast<int16_t>(t.size() - from);
    return 0;
}

// Two codes travel here: code goes into the pushed diagnostic, while rc is what the failure tail
// receives and judges.
int16_t PushAndFail(MssCall& c, int16_t code, int16_t rc, int32_t line, const char* fmt, va_list ap)
{
    CssDrvPushV(c.Td(), code, fmt, ap);
    return MssFailTail(c, rc, line, false);
}

}  // namespace

CSS_DescBlk* MssAnchor()
{
    return CssDrvAnchor();
}

const char* MssFnName(const char* suffix)
{
    // The joined string is a temporary, so the pointer returned has to come from the interned
    // copy.
    return CssDrvIntern(std::string(MssRel().Fn) + suffix);
}

// ---- binding ----------------------------------------------------------------------
void MssBind(int16_t mode, void (*fill)(CSS_DBMSFvec*, bool), FRM_FootPrint* (*build)(), FRM_FootPrint** held)
{
    CssDrvBind(mode, MssRel().Ver, fill, build, held, MSS_VSTG_POOL);
}

// ---- records ------------------------------------------------------------------------
int32_t MssRecLen(const RDB_ColList* list)
{
    int32_t end = 0, widest = 1;
    for (int32_t i = 0; list && i < list->NumCols; ++i) {
        int32_t size = 0, align = 1;
        FieldShape(list->Col[i].ColDef, &size, &align);
        end = std::max(end, list->Col[i].Offset + size);
        widest = std::max(widest, align);
    }
    // The furthest field end is rounded up to the widest alignment: an integer at 0 and a VARCHAR
    // of 5 at 4 end at 11, which gives 12. A null list gives 0.
    return (end + widest - 1) / widest * widest;
}

MssRec::MssRec(const RDB_ColList* list) : List(list), Len(std::min(MssRecLen(list), MSS_REC_MAX))
{
    Zero();
}

void MssRec::Zero()
{
    std::memset(Buf, 0, sizeof Buf);
}

// The characters go in behind a two-byte length, with no terminator, so the column must be a
// varying one. Text that is too long returns false and leaves the field as it was.
bool MssRec::SetText(int col, const char* s)
{
    size_t n = std::strlen(s);
    if (n > static_cast<size_t>(FieldLen(col)))
        return false;
    int16_t len = static_cast<int16_t>(n);
    std::memcpy(At(col), &len, 2);
    std::memcpy(At(col) + 2, s, n);
    return true;
}

// The column's own width decides how much of v is kept; one- and two-byte fields drop the higher
// bits.
void MssRec::SetInt(int col, int32_t v)
{
    int32_t size = 0, align = 0;
    FieldShape(List->Col[col].ColDef, &size, &align);
    if (size == 1) {
        uint8_t b = static_cast<uint8_t>(v);
        std::memcpy(At(col), &b, 1);
    } else if (size == 2) {
        int16_t h = static_cast<int16_t>(v);
        std::memcpy(At(col), &h, 2);
    } else {
        std::memcpy(At(col), &v, 4);
    }
}

// The stored length is clamped to between 0 and the field's length. The result points into the
// record without a terminator, so use the length and copy the text before the buffer is reused.
const char* MssRec::Text(int col, int32_t* len) const
{
    int16_t n = 0;
    std::memcpy(&n, At(col), 2);
    *len = n < 0 ? 0 : std::min<int32_t>(n, FieldLen(col));
    return At(col) + 2;
}

int32_t MssRec::Int(int col) const
{
    int32_t size = 0, align = 0;
    FieldShape(List->Col[col].ColDef, &size, &align);
    // One-byte fields read as unsigned and two-byte fields as signed: a byte of 0xFF gives 255,
    // while 0xFFFF gives -1.
    if (size == 1)
        return static_cast<uint8_t>(*At(col));
    if (size == 2) {
        int16_t h;
        std::memcpy(&h, At(col), 2);
        return h;
    }
    int32_t v;
    std::memcpy(&v, At(col), 4);
    return v;
}

char MssRec::First(int col) const
{
    uint8_t dt = List->Col[col].ColDef.DataType;
    // Fixed character fields start with their first character; others are read behind the two-byte
    // length, and an empty one gives a null character.
    if (dt == RDB_DT_CHARZ || dt == RDB_DT_CHAR)
        return *At(col);
    int32_t n = 0;
    const char* t = Text(col, &n);
    return n > 0 ? t[0] : '\0';
}

bool MssName(const MssRec& r, int col, char* out, size_t cap)
{
    int32_t n = 0;
    const char* t = r.Text(col, &n);
    // cap counts the terminator, so a 30-character name needs 31 bytes. A refused name leaves out
    // untouched.
    if (static_cast<size_t>(n) >= cap)
        return false;
    std::memcpy(out, t, static_cast<size_t>(n));
    out[n] = '\0';
    return true;
}

bool MssNamed(const MssRec& r, int col, char* out, size_t cap)
{
    return MssName(r, col, out, cap) && out[0] != '\0';
}

void* MssElement(KQT_HHEAP heap, int32_t size)
{
    void* p = nullptr;
    return memgfloc()->MemHeapAllocEntry(heap, size, &p) == 0 ? p : nullptr;
}

// ---- the call ---------------------------------------------------------------------
MssCall::MssCall(char family, const char* suffix, const char* title, CSS_HCONN conn)
    : Site{KQT_COMP_CSS, CssDrvIntern(std::string(MssRel().Mod) + family), MssFnName(suffix)},
      Title(title),
      Conn(conn),
      R(MssRel()),
      Svc(nullptr)
{
    // Svc can be null when no block is found for the release; members test it before going on and
    // leave through MssNoBlock.
    Svc = static_cast<CSS_MSS_ColVec*>(CssDrvBlockOf(R.Ver));
}

void MssEntry(MssCall& c, int32_t line, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    CssDrvEntryV(&c.Fr.f, c.Site, line, fmt, ap);
    va_end(ap);
}

int16_t MssStatement(MssCall& c, const char* proc, int nIn, const char* owner, bool sysProc, bool list)
{
    if (!CssDrvSafeOwner(owner))
        return MssRefuse(c, CSSERR_INVALID_PARM, __LINE__, "StoredProcQual");
    const char* prefix = c.R.Prefix;
    // Except pairs a procedure name with the prefix that replaces the usual one, and a null name
    // ends the table.
    for (auto* e = c.R.Except; (*e)[0]; ++e)
        if (std::strcmp((*e)[0], proc) == 0)
            prefix = (*e)[1];
    std::string t(36, ' ');
    t += std::string(".") + prefix + proc;
    for (int i = 0; i < nIn; ++i)
        t += i == 0 ? "(?" : ",?";
    t += nIn ? ")}" : "}";
    size_t n = std::strlen(owner);
    // The owner is written backwards from the fixed dot at column 36, so p needs an owner of at
    // most 30 characters. With "dbo", p is 27 and the text reads "{call dbo." before the prefix.
    // For sysProc everything moves one column right and the owner's last character covers the dot,
    // so the owner must bring any separator itself.
    size_t p = 30 - n + (sysProc ? 1 : 0);
    t.replace(p, 6, "{call ");
    t.replace(p + 6, n, owner);
    // A list call keeps the leading blanks and counts them in StmtLen; others start at the brace.
    return KeepStatement(c, t, list ? 0 : p);
}

int16_t MssRpcStatement(MssCall& c, const char* name, const char* owner, bool sysProc, bool list)
{
    if (!CssDrvSafeOwner(owner))
        return MssRefuse(c, CSSERR_INVALID_PARM, __LINE__, "StoredProcQual");
    std::string t = std::string(30, ' ') + "." + name;
    size_t n = std::strlen(owner);
    // Same placement as in MssStatement but without "{call ", so the dot stands at column 30 and
    // the kept text starts at the owner.
    size_t p = 30 - n + (sysProc ? 1 : 0);
    t.replace(p, n, owner);
    return KeepStatement(c, t, list ? 0 : p);
}

int16_t MssStatementFor(MssCall& c, const char* proc, int nIn, const s_CSS_IntDBAlias* dba, bool list)
{
    const char* owner = dba ? dba->pStoredProcQual : nullptr;
    bool sysProc = dba && dba->SybSysProc;
    // Sybase names the procedure with its prefix; its inputs travel by name.
    if (c.R.Syb())
        return MssRpcStatement(c, (std::string(c.R.Prefix) + proc).c_str(), owner, sysProc, list);
    return MssStatement(c, proc, nIn, owner, sysProc, list);
}

bool SybSysName(const char* name, const char* table)
{
    // At most ten characters of the table name are compared. For table "t1" the name must start
    // with "t1_" and have at least 13 characters.
    size_t n = std::min<size_t>(std::strlen(table), 10);
    return std::strlen(name) > n + 10 && std::strncmp(name, table, n) == 0 && name[n] == '_';
}

int16_t MssOpen(MssCall& c, MssRec* in, MssRec& out)
{
    int16_t rc = dsqgfloc()->DSQLOpenCursor(c.Td(), c.Conn, c.Stmt, c.StmtLen, 0, 1, in ? in->List : nullptr,
                                            in ? in->Buf : nullptr, in ? in->Len : 0, out.List, out.Buf, out.Len,
                                            &c.Cursor, 3, 'C');
    // Open is set only on success, so MssClose does nothing after a failed open. The output buffer
    // is handed over here and not again in MssFetch, so the same record must serve until the
    // close.
    c.Open = rc == 0;
    return rc;
}

int16_t MssFetch(MssCall& c, MssRec& out)
{
    return dsqgfloc()->DSQLFetch(c.Td(), c.Conn, c.Cursor, out.List, 'C');
}

int16_t MssOneRow(MssCall& c, MssRec* in, MssRec& out)
{
    int16_t rc = MssOpen(c, in, out);
    if (rc == 0)
        rc = MssFetch(c, out);
    // The close result is dropped so that the caller sees the open or fetch code, including end of
    // data.
    MssClose(c);
    return rc;
}

int16_t MssClose(MssCall& c)
{
    if (!c.Open)
        return 0;
    // Cleared before the call, so a later exit does not close the cursor a second time, even if
    // this close fails.
    c.Open = false;
    return dsqgfloc()->DSQLCloseCursor(c.Td(), c.Conn, c.Cursor);
}

MssNames MssNamesOf(const s_CSS_IntTbl* t)
{
    return {t && t->pDBAlias && t->pDBAlias->pName ? t->pDBAlias->pName : "",
            t && t->pCID && t->pCID->pCIDName ? t->pCID->pCIDName : "", t && t->pTblName ? t->pTblName : ""};
}

int16_t MssTblStart(MssCall& c, int32_t line, const s_CSS_IntTbl* t, const MssNames& n, const char* fmt)
{
    // The entry is traced before the checks, so refused calls show up too; fmt must take three
    // strings, in the order alias, creator, table.
    MssEntry(c, line, fmt, n.Alias, n.Cid, n.Name);
    if (!c.Svc)
        return MssNoBlock(c, line);
    if (!t)
        return MssRefuse(c, CSSERR_CTLBLKFAIL, line, "pTbl");
    return 0;
}

// ---- exits -----------------------------------------------------------------------
int16_t MssSuccess(MssCall& c, int32_t line, const char* text)
{
    MssClose(c);
    if (KqtTrcExitOn(&c.Fr.f))
        KqtTrc(&c.Fr.f, c.Site, "STDX", line, "%s", text);
    return c.Fr.Result(0);
}

int16_t MssNotFound(MssCall& c, int32_t line, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    CssDrvNotFoundV(c.Td(), fmt, ap);
    va_end(ap);
    return MssFailTail(c, CSSERR_CACHENOTFND, line, false);
}

int16_t MssNoElement(MssCall& c, int32_t line, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int16_t r = PushAndFail(c, CSSERR_CTLBLKFAIL, KQT_FAILED, line, fmt, ap);
    va_end(ap);
    return r;
}

int16_t MssRefuse(MssCall& c, int16_t code, int32_t line, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int16_t r = PushAndFail(c, code, KQT_FAILED, line, fmt, ap);
    va_end(ap);
    return r;
}

int16_t MssFailTail(MssCall& c, int16_t rc, int32_t line, bool traceAll)
{
    // With DiagTrace on, the EXCP trace below takes the place of the error record and traceAll has
    // no effect. Otherwise a not-found result gets a record only when traceAll asks for it.
    bool errorRecord = !c.DiagTrace && (traceAll || rc != CSSERR_CACHENOTFND);
    return CssDrvFailTail(c.Fr, c.Site, c.Title, rc, line, true, errorRecord, [&] {
        MssClose(c);
        if (c.DiagTrace && rc != CSSERR_CACHENOTFND)
            KqtTrc(&c.Fr.f, c.Site, "EXCP", line, "RC=%hd Diag=%s", rc, c.Td()->Edata.Token1);
    });
}

int16_t MssNoBlock(MssCall& c, int32_t line)
{
    return MssRefuse(c, CSSERR_CTLBLKFAIL, line, "SqlServerColVec");
}

