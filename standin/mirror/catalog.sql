-- The mirror catalog: the system tables of a family's catalog in our own
-- simplified form, one shape for every family, with the family's own type
-- names (per release) in cat_column.type_name. A family's procedures read
-- them through their bodies. Written by `vym fixture mirror` after the
-- fixture's own tables.

-- Creators (owners, schemas, users).
CREATE TABLE cat_user (
    uid  INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE
);

-- Tables ('T') and views ('V'); a view keeps its query text; pk_name: the
-- primary key's name as the source names it (null: the family names it).
CREATE TABLE cat_object (
    obj_id    INTEGER PRIMARY KEY,
    uid       INTEGER NOT NULL REFERENCES cat_user,
    name      TEXT NOT NULL,
    type      TEXT NOT NULL CHECK (type IN ('T', 'V')),
    view_text TEXT,
    pk_name   TEXT,
    UNIQUE (uid, name)
);

-- Columns in order from 1; pk_pos: position in the primary key (0: none).
CREATE TABLE cat_column (
    obj_id       INTEGER NOT NULL REFERENCES cat_object,
    col_no       INTEGER NOT NULL,
    name         TEXT NOT NULL,
    type_name    TEXT NOT NULL,
    length       INTEGER NOT NULL,
    precision    INTEGER NOT NULL,
    scale        INTEGER NOT NULL,
    nullable     INTEGER NOT NULL,
    default_text TEXT,
    pk_pos       INTEGER NOT NULL,
    PRIMARY KEY (obj_id, col_no)
);

-- Indexes, the primary key's and the unique constraints' among them
-- (origin 'c' created, 'u' unique constraint, 'pk' primary key); key_cols
-- the key's width, kept apart from its column rows as the catalogs that
-- count a key's columns keep it (null: as many as its rows).
CREATE TABLE cat_index (
    idx_id  INTEGER PRIMARY KEY,
    obj_id  INTEGER NOT NULL REFERENCES cat_object,
    name    TEXT NOT NULL,
    is_unique INTEGER NOT NULL,
    origin  TEXT NOT NULL,
    key_cols INTEGER
);
CREATE TABLE cat_index_col (
    idx_id     INTEGER NOT NULL REFERENCES cat_index,
    seq        INTEGER NOT NULL,
    col_no     INTEGER NOT NULL,
    descending INTEGER NOT NULL,
    PRIMARY KEY (idx_id, seq)
);

-- Foreign keys: the dependent table, the parent table, the rules as SQL
-- writes them ('CASCADE', 'SET NULL', 'NO ACTION', ...); sys_name 1 for a
-- key the source names not (the family's own name serves it where it has
-- one); key_cols the key's width, kept apart from its column rows as the
-- catalogs that count a key's columns keep it; ref_idx_id the parent's
-- index holding the key it references (its primary or unique key's; null
-- when the catalog holds none).
CREATE TABLE cat_fkey (
    fk_id       INTEGER PRIMARY KEY,
    obj_id      INTEGER NOT NULL REFERENCES cat_object,
    name        TEXT NOT NULL,
    ref_obj_id  INTEGER NOT NULL REFERENCES cat_object,
    delete_rule TEXT NOT NULL,
    update_rule TEXT NOT NULL,
    sys_name    INTEGER NOT NULL DEFAULT 0,
    key_cols    INTEGER NOT NULL,
    ref_idx_id  INTEGER REFERENCES cat_index
);
CREATE TABLE cat_fkey_col (
    fk_id      INTEGER NOT NULL REFERENCES cat_fkey,
    seq        INTEGER NOT NULL,
    col_no     INTEGER NOT NULL,
    ref_col_no INTEGER NOT NULL,
    PRIMARY KEY (fk_id, seq)
);

-- Triggers with their text, their event ('I', 'U', 'D') and whether they
-- run instead of it.
CREATE TABLE cat_trigger (
    trg_id     INTEGER PRIMARY KEY,
    obj_id     INTEGER NOT NULL REFERENCES cat_object,
    name       TEXT NOT NULL,
    text       TEXT NOT NULL,
    event      TEXT NOT NULL DEFAULT 'I',
    instead_of INTEGER NOT NULL DEFAULT 0
);

-- Check constraints: on the table (col_no 0) or on one column; the
-- condition as written, in its parentheses; sys_name 1 for a name the
-- mirror gave.
CREATE TABLE cat_check (
    chk_id   INTEGER PRIMARY KEY,
    obj_id   INTEGER NOT NULL REFERENCES cat_object,
    col_no   INTEGER NOT NULL,
    name     TEXT NOT NULL,
    sys_name INTEGER NOT NULL,
    text     TEXT NOT NULL
);

-- Procedures ('P') and functions ('F') with their text: SQLite has none,
-- so scripts add them.
CREATE TABLE cat_routine (
    rtn_id INTEGER PRIMARY KEY,
    uid    INTEGER NOT NULL REFERENCES cat_user,
    name   TEXT NOT NULL,
    kind   TEXT NOT NULL CHECK (kind IN ('P', 'F')),
    text   TEXT NOT NULL
);

-- Texts the families' procedures share, kept only while they are written.
-- PKPOS: the positions of table ?1's primary key as pk(k, name), one for
-- every position of the key's width (its index's, as a server reads a key
-- from its index, or its rows'): a position no column row holds has no name.
CREATE TEMP TABLE cat_text (name TEXT PRIMARY KEY, txt TEXT);
INSERT INTO cat_text VALUES ('PKPOS',
    'w(n) AS (SELECT max(coalesce((SELECT i.key_cols FROM cat_index i WHERE i.obj_id = ?1 AND i.origin = ''pk''),' ||
    ' (SELECT count(*) FROM cat_index_col x JOIN cat_index i ON i.idx_id = x.idx_id WHERE i.obj_id = ?1' ||
    ' AND i.origin = ''pk'')), (SELECT coalesce(max(pk_pos), 0) FROM cat_column WHERE obj_id = ?1))),' ||
    ' p(k) AS (SELECT 1 FROM w WHERE w.n >= 1 UNION ALL SELECT k + 1 FROM p, w WHERE k < w.n),' ||
    ' pk(k, name) AS (SELECT k, (SELECT c.name FROM cat_column c WHERE c.obj_id = ?1 AND c.pk_pos = p.k' ||
    ' ORDER BY c.col_no LIMIT 1) FROM p)');
-- OBJBASE: what a family whose server numbers its objects adds to obj_id
-- (from 1) to serve a table's or view's number, and takes off a number its
-- procedures are given: SQL Server, Sybase and Informix keep 1 to 99 for
-- their own system tables (sysobjects 1, sysindexes 2, ...), and a driver
-- may take such a number for the system table it is (SQL Server 6.5 lowers
-- the column numbers above 6 of object 2). User objects from 100.
INSERT INTO cat_text VALUES ('OBJBASE', '99');
