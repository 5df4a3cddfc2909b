// aplcvald - validation: the apply and conflict resolution files opened and
// paired with the request's tables, destination columns and the column
// array built from the database columns, keys compared, each table validated
// by the extract file manager, its column lists and statements built, the
// conflict resolution exit libraries loaded.
#include "aplint.h"
#include "aplexit.h"
#include "dalvec.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include <algorithm>
#include <vector>

namespace {

const char* const kModule = "aplcvald";
KqtSite Site(const char* func = "Validations") { return AplSite(kModule, func); }

// A recognised failure: ErrCode and tokens in the control block, the text
// traced, 17005.
int16_t Refuse(s_Env_Frame* f, s_AplCB* cb, int16_t code, const char* tok1, const char* tok2, int32_t line,
               const char* fmt, ...) __attribute__((format(printf, 7, 8)));
int16_t Refuse(s_Env_Frame* f, s_AplCB* cb, int16_t code, const char* tok1, const char* tok2, int32_t line,
               const char* fmt, ...)
{
    cb->ErrCode = code;
    if (tok1)
        AplSetTok(cb->ErrTok1, tok1);
    if (tok2)
        AplSetTok(cb->ErrTok2, tok2);
    va_list ap;
    va_start(ap, fmt);
    KqtTrcV(f, Site(), "EXCP", line, fmt, ap);
    va_end(ap);
    return KqtReturnError(f, Site(), APL_VALIDATION_ERROR, "APL_VALIDATION_ERROR", line);
}

void TableToken(const s_APLTable* t, char* out) { BldTblTok(t->pDBAlias, t->pCreatorID, t->pTableName, out); }

int NameCmp(const char* a, const char* b, bool nocase)
{
    a = a ? a : "";
    b = b ? b : "";
    return nocase ? strcasecmp(a, b) : std::strcmp(a, b);
}

// The log exit, when set, with `log` filled but for the code and anchor. A
// non-zero answer stops the phase with 16530.
int16_t LogExit(s_Env_Frame* f, s_AplCB* cb, int16_t code, s_APLLogCB log, int32_t line)
{
    if (!cb->pErrorLogExit)
        return 0;
    log.LogCode = code;
    log.pProdAnchor = cb->pProdAnchor;
    int16_t rc = cb->pErrorLogExit(&log);
    if (!rc)
        return 0;
    cb->LogExitRC = rc;
    return Refuse(f, cb, APLERR_LOG_EXIT_ABORT, nullptr, nullptr, line, "Validation Error = APLERR_LOG_EXIT_ABORT");
}

s_APLLogCB TableLog(const char* alias, const char* creator, const char* name)
{
    s_APLLogCB l{};
    l.pDBAliasName = alias;
    l.pCreatorID = creator;
    l.pTableName = name;
    return l;
}
s_APLLogCB TableLog(const s_APLTable* t) { return TableLog(t->pDBAlias, t->pCreatorID, t->pTableName); }

// ---- opening the files ---------------------------------------------------------------
int16_t OpenErrCode(int16_t rc)
{
    if (rc == 11323)
        return APLERR_MEM_UNPACK_FAILED_ON_XFTABLES;
    if (rc == 11324)
        return APLERR_MEM_PACK_FAILED_ON_XFTABLES;
    if (rc >= 11350 && rc <= 11366 && rc != 11360)
        return static_cast<int16_t>(APLERR_INVALID_XF + (rc - 11350));
    return 0;
}

// The file of a DD name: file allocation's when it is started and knows the
// name, else the name itself is the file's path.
void FileOfDDName(const char* dd, char* out, size_t size)
{
    char* file = nullptr;
    if (DAL_PubFunc* dal = dalgfloc(); dal && dal->pDalFilenameFromDDName)
        if (dal->pDalFilenameFromDDName(dd, &file) != 0)
            file = nullptr;
    std::snprintf(out, size, "%s", file && *file ? file : dd);
}

int16_t OpenFile(s_Env_Frame* f, s_AplCB* cb, bool cr, uint32_t* h, sXFFile* file, sXFTable** tables)
{
    sXFMParm p{};
    p.NumBuf = 0;
    p.AltDDN = 1;
    p.ProcessDefaults = 1;
    p.RelConvMode = 2;
    p.PadVarCharFlag = 0;
    p.RegValueFlag = 1;
    p.TruncHaltFlag = 1;
    uint8_t mode = XFM_MODE_CR, kind = 2;
    if (cr) {
        FileOfDDName(cb->ConflictResDDName, p.ExtractDDN, sizeof p.ExtractDDN);
    } else {
        FileOfDDName(cb->ApplyDDName, p.ExtractDDN, sizeof p.ExtractDDN);
        if (cb->ControlFileDDName[0])
            FileOfDDName(cb->ControlFileDDName, p.ControlDDN, sizeof p.ControlDDN);
        p.pPTSF = reinterpret_cast<void*>(cb->pProcessTableExit);
        p.pPTSFAnchor = cb->pProcessTableExitAnchor;
        p.ErrorOnConvError = 1;
        p.Trial = cb->TrialRun;
        mode = (cb->Func == 'V' || cb->Func == 'C') ? XFM_MODE_VALIDATE
               : cb->RestartFlag                    ? XFM_MODE_RESTART
                                                    : XFM_MODE_FIRST;
        kind = 10;
    }
    const char* what = cr ? "Conflict Resolution File" : "Apply File";
    int16_t rc = AplXfm()->XFMOpen(h, mode, kind, "", "", &p, file, tables);
    if (rc) {
        *h = 0;
        int16_t code = OpenErrCode(rc);
        if (!code)
            return KqtUnexpected(f, Site(), rc, "XFM_Open", __LINE__);
        return Refuse(f, cb, code, what, nullptr, __LINE__, "%s XFM_Open() Error, rc = %hd", what, rc);
    }
    for (sXFTable* x = *tables; x; x = x->pNext)
        x->pUser = nullptr;
    return 0;
}

// ---- pairing -------------------------------------------------------------------------
sXFTable* FindFileTable(sXFTable* list, const s_APLTable* t)
{
    const bool anyCreator = !t->pCreatorID || !t->pCreatorID[0];
    // A table extracted from a database without creators (SQLite) names none:
    // it goes to the table of its name under the creator the caller gives.
    for (bool nocase : {false, true})
        for (sXFTable* x = list; x; x = x->pNext)
            if (NameCmp(x->pSDBAliasName, t->pDBAlias, false) == 0 &&
                (anyCreator || !x->pSCreatorID || !x->pSCreatorID[0] ||
                 NameCmp(x->pSCreatorID, t->pCreatorID, nocase) == 0) &&
                NameCmp(x->pSTableName, t->pTableName, nocase) == 0)
                return x;
    return nullptr;
}

// The tables of `list` named `name`: those of the same name exactly, else
// those of the name in another case.
std::vector<sXFTable*> NamedTables(sXFTable* list, const char* name)
{
    std::vector<sXFTable*> out;
    for (bool nocase : {false, true}) {
        for (sXFTable* x = list; x; x = x->pNext)
            if (NameCmp(x->pSTableName, name, nocase) == 0)
                out.push_back(x);
        if (!out.empty())
            break;
    }
    return out;
}

// "CREATOR.NAME, NAME, ..." of a file's tables.
std::string FileTableNames(const std::vector<sXFTable*>& tables)
{
    std::string out;
    for (const sXFTable* x : tables) {
        const char* creator = x->pSCreatorID ? x->pSCreatorID : "";
        out += (out.empty() ? "" : ", ") + std::string(creator) + (*creator ? "." : "") +
               (x->pSTableName ? x->pSTableName : "");
    }
    return out;
}

bool SameCreator(const sXFTable* a, const sXFTable* b) { return NameCmp(a->pSCreatorID, b->pSCreatorID, false) == 0; }

// Whether a table of `others` has the creator of `x`.
bool CreatorAmong(const sXFTable* x, const std::vector<sXFTable*>& others)
{
    return std::any_of(others.begin(), others.end(), [x](const sXFTable* o) { return SameCreator(x, o); });
}

// The conflict resolution file's tables of `named` of creator `creator`
// (the one of alias `alias` alone when there is one).
std::vector<sXFTable*> OfCreator(const std::vector<sXFTable*>& named, const char* creator, const char* alias)
{
    std::vector<sXFTable*> out;
    for (sXFTable* c : named) {
        if (NameCmp(c->pSCreatorID, creator, false) != 0)
            continue;
        if (NameCmp(c->pSDBAliasName, alias, false) == 0)
            return {c};
        out.push_back(c);
    }
    return out;
}

// The conflict resolution file's table holding the before images of the
// apply file's table `x`, applied to a table of creator `target`. The
// conflict file may come through another alias than the apply file, or
// from a copy of the database under other creators: its tables pair with
// the apply file's by name, as those pair with the targets. Of several of
// that name, the one of x's creator (of its alias first) is x's, else the
// one of the target's creator (an apply file of no creator, or of another,
// applied under --creator); else the one no other apply file table of the
// name claims by its creator, when x is the one table left unpaired too.
// NB: null with `*ambiguous` saying why when the file holds tables of the
// name but which of them holds x's before images cannot be told: pairing
// one by guess would check the rows against another table's.
struct Ambiguity {
    std::string why;     // "" when the pairing is sure
    std::string names;   // the tables in question, of both files
};

sXFTable* FindCRTable(sXFTable* crList, sXFTable* applyList, const sXFTable* x, const char* target,
                      Ambiguity* ambiguous)
{
    *ambiguous = Ambiguity{};
    const std::vector<sXFTable*> named = NamedTables(crList, x->pSTableName);
    for (const char* creator : {x->pSCreatorID, target}) {
        const std::vector<sXFTable*> ofCreator = OfCreator(named, creator, x->pSDBAliasName);
        if (ofCreator.size() > 1)
            *ambiguous = {"the conflict resolution file holds several tables of its name and creator, none of its "
                          "alias: which of them holds its before images cannot be told",
                          "conflict resolution file: " + FileTableNames(ofCreator)};
        if (!ofCreator.empty())
            return ofCreator.size() > 1 ? nullptr : ofCreator.front();
    }
    const std::vector<sXFTable*> applyNamed = NamedTables(applyList, x->pSTableName);
    size_t crLeft = 0, applyLeft = 0;
    sXFTable* left = nullptr;
    for (sXFTable* c : named)
        if (!CreatorAmong(c, applyNamed)) {
            left = c;
            ++crLeft;
        }
    for (sXFTable* a : applyNamed)
        applyLeft += CreatorAmong(a, named) ? 0 : 1;
    const std::string names = "conflict resolution file: " + FileTableNames(named) + "; extract file: " +
                              FileTableNames(applyNamed);
    if (crLeft > 1)
        *ambiguous = {"the conflict resolution file holds several tables of its name, none of its creator: which of "
                      "them holds its before images cannot be told",
                      names};
    else if (crLeft == 1 && applyLeft > 1)
        *ambiguous = {"the conflict resolution file's one table of its name is of none of the creators of the file's "
                      "tables of that name: whose it is cannot be told",
                      names};
    return ambiguous->why.empty() ? left : nullptr;
}

sXFCol* FindSourceCol(sXFTable* x, const char* name)
{
    for (bool nocase : {false, true})
        for (sXFCol* c = x->pSCol; c; c = c->pNext)
            if (NameCmp(c->pName, name, nocase) == 0)
                return c;
    return nullptr;
}

void Link(s_APLTable* t, sXFTable* x)
{
    x->pUser = t;
    x->pDDBAliasName = x->pDCreatorID = x->pDTableName = nullptr;
}

int16_t Alloc(s_Env_Frame* f, s_AplCB* cb, size_t size, void** out, const char* tag = "HeapAllocEntry")
{
    if (int16_t rc = memgfloc()->MemHeapAllocEntryLong(cb->hHeap, static_cast<uint32_t>(size ? size : 1), out))
        return KqtUnexpected(f, Site(), rc, tag, __LINE__);
    return 0;
}

// The database column's name into the request heap: the catalog's column
// list is released once the column lists are built, while every list and
// destination column keeps the name.
int16_t KeepName(s_Env_Frame* f, s_AplCB* cb, RDB_ColDef* d)
{
    const char* n = d->pColName ? d->pColName : "";
    void* m = nullptr;
    if (int16_t rc = Alloc(f, cb, std::strlen(n) + 1, &m))
        return rc;
    std::memcpy(m, n, std::strlen(n) + 1);
    d->pColName = static_cast<const char*>(m);
    return 0;
}

void FillDestCol(sXFCol* d, s_RDBColListEntry* e, sXFCol* src)
{
    const RDB_ColDef& c = e->ColDef;
    d->pName = c.pColName;
    d->Type = c.DataType;
    d->DBMSIntType = c.DBMSIntType;
    d->Len = c.Len;
    d->Precision = c.Precision;
    d->Scale = c.Scale;
    d->Nullable = c.Nullable;
    d->Signed = c.Signed;
    d->CharCounted = c.CharCounted;
    d->DelimReq = c.DelimNeeded;
    d->Default = 1;
    d->Updatable = 1;
    d->NotInsertable = 0;
    d->KeySeq = src->KeySeq;
    d->pUser = e;
    src->pUser = e;
}

// Step 3.4: the destination chains and the column array.
int16_t AllocColumns(s_Env_Frame* f, s_AplCB* cb, s_APLTable* t)
{
    const int n = t->NumInputCols > 0 ? t->NumInputCols : 1;
    for (sXFTable* x : {t->pXFTable, t->pCRXFTable}) {
        if (!x)
            continue;
        void* m = nullptr;
        if (int16_t rc = Alloc(f, cb, sizeof(sXFCol) * static_cast<size_t>(n), &m))
            return rc;
        auto* cols = static_cast<sXFCol*>(m);
        for (int i = 0; i + 1 < n; ++i)
            cols[i].pNext = &cols[i + 1];
        x->pDCol = cols;
        x->NumDCols = 0;
        for (sXFCol* c = x->pSCol; c; c = c->pNext)
            c->pUser = nullptr;
    }
    void* m = nullptr;
    if (int16_t rc = Alloc(f, cb, offsetof(s_APLColArray, Col) + sizeof(s_APLColEntry) * static_cast<size_t>(n), &m))
        return rc;
    t->pColArray = static_cast<s_APLColArray*>(m);
    t->pColArray->NumCols = 0;
    return 0;
}

// Ends a destination chain after its last column taken.
void CutChain(sXFTable* x)
{
    if (!x)
        return;
    if (x->NumDCols == 0) {
        x->pDCol = nullptr;
        return;
    }
    sXFCol* c = x->pDCol;
    for (int i = 1; i < x->NumDCols; ++i)
        c = c->pNext;
    c->pNext = nullptr;
}

bool HasInsUpd(const sXFTable* x) { return x->DeltaFlags & (XF_DELTA_INSERTS | XF_DELTA_UPDATES); }

// Step 3.5: each database column asked for, paired with the file's.
int16_t TakeColumns(s_Env_Frame* f, s_AplCB* cb, s_APLTable* t)
{
    sXFTable* x = t->pXFTable;
    sXFTable* crx = t->pCRXFTable;
    sXFCol* dnext = x->pDCol;
    sXFCol* crnext = crx ? crx->pDCol : nullptr;
    RDB_ColList* dbl = t->pDBMSColList;
    for (int32_t i = 0; dbl && i < dbl->NumCols; ++i) {
        s_RDBColListEntry* e = &dbl->Col[i];
        if (!(e->Status & APL_COL_INZELVODEF))
            continue;
        sXFCol* src = FindSourceCol(x, e->ColDef.pColName);
        if (!src) {
            if (HasInsUpd(x)) {
                s_APLLogCB l = TableLog(t);
                l.pColName = e->ColDef.pColName;
                if (int16_t rc = LogExit(f, cb, APL_LOG_COL_NOT_ON_FILE, l, __LINE__))
                    return rc;
            }
            continue;
        }
        if (int16_t rc = KeepName(f, cb, &e->ColDef))
            return rc;
        s_APLColEntry& ce = t->pColArray->Col[t->pColArray->NumCols++];
        ce = s_APLColEntry{};
        if (e->Status & APL_COL_ALLOWUPDATE)
            ce.Flags |= APL_CE_ALLOWUPDATE;
        if (e->Status & APL_COL_NEEDSUDTCAST)
            ce.Flags |= APL_CE_NEEDSUDTCAST;
        FillDestCol(dnext, e, src);
        ce.pApplyXFCol = dnext;
        dnext = dnext->pNext;
        ++x->NumDCols;
        if (crx) {
            sXFCol* crsrc = FindSourceCol(crx, e->ColDef.pColName);
            if (!crsrc) {
                e->Status = static_cast<int16_t>(e->Status & ~APL_COL_CONFLICTABLE);
                if (HasInsUpd(x)) {
                    s_APLLogCB l = TableLog(t);
                    l.pColName = e->ColDef.pColName;
                    if (int16_t rc = LogExit(f, cb, APL_LOG_COL_NOT_ON_CR, l, __LINE__))
                        return rc;
                }
            } else {
                FillDestCol(crnext, e, crsrc);
                ce.pCRXFCol = crnext;
                crnext = crnext->pNext;
                ++crx->NumDCols;
            }
        }
        if (e->Status & APL_COL_CONFLICTABLE)
            ce.Flags |= APL_CE_CONFLICTABLE;
    }
    CutChain(x);
    CutChain(crx);
    return 0;
}

const s_RDBColListEntry* FindPKCol(const RDB_ColList* l, const char* name)
{
    for (bool nocase : {false, true})
        for (int32_t i = 0; i < l->NumCols; ++i)
            if (NameCmp(l->Col[i].ColDef.pColName, name, nocase) == 0)
                return &l->Col[i];
    return nullptr;
}

// Step 3.7: different keys are traced and told to the log exit.
int16_t KeysDiffer(s_Env_Frame* f, s_AplCB* cb, s_APLTable* t)
{
    KqtTrc(f, Site(), "EXCP", __LINE__, "Different PKs for Table %s", t->pTableName);
    if (const RDB_ColList* pk = t->pDBMSPKColList)
        for (int32_t i = 0; i < pk->NumCols; ++i)
            KqtTrc(f, Site(), "EXCP", __LINE__, "DBMS PKCol Num %hd = %s", static_cast<short>(i + 1),
                   pk->Col[i].ColDef.pColName ? pk->Col[i].ColDef.pColName : "");
    bool any = false;
    for (const sXFCol* c = t->pXFTable->pSCol; c; c = c->pNext)
        if (c->KeySeq) {
            any = true;
            KqtTrc(f, Site(), "EXCP", __LINE__, "Apply File PKCol Num %hd = %s", c->KeySeq, c->pName);
        }
    if (!any)
        KqtTrc(f, Site(), "EXCP", __LINE__, "No PK defined to the Apply File");
    s_APLLogCB l = TableLog(t);
    l.pXFTable = t->pXFTable;
    return LogExit(f, cb, APL_LOG_PK_DIFFERS, l, __LINE__);
}

// Steps 3.6 and 3.7: the apply file's columns against the input and the
// database key. The apply key count comes back in *numKeys.
int16_t CompareKeys(s_Env_Frame* f, s_AplCB* cb, s_APLTable* t, int16_t* numKeys)
{
    char tok[APL_TOKEN_LEN];
    TableToken(t, tok);
    bool differ = false;
    int16_t n = 0;
    for (sXFCol* c = t->pXFTable->pSCol; c; c = c->pNext) {
        if (!c->pUser) {
            if (c->KeySeq)
                return Refuse(f, cb, APLERR_AP_XFCOL_NOT_IN_INPUT, tok, c->pName, __LINE__,
                              "Validation Error = APLERR_AP_XFCOL_NOT_IN_INPUT, Col=%s.%s", tok, c->pName);
            s_APLLogCB l = TableLog(t);
            l.pColName = c->pName;
            if (int16_t rc = LogExit(f, cb, APL_LOG_FILE_COL_NOT_ASKED, l, __LINE__))
                return rc;
            continue;
        }
        if (!c->KeySeq)
            continue;
        ++n;
        if (t->pDBMSPKColList && !FindPKCol(t->pDBMSPKColList, c->pName))
            differ = true;
    }
    if (t->pDBMSPKColList && n != t->pDBMSPKColList->NumCols)
        differ = true;
    *numKeys = n;
    return differ ? KeysDiffer(f, cb, t) : 0;
}

// Step 3.8: the conflict resolution file's key must be the apply file's.
int16_t CompareCRKeys(s_Env_Frame* f, s_AplCB* cb, s_APLTable* t, int16_t numKeys)
{
    char tok[APL_TOKEN_LEN];
    TableToken(t, tok);
    int16_t n = 0;
    bool same = true;
    for (sXFCol* c = t->pCRXFTable->pSCol; c; c = c->pNext) {
        if (!c->pUser) {
            if (c->KeySeq)
                return Refuse(f, cb, APLERR_CR_XFCOL_NOT_IN_INPUT, tok, c->pName, __LINE__,
                              "Validation Error = APLERR_CR_XFCOL_NOT_IN_INPUT, Col=%s.%s", tok, c->pName);
            s_APLLogCB l = TableLog(t);
            l.pColName = c->pName;
            if (int16_t rc = LogExit(f, cb, APL_LOG_CR_COL_NOT_ASKED, l, __LINE__))
                return rc;
            continue;
        }
        if (!c->KeySeq)
            continue;
        ++n;
        const sXFCol* a = t->pXFTable->pSCol;
        while (a && NameCmp(a->pName, c->pName, false) != 0)
            a = a->pNext;
        if (!a || a->KeySeq != c->KeySeq)
            same = false;
    }
    if (!same || n != numKeys)
        return Refuse(f, cb, APLERR_APPLY_CR_PK_MISMATCH, tok, nullptr, __LINE__,
                      "Validation Error = APLERR_APPLY_CR_PK_MISMATCH, Tbl=%s", tok);
    return 0;
}

// Step 3.9 for one file.
int16_t ValidateOnFile(s_Env_Frame* f, ENV_ThrdDesc* td, s_AplCB* cb, s_APLTable* t, bool cr)
{
    sXFTable* x = cr ? t->pCRXFTable : t->pXFTable;
    x->DPKType = t->PKType;
    td->Edata.ExtCode = 0;
    td->Edata.Token1[0] = 0;
    int16_t rc = AplXfm()->XFMValidateTable(cr ? cb->hXFMCR : cb->hXFMApply, x);
    if (!rc)
        return 0;
    if (rc < XFM_VALIDATION_FIRST || rc > XFM_VALIDATION_FIRST + 28)
        return KqtUnexpected(f, Site(), rc, "XFM_ValidateTable", __LINE__);
    const char* what = cr ? "Conflict Resolution File" : "Apply File";
    char tok[APL_TOKEN_LEN], ext[32];
    TableToken(t, tok);
    std::snprintf(ext, sizeof ext, "%ld", static_cast<long>(td->Edata.ExtCode));
    char xtok[APL_TOKEN_LEN];
    AplSetTok(xtok, td->Edata.Token1);
    AplSetTok(cb->ErrTok3, xtok);
    AplSetTok(cb->ErrTok4, ext);
    return Refuse(f, cb, static_cast<int16_t>(APLERR_VALIDATION_FIRST + (rc - XFM_VALIDATION_FIRST)), what, tok,
                  __LINE__, "%s XFM_ValidateTable() Error, rc = %hd, Table=%s, XFToken1=%s, ExtCode=%s", what, rc, tok,
                  xtok, ext);
}

// A file table already paired with an earlier table: its rows, statuses and
// conversion are one table's.
int16_t PairedTwice(s_Env_Frame* f, s_AplCB* cb, const s_APLTable* t)
{
    char tok[APL_TOKEN_LEN];
    TableToken(t, tok);
    return Refuse(f, cb, APLERR_DUP_TABLES, tok, nullptr, __LINE__, "Validation Error = APLERR_DUP_TABLES, Tbl=%s",
                  tok);
}

// A conflict resolution file holding tables of the table's name none of
// which can be told to hold its before images: why, and the tables in
// question (ErrTok3).
int16_t CRTableAmbiguous(s_Env_Frame* f, s_AplCB* cb, const s_APLTable* t, const Ambiguity& a)
{
    char tok[APL_TOKEN_LEN];
    TableToken(t, tok);
    AplSetTok(cb->ErrTok3, a.names.c_str());
    return Refuse(f, cb, APL_ERROR, tok, a.why.c_str(), __LINE__,
                  "Validation Error = Conflict Resolution File Table Ambiguous, Tbl=%s", tok);
}

// Step 3 for one input table.
int16_t PairTable(s_Env_Frame* f, ENV_ThrdDesc* td, s_AplCB* cb, s_APLTable* t, bool* matched)
{
    sXFTable* x = FindFileTable(cb->pXFTableListApply, t);
    if (!x)
        return LogExit(f, cb, APL_LOG_TBL_NOT_ON_FILE, TableLog(t), __LINE__);
    if (x->pUser)
        return PairedTwice(f, cb, t);
    *matched = true;
    t->pXFTable = x;
    Link(t, x);
    if (cb->hXFMCR) {
        Ambiguity ambiguous;
        sXFTable* crx = FindCRTable(cb->pXFTableListCR, cb->pXFTableListApply, x, t->pCreatorID, &ambiguous);
        if (!ambiguous.why.empty())
            return CRTableAmbiguous(f, cb, t, ambiguous);
        if (crx && crx->pUser)
            return PairedTwice(f, cb, t);
        if (crx) {
            t->pCRXFTable = crx;
            Link(t, crx);
        }
    }
    if (!t->pCRXFTable) {
        if (cb->CheckForConflicts && t->CheckForConflicts)
            if (int16_t rc = LogExit(f, cb, APL_LOG_TBL_NOT_ON_CR, TableLog(t), __LINE__))
                return rc;
        t->AllColsConflictable = t->CheckForConflicts = t->ChkAllConflictableCols = 0;
        for (int32_t i = 0; t->pDBMSColList && i < t->pDBMSColList->NumCols; ++i)
            t->pDBMSColList->Col[i].Status =
                static_cast<int16_t>(t->pDBMSColList->Col[i].Status & ~APL_COL_CONFLICTABLE);
    }
    if (int16_t rc = AllocColumns(f, cb, t))
        return rc;
    if (int16_t rc = TakeColumns(f, cb, t))
        return rc;
    int16_t numKeys = 0;
    if (int16_t rc = CompareKeys(f, cb, t, &numKeys))
        return rc;
    if (t->pCRXFTable)
        if (int16_t rc = CompareCRKeys(f, cb, t, numKeys))
            return rc;
    if (int16_t rc = AplRdb()->RDBGetExprSemantics(t->hConn, x->DstExprSemantics))
        return KqtUnexpected(f, Site(), rc, "RDBGetExprSemantics", __LINE__);
    if (int16_t rc = ValidateOnFile(f, td, cb, t, false))
        return rc;
    if (t->pCRXFTable) {
        std::memcpy(t->pCRXFTable->DstExprSemantics, x->DstExprSemantics, sizeof x->DstExprSemantics);
        if (int16_t rc = ValidateOnFile(f, td, cb, t, true))
            return rc;
    }
    if (int16_t rc = BuildColLists(td, cb, t, numKeys))
        return rc == KQT_FAILED ? KqtUnexpected(f, Site(), rc, "BuildColLists", __LINE__) : rc;
    if (t->hMemColList) {
        if (int16_t rc = AplRdb()->RDBFreeMem(t->hMemColList))
            return KqtUnexpected(f, Site(), rc, "RDB_FreeMem", __LINE__);
        t->hMemColList = 0;
        t->pDBMSColList = nullptr;
    }
    return 0;
}

// Step 7: each table's exit library, loaded by the table itself.
int16_t LoadExits(s_Env_Frame* f, s_AplCB* cb, bool* loaded)
{
    for (s_APLTable* t = cb->pTableList; t; t = t->pNext) {
        if (t->ConflictsRule != 'X')
            continue;
        int16_t rc = envgfloc()->EnvLoadExtFunc(t->ConflictResExitDLLName, KQT_CR_EXIT_NAME, &t->DLLToken,
                                                 &t->pConflictResExit);
        if (rc == 0) {
            t->CRExitLoadedFlag = 1;
            *loaded = true;
            continue;
        }
        char tok[APL_TOKEN_LEN];
        TableToken(t, tok);
        if (rc == ENVERR_EXT_NOT_LOADABLE)
            return Refuse(f, cb, APLERR_CREXIT_LOADERR, tok, t->ConflictResExitDLLName, __LINE__,
                          "Validation Error = CREXIT_LOADERR, Tbl=%s, DLL=%s", tok, t->ConflictResExitDLLName);
        if (rc == ENVERR_EXT_NO_EXPORT)
            return Refuse(f, cb, APLERR_CREXIT_FUNC, tok, t->ConflictResExitDLLName, __LINE__,
                          "Validation Error = CREXIT_FUNC, Tbl=%s, DLL=%s", tok, t->ConflictResExitDLLName);
        return KqtUnexpected(f, Site(), rc, "EnvLoadExternal", __LINE__);
    }
    return 0;
}

int16_t ValidationsBody(s_Env_Frame* f, ENV_ThrdDesc* td, s_AplCB* cb)
{
    XFM_PubFunc* xfm = AplXfm();
    if (int16_t rc = OpenFile(f, cb, false, &cb->hXFMApply, &cb->XFFileApply, &cb->pXFTableListApply))
        return rc;
    sXFOptions opt{};
    opt.CommitCount = cb->CommitEveryN;
    opt.ErrorLimit = cb->ErrRowLimit;
    if (int16_t rc = xfm->XFMSetOptions(cb->hXFMApply, &opt))
        return KqtUnexpected(f, Site(), rc, "XFM_SetOptions", __LINE__);
    if (cb->ConflictResDDName[0])
        if (int16_t rc = OpenFile(f, cb, true, &cb->hXFMCR, &cb->XFFileCR, &cb->pXFTableListCR))
            return rc;
    bool matched = false;
    for (s_APLTable* t = cb->pTableList; t; t = t->pNext)
        if (int16_t rc = PairTable(f, td, cb, t, &matched))
            return rc;
    if (!matched)
        return Refuse(f, cb, APLERR_NO_TBLS_FOUND, nullptr, nullptr, __LINE__, "Validation Error = APLERR_NO_TBLS_FOUND");
    void* m = nullptr;
    if (int16_t rc = Alloc(f, cb, static_cast<size_t>(cb->FetchAreaLen), &m, "Mem_HeapAllocEntry"))
        return rc;
    cb->pFetchArea = m;
    if (int16_t rc = Alloc(f, cb, static_cast<size_t>(cb->FetchAreaLen), &m, "Mem_HeapAllocEntry"))
        return rc;
    cb->pTempRow = m;
    if (int16_t rc = AplDml()->DMLOpen(&cb->hDML))
        return KqtUnexpected(f, Site(), rc, "DML_Open", __LINE__);
    for (s_APLTable* t = cb->pTableList; t; t = t->pNext) {
        if (!t->pXFTable)
            continue;
        int16_t rc = BuildSQL(td, cb, t);
        if (rc == APL_VALIDATION_ERROR)
            return rc;
        if (rc)
            return KqtUnexpected(f, Site(), rc, "BuildSQL", __LINE__);
    }
    for (sXFTable* x = cb->pXFTableListApply; x; x = x->pNext)
        if (!x->pUser)
            if (int16_t rc = LogExit(f, cb, APL_LOG_FILE_TBL_NOT_ASKED,
                                     TableLog(x->pSDBAliasName, x->pSCreatorID, x->pSTableName), __LINE__))
                return rc;
    bool loaded = false;
    if (int16_t rc = LoadExits(f, cb, &loaded))
        return rc;
    if (loaded || cb->pAPExit)
        if (int16_t rc = memgfloc()->MemHeapOpen(&cb->hHeapExitAreas, 8, 255))
            return KqtUnexpected(f, Site(), rc, "Mem_HeapOpen", __LINE__);
    return 0;
}

}  // namespace

int16_t Validations(ENV_ThrdDesc* td, s_AplCB* cb)
{
    return AplInFrame(td, Site(), [&](s_Env_Frame* f) { return ValidationsBody(f, td, cb); });
}
