// aplcdynm - binding, life cycle and message table of apply processing.
#include "aplint.h"

// Codes 16500 to 16533 in the stored order, then the extract file open
// errors and the table validation errors: 81 rows and the end row.
static const s_KQT_CompErrMsg APLErrMsg[] = {
    {16500, "APL_ERROR", "An Apply error occurred"},
    {16501, "APL_CANCEL", "Product asked for abort"},
    {16502, "APLERR_DBERR", "DBMS Error"},
    {16503, "APLERR_ERR_ROW_LIMIT_EXCEEDED", "Too many error rows"},
    {16504, "APLERR_NO_TABLES", "No tables in Input List"},
    {16505, "APLERR_COL_NOT_FOUND", "Input Column not found among DBMS Cols for Tbl"},
    {16506, "APLERR_INVALID_VIEW", "View has invalid state"},
    {16507, "APLERR_DBALIAS_UNKNOWN", "DBAlias name not found"},
    {16508, "APLERR_TBL_NOT_FOUND", "Table not found"},
    {16509, "APLERR_JOINED_VIEW", "Joined views not supported"},
    {16510, "APLERR_AP_XFCOL_NOT_IN_INPUT", "Apply XF PKCol was not in Zelvo Def Input"},
    {16511, "APLERR_CR_XFCOL_NOT_IN_INPUT", "Conflict Resolution XF PKCol was not in Zelvo Def Input"},
    {16512, "APLERR_APPLY_CR_PK_MISMATCH", "PK Cols do not match between Apply and Conflict Resolution"},
    {16513, "APLERR_TBL_NOT_IN_PROC_ORDER", "Input Zelvora Table not in the Process Order Table"},
    {16514, "APLERR_SEL_AUTH", "Select Authorization error"},
    {16515, "APLERR_INS_AUTH", "Insert Authorization error"},
    {16516, "APLERR_UPD_AUTH", "Update Authorization error"},
    {16517, "APLERR_DEL_AUTH", "Delete Authorization error"},
    {16518, "APLERR_DELALL_AUTH", "DelAll Authorization error"},
    {16519, "APLERR_NO_TBLS_FOUND", "None of the input tables are on the Apply XF"},
    {16520, "APLERR_DUP_TABLES", "Duplicate tables or view base tables in input tbl list"},
    {16521, "APLERR_DELALL_CONSTRAINT", "DelAll Constraint error"},
    {16522, "APLERR_DELALL_DBERR", "DelAll DBMS Error"},
    {16523, "APLERR_CREXIT_MISSING", "Conflict Resolution Exit DLL Name missing"},
    {16524, "APLERR_CREXIT_LOADERR", "Could not load Connflict Resolution Exit DLL of find function"},
    {16525, "APLERR_CREXIT_FUNC", "Conflict Resolution Exit DLL does not contain export func"},
    {16526, "APLERR_CREXIT_ABORT", "Conflict Resolution Exit indicated to Abort the Apply process"},
    {16527, "APLERR_CREXIT_ABEND", "Conflict Resolution Exit Abended"},
    {16528, "APLERR_CREXIT_INVALID_RC", "Conflict Resolution Exit returned an unexpected return code"},
    {16531, "APLERR_APEXIT_ABORT", "Apply Exit indicated to Abort the Apply process"},
    {16532, "APLERR_APEXIT_ABEND", "Apply Exit Abended"},
    {16533, "APLERR_APEXIT_INVALID_RC", "Apply Exit returned an unexpected return code"},
    {16534, "APLERR_RESTART_DIFFERS",
     "The restart would apply a table into another table, or its rows otherwise, than the run it goes on from"},
    {16529, "APLERR_COMT_UPD_PT_FAILED", "Process Table Update failed"},
    {16530, "APLERR_LOG_EXIT_ABORT", "Log exit indicated Abort"},
    {16600, "APLERR_INVALID_XF", "Open:Extract file not built"},
    {16601, "APLERR_CONTROL_MISMATCH", "Open:Control file is not for supplied data file"},
    {16602, "APLERR_EXTRACT_IS_CONTROL", "Open:Extract file is a control file (no data)"},
    {16603, "APLERR_INVALID_CONTROL", "Open:Control file not built"},
    {16604, "APLERR_OPENERR_XF", "Open:Extract file didn't open"},
    {16605, "APLERR_OPENERR_CONTROL", "Open:Control file didn't open"},
    {16606, "APLERR_FILE_FULL", "XF or Control File is full"},
    {16607, "APLERR_MISSING_PTE", "Open:Process Tbl entry missing on restart/retry"},
    {16608, "APLERR_INVALID_MODE", "Open:Restart or Retry specified incorrectly"},
    {16609, "APLERR_INUSE_DS", "Extract of Control file in use"},
    {16611, "APLERR_UNSUPPORTED_XF", "Open:XF is newer than XFM version"},
    {16612, "APLERR_INVALID_FLOAT_FORMAT", "Open:XF float format invalid"},
    {16613, "APLERR_INVALID_INT_FORMAT", "Open:XF int format invalid"},
    {16614, "APLERR_INVALID_CP", "XF code page invalid"},
    {16615, "APLERR_MEM_HEAP_OPEN_FAILED", "Open:Heap open failed"},
    {16616, "APLERR_NO_INDEX_IN_XF",
     "Open:Mode=XFMODE_READ_PK was specified, but no embedded index in extract file"},
    {16617, "APLERR_MEM_UNPACK_FAILED_ON_XFTABLES", ""},
    {16618, "APLERR_MEM_PACK_FAILED_ON_XFTABLES", ""},
    {16700, "APLERR_COL_CM_TRANSFORM_COMPILE_FAILED", "Val:Col transform compile failed"},
    {16701, "APLERR_NO_SOURCE_AND_NO_DEFAULT",
     "Val:There are destcols with no source that are NOT NULL and have no default"},
    {16702, "APLERR_INVALID_PK", "Val:PK col is SpecReg"},
    {16703, "APLERR_NOT_INSERTABLE", "Val:There are dest cols with a source that are not insertable"},
    {16704, "APLERR_PK_NOT_USED", "Val:All Primary keys not used"},
    {16705, "APLERR_NO_COLS_MATCH", "Val:There are no cols on XF that match dest"},
    {16706, "APLERR_PK_NOT_FOUND", "Val:Primary key not found"},
    {16707, "APLERR_INVALID_KQT_PK", "Val:Invalid KQT primary key"},
    {16708, "APLERR_CSS_TBL_PK_FAILED", "Val:CSS PK request failed"},
    {16709, "APLERR_RDB_DEFINE_COL_FAILED", "Val:RDB_DefineCol failed"},
    {16710, "APLERR_GET_CM_STRING_FAILED", "Val:DSS_GetCMString failed"},
    {16711, "APLERR_COLS_DROPPED", "Val:pDCol XFCOLs set by caller, but out column count not equal to in count"},
    {16712, "APLERR_XF_TBL_NOT_FOUND", "Val:Dest Table not found"},
    {16713, "APLERR_MAP_NOT_FOUND", "Val:ColMap not found"},
    {16714, "APLERR_INVALID_LIT_VALUE", "Val:Literal is invalid"},
    {16715, "APLERR_INVALID_LIT_TYPE", "Val:Lit is wrong type"},
    {16716, "APLERR_INVALID_CONVERSION", "Val:Columns not compatible"},
    {16717, "APLERR_INVALID_SR_TYPE", "Val:SpecReg wrong type"},
    {16718, "APLERR_SRC_NOT_FOUND", "Val:Src col not in XF"},
    {16719, "APLERR_INVALID_EXPR", "Val:The expression could not be parsed"},
    {16720, "APLERR_NOT_NULLABLE", "Val:Null is specified as src but dest cannot be Null"},
    {16721, "APLERR_CSS_COL_ATTR_FAILED", "Val:CSS_COL_ATTR failed"},
    {16722, "APLERR_CSS_TBL_COLS_FAILED", "Val:CSS_TBL_COLS failed"},
    {16723, "APLERR_NO_COLS_SPECIFIED", "Val:No columns specified to Col List create"},
    {16724, "APLERR_INVALID_COL", "Val:col is SpecReg in context where this is not allowed"},
    {16725, "APLERR_COL_NOT_USED", "Val:col has no source in context where this is not allowed"},
    {16726, "APLERR_COL_MAP_INVALID_FOR_PK_LOOKUP",
     "Val:col map spec is invalid when performing PK access using embedded index"},
    {16727, "APLERR_RDB_GET_HCONN_FAILED", "Val:RDB_GethConn failed"},
    {16728, "APLERR_RDB_GET_EXPR_SEMANTICS_FAILED", "Val:RDB_GetExprSemantics failed"},
    {0, nullptr, nullptr},
};
// Checked at build time: 82 message rows plus the closing row of code 0 and null pointers make 83.
// Adding one code gives 84 elements and stops the build until the number is raised with it. Only
// the count is tested, so a duplicated code or a row out of place passes.
static_assert(sizeof APLErrMsg / sizeof APLErrMsg[0] == 83, "82 rows and the end row");

