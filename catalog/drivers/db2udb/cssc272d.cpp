// cssc272d - binding of the DB2 UDB catalog driver: QHdynamn fills the
// driver vector of the library's release from its traits row and clears it
// again when unbound. Members a release serves in no form stay null; the
// internalise and data definition members with nothing to do for DB2 are
// hooks answering 0; members this build does not serve yet answer 7005
// naming themselves, so catalog services reports them instead of guessing.
#include "cssdbint.h"
#include "cssdb2fr.h"

#include <cstdio>

#define DB2_SUFFIX(i, m, s) s,
const char* const Db2Suffix[CSS_DRV_MEMBERS] = {DB2_MEMBERS(DB2_SUFFIX)};
#undef DB2_SUFFIX

// The member forms of 7.20: rule and default data, database lists, error
// messages, rule and default lists are not served (null); the get and list
// members are served (O) or still to come (7005); of the 45 internalise and
// data definition members those of tables, columns, indexes, keys and user
// types are operations, the others do nothing.
#define DB2_FORMS_0720 "OOOOOOOOOOOOOONNOONOOOOOOOOOOOONONN" \
                       "OOOOOHHHHHHHHOHHHHHHHHOOOOHHHOOOOHHHOHHHHHHHH"

// The name space check of 7.20: per object type code its query of request
// 22 and the limits of creator, name, qualifier and qualifier creator.
const Db2NameRule kNameRules0720[] = {
    {1, 1, 128, 128, 0, 0},  {2, 1, 128, 128, 0, 0},  {13, 1, 128, 128, 0, 0}, {3, 11, 128, 128, 0, 0},
    {6, 2, 128, 18, 0, 0},   {7, 10, 128, 128, 18, 0}, {9, 10, 128, 128, 18, 0}, {10, 10, 128, 128, 18, 0},
    {11, 10, 128, 128, 18, 0}, {8, 9, 0, 0, 18, 128},  {12, 8, 0, 0, 18, 128},  {15, 5, 8, 18, 0, 0},
    {16, 6, 8, 128, 0, 0},   {18, 7, 0, 18, 0, 0},    {23, 3, 0, 18, 0, 0},    {24, 4, 0, 18, 0, 0},
    {0, 0, 0, 0, 0, 0},
};

// The types of a routine's parameter signature and their codes.
const Db2SigType kSigTypes0720[] = {
    {"REFERENCE", 1},   {"DOUBLE", 8},    {"REAL", 10},        {"DECIMAL", 16},         {"BIGINT", 20},
    {"INTEGER", 24},    {"SMALLINT", 28}, {"CLOB", 44},        {"LONG VARCHAR", 52},    {"VARCHAR", 56},
    {"CHARACTER", 60},  {"DBCLOB", 76},   {"LONG VARGRAPHIC", 84}, {"VARGRAPHIC", 88}, {"GRAPHIC", 92},
    {"DATE", 100},      {"TIME", 104},    {"TIMESTAMP", 108},  {"BOOLEAN", 112},        {"BLOB", 124},
    {"DATALINK", 128},  {nullptr, 0},
};

// 7.10 and 6.10: no sequence operations (null) and an empty sequence data
// definition; the other members run 7.20's operations on the release's own
// statements. 6.10's column, check and routine members are the 7.20
// operations switched to their 6.10 forms by the row's Forms610.
#define DB2_FORMS_0710 "OOOOOOOOOOOOOONNOONOOOONNOOOOOONONN" \
                       "OOOOOHHHHHHHHOHHHHHHHHOOOOHHHOHOOHHHOHHHHHHHH"
#define DB2_FORMS_0610 "OOOOOOOOOOOOOONNOONOOOONNOOOOOONONN" \
                       "OOOOOHHHHHHHHOHHHHHHHHOOOOHHHOHOOHHHOHHHHHHHH"

