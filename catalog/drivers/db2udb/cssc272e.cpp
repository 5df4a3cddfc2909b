// cssc272e - the embedded SQL function of the DB2 UDB driver: its host
// variables, the release's statement table and its requests, run in the
// frame both DB2 families share (cssdb2fr: package set to the alias's
// collection and back to "NULLID  ", the statement protocol, code page
// translation and the error paths 7500, 7071, 7060).
//
// The host variables of one call live in one block taken from the heap for
// that call: nothing static, and no 64 KB CLOB on the caller's stack.
#include "cssesql.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

namespace db2esql {

constexpr KqtSite kSite{KQT_COMP_CSS, "cssc272e", "CSSDB22V0720ESql"};


#define HVO(m) offsetof(Host, m)
const Db2HvDef kHv[HV_COUNT] = {
    {0, 0, 0, 0, ""},
    {SQLRT_CSTR, 129, HVO(tname), 0, "tname"},
    {SQLRT_CSTR, 129, HVO(cname), 0, "cname"},
    {SQLRT_CSTR, 129, HVO(bname), 0, "bname"},
    {SQLRT_CSTR, 129, HVO(bschema), 0, "bschema"},
    {SQLRT_CSTR + 1, 129, HVO(bname), HVO(bname_ind), "bname"},
    {SQLRT_CSTR + 1, 129, HVO(bschema), HVO(bschema_ind), "bschema"},
    {SQLRT_CSTR, 19, HVO(iname), 0, "iname"},
    {SQLRT_CSTR, 8, HVO(pkgname), 0, "pkgname"},
    {SQLRT_CHAR, 1, HVO(type), 0, "type"},
    {SQLRT_CHAR, 1, HVO(t1), 0, "t1"},
    {SQLRT_CHAR, 1, HVO(t2), 0, "t2"},
    {SQLRT_CHAR, 1, HVO(t3), 0, "t3"},
    {SQLRT_SMALLINT, 2, HVO(colcount), 0, "colcount"},
    {SQLRT_SMALLINT, 2, HVO(fid), 0, "fid"},
    {SQLRT_SMALLINT, 2, HVO(tid), 0, "tid"},
    {SQLRT_SMALLINT + 1, 2, HVO(keycolumns), HVO(keycolumns_ind), "keycolumns"},
    {SQLRT_SMALLINT + 1, 2, HVO(keyobid), HVO(keyobid_ind), "keyobid"},
    {SQLRT_SMALLINT + 1, 2, HVO(pmapid), HVO(pmapid_ind), "pmapid"},
    {SQLRT_SMALLINT, 2, HVO(pctfree), 0, "pctfree"},
    {SQLRT_SMALLINT, 2, HVO(keyunique), 0, "keyunique"},
    {SQLRT_INTEGER, 4, HVO(card), 0, "card"},
    {SQLRT_INTEGER, 4, HVO(longlength), 0, "longlength"},
    {SQLRT_CSTR, 31, HVO(colname), 0, "colname"},
    {SQLRT_CLOB, 65536, HVO(textclob), 0, "textclob"},
    {SQLRT_CSTR + 1, 129, HVO(bname), HVO(tbspace_ind), "bname"},
    {SQLRT_CSTR + 1, 19, HVO(iname), HVO(itbspace_ind), "iname"},
    {SQLRT_CSTR + 1, 19, HVO(typename_), HVO(ltbspace_ind), "typename"},
    {SQLRT_SMALLINT, 2, HVO(checkcount), 0, "checkcount"},
    {SQLRT_INTEGER, 4, HVO(trigcntI), 0, "trigcntI"},
    {SQLRT_INTEGER, 4, HVO(trigcntU), 0, "trigcntU"},
    {SQLRT_INTEGER, 4, HVO(trigcntD), 0, "trigcntD"},
    {SQLRT_SMALLINT + 1, 2, HVO(keyseq), HVO(keyseq_ind), "keyseq"},
    {SQLRT_CSTR, 19, HVO(typename_), 0, "typename"},
    {SQLRT_SMALLINT, 2, HVO(scale), 0, "scale"},
    {SQLRT_SMALLINT, 2, HVO(codepage), 0, "codepage"},
    {SQLRT_CSTR, 19, HVO(dattype), 0, "dattype"},
    {SQLRT_SMALLINT, 2, HVO(colno), 0, "colno"},
    {SQLRT_INTEGER + 1, 4, HVO(defaultlen), HVO(defaultlen_ind), "defaultlen"},
    {SQLRT_INTEGER, 4, HVO(seqincr), 0, "seqincr"},
    {SQLRT_INTEGER, 4, HVO(cache), 0, "cache"},
    {SQLRT_BLOB, 16, HVO(startvalblob), 0, "startvalblob"},
    {SQLRT_BLOB, 16, HVO(maxvalblob), 0, "maxvalblob"},
    {SQLRT_BLOB, 16, HVO(minvalblob), 0, "minvalblob"},
    {SQLRT_CSTR + 1, 255, HVO(defaultval), HVO(defaultval_ind), "defaultval"},
    {SQLRT_SMALLINT + 1, 2, HVO(partseq), HVO(partseq_ind), "partseq"},
    {SQLRT_CSTR + 1, 10, HVO(dlfeatures), HVO(dlfeatures_ind), "dlfeatures"},
    {SQLRT_CSTR, 129, HVO(icname), 0, "icname"},
    {SQLRT_CSTR, 129, HVO(ikcname), 0, "ikcname"},
    {SQLRT_CSTR, 19, HVO(ikname), 0, "ikname"},
    {SQLRT_CHAR, 1, HVO(t4), 0, "t4"},
    {SQLRT_CHAR, 1, HVO(t5), 0, "t5"},
    {SQLRT_SMALLINT, 2, HVO(keyobid), 0, "keyobid"},
    {SQLRT_SMALLINT, 2, HVO(userdef), 0, "userdef"},
    {SQLRT_SMALLINT, 2, HVO(sysreq), 0, "sysreq"},
    {SQLRT_SMALLINT, 2, HVO(keycolumns), 0, "keycolumns"},
    {SQLRT_SMALLINT, 2, HVO(minpctused), 0, "minpctused"},
    {SQLRT_SMALLINT, 2, HVO(keyseq), 0, "keyseq"},
    {SQLRT_CSTR, 129, HVO(coltype), 0, "coltype"},
    {SQLRT_CSTR, 129, HVO(depcname), 0, "depcname"},
    {SQLRT_CSTR, 129, HVO(deptname), 0, "deptname"},
    {SQLRT_CSTR, 129, HVO(parcname), 0, "parcname"},
    {SQLRT_CSTR, 129, HVO(partname), 0, "partname"},
    {SQLRT_CSTR, 19, HVO(relname), 0, "relname"},
    {SQLRT_CSTR, 19, HVO(refname), 0, "refname"},
    {SQLRT_CHAR + 1, 1, HVO(t1), HVO(bname_ind), "t1"},
    {SQLRT_CSTR, 129, HVO(tbcreator), 0, "tbcreator"},
    {SQLRT_CSTR, 129, HVO(tbname), 0, "tbname"},
    {SQLRT_INTEGER, 4, HVO(dtypeid), 0, "dtypeid"},
    {SQLRT_BLOB, 1, HVO(precisionblob), 0, "precisionblob"},
    {SQLRT_SMALLINT, 2, HVO(parm_count), 0, "parm_count"},
    {SQLRT_VARCHAR, 180, HVO(parm_signature), 0, "parm_signature"},
    {SQLRT_CHAR, 1, HVO(t6), 0, "t6"},
    {SQLRT_CHAR, 1, HVO(t7), 0, "t7"},
    {SQLRT_CHAR, 1, HVO(t8), 0, "t8"},
    {SQLRT_CHAR, 1, HVO(t9), 0, "t9"},
    {SQLRT_CHAR, 1, HVO(t10), 0, "t10"},
    {SQLRT_CHAR, 1, HVO(t11), 0, "t11"},
    {SQLRT_CSTR + 1, 129, HVO(icname), HVO(icname_ind), "icname"},
    {SQLRT_CSTR + 1, 31, HVO(colname), HVO(colname_ind), "colname"},
    {SQLRT_CSTR, 129, HVO(fncowner), 0, "fncowner"},
    {SQLRT_CSTR, 19, HVO(fncname), 0, "fncname"},
    {SQLRT_CSTR, 19, HVO(fncspec), 0, "fncspec"},
    {SQLRT_CSTR, 6, HVO(prmode), 0, "prmode"},
    {SQLRT_INTEGER + 1, 4, HVO(lData), HVO(lData_ind), "lData"},
    {SQLRT_CLOB, 1048576, HVO(lobtext), 0, "lobtext"},
};
#undef HVO

// ---- the statement table of 7.20 ------------------------------------------------

constexpr Db2Stmt kStmts0720[ST_COUNT] = {
    {0, SQLRT_SET_PACKAGE, 1, {HV_PKGNAME}, {}},
    {1, SQLRT_SELECT_INTO, 2, {HV_TNAME, HV_CNAME},
     {HV_TYPE, HV_COLCOUNT, HV_FID, HV_TID, HV_CARD, HV_BNAME_I, HV_BSCHEMA_I, HV_KEYCOLUMNS_I, HV_KEYOBID_I, HV_T1,
      HV_PMAPID_I, HV_T2, HV_T3, HV_PCTFREE, HV_KEYUNIQUE}},
    {2, SQLRT_SELECT_INTO, 3, {HV_CNAME, HV_TNAME}, {HV_INAME}},
    {19, SQLRT_OPEN, 4, {HV_CNAME, HV_TNAME, HV_T1, HV_T2, HV_T3}, {}},
    {19, SQLRT_FETCH, 5, {}, {HV_BSCHEMA, HV_BNAME, HV_CARD, HV_TYPE}},
    {19, SQLRT_CLOSE, 6, {}, {}},
    {40, SQLRT_SELECT_INTO, 7, {HV_BNAME}, {HV_LONGLENGTH, HV_T1}},
    {41, SQLRT_OPEN, 8, {}, {}},
    {41, SQLRT_FETCH, 9, {}, {HV_BNAME, HV_T1}},
    {41, SQLRT_CLOSE, 10, {}, {}},
    {47, SQLRT_SELECT_INTO, 11, {}, {HV_COLNAME}},
    {6, SQLRT_SELECT_INTO, 12, {HV_CNAME, HV_TNAME}, {HV_TEXTCLOB}},
    {3, SQLRT_SELECT_INTO, 13, {HV_TNAME, HV_CNAME},
     {HV_BNAME_TS, HV_INAME_TS, HV_TYPENAME_TS, HV_CHECKCOUNT, HV_T1, HV_T2}},
    {4, SQLRT_OPEN, 14, {HV_CNAME, HV_TNAME, HV_CNAME, HV_TNAME, HV_CNAME, HV_TNAME}, {}},
    {4, SQLRT_FETCH, 15, {}, {HV_TRIGI, HV_TRIGU, HV_TRIGD}},
    {4, SQLRT_CLOSE, 16, {}, {}},
    {5, SQLRT_SELECT_INTO, 17, {HV_CNAME, HV_TNAME}, {HV_T1, HV_TEXTCLOB}},
    {13, SQLRT_OPEN, 18, {HV_CNAME, HV_TNAME}, {}},
    {13, SQLRT_FETCH, 19, {}, {HV_COLNAME, HV_KEYSEQ_I}},
    {13, SQLRT_CLOSE, 20, {}, {}},
    {14, SQLRT_SELECT_INTO, 21, {HV_CNAME, HV_TNAME}, {HV_INAME}},
    {23, SQLRT_OPEN, 22, {HV_CNAME, HV_TNAME}, {}},
    {23, SQLRT_FETCH, 23, {}, {HV_BSCHEMA, HV_BNAME}},
    {23, SQLRT_CLOSE, 24, {}, {}},
    {37, SQLRT_SELECT_INTO, 25, {HV_CNAME, HV_TNAME}, {HV_TYPENAME, HV_LONGLENGTH, HV_SCALE, HV_CODEPAGE}},
    {95, SQLRT_OPEN, 26, {HV_CNAME, HV_TNAME}, {}},
    {95, SQLRT_FETCH, 27, {}, {HV_BSCHEMA, HV_TYPENAME}},
    {95, SQLRT_CLOSE, 28, {}, {}},
    {7, SQLRT_OPEN, 29, {HV_CNAME, HV_TNAME}, {}},
    {7, SQLRT_FETCH, 30, {},
     {HV_COLNAME, HV_DATTYPE, HV_T1, HV_CODEPAGE, HV_LONGLENGTH, HV_SCALE, HV_COLNO, HV_KEYSEQ_I, HV_TYPENAME,
      HV_BSCHEMA, HV_DEFAULTLEN_I, HV_T2, HV_T3}},
    {7, SQLRT_CLOSE, 31, {}, {}},
    {8, SQLRT_SELECT_INTO, 32, {HV_CNAME, HV_TNAME},
     {HV_SEQINCR, HV_T1, HV_CACHE, HV_T2, HV_STARTVAL, HV_MAXVAL, HV_MINVAL}},
    {9, SQLRT_SELECT_INTO, 33, {HV_CNAME, HV_TNAME},
     {HV_SEQINCR, HV_T1, HV_CACHE, HV_T2, HV_STARTVAL, HV_MAXVAL, HV_MINVAL}},
    {10, SQLRT_OPEN, 34, {HV_CNAME, HV_TNAME}, {}},
    {10, SQLRT_FETCH, 35, {}, {HV_COLNO, HV_DEFAULTLEN_I, HV_DEFAULTVAL_I, HV_T1, HV_T2, HV_PARTSEQ_I, HV_DLFEATURES_I}},
    {10, SQLRT_CLOSE, 36, {}, {}},
    {11, SQLRT_OPEN, 37, {HV_CNAME, HV_TNAME}, {}},
    {11, SQLRT_FETCH, 38, {},
     {HV_ICNAME, HV_INAME, HV_T1, HV_KEYOBID, HV_USERDEF, HV_SYSREQ, HV_PCTFREE, HV_T2, HV_KEYCOLUMNS, HV_KEYUNIQUE,
      HV_MINPCTUSED, HV_T3}},
    {11, SQLRT_CLOSE, 39, {}, {}},
    {12, SQLRT_OPEN, 40, {HV_IKCNAME, HV_IKNAME}, {}},
    {12, SQLRT_FETCH, 41, {}, {HV_COLNAME, HV_KEYSEQ, HV_T4}},
    {12, SQLRT_CLOSE, 42, {}, {}},
    {42, SQLRT_OPEN, 43, {HV_T1, HV_T2, HV_T3}, {}},   // 43 to 45 by the exclusion variant
    {42, SQLRT_FETCH, 44, {}, {HV_ICNAME, HV_BNAME, HV_INAME, HV_BSCHEMA, HV_COLCOUNT, HV_T4}},
    {42, SQLRT_CLOSE, 45, {}, {}},
    {46, SQLRT_OPEN, 46, {HV_IKCNAME, HV_IKNAME}, {}},
    {46, SQLRT_FETCH, 47, {}, {HV_COLNAME, HV_KEYSEQ, HV_T5}},
    {46, SQLRT_CLOSE, 48, {}, {}},
    {15, SQLRT_OPEN, 49, {HV_CNAME, HV_CNAME}, {}},
    {15, SQLRT_FETCH, 50, {}, {HV_DEPCNAME, HV_DEPTNAME, HV_PARCNAME, HV_PARTNAME, HV_RELNAME, HV_REFNAME, HV_T1, HV_T2}},
    {15, SQLRT_CLOSE, 51, {}, {}},
    {16, SQLRT_SELECT_INTO, 52, {HV_DEPCNAME, HV_DEPTNAME, HV_RELNAME, HV_PARCNAME, HV_PARTNAME, HV_REFNAME},
     {HV_COLCOUNT}},
    {17, SQLRT_OPEN, 53, {HV_DEPCNAME, HV_DEPTNAME, HV_RELNAME}, {}},
    {17, SQLRT_FETCH, 54, {}, {HV_COLNAME, HV_KEYSEQ}},
    {17, SQLRT_CLOSE, 55, {}, {}},
    {18, SQLRT_OPEN, 56, {HV_PARCNAME, HV_PARTNAME, HV_REFNAME}, {}},
    {18, SQLRT_FETCH, 57, {}, {HV_COLNAME, HV_KEYSEQ}},
    {18, SQLRT_CLOSE, 58, {}, {}},
    {27, SQLRT_OPEN, 59, {HV_CNAME, HV_TNAME, HV_BNAME}, {}},   // 27 to 34 by SelMode
    // The names in fields of the release's widths (tables 128, relationships
    // 18), as the creator's relationships read them.
    {27, SQLRT_FETCH, 60, {}, {HV_DEPCNAME, HV_DEPTNAME, HV_PARCNAME, HV_PARTNAME, HV_RELNAME}},
    {27, SQLRT_CLOSE, 61, {}, {}},
    {35, SQLRT_OPEN, 62, {HV_CNAME}, {}},   // 36 for a pattern
    {35, SQLRT_FETCH, 63, {}, {HV_BSCHEMA}},
    {35, SQLRT_CLOSE, 64, {}, {}},
    {38, SQLRT_OPEN, 65, {HV_CNAME, HV_TNAME}, {}},
    {38, SQLRT_FETCH, 66, {}, {HV_BNAME, HV_COLNAME, HV_T1}},
    {38, SQLRT_CLOSE, 67, {}, {}},
    {39, SQLRT_SELECT_INTO, 68, {HV_CNAME, HV_TNAME, HV_BNAME}, {HV_TEXTCLOB}},
    {77, SQLRT_SELECT_INTO, 69, {HV_CNAME, HV_TNAME}, {HV_BSCHEMA, HV_BNAME, HV_ICNAME, HV_INAME}},
    {78, SQLRT_SELECT_INTO, 70, {HV_CNAME, HV_TNAME}, {HV_T1}},
    {79, SQLRT_OPEN, 71, {HV_CNAME, HV_TNAME}, {}},   // 80 to 82 by SelMode
    {79, SQLRT_FETCH, 72, {}, {HV_BSCHEMA, HV_BNAME, HV_ICNAME, HV_INAME}},
    {79, SQLRT_CLOSE, 73, {}, {}},
    {61, SQLRT_OPEN, 74, {HV_CNAME, HV_CNAME, HV_CNAME, HV_CNAME, HV_CNAME, HV_CNAME, HV_CNAME, HV_CNAME, HV_CNAME}, {}},
    {61, SQLRT_FETCH, 75, {}, {HV_BSCHEMA, HV_BNAME, HV_T1_I, HV_TBCREATOR, HV_TBNAME, HV_T2}},
    {61, SQLRT_CLOSE, 76, {}, {}},
    {90, SQLRT_SELECT_INTO, 77, {HV_CNAME, HV_TNAME},
     {HV_CARD, HV_PMAPID_I, HV_T1, HV_CACHE, HV_T2, HV_DATTYPE, HV_BSCHEMA, HV_SEQINCR, HV_DTYPEID, HV_PRECISION,
      HV_STARTVAL, HV_MAXVAL, HV_MINVAL}},
    {91, SQLRT_OPEN, 78, {HV_CNAME, HV_TNAME}, {}},   // 92 to 94 by SelMode
    {91, SQLRT_FETCH, 79, {},
     {HV_TBNAME, HV_TBCREATOR, HV_PMAPID_I, HV_T1, HV_CACHE, HV_T2, HV_DATTYPE, HV_BSCHEMA, HV_SEQINCR, HV_PRECISION,
      HV_STARTVAL, HV_MAXVAL, HV_MINVAL}},
    {91, SQLRT_CLOSE, 80, {}, {}},
    {65, SQLRT_OPEN, 81, {HV_CNAME, HV_TNAME}, {}},
    {65, SQLRT_FETCH, 82, {}, {HV_BSCHEMA, HV_BNAME, HV_T1, HV_T2, HV_T3, HV_T4, HV_LONGLENGTH}},
    {65, SQLRT_CLOSE, 83, {}, {}},
    {66, SQLRT_SELECT_INTO, 84, {HV_CNAME, HV_TNAME}, {HV_TEXTCLOB}},
    {73, SQLRT_OPEN, 85, {HV_CNAME, HV_TNAME, HV_T1, HV_T2, HV_CNAME, HV_TNAME, HV_T3}, {}},   // 74 to 76 by SelMode
    {73, SQLRT_FETCH, 86, {}, {HV_BSCHEMA, HV_BNAME, HV_T1}},
    {73, SQLRT_CLOSE, 87, {}, {}},
    {48, SQLRT_SELECT_INTO, 88, {HV_CNAME, HV_TNAME}, {HV_TYPE}},
    {49, SQLRT_SELECT_INTO, 89, {HV_CNAME, HV_TNAME}, {HV_CARD}},
    {50, SQLRT_SELECT_INTO, 90, {HV_BNAME}, {HV_CARD}},
    {51, SQLRT_SELECT_INTO, 91, {HV_BNAME}, {HV_CARD}},
    {52, SQLRT_SELECT_INTO, 92, {HV_CNAME, HV_TNAME, HV_PARMCOUNT, HV_PARMSIG}, {HV_CARD}},
    {53, SQLRT_SELECT_INTO, 93, {HV_CNAME, HV_TNAME}, {HV_CARD}},
    {54, SQLRT_SELECT_INTO, 94, {HV_CNAME, HV_TNAME, HV_PARMCOUNT}, {HV_CARD}},
    {55, SQLRT_SELECT_INTO, 95, {HV_CNAME, HV_TNAME}, {HV_CARD}},
    {56, SQLRT_SELECT_INTO, 96, {HV_BNAME}, {HV_CARD}},
    {57, SQLRT_SELECT_INTO, 97, {HV_INAME, HV_ICNAME}, {HV_TBNAME, HV_TBCREATOR, HV_T1, HV_T2, HV_T3}},
    {58, SQLRT_SELECT_INTO, 98, {HV_INAME, HV_ICNAME}, {HV_TBNAME, HV_TBCREATOR}},
    {59, SQLRT_SELECT_INTO, 99, {HV_BNAME, HV_CNAME, HV_TNAME}, {HV_TYPE}},
    {60, SQLRT_SELECT_INTO, 100, {HV_CNAME, HV_TNAME}, {HV_TYPE}},
    {67, SQLRT_OPEN, 101, {HV_CNAME, HV_TNAME}, {}},
    {67, SQLRT_FETCH, 102, {},
     {HV_BSCHEMA, HV_BNAME, HV_COLNAME, HV_T1, HV_T2, HV_COLCOUNT, HV_T3, HV_T4, HV_T5, HV_T6, HV_T7, HV_T8, HV_T9,
      HV_T10, HV_T11, HV_CARD, HV_COLTYPE, HV_DATTYPE, HV_DEFAULTVAL_I, HV_ICNAME_I, HV_INAME_TS}},
    {67, SQLRT_CLOSE, 103, {}, {}},
    {68, SQLRT_SELECT_INTO, 104, {HV_FNCOWNER, HV_FNCNAME, HV_FNCSPEC}, {HV_TID}},
    {69, SQLRT_OPEN, 105, {HV_FNCOWNER, HV_FNCNAME, HV_FNCSPEC}, {}},
    {69, SQLRT_FETCH, 106, {},
     {HV_T8, HV_COLNO, HV_COLTYPE, HV_TYPENAME, HV_LONGLENGTH, HV_SCALE, HV_CODEPAGE, HV_COLNAME_I, HV_T7, HV_INAME_TS}},
    {69, SQLRT_CLOSE, 107, {}, {}},
    {70, SQLRT_SELECT_INTO, 108, {HV_COLTYPE, HV_TYPENAME}, {HV_DATTYPE, HV_LONGLENGTH, HV_SCALE}},
    {71, SQLRT_OPEN, 109, {HV_CNAME, HV_TNAME}, {}},
    {71, SQLRT_FETCH, 110, {},
     {HV_BSCHEMA, HV_BNAME, HV_COLNAME, HV_COLCOUNT, HV_TID, HV_T1, HV_T2, HV_T3, HV_T4, HV_COLTYPE, HV_DATTYPE,
      HV_DEFAULTVAL_I, HV_T5, HV_T6}},
    {71, SQLRT_CLOSE, 111, {}, {}},
    {72, SQLRT_OPEN, 112, {HV_FNCOWNER, HV_FNCNAME, HV_FNCSPEC}, {}},
    {72, SQLRT_FETCH, 113, {},
     {HV_COLNO, HV_COLTYPE, HV_TYPENAME, HV_LONGLENGTH, HV_SCALE, HV_CODEPAGE, HV_ICNAME, HV_PRMODE}},
    {72, SQLRT_CLOSE, 114, {}, {}},
    {83, SQLRT_SELECT_INTO, 115, {HV_CNAME, HV_TNAME}, {HV_LDATA_I}},
    {84, SQLRT_SELECT_INTO, 116, {HV_CNAME, HV_TNAME}, {HV_LOBTEXT, HV_LONGLENGTH}},
    {85, SQLRT_SELECT_INTO, 117, {HV_CNAME, HV_TNAME}, {HV_LDATA_I}},
    {86, SQLRT_SELECT_INTO, 118, {HV_CNAME, HV_TNAME}, {HV_LOBTEXT}},
    {87, SQLRT_SELECT_INTO, 119, {HV_CNAME, HV_TNAME}, {HV_DATTYPE, HV_DEFAULTLEN_I, HV_LDATA_I, HV_CARD}},
    {88, SQLRT_SELECT_INTO, 120, {HV_CARD}, {HV_LOBTEXT}},
    {89, SQLRT_SELECT_INTO, 121, {HV_CARD}, {HV_LOBTEXT}},
};
// ---- the statement tables of 7.10 and 6.10 ---------------------------------------
// 7.10 and 6.10 carry the 7.20 module with statements absent. What a
// release's package lacks of 7.20's: a whole statement (`hv` HV_END), or
// one output of a statement (`to` HV_END: nothing in its place; else the
// host variable read instead, as 6.10's dependency letter without its
// indicator).
struct StmtChange {
    StmtId id;
    Hv hv = HV_END;
    Hv to = HV_END;
};

// The sections a statement's request reaches from its own: a list's OPEN
// adds its selection modes' (TLst 19 to 22 ...).
constexpr uint16_t SectionSpan(size_t id)
{
    switch (id) {
    case ST_TLST_OPEN: case ST_PLST_OPEN: case ST_ULST_OPEN: case ST_ILST_OPEN: case ST_YLST_OPEN:
    case ST_QLST_OPEN: case ST_FLST_OPEN: return 4;
    case ST_RLST_OPEN: return 8;
    case ST_CLST_OPEN: return 2;
    default: return 1;
    }
}

// 7.20's table less `changes`, sections and statement numbers renumbered in
// statement order (a section keeps its place among those left).
template <size_t N>
constexpr std::array<Db2Stmt, ST_COUNT> DeriveStmts(const StmtChange (&changes)[N])
{
    std::array<Db2Stmt, ST_COUNT> t{};
    bool goneSection[256] = {};
    for (size_t i = 0; i < ST_COUNT; ++i)
        t[i] = kStmts0720[i];
    for (const StmtChange& ch : changes) {
        Db2Stmt& s = t[ch.id];
        if (ch.hv == HV_END) {
            for (uint16_t k = 0; k < SectionSpan(ch.id); ++k)
                goneSection[s.section + k] = true;
            s = Db2Stmt{};
            continue;
        }
        size_t n = 0;
        for (uint8_t hv : s.out)
            if (hv != HV_END && (hv != ch.hv || ch.to != HV_END))
                s.out[n++] = hv == ch.hv ? static_cast<uint8_t>(ch.to) : hv;
        while (n < sizeof s.out)
            s.out[n++] = HV_END;
    }
    uint16_t stmtNo = 0;
    for (Db2Stmt& s : t) {
        if (s.callType == 0)
            continue;
        uint16_t below = 0;
        for (uint16_t k = 0; k < s.section; ++k)
            below += goneSection[k];
        s.section = static_cast<uint16_t>(s.section - below);
        s.stmtNo = ++stmtNo;
    }
    return t;
}

// 7.10: one identity statement, no sequence query of the name space check,
// no base type of a function parameter's distinct type, no sequences.
constexpr StmtChange kChanges0710[] = {
    {ST_GCOL_IDENT9}, {ST_CNS_SEQUENCE}, {ST_GFUN_SOURCE},
    {ST_GSEQ},        {ST_QLST_OPEN},    {ST_QLST_FETCH},  {ST_QLST_CLOSE},
};
// 6.10: 7.10's, and no identity or generation data of a column, no
// generation expression's mark of a check, the dependency letter without an
// indicator, no parameter group of a function, no SQL access, null call or
// DBINFO of a procedure, no routine texts.
constexpr StmtChange kChanges0610[] = {
    {ST_GCOL_IDENT9}, {ST_CNS_SEQUENCE}, {ST_GFUN_SOURCE}, {ST_GSEQ}, {ST_QLST_OPEN}, {ST_QLST_FETCH},
    {ST_QLST_CLOSE},  {ST_GCOL_IDENT8},  {ST_GCOL_FETCH, HV_T2}, {ST_GCOL_FETCH, HV_T3}, {ST_GCHK_FETCH, HV_T1},
    {ST_ESRV_FETCH, HV_T1_I, HV_T1}, {ST_GFUN_PARM_FETCH, HV_INAME_TS}, {ST_GPRC_FETCH, HV_T3},
    {ST_GPRC_FETCH, HV_T4}, {ST_GPRC_FETCH, HV_T6}, {ST_PTXT_LEN}, {ST_PTXT}, {ST_FTXT_LEN}, {ST_FTXT},
    {ST_FTXT_PRED}, {ST_FTXT_FILTER}, {ST_FTXT_WHEN},
};
constexpr auto kStmts0710 = DeriveStmts(kChanges0710);
constexpr auto kStmts0610 = DeriveStmts(kChanges0610);
static_assert(kStmts0710[ST_GCOL_IDENT8].section == 8 && kStmts0710[ST_ECOL_OPEN].section == 9 &&
              kStmts0710[ST_ULST_OPEN].section == 87 && kStmts0610[ST_ECOL_OPEN].section == 8 &&
              kStmts0610[ST_ULST_OPEN].section == 79 && kStmts0610[ST_GCOL_FETCH].out[10] == HV_DEFAULTLEN_I &&
              kStmts0610[ST_GCOL_FETCH].out[11] == HV_END && kStmts0610[ST_ESRV_FETCH].out[2] == HV_T1);

// The traits of the family in the shared frame per release, with the program
// identifier the precompiler recorded for the release's package.
constexpr KqtSite kSite0710{KQT_COMP_CSS, "cssc271e", "CSSDB22V0710ESql"};
constexpr KqtSite kSite0610{KQT_COMP_CSS, "cssc261e", "CSSDB22V0610ESql"};
const Db2Family kFamily0720{kSite, "Execute SQL Exit", "Getstg Cid=%s,Tbl=%s", 'C',
                            {"SQLC2C07", "VYM     ", "RU0R2530", "sQ72rU0a", "20020614"},
                            kHv, kStmts0720, HV_PKGNAME, HV_CNAME, HV_TNAME, ST_PKGSET, ST_PKGSET, false, false};
const Db2Family kFamily0710{kSite0710, "Execute SQL Exit", "Getstg Cid=%s,Tbl=%s", 'C',
                            {"SQLC2C07", "VYM     ", "RX0C2429", "sQ71rX2a", "20010312"},
                            kHv, kStmts0710.data(), HV_PKGNAME, HV_CNAME, HV_TNAME, ST_PKGSET, ST_PKGSET, false, false};
const Db2Family kFamily0610{kSite0610, "Execute SQL Exit", "Getstg Cid=%s,Tbl=%s", 'C',
                            {"SQLC2C07", "VYM     ", "RX0C2329", "sQ61rX2a", "19990917"},
                            kHv, kStmts0610.data(), HV_PKGNAME, HV_CNAME, HV_TNAME, ST_PKGSET, ST_PKGSET, false, false};

// The family of the release bound: its package, program id and statements.
const Db2Family& BoundFamily()
{
    if (const Db2Family* f = Family0520(Db2Bound().DllVer))
        return *f;
    switch (Db2Bound().DllVer) {
    case DBMSDLLVER_DB2UDB_0710: return kFamily0710;
    case DBMSDLLVER_DB2UDB_0610: return kFamily0610;
    default: return kFamily0720;
    }
}

// ---- the shared helpers ----------------------------------------------------------------
// A schema loses the blanks that pad it to 8 in every release, so that a
// creator read back is the one catalog services finds its objects under.
void TakeIn(Call& c, Hv hv, bool schema)
{
    Db2TakeIn(c.In, c.Str(hv), c.Len(hv), schema ? DB2_TRIM_8 : DB2_TRIM_NONE);
}

// Trailing blanks removed from a fetched name of at most n - 1 characters.
void TrimBlanks(char* s, size_t n)
{
    size_t len = strnlen(s, n - 1);
    while (len && s[len - 1] == ' ')
        --len;
    s[len] = '\0';
}

bool ListNamesFit(Call& c, int32_t line)
{
    return Db2ListNamesFit(c, line, c.H->bschema, c.Len(HV_BSCHEMA), c.H->bname, c.Len(HV_BNAME));
}

bool PutListNames(Call& c, const char* cid, const char* name)
{
    return Db2PutListNames(c, cid, name, !std::strchr(cid, '%'));
}

bool PutNames(Call& c, const char* cid, const char* name)
{
    if (!PutName(c.H->cname, c.Len(HV_CNAME), cid) || !PutName(c.H->tname, c.Len(HV_TNAME), name))
        return false;
    XlateStr(c.Out, c.H->cname, c.Len(HV_CNAME));
    XlateStr(c.Out, c.H->tname, c.Len(HV_TNAME));
    return true;
}

// ---- request 0: one table, view or alias ----------------------------------------
int16_t GetTable(Call& c, CSS_TblRec* t)
{
    Host& h = *c.H;
    if (!PutNames(c, CidOf(t->pBldObj), t->pBldObj->OName))
        return NotFound(c, __LINE__);
    h.keycolumns = 0;
    h.keyobid = 0;
    h.pmapid = -1;
    int32_t rc = Run(c, ST_GTBL_OBJ);
    if (rc == 100)
        return NotFound(c, __LINE__);
    if (rc)
        return DbmsError(c, __LINE__);
    TakeIn(c, HV_BNAME);
    TakeIn(c, HV_BSCHEMA, true);
    for (char* ch : {&h.type, &h.t1, &h.t2, &h.t3})
        XlateChar(c.In, ch);
    if (!TakeText(c, t->TName, sizeof t->TName, h.bname, sizeof h.bname))
        return TooLong(c, __LINE__, "TName");
    if (!TakeText(c, t->CName, sizeof t->CName, h.bschema, sizeof h.bschema))
        return TooLong(c, __LINE__, "CName");
    t->Type = h.type;
    t->CntCols = h.colcount;
    t->DBMSIntID = h.fid * 65536 + h.tid;
    t->RowCount = h.card;
    t->Status = h.t1;
    s_AuxD272* aux = Db2Aux(&t->TblAux);
    aux->KeyCols = h.keycolumns;
    aux->KeyOBid = h.keyobid;
    aux->PMapId = h.pmapid;
    aux->PartMode = h.t2;
    aux->LogAttr = h.t3;
    aux->PctFree = h.pctfree;
    aux->KeyUnique = h.keyunique;
    auto* ctb = static_cast<CSS_ThrdBlk*>(c.Td()->pCssTb);
    if (!ctb || !ctb->AltDataReq || h.keyobid <= 0)
        return Leave(c, 0, __LINE__);
    rc = Run(c, ST_GTBL_PKEY);
    if (rc == 100)
        return Leave(c, 0, __LINE__);
    if (rc)
        return DbmsError(c, __LINE__);
    XlateStr(c.In, h.iname, sizeof h.iname);
    if (!TakeText(c, t->TBSpace, sizeof t->TBSpace, h.iname, sizeof h.iname))
        return TooLong(c, __LINE__, "TBSpace");
    return Leave(c, 0, __LINE__);
}

// ---- request 9: the table list -------------------------------------------------------
int16_t ListTables(Call& c, CSS_TLCtlRec* l)
{
    Host& h = *c.H;
    if (c.Udb5()) {
        // 5.20 compares a creator for equality by SelMode, padded as its
        // catalog stores it; a pattern too long for its variable is refused.
        const bool cidLike = l->SelMode & 1, nameLike = l->SelMode & 2;
        if ((cidLike && strnlen(l->CidName, c.Len(HV_CNAME)) >= c.Len(HV_CNAME)) ||
            (nameLike && strnlen(l->TblName, c.Len(HV_TNAME)) >= c.Len(HV_TNAME)))
            return TooLong(c, __LINE__, "PatternLen");
        if (!Db2PutListNames(c, l->CidName, l->TblName, !cidLike))
            return NotFound(c, __LINE__);
    } else if (!PutListNames(c, l->CidName, l->TblName)) {
        return NotFound(c, __LINE__);
    }
    h.t1 = l->EleType1;
    h.t2 = l->EleType2;
    h.t3 = l->EleType3;
    const uint16_t section = static_cast<uint16_t>(c.Stmt(ST_TLST_OPEN).section + l->SelMode);
    const auto keep = [&] {
        XlateChar(c.In, &h.type);
        TakeIn(c, HV_BNAME);
        TakeIn(c, HV_BSCHEMA, true);
        return ListNamesFit(c, __LINE__);
    };
    return ListRows(c, ST_TLST_OPEN, section, l->hListHeap, &l->pTblList, &l->NumRecs, keep, [&](s_CSSTblList* e) {
        std::memcpy(e->TblCreator, h.bschema, std::strlen(h.bschema) + 1);
        std::memcpy(e->TblName, h.bname, std::strlen(h.bname) + 1);
        e->TblType = h.type;
        if (l->SetRowCnt == 1)
            e->TblRowCount = h.card;
    });
}

// The names of a cached table into cname and tname; false when they do not fit.
bool PutTableNames(Call& c, const s_CSS_IntTbl* t)
{
    const char* cid = t && t->pCID && t->pCID->pCIDName ? t->pCID->pCIDName : "";
    const char* name = t && t->pTblName ? t->pTblName : "";
    return PutNames(c, cid, name);
}

// ---- request 31: a view's text -----------------------------------------------------
int16_t ViewText(Call& c, s_CSS_ViewRec* v)
{
    Host& h = *c.H;
    if (!PutTableNames(c, v->pTbl))
        return NotFound(c, __LINE__);
    std::memset(h.textclob.data, 0, sizeof h.textclob.data);
    if (Run(c, ST_VTXT))
        return DbmsError(c, __LINE__);   // 100 included: the view is in the cache
    if (c.Ca.sqlwarn[1] == 'W' || h.textclob.len > sizeof h.textclob.data)
        return TooLong(c, __LINE__, "ViewText");
    const uint32_t n = h.textclob.len;
    XlateFixed(c.In, h.textclob.data, n);
    auto* text = static_cast<char*>(memgfloc()->MemAlloc(n + 1, 0));
    if (!text)
        return NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname);
    std::memcpy(text, h.textclob.data, n);
    text[n] = '\0';
    v->LenViewText = static_cast<int32_t>(n + 1);
    v->pViewText = text;
    return Leave(c, 0, __LINE__);
}

