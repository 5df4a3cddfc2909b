// csscsrow - the release tables of the Sybase drivers: the row tables of
// every procedure's input and result (12.5.0, with the lists 11.9.2 and 11.3
// change), the column-vector block of each release, the procedure prefixes,
// the names that differ and the texts of the creator and table lists.
#include "cssyint.h"

#include <iterator>
#include <vector>

namespace {

// Rows in the notation of the procedures' row tables (the environment's
// codes of the Sybase types, no terminator room): varchar n (3, 12, n),
// char n (1, 11, n), smallint (21, 2, 2), int (22, 3, 4), tinyint (20, 1,
// 1), bit (16, 13, 1).
#define V(n) {"@" n, 3, 12, 30, 0, 0, 0, 0}
// The at sign is joined to the name by literal concatenation, so these macros take string literals
// and not pointers. VT("ViewText") gives "@ViewText" as a varchar of 255, where V would give 30.
#define VT(n) {"@" n, 3, 12, 255, 0, 0, 0, 0}
#define C(n) {"@" n, 1, 11, 1, 0, 0, 0, 0}
#define SM(n) {"@" n, 21, 2, 2, 0, 0, 0, 0}
#define IN(n) {"@" n, 22, 3, 4, 0, 0, 0, 0}
#define TI(n) {"@" n, 20, 1, 1, 0, 0, 0, 0}
#define BI(n) {"@" n, 16, 13, 1, 0, 0, 0, 0}
// For columns whose three codes fit none of the fixed forms above: RAW("SegId", 22, 3, 2) keeps
// the codes of an int but a length of 2.
#define RAW(n, d, t, l) {"@" n, d, t, l, 0, 0, 0, 0}
// Key columns of the index rows: 31 with sort flags (12.5.0, 11.9.2), 16 without (11.3).
#define KS(k) V("cname" #k), C("sort" #k)
// Every KS is two rows, the name and then its sort flag, so this adds 62 rows and the next key is
// two columns on. The number is turned into text: KS(3) gives "@cname3" and "@sort3".
#define KEYS31 KS(1), KS(2), KS(3), KS(4), KS(5), KS(6), KS(7), KS(8), KS(9), KS(10), KS(11), KS(12), KS(13), \
    KS(14), KS(15), KS(16), KS(17), KS(18), KS(19), KS(20), KS(21), KS(22), KS(23), KS(24), KS(25), KS(26),    \
    KS(27), KS(28), KS(29), KS(30), KS(31)
// One row a key, so code that walks these keys steps by one column, against two for KEYS31.
#define KEYS16 V("cname1"), V("cname2"), V("cname3"), V("cname4"), V("cname5"), V("cname6"), V("cname7"), \
    V("cname8"), V("cname9"), V("cname10"), V("cname11"), V("cname12"), V("cname13"), V("cname14"),        \
    V("cname15"), V("cname16")
// Takes the name of a row macro and applies it to 32 names, the 16 FKey columns first and the 16
// PKey columns after them. The two halves of pair k are therefore 16 columns apart.
#define KEYPAIRS(t) t("FKey01"), t("FKey02"), t("FKey03"), t("FKey04"), t("FKey05"), t("FKey06"), t("FKey07"), \
    t("FKey08"), t("FKey09"), t("FKey10"), t("FKey11"), t("FKey12"), t("FKey13"), t("FKey14"), t("FKey15"),   \
    t("FKey16"), t("PKey01"), t("PKey02"), t("PKey03"), t("PKey04"), t("PKey05"), t("PKey06"), t("PKey07"),   \
    t("PKey08"), t("PKey09"), t("PKey10"), t("PKey11"), t("PKey12"), t("PKey13"), t("PKey14"), t("PKey15"),   \
    t("PKey16")

// ---- 12.5.0 (and the tables the other releases share) -------------------------------
const s_RDB_ImportColDef SybTblBDef[] = {SM("CreatorNumId"), IN("ObjectNumId"), SM("ObjectStatus"),
    {"@ObjectType", 1, 11, 2, 0, 0, 0, 0}, V("TblUser"), V("TblName")};
// The first eleven columns stand at the same places in S11TblEDef. The last three, rowpage,
// respage and expsize (11 to 13, counted from 0), do not exist for 11.3, so they can be read only
// for the other two releases.
const s_RDB_ImportColDef SybTblEDef[] = {SM("ObjectStatus"), IN("ObjectStatus2"), SM("ColCount"), IN("RowCount"),
    IN("DelTrigId"), IN("InsTrigId"), IN("UpdTrigId"), IN("TblChkId"), IN("SegStatus"), RAW("SegId", 22, 3, 2),
    V("SegName"), SM("rowpage"), SM("respage"), SM("expsize")};
const s_RDB_ImportColDef SybVueEDef[] = {IN("ViewLen")};
const s_RDB_ImportColDef SybVueBDef[] = {IN("DataLen"), VT("ViewText")};
const s_RDB_ImportColDef SybTblSin[] = {SM("CidUid"), V("CidName"), V("ObjName")};
// Six lists of the block use this one row: the inputs SYB_TBLEQC, SYB_VUESQC, SYB_COLSQC,
// SYB_COLEQC, SYB_IDXSQC and SYB_PKDSQC. A change here changes them all.
const s_RDB_ImportColDef SybObjNum[] = {IN("ObjNum")};   // SybTblEin, SybVueSin, SybColSin, ...
const s_RDB_ImportColDef SybSegBDef[] = {IN("SegStatus"), SM("SegId")};
const s_RDB_ImportColDef SybSegSin[] = {V("SegName")};
// Columns are addressed by position from 0. SybGSig reads Case as column 2, where 'T' makes the
// connection compare names case sensitively, so a row put before it would change that answer
// without any compile error.
const s_RDB_ImportColDef SybSigBDef[] = {V("ProcDate"), V("CurrDB"), C("Case")};
const s_RDB_ImportColDef SybColBDef[] = {TI("ColNum"), TI("ColStat"), SM("UserType"), RAW("DataType", 20, 2, 1),
    IN("ColLen"), TI("NumPrec"), TI("NumScale"), IN("DefValProc"), V("ColName")};
const s_RDB_ImportColDef SybColEDef[] = {TI("colno"), C("ruleval"), C("Sdftval"), C("chkset"), IN("dftid"),
    IN("chkid"), IN("lendft"), IN("seqid"), VT("DftText")};
// The order is tied to the U_ enumeration of the user type members: Name 0, Type 1, Ident 5,
// Allownulls 6, CidName 10, udtid 11. A row moved or inserted here needs the same change there and
// in S19UdtBDef. The udtid row must stay last, because EGET leaves out the last row to form the
// shorter list.
const s_RDB_ImportColDef SybUdtBDef[] = {V("Name"), TI("Type"), IN("Len"), TI("Prec"), TI("Scale"), TI("Ident"),
    BI("Allownulls"), IN("dftid"), IN("chkid"), RAW("cidid", 22, 3, 2), V("CidName"), IN("udtid")};
const s_RDB_ImportColDef SybUdtSin[] = {SM("UdtId")};
// SybGUdt sets the creator as column 0 and the type name as column 1. A value that does not fit
// its 30 bytes ends there as not found, before a statement is built.
const s_RDB_ImportColDef SybUdtFnd[] = {V("CidName"), V("UdtName")};
const s_RDB_ImportColDef SybChkBDef[] = {IN("Chkid"), TI("ColId"), IN("Datlen"), V("Name")};
const s_RDB_ImportColDef SybChkBTxt[] = {IN("seqno"), IN("lendat"), VT("pkgtext")};
// SybGetBDef with Objid in front, so the same column is one place further on here: Datlen is 2 in
// this table and 1 in that one. Default and rule searches share it.
const s_RDB_ImportColDef SybFndFDef[] = {IN("Objid"), SM("CidUid"), IN("Datlen"), V("ObjName"), V("CidName")};
const s_RDB_ImportColDef SybGetBDef[] = {SM("CidUid"), IN("Datlen"), V("ObjName"), V("CidName")};
const s_RDB_ImportColDef SybTxtBDef[] = {IN("Datlen"), VT("pkgtext")};   // default, rule, trigger, routine texts
const s_RDB_ImportColDef SybFndSin[] = {V("CidName"), V("ObjName")};
// Fourteen columns precede the keys, which puts cname1 at 14, sort1 at 15 and sort31 at 75, 76
// rows in all. Key k, counted from 1, has its name at 14 + 2 * (k - 1).
const s_RDB_ImportColDef SybIdxBDef[] = {V("idxname"), V("segname"), C("dupval"), C("ignkey"), C("ignrow"),
    C("pkdidx"), C("unqidx"), C("clsidx"), SM("status"), IN("status2"), SM("fillfact"), SM("rowpage"),
    SM("respage"), SM("keycnt"), KEYS31};
// Five columns precede the keys here, so cname1 is column 5 and sort1 column 6; the key offsets of
// SybIdxBDef do not apply.
const s_RDB_ImportColDef SybIltBDef[] = {V("cidname"), V("tblname"), V("idxname"), C("unqidx"), SM("keycnt"), KEYS31};
const s_RDB_ImportColDef SybIltSin[] = {SM("ExclType"), SM("InclType")};
const s_RDB_ImportColDef SybPkdBDef[] = {V("colname"), SM("keyseq"), RAW("pkidxid", 21, 3, 2), V("pkidxname")};
const s_RDB_ImportColDef SybRelBDef[] = {V("DepCidName"), V("DepTblName"), V("RelName"), V("ParCidName"),
    V("ParTblName"), SM("DepUid"), SM("ParUid"), IN("ConId"), V("ParDBName"), V("DepDBName")};
const s_RDB_ImportColDef SybRelSin[] = {SM("CidUid"), V("CidName")};
// KeyCnt is column 0, so FKey01 is column 1 and PKey01 column 17. The table has 33 rows whatever
// the number of keys in use.
const s_RDB_ImportColDef SybConBDef[] = {SM("KeyCnt"), KEYPAIRS(TI)};
const s_RDB_ImportColDef SybConSin[] = {IN("ConId")};
const s_RDB_ImportColDef SybPltBDef[] = {V("CidName"), V("TblName")};
const s_RDB_ImportColDef SybPltSin[] = {V("CidPattern"), V("TblPattern")};
const s_RDB_ImportColDef SybTltBDef[] = {V("CidName"), V("TblName"), C("TblType"), IN("RowCnt")};
// The three object types come first, which is why SybTLst sets the creator pattern as column 3 and
// the table pattern as column 4.
const s_RDB_ImportColDef SybTltSin[] = {SM("ObjType1"), SM("ObjType2"), SM("ObjType3"), V("CidPattern"),
    V("TblPattern")};
const s_RDB_ImportColDef SybRltBDef[] = {V("DepCidName"), V("DepTblName"), V("RelName"), V("ParCidName"),
    V("ParTblName")};
const s_RDB_ImportColDef SybRltSin[] = {V("CidPattern"), V("TblPattern"), V("RelPattern")};
const s_RDB_ImportColDef SybCltBDef[] = {V("CidName"), SM("CidNum")};
const s_RDB_ImportColDef SybSltBDef[] = {V("SegName")};
const s_RDB_ImportColDef SybCltSin[] = {V("CidPattern")};
const s_RDB_ImportColDef SybCNS_Sin[] = {V("CreatorName"), V("ObjectName"), V("QualifierName"),
    V("QualifierCreator"), IN("ObjType")};
const s_RDB_ImportColDef SybCNS_Def[] = {V("FoundObjType"), IN("Status"), V("ConflictName"), V("ConflictCreator")};
const s_RDB_ImportColDef SybDepSin[] = {SM("CidUid"), V("CidName")};
const s_RDB_ImportColDef SybDepBDef[] = {SM("ReqUid"), V("ReqCName"), V("ReqOName"), SM("ReqType"), SM("RefUid"),
    V("RefCName"), V("RefOName"), SM("RefType"), C("DepType")};
const s_RDB_ImportColDef SybTriDef[] = {IN("Id"), SM("Uid"), IN("TextLen"), IN("InsId"), IN("UpdId"), IN("DelId"),
    IN("ObjectStatus2"), V("Owner"), V("Name")};
const s_RDB_ImportColDef SybPrcSin[] = {V("Owner"), V("Name"), SM("Type")};
const s_RDB_ImportColDef SybPrcDef[] = {IN("ObjNum"), SM("Uid"), IN("TextLen"), IN("ObjStat2"), V("CidName"),
    V("ObjName")};
// Only the 12.5.0 block holds this list; Derive drops it for 11.9.2, and 11.3 is derived from that
// block.
const s_RDB_ImportColDef SybFltSin[] = {V("Owner"), V("Name"), SM("TypVar1"), SM("TypVar2")};
const s_RDB_ImportColDef SybFltDef[] = {V("ObjName"), V("CidName"), SM("Type")};
// SybULst sets both patterns as columns 0 and 1 and the selection mode as column 2, passed as an
// unsigned byte to suit the tiny integer.
const s_RDB_ImportColDef SybSelSin[] = {V("Owner"), V("Name"), TI("SelMode")};   // UDT, rule, default lists
const s_RDB_ImportColDef SybSelDef[] = {V("Owner"), V("Name")};

// ---- 11.9.2: lengths as tiny integers, the routine inputs without "Type" -----------
const s_RDB_ImportColDef S19ColBDef[] = {TI("ColNum"), TI("ColStat"), SM("UserType"), RAW("DataType", 20, 2, 1),
    TI("ColLen"), TI("NumPrec"), TI("NumScale"), IN("DefValProc"), V("ColName")};
const s_RDB_ImportColDef S19UdtBDef[] = {V("Name"), TI("Type"), TI("Len"), TI("Prec"), TI("Scale"), TI("Ident"),
    BI("Allownulls"), IN("dftid"), IN("chkid"), RAW("cidid", 22, 3, 2), V("CidName"), IN("udtid")};
const s_RDB_ImportColDef S19PrcSin[] = {V("Owner"), V("Name")};
const s_RDB_ImportColDef S19FltDef[] = {V("ObjName"), V("CidName")};

// ---- 11.3 ---------------------------------------------------------------------------
const s_RDB_ImportColDef S11TblEDef[] = {SM("ObjectStatus"), SM("ObjectStatus2"), SM("ColCount"), IN("RowCount"),
    IN("DelTrigId"), IN("InsTrigId"), IN("UpdTrigId"), IN("TblChkId"), IN("SegStatus"), RAW("SegId", 22, 2, 2),
    V("SegName")};
// Without the length column the text is column 0. It is column 1 in SybTxtBDef and column 2 in
// SybChkBTxt, both of which this table replaces for 11.3.
const s_RDB_ImportColDef S11TxtBDef[] = {VT("pkgtext")};   // every text list of 11.3 ("ViewText" for views)
const s_RDB_ImportColDef S11VueBDef[] = {VT("ViewText")};
const s_RDB_ImportColDef S11ChkBDef[] = {IN("Chkid"), TI("ColId"), V("Name")};
const s_RDB_ImportColDef S11FndFDef[] = {IN("Objid"), SM("CidUid"), V("ObjName"), V("CidName")};
const s_RDB_ImportColDef S11GetBDef[] = {SM("CidUid"), V("ObjName"), V("CidName")};
// Status, status2, fillfact and respage are absent, so rowpage moves from column 11 to 8 and
// keycnt from 13 to 9. The keys start at 10, giving 26 rows.
const s_RDB_ImportColDef S11IdxBDef[] = {V("idxname"), V("segname"), C("dupval"), C("ignkey"), C("ignrow"),
    C("pkdidx"), C("unqidx"), C("clsidx"), SM("rowpage"), SM("keycnt"), KEYS16};
const s_RDB_ImportColDef S11IltBDef[] = {V("cidname"), V("tblname"), V("idxname"), C("unqidx"), SM("keycnt"), KEYS16};
// Without ObjectStatus2, Owner moves from column 7 to 6 and Name from 8 to 7.
const s_RDB_ImportColDef S11TriDef[] = {IN("Id"), SM("Uid"), IN("TextLen"), IN("InsId"), IN("UpdId"), IN("DelId"),
    V("Owner"), V("Name")};
const s_RDB_ImportColDef S11PrcDef[] = {IN("ObjNum"), SM("Uid"), IN("TextLen"), SM("ObjStat2"), V("CidName"),
    V("ObjName")};

// The count comes from the array itself, so it follows when rows are added or removed. The
// argument must be a real array, since std::size does not accept a pointer.
#define E(list, rows) {list, rows, static_cast<int16_t>(std::size(rows))}
// The SybUdtBGet rows are the first eleven of SybUdtBDef (without "@udtid").
#define EGET(rows) {SYB_UDTGET, rows, static_cast<int16_t>(std::size(rows) - 1)}

// The full set of 64 lists, from which the other two blocks are derived; a new list has to be
// entered here first. These objects are filled in order of definition during static
// initialisation, so this vector must stand above kBlock119, that above kBlock11, and each above
// the traits that take its data().
const std::vector<SybBlockEntry> kBlock125 = {
    E(SYB_TBLREC, SybTblBDef), E(SYB_TBLEXP, SybTblEDef), E(SYB_VUEEXP, SybVueEDef), E(SYB_VUETXT, SybVueBDef),
    E(SYB_TBLSQC, SybTblSin), E(SYB_TBLEQC, SybObjNum), E(SYB_VUESQC, SybObjNum), E(SYB_SEGREC, SybSegBDef),
    E(SYB_SEGSQC, SybSegSin), E(SYB_COLREC, SybColBDef), E(SYB_COLEXP, SybColEDef), E(SYB_COLSQC, SybObjNum),
    E(SYB_COLEQC, SybObjNum), E(SYB_UDTREC, SybUdtBDef), EGET(SybUdtBDef), E(SYB_UDTSQC, SybUdtSin),
    E(SYB_UDTFND, SybUdtFnd), E(SYB_CHKREC, SybChkBDef), E(SYB_CHKTXT, SybChkBTxt), E(SYB_DFTFND, SybFndFDef),
    E(SYB_DFTREC, SybGetBDef), E(SYB_DFTTXT, SybTxtBDef), E(SYB_DFTSQC, SybFndSin), E(SYB_RULFND, SybFndFDef),
    E(SYB_RULREC, SybGetBDef), E(SYB_RULTXT, SybTxtBDef), E(SYB_RULSQC, SybFndSin), E(SYB_IDXREC, SybIdxBDef),
    E(SYB_IDXSQC, SybObjNum), E(SYB_PKDREC, SybPkdBDef), E(SYB_PKDSQC, SybObjNum), E(SYB_RELREC, SybRelBDef),
    E(SYB_RELSQC, SybRelSin), E(SYB_CONREC, SybConBDef), E(SYB_CONSQC, SybConSin), E(SYB_PLTREC, SybPltBDef),
    E(SYB_PLTSQC, SybPltSin), E(SYB_TLTREC, SybTltBDef), E(SYB_TLTSQC, SybTltSin), E(SYB_RLTREC, SybRltBDef),
    E(SYB_RLTSQC, SybRltSin), E(SYB_CLTREC, SybCltBDef), E(SYB_CLTSQC, SybCltSin), E(SYB_SLTREC, SybSltBDef),
    E(SYB_ILTREC, SybIltBDef), E(SYB_ILTSQC, SybIltSin), E(SYB_SIGREC, SybSigBDef), E(SYB_CNSSQC, SybCNS_Sin),
    E(SYB_CNSREC, SybCNS_Def), E(SYB_DEPSQC, SybDepSin), E(SYB_DEPREC, SybDepBDef), E(SYB_TRIREC, SybTriDef),
    E(SYB_TRITXT, SybTxtBDef), E(SYB_PRCSQC, SybPrcSin), E(SYB_PRCREC, SybPrcDef), E(SYB_PRCTXT, SybTxtBDef),
    E(SYB_FLTSQC, SybFltSin), E(SYB_FLTREC, SybFltDef), E(SYB_ULTSQC, SybSelSin), E(SYB_ULTREC, SybSelDef),
    E(SYB_LLTSQC, SybSelSin), E(SYB_LLTREC, SybSelDef), E(SYB_ELTSQC, SybSelSin), E(SYB_ELTREC, SybSelDef),
};
// A later release's block: `from` without the list `drop`, with the lists
// of `changes` built from other rows.
std::vector<SybBlockEntry> Derive(const std::vector<SybBlockEntry>& from, int drop,
                                  std::initializer_list<SybBlockEntry> changes)
{
    // Traced for 11.9.2: 64 entries come in, SYB_FLTSQC is dropped, five are exchanged and 63 go
    // out. For 11.3 all 63 stay and sixteen are exchanged.
    std::vector<SybBlockEntry> out;
    // The entry is taken by value, so exchanging it below leaves the block it came from as it was.
    for (SybBlockEntry e : from) {
        // The -1 passed for 11.3 stands for no list to drop.
        if (e.List == drop)
            continue;
        // A change takes the place of the entry with the same list number, which keeps the order
        // of the lists. A change for a list that `from` lacks has no effect and gives no message.
        for (const SybBlockEntry& c : changes)
            if (c.List == e.List)
                e = c;
        out.push_back(e);
    }
    return out;
}

// 11.9.2: no procedure list input of its own, lengths as tiny integers.
const std::vector<SybBlockEntry> kBlock119 =
    Derive(kBlock125, SYB_FLTSQC,
           {E(SYB_COLREC, S19ColBDef), E(SYB_UDTREC, S19UdtBDef), EGET(S19UdtBDef), E(SYB_PRCSQC, S19PrcSin),
            E(SYB_FLTREC, S19FltDef)});
// 11.3: fewer columns in the object, text, index and trigger lists.
const std::vector<SybBlockEntry> kBlock11 =
    Derive(kBlock119, -1,
           {E(SYB_TBLEXP, S11TblEDef), E(SYB_VUETXT, S11VueBDef), E(SYB_CHKREC, S11ChkBDef),
            E(SYB_CHKTXT, S11TxtBDef), E(SYB_DFTFND, S11FndFDef), E(SYB_DFTREC, S11GetBDef),
            E(SYB_DFTTXT, S11TxtBDef), E(SYB_RULFND, S11FndFDef), E(SYB_RULREC, S11GetBDef),
            E(SYB_RULTXT, S11TxtBDef), E(SYB_IDXREC, S11IdxBDef), E(SYB_ILTREC, S11IltBDef),
            E(SYB_TRIREC, S11TriDef), E(SYB_TRITXT, S11TxtBDef), E(SYB_PRCREC, S11PrcDef),
            E(SYB_PRCTXT, S11TxtBDef)});
#undef E
#undef EGET

// Holds one pair of null pointers and no names; SYB_CALL gives it to all three releases.
const char* const kNoExcept[][2] = {{nullptr, nullptr}};

// Where the SQL Server members shared with this family find each of their
// lists in the Sybase block: the list of the same name (the object number
// inputs are all SYB_TBLEQC's rows).
#define AT(n) int8_t{SYB_##n}
// Indexed by the SQL Server list number, with the Sybase list number as the value, so a new entry
// must go at the place its MSS_ name has in the enumeration. One map serves all releases, and it
// therefore names SYB_FLTSQC although only 12.5.0 has that list. The braces make a list number too
// large for int8_t a compile error.
const int8_t kSybLists[MSS_LIST_COUNT] = {
    AT(TBLREC), AT(TBLEXP), AT(VUEEXP), AT(VUETXT), AT(TBLSQC), AT(TBLEQC), AT(SEGREC), AT(SEGSQC),
    AT(COLREC), AT(COLEXP), AT(UDTREC), AT(UDTGET), AT(UDTSQC), AT(UDTFND), AT(CHKREC), AT(CHKTXT),
    AT(DFTFND), AT(DFTREC), AT(DFTTXT), AT(DFTSQC), AT(RULFND), AT(RULREC), AT(RULTXT), AT(RULSQC),
    AT(IDXREC), AT(PKDREC), AT(RELREC), AT(RELSQC), AT(CONREC), AT(CONSQC), AT(PLTREC), AT(PLTSQC),
    AT(TLTREC), AT(TLTSQC), AT(RLTREC), AT(RLTSQC), AT(CLTREC), AT(CLTSQC), AT(SLTREC), AT(ILTREC),
    AT(ILTSQC), AT(SIGREC), AT(CNSSQC), AT(CNSREC), AT(DEPSQC), AT(DEPREC), AT(TRIREC), AT(TRITXT),
    AT(PRCSQC), AT(PRCREC), AT(PRCTXT), AT(FLTSQC), AT(FLTREC), AT(COLSQC), AT(ULTSQC), AT(ULTREC),
    AT(LLTSQC), AT(LLTREC), AT(ELTSQC), AT(ELTREC)};
#undef AT
static_assert(MSS_ELTREC == MSS_LIST_COUNT - 1 && MSS_COLSQC == 53, "the map follows MssList's order");

// The call's part: Ver, function and module prefixes, procedure prefix, the
// creator and table lists' texts and ObjType1..3 (12.5.0 and 11.9.2 the
// same), the lists' places, 11.3.
#define SYB_CALL(ver, fn, mod, prefix, syb11)                                                       \
    {ver, fn, mod, prefix, kNoExcept, 30, nullptr, 0, false, "Entered Cid=%s", "Exit", "Entered Cid=%s Tbl=%s", \
     "Exit", "GetLstEle Cid=%s,Tbl=%s", {1, 2, 3}, "Exit", "Entered DBAlias=%s Cid=%s Obj=%s", "Exit",            \
     "DBAlias=%s Cid=%s,Tbl=%s", "Cid=%s,Tbl=%s", kSybLists, syb11}

// The shared call names the procedures of the release's table.
SybTraits Named(SybTraits t)
{
    // SYB_CALL does not mention these names, so the release's spelling reaches the shared members
    // through this copy: ConDetail becomes CSSGETCNDETAIL for 12.5.0 but CSSGETCONDETAIL for 11.3.
    // The signature and find-type names are not copied, because SybGSig and SybGUdt read them from
    // Names directly.
    t.Call.ConDetail = t.Names[SYB_CONDETAIL];
    t.Call.NameSpace = t.Names[SYB_NAMESPACE];
    t.Call.ProcList = t.Names[SYB_PROCLIST];
    return t;
}
// The names carry no prefix; it is put in front when a statement is built, as in
// KQTS125V0101_CSSGTSIGNATURE. Block pointer and count are taken from the vector here, so the
// vector must not change afterwards.
const SybTraits kSyb125 = Named({SYB_CALL(15, "CSSSYBV12050", "csscs25", "KQTS125V0101_", false), "12.5.0", "RXvCSSS3",
                           kBlock125.data(), static_cast<int16_t>(kBlock125.size()),
                           {"CSSGETCNDETAIL", "CSSGTSIGNATURE", "CSSCHCKNAMESPC", "CSSGETPROCLST", "CSSFNDDATATYPE"},
                           false});
const SybTraits kSyb119 = Named({SYB_CALL(14, "CSSSYBV11092", "csscs19", "KQTS119V0109_", false), "11.9.2", "RXvCSSS2",
                           kBlock119.data(), static_cast<int16_t>(kBlock119.size()),
                           {"CSSGETCNDETAIL", "CSSGTSIGNATURE", "CSSCHCKNAMESPC", "CSSGETPROCLST", "CSSFNDDATATYPE"},
                           false});
SybTraits Make11()
{
    // The 11.3 flag is given twice, inside SYB_CALL for the shared call and at the end for the
    // Sybase traits. Both must agree, as different members read different copies.
    SybTraits t = {SYB_CALL(13, "CSSSYBV11000", "csscs11", "KQTS11V0107_", true), "11.3", "RXvCSSS1", kBlock11.data(),
                   static_cast<int16_t>(kBlock11.size()),
                   {"CSSGETCONDETAIL", "CSSGETSIGNATURE", "CSSCHECKNAMESPC", "CSSGETPROCLST", "CSSFNDDATATYPE"},
                   true};
    // The entry texts are formats whose arguments are the same for every release: SybCLst passes
    // one string and SybTLst two. A replacement must keep the number, order and type of the
    // conversions it replaces.
    t.Call.CLstEntry = "Get CidList Entered Cid=%s";
    t.Call.CLstExit = "Get CidList Exit";
    t.Call.TLstEntry = "TblList Entered Cid=%s Tbl=%s";
    t.Call.TLstExit = "Get TblList Exit";
    t.Call.GTblExit = "Get BaseTable Exit";
    t.Call.ETblEntry = "Get ExtTable Entered DBAlias=%s Cid=%s Obj=%s";
    t.Call.ETblExit = "Get ExtTable Exit";
    return Named(t);
}
const SybTraits kSyb11 = Make11();
#undef SYB_CALL

}  // namespace

// Gives a pointer to a static table, which the caller must not free. SybRel of each driver
// dereferences the result without a test, so the cases 13, 14 and 15 must remain; a caller with
// any other number has to expect null.
const SybTraits* SybTraitsOf(uint8_t ver)
{
    switch (ver) {
    case 15: return &kSyb125;
    case 14: return &kSyb119;
    case 13: return &kSyb11;
    default: return nullptr;
    }
}

uint32_t SybBlockSize(const SybTraits& r)
{
    // Build allocates the block with this size and passes the same Block and BlockCount for
    // filling it, so size and contents must come from the same traits.
    return MssBlockBytes(sizeof(CSS_SYB_ColVec), r.Block, r.BlockCount);
}

uint32_t SybBlockSize32(const SybTraits& r)
{
    // No structure size is passed here: sizeof(CSS_SYB_ColVec) would measure the pointers of the
    // current build, not 32-bit ones.
    return MssBlockBytes32(r.Block, r.BlockCount);
}
