-- RXC2229 and RX0C2129, sections 41 to 64: the name space check, the
-- dependencies, triggers and routines of the DB2 UDB 5.20 (rx0css22) and
-- 5.00 (rx0css21) catalog drivers. Both packages (defined in rxc2229.sql,
-- loaded before this file) have the same sections here, with 5.20's
-- 9-character schema and 19-character name host variables. Each section
-- reads what the 7.20 section of the same statement reads (RU0R2530's
-- SQL, taken from its rows), except where noted:
-- 41 a table's type letter, 42 the distinct types of a name, 43, 44 and 49
-- the objects named without a schema under the types 23, 24 and 18 (the
-- mirror's udb_named, which only test scripts fill), 45 and 46 the
-- functions of a name with and without their parameter count and
-- signature, 47 and 48 the procedures likewise, 50 a trigger's table and
-- letters, 51 an index's table, 52 a table constraint's type letter;
-- 53 the dependencies of a creator's objects in nine queries (the object
-- needed first; 5.20 reads the letters without an indicator, so an alias
-- whose target is gone is left out rather than given a null letter);
-- 54 a table's triggers and 55 a trigger's text (a CLOB of 32768);
-- 56 the functions of a name, the deterministic flag as the catalog keeps
-- it (7.20 reads its opposite); 57 the count of 58's rows, 58 a function's
-- parameter, result ('C') and cast-from or table column ('R') rows, the
-- name only for result rows; 59 the procedures of a name without the
-- attributes 5.20 does not read, 60 a procedure's parameters;
-- 61 to 64 the routines by exact or pattern schema and name, functions
-- when the first selectors are 'Y' and 'N', procedures when the third is
-- 'E', each row's kind 'F' or 'P'.

CREATE TEMP TABLE t_u5_package (package);
INSERT INTO t_u5_package SELECT package FROM db2_pkgdef WHERE family = 'C' AND package IN ('RXC2229', 'RX0C2129');

-- s52: the 5.20 section; s72: RU0R2530's section of the same statement.
CREATE TEMP TABLE t_u5_section (s52, s72);
INSERT INTO t_u5_section VALUES
  (41, 48), (42, 49), (43, 50), (44, 51), (45, 52), (46, 53), (47, 54), (48, 55), (49, 50), (50, 57), (51, 58),
  (52, 59), (53, 61), (54, 65), (55, 66), (56, 67), (57, 68), (58, 69), (59, 71), (60, 72), (61, 73), (62, 74),
  (63, 75), (64, 76);

INSERT INTO db2_section
  SELECT 'C', p.package, m.s52, s.call_type,
         CASE m.s52
           WHEN 49 THEN replace(s.sql, 'objtype = 23', 'objtype = 18')
           WHEN 53 THEN replace(s.sql, 'LEFT JOIN', 'JOIN')
           WHEN 56 THEN replace(s.sql, 'CASE deterministic WHEN ''Y'' THEN ''N'' ELSE ''Y'' END', 'deterministic')
           WHEN 58 THEN replace(s.sql, 'p.parmname, p.locator, NULL FROM',
                                'CASE p.rowtype WHEN ''P'' THEN NULL ELSE p.parmname END, p.locator FROM')
           WHEN 59 THEN replace(replace(s.sql, 'fenced, null_call, dbinfo, language', 'fenced, language'),
                                'implementation, program_type, sql_data_access FROM', 'implementation FROM')
           ELSE s.sql
         END
  FROM t_u5_section m JOIN db2_section s ON s.family = 'C' AND s.package = 'RU0R2530' AND s.section = m.s72,
       t_u5_package p;