// ---- request 1: a cached table's storage and trigger counts, a view's text ----------
int16_t TableStorage(Call& c, CSS_TblRec* t)
{
    Host& h = *c.H;
    if (Run(c, ST_ETBL_TBL) == 100)
        return NotFound(c, __LINE__);
    if (c.Ca.sqlcode)
        return DbmsError(c, __LINE__);
    for (char* ch : {&h.t1, &h.t2})
        XlateChar(c.In, ch);
    TakeIn(c, HV_BNAME_TS);
    TakeIn(c, HV_INAME_TS);
    TakeIn(c, HV_TYPENAME_TS);
    if (!TakeText(c, t->TBSpace, sizeof t->TBSpace, h.bname, sizeof h.bname))
        return TooLong(c, __LINE__, "TBSpace");
    if (!TakeText(c, t->IDX_TBSpace, sizeof t->IDX_TBSpace, h.iname, sizeof h.iname))
        return TooLong(c, __LINE__, "IDX_TBSpace");
    if (!TakeText(c, t->OBJ_TBSpace, sizeof t->OBJ_TBSpace, h.typename_, sizeof h.typename_))
        return TooLong(c, __LINE__, "OBJ_TBSpace");
    s_AuxD272* aux = Db2Aux(&t->TblAux);
    aux->ChkCount = h.checkcount;
    aux->DataCapture = h.t1;
    if (c.Reads(ST_ETBL_TBL, HV_T2))   // 5.00 reads no append mode
        aux->Append = h.t2;
    int rows = 0;
    const auto before = [&] { h.trigcntI = h.trigcntU = h.trigcntD = 0; };
    const int16_t walk = Db2Walk(c, ST_ETBL_TRG_OPEN, 0, before, [&]() -> int16_t {
        const auto cap = [](int32_t n) { return static_cast<int16_t>(n > INT16_MAX ? INT16_MAX : n); };
        if (h.trigcntI)
            t->InsTCnt = cap(h.trigcntI);
        if (h.trigcntU)
            t->UpdTCnt = cap(h.trigcntU);
        if (h.trigcntD)
            t->DelTCnt = cap(h.trigcntD);
        return ++rows < 3 ? DB2F_GO_ON : DB2F_STOP;   // a row per event
    });
    if (walk != DB2F_GO_ON)
        return walk;
    return Leave(c, 0, __LINE__);
}

