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
--
-- A table's or view's number is its obj_id + $BASE (catalog.sql's OBJBASE),
-- past the server's own system tables: served so, and taken back from the
-- number a procedure is given.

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
    SELECT 'numeric', 108, 10, 63 UNION ALL SELECT 'money', 60, 11, 60 UNION ALL
    SELECT 'smallmoney', 122, 21, 122 UNION ALL SELECT 'binary', 173, 3, 45 UNION ALL
    SELECT 'varbinary', 165, 4, 37 UNION ALL SELECT 'uniqueidentifier', 36, 0, 0) t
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
     '@' || 'SELECT u.uid AS CreatorNumId, o.obj_id + $BASE AS ObjectNumId, ' ||
     ' (SELECT coalesce(max(col_no), 0) FROM cat_column c WHERE c.obj_id = o.obj_id) AS MaxColId,' ||
     ' (SELECT count(*) FROM cat_column c WHERE c.obj_id = o.obj_id) AS ColCount, 0 AS ObjectStatus,' ||
     ' 0 AS IntStatus, CASE o.type WHEN ''T'' THEN ''U'' ELSE o.type END AS ObjectType,' ||
     ' CASE WHEN EXISTS (SELECT 1 FROM cat_check k WHERE k.obj_id = o.obj_id) THEN 128 ELSE 0 END AS ObjectCat,' ||
     ' u.name AS TblUser, o.name AS TblName FROM cat_object o JOIN cat_user u ON u.uid = o.uid' ||
     ' WHERE u.name = ?2 AND o.name = ?3'),
    ('CSSCIDOBJECT', '{call {{OWNER}}.#CSSCIDOBJECT(?,?,?)}', ''),
    ('CSSEXPOBJECT', '{call {{OWNER}}.#CSSEXPOBJECT(?)}',
     '@' || 'SELECT 0 AS RowCount, 0 AS DelTrigId, 0 AS InsTrigId, 0 AS UpdTrigId, 0 AS OrigFillFact,' ||
     ' g.seg_id AS FileGrpId, g.name AS FileGrpName, CASE WHEN g.status & 16 THEN ''Y'' END AS FileGrpDft,' ||
     ' t.seg_id AS TextGrpId, t.name AS TextGrpName, CASE WHEN t.status & 16 THEN ''Y'' END AS TextGrpDft,' ||
     ' 0 AS ObjectStatus, (SELECT count(*) FROM cat_column c WHERE c.obj_id = o.obj_id) AS ColCount,' ||
     ' CASE WHEN EXISTS (SELECT 1 FROM cat_check k WHERE k.obj_id = o.obj_id) THEN 128 ELSE 0 END AS Category,' ||
     ' g.status AS SegStatus, g.seg_id AS SegId, g.name AS SegName' ||
     ' FROM cat_object o JOIN mss_segment g ON g.status <> 0' ||
     ' LEFT JOIN mss_segment t ON t.status <> 0 AND EXISTS (SELECT 1 FROM cat_column c' ||
     '  WHERE c.obj_id = o.obj_id AND (c.type_name LIKE ''%text'' OR c.type_name = ''image''))' ||
     ' WHERE o.obj_id = ?1 - $BASE AND o.type = ''T'''),
    ('CSSGETVIEW', '{call {{OWNER}}.#CSSGETVIEW(?)}',
     '@' || 'WITH RECURSIVE p(SeqId, rest, ViewText) AS (SELECT 0, CAST(view_text AS BLOB), NULL' ||
     ' FROM cat_object WHERE obj_id = ?1 - $BASE AND type = ''V'' UNION ALL SELECT SeqId + 1, substr(rest, 256),' ||
     ' CAST(substr(rest, 1, 255) AS TEXT) FROM p WHERE length(rest) > 0)' ||
     ' SELECT SeqId, ViewText FROM p WHERE SeqId > 0 ORDER BY SeqId'),
    ('CSSEXPVIEW', '{call {{OWNER}}.#CSSEXPVIEW(?)}',
     '@' || 'SELECT length(CAST(view_text AS BLOB)) AS ViewLen FROM cat_object' ||
     ' WHERE obj_id = ?1 - $BASE AND type = ''V''');
-- Columns: nullable ones carry 0x08 in Status (6.5: ColStat); LOB columns
-- have the length of their text pointer (16).
INSERT INTO mss_proc VALUES
    ('CSSGETCOLUMN', '{call {{OWNER}}.#CSSGETCOLUMN(??)}',
     '@' || 'SELECT c.col_no AS colno, c.col_no AS ColNum, c.nullable * 8 AS Status, c.nullable * 8 AS ColStat,' ||
     ' coalesce(t.utype, 0) AS UserType, coalesce(t.stype, 0) AS DataType,' ||
     ' CASE WHEN t.stype IN (34, 35) THEN 16 ELSE c.length END AS ColLen, c.precision AS NumPrec,' ||
     ' c.scale AS NumScale, 0 AS DefValProc, c.name AS ColName, NULL AS AutoVal, NULL AS ColCollation,' ||
     ' NULL AS DbCollation FROM cat_column c LEFT JOIN mss_type t ON t.name = lower(c.type_name)' ||
     ' WHERE c.obj_id = ?1 - $BASE ORDER BY c.col_no');
