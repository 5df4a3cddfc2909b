-- The Informix catalog procedures of IDS 9.21 (release 21) and ODS 7.23
-- (20) and the violations query, installed into a mirror catalog: their
-- call texts, parameters and result columns, and their bodies over the
-- mirror's tables. A table's number is its object number + 99, so user
-- tables start at 100 as Informix numbers them; owners and names come back
-- blank-padded to their columns' widths, as CHAR columns of the catalog do.
--
-- Texts: {{IFX:OWNER}} is the owner in double quotes, ending in column 27
-- (9 - n blanks after the keyword; none for 9 characters or more).

-- Storage of the tables (one row; tests may change it): first and next
-- extent sizes, lock level ('P' page, 'R' row), dbspace.
CREATE TABLE ifx_storage (fext INTEGER NOT NULL, next INTEGER NOT NULL, lock_level TEXT NOT NULL,
                          dbspace TEXT NOT NULL);
INSERT INTO ifx_storage VALUES (16, 16, 'P', 'rootdbs');
-- Synonyms ('P' private, 'S' public); loc: the remote database of a
-- synonym on another server's table ("db@server"), empty when local. Tests
-- fill it.
CREATE TABLE ifx_synonym (syn_id INTEGER PRIMARY KEY, owner TEXT NOT NULL, name TEXT NOT NULL,
                          kind TEXT NOT NULL CHECK (kind IN ('P', 'S')), loc TEXT NOT NULL DEFAULT '',
                          tar_owner TEXT NOT NULL, tar_name TEXT NOT NULL);
-- Dbspaces: the root, a temporary and a blob space (tests may add more);
-- flags as the database keeps them.
CREATE TABLE ifx_dbspace (dsp_id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, owner TEXT NOT NULL,
                          flags INTEGER NOT NULL, blob INTEGER NOT NULL, temp INTEGER NOT NULL);
INSERT INTO ifx_dbspace VALUES (1, 'rootdbs', 'informix', 1, 0, 0), (2, 'tempdbs', 'informix', 8193, 0, 1),
                               (3, 'blobdbs', 'informix', 16, 1, 0);
-- The database's signature (one row).
CREATE TABLE ifx_database (signature TEXT NOT NULL);
INSERT INTO ifx_database VALUES ('VYM INFORMIX MIRROR');
-- Violations and diagnostics tables of target tables (tests fill it; a
-- missing diagnostics table is null).
CREATE TABLE ifx_violation (target_tid INTEGER PRIMARY KEY, vio_owner TEXT NOT NULL, vio_name TEXT NOT NULL,
                            dia_owner TEXT, dia_name TEXT);
-- Dependencies besides a view's on the tables and views its text names:
-- procedures' and others' (tests fill it). Kinds: 'T' table, 'V' view, 'K'
-- a table referred to, 'S' synonym, 'P' procedure.
CREATE TABLE ifx_depend (req_owner TEXT NOT NULL, req_name TEXT NOT NULL, req_type TEXT NOT NULL,
                         ref_owner TEXT NOT NULL, ref_name TEXT NOT NULL, ref_type TEXT NOT NULL);
-- The type codes and encoded lengths of the mirror's type names.
CREATE VIEW ifx_column AS
SELECT c.obj_id, c.col_no, c.name, c.nullable, c.default_text,
       CASE WHEN lower(c.type_name) = 'integer' THEN 2 WHEN lower(c.type_name) = 'smallint' THEN 1
            WHEN lower(c.type_name) = 'char' THEN 0 WHEN lower(c.type_name) = 'varchar' THEN 13
            WHEN lower(c.type_name) = 'text' THEN 12 WHEN lower(c.type_name) = 'byte' THEN 11
            WHEN lower(c.type_name) = 'float' THEN 3 WHEN lower(c.type_name) = 'decimal' THEN 5
            WHEN lower(c.type_name) = 'date' THEN 7 WHEN lower(c.type_name) LIKE 'datetime%' THEN 10
            WHEN lower(c.type_name) = 'smallfloat' THEN 4 WHEN lower(c.type_name) = 'money' THEN 8
            WHEN lower(c.type_name) = 'int8' THEN 17 WHEN lower(c.type_name) = 'serial' THEN 6
            WHEN lower(c.type_name) = 'serial8' THEN 18
            ELSE 0 END AS code,
       CASE WHEN lower(c.type_name) IN ('decimal', 'money') THEN c.precision * 256 + c.scale
            WHEN lower(c.type_name) LIKE 'datetime%' THEN 19 * 256 + 15
            WHEN lower(c.type_name) IN ('text', 'byte') THEN 56
            ELSE c.length END AS enc_len,
       lower(c.type_name) IN ('char', 'varchar', 'text') AS is_char
  FROM cat_column c;

-- The references the catalog holds no key index of (ref_idx_id names no
-- index of the parent) that rest on the parent's primary key: every column
-- they refer to is one of the key's (a rowid key has no index of its own).
CREATE VIEW ifx_ref_pk AS
SELECT f.fk_id FROM cat_fkey f
 WHERE NOT EXISTS (SELECT 1 FROM cat_index x WHERE x.idx_id = f.ref_idx_id AND x.obj_id = f.ref_obj_id)
   AND EXISTS (SELECT 1 FROM cat_column pc WHERE pc.obj_id = f.ref_obj_id AND pc.pk_pos > 0)
   AND NOT EXISTS (SELECT 1 FROM cat_fkey_col c LEFT JOIN cat_column pc
                     ON pc.obj_id = f.ref_obj_id AND pc.col_no = c.ref_col_no
                    WHERE c.fk_id = f.fk_id AND coalesce(pc.pk_pos, 0) <= 0);
-- The key each reference rests on, by its index's number in ifx_index (0
-- the primary key's): the parent's index holding it (ref_idx_id), else the
-- primary key as above. A reference to no key of the parent has none.
CREATE VIEW ifx_ref_idx AS
SELECT f.fk_id, f.ref_obj_id AS obj_id, CASE WHEN x.origin = 'pk' THEN 0 ELSE x.idx_id END AS idx_id
  FROM cat_fkey f JOIN cat_index x ON x.idx_id = f.ref_idx_id AND x.obj_id = f.ref_obj_id
UNION ALL
SELECT f.fk_id, f.ref_obj_id, 0 FROM cat_fkey f JOIN ifx_ref_pk r ON r.fk_id = f.fk_id;
-- That key's columns in its order (pos), as its index holds them: a
-- primary key's as ifx_index_key gives them.
CREATE VIEW ifx_ref_key AS
SELECT f.fk_id, k.seq AS pos, k.col_no
  FROM cat_fkey f JOIN cat_index x ON x.idx_id = f.ref_idx_id AND x.obj_id = f.ref_obj_id
  JOIN cat_index_col k ON k.idx_id = x.idx_id
UNION ALL
SELECT f.fk_id, k.seq, k.col_no FROM cat_fkey f JOIN ifx_ref_pk r ON r.fk_id = f.fk_id
  JOIN cat_index x ON x.obj_id = f.ref_obj_id AND x.origin = 'pk' JOIN cat_index_col k ON k.idx_id = x.idx_id
UNION ALL
SELECT f.fk_id, c.pk_pos, c.col_no FROM cat_fkey f JOIN ifx_ref_pk r ON r.fk_id = f.fk_id
  JOIN cat_column c ON c.obj_id = f.ref_obj_id AND c.pk_pos > 0
 WHERE NOT EXISTS (SELECT 1 FROM cat_index x WHERE x.obj_id = f.ref_obj_id AND x.origin = 'pk');

-- Indexes as Informix keeps them: the primary key's (idx_id 0, constraint
-- 1000 + the object number) and the others (constraint 2000 + the index
-- number). A constraint's index has a generated name with a leading blank;
-- a unique constraint's carries unq 'Y' and is named u<table>_<constraint>.
-- dri: a reference rests on the index.
CREATE VIEW ifx_index AS
SELECT o.obj_id, 0 AS idx_id, ' ' || (o.obj_id + 99) || '_' || (1000 + o.obj_id) AS name, 'U' AS typ, 'Y' AS pkr,
       'N' AS unq, CASE WHEN EXISTS (SELECT 1 FROM cat_fkey f WHERE f.ref_obj_id = o.obj_id) THEN 'Y' ELSE 'N' END AS dri,
       1000 + o.obj_id AS con
  FROM cat_object o
 WHERE o.type = 'T' AND EXISTS (SELECT 1 FROM cat_column c WHERE c.obj_id = o.obj_id AND c.pk_pos > 0)