int16_t ViewDetails(Call& c, CSS_TblRec* t)
{
    Host& h = *c.H;
    if (!t->UpdRqBlk.GetViewStatus)
        return Leave(c, 0, __LINE__);
    std::memset(h.textclob.data, 0, sizeof h.textclob.data);
    if (Run(c, ST_ETBL_VIEW))
        return DbmsError(c, __LINE__);
    XlateChar(c.In, &h.t1);
    Db2Aux(&t->TblAux)->ViewChk = h.t1;
    if (!t->pViewText)
        return Leave(c, 0, __LINE__);
    if (c.Ca.sqlwarn[1] == 'W' || h.textclob.len > sizeof t->pViewText->ViewText)
        return TooLong(c, __LINE__, "ViewText");
    XlateFixed(c.In, h.textclob.data, h.textclob.len);
    std::memcpy(t->pViewText->ViewText, h.textclob.data, h.textclob.len);
    t->pViewText->LenViewText = static_cast<int32_t>(h.textclob.len);
    return Leave(c, 0, __LINE__);
}

int16_t TableOrView(Call& c, CSS_TblRec* t, int16_t (*view)(Call&, CSS_TblRec*))
{
    const s_CSS_IntObj* o = t->pObj;
    if (!o || !o->pTbl || !PutTableNames(c, o->pTbl))   // no cached table: nothing to read
        return NotFound(c, __LINE__);
    return o->pTbl->Type == 'T' ? TableStorage(c, t) : view(c, t);
}

int16_t ExtendedTable(Call& c, CSS_TblRec* t)
{
    return TableOrView(c, t, ViewDetails);
}

// ---- request 6: a table's primary key ---------------------------------------------------
int16_t PrimaryKey(Call& c, CSS_PKRec* k)
{
    Host& h = *c.H;
    if (!PutTableNames(c, k->pTbl))
        return NotFound(c, __LINE__);
    int16_t n = 0;
    const int16_t walk = Db2Walk(c, ST_GPKD_OPEN, 0, [&] { h.keyseq_ind = 0; }, [&]() -> int16_t {
        // ColName holds 64 names of 64 characters: a 65th row or a cut name fails the read.
        if (n == CSS_MAX_KEY_COLS || c.Ca.sqlwarn[1] == 'W') {
            Run(c, ST_GPKD_CLOSE);
            return TooLong(c, __LINE__, "ColName");
        }
        XlateStr(c.In, h.colname, sizeof h.colname);
        std::memcpy(k->ColName[n], h.colname, strnlen(h.colname, sizeof h.colname - 1) + 1);
        ++n;
        return DB2F_GO_ON;
    });
    if (walk != DB2F_GO_ON)
        return walk;
    k->NumCols = n;
    if (!n)
        return NotFound(c, __LINE__);
    int16_t rc = 0;
    if (!PrimaryKeyName(c, ST_GPKD_NAME, &rc))
        return rc;
    XlateStr(c.In, h.iname, sizeof h.iname);
    if (!TakeText(c, k->Name, sizeof k->Name, h.iname, sizeof h.iname))
        return TooLong(c, __LINE__, "Name");
    k->SysName = std::strncmp(k->Name, "SQL", 3) == 0;
    return Leave(c, 0, __LINE__);
}

bool PrimaryKeyName(Call& c, StmtId stmt, int16_t* rc)
{
    auto* ctb = static_cast<CSS_ThrdBlk*>(c.Td()->pCssTb);
    if (!ctb || !ctb->AltDataReq) {
        *rc = Leave(c, 0, __LINE__);
        return false;
    }
    const int32_t run = Run(c, stmt);
    if (run == 100) {
        *rc = Leave(c, 0, __LINE__);
        return false;
    }
    if (run) {
        *rc = DbmsError(c, __LINE__);
        return false;
    }
    return true;
}

// ---- request 10: the tables with a primary key ----------------------------------------
int16_t ListPrimaryKeys(Call& c, CSS_PLCtlRec* l)
{
    Host& h = *c.H;
    if (!PutListNames(c, l->CidName, l->TblName))
        return NotFound(c, __LINE__);
    const uint16_t section = static_cast<uint16_t>(c.Stmt(ST_PLST_OPEN).section + l->SelMode);
    const auto keep = [&] {
        XlateStr(c.In, h.bname, sizeof h.bname);
        XlateStr(c.In, h.bschema, sizeof h.bschema);
        Db2TrimBlanks(h.bschema, sizeof h.bschema, DB2_TRIM_8);
        return ListNamesFit(c, __LINE__);
    };
    return ListRows(c, ST_PLST_OPEN, section, l->hListHeap, &l->pPkList, &l->NumRecs, keep, [&](s_CSSPKList* e) {
        std::memcpy(e->CreatorID, h.bschema, std::strlen(h.bschema) + 1);
        std::memcpy(e->TableName, h.bname, std::strlen(h.bname) + 1);
        e->Type = 'D';
    });
}

// ---- requests 2 and 3: the columns of a table ---------------------------------------------
// The decimal text conversion: a packed DECIMAL(31,0) of 16 bytes into
// `field` by column services, through szValue; 0 or column services' code.
int16_t DecimalText(Call& c, const uint8_t* packed, uint32_t len, char* field, size_t size)
{
    s_COLMoveDef def{};
    def.Src.DataType = RDB_DT_PACKED;
    def.Src.Class = 6;
    def.Src.DBMSIntType = 3;
    def.Src.Len = 16;
    def.Src.Precision = 31;
    def.Dst.DataType = RDB_DT_VARCHARZ;
    def.Dst.Class = 3;
    def.Dst.DBMSIntType = 12;
    def.Dst.Len = 36;
    def.NumCharConvMode = 1;
    auto* col = static_cast<COL_PubFunc*>(EnvBind.pCompVec[KQT_COMP_COL]);
    if (!col || !col->ColMoveCompExec)
        return COL_CANNOT_COPY;
    if (len != 16)
        return COL_BAD_VALUE;   // no DECIMAL(31,0)
    static_assert(sizeof c.H->szValue >= 2 + 36 + 1, "the destination's room");
    if (int16_t rc = col->ColMoveCompExec(&def, packed, c.H->szValue))
        return rc;
    const char* text = c.H->szValue + 2;
    const size_t n = strnlen(text, sizeof c.H->szValue - 2);
    if (n >= size)
        return COL_BUFFER_TOO_SHORT;
    std::memcpy(field, text, n + 1);
    return 0;
}

// The identity attributes of the table's identity column: 7.20 reads them
// with its statement for a version 8 server, else its other one; 7.10 has
// one statement, run whatever the server's version. No row keeps the column
// without them.
int16_t IdentityOf(Call& c, s_D272_ColRec* d, bool* failed)
{
    Host& h = *c.H;
    s_RDBConnAttr attr{};
    auto* rdb = static_cast<RDB_PubFunc*>(EnvBind.pCompVec[KQT_COMP_RDB]);
    const bool v8 = rdb && c.Conn && rdb->RDBGetConnAttr(c.Conn, &attr) == 0 && attr.pDBMSVerStr &&
                    std::strncmp(attr.pDBMSVerStr, "08.", 3) == 0;
    *failed = true;
    const int32_t rc = Run(c, v8 || !c.Has(ST_GCOL_IDENT9) ? ST_GCOL_IDENT8 : ST_GCOL_IDENT9);
    if (rc == 100) {
        *failed = false;
        return 0;
    }
    if (rc)
        return DbmsError(c, __LINE__);
    XlateChar(c.In, &h.t1);
    XlateChar(c.In, &h.t2);
    d->Cycle = h.t1;
    d->Order = h.t2;
    d->Cache = h.cache;
    d->Increment = h.seqincr;
    int16_t rc2 = DecimalText(c, h.startvalblob.data, h.startvalblob.len, d->StartVal, sizeof d->StartVal);
    if (!rc2)
        rc2 = DecimalText(c, h.maxvalblob.data, h.maxvalblob.len, d->MaxVal, sizeof d->MaxVal);
    if (!rc2)
        rc2 = DecimalText(c, h.minvalblob.data, h.minvalblob.len, d->MinVal, sizeof d->MinVal);
    if (rc2)
        return Leave(c, rc2, __LINE__);
    *failed = false;
    return 0;
}

void PutColumnRow(Call& c, CSS_ColEle* e)
{
    const Host& h = *c.H;
    std::memset(e->SysType, ' ', 18);
    std::memcpy(e->SysType, h.dattype, strnlen(h.dattype, 8));
    e->NullMode = static_cast<uint8_t>(h.t1);
    e->Len = h.longlength;
    e->Scale = h.scale;
    e->ColNo = h.colno;
    e->CodePage = h.codepage;
    e->KeySeq = h.keyseq;
    e->DefaultSize = h.defaultlen;
}

// One fetched column row into its element; false with the failing field when
// a name was cut or does not fit where it goes.
const char* FillColumn(Call& c, CSS_ColEle* e)
{
    Host& h = *c.H;
    if (c.Ca.sqlwarn[1] == 'W')
        return "ColName";
    std::memcpy(e->ColName, h.colname, strnlen(h.colname, sizeof h.colname - 1) + 1);
    PutColumnRow(c, e);
    s_D272_ColRec* d = Db2Col(e);
    if (c.Reads(ST_GCOL_FETCH, HV_T2)) {   // 6.10 reads no identity or generation letters
        e->Identity = h.t2 == 'Y';
        if (!e->Identity)
            e->Computed = h.t3 != ' ';
        d->Generated = h.t3;
    }
    if (std::strncmp(h.bschema, "SYS", 3) != 0 && h.bschema[0]) {
        const size_t n = strnlen(h.bschema, sizeof h.bschema);
        if (n >= sizeof d->UdtCid)
            return "UdtCid";   // never cut: another schema's type of the same name
        std::memcpy(d->UdtCid, h.bschema, n + 1);
        std::memcpy(d->UdtName, h.typename_, strnlen(h.typename_, sizeof h.typename_ - 1) + 1);
        char full[2 * CSS_NAME_LEN + 1];   // schema "." name, of which 64 characters are kept
        std::snprintf(full, sizeof full, "%s.%s", d->UdtCid, d->UdtName);
        std::memcpy(e->UserType, full, std::min(std::strlen(full), sizeof e->UserType - 1));
        e->UdtBuild = 1;
    }
    return nullptr;
}

// The key columns the column rows mark (`keyed`) against the key's width
// the table row gave (udb_tables' KEYCOLUMNS, its key index's width). No
// width (no key, or the table not read): nothing to compare with.
int16_t KeyWidthWhole(Call& c, const CSS_ColRec* r, int16_t keyed)
{
    const s_CSS_IntTbl* t = r->pTbl;
    const int16_t width = t ? Db2Aux(&t->DBMSAuxData)->KeyCols : 0;
    if (width <= 0)
        return DB2F_GO_ON;
    return Db2KeyWidth(c, __LINE__, t->pTblName ? t->pTblName : "", width, keyed);
}

int16_t ChainColumns(Call& c, CSS_ColRec* r, StmtId open, StmtId close, const std::function<void()>& before,
                     const std::function<int16_t()>& check, const std::function<int16_t(CSS_ColEle**)>& make)
{
    CSS_ColEle** tail = &r->pCols;
    int16_t n = 0, keyed = 0;
    const int16_t walk = Db2Walk(c, open, 0, before, [&]() -> int16_t {
        if (const int16_t rc = check(); rc != DB2F_GO_ON)
            return rc;
        if (const int16_t rc = CountFull(c, n, close, __LINE__, "NumCols"); rc != DB2F_GO_ON)
            return rc;
        CSS_ColEle* e = nullptr;
        const int16_t rc = make(&e);
        if (!e)
            return rc;
        *tail = e;
        tail = &e->pNext;
        ++n;
        keyed += e->KeySeq > 0;
        return DB2F_GO_ON;
    });
    if (walk != DB2F_GO_ON)
        return walk;
    // Only the columns request marks the key (the extended one repeats no
    // positions); a view has none.
    if (open == ST_GCOL_OPEN && keyed > 0)
        if (const int16_t rc = KeyWidthWhole(c, r, keyed); rc != DB2F_GO_ON)
            return rc;
    r->NumCols = n;
    return n ? Leave(c, 0, __LINE__) : NotFound(c, __LINE__);
}

