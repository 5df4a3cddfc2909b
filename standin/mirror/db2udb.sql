-- The DB2 UDB catalog in our own simplified form (after the SYSCAT views):
-- schemas are CHAR(8), stored blank-padded as DB2 returns them, and compare
-- without their trailing blanks (COLLATE RTRIM); LIKE compares with case on
-- the padded value. Names and type names are VARCHAR. Written by
-- `vym fixture mirror --dbms db2udb` after the fixture's own tables.

CREATE TABLE udb_schemata (
    schemaname TEXT NOT NULL COLLATE RTRIM PRIMARY KEY,
    owner      TEXT NOT NULL COLLATE RTRIM
);

-- type 'T' table, 'V' view, 'A' alias; tbspaceid and tableid make
-- DBMSIntID; an alias names its target in base_tabschema and base_tabname
-- (null for the others). SQLite has no aliases: a script adds them
-- (tests/fixtures/db2udb/aliases.sql).
CREATE TABLE udb_tables (
    tabschema  TEXT NOT NULL COLLATE RTRIM,
    tabname    TEXT NOT NULL,
    type       TEXT NOT NULL,
    colcount   INTEGER NOT NULL,
    tbspaceid  INTEGER NOT NULL,
    tableid    INTEGER NOT NULL,
    card       INTEGER NOT NULL,
    keycolumns INTEGER,
    keyindexid INTEGER,
    tbspace    TEXT,
    base_tabschema TEXT COLLATE RTRIM,
    base_tabname   TEXT,
    PRIMARY KEY (tabschema, tabname)
);

-- trigevent 'I' insert, 'U' update, 'D' delete; trigtime 'B' before, 'A'
-- after, 'I' instead of; granularity 'R' row, 'S' statement (SQLite's are
-- all per row); valid 'Y', or another letter for one a change left
-- invalid; text: the whole statement.
CREATE TABLE udb_triggers (
    trigschema TEXT NOT NULL COLLATE RTRIM,
    trigname   TEXT NOT NULL,
    tabschema  TEXT NOT NULL COLLATE RTRIM,
    tabname    TEXT NOT NULL,
    trigevent  TEXT NOT NULL,
    text       TEXT NOT NULL,
    trigtime   TEXT NOT NULL DEFAULT 'A',
    granularity TEXT NOT NULL DEFAULT 'R',
    valid      TEXT NOT NULL DEFAULT 'Y',
    PRIMARY KEY (trigschema, trigname)
);

CREATE TABLE udb_views (
    viewschema TEXT NOT NULL COLLATE RTRIM,
    viewname   TEXT NOT NULL,
    viewcheck  TEXT NOT NULL,
    text       TEXT NOT NULL,
    PRIMARY KEY (viewschema, viewname)
);

-- typename: the DB2 type name (typeschema SYSIBM) or a distinct type's;
-- keyseq: position in the primary key or null; codepage 0: bit data;
-- identity 'Y' or 'N'; generated ' ', 'A' always or 'D' by default;
-- partkeyseq: position in the partitioning key or null; logged and compact:
-- a LOB's options; dl_features: a DATALINK's features text.
CREATE TABLE udb_columns (
    tabschema  TEXT NOT NULL COLLATE RTRIM,
    tabname    TEXT NOT NULL,
    colname    TEXT NOT NULL,
    colno      INTEGER NOT NULL,
    typeschema TEXT NOT NULL COLLATE RTRIM,
    typename   TEXT NOT NULL,
    length     INTEGER NOT NULL,
    scale      INTEGER NOT NULL,
    nulls      TEXT NOT NULL,
    "default"  TEXT,
    keyseq     INTEGER,
    codepage   INTEGER NOT NULL DEFAULT 1208,
    identity   TEXT NOT NULL DEFAULT 'N',
    generated  TEXT NOT NULL DEFAULT ' ',
    partkeyseq INTEGER,
    logged     TEXT NOT NULL DEFAULT ' ',
    compact    TEXT NOT NULL DEFAULT ' ',
    dl_features TEXT,
    PRIMARY KEY (tabschema, tabname, colno)
);