-- Extended column attributes: one row per column, inline defaults stored as
-- the server keeps them, in parentheses, in pieces of at most 255 bytes; a
-- column with checks of its own: 'C' with the first one's number, and 'Y'.
INSERT INTO mss_proc VALUES
    ('CSSEXPCOLUMN', '{call {{OWNER}}.#CSSEXPCOLUMN(?)}',
     '@' || 'WITH RECURSIVE p(colno, seqid, Sdftval, lendft, rest, DftText) AS (SELECT col_no, 0,' ||
     ' CASE WHEN default_text IS NOT NULL THEN ''D'' END, coalesce(length(CAST(''('' || default_text || '')'' AS BLOB)), 0),' ||
     ' substr(CAST(''('' || default_text || '')'' AS BLOB), 256),' ||
     ' CAST(substr(CAST(''('' || default_text || '')'' AS BLOB), 1, 255) AS TEXT) FROM cat_column' ||
     ' WHERE obj_id = ?1 - $BASE' ||
     ' UNION ALL SELECT colno, seqid + 1, Sdftval, lendft, substr(rest, 256), CAST(substr(rest, 1, 255) AS TEXT)' ||
     ' FROM p WHERE length(rest) > 0)' ||
     ' SELECT colno, CASE WHEN k.chkid IS NOT NULL THEN ''C'' END AS ruleval, Sdftval,' ||
     ' CASE WHEN k.chkid IS NOT NULL THEN ''Y'' END AS chkset, 0 AS dftid, coalesce(k.chkid, 0) AS chkid, lendft, seqid,' ||
     ' DftText FROM p LEFT JOIN (SELECT col_no, min(chk_id) AS chkid FROM cat_check' ||
     ' WHERE obj_id = ?1 - $BASE GROUP BY col_no) k' ||
     ' ON k.col_no = p.colno ORDER BY colno, seqid');
