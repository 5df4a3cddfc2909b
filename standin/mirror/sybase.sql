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

CREATE TEMP TABLE syb_release (release INTEGER, prefix TEXT, signature TEXT);
INSERT INTO syb_release VALUES (15, 'KQTS125V0101_', 'CSSGTSIGNATURE'), (14, 'KQTS119V0109_', 'CSSGTSIGNATURE'),
                               (13, 'KQTS11V0107_', 'CSSGETSIGNATURE');

-- '#' stands for the release's prefix; the signature's name is the release's.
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

-- Columns (named with their '@'): I int, S smallint, T tinyint, B bit, C char of the given
-- length, N varchar 30 (a name), X an int of length 2; L the user type's
-- length (12.5.0 int, 11.9.2 and 11.3 tinyint).
CREATE TEMP TABLE syb_col (proc TEXT, dir TEXT, seq INTEGER, col TEXT, type TEXT, len INTEGER);
INSERT INTO syb_col VALUES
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
INSERT INTO syb_col
SELECT p.proc, 'O', c.seq, c.col, c.type, c.len
  FROM (SELECT 'CSSFNDDATATYPE' AS proc UNION ALL SELECT 'CSSGETDATATYPE') p,
       (SELECT 1 AS seq, 'Name' AS col, 'N' AS type, 30 AS len UNION ALL SELECT 2, 'Type', 'T', 1 UNION ALL
        SELECT 3, 'Len', 'L', 0 UNION ALL SELECT 4, 'Prec', 'T', 1 UNION ALL SELECT 5, 'Scale', 'T', 1 UNION ALL
        SELECT 6, 'Ident', 'T', 1 UNION ALL SELECT 7, 'Allownulls', 'B', 1 UNION ALL SELECT 8, 'dftid', 'I', 4 UNION ALL
        SELECT 9, 'chkid', 'I', 4 UNION ALL SELECT 10, 'cidid', 'X', 2 UNION ALL SELECT 11, 'CidName', 'N', 30 UNION ALL
        SELECT 12, 'udtid', 'I', 4) c
 WHERE c.seq < 12 OR p.proc = 'CSSFNDDATATYPE';

INSERT INTO proc (family, release, name, kind, text, body)
SELECT 'S', r.release, r.prefix || replace(p.name, '$SIGNATURE', r.signature), 3,
       replace(replace(p.text, '$SIGNATURE', r.signature), '#', r.prefix), p.body
  FROM syb_release r CROSS JOIN syb_proc p;

INSERT INTO proc_col (family, release, name, dir, seq, col, data_type, len)
SELECT 'S', r.release, r.prefix || replace(c.proc, '$SIGNATURE', r.signature), c.dir, c.seq, '@' || c.col,
       CASE c.type WHEN 'I' THEN 22 WHEN 'X' THEN 22 WHEN 'S' THEN 21 WHEN 'T' THEN 20 WHEN 'B' THEN 16
                   WHEN 'C' THEN 1 WHEN 'L' THEN CASE WHEN r.release = 15 THEN 22 ELSE 20 END ELSE 3 END,
       CASE c.type WHEN 'L' THEN CASE WHEN r.release = 15 THEN 4 ELSE 1 END ELSE c.len END
  FROM syb_release r CROSS JOIN syb_col c;

DROP TABLE syb_release;
DROP TABLE syb_proc;
DROP TABLE syb_col;
