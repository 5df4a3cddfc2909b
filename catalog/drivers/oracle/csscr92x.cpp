// csscr92x - the call engine of the Oracle catalog driver, once for every
// member: the text of a catalog call block (owner placed before the ".",
// list digit), records laid out by their column lists, one-row calls and
// row loops whose cursor is closed on every path, and the exits (traces,
// error area, report). Also the members with nothing to do for this
// family, which trace and answer 0.
#include "csscr92.h"
#include "cssnotice.h"

#include <cctype>
#include <cstdio>
#include <cstring>

// ---- records ---------------------------------------------------------------------------
OraRec::OraRec(OraList l)
{
    // If the release lacks the list, the record stays empty with L null, and the access by name
    // below answers zero or empty text instead of reading it.
    const CSS_ORA_ColVec* v = OraColVec();
    if (!v || l < 0 || !v->List[l])
        return;
    L = v->List[l];
    M = &OraColMap(OraRel(), l);
    Id = l;
    // The buffer is zero-filled to the list's record length, so a column reads as 0 or empty text
    // until something is stored.
    B.assign(static_cast<size_t>(v->RecLen[l]), 0);
}

namespace {
// Field access by the release's position (p < 0: a column it lacks).
template <class T>
T Get(const OraRec& r, int p)
{
    // The zero value stands for a column the release lacks or one that would reach past the
    // buffer. memcpy is used because a column's offset need not suit the type's alignment.
    T v{};
    if (p >= 0 && r.L->Col[p].Offset + sizeof v <= r.B.size())
        std::memcpy(&v, r.B.data() + r.L->Col[p].Offset, sizeof v);
    return v;
}
std::string_view VarAt(const OraRec& r, int p)
{
    if (p < 0)
        return {};
    const char* at = r.B.data() + r.L->Col[p].Offset;
    // A text column is a two-byte length followed by its characters. The length is forced into the
    // column's range: in a column of 30, a stored -1 reads as 0 and 200 as 30.
    const int32_t len = std::clamp<int32_t>(Get<int16_t>(r, p), 0, r.L->Col[p].ColDef.Len);
    return std::string_view(at + 2, static_cast<size_t>(len));
}
}  // namespace

int32_t OraRec::Int(int col) const { return Get<int32_t>(*this, At(col)); }
int16_t OraRec::Small(int col) const { return Get<int16_t>(*this, At(col)); }
char OraRec::Chr(int col) const { return Get<char>(*this, At(col)); }
int16_t OraRec::VarLen(int col) const { return Get<int16_t>(*this, At(col)); }
std::string_view OraRec::Var(int col) const { return VarAt(*this, At(col)); }
// The three accessors by name look the column up in the release's list at each call, which needs
// L; the ones above take a column number and go through At.
int32_t OraRec::IntOf(const char* name) const { return L ? Get<int32_t>(*this, OraColAt(OraRel(), Id, name)) : 0; }
std::string_view OraRec::VarOf(const char* name) const { return L ? VarAt(*this, OraColAt(OraRel(), Id, name)) : ""; }
char OraRec::ChrOf(const char* name) const { return L ? Get<char>(*this, OraColAt(OraRel(), Id, name)) : 0; }

void OraRec::SetInt(int col, int32_t v)
{
    // A value for a column the release lacks is dropped without a word, so callers can fill the
    // same request for every release.
    if (const int p = At(col); p >= 0)
        std::memcpy(B.data() + L->Col[p].Offset, &v, sizeof v);
}

// Gives false and leaves the record unchanged if the text is longer than the column; nothing is
// cut. A column the release lacks counts as stored. With a column of 30, 31 characters are
// refused.
bool OraRec::SetVar(int col, std::string_view s)
{
    const int p = At(col);
    if (p < 0)
        return true;
    if (s.size() > static_cast<size_t>(L->Col[p].ColDef.Len))
        return false;
    char* at = B.data() + L->Col[p].Offset;
    int16_t n = static_cast<int16_t>(s.size());
    // Length first, then the characters without a closing zero; bytes left behind from a longer
    // earlier value are outside the new length.
    std::memcpy(at, &n, sizeof n);
    std::memcpy(at + 2, s.data(), s.size());
    return true;
}

