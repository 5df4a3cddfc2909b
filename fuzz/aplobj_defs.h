// aplobj_defs.h - what fuzz_aplobj pairs a restored object with, shared with
// the maker of its seeds (gen_aplobj_corpus): the target tables of alias "DB"
// (a SQLite database), the extract files the target writes in its home, the
// request options an input carries after its object, and the records of
// phase 1 from which the seeds' objects are built.
#pragma once

#include "aplint.h"
#include "xfmfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace aplfuzz {

// ---- the target tables ------------------------------------------------------

struct Col {
    const char* Name;
    uint8_t Type;
    int32_t Len;
    int8_t Precision;
    int8_t Scale;
    bool Nullable;
    int16_t KeySeq;       // on a file: the key index; in the database: the primary key
    const char* Sql;      // the column's type in the database's DDL
};

struct Tbl {
    const char* Name;
    std::vector<Col> Cols;
};

inline const std::vector<Tbl>& Tables()
{
    static const std::vector<Tbl> t = {
        {"PARENT",
         {{"ID", RDB_DT_INTEGER, 4, 0, 0, false, 1, "INTEGER NOT NULL"},
          {"NAME", RDB_DT_VARCHAR, 40, 0, 0, true, 0, "VARCHAR(40)"}}},
        {"CHILD",
         {{"ID", RDB_DT_INTEGER, 4, 0, 0, false, 1, "INTEGER NOT NULL"},
          {"PARENT_ID", RDB_DT_INTEGER, 4, 0, 0, true, 0, "INTEGER"}}},
        // A column of each kind of field a row carries.
        {"ITEMS",
         {{"ID", RDB_DT_INTEGER, 4, 0, 0, false, 1, "INTEGER NOT NULL"},
          {"QTY", RDB_DT_SMALLINT, 2, 0, 0, true, 0, "SMALLINT"},
          {"BIG", RDB_DT_BIGINT, 8, 0, 0, true, 0, "BIGINT"},
          {"PRICE", RDB_DT_DECIMAL, 11, 9, 2, true, 0, "DECIMAL(9,2)"},
          {"RATE", RDB_DT_DOUBLE, 8, 0, 0, true, 0, "DOUBLE"},
          {"RATIO", RDB_DT_REAL, 4, 0, 0, true, 0, "REAL"},
          {"CODE", RDB_DT_CHAR, 4, 0, 0, true, 0, "CHAR(4)"},
          {"NOTE", RDB_DT_VARCHAR, 20, 0, 0, true, 0, "VARCHAR(20)"},
          {"DAY", RDB_DT_DATE, 10, 0, 0, true, 0, "DATE"},
          {"AT", RDB_DT_TIMESTAMP, 26, 0, 0, true, 0, "TIMESTAMP"},
          {"RAW", RDB_DT_VARBINARY, 8, 0, 0, true, 0, "VARBINARY(8)"},
          {"DOC", RDB_DT_CLOB, 0, 0, 0, true, 0, "CLOB"},
          {"PIC", RDB_DT_BLOB, 0, 0, 0, true, 0, "BLOB"}}},
    };
    return t;
}

inline const Tbl* FindTbl(const char* name)
{
    for (const Tbl& t : Tables())
        if (std::strcmp(t.Name, name) == 0)
            return &t;
    return nullptr;
}

// CREATE TABLE of a target table.
inline std::string Ddl(const Tbl& t)
{
    std::string s = std::string("CREATE TABLE ") + t.Name + " (";
    for (const Col& c : t.Cols)
        s += std::string(c.Name) + " " + c.Sql + ", ";
    return s + "PRIMARY KEY (ID))";
}

// ---- the extract files -------------------------------------------------------

// The files: the apply files an input picks (options bits 0 and 1), then
// the conflict file.
constexpr const char* kFiles[5] = {"ap.xf", "ap2.xf", "ap3.xf", "bad.xf", "cr.xf"};
constexpr int kConflict = 4;

struct FileTable {
    const char* Creator;
    const char* Name;
    uint8_t DeltaFlags;
    std::vector<Col> Cols;
};

inline Col Changed(Col c, uint8_t type, int32_t len, int8_t prec = 0, int8_t scale = 0)
{
    c.Type = type;
    c.Len = len;
    c.Precision = prec;
    c.Scale = scale;
    return c;
}

