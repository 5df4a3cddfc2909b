// cssdb2fr - the embedded SQL frame of the DB2 catalog drivers (both
// families): see cssdb2fr.h.
#include "cssdb2fr.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

// The list entries of a statement's host variables; their number.
uint16_t Entries(Db2Call& c, const uint8_t* list, size_t size, sqla_setd_list* out)
{
    uint16_t n = 0;
    // A list ends at its first 0 or when the array is full, so number 0 can't stand for a host
    // variable. An offset of 0 in d.ind likewise means there is no indicator.
    for (size_t i = 0; i < size && list[i]; ++i) {
        const Db2HvDef& d = c.Fam->Hv[list[i]];
        out[n++] = {d.type, d.len, c.Blk + d.data, d.ind ? reinterpret_cast<int16_t*>(c.Blk + d.ind) : nullptr};
    }
    return n;
}

// The five parts are copied as 8 raw bytes each, so the family's values must be filled to that
// width; no terminator is added.
sqla_program_id ProgramId(const Db2Family& f)
{
    sqla_program_id pid;
    std::memcpy(pid.prcmp, f.ProgramId[0], 8);
    std::memcpy(pid.creator, f.ProgramId[1], 8);
    std::memcpy(pid.pkgname, f.ProgramId[2], 8);
    std::memcpy(pid.contoken, f.ProgramId[3], 8);
    std::memcpy(pid.tstamp, f.ProgramId[4], 8);
    return pid;
}

// One host-variable list: sqlaaloc, then sqlasetd by the family's rule.
void SetList(const Db2Call& c, uint16_t listId, uint16_t n, uint16_t stmtNo, sqla_setd_list* entries)
{
    sqlaaloc(listId, n, stmtNo, nullptr);
    // Families with SetdOnlyOnZero pass the entries only after a zero sqlcode. The others pass
    // them for every code except SQLRT_LIST_IS_SET.
    const bool set = c.Fam->SetdOnlyOnZero ? c.Ca.sqlcode == 0 : c.Ca.sqlcode != SQLRT_LIST_IS_SET;
    if (set)
        sqlasetd(listId, 0, n, entries, nullptr);
}

}  // namespace

// Runs one statement between sqlastrt and sqlastop and returns the sqlcode left in c.Ca. A nonzero
// section replaces the statement's own section number; 0 keeps it.
int32_t Db2Run(Db2Call& c, uint16_t id, uint16_t section)
{
    const Db2Stmt& s = c.Fam->Stmts[id];
    sqla_program_id pid = ProgramId(*c.Fam);
    sqla_runtime_info rt;
    std::memcpy(rt.id, "SQLARTIN", 8);
    rt.wc_size = 2;
    rt.wc_type = 0;
    std::memcpy(rt.unused, "    ", 4);
    sqla_setd_list in[sizeof s.in], out[sizeof s.out];
    const uint16_t nIn = Entries(c, s.in, sizeof s.in, in);
    const uint16_t nOut = Entries(c, s.out, sizeof s.out, out);
    // This is the one call that receives the address of c.Ca. The later runtime calls get nullptr,
    // yet their outcome is read from c.Ca, so this call has to come first.
    sqlastrt(&pid, &rt, &c.Ca);
    if (nIn)
        SetList(c, SQLRT_INPUT_LIST, nIn, s.stmtNo, in);
    // With OutListOwnId the output list takes the next number, but only if an input list took the
    // first: stmtNo 5 gives input 5 and output 6. Without input, or in the other family, output
    // stays 5.
    if (nOut)
        SetList(c, SQLRT_OUTPUT_LIST, nOut, static_cast<uint16_t>(s.stmtNo + (nIn && c.Fam->OutListOwnId ? 1 : 0)), out);
    sqlacall(s.callType, section ? section : s.section, nIn ? SQLRT_INPUT_LIST : 0, nOut ? SQLRT_OUTPUT_LIST : 0,
             nullptr);
    sqlastop(nullptr);
    return c.Ca.sqlcode;
}

// Puts the collection into the package host variable as 8 blank-padded characters without a
// terminator, then runs the statement that uses it. "ABC" is followed by five blanks, and a longer
// name is cut at 8.
int32_t Db2SetPackage(Db2Call& c, const char* collection, uint16_t id)
{
    char* pkg = c.Str(c.Fam->PkgName);
    std::memset(pkg, ' ', 8);
    std::memcpy(pkg, collection, strnlen(collection, 8));
    return Db2Run(c, id);
}

