// dssalias - DB alias records of the directory: the list catalog services
// loads its alias cache from, and the maintenance of single aliases.
#include "dssint.h"

#include <strings.h>

namespace {

// Text fields of an alias and their columns, in the order of kColumns.
struct TextField {
    const char* Name;    // field name, as reported for bad input
    size_t Off;
    size_t Width;
};
#define DSS_TEXT(m) {#m, offsetof(DSS_DBAliasRec, m), sizeof(DSS_DBAliasRec::m)}
// The position of an entry decides its column: ReadAlias counts columns from 0 and BindAlias
// placeholders from 1, so Name is column 0 and ?1. A field added or moved here needs the same
// change in DSS_ALIAS_COLUMNS and in the placeholders of kReplace.
const TextField kTexts[] = {
    DSS_TEXT(Name),          DSS_TEXT(Description),    DSS_TEXT(DBQualifier),    DSS_TEXT(ConnectStr),
    DSS_TEXT(ModUserId),     DSS_TEXT(ModDateTime),    DSS_TEXT(CtlgAccUserID),  DSS_TEXT(CtlgAccessPswd),
    DSS_TEXT(StoredProcQual), DSS_TEXT(DBMSServerName), DSS_TEXT(NetworkServerName),
};
#undef DSS_TEXT

// Columns: the texts above, then the single characters and the numbers.
#define DSS_ALIAS_COLUMNS                                                                                    \
    "name, description, dbqualifier, connectstr, moduserid, moddatetime, ctlguserid, ctlgpswd,"            \
    " storedprocqual, dbmsservername, networkservername, dirdb, dbmstype, dllver, decpoint, strdelim,"     \
    " catalogidcase, codepage, passwordrequired"
const char* const kSelectAll = "SELECT " DSS_ALIAS_COLUMNS " FROM dss_alias ORDER BY name";
const char* const kSelectOne = "SELECT " DSS_ALIAS_COLUMNS " FROM dss_alias WHERE name = ?1";
// Writes all 19 columns, 11 texts and 8 numbers, so a replaced row keeps nothing of its old
// values. To change one field, pass the complete record.
const char* const kReplace = "INSERT OR REPLACE INTO dss_alias (" DSS_ALIAS_COLUMNS ") VALUES"
                             " (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19)";

char* FieldOf(DSS_DBAliasRec* r, const TextField& f)
{
    return reinterpret_cast<char*>(r) + f.Off;
}
const char* FieldOf(const DSS_DBAliasRec* r, const TextField& f)
{
    return reinterpret_cast<const char*>(r) + f.Off;
}

// The single characters and 16-bit numbers, in column order after the texts.
struct NumField {
    const char* Name;
    size_t Off;
    size_t Bytes;        // 1: a character, 2: an unsigned 16-bit number
};
#define DSS_NUM(m) {#m, offsetof(DSS_DBAliasRec, m), sizeof(DSS_DBAliasRec::m)}
const NumField kNums[] = {
    DSS_NUM(DirDb),    DSS_NUM(DBMSType),      DSS_NUM(DBAliasDBMSDLLVer), DSS_NUM(DBMSDecPoint),
    DSS_NUM(StrDelim), DSS_NUM(CatalogIDCase), DSS_NUM(CodePage),          DSS_NUM(PasswordRequired),
};
#undef DSS_NUM
// NumOf and SetNum handle one byte if Bytes is 1 and two bytes otherwise, so a wider member would
// be handled only in part. This holds one member of each kind to its expected size.
static_assert(sizeof(DSS_DBAliasRec::DirDb) == 1 && sizeof(DSS_DBAliasRec::CodePage) == 2);

int64_t NumOf(const DSS_DBAliasRec* r, const NumField& f)
{
    // Read as unsigned, a character such as 0xE9 is stored as 233. As a signed char it could come
    // out as -23, which the lower bound 0 in ReadAlias would refuse.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(r) + f.Off;
    if (f.Bytes == 1)
        return *p;
    uint16_t v = 0;
    // Copying the bytes avoids reading a number through a pointer that may break the alignment or
    // aliasing rules.
    std::memcpy(&v, p, sizeof v);
    return v;
}

void SetNum(DSS_DBAliasRec* r, const NumField& f, int64_t v)
{
    unsigned char* p = reinterpret_cast<unsigned char*>(r) + f.Off;
    if (f.Bytes == 1) {
        *p = static_cast<unsigned char>(v);
        return;
    }
    uint16_t n = static_cast<uint16_t>(v);
    std::memcpy(p, &n, sizeof n);
}

// Fills `r` from the current row, validating every stored value.
int16_t ReadAlias(DssStmt* st, DSS_DBAliasRec* r, const char* op)
{
    // Runs on through both tables: the texts take columns 0 to 10, the numbers 11 to 18. The first
    // field that fails ends the read and leaves `r` partly filled.
    int col = 0;
    for (const TextField& f : kTexts)
        if (int16_t rc = DssGetText(st, col++, FieldOf(r, f), f.Width, op, f.Name))
            return rc;
    for (const NumField& f : kNums) {
        int64_t v = 0;
        // The upper bound follows the member's width, 255 or 65535, so the cast in SetNum loses
        // nothing.
        if (int16_t rc = DssGetInt(st, col++, 0, f.Bytes == 1 ? UINT8_MAX : UINT16_MAX, &v, op, f.Name))
            return rc;
        SetNum(r, f, v);
    }
    return 0;
}

// Binds ?1 to ?19 in the order ReadAlias reads them. The link pNext has no column and is left out.
void BindAlias(DssStmt* st, const DSS_DBAliasRec* r)
{
    int i = 1;
    for (const TextField& f : kTexts)
        st->Text(i++, FieldOf(r, f));
    for (const NumField& f : kNums)
        st->Int(i++, NumOf(r, f));
}

// True when a text holds a control character (below 0x20, or 0x7F): such a
// name could not be typed, and would garble every list it is printed in.
bool HasControl(const char* text)
{
    // Compared as unsigned, bytes from 0x80 up pass, so accented letters and UTF-8 are allowed. As
    // signed values they could be negative and count as control characters.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (*p < 0x20 || *p == 0x7F)
            return true;
    return false;
}

// Keeps a copy of an alias record, with its password, off the stack afterwards.
struct WipedAlias {
    DSS_DBAliasRec Rec{};
    // Done in the destructor so that early returns are covered too. A plain memset of an object
    // about to die could be optimized away.
    ~WipedAlias() { explicit_bzero(&Rec, sizeof Rec); }
};

}  // namespace

