-- The Sybase catalog procedures of the three releases (12.5.0: 15, 11.9.2:
-- 14, 11.3: 13) that the drivers call so far, installed into a mirror
-- catalog: their remote procedure call texts, their parameters and result
-- columns by name, and their bodies over the mirror's tables. The fixture
-- keeps the procedures of its own release only.
--
-- Texts: {{OWNER}}.NAME as the driver hands it over from the owner on (the
-- owner "sp_" takes the place of the '.'); {{OWNER:30}} the list form, the
-- owner right-aligned in 30 columns with the driver's leading blanks.
--
-- Our meaning of CSSGETTBLLIST's object type inputs: ObjType1 1 asks for
-- tables, ObjType2 2 for views, ObjType3 3 for system tables; the driver
-- sends 32 for a kind it does not want.
--
-- A table's or view's number is its obj_id + $BASE (catalog.sql's OBJBASE),
-- past the server's own system tables: served so, and taken back from the
-- number a procedure is given.

-- Segments (a non-zero status marks the default segment) and the database.
CREATE TABLE syb_segment (seg_id INTEGER PRIMARY KEY, name TEXT NOT NULL, status INTEGER NOT NULL);
INSERT INTO syb_segment VALUES (0, 'system', 0), (1, 'default', 1), (2, 'logsegment', 0);
CREATE TABLE syb_database (proc_date TEXT NOT NULL, curr_db TEXT NOT NULL, case_flag TEXT NOT NULL);
-- The mirror compares names with case (LIKE included): 'T'.
INSERT INTO syb_database VALUES ('Jan  1 2003 12:00AM', 'vymcat', 'T');
-- The types of the database (systypes): the built-in ones (user type
-- numbers below 100), owned by the mirror's first creator. A SQLite schema
-- brings no user-defined type; tests add theirs.
CREATE TABLE syb_type (usertype INTEGER PRIMARY KEY, name TEXT NOT NULL, type INTEGER NOT NULL,
                       length INTEGER NOT NULL, prec INTEGER NOT NULL DEFAULT 0, scale INTEGER NOT NULL DEFAULT 0,
                       ident INTEGER NOT NULL DEFAULT 0, allownulls INTEGER NOT NULL DEFAULT 0,
                       dftid INTEGER NOT NULL DEFAULT 0, chkid INTEGER NOT NULL DEFAULT 0,
                       uid INTEGER NOT NULL DEFAULT 1);
INSERT INTO syb_type (usertype, name, type, length, prec, allownulls) VALUES
    (1, 'char', 47, 255, 0, 0), (2, 'varchar', 39, 255, 0, 0), (3, 'binary', 45, 255, 0, 0),
    (4, 'varbinary', 37, 255, 0, 0), (5, 'tinyint', 48, 1, 0, 0), (6, 'smallint', 52, 2, 0, 0),
    (7, 'int', 56, 4, 0, 0), (8, 'float', 62, 8, 0, 0), (10, 'numeric', 63, 35, 38, 0),
    (11, 'money', 60, 8, 0, 0), (12, 'datetime', 61, 8, 0, 0), (13, 'intn', 38, 4, 0, 1),
    (14, 'floatn', 109, 8, 0, 1), (15, 'datetimn', 111, 8, 0, 1), (16, 'bit', 50, 1, 0, 0),
    (17, 'moneyn', 110, 8, 0, 1), (18, 'sysname', 39, 30, 0, 0), (19, 'text', 35, 16, 0, 1),
    (20, 'image', 34, 16, 0, 1), (21, 'smallmoney', 122, 4, 0, 0), (22, 'smalldatetime', 58, 4, 0, 0),
    (23, 'real', 59, 4, 0, 0), (24, 'nchar', 47, 255, 0, 0), (25, 'nvarchar', 39, 255, 0, 0),
    (26, 'decimal', 55, 35, 38, 0), (27, 'decimaln', 106, 35, 38, 1), (28, 'numericn', 108, 35, 38, 1),
    (80, 'timestamp', 37, 8, 0, 1);

-- $RTNKIND and $LSTKIND in a body: the routine kinds a release asks for
-- (12.5.0 by the codes 4 and 12, the others procedures only).
-- The lock scheme of a table a script names (ObjectStatus2: 0x2000 all
-- pages, 0x4000 data pages, 0x8000 data rows); every other table has 0.
CREATE TABLE syb_lockscheme (name TEXT PRIMARY KEY, status2 INTEGER NOT NULL);
-- Rules ('R') and defaults ('D') with their CREATE texts, which scripts add.
CREATE TABLE syb_ruledft (obj_id INTEGER PRIMARY KEY, uid INTEGER NOT NULL DEFAULT 1, name TEXT NOT NULL,
                          kind TEXT NOT NULL CHECK (kind IN ('R', 'D')), text TEXT NOT NULL);

CREATE TEMP TABLE syb_release (release INTEGER, prefix TEXT, signature TEXT, condetail TEXT, namespace TEXT,
                               rtnkind TEXT, lstkind TEXT);
INSERT INTO syb_release VALUES
    (15, 'KQTS125V0101_', 'CSSGTSIGNATURE', 'CSSGETCNDETAIL', 'CSSCHCKNAMESPC', 'CASE ?3 WHEN 12 THEN ''F'' ELSE ''P'' END',
     '((r.kind = ''P'' AND ?3 = 4) OR (r.kind = ''F'' AND ?4 = 12))'),
    (14, 'KQTS119V0109_', 'CSSGTSIGNATURE', 'CSSGETCNDETAIL', 'CSSCHCKNAMESPC', '''P''', 'r.kind = ''P'''),
    (13, 'KQTS11V0107_', 'CSSGETSIGNATURE', 'CSSGETCONDETAIL', 'CSSCHECKNAMESPC', '''P''', 'r.kind = ''P''');

-- '#' stands for the release's prefix; the signature's and the key
-- columns' names ($SIGNATURE, $CONDETAIL) are the release's.
CREATE TEMP TABLE syb_proc (name TEXT, text TEXT, body TEXT);
INSERT INTO syb_proc VALUES
    ('CSSGETCIDLIST', '{{OWNER:30}}.#CSSGETCIDLIST',
     'SELECT name, uid FROM cat_user WHERE name LIKE ?1 ORDER BY name'),
    ('CSSGETTBLLIST', '{{OWNER:30}}.#CSSGETTBLLIST',
     'SELECT u.name, o.name, o.type, 0 FROM cat_object o JOIN cat_user u ON u.uid = o.uid' ||
     ' WHERE u.name LIKE ?4 AND o.name LIKE ?5 AND ((o.type = ''T'' AND ?1 = 1) OR (o.type = ''V'' AND ?2 = 2)' ||
     ' OR (o.type = ''S'' AND ?3 = 3)) ORDER BY u.name, o.name'),
    ('CSSGETSEGMENT', '{{OWNER}}.#CSSGETSEGMENT', 'SELECT status, seg_id FROM syb_segment WHERE name = ?1'),
    ('CSSSEGLIST', '{{OWNER}}.#CSSSEGLIST', 'SELECT name FROM syb_segment ORDER BY seg_id'),
    ('$SIGNATURE', '{{OWNER}}.#$SIGNATURE', 'SELECT proc_date, curr_db, case_flag FROM syb_database'),
    ('CSSGETDATATYPE', '{{OWNER}}.#CSSGETDATATYPE',
     'SELECT t.name, t.type, t.length, t.prec, t.scale, t.ident, t.allownulls, t.dftid, t.chkid, t.uid, u.name' ||
     ' FROM syb_type t JOIN cat_user u ON u.uid = t.uid WHERE t.usertype = ?1'),
    ('CSSFNDDATATYPE', '{{OWNER}}.#CSSFNDDATATYPE',
     'SELECT t.name, t.type, t.length, t.prec, t.scale, t.ident, t.allownulls, t.dftid, t.chkid, t.uid, u.name,' ||
     ' t.usertype FROM syb_type t JOIN cat_user u ON u.uid = t.uid WHERE u.name = ?1 AND t.name = ?2'),
    -- The user types a creator defined (numbers from 100); SelMode 0 asks
    -- for those whose creator and name match the patterns.
    ('CSSGETUDTLIST', '{{OWNER:30}}.#CSSGETUDTLIST',
     'SELECT u.name, t.name FROM syb_type t JOIN cat_user u ON u.uid = t.uid' ||
     ' WHERE t.usertype >= 100 AND u.name LIKE ?1 AND t.name LIKE ?2 ORDER BY u.name, t.name');

-- Tables and views: 'T' tables are user tables 'U'; every table lies in
-- the default segment, all pages locked (ObjectStatus2 0) unless
-- syb_lockscheme names it, with the first
-- trigger of each event and the first table check (column 0) by number.
-- View texts in pieces of at most 255 bytes, each taking its own length
-- (DataLen).
INSERT INTO syb_proc VALUES
    ('CSSGETOBJECT', '{{OWNER}}.#CSSGETOBJECT',
     '@' || 'SELECT u.uid AS CreatorNumId, o.obj_id + $BASE AS ObjectNumId, 0 AS ObjectStatus,' ||
     ' CASE o.type WHEN ''T'' THEN ''U'' ELSE o.type END AS ObjectType, u.name AS TblUser, o.name AS TblName' ||
     ' FROM cat_object o JOIN cat_user u ON u.uid = o.uid WHERE u.name = ?2 AND o.name = ?3'),
    ('CSSCIDOBJECT', '{{OWNER}}.#CSSCIDOBJECT', ''),
    ('CSSEXPOBJECT', '{{OWNER}}.#CSSEXPOBJECT',
     '@' || 'SELECT 0 AS ObjectStatus,' ||
     ' coalesce((SELECT l.status2 FROM syb_lockscheme l WHERE l.name = o.name), 0) AS ObjectStatus2,' ||
     ' (SELECT count(*) FROM cat_column c WHERE c.obj_id = o.obj_id) AS ColCount, 0 AS RowCount,' ||
     ' coalesce((SELECT min(trg_id) FROM cat_trigger g WHERE g.obj_id = o.obj_id AND g.event = ''D''), 0) AS DelTrigId,' ||
     ' coalesce((SELECT min(trg_id) FROM cat_trigger g WHERE g.obj_id = o.obj_id AND g.event = ''I''), 0) AS InsTrigId,' ||
     ' coalesce((SELECT min(trg_id) FROM cat_trigger g WHERE g.obj_id = o.obj_id AND g.event = ''U''), 0) AS UpdTrigId,' ||
     ' coalesce((SELECT min(chk_id) FROM cat_check k WHERE k.obj_id = o.obj_id AND k.col_no = 0), 0) AS TblChkId,' ||
     ' g.status AS SegStatus, g.seg_id AS SegId, g.name AS SegName, 0 AS rowpage, 0 AS respage, 0 AS expsize' ||
     ' FROM cat_object o JOIN syb_segment g ON g.status <> 0 WHERE o.obj_id = ?1 - $BASE AND o.type = ''T'''),
    ('CSSGETVIEW', '{{OWNER}}.#CSSGETVIEW',
     '@' || 'WITH RECURSIVE p(SeqId, rest, ViewText) AS (SELECT 0, CAST(view_text AS BLOB), NULL' ||
     ' FROM cat_object WHERE obj_id = ?1 - $BASE AND type = ''V'' UNION ALL SELECT SeqId + 1, substr(rest, 256),' ||
     ' CAST(substr(rest, 1, 255) AS TEXT) FROM p WHERE length(rest) > 0)' ||
     ' SELECT SeqId, length(CAST(ViewText AS BLOB)) AS DataLen, ViewText FROM p WHERE SeqId > 0 ORDER BY SeqId'),
    ('CSSEXPVIEW', '{{OWNER}}.#CSSEXPVIEW',
     '@' || 'SELECT length(CAST(view_text AS BLOB)) AS ViewLen FROM cat_object' ||
     ' WHERE obj_id = ?1 - $BASE AND type = ''V''');
-- Columns: the type by its name (the mirror's "integer" is int); nullable
-- ones carry 0x08 in ColStat; LOB columns have the length of their text
-- pointer (16). Extended attributes: one row per column, inline defaults in
-- parentheses, in pieces of at most 255 bytes; a column with checks of its
-- own: 'C' with the first one's number, and 'Y'.
INSERT INTO syb_proc VALUES
    ('CSSGETCOLUMN', '{{OWNER}}.#CSSGETCOLUMN',
     '@' || 'SELECT c.col_no AS ColNum, c.nullable * 8 AS ColStat, coalesce(t.usertype, 0) AS UserType,' ||
     ' coalesce(t.type, 0) AS DataType, CASE WHEN t.type IN (34, 35) THEN 16 ELSE c.length END AS ColLen,' ||
     ' c.precision AS NumPrec, c.scale AS NumScale, 0 AS DefValProc, c.name AS ColName FROM cat_column c' ||
     ' LEFT JOIN syb_type t ON t.name = CASE lower(c.type_name) WHEN ''integer'' THEN ''int'' ELSE lower(c.type_name) END' ||
     ' WHERE c.obj_id = ?1 - $BASE ORDER BY c.col_no'),
    ('CSSEXPCOLUMN', '{{OWNER}}.#CSSEXPCOLUMN',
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
-- Indexes: the mirror's indexes, and for a table whose primary key has no
-- index of its own (a SQLite rowid key) one; a key's index is named as the
-- server names a constraint's (up to ten characters of the table's name,
-- '_' and a ten-digit number). Unique constraints 'R', other unique
-- indexes 'U', the rest 'D' (the list: the key's index 'P'). Every index
-- lies in the default segment. The key count is the index's stored width;
-- the key columns with their sort flags ('A', 'D'; 11.3: 16 keys without
-- flags) in the slots of their positions: a key row missing leaves its slot
-- empty, and a key row whose column the table lacks keeps its place without
-- a name.
CREATE TEMP TABLE syb_text (name TEXT PRIMARY KEY, txt TEXT);
INSERT INTO syb_text VALUES ('IDX',
    'WITH ix(obj_id, idx_id, idxname, pk, unq) AS (SELECT i.obj_id, i.idx_id,' ||
    ' CASE WHEN i.origin = ''pk'' THEN coalesce(o.pk_name, substr(o.name, 1, 10) || ''_'' || (1000000000 + o.obj_id)) ELSE i.name END,' ||
    ' i.origin = ''pk'', CASE WHEN i.origin = ''u'' THEN ''R'' WHEN i.is_unique THEN ''U'' ELSE ''D'' END' ||
    ' FROM cat_index i JOIN cat_object o ON o.obj_id = i.obj_id UNION ALL' ||
    ' SELECT o.obj_id, -o.obj_id, coalesce(o.pk_name, substr(o.name, 1, 10) || ''_'' || (1000000000 + o.obj_id)), 1, ''U'' FROM cat_object o' ||
    ' WHERE EXISTS (SELECT 1 FROM cat_column c WHERE c.obj_id = o.obj_id AND c.pk_pos > 0)' ||
    ' AND NOT EXISTS (SELECT 1 FROM cat_index i WHERE i.obj_id = o.obj_id AND i.origin = ''pk'')),' ||
    ' kc(idx_id, seq, name, dsc) AS (SELECT k.idx_id, k.seq, c.name, k.descending FROM cat_index_col k' ||
    ' JOIN cat_index i ON i.idx_id = k.idx_id LEFT JOIN cat_column c ON c.obj_id = i.obj_id AND c.col_no = k.col_no' ||
    ' UNION ALL SELECT -obj_id, pk_pos, name, 0 FROM cat_column WHERE pk_pos > 0)' ||
    ' SELECT ix.*, coalesce((SELECT i.key_cols FROM cat_index i WHERE i.idx_id = ix.idx_id),' ||
    ' (SELECT count(*) FROM kc WHERE kc.idx_id = ix.idx_id)) AS keycnt, ' ||
    (WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 31)
     SELECT group_concat('(SELECT name FROM kc WHERE kc.idx_id = ix.idx_id AND kc.seq = ' || k || ') AS cname' || k ||
                         ', (SELECT CASE WHEN dsc THEN ''D'' ELSE ''A'' END FROM kc WHERE kc.idx_id = ix.idx_id' ||
                         ' AND kc.seq = ' || k || ') AS sort' || k, ', ') FROM n) ||
    ' FROM ix');
INSERT INTO syb_proc VALUES
    ('CSSGETINDEX', '{{OWNER}}.#CSSGETINDEX',
     '@' || 'SELECT x.*, g.name AS segname, ''N'' AS dupval, ''N'' AS ignkey, ''N'' AS ignrow,' ||
     ' CASE WHEN x.pk THEN ''Y'' ELSE ''N'' END AS pkdidx, x.unq AS unqidx, ''N'' AS clsidx, 0 AS status,' ||
     ' 0 AS status2, 0 AS fillfact, 0 AS rowpage, 0 AS respage FROM (' ||
     (SELECT txt FROM syb_text WHERE name = 'IDX') || ') x JOIN syb_segment g ON g.status <> 0' ||
     ' WHERE x.obj_id = ?1 - $BASE ORDER BY x.idxname'),
    ('CSSINDEXLIST', '{{OWNER}}.#CSSINDEXLIST',
     '@' || 'SELECT u.name AS cidname, o.name AS tblname, x.*, CASE WHEN x.pk THEN ''P'' WHEN x.unq = ''D'' THEN ''D''' ||
     ' ELSE ''U'' END AS unqidx FROM (' || (SELECT txt FROM syb_text WHERE name = 'IDX') || ') x' ||
     ' JOIN cat_object o ON o.obj_id = x.obj_id JOIN cat_user u ON u.uid = o.uid ORDER BY u.name, o.name, x.idxname'),
    -- Primary keys: the key columns in key order, named as the key's
    -- index, the supporting index's number (-1 for a rowid key without one);
    -- a row for every position of the key's width (its index's), a position
    -- no column row holds without a name.
    ('CSSGETPKDEF', '{{OWNER}}.#CSSGETPKDEF',
     '@' || 'WITH ' || replace((SELECT txt FROM cat_text WHERE name = 'PKPOS'), '?1', '(?1 - $BASE)') ||
     ' SELECT pk.name AS colname, pk.k AS keyseq, coalesce((SELECT i.idx_id FROM cat_index i' ||
     ' WHERE i.obj_id = o.obj_id AND i.origin = ''pk''), -1) AS pkidxid,' ||
     ' coalesce(o.pk_name, substr(o.name, 1, 10) || ''_'' || (1000000000 + o.obj_id)) AS pkidxname' ||
     ' FROM pk JOIN cat_object o ON o.obj_id = ?1 - $BASE ORDER BY pk.k'),
    ('CSSGETPKLIST', '{{OWNER}}.#CSSGETPKLIST',
     '@' || 'SELECT u.name AS CidName, o.name AS TblName FROM cat_object o JOIN cat_user u ON u.uid = o.uid' ||
     ' WHERE u.name LIKE ?1 AND o.name LIKE ?2 AND EXISTS (SELECT 1 FROM cat_column c' ||
     ' WHERE c.obj_id = o.obj_id AND c.pk_pos > 0) ORDER BY u.name, o.name');
-- Relationships: every foreign key in which the creator owns either table;
-- a parent ('P') or a dependent ('D') table in another database of the
-- server as syb_remote places it (written by the two-database script
-- sybase2db.sql), else in this one. The key's count its stored width, the
-- key columns by number, dependent (FKey) and parent (PKey) in key order (a
-- key row missing leaves its slot empty under the count, as sysreferences
-- holds them); the list by three patterns.
CREATE TABLE syb_remote (fk_id INTEGER NOT NULL, side TEXT NOT NULL CHECK (side IN ('P', 'D')), db TEXT NOT NULL,
                         uid INTEGER NOT NULL, cid TEXT NOT NULL, tbl TEXT NOT NULL, PRIMARY KEY (fk_id, side));
INSERT INTO syb_text VALUES ('REL',
    ' FROM cat_fkey f LEFT JOIN syb_remote rd ON rd.fk_id = f.fk_id AND rd.side = ''D''' ||
    ' LEFT JOIN syb_remote rp ON rp.fk_id = f.fk_id AND rp.side = ''P''' ||
    ' LEFT JOIN cat_object d ON d.obj_id = f.obj_id AND rd.fk_id IS NULL LEFT JOIN cat_user du ON du.uid = d.uid' ||
    ' LEFT JOIN cat_object p ON p.obj_id = f.ref_obj_id AND rp.fk_id IS NULL LEFT JOIN cat_user pu ON pu.uid = p.uid');
INSERT INTO syb_text VALUES ('RELNAMES',
    'SELECT coalesce(rd.cid, du.name) AS DepCidName, coalesce(rd.tbl, d.name) AS DepTblName, f.name AS RelName,' ||
    ' coalesce(rp.cid, pu.name) AS ParCidName, coalesce(rp.tbl, p.name) AS ParTblName');
INSERT INTO syb_proc VALUES
    ('CSSGETRELLINK', '{{OWNER}}.#CSSGETRELLINK',
     '@' || (SELECT txt FROM syb_text WHERE name = 'RELNAMES') || ', coalesce(rd.uid, du.uid) AS DepUid,' ||
     ' coalesce(rp.uid, pu.uid) AS ParUid, f.fk_id AS ConId, coalesce(rp.db, '''') AS ParDBName,' ||
     ' coalesce(rd.db, '''') AS DepDBName' || (SELECT txt FROM syb_text WHERE name = 'REL') ||
     ' WHERE coalesce(rd.cid, du.name) = ?2 OR coalesce(rp.cid, pu.name) = ?2 ORDER BY f.fk_id'),
    ('$CONDETAIL', '{{OWNER}}.#$CONDETAIL',
     '@' || 'SELECT f.key_cols AS KeyCnt, ' ||
     (WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 16)
      SELECT group_concat('(SELECT col_no FROM cat_fkey_col k WHERE k.fk_id = f.fk_id AND k.seq = ' || k ||
                          ') AS FKey' || substr('0' || k, -2) || ', (SELECT ref_col_no FROM cat_fkey_col k' ||
                          ' WHERE k.fk_id = f.fk_id AND k.seq = ' || k || ') AS PKey' || substr('0' || k, -2), ', ')
        FROM n) ||
     ' FROM cat_fkey f WHERE f.fk_id = ?1'),
    ('CSSGETRELLIST', '{{OWNER:30}}.#CSSGETRELLIST',
     '@' || (SELECT txt FROM syb_text WHERE name = 'RELNAMES') || (SELECT txt FROM syb_text WHERE name = 'REL') ||
     ' WHERE coalesce(rd.cid, du.name) LIKE ?1 AND coalesce(rd.tbl, d.name) LIKE ?2 AND f.name LIKE ?3' ||
     ' ORDER BY 1, 2, 3');