-- The identity attributes of a table's identity column (at most one).
CREATE TABLE udb_colidentattributes (
    tabschema  TEXT NOT NULL COLLATE RTRIM,
    tabname    TEXT NOT NULL,
    colname    TEXT NOT NULL,
    start      INTEGER NOT NULL,
    increment  INTEGER NOT NULL,
    minvalue   INTEGER NOT NULL,
    maxvalue   INTEGER NOT NULL,
    cycle      TEXT NOT NULL,
    cache      INTEGER NOT NULL,
    "order"    TEXT NOT NULL,
    PRIMARY KEY (tabschema, tabname)
);

-- uniquerule 'P' primary key, 'U' unique, 'D' duplicates allowed;
-- colcount counts the included columns too, uniquecolcount only the key's
-- (null: all of them); indextype 'CLUS' clustering, 'REG' other;
-- userdefined 0 and system_required 1 for an index a constraint made;
-- pctfree, minpctused and reverse_scans as DB2 keeps them. SQLite has no
-- included columns, clustering or reverse scans: a script sets them.
CREATE TABLE udb_indexes (
    indschema  TEXT NOT NULL COLLATE RTRIM,
    indname    TEXT NOT NULL,
    tabschema  TEXT NOT NULL COLLATE RTRIM,
    tabname    TEXT NOT NULL,
    uniquerule TEXT NOT NULL,
    colcount   INTEGER NOT NULL,
    iid        INTEGER NOT NULL,
    uniquecolcount  INTEGER,
    indextype       TEXT NOT NULL DEFAULT 'REG',
    userdefined     INTEGER NOT NULL DEFAULT 1,
    system_required INTEGER NOT NULL DEFAULT 0,
    pctfree         INTEGER NOT NULL DEFAULT 10,
    minpctused      INTEGER NOT NULL DEFAULT 0,
    reverse_scans   TEXT NOT NULL DEFAULT 'N',
    PRIMARY KEY (indschema, indname)
);

-- colorder 'A' ascending, 'D' descending, 'I' an included column.
CREATE TABLE udb_indexcoluse (
    indschema TEXT NOT NULL COLLATE RTRIM,
    indname   TEXT NOT NULL,
    colname   TEXT NOT NULL,
    colseq    INTEGER NOT NULL,
    colorder  TEXT NOT NULL,
    PRIMARY KEY (indschema, indname, colseq)
);

-- Primary keys ('P') and foreign keys ('F') of a table.
CREATE TABLE udb_tabconst (
    constname TEXT NOT NULL,
    tabschema TEXT NOT NULL COLLATE RTRIM,
    tabname   TEXT NOT NULL,
    type      TEXT NOT NULL,
    PRIMARY KEY (tabschema, tabname, constname)
);

-- deleterule and updaterule: 'C' cascade, 'N' set null, 'A' no action, 'R' restrict.
CREATE TABLE udb_references (
    constname    TEXT NOT NULL,
    tabschema    TEXT NOT NULL COLLATE RTRIM,
    tabname      TEXT NOT NULL,
    refkeyname   TEXT NOT NULL,
    reftabschema TEXT NOT NULL COLLATE RTRIM,
    reftabname   TEXT NOT NULL,
    colcount     INTEGER NOT NULL,
    deleterule   TEXT NOT NULL,
    updaterule   TEXT NOT NULL,
    PRIMARY KEY (tabschema, tabname, constname)
);

-- Key columns of the constraints of udb_tabconst, in key order.
CREATE TABLE udb_keycoluse (
    constname TEXT NOT NULL,
    tabschema TEXT NOT NULL COLLATE RTRIM,
    tabname   TEXT NOT NULL,
    colname   TEXT NOT NULL,
    colseq    INTEGER NOT NULL,
    PRIMARY KEY (tabschema, tabname, constname, colseq)
);

