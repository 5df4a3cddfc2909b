// cssifx.h - what the modules of the Informix catalog drivers share: the
// release traits (IDS 9.21 and ODS 7.23 differ in their name widths, their
// procedure prefix and their DBMSDLLVer), the column-vector block
// ("InformixColVec", 46 lists), the procedure records laid out by the
// widths of a release, one member call (statement, cursor, trimming, exits)
// and the driver's parts of catalog services' records.
//
// One source serves the two libraries rx0cssi1 (9.21, DBMSDLLVer 21) and
// rx0cssi0 (7.23, 20); each adds a unit naming its release (IfxRel). The
// drivers keep no state between calls but the block built at binding.
#pragma once

#include "cssddl.h"
#include "cssdrvtx.h"
#include "cssint.h"
#include "cssobj.h"
#include "cssrel.h"
#include "kqtfrm.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

// ---- release traits -----------------------------------------------------------------
struct IfxTraits {
    uint8_t Ver;                 // DBMSDLLVer, also the DBMSRel of a table's part
    const char* Fn;              // function prefix "CSSIFXV0921"
    const char* Mod;             // module prefix "cssci92"
    const char* Prefix;          // procedure prefix "KQTI92V101_"
    int Owner;                   // owner and creator columns: 32 / 8
    int Name;                    // name columns: 64 / 18
    int Loc;                     // synonym location columns: 64 / 37
    int Desc;                    // buffer of a delimited name in the describe text: 67 / 48
};
// The release of this library (cssci92, cssci72).
const IfxTraits& IfxRel();
// The traits of a release (21, 20), null for another.
const IfxTraits* IfxTraitsOf(uint8_t ver);

// ---- the column-vector block ------------------------------------------------------
// The lists in the block's order.
enum IfxList : int {
    IFX_TBLREC, IFX_TBLEXP, IFX_VUEEXP, IFX_VUETXT, IFX_TBLSQC, IFX_TBLEQC, IFX_FDSREC, IFX_DSPSQC,
    IFX_COLREC, IFX_COLEXP, IFX_CHKREC, IFX_CHKTXT, IFX_CHKSQC, IFX_IDXREC, IFX_UNQREC, IFX_PKDREC,
    IFX_RELREC, IFX_RELSQC, IFX_CONREC, IFX_CONSQC, IFX_PLTREC, IFX_PLTSQC, IFX_TLTREC, IFX_TLTSQC,
    IFX_RLTREC, IFX_RLTSQC, IFX_CLTREC, IFX_CLTSQC, IFX_DLTREC, IFX_ILTREC, IFX_ILTSQC, IFX_SIGREC,
    IFX_SIGSQC, IFX_CNSSQC, IFX_CNSREC, IFX_VIOREC, IFX_DEPSQC, IFX_DEPREC, IFX_TRIREC, IFX_TRITXT,
    IFX_PRCREC, IFX_PRCTXT, IFX_SYNREC, IFX_FLTSQC, IFX_FLTREC, IFX_YLTREC,
    IFX_LIST_COUNT,
    IFX_NO_LIST = -1             // a procedure without parameters
};
static_assert(IFX_LIST_COUNT == 46);

// The rows of one list.
struct IfxRows {
    const s_RDB_ImportColDef* Rows;
    int16_t Count;
};
// The row tables of a release, in the block's order.
const IfxRows* IfxRowTables(uint8_t ver);

struct CSS_IFX_ColVec {
    FRM_FootPrint Header;        // "InformixColVec", CBId 4
    RDB_ColList* p[IFX_LIST_COUNT];
};
constexpr int16_t IFX_VSTG_POOL = 254;
// Bytes of the block (header, pointers, one area per list).
uint32_t IfxBlockSize(uint8_t ver);

// ---- procedure records --------------------------------------------------------------
// A VARCHAR(n) field: a 16-bit length, the text and a terminating zero.
template <int N>
struct IfxVar {
    int16_t Len;
    char Text[N + 1];
};
// A CHAR(1) field: the character and a terminating zero.
struct IfxChr {
    char C;
    char Z;
};

// CSSGOBJ's parameters and result; O owner width, N name width, L location width.
template <int O, int N>
struct IfxObjSQC {
    IfxVar<O> Owner;
    IfxVar<N> Obj;
};
template <int O, int N, int L>
struct IfxObjRec {
    int32_t TspNumId, ObjNumId, RowCount, FExt, NExt;
    int16_t ColCount;
    IfxChr Type, Lock;
    IfxVar<O> Owner;
    IfxVar<N> TblName;
    IfxVar<L> SynLoc;
    IfxVar<O> SynOwner;
    IfxVar<N> SynName;
};
// The parameter of every procedure that takes one object number.
struct IfxObjEQC {
    int32_t ObjNumIn;
};
template <int N>
struct IfxObjExp {
    int32_t TblChks, InsTrig, UpdTrig, DelTrig;
    IfxVar<N> DBSpName;
};
// View text pieces keep 64 characters in both releases.
constexpr int IFX_VUE_PIECE = 64;
struct IfxVueTxt {
    int16_t SeqId, TrueLen;
    IfxVar<IFX_VUE_PIECE> ViewText;
};
struct IfxVueRec {
    int32_t ViewLen;
};
template <int O, int N>
struct IfxTltSQC {
    int16_t Mode;
    IfxChr ObjType1, ObjType2, ObjType3, ObjType4;
    IfxVar<O> CidPattern;
    IfxVar<N> TblPattern;
};
template <int O, int N>
struct IfxTltRec {
    int32_t RowCount;
    IfxChr TblType;
    IfxVar<O> Owner;
    IfxVar<N> TblName;
};
template <int N>
struct IfxColRec {
    int16_t ColNum, ColType, ColLen;
    IfxChr DftType;
    IfxVar<N> ColName;
};
constexpr int IFX_DFT_TEXT = 256;
template <int O, int N>
struct IfxColExp {
    int32_t NncId;
    int16_t ColNumber;
    IfxChr BlobType, DftType, ObjSta;
    IfxVar<N> Blob;
    IfxVar<O> Owner;
    IfxVar<N> Nnc;
    IfxVar<IFX_DFT_TEXT> Deftext;
};

