-- The DB2 for MVS catalog in our own simplified form (after SYSIBM's
-- tables): creators and COLTYPE are CHAR(8), stored blank-padded as DB2
-- returns them, and compare without their trailing blanks (COLLATE RTRIM);
-- LIKE compares with case on the padded value. Written by
-- `vym fixture mirror --dbms db2mvs` after the fixture's own tables.

CREATE TABLE mvs_sysschemata (
    schemaname TEXT NOT NULL COLLATE RTRIM PRIMARY KEY
);

-- type 'T' table, 'V' view, 'A' alias (of tbcreator.tbname, at location
-- when remote; SQLite has none: scripts add them); dbid and obid make
-- DBMSIntID.
CREATE TABLE mvs_systables (
    creator    TEXT NOT NULL COLLATE RTRIM,
    name       TEXT NOT NULL,
    type       TEXT NOT NULL,
    colcount   INTEGER NOT NULL,
    dbid       INTEGER NOT NULL,
    obid       INTEGER NOT NULL,
    card       INTEGER NOT NULL,
    keycolumns INTEGER NOT NULL,
    dbname     TEXT NOT NULL COLLATE RTRIM,
    tsname     TEXT NOT NULL COLLATE RTRIM,
    tbcreator  TEXT NOT NULL DEFAULT '' COLLATE RTRIM,
    tbname     TEXT NOT NULL DEFAULT '',
    location   TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (creator, name)
);

-- A synonym creator.name of the table or view tbcreator.tbname (SQLite has
-- none: scripts add them).
CREATE TABLE mvs_syssynonyms (
    creator   TEXT NOT NULL COLLATE RTRIM,
    name      TEXT NOT NULL,
    tbcreator TEXT NOT NULL COLLATE RTRIM,
    tbname    TEXT NOT NULL,
    PRIMARY KEY (creator, name)
);

-- The catalog drivers' package as bound in a collection: one row per
-- collection, its label (at most 30 characters) the database signature.
CREATE TABLE mvs_syspackage (
    collid   TEXT NOT NULL COLLATE RTRIM PRIMARY KEY,
    name     TEXT NOT NULL,
    contoken TEXT NOT NULL,
    label    TEXT NOT NULL CHECK (length(label) <= 30)
);

-- A view's text in pieces, seqno from 1.
CREATE TABLE mvs_sysviews (
    creator TEXT NOT NULL COLLATE RTRIM,
    name    TEXT NOT NULL,
    seqno   INTEGER NOT NULL,
    text    TEXT NOT NULL,
    PRIMARY KEY (creator, name, seqno)
);

-- coltype: the 8-character type code ("INTEGER ", "VARCHAR ", ...);
-- keyseq 0 when the column is not in the primary key.
CREATE TABLE mvs_syscolumns (
    tbcreator    TEXT NOT NULL COLLATE RTRIM,
    tbname       TEXT NOT NULL,
    name         TEXT NOT NULL,
    colno        INTEGER NOT NULL,
    coltype      TEXT NOT NULL COLLATE RTRIM,
    length       INTEGER NOT NULL,
    scale        INTEGER NOT NULL,
    nulls        TEXT NOT NULL,
    "default"    TEXT NOT NULL,
    defaultvalue TEXT,
    keyseq       INTEGER NOT NULL,
    PRIMARY KEY (tbcreator, tbname, colno)
);

-- uniquerule 'P' primary key, 'U' unique, 'D' duplicates allowed.
CREATE TABLE mvs_sysindexes (
    creator    TEXT NOT NULL COLLATE RTRIM,
    name       TEXT NOT NULL,
    tbcreator  TEXT NOT NULL COLLATE RTRIM,
    tbname     TEXT NOT NULL,
    uniquerule TEXT NOT NULL,
    colcount   INTEGER NOT NULL,
    obid       INTEGER NOT NULL,
    PRIMARY KEY (creator, name)
);

-- ordering 'A' ascending, 'D' descending.
CREATE TABLE mvs_syskeys (
    ixcreator TEXT NOT NULL COLLATE RTRIM,
    ixname    TEXT NOT NULL,
    colname   TEXT NOT NULL,
    colno     INTEGER NOT NULL,
    colseq    INTEGER NOT NULL,
    ordering  TEXT NOT NULL,
    PRIMARY KEY (ixcreator, ixname, colseq)
);

-- deleterule 'C' cascade, 'N' set null, 'A' no action, 'R' restrict.
CREATE TABLE mvs_sysrels (
    creator      TEXT NOT NULL COLLATE RTRIM,
    tbname       TEXT NOT NULL,
    relname      TEXT NOT NULL,
    reftbcreator TEXT NOT NULL COLLATE RTRIM,
    reftbname    TEXT NOT NULL,
    colcount     INTEGER NOT NULL,
    deleterule   TEXT NOT NULL,
    timestamp    TEXT NOT NULL,
    PRIMARY KEY (creator, tbname, relname)
);

CREATE TABLE mvs_sysforeignkeys (
    creator TEXT NOT NULL COLLATE RTRIM,
    tbname  TEXT NOT NULL,
    relname TEXT NOT NULL,
    colname TEXT NOT NULL,
    colno   INTEGER NOT NULL,
    colseq  INTEGER NOT NULL,
    PRIMARY KEY (creator, tbname, relname, colseq)
);