-- Distinct types (metatype 'T'): schema and name, the source type's name as
-- DB2 writes it, its length, scale and code page (0: bit data). SQLite has
-- none: a script adds them (tests/fixtures/db2udb/types.sql).
CREATE TABLE udb_datatypes (
    typeschema TEXT NOT NULL COLLATE RTRIM,
    typename   TEXT NOT NULL,
    metatype   TEXT NOT NULL,
    sourcename TEXT NOT NULL,
    length     INTEGER NOT NULL,
    scale      INTEGER NOT NULL,
    codepage   INTEGER NOT NULL,
    PRIMARY KEY (typeschema, typename)
);

-- Check constraints (SQLite keeps their texts only inside CREATE TABLE: a
-- script adds them) and the columns each one uses: usage 'R' a column it
-- refers to, 'T' the generated column whose expression it is.
CREATE TABLE udb_checks (
    constname TEXT NOT NULL,
    tabschema TEXT NOT NULL COLLATE RTRIM,
    tabname   TEXT NOT NULL,
    text      TEXT NOT NULL,
    PRIMARY KEY (tabschema, tabname, constname)
);
CREATE TABLE udb_colchecks (
    constname TEXT NOT NULL,
    tabschema TEXT NOT NULL COLLATE RTRIM,
    tabname   TEXT NOT NULL,
    colname   TEXT NOT NULL,
    usage     TEXT NOT NULL DEFAULT 'R',
    PRIMARY KEY (tabschema, tabname, constname, colname)
);

-- What an object depends on (after SYSCAT.TABDEP): the dependent object
-- (tabschema, tabname, its kind dtype: 'V' view) and the object it needs
-- (bschema, bname, its kind btype: 'T' table, 'V' view, 'A' alias). The
-- mirror writes a view's dependencies on the tables and views its text
-- names; scripts add others.
CREATE TABLE udb_tabdep (
    tabschema TEXT NOT NULL COLLATE RTRIM,
    tabname   TEXT NOT NULL,
    dtype     TEXT,
    bschema   TEXT NOT NULL COLLATE RTRIM,
    bname     TEXT NOT NULL,
    btype     TEXT,
    PRIMARY KEY (tabschema, tabname, bschema, bname)
);

-- Sequences (SQLite has none: scripts add them): seqid the internal number;
-- datatypeid the built-in type's identifier (16 DECIMAL, 20 BIGINT, 24
-- INTEGER, 28 SMALLINT), sourcetypeid a distinct type's (null for a
-- built-in type) and typeschema and typename the type's names; the values
-- as integers or as the 16 bytes of a DECIMAL(31,0) (a blob is served as
-- it stands); cycle and "order" 'Y' or 'N'.
CREATE TABLE udb_sequences (
    seqschema    TEXT NOT NULL COLLATE RTRIM,
    seqname      TEXT NOT NULL,
    seqid        INTEGER NOT NULL,
    datatypeid   INTEGER NOT NULL,
    sourcetypeid INTEGER,
    typeschema   TEXT NOT NULL DEFAULT 'SYSIBM  ',
    typename     TEXT NOT NULL,
    start        NOT NULL,
    increment    INTEGER NOT NULL,
    minvalue     NOT NULL,
    maxvalue     NOT NULL,
    cycle        TEXT NOT NULL DEFAULT 'N',
    cache        INTEGER NOT NULL DEFAULT 20,
    "order"      TEXT NOT NULL DEFAULT 'N',
    precision    INTEGER NOT NULL,
    PRIMARY KEY (seqschema, seqname)
);