// CSSGPKD's result and CSSLPKD's parameters and rows.
constexpr int IFX_MAX_KEYS = 16;
template <int O, int N>
struct IfxPkdRec {
    int32_t PkConId;
    int16_t KeyCnt;
    int16_t Keys[IFX_MAX_KEYS];  // column numbers, negative when descending
    IfxChr IdxTyp, IdxCls, ObjSta;
    IfxVar<O> PKOwner;
    IfxVar<N> PKName;
    IfxVar<O> IdxOwner;
    IfxVar<N> IdxName;
};
template <int O, int N>
struct IfxPltSQC {
    int16_t Mode;
    IfxVar<O> UidPat;
    IfxVar<N> TblPat;
};
template <int O, int N>
struct IfxPltRec {
    IfxVar<O> Owner;
    IfxVar<N> Table;
};

// CSSGIDX's and CSSGUNQ's results, CSSLIDX's parameters and rows.
// A VARCHAR(n) followed by single-byte fields: written out in its record,
// since the binder lays the next field right after its terminating zero
// where a nested IfxVar would be padded to an even size.
#define IFX_VAR_FIELD(name, n) \
    int16_t name##Len;         \
    char name[(n) + 1]

template <int O, int N>
struct IfxIdxRec {
    IfxVar<O> Owner;
    IFX_VAR_FIELD(Name, N);      // a leading blank: a name Informix generated
    IfxChr UnqIdx, ClsIdx, PkdIdx, UnqRel, DriRel, ObjSta;
    int16_t KeyCnt;
    int16_t Keys[IFX_MAX_KEYS];  // column numbers, negative when descending
};
template <int O, int N>
struct IfxUnqRec {
    int32_t UnqConId;
    IfxChr ObjSta;
    IfxVar<O> Owner;
    IfxVar<N> Name;
    IfxVar<N> IdxName;
};
struct IfxIltSQC {
    int16_t ExclType, InclType;
};
template <int N>
struct IfxIdxCName {
    IFX_VAR_FIELD(CName, N);
    IfxChr Order;
};
template <int O, int N>
struct IfxIltRec {
    IfxVar<O> TOwner;
    IfxVar<N> TName;
    IfxVar<O> IOwner;
    IFX_VAR_FIELD(IName, N);
    IfxChr UnqIdx;               // 'P' primary key, 'U' unique, 'D' duplicates
    int16_t KeyCnt;
    IfxIdxCName<N> Keys[IFX_MAX_KEYS];
};

// CSSGREL, CSSGCON and CSSLREL.
template <int O>
struct IfxRelSQC {
    IfxVar<O> Owner;
};
template <int O, int N>
struct IfxRelRec {
    int32_t DepRid;
    IfxVar<O> RelOwner;
    IFX_VAR_FIELD(RelName, N);
    IfxChr ParType;
    IfxVar<N> DepIndex;
    IfxVar<N> ParIndex;
    int32_t ParRid;
    IfxChr UpdRule, DelRule, ObjStat;
    IfxVar<O> DepOwner;
    IfxVar<N> DepTable;
    int32_t DepTid;
    IfxVar<O> ParOwner;
    IfxVar<N> ParTable;
    int32_t ParTid;
};
template <int N>
struct IfxConSQC {
    int32_t DepTid, ParTid;
    IfxVar<N> DepIndex;
    IfxVar<N> ParIndex;
};
struct IfxConRec {
    int16_t FKey[IFX_MAX_KEYS];  // the dependent's key columns; 0 or less ends the key
    int16_t RKey[IFX_MAX_KEYS];  // the parent's
};
template <int O, int N>
struct IfxRltSQC {
    int16_t Mode;
    IfxVar<O> UidPat;
    IfxVar<N> TblPat;
    IfxVar<N> RelPat;
};
template <int O, int N>
struct IfxRltRec {
    IfxVar<O> DepOwner;
    IfxVar<N> DepTblName;
    IfxVar<N> RelName;
    IfxVar<O> ParOwner;
    IfxVar<N> ParTblName;
};

// CSSGCHK's rows (one per constraint and column) and CSSECHK's text pieces,
// which keep 32 characters in both releases.
template <int O, int N>
struct IfxChkRec {
    int32_t ChkId;
    int16_t ColId;               // 0 or less: none
    IfxChr ObjSta;
    IfxVar<O> Owner;
    IfxVar<N> Name;
};
constexpr int IFX_CHK_PIECE = 32;
struct IfxChkTxt {
    int16_t SeqId, TrueLen;
    IfxVar<IFX_CHK_PIECE> Text;
};
struct IfxChkSQC {
    int32_t ChkId;
};
// The characters a text piece holds: its TrueLen, or -1 when that lies
// outside what the piece returned (at most 32).
inline int IfxPieceLen(const IfxChkTxt& p)
{
    int returned = p.Text.Len < 0 ? 0 : p.Text.Len > IFX_CHK_PIECE ? IFX_CHK_PIECE : p.Text.Len;
    return p.TrueLen < 0 || p.TrueLen > returned ? -1 : p.TrueLen;
}