// The table for tests that check its rows.
const s_KQT_CompErrMsg* AplMessageTable() { return APLErrMsg; }

// Reads the component vector afresh at each call instead of caching it, so it follows whatever
// EnvBind holds at that moment. The slot may be null, and the cast would hide a wrong type, so a
// caller has to test the result before it writes through it, as QHdynamn does.
static APL_PubFunc* aplgfloc() { return static_cast<APL_PubFunc*>(EnvBind.pCompVec[KQT_COMP_APL]); }

// Makes the apply codes known to the environment by handing it APLErrMsg under the component's
// number. It has no failure path: the caller gets KQT_SUCCESS in every case. APL_ProcessTerm is
// its counterpart and takes the table back.
int16_t APL_ProcessInit(void)
{
    // The frame is a local whose address goes to the environment, so EnvKnlFrmEpi has to run
    // before this function returns. A return added between the two calls would skip it.
    s_Env_Frame frame;
    envgfloc()->EnvKnlFrmPro(&frame, KQT_COMP_APL);
    // Only the pointer is handed over. APLErrMsg has static storage, so it outlives this call,
    // which a table built on the stack would not.
    envgfloc()->EnvSetCompEMsg(KQT_COMP_APL, APLErrMsg);
    envgfloc()->EnvKnlFrmEpi(&frame, KQT_COMP_APL);
    return KQT_SUCCESS;
}