// 7.10 checks no sequence names; 6.10 also allows a function's or a
// procedure's schema 128 characters.
const Db2NameRule kNameRules0710[] = {
    {1, 1, 128, 128, 0, 0},  {2, 1, 128, 128, 0, 0},  {13, 1, 128, 128, 0, 0}, {6, 2, 128, 18, 0, 0},
    {7, 10, 128, 128, 18, 0}, {9, 10, 128, 128, 18, 0}, {10, 10, 128, 128, 18, 0}, {11, 10, 128, 128, 18, 0},
    {8, 9, 0, 0, 18, 128},   {12, 8, 0, 0, 18, 128},  {15, 5, 8, 18, 0, 0},    {16, 6, 8, 128, 0, 0},
    {18, 7, 0, 18, 0, 0},    {23, 3, 0, 18, 0, 0},    {24, 4, 0, 18, 0, 0},    {0, 0, 0, 0, 0, 0},
};
const Db2NameRule kNameRules0610[] = {
    {1, 1, 128, 128, 0, 0},  {2, 1, 128, 128, 0, 0},  {13, 1, 128, 128, 0, 0}, {6, 2, 128, 18, 0, 0},
    {7, 10, 128, 128, 18, 0}, {9, 10, 128, 128, 18, 0}, {10, 10, 128, 128, 18, 0}, {11, 10, 128, 128, 18, 0},
    {8, 9, 0, 0, 18, 128},   {12, 8, 0, 0, 18, 128},  {15, 5, 128, 18, 0, 0},  {16, 6, 128, 128, 0, 0},
    {18, 7, 0, 18, 0, 0},    {23, 3, 0, 18, 0, 0},    {24, 4, 0, 18, 0, 0},    {0, 0, 0, 0, 0, 0},
};

// 5.20 and 5.00: the members of 6.10 (no sequence operations, an empty
// sequence data definition), each running on the 5.20 statements; a group
// not built yet answers 7005 from the embedded SQL function.
#define DB2_FORMS_0520 DB2_FORMS_0610
#define DB2_FORMS_0500 DB2_FORMS_0610

// The name space check of 5.20 and 5.00: the catalog's creators of 8
// characters and names of 18 for every object type, a procedure's name
// included; no sequences.
const Db2NameRule kNameRules0520[] = {
    {1, 1, 8, 18, 0, 0},    {2, 1, 8, 18, 0, 0},    {13, 1, 8, 18, 0, 0},   {6, 2, 8, 18, 0, 0},
    {7, 10, 8, 18, 18, 0},  {9, 10, 8, 18, 18, 0},  {10, 10, 8, 18, 18, 0}, {11, 10, 8, 18, 18, 0},
    {8, 9, 0, 0, 18, 8},    {12, 8, 0, 0, 18, 8},   {15, 5, 8, 18, 0, 0},   {16, 6, 8, 18, 0, 0},
    {18, 7, 0, 18, 0, 0},   {23, 3, 0, 18, 0, 0},   {24, 4, 0, 18, 0, 0},   {0, 0, 0, 0, 0, 0},
};

// The signature types of 5.00: its catalog has no BIGINT.
const Db2SigType kSigTypes0500[] = {
    {"REFERENCE", 1},   {"DOUBLE", 8},    {"REAL", 10},        {"DECIMAL", 16},
    {"INTEGER", 24},    {"SMALLINT", 28}, {"CLOB", 44},        {"LONG VARCHAR", 52},    {"VARCHAR", 56},
    {"CHARACTER", 60},  {"DBCLOB", 76},   {"LONG VARGRAPHIC", 84}, {"VARGRAPHIC", 88}, {"GRAPHIC", 92},
    {"DATE", 100},      {"TIME", 104},    {"TIMESTAMP", 108},  {"BOOLEAN", 112},        {"BLOB", 124},
    {"DATALINK", 128},  {nullptr, 0},
};

const Db2Release Db2Releases[] = {
    {DBMSDLLVER_DB2UDB_0720, "CSSDB22V0720", "RU0R2530", DB2_FORMS_0720, kNameRules0720, kSigTypes0720},
    {DBMSDLLVER_DB2UDB_0710, "CSSDB22V0710", "RX0C2429", DB2_FORMS_0710, kNameRules0710, kSigTypes0720, "cssc271"},
    {DBMSDLLVER_DB2UDB_0610, "CSSDB22V0610", "RX0C2329", DB2_FORMS_0610, kNameRules0610, kSigTypes0720, "cssc261",
     true, true},
    {DBMSDLLVER_DB2UDB_0520, "CSSDB22V0520", "RXC2229", DB2_FORMS_0520, kNameRules0520, kSigTypes0720, "cssc252",
     true, true},
    {DBMSDLLVER_DB2UDB_0500, "CSSDB22V0500", "RX0C2129", DB2_FORMS_0500, kNameRules0520, kSigTypes0500, "cssc250",
     true, true, true},
};
const size_t Db2ReleaseCount = sizeof Db2Releases / sizeof Db2Releases[0];
static_assert(sizeof DB2_FORMS_0720 - 1 == CSS_DRV_MEMBERS && sizeof DB2_FORMS_0710 - 1 == CSS_DRV_MEMBERS &&
              sizeof DB2_FORMS_0610 - 1 == CSS_DRV_MEMBERS);