// CSSLCID and CSSCNAM: creators and the name space check.
template <int O>
struct IfxCltRec {
    IfxVar<O> Owner;             // the pattern (parameter) or a creator (row)
};
template <int O, int N>
struct IfxCnsSQC {
    IfxVar<O> Creator;
    IfxVar<N> Object;
    IfxVar<N> Qualifier;
    IfxVar<O> QualCr;
    int32_t ObjType;
    int32_t IsANSI;              // 1 on the first call, 0 on the second
};
template <int O, int N>
struct IfxCnsRec {
    IfxChr FoundObjType;
    IfxVar<O> ConflictCreator;
    IfxVar<N> ConflictObject;
};

// CSSFDSP, CSSLDSP and CSSGSIG: dbspaces and the signature, which keeps 64
// characters in both releases.
template <int N>
struct IfxDspSQC {
    IfxVar<N> DspName;
};
template <int O, int N>
struct IfxFDspRec {
    int32_t DspBlob, DspTemp, DspId, DspFlag;
    IfxVar<O> DspOwner;
    IfxVar<N> DspName;
};
template <int O, int N>
struct IfxSltRec {
    int32_t DspNum, Flags;
    IfxVar<O> DspOwner;
    IfxVar<N> DspName;
};
constexpr int IFX_SIGNATURE = 64;
struct IfxSigRec {
    IfxVar<IFX_SIGNATURE> Sig;
};

// CSSGSYN's row, CSSLSYN's and CSSLPRC's parameters, their rows.
template <int O, int N, int L>
struct IfxSynRec {
    int32_t ObjectNum, RefNum;
    IfxChr SMode, RType;
    IfxVar<O> SOwner;
    IfxVar<N> SName;
    IfxVar<O> ROwner;
    IfxVar<N> RName;
    IfxVar<L> Loc;
};
template <int O, int N>
struct IfxFltSQC {
    int16_t Mode;
    IfxVar<O> UidPat;
    IfxVar<N> ObjPat;
};
template <int O, int N>
struct IfxYltRec {
    IfxChr SMode, RType;
    IfxVar<O> SOwner;
    IfxVar<N> SName;
    IfxVar<O> ROwner;
    IfxVar<N> RName;
};
template <int O, int N>
struct IfxFltRec {
    IfxVar<O> Owner;
    IfxVar<N> Name;
};

// CSSGTRI, CSSGPRC and the text pieces of CSSTTRI and CSSTPRC (256
// characters in both releases).
template <int O, int N>
struct IfxTriRec {
    int32_t ObjectNum, TextLen;
    IfxChr Event;
    IfxVar<O> Owner;
    IFX_VAR_FIELD(Name, N);
    IfxChr Status;
};
constexpr int IFX_TEXT_PIECE = 256;
struct IfxTriTxt {
    IfxChr DType;                // 'A' the action part
    int16_t SeqNo, TrueLen;
    IfxVar<IFX_TEXT_PIECE> Text;
};
template <int O, int N>
struct IfxPrcRec {
    int32_t ObjectNum, TextLen;
    IfxVar<O> Owner;
    IfxVar<N> Name;
};
struct IfxPrcTxt {
    int16_t SeqNo, TrueLen;
    IfxVar<IFX_TEXT_PIECE> Text;
};

// The violations query's row (four nullable columns, an indicator before
// each: -1 for null) and CSSGDEP's parameter and rows.
template <int N>
struct IfxNVar {
    int16_t Ind;
    int16_t Len;
    char Text[N + 1];
};
template <int O, int N>
struct IfxVioRec {
    IfxNVar<O> VOwner;
    IfxNVar<N> VName;
    IfxNVar<O> DOwner;
    IfxNVar<N> DName;
};
template <int O, int N>
struct IfxDepRec {
    IfxVar<O> ReqCid;
    IFX_VAR_FIELD(ReqName, N);
    IfxChr ReqType;
    IfxVar<O> RefCid;
    IFX_VAR_FIELD(RefName, N);
    IfxChr RefType;
};

// A text piece of a trigger or procedure as it goes into the text: its
// TrueLen characters (counted within the piece: characters it lacks are
// blanks), a blank after a piece shorter than 256. The count written to
// `out` (at most 257).
inline int IfxTextPiece(int16_t trueLen, const IfxVar<IFX_TEXT_PIECE>& text, char (&out)[IFX_TEXT_PIECE + 1])
{
    int n = std::clamp<int>(trueLen, 0, IFX_TEXT_PIECE);
    int have = std::clamp<int>(text.Len, 0, IFX_TEXT_PIECE);
    std::memset(out, ' ', sizeof out);
    std::memcpy(out, text.Text, static_cast<size_t>(std::min(n, have)));
    return n + (n < IFX_TEXT_PIECE ? 1 : 0);
}

