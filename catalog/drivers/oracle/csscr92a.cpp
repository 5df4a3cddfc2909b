// csscr92a - synonyms of the Oracle catalog driver: GSyn looks one synonym
// up by creator and name, YLst lists them by two patterns, DdlSYN copies a
// cached synonym's public flag and link into its data definition object.
#include "csscr92.h"

namespace {

enum { SyCid, SyName };
// These indexes pick the fields of OraSynRec in the reads of OraGSyn, so a change of order here
// has to go with one in that record.
enum { SyObj, SyCidNum, SyRefNum, SyRefType, SyPublic, SyOwner, SySynName, SyRefOwner, SyRefName, SyRefLink };
enum { YlPublic, YlRemote, YlCid, YlName, YlRefOwner, YlRefName };

// The kind of the object a synonym stands for, in catalog services' numbers.
int16_t RefKind(int32_t catalogType)
{
    // Numbers without a case of their own fall to 127: type 4 gives 2, type 0 gives 255, and 1 or
    // 3 gives 127.
    switch (catalogType) {
    case 0: return 255;
    case 2: return 1;
    case 4: return 2;
    case 5: return 14;
    case 6: return 3;
    case 7: return 16;
    case 8: return 15;
    case 9: return 17;
    default: return 127;
    }
}

}  // namespace

int16_t OraGSyn(CSS_HCONN conn, s_CSS_SynRec* rec)
{
    OraCall c('a', "GSyn", "Get Synonym Failure", conn);
    const char* alias = rec->pDBA && rec->pDBA->pName ? rec->pDBA->pName : "";
    OraEntry(c, __LINE__, "%s.%s.%s", alias, rec->Owner, rec->Name);
    c.Owner = rec->pDBA ? rec->pDBA->pStoredProcQual : nullptr;
    OraRec in(OraSynSQC), r(OraSynRec);
    in.SetVar(SyCid, OraPattern(rec->Owner, sizeof rec->Owner));
    in.SetVar(SyName, OraPattern(rec->Name, sizeof rec->Name));
    const int16_t rc = OraOneRow(c, PrcGetSynData, &in, &r);
    // End of data is itself a nonzero code, so it has to be asked before the general failure test
    // or a missing synonym would be reported as a failed call.
    if (rc == RDB_END_OF_DATA)
        return OraNotFound(c, __LINE__, "%s.%s", rec->Owner, rec->Name);
    if (rc)
        return OraFail(c, rc, __LINE__);
    // From here the record is overwritten. Owner and Name held the search patterns until now,
    // which is why the not-found text above could still print them.
    rec->SubType = 'S';
    rec->CidIntId = r.Int(SyCidNum);
    rec->DBMSIntId = r.Int(SyObj);
    rec->RefIntId = r.Int(SyRefNum);
    rec->Public = static_cast<uint8_t>(r.Chr(SyPublic));
    // Each name terminated: a shorter name never keeps the tail of the one before.
    OraCopy(rec->Owner, sizeof rec->Owner, r.Var(SyOwner));
    OraCopy(rec->Name, sizeof rec->Name, r.Var(SySynName));
    OraCopy(rec->RefOwner, sizeof rec->RefOwner, r.Var(SyRefOwner));
    OraCopy(rec->RefName, sizeof rec->RefName, r.Var(SyRefName));
    const std::string_view link = r.Var(SyRefLink);
    // The empty test comes first because front() on an empty view is undefined. Without a usable
    // link RefLName keeps what the caller left in it.
    if (!link.empty() && link.front() != '~')
        OraCopy(rec->RefLName, sizeof rec->RefLName, link);
    rec->RefType = RefKind(r.Int(SyRefType));
    return OraSuccess(c, __LINE__);
}

int16_t OraYLst(CSS_HCONN conn, s_CSS_YLCtlRec* rec)
{
    OraCall c('a', "YLst", "Get SynList Failure", conn);
    OraEntry(c, __LINE__, "%s.%s", rec->CidName, rec->SynName);
    c.Owner = rec->pDBA ? rec->pDBA->pStoredProcQual : nullptr;
    c.NotFoundRc = CSSERR_OBJ_NOT_FOUND;
    // Bit 0 of RecType must be set: 3 goes on, 2 ends as not found before a cursor is opened.
    if (!(rec->RecType & 1))
        return OraNotFound(c, __LINE__, "%s.%s", rec->CidName, rec->SynName);
    OraRec in(OraYltSQC), r(OraYltRec);
    in.SetVar(0, OraPattern(rec->CidName, sizeof rec->CidName));
    in.SetVar(1, OraPattern(rec->SynName, sizeof rec->SynName));
    OraCursor cur(c, PrcSynList);
    if (int16_t rc = cur.Open(&in, &r, rec->SelMode & 3))
        return OraFail(c, rc, __LINE__);
    // tail points at the place the next element is hung on: first the record's list head, then the
    // pNext of the last element. With no rows the head is left untouched.
    s_CSSSynList** tail = &rec->pSynList;
    int32_t count = 0;
    bool refused = false;
    const int16_t rc = OraEachRow(cur, &refused, [&]() -> int16_t {
        auto* e = static_cast<s_CSSSynList*>(OraAllocZero(rec->hListHeap, sizeof(s_CSSSynList)));
        if (!e) {
            // The views are made into strings because %s needs terminated text.
            const std::string cid(r.Var(YlCid)), name(r.Var(YlName));
            return OraNoStorage(c, __LINE__, "GetPrcEle %s.%s", cid.c_str(), name.c_str());
        }
        e->Public = r.Chr(YlPublic);
        e->Remote = r.Chr(YlRemote);
        e->SubType = 'S';
        OraCopy(e->CreatorID, sizeof e->CreatorID, r.Var(YlCid));
        OraCopy(e->Name, sizeof e->Name, r.Var(YlName));
        OraCopy(e->RefCreatorID, sizeof e->RefCreatorID, r.Var(YlRefOwner));
        OraCopy(e->RefName, sizeof e->RefName, r.Var(YlRefName));
        *tail = e;
        // An element is linked only after its fields are filled, so a stop half way leaves a chain
        // of finished elements.
        tail = &e->pNext;
        ++count;
        return 0;
    });
    return OraListEnd(c, __LINE__, rc, refused, count, &rec->NumRecs, "%s.%s", rec->CidName, rec->SynName);
}

int16_t OraDdlSYN(s_CSSIntSyn* syn, s_CSSDDL_Synonym* obj, int16_t)
{
    OraCall c('a', "DdlSYN", "Update Fields Failure", nullptr);
    OraEntry(c, __LINE__, "%s.%s", syn && syn->pCid && syn->pCid->pCIDName ? syn->pCid->pCIDName : "",
             syn && syn->pName ? syn->pName : "");
    if (!syn || !obj)
        return OraSuccess(c, __LINE__);
    auto* o = CssDdlOraPart<s_Oracle8_Syn>(obj);
    // Only the pointer is taken, so the cached synonym's link text has to outlive the object.
    o->pDBLink = syn->pLink;
    o->Public = static_cast<char>(syn->Public);
    return OraSuccess(c, __LINE__);
}
