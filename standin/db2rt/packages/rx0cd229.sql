-- RX0CD229: the package of the DB2 for MVS 6.1 catalog driver (rx0cssd2),
-- its sections over the mirror catalog; RX0CD129 (5.1) and RX0CD090 (4.1)
-- are derived from it: each section row carries its number in those
-- releases (null: they have none) and each host variable the releases that
-- cut it. Section 0 is the package set, served by the runtime itself.
-- 19 to 22 the tables, views and aliases by exact or pattern creator and
-- name, 23 to 26 the synonyms likewise; 39 and 40 the creators of the
-- catalog's tables, exact or pattern; 52 the signature: the label of the
-- collection's SYSPACKAGE row, blank-padded to 30.

INSERT INTO db2_pkgdef VALUES ('2', 'RX0CD229', 'mV61rX2a'), ('2', 'RX0CD129', 'mV51rX1a'),
                              ('2', 'RX0CD090', 'mV41rX0a');

CREATE TEMP TABLE t_mvs_package (package, rel);
INSERT INTO t_mvs_package VALUES ('RX0CD229', '6'), ('RX0CD129', '5'), ('RX0CD090', '4');

-- s61: the 6.1 section; s51: its number in 5.1 and 4.1.
CREATE TEMP TABLE t_mvs_section (s61, s51, call_type, sql);
INSERT INTO t_mvs_section VALUES
  (19, 16, 26, 'SELECT creator, name, card, type FROM mvs_systables WHERE creator = ? AND name = ? AND type IN (?, ?, ?) ORDER BY creator, name'),
  (20, 17, 26, 'SELECT creator, name, card, type FROM mvs_systables WHERE creator LIKE ? AND name = ? AND type IN (?, ?, ?) ORDER BY creator, name'),
  (21, 18, 26, 'SELECT creator, name, card, type FROM mvs_systables WHERE creator = ? AND name LIKE ? AND type IN (?, ?, ?) ORDER BY creator, name'),
  (22, 19, 26, 'SELECT creator, name, card, type FROM mvs_systables WHERE creator LIKE ? AND name LIKE ? AND type IN (?, ?, ?) ORDER BY creator, name'),
  (23, 20, 26, 'SELECT creator, name FROM mvs_syssynonyms WHERE creator = ? AND name = ? ORDER BY creator, name'),
  (24, 21, 26, 'SELECT creator, name FROM mvs_syssynonyms WHERE creator LIKE ? AND name = ? ORDER BY creator, name'),
  (25, 22, 26, 'SELECT creator, name FROM mvs_syssynonyms WHERE creator = ? AND name LIKE ? ORDER BY creator, name'),
  (26, 23, 26, 'SELECT creator, name FROM mvs_syssynonyms WHERE creator LIKE ? AND name LIKE ? ORDER BY creator, name'),
  (39, 36, 26, 'SELECT DISTINCT creator FROM mvs_systables WHERE creator = ? ORDER BY creator'),
  (40, 37, 26, 'SELECT DISTINCT creator FROM mvs_systables WHERE creator LIKE ? ORDER BY creator'),
  (52, 48, 24, 'SELECT substr(label || ''                              '', 1, 30) FROM mvs_syspackage WHERE collid = ?');

-- Host variables as the driver declares them; cut: the releases ('5', '4')
-- whose package has not the column.
CREATE TEMP TABLE t_mvs_hostvar (s61, dir, seq, name, sqltype, sqllen, cut DEFAULT '');
INSERT INTO t_mvs_hostvar (s61, dir, seq, name, sqltype, sqllen)
  SELECT s.value, h.dir, h.seq, h.name, h.sqltype, h.sqllen
  FROM json_each('[19, 20, 21, 22]') s,
       (SELECT 'I' AS dir, 1 AS seq, 'cname' AS name, 460 AS sqltype, 9 AS sqllen UNION ALL
        SELECT 'I', 2, 'tname', 460, 19 UNION ALL SELECT 'I', 3, 't1', 452, 1 UNION ALL
        SELECT 'I', 4, 't2', 452, 1 UNION ALL SELECT 'I', 5, 't3', 452, 1 UNION ALL
        SELECT 'O', 1, 'tbcreator', 460, 9 UNION ALL SELECT 'O', 2, 'tbname', 460, 19 UNION ALL
        SELECT 'O', 3, 'card', 496, 4 UNION ALL SELECT 'O', 4, 'type', 452, 1) h;
INSERT INTO t_mvs_hostvar (s61, dir, seq, name, sqltype, sqllen)
  SELECT s.value, h.dir, h.seq, h.name, h.sqltype, h.sqllen
  FROM json_each('[23, 24, 25, 26]') s,
       (SELECT 'I' AS dir, 1 AS seq, 'cname' AS name, 460 AS sqltype, 9 AS sqllen UNION ALL
        SELECT 'I', 2, 'tname', 460, 19 UNION ALL
        SELECT 'O', 1, 'tbcreator', 460, 9 UNION ALL SELECT 'O', 2, 'tbname', 460, 19) h;
INSERT INTO t_mvs_hostvar (s61, dir, seq, name, sqltype, sqllen) VALUES
  (39, 'I', 1, 'cname', 460, 9), (39, 'O', 1, 'tbcreator', 460, 9),
  (40, 'I', 1, 'cname', 460, 9), (40, 'O', 1, 'tbcreator', 460, 9),
  (52, 'I', 1, 'cname', 460, 9), (52, 'O', 1, 'tlabel', 460, 31);

INSERT INTO db2_section
  SELECT '2', p.package, CASE p.rel WHEN '6' THEN s.s61 ELSE s.s51 END, s.call_type, s.sql
  FROM t_mvs_section s, t_mvs_package p WHERE p.rel = '6' OR s.s51 IS NOT NULL;
INSERT INTO db2_hostvar
  SELECT '2', p.package, CASE p.rel WHEN '6' THEN s.s61 ELSE s.s51 END, h.dir,
         row_number() OVER (PARTITION BY p.package, h.s61, h.dir ORDER BY h.seq), h.name, h.sqltype, h.sqllen
  FROM t_mvs_hostvar h JOIN t_mvs_section s ON s.s61 = h.s61, t_mvs_package p
  WHERE (p.rel = '6' OR s.s51 IS NOT NULL) AND instr(h.cut, p.rel) = 0;
DROP TABLE t_mvs_hostvar;
DROP TABLE t_mvs_section;
DROP TABLE t_mvs_package;