// The records of a release.
template <int O, int N, int L>
struct IfxRecs {
    using ObjSQC = IfxObjSQC<O, N>;
    using ObjRec = IfxObjRec<O, N, L>;
    using ObjExp = IfxObjExp<N>;
    using TltSQC = IfxTltSQC<O, N>;
    using TltRec = IfxTltRec<O, N>;
    using ColRec = IfxColRec<N>;
    using ColExp = IfxColExp<O, N>;
    using PkdRec = IfxPkdRec<O, N>;
    using PltSQC = IfxPltSQC<O, N>;
    using PltRec = IfxPltRec<O, N>;
    using IdxRec = IfxIdxRec<O, N>;
    using UnqRec = IfxUnqRec<O, N>;
    using IltRec = IfxIltRec<O, N>;
    using RelSQC = IfxRelSQC<O>;
    using RelRec = IfxRelRec<O, N>;
    using ConSQC = IfxConSQC<N>;
    using RltSQC = IfxRltSQC<O, N>;
    using RltRec = IfxRltRec<O, N>;
    using ChkRec = IfxChkRec<O, N>;
    using CltRec = IfxCltRec<O>;
    using CnsSQC = IfxCnsSQC<O, N>;
    using CnsRec = IfxCnsRec<O, N>;
    using DspSQC = IfxDspSQC<N>;
    using FDspRec = IfxFDspRec<O, N>;
    using SltRec = IfxSltRec<O, N>;
    using SigSQC = IfxDspSQC<N>;
    using SynRec = IfxSynRec<O, N, L>;
    using FltSQC = IfxFltSQC<O, N>;
    using YltRec = IfxYltRec<O, N>;
    using FltRec = IfxFltRec<O, N>;
    using TriRec = IfxTriRec<O, N>;
    using PrcRec = IfxPrcRec<O, N>;
    using VioRec = IfxVioRec<O, N>;
    using DepSQC = IfxCltRec<O>;
    using DepRec = IfxDepRec<O, N>;
};
using Ifx921 = IfxRecs<32, 64, 64>;
using Ifx723 = IfxRecs<8, 18, 37>;
static_assert(sizeof(Ifx921::ObjSQC) == 104 && sizeof(Ifx723::ObjSQC) == 34);
static_assert(sizeof(Ifx921::ObjRec) == 304 && sizeof(Ifx723::ObjRec) == 136);
static_assert(sizeof(Ifx921::ObjExp) == 84 && sizeof(Ifx723::ObjExp) == 40);
static_assert(sizeof(IfxVueTxt) == 72 && sizeof(IfxVueRec) == 4 && sizeof(IfxObjEQC) == 4);
static_assert(sizeof(Ifx921::TltSQC) == 114 && sizeof(Ifx723::TltSQC) == 44);
static_assert(sizeof(Ifx921::TltRec) == 112 && sizeof(Ifx723::TltRec) == 40);
static_assert(sizeof(Ifx921::ColRec) == 76 && sizeof(Ifx723::ColRec) == 30);
static_assert(sizeof(Ifx921::ColExp) == 444 && sizeof(Ifx723::ColExp) == 328);
static_assert(sizeof(Ifx921::PkdRec) == 252 && sizeof(Ifx723::PkdRec) == 112);
static_assert(sizeof(Ifx921::PltSQC) == 106 && sizeof(Ifx723::PltSQC) == 36);
static_assert(sizeof(Ifx921::PltRec) == 104 && sizeof(Ifx723::PltRec) == 34);
static_assert(sizeof(Ifx921::IdxRec) == 150 && sizeof(Ifx723::IdxRec) == 80);
static_assert(sizeof(Ifx921::UnqRec) == 180 && sizeof(Ifx723::UnqRec) == 64);
static_assert(sizeof(Ifx921::IltRec) == 1332 && sizeof(Ifx723::IltRec) == 456 && sizeof(IfxIltSQC) == 4);
static_assert(sizeof(Ifx921::RelSQC) == 36 && sizeof(Ifx723::RelSQC) == 12);
static_assert(sizeof(Ifx921::RelRec) == 476 && sizeof(Ifx723::RelRec) == 172);
static_assert(sizeof(Ifx921::ConSQC) == 144 && sizeof(Ifx723::ConSQC) == 52 && sizeof(IfxConRec) == 64);
static_assert(sizeof(Ifx921::RltSQC) == 174 && sizeof(Ifx723::RltSQC) == 58);
static_assert(sizeof(Ifx921::RltRec) == 276 && sizeof(Ifx723::RltRec) == 90);
static_assert(sizeof(Ifx921::ChkRec) == 112 && sizeof(Ifx723::ChkRec) == 44);
static_assert(sizeof(IfxChkTxt) == 40 && sizeof(IfxChkSQC) == 4);
static_assert(sizeof(Ifx921::CltRec) == 36 && sizeof(Ifx723::CltRec) == 12);
static_assert(sizeof(Ifx921::CnsSQC) == 216 && sizeof(Ifx723::CnsSQC) == 76);
static_assert(sizeof(Ifx921::CnsRec) == 106 && sizeof(Ifx723::CnsRec) == 36);
static_assert(sizeof(Ifx921::DspSQC) == 68 && sizeof(Ifx723::DspSQC) == 22);
static_assert(sizeof(Ifx921::FDspRec) == 120 && sizeof(Ifx723::FDspRec) == 52);
static_assert(sizeof(Ifx921::SltRec) == 112 && sizeof(Ifx723::SltRec) == 44 && sizeof(IfxSigRec) == 68);
static_assert(sizeof(Ifx921::SynRec) == 288 && sizeof(Ifx723::SynRec) == 120);
static_assert(sizeof(Ifx921::FltSQC) == 106 && sizeof(Ifx723::FltSQC) == 36);
static_assert(sizeof(Ifx921::YltRec) == 212 && sizeof(Ifx723::YltRec) == 72);
static_assert(sizeof(Ifx921::FltRec) == 104 && sizeof(Ifx723::FltRec) == 34);
static_assert(sizeof(Ifx921::TriRec) == 116 && sizeof(Ifx723::TriRec) == 48);
static_assert(offsetof(Ifx921::TriRec, Status) == 113 && offsetof(Ifx723::TriRec, Status) == 43);
static_assert(sizeof(IfxTriTxt) == 266 && sizeof(IfxPrcTxt) == 264);
static_assert(sizeof(Ifx921::PrcRec) == 112 && sizeof(Ifx723::PrcRec) == 44);
static_assert(sizeof(Ifx921::VioRec) == 216 && sizeof(Ifx723::VioRec) == 76);
static_assert(sizeof(Ifx921::DepRec) == 212 && sizeof(Ifx723::DepRec) == 72);
static_assert(offsetof(Ifx921::DepRec, RefType) == 209 && offsetof(Ifx723::DepRec, RefType) == 69);