// ---- one member call ---------------------------------------------------------------------
OraCall::OraCall(char module, const char* member, const char* title, s_RDBConnCB* conn)
    : Site{KQT_COMP_CSS, Mod, Func}, Title(title), Conn(conn)
{
    // Site was given Mod and Func in the initialiser list, before these two lines fill them;
    // snprintf cuts a name that is too long for its array.
    std::snprintf(Mod, sizeof Mod, "%s%c", OraRel().ModPrefix, module);
    std::snprintf(Func, sizeof Func, "%s%s", OraRel().Tag, member);
}

void OraEntry(OraCall& c, int32_t line, const char* fmt, ...)
{
    // With the trace off the arguments are never formatted.
    if (!KqtTrcEntryOn(&c.Fr.f))
        return;
    va_list ap;
    va_start(ap, fmt);
    KqtTrcV(&c.Fr.f, c.Site, "STDE", line, fmt, ap);
    va_end(ap);
}

namespace {

// An owner that may be spliced into a block: 1 to 30 characters of
// letters, digits, '_', '$' and '#'.
bool SafeOwner(const char* s)
{
    // The owner becomes part of the statement's text instead of being bound as a value, so a
    // blank, quote, dot or semicolon must not get through.
    if (!s)
        return false;
    size_t n = std::strlen(s);
    if (n < 1 || n > 30)
        return false;
    for (size_t i = 0; i < n; ++i) {
        // isalnum is undefined for negative values, which a plain char above 127 can be.
        unsigned char ch = static_cast<unsigned char>(s[i]);
        if (!(std::isalnum(ch) || ch == '_' || ch == '$' || ch == '#'))
            return false;
    }
    return true;
}

void SetCodes(ENV_ThrdDesc* td, int16_t rc)
{
    td->Edata.ErrCompId = KQT_COMP_CSS;
    td->Edata.RetCode = rc;
}

}  // namespace

bool OraCallText(const OraRelease& r, OraProcId p, const char* owner, int digit, std::string* out)
{
    const OraProc& pr = r.Procs[p];
    // A null Tail marks a procedure the release lacks. The owner test also bounds the padding
    // below: 30 characters leave one blank, 5 leave 26, and 31 - o.size() cannot wrap. On false,
    // *out is not touched.
    if (!SafeOwner(owner) || !pr.Tail)
        return false;
    std::string name = pr.Name;
    // The digit replaces the last character where that is already a digit, so a name ending in 0
    // called with 2 ends in 2. A negative digit leaves the name alone.
    if (digit >= 0 && !name.empty() && std::isdigit(static_cast<unsigned char>(name.back())))
        name.back() = static_cast<char>('0' + digit);
    // "BEGIN", the owner right-aligned in 31 blanks, then the call.
    std::string o(owner);
    *out = "BEGIN" + std::string(31 - o.size(), ' ') + o + "." + r.PkgPrefix + pr.Pkg + "." + r.ProcPrefix + name +
           pr.Tail;
    return true;
}

int16_t OraCheckOwner(OraCall& c)
{
    // A passed check is remembered for the whole member call, so several cursors on one OraCall
    // test the owner once. A failed one is not, and pushes its error again if repeated.
    if (c.OwnerChecked)
        return 0;
    if (!SafeOwner(c.Owner)) {
        KqtErrPush(&c.Td()->Edata, 1, CSSERR_INVALID_PARM, "StoredProcQual");
        return KQT_FAILED;
    }
    c.OwnerChecked = true;
    return 0;
}

// ---- cursors --------------------------------------------------------------------------
int16_t OraCursor::Open(const OraRec* in, OraRec* out, int digit)
{
    // A cursor still open from an earlier Open is closed first, so the object can be used again.
    Close();
    // Checked ahead of the text: OraCallText also answers false for a bad owner, which would then
    // pass for a procedure the release lacks and look like an empty result.
    if (int16_t rc = OraCheckOwner(c_))
        return rc;
    std::string text;
    // The pointer is kept for Fetch, so the caller's record has to outlive the use of the cursor.
    out_ = out;
    out->Clear();
    // A procedure the release lacks has no rows: nothing is sent (an empty
    // text was, and a stand-in could answer it with rows of no list).
    lacking_ = !OraCallText(OraRel(), p_, c_.Owner, digit, &text);
    // Success without a cursor: Fetch then answers end of data and Close has nothing to send.
    if (lacking_)
        return 0;
    // A null in is allowed and sends no list, no data and length 0; out is required.
    int16_t rc = dsqgfloc()->DSQLOpenCursor(c_.Td(), c_.Conn, text.c_str(), static_cast<int16_t>(text.size()), 0, 1,
                                            in ? in->L : nullptr, in ? in->B.data() : nullptr, in ? in->Len() : 0,
                                            out->L, out->B.data(), out->Len(), &cur_, OraRel().Procs[p_].Kind, 67);
    // A failed open leaves open_ false, so Close does not try to close a cursor that never came to
    // be.
    open_ = rc == 0;
    return rc;
}

