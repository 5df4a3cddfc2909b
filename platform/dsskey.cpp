// dsskey - primary keys defined in the directory for tables that have none
// in their database: the lookup and list catalog services use, and their
// maintenance.
#include "dssint.h"

namespace {

// Appended straight after a table name, hence the leading space. Parameters 1 to 3 are the ones
// BindKey fills, so a statement ending in this text must not give those numbers another use.
const char* const kWhereKey = " WHERE alias = ?1 AND creator = ?2 AND tblname = ?3";

// The fixed text fields of a key record that identify it and describe it. The
// creator may be empty: ODBC catalogs without schemas have none.
struct KeyField {
    const char* Name;
    size_t Off;
    size_t Width;
    bool Required;
};
// The macro turns the member's name into the text reported for a bad field and takes offset and
// width from the same member, so the three cannot drift apart.
#define DSS_KEYF(m, req) {#m, offsetof(s_DSS_PKData, m), sizeof(s_DSS_PKData::m), req}
// The order matters: DssGetPK checks just the first three entries, the fields a key is looked up
// by, while DssPutPK checks the whole table. A new field belongs after TblName.
const KeyField kKeyFields[] = {
    DSS_KEYF(DBAliasName, true),  DSS_KEYF(TblCreator, false), DSS_KEYF(TblName, true),
    DSS_KEYF(Description, false), DSS_KEYF(ModUserId, false), DSS_KEYF(ModDateTime, false),
    DSS_KEYF(BaseTblCreator, false),
};
#undef DSS_KEYF

const char* FieldOf(const s_DSS_PKData* pk, const KeyField& f)
{
    return reinterpret_cast<const char*>(pk) + f.Off;
}

// Checks the fields of a key record; the first `count` are checked only.
int16_t CheckKeyFields(const char* op, const s_DSS_PKData* pk, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const KeyField& f = kKeyFields[i];
        if (!DssFits(FieldOf(pk, f), f.Width))
            return DssBadInput(op, DSSERR_TOO_LONG, f.Name);
        if (f.Required && FieldOf(pk, f)[0] == '\0')
            return DssBadInput(op, DSSERR_BAD_PARM, f.Name);
    }
    return 0;
}

// The names of a key given as arguments: patterns or names, each within its field.
int16_t CheckKeyArgs(const char* op, const char* alias, const char* creator, const char* table)
{
    int16_t rc = 0;
    if ((rc = DssCheckArg(op, alias, DSS_ALIAS_LEN, "alias")) ||
        (rc = DssCheckArg(op, creator, DSS_NAME_LEN, "creator")) ||
        (rc = DssCheckArg(op, table, DSS_NAME_LEN, "table")))
        return rc;
    return 0;
}

// Fills parameters 1 to 3, which kWhereKey compares and which both inserts of DssPutPK use for the
// same three columns.
void BindKey(DssStmt* st, const char* alias, const char* creator, const char* table)
{
    st->Text(1, alias);
    st->Text(2, creator);
    st->Text(3, table);
}

// Reads the key columns of one key into `pk`, sunk, in key order.
int16_t ReadKeyCols(DssSession* s, const char* op, s_DSS_PKData* pk)
{
    DssStmt st;
    // The order by seq lets the loop below check the numbering row by row.
    std::string sql = std::string("SELECT seq, colname FROM dss_pkcol") + kWhereKey + " ORDER BY seq";
    if (int16_t rc = DssPrepare(s, op, sql.c_str(), &st))
        return rc;
    BindKey(&st, pk->DBAliasName, pk->TblCreator, pk->TblName);
    int n = 0, step;
    while ((step = DssStep(s, op, &st)) == SQLITE_ROW) {
        int64_t seq = 0;
        char name[DSS_NAME_LEN];
        // Lower and upper limit are the same, so the stored numbers must run 1, 2, 3 without a
        // gap. With 1, 2, 4 the third row arrives while n is 2, has to hold 3, and the 4 is
        // refused.
        if (int16_t rc = DssGetInt(&st, 0, n + 1, n + 1, &seq, op, "key column number"))
            return rc;
        // Tested before Col[n] is written, so a stored key with too many columns is reported as
        // damage and does not run past the array.
        if (n >= DSS_MAX_KEYCOLS)
            return DssDamaged(op, "key column count");
        if (int16_t rc = DssGetText(&st, 1, name, sizeof name, op, "key column name"))
            return rc;
        // The buffer lives for one turn of the loop, so Col keeps the pointer MemSinkString hands
        // back and not the buffer's address.
        if (int16_t rc = g_MemPubFunc.MemSinkString(name, &pk->Col[n]))
            return DssFail(op, rc, "MemSinkString", "%s: key column name not sunk (code %d)", op, rc);
        ++n;
    }
    // The loop also ends when a step fails; the code from DssStep is then passed on.
    if (step != SQLITE_DONE)
        return static_cast<int16_t>(step);
    // DssPutPK refuses a key without columns, so a key row that has none is taken as damage, not
    // as an empty key.
    if (n == 0)
        return DssDamaged(op, "key without columns");
    pk->NumCols = static_cast<int16_t>(n);
    return 0;
}

}  // namespace