int16_t Columns(Call& c, CSS_ColRec* r)
{
    Host& h = *c.H;
    if (!PutTableNames(c, r->pTbl))
        return NotFound(c, __LINE__);
    const auto before = [&] {
        std::memset(h.typename_, 0, sizeof h.typename_);
        std::memset(h.bschema, 0, sizeof h.bschema);
        h.keyseq = h.keyseq_ind = 0;
        h.defaultlen = h.defaultlen_ind = 0;
    };
    const auto check = [&]() -> int16_t {
        for (char* ch : {&h.t1, &h.t2, &h.t3})
            XlateChar(c.In, ch);
        XlateStr(c.In, h.colname, sizeof h.colname);
        XlateStr(c.In, h.dattype, sizeof h.dattype);
        XlateStr(c.In, h.bschema, sizeof h.bschema);
        XlateStr(c.In, h.typename_, sizeof h.typename_);
        return DB2F_GO_ON;
    };
    return ChainColumns(c, r, ST_GCOL_OPEN, ST_GCOL_CLOSE, before, check, [&](CSS_ColEle** out) -> int16_t {
        void* mem = nullptr;
        if (memgfloc()->MemHeapAllocEntryLong(r->hColHeap, sizeof(CSS_ColEle), &mem) || !mem)
            return NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname);
        auto* e = static_cast<CSS_ColEle*>(std::memset(mem, 0, sizeof(CSS_ColEle)));
        if (const char* field = FillColumn(c, e)) {
            Run(c, ST_GCOL_CLOSE);
            return TooLong(c, __LINE__, field);
        }
        if (e->Identity) {
            e->AutoUpdate = 1;
            bool failed = false;
            const int16_t rc2 = IdentityOf(c, Db2Col(e), &failed);
            if (failed)
                return rc2;
        }
        *out = e;
        return DB2F_GO_ON;
    });
}

CSS_ColEle* NewExtColumn(Call& c, CSS_ColRec* r, size_t fetched, size_t extra)
{
    Host& h = *c.H;
    // Room for what was fetched, whatever length the catalog claims.
    const size_t room = std::max<size_t>(h.defaultlen > 0 ? static_cast<size_t>(h.defaultlen) : 0, fetched) + extra;
    void* mem = nullptr;
    if (memgfloc()->MemHeapAllocEntryLong(r->hColHeap, static_cast<uint32_t>(CssColEleBytes(room)), &mem) || !mem)
        return nullptr;
    auto* e = static_cast<CSS_ColEle*>(std::memset(mem, 0, CssColEleBytes(room)));
    e->ColNo = h.colno;
    XlateChar(c.In, &h.t1);
    XlateChar(c.In, &h.t2);
    e->DefaultSize = h.defaultlen;
    return e;
}

void PutDefault(CSS_ColEle* e, const char* text, size_t fetched)
{
    std::memcpy(e->DefValue, text, fetched);
    e->DefValue[fetched] = '\0';
    e->DefaultData = 1;
    e->DefaultType = 'X';
}

int16_t WholeDefault(Call& c)
{
    if (c.H->defaultval_ind > 0) {   // cut: the indicator holds its whole length
        Run(c, ST_ECOL_CLOSE);
        return TooLong(c, __LINE__, "DefValue");
    }
    return DB2F_GO_ON;
}

void PutExtColumn(Call& c, CSS_ColEle* e, bool datalinks)
{
    Host& h = *c.H;
    // Logged, compact and the key position lie where 5.00's part has them.
    s_D272_ColRec* d = Db2Col(e);
    d->Logged = h.t1;
    d->Compact = h.t2;
    d->PartKeySeq = h.partseq;
    if (datalinks) {
        char* dl[] = {&d->DL_Type, &d->DL_Ctrl, &d->DL_Intg, &d->DL_Rper, &d->DL_Wper, &d->DL_Recv, &d->DL_Ulnk};
        for (size_t i = 0; i < 7; ++i)
            *dl[i] = h.dlfeatures[i] ? h.dlfeatures[i] : ' ';
    }
}

int16_t ExtColumns(Call& c, CSS_ColRec* r)
{
    Host& h = *c.H;
    if (!PutTableNames(c, r->pTbl))
        return NotFound(c, __LINE__);
    const auto before = [&] {
        std::memset(h.dlfeatures, ' ', sizeof h.dlfeatures);
        h.defaultval[0] = '\0';
        h.defaultlen = h.defaultlen_ind = h.partseq = h.partseq_ind = h.dlfeatures_ind = h.defaultval_ind = 0;
    };
    const auto check = [&] { return WholeDefault(c); };
    return ChainColumns(c, r, ST_ECOL_OPEN, ST_ECOL_CLOSE, before, check, [&](CSS_ColEle** out) -> int16_t {
        const size_t fetched = strnlen(h.defaultval, sizeof h.defaultval);
        auto* e = NewExtColumn(c, r, fetched, 4);
        if (!e)
            return NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname);
        if (h.defaultlen > 0) {
            XlateStr(c.In, h.defaultval, sizeof h.defaultval);
            PutDefault(e, h.defaultval, fetched);
        }
        PutExtColumn(c, e, true);
        *out = e;
        return DB2F_GO_ON;
    });
}

// ---- request 15: a distinct type's source type -------------------------------------------
int16_t UserType(Call& c, CSS_UdtRec* u)
{
    Host& h = *c.H;
    const char* cid = u->pCid && u->pCid->pCIDName ? u->pCid->pCIDName : "";
    if (!PutNames(c, cid, u->Name))
        return NotFound(c, __LINE__);
    if (Run(c, ST_GUDT))
        return DbmsError(c, __LINE__);   // 100 included: the type was asked for by name
    if (c.Ca.sqlwarn[1] == 'W')
        return TooLong(c, __LINE__, "BaseName");
    TakeIn(c, HV_TYPENAME);
    u->Length = h.longlength;
    u->Scale = h.scale;
    u->CodePage = h.codepage;
    std::memset(u->BaseName, ' ', 18);
    std::memcpy(u->BaseName, h.typename_, strnlen(h.typename_, 18));
    return Leave(c, 0, __LINE__);
}

// ---- request 36: the distinct types matching two patterns -------------------------------
int16_t ListUserTypes(Call& c, CSS_ULCtlRec* l)
{
    Host& h = *c.H;
    if (!PutListNames(c, l->CidName, l->UdtName))
        return NotFound(c, __LINE__);
    const uint16_t section = static_cast<uint16_t>(c.Stmt(ST_ULST_OPEN).section + l->SelMode);
    const auto keep = [&] {
        TakeIn(c, HV_BSCHEMA, true);   // without the blanks of its 8 characters
        TakeIn(c, HV_TYPENAME);
        if (c.Ca.sqlwarn[1] != 'W' && strnlen(h.bschema, c.Len(HV_BSCHEMA)) < CSS_NAME_LEN)
            return true;
        if (KqtTrcLevelOn(&c.Fr.f, 16))
            KqtTrc(&c.Fr.f, c.Site(), "SL16", __LINE__, "Skipped %.64s.%.18s: name too long", h.bschema, h.typename_);
        ListSkipped(c, "user type", "user type " + HostText(h.bschema) + "." + HostText(h.typename_), kNameTooLong);
        return false;
    };
    return ListRows(c, ST_ULST_OPEN, section, l->hListHeap, &l->pUdtList, &l->NumRecs, keep, [&](s_CSSUdtList* e) {
        std::memcpy(e->CreatorID, h.bschema, std::strlen(h.bschema) + 1);
        std::memcpy(e->Name, h.typename_, std::strlen(h.typename_) + 1);
    });
}

// ---- requests 17, 18, 21: table spaces and the signature ------------------------------
int16_t GetSpace(Call& c, CSS_TspRec* r)
{
    Host& h = *c.H;
    if (!PutName(h.bname, c.Len(HV_BNAME), r->Name))
        return NotFound(c, __LINE__);
    XlateStr(c.Out, h.bname, c.Len(HV_BNAME));
    const int32_t rc = Run(c, ST_GSPC);
    if (rc == 100)
        return NotFound(c, __LINE__);
    if (rc)
        return DbmsError(c, __LINE__);
    r->TspIntID = h.longlength;
    r->Implicit = 'N';
    r->DefSeg = 'N';
    XlateChar(c.In, &h.t1);
    r->Type = h.t1;
    return Leave(c, 0, __LINE__);
}

int16_t ListSpaces(Call& c, CSS_SLCtlRec* l)
{
    Host& h = *c.H;
    const auto keep = [&] {
        XlateStr(c.In, h.bname, sizeof h.bname);
        XlateChar(c.In, &h.t1);
        // Table space names hold 18 characters.
        if (c.Ca.sqlwarn[1] != 'W' && strnlen(h.bname, sizeof h.bname) <= 18)
            return true;
        if (KqtTrcLevelOn(&c.Fr.f, 16))
            KqtTrc(&c.Fr.f, c.Site(), "SL16", __LINE__, "Skipped %.128s: name too long", h.bname);
        ListSkipped(c, "table space", "table space " + HostText(h.bname), kNameTooLong);
        return false;
    };
    return ListRows(c, ST_SLST_OPEN, 0, l->hListHeap, &l->pSpcList, &l->NumRecs, keep, [&](s_CSS_TspList* e) {
        std::memcpy(e->Name, h.bname, std::strlen(h.bname) + 1);
        e->Implicit = 'N';
        e->Type = h.t1;
    });
}

int16_t GetSignature(Call& c, s_CSS_DBSigRec* r)
{
    if (Run(c, ST_GSIG))
        return DbmsError(c, __LINE__);
    // 7.20 reads 30 characters (colname), 5.20 up to 320 (colnames): one
    // longer than DBSignature's 64 fails the read, never written past it.
    const Hv hv = static_cast<Hv>(c.Stmt(ST_GSIG).out[0]);
    char* text = c.Str(hv);
    TakeIn(c, hv);
    if (!TakeText(c, r->DBSignature, std::min<size_t>(sizeof r->DBSignature, c.Len(hv)), text, c.Len(hv)))
        return TooLong(c, __LINE__, "DBSignature");
    return Leave(c, 0, __LINE__);
}

// ---- requests 4 and 20: indexes and their key columns ---------------------------------
void* HeapEntry(KQT_HHEAP heap, size_t size)
{
    void* mem = nullptr;
    if (memgfloc()->MemHeapAllocEntryLong(heap, static_cast<uint32_t>(size), &mem) || !mem)
        return nullptr;
    return std::memset(mem, 0, size);
}

int16_t BadIndexKey(Call& c, int32_t line, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const int16_t rc = Db2RefuseKey(c, line, CSSERR_CREIDXERR, "Idx", c.H->iname, fmt, ap);
    va_end(ap);
    return rc;
}

bool IndexCountWhole(int32_t count, int32_t rows, int32_t room)
{
    return count >= 1 && (rows >= room ? count >= rows : count == rows);
}

// The key columns of the index named by ikcname and ikname (the cursor of
// `open`, its FETCH and CLOSE following it in the table) in the order the
// catalog gives them: the first `room` go to put(j), the others are read and
// dropped. `*stored` counts those put; `*cut` tells that one of them was cut
// by the runtime. 0, else the result of the DB2 error report.
// A key position out of the sequence 1, 2, ... (a damaged catalog: the
// column would take another's place) fails the read naming the index (iname).
// `*past`, when asked for, counts the rows past room.
template <class Put>
int16_t KeyColumns(Call& c, StmtId open, char* order, int16_t room, int16_t* stored, bool* cut, Put put,
                   int32_t* past = nullptr)
{
    Host& h = *c.H;
    *stored = 0;
    *cut = false;
    if (past)
        *past = 0;
    int16_t j = 0;   // counts the columns put, never past room
    int32_t bad = 0;
    const int16_t walk = Db2Walk(c, open, 0, [&]() -> int16_t {
        if (j >= room) {
            if (past && *past < INT32_MAX)
                ++*past;
            return DB2F_GO_ON;
        }
        if (h.keyseq != j + 1) {
            bad = h.keyseq ? h.keyseq : INT32_MIN;
            return DB2F_STOP;
        }
        XlateChar(c.In, order);
        XlateStr(c.In, h.colname, sizeof h.colname);
        *cut = *cut || c.Ca.sqlwarn[1] == 'W';
        put(j, h.colname, *order);
        *stored = ++j;
        return DB2F_GO_ON;
    });
    if (walk != DB2F_GO_ON)
        return walk;
    return bad ? BadIndexKey(c, __LINE__, "KeySeq=%d", bad == INT32_MIN ? 0 : static_cast<int>(bad)) : 0;
}

// The index row just fetched keys its column cursor by the names exactly as
// the catalog returned them, before any translation.
void KeepIndexKey(Host& h)
{
    std::memcpy(h.ikcname, h.icname, sizeof h.ikcname);
    std::memcpy(h.ikname, h.iname, sizeof h.ikname);
}

void IndexRule(const Host& h, char rule, CSS_IdxSet* e)
{
    if (rule == 'U') {
        e->UniqueFlag = 1;
        e->UnqRel = h.userdef == 0 && h.sysreq == 1;
    } else if (rule == 'P') {
        e->IdxPK = 1;
    }
    e->IdxOBid = h.keyobid;
}

// One index of the table into a new set with its data definition part.
int16_t IndexSet(Call& c, CSS_IdxRec* r, CSS_IdxSet** out)
{
    Host& h = *c.H;
    const size_t bytes = CssIdxSetBytes(kIdxKeyRoom);
    auto* e = static_cast<CSS_IdxSet*>(HeapEntry(r->hIdxHeap, bytes));
    if (!e)
        return NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname);
    e->SysName = std::strncmp(h.iname, "SQL", 3) == 0;
    std::memcpy(e->IndexName, h.iname, std::strlen(h.iname) + 1);
    std::memcpy(e->CreatorID, h.icname, std::strlen(h.icname) + 1);
    IndexRule(h, h.t1, e);
    e->ClusterFlag = h.t2 == 'C';
    int16_t stored = 0;
    bool cut = false;
    const auto put = [e](int16_t j, const char* name, char order) { PutKeyColumn(e, j, name, order); };
    if (int16_t rc = KeyColumns(c, ST_GIDX_KEY_OPEN, &h.t4, kIdxKeyRoom, &stored, &cut, put))
        return rc;
    if (cut)
        return TooLong(c, __LINE__, "ColName");
    for (int16_t j = 0; j < stored; ++j)
        if (!Db2ColumnOfTable(r->pTbl, e->Col[j].ColName))
            return BadIndexKey(c, __LINE__, "Col=%.30s", e->Col[j].ColName);
    if (!IndexCountWhole(h.keycolumns, stored, kIdxKeyRoom))
        return BadIndexKey(c, __LINE__, "NumCols=%d", h.keycolumns);
    // Catalog services reads NumCols entries: never more than were stored.
    e->NumCols = Clamp(h.keycolumns, stored);
    e->KeyCols = Clamp(h.keyunique == -1 ? h.keycolumns : h.keyunique, stored);
    auto* d = static_cast<CSS_IdxDDL*>(HeapEntry(r->hIdxHeap, sizeof(CSS_IdxDDL)));
    if (!d)
        return NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname);
    s_D272_IdxRec* part = Db2Idx(d->DBMS);
    part->PctFree = h.pctfree;
    part->MinPctUsed = h.minpctused;
    part->RevScan = h.t3;
    e->pIdxDDL = d;
    *out = e;
    return 0;
}

int16_t Indexes(Call& c, CSS_IdxRec* r)
{
    Host& h = *c.H;
    if (!PutTableNames(c, r->pTbl))
        return NotFound(c, __LINE__);
    const auto take = [&]() -> int16_t {
        const bool cut = c.Ca.sqlwarn[1] == 'W';
        KeepIndexKey(h);
        for (char* ch : {&h.t1, &h.t2, &h.t3})
            XlateChar(c.In, ch);
        XlateStr(c.In, h.iname, sizeof h.iname);
        XlateStr(c.In, h.icname, sizeof h.icname);
        TrimBlanks(h.icname, sizeof h.icname);   // the schema as the table's, without the catalog's padding
        if (cut || strnlen(h.icname, sizeof h.icname) >= CSS_NAME_LEN) {
            Run(c, ST_GIDX_CLOSE);
            return TooLong(c, __LINE__, strnlen(h.icname, sizeof h.icname) >= CSS_NAME_LEN ? "CreatorID" : "IndexName");
        }
        return DB2F_GO_ON;
    };
    return IndexChain(c, r, ST_GIDX_OPEN, ST_GIDX_CLOSE, [] {}, take, [&](CSS_IdxSet** e) { return IndexSet(c, r, e); });
}

// A list row whose names do not fit their fields is left out, traced.
bool IndexRowFits(Call& c, bool cut)
{
    const Host& h = *c.H;
    if (!cut && strnlen(h.icname, sizeof h.icname) < CSS_NAME_LEN && strnlen(h.bname, sizeof h.bname) < CSS_NAME_LEN &&
        strnlen(h.bschema, sizeof h.bschema) < CSS_NAME_LEN)
        return true;
    if (KqtTrcLevelOn(&c.Fr.f, 16))
        KqtTrc(&c.Fr.f, c.Site(), "SL16", __LINE__, "Skipped %.64s.%.18s: name too long", h.icname, h.iname);
    ListSkipped(c, "index", "index " + HostText(h.icname) + "." + HostText(h.iname), kNameTooLong);
    return false;
}

