-- A procedure fixture: a SQLite database that stands in for a vendor's
-- catalog. It records what it stands in for, the procedures it installs (the
-- exact call text per release, the parameters and result columns with their
-- generic data type and length) and the statements it can describe.
-- The procedure engine opens it read-only.

-- format ('vym procedure fixture 1'), family (DBMSType letter), release
-- (DBMSDLLVer), owner (of the installed procedures), creator (default creator).
CREATE TABLE fixture (
    key   TEXT PRIMARY KEY,
    value TEXT NOT NULL
);

-- One installed procedure (or, kind 0, a plain statement) of a release.
-- text: the call as the driver must send it, byte for byte; {{OWNER}} stands
-- for the owner, {{OWNER:31}} for the owner right-aligned in 31 blanks.
-- kind: the kind the driver opens it with (3 row loop, 4 one row, 0 plain).
-- body: the query over the fixture's tables that yields the rows, inputs
-- bound as ?1, ?2, ... (null: rows are scripted by the tests).
CREATE TABLE proc (
    family  TEXT NOT NULL,
    release INTEGER NOT NULL,
    name    TEXT NOT NULL,
    kind    INTEGER NOT NULL,
    text    TEXT NOT NULL,
    body    TEXT,
    PRIMARY KEY (family, release, name)
);

-- Parameters (dir 'I') and result columns (dir 'O') in order from 1.
CREATE TABLE proc_col (
    family    TEXT NOT NULL,
    release   INTEGER NOT NULL,
    name      TEXT NOT NULL,
    dir       TEXT NOT NULL CHECK (dir IN ('I', 'O')),
    seq       INTEGER NOT NULL,
    col       TEXT NOT NULL,
    data_type INTEGER NOT NULL,
    len       INTEGER NOT NULL,
    PRIMARY KEY (family, release, name, dir, seq)
);

-- What DSQLDescribe answers for a statement text (no row: 7620).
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