// The record is input and output: alias, creator and table name say which key is wanted, the rest
// is filled in. On DSS_NOT_FOUND or a failure it stays as the caller passed it.
int16_t DssGetPK(s_DSS_PKData* pk)
{
    const char* op = "GetPK";
    int16_t rc = 0;
    if (DssFaultHit(op, &rc))
        return rc;
    if (!pk)
        return DssBadInput(op, DSSERR_BAD_PARM, "pk");
    // The fields after the first three are output here and are not looked at on entry.
    if ((rc = CheckKeyFields(op, pk, 3)))
        return rc;
    DssTrcEntry(op, "%s.%s.%s", pk->DBAliasName, pk->TblCreator, pk->TblName);
    DssSession s;
    DssStmt st;
    std::string sql = std::string("SELECT description, moduserid, moddatetime, basetblcreator FROM dss_pk") + kWhereKey;
    if ((rc = DssBegin(op, &s)) || (rc = DssPrepare(&s, op, sql.c_str(), &st)))
        return rc;
    BindKey(&st, pk->DBAliasName, pk->TblCreator, pk->TblName);
    int step = DssStep(&s, op, &st);
    if (step == SQLITE_DONE)
        return DSS_NOT_FOUND;
    if (step != SQLITE_ROW)
        return static_cast<int16_t>(step);
    // Built apart, so that the caller's record changes only on success.
    s_DSS_PKData key = *pk;
    // The copy brought the caller's column pointers along. Without this, a record that listed five
    // columns would come back with a stored two-column key and three stale pointers behind it.
    std::memset(key.Col, 0, sizeof key.Col);
    if ((rc = DssGetText(&st, 0, key.Description, sizeof key.Description, op, "key description")) ||
        (rc = DssGetText(&st, 1, key.ModUserId, sizeof key.ModUserId, op, "key user id")) ||
        (rc = DssGetText(&st, 2, key.ModDateTime, sizeof key.ModDateTime, op, "key time stamp")) ||
        (rc = DssGetText(&st, 3, key.BaseTblCreator, sizeof key.BaseTblCreator, op, "key base creator")) ||
        (rc = ReadKeyCols(&s, op, &key)))
        return rc;
    *pk = key;
    return 0;
}

// The alias is compared exactly, while creator and table go through dss_like as patterns.
int16_t DssIdxPK(const char* alias, const char* creator, const char* table, s_DSSPKList** out, KQT_HRTN* handle)
{
    const char* op = "IdxPK";
    int16_t rc = DssListStart(op, out, handle);
    if (rc)
        return rc;
    // Nulls become empty text before they are checked, traced with %s and bound.
    creator = creator ? creator : "";
    table = table ? table : "";
    if ((rc = CheckKeyArgs(op, alias, creator, table)))
        return rc;
    DssTrcEntry(op, "%s.%s.%s", alias, creator, table);
    DssSession s;
    DssStmt st;
    if ((rc = DssBegin(op, &s)) ||
        (rc = DssPrepare(&s, op,
                         "SELECT alias, creator, tblname, description, moddatetime, moduserid, basetblcreator"
                         " FROM dss_pk WHERE alias = ?1 AND dss_like(?2, creator) AND dss_like(?3, tblname)"
                         " ORDER BY creator, tblname",
                         &st)))
        return rc;
    BindKey(&st, alias, creator, table);
    auto fill = [&](s_DSSPKList* k) {
        // The entries must follow the order of the select's columns. The time stamp stands before
        // the user id here, the reverse of the select in DssGetPK.
        const DssField fields[] = {
            {k->DBAliasName, sizeof k->DBAliasName, "key alias"},
            {k->TblCreator, sizeof k->TblCreator, "key creator"},
            {k->TblName, sizeof k->TblName, "key table"},
            {k->Description, sizeof k->Description, "key description"},
            {k->ModDateTime, sizeof k->ModDateTime, "key time stamp"},
            {k->ModUserID, sizeof k->ModUserID, "key user id"},
            {k->BaseTblCreator, sizeof k->BaseTblCreator, "key base creator"},
        };
        k->Type = 'P';
        return DssGetTexts(&st, 0, fields, sizeof fields / sizeof fields[0], op);
    };
    return DssListRows(&s, op, &st, fill, out, handle);
}