// The tables of each file: ap.xf as the database has them; ap2.xf under
// other names and keys, a column missing, one and a table not asked; ap3.xf
// the items in the neighbouring type families; cr.xf a before image of
// fewer columns, without CHILD.
inline std::vector<FileTable> FileTables(const std::string& file)
{
    const uint8_t all = XF_DELTA_INSERTS | XF_DELTA_UPDATES | XF_DELTA_DELETES | XF_DELTA_DELETE_ALL;
    const std::vector<Col>& parent = Tables()[0].Cols;
    const std::vector<Col>& child = Tables()[1].Cols;
    const std::vector<Col>& items = Tables()[2].Cols;
    if (file == "ap.xf")
        return {{"", "PARENT", all, parent}, {"", "CHILD", all, child}, {"", "ITEMS", all, items}};
    if (file == "ap2.xf") {
        Col nameKey = parent[1];
        nameKey.KeySeq = 1;
        Col id = parent[0];
        id.KeySeq = 0;
        Col extra = child[1];
        extra.Name = "EXTRA";
        return {{"main", "parent", XF_DELTA_DELETES, {id, nameKey}},
                {"", "Child", XF_DELTA_UPDATES, {child[0], extra}},
                {"", "OTHER", XF_DELTA_INSERTS, {child[0]}}};
    }
    if (file == "ap3.xf")
        return {{"",
                 "ITEMS",
                 XF_DELTA_INSERTS | XF_DELTA_UPDATES,
                 {items[0], Changed(items[1], RDB_DT_DECIMAL, 7, 5, 0), Changed(items[2], RDB_DT_DECIMAL, 21, 19, 0),
                  Changed(items[3], RDB_DT_DOUBLE, 8), Changed(items[4], RDB_DT_DECIMAL, 17, 15, 6),
                  Changed(items[5], RDB_DT_INTEGER, 4), Changed(items[6], RDB_DT_VARCHAR, 4),
                  Changed(items[7], RDB_DT_CHAR, 20), items[8], Changed(items[9], RDB_DT_DATETIME, 26)}},
                {"", "PARENT", all, parent}};
    if (file == "cr.xf")
        return {{"", "PARENT", all, parent}, {"", "ITEMS", all, {items[0], items[1], items[7]}}};
    return {};
}

// A value of column c for row r in the row image (LOB values in `lobs`).
inline void PutValue(const xfm::Column& c, int r, uint8_t* img, std::vector<std::string>* lobs)
{
    uint8_t* p = img + c.Offset;
    if (c.Nullable && r == 2) {
        p[-2] = p[-1] = 0xFF;
        return;
    }
    const int64_t v = r + 1;
    const std::string text = "v" + std::to_string(r);
    switch (c.Type) {
    case RDB_DT_SMALLINT: { const int16_t x = static_cast<int16_t>(v); std::memcpy(p, &x, 2); break; }
    case RDB_DT_INTEGER: { const int32_t x = static_cast<int32_t>(v); std::memcpy(p, &x, 4); break; }
    case RDB_DT_BIGINT: std::memcpy(p, &v, 8); break;
    case RDB_DT_REAL: { const float x = static_cast<float>(v) / 4; std::memcpy(p, &x, 4); break; }
    case RDB_DT_DOUBLE: { const double x = static_cast<double>(v) / 3; std::memcpy(p, &x, 8); break; }
    case RDB_DT_DECIMAL: std::memcpy(p, "12.50", 5); break;
    case RDB_DT_DATE: std::memcpy(p, "2026-01-02", 10); break;
    case RDB_DT_TIMESTAMP:
    case RDB_DT_DATETIME: std::memcpy(p, "2026-01-02 03:04:05.000006", 26); break;
    case RDB_DT_CHAR: std::memset(p, ' ', c.Len); std::memcpy(p, text.data(), std::min<size_t>(text.size(), c.Len)); break;
    case RDB_DT_VARCHAR:
    case RDB_DT_VARBINARY: {
        const uint16_t n = static_cast<uint16_t>(std::min<size_t>(text.size(), c.Len));
        std::memcpy(p, &n, 2);
        std::memcpy(p + 2, text.data(), n);
        break;
    }
    case RDB_DT_CLOB:
    case RDB_DT_BLOB: lobs->push_back(std::string(static_cast<size_t>(r) * 100, 'x')); break;
    default: break;
    }
}

