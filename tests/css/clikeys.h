// clikeys.h - the keys of a mirrored schema read back through `vym catalog`
// as the product would hold them: a foreign key that names its parent's
// key columns in another order than the key's, one that references a
// unique key rather than the primary key, and rowid keys (SQLite's INTEGER
// PRIMARY KEY), which the product holds with an index like any other key.
#pragma once

#include "clitsv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// C references P's primary key (A, B) as (B, A), and P's unique N; C and R
// are keyed by their row ids, R also refers to itself and has a check.
inline const SourceSchema kKeySchema{
    "keys",
    "CREATE TABLE P (A INTEGER NOT NULL, B INTEGER NOT NULL, N INTEGER NOT NULL UNIQUE, PRIMARY KEY (A, B));"
    "CREATE TABLE C (Id INTEGER PRIMARY KEY, PA INTEGER, PB INTEGER, PN INTEGER,"
    " FOREIGN KEY (PB, PA) REFERENCES P (B, A), FOREIGN KEY (PN) REFERENCES P (N));"
    "CREATE TABLE R (Id INTEGER PRIMARY KEY, Up INTEGER REFERENCES R (Id), CHECK (Up <> Id));"};

// The same without the reference to the unique key (for a product whose
// relationships reference primary keys only).
inline const SourceSchema kKeySchemaPrimaryOnly{
    "keyspk",
    "CREATE TABLE P (A INTEGER NOT NULL, B INTEGER NOT NULL, N INTEGER NOT NULL UNIQUE, PRIMARY KEY (A, B));"
    "CREATE TABLE C (Id INTEGER PRIMARY KEY, PA INTEGER, PB INTEGER, PN INTEGER,"
    " FOREIGN KEY (PB, PA) REFERENCES P (B, A));"
    "CREATE TABLE R (Id INTEGER PRIMARY KEY, Up INTEGER REFERENCES R (Id), CHECK (Up <> Id));"};

// The column pairs "dependent->parent" of the relationships in which
// `table` depends, sorted, from `vym catalog rels --tsv`.
inline std::vector<std::string> KeyPairs(const std::string& out)
{
    const auto split = [](const std::string& s) {
        std::vector<std::string> v;
        for (size_t from = 0;;) {
            const size_t comma = s.find(',', from);
            v.push_back(s.substr(from, comma - from));
            if (comma == std::string::npos)
                return v;
            from = comma + 1;
        }
    };
    std::vector<std::string> pairs;
    for (const auto& row : Tsv(out)) {
        if (row.at("ROLE") == "parent")
            continue;
        const std::vector<std::string> dep = split(row.at("DEPENDENT_COLUMNS")), par = split(row.at("PARENT_COLUMNS"));
        for (size_t i = 0; i < dep.size(); ++i)
            pairs.push_back(dep[i] + "->" + (i < par.size() ? par[i] : "?"));
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

// The mirror of kKeySchema (or kKeySchemaPrimaryOnly: `unique` false) as
// `alias` with creator `creator`, read through `run` (a command's output, ""
// when it fails): every key column paired with the parent column it
// references; every key with its index, unique, and the data definition of
// a rowid-keyed table with its key; creators as the schema names them, in
// every list.
template <class Run>
void ExpectKeysAsWritten(Run run, const std::string& alias, const std::string& creator, bool unique)
{
    const std::string c = " " + creator + ".";
    EXPECT_EQ(KeyPairs(run("catalog rels " + alias + c + "C --tsv")),
              unique ? (std::vector<std::string>{"PA->A", "PB->B", "PN->N"})
                     : (std::vector<std::string>{"PA->A", "PB->B"}));
    EXPECT_EQ(KeyPairs(run("catalog rels " + alias + c + "R --tsv")), (std::vector<std::string>{"Up->Id"}));
    EXPECT_EQ(Pick(run("catalog indexes " + alias + c + "C --tsv"), {"UNIQUE", "COLUMNS"}, true),
              (std::vector<std::string>{"YES|Id ASC"}));
    EXPECT_EQ(Pick(run("catalog indexes " + alias + c + "P --tsv"), {"UNIQUE", "COLUMNS"}, true),
              (std::vector<std::string>{"YES|A ASC,B ASC", "YES|N ASC"}));
    const std::string ddl = run("catalog ddl " + alias + c + "R --with pkey");
    EXPECT_NE(ddl.find("primary keys: 1\n"), std::string::npos) << ddl;
    EXPECT_NE(ddl.find("enabled=Y"), std::string::npos) << ddl;
    for (const std::string& who : Pick(run("catalog tables " + alias + " --tsv"), {"CREATOR"}, true))
        EXPECT_EQ(who, creator);
    const std::vector<std::string> fks = Pick(run("catalog fks " + alias + " --tsv"), {"DEPENDENT", "PARENT"}, true);
    EXPECT_EQ(fks.size(), unique ? 3u : 2u);
    for (const std::string& f : fks)
        EXPECT_EQ(f.find(alias + "." + creator + "."), 0u) << f;
}