-- User types, rules and defaults: the mirror keeps none (SQLite has no
-- such objects; inline defaults are the columns'), so their lookups, texts
-- and lists answer no row.
INSERT INTO mss_proc VALUES
    ('CSSGETDATATYPE', '{call {{OWNER}}.#CSSGETDATATYPE(?)}', 'SELECT 1 WHERE 0'),
    ('CSSFINDDATATYPE', '{call {{OWNER}}.#CSSFINDDATATYPE(?,?)}', 'SELECT 1 WHERE 0'),
    ('CSSGETUDTLIST', '{{CALL:36}}.#CSSGETUDTLIST(?,?,?)}', 'SELECT 1 WHERE 0'),
    ('CSSGETRULELIST', '{{CALL:36}}.#CSSGETRULELIST(?,?,?)}', 'SELECT 1 WHERE 0'),
    ('CSSGETDFLTLIST', '{{CALL:36}}.#CSSGETDFLTLIST(?,?,?)}', 'SELECT 1 WHERE 0'),
    ('CSSGETRULE', '{call {{OWNER}}.#CSSGETRULE(?)}', 'SELECT 1 WHERE 0'),
    ('CSSFINDRULE', '{call {{OWNER}}.#CSSFINDRULE(?,?)}', 'SELECT 1 WHERE 0'),
    ('CSSEXPRULE', '{call {{OWNER}}.#CSSEXPRULE(?)}', 'SELECT 1 WHERE 0'),
    ('CSSGETDFLT', '{call {{OWNER}}.#CSSGETDFLT(?)}', 'SELECT 1 WHERE 0'),
    ('CSSFINDDFLT', '{call {{OWNER}}.#CSSFINDDFLT(?,?)}', 'SELECT 1 WHERE 0'),
    ('CSSEXPDFLT', '{call {{OWNER}}.#CSSEXPDFLT(?)}', 'SELECT 1 WHERE 0'),
    -- The name space check answers from scripted rows only.
    ('CSSCHECKHAMESPACE', '{{CALL:36}}.#CSSCHECKHAMESPACE(?,?,?,?,?)}', 'SELECT 1 WHERE 0'),
    -- Dependencies likewise.
    ('CSSGETDEPENDS', '{call {{OWNER}}.#CSSGETDEPENDS(?,?)}', 'SELECT 1 WHERE 0');
-- Checks: the table's CHECK constraints from the source's CREATE TABLE text
-- (column 0 the table's own), enabled ('N': not disabled), replicated; a
-- check's text (the condition in its parentheses) in pieces of at most 255
-- bytes.
INSERT INTO mss_proc VALUES
    ('CSSGETCHECK', '{call {{OWNER}}.#CSSGETCHECK(?)}',
     '@' || 'SELECT chk_id AS Chkid, col_no AS ColId, ''N'' AS Replval, ''N'' AS Enabled, name AS Name' ||
     ' FROM cat_check WHERE obj_id = ?1 - $BASE ORDER BY chk_id'),
    ('CSSEXPCHECK', '{call {{OWNER}}.#CSSEXPCHECK(?)}',
     '@' || 'WITH RECURSIVE p(seqid, rest, pkgtext) AS (SELECT 0, CAST(text AS BLOB), NULL' ||
     ' FROM cat_check WHERE chk_id = ?1 UNION ALL SELECT seqid + 1, substr(rest, 256),' ||
     ' CAST(substr(rest, 1, 255) AS TEXT) FROM p WHERE length(rest) > 0)' ||
     ' SELECT seqid, pkgtext FROM p WHERE seqid > 0 ORDER BY seqid');
-- Indexes: the mirror's indexes, and for a table whose primary key has no
-- index of its own (a SQLite rowid key) one named "PK__" and the table;
-- unique constraints are 'R', other unique indexes 'U', the rest 'D' (the
-- list: the key's index 'P'). Every index lies in the default file group
-- (6.5: segment). The key count is the index's stored width; the 16 key
-- columns with their sort flags ('D' descending) in the slots of their
-- positions: a key row missing leaves its slot empty, and a key row whose
-- column the table lacks keeps its place without a name.
CREATE TEMP TABLE mss_text (name TEXT PRIMARY KEY, txt TEXT);
INSERT INTO mss_text VALUES ('IDX',
    'WITH ix(obj_id, idx_id, idxname, pk, unq) AS (SELECT i.obj_id, i.idx_id,' ||
    ' CASE WHEN i.origin = ''pk'' THEN coalesce(o.pk_name, ''PK__'' || o.name) ELSE i.name END, i.origin = ''pk'',' ||
    ' CASE WHEN i.origin = ''u'' THEN ''R'' WHEN i.is_unique THEN ''U'' ELSE ''D'' END' ||
    ' FROM cat_index i JOIN cat_object o ON o.obj_id = i.obj_id UNION ALL' ||
    ' SELECT o.obj_id, -o.obj_id, coalesce(o.pk_name, ''PK__'' || o.name), 1, ''U'' FROM cat_object o' ||
    ' WHERE EXISTS (SELECT 1 FROM cat_column c WHERE c.obj_id = o.obj_id AND c.pk_pos > 0)' ||
    ' AND NOT EXISTS (SELECT 1 FROM cat_index i WHERE i.obj_id = o.obj_id AND i.origin = ''pk'')),' ||
    ' kc(idx_id, seq, name, dsc) AS (SELECT k.idx_id, k.seq, c.name, k.descending FROM cat_index_col k' ||
    ' JOIN cat_index i ON i.idx_id = k.idx_id LEFT JOIN cat_column c ON c.obj_id = i.obj_id AND c.col_no = k.col_no' ||
    ' UNION ALL SELECT -obj_id, pk_pos, name, 0 FROM cat_column WHERE pk_pos > 0)' ||
    ' SELECT ix.*, coalesce((SELECT i.key_cols FROM cat_index i WHERE i.idx_id = ix.idx_id),' ||
    ' (SELECT count(*) FROM kc WHERE kc.idx_id = ix.idx_id)) AS keycnt, ' ||
    (WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 16)
     SELECT group_concat('(SELECT name FROM kc WHERE kc.idx_id = ix.idx_id AND kc.seq = ' || k || ') AS cname' || k ||
                         ', (SELECT CASE WHEN dsc THEN ''D'' ELSE '' '' END FROM kc WHERE kc.idx_id = ix.idx_id' ||
                         ' AND kc.seq = ' || k || ') AS cname' || k || 's', ', ') FROM n) ||
    ' FROM ix');
INSERT INTO mss_proc VALUES
    ('CSSGETINDEX', '{call {{OWNER}}.#CSSGETINDEX(?)}',
     '@' || 'SELECT x.*, g.name AS grpname, g.name AS segname, g.seg_id AS grpid, ''N'' AS dupval, ''N'' AS ignkey,' ||
     ' ''N'' AS ignrow, CASE WHEN x.pk THEN ''Y'' ELSE ''N'' END AS pkdidx, x.unq AS unqidx, ''N'' AS clsidx,' ||
     ' ''N'' AS padidx, ''Y'' AS grpdft, 0 AS fillfact, 0 AS rowpage FROM (' ||
     (SELECT txt FROM mss_text WHERE name = 'IDX') || ') x JOIN mss_segment g ON g.status <> 0' ||
     ' WHERE x.obj_id = ?1 - $BASE ORDER BY x.idxname'),
    ('CSSINDEXLIST', '{call {{OWNER}}.#CSSINDEXLIST(?,?)}',
     '@' || 'SELECT u.name AS cidname, o.name AS tblname, x.*, CASE WHEN x.pk THEN ''P'' WHEN x.unq = ''D'' THEN ''D''' ||
     ' ELSE ''U'' END AS unqidx FROM (' || (SELECT txt FROM mss_text WHERE name = 'IDX') || ') x' ||
     ' JOIN cat_object o ON o.obj_id = x.obj_id JOIN cat_user u ON u.uid = o.uid ORDER BY u.name, o.name, x.idxname');
-- Primary keys: the key columns in key order, named after the table
-- ("PK__"), the supporting index's number (-1 for a rowid key without one);
-- a row for every position of the key's width (its index's, as the server
-- reads a key from its index), a position no column row holds without a
-- name.
INSERT INTO mss_proc VALUES
    ('CSSGETPKDEF', '{call {{OWNER}}.#CSSGETPKDEF(?)}',
     '@' || 'WITH ' || replace((SELECT txt FROM cat_text WHERE name = 'PKPOS'), '?1', '(?1 - $BASE)') ||
     ' SELECT pk.name AS colname, pk.k AS keyseq, coalesce((SELECT i.idx_id FROM cat_index i' ||
     ' WHERE i.obj_id = o.obj_id AND i.origin = ''pk''), -1) AS pkidxid, coalesce(o.pk_name, ''PK__'' || o.name) AS pkidxname' ||
     ' FROM pk JOIN cat_object o ON o.obj_id = ?1 - $BASE ORDER BY pk.k'),
    ('CSSGETPKLIST', '{call {{OWNER}}.#CSSGETPKLIST(?,?)}',
     '@' || 'SELECT u.name AS CidName, o.name AS TblName FROM cat_object o JOIN cat_user u ON u.uid = o.uid' ||
     ' WHERE u.name LIKE ?1 AND o.name LIKE ?2 AND EXISTS (SELECT 1 FROM cat_column c' ||
     ' WHERE c.obj_id = o.obj_id AND c.pk_pos > 0) ORDER BY u.name, o.name');
-- Relationships: every foreign key in which the creator owns either table
-- (our reading of CSSGETRELLINK), enabled ('N': not disabled), cascades
-- from the rules; the key's count its stored width, the key columns by
-- number, dependent (FKey) and parent (PKey) in key order (a key row
-- missing leaves its slot empty under the count, as sysreferences holds
-- them); the list by three patterns. A table the catalog
-- lacks leaves its names null, as the server's outer joins do.
INSERT INTO mss_proc VALUES
    ('CSSGETRELLINK', '{call {{OWNER}}.#CSSGETRELLINK(?,?)}',
     '@' || 'SELECT du.name AS DepCidName, d.name AS DepTblName, f.name AS RelName, pu.name AS ParCidName,' ||
     ' p.name AS ParTblName, du.uid AS DepUid, pu.uid AS ParUid, f.fk_id AS ConId, ''N'' AS Replval,' ||
     ' ''N'' AS Enabled, CASE WHEN upper(f.delete_rule) = ''CASCADE'' THEN ''Y'' ELSE ''N'' END AS Delcas,' ||
     ' CASE WHEN upper(f.update_rule) = ''CASCADE'' THEN ''Y'' ELSE ''N'' END AS Updcas' ||
     ' FROM cat_fkey f LEFT JOIN cat_object d ON d.obj_id = f.obj_id LEFT JOIN cat_user du ON du.uid = d.uid' ||
     ' LEFT JOIN cat_object p ON p.obj_id = f.ref_obj_id LEFT JOIN cat_user pu ON pu.uid = p.uid' ||
     ' WHERE du.name = ?2 OR pu.name = ?2 ORDER BY f.fk_id'),
    ('CSSGETCONDETAIL', '{call {{OWNER}}.#CSSGETCONDETAIL(?)}',
     '@' || 'SELECT f.key_cols AS KeyCnt, ' ||
     (WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 16)
      SELECT group_concat('(SELECT col_no FROM cat_fkey_col k WHERE k.fk_id = f.fk_id AND k.seq = ' || k ||
                          ') AS FKey' || substr('0' || k, -2) || ', (SELECT ref_col_no FROM cat_fkey_col k' ||
                          ' WHERE k.fk_id = f.fk_id AND k.seq = ' || k || ') AS PKey' || substr('0' || k, -2), ', ')
        FROM n) ||
     ' FROM cat_fkey f WHERE f.fk_id = ?1'),
    ('CSSGETRELLIST', '{{CALL:36}}.#CSSGETRELLIST(?,?,?)}',
     '@' || 'SELECT du.name AS DepCidName, d.name AS DepTblName, f.name AS RelName, pu.name AS ParCidName,' ||
     ' p.name AS ParTblName FROM cat_fkey f LEFT JOIN cat_object d ON d.obj_id = f.obj_id' ||
     ' LEFT JOIN cat_user du ON du.uid = d.uid LEFT JOIN cat_object p ON p.obj_id = f.ref_obj_id' ||
     ' LEFT JOIN cat_user pu ON pu.uid = p.uid WHERE du.name LIKE ?1 AND d.name LIKE ?2 AND f.name LIKE ?3' ||
     ' ORDER BY du.name, d.name, f.name');
