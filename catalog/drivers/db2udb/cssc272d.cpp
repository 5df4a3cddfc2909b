// cssc272d - binding of the DB2 UDB catalog driver: QHdynamn fills the
// driver vector of the library's release from its traits row and clears it
// again when unbound. Members a release serves in no form stay null; the
// internalise and data definition members with nothing to do for DB2 are
// hooks in their group's module that trace and answer 0.
#include "cssdbint.h"
#include "cssdb2fr.h"

#include <cstddef>

// The member forms of 7.20: rule and default data, database lists, error
// messages, rule and default lists are not served (null); the other get and
// list members are operations (O); of the 45 internalise and data definition
// members those of tables, columns, indexes, keys, relationships, sequences,
// routines and user types are operations, the others hooks (H).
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
// sequence data definition), each running on the 5.20 statements.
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

// The members by their place in the vector.
#define DB2_INDEX(i, m, s) DB2_M_##m = i,
enum Db2Member : size_t { DB2_MEMBERS(DB2_INDEX) };
#undef DB2_INDEX

// A member the release serves, as an operation or as a hook.
template <class F, class G>
void Put(F& slot, G fn, char form)
{
    if (form != DB2_NONE)
        slot = fn;
}

}  // namespace

const Db2Release& Db2Bound() { return *g_bound; }

void Db2Bind(CSS_DBMSFvec* v, const Db2Release& rel, bool bind)
{
    if (bind)
        g_bound = &rel;
#define DB2_CLEAR(i, m, s) v->m = nullptr;
    DB2_MEMBERS(DB2_CLEAR)
#undef DB2_CLEAR
    if (!bind)
        return;
#define DB2_PUT(m, fn) Put(v->m, &fn, rel.Forms[DB2_M_##m])
    DB2_PUT(pCssGetTblRec, Db2GTbl);
    DB2_PUT(pCssExpTblRec, Db2ETbl);
    DB2_PUT(pCssGetIdxRec, Db2GIdx);
    DB2_PUT(pCssGetPKDRec, Db2GPKd);
    DB2_PUT(pCssGetRelSet, Db2GRel);
    DB2_PUT(pCssGetConSet, Db2GCon);
    DB2_PUT(pCssGetColRec, Db2GCol);
    DB2_PUT(pCssExpColRec, Db2ECol);
    DB2_PUT(pCssGetUdtData, Db2GUdt);
    DB2_PUT(pCssGetTblList, Db2TLst);
    DB2_PUT(pCssGetPKDList, Db2PLst);
    DB2_PUT(pCssGetRelList, Db2RLst);
    DB2_PUT(pCssGetCidList, Db2CLst);
    DB2_PUT(pCssGetChkData, Db2GChk);
    DB2_PUT(pCssGetSpcData, Db2GSpc);
    DB2_PUT(pCssGetSpcList, Db2SLst);
    DB2_PUT(pCssGetIdxList, Db2ILst);
    DB2_PUT(pCssGetDbmSign, Db2GSig);
    DB2_PUT(pCssChkNameSpc, Db2CNSp);
    DB2_PUT(pCssExeDbmsSrv, Db2ESrv);
    DB2_PUT(pCssGetSeqRec, Db2GSeq);
    DB2_PUT(pCssGetSeqList, Db2QLst);
    DB2_PUT(pCssGetTrgData, Db2GTri);
    DB2_PUT(pCssGetPrcData, Db2GPrc);
    DB2_PUT(pCssGetPrcList, Db2FLst);
    DB2_PUT(pCssGetSynData, Db2GSyn);
    DB2_PUT(pCssGetSynList, Db2YLst);
    DB2_PUT(pCssGetVueText, Db2VTxt);
    DB2_PUT(pCssGetUdtList, Db2ULst);

    DB2_PUT(pCssIntTBLProc, Db2IntTBL);
    DB2_PUT(pCssIntCOLProc, Db2IntCOL);
    DB2_PUT(pCssIntIDXProc, Db2IntIDX);
    DB2_PUT(pCssIntPKDProc, Db2IntPKD);
    DB2_PUT(pCssIntCHKProc, Db2IntCHK);
    DB2_PUT(pCssIntTRIProc, Db2IntTRI);
    DB2_PUT(pCssIntRELProc, Db2IntREL);
    DB2_PUT(pCssIntSEQProc, Db2IntSEQ);
    DB2_PUT(pCssIntPRCProc, Db2IntPRC);
    DB2_PUT(pCssIntFUNProc, Db2IntFUN);
    DB2_PUT(pCssIntPKGProc, Db2IntPKG);
    DB2_PUT(pCssIntALSProc, Db2IntALS);
    DB2_PUT(pCssIntSYNProc, Db2IntSYN);
    DB2_PUT(pCssIntUDTProc, Db2IntUDT);
    DB2_PUT(pCssIntRULProc, Db2IntRUL);
    DB2_PUT(pCssIntDFTProc, Db2IntDFT);
    DB2_PUT(pCssIntTSPProc, Db2IntTSP);
    DB2_PUT(pCssIntCLSProc, Db2IntCLS);
    DB2_PUT(pCssIntBUFProc, Db2IntBUF);
    DB2_PUT(pCssIntSTGProc, Db2IntSTG);
    DB2_PUT(pCssIntNODProc, Db2IntNOD);
    DB2_PUT(pCssIntROLProc, Db2IntROL);

    DB2_PUT(pCssDdlTBLProc, Db2DdlTBL);
    DB2_PUT(pCssDdlCOLProc, Db2DdlCOL);
    DB2_PUT(pCssDdlIDXProc, Db2DdlIDX);
    DB2_PUT(pCssDdlUNQProc, Db2DdlUNQ);
    DB2_PUT(pCssDdlPKDProc, Db2DdlPKD);
    DB2_PUT(pCssDdlCHKProc, Db2DdlCHK);
    DB2_PUT(pCssDdlTRIProc, Db2DdlTRI);
    DB2_PUT(pCssDdlRELProc, Db2DdlREL);
    // A release without sequences leaves their data definition as it is.
    if (rel.Forms[DB2_M_pCssDdlSEQProc] == DB2_OP)
        DB2_PUT(pCssDdlSEQProc, Db2DdlSEQ);
    else
        DB2_PUT(pCssDdlSEQProc, Db2DdlSEQNone);
    DB2_PUT(pCssDdlPRCProc, Db2DdlPRC);
    DB2_PUT(pCssDdlFUNProc, Db2DdlFUN);
    DB2_PUT(pCssDdlPKGProc, Db2DdlPKG);
    DB2_PUT(pCssDdlALSProc, Db2DdlALS);
    DB2_PUT(pCssDdlSYNProc, Db2DdlSYN);
    DB2_PUT(pCssDdlUDTProc, Db2DdlUDT);
    DB2_PUT(pCssDdlRULProc, Db2DdlRUL);
    DB2_PUT(pCssDdlDFTProc, Db2DdlDFT);
    DB2_PUT(pCssDdlTSPProc, Db2DdlTSP);
    DB2_PUT(pCssDdlCLSProc, Db2DdlCLS);
    DB2_PUT(pCssDdlBUFProc, Db2DdlBUF);
    DB2_PUT(pCssDdlSTGProc, Db2DdlSTG);
    DB2_PUT(pCssDdlNODProc, Db2DdlNOD);
    DB2_PUT(pCssDdlROLProc, Db2DdlROL);
#undef DB2_PUT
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
