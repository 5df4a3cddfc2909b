// `vym catalog object`, `objects`, `triggers`, `namecheck` and `errors` end
// to end: the host program on a home whose directory holds DB aliases of
// several products, all served by the fake driver.
#include "clifix.h"
#include "cssfix.h"

#include <string>

namespace {

class CssObjCliTest : public CssCliBase {
protected:
    void SetUp() override
    {
        CssCliBase::SetUp();
        PutAliases({AliasRec("FAKE"), AliasRec("ORA", DBMS_ORACLE), AliasRec("MSSQL", DBMS_MSSQL),
                    AliasRec("ODBC", DBMS_ODBC)});
    }
};

TEST_F(CssObjCliTest, OneObjectOfEachKind)
{
    Expect("catalog object ora synonym KQTDEMO.FAR_SYN", 0,
           "SYNONYM KQTDEMO.FAR_SYN\n  refers to: FARSCHEMA.ORDERS\n  reference type: 1\n"
           "  remote: yes (link FARLINK)\n  public: yes\n");
    Expect("catalog object FAKE alias KQTDEMO.CUST_ALS", 0,
           "ALIAS KQTDEMO.CUST_ALS\n  refers to: KQTDEMO.CUSTOMER\n  reference type: 1\n  remote: no\n");
    ExpectHas("catalog object FAKE procedure KQTDEMO.ADD_ORDER", 0, "PROCEDURE KQTDEMO.ADD_ORDER\n  text length: ");
    ExpectHas("catalog object ORA package KQTDEMO.UTIL", 0, "  body length: none\n");
    ExpectHas("catalog object ORA synonym KQTDEMO.NO_SYN", 1, "cannot be read: code 7021");
    // Products that do not keep the kind: 7005 with its text.
    ExpectHas("catalog object FAKE synonym KQTDEMO.CUST_SYN", 1, "code 7005");
    ExpectHas("catalog object FAKE package KQTDEMO.BILLING", 1, "(NOT_ORACLE_DBMS)");
    ExpectHas("catalog object ODBC procedure KQTDEMO.ADD_ORDER", 1, "(NO_DBMS_SUPPORT)");
    // ... in words, before the record.
    ExpectHas("catalog object ODBC procedure KQTDEMO.ADD_ORDER", 1,
              ": the product keeps no objects of this kind in its catalog (NO_DBMS_SUPPORT)");
}

TEST_F(CssObjCliTest, ListsOfEachKind)
{
    Expect("catalog objects ORA synonyms KQTDEMO --tsv", 0,
           "CREATOR\tNAME\tTYPE\tREFERS_TO\tREMOTE\tPUBLIC\n"
           "KQTDEMO\tCUST_SYN\tSYNONYM\tKQTDEMO.CUSTOMER\tNO\tNO\n"
           "KQTDEMO\tFAR_SYN\tSYNONYM\tFARSCHEMA.ORDERS\tYES\tYES\n");
    Expect("catalog objects FAKE aliases --tsv", 0,
           "CREATOR\tNAME\tTYPE\tREFERS_TO\tREMOTE\tPUBLIC\n"
           "KQTDEMO\tCUST_ALS\tALIAS\tKQTDEMO.CUSTOMER\tNO\tNO\n"
           "KQTDEMO\tFAR_ALS\tALIAS\tFARSCHEMA.ORDERS\tYES\tNO\n");
    // Packages only where the database keeps them.
    Expect("catalog objects ORA routines --tsv", 0,
           "CREATOR\tNAME\tTYPE\nKQTDEMO\tADD_ORDER\tPROCEDURE\nKQTDEMO\tTAX\tFUNCTION\n"
           "KQTDEMO\tBILLING\tPACKAGE\nKQTDEMO\tUTIL\tPACKAGE\n");
    Expect("catalog objects FAKE routines --tsv", 0,
           "CREATOR\tNAME\tTYPE\nKQTDEMO\tADD_ORDER\tPROCEDURE\nKQTDEMO\tTAX\tFUNCTION\n");
    Expect("catalog objects MSSQL types SALES --tsv", 0, "CREATOR\tNAME\nSALES\tZIP\n");
    Expect("catalog objects MSSQL rules % 'ZIP%' --tsv", 0, "CREATOR\tNAME\nSALES\tZIP_RULE\n");
    Expect("catalog objects MSSQL defaults KQTDEMO --tsv", 0, "CREATOR\tNAME\nKQTDEMO\tZERO_DFT\n");
    // Nothing matches: the header alone.
    Expect("catalog objects MSSQL types NOBODY --tsv", 0, "CREATOR\tNAME\n");
    ExpectHas("catalog objects MSSQL types", 0, "CREATOR                         NAME\n");
}

TEST_F(CssObjCliTest, ListsRefusedByTheProduct)
{
    ExpectHas("catalog objects MSSQL synonyms", 1, "code 7005");
    ExpectHas("catalog objects MSSQL synonyms", 1, "(NoDBMSSupport)");
    ExpectHas("catalog objects FAKE packages", 1, "(NO_DBMS_SUPPORT)");
    ExpectHas("catalog objects ORA types", 1, "(UDTs not supported by DBMS)");
    ExpectHas("catalog objects FAKE rules", 1, "(Rules not supported by DBMS)");
    ExpectHas("catalog objects FAKE defaults", 1, "(Defaults not supported by DBMS)");
    for (const char* kind : {"synonyms", "routines", "types", "rules", "defaults"})
        ExpectHas(std::string("catalog objects ODBC ") + kind, 1, "code 7005");
    ExpectHas("catalog objects NOSUCH types", 1, "vym: there is no DB alias NOSUCH in the directory\n");
    ExpectHas("catalog objects MSSQL types " + std::string(65, 'A'), 1, "is too long");
}

TEST_F(CssObjCliTest, TriggersOfATable)
{
    Expect("catalog triggers FAKE KQTDEMO.CUSTOMER --tsv", 0,
           "OWNER\tNAME\tENABLED\tEVENTS\tTIMING\tMODE\n"
           "KQTDEMO\tCUST_INS\tYES\tINSERT\tA\tR\n"
           "KQTDEMO\tCUST_UPD\tYES\tUPDATE\tA\tR\n"
           "KQTDEMO\tCUST_DEL\tYES\tDELETE\tA\tR\n");
    ExpectHas("catalog triggers FAKE KQTDEMO.ORDERS", 0, "(no triggers)");
    ExpectHas("catalog triggers FAKE KQTDEMO.CUST_CITY", 1, "code 7014");
    ExpectHas("catalog triggers FAKE KQTDEMO.NOSUCH", 1, "KQTDEMO.NOSUCH cannot be found in FAKE: code 7003");
}

TEST_F(CssObjCliTest, NameChecks)
{
    Expect("catalog namecheck FAKE KQTDEMO.CUSTOMER --type 1", 0, "taken by that object: KQTDEMO.CUSTOMER (type 1)\n");
    Expect("catalog namecheck FAKE KQTDEMO.NEW_TABLE --type 1", 0, "free: no object holds KQTDEMO.NEW_TABLE\n");
    Expect("catalog namecheck FAKE KQTDEMO.CUSTOMER --type 2", 0,
           "conflict: KQTDEMO.CUSTOMER is held by an object of type 1\n");
    Expect("catalog namecheck FAKE KQTDEMO.CUST_SYN --type 14", 0,
           "conflict: KQTDEMO.CUST_SYN is held by an object of type 14 that refers to KQTDEMO.CUSTOMER\n");
    Expect("catalog namecheck FAKE SALES.NOCREATE --type 1 --qualifier KQTDEMO.CUSTOMER", 0,
           "not creatable: no object holds SALES.NOCREATE and it cannot be created\n");
    ExpectHas("catalog namecheck FAKE KQTDEMO.BROKEN --type 1", 1, "code 7500");
    ExpectHas("catalog namecheck ODBC KQTDEMO.CUSTOMER --type 1", 1, "code 7005");
    ExpectHas("catalog namecheck ODBC KQTDEMO.CUSTOMER --type 1", 1, "(NO_DBMS_SUPPORT)");
}

TEST_F(CssObjCliTest, CompileErrors)
{
    Expect("catalog errors ORA KQTDEMO.BILLING --type 17 --tsv", 0,
           "LINE\tPOSITION\tSEQ\tMESSAGE\n"
           "3\t12\t1\tPLS-00201: identifier 'RUN_ALL' must be declared\n"
           "7\t1\t2\tPLS-00103: Encountered the symbol \"END\"\n");
    ExpectHas("catalog errors ORA KQTDEMO.ADD_ORDER --type 16", 0, "(no compile errors)");
    ExpectHas("catalog errors FAKE KQTDEMO.BILLING --type 17", 1, "code 7005");
    ExpectHas("catalog errors MSSQL KQTDEMO.BILLING --type 17", 1, "(NO_DBMS_SUPPORT)");
}

}  // namespace