// One listed index with its key columns, at most colcount of them; null when
// a key column name was cut or the count disagrees with the key rows (the
// row is left out, with a notice: a shorter or longer key is another
// index). 0 or the exit's result. The columns are fetched before the
// element is sized, so a damaged count (32,767 would take 2 MB a row) costs
// no more than the rows that came.
int16_t IndexListRow(Call& c, CSS_ILCtlRec* l, const char* alias, s_CSSDbmsIndexList** out)
{
    Host& h = *c.H;
    std::vector<std::pair<std::string, char>> keys;
    int16_t stored = 0;
    int32_t past = 0;
    bool cut = false;
    const auto keep = [&keys](int16_t, const char* name, char order) { keys.emplace_back(name, order); };
    if (int16_t rc =
            KeyColumns(c, ST_ILST_KEY_OPEN, &h.t5, std::max<int16_t>(h.colcount, 1), &stored, &cut, keep, &past))
        return rc;
    if (h.colcount != stored || past) {
        *out = nullptr;
        const int64_t rows = int64_t{stored} + past;
        ListSkipped(c, "index", "index " + HostText(h.icname) + "." + HostText(h.iname),
                    "its column count " + std::to_string(h.colcount) + " disagrees with its " + std::to_string(rows) +
                        " key rows");
        return 0;
    }
    const int16_t room = std::max<int16_t>(stored, 1);
    const size_t bytes = CssDbmsIndexListBytes(room);
    auto* e = static_cast<s_CSSDbmsIndexList*>(HeapEntry(l->hListHeap, bytes));
    if (!e)
        return NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname);
    std::snprintf(e->DBAliasName, sizeof e->DBAliasName, "%s", alias);
    std::memcpy(e->CreatorID, h.icname, std::strlen(h.icname) + 1);
    std::memcpy(e->TableName, h.bname, std::strlen(h.bname) + 1);
    std::memcpy(e->DefinerID, h.bschema, std::strlen(h.bschema) + 1);
    std::memcpy(e->IndexName, h.iname, std::strlen(h.iname) + 1);
    e->Unique = h.t4 == 'U';
    e->PrimaryKey = h.t4 == 'P';
    for (int16_t j = 0; j < stored; ++j) {
        const auto& [name, order] = keys[static_cast<size_t>(j)];
        PutKeyColumn(e, j, name.c_str(), order);
    }
    e->NumCols = Clamp(h.colcount, stored);
    *out = cut ? nullptr : e;
    if (cut && KqtTrcLevelOn(&c.Fr.f, 16))
        KqtTrc(&c.Fr.f, c.Site(), "SL16", __LINE__, "Skipped %.64s.%.18s: key column name too long", h.icname, h.iname);
    if (cut)
        ListSkipped(c, "index", "index " + HostText(h.icname) + "." + HostText(h.iname),
                    "a key column name of it is longer than the list's field");
    return 0;
}

uint16_t IndexListVariant(const Call& c, const CSS_ILCtlRec* l, StmtId open)
{
    // ExclType 2 and 4 choose the variant whose statement leaves out the
    // catalog's own indexes and the system-named ones; 1 the caller's tables.
    return static_cast<uint16_t>(c.Stmt(open).section + (l->ExclType & 2 ? 1 : 0) + (l->ExclType & 4 ? 2 : 0));
}

uint16_t IndexListSection(Call& c, const CSS_ILCtlRec* l, StmtId open)
{
    Host& h = *c.H;
    h.t1 = l->InclType & 1 ? 'P' : ' ';
    h.t2 = l->InclType & 2 ? 'U' : ' ';
    h.t3 = l->InclType & 4 ? 'D' : ' ';
    for (char* ch : {&h.t1, &h.t2, &h.t3})
        XlateChar(c.Out, ch);
    return IndexListVariant(c, l, open);
}

int16_t ListIndexes(Call& c, CSS_ILCtlRec* l)
{
    Host& h = *c.H;
    const char* alias = c.Conn && c.Conn->pDBAliasName ? c.Conn->pDBAliasName
                        : l->pDBA && l->pDBA->pName ? l->pDBA->pName : "";
    const auto take = [&] {
        KeepIndexKey(h);
        XlateChar(c.In, &h.t4);
        XlateStr(c.In, h.bname, sizeof h.bname);
        XlateStr(c.In, h.iname, sizeof h.iname);
        XlateStr(c.In, h.bschema, sizeof h.bschema);
        XlateStr(c.In, h.icname, sizeof h.icname);
        // The schema as catalog services and the excluded tables name it,
        // without the catalog's padding.
        TrimBlanks(h.icname, sizeof h.icname);
    };
    return IndexListChain(c, l, ST_ILST_OPEN, alias, [] {}, take, [&](bool cut) { return IndexRowFits(c, cut); },
                          [&](s_CSSDbmsIndexList** e) { return IndexListRow(c, l, alias, e); });
}

// ---- requests 7, 8, 11 and 12: relationships and creators ----------------------------

// A fetched name into a 64-character field; false when the runtime cut it
// or it does not fit (never cut here).
bool NameFits(const char* hv, size_t hvSize)
{
    return strnlen(hv, hvSize) < CSS_NAME_LEN;
}

int16_t Relationships(Call& c, CSS_Cid_RelSet* r)
{
    Host& h = *c.H;
    const auto take = [&]() -> int16_t {
        for (char* hv : {h.depcname, h.deptname, h.parcname, h.partname})
            XlateStr(c.In, hv, 129);
        XlateStr(c.In, h.relname, sizeof h.relname);
        XlateStr(c.In, h.refname, sizeof h.refname);
        XlateChar(c.In, &h.t1);
        XlateChar(c.In, &h.t2);
        // The catalog pads creators to 8: catalog services finds the tables of
        // both ends under the creator as it was asked for, not as padded.
        TrimBlanks(h.depcname, sizeof h.depcname);
        TrimBlanks(h.parcname, sizeof h.parcname);
        // A name the fields cannot hold would link the wrong tables.
        if (c.Ca.sqlwarn[1] == 'W' || !NameFits(h.depcname, 129) || !NameFits(h.deptname, 129) ||
            !NameFits(h.parcname, 129) || !NameFits(h.partname, 129)) {
            Run(c, ST_GREL_CLOSE);
            return TooLong(c, __LINE__, "RelName");
        }
        return DB2F_GO_ON;
    };
    return RelChain(c, r, sizeof h.cname, ST_GREL_OPEN, ST_GREL_CLOSE, take, [&](CSS_Cid_RelEnt* e) {
        e->DeleteRule = static_cast<uint8_t>(h.t1);
        e->UpdateRule = static_cast<uint8_t>(h.t2);
        e->Enabled = 1;
        e->SysName = std::strncmp(h.relname, "SQL", 3) == 0;
        std::memcpy(e->ParCIDName, h.parcname, std::strlen(h.parcname) + 1);
        std::memcpy(e->DepCIDName, h.depcname, std::strlen(h.depcname) + 1);
        std::memcpy(e->RelName, h.relname, std::strlen(h.relname) + 1);
        std::memcpy(e->ParTblName, h.partname, std::strlen(h.partname) + 1);
        std::memcpy(e->DepTblName, h.deptname, std::strlen(h.deptname) + 1);
        std::memcpy(e->ParDbName, h.refname, std::strlen(h.refname) + 1);
    });
}

int16_t BadKey(Call& c, int32_t line, const CSS_RelConSet* r, bool parent, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const int16_t rc = Db2RefuseKey(c, line, parent ? CSSERR_INVALID_PK : CSSERR_INVALID_FK, "Rel",
                                 r->pRelName ? r->pRelName : "", fmt, ap);
    va_end(ap);
    return rc;
}

namespace {

// Whether a column of e's side comes before e in the chain under e's name:
// a key names a column once.
bool KeyColumnBefore(const CSS_Rel_ConEnt* chain, const CSS_Rel_ConEnt* e)
{
    for (const CSS_Rel_ConEnt* o = chain; o != e; o = o->pNext)
        if (o->Type == e->Type && std::strcmp(o->ColName, e->ColName) == 0)
            return true;
    return false;
}

// One side of a key: 0 or the exit of BadKey.
int16_t SideWhole(Call& c, const CSS_RelConSet* r, bool parent)
{
    const uint8_t type = parent ? 0 : 1;
    const s_CSS_IntTbl* t = parent ? r->pPTBL : r->pDTBL;
    bool seen[DSS_MAX_KEYCOLS] = {};
    for (const CSS_Rel_ConEnt* e = r->pCon; e; e = e->pNext) {
        if (e->Type != type)
            continue;
        if (e->ColIdx < 1 || e->ColIdx > r->NumCols || seen[e->ColIdx - 1])
            return BadKey(c, __LINE__, r, parent, "KeySeq=%d", e->ColIdx);
        if (!e->ColName[0])
            return BadKey(c, __LINE__, r, parent, "KeySeq=%d Missing", e->ColIdx);
        if (!Db2ColumnOfTable(t, e->ColName))
            return BadKey(c, __LINE__, r, parent, "Col=%.30s", e->ColName);
        if (KeyColumnBefore(r->pCon, e))
            return BadKey(c, __LINE__, r, parent, "Col=%.30s Twice", e->ColName);
        seen[e->ColIdx - 1] = true;
    }
    for (int16_t k = 0; k < r->NumCols; ++k)
        if (!seen[k])
            return BadKey(c, __LINE__, r, parent, "KeySeq=%d Missing", k + 1);
    return 0;
}

}  // namespace

int16_t KeysWhole(Call& c, const CSS_RelConSet* r)
{
    if (r->NumCols < 1 || r->NumCols > DSS_MAX_KEYCOLS)
        return BadKey(c, __LINE__, r, false, "NumCols=%d", r->NumCols);
    if (int16_t rc = SideWhole(c, r, false))
        return rc;
    return SideWhole(c, r, true);
}

namespace {

// One side's key columns (sections 17 or 18): elements of `type` after
// *last, at most `room` of them. A row past the key or out of its positions
// (a damaged catalog) closes the cursor and fails as an invalid key.
int16_t KeySide(Call& c, CSS_RelConSet* r, StmtId open, uint8_t type, int16_t room, CSS_Rel_ConEnt** last)
{
    Host& h = *c.H;
    Run(c, open);   // a failed OPEN shows as the first FETCH's error
    int32_t j = 0;   // as wide as the rows a cursor gives: never turning negative
    int32_t bad = 0;
    const int16_t walk = Db2Fetch(c, open, 0, [&]() -> int16_t {
        if (j++ >= room || h.keyseq < 1 || h.keyseq > room) {
            bad = j > room ? j : h.keyseq;
            return DB2F_STOP;
        }
        XlateStr(c.In, h.colname, sizeof h.colname);
        auto* e = static_cast<CSS_Rel_ConEnt*>(HeapEntry(r->hMemHeap, sizeof(CSS_Rel_ConEnt)));
        if (!e)
            return NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname);
        e->Type = type;
        e->ColSeq = e->ColIdx = h.keyseq;
        std::memcpy(e->ColName, h.colname, strnlen(h.colname, sizeof h.colname - 1) + 1);
        Append(r->pCon, *last, e);
        return DB2F_GO_ON;
    });
    if (walk != DB2F_GO_ON)
        return walk;
    return bad ? BadKey(c, __LINE__, r, type == 0, "KeySeq=%d", static_cast<int>(bad)) : 0;
}

}  // namespace

int16_t KeyPairs(Call& c, CSS_RelConSet* r)
{
    Host& h = *c.H;
    const auto name = [](const s_CSS_IntCID* cid) { return cid && cid->pCIDName ? cid->pCIDName : ""; };
    const auto table = [](const s_CSS_IntTbl* t) { return t && t->pTblName ? t->pTblName : ""; };
    const char* refname = r->pRLnk ? r->pRLnk->Ivals.DBMS.pParDBName : nullptr;
    // The reports name the dependent table.
    const bool fit = PutName(h.cname, sizeof h.cname, name(r->pDCID)) && PutName(h.tname, sizeof h.tname, table(r->pDTBL));
    // A name no host variable holds, or a link without its parent key's
    // name, cannot be asked for.
    if (!fit || !refname || !refname[0] || !PutName(h.depcname, 129, name(r->pDCID)) ||
        !PutName(h.deptname, 129, table(r->pDTBL)) || !PutName(h.parcname, 129, name(r->pPCID)) ||
        !PutName(h.partname, 129, table(r->pPTBL)) || !PutName(h.relname, sizeof h.relname, r->pRelName ? r->pRelName : "") ||
        !PutName(h.refname, sizeof h.refname, refname))
        return NotFound(c, __LINE__);
    for (char* hv : {h.depcname, h.deptname, h.parcname, h.partname})
        XlateStr(c.Out, hv, 129);
    XlateStr(c.Out, h.relname, sizeof h.relname);
    XlateStr(c.Out, h.refname, sizeof h.refname);
    const int32_t rc = Run(c, ST_GCON_COUNT);
    if (rc == 100)
        return NotFound(c, __LINE__);
    if (rc)
        return DbmsError(c, __LINE__);   // a database error is no missing relationship
    // A count no key can have (a damaged catalog) is refused before a key
    // row is read: NumRecs counts both sides in 16 bits.
    if (h.colcount < 1 || h.colcount > DSS_MAX_KEYCOLS)
        return BadKey(c, __LINE__, r, false, "NumCols=%d", h.colcount);
    const int16_t n = h.colcount;
    r->NumCols = n;
    r->NumRecs = static_cast<int16_t>(2 * n);
    CSS_Rel_ConEnt* last = nullptr;
    if (int16_t rc2 = KeySide(c, r, ST_GCON_DEP_OPEN, 1, n, &last))
        return rc2;
    if (int16_t rc2 = KeySide(c, r, ST_GCON_PAR_OPEN, 0, n, &last))
        return rc2;
    if (int16_t rc2 = KeysWhole(c, r))
        return rc2;
    return Leave(c, 0, __LINE__);
}


int16_t ListRelationships(Call& c, CSS_RLCtlRec* l)
{
    Host& h = *c.H;
    if (!PutListNames(c, l->CidName, l->TblName) || !PutName(h.bname, sizeof h.bname, l->RelName))
        return NotFound(c, __LINE__);
    XlateStr(c.Out, h.bname, sizeof h.bname);
    const uint16_t section = static_cast<uint16_t>(c.Stmt(ST_RLST_OPEN).section + l->SelMode);
    const char* alias = c.Conn && c.Conn->pDBAliasName ? c.Conn->pDBAliasName : "";
    const auto keep = [&] {
        for (char* hv : {h.depcname, h.deptname, h.parcname, h.partname})
            XlateStr(c.In, hv, 129);
        XlateStr(c.In, h.relname, sizeof h.relname);
        // Creators padded to 8 by the catalog, as the creator's read trims them.
        TrimBlanks(h.depcname, sizeof h.depcname);
        TrimBlanks(h.parcname, sizeof h.parcname);
        // A name past the list element's field (65) is left out, said.
        if (c.Ca.sqlwarn[1] != 'W' && NameFits(h.depcname, 129) && NameFits(h.deptname, 129) &&
            NameFits(h.parcname, 129) && NameFits(h.partname, 129) && NameFits(h.relname, sizeof h.relname))
            return true;
        if (KqtTrcLevelOn(&c.Fr.f, 16))
            KqtTrc(&c.Fr.f, c.Site(), "SL16", __LINE__, "Skipped %.64s.%.18s: name too long", h.depcname, h.relname);
        ListSkipped(c, "relationship",
                    "relationship " + HostText(h.relname) + " of table " + HostText(h.depcname) + "." +
                        HostText(h.deptname),
                    kNameTooLong);
        return false;
    };
    return ListRows(c, ST_RLST_OPEN, section, l->hListHeap, &l->pFkList, &l->NumRecs, keep, [&](s_CSSFKList* e) {
        std::snprintf(e->DepDBAlias, sizeof e->DepDBAlias, "%s", alias);
        std::snprintf(e->ParDBAlias, sizeof e->ParDBAlias, "%s", alias);
        std::snprintf(e->DepCID, sizeof e->DepCID, "%s", h.depcname);
        std::snprintf(e->DepTblName, sizeof e->DepTblName, "%s", h.deptname);
        std::snprintf(e->ParCID, sizeof e->ParCID, "%s", h.parcname);
        std::snprintf(e->ParTblName, sizeof e->ParTblName, "%s", h.partname);
        std::snprintf(e->RelName, sizeof e->RelName, "%s", h.relname);
        e->Type = 'D';
    });
}

int16_t ListCreators(Call& c, CSS_CLCtlRec* l)
{
    Host& h = *c.H;
    if (!PutListNames(c, l->CidName, ""))
        return NotFound(c, __LINE__);
    const uint16_t section = static_cast<uint16_t>(c.Stmt(ST_CLST_OPEN).section + (l->SelMode ? 1 : 0));
    const auto keep = [&] {
        XlateStr(c.In, h.bschema, sizeof h.bschema);
        Db2TrimBlanks(h.bschema, sizeof h.bschema, DB2_TRIM_8);
        if (c.Ca.sqlwarn[1] != 'W' && NameFits(h.bschema, sizeof h.bschema))
            return true;
        if (KqtTrcLevelOn(&c.Fr.f, 16))
            KqtTrc(&c.Fr.f, c.Site(), "SL16", __LINE__, "Skipped %.64s: name too long", h.bschema);
        ListSkipped(c, "creator", "creator " + HostText(h.bschema), kNameTooLong);
        return false;
    };
    return ListRows(c, ST_CLST_OPEN, section, l->hListHeap, &l->pCidRecs, &l->NumRecs, keep, [&](s_CSS_CidRec* e) {
        e->pDBA = l->pDBA;
        std::memcpy(e->CName, h.bschema, std::strlen(h.bschema) + 1);
    });
}

// ---- request 16: the check constraints of a table --------------------------------------
// (A text that fills the whole CLOB keeps its terminator too.)
int16_t CheckText(Call& c, CSS_CheckRec* r, CSS_CheckSet* e, StmtId stmt, uint32_t* len, char* data, uint32_t room)
{
    Host& h = *c.H;
    *len = 0;
    if (Run(c, stmt))
        return DbmsError(c, __LINE__);   // 100 included: the constraint was just fetched
    if (c.Ca.sqlwarn[1] == 'W' || *len > room)
        return TooLong(c, __LINE__, "ChkText");
    const uint32_t n = *len;
    XlateFixed(c.In, data, n);
    auto* text = static_cast<char*>(HeapEntry(r->hChkHeap, n + 1));
    if (!text)
        return NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname);
    std::memcpy(text, data, n);
    text[n] = '\0';
    e->TextLen = static_cast<int32_t>(n);
    e->pText = text;
    return 0;
}

