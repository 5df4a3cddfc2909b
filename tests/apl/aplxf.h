// aplxf.h - extract files for apply's tests: tables of integer columns
// (and BLOB columns) written with the extract file writer, in the fixture's
// home.
#pragma once

#include "xfmfile.h"
#include "xfmvec.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A value written as NULL.
constexpr int32_t kXfNull = INT32_MIN;

struct XfCol {
    std::string Name;
    int16_t KeySeq = 0;
    bool Nullable = false;
    uint8_t Type = RDB_DT_INTEGER;   // or RDB_DT_BLOB, whose values are the row's Lobs
};

struct XfRow {
    uint8_t Action = XF_ACTION_INSERT;
    std::vector<int32_t> Values;   // one per column
    std::vector<uint8_t> Present;  // a sparse row: 1 for each column it carries
    std::vector<std::string> Lobs; // the BLOB columns' values in column order

    XfRow() = default;
    XfRow(uint8_t action, std::vector<int32_t> values, std::vector<uint8_t> present = {})
        : Action(action), Values(std::move(values)), Present(std::move(present))
    {
    }
};

struct XfTable {
    std::string Alias = "DB", Creator, Name;
    uint8_t DeltaFlags = XF_DELTA_INSERTS;
    std::vector<XfCol> Cols;
    std::vector<XfRow> Rows;
};

// Writes the tables into `path`.
inline void WriteXf(const std::string& path, const std::vector<XfTable>& tables)
{
    xfm::MemorySink sink;
    xfm::Writer w(&sink, 2048, "2026-01-02-03.04.05.000006");
    ASSERT_TRUE(w.Begin());
    for (const XfTable& in : tables) {
        xfm::Table t;
        t.Alias = in.Alias;
        t.Creator = in.Creator;
        t.Name = in.Name;
        t.DeltaFlags = in.DeltaFlags;
        for (const XfCol& c : in.Cols) {
            xfm::Column col;
            col.Name = c.Name;
            col.Type = c.Type;
            col.Len = c.Type == RDB_DT_INTEGER ? 4 : 0;
            col.KeySeq = c.KeySeq;
            col.Nullable = c.Nullable;
            t.Cols.push_back(col);
        }
        int bad = 0;
        ASSERT_TRUE(xfm::LayOut(&t, &bad));
        ASSERT_TRUE(w.BeginTable(t));
        for (const XfRow& r : in.Rows) {
            std::vector<uint8_t> img(static_cast<size_t>(t.RowLen), 0);
            for (size_t i = 0; i < t.Cols.size() && i < r.Values.size(); ++i) {
                const size_t at = static_cast<size_t>(t.Cols[i].Offset);
                if (r.Values[i] == kXfNull && t.Cols[i].Nullable) {
                    int16_t ind = -1;
                    std::memcpy(&img[at - 2], &ind, 2);
                } else if (t.Cols[i].Type == RDB_DT_INTEGER) {
                    std::memcpy(&img[at], &r.Values[i], 4);
                }
            }
            std::vector<std::string_view> lobs(r.Lobs.begin(), r.Lobs.end());
            ASSERT_TRUE(w.AddRow(r.Action, r.Present.empty() ? nullptr : r.Present.data(), img.data(), lobs))
                << w.Error();
        }
        ASSERT_TRUE(w.EndTable());
    }
    ASSERT_TRUE(w.Finish()) << w.Error();
    std::ofstream(path, std::ios::binary) << sink.Bytes;
}

// The requests' DD names are files of the home: the working folder is the
// home while a test runs, and the earlier one again after it.
struct InHome {
    char Cwd[4096] = {};
    void Enter(const std::string& home)
    {
        ASSERT_EQ(getcwd(Cwd, sizeof Cwd), Cwd);
        ASSERT_EQ(chdir(home.c_str()), 0);
    }
    void Leave()
    {
        if (Cwd[0]) {
            EXPECT_EQ(chdir(Cwd), 0);
        }
    }
};