// Returns true when the caller may go on. On false, *rc is final and Db2Leave has already run
// through Db2DbmsError, so the caller should only return it. A null connection is accepted and
// leaves the translation tables as they were.
bool Db2Begin(Db2Call& c, void* hCtlgConn, int16_t typeCall, int16_t* rc)
{
    c.Conn = static_cast<s_RDBConnCB*>(hCtlgConn);
    ENV_ThrdDesc* td = c.Td();
    if (c.Conn) {
        c.In = c.Conn->pInputCPXlateTable;
        c.Out = c.Conn->pOutputCPXlateTable;
    }
    if (KqtTrcEntryOn(&c.Fr.f))
        KqtTrc(&c.Fr.f, c.Fam->Site, "STDE", __LINE__, "Conn=%08X Type=%hd",
               static_cast<unsigned>(reinterpret_cast<uintptr_t>(hCtlgConn)), typeCall);
    if (auto* rdb = static_cast<RDB_PubFunc*>(EnvBind.pCompVec[KQT_COMP_RDB]))
        rdb->RDBSetDB2Conn(c.Conn);
    td->VymDBMSConn = c.Conn;
    td->VymDBMSActv = KQT_COMP_CSS;
    td->VymDBMSFunc = 20;
    td->VymDBMSType = 2;
    td->VymDBMSIndx = 0;
    const char* qual = c.Conn && c.Conn->pDBAliasStoredProcQual ? c.Conn->pDBAliasStoredProcQual : "";
    // Any nonzero sqlcode counts as failure here, positive warnings included.
    if (!Db2SetPackage(c, qual, c.Fam->OpenStmt))
        return true;
    *rc = Db2DbmsError(c, __LINE__);
    return false;
}

// Translates in place up to n bytes and stops after the first byte whose translated value is 0.
// The terminator itself goes through the table, and a null table leaves the text unchanged.
void Db2XlateStr(const uint8_t* table, char* s, size_t n)
{
    if (!table)
        return;
    for (size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>(table[static_cast<uint8_t>(s[i])]);
        if (!s[i])
            break;
    }
}

void Db2XlateChar(const uint8_t* table, char* ch)
{
    if (table)
        *ch = static_cast<char>(table[static_cast<uint8_t>(*ch)]);
}

// Unlike Db2XlateStr, this does not stop at a zero byte, so it suits fields of fixed width that
// carry no terminator.
void Db2XlateFixed(const uint8_t* table, char* s, size_t n)
{
    for (size_t i = 0; table && i < n; ++i)
        s[i] = static_cast<char>(table[static_cast<uint8_t>(s[i])]);
}

void Db2TrimBlanks(char* s, size_t size, Db2Trim rule)
{
    if (!size)
        return;
    s[size - 1] = '\0';   // read within the field, whatever the runtime left
    size_t n = std::strlen(s);
    // Besides the two named rules, a rule is a length: blanks go only if the text is exactly that
    // long. With rule 8, "ABC" plus five blanks becomes "ABC", while "ABC" plus four blanks stays
    // as it is.
    if (rule == DB2_TRIM_NONE || (rule != DB2_TRIM_WHOLE && n != rule))
        return;
    while (n && s[n - 1] == ' ')
        --n;
    s[n] = '\0';
}

// Translation comes before trimming because the trim compares with the local blank character,
// which the untranslated text may not use.
void Db2TakeIn(const uint8_t* in, char* s, size_t size, Db2Trim rule)
{
    if (!size)
        return;
    s[size - 1] = '\0';
    Db2XlateStr(in, s, size);
    Db2TrimBlanks(s, size, rule);
}

// Common exit for success and failure: it records the error, runs the closing package statement
// and clears the active mark set by Db2Begin. The closing statement overwrites c.Ca, so anything
// needed from it must be saved before this call.
int16_t Db2Leave(Db2Call& c, int16_t rc, int32_t line)
{
    ENV_ThrdDesc* td = c.Td();
    const KqtSite& site = c.Fam->Site;
    if (rc) {
        if (KqtTrcExitOn(&c.Fr.f))
            KqtTrc(&c.Fr.f, site, "STDX", line, "MyRet=%hd", rc);
        td->Edata.ErrCompId = KQT_COMP_CSS;
        td->Edata.RetCode = rc;
        // Not found still sets RetCode and the exit trace, but is not traced as an error.
        if (rc != DB2F_NOT_FOUND)
            KqtTrcErr(&c.Fr.f, site, "EXCP", line, "Error Exit");
    }
    Db2SetPackage(c, "NULLID  ", c.Fam->CloseStmt);   // its outcome does not change the result
    td->VymDBMSActv = 0;
    if (!rc && KqtTrcExitOn(&c.Fr.f))
        KqtTrc(&c.Fr.f, site, "STDX", line, "%s", c.Fam->ExitText);
    return c.Fr.Result(rc);
}

