// cssifrow - the release tables of the Informix drivers: the traits of 9.21
// and 7.23 and the row tables of every catalog procedure's parameters and
// result columns, built once for each release's widths (owner, name and
// synonym location columns; text pieces and the signature keep theirs).
// Everything a release changes is in this file.
#include "cssifx.h"

#include <iterator>

namespace {

// Rows: INTEGER (22, 2) signed or not, SMALLINT (21, 1), CHAR(1) (2, 0),
// VARCHAR(n) (4, 13); nullable only in the violation-table query's rows.
#define SI(n) {n, 22, 2, 4, 0, 0, 0, 1}
// Differs from SI only in the last field, which is 1 for signed columns; both are 4 bytes wide.
#define IN(n) {n, 22, 2, 4, 0, 0, 0, 0}
#define SM(n) {n, 21, 1, 2, 0, 0, 0, 1}
#define CH(n) {n, 2, 0, 1, 0, 0, 0, 0}
#define VC(n, w) {n, 4, 13, w, 0, 0, 0, 0}
// The seventh field makes the column nullable; otherwise the row equals that of VC.
#define VN(n, w) {n, 4, 13, w, 0, 0, 1, 0}
// Adjacent literals join, so C16("Idx_C") yields the 16 SMALLINT rows Idx_C01 to Idx_C16.
#define C16(p) SM(p "01"), SM(p "02"), SM(p "03"), SM(p "04"), SM(p "05"), SM(p "06"), SM(p "07"), SM(p "08"), \
    SM(p "09"), SM(p "10"), SM(p "11"), SM(p "12"), SM(p "13"), SM(p "14"), SM(p "15"), SM(p "16")
// One key column as a pair, name and order flag. The number is turned into text as written, so 01
// keeps its zero. N is the template's parameter, which ties this macro and K16 to the inside of
// Tables.
#define KN(k) VC("Idx_N" #k, N), CH("Idx_O" #k)
#define K16 KN(01), KN(02), KN(03), KN(04), KN(05), KN(06), KN(07), KN(08), KN(09), KN(10), KN(11), KN(12), \
    KN(13), KN(14), KN(15), KN(16)

// O is the width of owners, N of names and L of synonym locations. A list is handed to the cursor
// together with the record it describes, so a row added, moved or widened here needs the same
// change in that record.
template <int O, int N, int L>
struct Tables {
    static constexpr s_RDB_ImportColDef TblBDef[] = {SI("Tar_Tsp"), SI("Tar_Tid"), SI("Tar_Rows"), SI("Tar_Fext"),
        SI("Tar_Next"), SM("Tar_Cols"), CH("Tar_Type"), CH("Tar_Lock"), VC("Tar_Uid", O), VC("Tar_Obj", N),
        VC("Syn_Loc", L), VC("Syn_Uid", O), VC("Syn_Obj", N)};
    static constexpr s_RDB_ImportColDef TblEDef[] = {SI("Tbl_Chks"), IN("Tbl_Itrg"), IN("Tbl_Utrg"), IN("Tbl_Dtrg"),
        VC("Tbl_Dnam", N)};
    static constexpr s_RDB_ImportColDef VueEDef[] = {IN("Txt_Len")};
    // The piece width is a constant shared by both releases, so it takes no template parameter.
    static constexpr s_RDB_ImportColDef VueBDef[] = {SM("Vue_Seqn"), SM("Vue_TxtL"), VC("Vue_Text", IFX_VUE_PIECE)};
    static constexpr s_RDB_ImportColDef TblSin[] = {VC("Src_Uid", O), VC("Src_Obj", N)};
    static constexpr s_RDB_ImportColDef TblEin[] = {IN("Src_Tid")};
    static constexpr s_RDB_ImportColDef FDsBDef[] = {IN("Dsp_Blob"), IN("Dsp_Temp"), IN("Dsp_Tid"), IN("Dsp_Flag"),
        VC("Dsp_Uid", O), VC("Dsp_Nam", N)};
    static constexpr s_RDB_ImportColDef DspSin[] = {VC("Src_Nam", N)};
    static constexpr s_RDB_ImportColDef ColBDef[] = {SM("Col_Num"), SM("Col_Typ"), SM("Col_Len"), CH("Col_Dft"),
        VC("Col_Nam", N)};
    static constexpr s_RDB_ImportColDef ColEDef[] = {IN("Nnc_Cid"), SM("Col_Num"), CH("Blb_Typ"), CH("Dft_Typ"),
        CH("Obj_Sta"), VC("Blb_Nam", N), VC("Nnc_Uid", O), VC("Nnc_Nam", N), VC("Dft_Txt", IFX_DFT_TEXT)};
    static constexpr s_RDB_ImportColDef ChkBDef[] = {IN("Chk_Num"), SM("Chk_Col"), CH("Obj_Sta"), VC("Chk_Uid", O),
        VC("Chk_Nam", N)};
    // Text comes in numbered pieces, with the sequence and length ahead of the piece. The width of
    // 32 holds for both releases.
    static constexpr s_RDB_ImportColDef ChkBTxt[] = {SM("Chk_Seq"), SM("Chk_TxtL"), VC("Chk_Txt", 32)};
    static constexpr s_RDB_ImportColDef ChkSin[] = {IN("Src_Cid")};
    // 25 rows: 9 of the index itself, then 16 key columns. The key columns are a fixed set, with
    // Key_Cnt ahead of them.
    static constexpr s_RDB_ImportColDef IdxBDef[] = {VC("Idx_Uid", O), VC("Idx_Nam", N), CH("Idx_Typ"), CH("Idx_Cls"),
        CH("Idx_Pkr"), CH("Idx_Unq"), CH("Idx_Dri"), CH("Obj_Sta"), SM("Key_Cnt"), C16("Idx_C")};
    static constexpr s_RDB_ImportColDef UnqBDef[] = {IN("Unq_Cid"), CH("Obj_Sta"), VC("Unq_Uid", O), VC("Unq_Nam", N),
        VC("Unq_Idx", N)};
    // Also 25 rows, but the 16 key columns stand third to eighteenth, between the count and the
    // index's type.
    static constexpr s_RDB_ImportColDef PkdBDef[] = {IN("Pkd_Cid"), SM("Key_Cnt"), C16("Pkd_C"), CH("Pki_Typ"),
        CH("Pki_Cls"), CH("Obj_Sta"), VC("Pkd_Uid", O), VC("Pkd_Nam", N), VC("Pki_Uid", O), VC("Pki_Nam", N)};
    static constexpr s_RDB_ImportColDef RelBDef[] = {IN("Dep_Rid"), VC("Rel_Uid", O), VC("Rel_Nam", N), CH("Par_Typ"),
        VC("Dep_Idx", N), VC("Par_Idx", N), IN("Par_Rid"), CH("Upd_Rul"), CH("Del_Rul"), CH("Obj_Sta"),
        VC("Dep_Uid", O), VC("Dep_Nam", N), IN("Dep_Tid"), VC("Par_Uid", O), VC("Par_Nam", N), IN("Par_Tid")};
    static constexpr s_RDB_ImportColDef RelSin[] = {VC("Src_Uid", O)};
    // 32 rows, the 16 dependent columns first and then the 16 parent columns.
    static constexpr s_RDB_ImportColDef ConBDef[] = {C16("Dep_C"), C16("Par_C")};
    static constexpr s_RDB_ImportColDef ConSin[] = {IN("Dep_Tid"), IN("Par_Tid"), VC("Dep_Idx", N), VC("Par_Idx", N)};
    static constexpr s_RDB_ImportColDef PltBDef[] = {VC("Src_Uid", O), VC("Src_Tbl", N)};
    static constexpr s_RDB_ImportColDef PltSin[] = {SM("Lst_Mode"), VC("Uid_Pat", O), VC("Tbl_Pat", N)};
    static constexpr s_RDB_ImportColDef TltBDef[] = {IN("Tar_Rows"), CH("Tar_Type"), VC("Tar_Uid", O),
        VC("Tar_Obj", N)};
    static constexpr s_RDB_ImportColDef TltSin[] = {SM("Lst_Mode"), CH("Obj_Type1"), CH("Obj_Type2"), CH("Obj_Type3"),
        CH("Obj_Type4"), VC("Uid_Pat", O), VC("Obj_Pat", N)};
    static constexpr s_RDB_ImportColDef RltBDef[] = {VC("Dep_Uid", O), VC("Dep_Nam", N), VC("Rel_Nam", N),
        VC("Par_Uid", O), VC("Par_Nam", N)};
    static constexpr s_RDB_ImportColDef RltSin[] = {SM("Scn_Mod"), VC("Uid_Pat", O), VC("Tbl_Pat", N),
        VC("Rel_Pat", N)};
    static constexpr s_RDB_ImportColDef CltBDef[] = {VC("Src_Cid", O)};
    static constexpr s_RDB_ImportColDef CltSin[] = {VC("Cid_Pat", O)};
    static constexpr s_RDB_ImportColDef DltBDef[] = {IN("Dsp_Tid"), IN("Dsp_Flag"), VC("Dsp_Uid", O),
        VC("Dsp_Nam", N)};
    // 38 rows: 6 of the table and index, then 16 pairs of key name and order flag. Here the keys
    // come by name, not by number as in IdxBDef.
    static constexpr s_RDB_ImportColDef IltBDef[] = {VC("Tbl_Uid", O), VC("Tbl_Nam", N), VC("Idx_Uid", O),
        VC("Idx_Nam", N), CH("Idx_Typ"), SM("Key_Cnt"), K16};
    static constexpr s_RDB_ImportColDef IltSin[] = {SM("Exc_Typ"), SM("Inc_Typ")};
    static constexpr s_RDB_ImportColDef SigBDef[] = {VC("Tar_Sig", 64)};
    static constexpr s_RDB_ImportColDef SigSin[] = {VC("Src_Dbn", N)};
    static constexpr s_RDB_ImportColDef CNS_Sin[] = {VC("Obj_Uid", O), VC("Obj_Nam", N), VC("Qual_Nam", N),
        VC("Qual_Uid", O), IN("Obj_Type"), IN("DB_ANSI")};
    static constexpr s_RDB_ImportColDef CNS_Def[] = {CH("Fnd_Type"), VC("Cnft_Uid", O), VC("Cnft_Name", N)};
    // The violations query joins the diagnostics table with OUTER, so its owner and name can be
    // null. All four columns are declared nullable and VioName tests the indicator of each.
    static constexpr s_RDB_ImportColDef VioBDef[] = {VN("Vio_Uid", O), VN("Vio_Name", N), VN("Dia_Uid", O),
        VN("Dia_Name", N)};
    static constexpr s_RDB_ImportColDef DepSin[] = {VC("Dep_Uid", O)};
    // The two type columns are single letters; Dependencies turns them into numeric types and the
    // dependency mode.
    static constexpr s_RDB_ImportColDef DepBDef[] = {VC("Req_Cid", O), VC("Req_Nam", N), CH("Req_Typ"),
        VC("Ref_Cid", O), VC("Ref_Nam", N), CH("Ref_Typ")};
    static constexpr s_RDB_ImportColDef TriBDef[] = {IN("Tri_Num"), IN("Txt_Len"), CH("Tri_Evnt"), VC("Tri_Uid", O),
        VC("Tri_Nam", N), CH("Tri_Sta")};
    static constexpr s_RDB_ImportColDef TriBTxt[] = {CH("Tri_Type"), SM("Tri_Seqn"), SM("Tri_TxtL"),
        VC("Tri_Text", 256)};
    static constexpr s_RDB_ImportColDef PrcBDef[] = {IN("Prc_Num"), IN("Txt_Len"), VC("Prc_Uid", O),
        VC("Prc_Nam", N)};
    static constexpr s_RDB_ImportColDef PrcBTxt[] = {SM("Prc_Seqn"), SM("Prc_TxtL"), VC("Prc_Text", 256)};
    // Syn_RLoc takes L, so it is 64 wide for 9.21 and 37 for 7.23, as Syn_Loc is in TblBDef.
    static constexpr s_RDB_ImportColDef SynBDef[] = {IN("Syn_STid"), IN("Syn_LTid"), CH("Syn_SMod"), CH("Syn_LTyp"),
        VC("Syn_SUid", O), VC("Syn_SObj", N), VC("Syn_LUid", O), VC("Syn_LObj", N), VC("Syn_RLoc", L)};
    static constexpr s_RDB_ImportColDef FltSin[] = {SM("Lst_Mode"), VC("Src_Uid", O), VC("Src_Obj", N)};
    static constexpr s_RDB_ImportColDef FltBDef[] = {VC("Prc_Uid", O), VC("Prc_Nam", N)};
    static constexpr s_RDB_ImportColDef YltBDef[] = {CH("Syn_SMod"), CH("Syn_LTyp"), VC("Syn_SUid", O),
        VC("Syn_SObj", N), VC("Syn_LUid", O), VC("Syn_LObj", N)};

// The count is taken from the array itself, so it follows when rows are added or removed.
#define R(t) {t, static_cast<int16_t>(std::size(t))}
    // A list is known by its place here, so a new one must go to the same place in kCounts, and
    // IFX_LIST_COUNT must grow with it.
    static constexpr IfxRows Block[IFX_LIST_COUNT] = {R(TblBDef), R(TblEDef), R(VueEDef), R(VueBDef), R(TblSin),
        R(TblEin), R(FDsBDef), R(DspSin), R(ColBDef), R(ColEDef), R(ChkBDef), R(ChkBTxt), R(ChkSin), R(IdxBDef),
        R(UnqBDef), R(PkdBDef), R(RelBDef), R(RelSin), R(ConBDef), R(ConSin), R(PltBDef), R(PltSin), R(TltBDef),
        R(TltSin), R(RltBDef), R(RltSin), R(CltBDef), R(CltSin), R(DltBDef), R(IltBDef), R(IltSin), R(SigBDef),
        R(SigSin), R(CNS_Sin), R(CNS_Def), R(VioBDef), R(DepSin), R(DepBDef), R(TriBDef), R(TriBTxt), R(PrcBDef),
        R(PrcBTxt), R(SynBDef), R(FltSin), R(FltBDef), R(YltBDef)};
#undef R
};

// The row counts of the lists, in the block's order.
constexpr int16_t kCounts[IFX_LIST_COUNT] = {13, 5, 1, 3, 2, 1, 6, 1, 5, 9, 5, 3, 1, 25, 5, 25, 16, 1, 32, 4, 2, 3,
                                             4, 7, 5, 4, 1, 1, 4, 38, 2, 1, 1, 6, 3, 4, 1, 6, 6, 4, 4, 3, 9, 3, 2, 6};
// Compares row counts only, at compile time. Column order, widths and the places of lists with
// equal counts must be kept right by hand: TriBTxt and PrcBDef, for example, both have 4 rows.
constexpr bool CountsMatch(const IfxRows* b)
{
    for (int i = 0; i < IFX_LIST_COUNT; ++i)
        if (b[i].Count != kCounts[i])
            return false;
    return true;
}
// Checks both releases, with the same widths that IfxRowTables uses. A row lost from or added to a
// list stops the build until kCounts agrees.
static_assert(CountsMatch(Tables<32, 64, 64>::Block) && CountsMatch(Tables<8, 18, 37>::Block));

// The release number comes first. The widths 32, 64, 64 and 8, 18, 37 are repeated as template
// arguments in IfxRowTables, so a change must be made in both places.
const IfxTraits kReleases[] = {
    {21, "CSSIFXV0921", "cssci92", "KQTI92V101_", 32, 64, 64, 67},
    {20, "CSSIFXV0723", "cssci72", "KQTI72V103_", 8, 18, 37, 48},
};

}  // namespace