// The file's bytes: three rows a table (an insert, a sparse update, a
// delete with NULLs), or nothing for a table a file cannot hold.
inline std::string FileBytes(const std::string& file)
{
    if (file == "bad.xf")
        return "not an extract file";
    xfm::MemorySink sink;
    xfm::Writer w(&sink, 2048, "2026-01-02-03.04.05.000006");
    if (!w.Begin())
        return {};
    for (const FileTable& ft : FileTables(file)) {
        xfm::Table t;
        t.Alias = "DB";
        t.Creator = ft.Creator;
        t.Name = ft.Name;
        t.DeltaFlags = ft.DeltaFlags;
        for (const Col& c : ft.Cols) {
            xfm::Column x;
            x.Name = c.Name;
            x.Type = c.Type;
            x.Len = c.Len;
            x.Precision = c.Precision;
            x.Scale = c.Scale;
            x.Nullable = c.Nullable;
            x.KeySeq = c.KeySeq;
            t.Cols.push_back(x);
        }
        int bad = 0;
        if (!xfm::LayOut(&t, &bad) || !w.BeginTable(t))
            return {};
        const uint8_t actions[3] = {XF_ACTION_INSERT, XF_ACTION_UPDATE, XF_ACTION_DELETE};
        for (int r = 0; r < 3; ++r) {
            std::vector<uint8_t> img(static_cast<size_t>(t.RowLen), 0);
            std::vector<uint8_t> present(t.Cols.size(), 1);
            present.back() = t.Cols.size() > 1 && r == 1 ? 0 : 1;
            std::vector<std::string> lobs;
            for (size_t i = 0; i < t.Cols.size(); ++i)
                if (present[i])
                    PutValue(t.Cols[i], r, img.data(), &lobs);
            std::vector<std::string_view> views(lobs.begin(), lobs.end());
            // The table's first kind of row where its flags do not allow this one.
            uint8_t action = actions[r];
            for (uint8_t a : {actions[r], XF_ACTION_INSERT, XF_ACTION_UPDATE, XF_ACTION_DELETE})
                if (t.DeltaFlags & (a == XF_ACTION_INSERT ? XF_DELTA_INSERTS : a == XF_ACTION_UPDATE ? XF_DELTA_UPDATES
                                                                                                     : XF_DELTA_DELETES)) {
                    action = a;
                    break;
                }
            if (!w.AddRow(action, r == 1 ? present.data() : nullptr, img.data(), views))
                return {};
        }
        if (!w.EndTable())
            return {};
    }
    return w.Finish() ? sink.Bytes : std::string();
}

// ---- the request options after the object -----------------------------------

// The bytes after the object's length L (none: all zero).
struct Options {
    uint8_t File = 0;          // kFiles[0..3]
    bool Conflict = false;     // the conflict file, conflicts checked
    uint8_t ValidateSQL = 0;   // 0, 1 or 2
    bool ValidateOnly = false; // function 'V' (validation), else 'X' (then phase 2)
    bool DelsFirst = false;
    bool DeleteAll = false;
    bool LogExit = false;
    uint8_t LogStopAt = 0;     // the log exit's call that answers non-zero (0: none)
    bool OnRemote = false;
    bool Restart = false;
};

inline Options Decode(uint8_t o0, uint8_t o1)
{
    Options o;
    o.File = o0 & 3;
    o.Conflict = o0 & 4;
    o.ValidateSQL = static_cast<uint8_t>(((o0 >> 3) & 3) % 3);
    o.ValidateOnly = o0 & 0x20;
    o.DelsFirst = o0 & 0x40;
    o.DeleteAll = o0 & 0x80;
    o.LogExit = o1 & 1;
    o.LogStopAt = static_cast<uint8_t>((o1 >> 1) & 7);
    o.OnRemote = o1 & 0x10;
    o.Restart = o1 & 0x20;
    return o;
}

inline void Encode(const Options& o, uint8_t out[2])
{
    out[0] = static_cast<uint8_t>((o.File & 3) | (o.Conflict ? 4 : 0) | (o.ValidateSQL & 3) << 3 |
                                  (o.ValidateOnly ? 0x20 : 0) | (o.DelsFirst ? 0x40 : 0) | (o.DeleteAll ? 0x80 : 0));
    out[1] = static_cast<uint8_t>((o.LogExit ? 1 : 0) | (o.LogStopAt & 7) << 1 | (o.OnRemote ? 0x10 : 0) |
                                  (o.Restart ? 0x20 : 0));
}