UNION ALL
SELECT x.obj_id, x.idx_id,
       CASE WHEN x.origin = 'c' THEN x.name ELSE ' ' || (x.obj_id + 99) || '_' || (2000 + x.idx_id) END,
       CASE WHEN x.is_unique THEN 'U' ELSE 'D' END, 'N', CASE WHEN x.origin = 'u' THEN 'Y' ELSE 'N' END, 'N',
       2000 + x.idx_id
  FROM cat_index x WHERE x.origin <> 'pk';
-- Their key columns in order: the column number, negative when descending
-- (a number no column of the table has is served as it is, without a name).
-- The primary key's are its index's rows as every other index's are, or
-- for a key without an index of its own (a rowid key) the columns' key
-- positions, ascending.
CREATE VIEW ifx_index_key AS
SELECT x.obj_id, CASE WHEN x.origin = 'pk' THEN 0 ELSE x.idx_id END AS idx_id, k.seq,
       CASE WHEN k.descending THEN -k.col_no ELSE k.col_no END AS k, c.name
  FROM cat_index x JOIN cat_index_col k ON k.idx_id = x.idx_id
  LEFT JOIN cat_column c ON c.obj_id = x.obj_id AND c.col_no = k.col_no
UNION ALL
SELECT c.obj_id, 0, c.pk_pos, c.col_no, c.name FROM cat_column c
 WHERE c.pk_pos > 0 AND NOT EXISTS (SELECT 1 FROM cat_index x WHERE x.obj_id = c.obj_id AND x.origin = 'pk');
