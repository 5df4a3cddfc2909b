// cssc252e - the embedded SQL function of DB2 UDB 5.20 ("CSSDB22V0520ESql")
// and 5.00 ("CSSDB22V0500ESql", module "cssc250e") on the frame 7.20's
// function runs on: their host variable widths, their statement tables
// (bound in the packages "RXC2229 " and "RX0C2129"), their families and the
// dispatch of their requests.
//
// The 5.20 catalog holds creators of 8 characters, blank-padded, and names
// of at most 18: the family binds `cname` as CSTR(9) and `tname` as CSTR(19)
// over 7.20's fields. A request 5.20 runs as 7.20's (same statements but for
// widths and sections) is 7.20's function on the rows below; a group whose
// statements differ has its own function. 5.00 is 5.20 less what its
// catalog does not have: a list of the rows it changes.
#include "cssesql.h"

#include <array>
#include <cstdio>

namespace db2esql {

namespace {

// ---- host variables of 5.20 ------------------------------------------------------
struct HvRow {
    Hv id;
    Db2HvDef def;
};

#define HVO(m) offsetof(Host, m)
constexpr HvRow kHvRows0520[] = {
    // frame and groups 0, 1, 9, 31: tables, views, table lists; the widths
    // every group shares (creator 9, name 19, pieces of text, the CLOB)
    {HV_PKGNAME, {SQLRT_CSTR, 8, HVO(pkgname), 0, "pkgname"}},
    {HV_CNAME, {SQLRT_CSTR, 9, HVO(cname), 0, "cname"}},
    {HV_TNAME, {SQLRT_CSTR, 19, HVO(tname), 0, "tname"}},
    {HV_BNAME, {SQLRT_CSTR, 19, HVO(bname), 0, "bname"}},
    {HV_BSCHEMA, {SQLRT_CSTR, 9, HVO(bschema), 0, "bschema"}},
    {HV_INAME, {SQLRT_CSTR, 19, HVO(iname), 0, "iname"}},
    {HV_TYPENAME, {SQLRT_CSTR, 19, HVO(typename_), 0, "typename"}},
    {HV_COLNAME, {SQLRT_CSTR, 19, HVO(colname), 0, "colname"}},
    {HV_TBNAME, {SQLRT_CSTR, 19, HVO(tbname), 0, "tbname"}},
    {HV_ICNAME, {SQLRT_CSTR, 9, HVO(icname), 0, "icname"}},
    {HV_COLTYPE, {SQLRT_CSTR, 9, HVO(coltype), 0, "coltype"}},
    {HV_DATTYPE, {SQLRT_CSTR, 9, HVO(dattype), 0, "dattype"}},
    {HV_TBCREATOR, {SQLRT_CSTR, 9, HVO(tbcreator), 0, "tbcreator"}},
    {HV_PRMODE, {SQLRT_CSTR, 6, HVO(prmode), 0, "prmode"}},
    {HV_TYPE, {SQLRT_CHAR, 1, HVO(type), 0, "type"}},
    {HV_T1, {SQLRT_CHAR, 1, HVO(t1), 0, "t1"}},
    {HV_T2, {SQLRT_CHAR, 1, HVO(t2), 0, "t2"}},
    {HV_T3, {SQLRT_CHAR, 1, HVO(t3), 0, "t3"}},
    {HV_COLCOUNT, {SQLRT_SMALLINT, 2, HVO(colcount), 0, "colcount"}},
    {HV_CARD, {SQLRT_INTEGER, 4, HVO(card), 0, "card"}},
    {HV_SEQNO, {SQLRT_SMALLINT, 2, HVO(seqno), 0, "seqno"}},
    {HV_TEXTLEN, {SQLRT_INTEGER, 4, HVO(textlen), 0, "textlen"}},
    {HV_CHKTEXT, {SQLRT_CSTR, 3601, HVO(chktext), 0, "chktext"}},
    {HV_COLNAMES, {SQLRT_CSTR, 321, HVO(colnames), 0, "colnames"}},
    {HV_CHKDATA, {SQLRT_CLOB, 32768, HVO(chkdata), 0, "chkdata"}},
    {HV_FID, {SQLRT_SMALLINT, 2, HVO(fid), 0, "fid"}},
    {HV_TID, {SQLRT_SMALLINT, 2, HVO(tid), 0, "tid"}},
    {HV_BNAME_I, {SQLRT_CSTR + 1, 19, HVO(bname), HVO(bname_ind), "bname"}},
    {HV_BSCHEMA_I, {SQLRT_CSTR + 1, 9, HVO(bschema), HVO(bschema_ind), "bschema"}},
    {HV_KEYCOLUMNS_I, {SQLRT_SMALLINT + 1, 2, HVO(keycolumns), HVO(keycolumns_ind), "keycolumns"}},
    {HV_KEYOBID_I, {SQLRT_SMALLINT + 1, 2, HVO(keyobid), HVO(keyobid_ind), "keyobid"}},
    {HV_PMAPID_I, {SQLRT_SMALLINT + 1, 2, HVO(pmapid), HVO(pmapid_ind), "pmapid"}},
    {HV_PCTFREE, {SQLRT_SMALLINT, 2, HVO(pctfree), 0, "pctfree"}},
    {HV_KEYUNIQUE, {SQLRT_SMALLINT, 2, HVO(keyunique), 0, "keyunique"}},
    {HV_BNAME_TS, {SQLRT_CSTR + 1, 19, HVO(bname), HVO(tbspace_ind), "bname"}},
    {HV_INAME_TS, {SQLRT_CSTR + 1, 19, HVO(iname), HVO(itbspace_ind), "iname"}},
    {HV_TYPENAME_TS, {SQLRT_CSTR + 1, 19, HVO(typename_), HVO(ltbspace_ind), "typename"}},
    {HV_CHECKCOUNT, {SQLRT_SMALLINT, 2, HVO(checkcount), 0, "checkcount"}},
    {HV_TRIGI, {SQLRT_INTEGER, 4, HVO(trigcntI), 0, "trigcntI"}},
    {HV_TRIGU, {SQLRT_INTEGER, 4, HVO(trigcntU), 0, "trigcntU"}},
    {HV_TRIGD, {SQLRT_INTEGER, 4, HVO(trigcntD), 0, "trigcntD"}},

    // groups 2, 3: columns
    {HV_CODEPAGE, {SQLRT_SMALLINT, 2, HVO(codepage), 0, "codepage"}},
    {HV_LONGLENGTH, {SQLRT_INTEGER, 4, HVO(longlength), 0, "longlength"}},
    {HV_SCALE, {SQLRT_SMALLINT, 2, HVO(scale), 0, "scale"}},
    {HV_COLNO, {SQLRT_SMALLINT, 2, HVO(colno), 0, "colno"}},
    {HV_KEYSEQ_I, {SQLRT_SMALLINT + 1, 2, HVO(keyseq), HVO(keyseq_ind), "keyseq"}},
    {HV_DEFAULTLEN_I, {SQLRT_INTEGER + 1, 4, HVO(defaultlen), HVO(defaultlen_ind), "defaultlen"}},
    {HV_CHKTEXT_I, {SQLRT_CSTR + 1, 3601, HVO(chktext), HVO(defaultval_ind), "chktext"}},
    {HV_PARTSEQ_I, {SQLRT_SMALLINT + 1, 2, HVO(partseq), HVO(partseq_ind), "partseq"}},
    {HV_DLFEATURES_I, {SQLRT_CSTR + 1, 10, HVO(dlfeatures), HVO(dlfeatures_ind), "dlfeatures"}},

    // groups 4, 6-8, 10-12, 15-18, 20, 21, 29, 30, 36: indexes, keys, relationships, lists, checks
    {HV_KEYOBID, {SQLRT_SMALLINT, 2, HVO(keyobid), 0, "keyobid"}},
    {HV_USERDEF, {SQLRT_SMALLINT, 2, HVO(userdef), 0, "userdef"}},
    {HV_SYSREQ, {SQLRT_SMALLINT, 2, HVO(sysreq), 0, "sysreq"}},
    {HV_KEYCOLUMNS, {SQLRT_SMALLINT, 2, HVO(keycolumns), 0, "keycolumns"}},
    {HV_KEYSEQ_I, {SQLRT_SMALLINT + 1, 2, HVO(keyseq), HVO(keyseq_ind), "keyseq"}},
    {HV_LONGLENGTH, {SQLRT_INTEGER, 4, HVO(longlength), 0, "longlength"}},
    {HV_SCALE, {SQLRT_SMALLINT, 2, HVO(scale), 0, "scale"}},
    {HV_CODEPAGE, {SQLRT_SMALLINT, 2, HVO(codepage), 0, "codepage"}},
    {HV_UNIQUERULE, {SQLRT_CHAR, 1, HVO(uniquerule), 0, "uniquerule"}},
    {HV_ITYPE, {SQLRT_CSTR, 4, HVO(itype), 0, "itype"}},
    {HV_NULLS, {SQLRT_CHAR, 1, HVO(nulls), 0, "nulls"}},
    {HV_STATUS, {SQLRT_CHAR, 1, HVO(status), 0, "status"}},

    // groups 22-28: name space, dependencies, triggers, routines
    {HV_LONGLENGTH, {SQLRT_INTEGER, 4, HVO(longlength), 0, "longlength"}},
    {HV_PARMCOUNT, {SQLRT_SMALLINT, 2, HVO(parm_count), 0, "parm_count"}},
    {HV_PARMSIG, {SQLRT_VARCHAR, 180, HVO(parm_signature), 0, "parm_signature"}},
    {HV_T4, {SQLRT_CHAR, 1, HVO(t4), 0, "t4"}},
    {HV_T5, {SQLRT_CHAR, 1, HVO(t5), 0, "t5"}},
    {HV_T6, {SQLRT_CHAR, 1, HVO(t6), 0, "t6"}},
    {HV_T7, {SQLRT_CHAR, 1, HVO(t7), 0, "t7"}},
    {HV_T8, {SQLRT_CHAR, 1, HVO(t8), 0, "t8"}},
    {HV_T9, {SQLRT_CHAR, 1, HVO(t9), 0, "t9"}},
    {HV_T10, {SQLRT_CHAR, 1, HVO(t10), 0, "t10"}},
    {HV_T11, {SQLRT_CHAR, 1, HVO(t11), 0, "t11"}},
    {HV_SCALE, {SQLRT_SMALLINT, 2, HVO(scale), 0, "scale"}},
    {HV_CODEPAGE, {SQLRT_SMALLINT, 2, HVO(codepage), 0, "codepage"}},
    {HV_COLNO, {SQLRT_SMALLINT, 2, HVO(colno), 0, "colno"}},
    {HV_FNCOWNER, {SQLRT_CSTR, 9, HVO(fncowner), 0, "fncowner"}},
    {HV_FNCNAME, {SQLRT_CSTR, 19, HVO(fncname), 0, "fncname"}},
    {HV_FNCSPEC, {SQLRT_CSTR, 19, HVO(fncspec), 0, "fncspec"}},
    {HV_COLNAME_I, {SQLRT_CSTR + 1, 19, HVO(colname), HVO(colname_ind), "colname"}},
    {HV_ICNAME_I, {SQLRT_CSTR + 1, 9, HVO(icname), HVO(icname_ind), "icname"}},
    {HV5_COLNAMES_I, {SQLRT_CSTR + 1, 321, HVO(colnames), HVO(colnames_ind), "colnames"}},
    {HV5_INAME_I, {SQLRT_CSTR + 1, 19, HVO(iname), HVO(iname_ind), "iname"}},

};
#undef HVO

// A table indexed by host variable number from its rows; a number given
// twice must carry the same variable (two owners may both need it).
template <size_t N>
constexpr std::array<Db2HvDef, HV_COUNT> KeyedHv(const HvRow (&rows)[N])
{
    std::array<Db2HvDef, HV_COUNT> t{};
    t[0] = Db2HvDef{0, 0, 0, 0, ""};
    for (const HvRow& r : rows) {
        Db2HvDef& d = t[r.id];
        if (d.type && (d.type != r.def.type || d.len != r.def.len || d.data != r.def.data || d.ind != r.def.ind))
            throw "a host variable given twice with different definitions";
        d = r.def;
    }
    return t;
}

constexpr auto kHv0520 = KeyedHv(kHvRows0520);
// The host block holds 7.20's widths; 5.20's are never wider.
static_assert(kHv0520[HV_CNAME].len == 9 && kHv0520[HV_TNAME].len == 19 && kHv0520[HV_CHKTEXT].len == 3601);
static_assert(sizeof(static_cast<Host*>(nullptr)->chkdata.data) > 32768, "room for the terminator behind a full CLOB");

// ---- statements of 5.20 --------------------------------------------------------------
struct StmtRow {
    StmtId id;
    Db2Stmt row;
};

// Section, call type, list number (the input list's; an output list has the
// next one when both are there), inputs, outputs.
constexpr StmtRow kStmtRows0520[] = {
    // frame and groups 0, 1, 9, 31: tables, views, table lists
    {ST_PKGSET, {0, SQLRT_SET_PACKAGE, 1, {HV_PKGNAME}, {}}},
    {S5_PKGRETN, {0, SQLRT_SET_PACKAGE, 150, {HV_PKGNAME}, {}}},
    {ST_GTBL_OBJ,
     {1, SQLRT_SELECT_INTO, 2, {HV_TNAME, HV_CNAME},
      {HV_TYPE, HV_COLCOUNT, HV_FID, HV_TID, HV_CARD, HV_BNAME_I, HV_BSCHEMA_I, HV_KEYCOLUMNS_I, HV_KEYOBID_I, HV_T1,
       HV_PMAPID_I, HV_T2, HV_T3, HV_PCTFREE, HV_KEYUNIQUE}}},
    {ST_GTBL_PKEY, {2, SQLRT_SELECT_INTO, 4, {HV_CNAME, HV_TNAME}, {HV_INAME}}},
    {ST_ETBL_TBL,
     {3, SQLRT_SELECT_INTO, 6, {HV_TNAME, HV_CNAME},
      {HV_BNAME_TS, HV_INAME_TS, HV_TYPENAME_TS, HV_CHECKCOUNT, HV_T1, HV_T2}}},
    {ST_ETBL_TRG_OPEN, {4, SQLRT_OPEN, 8, {HV_CNAME, HV_TNAME, HV_CNAME, HV_TNAME, HV_CNAME, HV_TNAME}, {}}},
    {ST_ETBL_TRG_FETCH, {4, SQLRT_FETCH, 9, {}, {HV_TRIGI, HV_TRIGU, HV_TRIGD}}},
    {ST_ETBL_TRG_CLOSE, {4, SQLRT_CLOSE, 0, {}, {}}},
    {S5_ETBL_VIEW_OPEN, {5, SQLRT_OPEN, 10, {HV_CNAME, HV_TNAME}, {}}},
    {S5_ETBL_VIEW_FETCH, {5, SQLRT_FETCH, 11, {}, {HV_SEQNO, HV_T1, HV_TEXTLEN, HV_CHKTEXT}}},
    {S5_ETBL_VIEW_CLOSE, {5, SQLRT_CLOSE, 0, {}, {}}},
    {S5_VTXT_OPEN, {6, SQLRT_OPEN, 12, {HV_CNAME, HV_TNAME}, {}}},
    {S5_VTXT_FETCH, {6, SQLRT_FETCH, 13, {}, {HV_SEQNO, HV_TEXTLEN, HV_CHKTEXT}}},
    {S5_VTXT_CLOSE, {6, SQLRT_CLOSE, 0, {}, {}}},
    {ST_TLST_OPEN, {14, SQLRT_OPEN, 28, {HV_CNAME, HV_TNAME, HV_T1, HV_T2, HV_T3}, {}}},   // 15 to 17 by SelMode
    {ST_TLST_FETCH, {14, SQLRT_FETCH, 32, {}, {HV_BSCHEMA, HV_BNAME, HV_CARD, HV_TYPE}}},
    {ST_TLST_CLOSE, {14, SQLRT_CLOSE, 0, {}, {}}},

    // groups 2, 3: columns
    {ST_GCOL_OPEN, {7, SQLRT_OPEN, 14, {HV_CNAME, HV_TNAME}, {}}},
    {ST_GCOL_FETCH,
     {7, SQLRT_FETCH, 15, {},
      {HV_COLNAME, HV_DATTYPE, HV_T1, HV_CODEPAGE, HV_LONGLENGTH, HV_SCALE, HV_COLNO, HV_KEYSEQ_I, HV_TYPENAME,
       HV_BSCHEMA, HV_DEFAULTLEN_I}}},
    {ST_GCOL_CLOSE, {7, SQLRT_CLOSE, 0, {}, {}}},
    {ST_ECOL_OPEN, {8, SQLRT_OPEN, 16, {HV_CNAME, HV_TNAME}, {}}},
    {ST_ECOL_FETCH,
     {8, SQLRT_FETCH, 17, {},
      {HV_COLNO, HV_DEFAULTLEN_I, HV_CHKTEXT_I, HV_T1, HV_T2, HV_PARTSEQ_I, HV_DLFEATURES_I}}},
    {ST_ECOL_CLOSE, {8, SQLRT_CLOSE, 0, {}, {}}},

    // groups 4, 6-8, 10-12, 15-18, 20, 21, 29, 30, 36: indexes, keys, relationships, lists, checks
    {S5_GIDX_OPEN, {9, SQLRT_OPEN, 18, {HV_CNAME, HV_TNAME}, {}}},
    {S5_GIDX_FETCH,
     {9, SQLRT_FETCH, 19, {},
      {HV_ICNAME, HV_INAME, HV_UNIQUERULE, HV_KEYOBID, HV_COLNAMES, HV_USERDEF, HV_SYSREQ, HV_PCTFREE, HV_ITYPE,
       HV_KEYCOLUMNS, HV_KEYUNIQUE}}},
    {S5_GIDX_CLOSE, {9, SQLRT_CLOSE, 0, {}, {}}},
    {S5_GPKD_OPEN, {10, SQLRT_OPEN, 20, {HV_CNAME, HV_TNAME}, {}}},
    {S5_GPKD_FETCH, {10, SQLRT_FETCH, 21, {}, {HV_COLNAME, HV_KEYSEQ_I}}},
    {S5_GPKD_CLOSE, {10, SQLRT_CLOSE, 0, {}, {}}},
    {S5_GPKD_NAME, {11, SQLRT_SELECT_INTO, 22, {HV_CNAME, HV_TNAME}, {HV_INAME}}},
    {S5_GREL_OPEN, {12, SQLRT_OPEN, 24, {HV_CNAME, HV_CNAME}, {}}},
    {S5_GREL_FETCH,
     {12, SQLRT_FETCH, 25, {}, {HV_ICNAME, HV_INAME, HV_COLTYPE, HV_COLNAME, HV_TYPENAME, HV_NULLS, HV_STATUS}}},
    {S5_GREL_CLOSE, {12, SQLRT_CLOSE, 0, {}, {}}},
    {S5_GCON,
     {13, SQLRT_SELECT_INTO, 26, {HV_CNAME, HV_TNAME, HV_BNAME},
      {HV_COLTYPE, HV_COLNAME, HV_COLNAMES, HV_CHKTEXT, HV_COLCOUNT}}},
    {S5_PLST_OPEN, {18, SQLRT_OPEN, 36, {HV_CNAME, HV_TNAME}, {}}},   // 19 to 21 by SelMode
    {S5_PLST_FETCH, {18, SQLRT_FETCH, 40, {}, {HV_BSCHEMA, HV_BNAME}}},
    {S5_PLST_CLOSE, {18, SQLRT_CLOSE, 0, {}, {}}},
    {S5_RLST_OPEN, {22, SQLRT_OPEN, 44, {HV_CNAME, HV_TNAME, HV_BNAME}, {}}},   // 23 to 29 by SelMode
    {S5_RLST_FETCH, {22, SQLRT_FETCH, 52, {}, {HV_ICNAME, HV_INAME, HV_COLTYPE, HV_COLNAME, HV_TYPENAME}}},
    {S5_RLST_CLOSE, {22, SQLRT_CLOSE, 0, {}, {}}},
    {S5_CLST_OPEN, {30, SQLRT_OPEN, 60, {HV_CNAME}, {}}},   // 31 for a pattern
    {S5_CLST_FETCH, {30, SQLRT_FETCH, 62, {}, {HV_BSCHEMA}}},
    {S5_CLST_CLOSE, {30, SQLRT_CLOSE, 0, {}, {}}},
    {ST_GUDT, {32, SQLRT_SELECT_INTO, 64, {HV_CNAME, HV_TNAME}, {HV_TYPENAME, HV_LONGLENGTH, HV_SCALE, HV_CODEPAGE}}},
    {S5_GCHK_OPEN, {33, SQLRT_OPEN, 66, {HV_CNAME, HV_TNAME}, {}}},
    {S5_GCHK_FETCH, {33, SQLRT_FETCH, 67, {}, {HV_BNAME, HV_COLNAME}}},
    {S5_GCHK_CLOSE, {33, SQLRT_CLOSE, 0, {}, {}}},
    {S5_GCHK_TEXT, {75, SQLRT_SELECT_INTO, 148, {HV_CNAME, HV_TNAME, HV_BNAME}, {HV_CHKDATA}}},
    {ST_GSPC, {34, SQLRT_SELECT_INTO, 68, {HV_BNAME}, {HV_LONGLENGTH, HV_T1}}},
    {S5_SLST_OPEN, {35, SQLRT_OPEN, 0, {}, {}}},
    {S5_SLST_FETCH, {35, SQLRT_FETCH, 70, {}, {HV_BNAME, HV_T1}}},
    {S5_SLST_CLOSE, {35, SQLRT_CLOSE, 0, {}, {}}},
    {S5_ILST_OPEN, {36, SQLRT_OPEN, 71, {HV_T1, HV_T2, HV_T3}, {}}},   // 37 to 39 by ExclType 2 and 4
    {S5_ILST_FETCH,
     {36, SQLRT_FETCH, 75, {}, {HV_ICNAME, HV_BNAME, HV_INAME, HV_BSCHEMA, HV_COLCOUNT, HV_UNIQUERULE, HV_COLNAMES}}},
    {S5_ILST_CLOSE, {36, SQLRT_CLOSE, 0, {}, {}}},
    {ST_GSIG, {40, SQLRT_SELECT_INTO, 79, {}, {HV_COLNAMES}}},
    {ST_GSYN, {65, SQLRT_SELECT_INTO, 128, {HV_CNAME, HV_TNAME}, {HV_BSCHEMA, HV_BNAME, HV_ICNAME, HV_INAME}}},
    {ST_GSYN_TYPE, {66, SQLRT_SELECT_INTO, 130, {HV_CNAME, HV_TNAME}, {HV_T1}}},
    {ST_YLST_OPEN, {67, SQLRT_OPEN, 132, {HV_CNAME, HV_TNAME}, {}}},   // 68 to 70 by SelMode
    {ST_YLST_FETCH, {67, SQLRT_FETCH, 136, {}, {HV_BSCHEMA, HV_BNAME, HV_ICNAME, HV_INAME}}},
    {ST_YLST_CLOSE, {67, SQLRT_CLOSE, 0, {}, {}}},
    {ST_ULST_OPEN, {71, SQLRT_OPEN, 140, {HV_CNAME, HV_TNAME}, {}}},   // 72 to 74 by SelMode
    {ST_ULST_FETCH, {71, SQLRT_FETCH, 144, {}, {HV_BSCHEMA, HV_TYPENAME}}},
    {ST_ULST_CLOSE, {71, SQLRT_CLOSE, 0, {}, {}}},

    // groups 22-28: name space, dependencies, triggers, routines
    // kinds 1 to 10 of the name space check, one statement each (5 and 6
    // with and without their parameters)
    {ST_CNS_TABLE, {41, SQLRT_SELECT_INTO, 80, {HV_CNAME, HV_TNAME}, {HV_TYPE}}},
    {ST_CNS_TYPE, {42, SQLRT_SELECT_INTO, 82, {HV_CNAME, HV_TNAME}, {HV_CARD}}},
    {ST_CNS_NAMED23, {43, SQLRT_SELECT_INTO, 84, {HV_BNAME}, {HV_CARD}}},
    {ST_CNS_NAMED24, {44, SQLRT_SELECT_INTO, 86, {HV_BNAME}, {HV_CARD}}},
    {ST_CNS_FUN_SIG, {45, SQLRT_SELECT_INTO, 88, {HV_CNAME, HV_TNAME, HV_PARMCOUNT, HV_PARMSIG}, {HV_CARD}}},
    {ST_CNS_FUN, {46, SQLRT_SELECT_INTO, 90, {HV_CNAME, HV_TNAME}, {HV_CARD}}},
    {ST_CNS_PRC_COUNT, {47, SQLRT_SELECT_INTO, 92, {HV_CNAME, HV_TNAME, HV_PARMCOUNT}, {HV_CARD}}},
    {ST_CNS_PRC, {48, SQLRT_SELECT_INTO, 94, {HV_CNAME, HV_TNAME}, {HV_CARD}}},
    {ST_CNS_SPACE, {49, SQLRT_SELECT_INTO, 96, {HV_BNAME}, {HV_CARD}}},
    {ST_CNS_TRIGGER,
     {50, SQLRT_SELECT_INTO, 98, {HV_INAME, HV_ICNAME}, {HV_TBNAME, HV_TBCREATOR, HV_T1, HV_T2, HV_T3}}},
    {ST_CNS_INDEX, {51, SQLRT_SELECT_INTO, 100, {HV_INAME, HV_ICNAME}, {HV_TBNAME, HV_TBCREATOR}}},
    {ST_CNS_CONSTRAINT, {52, SQLRT_SELECT_INTO, 102, {HV_BNAME, HV_CNAME, HV_TNAME}, {HV_TYPE}}},
    // the dependencies of a schema's objects: nine parts, each given the schema
    {ST_ESRV_OPEN,
     {53, SQLRT_OPEN, 104,
      {HV_CNAME, HV_CNAME, HV_CNAME, HV_CNAME, HV_CNAME, HV_CNAME, HV_CNAME, HV_CNAME, HV_CNAME}, {}}},
    {ST_ESRV_FETCH, {53, SQLRT_FETCH, 105, {}, {HV_BSCHEMA, HV_BNAME, HV_T1, HV_TBCREATOR, HV_TBNAME, HV_T2}}},
    {ST_ESRV_CLOSE, {53, SQLRT_CLOSE, 0, {}, {}}},
    // a table's triggers, a trigger's text
    {ST_GTRI_OPEN, {54, SQLRT_OPEN, 106, {HV_CNAME, HV_TNAME}, {}}},
    {ST_GTRI_FETCH, {54, SQLRT_FETCH, 107, {}, {HV_BSCHEMA, HV_BNAME, HV_T1, HV_T2, HV_T3, HV_T4, HV_LONGLENGTH}}},
    {ST_GTRI_CLOSE, {54, SQLRT_CLOSE, 0, {}, {}}},
    {ST_GTRI_TEXT, {55, SQLRT_SELECT_INTO, 108, {HV_CNAME, HV_TNAME}, {HV_CHKDATA}}},
    // the specific functions of a name, the count of a function's parameter
    // rows and those rows
    {ST_GFUN_OPEN, {56, SQLRT_OPEN, 110, {HV_CNAME, HV_TNAME}, {}}},
    {ST_GFUN_FETCH,
     {56, SQLRT_FETCH, 111, {},
      {HV_BSCHEMA, HV_BNAME, HV_COLNAME, HV_T1, HV_T2, HV_COLCOUNT, HV_T3, HV_T4, HV_T5, HV_T6, HV_T7, HV_T8, HV_T9,
       HV_T10, HV_T11, HV_CARD, HV_COLTYPE, HV_DATTYPE, HV5_COLNAMES_I, HV_ICNAME_I, HV5_INAME_I}}},
    {ST_GFUN_CLOSE, {56, SQLRT_CLOSE, 0, {}, {}}},
    {ST_GFUN_COUNT, {57, SQLRT_SELECT_INTO, 112, {HV_FNCOWNER, HV_FNCNAME, HV_FNCSPEC}, {HV_TID}}},
    {ST_GFUN_PARM_OPEN, {58, SQLRT_OPEN, 114, {HV_FNCOWNER, HV_FNCNAME, HV_FNCSPEC}, {}}},
    {ST_GFUN_PARM_FETCH,
     {58, SQLRT_FETCH, 115, {},
      {HV_T8, HV_COLNO, HV_COLTYPE, HV_TYPENAME, HV_LONGLENGTH, HV_SCALE, HV_CODEPAGE, HV_COLNAME_I, HV_T7}}},
    {ST_GFUN_PARM_CLOSE, {58, SQLRT_CLOSE, 0, {}, {}}},
    // the specific procedures of a name and a procedure's parameters
    {ST_GPRC_OPEN, {59, SQLRT_OPEN, 116, {HV_CNAME, HV_TNAME}, {}}},
    {ST_GPRC_FETCH,
     {59, SQLRT_FETCH, 117, {},
      {HV_BSCHEMA, HV_BNAME, HV_COLNAME, HV_COLCOUNT, HV_TID, HV_T1, HV_T2, HV_COLTYPE, HV_DATTYPE, HV5_COLNAMES_I}}},
    {ST_GPRC_CLOSE, {59, SQLRT_CLOSE, 0, {}, {}}},
    {ST_GPRC_PARM_OPEN, {60, SQLRT_OPEN, 118, {HV_FNCOWNER, HV_FNCNAME, HV_FNCSPEC}, {}}},
    {ST_GPRC_PARM_FETCH,
     {60, SQLRT_FETCH, 119, {},
      {HV_COLNO, HV_COLTYPE, HV_TYPENAME, HV_LONGLENGTH, HV_SCALE, HV_CODEPAGE, HV_ICNAME, HV_PRMODE}}},
    {ST_GPRC_PARM_CLOSE, {60, SQLRT_CLOSE, 0, {}, {}}},
    // the routine list: 62 to 64 by SelMode
    {ST_FLST_OPEN, {61, SQLRT_OPEN, 120, {HV_CNAME, HV_TNAME, HV_T1, HV_T2, HV_CNAME, HV_TNAME, HV_T3}, {}}},
    {ST_FLST_FETCH, {61, SQLRT_FETCH, 124, {}, {HV_BSCHEMA, HV_BNAME, HV_T1}}},
    {ST_FLST_CLOSE, {61, SQLRT_CLOSE, 0, {}, {}}},

};

// 5.00's rows where its package differs from 5.20's (same sections and
// list numbers throughout).
constexpr StmtRow kChanges0500[] = {
    // frame and groups 0, 1, 9, 31: no append mode of a table
    {ST_ETBL_TBL,
     {3, SQLRT_SELECT_INTO, 6, {HV_TNAME, HV_CNAME}, {HV_BNAME_TS, HV_INAME_TS, HV_TYPENAME_TS, HV_CHECKCOUNT, HV_T1}}},

    // groups 2, 3: columns: no DATALINK features of a column
    {ST_ECOL_FETCH,
     {8, SQLRT_FETCH, 17, {}, {HV_COLNO, HV_DEFAULTLEN_I, HV_CHKTEXT_I, HV_T1, HV_T2, HV_PARTSEQ_I}}},

    // groups 4, 6-8, 10-12, 15-18, 20, 21, 29, 30, 36: indexes, keys, relationships, lists, checks
    // an index row without percent free, index type and key counts: 5.00's
    // two values after the key text (pmapid, pctfree) in the places of
    // 5.20's user-defined and system-required marks
    {S5_GIDX_FETCH,
     {9, SQLRT_FETCH, 19, {}, {HV_ICNAME, HV_INAME, HV_UNIQUERULE, HV_KEYOBID, HV_COLNAMES, HV_USERDEF, HV_SYSREQ}}},

    // groups 22-28: name space, dependencies, triggers, routines

};

// A table indexed by statement id from its rows (`base` first, when given:
// the rows then replace its own); an id given twice in `rows` is an error.
template <size_t N>
constexpr std::array<Db2Stmt, ST_COUNT> KeyedStmts(const StmtRow (&rows)[N], const Db2Stmt* base = nullptr)
{
    std::array<Db2Stmt, ST_COUNT> t{};
    bool given[ST_COUNT] = {};
    for (size_t i = 0; base && i < ST_COUNT; ++i)
        t[i] = base[i];
    for (const StmtRow& r : rows) {
        if (given[r.id])
            throw "a statement given twice";
        given[r.id] = true;
        t[r.id] = r.row;
    }
    return t;
}

constexpr auto kStmts0520 = KeyedStmts(kStmtRows0520);
constexpr auto kStmts0500 = KeyedStmts(kChanges0500, kStmts0520.data());
static_assert(kStmts0520[ST_ETBL_TBL].out[5] == HV_T2 && kStmts0500[ST_ETBL_TBL].out[5] == HV_END &&
              kStmts0500[ST_TLST_OPEN].section == 14);

// Every host variable a statement names has a 5.20 width.
constexpr bool AllHvKnown()
{
    for (const Db2Stmt& s : kStmts0520) {
        for (uint8_t hv : s.in)
            if (hv && !kHv0520[hv].type)
                return false;
        for (uint8_t hv : s.out)
            if (hv && !kHv0520[hv].type)
                return false;
    }
    return true;
}
static_assert(AllHvKnown(), "a 5.20 statement names a host variable without a 5.20 width");

constexpr KqtSite kSite0520{KQT_COMP_CSS, "cssc252e", "CSSDB22V0520ESql"};
constexpr KqtSite kSite0500{KQT_COMP_CSS, "cssc250e", "CSSDB22V0500ESql"};
// An output list has its own list number after its statement's input list.
const Db2Family kFamily0520{kSite0520, "Execute SQL Exit", "Getstg Cid=%s,Tbl=%s", 'C',
                            {"SQLC2C05", "VYM     ", "RXC2229 ", "sQ52rXC2", "19980522"},
                            kHv0520.data(), kStmts0520.data(), HV_PKGNAME, HV_CNAME, HV_TNAME, ST_PKGSET, S5_PKGRETN,
                            false, true};
const Db2Family kFamily0500{kSite0500, "Execute SQL Exit", "Getstg Cid=%s,Tbl=%s", 'C',
                            {"SQLC2C05", "VYM     ", "RX0C2129", "sQ50rX0C", "19970815"},
                            kHv0520.data(), kStmts0500.data(), HV_PKGNAME, HV_CNAME, HV_TNAME, ST_PKGSET, S5_PKGRETN,
                            false, true};

// ---- request 1: a view's check option and text in pieces ----------------------------------
// The length of the piece just fetched: false when it is negative or past
// the piece the runtime gave (never more than its 3,600 characters).
bool PieceLen(const Call& c, uint32_t* n)
{
    const Host& h = *c.H;
    const size_t got = strnlen(h.chktext, c.Len(HV_CHKTEXT) - 1);
    if (c.Ca.sqlwarn[1] == 'W' || h.textlen < 0 || static_cast<size_t>(h.textlen) > got)
        return false;
    *n = static_cast<uint32_t>(h.textlen);
    return true;
}

// Walks the text cursor of `open`: each piece translated and handed to
// `append(data, n)`, which answers false when it has no room (the read
// fails with "TextOverflow"); `first()` runs on the first row. Answers
// DB2F_GO_ON with the number of rows in *rows, or the exit's code.
template <class First, class Append>
int16_t TextPieces(Call& c, StmtId open, int32_t* rows, First first, Append append)
{
    Host& h = *c.H;
    const auto before = [&] {
        h.textlen = 0;
        h.chktext[0] = '\0';
    };
    return Db2Walk(c, open, 0, before, [&]() -> int16_t {
        if ((*rows)++ == 0)
            first();
        uint32_t n = 0;
        if (!PieceLen(c, &n)) {
            Run(c, static_cast<StmtId>(open + 2));
            return TooLong(c, __LINE__, "TextLen");
        }
        XlateStr(c.In, h.chktext, c.Len(HV_CHKTEXT));
        if (!append(h.chktext, n)) {
            Run(c, static_cast<StmtId>(open + 2));
            return TooLong(c, __LINE__, "TextOverflow");
        }
        return DB2F_GO_ON;
    });
}

int16_t ViewPieces(Call& c, CSS_TblRec* t)
{
    Host& h = *c.H;
    if (!t->UpdRqBlk.GetViewStatus)
        return Leave(c, 0, __LINE__);
    CSS_ViewText* v = t->pViewText;   // without it only the check option is kept
    uint32_t len = 0;
    int32_t rows = 0;
    if (v)
        v->LenViewText = 0;
    const auto first = [&] {
        XlateChar(c.In, &h.t1);
        Db2Aux(&t->TblAux)->ViewChk = h.t1;
    };
    const auto append = [&](const char* data, uint32_t n) {
        if (!v)
            return true;
        if (n > sizeof v->ViewText - len)
            return false;
        std::memcpy(v->ViewText + len, data, n);
        len += n;
        v->LenViewText = static_cast<int32_t>(len);
        return true;
    };
    const int16_t walk = TextPieces(c, S5_ETBL_VIEW_OPEN, &rows, first, append);
    if (walk != DB2F_GO_ON)
        return walk;
    return rows ? Leave(c, 0, __LINE__) : NotFound(c, __LINE__);
}

int16_t ExtendedTable0520(Call& c, CSS_TblRec* t)
{
    return TableOrView(c, t, ViewPieces);
}

// ---- request 31: a view's text gathered from its pieces -------------------------------
int16_t ViewText0520(Call& c, s_CSS_ViewRec* v)
{
    Host& h = *c.H;
    if (!PutTableNames(c, v->pTbl))
        return NotFound(c, __LINE__);
    uint32_t len = 0;
    int32_t rows = 0;
    const uint32_t room = c.Len(HV_CHKDATA) - 1;   // the terminator stays within the CLOB's bytes
    const auto append = [&](const char* data, uint32_t n) {
        if (n > room - len)
            return false;
        std::memcpy(h.chkdata.data + len, data, n);
        len += n;
        return true;
    };
    const int16_t walk = TextPieces(c, S5_VTXT_OPEN, &rows, [] {}, append);
    if (walk != DB2F_GO_ON)
        return walk;
    h.chkdata.data[len] = '\0';
    if (!rows)
        return NotFound(c, __LINE__);
    auto* text = static_cast<char*>(memgfloc()->MemAlloc(len + 1, 0));
    if (!text)
        return NoStorage(c, __LINE__, c.Fam->StorageFmt, h.cname, h.tname);
    std::memcpy(text, h.chkdata.data, len + 1);
    v->LenViewText = static_cast<int32_t>(len + 1);
    v->pViewText = text;
    return Leave(c, 0, __LINE__);
}

// A request that 5.20 runs as 7.20's on its own statements (a package
// without them answers 7005 naming the request).
template <class R, class F>
int16_t As0720(Call& c, StmtId first, int16_t typeCall, uint8_t* pBRec, F run)
{
    if (!c.Has(first))
        return Unserved(c, typeCall);
    return run(c, reinterpret_cast<R*>(pBRec));
}

}  // namespace

const Db2Family* Family0520(uint8_t dllVer)
{
    switch (dllVer) {
    case DBMSDLLVER_DB2UDB_0520: return &kFamily0520;
    case DBMSDLLVER_DB2UDB_0500: return &kFamily0500;
    default: return nullptr;
    }
}

int16_t Db2ESql0520(Call& c, uint8_t* pBRec, int16_t typeCall)
{
    switch (typeCall) {
    case DB2_RQ_GTBL: return GetTable(c, reinterpret_cast<CSS_TblRec*>(pBRec));
    case DB2_RQ_ETBL: return ExtendedTable0520(c, reinterpret_cast<CSS_TblRec*>(pBRec));
    case DB2_RQ_TLST: return ListTables(c, reinterpret_cast<CSS_TLCtlRec*>(pBRec));
    case DB2_RQ_VTXT: return ViewText0520(c, reinterpret_cast<s_CSS_ViewRec*>(pBRec));
    case DB2_RQ_GCOL: return Columns0520(c, reinterpret_cast<CSS_ColRec*>(pBRec));
    case DB2_RQ_ECOL: return ExtColumns0520(c, reinterpret_cast<CSS_ColRec*>(pBRec));
    case DB2_RQ_GIDX: return Indexes0520(c, reinterpret_cast<CSS_IdxRec*>(pBRec));
    case DB2_RQ_GPKD: return PrimaryKey0520(c, reinterpret_cast<CSS_PKRec*>(pBRec));
    case DB2_RQ_GREL: return Relationships0520(c, reinterpret_cast<CSS_Cid_RelSet*>(pBRec));
    case DB2_RQ_GCON: return KeyPairs0520(c, reinterpret_cast<CSS_RelConSet*>(pBRec));
    case DB2_RQ_PLST: return ListPrimaryKeys0520(c, reinterpret_cast<CSS_PLCtlRec*>(pBRec));
    case DB2_RQ_RLST: return ListRelationships0520(c, reinterpret_cast<CSS_RLCtlRec*>(pBRec));
    case DB2_RQ_CLST: return ListCreators0520(c, reinterpret_cast<CSS_CLCtlRec*>(pBRec));
    case DB2_RQ_GCHK: return Checks0520(c, reinterpret_cast<CSS_CheckRec*>(pBRec));
    case DB2_RQ_SLST: return ListSpaces0520(c, reinterpret_cast<CSS_SLCtlRec*>(pBRec));
    case DB2_RQ_ILST: return ListIndexes0520(c, reinterpret_cast<CSS_ILCtlRec*>(pBRec));
    case DB2_RQ_ESRV: return Dependencies0520(c, reinterpret_cast<s_SrvAcqDep*>(pBRec));
    case DB2_RQ_GFUN: return Functions0520(c, reinterpret_cast<s_CSS_ProcRec*>(pBRec));
    case DB2_RQ_GPRC: return Procedures0520(c, reinterpret_cast<s_CSS_ProcRec*>(pBRec));
    case DB2_RQ_GUDT: return As0720<CSS_UdtRec>(c, ST_GUDT, typeCall, pBRec, UserType);
    case DB2_RQ_GSPC: return As0720<CSS_TspRec>(c, ST_GSPC, typeCall, pBRec, GetSpace);
    case DB2_RQ_GSIG: return As0720<s_CSS_DBSigRec>(c, ST_GSIG, typeCall, pBRec, GetSignature);
    case DB2_RQ_CNSP: return As0720<s_CSS_CNS_Rec>(c, ST_CNS_TABLE, typeCall, pBRec, NameSpace);
    case DB2_RQ_GTRI: return As0720<s_CSS_TrigRec>(c, ST_GTRI_OPEN, typeCall, pBRec, Triggers);
    case DB2_RQ_TTXT: return As0720<s_CSS_TrigRec>(c, ST_GTRI_TEXT, typeCall, pBRec, TriggerText);
    case DB2_RQ_FLST: return As0720<s_CSS_FLCtlRec>(c, ST_FLST_OPEN, typeCall, pBRec, ListRoutines);
    case DB2_RQ_GSYN: return As0720<s_CSS_SynRec>(c, ST_GSYN, typeCall, pBRec, AliasOf);
    case DB2_RQ_YLST: return As0720<s_CSS_YLCtlRec>(c, ST_YLST_OPEN, typeCall, pBRec, ListAliases);
    case DB2_RQ_ULST: return As0720<CSS_ULCtlRec>(c, ST_ULST_OPEN, typeCall, pBRec, ListUserTypes);
    default: return Leave(c, 0, __LINE__);   // 5, 13, 14, 19, 32 to 35, below 0, above 36: nothing to run
    }
}

}  // namespace db2esql