const Db2Release* Db2ReleaseOf(uint8_t dllVer)
{
    for (const Db2Release& r : Db2Releases)
        if (r.DllVer == dllVer)
            return &r;
    return nullptr;
}

const Db2Release& Db2Own()
{
    static const Db2Release& own = *Db2ReleaseOf(DB2_OWN_DLLVER);
    return own;
}

namespace {

const Db2Release* g_bound = &Db2Own();

// The function name of member i of the bound release, for traces and texts.
void MemberName(size_t i, char* out, size_t size)
{
    std::snprintf(out, size, "%s%s", Db2Bound().Prefix, Db2Suffix[i]);
}

// A member this build does not serve yet: 7005 with its own name in Token1.
template <size_t I, class... A>
int16_t Later(A...)
{
    CssFrame fr;
    char name[40];
    MemberName(I, name, sizeof name);
    const KqtSite site{KQT_COMP_CSS, "cssc272d", name};
    ENV_ThrdDesc* td = fr.Td();
    td->Edata.ExtCode = CSSERR_INFO_UNAVAIL;
    KqtSetToken(td->Edata.Token1, name);
    td->Edata.ErrCompId = KQT_COMP_CSS;
    td->Edata.RetCode = CSSERR_INFO_UNAVAIL;
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, site, "STDX", __LINE__, "MyRet=%hd", CSSERR_INFO_UNAVAIL);
    return fr.Result(CSSERR_INFO_UNAVAIL);
}

// An internalise or data definition member with nothing to do for DB2.
template <size_t I, class... A>
int16_t Hook(A...)
{
    CssFrame fr;
    char name[40];
    MemberName(I, name, sizeof name);
    return fr.Success(KqtSite{KQT_COMP_CSS, "cssc272d", name}, __LINE__);
}

template <size_t I, class F>
void Put(F& slot, const Db2Release& rel, bool bind)
{
    const char form = rel.Forms[I];
    if (!bind || form == DB2_NONE)
        slot = nullptr;
    else if (form == DB2_HOOK)
        slot = static_cast<F>(&Hook<I>);
    else
        slot = static_cast<F>(&Later<I>);
}

}  // namespace

const Db2Release& Db2Bound() { return *g_bound; }

