// csscd61n - the name space check of the DB2 for MVS driver (CNSp): whether
// the name of a new object is taken and by what. Each object type has its
// length limits (a longer part is a name DB2 for MVS cannot hold: free, no
// probe) and its probes of request 22; an index or trigger found names its
// table in the caller's conflict buffers, a trigger its event, time and
// granularity in ucFlags.
#include "cssd2int.h"
#include "csscd61v.h"
#include "cssobj.h"

#include <cstring>

namespace {

constexpr int16_t kFree = CSSERR_OBJ_NOT_FOUND;        // no object holds the name
constexpr int16_t kUnhandled = CSSERR_TYPE_CONFLICT;   // a type or table letter this driver does not check
constexpr int16_t kUnnamed = CSSERR_UNNAMED_OBJECT;    // primary keys and unique constraints have no names
constexpr int kMaxParms = 30;

const char* Str(const char* s) { return s ? s : ""; }
bool Within(const char* s, size_t max) { return std::strlen(s) <= max; }

// A function's parameter count from the leading digits of its qualifier
// (after blanks and a sign; none: 0). The value saturates at 999, so a
// long digit string cannot overflow; the caller refuses what is over 30.
int ParmCount(const char* s)
{
    while (*s == ' ')
        ++s;
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;
    int n = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        n = n >= 100 ? 999 : n * 10 + (*s - '0');
    return negative ? -n : n;
}

uint8_t TriggerFlags(const s_CSS_CNS_Rec& q)
{
    return static_cast<uint8_t>((q.event == 'I' ? 0x04 : q.event == 'U' ? 0x02 : q.event == 'D' ? 0x01 : 0) |
                                (q.time == 'A' ? 0x10 : q.time == 'B' ? 0x08 : 0) |
                                (q.granularity == 'R' ? 0x20 : q.granularity == 'S' ? 0x40 : 0));
}

// One check of a name: the probes run through the embedded SQL function,
// the first failure kept.
struct Check {
    CSS_HCONN Conn;
    int16_t Failed = 0;
    // Probe `input` with up to three strings; its output (0: nothing found,
    // or a failed probe, see Failed).
    uint8_t Probe(s_CSS_CNS_Rec& q, uint8_t input, const char* a, const char* b = nullptr, const char* c = nullptr)
    {
        if (Failed)
            return 0;
        q.input = input;
        q.output = 0;
        q.p[0] = a;
        q.p[1] = b;
        q.p[2] = c;
        Failed = MvsESql(Conn, reinterpret_cast<uint8_t*>(&q), MVS_RQ_CNSP);
        return Failed ? 0 : q.output;
    }
};

// The probes of `type`: the type found (0: none), or the code ending the check.
int16_t CheckType(Check& k, CSS_CNS_CtlRec& r, const char* cid, const char* name, const char* qual,
                  const char* qualCid)
{
    s_CSS_CNS_Rec q{};
    // Object types the release has not (triggers, routines, distinct types,
    // auxiliary tables before 6.1) are not checked.
    if (r.ucObjectType && std::strchr(MvsDiff().UncheckedTypes, r.ucObjectType))
        return kUnhandled;
    const bool named = Within(cid, MVS_CID_MAX) && Within(name, MVS_NAME_MAX);
    const auto found = [&](uint8_t type) -> int16_t {
        r.ucObjectTypeFound = type;
        return 0;
    };
    switch (r.ucObjectType) {
    case 1: case 2: case 13: case 14: case 28: {
        if (!named)
            return kFree;
        if (const uint8_t letter = k.Probe(q, 1, cid, name))
            return found(MvsTableLetterType(letter));
        return k.Probe(q, 21, cid, name) ? found(14) : kFree;
    }
    case 6:
        return named && k.Probe(q, 10, cid, name) ? found(6) : kFree;
    case 7:
        if (!named || !Within(qual, 128))
            return kFree;
        if (k.Probe(q, 3, qual, cid, name))
            return found(7);
        return Within(qual, 8) && k.Probe(q, 41, qual, cid, name) ? found(10) : kFree;
    case 10:
        if (!named || !Within(qual, 128))
            return kFree;
        if (!Within(qual, 8))
            return k.Probe(q, 3, qual, cid, name) ? found(7) : kFree;
        if (k.Probe(q, 4, qual, cid, name))
            return found(10);
        return k.Probe(q, 31, qual, cid, name) ? found(7) : kFree;
    case 8: case 12: {
        r.ucRefEntity = 1;
        if (!Within(qual, MVS_NAME_MAX) || !Within(qualCid, MVS_CID_MAX))
            return kFree;
        q.p[3] = r.pConflictCreator;
        const bool index = r.ucObjectType == 8;
        if (!k.Probe(q, index ? 5 : 9, qual, qualCid, r.pConflictObjectName))
            return kFree;
        if (!index)
            r.ucFlags = TriggerFlags(q);
        return found(r.ucObjectType);
    }
    case 9: case 11:
        return kUnnamed;
    case 15: {
        const int n = ParmCount(qual);
        if (n < 0 || n > kMaxParms || !named)
            return kFree;
        q.granularity = static_cast<char>(n);
        return k.Probe(q, 8, cid, name) ? found(15) : kFree;
    }
    case 16:
        return named && k.Probe(q, 81, cid, name) ? found(16) : kFree;
    case 18:
        return Within(cid, MVS_CID_MAX) && Within(name, 8) && k.Probe(q, 6, cid, name) ? found(18) : kFree;
    case 22:
        return Within(name, 8) && k.Probe(q, 7, name) ? found(22) : kFree;
    default:
        return kUnhandled;
    }
}

}  // namespace

int16_t MvsCNSp(CSS_HCONN hCtlgConn, CSS_CNS_CtlRec* pCnsRec)
{
    MvsOp op(MVS_M_CNSP);
    CSS_CNS_CtlRec& r = *pCnsRec;
    const char* cid = Str(r.pCreatorID);
    const char* name = Str(r.pObjectName);
    const char* qual = Str(r.pObjectQualifier);
    const char* qualCid = Str(r.pQualifierCreator);
    MvsEntry(op, __LINE__, MvsDiff().CNSpEntry, cid, name, qual, qualCid, r.ucObjectType);
    r.ucObjectTypeFound = 0;
    r.ucRefEntity = 0;
    Check k{hCtlgConn};
    int16_t rc = CheckType(k, r, cid, name, qual, qualCid);
    if (k.Failed) {
        // Every failed probe is reported under the member's title, not only -1.
        ENV_ThrdDesc* td = op.Td();
        const bool told = td->Flags & KQT_TDF_ERRACTIVE;
        rc = MvsExit(op, k.Failed, __LINE__, true);
        if (k.Failed != KQT_FAILED && !told)
            errgfloc()->ErrSysErr(op.Title, td->Edata.Token1);
        return rc;
    }
    if (rc == 0 && !r.ucObjectTypeFound)
        rc = kUnhandled;
    if (KqtTrcExitOn(&op.Fr.f))
        KqtTrc(&op.Fr.f, op.Site, "STDX", __LINE__, "Success");
    return op.Fr.Result(rc);
}
