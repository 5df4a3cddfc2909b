// cssc272n - the name space check of the DB2 UDB driver (CNSp, request 22):
// whether a new object's name is taken and by what, with the limits of the
// name parts and the queries of the release's rules; a routine's parameter
// types as the binary signature the function query sends (BuildSignature).
#include "cssdbint.h"
#include "cssobj.h"
#include "envcgref.h"
#include "rdbvec.h"

#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// Sizes the signature buffer at two bytes per parameter, 180 bytes in all, and caps the counts
// accepted below.
constexpr int kMaxParms = 90;

// The release's rule table ends at the entry whose Type is 0, so type 0 finds no rule. The first
// match wins, and null tells the caller the type cannot be checked.
const Db2NameRule* RuleOf(uint8_t type)
{
    for (const Db2NameRule* r = Db2Bound().NameRules; r && r->Type; ++r)
        if (r->Type == type)
            return r;
    return nullptr;
}

// A limit of 0 means the part is unlimited, and a null text counts as empty.
bool Within(const char* s, uint16_t max) { return !max || std::strlen(s ? s : "") <= max; }

// The decimal integer the text begins with: leading blanks and a sign
// allowed, 0 when no digit follows; held within -1 and 91, enough to refuse.
int CountOf(const char* s)
{
    while (*s == ' ' || *s == '\t')
        ++s;
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;
    int n = 0;
    // Clamping at every digit keeps n from overflowing on long input: "1000" runs 1, 10, 91, 91.
    for (; std::isdigit(static_cast<unsigned char>(*s)); ++s)
        n = std::min(n * 10 + (*s - '0'), kMaxParms + 1);
    // Any negative number becomes -1, so "-5" gives -1 while "-0" gives 0.
    return negative && n ? -1 : n;
}

// The type found from the query's output.
uint8_t FoundType(uint8_t query, uint8_t output)
{
    // Queries 1 and 10 can meet several kinds of object, so their output letter decides. For the
    // others the query number alone does, as query 9 gives type 8. A result of 0 becomes a type
    // conflict in Db2CNSp.
    switch (query) {
    case 1: return output == 'T' || output == 'S' ? 1 : output == 'V' ? 2 : output == 'A' ? 13 : 0;
    case 10: return output == 'K' ? 7 : output == 'P' ? 9 : output == 'F' ? 10 : output == 'U' ? 11 : 0;
    default: {
        static const uint8_t kFound[] = {0, 0, 6, 23, 24, 15, 16, 18, 12, 8, 0, 3};
        return query < sizeof kFound ? kFound[query] : 0;
    }
    }
}

// Event, time and granularity use separate bits, so the sums never collide: 'I', 'A', 'R' give 4 +
// 16 + 32 = 52. An unknown letter adds 0.
uint8_t TriggerFlags(const s_CSS_CNS_Rec& q)
{
    return static_cast<uint8_t>((q.event == 'I' ? 4 : q.event == 'U' ? 2 : q.event == 'D' ? 1 : 0) +
                                (q.time == 'A' ? 16 : q.time == 'B' ? 8 : 0) +
                                (q.granularity == 'R' ? 32 : q.granularity == 'S' ? 64 : 0));
}

void TraceExit(Db2Op& op, int32_t line)
{
    if (KqtTrcExitOn(&op.Fr.f))
        KqtTrc(&op.Fr.f, op.Site, "STDX", line, "CheckNameSpace Exit");
}

}  // namespace

// Turns a comma-separated list of type names into two-byte type identifiers and returns 0, or -1
// on an unknown or empty name or on more names than npar. The signature must hold 180 bytes, since
// all of them are cleared first; positions without a name stay zero.
int BuildSignature(const char* par, int npar, uint8_t* signature, uint8_t fBigEndian, const Db2SigType* types)
{
    std::memset(signature, 0, 2 * kMaxParms);
    const std::string s = par ? par : "";   // the caller's text stays as it is
    npar = std::min(npar, kMaxParms);
    size_t pos = 0;
    for (int n = 0; pos < s.size(); ++n) {
        // Tested before anything is written; with npar capped at 90, this keeps n inside the
        // buffer.
        if (n >= npar)
            return -1;
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
            ++pos;
        size_t end = s.find(',', pos);
        const size_t next = end == std::string::npos ? s.size() : end + 1;
        if (end == std::string::npos)
            end = s.size();
        while (end > pos && (s[end - 1] == ' ' || s[end - 1] == '\t'))
            --end;
        const std::string name = s.substr(pos, end - pos);
        const Db2SigType* t = types;
        // An empty name, as between the commas of "A,,B", matches nothing and runs to the table's
        // end, so it is refused.
        while (t && t->Name && (name.empty() || strcasecmp(t->Name, name.c_str()) != 0))
            ++t;
        if (!t || !t->Name)
            return -1;
        // The bytes follow the database server's order, not this machine's: an Id of 0x0102 is
        // stored as 01 02 for big endian and 02 01 otherwise.
        signature[2 * n] = static_cast<uint8_t>(fBigEndian ? t->Id >> 8 : t->Id);
        signature[2 * n + 1] = static_cast<uint8_t>(fBigEndian ? t->Id : t->Id >> 8);
        pos = next;
    }
    return 0;
}

