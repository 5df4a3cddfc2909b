// mirint.h - what the mirror catalog writers share: name checks, type text
// helpers, row inserts and the atomic build of a fixture file.
#pragma once

#include "vymmirror.h"

#include "kqtsqltype.h"

#include <sqlite3.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vymmirror {

inline std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The numbers of a declared type's "(p)" or "(p, s)", read as SQLite reads
// a type name; 0 where none is given or it cannot be read as a whole number
// (TypeProblem refuses such a type before any is written).
inline void TypeNumbers(const std::string& decl, int* p, int* s)
{
    const KqtTypeName n = KqtParseTypeName(decl);
    long v[2] = {0, 0};
    std::string why;
    for (size_t k = 0; k < n.numbers.size() && k < 2; ++k)
        if (!KqtTypeNumber(n, k, INT_MIN, INT_MAX, &v[k], &why))
            v[k] = 0;
    *p = static_cast<int>(v[0]);
    *s = static_cast<int>(v[1]);
}

// A declared type's names in upper case, one blank between them: what the
// mirror looks for words of a type in (a comment's words are none; SQLite's
// affinity, KqtTypeAffinity, reads the whole text).
inline std::string TypeWords(const std::string& decl)
{
    return KqtParseTypeName(decl).words;
}

// A name in double quotes, its own doubled.
inline std::string Quoted(const std::string& name)
{
    std::string q = "\"";
    for (char ch : name)
        q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return q + "\"";
}

inline bool Has(const std::string& upper, const char* word)
{
    return upper.find(word) != std::string::npos;
}

// Whether a type's words (TypeWords: one blank apart) hold `word` whole.
inline bool HasWord(const std::string& words, const std::string& word)
{
    return (" " + words + " ").find(" " + word + " ") != std::string::npos;
}

// A binary string of fixed or varying length: BINARY(n), VARBINARY(n),
// BINARY VARYING(n) (not BINARY_FLOAT, a floating point number).
inline bool BinaryString(const std::string& words)
{
    return HasWord(words, "BINARY") || HasWord(words, "VARBINARY");
}

// An integer type of eight bytes: BIGINT, SQLite's UNSIGNED BIG INT and
// INT8 (PostgreSQL's name for its BIGINT).
inline bool BigInteger(const std::string& upper)
{
    return Has(upper, "BIG") || Has(upper, "INT8");
}


// A named thing of the model that must fit the release, shown as `shown`
// (a column with its table's name) and measured by its own name alone.
inline void CheckName(const std::string& what, const std::string& shown, const std::string& name, size_t max,
                      std::vector<std::string>* tooLong)
{
    if (name.size() > max)
        tooLong->push_back(what + " \"" + shown + "\" (" + std::to_string(name.size()) + ")");
}
inline void CheckName(const std::string& what, const std::string& name, size_t max, std::vector<std::string>* tooLong)
{
    CheckName(what, name, name, max, tooLong);
}

inline bool Exec(sqlite3* db, const char* sql, std::string* why)
{
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK)
        return true;
    *why = msg ? msg : sqlite3_errmsg(db);
    sqlite3_free(msg);
    return false;
}

