// cssyint.h - what the modules of the Sybase catalog drivers share: the
// release traits (prefix, DBMSDLLVer, the names that differ, the column
// lists of the block, texts), the column-vector block "SyBaseColVec" and
// the members written so far.
//
// The Sybase family runs on the SQL Server drivers' frame: the member call,
// its records, cursor and exits (cssmint.h, csscmcal) with the remote
// procedure call statement, records without terminator room and the
// family's own names. One source serves rx0csss3 (12.5.0, DBMSDLLVer 15),
// rx0csss2 (11.9.2, 14) and rx0csss1 (11.3, 13); each library adds one unit
// naming its release (SybRel).
#pragma once

#include "cssmint.h"

// ---- the column lists of the block, in the 12.5.0 block's order ------------------
// 11.9.2 and 11.3 have all but SYB_FLTSQC (63 lists).
enum SybList : int {
    SYB_TBLREC, SYB_TBLEXP, SYB_VUEEXP, SYB_VUETXT, SYB_TBLSQC, SYB_TBLEQC, SYB_VUESQC, SYB_SEGREC,
    SYB_SEGSQC, SYB_COLREC, SYB_COLEXP, SYB_COLSQC, SYB_COLEQC, SYB_UDTREC, SYB_UDTGET, SYB_UDTSQC,
    SYB_UDTFND, SYB_CHKREC, SYB_CHKTXT, SYB_DFTFND, SYB_DFTREC, SYB_DFTTXT, SYB_DFTSQC, SYB_RULFND,
    SYB_RULREC, SYB_RULTXT, SYB_RULSQC, SYB_IDXREC, SYB_IDXSQC, SYB_PKDREC, SYB_PKDSQC, SYB_RELREC,
    SYB_RELSQC, SYB_CONREC, SYB_CONSQC, SYB_PLTREC, SYB_PLTSQC, SYB_TLTREC, SYB_TLTSQC, SYB_RLTREC,
    SYB_RLTSQC, SYB_CLTREC, SYB_CLTSQC, SYB_SLTREC, SYB_ILTREC, SYB_ILTSQC, SYB_SIGREC, SYB_CNSSQC,
    SYB_CNSREC, SYB_DEPSQC, SYB_DEPREC, SYB_TRIREC, SYB_TRITXT, SYB_PRCSQC, SYB_PRCREC, SYB_PRCTXT,
    SYB_FLTSQC, SYB_FLTREC, SYB_ULTSQC, SYB_ULTREC, SYB_LLTSQC, SYB_LLTREC, SYB_ELTSQC, SYB_ELTREC,
    SYB_LIST_COUNT
};
static_assert(SYB_LIST_COUNT == 64);

struct SybBlockEntry {
    SybList List;
    const s_RDB_ImportColDef* Rows;
    int16_t Count;
};

// The column-vector block ("SyBaseColVec", CBId 4): the header, one pointer
// per list (null where the release has none), then the areas.
struct CSS_SYB_ColVec {
    FRM_FootPrint Header;
    RDB_ColList* p[SYB_LIST_COUNT];
};

// The procedures whose names differ between releases or from SQL Server.
enum SybProc : int { SYB_CONDETAIL, SYB_SIGNATURE, SYB_NAMESPACE, SYB_PROCLIST, SYB_FINDTYPE, SYB_PROC_COUNT };

struct SybTraits {
    MssTraits Call;                  // what the shared call reads (Ver, Fn, Mod, Prefix, list texts)
    const char* Release;             // "12.5.0"
    const char* Lib;                 // "RXvCSSS3"
    const SybBlockEntry* Block;
    int16_t BlockCount;
    const char* Names[SYB_PROC_COUNT];
    bool Syb11;                      // 11.3's texts
};

// The release of this library (csscs25, csscs19, csscs11).
const SybTraits& SybRel();
// Every release's traits, for the tests and the stand-in: 15, 14, 13.
const SybTraits* SybTraitsOf(uint8_t ver);
// Block bytes on this platform, and as the 32-bit layout reckons them.
uint32_t SybBlockSize(const SybTraits& r);
uint32_t SybBlockSize32(const SybTraits& r);

// The list `l` of the bound block (null when unbound or absent).
inline const RDB_ColList* SybListOf(const MssCall& c, SybList l)
{
    return c.Svc ? reinterpret_cast<const CSS_SYB_ColVec*>(c.Svc)->p[l] : nullptr;
}
// The statement of procedure `name` (without prefix) for the alias's owner
// and system procedure flag; `list`: handed over with its leading blanks.
int16_t SybStatement(MssCall& c, const char* name, const s_CSS_IntDBAlias* dba, bool list);
// No block for the release: -1 with 7060 "SyBaseColVec".
int16_t SybNoBlock(MssCall& c, int32_t line);
// A pattern into a 30-byte input field: false after the exit (-1, 7060
// "PatternLen") when it is longer.
bool SybPattern(MssCall& c, MssRec& in, int col, const char* pattern, int16_t* rc);

// ---- members ----------------------------------------------------------------------
void QHdynamn(int16_t mode);
int16_t SybCLst(CSS_HCONN, CSS_CLCtlRec*);
int16_t SybTLst(CSS_HCONN, CSS_TLCtlRec*);
int16_t SybGSig(CSS_HCONN, s_CSS_DBSigRec*);
int16_t SybGUdt(CSS_HCONN, CSS_UdtRec*);
int16_t SybULst(CSS_HCONN, CSS_ULCtlRec*);
