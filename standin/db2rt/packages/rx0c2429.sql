-- RX0C2429 and RX0C2329: the packages of the DB2 UDB 7.10 (rx0css24) and
-- 6.10 (rx0css23) catalog drivers. They carry RU0R2530's statements (same
-- SQL, same host variables) less those the releases have not, their
-- sections renumbered in statement order: a section keeps its place among
-- those left, so each moves down by the absent sections before it.
-- 7.10 has one identity statement (RU0R2530's 8), no sequence query of the
-- name space check (60), no base type of a function parameter's distinct
-- type (70), no sequences (90, 91 to 94). 6.10 has none of these, no
-- identity statement at all (8), no routine texts (83 to 89), and reads
-- fewer outputs in five sections: a column's identity and generation
-- letters (7), a check's generation mark (38), a function parameter's group
-- (69), a procedure's null call, DBINFO and SQL access (71); its dependency
-- letter (61) has no indicator, so a null letter is -305.

INSERT INTO db2_pkgdef VALUES ('C', 'RX0C2429', 'sQ71rX2a'), ('C', 'RX0C2329', 'sQ61rX2a');

CREATE TEMP TABLE t_udb_package (package, rel);
INSERT INTO t_udb_package VALUES ('RX0C2429', '7'), ('RX0C2329', '6');

-- RU0R2530's sections a release has not.
CREATE TEMP TABLE t_udb_gone (rel, s72);
INSERT INTO t_udb_gone SELECT p.rel, s.value FROM t_udb_package p, json_each('[9, 60, 70, 90, 91, 92, 93, 94]') s;
INSERT INTO t_udb_gone SELECT '6', value FROM json_each('[8, 83, 84, 85, 86, 87, 88, 89]');

-- The outputs a release's section has not.
CREATE TEMP TABLE t_udb_cut (rel, s72, name);
INSERT INTO t_udb_cut VALUES ('6', 7, 't2'), ('6', 7, 't3'), ('6', 38, 't1'), ('6', 69, 'iname'),
                             ('6', 71, 't3'), ('6', 71, 't4'), ('6', 71, 't6');

-- A section's text where the release reads fewer columns.
CREATE TEMP TABLE t_udb_sql (rel, s72, sql);
INSERT INTO t_udb_sql
  SELECT '6', section,
         CASE section
           WHEN 7 THEN replace(sql, ', c.identity, c.generated FROM', ' FROM')
           WHEN 38 THEN replace(sql, 'SELECT constname, colname, usage FROM', 'SELECT constname, colname FROM')
           WHEN 69 THEN replace(sql, 'p.locator, NULL FROM', 'p.locator FROM')
           WHEN 71 THEN replace(replace(sql, 'fenced, null_call, dbinfo, language', 'fenced, language'),
                                'program_type, sql_data_access FROM', 'program_type FROM')
         END
  FROM db2_section WHERE family = 'C' AND package = 'RU0R2530' AND section IN (7, 38, 69, 71);

INSERT INTO db2_section
  SELECT 'C', p.package, s.section - (SELECT count(*) FROM t_udb_gone g WHERE g.rel = p.rel AND g.s72 < s.section),
         s.call_type, coalesce((SELECT q.sql FROM t_udb_sql q WHERE q.rel = p.rel AND q.s72 = s.section), s.sql)
  FROM db2_section s, t_udb_package p
  WHERE s.family = 'C' AND s.package = 'RU0R2530'
    AND NOT EXISTS (SELECT 1 FROM t_udb_gone g WHERE g.rel = p.rel AND g.s72 = s.section);
INSERT INTO db2_hostvar
  SELECT 'C', p.package, h.section - (SELECT count(*) FROM t_udb_gone g WHERE g.rel = p.rel AND g.s72 < h.section),
         h.dir, row_number() OVER (PARTITION BY p.package, h.section, h.dir ORDER BY h.seq), h.name,
         CASE WHEN p.rel = '6' AND h.section = 61 AND h.name = 't1' THEN 452 ELSE h.sqltype END, h.sqllen
  FROM db2_hostvar h, t_udb_package p
  WHERE h.family = 'C' AND h.package = 'RU0R2530'
    AND NOT EXISTS (SELECT 1 FROM t_udb_gone g WHERE g.rel = p.rel AND g.s72 = h.section)
    AND NOT EXISTS (SELECT 1 FROM t_udb_cut x WHERE x.rel = p.rel AND x.s72 = h.section AND h.dir = 'O'
                    AND x.name = h.name);
DROP TABLE t_udb_package;
DROP TABLE t_udb_gone;
DROP TABLE t_udb_cut;
DROP TABLE t_udb_sql;

-- The statement numbers of RX0C2429's and RX0C2329's lists: their drivers'
-- statement tables, 7.20's less the statements each release has not,
-- numbered anew in order.
CREATE TEMP TABLE t_stmtno (section INTEGER, dir TEXT, stmt INTEGER);
INSERT INTO t_stmtno VALUES
  (1, 'I', 2), (1, 'O', 2), (2, 'I', 3), (2, 'O', 3), (3, 'I', 13), (3, 'O', 13), (4, 'I', 14), (4, 'O', 15),
  (5, 'I', 17), (5, 'O', 17), (6, 'I', 12), (6, 'O', 12), (7, 'I', 29), (7, 'O', 30), (8, 'I', 32),
  (8, 'O', 32), (9, 'I', 33), (9, 'O', 34), (10, 'I', 36), (10, 'O', 37), (11, 'I', 39), (11, 'O', 40),
  (12, 'I', 18), (12, 'O', 19), (13, 'I', 21), (13, 'O', 21), (14, 'I', 48), (14, 'O', 49), (15, 'I', 51),
  (15, 'O', 51), (16, 'I', 52), (16, 'O', 53), (17, 'I', 55), (17, 'O', 56), (18, 'I', 4), (18, 'O', 5),
  (19, 'I', 4), (19, 'O', 5), (20, 'I', 4), (20, 'O', 5), (21, 'I', 4), (21, 'O', 5), (22, 'I', 22),
  (22, 'O', 23), (23, 'I', 22), (23, 'O', 23), (24, 'I', 22), (24, 'O', 23), (25, 'I', 22), (25, 'O', 23),
  (26, 'I', 58), (26, 'O', 59), (27, 'I', 58), (27, 'O', 59), (28, 'I', 58), (28, 'O', 59), (29, 'I', 58),
  (29, 'O', 59), (30, 'I', 58), (30, 'O', 59), (31, 'I', 58), (31, 'O', 59), (32, 'I', 58), (32, 'O', 59),
  (33, 'I', 58), (33, 'O', 59), (34, 'I', 61), (34, 'O', 62), (35, 'I', 61), (35, 'O', 62), (36, 'I', 25),
  (36, 'O', 25), (37, 'I', 64), (37, 'O', 65), (38, 'I', 67), (38, 'O', 67), (39, 'I', 7), (39, 'O', 7),
  (40, 'O', 9), (41, 'I', 42), (41, 'O', 43), (42, 'I', 42), (42, 'O', 43), (43, 'I', 42), (43, 'O', 43),
  (44, 'I', 42), (44, 'O', 43), (45, 'I', 45), (45, 'O', 46), (46, 'O', 11), (47, 'I', 83), (47, 'O', 83),
  (48, 'I', 84), (48, 'O', 84), (49, 'I', 85), (49, 'O', 85), (50, 'I', 86), (50, 'O', 86), (51, 'I', 87),
  (51, 'O', 87), (52, 'I', 88), (52, 'O', 88), (53, 'I', 89), (53, 'O', 89), (54, 'I', 90), (54, 'O', 90),
  (55, 'I', 91), (55, 'O', 91), (56, 'I', 92), (56, 'O', 92), (57, 'I', 93), (57, 'O', 93), (58, 'I', 94),
  (58, 'O', 94), (59, 'I', 73), (59, 'O', 74), (63, 'I', 76), (63, 'O', 77), (64, 'I', 79), (64, 'O', 79),
  (65, 'I', 95), (65, 'O', 96), (66, 'I', 98), (66, 'O', 98), (67, 'I', 99), (67, 'O', 100), (68, 'I', 102),
  (68, 'O', 103), (69, 'I', 105), (69, 'O', 106), (70, 'I', 80), (70, 'O', 81), (71, 'I', 80), (71, 'O', 81),
  (72, 'I', 80), (72, 'O', 81), (73, 'I', 80), (73, 'O', 81), (74, 'I', 68), (74, 'O', 68), (75, 'I', 69),
  (75, 'O', 69), (76, 'I', 70), (76, 'O', 71), (77, 'I', 70), (77, 'O', 71), (78, 'I', 70), (78, 'O', 71),
  (79, 'I', 70), (79, 'O', 71), (80, 'I', 108), (80, 'O', 108), (81, 'I', 109), (81, 'O', 109), (82, 'I', 110),
  (82, 'O', 110), (83, 'I', 111), (83, 'O', 111), (84, 'I', 112), (84, 'O', 112), (85, 'I', 113),
  (85, 'O', 113), (86, 'I', 114), (86, 'O', 114), (87, 'I', 26), (87, 'O', 27), (88, 'I', 26), (88, 'O', 27),
  (89, 'I', 26), (89, 'O', 27), (90, 'I', 26), (90, 'O', 27);
INSERT INTO db2_stmtno SELECT 'C', 'RX0C2429', section, dir, stmt FROM t_stmtno;
DELETE FROM t_stmtno;
INSERT INTO t_stmtno VALUES
  (1, 'I', 2), (1, 'O', 2), (2, 'I', 3), (2, 'O', 3), (3, 'I', 13), (3, 'O', 13), (4, 'I', 14), (4, 'O', 15),
  (5, 'I', 17), (5, 'O', 17), (6, 'I', 12), (6, 'O', 12), (7, 'I', 29), (7, 'O', 30), (8, 'I', 32),
  (8, 'O', 33), (9, 'I', 35), (9, 'O', 36), (10, 'I', 38), (10, 'O', 39), (11, 'I', 18), (11, 'O', 19),
  (12, 'I', 21), (12, 'O', 21), (13, 'I', 47), (13, 'O', 48), (14, 'I', 50), (14, 'O', 50), (15, 'I', 51),
  (15, 'O', 52), (16, 'I', 54), (16, 'O', 55), (17, 'I', 4), (17, 'O', 5), (18, 'I', 4), (18, 'O', 5),
  (19, 'I', 4), (19, 'O', 5), (20, 'I', 4), (20, 'O', 5), (21, 'I', 22), (21, 'O', 23), (22, 'I', 22),
  (22, 'O', 23), (23, 'I', 22), (23, 'O', 23), (24, 'I', 22), (24, 'O', 23), (25, 'I', 57), (25, 'O', 58),
  (26, 'I', 57), (26, 'O', 58), (27, 'I', 57), (27, 'O', 58), (28, 'I', 57), (28, 'O', 58), (29, 'I', 57),
  (29, 'O', 58), (30, 'I', 57), (30, 'O', 58), (31, 'I', 57), (31, 'O', 58), (32, 'I', 57), (32, 'O', 58),
  (33, 'I', 60), (33, 'O', 61), (34, 'I', 60), (34, 'O', 61), (35, 'I', 25), (35, 'O', 25), (36, 'I', 63),
  (36, 'O', 64), (37, 'I', 66), (37, 'O', 66), (38, 'I', 7), (38, 'O', 7), (39, 'O', 9), (40, 'I', 41),
  (40, 'O', 42), (41, 'I', 41), (41, 'O', 42), (42, 'I', 41), (42, 'O', 42), (43, 'I', 41), (43, 'O', 42),
  (44, 'I', 44), (44, 'O', 45), (45, 'O', 11), (46, 'I', 82), (46, 'O', 82), (47, 'I', 83), (47, 'O', 83),
  (48, 'I', 84), (48, 'O', 84), (49, 'I', 85), (49, 'O', 85), (50, 'I', 86), (50, 'O', 86), (51, 'I', 87),
  (51, 'O', 87), (52, 'I', 88), (52, 'O', 88), (53, 'I', 89), (53, 'O', 89), (54, 'I', 90), (54, 'O', 90),
  (55, 'I', 91), (55, 'O', 91), (56, 'I', 92), (56, 'O', 92), (57, 'I', 93), (57, 'O', 93), (58, 'I', 72),
  (58, 'O', 73), (62, 'I', 75), (62, 'O', 76), (63, 'I', 78), (63, 'O', 78), (64, 'I', 94), (64, 'O', 95),
  (65, 'I', 97), (65, 'O', 97), (66, 'I', 98), (66, 'O', 99), (67, 'I', 101), (67, 'O', 102), (68, 'I', 104),
  (68, 'O', 105), (69, 'I', 79), (69, 'O', 80), (70, 'I', 79), (70, 'O', 80), (71, 'I', 79), (71, 'O', 80),
  (72, 'I', 79), (72, 'O', 80), (73, 'I', 67), (73, 'O', 67), (74, 'I', 68), (74, 'O', 68), (75, 'I', 69),
  (75, 'O', 70), (76, 'I', 69), (76, 'O', 70), (77, 'I', 69), (77, 'O', 70), (78, 'I', 69), (78, 'O', 70),
  (79, 'I', 26), (79, 'O', 27), (80, 'I', 26), (80, 'O', 27), (81, 'I', 26), (81, 'O', 27), (82, 'I', 26),
  (82, 'O', 27);
INSERT INTO db2_stmtno SELECT 'C', 'RX0C2329', section, dir, stmt FROM t_stmtno;
DELETE FROM t_stmtno;
DROP TABLE t_stmtno;