// Copies the SQLCA into the thread's error block before Db2Leave reuses it. Without an RDB block
// only the token and the error codes are set.
int16_t Db2DbmsError(Db2Call& c, int32_t line)
{
    ENV_ThrdDesc* td = c.Td();
    const int32_t code = c.Ca.sqlcode;
    if (auto* rtb = static_cast<RDB_ThrdBlk*>(td->pRdbTb)) {
        s_DBMS_GenericErr& e = rtb->dberr;
        e.ErrPresent = 1;
        e.DBMSType = c.Conn ? c.Conn->DBMSType : c.Fam->DbmsType;
        e.hConn = c.Conn;
        e.NonFatalCode = -1;
        std::snprintf(e.FuncName, sizeof e.FuncName, "%s", c.Fam->Site.Func);
        e.ErrStmtLen = 0;
        e.ErrStmt[0] = '\0';
        s_DB2CS_ErrInfo& d = rtb->db.DB2CS;
        d.NumErrs = 2;
        // Both entries carry the same state and code and differ only in their text: the first gets
        // the message for the SQLCA, the second the one for the SQLSTATE. The state is 5
        // characters without a terminator, hence the added zero.
        for (int i = 0; i < 2; ++i) {
            std::memcpy(d.SQLState[i], c.Ca.sqlstate, 5);
            d.SQLState[i][5] = '\0';
            d.NativeError[i] = code;
        }
        d.SQLCASqlcode = code;
        d.SQLCASqlerrml = c.Ca.sqlerrml;
        std::memcpy(d.SQLCASqlerrmc, c.Ca.sqlerrmc, sizeof d.SQLCASqlerrmc);
        if (sqlaintp_api(d.MsgText[0], sizeof d.MsgText[0], 0, "db2sql.mo", &c.Ca) < 0)
            d.MsgText[0][0] = '\0';
        if (sqlogstt(d.MsgText[1], sizeof d.MsgText[1], 0, d.SQLState[0]) < 0)
            d.MsgText[1][0] = '\0';
    }
    std::snprintf(td->WorkBuff, sizeof td->WorkBuff, "SQL Error=%ld", static_cast<long>(code));
    td->Edata.ExtCode = DB2F_DBMS_ERROR;
    KqtSetToken(td->Edata.Token1, td->WorkBuff);
    errgfloc()->ErrDbmsErr();
    return Db2Leave(c, DB2F_DBMS_ERROR, line);
}

int16_t Db2NotFound(Db2Call& c, int32_t line)
{
    ENV_ThrdDesc* td = c.Td();
    std::snprintf(td->WorkBuff, sizeof td->WorkBuff, "Cid=%s,Tbl=%s", c.Str(c.Fam->CName), c.Str(c.Fam->TName));
    td->Edata.ExtCode = DB2F_NOT_FOUND;
    KqtSetToken(td->Edata.Token1, td->WorkBuff);
    return Db2Leave(c, DB2F_NOT_FOUND, line);
}

int16_t Db2NoStorage(Db2Call& c, int32_t line, const char* fmt, ...)
{
    ENV_ThrdDesc* td = c.Td();
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(td->WorkBuff, sizeof td->WorkBuff, fmt, ap);
    va_end(ap);
    KqtErrPush(&td->Edata, 1, DB2F_NO_STORAGE, td->WorkBuff);
    return Db2Leave(c, DB2F_NO_STORAGE, line);
}

int16_t Db2TooLong(Db2Call& c, int32_t line, const char* field)
{
    KqtErrPush(&c.Td()->Edata, 1, DB2F_NO_STORAGE, field);
    return Db2Leave(c, KQT_FAILED, line);
}

// Cuts the name to 18 characters and the reason to 39, which is just what the 40-byte buffer of
// the va_list overload can hold.
int16_t Db2RefuseKey(Db2Call& c, int32_t line, int32_t code, const char* kind, const char* name, const char* what)
{
    char token[KQT_TOKEN_LEN];
    std::snprintf(token, sizeof token, "%s=%.18s %.39s", kind, name, what);
    KqtErrPush(&c.Td()->Edata, 1, code, token);
    return Db2Leave(c, KQT_FAILED, line);
}

