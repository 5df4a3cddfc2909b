// csscd61e - the embedded SQL function of the DB2 for MVS driver
// (CSSDB2V0610ESql and its releases'): the host variables of one call, the
// statement table of the package and the requests built so far, run in the
// frame both DB2 families share (cssdb2fr: package set to the alias's
// collection and back to "NULLID  ", the statement protocol, translation,
// the DB2 error report, not found and storage).
//
// DB2 for MVS statements have no indicators: a null in a row is the
// runtime's error. Fetched strings are ended within their field and cut by
// their rule (TIb: 8-character names only when they hold exactly 8).
#include "cssd2int.h"
#include "csscd61v.h"
#include "cssd2mv.h"
#include "cssdep.h"
#include "cssdrvx.h"
#include "cssnotice.h"
#include "cssobj.h"
#include "cssrel.h"
#include "envcgref.h"
#include "kqterr.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// ---- host variables -----------------------------------------------------------
// A VARCHAR(33): its 16-bit length, then the characters.
struct Db2Vc33 {
    int16_t len;
    char data[33];
};

struct Host {
    char pkgname[8];   // no terminator
    char cname[9];
    char tname[19];
    char tbcreator[9];
    char tbname[19];
    char tlabel[31];
    char t1, t2, t3, type, status, ccsid;
    int32_t card;
    int16_t colcount, dbid, obid, keycolumns, keyobid, chkcount, seqno;
    char dbname[9];
    char tbspace[19];
    char edproc[9];
    char valproc[9];
    int32_t trigcnt[3];   // insert, update, delete
    int32_t textlen;
    char chktext[MVS_TEXT_PIECE + 1];
    char colname[19];
    char dattype[9];
    char icname[9];
    char iname[19];
    int16_t colno, length, scale, keyseq;
    char nulls, updvalid, deftype, foreignkey;
    int32_t increment, cache;
    Db2Vc33 startval, minval, maxval;
    // the index, key and relationship requests
    char uniquerule, clustering, ordering, t4, t5;
    int16_t colseq;
    char icolname[19];
    int32_t piecesize, pqty, sqty;
    char coltype[9];
    char chkname[129];
    // the storage and dependency requests
    char tsname[9];
    char s255[255];
    int16_t parcount, pagesize, tabcount, segsize, maxrows;
    int32_t lockmax, dssize;
    char t6;
    // the name space probes
    char gname[9];
    // the trigger, routine and routine list requests
    char t7, t8, t9, t10, t11, t12, t13, t14, t15, t16, t17;
    double cardf;
    int32_t asutime, routineid, llength;
};

enum Hv : uint8_t { HV_END, HV_PKGNAME, HV_CNAME, HV_TNAME, HV_T1, HV_T2, HV_T3, HV_TBCREATOR, HV_TBNAME, HV_CARD,
                    HV_TYPE, HV_TLABEL, HV_STATUS, HV_COLCOUNT, HV_DBID, HV_OBID, HV_KEYCOLUMNS, HV_KEYOBID,
                    HV_DBNAME, HV_TBSPACE, HV_CHKCOUNT, HV_EDPROC, HV_VALPROC, HV_CCSID, HV_TRIGI, HV_TRIGU,
                    HV_TRIGD, HV_SEQNO, HV_TEXTLEN, HV_CHKTEXT, HV_COLNAME, HV_DATTYPE, HV_ICNAME, HV_INAME,
                    HV_COLNO, HV_LENGTH, HV_SCALE, HV_KEYSEQ, HV_NULLS, HV_UPDVALID, HV_DEFTYPE, HV_FOREIGNKEY,
                    HV_INCREMENT, HV_CACHE, HV_STARTVAL, HV_MINVAL, HV_MAXVAL, HV_UNIQUERULE, HV_CLUSTERING,
                    HV_ORDERING, HV_T4, HV_T5, HV_COLSEQ, HV_ICOLNAME, HV_PIECESIZE, HV_PQTY, HV_SQTY, HV_COLTYPE, HV_CHKNAME,
                    HV_TSNAME, HV_S255, HV_PARCOUNT, HV_PAGESIZE, HV_TABCOUNT, HV_SEGSIZE, HV_MAXROWS, HV_LOCKMAX,
                    HV_DSSIZE, HV_T6, HV_GNAME,
                    HV_T7, HV_T8, HV_T9, HV_T10, HV_T11, HV_T12, HV_T13, HV_T14, HV_T15, HV_T16, HV_T17,
                    HV_CARDF, HV_ASUTIME, HV_ROUTINEID, HV_LLENGTH };

#define HVO(m) offsetof(Host, m)
const Db2HvDef kHv[] = {
    {0, 0, 0, 0, ""},
    {SQLRT_CSTR, 8, HVO(pkgname), 0, "pkgname"},
    {SQLRT_CSTR, 9, HVO(cname), 0, "cname"},
    {SQLRT_CSTR, 19, HVO(tname), 0, "tname"},
    {SQLRT_CHAR, 1, HVO(t1), 0, "t1"},
    {SQLRT_CHAR, 1, HVO(t2), 0, "t2"},
    {SQLRT_CHAR, 1, HVO(t3), 0, "t3"},
    {SQLRT_CSTR, 9, HVO(tbcreator), 0, "tbcreator"},
    {SQLRT_CSTR, 19, HVO(tbname), 0, "tbname"},
    {SQLRT_INTEGER, 4, HVO(card), 0, "card"},
    {SQLRT_CHAR, 1, HVO(type), 0, "type"},
    {SQLRT_CSTR, 31, HVO(tlabel), 0, "tlabel"},
    {SQLRT_CHAR, 1, HVO(status), 0, "status"},
    {SQLRT_SMALLINT, 2, HVO(colcount), 0, "colcount"},
    {SQLRT_SMALLINT, 2, HVO(dbid), 0, "dbid"},
    {SQLRT_SMALLINT, 2, HVO(obid), 0, "obid"},
    {SQLRT_SMALLINT, 2, HVO(keycolumns), 0, "keycolumns"},
    {SQLRT_SMALLINT, 2, HVO(keyobid), 0, "keyobid"},
    {SQLRT_CSTR, 9, HVO(dbname), 0, "dbname"},
    {SQLRT_CSTR, 19, HVO(tbspace), 0, "tbspace"},
    {SQLRT_SMALLINT, 2, HVO(chkcount), 0, "chkcount"},
    {SQLRT_CSTR, 9, HVO(edproc), 0, "edproc"},
    {SQLRT_CSTR, 9, HVO(valproc), 0, "valproc"},
    {SQLRT_CHAR, 1, HVO(ccsid), 0, "ccsid"},
    {SQLRT_INTEGER, 4, HVO(trigcnt[0]), 0, "trigcntI"},
    {SQLRT_INTEGER, 4, HVO(trigcnt[1]), 0, "trigcntU"},
    {SQLRT_INTEGER, 4, HVO(trigcnt[2]), 0, "trigcntD"},
    {SQLRT_SMALLINT, 2, HVO(seqno), 0, "seqno"},
    {SQLRT_INTEGER, 4, HVO(textlen), 0, "textlen"},
    {SQLRT_CSTR, MVS_TEXT_PIECE + 1, HVO(chktext), 0, "chktext"},
    {SQLRT_CSTR, 19, HVO(colname), 0, "colname"},
    {SQLRT_CSTR, 9, HVO(dattype), 0, "dattype"},
    {SQLRT_CSTR, 9, HVO(icname), 0, "icname"},
    {SQLRT_CSTR, 19, HVO(iname), 0, "iname"},
    {SQLRT_SMALLINT, 2, HVO(colno), 0, "colno"},
    {SQLRT_SMALLINT, 2, HVO(length), 0, "length"},
    {SQLRT_SMALLINT, 2, HVO(scale), 0, "scale"},
    {SQLRT_SMALLINT, 2, HVO(keyseq), 0, "keyseq"},
    {SQLRT_CHAR, 1, HVO(nulls), 0, "nulls"},
    {SQLRT_CHAR, 1, HVO(updvalid), 0, "updvalid"},
    {SQLRT_CHAR, 1, HVO(deftype), 0, "deftype"},
    {SQLRT_CHAR, 1, HVO(foreignkey), 0, "foreignkey"},
    {SQLRT_INTEGER, 4, HVO(increment), 0, "increment"},
    {SQLRT_INTEGER, 4, HVO(cache), 0, "cache"},
    {SQLRT_VARCHAR, 33, HVO(startval), 0, "startval"},
    {SQLRT_VARCHAR, 33, HVO(minval), 0, "minval"},
    {SQLRT_VARCHAR, 33, HVO(maxval), 0, "maxval"},
    {SQLRT_CHAR, 1, HVO(uniquerule), 0, "uniquerule"},
    {SQLRT_CHAR, 1, HVO(clustering), 0, "clustering"},
    {SQLRT_CHAR, 1, HVO(ordering), 0, "ordering"},
    {SQLRT_CHAR, 1, HVO(t4), 0, "t4"},
    {SQLRT_CHAR, 1, HVO(t5), 0, "t5"},
    {SQLRT_SMALLINT, 2, HVO(colseq), 0, "colseq"},
    {SQLRT_CSTR, 19, HVO(icolname), 0, "icolname"},
    {SQLRT_INTEGER, 4, HVO(piecesize), 0, "piecesize"},
    {SQLRT_INTEGER, 4, HVO(pqty), 0, "pqty"},
    {SQLRT_INTEGER, 4, HVO(sqty), 0, "sqty"},
    {SQLRT_CSTR, 9, HVO(coltype), 0, "coltype"},
    {SQLRT_CSTR, 129, HVO(chkname), 0, "chkname"},
    {SQLRT_CSTR, 9, HVO(tsname), 0, "tsname"},
    {SQLRT_CSTR, 255, HVO(s255), 0, "s255"},
    {SQLRT_SMALLINT, 2, HVO(parcount), 0, "parcount"},
    {SQLRT_SMALLINT, 2, HVO(pagesize), 0, "pagesize"},
    {SQLRT_SMALLINT, 2, HVO(tabcount), 0, "tabcount"},
    {SQLRT_SMALLINT, 2, HVO(segsize), 0, "segsize"},
    {SQLRT_SMALLINT, 2, HVO(maxrows), 0, "maxrows"},
    {SQLRT_INTEGER, 4, HVO(lockmax), 0, "lockmax"},
    {SQLRT_INTEGER, 4, HVO(dssize), 0, "dssize"},
    {SQLRT_CHAR, 1, HVO(t6), 0, "t6"},
    {SQLRT_CSTR, 9, HVO(gname), 0, "gname"},
    {SQLRT_CHAR, 1, HVO(t7), 0, "t7"},
    {SQLRT_CHAR, 1, HVO(t8), 0, "t8"},
    {SQLRT_CHAR, 1, HVO(t9), 0, "t9"},
    {SQLRT_CHAR, 1, HVO(t10), 0, "t10"},
    {SQLRT_CHAR, 1, HVO(t11), 0, "t11"},
    {SQLRT_CHAR, 1, HVO(t12), 0, "t12"},
    {SQLRT_CHAR, 1, HVO(t13), 0, "t13"},
    {SQLRT_CHAR, 1, HVO(t14), 0, "t14"},
    {SQLRT_CHAR, 1, HVO(t15), 0, "t15"},
    {SQLRT_CHAR, 1, HVO(t16), 0, "t16"},
    {SQLRT_CHAR, 1, HVO(t17), 0, "t17"},
    {SQLRT_FLOAT, 8, HVO(cardf), 0, "cardf"},
    {SQLRT_INTEGER, 4, HVO(asutime), 0, "asutime"},
    {SQLRT_INTEGER, 4, HVO(routineid), 0, "routineid"},
    {SQLRT_INTEGER, 4, HVO(llength), 0, "llength"},
};
#undef HVO

// ---- the statement table of 6.1 -------------------------------------------------
// Statement ids number the host-variable lists of the package in section
// order: the opening statement's input list is 1, the closing one's 173.
enum StmtId : uint8_t {
    ST_PKG_OPEN,
    ST_GTBL1, ST_GTBL2, ST_ETBL3, ST_TRIG4, ST_TRIG4_F, ST_TRIG4_C, ST_VIEW5, ST_VIEW5_F, ST_VIEW5_C,
    ST_VLEN6, ST_VIEW7, ST_VIEW7_F, ST_VIEW7_C,
    ST_COL8, ST_COL8_F, ST_COL8_C, ST_IDENT9, ST_LOB10, ST_LOB10_F, ST_LOB10_C, ST_ECOL11, ST_ECOL11_F, ST_ECOL11_C,
    ST_GUDT72, ST_ULST83, ST_ULST83_F, ST_ULST83_C, ST_ULST84, ST_ULST84_F, ST_ULST84_C, ST_ULST85, ST_ULST85_F,
    ST_ULST85_C, ST_ULST86, ST_ULST86_F, ST_ULST86_C,
    ST_TLST19, ST_TLST19_F, ST_TLST19_C, ST_TLST20, ST_TLST20_F, ST_TLST20_C,
    ST_TLST21, ST_TLST21_F, ST_TLST21_C, ST_TLST22, ST_TLST22_F, ST_TLST22_C,
    ST_SYN23, ST_SYN23_F, ST_SYN23_C, ST_SYN24, ST_SYN24_F, ST_SYN24_C,
    ST_SYN25, ST_SYN25_F, ST_SYN25_C, ST_SYN26, ST_SYN26_F, ST_SYN26_C,
    ST_CLST39, ST_CLST39_F, ST_CLST39_C, ST_CLST40, ST_CLST40_F, ST_CLST40_C,
    ST_GSIG,
    ST_IDX12, ST_IDX12_F, ST_IDX12_C, ST_STG13, ST_STG13_F, ST_STG13_C, ST_PART14, ST_PART14_F, ST_PART14_C,
    ST_LIMIT15,
    ST_ILST48, ST_ILST48_F, ST_ILST48_C, ST_ILST49, ST_ILST49_F, ST_ILST49_C,
    ST_ILST50, ST_ILST50_F, ST_ILST50_C, ST_ILST51, ST_ILST51_F, ST_ILST51_C,
    ST_PKEY16, ST_PKEY16_F, ST_PKEY16_C,
    ST_PLST27, ST_PLST27_F, ST_PLST27_C, ST_PLST28, ST_PLST28_F, ST_PLST28_C,
    ST_PLST29, ST_PLST29_F, ST_PLST29_C, ST_PLST30, ST_PLST30_F, ST_PLST30_C,
    ST_REL17, ST_REL17_F, ST_REL17_C, ST_REL41, ST_REL41_F, ST_REL41_C,
    ST_FK18, ST_FK18_F, ST_FK18_C, ST_FK42, ST_FK42_F, ST_FK42_C,
    ST_RLST31, ST_RLST31_F, ST_RLST31_C, ST_RLST32, ST_RLST32_F, ST_RLST32_C,
    ST_RLST33, ST_RLST33_F, ST_RLST33_C, ST_RLST34, ST_RLST34_F, ST_RLST34_C,
    ST_RLST35, ST_RLST35_F, ST_RLST35_C, ST_RLST36, ST_RLST36_F, ST_RLST36_C,
    ST_RLST37, ST_RLST37_F, ST_RLST37_C, ST_RLST38, ST_RLST38_F, ST_RLST38_C,
    ST_CHK43, ST_CHK43_F, ST_CHK43_C, ST_CHK87,
    ST_SPC44, ST_PART45, ST_PART45_F, ST_PART45_C, ST_SLST46, ST_SLST46_F, ST_SLST46_C,
    ST_DLST47, ST_DLST47_F, ST_DLST47_C, ST_DEP64, ST_DEP64_F, ST_DEP64_C,
    ST_CNS53, ST_CNS54, ST_CNS55, ST_CNS56, ST_CNS57, ST_CNS58, ST_CNS59, ST_CNS60, ST_CNS61, ST_CNS62, ST_CNS63,
    ST_ALS73, ST_ALS74, ST_YLST75, ST_YLST75_F, ST_YLST75_C, ST_YLST76, ST_YLST76_F, ST_YLST76_C,
    ST_YLST77, ST_YLST77_F, ST_YLST77_C, ST_YLST78, ST_YLST78_F, ST_YLST78_C,
    ST_TRIG70, ST_TRIG70_F, ST_TRIG70_C, ST_TTXT71,
    ST_FUN65, ST_FUN65_F, ST_FUN65_C, ST_FSRC66, ST_FSRC66_F, ST_FSRC66_C, ST_FPARM67, ST_FPARM67_F, ST_FPARM67_C,
    ST_PRC68, ST_PRC68_F, ST_PRC68_C, ST_PPARM69, ST_PPARM69_F, ST_PPARM69_C,
    ST_FLST79, ST_FLST79_F, ST_FLST79_C, ST_FLST80, ST_FLST80_F, ST_FLST80_C,
    ST_FLST81, ST_FLST81_F, ST_FLST81_C, ST_FLST82, ST_FLST82_F, ST_FLST82_C,
    ST_PKG_CLOSE,
    ST_COUNT
};

// A cursor's OPEN (input list `id`), FETCH (output list `id` + 1) and CLOSE.
#define MVS_TLST(sec, id)                                                                     \
    {sec, SQLRT_OPEN, id, {HV_CNAME, HV_TNAME, HV_T1, HV_T2, HV_T3}, {}},                     \
    {sec, SQLRT_FETCH, id + 1, {}, {HV_TBCREATOR, HV_TBNAME, HV_CARD, HV_TYPE}},              \
    {sec, SQLRT_CLOSE, 0, {}, {}}
#define MVS_SYN(sec, id)                                                                      \
    {sec, SQLRT_OPEN, id, {HV_CNAME, HV_TNAME}, {}},                                          \
    {sec, SQLRT_FETCH, id + 1, {}, {HV_TBCREATOR, HV_TBNAME}},                                \
    {sec, SQLRT_CLOSE, 0, {}, {}}
#define MVS_VIEW(sec, id)                                                                     \
    {sec, SQLRT_OPEN, id, {HV_CNAME, HV_TNAME}, {}},                                          \
    {sec, SQLRT_FETCH, id + 1, {}, {HV_SEQNO, HV_TEXTLEN, HV_CHKTEXT}},                        \
    {sec, SQLRT_CLOSE, 0, {}, {}}
#define MVS_CLST(sec, id)                                                                     \
    {sec, SQLRT_OPEN, id, {HV_CNAME}, {}},                                                    \
    {sec, SQLRT_FETCH, id + 1, {}, {HV_TBCREATOR}},                                           \
    {sec, SQLRT_CLOSE, 0, {}, {}}

