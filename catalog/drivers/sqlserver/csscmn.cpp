// csscmn - the name space check of the SQL Server and Sybase drivers (module csscm80n):
// CSSCHECKHAMESPACE answers the object that holds a name, if any, as a
// two-character type code, turned here into catalog services' object type
// and, for an object that belongs to another (a constraint or trigger of a
// table), the names of that other object.
#include "cssmint.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The object type of a found code (C1, C2; a missing C2 counts as a blank):
// 2000 tells functions ('F', 'I', 'T' with a second character), 7.0 and 6.5
// do not. `flags` gets a trigger's flags.
uint8_t FoundType(bool has2000, char c1, char c2, uint8_t* flags)
{
    const bool blank = c2 == ' ';
    switch (c1) {
    case 'S': case 'U': return 1;
    case 'V': return 2;
    case 'R': return blank ? 4 : 127;
    case 'D': return 5;
    case 'Y': return 6;
    case 'C': return 7;
    case 'I': return !has2000 || blank ? 8 : 15;
    case 'K': return 9;
    case 'F': return !has2000 || blank ? 10 : 15;
    case 'Q': return 11;
    case 'T':
        if (has2000 && c2 == 'F')
            return 15;
        *flags = static_cast<uint8_t>(c2 & 7);
        return 12;
    case 'P': return 16;
    default: return 127;
    }
}

// Whether the found object belongs to another, whose names are then handed over.
bool Dependent(bool has2000, char c1, char c2)
{
    if (c1 == 'C' || c1 == 'K' || c1 == 'Q')
        return true;
    if (!has2000)
        return c1 == 'F' || c1 == 'T';
    return (c1 == 'F' && c2 == ' ') || (c1 == 'T' && c2 != 'F');
}

// The object type of a found Sybase code (C1, C2; a missing C2 counts as a
// blank) and its status word: only 12.5.0 has functions. `dependent`: the
// object belongs to another, whose names are handed over; `flags` gets a
// trigger's flags.
uint8_t SybFoundType(bool functions, char c1, char c2, int32_t status, bool* dependent, uint8_t* flags)
{
    const bool blank = c2 == ' ';
    *dependent = false;
    switch (c1) {
    case 'U': case 'S': return 1;
    case 'V': return 2;
    case 'D': return 5;
    case 'Y': return 6;
    case 'F': return functions ? 15 : 127;
    case 'P': return blank ? 16 : 127;
    case 'T':
        if (c2 != 'R')
            return 127;
        *dependent = true;
        *flags = static_cast<uint8_t>(status & 7);
        return 12;
    case 'R':
        if (c2 == 'I') {
            *dependent = true;
            return 10;
        }
        if (!blank)
            return 127;
        // A check constraint is kept as a rule with status 128.
        *dependent = status == 128;
        return *dependent ? 7 : 4;
    case '?': return 0;
    default: return 127;
    }
}

// A text input cut to the field, as the procedure takes it.
void SetCut(MssRec& in, int col, const char* s)
{
    std::string t(s ? s : "");
    t.resize(std::min(t.size(), static_cast<size_t>(in.FieldLen(col))));
    in.SetText(col, t.c_str());
}

}  // namespace

int16_t MssCNSp(CSS_HCONN hCtlgConn, CSS_CNS_CtlRec* q)
{
    MssCall c('n', "CNSp", "CheckSpaceName Failure", hCtlgConn);
    if (!q)
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "pCNS");
    // Sybase 11.3 traces as 6.5; Sybase answers a status word after the code.
    const bool m65 = c.R.Mss65 || c.R.Syb11, has2000 = c.R.Ver == 26, syb = c.R.Syb();
    const int name = syb ? 2 : 1;
    auto text = [](const char* s) { return s ? s : ""; };
    MssEntry(c, __LINE__,
             m65 ? "CheckNameSpace Entered Cid=%s Obj=%s Qual=%s QualCr=%s Type=%d"
                 : "Entered Cid=%s Obj=%s Qual=%s QualCr=%s Type=%d",
             text(q->pCreatorID), text(q->pObjectName), text(q->pObjectQualifier), text(q->pQualifierCreator),
             static_cast<int>(q->ucObjectType));
    if (!c.Svc)
        return MssNoBlock(c, __LINE__);
    MssRec in(c.List(MSS_CNSSQC)), out(c.List(MSS_CNSREC));
    SetCut(in, 0, q->pCreatorID);
    SetCut(in, 1, q->pObjectName);
    SetCut(in, 2, q->pObjectQualifier);
    SetCut(in, 3, q->pQualifierCreator);
    in.SetInt(4, q->ucObjectType);
    if (int16_t rc = MssStatementFor(c, c.R.NameSpace, 5, q->pDBA, true))
        return rc;
    int16_t rc = MssOpen(c, &in, out);
    if (rc)
        return MssFailTail(c, rc, __LINE__);
    rc = MssFetch(c, out);
    int16_t result = 0;
    if (rc == RDB_END_OF_DATA) {
        result = CSSERR_OBJ_NOT_FOUND;
    } else if (rc) {
        return MssFailTail(c, rc, __LINE__);
    } else {
        q->ucObjectTypeFound = 0;
        q->ucRefEntity = 0;
        int32_t len = 0;
        const char* code = out.Text(0, &len);
        const char c1 = len > 0 ? code[0] : ' ', c2 = len > 1 && code[1] ? code[1] : ' ';
        const uint8_t asked = q->ucObjectType;
        if (syb && (asked == 8 || asked == 9 || asked == 11)) {
            // An index holds the name: its status tells the key kinds.
            const int32_t status = out.Int(1);
            q->ucObjectTypeFound = status & 0x800 ? 9 : status & 0x2 ? 11 : 8;
        } else if (c1 == '?') {
            result = CSSERR_TYPE_CONFLICT;
        } else {
            uint8_t flags = q->ucFlags, refEntity = 0;
            bool dependent = false;
            const uint8_t found = syb ? SybFoundType(c.R.Ver == 15, c1, c2, out.Int(1), &dependent, &flags)
                                      : FoundType(has2000, c1, c2, &flags);
            if (!syb)
                dependent = Dependent(has2000, c1, c2);
            if (dependent) {
                // The caller's fields hold 64 characters: a longer name is refused, never cut.
                char creator[CSS_NAME_LEN], object[CSS_NAME_LEN];
                if (!MssName(out, name + 1, creator, sizeof creator))
                    return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "ConflictCreator");
                if (!MssName(out, name, object, sizeof object))
                    return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "ConflictName");
                if (q->pConflictCreator)
                    std::memcpy(q->pConflictCreator, creator, sizeof creator);
                if (q->pConflictObjectName)
                    std::memcpy(q->pConflictObjectName, object, sizeof object);
                refEntity = 1;
            }
            q->ucObjectTypeFound = found;
            q->ucRefEntity = refEntity;
            q->ucFlags = flags;
        }
    }
    if (int16_t closed = MssClose(c))
        return MssFailTail(c, closed, __LINE__);
    if (KqtTrcExitOn(&c.Fr.f))
        KqtTrc(&c.Fr.f, c.Site, "STDX", __LINE__, "%s",
               c.R.Pick("Exit Success", "CheckSpaceName Exit", "Exit", "CheckSpaceName Exit"));
    return c.Fr.Result(result);
}