// Inserts one row of bound values (texts and integers).
struct Insert {
    sqlite3_stmt* s = nullptr;
    sqlite3* db;
    int n = 0;
    Insert(sqlite3* d, const char* sql) : db(d) { sqlite3_prepare_v2(d, sql, -1, &s, nullptr); }
    ~Insert() { sqlite3_finalize(s); }
    Insert& operator<<(const std::string& v)
    {
        sqlite3_bind_text(s, ++n, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Insert& operator<<(int64_t v)
    {
        sqlite3_bind_int64(s, ++n, v);
        return *this;
    }
    Insert& Null()
    {
        sqlite3_bind_null(s, ++n);
        return *this;
    }
    // The value when it is there, else null.
    template <class T>
    Insert& OrNull(bool present, const T& v)
    {
        return present ? (*this << v) : Null();
    }
    bool Run(std::string* why)
    {
        n = 0;
        int rc = s ? sqlite3_step(s) : SQLITE_ERROR;
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (rc == SQLITE_DONE)
            return true;
        *why = sqlite3_errmsg(db);
        return false;
    }
};

// The refusal of a foreign key whose parent table the model does not hold.
inline std::string NoParent(const Table& t, const ForeignKey& f)
{
    return "foreign key " + f.name + " of " + t.name + " names table \"" + f.parent + "\", which is not there";
}

// A check's condition without the parentheses it is written in.
std::string Condition(const std::string& text);

// The event of a trigger from its CREATE TRIGGER text: 'I', 'U' or 'D', the
// first of the three words after the trigger's name; and whether it runs
// INSTEAD OF its event.
char TriggerEvent(const std::string& text);
bool TriggerInsteadOf(const std::string& text);

// Builds a fixture at `out` (refused when it exists, unless `replace`)
// with the one writer of outputs (dalwrite.h): under a temporary name next
// to it, `fill` writing its content inside one transaction, renamed to
// `out` only when whole, so a failure leaves nothing and an `out` made
// meanwhile is kept (`replace`: replaced as the user's --force does).
// False with the reason (naming `out`).
bool BuildFixture(const std::string& out, const std::function<bool(sqlite3*, std::string*)>& fill, std::string* why,
                  bool replace = false);

// What a release's catalog holds beyond the lengths of creators, tables,
// views and columns: the longest names of indexes, relationships, triggers,
// checks and primary keys (npos: any), and the most columns a table may
// have (0: not limited by the mirror).
struct NameLimits {
    size_t index, relationship, trigger, check, columns, key;
};
NameLimits LimitsOf(const Release& release);

// A generated name: `prefix` and the first number no name in `taken` has
// (then taken), so it is the same for the same schema.
std::string Generated(const std::string& prefix, std::set<std::string>* taken);

// The model with every index, relationship, trigger, check and primary key
// name longer than the release holds replaced by a generated one (IXn, Rn,
// TRn, CKn, PKn),
// each replacement a line of `renamed` (may be null). No text of the schema
// names these, so a replacement changes nothing else; names that texts do
// use (creators, tables, views, columns) are refused by CheckModelNames.
Model ShortNames(const Model& model, const Release& release, std::vector<std::string>* renamed);

// Every name of the model fits the release, and every table holds no more
// than the release's product can (columns, Oracle 7.3's one LONG column);
// false naming each that does not.
bool CheckModelNames(const Model& model, const Release& release, const std::string& creator, std::string* why);

// The model with an index for every primary key, as DB2 and Oracle always
// hold one where SQLite keeps a rowid key (INTEGER PRIMARY KEY) without any:
// named as the model names SQLite's own constraint indexes (SYS_Cn), numbered
// after the highest of them, so the same schema gives the same names.
Model WithKeyIndexes(const Model& model);

// Whether two names are one as SQLite compares them (case aside).
bool SameName(const std::string& a, const std::string& b);

// The index of `parent` holding the key that a foreign key names: the
// primary key's, else a unique index on the same columns in any order (a
// UNIQUE constraint's before a created one); null when none does.
const Index* ParentKey(const Table& parent, const ForeignKey& f);

// A type of a release's own list, as a schema declares it: NAME (upper case,
// its words one blank apart), with a length ('L': NAME(n), n from 1 to
// `max`), a precision and scale ('D': NAME(p,s), p from 1 to `max`) or
// neither (' '). `own`: written by its name (else the mirror's rules for
// SQLite's type names write it so already). `holds`: what its values are
// (i integer, n exact decimal, f floating point, k truth value, c character
// string, l long text, b binary string, B long binary, d date, s date and
// time, t time of day, u UUID). `lob`: a long type, which no key may use.
struct OwnType {
    std::string name;
    char size = ' ';
    int max = 0;
    FamilyType written;
    std::string holds;
    bool own = false, lob = false;
    // Held only NOT NULL and in no key or index (Sybase's and SQL Server
    // 6.5's BIT): a column of it otherwise is refused.
    bool notNullOnly = false;
};
// The types of a release a schema may declare.
std::vector<OwnType> TypesOf(const Release& release);
// The own type of the release a declared type names, its numbers written
// (a length of none given: 1); false when it names none.
bool OwnTypeOf(const Release& release, const std::string& declType, OwnType* out);
// Why the release cannot hold a column of the declared type as its own type
// for it, with the release's types that could hold it; "" when it can.
std::string TypeProblem(const Release& release, const std::string& declType);
// "declare one of FAMILY R's types that holds it: ..." listing the types
// whose values are of `kinds` (OwnType::holds letters), long ones left out
// where a key needs the type; "" when none.
std::string HoldersOf(const Release& release, const std::string& kinds, bool keyable);
// Whether a family's type name is a long type (a LOB), which no key may use.
bool LobName(const std::string& familyType);
// The longest string a key of the release may use: DB2 for MVS reads a
// longer VARCHAR as a long string, which no index can key (4.1: 254 bytes,
// 5.1 and 6.1: 255); INT_MAX elsewhere.
int KeyLengthMax(const Release& release);
// The bytes of one key the release's product holds (INT_MAX: no limit
// below its columns'): the longest length a key's type may be declared.
int KeyBytesMax(const Release& release);
// Whether a key may use a column of the declared type in a release, with
// the type it is held as (`held`).
bool Keyable(const Release& release, const std::string& declType, std::string* held);
// The DB2 type the DB2 writer gives a declared type in a release, its name
// and length.
FamilyType Db2TypeOf(const Release& release, const std::string& declType);

// DB2: the mirror of either family.
// `renamed`: see WriteMirror (DB2 for MVS's shorter index, relationship and
// trigger names).
bool WriteDb2(const Model& model, const Release& release, const std::string& creator, const std::string& collection,
              const std::string& out, std::string* why, std::vector<std::string>* renamed, bool replace = false);

}  // namespace vymmirror