-- Triggers (6.5: CSSGETTRIGGER, CSSGETTRIGTEXT): the source's triggers with
-- their event as the status bits 0x400 insert, 0x200 update, 0x100 delete
-- (6.5: the trigger's own number in InsId, UpdId or DelId), enabled, INSTEAD
-- OF from the text; the whole CREATE TRIGGER text in pieces of at most 255
-- bytes.
INSERT INTO mss_text VALUES ('TRG',
    'SELECT g.trg_id AS Id, u.uid AS Uid, CASE g.event WHEN ''I'' THEN 1024 WHEN ''U'' THEN 512 ELSE 256 END AS Status,' ||
    ' 0 AS Disabled, g.instead_of AS InsteadOf, length(CAST(g.text AS BLOB)) AS TextLen,' ||
    ' CASE WHEN g.event = ''I'' THEN g.trg_id ELSE 0 END AS InsId, CASE WHEN g.event = ''U'' THEN g.trg_id ELSE 0 END AS UpdId,' ||
    ' CASE WHEN g.event = ''D'' THEN g.trg_id ELSE 0 END AS DelId, u.name AS Owner, g.name AS Name' ||
    ' FROM cat_trigger g JOIN cat_object o ON o.obj_id = g.obj_id JOIN cat_user u ON u.uid = o.uid' ||
    ' WHERE g.obj_id = ?1 - $BASE ORDER BY g.trg_id'),
    ('TRGTEXT',
    'WITH RECURSIVE p(SeqId, rest, pkgtext) AS (SELECT 0, CAST(text AS BLOB), NULL' ||
    ' FROM cat_trigger WHERE trg_id = ?1 UNION ALL SELECT SeqId + 1, substr(rest, 256),' ||
    ' CAST(substr(rest, 1, 255) AS TEXT) FROM p WHERE length(rest) > 0)' ||
    ' SELECT SeqId, pkgtext FROM p WHERE SeqId > 0 ORDER BY SeqId');
INSERT INTO mss_proc VALUES
    ('CSSTRIGGER', '{call {{OWNER}}.#CSSTRIGGER(?)}', '@' || (SELECT txt FROM mss_text WHERE name = 'TRG')),
    ('CSSGETTRIGGER', '{call {{OWNER}}.#CSSGETTRIGGER(?)}', '@' || (SELECT txt FROM mss_text WHERE name = 'TRG')),
    ('CSSTRIGTEXT', '{call {{OWNER}}.#CSSTRIGTEXT(?)}', '@' || (SELECT txt FROM mss_text WHERE name = 'TRGTEXT')),
    ('CSSGETTRIGTEXT', '{call {{OWNER}}.#CSSGETTRIGTEXT(?)}', '@' || (SELECT txt FROM mss_text WHERE name = 'TRGTEXT'));
-- Procedures and functions (2000; 7.0 and 6.5 procedures only) of
-- cat_routine, which scripts fill: one by owner and name, its text in
-- pieces of at most 255 bytes, the list by owner and name patterns (2000
-- asks for a kind with 1 in ObjType1 and ObjType2 and sends the patterns
-- third and fourth; $OWN, $NAM and $KIND are the release's).
INSERT INTO mss_text VALUES ('RTN',
    'SELECT r.rtn_id AS ObjNum, u.uid AS Uid, length(CAST(r.text AS BLOB)) AS TextLen, u.name AS CidName,' ||
    ' r.name AS ObjName FROM cat_routine r JOIN cat_user u ON u.uid = r.uid WHERE u.name = ?1 AND r.name = ?2'),
    ('RTNTEXT',
    'WITH RECURSIVE p(SeqId, rest, pkgtext) AS (SELECT 0, CAST(text AS BLOB), NULL' ||
    ' FROM cat_routine WHERE rtn_id = ?1 AND kind = ''$K'' UNION ALL SELECT SeqId + 1, substr(rest, 256),' ||
    ' CAST(substr(rest, 1, 255) AS TEXT) FROM p WHERE length(rest) > 0)' ||
    ' SELECT SeqId, pkgtext FROM p WHERE SeqId > 0 ORDER BY SeqId');
INSERT INTO mss_proc VALUES
    ('CSSGETPROC', '{{CALL:36}}.#CSSGETPROC(?,?)}',
     '@' || (SELECT txt FROM mss_text WHERE name = 'RTN') || ' AND r.kind = ''P'''),
    ('CSSGETFUNC', '{{CALL:36}}.#CSSGETFUNC(?,?)}',
     '@' || (SELECT txt FROM mss_text WHERE name = 'RTN') || ' AND r.kind = ''F'''),
    ('CSSGETPROCTEXT', '{{CALL:36}}.#CSSGETPROCTEXT(?)}',
     '@' || replace((SELECT txt FROM mss_text WHERE name = 'RTNTEXT'), '$K', 'P')),
    ('CSSGETFUNCTEXT', '{{CALL:36}}.#CSSGETFUNCTEXT(?)}',
     '@' || replace((SELECT txt FROM mss_text WHERE name = 'RTNTEXT'), '$K', 'F')),
    ('CSSGETPROCLIST', '{{CALL:36}}.#CSSGETPROCLIST(???)}',
     '@' || 'SELECT CASE r.kind WHEN ''P'' THEN 1 ELSE 2 END AS Type, r.name AS ObjName, u.name AS CidName' ||
     ' FROM cat_routine r JOIN cat_user u ON u.uid = r.uid WHERE u.name LIKE $OWN AND r.name LIKE $NAM AND $KIND' ||
     ' ORDER BY u.name, r.name');
-- CSSCIDOBJECT: CSSGETOBJECT with the creator by its number.
UPDATE mss_proc SET body = replace((SELECT body FROM mss_proc WHERE name = 'CSSGETOBJECT'), 'u.name = ?2', 'u.uid = ?1')
 WHERE name = 'CSSCIDOBJECT';

-- Columns, numbered in each release in the order of seq: I integer, S small integer, T tiny integer, C CHAR, V VARCHAR of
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
INSERT INTO mss_col
SELECT p.proc, c.dir, c.seq, c.col, c.type, c.len, '24 25 26'
  FROM (SELECT 'CSSGETRULELIST' AS proc UNION ALL SELECT 'CSSGETDFLTLIST') p,
       (SELECT dir, seq, col, type, len FROM mss_col WHERE proc = 'CSSGETUDTLIST') c;
INSERT INTO mss_col
SELECT c.kind || p.proc, c.dir, c.seq, c.col, c.type, c.len, c.rels
  FROM (SELECT 'RULE' AS proc UNION ALL SELECT 'DFLT') p,
       (SELECT 'CSSGET' AS kind, 'I' AS dir, 1 AS seq, 'ObjNum' AS col, 'I' AS type, 4 AS len, '24 25 26' AS rels
        UNION ALL SELECT 'CSSGET', 'O', 1, 'CidUid', 'S', 2, '24 25 26'
        UNION ALL SELECT 'CSSGET', 'O', 2, 'ObjName', 'N', 0, '24 25 26'
        UNION ALL SELECT 'CSSGET', 'O', 3, 'CidName', 'N', 0, '24 25 26'
        UNION ALL SELECT 'CSSFIND', 'I', 1, 'CidName', 'N', 0, '24 25 26'
        UNION ALL SELECT 'CSSFIND', 'I', 2, 'ObjName', 'N', 0, '24 25 26'
        UNION ALL SELECT 'CSSFIND', 'O', 1, 'Objid', 'I', 4, '24 25 26'
        UNION ALL SELECT 'CSSFIND', 'O', 2, 'CidUid', 'S', 2, '24 25 26'
        UNION ALL SELECT 'CSSFIND', 'O', 3, 'ObjName', 'N', 0, '24 25 26'
        UNION ALL SELECT 'CSSFIND', 'O', 4, 'CidName', 'N', 0, '24 25 26'
        UNION ALL SELECT 'CSSEXP', 'I', 1, 'ObjNum', 'I', 4, '24 25 26'
        UNION ALL SELECT 'CSSEXP', 'O', 1, 'seqid', 'S', 2, '25 26'
        UNION ALL SELECT 'CSSEXP', 'O', 2, 'pkgtext', 'V', 255, '24 25 26') c;
INSERT INTO mss_col VALUES
    ('CSSGETCHECK', 'I', 1, 'ObjNum', 'I', 4, '24 25 26'),
    ('CSSGETCHECK', 'O', 1, 'Chkid', 'I', 4, '24 25 26'),
    ('CSSGETCHECK', 'O', 2, 'ColId', 'S', 2, '25 26'),
    ('CSSGETCHECK', 'O', 2, 'ColId', 'T', 1, '24'),
    ('CSSGETCHECK', 'O', 3, 'Replval', 'C', 1, '25 26'),
    ('CSSGETCHECK', 'O', 4, 'Enabled', 'C', 1, '25 26'),
    ('CSSGETCHECK', 'O', 5, 'Name', 'N', 0, '24 25 26');
INSERT INTO mss_col SELECT 'CSSEXPCHECK', dir, seq, col, type, len, rels FROM mss_col WHERE proc = 'CSSEXPRULE';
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
INSERT INTO mss_col VALUES
    ('CSSGETINDEX', 'I', 1, 'ObjNum', 'I', 4, '24 25 26'),
    ('CSSGETINDEX', 'O', 1, 'idxname', 'N', 0, '24 25 26'),
    ('CSSGETINDEX', 'O', 2, 'grpname', 'N', 0, '25 26'),
    ('CSSGETINDEX', 'O', 2, 'segname', 'N', 0, '24'),
    ('CSSGETINDEX', 'O', 3, 'grpid', 'S', 2, '25 26'),
    ('CSSGETINDEX', 'O', 4, 'dupval', 'C', 1, '24 25 26'),
    ('CSSGETINDEX', 'O', 5, 'ignkey', 'C', 1, '24 25 26'),
    ('CSSGETINDEX', 'O', 6, 'ignrow', 'C', 1, '24 25 26'),
    ('CSSGETINDEX', 'O', 7, 'pkdidx', 'C', 1, '24 25 26'),
    ('CSSGETINDEX', 'O', 8, 'unqidx', 'C', 1, '24 25 26'),
    ('CSSGETINDEX', 'O', 9, 'clsidx', 'C', 1, '24 25 26'),
    ('CSSGETINDEX', 'O', 10, 'padidx', 'C', 1, '25 26'),
    ('CSSGETINDEX', 'O', 11, 'grpdft', 'C', 1, '25 26'),
    ('CSSGETINDEX', 'O', 12, 'fillfact', 'T', 1, '25 26'),
    ('CSSGETINDEX', 'O', 13, 'rowpage', 'S', 2, '24 25 26'),
    ('CSSGETINDEX', 'O', 14, 'keycnt', 'S', 2, '24 25 26'),
    ('CSSINDEXLIST', 'I', 1, 'ExclType', 'S', 2, '24 25 26'),
    ('CSSINDEXLIST', 'I', 2, 'InclType', 'S', 2, '24 25 26'),
    ('CSSINDEXLIST', 'O', 1, 'cidname', 'N', 0, '24 25 26'),
    ('CSSINDEXLIST', 'O', 2, 'tblname', 'N', 0, '24 25 26'),
    ('CSSINDEXLIST', 'O', 3, 'idxname', 'N', 0, '24 25 26'),
    ('CSSINDEXLIST', 'O', 4, 'unqidx', 'C', 1, '24 25 26'),
    ('CSSINDEXLIST', 'O', 5, 'keycnt', 'S', 2, '24 25 26');
-- The key columns of both: a name each, and in 2000 its sort flag after it.
INSERT INTO mss_col
WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 16)
SELECT p.proc, 'O', 100 + 2 * n.k, 'cname' || n.k, 'N', 0, '24 25 26' FROM n,
       (SELECT 'CSSGETINDEX' AS proc UNION ALL SELECT 'CSSINDEXLIST') p
UNION ALL
SELECT p.proc, 'O', 101 + 2 * n.k, 'cname' || n.k || 's', 'C', 1, '26' FROM n,
       (SELECT 'CSSGETINDEX' AS proc UNION ALL SELECT 'CSSINDEXLIST') p;
INSERT INTO mss_col VALUES
    ('CSSGETPKDEF', 'I', 1, 'ObjNum', 'I', 4, '24 25 26'),
    ('CSSGETPKDEF', 'O', 1, 'colname', 'N', 0, '24 25 26'),
    ('CSSGETPKDEF', 'O', 2, 'keyseq', 'S', 2, '24 25 26'),
    ('CSSGETPKDEF', 'O', 3, 'pkidxid', 'S', 2, '24 25 26'),
    ('CSSGETPKDEF', 'O', 4, 'pkidxname', 'N', 0, '24 25 26'),
    ('CSSGETPKLIST', 'I', 1, 'CidPattern', 'N', 0, '24 25 26'),
    ('CSSGETPKLIST', 'I', 2, 'TblPattern', 'N', 0, '24 25 26'),
    ('CSSGETPKLIST', 'O', 1, 'CidName', 'N', 0, '24 25 26'),
    ('CSSGETPKLIST', 'O', 2, 'TblName', 'N', 0, '24 25 26');
INSERT INTO mss_col VALUES
    ('CSSGETRELLINK', 'I', 1, 'CidUid', 'S', 2, '24 25 26'),
    ('CSSGETRELLINK', 'I', 2, 'CidName', 'N', 0, '24 25 26'),
    ('CSSGETRELLINK', 'O', 1, 'DepCidName', 'N', 0, '24 25 26'),
    ('CSSGETRELLINK', 'O', 2, 'DepTblName', 'N', 0, '24 25 26'),
    ('CSSGETRELLINK', 'O', 3, 'RelName', 'N', 0, '24 25 26'),
    ('CSSGETRELLINK', 'O', 4, 'ParCidName', 'N', 0, '24 25 26'),
    ('CSSGETRELLINK', 'O', 5, 'ParTblName', 'N', 0, '24 25 26'),
    ('CSSGETRELLINK', 'O', 6, 'DepUid', 'S', 2, '24 25 26'),
    ('CSSGETRELLINK', 'O', 7, 'ParUid', 'S', 2, '24 25 26'),
    ('CSSGETRELLINK', 'O', 8, 'ConId', 'I', 4, '24 25 26'),
    ('CSSGETRELLINK', 'O', 9, 'Replval', 'C', 1, '25 26'),
    ('CSSGETRELLINK', 'O', 10, 'Enabled', 'C', 1, '25 26'),
    ('CSSGETRELLINK', 'O', 11, 'Delcas', 'C', 1, '26'),
    ('CSSGETRELLINK', 'O', 12, 'Updcas', 'C', 1, '26'),
    ('CSSGETCONDETAIL', 'I', 1, 'ObjNum', 'I', 4, '25 26'),
    ('CSSGETCONDETAIL', 'I', 1, 'ConId', 'I', 4, '24'),
    ('CSSGETCONDETAIL', 'O', 1, 'KeyCnt', 'S', 2, '24 25 26'),
    ('CSSGETRELLIST', 'I', 1, 'CidPattern', 'N', 0, '24 25 26'),
    ('CSSGETRELLIST', 'I', 2, 'TblPattern', 'N', 0, '24 25 26'),
    ('CSSGETRELLIST', 'I', 3, 'RelPattern', 'N', 0, '24 25 26'),
    ('CSSGETRELLIST', 'O', 1, 'DepCidName', 'N', 0, '24 25 26'),
    ('CSSGETRELLIST', 'O', 2, 'DepTblName', 'N', 0, '24 25 26'),
    ('CSSGETRELLIST', 'O', 3, 'RelName', 'N', 0, '24 25 26'),
    ('CSSGETRELLIST', 'O', 4, 'ParCidName', 'N', 0, '24 25 26'),
    ('CSSGETRELLIST', 'O', 5, 'ParTblName', 'N', 0, '24 25 26');
-- The key column numbers: 16-bit, 6.5 one byte each.
INSERT INTO mss_col
WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 16)
SELECT 'CSSGETCONDETAIL', 'O', 1 + s.base + n.k, s.side || substr('0' || n.k, -2), r.type, r.len, r.rels
  FROM n, (SELECT 'FKey' AS side, 0 AS base UNION ALL SELECT 'PKey', 16) s,
       (SELECT 'S' AS type, 2 AS len, '25 26' AS rels UNION ALL SELECT 'T', 1, '24') r;