// Returns 0 when the name is taken, with the kind in ucObjectTypeFound, and CSSERR_OBJ_NOT_FOUND
// when it is free.
int16_t Db2CNSp(CSS_HCONN hCtlgConn, CSS_CNS_CtlRec* pCnsRec)
{
    Db2Op op("cssc272n", "CNSp", "CheckNameSpace Failure");
    CSS_CNS_CtlRec& r = *pCnsRec;
    const char* cid = r.pCreatorID ? r.pCreatorID : "";
    const char* name = r.pObjectName ? r.pObjectName : "";
    const char* qual = r.pObjectQualifier ? r.pObjectQualifier : "";
    const char* qualCid = r.pQualifierCreator ? r.pQualifierCreator : "";
    if (KqtTrcEntryOn(&op.Fr.f))
        KqtTrc(&op.Fr.f, op.Site, "STDE", __LINE__, "CheckNameSpace Entered Cid=%s Obj=%s Qual=%s QualCr=%s Type=%d",
               cid, name, qual, qualCid, r.ucObjectType);
    // Cleared before the first return, so no refusal leaves an earlier call's answer behind.
    r.ucObjectTypeFound = 0;
    r.ucRefEntity = 0;
    const uint8_t type = r.ucObjectType;
    const Db2NameRule* rule = RuleOf(type);
    if (!rule) {
        TraceExit(op, __LINE__);
        return op.Fr.Result(CSSERR_TYPE_CONFLICT);
    }
    if (type == 8 || type == 12)
        r.ucRefEntity = 1;
    // An overlong part gets the same code as a free name, without running a query.
    if (!Within(cid, rule->CreatorMax) || !Within(name, rule->NameMax) || !Within(qual, rule->QualMax) ||
        !Within(qualCid, rule->QualCreatorMax)) {
        TraceExit(op, __LINE__);
        return op.Fr.Result(CSSERR_OBJ_NOT_FOUND);
    }
    s_CSS_CNS_Rec q{};
    q.input = rule->Query;
    int16_t count = 0;
    uint8_t signature[2 * kMaxParms];
    switch (rule->Query) {
    case 3: case 4: case 7: q.p[0] = name; break;
    case 8: case 9: q.p[0] = qual; q.p[1] = qualCid; q.p[2] = r.pConflictObjectName; q.p[3] = r.pConflictCreator; break;
    case 10: q.p[0] = qual; q.p[1] = cid; q.p[2] = name; break;
    default: q.p[0] = cid; q.p[1] = name; break;
    }
    // Here the qualifier carries the parameter count and the qualifier's creator the type list.
    // The test compares pointers, not texts: passing the creator's own pointer means no signature
    // is given.
    if ((type == 15 || type == 16) && r.pQualifierCreator != r.pCreatorID) {
        const int n = CountOf(qual);
        if (n < 0 || n > kMaxParms) {   // a negative count is refused as one above 90
            TraceExit(op, __LINE__);
            return op.Fr.Result(CSSERR_OBJ_NOT_FOUND);
        }
        count = static_cast<int16_t>(n);
        s_RDBConnAttr attr{};
        auto* rdb = static_cast<RDB_PubFunc*>(EnvBind.pCompVec[KQT_COMP_RDB]);
        if (int16_t rc = rdb ? rdb->RDBGetConnAttr(static_cast<s_RDBConnCB*>(hCtlgConn), &attr) : KQT_FAILED) {
            TraceExit(op, __LINE__);
            return op.Fr.Result(rc);
        }
        if (BuildSignature(qualCid, count, signature, attr.DbmsIsBigEndian, Db2Bound().SigTypes)) {
            TraceExit(op, __LINE__);
            return op.Fr.Result(KQT_FAILED);
        }
        // These point at locals of this function, which therefore have to stay in scope until
        // Db2ESql has run.
        q.p[2] = &count;
        q.p[3] = signature;
    }
    if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(&q), DB2_RQ_CNSP))
        return Db2FailKeep(op, rc, __LINE__);
    int16_t result = 0;
    if (!q.output)
        result = CSSERR_OBJ_NOT_FOUND;
    else {
        r.ucObjectTypeFound = FoundType(q.input, q.output);
        if (type == 12) {
            r.ucFlags = TriggerFlags(q);
        }
        if (!r.ucObjectTypeFound)
            result = CSSERR_TYPE_CONFLICT;
    }
    TraceExit(op, __LINE__);
    return op.Fr.Result(result);
}