-- Checks (cat_check): each with its stored length ("Datlen", 11.3 none),
-- those the source left unnamed named as the server names them (up to ten
-- characters of the table's name, '_' and a ten-digit number),
-- its text in pieces of at most 255 bytes, each advancing the text by its
-- own length ("lendat"). Rules ('R') and defaults ('D'): a SQLite schema
-- has none; scripts add them to syb_ruledft.
INSERT INTO syb_proc VALUES
    ('CSSGETCHECK', '{{OWNER}}.#CSSGETCHECK',
     '@' || 'SELECT k.chk_id AS Chkid, k.col_no AS ColId, length(CAST(k.text AS BLOB)) AS Datlen,' ||
     ' CASE WHEN k.sys_name THEN substr(o.name, 1, 10) || ''_'' || (1000000000 + k.chk_id) ELSE k.name END AS Name' ||
     ' FROM cat_check k JOIN cat_object o ON o.obj_id = k.obj_id WHERE k.obj_id = ?1 - $BASE ORDER BY k.chk_id'),
    ('CSSEXPCHECK', '{{OWNER}}.#CSSEXPCHECK',
     '@' || 'WITH RECURSIVE p(seqno, rest, pkgtext) AS (SELECT 0, CAST(text AS BLOB), NULL' ||
     ' FROM cat_check WHERE chk_id = ?1 UNION ALL SELECT seqno + 1, substr(rest, 256),' ||
     ' CAST(substr(rest, 1, 255) AS TEXT) FROM p WHERE length(rest) > 0)' ||
     ' SELECT seqno, length(CAST(pkgtext AS BLOB)) AS lendat, pkgtext FROM p WHERE seqno > 0 ORDER BY seqno'),
    ('CSSGETRULE', '{{OWNER}}.#CSSGETRULE',
     '@' || 'SELECT u.uid AS CidUid, length(CAST(r.text AS BLOB)) AS Datlen, r.name AS ObjName, u.name AS CidName' ||
     ' FROM syb_ruledft r JOIN cat_user u ON u.uid = r.uid WHERE r.obj_id = ?1 AND r.kind = ''$K'''),
    ('CSSFINDRULE', '{{OWNER}}.#CSSFINDRULE',
     '@' || 'SELECT r.obj_id AS Objid, u.uid AS CidUid, length(CAST(r.text AS BLOB)) AS Datlen, r.name AS ObjName,' ||
     ' u.name AS CidName FROM syb_ruledft r JOIN cat_user u ON u.uid = r.uid' ||
     ' WHERE u.name = ?1 AND r.name = ?2 AND r.kind = ''$K'''),
    ('CSSEXPRULE', '{{OWNER}}.#CSSEXPRULE', ''),
    ('CSSGETRULELIST', '{{OWNER:30}}.#CSSGETRULELIST',
     '@' || 'SELECT u.name AS Owner, r.name AS Name FROM syb_ruledft r JOIN cat_user u ON u.uid = r.uid' ||
     ' WHERE u.name LIKE ?1 AND r.name LIKE ?2 AND r.kind = ''$K'' ORDER BY u.name, r.name');
INSERT INTO syb_proc SELECT replace(replace(name, 'RULELIST', 'DFLTLIST'), 'RULE', 'DFLT'),
                            replace(replace(text, 'RULELIST', 'DFLTLIST'), 'RULE', 'DFLT'), replace(body, '$K', 'D')
  FROM syb_proc WHERE name IN ('CSSGETRULE', 'CSSFINDRULE', 'CSSEXPRULE', 'CSSGETRULELIST');
UPDATE syb_proc SET body = replace(body, '$K', 'R') WHERE name LIKE '%RULE%';
-- Triggers: the source's, each the insert, update or delete trigger of its
-- table by its number (InsId, UpdId, DelId), enabled (ObjectStatus2 0);
-- procedures and functions of cat_routine, which scripts fill (ObjStat2 0:
-- no mode); texts in pieces of at most 255 bytes, each advancing the text
-- by its own length ("Datlen"). The name space check and dependencies:
-- scripted rows only.
INSERT INTO syb_text VALUES ('PIECES',
    'WITH RECURSIVE p(seqno, rest, pkgtext) AS (SELECT 0, CAST(text AS BLOB), NULL FROM $TABLE WHERE $KEY = ?1' ||
    ' UNION ALL SELECT seqno + 1, substr(rest, 256), CAST(substr(rest, 1, 255) AS TEXT) FROM p WHERE length(rest) > 0)' ||
    ' SELECT seqno, length(CAST(pkgtext AS BLOB)) AS Datlen, pkgtext FROM p WHERE seqno > 0 ORDER BY seqno');
INSERT INTO syb_proc VALUES
    ('CSSTRIGGER', '{{OWNER}}.#CSSTRIGGER',
     '@' || 'SELECT g.trg_id AS Id, u.uid AS Uid, length(CAST(g.text AS BLOB)) AS TextLen,' ||
     ' CASE WHEN g.event = ''I'' THEN g.trg_id ELSE 0 END AS InsId, CASE WHEN g.event = ''U'' THEN g.trg_id ELSE 0 END AS UpdId,' ||
     ' CASE WHEN g.event = ''D'' THEN g.trg_id ELSE 0 END AS DelId, 0 AS ObjectStatus2, u.name AS Owner, g.name AS Name' ||
     ' FROM cat_trigger g JOIN cat_object o ON o.obj_id = g.obj_id JOIN cat_user u ON u.uid = o.uid' ||
     ' WHERE g.obj_id = ?1 - $BASE ORDER BY g.trg_id'),
    ('CSSTRIGTEXT', '{{OWNER}}.#CSSTRIGTEXT',
     '@' || replace(replace((SELECT txt FROM syb_text WHERE name = 'PIECES'), '$TABLE', 'cat_trigger'), '$KEY', 'trg_id')),
    ('CSSGETPROC', '{{OWNER:30}}.#CSSGETPROC',
     '@' || 'SELECT r.rtn_id AS ObjNum, u.uid AS Uid, length(CAST(r.text AS BLOB)) AS TextLen, 0 AS ObjStat2,' ||
     ' u.name AS CidName, r.name AS ObjName FROM cat_routine r JOIN cat_user u ON u.uid = r.uid' ||
     ' WHERE u.name = ?1 AND r.name = ?2 AND r.kind = $RTNKIND'),
    ('CSSGETPROCTEXT', '{{OWNER}}.#CSSGETPROCTEXT',
     '@' || replace(replace((SELECT txt FROM syb_text WHERE name = 'PIECES'), '$TABLE', 'cat_routine'), '$KEY', 'rtn_id')),
    ('CSSGETPROCLST', '{{OWNER:30}}.#CSSGETPROCLST',
     '@' || 'SELECT r.name AS ObjName, u.name AS CidName, CASE r.kind WHEN ''F'' THEN 12 ELSE 4 END AS Type' ||
     ' FROM cat_routine r JOIN cat_user u ON u.uid = r.uid WHERE u.name LIKE ?1 AND r.name LIKE ?2 AND $LSTKIND' ||
     ' ORDER BY u.name, r.name'),
    ('$NAMESPACE', '{{OWNER:30}}.#$NAMESPACE', 'SELECT 1 WHERE 0'),
    ('CSSGETDEPENDS', '{{OWNER}}.#CSSGETDEPENDS', 'SELECT 1 WHERE 0');
UPDATE syb_proc SET body = '@' || replace(replace((SELECT txt FROM syb_text WHERE name = 'PIECES'), '$TABLE',
                                                  'syb_ruledft'), '$KEY', 'obj_id')
 WHERE name IN ('CSSEXPRULE', 'CSSEXPDFLT');
-- CSSCIDOBJECT: CSSGETOBJECT with the creator by its number.
UPDATE syb_proc SET body = replace((SELECT body FROM syb_proc WHERE name = 'CSSGETOBJECT'), 'u.name = ?2', 'u.uid = ?1')
 WHERE name = 'CSSCIDOBJECT';

-- Columns (named with their '@'): I int, S smallint, T tinyint, B bit, C char of the given
-- length, N varchar 30 (a name), X an int of length 2; L the user type's
-- length (12.5.0 int, 11.9.2 and 11.3 tinyint), V varchar of the given
-- length; rels: the releases that have the column.
CREATE TEMP TABLE syb_col (proc TEXT, dir TEXT, seq INTEGER, col TEXT, type TEXT, len INTEGER,
                           rels TEXT DEFAULT '13 14 15');
INSERT INTO syb_col (proc, dir, seq, col, type, len) VALUES
    ('CSSGETCIDLIST', 'I', 1, 'CidPattern', 'N', 30),
    ('CSSGETCIDLIST', 'O', 1, 'CidName', 'N', 30),
    ('CSSGETCIDLIST', 'O', 2, 'CidNum', 'S', 2),
    ('CSSGETTBLLIST', 'I', 1, 'ObjType1', 'S', 2),
    ('CSSGETTBLLIST', 'I', 2, 'ObjType2', 'S', 2),
    ('CSSGETTBLLIST', 'I', 3, 'ObjType3', 'S', 2),
    ('CSSGETTBLLIST', 'I', 4, 'CidPattern', 'N', 30),
    ('CSSGETTBLLIST', 'I', 5, 'TblPattern', 'N', 30),
    ('CSSGETTBLLIST', 'O', 1, 'CidName', 'N', 30),
    ('CSSGETTBLLIST', 'O', 2, 'TblName', 'N', 30),
    ('CSSGETTBLLIST', 'O', 3, 'TblType', 'C', 1),
    ('CSSGETTBLLIST', 'O', 4, 'RowCnt', 'I', 4),
    ('CSSGETSEGMENT', 'I', 1, 'SegName', 'N', 30),
    ('CSSGETSEGMENT', 'O', 1, 'SegStatus', 'I', 4),
    ('CSSGETSEGMENT', 'O', 2, 'SegId', 'S', 2),
    ('CSSSEGLIST', 'O', 1, 'SegName', 'N', 30),
    ('$SIGNATURE', 'O', 1, 'ProcDate', 'N', 30),
    ('$SIGNATURE', 'O', 2, 'CurrDB', 'N', 30),
    ('$SIGNATURE', 'O', 3, 'Case', 'C', 1),
    ('CSSGETDATATYPE', 'I', 1, 'UdtId', 'S', 2),
    ('CSSFNDDATATYPE', 'I', 1, 'CidName', 'N', 30),
    ('CSSFNDDATATYPE', 'I', 2, 'UdtName', 'N', 30),
    ('CSSGETUDTLIST', 'I', 1, 'Owner', 'N', 30),
    ('CSSGETUDTLIST', 'I', 2, 'Name', 'N', 30),
    ('CSSGETUDTLIST', 'I', 3, 'SelMode', 'T', 1),
    ('CSSGETUDTLIST', 'O', 1, 'Owner', 'N', 30),
    ('CSSGETUDTLIST', 'O', 2, 'Name', 'N', 30);
-- The user type's columns: CSSGETDATATYPE has all but the last ("@udtid").
INSERT INTO syb_col (proc, dir, seq, col, type, len)
SELECT p.proc, 'O', c.seq, c.col, c.type, c.len
  FROM (SELECT 'CSSFNDDATATYPE' AS proc UNION ALL SELECT 'CSSGETDATATYPE') p,
       (SELECT 1 AS seq, 'Name' AS col, 'N' AS type, 30 AS len UNION ALL SELECT 2, 'Type', 'T', 1 UNION ALL
        SELECT 3, 'Len', 'L', 0 UNION ALL SELECT 4, 'Prec', 'T', 1 UNION ALL SELECT 5, 'Scale', 'T', 1 UNION ALL
        SELECT 6, 'Ident', 'T', 1 UNION ALL SELECT 7, 'Allownulls', 'B', 1 UNION ALL SELECT 8, 'dftid', 'I', 4 UNION ALL
        SELECT 9, 'chkid', 'I', 4 UNION ALL SELECT 10, 'cidid', 'X', 2 UNION ALL SELECT 11, 'CidName', 'N', 30 UNION ALL
        SELECT 12, 'udtid', 'I', 4) c
 WHERE c.seq < 12 OR p.proc = 'CSSFNDDATATYPE';

-- Tables, views, columns, indexes, keys and relationships.
INSERT INTO syb_col (proc, dir, seq, col, type, len) VALUES
    ('CSSGETOBJECT', 'I', 1, 'CidUid', 'S', 2),
    ('CSSGETOBJECT', 'I', 2, 'CidName', 'N', 30),
    ('CSSGETOBJECT', 'I', 3, 'ObjName', 'N', 30),
    ('CSSGETOBJECT', 'O', 1, 'CreatorNumId', 'S', 2),
    ('CSSGETOBJECT', 'O', 2, 'ObjectNumId', 'I', 4),
    ('CSSGETOBJECT', 'O', 3, 'ObjectStatus', 'S', 2),
    ('CSSGETOBJECT', 'O', 4, 'ObjectType', 'C', 2),
    ('CSSGETOBJECT', 'O', 5, 'TblUser', 'N', 30),
    ('CSSGETOBJECT', 'O', 6, 'TblName', 'N', 30),
    ('CSSEXPOBJECT', 'I', 1, 'ObjNum', 'I', 4),
    ('CSSEXPOBJECT', 'O', 1, 'ObjectStatus', 'S', 2),
    ('CSSEXPOBJECT', 'O', 3, 'ColCount', 'S', 2),
    ('CSSEXPOBJECT', 'O', 4, 'RowCount', 'I', 4),
    ('CSSEXPOBJECT', 'O', 5, 'DelTrigId', 'I', 4),
    ('CSSEXPOBJECT', 'O', 6, 'InsTrigId', 'I', 4),
    ('CSSEXPOBJECT', 'O', 7, 'UpdTrigId', 'I', 4),
    ('CSSEXPOBJECT', 'O', 8, 'TblChkId', 'I', 4),
    ('CSSEXPOBJECT', 'O', 9, 'SegStatus', 'I', 4),
    ('CSSEXPOBJECT', 'O', 10, 'SegId', 'X', 2),
    ('CSSEXPOBJECT', 'O', 11, 'SegName', 'N', 30),
    ('CSSGETVIEW', 'I', 1, 'ObjNum', 'I', 4),
    ('CSSGETVIEW', 'O', 2, 'ViewText', 'V', 255),
    ('CSSEXPVIEW', 'I', 1, 'ObjNum', 'I', 4),
    ('CSSEXPVIEW', 'O', 1, 'ViewLen', 'I', 4),
    ('CSSGETCOLUMN', 'I', 1, 'ObjNum', 'I', 4),
    ('CSSGETCOLUMN', 'O', 1, 'ColNum', 'T', 1),
    ('CSSGETCOLUMN', 'O', 2, 'ColStat', 'T', 1),
    ('CSSGETCOLUMN', 'O', 3, 'UserType', 'S', 2),
    ('CSSGETCOLUMN', 'O', 4, 'DataType', 'T', 1),
    ('CSSGETCOLUMN', 'O', 5, 'ColLen', 'L', 0),
    ('CSSGETCOLUMN', 'O', 6, 'NumPrec', 'T', 1),
    ('CSSGETCOLUMN', 'O', 7, 'NumScale', 'T', 1),
    ('CSSGETCOLUMN', 'O', 8, 'DefValProc', 'I', 4),
    ('CSSGETCOLUMN', 'O', 9, 'ColName', 'N', 30),
    ('CSSEXPCOLUMN', 'I', 1, 'ObjNum', 'I', 4),
    ('CSSEXPCOLUMN', 'O', 1, 'colno', 'T', 1),
    ('CSSEXPCOLUMN', 'O', 2, 'ruleval', 'C', 1),
    ('CSSEXPCOLUMN', 'O', 3, 'Sdftval', 'C', 1),
    ('CSSEXPCOLUMN', 'O', 4, 'chkset', 'C', 1),
    ('CSSEXPCOLUMN', 'O', 5, 'dftid', 'I', 4),
    ('CSSEXPCOLUMN', 'O', 6, 'chkid', 'I', 4),
    ('CSSEXPCOLUMN', 'O', 7, 'lendft', 'I', 4),
    ('CSSEXPCOLUMN', 'O', 8, 'seqid', 'I', 4),
    ('CSSEXPCOLUMN', 'O', 9, 'DftText', 'V', 255),
    ('CSSGETINDEX', 'I', 1, 'ObjNum', 'I', 4),
    ('CSSGETINDEX', 'O', 1, 'idxname', 'N', 30),
    ('CSSGETINDEX', 'O', 2, 'segname', 'N', 30),
    ('CSSGETINDEX', 'O', 3, 'dupval', 'C', 1),
    ('CSSGETINDEX', 'O', 4, 'ignkey', 'C', 1),
    ('CSSGETINDEX', 'O', 5, 'ignrow', 'C', 1),
    ('CSSGETINDEX', 'O', 6, 'pkdidx', 'C', 1),
    ('CSSGETINDEX', 'O', 7, 'unqidx', 'C', 1),
    ('CSSGETINDEX', 'O', 8, 'clsidx', 'C', 1),
    ('CSSGETINDEX', 'O', 12, 'rowpage', 'S', 2),
    ('CSSGETINDEX', 'O', 14, 'keycnt', 'S', 2),
    ('CSSINDEXLIST', 'I', 1, 'ExclType', 'S', 2),
    ('CSSINDEXLIST', 'I', 2, 'InclType', 'S', 2),
    ('CSSINDEXLIST', 'O', 1, 'cidname', 'N', 30),
    ('CSSINDEXLIST', 'O', 2, 'tblname', 'N', 30),
    ('CSSINDEXLIST', 'O', 3, 'idxname', 'N', 30),
    ('CSSINDEXLIST', 'O', 4, 'unqidx', 'C', 1),
    ('CSSINDEXLIST', 'O', 5, 'keycnt', 'S', 2),
    ('CSSGETPKDEF', 'I', 1, 'ObjNum', 'I', 4),
    ('CSSGETPKDEF', 'O', 1, 'colname', 'N', 30),
    ('CSSGETPKDEF', 'O', 2, 'keyseq', 'S', 2),
    ('CSSGETPKDEF', 'O', 3, 'pkidxid', 'S', 2),
    ('CSSGETPKDEF', 'O', 4, 'pkidxname', 'N', 30),
    ('CSSGETPKLIST', 'I', 1, 'CidPattern', 'N', 30),
    ('CSSGETPKLIST', 'I', 2, 'TblPattern', 'N', 30),
    ('CSSGETPKLIST', 'O', 1, 'CidName', 'N', 30),
    ('CSSGETPKLIST', 'O', 2, 'TblName', 'N', 30),
    ('CSSGETRELLINK', 'I', 1, 'CidUid', 'S', 2),
    ('CSSGETRELLINK', 'I', 2, 'CidName', 'N', 30),
    ('CSSGETRELLINK', 'O', 1, 'DepCidName', 'N', 30),
    ('CSSGETRELLINK', 'O', 2, 'DepTblName', 'N', 30),
    ('CSSGETRELLINK', 'O', 3, 'RelName', 'N', 30),
    ('CSSGETRELLINK', 'O', 4, 'ParCidName', 'N', 30),
    ('CSSGETRELLINK', 'O', 5, 'ParTblName', 'N', 30),
    ('CSSGETRELLINK', 'O', 6, 'DepUid', 'S', 2),
    ('CSSGETRELLINK', 'O', 7, 'ParUid', 'S', 2),
    ('CSSGETRELLINK', 'O', 8, 'ConId', 'I', 4),
    ('CSSGETRELLINK', 'O', 9, 'ParDBName', 'N', 30),
    ('CSSGETRELLINK', 'O', 10, 'DepDBName', 'N', 30),
    ('$CONDETAIL', 'I', 1, 'ConId', 'I', 4),
    ('$CONDETAIL', 'O', 1, 'KeyCnt', 'S', 2),
    ('CSSGETRELLIST', 'I', 1, 'CidPattern', 'N', 30),
    ('CSSGETRELLIST', 'I', 2, 'TblPattern', 'N', 30),
    ('CSSGETRELLIST', 'I', 3, 'RelPattern', 'N', 30),
    ('CSSGETRELLIST', 'O', 1, 'DepCidName', 'N', 30),
    ('CSSGETRELLIST', 'O', 2, 'DepTblName', 'N', 30),
    ('CSSGETRELLIST', 'O', 3, 'RelName', 'N', 30),
    ('CSSGETRELLIST', 'O', 4, 'ParCidName', 'N', 30),
    ('CSSGETRELLIST', 'O', 5, 'ParTblName', 'N', 30);
INSERT INTO syb_col VALUES
    ('CSSEXPOBJECT', 'O', 2, 'ObjectStatus2', 'I', 4, '14 15'),
    ('CSSEXPOBJECT', 'O', 2, 'ObjectStatus2', 'S', 2, '13'),
    ('CSSEXPOBJECT', 'O', 12, 'rowpage', 'S', 2, '14 15'),
    ('CSSEXPOBJECT', 'O', 13, 'respage', 'S', 2, '14 15'),
    ('CSSEXPOBJECT', 'O', 14, 'expsize', 'S', 2, '14 15'),
    ('CSSGETVIEW', 'O', 1, 'DataLen', 'I', 4, '14 15'),
    ('CSSGETINDEX', 'O', 9, 'status', 'S', 2, '14 15'),
    ('CSSGETINDEX', 'O', 10, 'status2', 'I', 4, '14 15'),
    ('CSSGETINDEX', 'O', 11, 'fillfact', 'S', 2, '14 15'),
    ('CSSGETINDEX', 'O', 13, 'respage', 'S', 2, '14 15');
INSERT INTO syb_col SELECT 'CSSCIDOBJECT', dir, seq, col, type, len, rels FROM syb_col WHERE proc = 'CSSGETOBJECT';
-- Checks, rules and defaults (the stored lengths: 12.5.0 and 11.9.2).
INSERT INTO syb_col VALUES
    ('CSSGETCHECK', 'I', 1, 'ObjNum', 'I', 4, '13 14 15'),
    ('CSSGETCHECK', 'O', 1, 'Chkid', 'I', 4, '13 14 15'),
    ('CSSGETCHECK', 'O', 2, 'ColId', 'T', 1, '13 14 15'),
    ('CSSGETCHECK', 'O', 3, 'Datlen', 'I', 4, '14 15'),
    ('CSSGETCHECK', 'O', 4, 'Name', 'N', 30, '13 14 15'),
    ('CSSEXPCHECK', 'I', 1, 'ObjNum', 'I', 4, '13 14 15'),
    ('CSSEXPCHECK', 'O', 1, 'seqno', 'I', 4, '14 15'),
    ('CSSEXPCHECK', 'O', 2, 'lendat', 'I', 4, '14 15'),
    ('CSSEXPCHECK', 'O', 3, 'pkgtext', 'V', 255, '13 14 15'),
    ('CSSGETRULE', 'I', 1, 'ObjNum', 'I', 4, '13 14 15'),
    ('CSSGETRULE', 'O', 1, 'CidUid', 'S', 2, '13 14 15'),
    ('CSSGETRULE', 'O', 2, 'Datlen', 'I', 4, '14 15'),
    ('CSSGETRULE', 'O', 3, 'ObjName', 'N', 30, '13 14 15'),
    ('CSSGETRULE', 'O', 4, 'CidName', 'N', 30, '13 14 15'),
    ('CSSFINDRULE', 'I', 1, 'CidName', 'N', 30, '13 14 15'),
    ('CSSFINDRULE', 'I', 2, 'ObjName', 'N', 30, '13 14 15'),
    ('CSSFINDRULE', 'O', 1, 'Objid', 'I', 4, '13 14 15'),
    ('CSSFINDRULE', 'O', 2, 'CidUid', 'S', 2, '13 14 15'),
    ('CSSFINDRULE', 'O', 3, 'Datlen', 'I', 4, '14 15'),
    ('CSSFINDRULE', 'O', 4, 'ObjName', 'N', 30, '13 14 15'),
    ('CSSFINDRULE', 'O', 5, 'CidName', 'N', 30, '13 14 15'),
    ('CSSEXPRULE', 'I', 1, 'ObjNum', 'I', 4, '13 14 15'),
    ('CSSEXPRULE', 'O', 1, 'Datlen', 'I', 4, '14 15'),
    ('CSSEXPRULE', 'O', 2, 'pkgtext', 'V', 255, '13 14 15'),
    ('CSSGETRULELIST', 'I', 1, 'Owner', 'N', 30, '13 14 15'),
    ('CSSGETRULELIST', 'I', 2, 'Name', 'N', 30, '13 14 15'),
    ('CSSGETRULELIST', 'I', 3, 'SelMode', 'T', 1, '13 14 15'),
    ('CSSGETRULELIST', 'O', 1, 'Owner', 'N', 30, '13 14 15'),
    ('CSSGETRULELIST', 'O', 2, 'Name', 'N', 30, '13 14 15');
INSERT INTO syb_col SELECT replace(replace(proc, 'RULELIST', 'DFLTLIST'), 'RULE', 'DFLT'), dir, seq, col, type, len, rels
  FROM syb_col WHERE proc IN ('CSSGETRULE', 'CSSFINDRULE', 'CSSEXPRULE', 'CSSGETRULELIST');

-- Triggers, routines, the name space check and dependencies.
INSERT INTO syb_col VALUES
    ('CSSTRIGGER', 'I', 1, 'ObjNum', 'I', 4, '13 14 15'),
    ('CSSTRIGGER', 'O', 1, 'Id', 'I', 4, '13 14 15'),
    ('CSSTRIGGER', 'O', 2, 'Uid', 'S', 2, '13 14 15'),
    ('CSSTRIGGER', 'O', 3, 'TextLen', 'I', 4, '13 14 15'),
    ('CSSTRIGGER', 'O', 4, 'InsId', 'I', 4, '13 14 15'),
    ('CSSTRIGGER', 'O', 5, 'UpdId', 'I', 4, '13 14 15'),
    ('CSSTRIGGER', 'O', 6, 'DelId', 'I', 4, '13 14 15'),
    ('CSSTRIGGER', 'O', 7, 'ObjectStatus2', 'I', 4, '14 15'),
    ('CSSTRIGGER', 'O', 8, 'Owner', 'N', 30, '13 14 15'),
    ('CSSTRIGGER', 'O', 9, 'Name', 'N', 30, '13 14 15'),
    ('CSSTRIGTEXT', 'I', 1, 'ObjNum', 'I', 4, '13 14 15'),
    ('CSSTRIGTEXT', 'O', 1, 'Datlen', 'I', 4, '14 15'),
    ('CSSTRIGTEXT', 'O', 2, 'pkgtext', 'V', 255, '13 14 15'),
    ('CSSGETPROC', 'I', 1, 'Owner', 'N', 30, '13 14 15'),
    ('CSSGETPROC', 'I', 2, 'Name', 'N', 30, '13 14 15'),
    ('CSSGETPROC', 'I', 3, 'Type', 'S', 2, '15'),
    ('CSSGETPROC', 'O', 1, 'ObjNum', 'I', 4, '13 14 15'),
    ('CSSGETPROC', 'O', 2, 'Uid', 'S', 2, '13 14 15'),
    ('CSSGETPROC', 'O', 3, 'TextLen', 'I', 4, '13 14 15'),
    ('CSSGETPROC', 'O', 4, 'ObjStat2', 'I', 4, '14 15'),
    ('CSSGETPROC', 'O', 4, 'ObjStat2', 'S', 2, '13'),
    ('CSSGETPROC', 'O', 5, 'CidName', 'N', 30, '13 14 15'),
    ('CSSGETPROC', 'O', 6, 'ObjName', 'N', 30, '13 14 15'),
    ('CSSGETPROCTEXT', 'I', 1, 'ObjNum', 'I', 4, '13 14 15'),
    ('CSSGETPROCTEXT', 'O', 1, 'Datlen', 'I', 4, '14 15'),
    ('CSSGETPROCTEXT', 'O', 2, 'pkgtext', 'V', 255, '13 14 15'),
    ('CSSGETPROCLST', 'I', 1, 'Owner', 'N', 30, '13 14 15'),
    ('CSSGETPROCLST', 'I', 2, 'Name', 'N', 30, '13 14 15'),
    ('CSSGETPROCLST', 'I', 3, 'TypVar1', 'S', 2, '15'),
    ('CSSGETPROCLST', 'I', 4, 'TypVar2', 'S', 2, '15'),
    ('CSSGETPROCLST', 'O', 1, 'ObjName', 'N', 30, '13 14 15'),
    ('CSSGETPROCLST', 'O', 2, 'CidName', 'N', 30, '13 14 15'),
    ('CSSGETPROCLST', 'O', 3, 'Type', 'S', 2, '15'),
    ('$NAMESPACE', 'I', 1, 'CreatorName', 'N', 30, '13 14 15'),
    ('$NAMESPACE', 'I', 2, 'ObjectName', 'N', 30, '13 14 15'),
    ('$NAMESPACE', 'I', 3, 'QualifierName', 'N', 30, '13 14 15'),
    ('$NAMESPACE', 'I', 4, 'QualifierCreator', 'N', 30, '13 14 15'),
    ('$NAMESPACE', 'I', 5, 'ObjType', 'I', 4, '13 14 15'),
    ('$NAMESPACE', 'O', 1, 'FoundObjType', 'N', 30, '13 14 15'),
    ('$NAMESPACE', 'O', 2, 'Status', 'I', 4, '13 14 15'),
    ('$NAMESPACE', 'O', 3, 'ConflictName', 'N', 30, '13 14 15'),
    ('$NAMESPACE', 'O', 4, 'ConflictCreator', 'N', 30, '13 14 15'),
    ('CSSGETDEPENDS', 'I', 1, 'CidUid', 'S', 2, '13 14 15'),
    ('CSSGETDEPENDS', 'I', 2, 'CidName', 'N', 30, '13 14 15'),
    ('CSSGETDEPENDS', 'O', 1, 'ReqUid', 'S', 2, '13 14 15'),
    ('CSSGETDEPENDS', 'O', 2, 'ReqCName', 'N', 30, '13 14 15'),
    ('CSSGETDEPENDS', 'O', 3, 'ReqOName', 'N', 30, '13 14 15'),
    ('CSSGETDEPENDS', 'O', 4, 'ReqType', 'S', 2, '13 14 15'),
    ('CSSGETDEPENDS', 'O', 5, 'RefUid', 'S', 2, '13 14 15'),
    ('CSSGETDEPENDS', 'O', 6, 'RefCName', 'N', 30, '13 14 15'),
    ('CSSGETDEPENDS', 'O', 7, 'RefOName', 'N', 30, '13 14 15'),
    ('CSSGETDEPENDS', 'O', 8, 'RefType', 'S', 2, '13 14 15'),
    ('CSSGETDEPENDS', 'O', 9, 'DepType', 'C', 1, '13 14 15');
-- The key columns of the index rows (12.5.0 and 11.9.2: 31 with their
-- sort flags; 11.3: 16 names) and of the foreign keys.
INSERT INTO syb_col
SELECT p.proc, 'O', p.base + 2 * n.k - 1, 'cname' || n.k, 'N', 30, CASE WHEN n.k <= 16 THEN '13 14 15' ELSE '14 15' END
  FROM (SELECT 'CSSGETINDEX' AS proc, 14 AS base UNION ALL SELECT 'CSSINDEXLIST', 5) p,
       (WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 31) SELECT k FROM n) n;