// Puts null in place of the table that APL_ProcessInit registered. QHdynamn does the same when it
// clears the entry points, so the withdrawal may run twice in one shutdown; the second call just
// sets null again. Unlike the init, it opens no environment frame.
void APL_ProcessTerm(void)
{
    envgfloc()->EnvSetCompEMsg(KQT_COMP_APL, nullptr);
}

// Apply keeps no thread block: a request lives on the caller's stack and heap.
int16_t APL_ThreadAct(void)
{
    return KQT_SUCCESS;
}

// Empty because APL_ThreadAct acquires nothing. The function must still exist, since QHdynamn
// stores its address in the vector; anything APL_ThreadAct comes to allocate would have to be
// released here.
void APL_ThreadTerm(void) {}

// Binds or unbinds the component. Mode 1 stores the entry points; any other value, 0 or 2 alike,
// sets them to null and withdraws the message table. Filling does not register the messages: that
// waits for APL_ProcessInit. Repeating a call with the same mode stores the same values again.
void QHdynamn(int16_t mode)
{
    APL_PubFunc* v = aplgfloc();
    bool fill = mode == 1;
    // Without a vector there is nothing to fill or clear, and no error is reported. The message
    // table below is withdrawn outside this test, so an unbind with a null vector still drops the
    // environment's pointer to it.
    if (v) {
        // One flag drives all the slots, so they are filled or cleared together. An entry added to
        // APL_PubFunc needs its own line here: otherwise a fill leaves it as it was, and an unbind
        // would leave an address in this library behind.
        v->pAplProcessInit = fill ? APL_ProcessInit : nullptr;
        v->pAplProcessTerm = fill ? APL_ProcessTerm : nullptr;
        v->pAplThreadAct = fill ? APL_ThreadAct : nullptr;
        v->pAplThreadTerm = fill ? APL_ThreadTerm : nullptr;
        // This slot and the next carry the actual requests, while the four above are the process
        // and thread life cycle.
        v->pAplApply = fill ? APLApply : nullptr;
        v->pAplStandAloneDeleteAll = fill ? APLStandAloneDeleteAll : nullptr;
    }
    // The environment keeps a pointer to the table, which lives in this library.
    if (!fill)
        envgfloc()->EnvSetCompEMsg(KQT_COMP_APL, nullptr);
}