int16_t OraCursor::Fetch()
{
    if (lacking_)
        return RDB_END_OF_DATA;
    // Cleared before every fetch so that nothing of the previous row remains.
    out_->Clear();
    return dsqgfloc()->DSQLFetch(c_.Td(), c_.Conn, cur_, out_->L, 67);
}

// May be called repeatedly: open_ is reset after the first close, and closeRc_ keeps the result of
// the last close really sent.
void OraCursor::Close()
{
    if (open_)
        closeRc_ = dsqgfloc()->DSQLCloseCursor(c_.Td(), c_.Conn, cur_);
    open_ = false;
}

// Answers the fetch's code, so no row shows as RDB_END_OF_DATA; rows after the first are not
// looked at. The close comes before the return and its code does not replace the fetch's.
int16_t OraOneRow(OraCall& c, OraProcId p, const OraRec* in, OraRec* out)
{
    OraCursor cur(c, p);
    if (int16_t rc = cur.Open(in, out))
        return rc;
    int16_t rc = cur.Fetch();
    cur.Close();
    return rc;
}

// ---- exits -------------------------------------------------------------------------------
int16_t OraSuccess(OraCall& c, int32_t line) { return OraSuccessText(c, line, c.ExitText); }

// The common failing exit: traces the code, stores it in the thread's error area, reports a system
// error where needed and returns through the frame. Callers that have a token or error to add must
// set it before coming here.
int16_t OraFail(OraCall& c, int16_t rc, int32_t line)
{
    ENV_ThrdDesc* td = c.Td();
    if (c.MyRet && KqtTrcExitOn(&c.Fr.f))
        KqtTrc(&c.Fr.f, c.Site, "STDX", line, "MyRet=%hd", rc);
    SetCodes(td, rc);
    // Not found is an ordinary answer of a member, so it leaves no error trace.
    if (rc != c.NotFoundRc)
        KqtTrcErr(&c.Fr.f, c.Site, "EXCP", line, "Error Exit");
    // The report is made for KQT_FAILED alone, and not while the thread's flag says an error is
    // already active.
    if (rc == KQT_FAILED && !(td->Flags & KQT_TDF_ERRACTIVE))
        errgfloc()->ErrSysErr(c.Title, td->Edata.Token1);
    return c.Fr.Result(rc);
}

namespace {
// The formatted text is cut to WorkBuff and becomes Token1 before OraFail runs, since OraFail may
// put that token in its report.
int16_t FailExtV(OraCall& c, int16_t ext, int16_t rc, int32_t line, const char* fmt, va_list ap)
{
    ENV_ThrdDesc* td = c.Td();
    std::vsnprintf(td->WorkBuff, sizeof td->WorkBuff, fmt, ap);
    td->Edata.ExtCode = ext;
    KqtSetToken(td->Edata.Token1, td->WorkBuff);
    return OraFail(c, rc, line);
}
}  // namespace

// Keeps the detail code apart from the return code: ext goes to ExtCode, rc to RetCode and to the
// caller.
int16_t OraFailExt(OraCall& c, int16_t ext, int16_t rc, int32_t line, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const int16_t out = FailExtV(c, ext, rc, line, fmt, ap);
    va_end(ap);
    return out;
}

int16_t OraNotFound(OraCall& c, int32_t line, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    // NotFoundRc serves as both codes, which is also how OraFail recognises the case and leaves
    // out the error trace.
    const int16_t out = FailExtV(c, c.NotFoundRc, c.NotFoundRc, line, fmt, ap);
    va_end(ap);
    return out;
}