INSERT INTO mss_col SELECT 'CSSCIDOBJECT', dir, seq, col, type, len, rels FROM mss_col WHERE proc = 'CSSGETOBJECT';

-- The triggers' columns (6.5: its own procedures).
INSERT INTO mss_col VALUES
    ('CSSTRIGGER', 'I', 1, 'ObjNum', 'I', 4, '25 26'),
    ('CSSTRIGGER', 'O', 1, 'Id', 'I', 4, '25 26'),
    ('CSSTRIGGER', 'O', 2, 'Uid', 'S', 2, '25 26'),
    ('CSSTRIGGER', 'O', 3, 'Status', 'I', 4, '25 26'),
    ('CSSTRIGGER', 'O', 4, 'Disabled', 'I', 4, '25 26'),
    ('CSSTRIGGER', 'O', 5, 'InsteadOf', 'I', 4, '26'),
    ('CSSTRIGGER', 'O', 6, 'TextLen', 'I', 4, '25 26'),
    ('CSSTRIGGER', 'O', 7, 'Owner', 'N', 0, '25 26'),
    ('CSSTRIGGER', 'O', 8, 'Name', 'N', 0, '25 26'),
    ('CSSGETTRIGGER', 'I', 1, 'ObjNum', 'I', 4, '24'),
    ('CSSGETTRIGGER', 'O', 1, 'Id', 'I', 4, '24'),
    ('CSSGETTRIGGER', 'O', 2, 'Uid', 'S', 2, '24'),
    ('CSSGETTRIGGER', 'O', 3, 'TextLen', 'I', 4, '24'),
    ('CSSGETTRIGGER', 'O', 4, 'InsId', 'I', 4, '24'),
    ('CSSGETTRIGGER', 'O', 5, 'UpdId', 'I', 4, '24'),
    ('CSSGETTRIGGER', 'O', 6, 'DelId', 'I', 4, '24'),
    ('CSSGETTRIGGER', 'O', 7, 'Owner', 'N', 0, '24'),
    ('CSSGETTRIGGER', 'O', 8, 'Name', 'N', 0, '24'),
    ('CSSTRIGTEXT', 'I', 1, 'ObjNum', 'I', 4, '25 26'),
    ('CSSTRIGTEXT', 'O', 1, 'SeqId', 'S', 2, '25 26'),
    ('CSSTRIGTEXT', 'O', 2, 'pkgtext', 'V', 255, '25 26'),
    ('CSSGETTRIGTEXT', 'I', 1, 'ObjNum', 'I', 4, '24'),
    ('CSSGETTRIGTEXT', 'O', 1, 'pkgtext', 'V', 255, '24');