#define MVS_ILST(sec, id)                                                                     \
    {sec, SQLRT_OPEN, id, {HV_T1, HV_T2, HV_T3, HV_T4, HV_T5}, {}},                           \
    {sec, SQLRT_FETCH, id + 1, {},                                                            \
     {HV_TBCREATOR, HV_TBNAME, HV_INAME, HV_EDPROC, HV_COLCOUNT, HV_UNIQUERULE, HV_COLSEQ,    \
      HV_ICOLNAME, HV_ORDERING}},                                                             \
    {sec, SQLRT_CLOSE, 0, {}, {}}

#define MVS_REL_OUT                                                                           \
    {HV_COLTYPE, HV_TBSPACE, HV_DBNAME, HV_TBNAME, HV_TBCREATOR, HV_COLCOUNT, HV_STATUS, HV_TLABEL, \
     HV_ICNAME, HV_INAME}
#define MVS_FK_OUT {HV_TBCREATOR, HV_TBNAME, HV_DBNAME, HV_COLNAME, HV_COLNO, HV_COLSEQ}
#define MVS_RLST(sec, id)                                                                     \
    {sec, SQLRT_OPEN, id, {HV_CNAME, HV_TNAME, HV_DBNAME}, {}},                               \
    {sec, SQLRT_FETCH, id + 1, {}, {HV_TBCREATOR, HV_INAME, HV_COLTYPE, HV_COLNAME, HV_ICNAME}}, \
    {sec, SQLRT_CLOSE, 0, {}, {}}
#define MVS_YLST(sec, id)                                                                     \
    {sec, SQLRT_OPEN, id, {HV_CNAME, HV_TNAME}, {}},                                          \
    {sec, SQLRT_FETCH, id + 1, {}, {HV_TBCREATOR, HV_TBNAME, HV_ICNAME, HV_INAME, HV_TLABEL}},  \
    {sec, SQLRT_CLOSE, 0, {}, {}}

#define MVS_FLST(sec, id)                                                                     \
    {sec, SQLRT_OPEN, id, {HV_CNAME, HV_TNAME, HV_T1, HV_T2}, {}},                            \
    {sec, SQLRT_FETCH, id + 1, {}, {HV_TBCREATOR, HV_TBNAME, HV_T1}},                         \
    {sec, SQLRT_CLOSE, 0, {}, {}}

const Db2Stmt kStmts0610[ST_COUNT] = {
    {0, SQLRT_SET_PACKAGE, 1, {HV_PKGNAME}, {}},
    {1, SQLRT_SELECT_INTO, 2, {HV_TNAME, HV_CNAME},
     {HV_TYPE, HV_COLCOUNT, HV_DBID, HV_OBID, HV_CARD, HV_TLABEL, HV_TBNAME, HV_TBCREATOR, HV_STATUS}},
    {2, SQLRT_SELECT_INTO, 4, {HV_TNAME, HV_CNAME}, {HV_TBNAME, HV_TBCREATOR}},
    {3, SQLRT_SELECT_INTO, 6, {HV_TNAME, HV_CNAME},
     {HV_KEYCOLUMNS, HV_KEYOBID, HV_DBNAME, HV_TBSPACE, HV_T1, HV_T2, HV_T3, HV_TLABEL, HV_CHKCOUNT, HV_EDPROC,
      HV_VALPROC, HV_CCSID}},
    {4, SQLRT_OPEN, 8, {HV_CNAME, HV_TNAME, HV_CNAME, HV_TNAME, HV_CNAME, HV_TNAME}, {}},
    {4, SQLRT_FETCH, 9, {}, {HV_TRIGI, HV_TRIGU, HV_TRIGD}},
    {4, SQLRT_CLOSE, 0, {}, {}},
    MVS_VIEW(5, 10),
    {6, SQLRT_SELECT_INTO, 12, {HV_CNAME, HV_TNAME}, {HV_CARD}},
    MVS_VIEW(7, 14),
    {8, SQLRT_OPEN, 16, {HV_CNAME, HV_TNAME}, {}},
    {8, SQLRT_FETCH, 17, {},
     {HV_COLNAME, HV_COLNO, HV_DATTYPE, HV_LENGTH, HV_SCALE, HV_NULLS, HV_UPDVALID, HV_DEFTYPE, HV_KEYSEQ,
      HV_FOREIGNKEY, HV_T1, HV_TBCREATOR, HV_TBNAME, HV_TEXTLEN}},
    {8, SQLRT_CLOSE, 0, {}, {}},
    {9, SQLRT_SELECT_INTO, 18, {HV_CNAME, HV_TNAME},
     {HV_INCREMENT, HV_STARTVAL, HV_MINVAL, HV_MAXVAL, HV_T1, HV_CACHE, HV_T2}},
    {10, SQLRT_OPEN, 20, {HV_CNAME, HV_TNAME, HV_COLNAME}, {}},
    {10, SQLRT_FETCH, 21, {}, {HV_DBNAME, HV_TBSPACE, HV_DBID, HV_TBCREATOR, HV_TBNAME, HV_ICNAME, HV_INAME}},
    {10, SQLRT_CLOSE, 0, {}, {}},
    {11, SQLRT_OPEN, 22, {HV_CNAME, HV_TNAME}, {}},
    {11, SQLRT_FETCH, 23, {}, {HV_COLNO, HV_TLABEL, HV_DEFTYPE, HV_FOREIGNKEY, HV_TEXTLEN, HV_CHKTEXT}},
    {11, SQLRT_CLOSE, 0, {}, {}},
    {72, SQLRT_SELECT_INTO, 141, {HV_CNAME, HV_TNAME}, {HV_COLNAME, HV_TEXTLEN, HV_SCALE, HV_T1, HV_T2}},
    MVS_SYN(83, 163), MVS_SYN(84, 165), MVS_SYN(85, 167), MVS_SYN(86, 169),
    MVS_TLST(19, 38), MVS_TLST(20, 40), MVS_TLST(21, 42), MVS_TLST(22, 44),
    MVS_SYN(23, 46), MVS_SYN(24, 48), MVS_SYN(25, 50), MVS_SYN(26, 52),
    MVS_CLST(39, 78), MVS_CLST(40, 80),
    {52, SQLRT_SELECT_INTO, 101, {HV_CNAME}, {HV_TLABEL}},
    // indexes and their key columns, storage attributes, partitions, limit keys
    {12, SQLRT_OPEN, 24, {HV_CNAME, HV_TNAME}, {}},
    {12, SQLRT_FETCH, 25, {},
     {HV_ICNAME, HV_INAME, HV_COLCOUNT, HV_UNIQUERULE, HV_CLUSTERING, HV_KEYOBID, HV_COLSEQ, HV_ICOLNAME,
      HV_ORDERING}},
    {12, SQLRT_CLOSE, 0, {}, {}},
    {13, SQLRT_OPEN, 26, {HV_CNAME, HV_TNAME}, {}},
    {13, SQLRT_FETCH, 27, {},
     {HV_KEYOBID, HV_UNIQUERULE, HV_T1, HV_T2, HV_T3, HV_COLSEQ, HV_EDPROC, HV_VALPROC, HV_PIECESIZE, HV_T4}},
    {13, SQLRT_CLOSE, 0, {}, {}},
    {14, SQLRT_OPEN, 28, {HV_INAME, HV_ICNAME}, {}},
    {14, SQLRT_FETCH, 29, {}, {HV_COLNO, HV_PQTY, HV_SQTY, HV_T1, HV_EDPROC, HV_SEQNO, HV_COLSEQ, HV_T2}},
    {14, SQLRT_CLOSE, 0, {}, {}},
    {15, SQLRT_SELECT_INTO, 30, {HV_ICNAME, HV_INAME, HV_COLNO}, {HV_TEXTLEN, HV_CHKTEXT}},
    MVS_ILST(48, 93), MVS_ILST(49, 95), MVS_ILST(50, 97), MVS_ILST(51, 99),
    // primary keys
    {16, SQLRT_OPEN, 32, {HV_CNAME, HV_TNAME}, {}},
    {16, SQLRT_FETCH, 33, {}, {HV_COLNAME, HV_KEYSEQ}},
    {16, SQLRT_CLOSE, 0, {}, {}},
    MVS_SYN(27, 54), MVS_SYN(28, 56), MVS_SYN(29, 58), MVS_SYN(30, 60),
    // relationships of a creator (either side) or of the catalog, their
    // foreign key columns, the relationship list
    {17, SQLRT_OPEN, 34, {HV_CNAME, HV_CNAME}, {}},
    {17, SQLRT_FETCH, 35, {}, MVS_REL_OUT},
    {17, SQLRT_CLOSE, 0, {}, {}},
    {41, SQLRT_OPEN, 82, {}, {}},
    {41, SQLRT_FETCH, 82, {}, MVS_REL_OUT},
    {41, SQLRT_CLOSE, 0, {}, {}},
    {18, SQLRT_OPEN, 36, {HV_CNAME}, {}},
    {18, SQLRT_FETCH, 37, {}, MVS_FK_OUT},
    {18, SQLRT_CLOSE, 0, {}, {}},
    {42, SQLRT_OPEN, 83, {}, {}},
    {42, SQLRT_FETCH, 83, {}, MVS_FK_OUT},
    {42, SQLRT_CLOSE, 0, {}, {}},
    MVS_RLST(31, 62), MVS_RLST(32, 64), MVS_RLST(33, 66), MVS_RLST(34, 68),
    MVS_RLST(35, 70), MVS_RLST(36, 72), MVS_RLST(37, 74), MVS_RLST(38, 76),
    // check constraints: their column rows, then each one's condition
    {43, SQLRT_OPEN, 84, {HV_CNAME, HV_TNAME}, {}},
    {43, SQLRT_FETCH, 85, {}, {HV_CHKNAME, HV_COLNAME}},
    {43, SQLRT_CLOSE, 0, {}, {}},
    {87, SQLRT_SELECT_INTO, 171, {HV_CNAME, HV_TNAME, HV_CHKNAME}, {HV_TEXTLEN, HV_CHKTEXT}},
    // a table space's attributes and partitions, a database's table spaces,
    // the databases
    {44, SQLRT_SELECT_INTO, 86, {HV_DBNAME, HV_TSNAME},
     {HV_DBID, HV_OBID, HV_T1, HV_ICNAME, HV_TBSPACE, HV_PARCOUNT, HV_T2, HV_PAGESIZE, HV_T3, HV_STATUS,
      HV_TABCOUNT, HV_T4, HV_SEGSIZE, HV_LOCKMAX, HV_TYPE, HV_CCSID, HV_MAXROWS, HV_T5, HV_T6, HV_DSSIZE}},
    {45, SQLRT_OPEN, 88, {HV_DBNAME, HV_TSNAME}, {}},
    {45, SQLRT_FETCH, 89, {},
     {HV_PARCOUNT, HV_PQTY, HV_SQTY, HV_S255, HV_VALPROC, HV_T2, HV_SEGSIZE, HV_PAGESIZE, HV_T1, HV_T3, HV_ICNAME,
      HV_INAME}},
    {45, SQLRT_CLOSE, 0, {}, {}},
    {46, SQLRT_OPEN, 90, {HV_DBNAME}, {}},
    {46, SQLRT_FETCH, 91, {}, {HV_TBSPACE, HV_T1}},
    {46, SQLRT_CLOSE, 0, {}, {}},
    {47, SQLRT_OPEN, 92, {}, {}},
    {47, SQLRT_FETCH, 92, {}, {HV_DBNAME}},
    {47, SQLRT_CLOSE, 0, {}, {}},
    // the dependency pairs of a creator
    {64, SQLRT_OPEN, 125, {HV_CNAME, HV_CNAME, HV_CNAME, HV_CNAME}, {}},
    {64, SQLRT_FETCH, 126, {}, {HV_ICNAME, HV_INAME, HV_T1, HV_TBCREATOR, HV_TBNAME, HV_T2}},
    {64, SQLRT_CLOSE, 0, {}, {}},
    // the name space probes
    {53, SQLRT_SELECT_INTO, 103, {HV_CNAME, HV_TNAME}, {HV_TYPE}},
    {54, SQLRT_SELECT_INTO, 105, {HV_CNAME, HV_TNAME}, {HV_CARD}},
    {55, SQLRT_SELECT_INTO, 107, {HV_CHKNAME, HV_TBCREATOR, HV_TBNAME}, {HV_CARD}},
    {56, SQLRT_SELECT_INTO, 109, {HV_CNAME, HV_TBCREATOR, HV_TBNAME}, {HV_CARD}},
    {57, SQLRT_SELECT_INTO, 111, {HV_INAME, HV_ICNAME}, {HV_TBNAME, HV_TBCREATOR}},
    {58, SQLRT_SELECT_INTO, 113, {HV_TSNAME, HV_CNAME}, {HV_CARD}},
    {59, SQLRT_SELECT_INTO, 115, {HV_GNAME}, {HV_CARD}},
    {60, SQLRT_SELECT_INTO, 117, {HV_CNAME, HV_TNAME, HV_PARCOUNT}, {HV_CARD}},
    {61, SQLRT_SELECT_INTO, 119, {HV_CNAME, HV_TNAME}, {HV_TYPE}},
    {62, SQLRT_SELECT_INTO, 121, {HV_INAME, HV_ICNAME}, {HV_TBNAME, HV_TBCREATOR, HV_T1, HV_T2, HV_T3}},
    {63, SQLRT_SELECT_INTO, 123, {HV_CNAME, HV_TNAME}, {HV_TYPE}},
    // an alias's target and the type of the object it names; the alias lists
    {73, SQLRT_SELECT_INTO, 143, {HV_CNAME, HV_TNAME}, {HV_TBCREATOR, HV_TBNAME, HV_ICNAME, HV_INAME, HV_TLABEL}},
    {74, SQLRT_SELECT_INTO, 145, {HV_CNAME, HV_TNAME}, {HV_T1}},
    MVS_YLST(75, 147), MVS_YLST(76, 149), MVS_YLST(77, 151), MVS_YLST(78, 153),
    // a table's triggers, one trigger's text
    {70, SQLRT_OPEN, 137, {HV_CNAME, HV_TNAME}, {}},
    {70, SQLRT_FETCH, 138, {}, {HV_TBCREATOR, HV_ICNAME, HV_T1, HV_T2, HV_T3, HV_TEXTLEN}},
    {70, SQLRT_CLOSE, 0, {}, {}},
    {71, SQLRT_SELECT_INTO, 139, {HV_CNAME, HV_TNAME}, {HV_CHKTEXT}},
    // functions, a sourced function's source parameters, a function's
    // parameter, result and source rows; procedures and their parameters
    {65, SQLRT_OPEN, 127, {HV_CNAME, HV_TNAME}, {}},
    {65, SQLRT_FETCH, 128, {},
     {HV_TBSPACE, HV_T1, HV_T2, HV_CHKCOUNT, HV_T3, HV_T4, HV_T5, HV_TEXTLEN, HV_T6, HV_T7, HV_T8, HV_T17, HV_T9,
      HV_CARDF, HV_COLTYPE, HV_T10, HV_COLNAME, HV_T11, HV_T12, HV_ASUTIME, HV_INAME, HV_T13, HV_T14, HV_S255,
      HV_CHKTEXT, HV_TBCREATOR, HV_TBNAME, HV_T15, HV_T16, HV_COLCOUNT, HV_ROUTINEID}},
    {65, SQLRT_CLOSE, 0, {}, {}},
    {66, SQLRT_OPEN, 129, {HV_TBCREATOR, HV_TBNAME}, {}},
    {66, SQLRT_FETCH, 130, {},
     {HV_T3, HV_COLSEQ, HV_COLTYPE, HV_COLNAME, HV_LLENGTH, HV_SCALE, HV_T4, HV_INAME, HV_T5, HV_T6, HV_T7}},
    {66, SQLRT_CLOSE, 0, {}, {}},
    {67, SQLRT_OPEN, 131, {HV_ROUTINEID}, {}},
    {67, SQLRT_FETCH, 132, {},
     {HV_T3, HV_COLSEQ, HV_COLTYPE, HV_COLNAME, HV_LLENGTH, HV_SCALE, HV_T4, HV_INAME, HV_T5, HV_OBID, HV_T6, HV_T7}},
    {67, SQLRT_CLOSE, 0, {}, {}},
    {68, SQLRT_OPEN, 133, {HV_CNAME, HV_TNAME}, {}},
    {68, SQLRT_FETCH, 134, {},
     {HV_TBSPACE, HV_CHKCOUNT, HV_T3, HV_T4, HV_T8, HV_T9, HV_COLTYPE, HV_T10, HV_COLNAME, HV_T11, HV_T12,
      HV_ASUTIME, HV_INAME, HV_T13, HV_T14, HV_S255, HV_CHKTEXT, HV_T17, HV_T1, HV_COLCOUNT, HV_ROUTINEID}},
    {68, SQLRT_CLOSE, 0, {}, {}},
    {69, SQLRT_OPEN, 135, {HV_ROUTINEID}, {}},
    {69, SQLRT_FETCH, 136, {},
     {HV_T3, HV_COLSEQ, HV_COLTYPE, HV_COLNAME, HV_LLENGTH, HV_SCALE, HV_T4, HV_INAME, HV_T5, HV_T6, HV_COLNO,
      HV_T7, HV_T8}},
    {69, SQLRT_CLOSE, 0, {}, {}},
    // the routine list by exact or pattern creator and name
    MVS_FLST(79, 155), MVS_FLST(80, 157), MVS_FLST(81, 159), MVS_FLST(82, 161),
    {0, SQLRT_SET_PACKAGE, 173, {HV_PKGNAME}, {}},
};
#undef MVS_TLST
#undef MVS_SYN
#undef MVS_VIEW
#undef MVS_CLST
#undef MVS_ILST
#undef MVS_REL_OUT
#undef MVS_FK_OUT
#undef MVS_RLST
#undef MVS_FLST
#undef MVS_YLST

// ---- the column cuts of the earlier releases -----------------------------------------
// An output an earlier release's package has not (`hv`; HV_END: every output
// after the first `keep`), up to the first release that has it (`since`).
// The outputs after a cut move up.
struct Cut {
    uint16_t stmt;
    uint8_t since;
    uint8_t hv;
    uint8_t keep;
};
constexpr Cut kCuts[] = {
    {ST_ETBL3, 5, HV_CCSID, 0},       // 4.1 keeps no encoding scheme of a table
    {ST_COL8_F, 6, HV_TBCREATOR, 0},  // no distinct types: no type schema and name,
    {ST_COL8_F, 6, HV_TBNAME, 0},
    {ST_COL8_F, 6, HV_TEXTLEN, 0},    // nor a LOB's length
    {ST_STG13_F, 5, HV_PIECESIZE, 0}, // 4.1 has no piece size of an index,
    {ST_STG13_F, 6, HV_T4, 0},        // 5.1 and 4.1 no COPY
    {ST_REL17_F, 5, HV_ICNAME, 0},    // 4.1 names no enforcing index of a relationship
    {ST_REL17_F, 5, HV_INAME, 0},
    {ST_REL41_F, 5, HV_ICNAME, 0},
    {ST_REL41_F, 5, HV_INAME, 0},
    {ST_SPC44, 6, HV_END, 3},         // a table space's ids and IMPLICIT only
};