-- Host variables as the 5.20 driver declares them.
CREATE TEMP TABLE t_u5_hostvar (section, dir, seq, name, sqltype, sqllen);
INSERT INTO t_u5_hostvar VALUES
  (41, 'I', 1, 'cname', 460, 9), (41, 'I', 2, 'tname', 460, 19), (41, 'O', 1, 'type', 452, 1),
  (42, 'I', 1, 'cname', 460, 9), (42, 'I', 2, 'tname', 460, 19), (42, 'O', 1, 'card', 496, 4),
  (43, 'I', 1, 'bname', 460, 19), (43, 'O', 1, 'card', 496, 4),
  (44, 'I', 1, 'bname', 460, 19), (44, 'O', 1, 'card', 496, 4),
  (45, 'I', 1, 'cname', 460, 9), (45, 'I', 2, 'tname', 460, 19), (45, 'I', 3, 'parm_count', 500, 2),
  (45, 'I', 4, 'parm_signature', 448, 180), (45, 'O', 1, 'card', 496, 4),
  (46, 'I', 1, 'cname', 460, 9), (46, 'I', 2, 'tname', 460, 19), (46, 'O', 1, 'card', 496, 4),
  (47, 'I', 1, 'cname', 460, 9), (47, 'I', 2, 'tname', 460, 19), (47, 'I', 3, 'parm_count', 500, 2),
  (47, 'O', 1, 'card', 496, 4),
  (48, 'I', 1, 'cname', 460, 9), (48, 'I', 2, 'tname', 460, 19), (48, 'O', 1, 'card', 496, 4),
  (49, 'I', 1, 'bname', 460, 19), (49, 'O', 1, 'card', 496, 4),
  (50, 'I', 1, 'iname', 460, 19), (50, 'I', 2, 'icname', 460, 9),
  (50, 'O', 1, 'tbname', 460, 19), (50, 'O', 2, 'tbcreator', 460, 9), (50, 'O', 3, 't1', 452, 1),
  (50, 'O', 4, 't2', 452, 1), (50, 'O', 5, 't3', 452, 1),
  (51, 'I', 1, 'iname', 460, 19), (51, 'I', 2, 'icname', 460, 9),
  (51, 'O', 1, 'tbname', 460, 19), (51, 'O', 2, 'tbcreator', 460, 9),
  (52, 'I', 1, 'bname', 460, 19), (52, 'I', 2, 'cname', 460, 9), (52, 'I', 3, 'tname', 460, 19),
  (52, 'O', 1, 'type', 452, 1),
  (53, 'I', 1, 'cname', 460, 9), (53, 'I', 2, 'cname', 460, 9), (53, 'I', 3, 'cname', 460, 9),
  (53, 'I', 4, 'cname', 460, 9), (53, 'I', 5, 'cname', 460, 9), (53, 'I', 6, 'cname', 460, 9),
  (53, 'I', 7, 'cname', 460, 9), (53, 'I', 8, 'cname', 460, 9), (53, 'I', 9, 'cname', 460, 9),
  (53, 'O', 1, 'bschema', 460, 9), (53, 'O', 2, 'bname', 460, 19), (53, 'O', 3, 't1', 452, 1),
  (53, 'O', 4, 'tbcreator', 460, 9), (53, 'O', 5, 'tbname', 460, 19), (53, 'O', 6, 't2', 452, 1),
  (54, 'I', 1, 'cname', 460, 9), (54, 'I', 2, 'tname', 460, 19),
  (54, 'O', 1, 'bschema', 460, 9), (54, 'O', 2, 'bname', 460, 19), (54, 'O', 3, 't1', 452, 1),
  (54, 'O', 4, 't2', 452, 1), (54, 'O', 5, 't3', 452, 1), (54, 'O', 6, 't4', 452, 1),
  (54, 'O', 7, 'longlength', 496, 4),
  (55, 'I', 1, 'cname', 460, 9), (55, 'I', 2, 'tname', 460, 19), (55, 'O', 1, 'chkdata', 408, 32768),
  (56, 'I', 1, 'cname', 460, 9), (56, 'I', 2, 'tname', 460, 19),
  (56, 'O', 1, 'bschema', 460, 9), (56, 'O', 2, 'bname', 460, 19), (56, 'O', 3, 'colname', 460, 19),
  (56, 'O', 4, 't1', 452, 1), (56, 'O', 5, 't2', 452, 1), (56, 'O', 6, 'colcount', 500, 2),
  (56, 'O', 7, 't3', 452, 1), (56, 'O', 8, 't4', 452, 1), (56, 'O', 9, 't5', 452, 1), (56, 'O', 10, 't6', 452, 1),
  (56, 'O', 11, 't7', 452, 1), (56, 'O', 12, 't8', 452, 1), (56, 'O', 13, 't9', 452, 1),
  (56, 'O', 14, 't10', 452, 1), (56, 'O', 15, 't11', 452, 1), (56, 'O', 16, 'card', 496, 4),
  (56, 'O', 17, 'coltype', 460, 9), (56, 'O', 18, 'dattype', 460, 9), (56, 'O', 19, 'colnames', 461, 321),
  (56, 'O', 20, 'icname', 461, 9), (56, 'O', 21, 'iname', 461, 19),
  (57, 'I', 1, 'fncowner', 460, 9), (57, 'I', 2, 'fncname', 460, 19), (57, 'I', 3, 'fncspec', 460, 19),
  (57, 'O', 1, 'tid', 500, 2),
  (58, 'I', 1, 'fncowner', 460, 9), (58, 'I', 2, 'fncname', 460, 19), (58, 'I', 3, 'fncspec', 460, 19),
  (58, 'O', 1, 't8', 452, 1), (58, 'O', 2, 'colno', 500, 2), (58, 'O', 3, 'coltype', 460, 9),
  (58, 'O', 4, 'typename', 460, 19), (58, 'O', 5, 'longlength', 496, 4), (58, 'O', 6, 'scale', 500, 2),
  (58, 'O', 7, 'codepage', 500, 2), (58, 'O', 8, 'colname', 461, 19), (58, 'O', 9, 't7', 452, 1),
  (59, 'I', 1, 'cname', 460, 9), (59, 'I', 2, 'tname', 460, 19),
  (59, 'O', 1, 'bschema', 460, 9), (59, 'O', 2, 'bname', 460, 19), (59, 'O', 3, 'colname', 460, 19),
  (59, 'O', 4, 'colcount', 500, 2), (59, 'O', 5, 'tid', 500, 2), (59, 'O', 6, 't1', 452, 1),
  (59, 'O', 7, 't2', 452, 1), (59, 'O', 8, 'coltype', 460, 9), (59, 'O', 9, 'dattype', 460, 9),
  (59, 'O', 10, 'colnames', 461, 321),
  (60, 'I', 1, 'fncowner', 460, 9), (60, 'I', 2, 'fncname', 460, 19), (60, 'I', 3, 'fncspec', 460, 19),
  (60, 'O', 1, 'colno', 500, 2), (60, 'O', 2, 'coltype', 460, 9), (60, 'O', 3, 'typename', 460, 19),
  (60, 'O', 4, 'longlength', 496, 4), (60, 'O', 5, 'scale', 500, 2), (60, 'O', 6, 'codepage', 500, 2),
  (60, 'O', 7, 'icname', 460, 9), (60, 'O', 8, 'prmode', 460, 6);