int16_t OraListEnd(OraCall& c, int32_t line, int16_t rc, bool refused, int32_t rows, int32_t* num, const char* fmt,
                   ...)
{
    // The order of the tests matters. A refused row was already reported inside the row function,
    // so its code is passed on without a second report; then come a call error and the empty list.
    // *num is written only when there are rows.
    if (refused)
        return rc;
    if (rc)
        return OraFail(c, rc, line);
    if (rows == 0) {
        va_list ap;
        va_start(ap, fmt);
        const int16_t out = FailExtV(c, c.NotFoundRc, c.NotFoundRc, line, fmt, ap);
        va_end(ap);
        return out;
    }
    if (num)
        *num = rows;
    return OraSuccess(c, line);
}

int16_t OraSuccessText(OraCall& c, int32_t line, const char* text)
{
    if (KqtTrcExitOn(&c.Fr.f))
        KqtTrc(&c.Fr.f, c.Site, "STDX", line, "%s", text);
    return c.Fr.Result(0);
}

namespace {
// Pushes the error with the formatted text as its token and leaves with KQT_FAILED, whatever the
// error code; the code itself is found in the error area.
int16_t PushFail(OraCall& c, int16_t code, int32_t line, const char* fmt, va_list ap)
{
    ENV_ThrdDesc* td = c.Td();
    std::vsnprintf(td->WorkBuff, sizeof td->WorkBuff, fmt, ap);
    KqtErrPush(&td->Edata, 1, code, td->WorkBuff);
    return OraFail(c, KQT_FAILED, line);
}
}  // namespace

int16_t OraNoStorage(OraCall& c, int32_t line, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int16_t rc = PushFail(c, CSSERR_CTLBLKFAIL, line, fmt, ap);
    va_end(ap);
    return rc;
}

int16_t OraRefuse(OraCall& c, int16_t code, int32_t line, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int16_t rc = PushFail(c, code, line, fmt, ap);
    va_end(ap);
    return rc;
}

const char* OraSink(std::string_view s)
{
    // MemSinkString gets a C string, and a string_view need not end in a zero, so a copy is made.
    // A null answer means the sink failed; an empty name that was stored is not null.
    std::string t(s);
    const char* out = nullptr;
    return memgfloc()->MemSinkString(t.c_str(), &out) == 0 ? out : nullptr;
}

void* OraAllocZero(KQT_HHEAP heap, size_t size)
{
    // Entries beyond a short entry's limit (a whole 32767-character text
    // and its zero) come through the long form.
    void* mem = nullptr;
    // The size is tested before the cast, which would otherwise shorten it and yield an entry too
    // small for the memset.
    if (size > UINT32_MAX || memgfloc()->MemHeapAllocEntryLong(heap, static_cast<uint32_t>(size), &mem) != 0 || !mem)
        return nullptr;
    std::memset(mem, 0, size);
    return mem;
}

void OraLocTsp(s_CSS_IntDBAlias* dba, const char* ts, s_CSSIntTsp** out)
{
    // Without a name *out is left as it is, neither bound nor cleared.
    if (ts && *ts)
        cssgfloc()->pCSSCacheLocTsp(dba, nullptr, ts, out);
}

void* OraRecEntry(size_t size)
{
    // The entry comes from the anchor's record cache and is not zeroed, unlike one from
    // OraAllocZero; the caller must fill it.
    CSS_DescBlk* a = OraAnchor();
    void* out = nullptr;
    if (!a || size > UINT32_MAX || memgfloc()->MemEHeapAllocEntry(a->hRECCache, static_cast<uint32_t>(size), &out) != 0)
        return nullptr;
    return out;
}

// Turns a catalog column number into a position counted from 1, with 0 for none. If the columns
// carry numbers 1 and 3, number 3 gives position 2 and number 2 gives 0.
int OraColPos(const s_CSS_IntTbl* t, int32_t colNo)
{
    const s_CSS_IntColArray* a = t ? CssTblCols(t) : nullptr;
    if (!a || colNo < 1)
        return 0;
    for (int i = 0; i < a->NumCols; ++i) {
        const s_CSSIntCol& col = a->Col[i];
        const int16_t no = col.pAuxData ? reinterpret_cast<const s_Ora9i_Col*>(col.pAuxData->DBMS.Area)->ColNo : 0;
        // A column without a number of its own counts by its place in the array.
        if ((no ? no : i + 1) == colNo)
            return i + 1;
    }
    return 0;
}

const char* OraColName(const s_CSS_IntTbl* t, int32_t colNo)
{
    const int pos = OraColPos(t, colNo);
    // Positions count from 1 and the array from 0, hence the subtraction; position 0 must not
    // reach it.
    return pos ? CssTblCols(t)->Col[pos - 1].pColName : nullptr;
}