// ---- one call ----------------------------------------------------------------------
// The family's traits for the bound release: its function name, module,
// program id, the 4.1 sqlasetd rule; its sections through the release's map
// and its column cuts.
struct Traits {
    char Func[40];
    char Module[12];
    Db2Stmt Stmts[ST_COUNT];
    Db2Family Fam;
    explicit Traits(const MvsRelease& rel)
        : Fam{{KQT_COMP_CSS, Module, Func}, "Success", "GetEle Cid=%s,Tbl=%s", '2',
              {rel.ProgramId[0], rel.ProgramId[1], rel.ProgramId[2], rel.ProgramId[3], rel.ProgramId[4]},
              kHv, Stmts, HV_PKGNAME, HV_CNAME, HV_TNAME, ST_PKG_OPEN, ST_PKG_CLOSE, rel.SetdOnlyOnZero, true}
    {
        std::snprintf(Func, sizeof Func, "%sESql", rel.Prefix);
        std::snprintf(Module, sizeof Module, "%se", rel.ModPrefix);
        for (size_t i = 0; i < ST_COUNT; ++i) {
            Stmts[i] = kStmts0610[i];
            const uint8_t mapped = rel.Sections[kStmts0610[i].section];
            if (mapped == MVS_NO_SECTION)
                Stmts[i].section = Stmts[i].callType = 0;
            else
                Stmts[i].section = mapped;
        }
        for (const Cut& k : kCuts)
            if (rel.DllVer < k.since)
                Drop(&Stmts[k.stmt], k);
    }
    static void Drop(Db2Stmt* s, const Cut& k)
    {
        uint8_t* end = k.hv == HV_END ? s->out + k.keep : std::remove(s->out, s->out + sizeof s->out, k.hv);
        std::fill(end, s->out + sizeof s->out, uint8_t{HV_END});
    }
};

struct Call : Db2Call {
    std::unique_ptr<Host> H{new Host{}};
    explicit Call(const Db2Family& fam) : Db2Call(fam) { Blk = reinterpret_cast<uint8_t*>(H.get()); }
};

// A fetched name translated (TIb) and cut by its rule.
void TakeIn(const Call& c, char* s, size_t size, Db2Trim rule)
{
    Db2TakeIn(c.In, s, size, rule);
}

// ---- the names of one object ---------------------------------------------------------
// A creator and a name into cname and tname, translated for input; false
// when either is longer than its host variable (the members refuse such
// names before any statement).
bool PutObjectNames(Call& c, const char* cid, const char* name)
{
    Host& h = *c.H;
    if (!Db2PutName(h.cname, sizeof h.cname, cid ? cid : "") || !Db2PutName(h.tname, sizeof h.tname, name ? name : ""))
        return false;
    Db2XlateStr(c.Out, h.cname, sizeof h.cname);
    Db2XlateStr(c.Out, h.tname, sizeof h.tname);
    return true;
}

// A cached table's creator and name into cname and tname.
bool PutTableNames(Call& c, const s_CSS_IntTbl* t)
{
    return t && PutObjectNames(c, t->pCID ? t->pCID->pCIDName : "", t->pTblName);
}

void TakeChar(const Call& c, char* ch)
{
    Db2XlateChar(c.In, ch);
}

// ---- request 0: one table, view, alias or synonym -----------------------------------
int16_t GetTable(Call& c, CSS_TblRec* t)
{
    Host& h = *c.H;
    const CSS_ObjRec* o = t->pBldObj;
    if (!o || !PutObjectNames(c, o->pCID ? o->pCID->pCIDName : "", o->OName))
        return Db2NotFound(c, __LINE__);
    h.tlabel[0] = 0;
    int32_t rc = Db2Run(c, ST_GTBL1);
    if (rc == 0) {
        TakeIn(c, h.tbname, sizeof h.tbname, DB2_TRIM_NONE);
        TakeIn(c, h.tbcreator, sizeof h.tbcreator, DB2_TRIM_8);
        TakeIn(c, h.tlabel, sizeof h.tlabel, DB2_TRIM_30);
        TakeChar(c, &h.type);
        TakeChar(c, &h.status);
        std::snprintf(t->TName, sizeof t->TName, "%s", h.tbname);
        std::snprintf(t->CName, sizeof t->CName, "%s", h.tbcreator);
        std::snprintf(t->LName, sizeof t->LName, "%s", h.tlabel);
        t->Type = h.type;
        t->CntCols = h.colcount;
        t->RowCount = h.card;
        t->Status = h.status;
        t->DBMSIntID = static_cast<int32_t>(static_cast<uint32_t>(h.dbid) * 65536u + static_cast<uint32_t>(h.obid));
        return Db2Leave(c, 0, __LINE__);
    }
    if (rc != 100)
        return Db2DbmsError(c, __LINE__);
    rc = Db2Run(c, ST_GTBL2);
    if (rc == 100)
        return Db2NotFound(c, __LINE__);
    if (rc)
        return Db2DbmsError(c, __LINE__);
    TakeIn(c, h.tbname, sizeof h.tbname, DB2_TRIM_NONE);
    TakeIn(c, h.tbcreator, sizeof h.tbcreator, DB2_TRIM_8);
    t->Type = 'S';
    std::snprintf(t->TName, sizeof t->TName, "%s", h.tbname);
    std::snprintf(t->CName, sizeof t->CName, "%s", h.tbcreator);
    return Db2Leave(c, 0, __LINE__);
}

// ---- the pieces of a view's text -------------------------------------------------------
// Walks the cursor of `open` and appends each piece's text to `buf` at `*len`,
// at most `room` bytes in all. A piece gives no more than it fetched: its
// length is clamped to the text the row carries; bytes past the room are
// left out, traced. Answers DB2F_GO_ON with `*pieces` counted, or the exit's code.
int16_t AppendPieces(Call& c, uint16_t open, char* buf, int32_t room, int32_t* len, int32_t* pieces)
{
    Host& h = *c.H;
    bool cut = false;
    const int16_t rc = Db2Walk(c, open, 0, [&]() -> int16_t {
        TakeIn(c, h.chktext, sizeof h.chktext, DB2_TRIM_NONE);
        ++*pieces;
        const int32_t fetched = static_cast<int32_t>(std::strlen(h.chktext));
        int32_t n = std::clamp(h.textlen, 0, fetched);
        if (n > room - *len) {
            n = room - *len;
            cut = true;
        }
        std::memcpy(buf + *len, h.chktext, static_cast<size_t>(n));
        *len += n;
        return DB2F_GO_ON;
    });
    if (cut && KqtTrcLevelOn(&c.Fr.f, 16))
        KqtTrc(&c.Fr.f, c.Fam->Site, "SL16", __LINE__, "View text over %ld bytes cut Cid=%s,Tbl=%s",
               static_cast<long>(room), h.cname, h.tname);
    return rc;
}

// ---- request 1: the extended attributes ----------------------------------------------
int16_t TableAttributes(Call& c, CSS_TblRec* t)
{
    Host& h = *c.H;
    int32_t rc = Db2Run(c, ST_ETBL3);
    if (rc == 100)
        return Db2NotFound(c, __LINE__);
    if (rc)
        return Db2DbmsError(c, __LINE__);
    TakeIn(c, h.tbspace, sizeof h.tbspace, DB2_TRIM_WHOLE);
    TakeIn(c, h.dbname, sizeof h.dbname, DB2_TRIM_8);
    TakeIn(c, h.edproc, sizeof h.edproc, DB2_TRIM_8);
    TakeIn(c, h.valproc, sizeof h.valproc, DB2_TRIM_8);
    TakeIn(c, h.tlabel, sizeof h.tlabel, DB2_TRIM_30);
    const bool codes41 = MvsBound().TableCodes41;
    for (char* ch : {&h.t1, &h.t2, &h.t3, &h.ccsid})
        TakeChar(c, ch);
    if (MvsDiff().BlankCodesN)
        for (char* ch : {&h.t1, &h.t2, &h.t3})
            if (*ch == ' ')
                *ch = 'N';
    std::snprintf(t->Label, sizeof t->Label, "%s", h.tlabel);
    std::snprintf(t->DBName, sizeof t->DBName, "%s", h.dbname);
    std::snprintf(t->TBSpace, sizeof t->TBSpace, "%s", h.tbspace);
    std::snprintf(t->EdProc, sizeof t->EdProc, "%s", h.edproc);
    std::snprintf(t->ValProc, sizeof t->ValProc, "%s", h.valproc);
    s_AuxDB261& aux = MvsAuxTbl(&t->TblAux)->DB261;
    aux.KeyCols = h.keycolumns;
    aux.ChkCount = h.chkcount;
    aux.KeyOBid = h.keyobid;
    aux.Restrict = h.t1;
    aux.Audit = h.t2;
    aux.DataCapture = h.t3;
    if (!codes41)   // 4.1's member (DB241) has no Ccsid; the others share DB261's layout
        aux.Ccsid = h.ccsid;
    if (c.Fam->Stmts[ST_TRIG4].callType == 0)   // 5.1 and 4.1 count no triggers
        return Db2Leave(c, 0, __LINE__);
    // The trigger counts by event: up to three rows, a zero count leaves
    // the record's field as it was.
    int16_t* counts[3] = {&t->InsTCnt, &t->UpdTCnt, &t->DelTCnt};
    int rows = 0;
    const int16_t walk = Db2Walk(
        c, ST_TRIG4, 0, [&] { h.trigcnt[0] = h.trigcnt[1] = h.trigcnt[2] = 0; },
        [&]() -> int16_t {
            for (int i = 0; i < 3; ++i)
                if (h.trigcnt[i])
                    *counts[i] = static_cast<int16_t>(std::clamp<int32_t>(h.trigcnt[i], INT16_MIN, INT16_MAX));
            return ++rows == 3 ? DB2F_STOP : DB2F_GO_ON;
        });
    return walk == DB2F_GO_ON ? Db2Leave(c, 0, __LINE__) : walk;
}

int16_t ExtendedTable(Call& c, CSS_TblRec* t)
{
    const s_CSS_IntObj* o = t->pObj;
    if (!o || !PutObjectNames(c, o->pCID ? o->pCID->pCIDName : "", o->pObjName))
        return Db2NotFound(c, __LINE__);
    if (o->pTbl && o->pTbl->Type == 'T')
        return TableAttributes(c, t);
    if (!t->UpdRqBlk.GetViewStatus)
        return Db2Leave(c, 0, __LINE__);
    if (!t->pViewText)
        return Db2NoStorage(c, __LINE__, c.Fam->StorageFmt, c.H->cname, c.H->tname);
    int32_t len = 0, pieces = 0;
    const int16_t rc = AppendPieces(c, ST_VIEW5, t->pViewText->ViewText, CSS_VIEWTEXT_MAX, &len, &pieces);
    if (rc != DB2F_GO_ON)
        return rc;
    t->pViewText->LenViewText = len;
    return pieces ? Db2Leave(c, 0, __LINE__) : Db2NotFound(c, __LINE__);
}

// ---- request 31: a view's whole text ----------------------------------------------------
int16_t ViewText(Call& c, s_CSS_ViewRec* v)
{
    Host& h = *c.H;
    if (!PutTableNames(c, v->pTbl))
        return Db2NotFound(c, __LINE__);
    if (Db2Run(c, ST_VLEN6))
        return Db2DbmsError(c, __LINE__);   // no row included
    const int32_t total = std::clamp<int32_t>(h.card, 0, INT32_MAX - 1);
    char* text = static_cast<char*>(memgfloc()->MemAlloc(static_cast<uint32_t>(total) + 1, 0));
    if (!text)
        return Db2NoStorage(c, __LINE__, c.Fam->StorageFmt, h.cname, h.tname);
    v->LenViewText = total + 1;
    v->pViewText = text;
    int32_t len = 0, pieces = 0;
    const int16_t rc = AppendPieces(c, ST_VIEW7, text, total, &len, &pieces);
    text[len] = 0;
    if (rc != DB2F_GO_ON) {
        // A read that failed hands no text over: no caller takes it.
        memgfloc()->MemFree(text, static_cast<uint32_t>(total) + 1, 0);
        v->pViewText = nullptr;
        v->LenViewText = 0;
        return rc;
    }
    return pieces ? Db2Leave(c, 0, __LINE__) : Db2NotFound(c, __LINE__);
}

// ---- request 2: the columns of a table ---------------------------------------------------
// A VARCHAR(33) number text: it ends at its length (at most 32), then Cvt.
void TakeNumber(const Db2Vc33& v, char* dst, size_t size)
{
    char text[33];
    const size_t n = static_cast<size_t>(std::clamp<int16_t>(v.len, 0, 32));
    std::memcpy(text, v.data, n);
    text[n] = 0;
    MvsCvt(text, dst, size);
}

// The identity attributes of the table's identity column (section 9). No
// row keeps the column with zeroed identity data, traced.
int16_t ReadIdentity(Call& c, s_Db261_ColRec* d)
{
    Host& h = *c.H;
    const int32_t rc = Db2Run(c, ST_IDENT9);
    if (rc == 100) {
        if (KqtTrcLevelOn(&c.Fr.f, 16))
            KqtTrc(&c.Fr.f, c.Fam->Site, "SL16", __LINE__, "No identity row Cid=%s,Tbl=%s,Col=%s", h.cname, h.tname,
                   h.colname);
        return DB2F_GO_ON;
    }
    if (rc)
        return Db2DbmsError(c, __LINE__);
    TakeChar(c, &h.t1);
    TakeChar(c, &h.t2);
    d->Cache = h.cache;
    d->Cycle = h.t1;
    d->Order = h.t2;
    d->Increment = h.increment;
    TakeNumber(h.startval, d->StartVal, sizeof d->StartVal);
    TakeNumber(h.minval, d->MinVal, sizeof d->MinVal);
    TakeNumber(h.maxval, d->MaxVal, sizeof d->MaxVal);
    return DB2F_GO_ON;
}

// A shared copy of `text` into *out; false when the memory services fail.
bool SinkText(const char* text, const char** out)
{
    return memgfloc()->MemSinkString(text, out) == 0;
}

// The LOB auxiliary objects of a BLOB or CLOB column (section 10), one part
// each from the cache's record heap, in fetch order.
int16_t ReadLobParts(Call& c, s_Db261_ColRec* d)
{
    Host& h = *c.H;
    CSS_DescBlk* anchor = CssDrvAnchor();
    Db2XlateStr(c.Out, h.colname, sizeof h.colname);
    s_CSSINT_MVSDB2LobPart** next = &d->pLobParts;
    return Db2Walk(c, ST_LOB10, 0, [&]() -> int16_t {
        TakeIn(c, h.dbname, sizeof h.dbname, DB2_TRIM_8);
        TakeIn(c, h.tbspace, sizeof h.tbspace, DB2_TRIM_WHOLE);
        TakeIn(c, h.tbname, sizeof h.tbname, DB2_TRIM_NONE);
        TakeIn(c, h.iname, sizeof h.iname, DB2_TRIM_NONE);
        TakeIn(c, h.tbcreator, sizeof h.tbcreator, DB2_TRIM_8);
        TakeIn(c, h.icname, sizeof h.icname, DB2_TRIM_8);
        void* mem = nullptr;
        if (!anchor || memgfloc()->MemEHeapAllocEntry(anchor->hRECCache, sizeof(s_CSSINT_MVSDB2LobPart), &mem) || !mem)
            return Db2NoStorage(c, __LINE__, c.Fam->StorageFmt, h.cname, h.tname);
        auto* p = static_cast<s_CSSINT_MVSDB2LobPart*>(std::memset(mem, 0, sizeof(s_CSSINT_MVSDB2LobPart)));
        p->PartitionNumber = h.dbid;
        if (!SinkText(h.dbname, &p->pDBName) || !SinkText(h.tbspace, &p->pTSName) ||
            !SinkText(h.tbcreator, &p->pAuxTblCreatorID) || !SinkText(h.tbname, &p->pAuxTblName) ||
            !SinkText(h.icname, &p->pIXCreatorID) || !SinkText(h.iname, &p->pIXName))
            return Db2NoStorage(c, __LINE__, c.Fam->StorageFmt, h.cname, h.tname);
        *next = p;
        next = &p->pNext;
        return DB2F_GO_ON;
    });
}

// One row of section 8 into its element.
int16_t FillColumn(Call& c, CSS_ColRec* r, CSS_ColEle* e)
{
    Host& h = *c.H;
    s_Db261_ColRec* d = MvsColRec(e);
    std::snprintf(e->ColName, sizeof e->ColName, "%s", h.colname);
    std::snprintf(e->SysType, sizeof e->SysType, "%s", h.dattype);
    e->NullMode = static_cast<uint8_t>(h.nulls);
    e->Scale = h.scale;
    e->ColNo = h.colno;
    e->DefaultType = static_cast<uint8_t>(h.deftype);
    e->KeySeq = h.keyseq;
    e->DefValue[0] = h.updvalid;   // the element's own codes, read when the element is completed
    d->ForBit = h.foreignkey;
    const bool extended = MvsDiff().Extended;
    e->Len = extended && h.textlen ? h.textlen : h.length;
    if (h.t1 == 'Y') {
        e->Fproc = 1;
        r->FProcActv = 1;
    }
    if (!extended)
        return DB2F_GO_ON;   // no generated, identity, distinct type or LOB columns before 6.1
    switch (h.deftype) {
    case 'A': e->Computed = 1; d->Generated = 'A'; break;
    case 'D': e->Computed = 1; d->Generated = 'D'; break;
    case 'I': e->Identity = 1; d->Generated = 'A'; break;
    case 'J': e->Identity = 1; d->Generated = 'D'; break;
    default: d->Generated = ' '; break;
    }
    e->AutoUpdate = e->Computed || e->Identity;
    if (std::strncmp(h.tbcreator, "SYSIBM", 6) != 0) {
        std::snprintf(d->UdtCid, sizeof d->UdtCid, "%s", h.tbcreator);
        std::snprintf(d->UdtName, sizeof d->UdtName, "%s", h.tbname);
        std::snprintf(e->UserType, sizeof e->UserType, "%.18s.%.18s", h.tbcreator, h.tbname);
        e->UdtBuild = 1;
    }
    if (e->Identity) {
        if (const int16_t rc = ReadIdentity(c, d); rc != DB2F_GO_ON)
            return rc;
    }
    if (!std::strncmp(e->SysType, "BLOB", 4) || !std::strncmp(e->SysType, "CLOB", 4))
        return ReadLobParts(c, d);
    return DB2F_GO_ON;
}