int16_t Db2RefuseKey(Db2Call& c, int32_t line, int32_t code, const char* kind, const char* name, const char* fmt,
                     va_list ap)
{
    char what[40];   // with the name, within the 63 characters of a token
    std::vsnprintf(what, sizeof what, fmt, ap);
    return Db2RefuseKey(c, line, code, kind, name, what);
}

// Compares the declared number of key columns with the number found, and lets the caller go on
// only if they are equal.
int16_t Db2KeyWidth(Db2Call& c, int32_t line, const char* table, int16_t width, int16_t keyed)
{
    if (width == keyed)
        return DB2F_GO_ON;
    char why[KQT_TOKEN_LEN];
    // KeySeq is the first position at which the two counts part. Width 3 with 2 keyed reports
    // KeySeq=3 Missing; width 2 with 3 keyed reports KeySeq=3 without that word.
    std::snprintf(why, sizeof why, "Tbl=%.18s KeyColumns=%hd KeySeq=%hd%s", table, width,
                  static_cast<int16_t>(std::min(width, keyed) + 1), width > keyed ? " Missing" : "");
    KqtErrPush(&c.Td()->Edata, 1, CSSERR_INVALID_PK, why);
    return Db2Leave(c, CSSERR_INVALID_PK, line);
}

// A table without a column list answers true, since nothing there can disprove the name. Columns
// without a name are skipped.
bool Db2ColumnOfTable(const s_CSS_IntTbl* t, const char* name)
{
    const s_CSS_IntColArray* cols = t ? CssTblCols(t) : nullptr;
    if (!cols)
        return true;
    for (int16_t i = 0; i < cols->NumCols; ++i)
        if (cols->Col[i].pColName && std::strcmp(cols->Col[i].pColName, name) == 0)
            return true;
    return false;
}

// The name must leave room for its terminator: a 19-byte variable takes 18 characters. On false
// the variable is untouched.
bool Db2PutName(char* hv, size_t size, const char* name)
{
    const size_t n = strnlen(name, size);
    if (n >= size)
        return false;
    std::memcpy(hv, name, n);
    hv[n] = '\0';
    return true;
}

bool Db2TakeText(const Db2Call& c, char* field, size_t size, const char* hv, size_t hvSize)
{
    const size_t n = strnlen(hv, hvSize);
    // A 'W' in sqlwarn[1] means the runtime truncated a value. It describes the last statement run
    // on c, so call this before the next one. Text that fills hv without a terminator is refused
    // too.
    if (c.Ca.sqlwarn[1] == 'W' || n >= size || n >= hvSize)
        return false;
    std::memcpy(field, hv, n);
    field[n] = '\0';
    return true;
}

bool Db2ListNamesFit(Db2Call& c, int32_t line, const char* cid, size_t cidSize, const char* name, size_t nameSize)
{
    // Both names must be shorter than CSS_NAME_LEN and end within their own buffers; otherwise the
    // entry is traced and the caller is told to skip it.
    if (c.Ca.sqlwarn[1] != 'W' && strnlen(name, nameSize) < CSS_NAME_LEN && strnlen(cid, cidSize) < CSS_NAME_LEN)
        return true;
    if (KqtTrcLevelOn(&c.Fr.f, 16))
        KqtTrc(&c.Fr.f, c.Fam->Site, "SL16", line, "Skipped %.64s.%.64s: name too long", cid, name);
    return false;
}

bool Db2PutListNames(Db2Call& c, const char* cid, const char* name, bool exactCreator)
{
    const Db2HvDef& cn = c.Fam->Hv[c.Fam->CName];
    const Db2HvDef& tn = c.Fam->Hv[c.Fam->TName];
    char* cname = c.Str(c.Fam->CName);
    char* tname = c.Str(c.Fam->TName);
    // Lengths are checked before translation. The table name is stored first, so it may already be
    // changed when the creator is refused.
    if (!Db2PutName(tname, tn.len, name) || !Db2PutName(cname, cn.len, cid)) {
        if (KqtTrcLevelOn(&c.Fr.f, 16))
            KqtTrc(&c.Fr.f, c.Fam->Site, "SL16", __LINE__, "Too long for %u and %u bytes: %.64s.%.64s",
                   static_cast<unsigned>(cn.len), static_cast<unsigned>(tn.len), cid, name);
        return false;
    }
    // Pads a short creator to 8 characters, "ABC" gaining five blanks. This precedes the
    // translation so that the blanks are converted as well.
    if (exactCreator && std::strlen(cname) < 8)
        std::snprintf(cname, cn.len, "%-8s", cid);
    Db2XlateStr(c.Out, cname, cn.len);
    Db2XlateStr(c.Out, tname, tn.len);
    return true;
}