void OraKeyRowSkipped(OraCall& c, const std::string& object, const char* what, const s_CSS_IntTbl* t, int32_t pos,
                      int32_t colNo, int32_t room)
{
    // The reason given follows from the lookup: if the column is found, the key had no room for
    // it, otherwise the table has no such column.
    CssSkipNotice(c.Td(), "Oracle", object,
                  std::string(what) + " position " + std::to_string(pos) + " column " + std::to_string(colNo),
                  OraColName(t, colNo) ? "the key holds " + std::to_string(room) + " columns"
                                       : "the table has no column " + std::to_string(colNo));
}

// ---- members with nothing to do -------------------------------------------------------------
namespace {

// A member with nothing to do for this family: it traces the names of
// what it was given (a trigger's table's creator and name; a creator and a
// name; a name) and answers 0.
template <class T>
void QuietEntry(OraCall& c, T* o)
{
    // The branch is picked at compile time by the members T has, and the first that fits wins. A
    // null o is turned into a null table before the names are taken.
    if constexpr (requires { o->pTbl->pTblName; }) {
        const OraNames n = OraNamesOf(o ? o->pTbl : nullptr);
        OraEntry(c, __LINE__, "%s.%s", n.Cid, n.Tbl);
    } else if constexpr (requires { o->pCid->pCIDName; }) {
        OraEntry(c, __LINE__, "%s.%s", OraCidOf(o), OraNameOf(o));
    } else {
        OraEntry(c, __LINE__, "%s", "");
    }
}
template <const char* Member, char Module, class First, class... A>
int16_t QuietFn(First o, A...)
{
    OraCall c(Module, Member, "", nullptr);
    QuietEntry(c, o);
    return OraSuccess(c, __LINE__);
}
// The argument types are deduced from the slot, so the function bound has exactly the slot's
// signature. With bind false the slot is set to null.
template <const char* Member, char Module, class... A>
void PutQuiet(int16_t (*&slot)(A...), bool bind)
{
    slot = bind ? &QuietFn<Member, Module, A...> : nullptr;
}

// A string literal cannot be a template argument, so each member name gets a named array: IntTRI
// yields kIntTRI, holding "IntTRI".
#define ORA_QUIET_NAME(n) constexpr char k##n[] = #n;

ORA_QUIET_NAME(IntTRI) ORA_QUIET_NAME(IntPRC) ORA_QUIET_NAME(IntFUN) ORA_QUIET_NAME(IntPKG) ORA_QUIET_NAME(IntALS) ORA_QUIET_NAME(IntSYN)
ORA_QUIET_NAME(IntUDT) ORA_QUIET_NAME(IntCLS) ORA_QUIET_NAME(IntBUF)
ORA_QUIET_NAME(IntSTG) ORA_QUIET_NAME(IntNOD) ORA_QUIET_NAME(IntROL)

ORA_QUIET_NAME(DdlTRI) ORA_QUIET_NAME(DdlPRC) ORA_QUIET_NAME(DdlFUN) ORA_QUIET_NAME(DdlPKG)
ORA_QUIET_NAME(DdlALS) ORA_QUIET_NAME(DdlUDT) ORA_QUIET_NAME(DdlTSP)
ORA_QUIET_NAME(DdlCLS) ORA_QUIET_NAME(DdlBUF) ORA_QUIET_NAME(DdlSTG) ORA_QUIET_NAME(DdlNOD) ORA_QUIET_NAME(DdlROL)
#undef ORA_QUIET_NAME

}  // namespace

// Works only where v and b are in scope, as in OraFillQuiet. The last argument is the module
// letter OraCall puts into the trace's module name.
#define ORA_QUIET(slot, n, m) PutQuiet<k##n, m>(v->slot, b)