int16_t ChecksOf(Call& c, CSS_CheckRec* r, const CheckForm& f)
{
    Host& h = *c.H;
    if (!PutTableNames(c, r->pTbl))
        return NotFound(c, __LINE__);
    char current[sizeof h.bname] = {};
    CSS_CheckSet* e = nullptr;
    CSS_CheckSet* last = nullptr;
    const auto complete = [&] {
        if (!e)
            return;
        Append(r->pChk, last, e);
        if (e->ColId == 1)
            e->Column = 1;
        else if (f.severalColumnsIdZero)
            e->ColId = 0;
    };
    // Every column row names a column of the table (a damaged row fails the
    // read naming it), also those of a constraint of several columns.
    const auto columnOfTable = [&]() -> int16_t {
        TakeIn(c, HV_COLNAME);
        if (Db2ColumnOfTable(r->pTbl, h.colname))
            return DB2F_GO_ON;
        Run(c, f.close);
        char check[sizeof h.bname];
        std::memcpy(check, h.bname, sizeof check);
        XlateStr(c.In, check, sizeof check);
        return Leave(c, Db2RefuseCheck(c.Td(), h.colname, check), __LINE__);
    };
    const int16_t walk = Db2Walk(c, f.open, 0, [&]() -> int16_t {
        h.bname[c.Len(HV_BNAME) - 1] = '\0';
        if (e && std::strcmp(h.bname, current) == 0) {   // a further column of the constraint
            if (const int16_t rc = columnOfTable(); rc != DB2F_GO_ON)
                return rc;
            if (e->ColId < INT16_MAX) {
                ++e->ColId;
            } else if (f.columnCountFails) {   // never back to 1 (a damaged catalog)
                Run(c, f.close);
                return TooLong(c, __LINE__, "ColId");
            }
            return DB2F_GO_ON;
        }
        if (const int16_t rc = CountFull(c, r->NumChk, f.close, __LINE__, "NumChk"); rc != DB2F_GO_ON)
            return rc;
        std::memcpy(current, h.bname, sizeof current);
        ++r->NumChk;
        complete();
        e = static_cast<CSS_CheckSet*>(HeapEntry(r->hChkHeap, sizeof(CSS_CheckSet)));
        if (!e)
            return NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname);
        if (int16_t rc = CheckText(c, r, e, f.text, f.len, f.data, f.room))
            return rc;
        if (const int16_t rc = columnOfTable(); rc != DB2F_GO_ON)
            return rc;
        TakeIn(c, HV_BNAME);
        std::memcpy(e->Name, h.bname, strnlen(h.bname, sizeof e->Name - 1));
        std::memcpy(e->ColName, h.colname, strnlen(h.colname, sizeof e->ColName - 1));
        e->ColId = 1;
        e->Enabled = 1;
        e->SysName = std::strncmp(e->Name, "SQL", 3) == 0;
        XlateChar(c.In, &h.t1);
        if (c.Reads(f.fetch, HV_T1) && h.t1 == 'T') {   // the expression of a generated column (before 7.10 none)
            e->VirtExp = 1;
            e->Column = 1;
        }
        return DB2F_GO_ON;
    });
    if (walk != DB2F_GO_ON)
        return walk;
    complete();
    return Leave(c, 0, __LINE__);
}

int16_t Checks(Call& c, CSS_CheckRec* r)
{
    Host& h = *c.H;
    return ChecksOf(c, r, {ST_GCHK_OPEN, ST_GCHK_CLOSE, ST_GCHK_FETCH, ST_GCHK_TEXT, &h.textclob.len, h.textclob.data,
                           sizeof h.textclob.data, false, true});
}

// ---- requests 29 and 30: aliases ------------------------------------------------------
// An alias's four names fit the 64-character fields (the target's name
// holds 18 at most) and were not cut.
bool AliasNamesFit(const Call& c)
{
    const Host& h = *c.H;
    return c.Ca.sqlwarn[1] != 'W' && NameFits(h.bschema, c.Len(HV_BSCHEMA)) && NameFits(h.bname, c.Len(HV_BNAME)) &&
           NameFits(h.icname, c.Len(HV_ICNAME));
}

// An alias row's names translated, its creators without the blanks of
// their 8 characters.
void TakeAliasNames(Call& c)
{
    TakeIn(c, HV_BSCHEMA, true);
    TakeIn(c, HV_BNAME);
    TakeIn(c, HV_ICNAME, true);
    TakeIn(c, HV_INAME);
}

int16_t AliasOf(Call& c, s_CSS_SynRec* r)
{
    Host& h = *c.H;
    if (!PutNames(c, r->Owner, r->Name))
        return NotFound(c, __LINE__);
    const int32_t rc = Run(c, ST_GSYN);
    if (rc == 100)
        return NotFound(c, __LINE__);   // never an alias with an empty target
    if (rc)
        return DbmsError(c, __LINE__);
    if (!AliasNamesFit(c))
        return TooLong(c, __LINE__, "RefName");
    // The target's kind is asked for with its names as the catalog gave them.
    std::memcpy(h.cname, h.icname, sizeof h.cname);
    std::memcpy(h.tname, h.iname, sizeof h.iname);
    TakeAliasNames(c);
    // The alias's creator and its target's as catalog services caches them,
    // without the catalog's padding.
    TrimBlanks(h.bschema, sizeof h.bschema);
    TrimBlanks(h.icname, sizeof h.icname);
    std::memcpy(r->Owner, h.bschema, std::strlen(h.bschema) + 1);
    std::memcpy(r->Name, h.bname, std::strlen(h.bname) + 1);
    std::memcpy(r->RefOwner, h.icname, std::strlen(h.icname) + 1);
    std::memcpy(r->RefName, h.iname, std::strlen(h.iname) + 1);
    r->RefLName[0] = '\0';
    r->Public = 'N';
    h.t1 = 'X';
    Run(c, ST_GSYN_TYPE);   // a target that is gone keeps 'X'
    XlateChar(c.In, &h.t1);
    r->RefType = h.t1 == 'A' ? 14 : h.t1 == 'T' ? 1 : h.t1 == 'V' ? 2 : 127;
    return Leave(c, 0, __LINE__);
}

int16_t ListAliases(Call& c, s_CSS_YLCtlRec* l)
{
    Host& h = *c.H;
    if (!(l->RecType & 2)) {   // synonyms only: DB2 has none
        std::snprintf(h.cname, sizeof h.cname, "%.64s", l->CidName);
        std::snprintf(h.tname, sizeof h.tname, "%.64s", l->SynName);
        return NotFound(c, __LINE__);
    }
    // 7.20 pads an exact creator to 8; 5.20 sends it as asked.
    if (!Db2PutListNames(c, l->CidName, l->SynName, !c.Udb5() && !std::strchr(l->CidName, '%')))
        return NotFound(c, __LINE__);
    const uint16_t section = static_cast<uint16_t>(c.Stmt(ST_YLST_OPEN).section + l->SelMode);
    const auto keep = [&] {
        TakeAliasNames(c);
        if (AliasNamesFit(c))
            return true;
        if (KqtTrcLevelOn(&c.Fr.f, 16))
            KqtTrc(&c.Fr.f, c.Site(), "SL16", __LINE__, "Skipped %.64s.%.64s: name too long", h.bschema, h.bname);
        ListSkipped(c, "alias", "alias " + HostText(h.bschema) + "." + HostText(h.bname), kNameTooLong);
        return false;
    };
    return ListRows(c, ST_YLST_OPEN, section, l->hListHeap, &l->pSynList, &l->NumRecs, keep, [&](s_CSSSynList* e) {
        std::memcpy(e->CreatorID, h.bschema, std::strlen(h.bschema) + 1);
        std::memcpy(e->Name, h.bname, std::strlen(h.bname) + 1);
        std::memcpy(e->RefCreatorID, h.icname, std::strlen(h.icname) + 1);
        std::memcpy(e->RefName, h.iname, std::strlen(h.iname) + 1);
        e->SubType = 'A';
        e->Public = 'N';
        e->Remote = 'N';
    });
}

// ---- request 23: the dependencies of a creator's objects ------------------------------
// Catalog services' node type of the object required (t1) and of the object
// that refers to it (t2); 0 for a letter the statement does not give there.
int16_t RequiredType(char t1)
{
    switch (t1) {
    case 'A': return CSS_DEP_ALIAS;
    case 'F': return CSS_DEP_FUNCINST;
    case 'N': return CSS_DEP_FUNCTION;
    case 'P': return CSS_DEP_PROCEDURE;
    case 'T': return CSS_DEP_TABLE;
    case 'V': return CSS_DEP_VIEW;
    default: return 0;
    }
}

int16_t ReferringType(char t2)
{
    switch (t2) {
    case 'A': return CSS_DEP_ALIAS;
    case 'F': return CSS_DEP_FUNCINST;
    case 'K':
    case 'R': return CSS_DEP_TRIGGER;
    case 'P': return CSS_DEP_PROCEDURE;
    case 'V': return CSS_DEP_VIEW;
    default: return 0;
    }
}

int16_t DependencyMode(char t1, char t2)
{
    switch (t1) {
    case 'A': return 13;
    case 'F':
    case 'N':
    case 'P': return 14;
    case 'V': return 11;
    case 'T': return t2 == 'A' || t2 == 'P' || t2 == 'R' ? 98 : t2 == 'K' ? 13 : t2 == 'V' ? 11 : 99;
    default: return 99;
    }
}

int16_t Dependencies(Call& c, s_SrvAcqDep* r)
{
    Host& h = *c.H;
    h.tname[0] = '\0';   // the reports name no table
    if (!PutName(h.cname, sizeof h.cname, r->pDepOwner ? r->pDepOwner : ""))
        return NotFound(c, __LINE__);
    XlateStr(c.Out, h.cname, sizeof h.cname);
    Run(c, ST_ESRV_OPEN);   // a failed OPEN shows as the first FETCH's error
    s_CSS_DepEnt* last = nullptr;
    const int16_t walk = Db2Fetch(c, ST_ESRV_OPEN, 0, [&] { h.bname_ind = 0; }, [&]() -> int16_t {
        if (h.bname_ind < 0)
            return DB2F_GO_ON;   // no letter: a row to be ignored (6.10 reads it without an indicator: -305)
        for (char* hv : {h.bschema, h.bname, h.tbname, h.tbcreator})
            XlateStr(c.In, hv, 129);
        XlateChar(c.In, &h.t1);
        XlateChar(c.In, &h.t2);
        if (h.t1 == 'Z')
            return DB2F_GO_ON;
        // Creators as catalog services caches them, without the catalog's
        // padding, so that the owner's own entries name the owner.
        TrimBlanks(h.bschema, sizeof h.bschema);
        TrimBlanks(h.tbcreator, sizeof h.tbcreator);
        auto* e = Db2NewElement<s_CSS_DepEnt>(r->hMemHeap);
        if (!e)
            return NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname);
        ++r->RecCnt;
        e->ReqType = RequiredType(h.t1);
        e->RefType = ReferringType(h.t2);
        e->DepMode = DependencyMode(h.t1, h.t2);
        static_assert(sizeof e->ReqName == sizeof h.bname && sizeof e->RefName == sizeof h.tbname);
        std::memcpy(e->ReqCIDName, h.bschema, sizeof e->ReqCIDName);
        std::memcpy(e->ReqName, h.bname, sizeof e->ReqName);
        std::memcpy(e->RefCIDName, h.tbcreator, sizeof e->RefCIDName);
        std::memcpy(e->RefName, h.tbname, sizeof e->RefName);
        for (char* f : {e->ReqCIDName, e->ReqName, e->RefCIDName, e->RefName})
            f[CSS_DEP_NAME_LEN - 1] = '\0';
        (last ? last->pNext : r->p1stRec) = e;
        last = e;
        return DB2F_GO_ON;
    });
    if (walk != DB2F_GO_ON)
        return walk;
    return r->RecCnt ? Leave(c, 0, __LINE__) : NotFound(c, __LINE__);
}

// ---- requests 34 and 35: sequences ---------------------------------------------------------
using PackedValue = decltype(Host::startvalblob);

// A sequence value as text: the three leading of its 31 digits cleared, so
// that at most 28 remain and the text fits a 30-character field (a longer
// value keeps its last 28, traced); 0 or column services' code.
int16_t SequenceValue(Call& c, PackedValue& v, char* field, size_t size)
{
    if (v.len == sizeof v.data && (v.data[0] || (v.data[1] & 0xF0))) {
        if (KqtTrcLevelOn(&c.Fr.f, 16))
            KqtTrc(&c.Fr.f, c.Site(), "SL16", __LINE__, "Sequence value kept to its last 28 digits");
        v.data[0] = 0;
        v.data[1] &= 0x0F;
    }
    return DecimalText(c, v.data, v.len, field, size);
}

// The start, maximum and minimum values in this order; 0 or the failing code.
int16_t SequenceValues(Call& c, char* start, char* max, char* min)
{
    Host& h = *c.H;
    int16_t rc = SequenceValue(c, h.startvalblob, start, CSS_NUMTEXT_LEN);
    if (!rc)
        rc = SequenceValue(c, h.maxvalblob, max, CSS_NUMTEXT_LEN);
    if (!rc)
        rc = SequenceValue(c, h.minvalblob, min, CSS_NUMTEXT_LEN);
    return rc;
}

// The precision byte, read as a signed number, at most 28.
int16_t SequencePrecision(const Host& h)
{
    const auto p = static_cast<int8_t>(h.precisionblob.data[0]);
    return p >= 28 ? 28 : p;
}

// The outputs every sequence row has, after their inbound translation.
void TranslateSequenceRow(Call& c)
{
    Host& h = *c.H;
    XlateChar(c.In, &h.t1);
    XlateChar(c.In, &h.t2);
    XlateStr(c.In, h.dattype, sizeof h.dattype);
    XlateStr(c.In, h.bschema, sizeof h.bschema);
}

int16_t Sequence(Call& c, CSS_SeqRec* r)
{
    Host& h = *c.H;
    if (!PutNames(c, r->Owner, r->Name))
        return NotFound(c, __LINE__);
    h.pmapid_ind = 0;
    if (Run(c, ST_GSEQ))
        return DbmsError(c, __LINE__);   // 100 included: the sequence was asked for by name
    TranslateSequenceRow(c);
    r->Udt = h.pmapid_ind < 0 ? 'N' : 'Y';
    r->CidNum = h.pmapid_ind < 0 ? h.dtypeid : h.pmapid;
    std::snprintf(r->DType, sizeof r->DType, "%s", h.dattype);
    std::snprintf(r->DTypeCid, sizeof r->DTypeCid, "%.63s", h.bschema);
    r->Cycle = h.t1;
    r->Order = h.t2;
    r->Cache = h.cache;
    r->ObjNum = h.card;
    std::snprintf(r->Incr, sizeof r->Incr, "%d", h.seqincr);
    r->Precision = SequencePrecision(h);
    if (int16_t rc = SequenceValues(c, r->StartValue, r->MaxValue, r->MinValue))
        return Leave(c, rc, __LINE__);
    return Leave(c, 0, __LINE__);
}

int16_t ListSequences(Call& c, CSS_QLCtlRec* l)
{
    Host& h = *c.H;
    if (!PutListNames(c, l->CidName, l->SeqName))
        return NotFound(c, __LINE__);
    const uint16_t section = static_cast<uint16_t>(c.Stmt(ST_QLST_OPEN).section + l->SelMode);
    s_CSSSeqList* last = nullptr;
    int32_t n = 0;
    const auto before = [&] { h.precisionblob.data[0] = 0; };   // none delivered: no precision
    const int16_t walk = Db2Walk(c, ST_QLST_OPEN, section, before, [&]() -> int16_t {
        TranslateSequenceRow(c);
        XlateStr(c.In, h.tbname, sizeof h.tbname);
        XlateStr(c.In, h.tbcreator, sizeof h.tbcreator);
        Db2TrimBlanks(h.tbcreator, sizeof h.tbcreator, DB2_TRIM_8);
        if (!Db2ListNamesFit(c, __LINE__, h.tbcreator, sizeof h.tbcreator, h.tbname, sizeof h.tbname))
            return DB2F_GO_ON;
        auto* e = Db2NewElement<s_CSSSeqList>(l->hListHeap);
        if (!e)
            return NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname);
        std::memcpy(e->SeqCreator, h.tbcreator, std::strlen(h.tbcreator) + 1);
        std::memcpy(e->SeqName, h.tbname, std::strlen(h.tbname) + 1);
        e->Udt = h.pmapid_ind < 0 ? 'N' : 'Y';
        std::snprintf(e->DType, sizeof e->DType, "%s", h.dattype);
        std::snprintf(e->DTypeCid, sizeof e->DTypeCid, "%.63s", h.bschema);
        e->Cycle = h.t1;
        e->Order = h.t2;
        e->Cache = h.cache;
        std::snprintf(e->Increment, sizeof e->Increment, "%d", h.seqincr);
        e->Precision = SequencePrecision(h);
        if (int16_t rc = SequenceValues(c, e->StartValue, e->MaxValue, e->MinValue))
            return Leave(c, rc, __LINE__);
        (last ? last->pNext : l->pSeqList) = e;
        last = e;
        ++n;
        return DB2F_GO_ON;
    });
    if (walk != DB2F_GO_ON)
        return walk;
    l->NumRecs = n;
    return n ? Leave(c, 0, __LINE__) : NotFound(c, __LINE__);
}

// ---- requests 26 and 27: the specific routines of a function or a procedure ---------------
void* RecordEntry(size_t size)
{
    void* anchor = nullptr;
    envgfloc()->EnvGetCompDB(0, KQT_COMP_CSS, &anchor);
    void* e = nullptr;
    if (!anchor || memgfloc()->MemEHeapAllocEntry(static_cast<CSS_DescBlk*>(anchor)->hRECCache,
                                                  static_cast<uint32_t>(size), &e) || !e)
        return nullptr;
    return std::memset(e, 0, size);
}

bool Sink(Call& c, const char* text, const char** out, const char* field)
{
    if (memgfloc()->MemSinkString(text, out) == 0)
        return true;
    KqtErrPush(&c.Td()->Edata, 1, 7058, field);
    return false;
}

// The type of a parameter or result row: the data type table's row of its
// name (a distinct type's source type for functions), ForBit by class and
// code page; 0, or the exit's code.
int16_t ResolveParm(Call& c, s_Parm_Set* p, bool sourceOfUdt)
{
    Host& h = *c.H;
    const char* name = h.typename_;
    TrimBlanks(h.coltype, sizeof h.coltype);
    if (sourceOfUdt && c.Has(ST_GFUN_SOURCE) && strcasecmp(h.coltype, "SYSIBM") != 0) {
        char schema[129], type[19];
        std::memcpy(schema, h.coltype, sizeof schema);
        std::memcpy(type, h.typename_, sizeof type);
        if (Run(c, ST_GFUN_SOURCE))
            return DbmsError(c, __LINE__);   // 100 included: the source must be known
        std::memcpy(h.coltype, schema, sizeof schema);
        std::memcpy(h.typename_, type, sizeof type);
        XlateStr(c.In, h.dattype, sizeof h.dattype);
        name = h.dattype;
    }
    PutParmType(h, name, p);
    return 0;
}