// Null means that the release is not supported; callers must test for it.
const IfxTraits* IfxTraitsOf(uint8_t ver)
{
    for (const IfxTraits& r : kReleases)
        if (r.Ver == ver)
            return &r;
    return nullptr;
}

// Template arguments must be constants, so each release has its own branch instead of reading its
// widths from kReleases. The tables are static and are not to be freed.
const IfxRows* IfxRowTables(uint8_t ver)
{
    if (ver == 21)
        return Tables<32, 64, 64>::Block;
    if (ver == 20)
        return Tables<8, 18, 37>::Block;
    return nullptr;
}

// Bytes needed for the fixed part and the column lists of one release. Only row counts enter the
// sum, so both releases get the same size although their widths differ.
uint32_t IfxBlockSize(uint8_t ver)
{
    const IfxRows* rows = IfxRowTables(ver);
    size_t size = sizeof(CSS_IFX_ColVec);
    // Each list is rounded up to a multiple of 8, so that the next one starts aligned: 52 becomes
    // 56, and 56 stays 56. For an unknown release rows is null, the loop does not run and only the
    // fixed part is counted.
    for (int i = 0; rows && i < IFX_LIST_COUNT; ++i)
        size += (RdbColListSize(rows[i].Count) + 7) & ~size_t{7};
    return static_cast<uint32_t>(size);
}
