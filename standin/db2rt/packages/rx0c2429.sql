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
