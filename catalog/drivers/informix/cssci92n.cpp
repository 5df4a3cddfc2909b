// cssci92n - creators and the name space check of the Informix drivers
// (modules cssci92s and cssci92n, 7.23 cssci72s and cssci72n): the owners
// whose names match a pattern (CLst, CSSLCID) and what holds a name in the
// name space of an object type (CNSp, CSSCNAM, asked first in the ANSI
// form and, for most types, again in the other).
#include "cssifx.h"

namespace {

const char* Text(const char* s) { return s ? s : ""; }

template <class K>
int16_t CLst(IfxCall& c, CSS_CLCtlRec* q)
{
    typename K::CltRec in{}, out{};
    IfxSetCut(in.Owner, q->CidName);
    if (int16_t rc = IfxStatementFor(c, "CSSLCID", 1, q->pDBA))
        return rc;
    s_CSS_CidRec** next = &q->pCidRecs;
    while (*next)
        next = &(*next)->pNext;
    int32_t rows = 0;
    int16_t rc = IfxRowLoop(c, IFX_CLTSQC, in, IFX_CLTREC, out, &rows, [&]() -> int16_t {
        auto* e = static_cast<s_CSS_CidRec*>(IfxElement(q->hListHeap, sizeof(s_CSS_CidRec)));
        if (!e)
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "GetCidEle Cid=%s", q->CidName);
        if (!IfxNamed(out.Owner, c.R.Owner, e->CName, sizeof e->CName))
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "CName");
        e->pDBA = q->pDBA;
        *next = e;
        next = &e->pNext;
        return 0;
    });
    if (rc)
        return rc;
    if (rows == 0)
        return IfxNotFound(c, __LINE__, "Cid=%s", q->CidName);
    q->NumRecs = rows;
    return IfxSuccess(c, __LINE__);
}

// One call of CSSCNAM: open, one fetch, close. 0 with *row telling whether
// a row came, or the exit of a failing open, fetch or close.
template <class In, class Out>
int16_t CnsCall(IfxCall& c, const In& in, Out& out, bool* row)
{
    out = Out{};
    if (int16_t rc = IfxOpen(c, IFX_CNSSQC, &in, sizeof in, IFX_CNSREC, &out, sizeof out))
        return IfxFailTail(c, rc, __LINE__);
    int16_t rc = IfxFetch(c, IFX_CNSREC);
    int16_t closed = IfxClose(c);
    if (rc != 0 && rc != RDB_END_OF_DATA)
        return IfxFailTail(c, rc, __LINE__);
    if (closed)
        return IfxFailTail(c, closed, __LINE__);
    *row = rc == 0;
    return 0;
}

// The kinds of the requested types.
bool TableLike(uint8_t t) { return t == 1 || t == 2 || t == 14 || t == 25; }
bool ConstraintLike(uint8_t t) { return t == 7 || t == 9 || t == 10 || t == 11 || t == 26; }

uint8_t TableFound(char letter, uint8_t type, bool ansi)
{
    switch (letter) {
    case 'T': return 1;
    case 'V': return 2;
    case 'S': return 14;
    // Every synonym of an ANSI database is private.
    case 'P': return ansi && type == 14 ? 14 : 25;
    default: return 0;
    }
}

uint8_t ConstraintFound(char letter)
{
    switch (letter) {
    case 'C': return 7;
    case 'N': return 26;
    case 'P': return 9;
    case 'R': return 10;
    case 'U': return 11;
    default: return 127;
    }
}

// A trigger's event as the name space check's flags.
uint8_t TriggerFlags(char letter)
{
    switch (letter) {
    case 'I': return 4;
    case 'U': return 2;
    case 'D': return 1;
    default: return 0;
    }
}