void Db2Bind(CSS_DBMSFvec* v, const Db2Release& rel, bool bind)
{
    if (bind)
        g_bound = &rel;
#define DB2_PUT(i, m, s) Put<i>(v->m, rel, bind);
    DB2_MEMBERS(DB2_PUT)
#undef DB2_PUT
    // The operations this build serves.
    if (bind && rel.Forms[0] == DB2_OP)
        v->pCssGetTblRec = &Db2GTbl;
    if (bind && rel.Forms[35] == DB2_OP)
        v->pCssIntTBLProc = &Db2IntTBL;
    if (bind && rel.Forms[1] == DB2_OP)
        v->pCssExpTblRec = &Db2ETbl;
    if (bind && rel.Forms[9] == DB2_OP)
        v->pCssGetTblList = &Db2TLst;
    if (bind && rel.Forms[16] == DB2_OP)
        v->pCssGetSpcData = &Db2GSpc;
    if (bind && rel.Forms[17] == DB2_OP)
        v->pCssGetSpcList = &Db2SLst;
    if (bind && rel.Forms[20] == DB2_OP)
        v->pCssGetDbmSign = &Db2GSig;
    if (bind && rel.Forms[30] == DB2_OP)
        v->pCssGetVueText = &Db2VTxt;
    if (bind && rel.Forms[3] == DB2_OP)
        v->pCssGetPKDRec = &Db2GPKd;
    if (bind && rel.Forms[10] == DB2_OP)
        v->pCssGetPKDList = &Db2PLst;
    if (bind && rel.Forms[38] == DB2_OP)
        v->pCssIntPKDProc = &Db2IntPKD;
    if (bind && rel.Forms[6] == DB2_OP)
        v->pCssGetColRec = &Db2GCol;
    if (bind && rel.Forms[7] == DB2_OP)
        v->pCssExpColRec = &Db2ECol;
    if (bind && rel.Forms[36] == DB2_OP)
        v->pCssIntCOLProc = &Db2IntCOL;
    if (bind && rel.Forms[8] == DB2_OP)
        v->pCssGetUdtData = &Db2GUdt;
    if (bind && rel.Forms[32] == DB2_OP)
        v->pCssGetUdtList = &Db2ULst;
    if (bind && rel.Forms[48] == DB2_OP)
        v->pCssIntUDTProc = &Db2IntUDT;
    if (bind && rel.Forms[71] == DB2_OP)
        v->pCssDdlUDTProc = &Db2DdlUDT;
    if (bind && rel.Forms[57] == DB2_OP)
        v->pCssDdlTBLProc = &Db2DdlTBL;
    if (bind && rel.Forms[58] == DB2_OP)
        v->pCssDdlCOLProc = &Db2DdlCOL;
    if (bind && rel.Forms[2] == DB2_OP)
        v->pCssGetIdxRec = &Db2GIdx;
    if (bind && rel.Forms[28] == DB2_OP)
        v->pCssGetSynData = &Db2GSyn;
    if (bind && rel.Forms[29] == DB2_OP)
        v->pCssGetSynList = &Db2YLst;
    if (bind && rel.Forms[13] == DB2_OP)
        v->pCssGetChkData = &Db2GChk;
    if (bind && rel.Forms[39] == DB2_OP)
        v->pCssIntCHKProc = &Db2IntCHK;
    if (bind && rel.Forms[4] == DB2_OP)
        v->pCssGetRelSet = &Db2GRel;
    if (bind && rel.Forms[5] == DB2_OP)
        v->pCssGetConSet = &Db2GCon;
    if (bind && rel.Forms[11] == DB2_OP)
        v->pCssGetRelList = &Db2RLst;
    if (bind && rel.Forms[12] == DB2_OP)
        v->pCssGetCidList = &Db2CLst;
    if (bind && rel.Forms[64] == DB2_OP)
        v->pCssDdlRELProc = &Db2DdlREL;
    if (bind && rel.Forms[22] == DB2_OP)
        v->pCssExeDbmsSrv = &Db2ESrv;
    if (bind && rel.Forms[23] == DB2_OP)
        v->pCssGetSeqRec = &Db2GSeq;
    if (bind && rel.Forms[24] == DB2_OP)
        v->pCssGetSeqList = &Db2QLst;
    if (bind && rel.Forms[65] == DB2_OP)
        v->pCssDdlSEQProc = &Db2DdlSEQ;
    if (bind && rel.Forms[19] == DB2_OP)
        v->pCssGetIdxList = &Db2ILst;
    if (bind && rel.Forms[37] == DB2_OP)
        v->pCssIntIDXProc = &Db2IntIDX;
    if (bind && rel.Forms[59] == DB2_OP)
        v->pCssDdlIDXProc = &Db2DdlIDX;
    if (bind && rel.Forms[60] == DB2_OP)
        v->pCssDdlUNQProc = &Db2DdlUNQ;
    if (bind && rel.Forms[25] == DB2_OP)
        v->pCssGetTrgData = &Db2GTri;
    if (bind && rel.Forms[27] == DB2_OP)
        v->pCssGetPrcList = &Db2FLst;
    if (bind && rel.Forms[21] == DB2_OP)
        v->pCssChkNameSpc = &Db2CNSp;
    if (bind && rel.Forms[26] == DB2_OP)
        v->pCssGetPrcData = &Db2GPrc;
    if (bind && rel.Forms[66] == DB2_OP)
        v->pCssDdlPRCProc = &Db2DdlPRC;
    if (bind && rel.Forms[67] == DB2_OP)
        v->pCssDdlFUNProc = &Db2DdlFUN;
}

void QHdynamn(int16_t mode)
{
    CssFrame fr;
    void* anchor = nullptr;
    envgfloc()->EnvGetCompDB(0, KQT_COMP_CSS, &anchor);
    const Db2Release& own = Db2Own();
    CSS_DBMSFvec* v = anchor ? static_cast<CSS_DescBlk*>(anchor)->pDBMSVec[own.DllVer] : nullptr;
    if (v)
        Db2Bind(v, own, mode == 1);
}