// Fills or empties the table's slots: with b true each gets its function, with b false null.
void OraFillQuiet(CSS_DBMSFvec* v, bool b)
{
    // the 7 members the family has no use for stay null
    v->pCssGetUdtData = nullptr;
    v->pCssGetRulData = nullptr;
    v->pCssGetDftData = nullptr;
    v->pCssGetDbnList = nullptr;
    v->pCssGetUdtList = nullptr;
    v->pCssGetRuleList = nullptr;
    v->pCssGetDfltList = nullptr;
    // internalise members (IntTBL is csscr92t's, IntCOL csscr92c's)
    ORA_QUIET(pCssIntTRIProc, IntTRI, 'g');
    ORA_QUIET(pCssIntPRCProc, IntPRC, 'g');
    ORA_QUIET(pCssIntFUNProc, IntFUN, 'g');
    ORA_QUIET(pCssIntPKGProc, IntPKG, 'g');
    ORA_QUIET(pCssIntALSProc, IntALS, 'a');
    ORA_QUIET(pCssIntSYNProc, IntSYN, 'a');
    ORA_QUIET(pCssIntUDTProc, IntUDT, 'u');
    ORA_QUIET(pCssIntCLSProc, IntCLS, 'm');
    ORA_QUIET(pCssIntBUFProc, IntBUF, 'm');
    ORA_QUIET(pCssIntSTGProc, IntSTG, 'm');
    ORA_QUIET(pCssIntNODProc, IntNOD, 'm');
    ORA_QUIET(pCssIntROLProc, IntROL, 's');
    // data definition members
    v->pCssDdlTBLProc = b ? &OraDdlTBL : nullptr;
    ORA_QUIET(pCssDdlTRIProc, DdlTRI, 'g');
    ORA_QUIET(pCssDdlPRCProc, DdlPRC, 'g');
    ORA_QUIET(pCssDdlFUNProc, DdlFUN, 'g');
    ORA_QUIET(pCssDdlPKGProc, DdlPKG, 'g');
    ORA_QUIET(pCssDdlALSProc, DdlALS, 'a');
    ORA_QUIET(pCssDdlUDTProc, DdlUDT, 'u');
    ORA_QUIET(pCssDdlTSPProc, DdlTSP, 'm');
    ORA_QUIET(pCssDdlCLSProc, DdlCLS, 'm');
    ORA_QUIET(pCssDdlBUFProc, DdlBUF, 'm');
    ORA_QUIET(pCssDdlSTGProc, DdlSTG, 'm');
    ORA_QUIET(pCssDdlNODProc, DdlNOD, 'm');
    ORA_QUIET(pCssDdlROLProc, DdlROL, 's');
}
#undef ORA_QUIET

// ---- the Oracle part of an index in the release's layout -------------------------------
namespace {
// Every field the two layouts both have, by name.
#define ORA_COPY(field)                                \
    if constexpr (requires { t.field = f.field; }) \
        t.field = f.field
// Copies by name whatever both layouts share, converting where the types differ but convert. A
// field the target alone has keeps its value, which the Get and Put functions below rely on.
template <class From, class To>
void CopyIdxFields(const From& f, To& t)
{
    ORA_COPY(pPartBase);
    ORA_COPY(PctFree);
    ORA_COPY(InitTran);
    ORA_COPY(MaxTran);
    ORA_COPY(InitExt);
    ORA_COPY(NextExt);
    ORA_COPY(TsBlkSize);
    ORA_COPY(QInitExt);
    ORA_COPY(QNextExt);
    ORA_COPY(MinExt);
    ORA_COPY(MaxExt);
    ORA_COPY(PctIncr);
    ORA_COPY(FreeList);
    ORA_COPY(FreeLGrp);
    ORA_COPY(Degree);
    ORA_COPY(ParaInst);
    ORA_COPY(Compress);
    ORA_COPY(pTSName);
    ORA_COPY(pClsName);
    ORA_COPY(Logging);
    ORA_COPY(Partition);
    ORA_COPY(Type);
    ORA_COPY(BufPool);
    ORA_COPY(RevFlag);
    // the cached index's bindings and states
    ORA_COPY(pTblSpc);
    ORA_COPY(pCls);
    ORA_COPY(Defer);
    ORA_COPY(DeferInit);
    ORA_COPY(Validated);
}
#undef ORA_COPY

// The release's own layout `Own` of an area read into the 9.2.0 form, and
// written from it; a field of its own form (8.0.3's partition base) stays
// as the area holds it.
template <class Own>
void GetRec(const uint8_t* area, s_Ora9i_IdxRec& w)
{
    // The area is raw bytes, so it is copied into a typed local instead of being read through a
    // cast pointer.
    Own r;
    std::memcpy(&r, area, sizeof r);
    CopyIdxFields(r, w);
}
template <class Own>
void PutRec(uint8_t* area, const s_Ora9i_IdxRec& w)
{
    Own r;
    // The area is read before it is written: fields the 9.2.0 form does not carry go back with
    // their old bytes, where r would otherwise hand back uninitialised ones.
    std::memcpy(&r, area, sizeof r);
    CopyIdxFields(w, r);
    std::memcpy(area, &r, sizeof r);
}
template <class Own>
void GetIdx(const uint8_t* area, s_Ora9i_Idx& w)
{
    Own r;
    std::memcpy(&r, area, sizeof r);
    // The 9.2.0 form nests a record R, while the own layout is passed whole, so two passes are
    // needed: one for the fields in w.R and one for those directly in w.
    CopyIdxFields(r, w.R);
    CopyIdxFields(r, w);
}
template <class Own>
void PutIdx(uint8_t* area, const s_Ora9i_Idx& w)
{
    Own r;
    std::memcpy(&r, area, sizeof r);
    // The same two passes in reverse, gathering both parts into the one record.
    CopyIdxFields(w.R, r);
    CopyIdxFields(w, r);
    std::memcpy(area, &r, sizeof r);
}
}  // namespace