template <class K>
int16_t CNSp(IfxCall& c, CSS_CNS_CtlRec* q)
{
    const bool ansi = c.Conn && c.Conn->pAttr && c.Conn->pAttr->IfxANSI;
    const uint8_t type = q->ucObjectType;
    typename K::CnsSQC in{};
    // A name longer than its field names no object of the release; cut, it
    // could name another.
    if (!IfxSet(in.Creator, q->pCreatorID) || !IfxSet(in.Object, q->pObjectName) ||
        !IfxSet(in.Qualifier, q->pObjectQualifier) || !IfxSet(in.QualCr, q->pQualifierCreator))
        return IfxPlain(c, __LINE__, CSSERR_OBJ_NOT_FOUND);
    in.ObjType = type;
    in.IsANSI = 1;
    if (int16_t rc = IfxStatementFor(c, "CSSCNAM", 6, q->pDBA))
        return rc;
    typename K::CnsRec out{};
    bool row = false;
    if (int16_t rc = CnsCall(c, in, out, &row))
        return rc;
    if (!row) {
        // Not under the requested owner: does another owner hold the name?
        if ((!ansi && type != 25) || (ansi && type == 8)) {
            in.IsANSI = 0;
            if (int16_t rc = CnsCall(c, in, out, &row))
                return rc;
            if (row) {
                char owner[CSS_NAME_LEN];
                IfxTrim(out.ConflictCreator, c.R.Owner, owner, sizeof owner);
                if (q->pConflictCreator)
                    std::memcpy(q->pConflictCreator, owner, std::strlen(owner) + 1);
                return IfxPlain(c, __LINE__, CSSERR_OBJ_NOT_CREATABLE);
            }
        }
        return IfxPlain(c, __LINE__, CSSERR_OBJ_NOT_FOUND);
    }
    const char letter = out.FoundObjType.C;
    int16_t result = 0;
    bool names = false;
    q->ucObjectTypeFound = 0;
    q->ucRefEntity = 0;
    if (TableLike(type)) {
        q->ucObjectTypeFound = TableFound(letter, type, ansi);
    } else if (ConstraintLike(type)) {
        q->ucObjectTypeFound = ConstraintFound(letter);
        names = true;
    } else if (type == 8 || type == 12) {
        q->ucObjectTypeFound = type;
        names = true;
        if (type == 12)
            q->ucFlags = TriggerFlags(letter);
    } else if (letter == '?') {
        result = CSSERR_TYPE_CONFLICT;
    } else {
        q->ucObjectTypeFound = type;
    }
    if (names) {
        q->ucRefEntity = 1;
        // Lengths are read within the fields, trailing blanks dropped.
        if (q->pConflictCreator)
            IfxTrim(out.ConflictCreator, c.R.Owner, q->pConflictCreator, CSS_NAME_LEN);
        if (q->pConflictObjectName)
            IfxTrim(out.ConflictObject, c.R.Name, q->pConflictObjectName, CSS_NAME_LEN);
    }
    return IfxPlain(c, __LINE__, result);
}

}  // namespace

int16_t IfxCLst(CSS_HCONN hCtlgConn, CSS_CLCtlRec* q)
{
    IfxCall c('s', "CLst", "CidList Failure", hCtlgConn);
    IfxEntry(c, __LINE__, "%s", q ? q->CidName : "");
    if (!c.Svc)
        return IfxNoBlock(c, __LINE__);
    if (!q)
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "pCLCtl");
    return IfxIs921() ? CLst<Ifx921>(c, q) : CLst<Ifx723>(c, q);
}

int16_t IfxCNSp(CSS_HCONN hCtlgConn, CSS_CNS_CtlRec* q)
{
    IfxCall c('n', "CNSp", "CheckSpaceName Failure", hCtlgConn);
    if (!q) {
        IfxEntry(c, __LINE__, "%s", "");
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "pCNS");
    }
    IfxEntry(c, __LINE__, "%s.%s.%s.%s Type=%d", Text(q->pCreatorID), Text(q->pObjectName),
             Text(q->pObjectQualifier), Text(q->pQualifierCreator), static_cast<int>(q->ucObjectType));
    if (!c.Svc)
        return IfxNoBlock(c, __LINE__);
    return IfxIs921() ? CNSp<Ifx921>(c, q) : CNSp<Ifx723>(c, q);
}
