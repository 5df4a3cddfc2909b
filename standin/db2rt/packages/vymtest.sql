-- The TEST package of both DB2 families: what a precompiled test program
-- runs over the mirror catalog, proving the runtime. Each family's real
-- packages come with its driver. Sections: 1 a table (singleton), 2 the
-- tables of a creator (cursor), 3 tables by creator and name patterns
-- (cursor), 4 the columns of a table (cursor, with indicators), 5 a view's
-- text (CLOB), 6 a column's key position without an indicator, 7 a table's
-- name into a short variable, 8 the table of a creator (singleton), 9 a
-- view's check option, text and bytes (VARCHAR and BLOB).

INSERT INTO db2_pkgdef VALUES ('C', 'VYMTEST', 'VYMTST01'), ('2', 'VYMTEST', 'VYMTST01');

INSERT INTO db2_section VALUES
  ('C', 'VYMTEST', 1, 24, 'SELECT type, colcount, card FROM udb_tables WHERE tabschema = ? AND tabname = ?'),
  ('C', 'VYMTEST', 2, 26, 'SELECT tabname, type FROM udb_tables WHERE tabschema = ? ORDER BY tabname'),
  ('C', 'VYMTEST', 3, 26, 'SELECT tabschema, tabname FROM udb_tables WHERE tabschema LIKE ? AND tabname LIKE ? ORDER BY tabschema, tabname'),
  ('C', 'VYMTEST', 4, 26, 'SELECT colname, colno, keyseq, "default" FROM udb_columns WHERE tabschema = ? AND tabname = ? ORDER BY colno'),
  ('C', 'VYMTEST', 5, 24, 'SELECT text FROM udb_views WHERE viewschema = ? AND viewname = ?'),
  ('C', 'VYMTEST', 6, 24, 'SELECT keyseq FROM udb_columns WHERE tabschema = ? AND tabname = ? AND colname = ?'),
  ('C', 'VYMTEST', 7, 24, 'SELECT tabname FROM udb_tables WHERE tabschema = ? AND tabname = ?'),
  ('C', 'VYMTEST', 8, 24, 'SELECT tabname FROM udb_tables WHERE tabschema = ?'),
  ('C', 'VYMTEST', 9, 24, 'SELECT viewcheck, text, CAST(text AS BLOB) FROM udb_views WHERE viewschema = ? AND viewname = ?'),
  ('2', 'VYMTEST', 1, 24, 'SELECT type, colcount, card FROM mvs_systables WHERE creator = ? AND name = ?'),
  ('2', 'VYMTEST', 2, 26, 'SELECT name, type FROM mvs_systables WHERE creator = ? ORDER BY name'),
  ('2', 'VYMTEST', 3, 26, 'SELECT creator, name FROM mvs_systables WHERE creator LIKE ? AND name LIKE ? ORDER BY creator, name'),
  ('2', 'VYMTEST', 4, 26, 'SELECT name, colno, NULLIF(keyseq, 0), defaultvalue FROM mvs_syscolumns WHERE tbcreator = ? AND tbname = ? ORDER BY colno'),
  ('2', 'VYMTEST', 5, 24, 'SELECT group_concat(text, '''') FROM (SELECT text FROM mvs_sysviews WHERE creator = ? AND name = ? ORDER BY seqno) HAVING count(*) > 0'),
  ('2', 'VYMTEST', 6, 24, 'SELECT NULLIF(keyseq, 0) FROM mvs_syscolumns WHERE tbcreator = ? AND tbname = ? AND name = ?'),
  ('2', 'VYMTEST', 7, 24, 'SELECT name FROM mvs_systables WHERE creator = ? AND name = ?'),
  ('2', 'VYMTEST', 8, 24, 'SELECT name FROM mvs_systables WHERE creator = ?'),
  ('2', 'VYMTEST', 9, 24, 'SELECT ''N'', text, CAST(text AS BLOB) FROM mvs_sysviews WHERE creator = ? AND name = ? AND seqno = 1');

-- Host variables: the same for both families.
CREATE TEMP TABLE t_hostvar (section, dir, seq, name, sqltype, sqllen);
INSERT INTO t_hostvar VALUES
  (1, 'I', 1, 'cname', 460, 9), (1, 'I', 2, 'tname', 460, 19),
  (1, 'O', 1, 'type', 452, 1), (1, 'O', 2, 'colcount', 500, 2), (1, 'O', 3, 'card', 496, 4),
  (2, 'I', 1, 'cname', 460, 9),
  (2, 'O', 1, 'tname', 460, 19), (2, 'O', 2, 'type', 452, 1),
  (3, 'I', 1, 'cname', 460, 9), (3, 'I', 2, 'tname', 460, 19),
  (3, 'O', 1, 'bschema', 460, 9), (3, 'O', 2, 'bname', 460, 19),
  (4, 'I', 1, 'cname', 460, 9), (4, 'I', 2, 'tname', 460, 19),
  (4, 'O', 1, 'colname', 460, 31), (4, 'O', 2, 'colno', 500, 2), (4, 'O', 3, 'keyseq', 501, 2),
  (4, 'O', 4, 'defaultval', 461, 255),
  (5, 'I', 1, 'cname', 460, 9), (5, 'I', 2, 'tname', 460, 19),
  (5, 'O', 1, 'textclob', 408, 65536),
  (6, 'I', 1, 'cname', 460, 9), (6, 'I', 2, 'tname', 460, 19), (6, 'I', 3, 'colname', 460, 31),
  (6, 'O', 1, 'keyseq', 500, 2),
  (7, 'I', 1, 'cname', 460, 9), (7, 'I', 2, 'tname', 460, 19),
  (7, 'O', 1, 'short', 460, 5),
  (8, 'I', 1, 'cname', 460, 9),
  (8, 'O', 1, 'tname', 460, 19),
  (9, 'I', 1, 'cname', 460, 9), (9, 'I', 2, 'tname', 460, 19),
  (9, 'O', 1, 't1', 452, 1), (9, 'O', 2, 'text', 448, 16), (9, 'O', 3, 'bytes', 404, 8);
INSERT INTO db2_hostvar SELECT f.family, 'VYMTEST', h.section, h.dir, h.seq, h.name, h.sqltype, h.sqllen
  FROM t_hostvar h, (SELECT 'C' AS family UNION ALL SELECT '2') f;
DROP TABLE t_hostvar;