void PutParmType(const Host& h, const char* name, s_Parm_Set* p)
{
    char field[18];
    std::memset(field, ' ', sizeof field);
    std::memcpy(field, name, strnlen(name, sizeof field));
    const s_CSSInt_DBMS_DataType* row = Db2TypeRow(field);
    p->RDBClass = row->DClass;
    p->RDBType = row->DCode;
    p->DBMSType = row->ICode;
    p->ForBit = (row->DClass == 1 || row->DClass == 3) && h.codepage == 0 ? 'Y' : 'N';
    p->Length = h.longlength;
    p->Scale = h.scale;
}

bool SinkParmNames(Call& c, s_Parm_Set* p, bool named, bool grouped)
{
    Host& h = *c.H;
    return Sink(c, h.coltype, &p->pDSchema, "ParmSchema") && Sink(c, h.typename_, &p->pDType, "ParmType") &&
           (!named || Sink(c, h.colname, &p->pPName, "ParmName")) &&
           (!grouped || !c.Reads(ST_GFUN_PARM_FETCH, HV_INAME_TS) || Sink(c, h.iname, &p->pXGrpName, "ParmGroup"));
}

bool ProcedureParmNames(Call& c, s_Parm_Set* e)
{
    Host& h = *c.H;
    if (!Sink(c, h.coltype, &e->pDSchema, "ParmSchema") || !Sink(c, h.typename_, &e->pDType, "ParmType") ||
        !Sink(c, h.icname, &e->pPName, "ParmName"))
        return false;
    e->AsLoc = 'N';
    const size_t mode = strnlen(h.prmode, sizeof h.prmode);   // "IN", "OUT", "INOUT"
    e->ParmMode = mode == 2 ? 'I' : mode == 3 ? 'O' : 'B';
    return true;
}

// What the first row of a routine cursor gives the request and every row
// keys its parameter cursor with: the names as fetched, the routine's name
// at most 18 characters (fncname's room, cut there). False when a name does
// not fit its field (never cut).
bool KeepRoutineKey(Call& c, s_CSS_ProcRec* r, int32_t n)
{
    Host& h = *c.H;
    if (c.Ca.sqlwarn[1] == 'W' || !NameFits(h.colname, sizeof h.colname))
        return false;
    std::memcpy(h.fncspec, h.colname, sizeof h.fncspec);
    h.fncspec[sizeof h.fncspec - 1] = '\0';
    if (n)
        return true;
    std::memcpy(h.fncowner, h.bschema, sizeof h.fncowner);
    std::snprintf(h.fncname, sizeof h.fncname, "%.18s", h.bname);
    XlateStr(c.In, h.bschema, sizeof h.bschema);
    XlateStr(c.In, h.bname, sizeof h.bname);
    // The owner catalog services caches the routine under: the one asked
    // for, without the catalog's padding.
    TrimBlanks(h.bschema, sizeof h.bschema);
    if (!NameFits(h.bschema, sizeof h.bschema) || !NameFits(h.bname, sizeof h.bname))
        return false;
    std::memcpy(r->Owner, h.bschema, std::strlen(h.bschema) + 1);
    std::memcpy(r->Name, h.bname, std::strlen(h.bname) + 1);
    return true;
}

template <class R>
R* NewRoutine(Call& c, const char* ext, size_t k, int16_t* rc)
{
    Host& h = *c.H;
    auto* e = static_cast<R*>(RecordEntry(offsetof(R, ExtSrcName) + std::max<size_t>(k, 1)));
    if (!e) {
        *rc = NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname);
        return nullptr;
    }
    if (!Sink(c, h.colname, &e->pSpecTxt, "SpecName")) {
        *rc = Leave(c, KQT_FAILED, __LINE__);
        return nullptr;
    }
    std::memcpy(e->ExtSrcName, ext, k);
    e->ExtSrcLen = static_cast<int16_t>(k);
    e->SpecTxt = std::strncmp(h.colname, "SQL", 3) != 0;
    return e;
}
template s_Db2UDB_Fun* NewRoutine<s_Db2UDB_Fun>(Call&, const char*, size_t, int16_t*);
template s_Db2UDB_Prc* NewRoutine<s_Db2UDB_Prc>(Call&, const char*, size_t, int16_t*);

void TranslateRoutineRow(Call& c, std::initializer_list<char*> letters)
{
    Host& h = *c.H;
    XlateStr(c.In, h.colname, sizeof h.colname);
    XlateStr(c.In, h.coltype, sizeof h.coltype);
    XlateStr(c.In, h.dattype, sizeof h.dattype);
    if (h.defaultval_ind >= 0)
        XlateStr(c.In, h.defaultval, sizeof h.defaultval);
    for (char* t : letters)
        XlateChar(c.In, t);
}

void FunctionAttributes(const Host& h, s_Db2UDB_Fun* f)
{
    s_IntDb2UDB72_Fun& a = f->Rel.DB272;
    f->Type = h.t2;
    if (h.t1 == 'Q') {
        a.ResultCols = h.tid;
        a.Language = 'S';
        a.ParmStyle = ' ';
        a.SQLAccess = h.t10;
        f->Mode = 'Q';
        return;
    }
    if (h.t1 == 'U') {
        a.Language = ' ';
        a.ParmStyle = ' ';
        f->Mode = 'S';
        return;
    }
    f->Mode = 'E';
    a.Cardinality = h.card;
    a.ResultCols = h.tid;
    a.Language = h.coltype[0] == 'O' && h.coltype[1] && h.coltype[2] && h.coltype[3] == 'D' ? 'D' : h.coltype[0];
    a.ParmStyle = std::strlen(h.dattype) > 3 && h.dattype[3] == 'S' ? 'D' : 'G';
    a.SQLAccess = h.t10;
    a.Determin = h.t3 == 'N';
    a.Fenced = h.t5 == 'Y';
    a.NullCall = h.t6 == 'Y';
    a.ExtAct = h.t4 == 'E';
    a.ScrPad = h.t7 == 'Y';
    a.FinCall = h.t8 == 'Y';
    a.Parallel = h.t9 == 'Y';
    a.DBInfo = h.t11 == 'Y';
}

int16_t FunctionParmsOf(Call& c, s_Db2UDB_Fun* f, const FunctionParmForm& form)
{
    Host& h = *c.H;
    ParmList parms, rets, cast;
    const int32_t results = h.tid - h.colcount;   // rows of results, a cast's included
    const bool table = f->Type == 'T';
    bool made = (h.colcount <= 0 || parms.Make(h.colcount, 1, 0)) &&
                (!table || (results <= 0 && !form.tableResultsAlways) || rets.Make(results, 4, 0));
    made = made && (table || (rets.Make(1, 2, 1) && (results <= 1 || cast.Make(1, 3, 1))));
    if (!made)
        return NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname);
    f->pFunParm = parms.L;
    f->pFunRets = rets.L;
    f->pFunCast = cast.L;
    bool resultRow = false, castRow = false;
    Run(c, ST_GFUN_PARM_OPEN);   // not examined: a failed OPEN shows at the first FETCH
    const int16_t walk = Db2Fetch(c, ST_GFUN_PARM_OPEN, 0, [&] { h.colname_ind = h.itbspace_ind = 0; },
                                  [&]() -> int16_t {
        XlateChar(c.In, &h.t8);
        XlateChar(c.In, &h.t7);
        form.take(c);
        const bool column = h.t8 == 'R' && table;
        s_Parm_Set* p = h.t8 == 'C' ? (table && !form.tableColumnFirst ? nullptr : rets.First())
                        : h.t8 == 'R' ? (table ? rets.Append() : cast.First())
                                      : parms.Append();
        if (!p)
            return DB2F_GO_ON;   // past the room counted, or a row with no entry to fill
        resultRow |= p == rets.First() && !table;
        castRow |= p == cast.First();
        if (int16_t rc = form.type(c, p))
            return rc;
        if (!SinkParmNames(c, p, (form.everyRowNamed || column) && h.colname_ind >= 0,
                           form.grouped && h.itbspace_ind >= 0))
            return Leave(c, KQT_FAILED, __LINE__);
        p->AsLoc = h.t7;
        p->ParmMode = ' ';
        return DB2F_GO_ON;
    });
    if (walk != DB2F_GO_ON)
        return walk;
    // A result or cast entry no row filled is not handed out without its
    // type and names (the catalog changed since the rows were counted).
    if (rets.L && !table && !resultRow)
        rets.L->ParmCnt = 0;
    if (cast.L && !castRow)
        cast.L->ParmCnt = 0;
    return 0;
}

// The parameter and result rows of one specific function into its lists:
// its texts as fetched, its types resolved (a distinct type's source), its
// rows' names and groups.
int16_t FunctionParms(Call& c, s_Db2UDB_Fun* f)
{
    const auto take = [](Call& c) {
        Host& h = *c.H;
        XlateStr(c.In, h.coltype, sizeof h.coltype);
        XlateStr(c.In, h.typename_, sizeof h.typename_);
        if (h.colname_ind >= 0)
            XlateStr(c.In, h.colname, sizeof h.colname);
        if (h.itbspace_ind >= 0)
            XlateStr(c.In, h.iname, sizeof h.iname);
    };
    const auto type = [](Call& c, s_Parm_Set* p) { return ResolveParm(c, p, true); };
    return FunctionParmsOf(c, f, {take, type, true, true, true, true});
}

// The routines of cursor `open` on 7.20's rows: a name that does not fit
// its field is too long, `translate` takes the row's texts, defaultval
// (null: none) gives the external name.
template <class R, class Before, class Translate, class Fill>
int16_t RoutineChain(Call& c, s_CSS_ProcRec* r, StmtId open, R** head, Before before, Translate translate, Fill fill)
{
    const auto row = [&](int32_t n, const char** ext, size_t* k) -> int16_t {
        if (!KeepRoutineKey(c, r, n))
            return TooLong(c, __LINE__, "SpecName");
        translate();
        const Host& h = *c.H;
        *ext = h.defaultval;
        *k = h.defaultval_ind < 0 ? 0 : strnlen(h.defaultval, sizeof h.defaultval);
        return 0;
    };
    return ChainRoutines(c, r, open, head, before, row, fill);
}

// A sourced function's source: its schema, and unless built in its
// specific name; false with 7058.
bool FunctionSource(Call& c, s_Db2UDB_Fun* f)
{
    const Host& h = *c.H;
    const char* src = h.icname_ind < 0 ? "" : h.icname;
    if (!Sink(c, src, &f->pSrcCid, "SrcSchema"))
        return false;
    if (std::strncmp(src, "SYSIBM", 6) == 0) {
        f->SrcBltIn = 1;
        return true;
    }
    f->SrcSpecTxt = std::strncmp(h.iname, "SQL", 3) != 0;
    return Sink(c, h.itbspace_ind < 0 ? "" : h.iname, &f->pSrcSpecTxt, "SrcSpecName");
}

int16_t Functions(Call& c, s_CSS_ProcRec* r)
{
    Host& h = *c.H;
    const auto before = [&] {
        h.colcount = 0;
        h.card = 0;
        h.defaultval_ind = h.icname_ind = h.itbspace_ind = 0;
    };
    const auto translate = [&] {
        TranslateRoutineRow(c, {&h.t1, &h.t2, &h.t3, &h.t4, &h.t5, &h.t6, &h.t7, &h.t8, &h.t9, &h.t10, &h.t11});
        if (h.icname_ind >= 0)
            XlateStr(c.In, h.icname, sizeof h.icname);
        if (h.itbspace_ind >= 0)
            XlateStr(c.In, h.iname, sizeof h.iname);
        h.tid = 0;
        Run(c, ST_GFUN_COUNT);   // not examined: no row counts none
    };
    return RoutineChain(c, r, ST_GFUN_OPEN, reinterpret_cast<s_Db2UDB_Fun**>(&r->pDB2Fun), before, translate,
                        [&](s_Db2UDB_Fun* f) -> int16_t {
        if (h.t1 == 'U' && !FunctionSource(c, f))
            return Leave(c, KQT_FAILED, __LINE__);
        FunctionAttributes(h, f);
        if (Db2Bound().Forms610)
            Db2FunctionRel0610(f);   // the cached part of 6.10: NoSql, no SQL access
        return FunctionParms(c, f);
    });
}

char ProcedureStyle(const char* dattype)
{
    if (std::strlen(dattype) < 4)
        return ' ';
    switch (dattype[3]) {
    case 'A': return 'J';
    case 'D': return 'I';
    case 'E': return 'E';
    case 'G': return 'G';
    case 'L': return 'N';
    case 'S': return 'D';
    default: return ' ';
    }
}

int16_t ProcedureParms(Call& c, s_Db2UDB_Prc* p)
{
    Host& h = *c.H;
    ParmList parms;
    if (h.colcount <= 0)
        return 0;
    if (!parms.Make(h.colcount, 5, 0))
        return NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname);
    p->pPrcParm = parms.L;
    Run(c, ST_GPRC_PARM_OPEN);   // a failed OPEN shows at the first FETCH
    const int16_t walk = Db2Fetch(c, ST_GPRC_PARM_OPEN, 0, [&]() -> int16_t {
        XlateStr(c.In, h.coltype, sizeof h.coltype);
        XlateStr(c.In, h.typename_, sizeof h.typename_);
        XlateStr(c.In, h.icname, sizeof h.icname);
        XlateStr(c.In, h.prmode, sizeof h.prmode);
        s_Parm_Set* e = parms.Append();
        if (!e)
            return DB2F_GO_ON;   // past the parameters counted
        ResolveParm(c, e, false);   // by its name alone: a distinct type gets the ending row
        if (!ProcedureParmNames(c, e))
            return Leave(c, KQT_FAILED, __LINE__);
        return DB2F_GO_ON;
    });
    return walk == DB2F_GO_ON ? 0 : walk;
}

int16_t Procedures(Call& c, s_CSS_ProcRec* r)
{
    Host& h = *c.H;
    const auto before = [&] {
        h.colcount = 0;
        h.tid = 0;
        h.defaultval_ind = 0;
    };
    const auto translate = [&] { TranslateRoutineRow(c, {&h.t1, &h.t2, &h.t3, &h.t4, &h.t5, &h.t6}); };
    return RoutineChain(c, r, ST_GPRC_OPEN, reinterpret_cast<s_Db2UDB_Prc**>(&r->pDB2Proc), before, translate,
                        [&](s_Db2UDB_Prc* p) {
        // 6.10's procedure row has no SQL access, null call or DBINFO.
        if (c.Reads(ST_GPRC_FETCH, HV_T6))
            p->SQLAccess = h.t6;
        if (c.Reads(ST_GPRC_FETCH, HV_T3))
            p->Rel.DB272.NullCall = h.t3 == 'Y';
        if (c.Reads(ST_GPRC_FETCH, HV_T4))
            p->Rel.DB272.DBInfo = h.t4 == 'Y';
        p->ResultSet = h.tid;
        p->Language = h.coltype[0] == 'C' && h.coltype[1] && h.coltype[2] == 'B' ? 'B' : h.coltype[0];
        p->ParmStyle = ProcedureStyle(h.dattype);
        p->Determin = h.t1 == 'Y';
        p->Fenced = h.t2 == 'Y';
        p->ProgMain = h.t5 == 'M';
        return ProcedureParms(c, p);
    });
}

// ---- requests 32 and 33: a routine's texts ------------------------------------------------------
// The fetched CLOB, at most `room` bytes of it (a text grown since its
// length was read is cut to the storage sized by that length).
uint32_t LobBytes(const Host& h, uint32_t room)
{
    return std::min({h.lobtext.len, room, static_cast<uint32_t>(sizeof h.lobtext.data)});
}

// The text of statements `lengthStmt` and `textStmt` into storage of its
// length + 5 bytes the receiver frees whole (pTextP, TextPLen); none when
// the length is null. 0, or the exit's code.
int16_t RoutineText(Call& c, s_CSS_ProcRec* r, StmtId lengthStmt, StmtId textStmt)
{
    Host& h = *c.H;
    h.lData = 0;
    h.lData_ind = 0;
    if (Run(c, lengthStmt))
        return DbmsError(c, __LINE__);   // 100 included: the routine is in the cache
    if (h.lData_ind < 0 || h.lData < 0)
        return 0;
    // No text comes longer than its CLOB: a length past it (a damaged
    // catalog, up to 2 GB) gets storage for what can come, not its own.
    const uint32_t size = std::min(static_cast<uint32_t>(h.lData), static_cast<uint32_t>(sizeof h.lobtext.data)) + 5;
    auto* text = static_cast<char*>(memgfloc()->MemAlloc(size, 0));
    if (!text)
        return NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname);
    h.lobtext.len = 0;
    h.longlength = 0;
    if (Run(c, textStmt)) {
        memgfloc()->MemFree(text, size, 0);
        return DbmsError(c, __LINE__);
    }
    const uint32_t n = LobBytes(h, size - 1);
    std::memcpy(text, h.lobtext.data, n);
    text[n] = '\0';
    XlateFixed(c.In, text, n);
    r->pTextP = text;
    r->TextPLen = static_cast<int32_t>(size);
    return 0;
}

// A failed request hands nothing over: the text it holds is given back.
int16_t DropText(Call&, s_CSS_ProcRec* r, int16_t rc)
{
    if (r->pTextP)
        memgfloc()->MemFree(r->pTextP, static_cast<uint32_t>(r->TextPLen), 0);
    r->pTextP = nullptr;
    r->TextPLen = 0;
    return rc;
}

int16_t ProcedureText(Call& c, s_CSS_ProcRec* r)
{
    r->TextPLen = 0;
    r->TextBLen = 0;
    r->pTextP = nullptr;
    if (!PutNames(c, r->Owner, r->Name))
        return NotFound(c, __LINE__);
    if (int16_t rc = RoutineText(c, r, ST_PTXT_LEN, ST_PTXT))
        return rc;
    if (r->pTextP)
        r->TextBLen = c.H->longlength;
    return Leave(c, 0, __LINE__);
}

