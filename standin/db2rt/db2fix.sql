-- A DB2 catalog fixture: a SQLite database that stands in for a DB2 UDB or
-- DB2 for MVS database as its client runtime sees it. It records what it
-- stands in for, the packages bound in it, each section's statement and the
-- statements it can describe. The runtime opens it read-only.

-- format ('vym db2 fixture 1'), family ('C' or '2'), release (DBMSDLLVer),
-- collection (where the packages are bound), creator (default creator),
-- version (the server's version text), big_endian ('0' or '1').
CREATE TABLE fixture (
    key   TEXT PRIMARY KEY,
    value TEXT NOT NULL
);

-- The packages a family's programs were precompiled into: name (at most 8
-- characters) and consistency token (8 characters).
CREATE TABLE db2_pkgdef (
    family   TEXT NOT NULL,
    package  TEXT NOT NULL,
    contoken TEXT NOT NULL,
    PRIMARY KEY (family, package)
);

-- The packages bound in the database: collection, package, token.
CREATE TABLE db2_package (
    collection TEXT NOT NULL,
    package    TEXT NOT NULL,
    contoken   TEXT NOT NULL,
    PRIMARY KEY (collection, package)
);

-- One section of a package: call_type 24 a singleton select, 26 a cursor
-- (opened with the inputs, fetched into the outputs); sql the query over the
-- catalog tables with one '?' per input in order (null: scripted rows only).
CREATE TABLE db2_section (
    family    TEXT NOT NULL,
    package   TEXT NOT NULL,
    section   INTEGER NOT NULL,
    call_type INTEGER NOT NULL,
    sql       TEXT,
    PRIMARY KEY (family, package, section)
);

-- Host variables of a section: inputs (dir 'I') and outputs (dir 'O') in
-- order from 1, with their SQL type and length as the program declares them.
CREATE TABLE db2_hostvar (
    family  TEXT NOT NULL,
    package TEXT NOT NULL,
    section INTEGER NOT NULL,
    dir     TEXT NOT NULL CHECK (dir IN ('I', 'O')),
    seq     INTEGER NOT NULL,
    name    TEXT NOT NULL,
    sqltype INTEGER NOT NULL,
    sqllen  INTEGER NOT NULL,
    PRIMARY KEY (family, package, section, dir, seq)
);

-- The statement number the program gives a section's input ('I') or
-- output ('O') host-variable list (sqlaaloc's third argument), as the
-- precompiler numbered its statements: a call whose list carries another
-- number is refused (-804), as the product's runtime refuses a statement it
-- does not know. A section without a row here is not checked.
CREATE TABLE db2_stmtno (
    family  TEXT NOT NULL,
    package TEXT NOT NULL,
    section INTEGER NOT NULL,
    dir     TEXT NOT NULL CHECK (dir IN ('I', 'O')),
    stmt    INTEGER NOT NULL CHECK (stmt BETWEEN 1 AND 65535),
    PRIMARY KEY (family, package, section, dir)
);

-- Scripted rows of a section: what it answers for these inputs (the input
-- values as sent, integers in decimal, joined by char(31); null: for any)
-- instead of running its SQL. Row seq, column col (from 1), the value.
CREATE TABLE db2_row (
    family  TEXT NOT NULL,
    package TEXT NOT NULL,
    section INTEGER NOT NULL,
    inputs  TEXT,
    seq     INTEGER NOT NULL,
    col     INTEGER NOT NULL,
    value,
    PRIMARY KEY (family, package, section, inputs, seq, col)
);

-- What DSQLDescribe answers for a statement text beyond the catalog's own
-- tables (no row and no such table: 7620). sql_type: ODBC's type code.
CREATE TABLE describe (
    stmt      TEXT NOT NULL,
    seq       INTEGER NOT NULL,
    name      TEXT NOT NULL,
    sql_type  INTEGER NOT NULL,
    len       INTEGER NOT NULL,
    precision INTEGER NOT NULL DEFAULT 0,
    scale     INTEGER NOT NULL DEFAULT 0,
    nullable  INTEGER NOT NULL DEFAULT 1,
    PRIMARY KEY (stmt, seq)
);
