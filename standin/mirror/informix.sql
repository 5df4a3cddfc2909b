-- The Informix catalog procedures of IDS 9.21 (release 21) and ODS 7.23
-- (20) that the drivers call so far, installed into a mirror catalog: their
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
-- The type codes and encoded lengths of the mirror's type names.
CREATE VIEW ifx_column AS
SELECT c.obj_id, c.col_no, c.name, c.nullable, c.default_text,
       CASE WHEN lower(c.type_name) = 'integer' THEN 2 WHEN lower(c.type_name) = 'smallint' THEN 1
            WHEN lower(c.type_name) = 'char' THEN 0 WHEN lower(c.type_name) = 'varchar' THEN 13
            WHEN lower(c.type_name) = 'text' THEN 12 WHEN lower(c.type_name) = 'byte' THEN 11
            WHEN lower(c.type_name) = 'float' THEN 3 WHEN lower(c.type_name) = 'decimal' THEN 5
            WHEN lower(c.type_name) = 'date' THEN 7 WHEN lower(c.type_name) LIKE 'datetime%' THEN 10
            ELSE 0 END AS code,
       CASE WHEN lower(c.type_name) = 'decimal' THEN c.precision * 256 + c.scale
            WHEN lower(c.type_name) LIKE 'datetime%' THEN 19 * 256 + 15
            WHEN lower(c.type_name) IN ('text', 'byte') THEN 56
            ELSE c.length END AS enc_len,
       lower(c.type_name) IN ('char', 'varchar', 'text') AS is_char
  FROM cat_column c;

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
     'SELECT 0, (SELECT count(*) FROM cat_trigger g WHERE g.obj_id = o.obj_id AND upper(g.text) LIKE ''%INSERT ON%''),' ||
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
    -- The primary key from the columns' key positions: constraint number
    -- 1000 + the object number, named u<table>_<constraint> as Informix
    -- names an unnamed key, its index named with a leading blank; 16 key
    -- slots, 0 past the last key column.
    ('CSSGPKD', '(?)',
     'SELECT 1000 + o.obj_id, (SELECT count(*) FROM cat_column c WHERE c.obj_id = o.obj_id AND c.pk_pos > 0), ' ||
     (WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 16)
      SELECT group_concat(printf('coalesce((SELECT c.col_no FROM cat_column c WHERE c.obj_id = o.obj_id' ||
                                 ' AND c.pk_pos = %d), 0)', i), ', ') FROM k) ||
     ', ''U'', ''-'', ''E'', printf(''%-*s'', $O, u.name),' ||
     ' printf(''%-*s'', $N, ''u'' || (o.obj_id + 99) || ''_'' || (1000 + o.obj_id)),' ||
     ' printf(''%-*s'', $O, u.name), printf(''%-*s'', $N, '' '' || (o.obj_id + 99) || ''_'' || (1000 + o.obj_id))' ||
     ' FROM cat_object o JOIN cat_user u ON u.uid = o.uid WHERE o.obj_id = ?1 - 99 AND o.type = ''T''' ||
     ' AND EXISTS (SELECT 1 FROM cat_column c WHERE c.obj_id = o.obj_id AND c.pk_pos > 0)'),
    -- The tables with a primary key; mode bits as CSSLTBL's.
    ('CSSLPKD', '(?,?,?)',
     'SELECT printf(''%-*s'', $O, u.name), printf(''%-*s'', $N, o.name) FROM cat_object o' ||
     ' JOIN cat_user u ON u.uid = o.uid WHERE o.type = ''T''' ||
     ' AND EXISTS (SELECT 1 FROM cat_column c WHERE c.obj_id = o.obj_id AND c.pk_pos > 0)' ||
     ' AND (CASE WHEN ?1 & 1 THEN u.name LIKE ?2 ELSE u.name = ?2 END)' ||
     ' AND (CASE WHEN ?1 & 2 THEN o.name LIKE ?3 ELSE o.name = ?3 END) ORDER BY u.name, o.name');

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
    ('CSSLPKD', 'O', 2, 'Src_Tbl', 'N', 0);

INSERT INTO proc (family, release, name, kind, text, body)
SELECT 'I', r.release, r.prefix || p.name, 3, 'EXECUTE PROCEDURE{{IFX:OWNER}}.' || r.prefix || p.name || p.markers,
       replace(replace(replace(p.body, '$O', r.o), '$N', r.n), '$L', r.l)
  FROM ifx_release r CROSS JOIN ifx_proc p;

INSERT INTO proc_col (family, release, name, dir, seq, col, data_type, len)
SELECT 'I', r.release, r.prefix || c.proc, c.dir, c.seq, c.col,
       CASE c.type WHEN 'I' THEN 22 WHEN 'S' THEN 21 WHEN 'C' THEN 2 ELSE 4 END,
       CASE c.type WHEN 'O' THEN r.o WHEN 'N' THEN r.n WHEN 'L' THEN r.l ELSE c.len END
  FROM ifx_release r CROSS JOIN ifx_col c;

DROP TABLE ifx_release;
DROP TABLE ifx_proc;
DROP TABLE ifx_col;