-- References: constraint 3000 + the key number, named as the source names
-- it, else r<table>_<constraint> after the dependent table, on a generated
-- index; the parent's index and constraint are those of the key the
-- reference rests on (the primary key's when it rests on none); rules 'C'
-- cascade, 'N' set null, 'D' set default, else 'R'. A parent the catalog
-- lacks leaves its owner and name null (the reference is still there).
-- key_idx: the key's index (ifx_ref_idx), null when it rests on none.
CREATE VIEW ifx_reference AS
SELECT f.fk_id, 3000 + f.fk_id AS rid, f.obj_id + 99 AS dep_tid, f.ref_obj_id + 99 AS par_tid,
       CASE WHEN f.sys_name THEN 'r' || (f.obj_id + 99) || '_' || (3000 + f.fk_id) ELSE f.name END AS name,
       ' ' || (f.obj_id + 99) || '_' || (3000 + f.fk_id) AS dep_idx,
       coalesce((SELECT i.name FROM ifx_index i WHERE i.obj_id = f.ref_obj_id AND i.idx_id = f.key_idx),
                ' ' || (f.ref_obj_id + 99) || '_' || (1000 + f.ref_obj_id)) AS par_idx,
       CASE WHEN coalesce(f.key_idx, 0) = 0 THEN 1000 + f.ref_obj_id ELSE 2000 + f.key_idx END AS par_rid,
       CASE upper(f.update_rule) WHEN 'CASCADE' THEN 'C' WHEN 'SET NULL' THEN 'N' WHEN 'SET DEFAULT' THEN 'D' ELSE 'R' END
           AS upd,
       CASE upper(f.delete_rule) WHEN 'CASCADE' THEN 'C' WHEN 'SET NULL' THEN 'N' WHEN 'SET DEFAULT' THEN 'D' ELSE 'R' END
           AS del,
       du.name AS dep_owner, d.name AS dep_name, pu.name AS par_owner, p.name AS par_name, f.key_idx
  FROM (SELECT k.*, (SELECT r.idx_id FROM ifx_ref_idx r WHERE r.fk_id = k.fk_id) AS key_idx FROM cat_fkey k) f
  JOIN cat_object d ON d.obj_id = f.obj_id JOIN cat_user du ON du.uid = d.uid
  LEFT JOIN cat_object p ON p.obj_id = f.ref_obj_id LEFT JOIN cat_user pu ON pu.uid = p.uid;
-- Check constraints (col_no 0: a table check), numbered 4000 + chk_id; an
-- unnamed one is named c<table>_<constraint>. Written from the source's
-- CHECK clauses; tests may add more.
CREATE TABLE ifx_check (chk_id INTEGER PRIMARY KEY, obj_id INTEGER NOT NULL, name TEXT, col_no INTEGER NOT NULL,
                        text TEXT NOT NULL);

-- The names a new object would meet, by class ('t' tables, views and
-- synonyms; 'c' constraints; 'i' indexes; 'g' triggers; 'p' procedures),
-- with the kind letter CSSCNAM answers and the names of the object that
-- holds it (a constraint's, index's or trigger's table).
CREATE VIEW ifx_name AS
SELECT 't' AS cls, o.type AS letter, u.name AS owner, o.name AS name, u.name AS cnft_owner, o.name AS cnft_name
  FROM cat_object o JOIN cat_user u ON u.uid = o.uid
UNION ALL SELECT 't', y.kind, y.owner, y.name, y.owner, y.name FROM ifx_synonym y
UNION ALL SELECT 'c', 'C', u.name, coalesce(k.name, 'c' || (k.obj_id + 99) || '_' || (4000 + k.chk_id)), u.name, o.name
  FROM ifx_check k JOIN cat_object o ON o.obj_id = k.obj_id JOIN cat_user u ON u.uid = o.uid
UNION ALL SELECT 'c', 'N', u.name, 'n' || (c.obj_id + 99) || '_' || c.col_no, u.name, o.name
  FROM cat_column c JOIN cat_object o ON o.obj_id = c.obj_id JOIN cat_user u ON u.uid = o.uid
 WHERE o.type = 'T' AND NOT c.nullable
UNION ALL SELECT 'c', CASE WHEN i.pkr = 'Y' THEN 'P' ELSE 'U' END, u.name,
       CASE WHEN i.pkr = 'Y' AND o.pk_name IS NOT NULL THEN o.pk_name ELSE 'u' || (i.obj_id + 99) || '_' || i.con END,
       u.name, o.name
  FROM ifx_index i JOIN cat_object o ON o.obj_id = i.obj_id JOIN cat_user u ON u.uid = o.uid
 WHERE i.pkr = 'Y' OR i.unq = 'Y'
UNION ALL SELECT 'c', 'R', r.dep_owner, r.name, r.dep_owner, r.dep_name FROM ifx_reference r
UNION ALL SELECT 'i', 'I', u.name, trim(i.name), u.name, o.name
  FROM ifx_index i JOIN cat_object o ON o.obj_id = i.obj_id JOIN cat_user u ON u.uid = o.uid
UNION ALL SELECT 'g', upper(t.event), u.name, t.name, u.name, o.name
  FROM cat_trigger t JOIN cat_object o ON o.obj_id = t.obj_id JOIN cat_user u ON u.uid = o.uid
UNION ALL SELECT 'p', 'P', u.name, r.name, u.name, r.name FROM cat_routine r JOIN cat_user u ON u.uid = r.uid
 WHERE r.kind = 'P';
-- A trigger's text in its two parts: the header ('D') up to its BEGIN, the
-- action ('A') from it.
CREATE VIEW ifx_trigger_part AS
SELECT trg_id, 'D' AS part, rtrim(substr(text, 1, instr(upper(text), 'BEGIN') - 1)) AS text FROM cat_trigger
 WHERE instr(upper(text), 'BEGIN') > 0
UNION ALL SELECT trg_id, 'A', CASE WHEN instr(upper(text), 'BEGIN') > 0 THEN substr(text, instr(upper(text), 'BEGIN'))
       ELSE text END FROM cat_trigger;
-- Dependencies, the object needed first: each table ('T') and view ('V') a
-- view's text names as a word or in double quotes, needed by that view ('V'); a table or view
-- needed by each trigger on it ('K'); and those tests add.
CREATE VIEW ifx_dependency AS
SELECT tu.name AS req_owner, t.name AS req_name, t.type AS req_type, vu.name AS ref_owner, v.name AS ref_name,
       'V' AS ref_type
  FROM cat_object v JOIN cat_user vu ON vu.uid = v.uid, cat_object t JOIN cat_user tu ON tu.uid = t.uid
 WHERE v.type = 'V' AND t.obj_id <> v.obj_id
   AND (instr(' ' || lower(replace(replace(replace(v.view_text, ',', ' '), '(', ' '), ')', ' ')) || ' ',
              ' ' || lower(t.name) || ' ') > 0
        OR instr(v.view_text, '"' || replace(t.name, '"', '""') || '"') > 0)
UNION ALL SELECT u.name, o.name, o.type, u.name, g.name, 'K'
  FROM cat_trigger g JOIN cat_object o ON o.obj_id = g.obj_id JOIN cat_user u ON u.uid = o.uid
UNION ALL SELECT req_owner, req_name, req_type, ref_owner, ref_name, ref_type FROM ifx_depend;

CREATE TEMP TABLE ifx_release (release INTEGER, prefix TEXT, o INTEGER, n INTEGER, l INTEGER);
INSERT INTO ifx_release VALUES (21, 'KQTI92V101_', 32, 64, 64), (20, 'KQTI72V103_', 8, 18, 37);

-- $O, $N and $L: the release's owner, name and location widths.
CREATE TEMP TABLE ifx_proc (name TEXT, markers TEXT, body TEXT);
INSERT INTO ifx_proc VALUES
    ('CSSGOBJ', '(?,?)',
     'SELECT 1048576 + o.obj_id + 99, o.obj_id + 99, 0, s.fext, s.next,' ||
     ' (SELECT count(*) FROM cat_column c WHERE c.obj_id = o.obj_id), o.type,' ||
     ' CASE WHEN o.type = ''T'' THEN s.lock_level ELSE '' '' END,' ||
     ' printf(''%-*s'', $O, u.name), printf(''%-*s'', $N, o.name), printf(''%-*s'', $L, ''''),' ||
     ' printf(''%-*s'', $O, ''''), printf(''%-*s'', $N, '''')' ||
     ' FROM cat_object o JOIN cat_user u ON u.uid = o.uid, ifx_storage s WHERE u.name = ?1 AND o.name = ?2' ||
     ' UNION ALL SELECT 0, y.syn_id, 0, 0, 0, 0, y.kind, '' '', printf(''%-*s'', $O, y.owner),' ||
     ' printf(''%-*s'', $N, y.name), printf(''%-*s'', $L, y.loc), printf(''%-*s'', $O, y.tar_owner),' ||
     ' printf(''%-*s'', $N, y.tar_name) FROM ifx_synonym y WHERE y.owner = ?1 AND y.name = ?2'),
    ('CSSEOBJ', '(?)',
     'SELECT (SELECT count(*) FROM ifx_check k WHERE k.obj_id = o.obj_id),' ||
     ' (SELECT count(*) FROM cat_trigger g WHERE g.obj_id = o.obj_id AND upper(g.text) LIKE ''%INSERT ON%''),' ||
     ' (SELECT count(*) FROM cat_trigger g WHERE g.obj_id = o.obj_id AND upper(g.text) LIKE ''%UPDATE%ON%''),' ||
     ' (SELECT count(*) FROM cat_trigger g WHERE g.obj_id = o.obj_id AND upper(g.text) LIKE ''%DELETE ON%''),' ||
     ' printf(''%-*s'', $N, s.dbspace) FROM cat_object o, ifx_storage s WHERE o.obj_id = ?1 - 99 AND o.type = ''T'''),
    -- View texts in pieces of 64 characters; each piece's own length.
    ('CSSGVUE', '(?)',
     'WITH RECURSIVE p(seq, rest, piece) AS (SELECT 0, view_text, NULL FROM cat_object' ||
     ' WHERE obj_id = ?1 - 99 AND type = ''V'' UNION ALL SELECT seq + 1, substr(rest, 65), substr(rest, 1, 64)' ||
     ' FROM p WHERE length(rest) > 0) SELECT seq, length(piece), piece FROM p WHERE seq > 0 ORDER BY seq'),
    ('CSSEVUE', '(?)', 'SELECT length(view_text) FROM cat_object WHERE obj_id = ?1 - 99 AND type = ''V'''),
    -- Mode bit 0: the creator is a pattern, bit 1: the name is.
    ('CSSLTBL', '(?,?,?,?,?,?,?)',
     'SELECT 0, t.type, printf(''%-*s'', $O, t.owner), printf(''%-*s'', $N, t.name) FROM' ||
     ' (SELECT u.name AS owner, o.name AS name, o.type AS type FROM cat_object o JOIN cat_user u ON u.uid = o.uid' ||
     '  UNION ALL SELECT owner, name, kind FROM ifx_synonym) t' ||
     ' WHERE (CASE WHEN ?1 & 1 THEN t.owner LIKE ?6 ELSE t.owner = ?6 END)' ||
     ' AND (CASE WHEN ?1 & 2 THEN t.name LIKE ?7 ELSE t.name = ?7 END)' ||
     ' AND ((t.type = ''T'' AND ?2 = ''T'') OR (t.type = ''V'' AND ?3 = ''V'') OR (t.type = ''S'' AND ?4 = ''S'')' ||
     ' OR (t.type = ''P'' AND ?5 = ''P'')) ORDER BY t.owner, t.name'),
    -- Type codes with 256 for NOT NULL; 'L' marks a default.
    ('CSSGCOL', '(?)',
     'SELECT col_no, code + CASE WHEN nullable THEN 0 ELSE 256 END, enc_len,' ||
     ' CASE WHEN default_text IS NULL THEN '' '' ELSE ''L'' END, printf(''%-*s'', $N, name)' ||
     ' FROM ifx_column WHERE obj_id = ?1 - 99 ORDER BY col_no'),
    -- Defaults: NULL ('N'), CURRENT ('C'), TODAY ('T'), else literals ('L':
    -- a character column's text without its quotes, another column's as its
    -- length, a blank and the value). NOT NULL columns have a constraint
    -- named n<table>_<number>, enabled ('E').
    ('CSSECOL', '(?)',
     'SELECT CASE WHEN c.nullable THEN 0 ELSE c.col_no END, c.col_no, ''-'',' ||
     ' CASE WHEN c.default_text IS NULL THEN ''-'' WHEN upper(c.default_text) = ''NULL'' THEN ''N''' ||
     '  WHEN upper(c.default_text) IN (''CURRENT_TIMESTAMP'', ''CURRENT_TIME'') THEN ''C''' ||
     '  WHEN upper(c.default_text) = ''CURRENT_DATE'' THEN ''T'' ELSE ''L'' END,' ||
     ' CASE WHEN c.nullable THEN ''-'' ELSE ''E'' END, printf(''%-*s'', $N, ''''),' ||
     ' CASE WHEN c.nullable THEN '''' ELSE printf(''%-*s'', $O, u.name) END,' ||
     ' CASE WHEN c.nullable THEN '''' ELSE printf(''%-*s'', $N, ''n'' || (c.obj_id + 99) || ''_'' || c.col_no) END,' ||
     ' CASE WHEN c.default_text IS NULL OR upper(c.default_text) IN (''NULL'', ''CURRENT_TIMESTAMP'',' ||
     '  ''CURRENT_TIME'', ''CURRENT_DATE'') THEN ''''' ||
     '  WHEN c.is_char AND substr(c.default_text, 1, 1) = '''''''' THEN' ||
     '   replace(substr(c.default_text, 2, length(c.default_text) - 2), '''''''''''', '''''''')' ||
     '  ELSE length(c.default_text) || '' '' || c.default_text END' ||
     ' FROM ifx_column c JOIN cat_object o ON o.obj_id = c.obj_id JOIN cat_user u ON u.uid = o.uid' ||
     ' WHERE c.obj_id = ?1 - 99 ORDER BY c.col_no'),
    -- The primary key as its index holds it (ifx_index_key's index 0):
    -- constraint number 1000 + the object number, named u<table>_<constraint>
    -- as Informix names an unnamed key, its index named with a leading blank;
    -- 16 key slots, negative where descending, 0 past the last key column.
    ('CSSGPKD', '(?)',
     'SELECT 1000 + o.obj_id, (SELECT count(*) FROM ifx_index_key k WHERE k.obj_id = o.obj_id AND k.idx_id = 0), ' ||
     (WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 16)
      SELECT group_concat(printf('coalesce((SELECT k.k FROM ifx_index_key k WHERE k.obj_id = o.obj_id' ||
                                 ' AND k.idx_id = 0 AND k.seq = %d), 0)', i), ', ') FROM k) ||
     ', ''U'', ''-'', ''E'', printf(''%-*s'', $O, u.name),' ||
     ' printf(''%-*s'', $N, coalesce(o.pk_name, ''u'' || (o.obj_id + 99) || ''_'' || (1000 + o.obj_id))),' ||
     ' printf(''%-*s'', $O, u.name), printf(''%-*s'', $N, '' '' || (o.obj_id + 99) || ''_'' || (1000 + o.obj_id))' ||
     ' FROM cat_object o JOIN cat_user u ON u.uid = o.uid WHERE o.obj_id = ?1 - 99 AND o.type = ''T''' ||
     ' AND EXISTS (SELECT 1 FROM cat_column c WHERE c.obj_id = o.obj_id AND c.pk_pos > 0)'),
    -- The tables with a primary key; mode bits as CSSLTBL's.
    ('CSSLPKD', '(?,?,?)',
     'SELECT printf(''%-*s'', $O, u.name), printf(''%-*s'', $N, o.name) FROM cat_object o' ||
     ' JOIN cat_user u ON u.uid = o.uid WHERE o.type = ''T''' ||
     ' AND EXISTS (SELECT 1 FROM cat_column c WHERE c.obj_id = o.obj_id AND c.pk_pos > 0)' ||
     ' AND (CASE WHEN ?1 & 1 THEN u.name LIKE ?2 ELSE u.name = ?2 END)' ||
     ' AND (CASE WHEN ?1 & 2 THEN o.name LIKE ?3 ELSE o.name = ?3 END) ORDER BY u.name, o.name'),
    -- A table's indexes: 16 key slots, 0 past the last key column.
    ('CSSGIDX', '(?)',
     'SELECT printf(''%-*s'', $O, u.name), printf(''%-*s'', $N, i.name), i.typ, ''N'', i.pkr, i.unq, i.dri, ''E'',' ||
     ' (SELECT count(*) FROM ifx_index_key k WHERE k.obj_id = i.obj_id AND k.idx_id = i.idx_id), ' ||
     (WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 16)
      SELECT group_concat(printf('coalesce((SELECT k.k FROM ifx_index_key k WHERE k.obj_id = i.obj_id' ||
                                 ' AND k.idx_id = i.idx_id AND k.seq = %d), 0)', i), ', ') FROM k) ||
     ' FROM ifx_index i JOIN cat_object o ON o.obj_id = i.obj_id JOIN cat_user u ON u.uid = o.uid' ||
     ' WHERE i.obj_id = ?1 - 99 ORDER BY i.idx_id'),
    ('CSSGUNQ', '(?)',
     'SELECT i.con, ''E'', printf(''%-*s'', $O, u.name), printf(''%-*s'', $N, ''u'' || (i.obj_id + 99) || ''_'' || i.con),' ||
     ' printf(''%-*s'', $N, i.name) FROM ifx_index i JOIN cat_object o ON o.obj_id = i.obj_id' ||
     ' JOIN cat_user u ON u.uid = o.uid WHERE i.obj_id = ?1 - 99 AND i.unq = ''Y'' ORDER BY i.idx_id'),
    -- The database's indexes; Exc_Typ 2 leaves out the catalog's tables
    -- (numbers below 100), 4 the generated index names. The driver keeps the
    -- kinds Inc_Typ asks for.
    ('CSSLIDX', '(?,?)',
     'SELECT printf(''%-*s'', $O, u.name), printf(''%-*s'', $N, o.name), printf(''%-*s'', $O, u.name),' ||
     ' printf(''%-*s'', $N, i.name), CASE WHEN i.pkr = ''Y'' THEN ''P'' ELSE i.typ END,' ||
     ' (SELECT count(*) FROM ifx_index_key k WHERE k.obj_id = i.obj_id AND k.idx_id = i.idx_id), ' ||
     (WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 16)
      SELECT group_concat(printf('printf(''%%-*s'', $N, coalesce((SELECT k.name FROM ifx_index_key k' ||
                                 ' WHERE k.obj_id = i.obj_id AND k.idx_id = i.idx_id AND k.seq = %d), '''')),' ||
                                 ' coalesce((SELECT CASE WHEN k.k < 0 THEN ''D'' ELSE ''A'' END' ||
                                 ' FROM ifx_index_key k WHERE k.obj_id = i.obj_id AND k.idx_id = i.idx_id' ||
                                 ' AND k.seq = %d), '' '')', i, i), ', ') FROM k) ||
     ' FROM ifx_index i JOIN cat_object o ON o.obj_id = i.obj_id JOIN cat_user u ON u.uid = o.uid' ||
     ' WHERE NOT (?1 & 2 AND o.obj_id + 99 < 100) AND NOT (?1 & 4 AND substr(i.name, 1, 1) = '' '')' ||
     ' ORDER BY u.name, o.name, i.idx_id'),
    -- The relationships in which the creator owns either table.
    ('CSSGREL', '(?)',
     'SELECT r.rid, printf(''%-*s'', $O, r.dep_owner), printf(''%-*s'', $N, r.name), ''P'',' ||
     ' printf(''%-*s'', $N, r.dep_idx), printf(''%-*s'', $N, r.par_idx), r.par_rid, r.upd, r.del, ''E'',' ||
     ' printf(''%-*s'', $O, r.dep_owner), printf(''%-*s'', $N, r.dep_name), r.dep_tid,' ||
     ' printf(''%-*s'', $O, r.par_owner), printf(''%-*s'', $N, r.par_name), r.par_tid' ||
     ' FROM ifx_reference r WHERE r.dep_owner = ?1 OR r.par_owner = ?1 ORDER BY r.rid'),
    -- A relationship's key columns: the dependent's, then the parent's (s,
    -- slot by slot), as Informix pairs them when the reference rests on a
    -- key (r.key_idx): the parent's side (p, in the order of cls and ord) is
    -- the key's own columns (k, ifx_ref_key), each the foreign key references
    -- first, in key order, then a referenced number that names no column of
    -- the parent (handed over as it stands), then the key's columns the
    -- foreign key references none of; the dependent's side is the foreign
    -- key's rows (c), each at the place in the key of the column it
    -- references, those that reference none last. So a row missing or
    -- repeated on either side leaves the sides unequal (or a column twice),
    -- never other pairs. A reference resting on no key gives both sides from
    -- its rows, slot by key position.
    ('CSSGCON', '(?,?,?,?)',
     'WITH r AS MATERIALIZED (SELECT fk_id, par_tid - 99 AS par, key_idx FROM ifx_reference' ||
     ' WHERE dep_tid = ?1 AND par_tid = ?2 AND dep_idx = ?3),' ||
     ' c AS MATERIALIZED (SELECT * FROM cat_fkey_col WHERE fk_id IN (SELECT fk_id FROM r)),' ||
     ' k AS MATERIALIZED (SELECT * FROM ifx_ref_key WHERE fk_id IN (SELECT fk_id FROM r)),' ||
     ' p(cls, ord, col) AS (SELECT 0, k.pos, k.col_no FROM k WHERE k.col_no IN (SELECT ref_col_no FROM c)' ||
     ' UNION ALL SELECT 1, c.seq, c.ref_col_no FROM c WHERE c.ref_col_no NOT IN (SELECT col_no FROM k)' ||
     ' AND NOT EXISTS (SELECT 1 FROM cat_column pc, r WHERE pc.obj_id = r.par AND pc.col_no = c.ref_col_no)' ||
     ' UNION ALL SELECT 2, k.pos, k.col_no FROM k WHERE k.col_no NOT IN (SELECT ref_col_no FROM c)),' ||
     ' s(side, slot, col) AS (SELECT ''D'', c.seq, c.col_no FROM c, r WHERE r.key_idx IS NULL' ||
     ' UNION ALL SELECT ''P'', c.seq, c.ref_col_no FROM c, r WHERE r.key_idx IS NULL' ||
     ' UNION ALL SELECT ''D'', row_number() OVER (ORDER BY (SELECT min(k.pos) FROM k WHERE k.col_no = c.ref_col_no)' ||
     ' NULLS LAST, c.seq), c.col_no FROM c, r WHERE r.key_idx IS NOT NULL' ||
     ' UNION ALL SELECT ''P'', row_number() OVER (ORDER BY p.cls, p.ord), p.col FROM p, r WHERE r.key_idx IS NOT NULL)' ||
     ' SELECT ' ||
     (WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 32)
      SELECT group_concat(printf('coalesce(max(CASE WHEN s.side = ''%s'' AND s.slot = %d THEN s.col END), 0)',
                                 CASE WHEN i <= 16 THEN 'D' ELSE 'P' END, (i - 1) % 16 + 1), ', ') FROM k) ||
     ' FROM r LEFT JOIN s ON 1 GROUP BY r.fk_id'),
    -- Relationships by creator, table and name patterns.
    ('CSSLREL', '(?,?,?,?)',
     'SELECT printf(''%-*s'', $O, r.dep_owner), printf(''%-*s'', $N, r.dep_name), printf(''%-*s'', $N, r.name),' ||
     ' printf(''%-*s'', $O, r.par_owner), printf(''%-*s'', $N, r.par_name) FROM ifx_reference r' ||
     ' WHERE r.dep_owner LIKE ?2 AND r.dep_name LIKE ?3 AND r.name LIKE ?4 ORDER BY r.dep_owner, r.dep_name, r.name'),
    -- A table's checks, one row each (a table check names no column).
    ('CSSGCHK', '(?)',
     'SELECT 4000 + k.chk_id, k.col_no, ''E'', printf(''%-*s'', $O, u.name),' ||
     ' printf(''%-*s'', $N, coalesce(k.name, ''c'' || (k.obj_id + 99) || ''_'' || (4000 + k.chk_id)))' ||
     ' FROM ifx_check k JOIN cat_object o ON o.obj_id = k.obj_id JOIN cat_user u ON u.uid = o.uid' ||
     ' WHERE k.obj_id = ?1 - 99 ORDER BY k.chk_id'),
    -- A check's text in pieces of 32 characters; each piece's own length.
    ('CSSECHK', '(?)',
     'WITH RECURSIVE p(seq, rest, piece) AS (SELECT 0, text, NULL FROM ifx_check WHERE chk_id = ?1 - 4000' ||
     ' UNION ALL SELECT seq + 1, substr(rest, 33), substr(rest, 1, 32) FROM p WHERE length(rest) > 0)' ||
     ' SELECT seq, length(piece), piece FROM p WHERE seq > 0 ORDER BY seq'),
    -- Creators whose names match the pattern.
    ('CSSLCID', '(?)', 'SELECT printf(''%-*s'', $O, name) FROM cat_user WHERE name LIKE ?1 ORDER BY name'),
    -- Who holds a name: with DB_ANSI 1 an object of the requested owner,
    -- with 0 one of any other owner.
    ('CSSCNAM', '(?,?,?,?,?,?)',
     'SELECT letter, printf(''%-*s'', $O, cnft_owner), printf(''%-*s'', $N, cnft_name) FROM ifx_name' ||
     ' WHERE name = ?2 AND cls = CASE WHEN ?5 IN (1, 2, 14, 25) THEN ''t'' WHEN ?5 IN (7, 9, 10, 11, 26)' ||
     ' THEN ''c'' WHEN ?5 = 8 THEN ''i'' WHEN ?5 = 12 THEN ''g'' WHEN ?5 = 16 THEN ''p'' END' ||
     ' AND CASE WHEN ?6 = 1 THEN owner = ?1 ELSE owner <> ?1 END ORDER BY owner LIMIT 1'),
    ('CSSFDSP', '(?)',
     'SELECT blob, temp, dsp_id, flags, printf(''%-*s'', $O, owner), printf(''%-*s'', $N, name) FROM ifx_dbspace' ||
     ' WHERE name = ?1'),
    ('CSSLDSP', '()',
     'SELECT dsp_id, flags, printf(''%-*s'', $O, owner), printf(''%-*s'', $N, name) FROM ifx_dbspace ORDER BY dsp_id'),
    ('CSSGSIG', '(?)', 'SELECT printf(''%-64s'', signature) FROM ifx_database'),
    -- A synonym and the kind of what it names: 'X' in another database.
    ('CSSGSYN', '(?,?)',
     'SELECT y.syn_id, coalesce(o.obj_id + 99, z.syn_id, 0), y.kind,' ||
     ' CASE WHEN y.loc <> '''' THEN ''X'' ELSE coalesce(o.type, z.kind, ''?'') END,' ||
     ' printf(''%-*s'', $O, y.owner), printf(''%-*s'', $N, y.name), printf(''%-*s'', $O, y.tar_owner),' ||
     ' printf(''%-*s'', $N, y.tar_name), printf(''%-*s'', $L, y.loc) FROM ifx_synonym y' ||
     ' LEFT JOIN cat_user u ON u.name = y.tar_owner AND y.loc = ''''' ||
     ' LEFT JOIN cat_object o ON o.uid = u.uid AND o.name = y.tar_name' ||
     ' LEFT JOIN ifx_synonym z ON z.owner = y.tar_owner AND z.name = y.tar_name AND y.loc = ''''' ||
     ' WHERE y.owner = ?1 AND y.name = ?2'),
    ('CSSLSYN', '(?,?,?)',
     'SELECT y.kind, CASE WHEN y.loc <> '''' THEN ''X'' ELSE coalesce((SELECT o.type FROM cat_object o' ||
     ' JOIN cat_user u ON u.uid = o.uid WHERE u.name = y.tar_owner AND o.name = y.tar_name),' ||
     ' (SELECT z.kind FROM ifx_synonym z WHERE z.owner = y.tar_owner AND z.name = y.tar_name), ''?'') END,' ||
     ' printf(''%-*s'', $O, y.owner), printf(''%-*s'', $N, y.name), printf(''%-*s'', $O, y.tar_owner),' ||
     ' printf(''%-*s'', $N, y.tar_name) FROM ifx_synonym y' ||
     ' WHERE (CASE WHEN ?1 & 1 THEN y.owner LIKE ?2 ELSE y.owner = ?2 END)' ||
     ' AND (CASE WHEN ?1 & 2 THEN y.name LIKE ?3 ELSE y.name = ?3 END) ORDER BY y.owner, y.name'),
    -- A table's triggers (number 6000 + the trigger's), their text's length.
    ('CSSGTRI', '(?)',
     'SELECT 6000 + t.trg_id, length(t.text), upper(t.event), printf(''%-*s'', $O, u.name),' ||
     ' printf(''%-*s'', $N, t.name), ''E'' FROM cat_trigger t JOIN cat_object o ON o.obj_id = t.obj_id' ||
     ' JOIN cat_user u ON u.uid = o.uid WHERE t.obj_id = ?1 - 99 ORDER BY t.trg_id'),
    -- A trigger's text: its header, then its action part, each in pieces
    -- of 256 characters numbered from 0.
    ('CSSTTRI', '(?)',
     'WITH RECURSIVE p(part, seq, rest, piece) AS (SELECT part, -1, text, NULL FROM ifx_trigger_part' ||
     ' WHERE trg_id = ?1 - 6000 UNION ALL SELECT part, seq + 1, substr(rest, 257), substr(rest, 1, 256) FROM p' ||
     ' WHERE length(rest) > 0) SELECT part, seq, length(piece), piece FROM p WHERE seq >= 0' ||
     ' ORDER BY part DESC, seq'),
    -- Procedures (number 7000 + the routine's) and their texts.
    ('CSSGPRC', '(?,?)',
     'SELECT 7000 + r.rtn_id, length(r.text), printf(''%-*s'', $O, u.name), printf(''%-*s'', $N, r.name)' ||
     ' FROM cat_routine r JOIN cat_user u ON u.uid = r.uid WHERE r.kind = ''P'' AND u.name = ?1 AND r.name = ?2'),
    ('CSSTPRC', '(?)',
     'WITH RECURSIVE p(seq, rest, piece) AS (SELECT -1, text, NULL FROM cat_routine WHERE rtn_id = ?1 - 7000' ||
     ' AND kind = ''P'' UNION ALL SELECT seq + 1, substr(rest, 257), substr(rest, 1, 256) FROM p' ||
     ' WHERE length(rest) > 0) SELECT seq, length(piece), piece FROM p WHERE seq >= 0 ORDER BY seq'),
    ('CSSLPRC', '(?,?,?)',
     'SELECT printf(''%-*s'', $O, u.name), printf(''%-*s'', $N, r.name) FROM cat_routine r' ||
     ' JOIN cat_user u ON u.uid = r.uid WHERE r.kind = ''P''' ||
     ' AND (CASE WHEN ?1 & 1 THEN u.name LIKE ?2 ELSE u.name = ?2 END)' ||
     ' AND (CASE WHEN ?1 & 2 THEN r.name LIKE ?3 ELSE r.name = ?3 END) ORDER BY u.name, r.name'),
    -- The dependencies in which the owner holds either object.
    ('CSSGDEP', '(?)',
     'SELECT printf(''%-*s'', $O, req_owner), printf(''%-*s'', $N, req_name), req_type,' ||
     ' printf(''%-*s'', $O, ref_owner), printf(''%-*s'', $N, ref_name), ref_type FROM ifx_dependency' ||
     ' WHERE req_owner = ?1 OR ref_owner = ?1 ORDER BY req_owner, req_name, ref_owner, ref_name');

-- Columns: I integer, S smallint, C CHAR(1), O owner, N name, L location,
-- V a VARCHAR of the given length in every release.
CREATE TEMP TABLE ifx_col (proc TEXT, dir TEXT, seq INTEGER, col TEXT, type TEXT, len INTEGER);
INSERT INTO ifx_col VALUES
    ('CSSGOBJ', 'I', 1, 'Src_Uid', 'O', 0), ('CSSGOBJ', 'I', 2, 'Src_Obj', 'N', 0),
    ('CSSGOBJ', 'O', 1, 'Tar_Tsp', 'I', 4), ('CSSGOBJ', 'O', 2, 'Tar_Tid', 'I', 4),
    ('CSSGOBJ', 'O', 3, 'Tar_Rows', 'I', 4), ('CSSGOBJ', 'O', 4, 'Tar_Fext', 'I', 4),
    ('CSSGOBJ', 'O', 5, 'Tar_Next', 'I', 4), ('CSSGOBJ', 'O', 6, 'Tar_Cols', 'S', 2),
    ('CSSGOBJ', 'O', 7, 'Tar_Type', 'C', 1), ('CSSGOBJ', 'O', 8, 'Tar_Lock', 'C', 1),
    ('CSSGOBJ', 'O', 9, 'Tar_Uid', 'O', 0), ('CSSGOBJ', 'O', 10, 'Tar_Obj', 'N', 0),
    ('CSSGOBJ', 'O', 11, 'Syn_Loc', 'L', 0), ('CSSGOBJ', 'O', 12, 'Syn_Uid', 'O', 0),
    ('CSSGOBJ', 'O', 13, 'Syn_Obj', 'N', 0),
    ('CSSEOBJ', 'I', 1, 'Src_Tid', 'I', 4),
    ('CSSEOBJ', 'O', 1, 'Tbl_Chks', 'I', 4), ('CSSEOBJ', 'O', 2, 'Tbl_Itrg', 'I', 4),
    ('CSSEOBJ', 'O', 3, 'Tbl_Utrg', 'I', 4), ('CSSEOBJ', 'O', 4, 'Tbl_Dtrg', 'I', 4),
    ('CSSEOBJ', 'O', 5, 'Tbl_Dnam', 'N', 0),
    ('CSSGVUE', 'I', 1, 'Src_Tid', 'I', 4),
    ('CSSGVUE', 'O', 1, 'Vue_Seqn', 'S', 2), ('CSSGVUE', 'O', 2, 'Vue_TxtL', 'S', 2),
    ('CSSGVUE', 'O', 3, 'Vue_Text', 'V', 64),
    ('CSSEVUE', 'I', 1, 'Src_Tid', 'I', 4), ('CSSEVUE', 'O', 1, 'Txt_Len', 'I', 4),
    ('CSSLTBL', 'I', 1, 'Lst_Mode', 'S', 2), ('CSSLTBL', 'I', 2, 'Obj_Type1', 'C', 1),
    ('CSSLTBL', 'I', 3, 'Obj_Type2', 'C', 1), ('CSSLTBL', 'I', 4, 'Obj_Type3', 'C', 1),
    ('CSSLTBL', 'I', 5, 'Obj_Type4', 'C', 1), ('CSSLTBL', 'I', 6, 'Uid_Pat', 'O', 0),
    ('CSSLTBL', 'I', 7, 'Obj_Pat', 'N', 0),
    ('CSSLTBL', 'O', 1, 'Tar_Rows', 'I', 4), ('CSSLTBL', 'O', 2, 'Tar_Type', 'C', 1),
    ('CSSLTBL', 'O', 3, 'Tar_Uid', 'O', 0), ('CSSLTBL', 'O', 4, 'Tar_Obj', 'N', 0),
    ('CSSGCOL', 'I', 1, 'Src_Tid', 'I', 4),
    ('CSSGCOL', 'O', 1, 'Col_Num', 'S', 2), ('CSSGCOL', 'O', 2, 'Col_Typ', 'S', 2),
    ('CSSGCOL', 'O', 3, 'Col_Len', 'S', 2), ('CSSGCOL', 'O', 4, 'Col_Dft', 'C', 1),
    ('CSSGCOL', 'O', 5, 'Col_Nam', 'N', 0),
    ('CSSECOL', 'I', 1, 'Src_Tid', 'I', 4),
    ('CSSECOL', 'O', 1, 'Nnc_Cid', 'I', 4), ('CSSECOL', 'O', 2, 'Col_Num', 'S', 2),
    ('CSSECOL', 'O', 3, 'Blb_Typ', 'C', 1), ('CSSECOL', 'O', 4, 'Dft_Typ', 'C', 1),
    ('CSSECOL', 'O', 5, 'Obj_Sta', 'C', 1), ('CSSECOL', 'O', 6, 'Blb_Nam', 'N', 0),
    ('CSSECOL', 'O', 7, 'Nnc_Uid', 'O', 0), ('CSSECOL', 'O', 8, 'Nnc_Nam', 'N', 0),
    ('CSSECOL', 'O', 9, 'Dft_Txt', 'V', 256),
    ('CSSGPKD', 'I', 1, 'Src_Tid', 'I', 4), ('CSSGPKD', 'O', 1, 'Pkd_Cid', 'I', 4),
    ('CSSGPKD', 'O', 2, 'Key_Cnt', 'S', 2), ('CSSGPKD', 'O', 3, 'Pkd_C01', 'S', 2),
    ('CSSGPKD', 'O', 4, 'Pkd_C02', 'S', 2), ('CSSGPKD', 'O', 5, 'Pkd_C03', 'S', 2),
    ('CSSGPKD', 'O', 6, 'Pkd_C04', 'S', 2), ('CSSGPKD', 'O', 7, 'Pkd_C05', 'S', 2),
    ('CSSGPKD', 'O', 8, 'Pkd_C06', 'S', 2), ('CSSGPKD', 'O', 9, 'Pkd_C07', 'S', 2),
    ('CSSGPKD', 'O', 10, 'Pkd_C08', 'S', 2), ('CSSGPKD', 'O', 11, 'Pkd_C09', 'S', 2),
    ('CSSGPKD', 'O', 12, 'Pkd_C10', 'S', 2), ('CSSGPKD', 'O', 13, 'Pkd_C11', 'S', 2),
    ('CSSGPKD', 'O', 14, 'Pkd_C12', 'S', 2), ('CSSGPKD', 'O', 15, 'Pkd_C13', 'S', 2),
    ('CSSGPKD', 'O', 16, 'Pkd_C14', 'S', 2), ('CSSGPKD', 'O', 17, 'Pkd_C15', 'S', 2),
    ('CSSGPKD', 'O', 18, 'Pkd_C16', 'S', 2), ('CSSGPKD', 'O', 19, 'Pki_Typ', 'C', 1),
    ('CSSGPKD', 'O', 20, 'Pki_Cls', 'C', 1), ('CSSGPKD', 'O', 21, 'Obj_Sta', 'C', 1),
    ('CSSGPKD', 'O', 22, 'Pkd_Uid', 'O', 0), ('CSSGPKD', 'O', 23, 'Pkd_Nam', 'N', 0),
    ('CSSGPKD', 'O', 24, 'Pki_Uid', 'O', 0), ('CSSGPKD', 'O', 25, 'Pki_Nam', 'N', 0),
    ('CSSLPKD', 'I', 1, 'Lst_Mode', 'S', 2), ('CSSLPKD', 'I', 2, 'Uid_Pat', 'O', 0),
    ('CSSLPKD', 'I', 3, 'Tbl_Pat', 'N', 0), ('CSSLPKD', 'O', 1, 'Src_Uid', 'O', 0),
    ('CSSLPKD', 'O', 2, 'Src_Tbl', 'N', 0),
    ('CSSGIDX', 'I', 1, 'Src_Tid', 'I', 4), ('CSSGIDX', 'O', 1, 'Idx_Uid', 'O', 0),
    ('CSSGIDX', 'O', 2, 'Idx_Nam', 'N', 0), ('CSSGIDX', 'O', 3, 'Idx_Typ', 'C', 1),
    ('CSSGIDX', 'O', 4, 'Idx_Cls', 'C', 1), ('CSSGIDX', 'O', 5, 'Idx_Pkr', 'C', 1),
    ('CSSGIDX', 'O', 6, 'Idx_Unq', 'C', 1), ('CSSGIDX', 'O', 7, 'Idx_Dri', 'C', 1),
    ('CSSGIDX', 'O', 8, 'Obj_Sta', 'C', 1), ('CSSGIDX', 'O', 9, 'Key_Cnt', 'S', 2),
    ('CSSGUNQ', 'I', 1, 'Src_Tid', 'I', 4), ('CSSGUNQ', 'O', 1, 'Unq_Cid', 'I', 4),
    ('CSSGUNQ', 'O', 2, 'Obj_Sta', 'C', 1), ('CSSGUNQ', 'O', 3, 'Unq_Uid', 'O', 0),
    ('CSSGUNQ', 'O', 4, 'Unq_Nam', 'N', 0), ('CSSGUNQ', 'O', 5, 'Unq_Idx', 'N', 0),
    ('CSSLIDX', 'I', 1, 'Exc_Typ', 'S', 2), ('CSSLIDX', 'I', 2, 'Inc_Typ', 'S', 2),
    ('CSSLIDX', 'O', 1, 'Tbl_Uid', 'O', 0), ('CSSLIDX', 'O', 2, 'Tbl_Nam', 'N', 0),
    ('CSSLIDX', 'O', 3, 'Idx_Uid', 'O', 0), ('CSSLIDX', 'O', 4, 'Idx_Nam', 'N', 0),
    ('CSSLIDX', 'O', 5, 'Idx_Typ', 'C', 1), ('CSSLIDX', 'O', 6, 'Key_Cnt', 'S', 2),
    ('CSSGREL', 'I', 1, 'Src_Uid', 'O', 0), ('CSSGREL', 'O', 1, 'Dep_Rid', 'I', 4),
    ('CSSGREL', 'O', 2, 'Rel_Uid', 'O', 0), ('CSSGREL', 'O', 3, 'Rel_Nam', 'N', 0),
    ('CSSGREL', 'O', 4, 'Par_Typ', 'C', 1), ('CSSGREL', 'O', 5, 'Dep_Idx', 'N', 0),
    ('CSSGREL', 'O', 6, 'Par_Idx', 'N', 0), ('CSSGREL', 'O', 7, 'Par_Rid', 'I', 4),
    ('CSSGREL', 'O', 8, 'Upd_Rul', 'C', 1), ('CSSGREL', 'O', 9, 'Del_Rul', 'C', 1),
    ('CSSGREL', 'O', 10, 'Obj_Sta', 'C', 1), ('CSSGREL', 'O', 11, 'Dep_Uid', 'O', 0),
    ('CSSGREL', 'O', 12, 'Dep_Nam', 'N', 0), ('CSSGREL', 'O', 13, 'Dep_Tid', 'I', 4),
    ('CSSGREL', 'O', 14, 'Par_Uid', 'O', 0), ('CSSGREL', 'O', 15, 'Par_Nam', 'N', 0),
    ('CSSGREL', 'O', 16, 'Par_Tid', 'I', 4),
    ('CSSGCON', 'I', 1, 'Dep_Tid', 'I', 4), ('CSSGCON', 'I', 2, 'Par_Tid', 'I', 4),
    ('CSSGCON', 'I', 3, 'Dep_Idx', 'N', 0), ('CSSGCON', 'I', 4, 'Par_Idx', 'N', 0),
    ('CSSLREL', 'I', 1, 'Scn_Mod', 'S', 2), ('CSSLREL', 'I', 2, 'Uid_Pat', 'O', 0),
    ('CSSLREL', 'I', 3, 'Tbl_Pat', 'N', 0), ('CSSLREL', 'I', 4, 'Rel_Pat', 'N', 0),
    ('CSSLREL', 'O', 1, 'Dep_Uid', 'O', 0), ('CSSLREL', 'O', 2, 'Dep_Nam', 'N', 0),
    ('CSSLREL', 'O', 3, 'Rel_Nam', 'N', 0), ('CSSLREL', 'O', 4, 'Par_Uid', 'O', 0),
    ('CSSLREL', 'O', 5, 'Par_Nam', 'N', 0),
    ('CSSGCHK', 'I', 1, 'Src_Tid', 'I', 4), ('CSSGCHK', 'O', 1, 'Chk_Num', 'I', 4),
    ('CSSGCHK', 'O', 2, 'Chk_Col', 'S', 2), ('CSSGCHK', 'O', 3, 'Obj_Sta', 'C', 1),
    ('CSSGCHK', 'O', 4, 'Chk_Uid', 'O', 0), ('CSSGCHK', 'O', 5, 'Chk_Nam', 'N', 0),
    ('CSSECHK', 'I', 1, 'Src_Cid', 'I', 4), ('CSSECHK', 'O', 1, 'Chk_Seq', 'S', 2),
    ('CSSECHK', 'O', 2, 'Chk_TxtL', 'S', 2), ('CSSECHK', 'O', 3, 'Chk_Txt', 'V', 32);
INSERT INTO ifx_col VALUES
    ('CSSLCID', 'I', 1, 'Cid_Pat', 'O', 0), ('CSSLCID', 'O', 1, 'Src_Cid', 'O', 0),
    ('CSSCNAM', 'I', 1, 'Obj_Uid', 'O', 0), ('CSSCNAM', 'I', 2, 'Obj_Nam', 'N', 0),
    ('CSSCNAM', 'I', 3, 'Qual_Nam', 'N', 0), ('CSSCNAM', 'I', 4, 'Qual_Uid', 'O', 0),
    ('CSSCNAM', 'I', 5, 'Obj_Type', 'I', 4), ('CSSCNAM', 'I', 6, 'DB_ANSI', 'I', 4),
    ('CSSCNAM', 'O', 1, 'Fnd_Type', 'C', 1), ('CSSCNAM', 'O', 2, 'Cnft_Uid', 'O', 0),
    ('CSSCNAM', 'O', 3, 'Cnft_Name', 'N', 0),
    ('CSSFDSP', 'I', 1, 'Src_Nam', 'N', 0), ('CSSFDSP', 'O', 1, 'Dsp_Blob', 'I', 4),
    ('CSSFDSP', 'O', 2, 'Dsp_Temp', 'I', 4), ('CSSFDSP', 'O', 3, 'Dsp_Tid', 'I', 4),
    ('CSSFDSP', 'O', 4, 'Dsp_Flag', 'I', 4), ('CSSFDSP', 'O', 5, 'Dsp_Uid', 'O', 0),
    ('CSSFDSP', 'O', 6, 'Dsp_Nam', 'N', 0),
    ('CSSLDSP', 'O', 1, 'Dsp_Tid', 'I', 4), ('CSSLDSP', 'O', 2, 'Dsp_Flag', 'I', 4),
    ('CSSLDSP', 'O', 3, 'Dsp_Uid', 'O', 0), ('CSSLDSP', 'O', 4, 'Dsp_Nam', 'N', 0),
    ('CSSGSIG', 'I', 1, 'Src_Dbn', 'N', 0), ('CSSGSIG', 'O', 1, 'Tar_Sig', 'V', 64),
    ('CSSGSYN', 'I', 1, 'Src_Uid', 'O', 0), ('CSSGSYN', 'I', 2, 'Src_Obj', 'N', 0),
    ('CSSGSYN', 'O', 1, 'Syn_STid', 'I', 4), ('CSSGSYN', 'O', 2, 'Syn_LTid', 'I', 4),
    ('CSSGSYN', 'O', 3, 'Syn_SMod', 'C', 1), ('CSSGSYN', 'O', 4, 'Syn_LTyp', 'C', 1),
    ('CSSGSYN', 'O', 5, 'Syn_SUid', 'O', 0), ('CSSGSYN', 'O', 6, 'Syn_SObj', 'N', 0),
    ('CSSGSYN', 'O', 7, 'Syn_LUid', 'O', 0), ('CSSGSYN', 'O', 8, 'Syn_LObj', 'N', 0),
    ('CSSGSYN', 'O', 9, 'Syn_RLoc', 'L', 0),
    ('CSSLSYN', 'I', 1, 'Lst_Mode', 'S', 2), ('CSSLSYN', 'I', 2, 'Src_Uid', 'O', 0),
    ('CSSLSYN', 'I', 3, 'Src_Obj', 'N', 0), ('CSSLSYN', 'O', 1, 'Syn_SMod', 'C', 1),
    ('CSSLSYN', 'O', 2, 'Syn_LTyp', 'C', 1), ('CSSLSYN', 'O', 3, 'Syn_SUid', 'O', 0),
    ('CSSLSYN', 'O', 4, 'Syn_SObj', 'N', 0), ('CSSLSYN', 'O', 5, 'Syn_LUid', 'O', 0),
    ('CSSLSYN', 'O', 6, 'Syn_LObj', 'N', 0),
    ('CSSGTRI', 'I', 1, 'Src_Tid', 'I', 4), ('CSSGTRI', 'O', 1, 'Tri_Num', 'I', 4),
    ('CSSGTRI', 'O', 2, 'Txt_Len', 'I', 4), ('CSSGTRI', 'O', 3, 'Tri_Evnt', 'C', 1),
    ('CSSGTRI', 'O', 4, 'Tri_Uid', 'O', 0), ('CSSGTRI', 'O', 5, 'Tri_Nam', 'N', 0),
    ('CSSGTRI', 'O', 6, 'Tri_Sta', 'C', 1),
    ('CSSTTRI', 'I', 1, 'Src_Tid', 'I', 4), ('CSSTTRI', 'O', 1, 'Tri_Type', 'C', 1),
    ('CSSTTRI', 'O', 2, 'Tri_Seqn', 'S', 2), ('CSSTTRI', 'O', 3, 'Tri_TxtL', 'S', 2),
    ('CSSTTRI', 'O', 4, 'Tri_Text', 'V', 256),
    ('CSSGPRC', 'I', 1, 'Src_Uid', 'O', 0), ('CSSGPRC', 'I', 2, 'Src_Obj', 'N', 0),
    ('CSSGPRC', 'O', 1, 'Prc_Num', 'I', 4), ('CSSGPRC', 'O', 2, 'Txt_Len', 'I', 4),
    ('CSSGPRC', 'O', 3, 'Prc_Uid', 'O', 0), ('CSSGPRC', 'O', 4, 'Prc_Nam', 'N', 0),
    ('CSSTPRC', 'I', 1, 'Src_Tid', 'I', 4), ('CSSTPRC', 'O', 1, 'Prc_Seqn', 'S', 2),
    ('CSSTPRC', 'O', 2, 'Prc_TxtL', 'S', 2), ('CSSTPRC', 'O', 3, 'Prc_Text', 'V', 256),
    ('CSSLPRC', 'I', 1, 'Lst_Mode', 'S', 2), ('CSSLPRC', 'I', 2, 'Src_Uid', 'O', 0),
    ('CSSLPRC', 'I', 3, 'Src_Obj', 'N', 0), ('CSSLPRC', 'O', 1, 'Prc_Uid', 'O', 0),
    ('CSSLPRC', 'O', 2, 'Prc_Nam', 'N', 0),
    ('CSSGDEP', 'I', 1, 'Dep_Uid', 'O', 0), ('CSSGDEP', 'O', 1, 'Req_Cid', 'O', 0),
    ('CSSGDEP', 'O', 2, 'Req_Nam', 'N', 0), ('CSSGDEP', 'O', 3, 'Req_Typ', 'C', 1),
    ('CSSGDEP', 'O', 4, 'Ref_Cid', 'O', 0), ('CSSGDEP', 'O', 5, 'Ref_Nam', 'N', 0),
    ('CSSGDEP', 'O', 6, 'Ref_Typ', 'C', 1),
    ('VIOLATIONS', 'I', 1, 'Src_Tid', 'I', 4), ('VIOLATIONS', 'O', 1, 'Vio_Uid', 'O', 0),
    ('VIOLATIONS', 'O', 2, 'Vio_Name', 'N', 0), ('VIOLATIONS', 'O', 3, 'Dia_Uid', 'O', 0),
    ('VIOLATIONS', 'O', 4, 'Dia_Name', 'N', 0);
-- The numbered slots: 16 key columns of an index (after Key_Cnt), 16 named
-- key columns with their ordering of the index list, the dependent's and the
-- parent's 16 key columns of a relationship.
INSERT INTO ifx_col
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 16)
SELECT 'CSSGIDX', 'O', 9 + i, 'Idx_C' || substr('0' || i, -2), 'S', 2 FROM k
UNION ALL SELECT 'CSSLIDX', 'O', 5 + 2 * i, 'Idx_N' || substr('0' || i, -2), 'N', 0 FROM k
UNION ALL SELECT 'CSSLIDX', 'O', 6 + 2 * i, 'Idx_O' || substr('0' || i, -2), 'C', 1 FROM k
UNION ALL SELECT 'CSSGCON', 'O', i, 'Dep_C' || substr('0' || i, -2), 'S', 2 FROM k
UNION ALL SELECT 'CSSGCON', 'O', 16 + i, 'Par_C' || substr('0' || i, -2), 'S', 2 FROM k;

INSERT INTO proc (family, release, name, kind, text, body)
SELECT 'I', r.release, r.prefix || p.name, 3, 'EXECUTE PROCEDURE{{IFX:OWNER}}.' || r.prefix || p.name || p.markers,
       replace(replace(replace(p.body, '$O', r.o), '$N', r.n), '$L', r.l)
  FROM ifx_release r CROSS JOIN ifx_proc p;
-- The violations and diagnostics tables of a target table: a query of the
-- driver's own (kind 0), not a procedure.
INSERT INTO proc (family, release, name, kind, text, body)
SELECT 'I', r.release, 'VIOLATIONS', 0,
       ' select tv.owner, tv.tabname, td.owner, td.tabname    from informix.sysviolations vt,' ||
       '         informix.systables tv,         OUTER informix.systables td   where vt.targettid = ?' ||
       '     and tv.tabid = vt.viotid     and td.tabid = vt.diatid ',
       'SELECT printf(''%-*s'', ' || r.o || ', vio_owner), printf(''%-*s'', ' || r.n || ', vio_name),' ||
       ' CASE WHEN dia_owner IS NULL THEN NULL ELSE printf(''%-*s'', ' || r.o || ', dia_owner) END,' ||
       ' CASE WHEN dia_name IS NULL THEN NULL ELSE printf(''%-*s'', ' || r.n || ', dia_name) END' ||
       ' FROM ifx_violation WHERE target_tid = ?1'
  FROM ifx_release r;

INSERT INTO proc_col (family, release, name, dir, seq, col, data_type, len)
SELECT 'I', r.release, CASE WHEN c.proc = 'VIOLATIONS' THEN c.proc ELSE r.prefix || c.proc END, c.dir, c.seq, c.col,
       CASE c.type WHEN 'I' THEN 22 WHEN 'S' THEN 21 WHEN 'C' THEN 2 ELSE 4 END,
       CASE c.type WHEN 'O' THEN r.o WHEN 'N' THEN r.n WHEN 'L' THEN r.l ELSE c.len END
  FROM ifx_release r CROSS JOIN ifx_col c;

DROP TABLE ifx_release;
DROP TABLE ifx_proc;
DROP TABLE ifx_col;
