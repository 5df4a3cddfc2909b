// aplobjfix.h - the records of phase 1 for the compiled object's golden file:
// two tables of two columns each, no key, and a process order, built in
// memory the same way by the golden file's maker and by the tests.
#pragma once

#include "aplint.h"

#include <deque>
#include <string>
#include <vector>

struct GoldenRecords {
    s_AplCB CB{};
    s_APLTable Tables[2]{};
    std::vector<char> Cols[2];
    std::vector<char> Order;
    std::deque<std::string> Names;

    static RDB_ColList* ColList(std::vector<char>& mem, int n)
    {
        mem.assign(RdbColListSize(n), 0);
        auto* l = reinterpret_cast<RDB_ColList*>(mem.data());
        l->NumCols = n;
        return l;
    }
    const char* Keep(const std::string& s) { return Names.emplace_back(s).c_str(); }

    // `alias` names the DB alias of both tables; `ncols` widens the first table.
    explicit GoldenRecords(const char* alias = "DB", int ncols = 2)
    {
        const char* names[2] = {"PARENT", "CHILD"};
        for (int t = 0; t < 2; ++t) {
            s_APLTable& e = Tables[t];
            e.pNext = t == 0 ? &Tables[1] : nullptr;
            e.pDBAlias = Keep(alias);
            e.pCreatorID = Keep("");
            e.pTableName = Keep(names[t]);
            e.hConn = reinterpret_cast<s_RDBConnCB*>(0x1234);   // never stored
            e.TblDef = RDB_TblDef{};
            e.TblDef.pDBAliasName = e.pDBAlias;
            e.TblDef.pCIDName = e.pCreatorID;
            e.TblDef.pObjName = e.pTableName;
            e.TblDef.pQualName = t == 1 ? Keep("main") : nullptr;
            e.TblDef.Type = 'T';
            e.TblDef.DBMSType = 'M';
            e.TblDef.PosUpdDelValid = 1;
            e.TblDef.pCacheObj = &e;
            e.TblDef.CacheInstance = 5003;
            e.hMemColList = 77;
            e.PKType = 'P';
            e.DecPoint = '.';
            e.AllowUpdates = e.AllowInserts = e.AllowDeletes = 1;
            e.NumInputCols = 1;
            int n = t == 0 ? ncols : 2;
            RDB_ColList* l = ColList(Cols[t], n);
            for (int i = 0; i < n; ++i) {
                RDB_ColDef& d = l->Col[i].ColDef;
                d.pColName = Keep(i == 0 ? "ID" : t == 0 ? (i == 1 ? "NAME" : "C" + std::to_string(i)) : "PARENT_ID");
                d.DataType = i == 1 && t == 0 ? RDB_DT_VARCHAR : RDB_DT_INTEGER;
                d.Len = i == 1 && t == 0 ? 40 : 4;
                d.Nullable = i > 0;
                l->Col[i].Offset = i == 0 ? 0 : 2 + 4 * i;
                l->Col[i].Status = i == 0 ? APL_COL_INZELVODEF : 0;
            }
            e.pDBMSColList = l;
        }
        Order.assign(offsetof(s_RDBProcOrder, Tbl) + 2 * sizeof(s_RDBProcOrderEntry), 0);
        auto* po = reinterpret_cast<s_RDBProcOrder*>(Order.data());
        po->NumTbls = 2;
        po->Tbl[0] = {Keep(alias), Keep(""), Keep("PARENT"), 1, 0};
        po->Tbl[1] = {Keep(alias), Keep(""), Keep("CHILD"), 2, 2};
        CB.hHeap = 99;                      // never stored
        CB.NumAPLTables = 2;
        CB.pTableList = &Tables[0];
        CB.pProcessOrder = po;
        CB.hRDBMemProcOrder = 55;           // never stored
    }
};
