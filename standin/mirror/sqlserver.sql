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
    ('CSSGETSIGNATURE', '{call {{OWNER}}.#CSSGETSIGNATURE}', 'SELECT proc_date, curr_db, case_flag FROM mss_database');

-- Columns: I integer, S small integer, C CHAR(1), V VARCHAR of the release's
-- name width (N) or of the given length.
CREATE TEMP TABLE mss_col (proc TEXT, dir TEXT, seq INTEGER, col TEXT, type TEXT, len INTEGER);
INSERT INTO mss_col VALUES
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

INSERT INTO proc (family, release, name, kind, text, body)
SELECT 'G', r.release, r.prefix || p.name, 3, replace(p.text, '#', r.prefix),
       replace(replace(replace(p.body, '$T', r.t_code), '$V', r.v_code), '$S', r.s_code)
  FROM mss_release r CROSS JOIN mss_proc p;

INSERT INTO proc_col (family, release, name, dir, seq, col, data_type, len)
SELECT 'G', r.release, r.prefix || c.proc, c.dir, c.seq, c.col,
       CASE c.type WHEN 'I' THEN 22 WHEN 'S' THEN 21 WHEN 'C' THEN 2 ELSE 4 END,
       CASE c.type WHEN 'N' THEN r.w ELSE c.len END
  FROM mss_release r CROSS JOIN mss_col c;

DROP TABLE mss_release;
DROP TABLE mss_proc;
DROP TABLE mss_col;
