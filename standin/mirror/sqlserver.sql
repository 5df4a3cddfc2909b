-- The SQL Server catalog procedures of the three releases (2000: 26, 7.0:
-- 25, 6.5: 24), installed into a mirror catalog: their call texts, their
-- parameters and result columns, and their bodies over the mirror's tables.
-- The fixture keeps the procedures of its own release only.
--
-- Our meaning of CSSGETTBLLIST's object type inputs (the driver sends 32 for
-- a kind it does not want): 2000 and 7.0 ask for a kind with 1 (ObjType1
-- tables, ObjType2 views, ObjType3 system tables); 6.5 asks with 1 (tables),
-- 2 (views) and 3 (system tables), each in its own input.
--
-- Texts: {{CALL:36}} is "{call " and the owner right-aligned in 36 columns
-- (the owner "sp_": "{call sp_" in 37, taking the place of the '.'), the
-- list form whose leading blanks the driver hands over; {{OWNER}} the owner.

-- Segments (2000 and 7.0: file groups; status bit 0x10 the default one;
-- 6.5: a non-zero status the default segment) and the database.
CREATE TABLE mss_segment (seg_id INTEGER PRIMARY KEY, name TEXT NOT NULL, status INTEGER NOT NULL);
INSERT INTO mss_segment
SELECT s.seg_id, s.name, s.status FROM fixture f, (
    SELECT 25 AS rel, 1 AS seg_id, 'PRIMARY' AS name, 16 AS status UNION ALL
    SELECT 26, 1, 'PRIMARY', 16 UNION ALL
    SELECT 24, 0, 'system', 0 UNION ALL
    SELECT 24, 1, 'default', 1 UNION ALL
    SELECT 24, 2, 'logsegment', 0) s
 WHERE f.key = 'release' AND CAST(f.value AS INTEGER) = s.rel;