-- The routines' columns.
INSERT INTO mss_col VALUES
    ('CSSGETPROC', 'I', 1, 'Owner', 'N', 0, '24 25 26'),
    ('CSSGETPROC', 'I', 2, 'Name', 'N', 0, '24 25 26'),
    ('CSSGETPROC', 'O', 1, 'ObjNum', 'I', 4, '24 25 26'),
    ('CSSGETPROC', 'O', 2, 'Uid', 'S', 2, '24 25 26'),
    ('CSSGETPROC', 'O', 3, 'TextLen', 'I', 4, '24 25 26'),
    ('CSSGETPROC', 'O', 4, 'CidName', 'N', 0, '24 25 26'),
    ('CSSGETPROC', 'O', 5, 'ObjName', 'N', 0, '24 25 26'),
    ('CSSGETPROCTEXT', 'I', 1, 'ObjNum', 'I', 4, '24 25 26'),
    ('CSSGETPROCTEXT', 'O', 1, 'SeqId', 'S', 2, '25 26'),
    ('CSSGETPROCTEXT', 'O', 2, 'pkgtext', 'V', 255, '24 25 26'),
    ('CSSGETPROCLIST', 'I', 1, 'ObjType1', 'S', 2, '26'),
    ('CSSGETPROCLIST', 'I', 2, 'ObjType2', 'S', 2, '26'),
    ('CSSGETPROCLIST', 'I', 3, 'Owner', 'N', 0, '24 25 26'),
    ('CSSGETPROCLIST', 'I', 4, 'Name', 'N', 0, '24 25 26'),
    ('CSSGETPROCLIST', 'O', 1, 'Type', 'S', 2, '26'),
    ('CSSGETPROCLIST', 'O', 2, 'ObjName', 'N', 0, '24 25 26'),
    ('CSSGETPROCLIST', 'O', 3, 'CidName', 'N', 0, '24 25 26');
