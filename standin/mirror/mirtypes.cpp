// mirtypes - the types of each release: the list a schema may declare, each
// written as the release's own type and read back as it; the family type the
// mirror writes for SQLite's other type names; and why a declared type, or a
// key on a long type, is refused, naming the release's types that could
// hold the column instead.
#include "mirint.h"

#include <algorithm>

namespace vymmirror {

namespace {

bool Db2(const Release& r)
{
    return r.family == 'C' || r.family == '2';
}

// Longest VARCHAR of a release.
int VarMax(const Release& r)
{
    switch (r.family) {
    case 'O': return r.dllVer == 8 ? 2000 : 4000;
    case 'G': return r.dllVer == 24 ? 255 : 8000;
    case 'S': return r.dllVer == 15 ? 16384 : 255;
    case 'C': return 32672;
    case '2': return 32704;
    default: return 255;
    }
}

// The most digits a decimal column of the release holds.
int DecimalDigits(const Release& r)
{
    switch (r.family) {
    case 'I': return 32;
    case 'C':
    case '2': return 31;
    default: return 38;
    }
}

// The longest fixed character string the mirror writes as the release's
// own fixed type (Oracle 7.3's CHAR holds 255, later ones 2000; DB2's 254).
int FixedCharMax(const Release& r)
{
    switch (r.family) {
    case 'O': return r.dllVer == 8 ? 255 : 2000;
    case 'C':
    case '2': return 254;
    case 'I': return 32767;
    default: return VarMax(r);
    }
}

FamilyType LongText(const Release& r)
{
    if (r.family == 'O')
        return {r.dllVer == 8 ? "LONG" : "CLOB", 0, 0, 0};
    return {"text", 0, 0, 0};
}

FamilyType Text(const Release& r, bool fixed, int n)
{
    if (n <= 0 || n > (fixed ? FixedCharMax(r) : VarMax(r)))
        return LongText(r);
    if (r.family == 'O')
        return {fixed ? "CHAR" : "VARCHAR2", n, 0, 0};
    return {fixed ? "char" : "varchar", n, 0, 0};
}

FamilyType Decimal(const Release& r, int p, int s)
{
    switch (r.family) {
    case 'O': return {"NUMBER", 22, p, s};
    case 'S': return {"numeric", 17, p ? p : 18, s};
    default: return {"decimal", 17, p ? p : 18, s};
    }
}

FamilyType DateTime(const Release& r, bool withTime)
{
    switch (r.family) {
    case 'O': return {withTime && (r.dllVer == 11 || r.dllVer == 36) ? "TIMESTAMP" : "DATE", 7, 0, 0};
    case 'I': return {withTime ? "datetime year to fraction(5)" : "date", withTime ? 11 : 4, 0, 0};
    default: return {"datetime", 8, 0, 0};
    }
}

// Rows of a type list. `holds` letters: i integer, n exact decimal, f
// floating point, k truth value, c character string, l long text, b binary
// string, B long binary, d date, s date and time, t time of day, u UUID.
OwnType Fixed(const char* name, FamilyType written, const char* holds, bool own = false, bool lob = false)
{
    return {name, ' ', 0, std::move(written), holds, own, lob};
}
OwnType Sized(const char* name, int max, FamilyType written, const char* holds, bool own = false)
{
    return {name, 'L', max, std::move(written), holds, own, false};
}
OwnType Exact(const char* name, int max, FamilyType written, bool own = false)
{
    return {name, 'D', max, std::move(written), "in", own, false};
}

void OracleTypes(const Release& r, std::vector<OwnType>* t)
{
    const bool v73 = r.dllVer == 8, v9 = r.dllVer == 11 || r.dllVer == 36;
    *t = {Exact("NUMBER", 38, {"NUMBER", 22, 0, 0}), Fixed("INTEGER", {"NUMBER", 22, 38, 0}, "i"),
          Fixed("FLOAT", {"FLOAT", 8, 126, 0}, "f"), Sized("CHAR", FixedCharMax(r), {"CHAR", 0, 0, 0}, "c"),
          Sized("VARCHAR2", VarMax(r), {"VARCHAR2", 0, 0, 0}, "c"),
          Fixed("LONG", {"LONG", 0, 0, 0}, "l", true, true),
          Sized("RAW", v73 ? 255 : 2000, {"RAW", 0, 0, 0}, "b", true),
          Fixed("LONG RAW", {"LONG RAW", 0, 0, 0}, "B", true, true), Fixed("DATE", {"DATE", 7, 0, 0}, "ds")};
    if (!v73) {
        t->push_back(Fixed("CLOB", {"CLOB", 0, 0, 0}, "l", false, true));
        t->push_back(Fixed("BLOB", {"BLOB", 0, 0, 0}, "B", false, true));
    }
    if (v9)
        t->push_back(Fixed("TIMESTAMP", {"TIMESTAMP", 7, 0, 0}, "s"));
}

// SQL Server and Sybase: the types they share, then each one's own.
void SqlServerTypes(const Release& r, std::vector<OwnType>* t)
{
    const int max = VarMax(r);
    *t = {Fixed("BIT", {"bit", 1, 1, 0}, "k", true),
          Fixed("TINYINT", {"tinyint", 1, 3, 0}, "i", true),
          Fixed("SMALLINT", {"smallint", 2, 5, 0}, "i", true),
          Fixed("INT", {"integer", 4, 10, 0}, "i"),
          Exact("DECIMAL", 38, Decimal(r, 0, 0)),
          Fixed("MONEY", {"money", 8, 19, 4}, "n", true),
          Fixed("SMALLMONEY", {"smallmoney", 4, 10, 4}, "n", true),
          Fixed("FLOAT", {"float", 8, 53, 0}, "f"),
          Fixed("REAL", {"real", 4, 24, 0}, "f", true),
          Sized("CHAR", max, {"char", 0, 0, 0}, "c"),
          Sized("VARCHAR", max, {"varchar", 0, 0, 0}, "c"),
          Fixed("TEXT", {"text", 0, 0, 0}, "l", false, true),
          Sized("BINARY", max, {"binary", 0, 0, 0}, "b", true),
          Sized("VARBINARY", max, {"varbinary", 0, 0, 0}, "b", true),
          Fixed("IMAGE", {"image", 0, 0, 0}, "B", true, true),
          Fixed("DATETIME", {"datetime", 8, 0, 0}, "ds"),
          Fixed("SMALLDATETIME", {"smalldatetime", 4, 0, 0}, "ds", true)};
    // Sybase and SQL Server 6.5 hold a BIT only NOT NULL, and index none.
    (*t)[0].notNullOnly = r.family == 'S' || r.dllVer == 24;
    if (r.family == 'G' && r.dllVer != 24)
        t->push_back(Fixed("UNIQUEIDENTIFIER", {"uniqueidentifier", 16, 0, 0}, "u", true));
    if (r.family == 'G' && r.dllVer == 26)
        t->push_back(Fixed("BIGINT", {"bigint", 8, 19, 0}, "i"));
}

void InformixTypes(const Release& r, std::vector<OwnType>* t)
{
    *t = {Fixed("SMALLINT", {"smallint", 2, 5, 0}, "i", true),
          Fixed("INTEGER", {"integer", 4, 10, 0}, "i"),
          Exact("DECIMAL", DecimalDigits(r), Decimal(r, 0, 0)),
          Exact("MONEY", DecimalDigits(r), {"money", 17, 0, 0}, true),
          Fixed("FLOAT", {"float", 8, 53, 0}, "f"),
          Fixed("SMALLFLOAT", {"smallfloat", 4, 24, 0}, "f", true),
          Fixed("REAL", {"smallfloat", 4, 24, 0}, "f", true),
          Sized("CHAR", FixedCharMax(r), {"char", 0, 0, 0}, "c"),
          Sized("VARCHAR", VarMax(r), {"varchar", 0, 0, 0}, "c"),
          Fixed("TEXT", {"text", 0, 0, 0}, "l", false, true),
          Fixed("BYTE", {"byte", 0, 0, 0}, "B", true, true),
          Fixed("DATE", DateTime(r, false), "d"),
          Fixed("DATETIME", DateTime(r, true), "ds")};
    t->push_back(Fixed("SERIAL", {"serial", 4, 10, 0}, "i", true));
    if (r.dllVer == 21) {   // 9.21's eight-byte integers (BIGINT is written as INT8)
        t->push_back(Fixed("INT8", {"int8", 10, 19, 0}, "i"));
        t->push_back(Fixed("SERIAL8", {"serial8", 10, 19, 0}, "i", true));
    }
}

void Db2Types(const Release& r, std::vector<OwnType>* t)
{
    const bool mvs = r.family == '2', lobs = !mvs || r.dllVer >= 6;
    *t = {Fixed("SMALLINT", {"SMALLINT", 2, 0, 0}, "ik"),
          Fixed("INTEGER", {"INTEGER", 4, 0, 0}, "i"),
          Exact("DECIMAL", 31, {"DECIMAL", 0, 0, 0}),
          Fixed("REAL", {"REAL", 4, 0, 0}, "f", true),
          Fixed("DOUBLE", {mvs ? "FLOAT" : "DOUBLE", 8, 0, 0}, "f"),
          Sized("CHAR", 254, {"CHAR", 0, 0, 0}, "c"),
          Sized("VARCHAR", VarMax(r), {"VARCHAR", 0, 0, 0}, "c"),
          Fixed("LONG VARCHAR", {mvs ? "LONGVAR" : "LONG VARCHAR", 32700, 0, 0}, "l", true, true),
          Sized("BINARY", 254, {"CHAR FOR BIT DATA", 0, 0, 0}, "b"),
          Sized("VARBINARY", VarMax(r), {"VARCHAR FOR BIT DATA", 0, 0, 0}, "b"),
          Fixed("DATE", {"DATE", 4, 0, 0}, "d"),
          Fixed("TIME", {"TIME", 3, 0, 0}, "t", true),
          Fixed("TIMESTAMP", {mvs ? "TIMESTMP" : "TIMESTAMP", 10, 0, 0}, "s")};
    if (!mvs && r.dllVer >= 2)
        t->push_back(Fixed("BIGINT", {"BIGINT", 8, 0, 0}, "i"));
    if (lobs) {
        t->push_back(Fixed("CLOB", {"CLOB", 1048576, 0, 0}, "l", false, true));
        t->push_back(Fixed("BLOB", {"BLOB", 1048576, 0, 0}, "B", false, true));
    } else {   // before LOBs, a BLOB is the long text type FOR BIT DATA
        t->push_back(Fixed("BLOB", {"LONGVAR FOR BIT DATA", 32700, 0, 0}, "B", false, true));
    }
}

// What the mirror writes for SQLite's type names that name no own type of
// the release, by SQLite's affinity and the words the name holds.
FamilyType RuleType(const Release& r, const std::string& declType)
{
    std::string u = TypeWords(declType);
    int p = 0, s = 0;
    TypeNumbers(declType, &p, &s);
    switch (KqtTypeAffinity(declType)) {
    case 'I':
        if (r.family == 'O')
            return {"NUMBER", 22, BigInteger(u) ? 19 : 38, 0};
        if (BigInteger(u) && r.family == 'G' && r.dllVer == 26)
            return {"bigint", 8, 19, 0};
        if (BigInteger(u) && r.family == 'I' && r.dllVer == 21)
            return {"int8", 10, 19, 0};
        if (BigInteger(u))
            return Decimal(r, 19, 0);
        return {"integer", 4, 10, 0};
    case 'T': return Text(r, Has(u, "CHAR") && !Has(u, "VAR") && !Has(u, "VARYING"), p);
    case 'B':
        return {r.family == 'O' ? (r.dllVer == 8 ? "LONG RAW" : "BLOB") : r.family == 'I' ? "byte" : "image", 0, 0, 0};
    case 'R': return {r.family == 'O' ? "FLOAT" : "float", 8, r.family == 'O' ? 126 : 53, 0};
    default: break;
    }
    if (Has(u, "BOOL"))
        return r.family == 'O' ? FamilyType{"NUMBER", 22, 1, 0}
                               : r.family == 'I' ? FamilyType{"smallint", 2, 5, 0} : FamilyType{"bit", 1, 1, 0};
    if (Has(u, "DATETIME") || Has(u, "TIMESTAMP"))
        return DateTime(r, true);
    if (Has(u, "DATE"))
        return DateTime(r, false);
    return Decimal(r, p, s);
}

// Why the numbers of a declared type cannot be read, or "": a text that is
// no type name as SQLite reads one, a number that is no whole number, or a
// negative precision or length.
std::string NumbersProblem(const std::string& declType)
{
    const KqtTypeName n = KqtParseTypeName(declType);
    if (!n.problem.empty())
        return "a type that cannot be read: " + n.problem;
    long v = 0;
    std::string why;
    for (size_t k = 0; k < n.numbers.size(); ++k)
        if (!KqtTypeNumber(n, k, k == 0 ? 0 : INT_MIN, INT_MAX, &v, &why))
            return std::string(k == 0 ? "the precision or length " : "the scale ") + n.numbers[k] + " is " + why;
    return "";
}

// Why the numbers of an own type do not fit it, or "".
std::string OwnSizeProblem(const OwnType& t, const std::string& declType)
{
    const size_t given = KqtParseTypeName(declType).numbers.size();
    int p = 0, s = 0;
    TypeNumbers(declType, &p, &s);
    // An integer's number is a display width (TINYINT(1), SMALLINT(6)), as
    // the schemas other products dump write it: no size.
    const bool width = t.size == ' ' && t.holds.find_first_of("ik") != std::string::npos;
    if ((t.size == ' ' && given && !width) || (t.size == 'L' && given > 1))
        return "too many numbers for " + t.name + (t.size == 'L' ? "(n)" : "");
    const std::string range = "1 to " + std::to_string(t.max);
    if (t.size == 'L' && given && (p < 1 || p > t.max))
        return "length " + std::to_string(p) + " (" + range + ")";
    if (t.size == 'D' && given && (p < 1 || p > t.max))
        return "precision " + std::to_string(p) + " (" + range + ")";
    if (t.size == 'D' && (s < 0 || s > p))
        return "scale " + std::to_string(s) + " (0 to the precision)";
    return "";
}

// What the values of a type another product names are, as OwnType::holds
// letters: the types of the other families' lists, else text.
std::string UnknownKinds(const std::string& words)
{
    const struct {
        const char* word;
        const char* kinds;
    } kKnown[] = {{"UUID", "ucb"}, {"GUID", "ucb"}, {"UNIQUEIDENTIFIER", "ucb"}, {"MONEY", "n"},
                  {"BIT", "ki"},   {"IMAGE", "B"},  {"BYTE", "B"},           {"RAW", "bB"},
                  {"SERIAL", "i"}, {"BINARY_", "f"}};
    for (const auto& k : kKnown)
        if (Has(words, k.word))
            return k.kinds;
    return "cl";
}

// Why the release cannot hold a column of a declared type that names none of
// its own types, as the mirror's rules would write it, or "", with the kinds
// of value (OwnType::holds letters) the column's values are.
std::string RuleProblem(const Release& r, const std::string& declType, std::string* kinds)
{
    const std::string u = TypeWords(declType);
    int p = 0, s = 0;
    TypeNumbers(declType, &p, &s);
    const bool db2 = Db2(r);
    // SQL's "WITH TIME ZONE" and the short names of zoned times: the
    // mirror writes every release's date and time types without a zone.
    *kinds = "sc";
    if (Has(u, "WITH TIME ZONE") || Has(u, "TIMESTAMPTZ") || Has(u, "TIMETZ") || Has(u, "DATETIMEOFFSET"))
        return "a time with its zone, which the mirror writes as a time without it";
    *kinds = "tc";
    if (Has(u, "TIME") && !Has(u, "DATETIME") && !Has(u, "TIMESTAMP"))
        return "a time of day alone, which the mirror writes as no type of the release";
    *kinds = "bB";
    if (BinaryString(u) && !db2)
        return "a binary string of fixed or varying length, which the mirror writes as no type of the release";
    if (BinaryString(u) && !Has(u, "VAR") && p > 254)
        return "a fixed binary string of " + std::to_string(p) +
               " bytes (at most 254), which the mirror writes as a varying one";
    // SQLite gives INTERVAL the integer affinity of its INT; no release's
    // integer is a span of time.
    *kinds = "in";
    if (Has(u, "INTERVAL"))
        return "an interval, which the mirror would write as an integer";
    // POINT and FLOATING POINT take the same integer affinity from SQLite;
    // neither is an integer.
    *kinds = "fc";
    if (Has(u, "POINT"))
        return "a point or floating point, which the mirror would write as an integer";
    const bool decimal = Has(u, "DEC") || Has(u, "NUMERIC") || Has(u, "NUMBER");
    *kinds = "n";
    if (decimal && !KqtParseTypeName(declType).numbers.empty() && p < 1)
        return "precision " + std::to_string(p) + ", which no decimal has";
    *kinds = "fc";
    if (decimal && p > DecimalDigits(r))
        return "precision " + std::to_string(p) + " (at most " + std::to_string(DecimalDigits(r)) + ")";
    // Only Oracle's NUMBER holds a scale past its precision, the other
    // catalogs call it damage.
    *kinds = "n";
    if (decimal && s < 0)
        return "a negative scale, which the mirror would write as 0";
    if (decimal && s > p && r.family != 'O')
        return "scale " + std::to_string(s) + " past precision " + std::to_string(p);
    const char affinity = KqtTypeAffinity(declType);
    *kinds = "cl";
    if (affinity == 'T' && Has(u, "CHAR") && !Has(u, "VAR") && p > FixedCharMax(r))
        return "a fixed character string of " + std::to_string(p) + " characters (at most " +
               std::to_string(FixedCharMax(r)) + "), which the mirror writes as a varying or long one";
    // What SQLite's affinity rules leave to NUMERIC and is no decimal, date,
    // time or truth value (UUID, JSON, INTERVAL, XML...) has no type of the
    // release the mirror could write it as: a decimal would be another type.
    const bool known = affinity != 'N' || Has(u, "BOOL") || Has(u, "DATE") || Has(u, "TIMESTAMP") || decimal ||
                       (db2 && (Has(u, "DATALINK") || BinaryString(u)));
    *kinds = UnknownKinds(u);
    if (!known)
        return "a type the mirror knows no type of the release for, which it would write as a decimal";
    return "";
}

// How a schema declares a type of the list: "VARCHAR(1..255)", "MONEY".
std::string Declared(const OwnType& t)
{
    if (t.size == 'L')
        return t.name + "(1.." + std::to_string(t.max) + ")";
    if (t.size == 'D')
        return t.name + "(p,s) (p 1.." + std::to_string(t.max) + ")";
    return t.name;
}

}  // namespace

std::vector<OwnType> TypesOf(const Release& r)
{
    std::vector<OwnType> t;
    switch (r.family) {
    case 'O': OracleTypes(r, &t); break;
    case 'G':
    case 'S': SqlServerTypes(r, &t); break;
    case 'I': InformixTypes(r, &t); break;
    default: Db2Types(r, &t); break;
    }
    return t;
}

bool OwnTypeOf(const Release& r, const std::string& declType, OwnType* out)
{
    const std::string words = TypeWords(declType);
    for (const OwnType& t : TypesOf(r))
        if (t.own && words == t.name) {
            int p = 0, s = 0;
            TypeNumbers(declType, &p, &s);
            const bool given = !KqtParseTypeName(declType).numbers.empty();
            *out = t;
            if (t.size == 'L')
                out->written.length = given ? p : 1;
            if (t.size == 'D') {   // a money of no numbers: (16,2), as Informix makes it
                out->written.precision = given ? p : 16;
                out->written.scale = given ? s : 2;
            }
            return true;
        }
    return false;
}

FamilyType TypeFor(const Release& r, const std::string& declType)
{
    OwnType own;
    return OwnTypeOf(r, declType, &own) ? own.written : RuleType(r, declType);
}

int KeyLengthMax(const Release& r)
{
    if (r.family != '2')
        return INT_MAX;
    return r.dllVer == 4 ? 254 : 255;
}

bool Keyable(const Release& r, const std::string& declType, std::string* held)
{
    const FamilyType t = Db2(r) ? Db2TypeOf(r, declType) : TypeFor(r, declType);
    *held = t.name;
    if (LobName(t.name))
        return false;
    if (Upper(t.name) != "VARCHAR" || t.length <= KeyLengthMax(r))
        return true;
    *held = "VARCHAR(" + std::to_string(t.length) + "), a long string";
    return false;
}

// The bytes of one key the product holds, where its limit is below its
// columns' (SQL Server 900, Sybase 600 on its 2K pages, Informix 7 255 and
// 9.21 390; DB2 for MVS's long strings, KeyLengthMax): a key's range of
// lengths to declare is its, never a column's.
int KeyBytesMax(const Release& r)
{
    switch (r.family) {
    case 'G': return 900;
    case 'S': return 600;
    case 'I': return r.dllVer == 21 ? 390 : 255;
    default: return KeyLengthMax(r);
    }
}

std::string HoldersOf(const Release& r, const std::string& kinds, bool keyable)
{
    std::string list;
    for (OwnType t : TypesOf(r))
        if (t.holds.find_first_of(kinds) != std::string::npos && !(keyable && t.lob)) {
            if (keyable && t.size == 'L')
                t.max = std::min(t.max, KeyBytesMax(r));
            list += (list.empty() ? "" : ", ") + Declared(t);
        }
    if (list.empty())
        return "";
    return "declare one of " + std::string(r.familyName) + " " + r.name + "'s types that holds it: " + list;
}

std::string TypeProblem(const Release& r, const std::string& declType)
{
    if (const std::string why = NumbersProblem(declType); !why.empty())
        return why;
    OwnType own;
    std::string kinds, why;
    if (OwnTypeOf(r, declType, &own)) {
        why = OwnSizeProblem(own, declType);
        kinds = own.holds;
    } else {
        why = RuleProblem(r, declType, &kinds);
    }
    if (why.empty())
        return "";
    const std::string holders = HoldersOf(r, kinds, false);
    return holders.empty() ? why : why + "; " + holders;
}

bool LobName(const std::string& familyType)
{
    const std::string u = Upper(familyType);
    for (const char* lob : {"TEXT", "NTEXT", "IMAGE", "BYTE", "LONG", "LONG RAW", "CLOB", "BLOB", "DBCLOB",
                            "LONG VARCHAR", "LONGVAR", "LONG VARGRAPHIC"})
        if (u == lob)
            return true;
    return false;
}

}  // namespace vymmirror