-- The release's type numbers of the mirror's type names: user type (the
-- built-in types' own numbers) and system type.
CREATE TABLE mss_type (name TEXT PRIMARY KEY, utype INTEGER NOT NULL, stype INTEGER NOT NULL);
INSERT INTO mss_type
SELECT t.name, CASE WHEN CAST(f.value AS INTEGER) = 24 THEN t.u65 ELSE t.u END,
       CASE WHEN CAST(f.value AS INTEGER) = 24 THEN t.s65 ELSE t.u END
  FROM fixture f, (
    SELECT 'integer' AS name, 56 AS u, 7 AS u65, 56 AS s65 UNION ALL SELECT 'int', 56, 7, 56 UNION ALL
    SELECT 'bigint', 127, 7, 56 UNION ALL SELECT 'smallint', 52, 6, 52 UNION ALL SELECT 'tinyint', 48, 5, 48 UNION ALL
    SELECT 'char', 175, 1, 47 UNION ALL SELECT 'varchar', 167, 2, 39 UNION ALL SELECT 'text', 35, 19, 35 UNION ALL
    SELECT 'image', 34, 20, 34 UNION ALL SELECT 'float', 62, 8, 62 UNION ALL SELECT 'real', 59, 23, 59 UNION ALL
    SELECT 'bit', 104, 16, 50 UNION ALL SELECT 'datetime', 61, 12, 61 UNION ALL
    SELECT 'smalldatetime', 58, 22, 58 UNION ALL SELECT 'decimal', 106, 24, 55 UNION ALL
    SELECT 'numeric', 108, 10, 63 UNION ALL SELECT 'money', 60, 11, 60) t
 WHERE f.key = 'release';
CREATE TABLE mss_database (proc_date TEXT NOT NULL, curr_db TEXT NOT NULL, case_flag TEXT NOT NULL);
-- The mirror compares names with case (LIKE included): 'T'.
INSERT INTO mss_database VALUES ('Jan  1 2001 12:00AM', 'vymcat', 'T');

CREATE TEMP TABLE mss_release (release INTEGER, prefix TEXT, w INTEGER, t_code INTEGER, v_code INTEGER, s_code INTEGER);
INSERT INTO mss_release VALUES (26, 'KQTM80V0100_', 128, 1, 1, 1), (25, 'KQTM70V0105_', 128, 1, 1, 1),
                               (24, 'KQTM65V0103_', 30, 1, 2, 3);

CREATE TEMP TABLE mss_proc (name TEXT, text TEXT, body TEXT);
INSERT INTO mss_proc VALUES
    ('CSSGETCIDLIST', '{{CALL:36}}.#CSSGETCIDLIST(?)}',
     'SELECT name, uid FROM cat_user WHERE name LIKE ?1 ORDER BY name'),
    ('CSSGETTBLLIST', '{{CALL:36}}.#CSSGETTBLLIST(?,?,?,?,?)}',
     'SELECT u.name, o.name, o.type, 0 FROM cat_object o JOIN cat_user u ON u.uid = o.uid' ||
     ' WHERE u.name LIKE ?4 AND o.name LIKE ?5 AND ((o.type = ''T'' AND ?1 = $T) OR (o.type = ''V'' AND ?2 = $V)' ||
     ' OR (o.type = ''S'' AND ?3 = $S)) ORDER BY u.name, o.name'),
    ('CSSGETSEGMENT', '{call {{OWNER}}.#CSSGETSEGMENT(?)}', 'SELECT status, seg_id FROM mss_segment WHERE name = ?1'),
    ('CSSSEGLIST', '{call {{OWNER}}.#CSSSEGLIST}', 'SELECT name FROM mss_segment ORDER BY seg_id'),
    ('CSSGETSIGNATURE', '{call {{OWNER}}.#CSSGETSIGNATURE}', 'SELECT proc_date, curr_db, case_flag FROM mss_database'),
    ('CSSGETOBJECT', '{call {{OWNER}}.#CSSGETOBJECT(?,?,?)}',
     '@' || 'SELECT u.uid AS CreatorNumId, o.obj_id AS ObjectNumId, ' ||
     ' (SELECT coalesce(max(col_no), 0) FROM cat_column c WHERE c.obj_id = o.obj_id) AS MaxColId,' ||
     ' (SELECT count(*) FROM cat_column c WHERE c.obj_id = o.obj_id) AS ColCount, 0 AS ObjectStatus,' ||
     ' 0 AS IntStatus, CASE o.type WHEN ''T'' THEN ''U'' ELSE o.type END AS ObjectType, 0 AS ObjectCat,' ||
     ' u.name AS TblUser, o.name AS TblName FROM cat_object o JOIN cat_user u ON u.uid = o.uid' ||
     ' WHERE u.name = ?2 AND o.name = ?3'),
    ('CSSCIDOBJECT', '{call {{OWNER}}.#CSSCIDOBJECT(?,?,?)}', ''),
    ('CSSEXPOBJECT', '{call {{OWNER}}.#CSSEXPOBJECT(?)}',
     '@' || 'SELECT 0 AS RowCount, 0 AS DelTrigId, 0 AS InsTrigId, 0 AS UpdTrigId, 0 AS OrigFillFact,' ||
     ' g.seg_id AS FileGrpId, g.name AS FileGrpName, CASE WHEN g.status & 16 THEN ''Y'' END AS FileGrpDft,' ||
     ' t.seg_id AS TextGrpId, t.name AS TextGrpName, CASE WHEN t.status & 16 THEN ''Y'' END AS TextGrpDft,' ||
     ' 0 AS ObjectStatus, (SELECT count(*) FROM cat_column c WHERE c.obj_id = o.obj_id) AS ColCount,' ||
     ' 0 AS Category, g.status AS SegStatus, g.seg_id AS SegId, g.name AS SegName' ||
     ' FROM cat_object o JOIN mss_segment g ON g.status <> 0' ||
     ' LEFT JOIN mss_segment t ON t.status <> 0 AND EXISTS (SELECT 1 FROM cat_column c' ||
     '  WHERE c.obj_id = o.obj_id AND (c.type_name LIKE ''%text'' OR c.type_name = ''image''))' ||
     ' WHERE o.obj_id = ?1 AND o.type = ''T'''),
    ('CSSGETVIEW', '{call {{OWNER}}.#CSSGETVIEW(?)}',
     '@' || 'WITH RECURSIVE p(SeqId, rest, ViewText) AS (SELECT 0, CAST(view_text AS BLOB), NULL' ||
     ' FROM cat_object WHERE obj_id = ?1 AND type = ''V'' UNION ALL SELECT SeqId + 1, substr(rest, 256),' ||
     ' CAST(substr(rest, 1, 255) AS TEXT) FROM p WHERE length(rest) > 0)' ||
     ' SELECT SeqId, ViewText FROM p WHERE SeqId > 0 ORDER BY SeqId'),
    ('CSSEXPVIEW', '{call {{OWNER}}.#CSSEXPVIEW(?)}',
     '@' || 'SELECT length(CAST(view_text AS BLOB)) AS ViewLen FROM cat_object WHERE obj_id = ?1 AND type = ''V''');
-- Columns: nullable ones carry 0x08 in Status (6.5: ColStat); LOB columns
-- have the length of their text pointer (16).
INSERT INTO mss_proc VALUES
    ('CSSGETCOLUMN', '{call {{OWNER}}.#CSSGETCOLUMN(??)}',
     '@' || 'SELECT c.col_no AS colno, c.col_no AS ColNum, c.nullable * 8 AS Status, c.nullable * 8 AS ColStat,' ||
     ' coalesce(t.utype, 0) AS UserType, coalesce(t.stype, 0) AS DataType,' ||
     ' CASE WHEN t.stype IN (34, 35) THEN 16 ELSE c.length END AS ColLen, c.precision AS NumPrec,' ||
     ' c.scale AS NumScale, 0 AS DefValProc, c.name AS ColName, NULL AS AutoVal, NULL AS ColCollation,' ||
     ' NULL AS DbCollation FROM cat_column c LEFT JOIN mss_type t ON t.name = lower(c.type_name)' ||
     ' WHERE c.obj_id = ?1 ORDER BY c.col_no');
-- Extended column attributes: one row per column, inline defaults stored as
-- the server keeps them, in parentheses, in pieces of at most 255 bytes.
INSERT INTO mss_proc VALUES
    ('CSSEXPCOLUMN', '{call {{OWNER}}.#CSSEXPCOLUMN(?)}',
     '@' || 'WITH RECURSIVE p(colno, seqid, Sdftval, lendft, rest, DftText) AS (SELECT col_no, 0,' ||
     ' CASE WHEN default_text IS NOT NULL THEN ''D'' END, coalesce(length(CAST(''('' || default_text || '')'' AS BLOB)), 0),' ||
     ' substr(CAST(''('' || default_text || '')'' AS BLOB), 256),' ||
     ' CAST(substr(CAST(''('' || default_text || '')'' AS BLOB), 1, 255) AS TEXT) FROM cat_column WHERE obj_id = ?1' ||
     ' UNION ALL SELECT colno, seqid + 1, Sdftval, lendft, substr(rest, 256), CAST(substr(rest, 1, 255) AS TEXT)' ||
     ' FROM p WHERE length(rest) > 0)' ||
     ' SELECT colno, NULL AS ruleval, Sdftval, NULL AS chkset, 0 AS dftid, 0 AS chkid, lendft, seqid, DftText' ||
     ' FROM p ORDER BY colno, seqid');
-- User types: a SQLite schema has none, so the mirror's lookups and list
-- answer no row.
INSERT INTO mss_proc VALUES
    ('CSSGETDATATYPE', '{call {{OWNER}}.#CSSGETDATATYPE(?)}', 'SELECT 1 WHERE 0'),
    ('CSSFINDDATATYPE', '{call {{OWNER}}.#CSSFINDDATATYPE(?,?)}', 'SELECT 1 WHERE 0'),
    ('CSSGETUDTLIST', '{{CALL:36}}.#CSSGETUDTLIST(?,?,?)}', 'SELECT 1 WHERE 0');
-- CSSCIDOBJECT: CSSGETOBJECT with the creator by its number.
UPDATE mss_proc SET body = replace((SELECT body FROM mss_proc WHERE name = 'CSSGETOBJECT'), 'u.name = ?2', 'u.uid = ?1')
 WHERE name = 'CSSCIDOBJECT';

-- Columns: I integer, S small integer, T tiny integer, C CHAR, V VARCHAR of
-- the release's name width (N) or of the given length; rels: the releases
-- that have the column.
CREATE TEMP TABLE mss_col (proc TEXT, dir TEXT, seq INTEGER, col TEXT, type TEXT, len INTEGER,
                           rels TEXT DEFAULT '24 25 26');
INSERT INTO mss_col (proc, dir, seq, col, type, len) VALUES
    ('CSSGETCIDLIST', 'I', 1, 'CidPattern', 'N', 0),
    ('CSSGETCIDLIST', 'O', 1, 'CidName', 'N', 0),
    ('CSSGETCIDLIST', 'O', 2, 'CidNum', 'S', 2),
    ('CSSGETTBLLIST', 'I', 1, 'ObjType1', 'S', 2),
    ('CSSGETTBLLIST', 'I', 2, 'ObjType2', 'S', 2),
    ('CSSGETTBLLIST', 'I', 3, 'ObjType3', 'S', 2),
    ('CSSGETTBLLIST', 'I', 4, 'CidPattern', 'N', 0),
    ('CSSGETTBLLIST', 'I', 5, 'TblPattern', 'N', 0),
    ('CSSGETTBLLIST', 'O', 1, 'CidName', 'N', 0),
    ('CSSGETTBLLIST', 'O', 2, 'TblName', 'N', 0),
    ('CSSGETTBLLIST', 'O', 3, 'TblType', 'C', 1),
    ('CSSGETTBLLIST', 'O', 4, 'RowCnt', 'I', 4),
    ('CSSGETSEGMENT', 'I', 1, 'SegName', 'N', 0),
    ('CSSGETSEGMENT', 'O', 1, 'SegStatus', 'I', 4),
    ('CSSGETSEGMENT', 'O', 2, 'SegId', 'S', 2),
    ('CSSSEGLIST', 'O', 1, 'SegName', 'N', 0),
    ('CSSGETSIGNATURE', 'O', 1, 'ProcDate', 'N', 0),
    ('CSSGETSIGNATURE', 'O', 2, 'CurrDB', 'N', 0),
    ('CSSGETSIGNATURE', 'O', 3, 'Case', 'C', 1);
INSERT INTO mss_col (proc, dir, seq, col, type, len) VALUES
    ('CSSGETOBJECT', 'I', 1, 'CidUid', 'S', 2),
    ('CSSGETOBJECT', 'I', 2, 'CidName', 'N', 0),
    ('CSSGETOBJECT', 'I', 3, 'ObjName', 'N', 0),
    ('CSSEXPOBJECT', 'I', 1, 'ObjNum', 'I', 4),
    ('CSSGETVIEW', 'I', 1, 'ObjNum', 'I', 4),
    ('CSSEXPVIEW', 'I', 1, 'ObjNum', 'I', 4),
    ('CSSEXPVIEW', 'O', 1, 'ViewLen', 'I', 4);
INSERT INTO mss_col VALUES
    ('CSSGETOBJECT', 'O', 1, 'CreatorNumId', 'S', 2, '25 26'),
    ('CSSGETOBJECT', 'O', 2, 'ObjectNumId', 'I', 4, '25 26'),
    ('CSSGETOBJECT', 'O', 3, 'MaxColId', 'S', 2, '25 26'),
    ('CSSGETOBJECT', 'O', 4, 'ColCount', 'S', 2, '25 26'),
    ('CSSGETOBJECT', 'O', 5, 'ObjectStatus', 'I', 4, '25 26'),
    ('CSSGETOBJECT', 'O', 6, 'IntStatus', 'S', 2, '25 26'),
    ('CSSGETOBJECT', 'O', 7, 'ObjectType', 'C', 2, '25 26'),
    ('CSSGETOBJECT', 'O', 8, 'ObjectCat', 'I', 4, '25 26'),
    ('CSSGETOBJECT', 'O', 9, 'TblUser', 'N', 0, '25 26'),
    ('CSSGETOBJECT', 'O', 10, 'TblName', 'N', 0, '25 26'),
    ('CSSGETOBJECT', 'O', 1, 'CreatorNumId', 'S', 2, '24'),
    ('CSSGETOBJECT', 'O', 2, 'ObjectNumId', 'I', 4, '24'),
    ('CSSGETOBJECT', 'O', 3, 'ObjectStatus', 'S', 2, '24'),
    ('CSSGETOBJECT', 'O', 4, 'ObjectType', 'C', 2, '24'),
    ('CSSGETOBJECT', 'O', 5, 'TblUser', 'N', 0, '24'),
    ('CSSGETOBJECT', 'O', 6, 'TblName', 'N', 0, '24'),
    ('CSSEXPOBJECT', 'O', 1, 'RowCount', 'I', 4, '25 26'),
    ('CSSEXPOBJECT', 'O', 2, 'DelTrigId', 'I', 4, '25 26'),
    ('CSSEXPOBJECT', 'O', 3, 'InsTrigId', 'I', 4, '25 26'),
    ('CSSEXPOBJECT', 'O', 4, 'UpdTrigId', 'I', 4, '25 26'),
    ('CSSEXPOBJECT', 'O', 5, 'OrigFillFact', 'T', 1, '25 26'),
    ('CSSEXPOBJECT', 'O', 6, 'FileGrpId', 'S', 2, '25 26'),
    ('CSSEXPOBJECT', 'O', 7, 'FileGrpName', 'N', 0, '25 26'),
    ('CSSEXPOBJECT', 'O', 8, 'FileGrpDft', 'C', 1, '25 26'),
    ('CSSEXPOBJECT', 'O', 9, 'TextGrpId', 'S', 2, '25 26'),
    ('CSSEXPOBJECT', 'O', 10, 'TextGrpName', 'N', 0, '25 26'),
    ('CSSEXPOBJECT', 'O', 11, 'TextGrpDft', 'C', 1, '25 26'),
    ('CSSEXPOBJECT', 'O', 1, 'ObjectStatus', 'S', 2, '24'),
    ('CSSEXPOBJECT', 'O', 2, 'ColCount', 'S', 2, '24'),
    ('CSSEXPOBJECT', 'O', 3, 'RowCount', 'I', 4, '24'),
    ('CSSEXPOBJECT', 'O', 4, 'DelTrigId', 'I', 4, '24'),
    ('CSSEXPOBJECT', 'O', 5, 'InsTrigId', 'I', 4, '24'),
    ('CSSEXPOBJECT', 'O', 6, 'UpdTrigId', 'I', 4, '24'),
    ('CSSEXPOBJECT', 'O', 7, 'Category', 'I', 4, '24'),
    ('CSSEXPOBJECT', 'O', 8, 'SegStatus', 'I', 4, '24'),
    ('CSSEXPOBJECT', 'O', 9, 'SegId', 'S', 2, '24'),
    ('CSSEXPOBJECT', 'O', 10, 'SegName', 'N', 0, '24'),
    ('CSSGETVIEW', 'O', 1, 'SeqId', 'S', 2, '25 26'),
    ('CSSGETVIEW', 'O', 2, 'ViewText', 'V', 255, '25 26'),
    ('CSSGETVIEW', 'O', 1, 'ViewText', 'V', 255, '24');
INSERT INTO mss_col VALUES
    ('CSSGETDATATYPE', 'I', 1, 'UdtId', 'S', 2, '24 25 26'),
    ('CSSFINDDATATYPE', 'I', 1, 'CidName', 'N', 0, '24 25 26'),
    ('CSSFINDDATATYPE', 'I', 2, 'UdtName', 'N', 0, '24 25 26'),
    ('CSSGETUDTLIST', 'I', 1, 'Owner', 'N', 0, '24 25 26'),
    ('CSSGETUDTLIST', 'I', 2, 'Name', 'N', 0, '24 25 26'),
    ('CSSGETUDTLIST', 'I', 3, 'SelMode', 'T', 1, '24 25 26'),
    ('CSSGETUDTLIST', 'O', 1, 'Owner', 'N', 0, '24 25 26'),
    ('CSSGETUDTLIST', 'O', 2, 'Name', 'N', 0, '24 25 26');
-- The user type's columns (6.5: lengths as tiny integers); CSSGETDATATYPE
-- has all but the last ("@udtid"), and 6.5 spells its creator "@Cidid".
INSERT INTO mss_col
SELECT p.proc, 'O', c.seq, CASE WHEN c.col = 'cidid' AND p.proc = 'CSSGETDATATYPE' AND r.rel = '24' THEN 'Cidid'
                                ELSE c.col END,
       CASE WHEN r.rel = '24' AND c.col IN ('Len', 'Prec') THEN 'T' ELSE c.type END,
       CASE WHEN r.rel = '24' AND c.col IN ('Len', 'Prec') THEN 1 ELSE c.len END, r.rels
  FROM (SELECT 'CSSFINDDATATYPE' AS proc UNION ALL SELECT 'CSSGETDATATYPE') p,
       (SELECT '24' AS rel, '24' AS rels UNION ALL SELECT '25', '25 26') r,
       (SELECT 1 AS seq, 'Name' AS col, 'N' AS type, 0 AS len UNION ALL SELECT 2, 'Type', 'T', 1 UNION ALL
        SELECT 3, 'Len', 'S', 2 UNION ALL SELECT 4, 'Prec', 'S', 2 UNION ALL SELECT 5, 'Scale', 'T', 1 UNION ALL
        SELECT 6, 'Allownulls', 'B', 1 UNION ALL SELECT 7, 'dftid', 'I', 4 UNION ALL SELECT 8, 'chkid', 'I', 4 UNION ALL
        SELECT 9, 'cidid', 'I', 2 UNION ALL SELECT 10, 'CidName', 'N', 0 UNION ALL SELECT 11, 'udtid', 'I', 4) c
 WHERE c.seq < 11 OR p.proc = 'CSSFINDDATATYPE';
INSERT INTO mss_col VALUES
    ('CSSGETCOLUMN', 'I', 1, 'ObjNum', 'I', 4, '24 25 26'),
    ('CSSGETCOLUMN', 'I', 2, 'DbName', 'N', 0, '26'),
    ('CSSGETCOLUMN', 'O', 1, 'colno', 'S', 2, '25 26'),
    ('CSSGETCOLUMN', 'O', 2, 'Status', 'T', 1, '25 26'),
    ('CSSGETCOLUMN', 'O', 3, 'ColStat', 'S', 2, '25 26'),
    ('CSSGETCOLUMN', 'O', 4, 'UserType', 'S', 2, '25 26'),
    ('CSSGETCOLUMN', 'O', 5, 'DataType', 'X', 1, '25 26'),
    ('CSSGETCOLUMN', 'O', 6, 'ColLen', 'S', 2, '25 26'),
    ('CSSGETCOLUMN', 'O', 7, 'NumPrec', 'S', 2, '25 26'),
    ('CSSGETCOLUMN', 'O', 8, 'NumScale', 'I', 4, '25 26'),
    ('CSSGETCOLUMN', 'O', 9, 'DefValProc', 'I', 4, '25 26'),
    ('CSSGETCOLUMN', 'O', 10, 'ColName', 'N', 0, '25 26'),
    ('CSSGETCOLUMN', 'O', 11, 'AutoVal', 'Y', 80, '25 26'),
    ('CSSGETCOLUMN', 'O', 12, 'ColCollation', 'N', 0, '26'),
    ('CSSGETCOLUMN', 'O', 13, 'DbCollation', 'N', 0, '26'),
    ('CSSGETCOLUMN', 'O', 1, 'ColNum', 'T', 1, '24'),
    ('CSSGETCOLUMN', 'O', 2, 'ColStat', 'T', 1, '24'),
    ('CSSGETCOLUMN', 'O', 3, 'UserType', 'S', 2, '24'),
    ('CSSGETCOLUMN', 'O', 4, 'DataType', 'X', 1, '24'),
    ('CSSGETCOLUMN', 'O', 5, 'ColLen', 'T', 1, '24'),
    ('CSSGETCOLUMN', 'O', 6, 'NumPrec', 'T', 1, '24'),
    ('CSSGETCOLUMN', 'O', 7, 'NumScale', 'T', 1, '24'),
    ('CSSGETCOLUMN', 'O', 8, 'DefValProc', 'I', 4, '24'),
    ('CSSGETCOLUMN', 'O', 9, 'ColName', 'N', 0, '24');
INSERT INTO mss_col VALUES
    ('CSSEXPCOLUMN', 'I', 1, 'ObjNum', 'I', 4, '24 25 26'),
    ('CSSEXPCOLUMN', 'O', 1, 'colno', 'S', 2, '25 26'),
    ('CSSEXPCOLUMN', 'O', 1, 'colno', 'T', 1, '24'),
    ('CSSEXPCOLUMN', 'O', 2, 'ruleval', 'C', 1, '24 25 26'),
    ('CSSEXPCOLUMN', 'O', 3, 'Sdftval', 'C', 1, '24 25 26'),
    ('CSSEXPCOLUMN', 'O', 4, 'chkset', 'C', 1, '24 25 26'),
    ('CSSEXPCOLUMN', 'O', 5, 'dftid', 'I', 4, '24 25 26'),
    ('CSSEXPCOLUMN', 'O', 6, 'chkid', 'I', 4, '24 25 26'),
    ('CSSEXPCOLUMN', 'O', 7, 'lendft', 'I', 4, '24 25 26'),
    ('CSSEXPCOLUMN', 'O', 8, 'seqid', 'I', 4, '24 25 26'),
    ('CSSEXPCOLUMN', 'O', 9, 'DftText', 'V', 255, '24 25 26');
INSERT INTO mss_col SELECT 'CSSCIDOBJECT', dir, seq, col, type, len, rels FROM mss_col WHERE proc = 'CSSGETOBJECT';

-- 7.0's CSSFINDDATATYPE keeps the prefix KQTM70V0100_.
-- A body starting with '@' is a query that names its columns as the result
-- columns: each release takes its own columns from it, in its order.
INSERT INTO proc (family, release, name, kind, text, body)
SELECT 'G', r.release, (CASE WHEN r.release = 25 AND p.name = 'CSSFINDDATATYPE' THEN 'KQTM70V0100_' ELSE r.prefix END) || p.name, 3,
       replace(replace(p.text, '(??)', CASE WHEN r.release = 26 THEN '(?,?)' ELSE '(?)' END), '#', (CASE WHEN r.release = 25 AND p.name = 'CSSFINDDATATYPE' THEN 'KQTM70V0100_' ELSE r.prefix END)),
       CASE WHEN substr(p.body, 1, 1) = '@' THEN
           'SELECT ' || (SELECT group_concat(col, ', ') FROM (SELECT c.col FROM mss_col c WHERE c.proc = p.name
               AND c.dir = 'O' AND instr(c.rels, r.release) > 0 ORDER BY c.seq)) ||
           ' FROM (' || substr(p.body, 2) || ')'
       ELSE replace(replace(replace(p.body, '$T', r.t_code), '$V', r.v_code), '$S', r.s_code) END
  FROM mss_release r CROSS JOIN mss_proc p;

INSERT INTO proc_col (family, release, name, dir, seq, col, data_type, len)
SELECT 'G', r.release, (CASE WHEN r.release = 25 AND c.proc = 'CSSFINDDATATYPE' THEN 'KQTM70V0100_' ELSE r.prefix END) || c.proc, c.dir, c.seq, c.col,
       CASE c.type WHEN 'I' THEN 22 WHEN 'S' THEN 21 WHEN 'T' THEN 20 WHEN 'X' THEN 20 WHEN 'B' THEN 16 WHEN 'Y' THEN 8
                   WHEN 'C' THEN 2 ELSE 4 END,
       CASE c.type WHEN 'N' THEN r.w ELSE c.len END
  FROM mss_release r CROSS JOIN mss_col c WHERE instr(c.rels, r.release) > 0;

DROP TABLE mss_release;
DROP TABLE mss_proc;
DROP TABLE mss_col;
