// csscproc - process and thread life cycle of catalog services: the anchor
// with its filters, heaps and sunk texts, the thread blocks, the cache reset,
// and the message table.
#include "cssint.h"


// Each row holds the code, its identifier and the text. The table is registered by its address
// alone, without a count, so the row with code 0 has to stay last. The first row has to stay first
// as well, because unbinding recognises this table by the address of that row's identifier.
const s_KQT_CompErrMsg CSSErrMsg[] = {
    {CSSERR_PBLKFAIL, "CSSERR_PBLKFAIL", "Acquire ProcessBlk failed"},
    {CSSERR_TBLKFAIL, "CSSERR_TBLKFAIL", "Acquire ThreadBlk failed"},
    {CSSERR_NODBMS_SUPPORT, "CSSERR_NODBMS_SUPPORT", "DBMS version no longer supported"},
    {CSSERR_INVALID_HANDLE, "CSSERR_INVALID_HANDLE", "Invalid Table Handle"},
    {CSSWARN_ATTR_NOT_AVAIL, "CSSWARN_ATTR_NOT_AVAIL", "Attribute(s) not in DBMS Catalog"},
    {CSSERR_TBL_NOT_FOUND, "CSSERR_TBL_NOT_FOUND", "Table Not in DBMS Catalog"},
    {CSSERR_DBALIAS_UNKNOWN, "CSSERR_DBALIAS_UNKNOWN", "DBAlias Not in KQT Dir"},
    {CSSERR_INFO_UNAVAIL, "CSSERR_INFO_UNAVAIL", "DBMS does not support access to data"},
    {CSSERR_PK_NOT_FOUND, "CSSERR_PK_NOT_FOUND", "PK not defined, or incomplete for View"},
    {CSSERR_INVALID_PK, "CSSERR_INVALID_PK", "KQT PK has invalid cols"},
    {CSSERR_DLL_NOT_FOUND, "CSSERR_DLL_NOT_FOUND", "CSS DBMS DLL load error"},
    {CSSERR_INVALID_VIEW, "CSSERR_INVALID_VIEW", "View not operational or sync error"},
    {CSSERR_VIEWSYNC, "CSSERR_VIEWSYNC", "View parsing found inconsistencies"},
    {CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", "Required parameter not specified"},
    {CSSERR_FK_NOT_FOUND, "CSSERR_FK_NOT_FOUND", "FK not defined."},
    {CSSERR_REMOTE_TABLE, "CSSERR_REMOTE_TABLE", "Operation not valid for Remote Table"},
    {CSSERR_NOT_TABLE, "CSSERR_NOT_TABLE", "Operation not valid for View"},
    {CSSERR_INVALID_FK, "CSSERR_INVALID_FK", "KQT FK has invalid cols"},
    {CSSERR_INVALID_REL, "CSSERR_INVALID_REL", "Relationship datatype mismatch"},
    {CSSERR_CID_NOT_FOUND, "CSSERR_CID_NOT_FOUND", "Creator Not in DBMS"},
    {CSSERR_OBJECT_NOT_FOUND, "CSSERR_OBJECT_NOT_FOUND", "DDL Object not found"},
    {CSSERR_DDLOBJECT_ERROR, "CSSERR_DDLOBJECT_ERROR", "Table(s) had errors during processing"},
    {CSSERR_PRODUCT_ABORT, "CSSERR_PRODUCT_ABORT", "Product requested DDL acquire abort"},
    {CSSERR_OBJ_NOT_FOUND, "CSSERR_OBJ_NOT_FOUND", "CheckNameSpace found no object"},
    {CSSERR_NAME_CONFLICT, "CSSERR_NAME_CONFLICT", "CheckNameSpace name conflict"},
    {CSSERR_TYPE_CONFLICT, "CSSERR_TYPE_CONFLICT", "CheckNameSpace type conflict"},
    {CSSERR_UNNAMED_OBJECT, "CSSERR_UNNAMED_OBJECT", "DBMS object has no name"},
    {CSSERR_OBJ_NOT_CREATABLE, "CSSERR_OBJ_NOT_CREATABLE", "CheckNameSpace object not found, not creatable"},
    {CSSERR_OBJ_INCOMPLETE, "CSSERR_OBJ_INCOMPLETE", "Object definition in Catalog is incomplete"},
    {CSSERR_FILTERFAIL, "CSSERR_FILTERFAIL", "Filter Error Cache Access"},
    {CSSERR_DFILTERFAIL, "CSSERR_DFILTERFAIL", "Filter Error DBAlias Chain"},
    {CSSERR_CFILTERFAIL, "CSSERR_CFILTERFAIL", "Filter Error Creator Chain"},
    {CSSERR_OFILTERFAIL, "CSSERR_OFILTERFAIL", "Filter Error Object Chain"},
    {CSSERR_DEPCTLGATEFAIL, "CSSERR_DEPCTLGATEFAIL", "Gate Error DBAlias DepCtl"},
    {CSSERR_DEPCTLHEAPFAIL, "CSSERR_DEPCTLHEAPFAIL", "DepGraph Heap operation"},
    {CSSERR_DBAHEAPFAIL, "CSSERR_DBAHEAPFAIL", "DBAlias Heap Error"},
    {CSSERR_RECHEAPFAIL, "CSSERR_RECHEAPFAIL", "Record Heap Error"},
    {CSSERR_STRSINKFAIL, "CSSERR_STRSINKFAIL", "Could not Sink Text value"},
    {CSSERR_BINDCHAINFAIL, "CSSERR_BINDCHAINFAIL", "Bind Chain error"},
    {CSSERR_CTLBLKFAIL, "CSSERR_CTLBLKFAIL", "Control Block Mgmt Failure"},
    {CSSERR_DBMSDLLFAIL, "CSSERR_DBMSDLLFAIL", "DBMS DLL Load Failure"},
    {CSSERR_DSSCALLFAIL, "CSSERR_DSSCALLFAIL", "DirSrv Function failed"},
    {CSSERR_CREDBALIASERR, "CSSERR_CREDBALIASERR", "Create of DBAlias failed"},
    {CSSERR_CRECIDERR, "CSSERR_CRECIDERR", "Create of CID failed"},
    {CSSERR_CREOBJERR, "CSSERR_CREOBJERR", "Create of OBJECT failed"},
    {CSSERR_CRETBLERR, "CSSERR_CRETBLERR", "Create of TABLE failed"},
    {CSSERR_CREIDXERR, "CSSERR_CREIDXERR", "Create of INDEX failed"},
    {CSSERR_CRECOLERR, "CSSERR_CRECOLERR", "Create of COLUMN failed"},
    {CSSERR_CREPKRERR, "CSSERR_CREPKRERR", "Create of PK failed"},
    {CSSERR_CREBTBERR, "CSSERR_CREBTBERR", "Create of BASETBL failed"},
    {CSSERR_CACHENOTFND, "CSSERR_CACHENOTFND", "Cache Element not found"},
    {CSSERR_BADTIMESTAMP, "CSSERR_BADTIMESTAMP", "Shadow Timestamp mismatch"},
    {CSSERR_CRELNKERR, "CSSERR_CRELNKERR", "Create of RelLink failed"},
    {CSSERR_LOCLNKERR, "CSSERR_LOCLNKERR", "Locate RelLink failed"},
    {CSSERR_CRECONERR, "CSSERR_CRECONERR", "Create of Constraint failed"},
    {CSSERR_LOCCONERR, "CSSERR_LOCCONERR", "Locate Constraint failed"},
    {CSSERR_CREXRFERR, "CSSERR_CREXRFERR", "Create of View Xref failed"},
    {CSSERR_LOCXRFERR, "CSSERR_LOCXRFERR", "Locate View Xref failed"},
    {CSSERR_INCXRFERR, "CSSERR_INCXRFERR", "Incomplete View Xref"},
    {CSSERR_CREDDLERR, "CSSERR_CREDDLERR", "Create DDL Object failed"},
    {CSSERR_UDT_NOT_FOUND, "CSSERR_UDT_NOT_FOUND", "User Type Not in DBMS Catalog"},
    {CSSERR_RULE_NOT_FOUND, "CSSERR_RULE_NOT_FOUND", "Rule Not in DBMS Catalog"},
    {CSSERR_DFLT_NOT_FOUND, "CSSERR_DFLT_NOT_FOUND", "Default Not in DBMS Catalog"},
    {0, "", ""},
};

// ---- the DBMS data type tables ---------------------------------------------------
namespace {

// A row whose name is blank-padded to `width` (the padding belongs to the
// name; a longer name stays as it is).
constexpr s_CSSInt_DBMS_DataType Dt(const char* name, int width, uint8_t cls, uint8_t code, int16_t icode,
                                    int16_t ucode, int16_t tcode)
{
    // Zeroes the whole row, so the bytes of the name that the loops below do not reach are already
    // terminators.
    s_CSSInt_DBMS_DataType r{};
    int n = 0;
    // Stops one byte short of the array, as the padding loop does, so that even a cut name keeps
    // its closing zero.
    for (; name[n] && n < static_cast<int>(sizeof r.DName) - 1; ++n)
        r.DName[n] = name[n];
    // Continues from the end of the name: "CHAR" with width 8 gets four blanks. "uniqueidentifier"
    // has 16 characters, so width 13 adds none, and width 0 never pads.
    for (; n < width && n < static_cast<int>(sizeof r.DName) - 1; ++n)
        r.DName[n] = ' ';
    r.DClass = cls;
    r.DCode = code;
    r.ICode = icode;
    r.UCode = ucode;
    r.TCode = tcode;
    return r;
}
// The row that ends every table.
constexpr s_CSSInt_DBMS_DataType kDtEnd = Dt("", 0, 99, 199, 0, 0, 0);

// The same type name is stored differently per DBMS: "CHAR" is followed by 14 blanks in the Db2
// table, 4 in the Mvs table, 5 in the Ora table and none in the Odbc table. A comparison has to
// take the padding into account.
constexpr int kDb2Width = 18;
constexpr int kMvsWidth = 8;
constexpr int kOraWidth = 9;
constexpr int kSqlWidth = 13;   // Sybase and SQL Server

}  // namespace

// Class 99 with code 199 also appears in ordinary rows such as DATALINK, so that pair does not
// mark the end of a table; the empty name does. Some types are listed under two spellings with
// equal values, CHAR and CHARACTER for example, and a first-match search by code finds the earlier
// one.
const s_CSSInt_DBMS_DataType CSS_DTableDb2Lob[] = {
    Dt("INTEGER", kDb2Width, 6, 22, 4, 1, 0),          Dt("SMALLINT", kDb2Width, 6, 21, 5, 1, 0),
    Dt("DOUBLE", kDb2Width, 6, 25, 8, 1, 0),           Dt("REAL", kDb2Width, 6, 24, 7, 1, 0),
    Dt("DECIMAL", kDb2Width, 6, 27, 3, 1, 0),          Dt("BIGINT", kDb2Width, 6, 23, -5, 1, 0),
    Dt("BOOLEAN", kDb2Width, 5, 16, -7, 1, 0),         Dt("CHAR", kDb2Width, 1, 1, 1, 1, 0),
    Dt("CHARACTER", kDb2Width, 1, 1, 1, 1, 0),         Dt("VARCHAR", kDb2Width, 3, 3, 12, 1, 0),
    Dt("LONGVAR", kDb2Width, 3, 3, -1, 0, 0),          Dt("LONG VARCHAR", kDb2Width, 3, 3, -1, 0, 0),
    Dt("DATALINK", kDb2Width, 99, 199, -400, 1, 0),    Dt("BLOB", kDb2Width, 9, 71, -98, 0, 0),
    Dt("CLOB", kDb2Width, 9, 70, -99, 0, 0),           Dt("DBCLOB", kDb2Width, 99, 199, -350, 0, 0),
    Dt("GRAPHIC", kDb2Width, 99, 199, -95, 1, 0),      Dt("VARGRAPH", kDb2Width, 99, 199, -96, 1, 0),
    Dt("VARGRAPHIC", kDb2Width, 99, 199, -96, 1, 0),   Dt("LONGVARG", kDb2Width, 99, 199, -97, 0, 0),
    Dt("LONG VARGRAPHIC", kDb2Width, 99, 199, -97, 0, 0), Dt("DATE", kDb2Width, 7, 40, 9, 1, 0),
    Dt("TIME", kDb2Width, 7, 42, 10, 1, 0),            Dt("TIMESTMP", kDb2Width, 7, 43, 11, 1, 0),
    Dt("TIMESTAMP", kDb2Width, 7, 43, 11, 1, 0),       Dt("REF", kDb2Width, 99, 199, -999, 0, 0),
    Dt("REFERENCE", kDb2Width, 99, 199, -999, 0, 0),   kDtEnd,
};

// Here TCode is filled, except for DOUBLE, REAL and ROWID, where it is 0, so a zero TCode does not
// identify a type. FLOAT and DOUBLE share class 6 and code 25 and are told apart by ICode, 6
// against 8.
const s_CSSInt_DBMS_DataType CSS_DTableMvsLob[] = {
    Dt("INTEGER", kMvsWidth, 6, 22, 4, 1, 496),     Dt("SMALLINT", kMvsWidth, 6, 21, 5, 1, 500),
    Dt("FLOAT", kMvsWidth, 6, 25, 6, 1, 480),       Dt("DOUBLE", kMvsWidth, 6, 25, 8, 1, 0),
    Dt("REAL", kMvsWidth, 6, 24, 7, 1, 0),          Dt("DECIMAL", kMvsWidth, 6, 27, 3, 1, 484),
    Dt("CHAR", kMvsWidth, 1, 1, 1, 1, 452),         Dt("VARCHAR", kMvsWidth, 3, 3, 12, 1, 448),
    Dt("LONGVAR", kMvsWidth, 3, 3, -1, 0, 456),     Dt("GRAPHIC", kMvsWidth, 99, 199, -95, 1, 468),
    Dt("VARG", kMvsWidth, 99, 199, -96, 1, 464),    Dt("LONGVARG", kMvsWidth, 99, 199, -97, 0, 472),
    Dt("DATE", kMvsWidth, 7, 40, 9, 1, 384),        Dt("TIME", kMvsWidth, 7, 42, 10, 1, 388),
    Dt("TIMESTMP", kMvsWidth, 7, 43, 11, 1, 392),   Dt("BLOB", kMvsWidth, 9, 71, -98, 0, 404),
    Dt("CLOB", kMvsWidth, 9, 70, -99, 0, 408),      Dt("DBCLOB", kMvsWidth, 99, 199, -350, 0, 412),
    Dt("ROWID", kMvsWidth, 2, 7, -998, 1, 0),       kDtEnd,
};

// ICode is not unique in this table: VARCHAR2 and NVARCHAR2 both have 1, CHAR and NCHAR both 96,
// CLOB and NCLOB both 112. The first of each pair has a usable class and the second has 99, so the
// order of the rows decides what a first-match search by ICode returns.
const s_CSSInt_DBMS_DataType CSS_DTableOraLob[] = {
    Dt("VARCHAR2", kOraWidth, 3, 3, 1, 0, 0),     Dt("NVARCHAR2", kOraWidth, 99, 199, 1, 0, 0),
    Dt("NUMBER", kOraWidth, 6, 31, 2, 0, 0),      Dt("FLOAT", kOraWidth, 6, 30, 4, 0, 0),
    Dt("LONG", kOraWidth, 9, 70, 8, 0, 0),        Dt("VARCHAR", kOraWidth, 3, 3, 9, 0, 0),
    Dt("NVARCHAR", kOraWidth, 99, 199, 9, 0, 0),  Dt("DATE", kOraWidth, 7, 44, 12, 0, 0),
    Dt("RAW", kOraWidth, 4, 8, 23, 0, 0),         Dt("LONG RAW", kOraWidth, 9, 71, 24, 0, 0),
    Dt("ROWID", kOraWidth, 99, 199, 11, 0, 0),    Dt("CHAR", kOraWidth, 1, 1, 96, 0, 0),
    Dt("NCHAR", kOraWidth, 99, 199, 96, 0, 0),    Dt("MLSLABEL", kOraWidth, 99, 199, 106, 0, 0),
    Dt("REF", kOraWidth, 99, 199, 110, 0, 0),     Dt("CLOB", kOraWidth, 9, 70, 112, 0, 0),
    Dt("NCLOB", kOraWidth, 99, 199, 112, 0, 0),   Dt("BLOB", kOraWidth, 9, 71, 113, 0, 0),
    Dt("BFILE", kOraWidth, 99, 199, 114, 0, 0),   Dt("CFILE", kOraWidth, 99, 199, 115, 0, 0),
    Dt("OBJECT", kOraWidth, 99, 199, 108, 0, 0),  Dt("TABLE", kOraWidth, 99, 199, 122, 0, 0),
    Dt("VARRAY", kOraWidth, 99, 199, 122, 0, 0),  Dt("UROWID", kOraWidth, 99, 199, 208, 0, 0),
    Dt("TIME", kOraWidth, 99, 199, 178, 0, 0),    Dt("TIME_TZ", kOraWidth, 99, 199, 179, 0, 0),
    Dt("TSTMP", kOraWidth, 7, 52, 180, 0, 0),     Dt("TSTMP_TZ", kOraWidth, 7, 53, 181, 0, 0),
    Dt("TSTMP_LZ", kOraWidth, 7, 54, 231, 0, 0),  Dt("INTVL_YY", kOraWidth, 8, 64, 182, 0, 0),
    Dt("INTVL_DD", kOraWidth, 8, 65, 183, 0, 0),  kDtEnd,
};

// UCode differs in every row, whereas ICode and TCode repeat. The nullable form intn shares class,
// code and ICode with int but has UCode 13 instead of 7, and TCode 39 belongs to varchar, sysname
// and nvarchar alike.
const s_CSSInt_DBMS_DataType CSS_DTableSybLob[] = {
    Dt("char", kSqlWidth, 1, 1, 11, 1, 47),           Dt("varchar", kSqlWidth, 3, 3, 12, 2, 39),
    Dt("binary", kSqlWidth, 2, 7, 19, 3, 45),         Dt("varbinary", kSqlWidth, 4, 8, 18, 4, 37),
    Dt("tinyint", kSqlWidth, 6, 20, 1, 5, 48),        Dt("smallint", kSqlWidth, 6, 21, 2, 6, 52),
    Dt("int", kSqlWidth, 6, 22, 3, 7, 56),            Dt("float", kSqlWidth, 6, 25, 6, 8, 62),
    Dt("numeric", kSqlWidth, 6, 32, 17, 10, 63),      Dt("money", kSqlWidth, 6, 33, 8, 11, 60),
    Dt("datetime", kSqlWidth, 7, 45, 10, 12, 61),     Dt("intn", kSqlWidth, 6, 22, 3, 13, 38),
    Dt("floatn", kSqlWidth, 6, 25, 6, 14, 109),       Dt("datetimn", kSqlWidth, 7, 45, 10, 15, 111),
    Dt("bit", kSqlWidth, 5, 16, 13, 16, 50),          Dt("moneyn", kSqlWidth, 6, 33, 8, 17, 110),
    Dt("sysname", kSqlWidth, 3, 3, 12, 18, 39),       Dt("text", kSqlWidth, 9, 70, 14, 19, 35),
    Dt("image", kSqlWidth, 9, 71, 15, 20, 34),        Dt("smallmoney", kSqlWidth, 6, 34, 7, 21, 122),
    Dt("smalldatetime", kSqlWidth, 7, 46, 9, 22, 58), Dt("real", kSqlWidth, 6, 24, 5, 23, 59),
    Dt("nchar", kSqlWidth, 1, 1, 11, 24, 47),         Dt("nvarchar", kSqlWidth, 3, 3, 12, 25, 39),
    Dt("decimal", kSqlWidth, 6, 32, 4, 26, 55),       Dt("decimaln", kSqlWidth, 6, 32, 4, 27, 106),
    Dt("numericn", kSqlWidth, 6, 32, 17, 28, 108),    Dt("unichar", kSqlWidth, 99, 199, 20, 34, 135),
    Dt("univarchar", kSqlWidth, 99, 199, 21, 35, 155), Dt("timestamp", kSqlWidth, 4, 8, 16, 80, 37),
    kDtEnd,
};

// Names are unpadded and only ICode is filled; UCode and TCode are 0 throughout. ICode -3 stands
// in two rows, with VARBINARY ahead of the longer spelling.
const s_CSSInt_DBMS_DataType CSS_DTableOdbcLob[] = {
    Dt("NUMERIC", 0, 6, 28, 2, 0, 0),      Dt("DECIMAL", 0, 6, 28, 3, 0, 0),
    Dt("FLOAT", 0, 6, 25, 6, 0, 0),        Dt("DOUBLE", 0, 6, 25, 8, 0, 0),
    Dt("REAL", 0, 6, 24, 7, 0, 0),         Dt("CHAR", 0, 1, 2, 1, 0, 0),
    Dt("VARCHAR", 0, 3, 4, 12, 0, 0),      Dt("LONG VARCHAR", 0, 9, 70, -1, 0, 0),
    Dt("BINARY", 0, 2, 7, -2, 0, 0),       Dt("VARBINARY", 0, 4, 8, -3, 0, 0),
    Dt("CHAR () FOR BIT DATA", 0, 4, 8, -3, 0, 0), Dt("LONG VARBINARY", 0, 9, 71, -4, 0, 0),
    Dt("TINYINT", 0, 6, 20, -6, 0, 0),     Dt("SMALLINT", 0, 6, 21, 5, 0, 0),
    Dt("INTEGER", 0, 6, 22, 4, 0, 0),      Dt("BIGINT", 0, 6, 29, -5, 0, 0),
    Dt("GUID", 0, 2, 7, -11, 0, 0),        Dt("BIT", 0, 5, 16, -7, 0, 0),
    Dt("DATE", 0, 7, 40, 9, 0, 0),         Dt("TIME", 0, 7, 42, 10, 0, 0),
    Dt("TIMESTAMP", 0, 7, 43, 11, 0, 0),   kDtEnd,
};

// Close to the Sybase table but not interchangeable with it: UCode 24 is nchar there and decimal
// here, and timestamp has class 4, code 8 there but class 2, code 7 here. ICode values differ as
// well.
const s_CSSInt_DBMS_DataType CSS_DTableMsqlLob[] = {
    Dt("char", kSqlWidth, 1, 2, 1, 1, 47),             Dt("varchar", kSqlWidth, 3, 4, 12, 2, 39),
    Dt("binary", kSqlWidth, 2, 7, -2, 3, 45),          Dt("varbinary", kSqlWidth, 4, 8, -3, 4, 37),
    Dt("tinyint", kSqlWidth, 6, 20, -6, 5, 48),        Dt("smallint", kSqlWidth, 6, 21, 5, 6, 52),
    Dt("int", kSqlWidth, 6, 22, 4, 7, 56),             Dt("float", kSqlWidth, 6, 25, 8, 8, 62),
    Dt("numeric", kSqlWidth, 6, 32, 2, 10, 63),        Dt("money", kSqlWidth, 6, 33, 402, 11, 60),
    Dt("datetime", kSqlWidth, 7, 45, 400, 12, 61),     Dt("intn", kSqlWidth, 6, 22, 4, 13, 38),
    Dt("floatn", kSqlWidth, 6, 25, 8, 14, 109),        Dt("datetimn", kSqlWidth, 7, 45, 400, 15, 111),
    Dt("bit", kSqlWidth, 5, 16, -7, 16, 50),           Dt("moneyn", kSqlWidth, 6, 33, 402, 17, 110),
    Dt("sysname", kSqlWidth, 3, 4, 407, 18, 39),       Dt("text", kSqlWidth, 9, 70, 405, 19, 35),
    Dt("image", kSqlWidth, 9, 71, 406, 20, 34),        Dt("smallmoney", kSqlWidth, 6, 34, 403, 21, 122),
    Dt("smalldatetime", kSqlWidth, 7, 46, 401, 22, 58), Dt("real", kSqlWidth, 6, 24, 7, 23, 59),
    Dt("decimal", kSqlWidth, 6, 32, 3, 24, 55),        Dt("numericn", kSqlWidth, 6, 32, 2, 25, 108),
    Dt("decimaln", kSqlWidth, 6, 32, 3, 26, 106),      Dt("timestamp", kSqlWidth, 2, 7, 404, 80, 45),
    kDtEnd,
};

// SQL Server 7.0 and 2000; the two tables differ only in how they classify
// nvarchar and nchar.
#define CSS_M070_ROWS(nvarcharClass, nvarcharCode, ncharClass, ncharCode)                                  \
    Dt("image", kSqlWidth, 9, 71, 406, 34, 34), Dt("text", kSqlWidth, 9, 70, 405, 35, 35),                 \
        Dt("uniqueidentifier", kSqlWidth, 2, 7, -11, 36, 36), Dt("tinyint", kSqlWidth, 6, 20, -6, 48, 48), \
        Dt("smallint", kSqlWidth, 6, 21, 5, 52, 52), Dt("int", kSqlWidth, 6, 22, 4, 56, 56),               \
        Dt("smalldatetime", kSqlWidth, 7, 46, 401, 58, 58), Dt("real", kSqlWidth, 6, 24, 7, 59, 59),       \
        Dt("money", kSqlWidth, 6, 33, 402, 60, 60), Dt("datetime", kSqlWidth, 7, 45, 400, 61, 61),         \
        Dt("float", kSqlWidth, 6, 25, 8, 62, 62), Dt("sql_variant", kSqlWidth, 99, 199, 411, 98, 98),      \
        Dt("ntext", kSqlWidth, 99, 199, 408, 99, 99), Dt("bit", kSqlWidth, 5, 16, -7, 104, 104),           \
        Dt("decimal", kSqlWidth, 6, 32, 3, 106, 106), Dt("numeric", kSqlWidth, 6, 32, 2, 108, 108),        \
        Dt("smallmoney", kSqlWidth, 6, 34, 403, 122, 122), Dt("bigint", kSqlWidth, 6, 23, -5, 127, 127),   \
        Dt("varbinary", kSqlWidth, 4, 8, -3, 165, 165), Dt("varchar", kSqlWidth, 3, 4, 12, 167, 167),      \
        Dt("binary", kSqlWidth, 2, 7, -2, 173, 173), Dt("char", kSqlWidth, 1, 2, 1, 175, 175),             \
        Dt("timestamp", kSqlWidth, 2, 7, 404, 189, 189),                                                    \
        Dt("nvarchar", kSqlWidth, nvarcharClass, nvarcharCode, 410, 231, 231),                              \
        Dt("nchar", kSqlWidth, ncharClass, ncharCode, 409, 239, 239),                                       \
        Dt("sysname", kSqlWidth, 3, 4, 407, 256, 231), kDtEnd

// nvarchar and nchar get 99 and 199, the same pair as ntext and sql_variant. In both variants
// sysname is the one row whose UCode (256) and TCode (231) differ, and it shares that TCode with
// nvarchar.
const s_CSSInt_DBMS_DataType CSS_DTableM070Lob[] = {CSS_M070_ROWS(99, 199, 99, 199)};
// Here nvarchar is classified like varchar (3, 4) and nchar like char (1, 2); ntext keeps 99 and
// 199.
const s_CSSInt_DBMS_DataType CSS_DTableM070NcharLob[] = {CSS_M070_ROWS(3, 4, 1, 2)};
#undef CSS_M070_ROWS

// CHAR has ICode 0, the same value as the closing row, so a scan by ICode must test for the end by
// other means than a zero.
const s_CSSInt_DBMS_DataType CSS_DTableInfxLob[] = {
    Dt("INTEGER", 0, 6, 22, 2, 0, 0),    Dt("SERIAL", 0, 6, 22, 6, 0, 0),     Dt("SMALLINT", 0, 6, 21, 1, 0, 0),
    Dt("INT8", 0, 6, 23, 17, 0, 0),      Dt("SERIAL8", 0, 6, 22, 18, 0, 0),   Dt("FLOAT", 0, 6, 25, 3, 0, 0),
    Dt("SMALLFLOAT", 0, 6, 24, 4, 0, 0), Dt("DECIMAL", 0, 6, 35, 5, 0, 0),    Dt("MONEY", 0, 6, 36, 8, 0, 0),
    Dt("CHAR", 0, 1, 2, 0, 0, 0),        Dt("VARCHAR", 0, 3, 4, 13, 0, 0),    Dt("TEXT", 0, 9, 70, 12, 0, 0),
    Dt("BYTE", 0, 9, 71, 11, 0, 0),      Dt("NCHAR", 0, 1, 2, 15, 0, 0),      Dt("NVARCHAR", 0, 3, 4, 16, 0, 0),
    Dt("DATE", 0, 7, 50, 7, 0, 0),       Dt("DATETIME", 0, 7, 51, 10, 0, 0),  Dt("INTERVAL", 0, 8, 60, 14, 0, 0),
    Dt("BOOLEAN", 0, 5, 16, 45, 0, 0),   kDtEnd,
};

// Points each listed version index at its table; version 36, for instance, gets the Ora table.
// Several versions share one constant table, so the anchor does not own these pointers and nothing
// releases them. Indexes that are not listed, such as 7 or 27, are left as they were in the block.
void CssAssignDataTypes(CSS_DescBlk* a)
{
    // Version 0 is a real index (Db2), and the unused places of Vers are also 0, so the count has
    // to say how many are meant.
    struct Assign {
        const s_CSSInt_DBMS_DataType* Table;
        uint8_t Vers[8];
        int NumVers;
    };
    // The options must be in the anchor before this runs. The bit matters for versions 25 and 26
    // only, and the choice stays as made until the function is called again.
    const bool nchar = a->Options & CSS_EO01;
    const Assign kAssign[] = {
        {CSS_DTableDb2Lob, {0, 1, 2, 3, 28, 29}, 6},
        {CSS_DTableMvsLob, {4, 5, 6}, 3},
        {CSS_DTableOraLob, {8, 9, 10, 11, 36}, 5},
        {CSS_DTableSybLob, {12, 13, 14, 15}, 4},
        {CSS_DTableOdbcLob, {16}, 1},
        {CSS_DTableInfxLob, {20, 21}, 2},
        {CSS_DTableMsqlLob, {24}, 1},
        {nchar ? CSS_DTableM070NcharLob : CSS_DTableM070Lob, {25, 26}, 2},
    };
    for (const Assign& t : kAssign)
        for (int i = 0; i < t.NumVers; ++i)
            a->pDTablesDbms[t.Vers[i]] = t.Table;
}

namespace {

// Storage has to be given back under the class it was acquired with: process for the anchor and
// the driver vectors, thread for the thread block.
constexpr int16_t kClassProcess = 1;
constexpr int16_t kClassThread = 2;

const KqtSite kResetSite{KQT_COMP_CSS, "csscproc", "CSS_ProcessReset"};

// A start-up step whose failure is reported as the service's code and name
// (ExtCode, Token1) with catalog services' code and the step (AuxCode, Token2).
struct StartStep {
    int16_t Code;
    const char* Step;
    const char* Service;
    int16_t (*Run)(CSS_DescBlk* a);
};

// These wrappers give services with different signatures the one shape a step table can hold. Each
// stores its result directly in the anchor, where the clean-up later finds it.
int16_t CreCacheFilter(CSS_DescBlk* a) { return envgfloc()->EnvCreFilter(&a->hCacheFilter); }
int16_t CreDBAFilter(CSS_DescBlk* a) { return envgfloc()->EnvCreFilter(&a->AccFilter); }
int16_t OpenDBAHeap(CSS_DescBlk* a) { return memgfloc()->MemEHeapOpen(&a->hDBACache, 1, CSS_HEAP_POOL); }
int16_t OpenRECHeap(CSS_DescBlk* a) { return memgfloc()->MemEHeapOpen(&a->hRECCache, 64, CSS_HEAP_POOL); }
int16_t OpenDEPHeap(CSS_DescBlk* a) { return memgfloc()->MemEHeapOpen(&a->hDEPCache, 4, CSS_HEAP_POOL); }
int16_t SinkNULLStr(CSS_DescBlk* a) { return memgfloc()->MemSinkString("", &a->pNULLStr); }
int16_t SinkRelColId(CSS_DescBlk* a) { return memgfloc()->MemSinkString("0P0", &a->pRelColId); }
int16_t SinkGenCID(CSS_DescBlk* a) { return memgfloc()->MemSinkString("*", &a->dGCid.pCIDName); }

// Kept apart from the heaps because a reset runs only the heap steps: the two filters made here
// stay in place until the process ends or the start fails.
const StartStep kFilterSteps[] = {
    {CSSERR_FILTERFAIL, "CreateCommonCacheFilter", "EnvCreFilter", CreCacheFilter},
    {CSSERR_DFILTERFAIL, "CreateDBAChainFilter", "EnvCreFilter", CreDBAFilter},
};
// Opened at start and reopened, in this order, by a reset.
const StartStep kHeapSteps[] = {
    {CSSERR_DBAHEAPFAIL, "CreateDBAliasHeap", "MemEHeapOpen", OpenDBAHeap},
    {CSSERR_RECHEAPFAIL, "CreateRecordsHeap", "MemEHeapOpen", OpenRECHeap},
    {CSSERR_DEPCTLHEAPFAIL, "CreateDependsHeap", "MemEHeapOpen", OpenDEPHeap},
};
// The sunk texts belong to the start alone. A reset does not repeat these steps, so the pointers
// in the anchor, among them the name of the generic creator, have to survive it unchanged.
const StartStep kSinkSteps[] = {
    {CSSERR_STRSINKFAIL, "SinkNULLStr", "MemSinkString", SinkNULLStr},
    {CSSERR_STRSINKFAIL, "SinkRelColId", "MemSinkString", SinkRelColId},
    {CSSERR_STRSINKFAIL, "SinkGenCIDName", "MemSinkString", SinkGenCID},
};

// Runs the steps in order; on a failure the error area tells which and the
// service's code is returned.
template <size_t N>
int16_t RunSteps(CSS_DescBlk* a, ERR_ExtErr* e, const StartStep (&steps)[N])
{
    // If opening the records heap returned 8, ExtCode would be 8, Token1 "MemEHeapOpen", AuxCode
    // CSSERR_RECHEAPFAIL and Token2 "CreateRecordsHeap"; 8 is returned and the depends heap is not
    // tried. Steps that already succeeded are not undone here, which is left to the caller.
    for (const StartStep& s : steps) {
        int16_t rc = s.Run(a);
        if (rc == 0)
            continue;
        e->ExtCode = rc;
        KqtSetToken(e->Token1, s.Service);
        e->AuxCode = s.Code;
        KqtSetToken(e->Token2, s.Step);
        return rc;
    }
    return 0;
}

// Handle 0 means not open. Setting it to 0 afterwards makes a second call harmless, which lets
// start failure, reset and termination share this code.
void CloseHeap(KQT_HHEAP* h)
{
    if (*h)
        memgfloc()->MemEHeapClose(*h);
    *h = 0;
}

// Follows the same convention as CloseHeap: 0 means no filter, and the handle is cleared once the
// filter is deleted.
void DeleteFilter(KQT_HFILTER* f)
{
    if (*f)
        envgfloc()->EnvDelFilter(*f);
    *f = 0;
}

// The cached records go with these heaps. Whatever the records own outside them must be released
// first, and pointers into them must not be followed afterwards.
void CloseCacheHeaps(CSS_DescBlk* a)
{
    CloseHeap(&a->hDBACache);
    CloseHeap(&a->hRECCache);
    CloseHeap(&a->hDEPCache);
}

// Filters and heaps of the anchor, each if it was made.
void ReleaseAnchorParts(CSS_DescBlk* a)
{
    // Works on a partly built anchor too, provided that handles not yet made are 0.
    DeleteFilter(&a->hCacheFilter);
    DeleteFilter(&a->AccFilter);
    CloseCacheHeaps(a);
}

// The aliases' locks, graphs and secrets; the records go with their heaps.
void ReleaseAllAliases(CSS_DescBlk* a)
{
    // Has to run while the heaps are open, since the list and its creators are read from the
    // records. The link is read after the releases, which is fine because they leave the record
    // itself in place. The list head is not cleared here; a caller that keeps the anchor does
    // that.
    for (s_CSS_IntDBAlias* dba = a->pDBAliasList; dba; dba = dba->pNext) {
        CssReleaseAliasLocks(dba);
        CssWipeAliasSecrets(dba);
    }
}

s_RDBCB* RdbAnchor()
{
    // Starts as null so that a lookup that delivers nothing gives null; both callers test for it.
    void* rdb = nullptr;
    envgfloc()->EnvGetCompDB(0, KQT_COMP_RDB, &rdb);
    return static_cast<s_RDBCB*>(rdb);
}

// The failure exit of CSS_ProcessInit: whatever was acquired is given back
// and the anchor slot cleared; the clean-up leaves no trace in the error area.
int16_t StartFailed(ENV_ThrdDesc* td, CSS_DescBlk* a)
{
    // The component and return code are set before the copy is taken, so the restored error area
    // includes them along with the details left by the failing step.
    td->Edata.ErrCompId = KQT_COMP_CSS;
    td->Edata.RetCode = KQT_FAILED;
    ERR_ExtErr saved = td->Edata;
    // The anchor is null when its own storage could not be acquired; only the error area needs
    // finishing then.
    if (a) {
        ReleaseAnchorParts(a);
        // The slot is emptied before the block is released, so that CssAnchor cannot hand out
        // released storage.
        envgfloc()->EnvSetCompDB(0, KQT_COMP_CSS, nullptr);
        envgfloc()->EnvStgRel(kClassProcess, a);
    }
    td->Edata = saved;
    return KQT_FAILED;
}

// Builds the anchor in a fixed order: block, publication, messages, options, filters, heaps,
// texts. Any failing step leaves through StartFailed, and the steps that cannot fail the start,
// the relational flag and the type tables, come last, so the failure exit has no flag to take
// back.
int16_t StartAnchor(ENV_ThrdDesc* td)
{
    ENV_PubFunc* env = envgfloc();
    ERR_ExtErr* e = &td->Edata;
    void* blk = nullptr;
    if (env->EnvStgAcq(kClassProcess, sizeof(CSS_DescBlk), &blk) != 0) {
        e->ExtCode = CSSERR_PBLKFAIL;
        KqtSetToken(e->Token1, "CSSProcessBlock");
        return StartFailed(td, nullptr);
    }
    auto* a = static_cast<CSS_DescBlk*>(blk);
    CssSetHeader(&a->Header, sizeof *a, "CSSProcessBlock", KQT_CBID_PROCESS);
    // The anchor only points at the mutex, which lives outside the block and is not released with
    // it.
    a->pRecordMutex = &CssRecordMutex();
    // Without its anchor published no operation could find the cache:
    // reported like a failing start step rather than ignored.
    if (int16_t rc = env->EnvSetCompDB(0, KQT_COMP_CSS, a)) {
        e->ExtCode = rc;
        KqtSetToken(e->Token1, "EnvSetCompDB");
        e->AuxCode = CSSERR_CTLBLKFAIL;
        KqtSetToken(e->Token2, "PublishProcessBlock");
        return StartFailed(td, a);
    }
    // Registered ahead of the remaining steps, so that their error codes already have texts.
    env->EnvSetCompEMsg(KQT_COMP_CSS, CSSErrMsg);
    a->CfOpen = 1;
    a->CfInit = 1;
    // Must precede CssAssignDataTypes, which picks a table by one of these options.
    env->EnvGetCompEopt(KQT_COMP_CSS, &a->Options);
    if (RunSteps(a, e, kFilterSteps))
        return StartFailed(td, a);
    a->CacheInstance = CSS_FIRST_CACHE_INSTANCE;
    // The evaluation stops at the first failure, so no text is sunk when a heap is missing. The
    // service's code remains in the error area, while the caller receives KQT_FAILED.
    if (RunSteps(a, e, kHeapSteps) || RunSteps(a, e, kSinkSteps))
        return StartFailed(td, a);
    // The relational services start before any component and know from the
    // flag that catalog services is there.
    if (s_RDBCB* rdb = RdbAnchor())
        rdb->CSSActive = 1;
    CssAssignDataTypes(a);
    return 0;
}

}  // namespace

// Null before the start, after termination and after a failed start, so callers have to test the
// result.
CSS_DescBlk* CssAnchor()
{
    void* a = nullptr;
    envgfloc()->EnvGetCompDB(0, KQT_COMP_CSS, &a);
    return static_cast<CSS_DescBlk*>(a);
}

// Accepts a null descriptor, and also gives null for a thread that has not been activated.
CSS_ThrdBlk* CssThreadBlock(ENV_ThrdDesc* td)
{
    return td ? static_cast<CSS_ThrdBlk*>(td->pCssTb) : nullptr;
}

void CssReleaseDepGraph(s_CSS_IntDBAlias* dba)
{
    ENV_PubFunc* env = envgfloc();
    s_CSS_DepListCtl& dep = dba->DepCtl;
    // The gate shows whether the alias has a graph at all. The list may still be null behind an
    // existing gate, hence the second test.
    if (dep.ListGate) {
        if (dep.pList)
            env->EnvFreeVStg(dep.pList, dep.Size, CSS_HEAP_POOL);
        env->EnvDelGate(dep.ListGate);
        // Clears gate, list and size together, so a repeated call finds no gate and does nothing.
        dep = s_CSS_DepListCtl{};
    }
}

// Goes from the inside out: the filters of the creators, the dependency graph, then the filter of
// the alias itself. Handles are zeroed on the way, but the alias and creator records stay where
// they are for the caller to walk on.
void CssReleaseAliasLocks(s_CSS_IntDBAlias* dba)
{
    for (s_CSS_IntCID* cid = dba->p1stCID; cid; cid = cid->pNext)
        DeleteFilter(&cid->AccFilter);
    CssReleaseDepGraph(dba);
    DeleteFilter(&dba->AccFilter);
}

// The last instance number can be used but not left: a cache that has reached it counts as full,
// and a further reset is refused.
bool CssCacheInstanceFull(const CSS_DescBlk* a)
{
    return CssCurInstance(a) >= CSS_LAST_CACHE_INSTANCE;
}

// The common way out when no further instance number is available. The error entry and the trace
// need a thread descriptor; without one only the failing result from CssFuncFail remains.
int16_t CssCacheInstanceRefused(s_Env_Frame* f, const KqtSite& s, const char* title, int32_t line)
{
    ENV_ThrdDesc* td = f->FcA_ThrdBlk;
    if (td) {
        KqtErrPush(&td->Edata, 1, CSSERR_CTLBLKFAIL, "CacheInstance Exhausted");
        KqtTrcErr(f, s, "EXCP", line, "Cache Reset Error");
    }
    return CssFuncFail(f, s, KQT_FAILED, title, line);
}

int16_t CSS_ProcessInit(void)
{
    CssFrame fr;
    ENV_ThrdDesc* td = envgfloc()->EnvGetTLS();
    // Without a thread descriptor there is no error area to report into, so the start fails before
    // anything is acquired.
    return fr.Result(td ? StartAnchor(td) : KQT_FAILED);
}

void CSS_ProcessTerm(void)
{
    CssFrame fr;
    ENV_PubFunc* env = envgfloc();
    CSS_DescBlk* a = CssAnchor();
    // Nothing was started, or it has already been ended; a second call therefore does nothing.
    if (!a)
        return;
    // Only a host that unloads drivers itself at process end ('W') does it
    // here; elsewhere the environment unloads what it loaded when it stops.
    // The vector blocks are ours either way: a driver still loaded finds no
    // anchor, hence no vector, when it is unbound, and a new start maps (and
    // binds) it to new blocks; connections that still point at an old block
    // are mapped again before use.
    ENV_ThrdDesc* td = env->EnvGetTLS();
    const bool unload = td && td->pOsysDef && td->pOsysDef->OpSys == 'W';
    for (int ver = 0; ver < CSS_NUM_DBMSVER; ++ver) {
        if (!a->pDBMSVec[ver])
            continue;
        // The driver is unloaded while its vector and the anchor still exist, because unbinding
        // may look for both. The vector block is released only after that.
        if (unload)
            env->EnvUnloadSpgm(KQT_COMP_CSS, 0, Ctl_DllName[ver]);
        env->EnvStgRel(kClassProcess, a->pDBMSVec[ver]);
        a->pDBMSVec[ver] = nullptr;
    }
    // The aliases come first, since their locks and graphs are reached through records that
    // disappear when ReleaseAnchorParts closes the heaps.
    ReleaseAllAliases(a);
    ReleaseAnchorParts(a);
    // From here on CssAnchor gives null; only then is the block itself released.
    env->EnvSetCompDB(0, KQT_COMP_CSS, nullptr);
    env->EnvStgRel(kClassProcess, a);
    // The relational anchor is separate storage and outlives this one, so its flag has to be taken
    // back explicitly.
    if (s_RDBCB* rdb = RdbAnchor())
        rdb->CSSActive = 0;
    env->EnvSetCompEMsg(KQT_COMP_CSS, nullptr);
}

int16_t CSS_ProcessReset(void)
{
    CssFrame fr;
    s_Env_Frame* frame = &fr.f;
    if (KqtTrcExitOn(frame))
        KqtTrc(frame, kResetSite, "STDX", __LINE__, "Enter");
    CSS_DescBlk* a = CssAnchor();
    // Both refusals, this one and the one for an exhausted instance number, come before the first
    // change, so a refused reset leaves the cache as it was.
    if (a && CssRefuseDropUnderLocks(fr, kResetSite, "Cache Reset Failure"))
        return fr.Result(KQT_FAILED);
    // Without an anchor there is no cache to empty, and the reset counts as successful.
    if (a) {
        if (CssCacheInstanceFull(a))
            return fr.Result(CssCacheInstanceRefused(frame, kResetSite, "Cache Reset Failure", __LINE__));
        ReleaseAllAliases(a);
        // The head would otherwise point into a heap that is closed a few lines below.
        a->pDBAliasList = nullptr;
        // The generic creator is part of the anchor and not of a heap, so it survives the reset.
        // Its relationship chains do not, and they must be cleared together with the flag that
        // says they were built. Its sunk name is kept.
        s_CSS_IntCID& g = a->dGCid;
        g.RelLinkBld = 0;
        g.pDepRelDBMS = g.pParRelDBMS = g.pDepRelKQT = g.pParRelKQT = g.pDepRelGEN = g.pParRelGEN = nullptr;
        CloseCacheHeaps(a);
        // Raised before the heaps are reopened, so the number has moved on even if reopening
        // fails.
        CssRaiseInstance(a);
        ENV_ThrdDesc* td = fr.Td();
        // RunSteps writes its details without testing for null, so a caller without a thread
        // descriptor gets a throwaway error area.
        ERR_ExtErr scratch{};
        // Unlike a failed start, this keeps the anchor published and returns the service's own
        // code, not KQT_FAILED. Heaps after the failing one keep handle 0, which CloseHeap skips
        // at the next reset or at termination.
        if (int16_t rc = RunSteps(a, td ? &td->Edata : &scratch, kHeapSteps)) {
            if (td) {
                td->Edata.ErrCompId = KQT_COMP_CSS;
                td->Edata.RetCode = rc;
            }
            KqtTrcErr(frame, kResetSite, "EXCP", __LINE__, "Cache Reset Error");
            return fr.Result(rc);
        }
    }
    if (KqtTrcExitOn(frame))
        KqtTrc(frame, kResetSite, "STDX", __LINE__, "CSS Cache Reset completed");
    return fr.Result(0);
}

int16_t CSS_ThreadAct(void)
{
    CssFrame fr;
    ENV_PubFunc* env = envgfloc();
    CSS_DescBlk* a = CssAnchor();
    ENV_ThrdDesc* td = env->EnvGetTLS();
    // Catalog services must have been started first, and the thread must be known to the
    // environment.
    if (!a || !td)
        return fr.Result(KQT_FAILED);
    // Activated twice: the thread keeps its block (and its lock record).
    if (CSS_ThrdBlk* tb = CssThreadBlock(td)) {
        // The block can outlive an anchor: after termination and a new start the thread still
        // holds its old block, so the pointer is renewed on each activation.
        tb->pCSSdb = a;
        return fr.Result(0);
    }
    void* blk = nullptr;
    if (env->EnvStgAcq(kClassThread, sizeof(CSS_ThrdBlk), &blk) != 0) {
        td->Edata.ExtCode = CSSERR_TBLKFAIL;
        KqtSetToken(td->Edata.Token1, "CssThreadBlock");
        td->Edata.ErrCompId = KQT_COMP_CSS;
        td->Edata.RetCode = KQT_FAILED;
        return fr.Result(KQT_FAILED);
    }
    auto* tb = static_cast<CSS_ThrdBlk*>(blk);
    CssSetHeader(&tb->Header, sizeof *tb, "CSSThreadBlock", KQT_CBID_THREAD);
    tb->pCSSdb = a;
    // Attached last, once the header and the anchor pointer are filled in, so CssThreadBlock never
    // returns a half-built block.
    td->pCssTb = tb;
    return fr.Result(0);
}

void CSS_ThreadTerm(void)
{
    CssFrame fr;
    ENV_PubFunc* env = envgfloc();
    ENV_ThrdDesc* td = env->EnvGetTLS();
    // Does not consult the anchor, so a thread can still give back its block after the process
    // part has ended. Clearing the pointer makes a second call harmless and lets a later
    // activation acquire a new block.
    if (td && td->pCssTb) {
        env->EnvStgRel(kClassThread, td->pCssTb);
        td->pCssTb = nullptr;
    }
}