// A text result of length `len` in `text` (a field of `n` characters)
// without its trailing blanks (from the column's width `w`), copied into
// `out` of `cap` bytes: false when it does not fit (never cut).
inline bool IfxTrimText(int16_t len, const char* text, int n, int w, char* out, size_t cap)
{
    int k = len < 0 ? 0 : len > n ? n : len;
    if (k > w)
        k = w;
    while (k > 0 && text[k - 1] == ' ')
        --k;
    if (static_cast<size_t>(k) >= cap)
        return false;
    std::memcpy(out, text, static_cast<size_t>(k));
    out[k] = '\0';
    return true;
}
template <int N>
bool IfxTrim(const IfxVar<N>& v, int w, char* out, size_t cap)
{
    return IfxTrimText(v.Len, v.Text, N, w, out, cap);
}
// The same of a field written out with IFX_VAR_FIELD.
template <size_t S>
bool IfxTrim(int16_t len, const char (&text)[S], int w, char* out, size_t cap)
{
    return IfxTrimText(len, text, static_cast<int>(S) - 1, w, out, cap);
}
// The same of a name the catalog always holds (a creator's, an object's, a
// column's): false also when the value is empty, as a NULL arrives (the
// catalog's names come blank-padded), so that a damaged catalog row is
// refused rather than taken without its name.
template <int N>
bool IfxNamed(const IfxVar<N>& v, int w, char* out, size_t cap)
{
    return v.Len > 0 && IfxTrim(v, w, out, cap);
}
// A text parameter: false (nothing written) when it is longer than the field.
template <int N>
bool IfxSet(IfxVar<N>& v, const char* s)
{
    size_t n = s ? std::strlen(s) : 0;
    if (n > static_cast<size_t>(N))
        return false;
    v.Len = static_cast<int16_t>(n);
    std::memcpy(v.Text, s ? s : "", n);
    v.Text[n] = '\0';
    return true;
}
// A pattern parameter, cut to the field.
template <int N>
void IfxSetCut(IfxVar<N>& v, const char* s)
{
    size_t n = s ? strnlen(s, N) : 0;
    v.Len = static_cast<int16_t>(n);
    std::memcpy(v.Text, s ? s : "", n);
    v.Text[n] = '\0';
}

// ---- the driver's parts of catalog services' records ---------------------------------
struct s_CSSIntDbs;
// A cached table's part (s_CSS_IntAuxTbl.DBMS, member Ifx72).
struct s_AuxIfx72 {
    int32_t PartNum;
    int32_t FExt;
    int32_t NExt;
    s_CSSIntDbs* pDBSpace;       // linked by IntTBL
    const char* pDBSName;        // sunk
    char LockLevel;
};
static_assert(sizeof(s_AuxIfx72) <= CSS_AUX_TBL_AREA);
inline s_AuxIfx72* IfxAuxTbl(s_CSS_IntAuxTbl& a) { return reinterpret_cast<s_AuxIfx72*>(a.DBMS.Area); }
// A column element's part (CSS_ColEle.DBMS).
struct s_Ifx72_ColRec {
    s_CSSIntDbs* pBlobSpc;
    const char* pBlobName;       // sunk
    const char* pNncCid;         // sunk
    const char* pNncName;        // sunk
    char NncState;
    char BlobType;
};
// A cached column's part (s_CSS_IntAuxCol.DBMS).
struct s_Ifx72_Col {
    s_CSSIntDbs* pBlobSpc;
    const char* pBlobName;
    const char* pNncCid;
    const char* pNncName;
    char NncSysName;             // 'S' named by the database, 'E' explicit
    char NncState;
    char BlobType;
    int16_t ColNo;               // the catalog's column number (IntCOL phase 0); 0: not known
};
static_assert(sizeof(s_Ifx72_ColRec) <= CSS_AUX_COL_AREA && sizeof(s_Ifx72_Col) <= CSS_AUX_COL_AREA);
inline s_Ifx72_ColRec* IfxAuxEle(u_CSS_DbmsColArea& a) { return reinterpret_cast<s_Ifx72_ColRec*>(a.Area); }
inline s_Ifx72_Col* IfxAuxCol(u_CSS_DbmsColArea& a) { return reinterpret_cast<s_Ifx72_Col*>(a.Area); }
// Data definition parts (s_CSSDDL_Table and s_CSSDDL_Column DbmsData, member IFX72).
struct s_Informix723_Tbl {
    int32_t FExt;
    int32_t NExt;
    s_CSSDDL_TieDesc* pREQDbs;
    const char* pDBSName;
    char LockLevel;
};
struct s_Informix723_Col {
    s_CSSDDL_TieDesc* pREQDbs;
    const char* pDBSName;
    const char* pNncOwner;
    const char* pNncName;
    char NncSysName;
    char ObjState;
};
static_assert(sizeof(s_Informix723_Tbl) <= CSSDDL_DBMS_AREA && sizeof(s_Informix723_Col) <= CSSDDL_DBMS_AREA);
inline s_Informix723_Tbl* IfxDdlTbl(u_CSSDDL_DbmsData& a) { return reinterpret_cast<s_Informix723_Tbl*>(a.Area); }
inline s_Informix723_Col* IfxDdlCol(u_CSSDDL_DbmsData& a) { return reinterpret_cast<s_Informix723_Col*>(a.Area); }
// A primary key's part (s_CSSDDL_PriKey DbmsData).
struct s_Informix72_Pkd {
    const char* pOwner;
    char ObjState;
};
static_assert(sizeof(s_Informix72_Pkd) <= CSSDDL_DBMS_AREA);
inline s_Informix72_Pkd* IfxDdlPkd(u_CSSDDL_DbmsData& a) { return reinterpret_cast<s_Informix72_Pkd*>(a.Area); }