INSERT INTO syb_col
SELECT p.proc, 'O', p.base + 2 * n.k, 'sort' || n.k, 'C', 1, '14 15'
  FROM (SELECT 'CSSGETINDEX' AS proc, 14 AS base UNION ALL SELECT 'CSSINDEXLIST', 5) p,
       (WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 31) SELECT k FROM n) n;
INSERT INTO syb_col
SELECT '$CONDETAIL', 'O', 1 + s.side * 16 + n.k, s.name || substr('0' || n.k, -2), 'T', 1, '13 14 15'
  FROM (SELECT 0 AS side, 'FKey' AS name UNION ALL SELECT 1, 'PKey') s,
       (WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 16) SELECT k FROM n) n;

-- A body starting with '@' is a query that names its columns as the result
-- columns: each release takes its own columns from it, in its order.
INSERT INTO proc (family, release, name, kind, text, body)
SELECT 'S', r.release,
       r.prefix || replace(replace(replace(p.name, '$SIGNATURE', r.signature), '$CONDETAIL', r.condetail),
                           '$NAMESPACE', r.namespace), 3,
       replace(replace(replace(replace(p.text, '$SIGNATURE', r.signature), '$CONDETAIL', r.condetail),
                       '$NAMESPACE', r.namespace), '#', r.prefix),
       replace(replace(replace(CASE WHEN substr(p.body, 1, 1) = '@' THEN
           'SELECT ' || (SELECT group_concat(col, ', ') FROM (SELECT c.col FROM syb_col c WHERE c.proc = p.name
               AND c.dir = 'O' AND instr(c.rels, r.release) > 0 ORDER BY c.seq)) || ' FROM (' || substr(p.body, 2) || ')'
       ELSE p.body END, '$RTNKIND', r.rtnkind), '$LSTKIND', r.lstkind),
       '$BASE', (SELECT txt FROM cat_text WHERE name = 'OBJBASE'))
  FROM syb_release r CROSS JOIN syb_proc p;

INSERT INTO proc_col (family, release, name, dir, seq, col, data_type, len)
SELECT 'S', r.release,
       r.prefix || replace(replace(replace(c.proc, '$SIGNATURE', r.signature), '$CONDETAIL', r.condetail),
                           '$NAMESPACE', r.namespace), c.dir,
       (SELECT count(*) FROM syb_col n WHERE n.proc = c.proc AND n.dir = c.dir AND instr(n.rels, r.release) > 0
           AND n.seq <= c.seq), '@' || c.col,
       CASE c.type WHEN 'I' THEN 22 WHEN 'X' THEN 22 WHEN 'S' THEN 21 WHEN 'T' THEN 20 WHEN 'B' THEN 16
                   WHEN 'C' THEN 1 WHEN 'L' THEN CASE WHEN r.release = 15 THEN 22 ELSE 20 END ELSE 3 END,
       CASE c.type WHEN 'L' THEN CASE WHEN r.release = 15 THEN 4 ELSE 1 END ELSE c.len END
  FROM syb_release r CROSS JOIN syb_col c WHERE instr(c.rels, r.release) > 0;

DROP TABLE syb_release;
DROP TABLE syb_proc;
DROP TABLE syb_col;
DROP TABLE syb_text;