int16_t DssGetAllDBAlias(DSS_DBAliasRec** out, KQT_HRTN* handle)
{
    const char* op = "GetAllDBAlias";
    int16_t rc = DssListStart(op, out, handle);
    if (rc)
        return rc;
    DssTrcEntry(op, "all aliases");
    DssSession s;
    DssStmt st;
    if ((rc = DssBegin(op, &s)) || (rc = DssPrepare(&s, op, kSelectAll, &st)))
        return rc;
    return DssListRows(&s, op, &st, [&](DSS_DBAliasRec* e) { return ReadAlias(&st, e, op); }, out, handle);
}

int16_t DssGetDBAlias(const char* name, DSS_DBAliasRec* out)
{
    const char* op = "DSSGetDBAlias";
    int16_t rc = 0;
    if (DssFaultHit(op, &rc))
        return rc;
    if (!out)
        return DssBadInput(op, DSSERR_BAD_PARM, "out");
    if ((rc = DssCheckArg(op, name, DSS_ALIAS_LEN, "Name")))
        return rc;
    DssTrcEntry(op, "%s", name);
    DssSession s;
    // Declared after `s` and so destroyed before it, which keeps the statement from outliving its
    // session.
    DssStmt st;
    if ((rc = DssBegin(op, &s)) || (rc = DssPrepare(&s, op, kSelectOne, &st)))
        return rc;
    st.Text(1, name);
    int step = DssStep(&s, op, &st);
    if (step == SQLITE_DONE)
        return DSS_NOT_FOUND;
    if (step != SQLITE_ROW)
        return static_cast<int16_t>(step);
    // The row goes into a local record first, so a bad column leaves the caller's record as it
    // was.
    WipedAlias rec;
    if ((rc = ReadAlias(&st, &rec.Rec, op)))
        return rc;
    // The link belongs to the caller's list; the assignment would overwrite it with the null of
    // the fresh record.
    DSS_DBAliasRec* next = out->pNext;
    *out = rec.Rec;
    out->pNext = next;
    return 0;
}

int16_t DssPutDBAlias(const DSS_DBAliasRec* rec)
{
    const char* op = "DSSPutDBAlias";
    int16_t rc = 0;
    if (DssFaultHit(op, &rc))
        return rc;
    if (!rec)
        return DssBadInput(op, DSSERR_BAD_PARM, "rec");
    // Comes before the code below that reads Name as a terminated string. A refusal reports the
    // field's name, not its contents, which may be the password.
    for (const TextField& f : kTexts)
        if (!DssFits(FieldOf(rec, f), f.Width))
            return DssBadInput(op, DSSERR_TOO_LONG, f.Name);
    if (rec->Name[0] == '\0' || HasControl(rec->Name))
        return DssBadInput(op, DSSERR_BAD_PARM, "Name");
    // A zero type is traced as a blank, since %c would put a NUL byte into the line.
    DssTrcEntry(op, "%s Type=%c DLLVer=%u", rec->Name, rec->DBMSType ? rec->DBMSType : ' ',
                static_cast<unsigned>(rec->DBAliasDBMSDLLVer));
    WipedAlias copy;
    // DssStampMod writes into the copy and `rec` stays unchanged, so a caller who needs the stored
    // user and time has to read the alias again.
    copy.Rec = *rec;
    DssStampMod(copy.Rec.ModUserId, sizeof copy.Rec.ModUserId, copy.Rec.ModDateTime, sizeof copy.Rec.ModDateTime);
    DssSession s;
    DssStmt st;
    if ((rc = DssBegin(op, &s)) || (rc = DssPrepare(&s, op, kReplace, &st)))
        return rc;
    BindAlias(&st, &copy.Rec);
    return DssRun(&s, op, &st);
}

int16_t DssDelDBAlias(const char* name)
{
    const char* op = "DSSDelDBAlias";
    int16_t rc = 0;
    if (DssFaultHit(op, &rc))
        return rc;
    if ((rc = DssCheckArg(op, name, DSS_ALIAS_LEN, "Name")))
        return rc;
    DssTrcEntry(op, "%s", name);
    DssSession s;
    DssStmt st;
    if ((rc = DssBegin(op, &s)) || (rc = DssPrepare(&s, op, "DELETE FROM dss_alias WHERE name = ?1", &st)))
        return rc;
    st.Text(1, name);
    if ((rc = DssRun(&s, op, &st)))
        return rc;
    // A delete that matches no row still succeeds in SQLite, so the row count tells a missing
    // alias from a removed one.
    return sqlite3_changes(s.db) ? 0 : DSS_NOT_FOUND;
}