// The end of a column request: the count, none is 7071. A request that
// fails leaves no column in the record, so none is cached half read.
int16_t EndColumns(Call& c, CSS_ColRec* r, int16_t walk, int16_t n)
{
    if (walk != DB2F_GO_ON) {
        r->pCols = nullptr;
        r->NumCols = 0;
        return walk;
    }
    r->NumCols = n;
    return n ? Db2Leave(c, 0, __LINE__) : Db2NotFound(c, __LINE__);
}

// The key columns read (`keyed`, the rows with a key position) against the
// count of the table's SYSTABLES row (section 3's KEYCOLUMNS). No SYSTABLES
// row: nothing to compare with.
int16_t CheckKeyCount(Call& c, const s_CSS_IntTbl* t, int16_t keyed)
{
    const int32_t rc = Db2Run(c, ST_ETBL3);
    if (rc == 100)
        return DB2F_GO_ON;
    if (rc)
        return Db2DbmsError(c, __LINE__);
    return Db2KeyWidth(c, __LINE__, t->pTblName, c.H->keycolumns, keyed);
}

int16_t GetColumns(Call& c, CSS_ColRec* r)
{
    Host& h = *c.H;
    if (!PutTableNames(c, r->pTbl))
        return Db2NotFound(c, __LINE__);
    CSS_ColEle** next = &r->pCols;
    int16_t n = 0, keyed = 0;
    int16_t rc = Db2Walk(c, ST_COL8, 0, [&]() -> int16_t {
        TakeIn(c, h.colname, sizeof h.colname, DB2_TRIM_NONE);
        TakeIn(c, h.dattype, sizeof h.dattype, DB2_TRIM_NONE);
        TakeIn(c, h.tbname, sizeof h.tbname, DB2_TRIM_NONE);
        TakeIn(c, h.tbcreator, sizeof h.tbcreator, DB2_TRIM_8);
        for (char* ch : {&h.nulls, &h.updvalid, &h.deftype, &h.foreignkey, &h.t1})
            TakeChar(c, ch);
        // Every row is handed over with its number, 0 too: catalog services
        // names a number that does not rise a damaged column, where a row
        // passed over would leave the table without that column.
        if (n == INT16_MAX)   // NumCols counts no more (a damaged catalog): never negative
            return Db2TooLong(c, __LINE__, "NumCols");
        auto* e = Db2NewElement<CSS_ColEle>(r->hColHeap);
        if (!e)
            return Db2NoStorage(c, __LINE__, c.Fam->StorageFmt, h.cname, h.tname);
        if (const int16_t f = FillColumn(c, r, e); f != DB2F_GO_ON)
            return f;
        *next = e;
        next = &e->pNext;
        ++n;
        keyed += e->KeySeq > 0;
        return DB2F_GO_ON;
    });
    // Only a table read with key columns: a view has none.
    if (rc == DB2F_GO_ON && keyed > 0)
        rc = CheckKeyCount(c, r->pTbl, keyed);
    return EndColumns(c, r, rc, n);
}

// ---- request 3: the extended attributes of the columns -----------------------------------
// The default text as the catalog keeps it made a literal: a string quoted
// (embedded quotes doubled), a hexadecimal string in X'...'.
std::string DefaultLiteral(char code, const char* text, int32_t len)
{
    std::string v(text, static_cast<size_t>(len));
    if (code == '1') {
        std::string q = "'";
        for (char ch : v)
            q += ch == '\'' ? std::string("''") : std::string(1, ch);
        return q + "'";
    }
    const bool hex = v.size() >= 2 && (v[0] == 'X' || v[0] == 'x') && v[1] == '\'';
    return code == '5' && !hex ? "X'" + v + "'" : v;
}

int16_t ExtendedColumns(Call& c, CSS_ColRec* r)
{
    Host& h = *c.H;
    if (!PutTableNames(c, r->pTbl))
        return Db2NotFound(c, __LINE__);
    CSS_ColEle** next = &r->pCols;
    int16_t n = 0;
    const int16_t rc = Db2Walk(
        c, ST_ECOL11, 0, [&] { h.textlen = 0; },
        [&]() -> int16_t {
            TakeIn(c, h.tlabel, sizeof h.tlabel, DB2_TRIM_30);
            TakeIn(c, h.chktext, sizeof h.chktext, DB2_TRIM_NONE);
            TakeChar(c, &h.deftype);
            TakeChar(c, &h.foreignkey);
            // Merged onto the columns of request 2, which hold no number 0:
            // catalog services refuses such a table.
            if (h.colno == 0)
                return DB2F_GO_ON;
            if (n == INT16_MAX)   // NumCols counts no more (a damaged catalog): never negative
                return Db2TooLong(c, __LINE__, "NumCols");
            const bool isDefault = h.deftype >= '1' && h.deftype <= MvsDiff().LastDefaultLiteral;
            // A text gives no more than the row carries.
            const int32_t len = std::clamp(h.textlen, 0, static_cast<int32_t>(std::strlen(h.chktext)));
            const std::string lit = isDefault ? DefaultLiteral(h.deftype, h.chktext, len) : std::string();
            void* mem = nullptr;
            if (memgfloc()->MemHeapAllocEntryLong(r->hColHeap, static_cast<uint32_t>(CssColEleBytes(lit.size())), &mem) ||
                !mem)
                return Db2NoStorage(c, __LINE__, c.Fam->StorageFmt, h.cname, h.tname);
            auto* e = static_cast<CSS_ColEle*>(std::memset(mem, 0, CssColEleBytes(lit.size())));
            e->ColNo = h.colno;
            MvsColRec(e)->ForBit = h.foreignkey;
            std::snprintf(e->Label, sizeof e->Label, "%s", h.tlabel);
            if (e->Label[0])
                r->LabelAvail = CSS_AVAIL_YES;
            if (isDefault) {
                e->DefaultSize = static_cast<int32_t>(lit.size());
                e->DefaultData = 1;
                std::memcpy(e->DefValue, lit.c_str(), lit.size() + 1);
            }
            *next = e;
            next = &e->pNext;
            ++n;
            return DB2F_GO_ON;
        });
    return EndColumns(c, r, rc, n);
}

// ---- request 15: one distinct type ------------------------------------------------------
int16_t GetType(Call& c, CSS_UdtRec* r)
{
    Host& h = *c.H;
    if (!PutObjectNames(c, r->pCid ? r->pCid->pCIDName : "", r->Name))
        return Db2NotFound(c, __LINE__);
    const int32_t rc = Db2Run(c, ST_GUDT72);
    if (rc == 100)
        return Db2NotFound(c, __LINE__);   // not in the catalog: no DB2 error
    if (rc)
        return Db2DbmsError(c, __LINE__);
    TakeIn(c, h.colname, sizeof h.colname, DB2_TRIM_NONE);
    TakeChar(c, &h.t1);
    TakeChar(c, &h.t2);
    r->Length = h.textlen;
    r->Scale = h.scale;
    std::memset(r->BaseName, ' ', 8);
    std::memcpy(r->BaseName, h.colname, std::min<size_t>(std::strlen(h.colname), 8));
    r->BaseName[8] = 0;
    r->SubType = static_cast<uint8_t>(h.t1);
    r->Ccsid = static_cast<uint8_t>(h.t2);
    return Db2Leave(c, 0, __LINE__);
}

// ---- request 36: the distinct type list -----------------------------------------------
int16_t ListTypes(Call& c, CSS_ULCtlRec* l)
{
    Host& h = *c.H;
    if (!Db2PutListNames(c, l->CidName, l->UdtName, !std::strchr(l->CidName, '%')))
        return Db2NotFound(c, __LINE__);
    const auto keep = [&] {
        TakeIn(c, h.tbname, sizeof h.tbname, DB2_TRIM_NONE);
        TakeIn(c, h.tbcreator, sizeof h.tbcreator, DB2_TRIM_8);
        return true;
    };
    const uint16_t open = static_cast<uint16_t>(ST_ULST83 + 3 * l->SelMode);
    return Db2ListRows(c, open, 0, l->hListHeap, &l->pUdtList, &l->NumRecs, keep, [&](s_CSSUdtList* e) {
        std::memcpy(e->CreatorID, h.tbcreator, std::strlen(h.tbcreator) + 1);
        std::memcpy(e->Name, h.tbname, std::strlen(h.tbname) + 1);
    });
}

}  // namespace

// ---- number texts ----------------------------------------------------------------------
void MvsCvt(const char* src, char* dst, size_t size)
{
    if (size < 3)
        return;
    size_t at = 0;
    if (*src == '-')
        dst[at++] = *src++;
    while (*src == '0' || *src == ' ')
        ++src;
    if (!*src)
        src = "0";
    std::snprintf(dst + at, size - at, "%s", src);
}