// The predicate: "WHEN ", the word, a blank, the WHEN text, " FILTER USING ",
// the filter text and a NUL, in one block sized from the pieces fetched.
int16_t FunctionText(Call& c, s_CSS_ProcRec* r)
{
    Host& h = *c.H;
    r->TextPLen = 0;
    r->TextBLen = 0;
    r->pTextP = nullptr;
    r->pTextB = nullptr;
    if (!PutNames(c, r->Owner, r->Name))
        return NotFound(c, __LINE__);
    if (int16_t rc = RoutineText(c, r, ST_FTXT_LEN, ST_FTXT))
        return rc;
    h.defaultlen_ind = h.lData_ind = 0;
    const int32_t rc = Run(c, ST_FTXT_PRED);
    if (rc == 100 || (!rc && (h.defaultlen_ind < 0 || h.lData_ind < 0)))
        return Leave(c, 0, __LINE__);
    if (rc || Run(c, ST_FTXT_FILTER))
        return DropText(c, r, DbmsError(c, __LINE__));
    const std::string filter(h.lobtext.data, LobBytes(h, UINT32_MAX));
    h.lobtext.len = 0;
    if (Run(c, ST_FTXT_WHEN))
        return DropText(c, r, DbmsError(c, __LINE__));
    h.dattype[sizeof h.dattype - 1] = '\0';
    const std::string pred = "WHEN " + std::string(h.dattype) + " " + std::string(h.lobtext.data, LobBytes(h, UINT32_MAX)) +
                             " FILTER USING " + filter;
    const uint32_t size = static_cast<uint32_t>(pred.size() + 1);
    auto* text = static_cast<char*>(memgfloc()->MemAlloc(size, 0));
    if (!text)
        return DropText(c, r, NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname));
    std::memcpy(text, pred.c_str(), size);
    XlateFixed(c.In, text, size - 1);
    r->pTextB = text;
    r->TextBLen = static_cast<int32_t>(size);
    return Leave(c, 0, __LINE__);
}

// ---- requests 24 and 25: a table's triggers and one trigger's text ----------------------
int16_t Triggers(Call& c, s_CSS_TrigRec* r)
{
    Host& h = *c.H;
    if (!PutTableNames(c, r->pTbl))
        return NotFound(c, __LINE__);
    const auto keep = [&] {
        TakeIn(c, HV_BSCHEMA, true);
        TakeIn(c, HV_BNAME);
        return ListNamesFit(c, __LINE__);
    };
    s_CSS_TrigSet* last = nullptr;
    int16_t n = 0;
    // NumRec counts in 16 bits: the row past 32767 fails the read at once
    // (never a negative count), not after the cursor's every further row.
    const int16_t walk = Db2Walk(c, ST_GTRI_OPEN, 0, [&]() -> int16_t {
        if (!keep())
            return DB2F_GO_ON;
        if (const int16_t rc = CountFull(c, n, ST_GTRI_CLOSE, __LINE__, "NumRec"); rc != DB2F_GO_ON)
            return rc;
        auto* e = Db2NewElement<s_CSS_TrigSet>(r->hTrgHeap);
        if (!e)
            return NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", h.cname, h.tname);
        std::memcpy(e->Owner, h.bschema, std::strlen(h.bschema) + 1);
        std::memcpy(e->Name, h.bname, std::strlen(h.bname) + 1);
        e->TextLen = h.longlength < 0 || h.longlength == INT32_MAX ? 1 : h.longlength + 1;
        for (char* letter : {&h.t1, &h.t2, &h.t3, &h.t4})
            XlateChar(c.In, letter);
        e->Timing = h.t1;
        e->Ins = h.t2 == 'I' ? 'Y' : 'N';
        e->Upd = h.t2 == 'U' ? 'Y' : 'N';
        e->Del = h.t2 == 'D' ? 'Y' : 'N';
        e->Mode = h.t3;
        e->Enabled = h.t4 == 'Y';
        Append(r->pTrgSet, last, e);
        ++n;
        return DB2F_GO_ON;
    });
    if (walk != DB2F_GO_ON)
        return walk;
    if (!n)
        return NotFound(c, __LINE__);
    r->NumRec = n;
    return Leave(c, 0, __LINE__);
}

// The buffer holds the cached TextLen bytes, or more when the trigger was
// changed since its list was read: the whole text and its terminator fit.
int16_t TriggerText(Call& c, s_CSS_TrigRec* r)
{
    Host& h = *c.H;
    const s_CSS_IntTri* g = r->pTri;
    if (!g || !PutNames(c, g->pOwner ? g->pOwner : "", g->pName ? g->pName : ""))
        return NotFound(c, __LINE__);
    // 5.20 reads the text into its CLOB of 32768 bytes and hands it on as
    // fetched; 7.20 into one of 65536, translated. Never past the CLOB.
    const bool udb5 = c.Udb5();
    uint32_t& len = udb5 ? h.chkdata.len : h.textclob.len;
    const char* data = udb5 ? h.chkdata.data : h.textclob.data;
    len = 0;
    if (Run(c, ST_GTRI_TEXT))
        return DbmsError(c, __LINE__);   // 100 included: the trigger is in the cache
    const uint32_t room = c.Len(udb5 ? HV_CHKDATA : HV_TEXTCLOB);
    const uint32_t n = std::min(len, room);
    if (!udb5)
        XlateFixed(c.In, h.textclob.data, n);
    // A cached length past the CLOB (a damaged catalog, up to 2 GB) gets
    // storage for what the CLOB can bring, not its own.
    const uint32_t cached = g->TextLen > 0 ? std::min(static_cast<uint32_t>(g->TextLen), room + 1) : 0;
    const uint32_t size = std::max(cached, n + 1);
    auto* text = static_cast<char*>(memgfloc()->MemAlloc(size, 0));
    if (!text)
        return NoStorage(c, __LINE__, "Getstg Cid=%s,Tbl=%s", g->pOwner, g->pName);
    std::memcpy(text, data, n);
    std::memset(text + n, 0, size - n);
    r->pText = text;
    r->TextLen = static_cast<int32_t>(size);
    return Leave(c, 0, __LINE__);
}

// ---- request 28: the routines matching a creator and a name -------------------------------
// Functions are asked for with 'Y' and 'N', procedures with 'E'; 'Z' a kind
// not wanted. NumRecs is the caller's.
int16_t ListRoutines(Call& c, s_CSS_FLCtlRec* l)
{
    Host& h = *c.H;
    // 5.20 sends the creator as given (not padded) and the letters as set.
    const bool udb5 = c.Udb5();
    if (!(udb5 ? PutNames(c, l->CidName, l->PrcName) : PutListNames(c, l->CidName, l->PrcName)))
        return NotFound(c, __LINE__);
    h.t1 = l->SubType & 2 ? 'Y' : 'Z';
    h.t2 = l->SubType & 2 ? 'N' : 'Z';
    h.t3 = l->SubType & 1 ? 'E' : 'Z';
    if (!udb5)
        for (char* letter : {&h.t1, &h.t2, &h.t3})
            XlateChar(c.Out, letter);
    const uint16_t section = static_cast<uint16_t>(c.Stmt(ST_FLST_OPEN).section + l->SelMode);
    const auto keep = [&] {
        XlateChar(c.In, &h.t1);
        TakeIn(c, HV_BSCHEMA, true);
        TakeIn(c, HV_BNAME);
        return ListNamesFit(c, __LINE__);
    };
    s_CSSProcList* last = nullptr;
    int32_t n = 0;
    const int16_t walk = Db2ChainRows(c, ST_FLST_OPEN, section, l->hListHeap, &l->pPrcList, &last, &n, keep,
                                      [&](s_CSSProcList* e) {
        std::memcpy(e->CreatorID, h.bschema, std::strlen(h.bschema) + 1);
        std::memcpy(e->ProcName, h.bname, std::strlen(h.bname) + 1);
        e->SubType = h.t1;
    });
    if (walk != DB2F_GO_ON)
        return walk;
    return n ? Leave(c, 0, __LINE__) : NotFound(c, __LINE__);
}

// ---- request 22: whether a name is taken ------------------------------------------------
// A query value into its host variable, translated; false when it does not
// fit (the operation checked the limits before).
bool PutValue(Call& c, char* hv, size_t size, const void* value)
{
    if (!PutName(hv, size, value ? static_cast<const char*>(value) : ""))
        return false;
    XlateStr(c.Out, hv, size);
    return true;
}

// A conflict name into the caller's 65-byte buffer; false when it is longer
// than 64 characters (never written past the buffer).
bool PutConflict(const void* buffer, char* hv, size_t size)
{
    hv[size - 1] = '\0';
    const size_t n = std::strlen(hv);
    if (n >= CSS_NAME_LEN)
        return false;
    if (buffer)
        std::memcpy(const_cast<void*>(buffer), hv, n + 1);
    return true;
}

int16_t NameSpace(Call& c, s_CSS_CNS_Rec* q)
{
    Host& h = *c.H;
    static const StmtId kQuery[] = {ST_CNS_TABLE,  ST_CNS_TYPE,    ST_CNS_NAMED23, ST_CNS_NAMED24,
                                    ST_CNS_FUN_SIG, ST_CNS_PRC_COUNT, ST_CNS_SPACE, ST_CNS_TRIGGER,
                                    ST_CNS_INDEX,  ST_CNS_CONSTRAINT, ST_CNS_SEQUENCE};
    if (q->input < 1 || q->input > 11)
        return Leave(c, 0, __LINE__);
    StmtId id = kQuery[q->input - 1];
    bool fits = true;
    switch (q->input) {
    case 3: case 4: case 7: fits = PutValue(c, h.bname, c.Len(HV_BNAME), q->p[0]); break;
    case 8: case 9:
        fits = PutValue(c, h.iname, c.Len(HV_INAME), q->p[0]) && PutValue(c, h.icname, c.Len(HV_ICNAME), q->p[1]);
        break;
    case 10:
        fits = PutValue(c, h.bname, c.Len(HV_BNAME), q->p[0]) && PutValue(c, h.cname, c.Len(HV_CNAME), q->p[1]) &&
               PutValue(c, h.tname, c.Len(HV_TNAME), q->p[2]);
        break;
    default:
        fits = PutValue(c, h.cname, c.Len(HV_CNAME), q->p[0]) && PutValue(c, h.tname, c.Len(HV_TNAME), q->p[1]);
        break;
    }
    q->output = 0;
    if (!fits || !c.Has(id))
        return Leave(c, 0, __LINE__);   // no catalog name is that long; no sequences before 7.20
    if (q->input == 5 || q->input == 6) {
        const int16_t count = q->p[2] ? *static_cast<const int16_t*>(q->p[2]) : 0;
        h.parm_count = count;
        if (!q->p[3])
            id = q->input == 5 ? ST_CNS_FUN : ST_CNS_PRC;
        else if (q->input == 5) {
            h.parm_signature.len = static_cast<uint16_t>(2 * std::clamp<int16_t>(count, 0, 90));
            std::memcpy(h.parm_signature.data, q->p[3], h.parm_signature.len);
        }
    }
    h.card = 0;
    const int32_t rc = Run(c, id);
    if (rc == 100)
        return Leave(c, 0, __LINE__);
    if (rc)
        return DbmsError(c, __LINE__);
    switch (q->input) {
    case 1: case 10:
        XlateChar(c.In, &h.type);
        q->output = static_cast<uint8_t>(h.type);
        break;
    case 8: case 9:
        TakeIn(c, HV_TBNAME);
        TakeIn(c, HV_TBCREATOR);
        // The table's schema as catalog services names it, without the
        // catalog's padding: else the conflict would be another table.
        TrimBlanks(h.tbcreator, sizeof h.tbcreator);
        if (c.Ca.sqlwarn[1] == 'W' || !PutConflict(q->p[2], h.tbname, c.Len(HV_TBNAME)) ||
            !PutConflict(q->p[3], h.tbcreator, c.Len(HV_TBCREATOR)))
            return TooLong(c, __LINE__, "ConflictName");
        if (q->input == 8) {
            for (char* letter : {&h.t1, &h.t2, &h.t3})
                XlateChar(c.In, letter);
            q->event = h.t1;
            q->time = h.t2;
            q->granularity = h.t3;
        }
        q->output = 1;
        break;
    case 11: q->output = 'S'; break;
    default: q->output = h.card > 0; break;
    }
    return Leave(c, 0, __LINE__);
}

// The requests whose statements 7.10 and 6.10 lack: sequences; 6.10 also
// the routine texts.
bool RequestHasStatements(const Call& c, int16_t typeCall)
{
    switch (typeCall) {
    case DB2_RQ_GSEQ: return c.Has(ST_GSEQ);
    case DB2_RQ_QLST: return c.Has(ST_QLST_OPEN);
    case DB2_RQ_FTXT: return c.Has(ST_FTXT);
    case DB2_RQ_PTXT: return c.Has(ST_PTXT);
    default: return true;
    }
}

// A request whose statements the release's package has not: 7005 naming
// the function and the request.
int16_t Unserved(Call& c, int16_t typeCall)
{
    ENV_ThrdDesc* td = c.Td();
    std::snprintf(td->WorkBuff, sizeof td->WorkBuff, "%s Type=%hd", c.Site().Func, typeCall);
    td->Edata.ExtCode = CSSERR_INFO_UNAVAIL;
    KqtSetToken(td->Edata.Token1, td->WorkBuff);
    return Leave(c, CSSERR_INFO_UNAVAIL, __LINE__);
}

}  // namespace db2esql

using namespace db2esql;

int16_t Db2ESql(void* hCtlgConn, uint8_t* pBRec, int16_t typeCall)
{
    Call c;
    if (int16_t rc = 0; !Db2Begin(c, hCtlgConn, typeCall, &rc))
        return rc;
    if (c.Udb5())
        return Db2ESql0520(c, pBRec, typeCall);
    if (!RequestHasStatements(c, typeCall))
        return Unserved(c, typeCall);
    switch (typeCall) {
    case DB2_RQ_GTBL: return GetTable(c, reinterpret_cast<CSS_TblRec*>(pBRec));
    case DB2_RQ_ETBL: return ExtendedTable(c, reinterpret_cast<CSS_TblRec*>(pBRec));
    case DB2_RQ_TLST: return ListTables(c, reinterpret_cast<CSS_TLCtlRec*>(pBRec));
    case DB2_RQ_VTXT: return ViewText(c, reinterpret_cast<s_CSS_ViewRec*>(pBRec));
    case DB2_RQ_GSPC: return GetSpace(c, reinterpret_cast<CSS_TspRec*>(pBRec));
    case DB2_RQ_SLST: return ListSpaces(c, reinterpret_cast<CSS_SLCtlRec*>(pBRec));
    case DB2_RQ_GSIG: return GetSignature(c, reinterpret_cast<s_CSS_DBSigRec*>(pBRec));
    case DB2_RQ_GPKD: return PrimaryKey(c, reinterpret_cast<CSS_PKRec*>(pBRec));
    case DB2_RQ_PLST: return ListPrimaryKeys(c, reinterpret_cast<CSS_PLCtlRec*>(pBRec));
    case DB2_RQ_GUDT: return UserType(c, reinterpret_cast<CSS_UdtRec*>(pBRec));
    case DB2_RQ_GCOL: return Columns(c, reinterpret_cast<CSS_ColRec*>(pBRec));
    case DB2_RQ_ECOL: return ExtColumns(c, reinterpret_cast<CSS_ColRec*>(pBRec));
    case DB2_RQ_ULST: return ListUserTypes(c, reinterpret_cast<CSS_ULCtlRec*>(pBRec));
    case DB2_RQ_GIDX: return Indexes(c, reinterpret_cast<CSS_IdxRec*>(pBRec));
    case DB2_RQ_ILST: return ListIndexes(c, reinterpret_cast<CSS_ILCtlRec*>(pBRec));
    case DB2_RQ_GREL: return Relationships(c, reinterpret_cast<CSS_Cid_RelSet*>(pBRec));
    case DB2_RQ_GCON: return KeyPairs(c, reinterpret_cast<CSS_RelConSet*>(pBRec));
    case DB2_RQ_RLST: return ListRelationships(c, reinterpret_cast<CSS_RLCtlRec*>(pBRec));
    case DB2_RQ_CLST: return ListCreators(c, reinterpret_cast<CSS_CLCtlRec*>(pBRec));
    case DB2_RQ_GCHK: return Checks(c, reinterpret_cast<CSS_CheckRec*>(pBRec));
    case DB2_RQ_GSYN: return AliasOf(c, reinterpret_cast<s_CSS_SynRec*>(pBRec));
    case DB2_RQ_YLST: return ListAliases(c, reinterpret_cast<s_CSS_YLCtlRec*>(pBRec));
    case DB2_RQ_ESRV: return Dependencies(c, reinterpret_cast<s_SrvAcqDep*>(pBRec));
    case DB2_RQ_GSEQ: return Sequence(c, reinterpret_cast<CSS_SeqRec*>(pBRec));
    case DB2_RQ_QLST: return ListSequences(c, reinterpret_cast<CSS_QLCtlRec*>(pBRec));
    case DB2_RQ_GFUN: return Functions(c, reinterpret_cast<s_CSS_ProcRec*>(pBRec));
    case DB2_RQ_GPRC: return Procedures(c, reinterpret_cast<s_CSS_ProcRec*>(pBRec));
    case DB2_RQ_FTXT: return FunctionText(c, reinterpret_cast<s_CSS_ProcRec*>(pBRec));
    case DB2_RQ_PTXT: return ProcedureText(c, reinterpret_cast<s_CSS_ProcRec*>(pBRec));
    case DB2_RQ_FLST: return ListRoutines(c, reinterpret_cast<s_CSS_FLCtlRec*>(pBRec));
    case DB2_RQ_CNSP: return NameSpace(c, reinterpret_cast<s_CSS_CNS_Rec*>(pBRec));
    case DB2_RQ_GTRI: return Triggers(c, reinterpret_cast<s_CSS_TrigRec*>(pBRec));
    case DB2_RQ_TTXT: return TriggerText(c, reinterpret_cast<s_CSS_TrigRec*>(pBRec));
    default: return Leave(c, 0, __LINE__);   // 5, 13, 14, 19, below 0, above 36: nothing to run
    }
}