// Stores a new key or replaces the one with the same alias, creator and table. The key row and its
// column rows are written in one transaction, and a failure on the way returns without reaching
// the commit.
int16_t DssPutPK(const s_DSS_PKData* pk)
{
    const char* op = "DSSPutPK";
    int16_t rc = 0;
    if (DssFaultHit(op, &rc))
        return rc;
    if (!pk)
        return DssBadInput(op, DSSERR_BAD_PARM, "pk");
    if ((rc = CheckKeyFields(op, pk, sizeof kKeyFields / sizeof kKeyFields[0])))
        return rc;
    // Has to come before the loop, because NumCols limits the index into Col.
    if (pk->NumCols < 1 || pk->NumCols > DSS_MAX_KEYCOLS)
        return DssBadInput(op, DSSERR_BAD_PARM, "NumCols");
    for (int i = 0; i < pk->NumCols; ++i) {
        if ((rc = DssCheckArg(op, pk->Col[i], DSS_NAME_LEN, "Col")))
            return rc;
        if (pk->Col[i][0] == '\0')
            return DssBadInput(op, DSSERR_BAD_PARM, "Col");
    }
    DssTrcEntry(op, "%s.%s.%s NumCols=%d", pk->DBAliasName, pk->TblCreator, pk->TblName, pk->NumCols);
    char user[DSS_USER_LEN], stamp[DSS_TIME_LEN];
    // The record is const, so DssStampMod works on copies; the caller's record does not show a
    // user id or time stamp changed there.
    std::memcpy(user, pk->ModUserId, sizeof user);
    std::memcpy(stamp, pk->ModDateTime, sizeof stamp);
    DssStampMod(user, sizeof user, stamp, sizeof stamp);

    DssSession s;
    if ((rc = DssBegin(op, &s)))
        return rc;
    DssTxn txn;
    if ((rc = DssTxnBegin(&txn, &s, op)))
        return rc;
    {
        // The inner block ends the life of the three statements before the commit below.
        DssStmt key, drop, col;
        std::string dropSql = std::string("DELETE FROM dss_pkcol") + kWhereKey;
        if ((rc = DssPrepare(&s, op,
                             "INSERT OR REPLACE INTO dss_pk (alias, creator, tblname, description, moduserid,"
                             " moddatetime, basetblcreator) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                             &key)) ||
            (rc = DssPrepare(&s, op, dropSql.c_str(), &drop)) ||
            (rc = DssPrepare(&s, op,
                             "INSERT INTO dss_pkcol (alias, creator, tblname, seq, colname)"
                             " VALUES (?1, ?2, ?3, ?4, ?5)",
                             &col)))
            return rc;
        BindKey(&key, pk->DBAliasName, pk->TblCreator, pk->TblName);
        key.Text(4, pk->Description);
        key.Text(5, user);
        key.Text(6, stamp);
        key.Text(7, pk->BaseTblCreator);
        BindKey(&drop, pk->DBAliasName, pk->TblCreator, pk->TblName);
        // The old column rows must go before the new ones are written. When a two-column key
        // replaces a three-column one, the old row with seq 3 would otherwise stay behind and
        // count as part of the new key.
        if ((rc = DssRun(&s, op, &key)) || (rc = DssRun(&s, op, &drop)))
            return rc;
        BindKey(&col, pk->DBAliasName, pk->TblCreator, pk->TblName);
        for (int i = 0; i < pk->NumCols; ++i) {
            // SQLite refuses new bindings on a statement that has been stepped and not reset. A
            // reset keeps the existing bindings, so the three key names are bound once, before the
            // loop.
            sqlite3_reset(col.st);
            // Numbers start at 1, as ReadKeyCols expects.
            col.Int(4, i + 1);
            col.Text(5, pk->Col[i]);
            if ((rc = DssRun(&s, op, &col)))
                return rc;
        }
    }
    return DssTxnCommit(&txn, op);
}

// The names are compared for equality; none of them works as a pattern.
int16_t DssDelPK(const char* alias, const char* creator, const char* table)
{
    const char* op = "DSSDelPK";
    int16_t rc = 0;
    if (DssFaultHit(op, &rc))
        return rc;
    if ((rc = CheckKeyArgs(op, alias, creator, table)))
        return rc;
    DssTrcEntry(op, "%s.%s.%s", alias, creator, table);
    DssSession s;
    if ((rc = DssBegin(op, &s)))
        return rc;
    DssTxn txn;
    if ((rc = DssTxnBegin(&txn, &s, op)))
        return rc;
    bool found = false;
    {
        DssStmt key, cols;
        std::string keySql = std::string("DELETE FROM dss_pk") + kWhereKey;
        std::string colSql = std::string("DELETE FROM dss_pkcol") + kWhereKey;
        if ((rc = DssPrepare(&s, op, keySql.c_str(), &key)) || (rc = DssPrepare(&s, op, colSql.c_str(), &cols)))
            return rc;
        BindKey(&key, alias, creator, table);
        BindKey(&cols, alias, creator, table);
        if ((rc = DssRun(&s, op, &key)))
            return rc;
        // sqlite3_changes reports on the latest delete, so it is read before the columns are
        // deleted; afterwards it would give the number of column rows.
        found = sqlite3_changes(s.db) != 0;
        if ((rc = DssRun(&s, op, &cols)))
            return rc;
    }
    if ((rc = DssTxnCommit(&txn, op)))
        return rc;
    // The commit has already happened, so column rows without a key row are removed even when the
    // answer is DSS_NOT_FOUND.
    return found ? 0 : DSS_NOT_FOUND;
}