s_Ora9i_IdxRec OraIdxRecGet(const CSS_IdxDDL* d)
{
    // Starts from zeros, so a field the release's layout lacks reads as 0 or null.
    s_Ora9i_IdxRec w{};
    switch (OraRel().IdxLayout) {
    case OraIdxLayout::Ora7: GetRec<s_Ora7_IdxRec>(d->DBMS.Area, w); break;
    case OraIdxLayout::Ora8: GetRec<s_Ora8_IdxRec>(d->DBMS.Area, w); break;
    case OraIdxLayout::Ora8i: GetRec<s_Ora8i_IdxRec>(d->DBMS.Area, w); break;
    case OraIdxLayout::Ora9i: std::memcpy(&w, d->DBMS.Area, sizeof w); break;
    }
    return w;
}

// The counterpart of OraIdxRecGet: get the record, change it, put it back. Changes to fields the
// release's layout lacks are dropped.
void OraIdxRecPut(CSS_IdxDDL* d, const s_Ora9i_IdxRec& w)
{
    switch (OraRel().IdxLayout) {
    case OraIdxLayout::Ora7: PutRec<s_Ora7_IdxRec>(d->DBMS.Area, w); break;
    case OraIdxLayout::Ora8: PutRec<s_Ora8_IdxRec>(d->DBMS.Area, w); break;
    case OraIdxLayout::Ora8i: PutRec<s_Ora8i_IdxRec>(d->DBMS.Area, w); break;
    case OraIdxLayout::Ora9i: std::memcpy(d->DBMS.Area, &w, sizeof w); break;
    }
}

s_Ora9i_Idx OraIdxGet(const s_CSSIntIdx* x)
{
    s_Ora9i_Idx w{};
    // Reading works on a copy of the index's part, so nothing done to the result reaches the index
    // until OraIdxPut writes it.
    const u_CSS_DbmsIdxArea part = CssIdxPart(x);
    switch (OraRel().IdxLayout) {
    case OraIdxLayout::Ora7: GetIdx<s_Ora7_Idx>(part.Area, w); break;
    case OraIdxLayout::Ora8: GetIdx<s_Ora8_Idx>(part.Area, w); break;
    case OraIdxLayout::Ora8i: GetIdx<s_Ora8i_Idx>(part.Area, w); break;
    case OraIdxLayout::Ora9i: std::memcpy(&w, part.Area, sizeof w); break;
    }
    return w;
}

void OraIdxPut(s_CSSIntIdx* x, const s_Ora9i_Idx& w)
{
    switch (OraRel().IdxLayout) {
    case OraIdxLayout::Ora7: PutIdx<s_Ora7_Idx>(x->DBMS.Area, w); break;
    case OraIdxLayout::Ora8: PutIdx<s_Ora8_Idx>(x->DBMS.Area, w); break;
    case OraIdxLayout::Ora8i: PutIdx<s_Ora8i_Idx>(x->DBMS.Area, w); break;
    // The 9.2.0 form is the area's own layout here, so the bytes go over whole and every field of
    // w replaces the old one.
    case OraIdxLayout::Ora9i: std::memcpy(x->DBMS.Area, &w, sizeof w); break;
    }
}