// An index's parts: the index set's DBMS record (CSS_IdxDDL.DBMS), whose
// unique constraint owner and name keep 8 and 18 characters in both
// releases; the cached index's (s_CSSIntIdx.DBMS); the data definition
// index and unique key objects'.
constexpr int IFX72_UNQ_OWNER = 8;
constexpr int IFX72_UNQ_NAME = 18;
struct s_Ifx72_IdxRec {
    char UnqRel, DriRel, ObjState;
    char UnqOwner[IFX72_UNQ_OWNER + 1];
    char UnqName[IFX72_UNQ_NAME + 1];
    char UnqState;
    char UnqSName;               // 1: the name Informix generates
};
struct s_Ifx72_Idx {
    const char* pUnqOwner;       // sunk
    const char* pUnqName;        // sunk
    char UnqRel, DriRel, UnqSName, ObjState, UnqState;
};
struct s_Informix72_Idx {
    char Clustered;              // 'Y' or 'N'
    char ObjState;
};
struct s_Informix72_Unq {
    const char* pOwner;
    char ObjState;
};
static_assert(sizeof(s_Ifx72_IdxRec) <= CSS_AUX_IDX_AREA && sizeof(s_Ifx72_Idx) <= CSS_AUX_IDX_AREA);
static_assert(sizeof(s_Informix72_Idx) <= CSSDDL_DBMS_AREA && sizeof(s_Informix72_Unq) <= CSSDDL_DBMS_AREA);
inline s_Ifx72_IdxRec* IfxIdxRecPart(u_CSS_DbmsIdxArea& a) { return reinterpret_cast<s_Ifx72_IdxRec*>(a.Area); }
inline s_Ifx72_Idx* IfxIdxPart(u_CSS_DbmsIdxArea& a) { return reinterpret_cast<s_Ifx72_Idx*>(a.Area); }
inline s_Informix72_Idx* IfxDdlIdx(u_CSSDDL_DbmsData& a) { return reinterpret_cast<s_Informix72_Idx*>(a.Area); }
inline s_Informix72_Unq* IfxDdlUnq(u_CSSDDL_DbmsData& a) { return reinterpret_cast<s_Informix72_Unq*>(a.Area); }
// A relationship's and a check's data definition parts.
struct s_Informix72_Rel {
    const char* pOwner;
    char ObjState, DeleteRule, UpdateRule;
};
struct s_Informix72_Chk {
    const char* pOwner;
    char ObjState;
};
static_assert(sizeof(s_Informix72_Rel) <= CSSDDL_DBMS_AREA && sizeof(s_Informix72_Chk) <= CSSDDL_DBMS_AREA);
inline s_Informix72_Rel* IfxDdlRel(u_CSSDDL_DbmsData& a) { return reinterpret_cast<s_Informix72_Rel*>(a.Area); }
inline s_Informix72_Chk* IfxDdlChk(u_CSSDDL_DbmsData& a) { return reinterpret_cast<s_Informix72_Chk*>(a.Area); }


// A dbspace's part of a space record (CSS_TspRec.DBMS, member Ifx72).
struct s_Ifx72_TspRec {
    uint16_t Flags;
    char Owner[CSS_NAME_LEN];
    char BlobSpace;
    char TempSpace;
};
static_assert(sizeof(s_Ifx72_TspRec) <= sizeof(u_DBMS_Tsp::Area));
inline s_Ifx72_TspRec* IfxTspPart(u_DBMS_Tsp& a) { return reinterpret_cast<s_Ifx72_TspRec*>(a.Area); }
// A synonym's and a trigger's data definition parts.
struct s_Informix723_Syn {
    const char* pDBLoc;
    char Public;
};
struct s_Informix72_Tri {
    char ObjState;
    char Spare[3];
};
static_assert(sizeof(s_Informix723_Syn) <= CSSDDL_DBMS_AREA && sizeof(s_Informix72_Tri) <= CSSDDL_DBMS_AREA);
inline s_Informix723_Syn* IfxDdlSyn(u_CSSDDL_DbmsData& a) { return reinterpret_cast<s_Informix723_Syn*>(a.Area); }
inline s_Informix72_Tri* IfxDdlTri(u_CSSDDL_DbmsData& a) { return reinterpret_cast<s_Informix72_Tri*>(a.Area); }

// ---- one member call ------------------------------------------------------------------
struct IfxCall {
    CssFrame Fr;
    KqtSite Site;
    const char* Title;           // of ErrSysErr
    s_RDBConnCB* Conn;
    const IfxTraits& R;
    CSS_IFX_ColVec* Svc;
    uint32_t Cursor = 0;
    bool Open = false;
    char Stmt[256] = {};
    int16_t StmtLen = 0;

    IfxCall(char family, const char* suffix, const char* title, CSS_HCONN conn);
    ENV_ThrdDesc* Td() const { return Fr.Td(); }
    const RDB_ColList* List(IfxList l) const { return Svc && l >= 0 ? Svc->p[l] : nullptr; }
};