// Gives each column check the number of its column and returns the first one whose column is not
// in the list, or null. Without a column list nothing is reported as lost.
const CSS_CheckSet* Db2TieColumnChecks(const s_CSS_IntTbl* t, CSS_CheckSet* chk)
{
    const s_CSS_IntColArray* cols = t ? CssTblCols(t) : nullptr;
    const int16_t n = cols ? std::min<int16_t>(t->CntCols, cols->NumCols) : 0;
    const CSS_CheckSet* lost = nullptr;
    for (CSS_CheckSet* e = chk; e; e = e->pNext) {
        if (!e->Column)
            continue;
        const char* sunk = nullptr;
        int16_t at = -1;
        if (memgfloc()->MemSinkVerify(e->ColName, &sunk, 0) == 0 && sunk)
            for (int16_t i = 0; i < n && at < 0; ++i)
                if (cols->Col[i].pColName == sunk)
                    at = i;
        if (at >= 0) {
            // Column numbers start at 1, so index 0 becomes ColId 1.
            e->ColId = static_cast<int16_t>(at + 1);
            continue;
        }
        // A check that could not be tied loses its column mark, even when it is not the one
        // returned.
        e->Column = 0;
        if (cols && !lost)
            lost = e;
    }
    return lost;
}

// Only records the error and returns KQT_FAILED; it does not call Db2Leave, so closing the frame
// stays with the caller.
int16_t Db2RefuseCheck(ENV_ThrdDesc* td, const char* column, const char* check)
{
    char token[KQT_TOKEN_LEN];
    std::snprintf(token, sizeof token, "Col=%.30s %.30s", column, check);
    KqtErrPush(&td->Edata, 1, CSSERR_CRECONERR, token);
    return KQT_FAILED;
}

// ---- data definition sets of routines ------------------------------------------
void* Db2DdlEntry(ENV_ThrdDesc* td, size_t size)
{
    // Returns zeroed memory from the thread's DDL heap, or null without recording an error.
    // Db2DdlPart does record one, but needs a non-null td.
    auto* tb = td ? static_cast<CSS_ThrdBlk*>(td->pCssTb) : nullptr;
    void* mem = nullptr;
    if (!tb || memgfloc()->MemHeapAllocEntryLong(tb->hDDLHeap, static_cast<uint32_t>(size), &mem) || !mem)
        return nullptr;
    return std::memset(mem, 0, size);
}

void* Db2DdlPart(ENV_ThrdDesc* td, size_t size, const char* what)
{
    auto* tb = static_cast<CSS_ThrdBlk*>(td->pCssTb);
    void* mem = nullptr;
    if (tb && memgfloc()->MemHeapAllocEntry(tb->hDDLHeap, static_cast<int32_t>(size), &mem) == 0 && mem)
        return std::memset(mem, 0, size);
    KqtErrPush(&td->Edata, 1, CSSERR_CREDDLERR, what);
    return nullptr;
}

// A null source is success and leaves *to as it was. On a failed allocation *to is also unchanged,
// and reporting it is up to the caller.
bool Db2CopyCallList(ENV_ThrdDesc* td, const s_CSSINT_CallParm* from, s_CSSDDL_CallParm** to)
{
    if (!from)
        return true;
    // A negative count is treated as 0, while the size always covers at least one parameter: count
    // 3 reserves three sets, count 0 still one.
    const int16_t n = std::max<int16_t>(from->ParmCnt, 0);
    const size_t size = offsetof(s_CSSDDL_CallParm, Parms) + sizeof(CallParmSet) * static_cast<size_t>(std::max<int16_t>(n, 1));
    auto* l = static_cast<s_CSSDDL_CallParm*>(Db2DdlEntry(td, size));
    if (!l)
        return false;
    l->ParmCnt = n;
    l->Type = from->Type;
    for (int16_t i = 0; i < n; ++i)
        l->Parms[i].Parm = from->Parms[i];
    *to = l;
    return true;
}