// ---- the records of phase 1 ---------------------------------------------------

// What phase 1 leaves for the tables named (alias "DB", no creator): every
// column asked for and updatable, conflictable when `conflicts`, the
// database key, the process order given (steps and cycle marks by table).
struct Records {
    s_AplCB CB{};
    std::deque<s_APLTable> Tables;
    std::deque<std::vector<char>> Lists;
    std::vector<char> Order;
    std::deque<std::string> Names;

    const char* Keep(const std::string& s) { return Names.emplace_back(s).c_str(); }

    RDB_ColList* List(int n)
    {
        std::vector<char>& mem = Lists.emplace_back(RdbColListSize(n), 0);
        auto* l = reinterpret_cast<RDB_ColList*>(mem.data());
        l->NumCols = n;
        return l;
    }

    static void Def(const Col& c, RDB_ColDef* d)
    {
        *d = RDB_ColDef{};
        d->DataType = c.Type;
        d->Len = c.Len;
        d->Precision = c.Precision;
        d->Scale = c.Scale;
        d->Nullable = c.Nullable;
        d->ColIsLOB = c.Type == RDB_DT_CLOB || c.Type == RDB_DT_BLOB;
        d->Class = d->ColIsLOB ? 9 : 0;
    }

    s_APLTable& Add(const Tbl& spec, bool conflicts, char rule = 'A', const char* exitLib = "")
    {
        s_APLTable& t = Tables.emplace_back();
        if (Tables.size() > 1)
            Tables[Tables.size() - 2].pNext = &t;
        t.pDBAlias = Keep("DB");
        t.pCreatorID = Keep("");
        t.pTableName = Keep(spec.Name);
        t.TblDef.pDBAliasName = t.pDBAlias;
        t.TblDef.pCIDName = t.pCreatorID;
        t.TblDef.pObjName = t.pTableName;
        t.TblDef.Type = 'T';
        t.TblDef.DBMSType = 'M';
        t.TblDef.PosUpdDelValid = 1;
        t.PKType = 'P';
        t.DecPoint = '.';
        t.AllowUpdates = t.AllowInserts = t.AllowDeletes = 1;
        t.CheckForConflicts = conflicts;
        t.AllColsConflictable = conflicts;
        t.ConflictsRule = static_cast<uint8_t>(rule);
        std::snprintf(t.ConflictResExitDLLName, sizeof t.ConflictResExitDLLName, "%s", exitLib);
        const int n = static_cast<int>(spec.Cols.size());
        t.NumInputCols = static_cast<int16_t>(n);
        RDB_ColList* l = List(n);
        RDB_ColList* pk = List(1);
        int32_t at = 0;
        for (int i = 0; i < n; ++i) {
            const Col& c = spec.Cols[static_cast<size_t>(i)];
            Def(c, &l->Col[i].ColDef);
            l->Col[i].ColDef.pColName = Keep(c.Name);
            l->Col[i].Offset = at;
            at += 8 + c.Len;
            l->Col[i].Status = static_cast<int16_t>(APL_COL_INZELVODEF | APL_COL_ALLOWUPDATE |
                                                    (conflicts ? APL_COL_CONFLICTABLE : 0));
            if (c.KeySeq == 1)
                pk->Col[0] = l->Col[i];
        }
        t.pDBMSColList = l;
        t.pDBMSPKColList = pk;
        return t;
    }

    // The process order: each entry a table's name, step and cycle mark.
    struct Step {
        const char* Name;
        int16_t StepNumber;
        int16_t InACycle;
    };
    void SetOrder(const std::vector<Step>& steps)
    {
        Order.assign(offsetof(s_RDBProcOrder, Tbl) + steps.size() * sizeof(s_RDBProcOrderEntry), 0);
        auto* po = reinterpret_cast<s_RDBProcOrder*>(Order.data());
        po->NumTbls = static_cast<int16_t>(steps.size());
        for (size_t i = 0; i < steps.size(); ++i)
            po->Tbl[i] = {Keep("DB"), Keep(""), Keep(steps[i].Name), steps[i].StepNumber, steps[i].InACycle};
        CB.pProcessOrder = po;
    }

    // The control block over the tables added.
    s_AplCB* Finish()
    {
        CB.NumAPLTables = static_cast<int16_t>(Tables.size());
        CB.pTableList = Tables.empty() ? nullptr : &Tables.front();
        return &CB;
    }
};

}  // namespace aplfuzz