// The interned name of a member of this release ("CSSIFXV0921" + suffix).
const char* IfxFnName(const char* suffix);
// Entry trace ("STDE") when entry tracing is on.
void IfxEntry(IfxCall& c, int32_t line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// The catalog services anchor (null while catalog services is not started).
CSS_DescBlk* IfxAnchor();

// The statement "EXECUTE PROCEDURE", the owner in double quotes ending in
// column 27 (no blank before it once it has 9 characters or more), '.', the
// prefix, `proc` and its `nIn` markers: 0, or -1 with 7011 "StoredProcQual"
// (no call) when the owner is not 1 to 30 of [A-Za-z0-9_$#].
int16_t IfxStatement(IfxCall& c, const char* proc, int nIn, const char* owner);
// The statement for the owner of the alias's procedures.
int16_t IfxStatementFor(IfxCall& c, const char* proc, int nIn, const s_CSS_IntDBAlias* dba);
// Opens the cursor on the built statement: 0 or the code.
// `kind` 3 calls a procedure, 0 runs a query.
int16_t IfxOpen(IfxCall& c, IfxList inList, const void* in, int32_t inLen, IfxList outList, void* out,
                int32_t outLen, int16_t kind = 3);
// The next row: 0, 7501 at the end, or the code.
int16_t IfxFetch(IfxCall& c, IfxList outList);
// Closes the cursor if it is open (once): the close's code, 0 when none was open.
int16_t IfxClose(IfxCall& c);

// ---- exits: each returns the member's result through the frame ------------------------
// Success, traced with `text` on exit.
int16_t IfxSuccess(IfxCall& c, int32_t line, const char* text = "Success");
// 7071 with the text in Token1 (no "EXCP").
int16_t IfxNotFound(IfxCall& c, int32_t line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
int16_t IfxNotFoundText(IfxCall& c, int32_t line, const char* text, int16_t code = CSSERR_CACHENOTFND);
// A result that is no failure of the member (CNSp's 7021, 7023, 7025):
// traced as a success, the error area untouched.
int16_t IfxPlain(IfxCall& c, int32_t line, int16_t code);
// The member's own failure: `code` pushed with the text (the earlier code
// and Token1 moved down a level), result -1.
int16_t IfxRefuse(IfxCall& c, int16_t code, int32_t line, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
// The failure tail: "MyRet", the cursor closed, ErrCompId and RetCode,
// "Error Exit" and "EXCP" unless 7071, ErrSysErr with the title for -1.
int16_t IfxFailTail(IfxCall& c, int16_t rc, int32_t line);
// No block for the release: -1 with 7060 "InformixColVec".
int16_t IfxNoBlock(IfxCall& c, int32_t line);

// The single-row form: opens, fetches once, closes whatever the fetch gave:
// 0 (the row in `out`), or the exit's result (7071 with the not-found text
// when there is no row).
template <class In, class Out>
int16_t IfxOneRow(IfxCall& c, IfxList inList, const In& in, IfxList outList, Out& out, int32_t line,
                  const char* notFound)
{
    int16_t rc = IfxOpen(c, inList, &in, sizeof in, outList, &out, sizeof out);
    if (rc == 0)
        rc = IfxFetch(c, outList);
    IfxClose(c);
    if (rc == RDB_END_OF_DATA)
        return IfxNotFoundText(c, line, notFound);
    return rc ? IfxFailTail(c, rc, line) : 0;
}

// The row loop: opens, hands each row to `row` (0 to go on, or the exit's
// result), clears the record before the next fetch, closes at the end. 0
// with the rows counted in *rows, or the exit's result (the cursor closed).
template <class In, class Out, class Row>
int16_t IfxRowLoop(IfxCall& c, IfxList inList, const In& in, IfxList outList, Out& out, int32_t* rows, Row row)
{
    *rows = 0;
    const bool none = inList == IFX_NO_LIST;
    if (int16_t rc = IfxOpen(c, inList, none ? nullptr : &in, none ? 0 : sizeof in, outList, &out, sizeof out))
        return IfxFailTail(c, rc, __LINE__);
    for (int16_t rc; (rc = IfxFetch(c, outList)) != RDB_END_OF_DATA;) {
        if (rc)
            return IfxFailTail(c, rc, __LINE__);
        ++*rows;
        if (int16_t r = row())
            return r;
        out = Out{};
    }
    IfxClose(c);
    return 0;
}

// The end of a list member after its row loop gave `rc`: 7071 with the two
// patterns ("%s.%s") when no row came, else the count in *num and success.
inline int16_t IfxListEnd(IfxCall& c, int32_t line, int16_t rc, int32_t rows, const char* cid, const char* tbl,
                          int32_t* num)
{
    if (rc)
        return rc;
    if (rows == 0)
        return IfxNotFound(c, line, "%s.%s", cid, tbl);
    *num = rows;
    return IfxSuccess(c, line);
}
// The lists' "none" (YLst, FLst): 7021 with the two patterns, no "EXCP".
inline int16_t IfxNotFound7021(IfxCall& c, int32_t line, const char* cid, const char* name)
{
    char text[2 * CSS_NAME_LEN + 2];
    std::snprintf(text, sizeof text, "%s.%s", cid, name);
    return IfxNotFoundText(c, line, text, CSSERR_OBJ_NOT_FOUND);
}

// The size of a text area for a text of `len` characters: rounded up to
// the piece `unit`, plus 2 (0 for a length that leaves no such size). The
// area itself is the catalog drivers' CssTextArea, grown in steps of `unit`.
inline int32_t IfxAreaSize(int64_t len, int32_t unit)
{
    int64_t size = (std::max<int64_t>(len, 0) + unit - 1) / unit * unit + 2;
    return size > INT32_MAX / 2 ? 0 : static_cast<int32_t>(size);
}

// Whether this library is the 9.21 release (else 7.23).
inline bool IfxIs921() { return IfxRel().Ver == 21; }

// The alias, creator and name of a cached table.
struct IfxNames {
    const char* Alias;
    const char* Cid;
    const char* Name;
};
IfxNames IfxNamesOf(const s_CSS_IntTbl* t);
// The start of a member on a cached table: the entry trace with the three
// names, then 0, or the exit of a missing block or table.
int16_t IfxTblStart(IfxCall& c, int32_t line, const s_CSS_IntTbl* t, const IfxNames& n);
// A text sunk into *out: 0, or -1 with 7058 naming `what`.
int16_t IfxSink(IfxCall& c, int32_t line, const char* text, const char** out, const char* what);

// Links a dbspace or blob space of the alias (CSSCacheLocDsp). Optional: a
// failed lookup leaves *dbs null and the error area as it was.
void IfxLocateDbs(s_CSS_IntDBAlias* dba, const char* name, s_CSSIntDbs** dbs);

// ---- members --------------------------------------------------------------------------
void QHdynamn(int16_t mode);
int16_t IfxGTbl(CSS_HCONN, CSS_TblRec*);
int16_t IfxETbl(CSS_HCONN, CSS_TblRec*);
int16_t IfxTLst(CSS_HCONN, CSS_TLCtlRec*);
int16_t IfxVTxt(CSS_HCONN, s_CSS_ViewRec*);
int16_t IfxIntTBL(s_CSS_IntTbl*, CSS_TblRec*, int16_t);
int16_t IfxDdlTBL(s_CSS_IntTbl*, s_CSSDDL_Table*, int16_t);
int16_t IfxGCol(CSS_HCONN, CSS_ColRec*);
int16_t IfxECol(CSS_HCONN, CSS_ColRec*);
int16_t IfxIntCOL(s_CSS_IntColArray*, s_CSS_IntTbl*, CSS_ColRec*, int16_t);
int16_t IfxDdlCOL(s_CSS_IntColArray*, s_CSS_IntTbl*, s_CSSDDL_Column*, int16_t);
int16_t IfxGPKd(CSS_HCONN, CSS_PKRec*);
int16_t IfxPLst(CSS_HCONN, CSS_PLCtlRec*);
int16_t IfxDdlPKD(s_CSSIntPK*, s_CSSDDL_PriKey*, int16_t);
int16_t IfxGIdx(CSS_HCONN, CSS_IdxRec*);
int16_t IfxILst(CSS_HCONN, CSS_ILCtlRec*);
int16_t IfxIntIDX(s_CSSIntIdx*, CSS_IdxDDL*, int16_t);
int16_t IfxDdlIDX(s_CSSIntIdx*, s_CSSDDL_Index*, int16_t);
int16_t IfxDdlUNQ(s_CSSIntIdx*, s_CSSDDL_UnqKey*, int16_t);
int16_t IfxGRel(CSS_HCONN, CSS_Cid_RelSet*);
int16_t IfxGCon(CSS_HCONN, CSS_RelConSet*);
int16_t IfxRLst(CSS_HCONN, CSS_RLCtlRec*);
int16_t IfxDdlREL(s_CSS_Rel_Link*, s_CSSDDL_RelKey*, int16_t);
int16_t IfxGChk(CSS_HCONN, CSS_CheckRec*);
int16_t IfxDdlCHK(s_CSSInt_Chk*, s_CSSDDL_Check*, int16_t);
int16_t IfxCLst(CSS_HCONN, CSS_CLCtlRec*);
int16_t IfxCNSp(CSS_HCONN, CSS_CNS_CtlRec*);
int16_t IfxGSpc(CSS_HCONN, CSS_TspRec*);
int16_t IfxSLst(CSS_HCONN, CSS_SLCtlRec*);
int16_t IfxGSig(CSS_HCONN, s_CSS_DBSigRec*);
int16_t IfxIntTSP(void*, CSS_TspRec*, int16_t);
int16_t IfxGSyn(CSS_HCONN, s_CSS_SynRec*);
int16_t IfxYLst(CSS_HCONN, s_CSS_YLCtlRec*);
int16_t IfxDdlSYN(s_CSSIntSyn*, s_CSSDDL_Synonym*, int16_t);
int16_t IfxGTri(CSS_HCONN, s_CSS_TrigRec*);
int16_t IfxGPrc(CSS_HCONN, s_CSS_ProcRec*);
int16_t IfxFLst(CSS_HCONN, s_CSS_FLCtlRec*);
int16_t IfxDdlTRI(s_CSS_IntTri*, s_CSSDDL_Trigger*, int16_t);
int16_t IfxESrv(CSS_HCONN, s_CSS_SrvRec*);
// The index in the table's cached array of the column whose catalog number
// is `no`, or -1 when none has it. Numbers may leave gaps (a dropped column
// keeps its number free), so a key or check column is found by its number,
// never by its place; a column whose number is not known counts by its place.
int IfxColumnIndex(const s_CSS_IntTbl* tbl, int no);
// The name of the cached column that key entry `key` names (its sign, the
// ordering, dropped), or null when it names no cached column.
const char* IfxKeyColumn(const s_CSS_IntTbl* tbl, int16_t key);
// Whether key entry j names the column of an earlier entry (signs dropped):
// a key holds a column once.
bool IfxKeyRepeated(const int16_t* keys, int j);
// A heap element of `size` bytes, zeroed (MemHeapAllocEntry, or
// MemHeapAllocEntryLong when `isLong`): null when it cannot be had.
void* IfxElement(KQT_HHEAP heap, size_t size, bool isLong = false);
// The members that only trace (binding fills or clears them).
void IfxFillTraceOnly(CSS_DBMSFvec* v, bool bind);

// Length, precision and scale of a column from its Informix type and
// encoded length (the element's DataType, Class and DBMSIntType are set).
void IfxDecodeLength(CSS_ColEle* e, int code, int encoded);