INSERT INTO t_u5_hostvar SELECT s.section, h.dir, h.seq, h.name, h.sqltype, h.sqllen
  FROM (SELECT 61 AS section UNION ALL SELECT 62 UNION ALL SELECT 63 UNION ALL SELECT 64) s,
       (SELECT 'I' AS dir, 1 AS seq, 'cname' AS name, 460 AS sqltype, 9 AS sqllen
        UNION ALL SELECT 'I', 2, 'tname', 460, 19 UNION ALL SELECT 'I', 3, 't1', 452, 1
        UNION ALL SELECT 'I', 4, 't2', 452, 1 UNION ALL SELECT 'I', 5, 'cname', 460, 9
        UNION ALL SELECT 'I', 6, 'tname', 460, 19 UNION ALL SELECT 'I', 7, 't3', 452, 1
        UNION ALL SELECT 'O', 1, 'bschema', 460, 9 UNION ALL SELECT 'O', 2, 'bname', 460, 19
        UNION ALL SELECT 'O', 3, 't1', 452, 1) h;
INSERT INTO db2_hostvar SELECT 'C', p.package, h.section, h.dir, h.seq, h.name, h.sqltype, h.sqllen
  FROM t_u5_hostvar h, t_u5_package p;
DROP TABLE t_u5_package;
DROP TABLE t_u5_section;
DROP TABLE t_u5_hostvar;