// ---- quantities and dependency codes ------------------------------------------------------
int16_t MvsQuantity(int32_t v)
{
    return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

int16_t MvsDepType(char letter)
{
    return letter == 'A' ? 256 : letter == 'T' ? 1 : letter == 'V' ? 2 : 0;
}

int16_t MvsDepMode(char dependent, char dependedOn)
{
    if (dependent == 'A')
        return 13;
    if (dependent != 'T' && dependent != 'V')
        return 99;
    return dependedOn == 'A' ? 98 : dependedOn == 'V' ? 11 : 99;
}

// ---- request 9: the table list ----------------------------------------------------
void MvsMergeSynonym(s_CSSTblList** head, s_CSSTblList*** at, s_CSSTblList* e)
{
    s_CSSTblList** link = *at ? *at : head;
    const auto below = [&](const s_CSSTblList* x) {
        const int cc = std::strcmp(x->TblCreator, e->TblCreator);
        return cc < 0 || (cc == 0 && std::strcmp(x->TblName, e->TblName) <= 0);
    };
    while (*link && below(*link))
        link = &(*link)->pNext;
    e->pNext = *link;
    *link = e;
    *at = link;
}

namespace {

int16_t ListTables(Call& c, CSS_TLCtlRec* l)
{
    Host& h = *c.H;
    const bool exactCid = l->SelMode == 0 || l->SelMode == 2;
    if (!Db2PutListNames(c, l->CidName, l->TblName, exactCid))
        return Db2NotFound(c, __LINE__);
    h.t1 = l->EleType1;
    h.t2 = l->EleType2;
    h.t3 = l->EleType3;
    s_CSSTblList* last = nullptr;
    int32_t tables = 0;
    if (h.t1 == 'T' || h.t2 == 'V' || h.t3 == 'A') {
        const auto keep = [&] {
            TakeIn(c, h.tbname, sizeof h.tbname, DB2_TRIM_NONE);
            TakeIn(c, h.tbcreator, sizeof h.tbcreator, DB2_TRIM_8);
            return true;
        };
        const auto fill = [&](s_CSSTblList* e) {
            std::memcpy(e->TblCreator, h.tbcreator, std::strlen(h.tbcreator) + 1);
            std::memcpy(e->TblName, h.tbname, std::strlen(h.tbname) + 1);
            e->TblType = h.type;
            if (l->SetRowCnt == 1)
                e->TblRowCount = h.card;
        };
        const uint16_t open = static_cast<uint16_t>(ST_TLST19 + 3 * l->SelMode);
        const int16_t rc = Db2ChainRows(c, open, 0, l->hListHeap, &l->pTblList, &last, &tables, keep, fill);
        if (rc != DB2F_GO_ON)
            return rc;
        l->NumRecs = tables;
    }
    if (l->EleType4 == 'S') {
        const bool merge = l->NumRecs != 0;
        s_CSSTblList** at = nullptr;
        int32_t synonyms = 0;
        const uint16_t open = static_cast<uint16_t>(ST_SYN23 + 3 * l->SelMode);
        const int16_t rc = Db2Walk(c, open, 0, [&]() -> int16_t {
            TakeIn(c, h.tbname, sizeof h.tbname, DB2_TRIM_NONE);
            TakeIn(c, h.tbcreator, sizeof h.tbcreator, DB2_TRIM_8);
            auto* e = Db2NewElement<s_CSSTblList>(l->hListHeap);
            if (!e)
                return Db2NoStorage(c, __LINE__, c.Fam->StorageFmt, h.cname, h.tname);
            std::memcpy(e->TblCreator, h.tbcreator, std::strlen(h.tbcreator) + 1);
            std::memcpy(e->TblName, h.tbname, std::strlen(h.tbname) + 1);
            e->TblType = 'S';
            e->TblRowCount = -1;
            if (merge) {
                MvsMergeSynonym(&l->pTblList, &at, e);
            } else {
                (last ? last->pNext : l->pTblList) = e;
                last = e;
            }
            ++synonyms;
            return DB2F_GO_ON;
        });
        if (rc != DB2F_GO_ON)
            return rc;
        l->NumRecs += synonyms;
    }
    return l->NumRecs ? Db2Leave(c, 0, __LINE__) : Db2NotFound(c, __LINE__);
}

// ---- request 12: the creator list ---------------------------------------------------
int16_t ListCreators(Call& c, CSS_CLCtlRec* l)
{
    Host& h = *c.H;
    if (!Db2PutListNames(c, l->CidName, "", l->SelMode == 0))
        return Db2NotFound(c, __LINE__);
    const auto keep = [&] {
        TakeIn(c, h.tbcreator, sizeof h.tbcreator, DB2_TRIM_8);
        return true;
    };
    const uint16_t open = static_cast<uint16_t>(ST_CLST39 + 3 * l->SelMode);
    return Db2ListRows(c, open, 0, l->hListHeap, &l->pCidRecs, &l->NumRecs, keep, [&](s_CSS_CidRec* e) {
        e->pDBA = l->pDBA;
        std::memcpy(e->CName, h.tbcreator, std::strlen(h.tbcreator) + 1);
    });
}

// ---- request 21: the database signature ---------------------------------------------
int16_t Signature(Call& c, s_CSS_DBSigRec* r)
{
    Host& h = *c.H;
    const char* qual = c.Conn && c.Conn->pDBAliasStoredProcQual ? c.Conn->pDBAliasStoredProcQual : "";
    std::snprintf(h.cname, sizeof h.cname, "%-8.8s", qual);
    Db2XlateStr(c.Out, h.cname, sizeof h.cname);
    if (Db2Run(c, ST_GSIG))
        return Db2DbmsError(c, __LINE__);   // 100 included: the alias's collection has its row
    TakeIn(c, h.tlabel, sizeof h.tlabel, DB2_TRIM_30);
    std::memcpy(r->DBSignature, h.tlabel, std::strlen(h.tlabel) + 1);
    return Db2Leave(c, 0, __LINE__);
}


// The end of a counted request: the count into `*count`, none is 7071. A
// damaged catalog's rows past what the count holds fail the request (-1,
// 7060 naming the count) rather than leave a count that wrapped negative
// or short of its chain.
template <class N>
int16_t EndCount(Call& c, int16_t walk, N* count, int32_t n, const char* field = "NumRecs")
{
    if (walk != DB2F_GO_ON)
        return walk;
    if (n > std::numeric_limits<N>::max())
        return Db2TooLong(c, __LINE__, field);
    *count = static_cast<N>(n);
    return n ? Db2Leave(c, 0, __LINE__) : Db2NotFound(c, __LINE__);
}

// ---- key columns grouped by index (sections 12 and 48 to 51) ---------------------------
// A trace of a row or an index left out: the catalog broke its promise.
void Skipped(Call& c, int32_t line, const char* what, const char* name)
{
    if (KqtTrcLevelOn(&c.Fr.f, 16))
        KqtTrc(&c.Fr.f, c.Fam->Site, "SL16", line, "Skipped %s %.64s", what, name);
}

// The same for the caller: a notice naming the object, the row and why.
void SkipNotice(Call& c, const std::string& object, const std::string& row, const std::string& why)
{
    CssSkipNotice(c.Td(), "DB2 for MVS", object, row, why);
}

// "index I of table C.T" of an index list element (a table's own index is
// never left out: its read fails instead).
std::string IndexObject(const s_CSSDbmsIndexList* e)
{
    return std::string("index ") + e->IndexName + " of table " + e->CreatorID + "." + e->TableName;
}
std::string IndexObject(const CSS_IdxSet* e) { return std::string("index ") + e->CreatorID + "." + e->IndexName; }

// The first key position of element `e` that no row filled (0: none).
template <class E>
int FirstEmptyKey(const E* e)
{
    for (int16_t i = 0; i < e->NumCols; ++i)
        if (!e->Col[i].ColName[0])
            return i + 1;
    return 0;
}

// The elements of an index request under way: the one being filled and the
// link the next whole one goes to. An element is chained only when every
// key entry was filled.
template <class E>
struct KeyChain {
    E** link;
    E* cur = nullptr;
    int32_t n = 0;
    explicit KeyChain(E** head) : link(head) {}
    void Finish(Call& c)
    {
        if (!cur)
            return;
        if (const int empty = FirstEmptyKey(cur); empty == 0) {
            *link = cur;
            link = &cur->pNext;
            ++n;
        } else {
            Skipped(c, __LINE__, "index without all its key columns", cur->IndexName);
            SkipNotice(c, IndexObject(cur), "the index",
                       "no key row for its key position " + std::to_string(empty) + " of " +
                           std::to_string(cur->NumCols));
        }
        cur = nullptr;
    }
};

// One key column row: a key sequence 1 starts an element (`make`, sized for
// colcount key columns); every row fills its entry of the element under way
// when it is one of the element's (`mine`) and in 1..colcount, and is
// skipped, traced, when not.
template <class E, class Make, class Mine>
int16_t KeyRow(Call& c, KeyChain<E>& k, Make make, Mine mine)
{
    Host& h = *c.H;
    if (h.colcount > CSS_MAX_KEY_COLS)
        return Db2TooLong(c, __LINE__, "ColName");
    if (h.colseq == 1) {
        k.Finish(c);
        k.cur = make(h.colcount < 0 ? 0 : h.colcount);
        if (!k.cur)
            return Db2NoStorage(c, __LINE__, c.Fam->StorageFmt, h.cname, h.tname);
        k.cur->NumCols = h.colcount < 0 ? 0 : h.colcount;
    }
    if (!k.cur || !mine(k.cur) || h.colseq < 1 || h.colseq > k.cur->NumCols) {
        Skipped(c, __LINE__, "key row of", h.iname);
        SkipNotice(c, std::string("index ") + h.iname + " of table " + h.tbcreator + "." + h.tbname,
                   "key row " + std::to_string(h.colseq) + " (column " + h.icolname + ")",
                   !k.cur || !mine(k.cur) ? std::string("it comes before its index's key position 1")
                                          : "its index announced " + std::to_string(k.cur->NumCols) + " key columns");
        return DB2F_GO_ON;
    }
    auto& col = k.cur->Col[h.colseq - 1];
    std::snprintf(col.ColName, sizeof col.ColName, "%s", h.icolname);
    col.Ordering = h.ordering == 'A' ? 'A' : 'D';
    return DB2F_GO_ON;
}

// What is wrong with an index key the catalog damaged: the index and the
// cause, kept while its cursor is closed; `why` empty while none is.
struct KeyFault {
    char idx[CSS_NAME_LEN];
    char why[40];
};

// Notes the fault (the first one) and stops the walk.
int16_t Fault(KeyFault* f, const char* idx, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
int16_t Fault(KeyFault* f, const char* idx, const char* fmt, ...)
{
    std::snprintf(f->idx, sizeof f->idx, "%s", idx);
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(f->why, sizeof f->why, fmt, ap);
    va_end(ap);
    return DB2F_STOP;
}

// The element under way of a table's index read, chained when every key
// entry was filled; one left with an entry empty is a fault.
int16_t FinishIndex(Call& c, KeyChain<CSS_IdxSet>& k, KeyFault* f)
{
    CSS_IdxSet* e = k.cur;
    for (int16_t i = 0; e && i < e->NumCols; ++i)
        if (!e->Col[i].ColName[0])
            return Fault(f, e->IndexName, "KeySeq=%d Missing", i + 1);
    k.Finish(c);
    return DB2F_GO_ON;
}

// One key column row of a table's index read (section 12): as KeyRow, but a
// row that breaks the catalog is a fault (the read fails naming the index,
// never an index left out or listed with another key): a column count below
// 0, or of 0 for an index with a key row (an auxiliary table's index has
// none: its one row names no column), a key position outside 1..colcount or
// taken twice, an index whose rows do not begin at position 1, a column the
// table `t` lacks.
template <class Make>
int16_t IndexKeyRow(Call& c, KeyChain<CSS_IdxSet>& k, Make make, const s_CSS_IntTbl* t, KeyFault* f)
{
    Host& h = *c.H;
    if (h.colcount > CSS_MAX_KEY_COLS)
        return Db2TooLong(c, __LINE__, "ColName");
    const bool mine = k.cur && !std::strcmp(k.cur->IndexName, h.iname) && !std::strcmp(k.cur->CreatorID, h.icname);
    if (h.colseq == 1 || !mine) {
        if (FinishIndex(c, k, f) != DB2F_GO_ON)
            return DB2F_STOP;
        if (h.colseq != 1)
            return Fault(f, h.iname, "KeySeq=1 Missing");
        if (h.colcount < 0 || (h.colcount == 0 && h.icolname[0]))
            return Fault(f, h.iname, "NumCols=%d", h.colcount);
        k.cur = make(h.colcount);
        if (!k.cur)
            return Db2NoStorage(c, __LINE__, c.Fam->StorageFmt, h.cname, h.tname);
        k.cur->NumCols = h.colcount;
        if (h.colcount == 0)
            return DB2F_GO_ON;   // no key: the row names no column
    }
    if (h.colseq < 1 || h.colseq > k.cur->NumCols || k.cur->Col[h.colseq - 1].ColName[0])
        return Fault(f, h.iname, "KeySeq=%d", h.colseq);
    if (!Db2ColumnOfTable(t, h.icolname))
        return Fault(f, h.iname, "Col=%.30s", h.icolname);
    auto& col = k.cur->Col[h.colseq - 1];
    std::snprintf(col.ColName, sizeof col.ColName, "%s", h.icolname);
    col.Ordering = h.ordering == 'A' ? 'A' : 'D';
    return DB2F_GO_ON;
}

// A fault found: -1 with 7067 naming the index, "Idx=<name> <why>".
int16_t BadIndexKey(Call& c, int32_t line, const KeyFault& f)
{
    return Db2RefuseKey(c, line, CSSERR_CREIDXERR, "Idx", f.idx, f.why);
}

template <class E>
E* NewSized(KQT_HHEAP heap, size_t bytes)
{
    void* mem = nullptr;
    if (memgfloc()->MemHeapAllocEntryLong(heap, static_cast<uint32_t>(bytes), &mem) || !mem)
        return nullptr;
    return static_cast<E*>(std::memset(mem, 0, bytes));
}

// ---- requests 4 and 5: a table's indexes ------------------------------------------------
// The passwords of the data definition records already built, wiped: a
// failed request hands none over.
void WipePasswords(CSS_IdxRec* r)
{
    for (CSS_IdxSet* e = r->pIdx; e; e = e->pNext)
        if (e->pIdxDDL)
            MvsWipeIdxRec(e->pIdxDDL, MvsBound().DllVer);
}

// Section 15: the limit key of partition colno into chktext, its length
// clamped to what the row carries (at most 3,800). 7500 for no row.
int16_t LimitKey(Call& c, int32_t* len)
{
    Host& h = *c.H;
    h.textlen = 0;
    if (Db2Run(c, ST_LIMIT15))
        return Db2DbmsError(c, __LINE__);   // no row included: a partition has its key
    h.chktext[sizeof h.chktext - 1] = '\0';
    *len = std::clamp(h.textlen, 0, static_cast<int32_t>(std::strlen(h.chktext)));
    Db2XlateFixed(c.In, h.chktext, static_cast<size_t>(*len));
    return DB2F_GO_ON;
}

// Section 14 (and 15): the partitions of index `e` chained at `next`.
int16_t ReadPartitions(Call& c, CSS_IdxRec* r, const CSS_IdxSet* e, s_CSSInt_RecPartMvs** next)
{
    Host& h = *c.H;
    if (!Db2PutName(h.iname, sizeof h.iname, e->IndexName) || !Db2PutName(h.icname, sizeof h.icname, e->CreatorID))
        return DB2F_GO_ON;   // names GIdx read itself always fit
    Db2XlateStr(c.Out, h.iname, sizeof h.iname);
    Db2XlateStr(c.Out, h.icname, sizeof h.icname);
    const bool ownLetter = MvsDiff().GbpOwnLetter;
    return Db2Walk(c, ST_PART14, 0, [&]() -> int16_t {
        TakeIn(c, h.edproc, sizeof h.edproc, DB2_TRIM_WHOLE);
        TakeChar(c, &h.t1);
        TakeChar(c, &h.t2);
        int32_t len = 0;
        if (h.colno > 0)
            if (const int16_t rc = LimitKey(c, &len); rc != DB2F_GO_ON)
                return rc;
        auto* p = NewSized<s_CSSInt_RecPartMvs>(r->hIdxHeap, MvsRecPartBytes(len));
        if (!p)
            return Db2NoStorage(c, __LINE__, c.Fam->StorageFmt, h.cname, h.tname);
        p->PartId = h.colno;
        p->PriQty = h.pqty;
        p->SecQty = h.sqty;
        p->FreePage = h.seqno;
        p->PctFree = h.colseq;
        p->StorType = h.t1;
        p->GbpCache = h.t2 == ' ' ? 'C' : ownLetter ? h.t2 : 'A';
        std::snprintf(p->StorName, sizeof p->StorName, "%s", h.edproc);
        if (h.colno > 0) {
            p->PartKeyLen = static_cast<int16_t>(len);
            std::memcpy(p->PartKey, h.chktext, static_cast<size_t>(len));
        }
        *next = p;
        next = &p->pNext;
        return DB2F_GO_ON;
    });
}

// The fields every release's member has, from a row of section 13; the
// password moves out of its host variable.
template <class R>
void FillStorage(Host& h, R& d)
{
    d.NotNull = h.uniquerule == 'N' ? 'Y' : 'N';
    d.Type = h.t1 != ' ' ? '2' : '1';
    d.Erase = h.t2;
    d.Close = h.t3;
    d.SubPages = static_cast<int16_t>(h.colseq > 0 ? 4096 / h.colseq : 0);
    std::snprintf(d.BPool, sizeof d.BPool, "%s", h.valproc);
    std::memcpy(d.DsetPass, h.edproc, sizeof d.DsetPass);
    explicit_bzero(h.edproc, sizeof h.edproc);
    d.UniqueRule = h.uniquerule;
}

// One row of section 13 onto the index of its object id, then its
// partitions. 5.1 has no copy letter, 4.1 no piece size either.
int16_t IndexStorage(Call& c, CSS_IdxRec* r)
{
    Host& h = *c.H;
    TakeIn(c, h.edproc, sizeof h.edproc, DB2_TRIM_WHOLE);
    TakeIn(c, h.valproc, sizeof h.valproc, DB2_TRIM_WHOLE);
    for (char* ch : {&h.uniquerule, &h.t1, &h.t2, &h.t3, &h.t4})
        TakeChar(c, ch);
    CSS_IdxSet* e = r->pIdx;
    while (e && e->IdxOBid != h.keyobid)
        e = e->pNext;
    auto* x = e ? NewSized<CSS_IdxDDL>(r->hIdxHeap, sizeof(CSS_IdxDDL)) : nullptr;
    if (!x) {
        explicit_bzero(h.edproc, sizeof h.edproc);
        if (e)
            return Db2NoStorage(c, __LINE__, c.Fam->StorageFmt, h.cname, h.tname);
        Skipped(c, __LINE__, "storage row without its index of", h.tname);
        SkipNotice(c, std::string("table ") + h.cname + "." + h.tname,
                   "storage row of index object " + std::to_string(h.keyobid), "the table has no such index");
        return DB2F_GO_ON;
    }
    r->DDLData = 1;
    e->pIdxDDL = x;
    u_MvsIdxRec* u = MvsIdxRec(x);
    switch (MvsBound().DllVer) {
    case 4: FillStorage(h, u->DB241); break;
    case 5: FillStorage(h, u->DB251); u->DB251.PieceSize = h.piecesize; break;
    default: FillStorage(h, u->DB261); u->DB261.PieceSize = h.piecesize; u->DB261.Copy = h.t4; break;
    }
    return ReadPartitions(c, r, e, &u->DB261.pIdxPart);
}

int16_t GetIndexes(Call& c, CSS_IdxRec* r, bool storage)
{
    Host& h = *c.H;
    if (!PutTableNames(c, r->pTbl))
        return Db2NotFound(c, __LINE__);
    KeyChain<CSS_IdxSet> k(&r->pIdx);
    while (*k.link)
        k.link = &(*k.link)->pNext;
    const auto make = [&](int16_t n) {
        auto* e = NewSized<CSS_IdxSet>(r->hIdxHeap, CssIdxSetBytes(n));
        if (!e)
            return e;
        e->IdxOBid = h.keyobid;
        std::snprintf(e->CreatorID, sizeof e->CreatorID, "%s", h.icname);
        std::snprintf(e->IndexName, sizeof e->IndexName, "%s", h.iname);
        e->ClusterFlag = h.clustering == 'Y';
        e->UniqueFlag = h.uniquerule != 'D';
        e->IdxPK = h.uniquerule == 'P';
        e->UnqRel = h.uniquerule == 'C';
        e->SysName = std::strncmp(h.iname, "SQL", 3) == 0;
        e->BldIndex = 1;
        return e;
    };
    KeyFault fault{};
    int16_t rc = Db2Walk(c, ST_IDX12, 0, [&]() -> int16_t {
        TakeIn(c, h.icname, sizeof h.icname, DB2_TRIM_8);
        TakeIn(c, h.iname, sizeof h.iname, DB2_TRIM_NONE);
        TakeIn(c, h.icolname, sizeof h.icolname, DB2_TRIM_NONE);
        for (char* ch : {&h.uniquerule, &h.clustering, &h.ordering})
            TakeChar(c, ch);
        return IndexKeyRow(c, k, make, r->pTbl, &fault);
    });
    if (rc == DB2F_GO_ON && !fault.why[0])
        FinishIndex(c, k, &fault);
    if (rc != DB2F_GO_ON)
        return rc;
    if (fault.why[0])
        return BadIndexKey(c, __LINE__, fault);
    if (r->NumIdx + k.n > INT16_MAX)   // NumIdx counts no more (a damaged catalog): never negative
        return Db2TooLong(c, __LINE__, "NumIdx");
    r->NumIdx = static_cast<int16_t>(r->NumIdx + k.n);
    if (!k.n)
        return Db2NotFound(c, __LINE__);
    if (!storage)
        return Db2Leave(c, 0, __LINE__);
    if (!PutTableNames(c, r->pTbl))
        return Db2NotFound(c, __LINE__);
    rc = Db2Walk(c, ST_STG13, 0, [&]() -> int16_t { return IndexStorage(c, r); });
    explicit_bzero(h.edproc, sizeof h.edproc);
    if (rc != DB2F_GO_ON) {
        WipePasswords(r);
        return rc;
    }
    return Db2Leave(c, 0, __LINE__);
}

// ---- request 20: the index list ---------------------------------------------------------
int16_t ListIndexes(Call& c, CSS_ILCtlRec* l)
{
    Host& h = *c.H;
    const int16_t incl = l->InclType;
    h.t1 = incl & 1 ? 'P' : ' ';
    h.t2 = incl & 4 ? 'D' : ' ';
    h.t3 = incl & 2 ? 'U' : ' ';
    h.t4 = incl & 2 ? 'C' : ' ';
    h.t5 = incl & 2 ? 'N' : ' ';
    for (char* ch : {&h.t1, &h.t2, &h.t3, &h.t4, &h.t5})
        Db2XlateChar(c.Out, ch);
    const int variant = (l->ExclType & 2 ? 1 : 0) + (l->ExclType & 4 ? 2 : 0);
    auto* css = static_cast<CSS_PubFunc*>(EnvBind.pCompVec[KQT_COMP_CSS]);
    const bool exclude = (l->ExclType & 1) && l->pExclList && css && css->pCSSFindTblList;
    const char* alias = c.Conn && c.Conn->pDBAliasName ? c.Conn->pDBAliasName : "";
    KeyChain<s_CSSDbmsIndexList> k(&l->pIdxList);
    const auto make = [&](int16_t n) {
        auto* e = NewSized<s_CSSDbmsIndexList>(l->hListHeap, CssDbmsIndexListBytes(n));
        if (!e)
            return e;
        std::snprintf(e->DBAliasName, sizeof e->DBAliasName, "%s", alias);
        std::snprintf(e->CreatorID, sizeof e->CreatorID, "%s", h.tbcreator);
        std::snprintf(e->TableName, sizeof e->TableName, "%s", h.tbname);
        std::snprintf(e->IndexName, sizeof e->IndexName, "%s", h.iname);
        e->PrimaryKey = h.uniquerule == 'P';
        e->Unique = h.uniquerule == 'U' || h.uniquerule == 'C' || h.uniquerule == 'N';
        return e;
    };
    const auto mine = [&](const s_CSSDbmsIndexList* e) {
        return !std::strcmp(e->IndexName, h.iname) && !std::strcmp(e->TableName, h.tbname) &&
               !std::strcmp(e->CreatorID, h.tbcreator);
    };
    const uint16_t open = static_cast<uint16_t>(ST_ILST48 + 3 * variant);
    const int16_t rc = Db2Walk(c, open, 0, [&]() -> int16_t {
        TakeIn(c, h.tbcreator, sizeof h.tbcreator, DB2_TRIM_8);
        TakeIn(c, h.tbname, sizeof h.tbname, DB2_TRIM_NONE);
        TakeIn(c, h.iname, sizeof h.iname, DB2_TRIM_NONE);
        TakeIn(c, h.icolname, sizeof h.icolname, DB2_TRIM_NONE);
        TakeChar(c, &h.uniquerule);
        TakeChar(c, &h.ordering);
        if (exclude && css->pCSSFindTblList(l->pExclList, alias, h.tbcreator, h.tbname))
            return DB2F_GO_ON;
        return KeyRow(c, k, make, mine);
    });
    if (rc == DB2F_GO_ON)
        k.Finish(c);
    return EndCount(c, rc, &l->NumRecs, k.n);
}

// ---- request 6: a table's primary key ---------------------------------------------------
int16_t GetPrimaryKey(Call& c, CSS_PKRec* r)
{
    Host& h = *c.H;
    if (!PutTableNames(c, r->pTbl))
        return Db2NotFound(c, __LINE__);
    int16_t n = 0;
    const int16_t rc = Db2Walk(c, ST_PKEY16, 0, [&]() -> int16_t {
        if (n >= CSS_MAX_KEY_COLS)
            return Db2TooLong(c, __LINE__, "ColName");
        TakeIn(c, h.colname, sizeof h.colname, DB2_TRIM_NONE);
        std::snprintf(r->ColName[n], sizeof r->ColName[n], "%s", h.colname);
        ++n;
        return DB2F_GO_ON;
    });
    return EndCount(c, rc, &r->NumCols, n);
}

// ---- request 10: the tables with a primary key ---------------------------------------------
int16_t ListPrimaryKeys(Call& c, CSS_PLCtlRec* l)
{
    Host& h = *c.H;
    if (!Db2PutListNames(c, l->CidName, l->TblName, !(l->SelMode & 1)))
        return Db2NotFound(c, __LINE__);
    const auto keep = [&] {
        TakeIn(c, h.tbcreator, sizeof h.tbcreator, DB2_TRIM_8);
        TakeIn(c, h.tbname, sizeof h.tbname, DB2_TRIM_NONE);
        return true;
    };
    const uint16_t open = static_cast<uint16_t>(ST_PLST27 + 3 * l->SelMode);
    return Db2ListRows(c, open, 0, l->hListHeap, &l->pPkList, &l->NumRecs, keep, [&](s_CSSPKList* e) {
        std::snprintf(e->CreatorID, sizeof e->CreatorID, "%s", h.tbcreator);
        std::snprintf(e->TableName, sizeof e->TableName, "%s", h.tbname);
        e->Type = 'D';
    });
}


// ---- requests 7 and 13: relationships ---------------------------------------------------
// Sections 17 and 41: the relationships of a creator, either side, or of
// the whole catalog.
int16_t GetRelationships(Call& c, CSS_Cid_RelSet* r, bool all)
{
    Host& h = *c.H;
    if (!all) {
        if (!Db2PutName(h.cname, sizeof h.cname, r->pCIDName ? r->pCIDName : ""))
            return Db2NotFound(c, __LINE__);
        Db2XlateStr(c.Out, h.cname, sizeof h.cname);
    }
    const bool ownIndex = MvsDiff().RelIndexNames;   // 4.1 names no enforcing index
    CSS_Cid_RelEnt* last = nullptr;
    int32_t n = 0;
    const auto keep = [&] {
        TakeChar(c, &h.status);
        TakeIn(c, h.coltype, sizeof h.coltype, DB2_TRIM_8);
        TakeIn(c, h.tbspace, sizeof h.tbspace, DB2_TRIM_NONE);
        TakeIn(c, h.dbname, sizeof h.dbname, DB2_TRIM_8);
        TakeIn(c, h.tbname, sizeof h.tbname, DB2_TRIM_NONE);
        TakeIn(c, h.tbcreator, sizeof h.tbcreator, DB2_TRIM_8);
        TakeIn(c, h.tlabel, sizeof h.tlabel, DB2_TRIM_30);
        if (ownIndex) {
            TakeIn(c, h.icname, sizeof h.icname, DB2_TRIM_8);
            TakeIn(c, h.iname, sizeof h.iname, DB2_TRIM_NONE);
        }
        return true;
    };
    const auto fill = [&](CSS_Cid_RelEnt* e) {
        std::snprintf(e->DepCIDName, sizeof e->DepCIDName, "%s", h.coltype);
        std::snprintf(e->DepTblName, sizeof e->DepTblName, "%s", h.tbspace);
        std::snprintf(e->ParCIDName, sizeof e->ParCIDName, "%s", h.tbcreator);
        std::snprintf(e->ParTblName, sizeof e->ParTblName, "%s", h.tbname);
        std::snprintf(e->RelName, sizeof e->RelName, "%s", h.dbname);
        std::snprintf(e->TimeStamp, sizeof e->TimeStamp, "%.19s", h.tlabel);
        e->ColCount = h.colcount;
        e->DeleteRule = static_cast<uint8_t>(h.status);
        e->Enabled = 1;
        if (ownIndex && h.icname[0] && std::strspn(h.icname, " ") != std::strlen(h.icname)) {
            std::snprintf(e->ParDbName, sizeof e->ParDbName, "%s", h.icname);
            std::snprintf(e->DepDbName, sizeof e->DepDbName, "%s", h.iname);
        }
    };
    const int16_t rc = Db2ChainRows(c, all ? ST_REL41 : ST_REL17, 0, r->hMemHeap, &r->pRel, &last, &n, keep, fill);
    return EndCount(c, rc, &r->NumRels, n, "NumRels");
}

// ---- requests 8 and 14: foreign key columns ----------------------------------------------
int16_t GetForeignKeyColumns(Call& c, CSS_RelConSet* r, bool all)
{
    Host& h = *c.H;
    if (!all) {
        const char* cid = r->pDCID && r->pDCID->pCIDName ? r->pDCID->pCIDName : "";
        if (!Db2PutName(h.cname, sizeof h.cname, cid))
            return Db2NotFound(c, __LINE__);
        Db2XlateStr(c.Out, h.cname, sizeof h.cname);
    }
    CSS_Rel_ConMVS* last = nullptr;
    int32_t n = 0;
    const auto keep = [&] {
        TakeIn(c, h.tbname, sizeof h.tbname, DB2_TRIM_NONE);
        TakeIn(c, h.tbcreator, sizeof h.tbcreator, DB2_TRIM_8);
        TakeIn(c, h.dbname, sizeof h.dbname, DB2_TRIM_8);
        TakeIn(c, h.colname, sizeof h.colname, DB2_TRIM_NONE);
        return true;
    };
    const auto fill = [&](CSS_Rel_ConMVS* e) {
        std::snprintf(e->CIDName, sizeof e->CIDName, "%s", h.tbcreator);
        std::snprintf(e->TblName, sizeof e->TblName, "%s", h.tbname);
        std::snprintf(e->RelName, sizeof e->RelName, "%s", h.dbname);
        std::snprintf(e->ColName, sizeof e->ColName, "%s", h.colname);
        e->ColSeq = h.colno;
        e->ColIdx = h.colseq;
    };
    const int16_t rc = Db2ChainRows(c, all ? ST_FK42 : ST_FK18, 0, r->hMemHeap, &r->pMCon, &last, &n, keep, fill);
    return EndCount(c, rc, &r->NumRecs, n);
}

// ---- request 11: the relationship list -----------------------------------------------------
int16_t ListRelationships(Call& c, CSS_RLCtlRec* l)
{
    Host& h = *c.H;
    if (std::strlen(l->RelName) > MVS_CID_MAX)
        return Db2NotFound(c, __LINE__);   // no statement: the names are not set yet
    if (!Db2PutListNames(c, l->CidName, l->TblName, !(l->SelMode & 1)))
        return Db2NotFound(c, __LINE__);
    std::snprintf(h.dbname, sizeof h.dbname, l->SelMode & 4 ? "%s" : "%-8s", l->RelName);
    Db2XlateStr(c.Out, h.dbname, sizeof h.dbname);
    const char* alias = c.Conn && c.Conn->pDBAliasName ? c.Conn->pDBAliasName : "";
    const auto keep = [&] {
        TakeIn(c, h.tbcreator, sizeof h.tbcreator, DB2_TRIM_8);
        TakeIn(c, h.iname, sizeof h.iname, DB2_TRIM_NONE);
        TakeIn(c, h.coltype, sizeof h.coltype, DB2_TRIM_8);
        TakeIn(c, h.colname, sizeof h.colname, DB2_TRIM_NONE);
        TakeIn(c, h.icname, sizeof h.icname, DB2_TRIM_8);
        return true;
    };
    const uint16_t open = static_cast<uint16_t>(ST_RLST31 + 3 * l->SelMode);
    return Db2ListRows(c, open, 0, l->hListHeap, &l->pFkList, &l->NumRecs, keep, [&](s_CSSFKList* e) {
        e->Type = 'D';
        std::snprintf(e->DepDBAlias, sizeof e->DepDBAlias, "%s", alias);
        std::snprintf(e->ParDBAlias, sizeof e->ParDBAlias, "%s", alias);
        std::snprintf(e->DepCID, sizeof e->DepCID, "%s", h.tbcreator);
        std::snprintf(e->DepTblName, sizeof e->DepTblName, "%s", h.iname);
        std::snprintf(e->ParCID, sizeof e->ParCID, "%s", h.coltype);
        std::snprintf(e->ParTblName, sizeof e->ParTblName, "%s", h.colname);
        std::snprintf(e->RelName, sizeof e->RelName, "%s", h.icname);
    });
}


// ---- request 16: a table's check constraints ------------------------------------------------
// A check whose rows are all read into the chain: one column row makes it a
// column check (tied to its cached column by GChk), more make it the table's.
void FinishCheck(CSS_CheckRec* r, CSS_CheckSet** last, CSS_CheckSet* e)
{
    if (!e)
        return;
    if (e->ColId == 1)
        e->Column = 1;
    else
        e->ColId = 0;
    (*last ? (*last)->pNext : r->pChk) = e;
    *last = e;
}

// Section 87: the condition of the check `chkname` names as fetched, whole
// (at most 3,800 characters), into its own block.
int16_t CheckText(Call& c, CSS_CheckRec* r, CSS_CheckSet* e)
{
    Host& h = *c.H;
    h.textlen = 0;
    if (Db2Run(c, ST_CHK87))
        return Db2DbmsError(c, __LINE__);   // no row included: a check has its condition
    h.chktext[sizeof h.chktext - 1] = '\0';
    const int32_t len = std::clamp(h.textlen, 0, static_cast<int32_t>(std::strlen(h.chktext)));
    h.chktext[len] = '\0';
    Db2XlateFixed(c.In, h.chktext, static_cast<size_t>(len));
    auto* text = NewSized<char>(r->hChkHeap, static_cast<size_t>(len) + 1);
    if (!text)
        return Db2NoStorage(c, __LINE__, c.Fam->StorageFmt, h.cname, h.tname);
    std::memcpy(text, h.chktext, static_cast<size_t>(len));
    e->TextLen = len;
    e->pText = text;
    return DB2F_GO_ON;
}

int16_t GetChecks(Call& c, CSS_CheckRec* r)
{
    Host& h = *c.H;
    if (!PutTableNames(c, r->pTbl))
        return Db2NotFound(c, __LINE__);
    char previous[sizeof h.chkname] = "";   // as fetched, untranslated
    CSS_CheckSet* cur = nullptr;
    CSS_CheckSet* last = nullptr;
    for (CSS_CheckSet* e = r->pChk; e; e = e->pNext)
        last = e;
    const int16_t rc = Db2Walk(c, ST_CHK43, 0, [&]() -> int16_t {
        h.chkname[sizeof h.chkname - 1] = '\0';
        if (cur && !std::strcmp(h.chkname, previous)) {
            if (cur->ColId == INT16_MAX)   // ColId counts no more (a damaged catalog): never back to 1
                return Db2TooLong(c, __LINE__, "ColId");
            ++cur->ColId;
            return DB2F_GO_ON;
        }
        if (r->NumChk == INT16_MAX)   // NumChk counts no more (a damaged catalog): never negative
            return Db2TooLong(c, __LINE__, "NumChk");
        std::memcpy(previous, h.chkname, sizeof previous);
        ++r->NumChk;
        FinishCheck(r, &last, cur);
        cur = NewSized<CSS_CheckSet>(r->hChkHeap, sizeof(CSS_CheckSet));
        if (!cur)
            return Db2NoStorage(c, __LINE__, c.Fam->StorageFmt, h.cname, h.tname);
        if (const int16_t t = CheckText(c, r, cur); t != DB2F_GO_ON) {
            cur = nullptr;
            return t;
        }
        TakeIn(c, h.chkname, sizeof h.chkname, DB2_TRIM_NONE);
        TakeIn(c, h.colname, sizeof h.colname, DB2_TRIM_NONE);
        std::snprintf(cur->Name, sizeof cur->Name, "%s", h.chkname);
        std::snprintf(cur->ColName, sizeof cur->ColName, "%s", h.colname);
        cur->ColId = 1;
        cur->Enabled = 1;
        return DB2F_GO_ON;
    });
    if (rc != DB2F_GO_ON)
        return rc;
    FinishCheck(r, &last, cur);
    return Db2Leave(c, 0, __LINE__);
}

// ---- request 17: one table space with its partitions ----------------------------------
// A partition's name for the cache: null when the catalog has none.
bool SinkName(const char* text, const char** out)
{
    *out = nullptr;
    return !*text || SinkText(text, out);
}

// 7058 for a partition name the memory services could not keep.
int16_t NameNotKept(Call& c, int32_t line, const CSS_TspRec* r)
{
    char text[64];
    std::snprintf(text, sizeof text, "SinkErr %s.%s", r->DBName, r->Name);
    KqtErrPush(&c.Td()->Edata, 1, CSSERR_STRSINKFAIL, text);
    return Db2Leave(c, CSSERR_STRSINKFAIL, line);
}

// PQTY or SQTY of the partition under way, saturated, traced when cut.
int16_t Quantity(Call& c, const char* what, int32_t v)
{
    const int16_t q = MvsQuantity(v);
    if (q != v && KqtTrcLevelOn(&c.Fr.f, 16))
        KqtTrc(&c.Fr.f, c.Fam->Site, "SL16", __LINE__, "%s %d of partition %hd kept as %hd", what, v, c.H->parcount, q);
    return q;
}

// Section 45: the partitions in fetch order, each from the cache's record
// heap, chained into the request's part.
int16_t SpacePartitions(Call& c, const CSS_TspRec* r, s_DB261_TspRec* d)
{
    Host& h = *c.H;
    CSS_DescBlk* anchor = CssDrvAnchor();
    s_CSSINT_MVSTbsPart** next = &d->pPartition;
    return Db2Walk(c, ST_PART45, 0, [&]() -> int16_t {
        TakeIn(c, h.s255, sizeof h.s255, DB2_TRIM_WHOLE);
        TakeIn(c, h.valproc, sizeof h.valproc, DB2_TRIM_WHOLE);
        TakeIn(c, h.icname, sizeof h.icname, DB2_TRIM_WHOLE);
        TakeIn(c, h.iname, sizeof h.iname, DB2_TRIM_NONE);
        for (char* ch : {&h.t1, &h.t2, &h.t3})
            TakeChar(c, ch);
        void* mem = nullptr;
        if (!anchor || memgfloc()->MemEHeapAllocEntry(anchor->hRECCache, sizeof(s_CSSINT_MVSTbsPart), &mem) || !mem)
            return Db2NoStorage(c, __LINE__, c.Fam->StorageFmt, h.cname, h.tname);
        auto* p = static_cast<s_CSSINT_MVSTbsPart*>(std::memset(mem, 0, sizeof(s_CSSINT_MVSTbsPart)));
        *next = p;
        next = &p->pNext;
        p->PartId = h.parcount;
        p->PriQty = Quantity(c, "PQTY", h.pqty);
        p->SecQty = Quantity(c, "SQTY", h.sqty);
        p->FreePage = h.segsize;
        p->PctFree = h.pagesize;
        p->TrackMod = h.t2 == ' ' ? 'Y' : h.t2;
        p->Compress = h.t1 == ' ' ? 'N' : h.t1;
        p->GbpCache = h.t3 == ' ' ? 'C' : h.t3;
        if (!SinkName(h.s255, &p->pStgName) || !SinkName(h.valproc, &p->pVcatName) ||
            !SinkName(h.icname, &p->pICid) || !SinkName(h.iname, &p->pIName))
            return NameNotKept(c, __LINE__, r);
        return DB2F_GO_ON;
    });
}

// Section 44's row into the request: the attributes and the flags derived
// from TYPE and DSSIZE.
void FillSpace(Call& c, CSS_TspRec* r, s_DB261_TspRec* d)
{
    Host& h = *c.H;
    TakeIn(c, h.icname, sizeof h.icname, DB2_TRIM_WHOLE);
    TakeIn(c, h.tbspace, sizeof h.tbspace, DB2_TRIM_WHOLE);
    for (char* ch : {&h.t1, &h.t2, &h.t3, &h.t4, &h.t5, &h.t6, &h.status, &h.type, &h.ccsid})
        TakeChar(c, ch);
    r->DBIntID = h.dbid;
    r->TspIntID = h.obid;
    r->Implicit = h.t1;
    r->DefSeg = 'N';
    r->Type = h.type == 'O' ? 'L' : 'A';
    std::snprintf(r->Cid, sizeof r->Cid, "%s", h.icname);
    std::snprintf(d->BPname, sizeof d->BPname, "%s", h.tbspace);
    d->NumParts = h.parcount;
    d->LockRule = h.t2;
    d->PgSize = h.pagesize;
    d->Erase = h.t3;
    d->Status = h.status == 'A' ? 'A' : h.status == 'P' || h.status == 'S' ? 'P' : 'I';
    d->NumTables = h.tabcount;
    d->Close = h.t4;
    d->SegSize = h.segsize;
    d->LockMax = h.lockmax;
    d->CcsId = h.ccsid;
    d->MaxRows = h.maxrows;
    d->LockPart = h.t5;
    d->Log = h.t6;
    d->DsSize = h.dssize;
    d->Lob = h.type == 'O';
    d->MemCluster = h.type == 'I' || h.type == 'K';
    d->Large = h.dssize == 0 && (h.type == 'K' || h.type == 'L');
}

int16_t GetSpace(Call& c, CSS_TspRec* r)
{
    Host& h = *c.H;
    s_DB261_TspRec* d = MvsTspRec(r);
    if (!Db2PutName(h.dbname, sizeof h.dbname, r->DBName) || !Db2PutName(h.tsname, sizeof h.tsname, r->Name))
        return Db2NotFound(c, __LINE__);   // GSpc refuses such names before the call
    Db2XlateStr(c.Out, h.dbname, sizeof h.dbname);
    Db2XlateStr(c.Out, h.tsname, sizeof h.tsname);
    if (const int32_t sql = Db2Run(c, ST_SPC44))
        return sql == 100 ? Db2NotFound(c, __LINE__) : Db2DbmsError(c, __LINE__);
    if (!MvsDiff().LongSpace) {
        // Before 6.1 only the ids and IMPLICIT: no creator, product part or partitions.
        TakeChar(c, &h.t1);
        r->DBIntID = h.dbid;
        r->TspIntID = h.obid;
        r->Implicit = h.t1;
        r->DefSeg = 'N';
        r->Type = 'A';
        return Db2Leave(c, 0, __LINE__);
    }
    FillSpace(c, r, d);
    if (const int16_t rc = SpacePartitions(c, r, d); rc != DB2F_GO_ON) {
        *d = s_DB261_TspRec{};   // a half-read chain is handed to nobody
        return rc;
    }
    return Db2Leave(c, 0, __LINE__);
}

// ---- request 18: the table spaces of a database ---------------------------------------
int16_t ListSpaces(Call& c, CSS_SLCtlRec* l)
{
    Host& h = *c.H;
    if (!Db2PutName(h.dbname, sizeof h.dbname, l->DBName))
        return Db2NotFound(c, __LINE__);   // SLst refuses such names before the call
    Db2XlateStr(c.Out, h.dbname, sizeof h.dbname);
    const auto keep = [&] {
        TakeIn(c, h.tbspace, sizeof h.tbspace, DB2_TRIM_WHOLE);
        TakeChar(c, &h.t1);
        return true;
    };
    return Db2ListRows(c, ST_SLST46, 0, l->hListHeap, &l->pSpcList, &l->NumRecs, keep, [&](s_CSS_TspList* e) {
        std::memcpy(e->Name, h.tbspace, std::strlen(h.tbspace) + 1);
        e->Implicit = h.t1;
        e->Type = 'A';
    });
}

// ---- request 19: the databases -------------------------------------------------------------
int16_t ListDatabases(Call& c, CSS_DLCtlRec* l)
{
    Host& h = *c.H;
    const auto keep = [&] {
        TakeIn(c, h.dbname, sizeof h.dbname, DB2_TRIM_WHOLE);
        return true;
    };
    return Db2ListRows(c, ST_DLST47, 0, l->hListHeap, &l->pDBList, &l->NumRecs, keep, [&](s_CSS_DbList* e) {
        std::memcpy(e->Name, h.dbname, std::strlen(h.dbname) + 1);
        e->DefDB = std::strcmp(h.dbname, "DSNDB04") == 0 ? 'Y' : 'N';   // DB2's default database
    });
}

// ---- request 23: the dependency pairs of a creator ------------------------------------------
int16_t Dependencies(Call& c, s_SrvAcqDep* r)
{
    Host& h = *c.H;
    if (!Db2PutName(h.cname, sizeof h.cname, r->pDepOwner ? r->pDepOwner : ""))
        return Db2NotFound(c, __LINE__);   // ESrv refuses such creators before the call
    Db2XlateStr(c.Out, h.cname, sizeof h.cname);
    s_CSS_DepEnt** next = &r->p1stRec;
    int32_t n = 0;
    const int16_t walk = Db2Walk(c, ST_DEP64, 0, [&]() -> int16_t {
        TakeIn(c, h.icname, sizeof h.icname, DB2_TRIM_8);
        TakeIn(c, h.iname, sizeof h.iname, DB2_TRIM_NONE);
        TakeIn(c, h.tbname, sizeof h.tbname, DB2_TRIM_NONE);
        TakeIn(c, h.tbcreator, sizeof h.tbcreator, DB2_TRIM_8);
        TakeChar(c, &h.t1);
        TakeChar(c, &h.t2);
        void* mem = nullptr;
        if (memgfloc()->MemHeapAllocEntry(r->hMemHeap, sizeof(s_CSS_DepEnt), &mem) || !mem)
            return Db2NoStorage(c, __LINE__, c.Fam->StorageFmt, h.cname, h.tname);
        // Catalog services files the Req side as the object required and the
        // Ref side as the one referring to it: the object depended on is
        // required by the dependent one.
        auto* e = static_cast<s_CSS_DepEnt*>(std::memset(mem, 0, sizeof(s_CSS_DepEnt)));
        e->ReqType = MvsDepType(h.t2);
        e->RefType = MvsDepType(h.t1);
        e->DepMode = MvsDepMode(h.t1, h.t2);
        std::memcpy(e->ReqCIDName, h.tbcreator, std::strlen(h.tbcreator) + 1);
        std::memcpy(e->ReqName, h.tbname, std::strlen(h.tbname) + 1);
        std::memcpy(e->RefCIDName, h.icname, std::strlen(h.icname) + 1);
        std::memcpy(e->RefName, h.iname, std::strlen(h.iname) + 1);
        *next = e;
        next = &e->pNext;
        ++n;
        return DB2F_GO_ON;
    });
    return EndCount(c, walk, &r->RecCnt, n);
}

// ---- request 22: the name space probes -------------------------------------------------
// A probe's string into its host variable, translated for output; false when
// it does not fit (the member keeps such names from every probe).
bool PutProbeName(Call& c, char* hv, size_t size, const void* s)
{
    if (!Db2PutName(hv, size, s ? static_cast<const char*>(s) : ""))
        return false;
    Db2XlateStr(c.Out, hv, size);
    return true;
}

// The table of an index or trigger found into the caller's buffers: the
// name translated, the creator translated and without its trailing blanks.
void TakeDependentTable(Call& c, const s_CSS_CNS_Rec* q)
{
    Host& h = *c.H;
    TakeIn(c, h.tbname, sizeof h.tbname, DB2_TRIM_NONE);
    TakeIn(c, h.tbcreator, sizeof h.tbcreator, DB2_TRIM_WHOLE);
    if (q->p[2])
        std::snprintf(static_cast<char*>(const_cast<void*>(q->p[2])), CSS_NAME_LEN, "%s", h.tbname);
    if (q->p[3])
        std::snprintf(static_cast<char*>(const_cast<void*>(q->p[3])), CSS_NAME_LEN, "%s", h.tbcreator);
}

// Each probe's statement and its inputs from the record's strings.
bool PutProbe(Call& c, const s_CSS_CNS_Rec* q, uint16_t* stmt)
{
    Host& h = *c.H;
    const auto two = [&](uint16_t st, char* a, size_t an, char* b, size_t bn) {
        *stmt = st;
        return PutProbeName(c, a, an, q->p[0]) && PutProbeName(c, b, bn, q->p[1]);
    };
    const auto three = [&](uint16_t st, char* a, size_t an) {
        *stmt = st;
        return PutProbeName(c, a, an, q->p[0]) && PutProbeName(c, h.tbcreator, sizeof h.tbcreator, q->p[1]) &&
               PutProbeName(c, h.tbname, sizeof h.tbname, q->p[2]);
    };
    switch (q->input) {
    case 1: return two(ST_CNS53, h.cname, sizeof h.cname, h.tname, sizeof h.tname);
    case 2: case 21: return two(ST_CNS54, h.cname, sizeof h.cname, h.tname, sizeof h.tname);
    case 3: case 31: return three(ST_CNS55, h.chkname, sizeof h.chkname);
    case 4: case 41: return three(ST_CNS56, h.cname, sizeof h.cname);
    case 5: return two(ST_CNS57, h.iname, sizeof h.iname, h.icname, sizeof h.icname);
    case 6: return two(ST_CNS58, h.cname, sizeof h.cname, h.tsname, sizeof h.tsname);
    case 7: *stmt = ST_CNS59; return PutProbeName(c, h.gname, sizeof h.gname, q->p[0]);
    case 8:
        h.parcount = static_cast<uint8_t>(q->granularity);
        return two(ST_CNS60, h.cname, sizeof h.cname, h.tname, sizeof h.tname);
    case 81: return two(ST_CNS61, h.cname, sizeof h.cname, h.tname, sizeof h.tname);
    case 9: return two(ST_CNS62, h.iname, sizeof h.iname, h.icname, sizeof h.icname);
    case 10: return two(ST_CNS63, h.cname, sizeof h.cname, h.tname, sizeof h.tname);
    default: *stmt = 0; return false;
    }
}

int16_t NameProbe(Call& c, s_CSS_CNS_Rec* q)
{
    Host& h = *c.H;
    uint16_t stmt = 0;
    if (!PutProbe(c, q, &stmt)) {
        if (stmt)
            q->output = 0;   // a name no catalog holds: nothing found
        return Db2Leave(c, 0, __LINE__);
    }
    if (c.Fam->Stmts[stmt].callType == 0)   // 5.1 and 4.1 know no probes 8, 81, 9 and 10
        return Db2Leave(c, 0, __LINE__);
    const int32_t rc = Db2Run(c, stmt);
    if (rc == 100) {
        q->output = 0;
        return Db2Leave(c, 0, __LINE__);
    }
    if (rc)
        return Db2DbmsError(c, __LINE__);
    switch (stmt) {
    case ST_CNS53: case ST_CNS61:
        TakeChar(c, &h.type);
        q->output = static_cast<uint8_t>(h.type);
        break;
    case ST_CNS57:
        TakeDependentTable(c, q);
        q->output = 1;
        break;
    case ST_CNS62:
        TakeDependentTable(c, q);
        TakeChar(c, &h.t1);
        TakeChar(c, &h.t2);
        TakeChar(c, &h.t3);
        q->time = h.t1;
        q->event = h.t2;
        q->granularity = h.t3;
        q->output = 1;
        break;
    case ST_CNS60: q->output = h.card > 0 ? 'F' : 0; break;
    case ST_CNS63: q->output = 'T'; break;
    default: q->output = h.card > 0 ? 1 : 0; break;
    }
    return Db2Leave(c, 0, __LINE__);
}

// ---- requests 29 and 30: aliases ----------------------------------------------------------
// The row of section 73 or of the list cursors, translated and cut: the
// alias's creator and name, its target's, the target's location.
void TakeAliasRow(Call& c)
{
    Host& h = *c.H;
    TakeIn(c, h.tbname, sizeof h.tbname, DB2_TRIM_NONE);
    TakeIn(c, h.tbcreator, sizeof h.tbcreator, DB2_TRIM_8);
    TakeIn(c, h.icname, sizeof h.icname, DB2_TRIM_8);
    TakeIn(c, h.iname, sizeof h.iname, DB2_TRIM_NONE);
    TakeIn(c, h.tlabel, sizeof h.tlabel, DB2_TRIM_30);
}

// The kind of an alias's target by its type letter.
int16_t AliasTargetType(char letter)
{
    switch (letter) {
    case 'A': return 14;
    case 'T': return 1;
    case 'V': return 2;
    default: return 127;
    }
}

// Request 29. An alias the catalog does not hold is not found (7071): the
// record is left as it was, so nothing with an empty target is cached.
int16_t GetAlias(Call& c, s_CSS_SynRec* r)
{
    Host& h = *c.H;
    if (!PutObjectNames(c, r->Owner, r->Name))
        return Db2NotFound(c, __LINE__);
    const int32_t rc = Db2Run(c, ST_ALS73);
    if (rc == 100)
        return Db2NotFound(c, __LINE__);
    if (rc)
        return Db2DbmsError(c, __LINE__);
    TakeAliasRow(c);
    std::memcpy(h.cname, h.icname, sizeof h.cname);   // sent as fetched
    std::memcpy(h.tname, h.iname, sizeof h.tname);
    std::snprintf(r->Owner, sizeof r->Owner, "%s", h.tbcreator);
    std::snprintf(r->Name, sizeof r->Name, "%s", h.tbname);
    std::snprintf(r->RefOwner, sizeof r->RefOwner, "%s", h.icname);
    std::snprintf(r->RefName, sizeof r->RefName, "%s", h.iname);
    r->Public = 'N';
    if (h.tlabel[0] && h.tlabel[0] != ' ') {
        // At another location: its type is not asked there.
        std::snprintf(r->RefLName, sizeof r->RefLName, "%s", h.tlabel);
        r->RefType = 127;
        return Db2Leave(c, 0, __LINE__);
    }
    r->RefLName[0] = '\0';
    h.t1 = 'X';
    if (Db2Run(c, ST_ALS74) == 0)   // no row or a failure: 'X', any other kind
        TakeChar(c, &h.t1);
    r->RefType = AliasTargetType(h.t1);
    return Db2Leave(c, 0, __LINE__);
}

// Request 30: aliases only; the names go as the caller gave them. NumRecs
// is not the driver's: catalog services takes the chain.
int16_t ListAliases(Call& c, s_CSS_YLCtlRec* l)
{
    Host& h = *c.H;
    if (!(l->RecType & 2) || !PutObjectNames(c, l->CidName, l->SynName))
        return Db2NotFound(c, __LINE__);
    const auto keep = [&] {
        TakeAliasRow(c);
        return true;
    };
    const auto fill = [&](s_CSSSynList* e) {
        std::snprintf(e->CreatorID, sizeof e->CreatorID, "%s", h.tbcreator);
        std::snprintf(e->Name, sizeof e->Name, "%s", h.tbname);
        std::snprintf(e->RefCreatorID, sizeof e->RefCreatorID, "%s", h.icname);
        std::snprintf(e->RefName, sizeof e->RefName, "%s", h.iname);
        e->SubType = 'A';
        e->Public = 'N';
        e->Remote = static_cast<signed char>(h.tlabel[0]) > 32 ? 'Y' : 'N';
    };
    s_CSSSynList* last = nullptr;
    int32_t n = 0;
    const uint16_t open = static_cast<uint16_t>(ST_YLST75 + 3 * l->SelMode);
    const int16_t rc = Db2ChainRows(c, open, 0, l->hListHeap, &l->pSynList, &last, &n, keep, fill);
    if (rc != DB2F_GO_ON)
        return rc;
    return n ? Db2Leave(c, 0, __LINE__) : Db2NotFound(c, __LINE__);
}

// ---- requests 24 and 25: a table's triggers, one trigger's text -----------------------------
int16_t Triggers(Call& c, s_CSS_TrigRec* r)
{
    Host& h = *c.H;
    if (!PutTableNames(c, r->pTbl))
        return Db2NotFound(c, __LINE__);
    const auto keep = [&] {
        TakeIn(c, h.tbcreator, sizeof h.tbcreator, DB2_TRIM_8);
        TakeIn(c, h.icname, sizeof h.icname, DB2_TRIM_NONE);
        return true;
    };
    s_CSS_TrigSet* last = nullptr;
    int32_t n = 0;
    const int16_t walk = Db2ChainRows(c, ST_TRIG70, 0, r->hTrgHeap, &r->pTrgSet, &last, &n, keep,
                                      [&](s_CSS_TrigSet* e) {
        std::memcpy(e->Owner, h.tbcreator, std::strlen(h.tbcreator) + 1);
        std::memcpy(e->Name, h.icname, std::strlen(h.icname) + 1);
        e->TextLen = std::clamp<int32_t>(h.textlen, 0, INT32_MAX - 1) + 1;
        for (char* letter : {&h.t1, &h.t2, &h.t3})
            TakeChar(c, letter);
        e->Timing = h.t1;
        e->Ins = h.t2 == 'I' ? 'Y' : 'N';
        e->Upd = h.t2 == 'U' ? 'Y' : 'N';
        e->Del = h.t2 == 'D' ? 'Y' : 'N';
        e->Mode = h.t3;
        e->Enabled = 1;
    });
    return EndCount(c, walk, &r->NumRec, std::min<int32_t>(n, INT16_MAX));
}

// The block is sized from the text fetched now, not from the length the
// trigger list gave: a text grown since never overruns it.
int16_t TriggerText(Call& c, s_CSS_TrigRec* r)
{
    Host& h = *c.H;
    const s_CSS_IntTri* g = r->pTri;
    if (!g || !PutObjectNames(c, g->pOwner, g->pName))
        return Db2NotFound(c, __LINE__);
    h.chktext[0] = '\0';
    if (Db2Run(c, ST_TTXT71))
        return Db2DbmsError(c, __LINE__);   // 100 included: the trigger was cached
    TakeIn(c, h.chktext, sizeof h.chktext, DB2_TRIM_NONE);
    const size_t len = std::strlen(h.chktext);
    auto* text = static_cast<char*>(memgfloc()->MemAlloc(static_cast<uint32_t>(len + 1), 0));
    if (!text)
        return Db2NoStorage(c, __LINE__, c.Fam->StorageFmt, h.cname, h.tname);
    std::memcpy(text, h.chktext, len + 1);
    r->pText = text;
    r->TextLen = static_cast<int32_t>(len + 1);
    return Db2Leave(c, 0, __LINE__);
}

// ---- requests 26 and 27: a function's or procedure's specific routines -----------------------
// A zeroed entry of the cache's record heap; null when none can be had.
void* RecordEntry(size_t size)
{
    CSS_DescBlk* anchor = CssDrvAnchor();
    void* e = nullptr;
    if (!anchor || memgfloc()->MemEHeapAllocEntry(anchor->hRECCache, static_cast<uint32_t>(size), &e) || !e)
        return nullptr;
    return std::memset(e, 0, size);
}

// A parameter list built with the capacity its routine row gives (a
// negative count taken as 0); rows past it have no entry.
struct ParmList {
    s_CSSINT_CallParm* L = nullptr;
    int16_t Cap = 0;
    bool Make(int16_t cap, int16_t type)
    {
        Cap = std::max<int16_t>(cap, 0);
        L = static_cast<s_CSSINT_CallParm*>(RecordEntry(offsetof(s_CSSINT_CallParm, Parms) +
                                                        sizeof(s_Parm_Set) * static_cast<size_t>(std::max<int16_t>(Cap, 1))));
        if (L)
            L->Type = type;
        return L != nullptr;
    }
    static s_Parm_Set* Next(s_CSSINT_CallParm* l, int16_t cap)
    {
        return l && l->ParmCnt < cap ? &l->Parms[l->ParmCnt++] : nullptr;
    }
    s_Parm_Set* Next() { return Next(L, Cap); }
};

bool SinkIfAny(const char* s, const char** out)
{
    return !*s || SinkText(s, out);
}

// The routine request's storage exit: "GetEle" of the owner and name.
int16_t RoutineStorage(Call& c, const s_CSS_ProcRec* r, int32_t line)
{
    return Db2NoStorage(c, line, c.Fam->StorageFmt, r->Owner, r->Name);
}

// A row with no entry to go to: left out, traced, with a notice.
void NoEntry(Call& c, const s_CSS_ProcRec* r, char rowType)
{
    if (KqtTrcLevelOn(&c.Fr.f, 16))
        KqtTrc(&c.Fr.f, c.Fam->Site, "SL16", __LINE__, "Row '%c' of %s.%s fits no list: skipped", rowType, r->Owner,
               r->Name);
    SkipNotice(c, std::string("routine ") + r->Owner + "." + r->Name, std::string("parameter row '") + rowType + "'",
               "it is past the counts the routine's row announced");
}

// A parameter row (sections 66, 67, 69) into entry `p`: its type through
// the type table by the name's first 8 characters, its names sunk; an 'S'
// row without type name takes its type from `typeId`. False when a name
// cannot be kept.
bool FillParm(Call& c, s_Parm_Set* p, char subtype, char encode, char mode, bool derive, int16_t typeId)
{
    Host& h = *c.H;
    TakeIn(c, h.coltype, sizeof h.coltype, DB2_TRIM_8);
    TakeIn(c, h.colname, sizeof h.colname, DB2_TRIM_WHOLE);
    TakeIn(c, h.iname, sizeof h.iname, DB2_TRIM_WHOLE);
    if (derive && !h.colname[0]) {
        const s_CSSInt_DBMS_DataType* row = MvsTypeRowOfCode(static_cast<int16_t>(typeId & ~1));
        if (row->DName[0])
            std::snprintf(h.colname, sizeof h.colname, "%.8s", row->DName);
        else
            std::snprintf(h.colname, sizeof h.colname, "INTEGER");
        Db2TrimBlanks(h.colname, sizeof h.colname, DB2_TRIM_WHOLE);
        std::snprintf(h.coltype, sizeof h.coltype, "SYSIBM");
    }
    char key[9];
    std::snprintf(key, sizeof key, "%-8.8s", h.colname);
    const s_CSSInt_DBMS_DataType* row = MvsTypeRow(key);
    p->RDBClass = row->DClass;
    p->RDBType = row->DCode;
    p->DBMSType = row->ICode;
    p->Length = h.llength;
    p->Scale = h.scale;
    p->AsLoc = h.t5;
    p->ForBit = subtype == 'B' ? 'Y' : subtype;
    p->Encode = encode;
    p->ParmMode = mode;
    return SinkIfAny(h.coltype, &p->pDSchema) && SinkIfAny(h.colname, &p->pDType) && SinkIfAny(h.iname, &p->pPName);
}

// Language and parameter style as both routine kinds read them.
char LanguageOf(const char* name)
{
    return std::strlen(name) >= 3 && name[2] == 'B' ? 'B' : name[0];
}
char ParmStyleOf(char code)
{
    return code == 'D' ? 'D' : code == 'G' ? 'E' : 'N';
}

// What the two routine rows share, read within their fields: the specific
// name, the external name (into the set's tail) and the run options.
struct RoutineTexts {
    size_t ExtLen = 0;
    bool Take(Call& c)
    {
        Host& h = *c.H;
        TakeIn(c, h.tbspace, sizeof h.tbspace, DB2_TRIM_WHOLE);
        TakeIn(c, h.coltype, sizeof h.coltype, DB2_TRIM_8);
        TakeIn(c, h.colname, sizeof h.colname, DB2_TRIM_WHOLE);
        TakeIn(c, h.iname, sizeof h.iname, DB2_TRIM_WHOLE);
        TakeIn(c, h.s255, sizeof h.s255, DB2_TRIM_WHOLE);
        TakeIn(c, h.chktext, sizeof h.chktext, DB2_TRIM_WHOLE);
        ExtLen = std::strlen(h.s255);
        return true;
    }
};

// The run options into their own records-heap entry; null when empty.
bool RunOptions(const Host& h, char** out)
{
    const size_t n = std::strlen(h.chktext);
    if (!n)
        return true;
    auto* e = static_cast<char*>(RecordEntry(n + 1));
    if (!e)
        return false;
    std::memcpy(e, h.chktext, n + 1);
    *out = e;
    return true;
}

// A new routine set with room for the external name, chained after
// `*last`; its specific name and external name kept. Null: no storage.
template <class R>
R* NewRoutine(Call& c, R** head, R** last, size_t extLen)
{
    Host& h = *c.H;
    auto* e = static_cast<R*>(RecordEntry(offsetof(R, ExtSrcName) + extLen + 1));
    if (!e)
        return nullptr;
    (*last ? (*last)->pNext : *head) = e;
    *last = e;
    std::memcpy(e->ExtSrcName, h.s255, extLen);
    e->ExtSrcLen = static_cast<int16_t>(extLen);
    e->SpecTxt = std::strncmp(h.tbspace, "SQL", 3) != 0;
    return SinkText(h.tbspace, &e->pSpecTxt) ? e : nullptr;
}

int32_t Cardinality(double d)
{
    if (std::isnan(d) || d <= 0)
        return 0;
    return d >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(d);
}

// Step 6 of a function row: its kind and, for an external function, the
// attributes only such a function has.
void FunctionAttributes(const Host& h, s_Db2UDB_Fun* f)
{
    s_IntDb2MVS61_Fun& a = f->Rel.MVS61;
    f->Type = h.t2;
    f->Mode = h.t1 == 'U' ? 'S' : 'E';
    if (h.t1 != 'E') {
        a.Language = a.ParmStyle = ' ';
        return;
    }
    a.Fenced = h.t3 == 'Y';
    a.NullCall = h.t4 == 'Y';
    a.ScrPad = h.t5 == 'Y';
    a.ScratchPadLen = h.textlen;
    a.FinCall = h.t6 == 'Y';
    a.Parallel = h.t7 == 'A';
    a.SQLAccess = h.t8;
    a.SameWLMEnv = h.t17 == 'Y';
    a.DBInfo = h.t9 == 'Y';
    a.Cardinality = Cardinality(h.cardf);
    a.Language = LanguageOf(h.coltype);
    a.ParmStyle = ParmStyleOf(h.t10);
    a.Determin = h.t11 == 'Y';
    a.Resident = h.t12 == 'Y';
    a.ASUTime = h.asutime;
    a.ProgMain = h.t13 == 'M';
    a.Security = h.t14;
    a.CastFun = h.t15 == 'Y';
    a.ExtAct = h.t16 == 'E';
    a.ResultCols = h.colcount;
}

// Section 66: the parameters of a function sourced on a user function.
int16_t SourceParms(Call& c, const s_CSS_ProcRec* r, s_IntDb2MVS61_Fun& a, int16_t cap)
{
    Host& h = *c.H;
    return Db2Walk(c, ST_FSRC66, 0, [&]() -> int16_t {
        TakeChar(c, &h.t6);
        TakeChar(c, &h.t7);
        TakeChar(c, &h.t5);
        s_Parm_Set* p = ParmList::Next(a.pFunParm, cap);
        if (!p) {
            NoEntry(c, r, 'S');
            return DB2F_GO_ON;
        }
        return FillParm(c, p, h.t6, h.t7, ' ', false, 0) ? DB2F_GO_ON : RoutineStorage(c, r, __LINE__);
    });
}

// Section 67: a function's parameter, result, cast and source rows.
int16_t FunctionRows(Call& c, const s_CSS_ProcRec* r, s_Db2UDB_Fun* f, int16_t parms, int16_t srcCap,
                     int16_t resCap)
{
    Host& h = *c.H;
    const bool table = f->Type == 'T';
    return Db2Walk(c, ST_FPARM67, 0, [&]() -> int16_t {
        for (char* letter : {&h.t3, &h.t5, &h.t6, &h.t7})
            TakeChar(c, letter);
        s_Parm_Set* p = nullptr;
        switch (h.t3) {
        case 'S': p = ParmList::Next(f->Rel.MVS61.pFunParm, srcCap); break;
        case 'C': p = ParmList::Next(f->pFunRets, resCap); break;
        case 'R':
            if (table)
                p = ParmList::Next(f->pFunRets, resCap);
            else if (f->pFunCast) {
                p = &f->pFunCast->Parms[0];
                f->pFunCast->ParmCnt = 1;
            }
            break;
        default: p = ParmList::Next(f->pFunParm, parms); break;
        }
        if (!p) {
            NoEntry(c, r, h.t3);
            return DB2F_GO_ON;
        }
        return FillParm(c, p, h.t6, h.t7, ' ', h.t3 == 'S', h.obid) ? DB2F_GO_ON : RoutineStorage(c, r, __LINE__);
    });
}

// One function row: its set, its source, its lists and rows.
int16_t FunctionRow(Call& c, s_CSS_ProcRec* r, s_Db2UDB_Fun** last)
{
    Host& h = *c.H;
    RoutineTexts t;
    t.Take(c);
    TakeIn(c, h.tbcreator, sizeof h.tbcreator, DB2_TRIM_8);
    TakeIn(c, h.tbname, sizeof h.tbname, DB2_TRIM_WHOLE);
    for (char* letter : {&h.t1, &h.t2, &h.t3, &h.t4, &h.t5, &h.t6, &h.t7, &h.t8, &h.t9, &h.t10, &h.t11, &h.t12,
                         &h.t13, &h.t14, &h.t15, &h.t16, &h.t17})
        TakeChar(c, letter);
    const int16_t parms = std::max<int16_t>(h.chkcount, 0);
    const int16_t results = std::max<int16_t>(h.colcount, 0);
    const int32_t routineId = h.routineid;
    auto* f = NewRoutine(c, reinterpret_cast<s_Db2UDB_Fun**>(&r->pDB2Fun), last, t.ExtLen);
    if (!f)
        return RoutineStorage(c, r, __LINE__);
    s_IntDb2MVS61_Fun& a = f->Rel.MVS61;
    if (!SinkText(h.colname, &a.pCollectionID) || !SinkText(h.iname, &a.pWLMEnvironment) ||
        !RunOptions(h, &a.pRunOptions))
        return RoutineStorage(c, r, __LINE__);
    const char origin = h.t1;
    if (origin == 'U') {
        f->SrcBltIn = std::strncmp(h.tbcreator, "SYSIBM", 6) == 0;
        f->SrcSpecTxt = std::strncmp(h.tbname, "SQL", 3) != 0;
        if (!SinkText(h.tbcreator, &f->pSrcCid) || !SinkText(h.tbname, &f->pSrcSpecTxt))
            return RoutineStorage(c, r, __LINE__);
        ParmList src;
        if (parms > 0) {
            if (!src.Make(parms, 1))
                return RoutineStorage(c, r, __LINE__);
            a.pFunParm = src.L;
        }
    }
    FunctionAttributes(h, f);   // before section 66 reads over the row's codes
    if (origin == 'U' && !f->SrcBltIn) {
        const int16_t rc = SourceParms(c, r, a, parms);
        if (rc != DB2F_GO_ON)
            return rc;
    }
    ParmList args, rets, cast;
    const bool table = f->Type == 'T';
    if ((parms > 0 && !args.Make(parms, 1)) || !rets.Make(table ? results : 1, table ? 4 : 2) ||
        (!table && !cast.Make(1, 3)))
        return RoutineStorage(c, r, __LINE__);
    f->pFunParm = args.L;
    f->pFunRets = rets.L;
    f->pFunCast = cast.L;
    h.routineid = routineId;
    return FunctionRows(c, r, f, parms, origin == 'U' ? parms : 0, rets.Cap);
}

// Section 69: a procedure's parameters, 'P' (input) as 'I'.
int16_t ProcedureParms(Call& c, const s_CSS_ProcRec* r, s_Db2UDB_Prc* p, int16_t parms)
{
    Host& h = *c.H;
    ParmList list;
    if (!list.Make(parms, 5))
        return RoutineStorage(c, r, __LINE__);
    p->pPrcParm = list.L;
    return Db2Walk(c, ST_PPARM69, 0, [&]() -> int16_t {
        for (char* letter : {&h.t3, &h.t5, &h.t7, &h.t8})
            TakeChar(c, letter);
        s_Parm_Set* e = list.Next();
        if (!e) {
            NoEntry(c, r, h.t3);
            return DB2F_GO_ON;
        }
        const char mode = h.t3 == 'P' ? 'I' : h.t3;
        return FillParm(c, e, h.t7, h.t8, mode, false, 0) ? DB2F_GO_ON : RoutineStorage(c, r, __LINE__);
    });
}

int16_t ProcedureRow(Call& c, s_CSS_ProcRec* r, s_Db2UDB_Prc** last)
{
    Host& h = *c.H;
    RoutineTexts t;
    t.Take(c);
    for (char* letter : {&h.t1, &h.t3, &h.t4, &h.t8, &h.t9, &h.t10, &h.t11, &h.t12, &h.t13, &h.t14, &h.t17})
        TakeChar(c, letter);
    auto* p = NewRoutine(c, reinterpret_cast<s_Db2UDB_Prc**>(&r->pDB2Proc), last, t.ExtLen);
    if (!p)
        return RoutineStorage(c, r, __LINE__);
    s_IntDb2MVS61_Prc& a = p->Rel.MVS61;
    if (!SinkIfAny(h.colname, &a.pCollectionID) || !SinkIfAny(h.iname, &a.pWLMEnvironment) ||
        !RunOptions(h, &a.pRunOptions))
        return RoutineStorage(c, r, __LINE__);
    p->Fenced = h.t3 == 'Y';
    a.NullCall = h.t4 == 'Y';
    p->SQLAccess = h.t8;
    a.DBInfo = h.t9 == 'Y';
    p->Language = LanguageOf(h.coltype);
    p->ParmStyle = ParmStyleOf(h.t10);
    p->Determin = h.t11 == 'Y';
    a.Resident = h.t12 == 'Y';
    a.ASUTime = h.asutime;
    p->ProgMain = h.t13 == 'M';
    a.Security = h.t14;
    a.SameWLMEnv = h.t17 == 'Y';
    a.CommitOnRet = h.t1 == 'Y';
    p->ResultSet = h.colcount;
    const int16_t parms = std::max<int16_t>(h.chkcount, 0);
    return parms > 0 ? ProcedureParms(c, r, p, parms) : DB2F_GO_ON;
}

// The routines of the owner and name: one set per row of `open`, chained
// in fetch order; none is 7071. A failure leaves what was chained.
template <class R, class Row>
int16_t Routines(Call& c, s_CSS_ProcRec* r, uint16_t open, Row row)
{
    Host& h = *c.H;
    if (!PutObjectNames(c, r->Owner, r->Name))
        return Db2NotFound(c, __LINE__);
    R* last = nullptr;
    int32_t n = 0;
    Db2Run(c, open);   // a failed OPEN shows at the first FETCH
    const int16_t walk = Db2Fetch(c, open, 0, [&] {
        h.colcount = 0;
        h.cardf = 0;
    }, [&]() -> int16_t {
        const int16_t rc = row(&last);
        if (rc != DB2F_GO_ON)
            return rc;
        ++n;
        return DB2F_GO_ON;
    });
    return EndCount(c, walk, &r->DB2Cnt, std::min<int32_t>(n, INT16_MAX));
}

// ---- request 28: the routines matching a creator and a name --------------------------------
int16_t ListRoutines(Call& c, s_CSS_FLCtlRec* l)
{
    Host& h = *c.H;
    if (!PutObjectNames(c, l->CidName, l->PrcName))
        return Db2NotFound(c, __LINE__);
    h.t1 = l->SubType & 1 ? 'P' : 'Z';
    h.t2 = l->SubType & 2 ? 'F' : 'Z';
    const auto keep = [&] {
        TakeChar(c, &h.t1);
        TakeIn(c, h.tbname, sizeof h.tbname, DB2_TRIM_NONE);
        TakeIn(c, h.tbcreator, sizeof h.tbcreator, DB2_TRIM_8);
        return true;
    };
    s_CSSProcList* last = nullptr;
    int32_t n = 0;
    const uint16_t open = static_cast<uint16_t>(ST_FLST79 + 3 * l->SelMode);
    const int16_t walk = Db2ChainRows(c, open, 0, l->hListHeap, &l->pPrcList, &last, &n, keep,
                                      [&](s_CSSProcList* e) {
        std::memcpy(e->CreatorID, h.tbcreator, std::strlen(h.tbcreator) + 1);
        std::memcpy(e->ProcName, h.tbname, std::strlen(h.tbname) + 1);
        e->SubType = h.t1;
    });
    if (walk != DB2F_GO_ON)
        return walk;
    return n ? Db2Leave(c, 0, __LINE__) : Db2NotFound(c, __LINE__);
}

// The first statement of a request that 5.1 and 4.1 may lack, or -1.
int FirstStatement(int16_t typeCall)
{
    switch (typeCall) {
    case MVS_RQ_GUDT: return ST_GUDT72;
    case MVS_RQ_ULST: return ST_ULST83;
    case MVS_RQ_GTRI: return ST_TRIG70;
    case MVS_RQ_TTXT: return ST_TTXT71;
    case MVS_RQ_GFUN: return ST_FUN65;
    case MVS_RQ_GPRC: return ST_PRC68;
    case MVS_RQ_FLST: return ST_FLST79;
    default: return -1;
    }
}

}  // namespace

int16_t MvsESql(void* hCtlgConn, uint8_t* pBRec, int16_t typeCall)
{
    const Traits traits(MvsBound());
    Call c(traits.Fam);
    if (int16_t rc = 0; !Db2Begin(c, hCtlgConn, typeCall, &rc))
        return rc;
    // A request whose statements the release's package has not (5.1 and 4.1:
    // distinct types, triggers, routines and their lists) runs only the
    // package sets and answers 0.
    if (const int first = FirstStatement(typeCall); first >= 0 && traits.Stmts[first].callType == 0)
        return Db2Leave(c, 0, __LINE__);
    switch (typeCall) {
    case MVS_RQ_GTBL: return GetTable(c, reinterpret_cast<CSS_TblRec*>(pBRec));
    case MVS_RQ_ETBL: return ExtendedTable(c, reinterpret_cast<CSS_TblRec*>(pBRec));
    case MVS_RQ_GCOL: return GetColumns(c, reinterpret_cast<CSS_ColRec*>(pBRec));
    case MVS_RQ_ECOL: return ExtendedColumns(c, reinterpret_cast<CSS_ColRec*>(pBRec));
    case MVS_RQ_GUDT: return GetType(c, reinterpret_cast<CSS_UdtRec*>(pBRec));
    case MVS_RQ_ULST: return ListTypes(c, reinterpret_cast<CSS_ULCtlRec*>(pBRec));
    case MVS_RQ_VTXT: return ViewText(c, reinterpret_cast<s_CSS_ViewRec*>(pBRec));
    case MVS_RQ_TLST: return ListTables(c, reinterpret_cast<CSS_TLCtlRec*>(pBRec));
    case MVS_RQ_CLST: return ListCreators(c, reinterpret_cast<CSS_CLCtlRec*>(pBRec));
    case MVS_RQ_GSIG: return Signature(c, reinterpret_cast<s_CSS_DBSigRec*>(pBRec));
    case MVS_RQ_GIDX: return GetIndexes(c, reinterpret_cast<CSS_IdxRec*>(pBRec), false);
    case MVS_RQ_GIDXDDL: return GetIndexes(c, reinterpret_cast<CSS_IdxRec*>(pBRec), true);
    case MVS_RQ_ILST: return ListIndexes(c, reinterpret_cast<CSS_ILCtlRec*>(pBRec));
    case MVS_RQ_GPKD: return GetPrimaryKey(c, reinterpret_cast<CSS_PKRec*>(pBRec));
    case MVS_RQ_PLST: return ListPrimaryKeys(c, reinterpret_cast<CSS_PLCtlRec*>(pBRec));
    case MVS_RQ_GREL: return GetRelationships(c, reinterpret_cast<CSS_Cid_RelSet*>(pBRec), false);
    case MVS_RQ_GRELALL: return GetRelationships(c, reinterpret_cast<CSS_Cid_RelSet*>(pBRec), true);
    case MVS_RQ_GCON: return GetForeignKeyColumns(c, reinterpret_cast<CSS_RelConSet*>(pBRec), false);
    case MVS_RQ_GCONALL: return GetForeignKeyColumns(c, reinterpret_cast<CSS_RelConSet*>(pBRec), true);
    case MVS_RQ_RLST: return ListRelationships(c, reinterpret_cast<CSS_RLCtlRec*>(pBRec));
    case MVS_RQ_GCHK: return GetChecks(c, reinterpret_cast<CSS_CheckRec*>(pBRec));
    case MVS_RQ_GSPC: return GetSpace(c, reinterpret_cast<CSS_TspRec*>(pBRec));
    case MVS_RQ_SLST: return ListSpaces(c, reinterpret_cast<CSS_SLCtlRec*>(pBRec));
    case MVS_RQ_DLST: return ListDatabases(c, reinterpret_cast<CSS_DLCtlRec*>(pBRec));
    case MVS_RQ_DEPS: return Dependencies(c, reinterpret_cast<s_SrvAcqDep*>(pBRec));
    case MVS_RQ_CNSP: return NameProbe(c, reinterpret_cast<s_CSS_CNS_Rec*>(pBRec));
    case MVS_RQ_GSYN: return GetAlias(c, reinterpret_cast<s_CSS_SynRec*>(pBRec));
    case MVS_RQ_YLST: return ListAliases(c, reinterpret_cast<s_CSS_YLCtlRec*>(pBRec));
    case MVS_RQ_GTRI: return Triggers(c, reinterpret_cast<s_CSS_TrigRec*>(pBRec));
    case MVS_RQ_TTXT: return TriggerText(c, reinterpret_cast<s_CSS_TrigRec*>(pBRec));
    case MVS_RQ_GFUN: {
        auto* r = reinterpret_cast<s_CSS_ProcRec*>(pBRec);
        return Routines<s_Db2UDB_Fun>(c, r, ST_FUN65, [&](s_Db2UDB_Fun** last) { return FunctionRow(c, r, last); });
    }
    case MVS_RQ_GPRC: {
        auto* r = reinterpret_cast<s_CSS_ProcRec*>(pBRec);
        return Routines<s_Db2UDB_Prc>(c, r, ST_PRC68, [&](s_Db2UDB_Prc** last) { return ProcedureRow(c, r, last); });
    }
    case MVS_RQ_FLST: return ListRoutines(c, reinterpret_cast<s_CSS_FLCtlRec*>(pBRec));
    default:
        // Requests 32 to 35 and numbers outside 0 to 36 have no statements:
        // only the package sets run, and the answer is 0.
        return Db2Leave(c, 0, __LINE__);
    }
}