INSERT INTO mss_col SELECT 'CSSGETFUNC', dir, seq, col, type, len, '26' FROM mss_col WHERE proc = 'CSSGETPROC';
INSERT INTO mss_col SELECT 'CSSGETFUNCTEXT', dir, seq, col, type, len, '26' FROM mss_col WHERE proc = 'CSSGETPROCTEXT';
-- The name space check's columns.
INSERT INTO mss_col VALUES
    ('CSSCHECKHAMESPACE', 'I', 1, 'CreatorName', 'N', 0, '24 25 26'),
    ('CSSCHECKHAMESPACE', 'I', 2, 'ObjectName', 'N', 0, '24 25 26'),
    ('CSSCHECKHAMESPACE', 'I', 3, 'QualifierName', 'N', 0, '24 25 26'),
    ('CSSCHECKHAMESPACE', 'I', 4, 'QualifierCreator', 'N', 0, '24 25 26'),
    ('CSSCHECKHAMESPACE', 'I', 5, 'ObjType', 'I', 4, '24 25 26'),
    ('CSSCHECKHAMESPACE', 'O', 1, 'FoundObjType', 'N', 0, '24 25 26'),
    ('CSSCHECKHAMESPACE', 'O', 2, 'ConflictName', 'N', 0, '24 25 26'),
    ('CSSCHECKHAMESPACE', 'O', 3, 'ConflictCreator', 'N', 0, '24 25 26');