-- Functions ('F') and procedures ('P'), a row per specific routine (SQLite
-- has none: test scripts add them). parm_signature: the parameters' type
-- codes in hexadecimal, two bytes each in the server's byte order, as the
-- name space check sends them. origin 'Q' SQL body, 'U' sourced (from
-- sourceschema.sourcespecific), 'E' external (implementation, its external
-- name); functiontype 'S' scalar, 'T' table, 'C' column; the attributes
-- 'Y' or 'N' but external_action 'E' or 'N', sql_data_access 'N', 'C', 'R'
-- or 'M' and program_type 'M' main or 'S' subroutine; language and
-- parm_style as DB2 writes them (SQL, C, JAVA, OLE; DB2SQL, DB2GENRL, JAVA,
-- DB2DARI, GENERAL, GNRLNULL); text the routine's whole text and
-- body_offset where its body begins; a function's predicate: the word after
-- WHEN, the WHEN text and the filter text.
CREATE TABLE udb_routines (
    routineschema  TEXT NOT NULL COLLATE RTRIM,
    routinename    TEXT NOT NULL,
    specificname   TEXT NOT NULL,
    routinetype    TEXT NOT NULL,
    parm_count     INTEGER NOT NULL DEFAULT 0,
    parm_signature TEXT NOT NULL DEFAULT '',
    origin         TEXT NOT NULL DEFAULT 'E',
    functiontype   TEXT NOT NULL DEFAULT 'S',
    deterministic  TEXT NOT NULL DEFAULT 'N',
    external_action TEXT NOT NULL DEFAULT 'E',
    fenced         TEXT NOT NULL DEFAULT 'Y',
    null_call      TEXT NOT NULL DEFAULT 'Y',
    scratchpad     TEXT NOT NULL DEFAULT 'N',
    final_call     TEXT NOT NULL DEFAULT 'N',
    parallel       TEXT NOT NULL DEFAULT 'Y',
    sql_data_access TEXT NOT NULL DEFAULT 'N',
    dbinfo         TEXT NOT NULL DEFAULT 'N',
    cardinality    INTEGER NOT NULL DEFAULT -1,
    language       TEXT NOT NULL DEFAULT 'C',
    parm_style     TEXT NOT NULL DEFAULT 'DB2SQL',
    implementation TEXT,
    sourceschema   TEXT COLLATE RTRIM,
    sourcespecific TEXT,
    result_sets    INTEGER NOT NULL DEFAULT 0,
    program_type   TEXT NOT NULL DEFAULT 'S',
    text           TEXT,
    body_offset    INTEGER NOT NULL DEFAULT 0,
    pred_word      TEXT,
    pred_when      TEXT,
    pred_filter    TEXT,
    PRIMARY KEY (routineschema, specificname)
);

-- A specific routine's parameters ('P') and a function's results ('C' the
-- result, 'R' the type it is cast from; a table function's result columns
-- 'R'), in ordinal order; parm_mode IN, OUT or INOUT (procedures); locator
-- 'Y' or 'N'; typeschema SYSIBM for a built-in type.
CREATE TABLE udb_routineparms (
    routineschema TEXT NOT NULL COLLATE RTRIM,
    specificname  TEXT NOT NULL,
    rowtype       TEXT NOT NULL DEFAULT 'P',
    ordinal       INTEGER NOT NULL,
    parmname      TEXT,
    typeschema    TEXT NOT NULL DEFAULT 'SYSIBM  ' COLLATE RTRIM,
    typename      TEXT NOT NULL,
    length        INTEGER NOT NULL DEFAULT 0,
    scale         INTEGER NOT NULL DEFAULT 0,
    codepage      INTEGER NOT NULL DEFAULT 1208,
    locator       TEXT NOT NULL DEFAULT 'N',
    parm_mode     TEXT NOT NULL DEFAULT 'IN',
    PRIMARY KEY (routineschema, specificname, rowtype, ordinal)
);

-- Objects named without a schema, by the type code a caller checks them
-- under (23, 24); only test scripts fill it.
CREATE TABLE udb_named (
    objtype INTEGER NOT NULL,
    name    TEXT NOT NULL,
    PRIMARY KEY (objtype, name)
);