-- The dependencies' columns.
INSERT INTO mss_col VALUES
    ('CSSGETDEPENDS', 'I', 1, 'CidUid', 'S', 2, '24 25 26'),
    ('CSSGETDEPENDS', 'I', 2, 'CidName', 'N', 0, '24 25 26'),
    ('CSSGETDEPENDS', 'O', 1, 'ReqUid', 'S', 2, '24 25 26'),
    ('CSSGETDEPENDS', 'O', 2, 'ReqCName', 'N', 0, '24 25 26'),
    ('CSSGETDEPENDS', 'O', 3, 'ReqOName', 'N', 0, '24 25 26'),
    ('CSSGETDEPENDS', 'O', 4, 'ReqType', 'S', 2, '24 25 26'),
    ('CSSGETDEPENDS', 'O', 5, 'RefUid', 'S', 2, '24 25 26'),
    ('CSSGETDEPENDS', 'O', 6, 'RefCName', 'N', 0, '24 25 26'),
    ('CSSGETDEPENDS', 'O', 7, 'RefOName', 'N', 0, '24 25 26'),
    ('CSSGETDEPENDS', 'O', 8, 'RefType', 'S', 2, '24 25 26'),
    ('CSSGETDEPENDS', 'O', 9, 'DepType', 'C', 1, '24 25 26');
-- 7.0's CSSFINDDATATYPE keeps the prefix KQTM70V0100_.
-- A body starting with '@' is a query that names its columns as the result
-- columns: each release takes its own columns from it, in its order.
INSERT INTO proc (family, release, name, kind, text, body)
SELECT 'G', r.release, (CASE WHEN r.release = 25 AND p.name = 'CSSFINDDATATYPE' THEN 'KQTM70V0100_' ELSE r.prefix END) || p.name, 3,
       replace(replace(replace(CASE WHEN p.name = 'CSSGETPROCTEXT' AND r.release <> 26
                                    THEN '{call {{OWNER}}.#CSSGETPROCTEXT(?)}' ELSE p.text END,
                               '(???)', CASE WHEN r.release = 26 THEN '(?,?,?,?)' ELSE '(?,?)' END),
                       '(??)', CASE WHEN r.release = 26 THEN '(?,?)' ELSE '(?)' END),
               '#', (CASE WHEN r.release = 25 AND p.name = 'CSSFINDDATATYPE' THEN 'KQTM70V0100_' ELSE r.prefix END)),
       replace(CASE WHEN substr(p.body, 1, 1) = '@' THEN
           'SELECT ' || (SELECT group_concat(col, ', ') FROM (SELECT c.col FROM mss_col c WHERE c.proc = p.name
               AND c.dir = 'O' AND instr(c.rels, r.release) > 0 ORDER BY c.seq)) ||
           ' FROM (' || replace(replace(replace(substr(p.body, 2),
               '$OWN', CASE WHEN r.release = 26 THEN '?3' ELSE '?1' END),
               '$NAM', CASE WHEN r.release = 26 THEN '?4' ELSE '?2' END),
               '$KIND', CASE WHEN r.release = 26 THEN '((r.kind = ''P'' AND ?1 = 1) OR (r.kind = ''F'' AND ?2 = 1))'
                             ELSE 'r.kind = ''P''' END) || ')'
       ELSE replace(replace(replace(p.body, '$T', r.t_code), '$V', r.v_code), '$S', r.s_code) END,
       '$BASE', (SELECT txt FROM cat_text WHERE name = 'OBJBASE'))
  FROM mss_release r CROSS JOIN mss_proc p
 -- a query's procedure only in the releases that name its columns
 WHERE substr(p.body, 1, 1) <> '@' OR EXISTS (SELECT 1 FROM mss_col c WHERE c.proc = p.name AND c.dir = 'O'
                                                AND instr(c.rels, r.release) > 0);

INSERT INTO proc_col (family, release, name, dir, seq, col, data_type, len)
SELECT 'G', r.release, (CASE WHEN r.release = 25 AND c.proc = 'CSSFINDDATATYPE' THEN 'KQTM70V0100_' ELSE r.prefix END) || c.proc, c.dir,
       (SELECT count(*) FROM mss_col n WHERE n.proc = c.proc AND n.dir = c.dir AND instr(n.rels, r.release) > 0
           AND n.seq <= c.seq), c.col,
       CASE c.type WHEN 'I' THEN 22 WHEN 'S' THEN 21 WHEN 'T' THEN 20 WHEN 'X' THEN 20 WHEN 'B' THEN 16 WHEN 'Y' THEN 8
                   WHEN 'C' THEN 2 ELSE 4 END,
       CASE c.type WHEN 'N' THEN r.w ELSE c.len END
  FROM mss_release r CROSS JOIN mss_col c WHERE instr(c.rels, r.release) > 0;

DROP TABLE mss_release;
DROP TABLE mss_proc;
DROP TABLE mss_col;
DROP TABLE mss_text;
