-- RXC2229 and RX0C2129: the packages of the DB2 UDB 5.20 (rx0css22) and
-- 5.00 (rx0css21) catalog drivers, sections 0 to 40 and 65 to 75 over the
-- mirror catalog (41 to 64, the name space check, dependencies, triggers and
-- routines, are in rxc2229r.sql). Section 0 is the package set, served by
-- the runtime itself. The release's host variables hold creators of 8
-- characters (CSTR(9)), names of 18 (CSTR(19)), column name lists of 320
-- (CSTR(321)), text pieces of 3600 (CSTR(3601)) and a check text of 32767
-- and its terminator (CLOB(32768)).
-- 1 a table, view or alias (inputs name first, then creator) and 2 its
-- primary key's name; 3 a table's spaces, check count and options (name
-- first), 4 its trigger counts: a row per event that has triggers, its
-- count in its own column and 0 in the others; 5 a view's check option and
-- text and 6 its text, both in pieces of 3600 bytes in seqno order; 7 the
-- columns of a table (type names of 8 characters, as the 5.20 catalog keeps
-- them) and 8 their defaults, LOB options, partitioning key and DATALINK
-- features; 9 the indexes of a table with their key text ("+A-B": each key
-- column in key order, '+' ascending, '-' descending); 10 a table's primary
-- key columns in key order and 11 the key's name; 12 the relationships in
-- which a creator owns the dependent or the parent table; 13 one
-- relationship of a dependent table with its foreign and parent key column
-- lists in 20-character slots; 14 to 17 the table list, 18 to 21 the tables
-- with a primary key, 22 to 29 the relationships, 30 and 31 the creators, by
-- exact or pattern values (the first bit of the variant the creator, the
-- second the table, the third the relationship); 32 a distinct type's
-- source type; 33 the check constraints of a table, a row per column each
-- uses, a constraint's rows together; 34 a table space by name, 35 all
-- table spaces; 36 to 39 the indexes of the unique rules sent, 37 without
-- the catalog's own (schemas SYSIBM, SYSCAT, SYSSTAT, SYSFUN), 38 without
-- those named "SQL...", 39 without either; 40 the database signature; 65
-- an alias with its target, 66 an object's type, 67 to 70 the aliases and
-- 71 to 74 the distinct types by exact or pattern schema and name; 75 a
-- check constraint's text.

INSERT INTO db2_pkgdef VALUES ('C', 'RXC2229', 'sQ52rXC2'), ('C', 'RX0C2129', 'sQ50rX0C');

-- The mirror keeps no partitioning maps, status, log, capture, append mode
-- or percent free: the columns DB2 would give are answered as a plain
-- table's. An alias gives its target's name and creator.
INSERT INTO db2_section VALUES
  ('C', 'RXC2229', 1, 24, 'SELECT type, colcount, tbspaceid, tableid, card, base_tabname, base_tabschema, keycolumns, keyindexid, ''N'', NULL, ''N'', ''N'', -1, CASE WHEN keyindexid IS NULL THEN 0 ELSE 1 END FROM udb_tables WHERE tabname = ? AND tabschema = ?'),
  ('C', 'RXC2229', 2, 24, 'SELECT constname FROM udb_tabconst WHERE tabschema = ? AND tabname = ? AND type = ''P'''),
  ('C', 'RXC2229', 3, 24, 'SELECT t.tbspace, NULL, NULL, (SELECT count(*) FROM udb_checks c WHERE c.tabschema = t.tabschema AND c.tabname = t.tabname), ''N'', ''N'' FROM udb_tables t WHERE t.tabname = ? AND t.tabschema = ?'),
  ('C', 'RXC2229', 4, 26, 'SELECT count(*), 0, 0 FROM udb_triggers WHERE tabschema = ? AND tabname = ? AND trigevent = ''I'' HAVING count(*) > 0 UNION ALL SELECT 0, count(*), 0 FROM udb_triggers WHERE tabschema = ? AND tabname = ? AND trigevent = ''U'' HAVING count(*) > 0 UNION ALL SELECT 0, 0, count(*) FROM udb_triggers WHERE tabschema = ? AND tabname = ? AND trigevent = ''D'' HAVING count(*) > 0'),
  ('C', 'RXC2229', 5, 26, 'WITH RECURSIVE p(seqno, viewcheck, piece, rest) AS (SELECT 1, viewcheck, substr(CAST(text AS BLOB), 1, 3600), substr(CAST(text AS BLOB), 3601) FROM udb_views WHERE viewschema = ? AND viewname = ? UNION ALL SELECT seqno + 1, viewcheck, substr(rest, 1, 3600), substr(rest, 3601) FROM p WHERE length(rest) > 0) SELECT seqno, viewcheck, length(piece), CAST(piece AS TEXT) FROM p ORDER BY seqno'),
  ('C', 'RXC2229', 6, 26, 'WITH RECURSIVE p(seqno, piece, rest) AS (SELECT 1, substr(CAST(text AS BLOB), 1, 3600), substr(CAST(text AS BLOB), 3601) FROM udb_views WHERE viewschema = ? AND viewname = ? UNION ALL SELECT seqno + 1, substr(rest, 1, 3600), substr(rest, 3601) FROM p WHERE length(rest) > 0) SELECT seqno, length(piece), CAST(piece AS TEXT) FROM p ORDER BY seqno'),
  ('C', 'RXC2229', 7, 26, 'SELECT c.colname, CASE COALESCE(d.sourcename, c.typename) WHEN ''CHARACTER'' THEN ''CHAR'' WHEN ''TIMESTAMP'' THEN ''TIMESTMP'' WHEN ''LONG VARCHAR'' THEN ''LONGVAR'' WHEN ''VARGRAPHIC'' THEN ''VARGRAPH'' WHEN ''LONG VARGRAPHIC'' THEN ''LONGVARG'' ELSE COALESCE(d.sourcename, c.typename) END, c.nulls, COALESCE(d.codepage, c.codepage), COALESCE(d.length, c.length), COALESCE(d.scale, c.scale), c.colno, c.keyseq, c.typename, c.typeschema, length(c."default") FROM udb_columns c LEFT JOIN udb_datatypes d ON d.typeschema = c.typeschema AND d.typename = c.typename WHERE c.tabschema = ? AND c.tabname = ? ORDER BY c.colno'),
  ('C', 'RXC2229', 8, 26, 'SELECT colno, length("default"), "default", logged, compact, partkeyseq, dl_features FROM udb_columns WHERE tabschema = ? AND tabname = ? ORDER BY colno'),
  ('C', 'RXC2229', 9, 26, 'SELECT i.indschema, i.indname, i.uniquerule, i.iid, @KEYTEXT@, i.userdefined, i.system_required, i.pctfree, substr(i.indextype, 1, 3), i.colcount, CASE i.uniquerule WHEN ''D'' THEN -1 ELSE COALESCE(i.uniquecolcount, i.colcount) END FROM udb_indexes i WHERE i.tabschema = ? AND i.tabname = ? ORDER BY i.indschema, i.indname'),
  ('C', 'RXC2229', 10, 26, 'SELECT k.colname, k.colseq FROM udb_keycoluse k JOIN udb_tabconst c ON c.constname = k.constname AND c.tabschema = k.tabschema AND c.tabname = k.tabname WHERE c.tabschema = ? AND c.tabname = ? AND c.type = ''P'' ORDER BY k.colseq'),
  ('C', 'RXC2229', 11, 24, 'SELECT constname FROM udb_tabconst WHERE tabschema = ? AND tabname = ? AND type = ''P'''),
  ('C', 'RXC2229', 12, 26, 'SELECT tabschema, tabname, reftabschema, reftabname, constname, deleterule, updaterule FROM udb_references WHERE tabschema = ? OR reftabschema = ? ORDER BY tabschema, tabname, constname'),
  ('C', 'RXC2229', 13, 24, 'SELECT r.reftabschema, r.reftabname, @DEPSLOTS@, @PARSLOTS@, r.colcount FROM udb_references r WHERE r.tabschema = ? AND r.tabname = ? AND r.constname = ?'),
  ('C', 'RXC2229', 14, 26, 'SELECT tabschema, tabname, card, type FROM udb_tables WHERE tabschema = ? AND tabname = ? AND type IN (?, ?, ?) ORDER BY tabschema, tabname'),
  ('C', 'RXC2229', 15, 26, 'SELECT tabschema, tabname, card, type FROM udb_tables WHERE tabschema LIKE ? AND tabname = ? AND type IN (?, ?, ?) ORDER BY tabschema, tabname'),
  ('C', 'RXC2229', 16, 26, 'SELECT tabschema, tabname, card, type FROM udb_tables WHERE tabschema = ? AND tabname LIKE ? AND type IN (?, ?, ?) ORDER BY tabschema, tabname'),
  ('C', 'RXC2229', 17, 26, 'SELECT tabschema, tabname, card, type FROM udb_tables WHERE tabschema LIKE ? AND tabname LIKE ? AND type IN (?, ?, ?) ORDER BY tabschema, tabname'),
  ('C', 'RXC2229', 18, 26, 'SELECT tabschema, tabname FROM udb_tabconst WHERE type = ''P'' AND tabschema = ? AND tabname = ? ORDER BY tabschema, tabname'),
  ('C', 'RXC2229', 19, 26, 'SELECT tabschema, tabname FROM udb_tabconst WHERE type = ''P'' AND tabschema LIKE ? AND tabname = ? ORDER BY tabschema, tabname'),
  ('C', 'RXC2229', 20, 26, 'SELECT tabschema, tabname FROM udb_tabconst WHERE type = ''P'' AND tabschema = ? AND tabname LIKE ? ORDER BY tabschema, tabname'),
  ('C', 'RXC2229', 21, 26, 'SELECT tabschema, tabname FROM udb_tabconst WHERE type = ''P'' AND tabschema LIKE ? AND tabname LIKE ? ORDER BY tabschema, tabname'),
  ('C', 'RXC2229', 30, 26, 'SELECT schemaname FROM udb_schemata WHERE schemaname = ? ORDER BY schemaname'),
  ('C', 'RXC2229', 31, 26, 'SELECT schemaname FROM udb_schemata WHERE schemaname LIKE ? ORDER BY schemaname'),
  ('C', 'RXC2229', 32, 24, 'SELECT sourcename, length, scale, codepage FROM udb_datatypes WHERE typeschema = ? AND typename = ? AND metatype = ''T'''),
  ('C', 'RXC2229', 33, 26, 'SELECT constname, colname FROM udb_colchecks WHERE tabschema = ? AND tabname = ? ORDER BY constname, colname'),
  ('C', 'RXC2229', 34, 24, 'SELECT min(tbspaceid), ''D'' FROM udb_tables WHERE tbspace = ? HAVING count(*) > 0'),
  ('C', 'RXC2229', 35, 26, 'SELECT DISTINCT tbspace, ''D'' FROM udb_tables WHERE tbspace IS NOT NULL ORDER BY tbspace'),
  ('C', 'RXC2229', 40, 24, 'SELECT ''VYMDB2 '' || value FROM fixture WHERE key = ''version'''),
  ('C', 'RXC2229', 65, 24, 'SELECT tabschema, tabname, base_tabschema, base_tabname FROM udb_tables WHERE tabschema = ? AND tabname = ? AND type = ''A'''),
  ('C', 'RXC2229', 66, 24, 'SELECT type FROM udb_tables WHERE tabschema = ? AND tabname = ?'),
  ('C', 'RXC2229', 75, 24, 'SELECT text FROM udb_checks WHERE tabschema = ? AND tabname = ? AND constname = ?');

-- The relationship list (22 to 29), the index list (36 to 39), the aliases
-- (67 to 70) and the distinct types (71 to 74): a statement per variant.
CREATE TEMP TABLE t_variant (first, n, shape);
INSERT INTO t_variant VALUES (22, 8, 'rel'), (36, 4, 'idx'), (67, 4, 'alias'), (71, 4, 'udt');
INSERT INTO db2_section
  SELECT 'C', 'RXC2229', v.first + n.value, 26,
         CASE v.shape
           WHEN 'rel' THEN 'SELECT tabschema, tabname, reftabschema, reftabname, constname FROM udb_references WHERE tabschema ' ||
                           CASE WHEN n.value & 1 THEN 'LIKE' ELSE '=' END || ' ? AND tabname ' ||
                           CASE WHEN n.value & 2 THEN 'LIKE' ELSE '=' END || ' ? AND constname ' ||
                           CASE WHEN n.value & 4 THEN 'LIKE' ELSE '=' END || ' ? ORDER BY tabschema, tabname, constname'
           WHEN 'idx' THEN 'SELECT i.tabschema, i.tabname, i.indname, COALESCE(s.owner, i.indschema), i.colcount, i.uniquerule, ' ||
                           '@KEYTEXT@ ' ||
                           'FROM udb_indexes i LEFT JOIN udb_schemata s ON s.schemaname = i.indschema WHERE i.uniquerule IN (?, ?, ?)' ||
                           CASE WHEN n.value & 1 THEN ' AND i.indschema NOT IN (''SYSIBM'', ''SYSCAT'', ''SYSSTAT'', ''SYSFUN'')' ELSE '' END ||
                           CASE WHEN n.value & 2 THEN ' AND substr(i.indname, 1, 3) <> ''SQL''' ELSE '' END ||
                           ' ORDER BY i.tabschema, i.tabname, i.indname'
           WHEN 'alias' THEN 'SELECT tabschema, tabname, base_tabschema, base_tabname FROM udb_tables WHERE type = ''A'' AND tabschema ' ||
                             CASE WHEN n.value & 1 THEN 'LIKE' ELSE '=' END || ' ? AND tabname ' ||
                             CASE WHEN n.value & 2 THEN 'LIKE' ELSE '=' END || ' ? ORDER BY tabschema, tabname'
           ELSE 'SELECT typeschema, typename FROM udb_datatypes WHERE metatype = ''T'' AND typeschema ' ||
                CASE WHEN n.value & 1 THEN 'LIKE' ELSE '=' END || ' ? AND typename ' ||
                CASE WHEN n.value & 2 THEN 'LIKE' ELSE '=' END || ' ? ORDER BY typeschema, typename'
         END
  FROM t_variant v, json_each('[0, 1, 2, 3, 4, 5, 6, 7]') n
  WHERE n.value < v.n;

-- The catalog's key texts hold no positions: the mirror's key rows are laid
-- in them by their positions, the row at n in slot n, n from 1 to the
-- number of the key's rows. A slot no row's position names (a damaged row's
-- null, 0, negative, repeated or past the rows) stays empty, so that the
-- text shows the damage where the driver reads it: a bare sign in an
-- index's key text ("+Z+"), 20 blanks in a relationship's slot list. Never
-- the names closed up in another order, which would be another key.
CREATE TEMP TABLE t_expr (name, sql);
INSERT INTO t_expr VALUES
  ('@KEYTEXT@', '(SELECT group_concat(k, '''') FROM (SELECT COALESCE((SELECT CASE u.colorder WHEN ''D'' THEN ''-'' ELSE ''+'' END || u.colname FROM udb_indexcoluse u WHERE u.indschema = i.indschema AND u.indname = i.indname AND u.colseq = s.value), ''+'') AS k FROM json_each(''@SEQ@'') s WHERE s.value <= (SELECT count(*) FROM udb_indexcoluse u WHERE u.indschema = i.indschema AND u.indname = i.indname) ORDER BY s.value))'),
  ('@SLOTS@', 'COALESCE((SELECT group_concat(printf(''%-20s'', COALESCE((SELECT k.colname FROM udb_keycoluse k WHERE k.tabschema = @S AND k.tabname = @T AND k.constname = @C AND k.colseq = s.value), '''')), '''') FROM (SELECT value FROM json_each(''@SEQ@'') WHERE value <= (SELECT count(*) FROM udb_keycoluse k WHERE k.tabschema = @S AND k.tabname = @T AND k.constname = @C) ORDER BY value) s), '''')');
-- Positions 1 to 64: more than a key text holds.
UPDATE t_expr SET sql = replace(sql, '@SEQ@',
  (WITH RECURSIVE n(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM n WHERE v < 64) SELECT json_group_array(v) FROM n));
INSERT INTO t_expr
  SELECT '@DEPSLOTS@', replace(replace(replace(sql, '@S', 'r.tabschema'), '@T', 'r.tabname'), '@C', 'r.constname')
  FROM t_expr WHERE name = '@SLOTS@';
INSERT INTO t_expr
  SELECT '@PARSLOTS@', replace(replace(replace(sql, '@S', 'r.reftabschema'), '@T', 'r.reftabname'), '@C', 'r.refkeyname')
  FROM t_expr WHERE name = '@SLOTS@';
UPDATE db2_section SET sql = replace(sql, '@KEYTEXT@', (SELECT sql FROM t_expr WHERE name = '@KEYTEXT@'))
  WHERE family = 'C' AND package = 'RXC2229';
UPDATE db2_section SET sql = replace(replace(sql, '@DEPSLOTS@', (SELECT sql FROM t_expr WHERE name = '@DEPSLOTS@')),
                                     '@PARSLOTS@', (SELECT sql FROM t_expr WHERE name = '@PARSLOTS@'))
  WHERE family = 'C' AND package = 'RXC2229';
DROP TABLE t_expr;

-- Host variables as the 5.20 driver declares them.
CREATE TEMP TABLE t_hostvar (section, dir, seq, name, sqltype, sqllen);
INSERT INTO t_hostvar VALUES
  (1, 'I', 1, 'tname', 460, 19), (1, 'I', 2, 'cname', 460, 9),
  (1, 'O', 1, 'type', 452, 1), (1, 'O', 2, 'colcount', 500, 2), (1, 'O', 3, 'fid', 500, 2),
  (1, 'O', 4, 'tid', 500, 2), (1, 'O', 5, 'card', 496, 4), (1, 'O', 6, 'bname', 461, 19),
  (1, 'O', 7, 'bschema', 461, 9), (1, 'O', 8, 'keycolumns', 501, 2), (1, 'O', 9, 'keyobid', 501, 2),
  (1, 'O', 10, 'status', 452, 1), (1, 'O', 11, 'pmapid', 501, 2), (1, 'O', 12, 'partmode', 452, 1),
  (1, 'O', 13, 'logattr', 452, 1), (1, 'O', 14, 'pctfree', 500, 2), (1, 'O', 15, 'keyunique', 500, 2),
  (2, 'I', 1, 'cname', 460, 9), (2, 'I', 2, 'tname', 460, 19), (2, 'O', 1, 'iname', 460, 19),
  (3, 'I', 1, 'tname', 460, 19), (3, 'I', 2, 'cname', 460, 9),
  (3, 'O', 1, 'bname', 461, 19), (3, 'O', 2, 'iname', 461, 19), (3, 'O', 3, 'typename', 461, 19),
  (3, 'O', 4, 'checkcount', 500, 2), (3, 'O', 5, 'datacapture', 452, 1), (3, 'O', 6, 'appendmode', 452, 1),
  (4, 'I', 1, 'cname', 460, 9), (4, 'I', 2, 'tname', 460, 19), (4, 'I', 3, 'cname', 460, 9),
  (4, 'I', 4, 'tname', 460, 19), (4, 'I', 5, 'cname', 460, 9), (4, 'I', 6, 'tname', 460, 19),
  (4, 'O', 1, 'trigcntI', 496, 4), (4, 'O', 2, 'trigcntU', 496, 4), (4, 'O', 3, 'trigcntD', 496, 4),
  (5, 'I', 1, 'cname', 460, 9), (5, 'I', 2, 'tname', 460, 19),
  (5, 'O', 1, 'seqno', 500, 2), (5, 'O', 2, 'status', 452, 1), (5, 'O', 3, 'textlen', 496, 4),
  (5, 'O', 4, 'chktext', 460, 3601),
  (6, 'I', 1, 'cname', 460, 9), (6, 'I', 2, 'tname', 460, 19),
  (6, 'O', 1, 'seqno', 500, 2), (6, 'O', 2, 'textlen', 496, 4), (6, 'O', 3, 'chktext', 460, 3601),
  (7, 'I', 1, 'cname', 460, 9), (7, 'I', 2, 'tname', 460, 19),
  (7, 'O', 1, 'colname', 460, 19), (7, 'O', 2, 'dattype', 460, 9), (7, 'O', 3, 'nulls', 452, 1),
  (7, 'O', 4, 'codepage', 500, 2), (7, 'O', 5, 'longlength', 496, 4), (7, 'O', 6, 'scale', 500, 2),
  (7, 'O', 7, 'colno', 500, 2), (7, 'O', 8, 'keyseq', 501, 2), (7, 'O', 9, 'typename', 460, 19),
  (7, 'O', 10, 'bschema', 460, 9), (7, 'O', 11, 'defaultlen', 497, 4),
  (8, 'I', 1, 'cname', 460, 9), (8, 'I', 2, 'tname', 460, 19),
  (8, 'O', 1, 'colno', 500, 2), (8, 'O', 2, 'defaultlen', 497, 4), (8, 'O', 3, 'chktext', 461, 3601),
  (8, 'O', 4, 'logged', 452, 1), (8, 'O', 5, 'compact', 452, 1), (8, 'O', 6, 'partseq', 501, 2),
  (8, 'O', 7, 'dlfeatures', 461, 10),
  (9, 'I', 1, 'cname', 460, 9), (9, 'I', 2, 'tname', 460, 19),
  (9, 'O', 1, 'icname', 460, 9), (9, 'O', 2, 'iname', 460, 19), (9, 'O', 3, 'uniquerule', 452, 1),
  (9, 'O', 4, 'keyobid', 500, 2), (9, 'O', 5, 'colnames', 460, 321), (9, 'O', 6, 'userdef', 500, 2),
  (9, 'O', 7, 'sysreq', 500, 2), (9, 'O', 8, 'pctfree', 500, 2), (9, 'O', 9, 'itype', 460, 4),
  (9, 'O', 10, 'keycolumns', 500, 2), (9, 'O', 11, 'keyunique', 500, 2),
  (10, 'I', 1, 'cname', 460, 9), (10, 'I', 2, 'tname', 460, 19),
  (10, 'O', 1, 'colname', 460, 19), (10, 'O', 2, 'keyseq', 501, 2),
  (11, 'I', 1, 'cname', 460, 9), (11, 'I', 2, 'tname', 460, 19), (11, 'O', 1, 'iname', 460, 19),
  (12, 'I', 1, 'cname', 460, 9), (12, 'I', 2, 'cname', 460, 9),
  (12, 'O', 1, 'icname', 460, 9), (12, 'O', 2, 'iname', 460, 19), (12, 'O', 3, 'coltype', 460, 9),
  (12, 'O', 4, 'colname', 460, 19), (12, 'O', 5, 'typename', 460, 19), (12, 'O', 6, 'nulls', 452, 1),
  (12, 'O', 7, 'status', 452, 1),
  (13, 'I', 1, 'cname', 460, 9), (13, 'I', 2, 'tname', 460, 19), (13, 'I', 3, 'bname', 460, 19),
  (13, 'O', 1, 'coltype', 460, 9), (13, 'O', 2, 'colname', 460, 19), (13, 'O', 3, 'colnames', 460, 321),
  (13, 'O', 4, 'chktext', 460, 3601), (13, 'O', 5, 'colcount', 500, 2),
  (32, 'I', 1, 'cname', 460, 9), (32, 'I', 2, 'tname', 460, 19),
  (32, 'O', 1, 'typename', 460, 19), (32, 'O', 2, 'longlength', 496, 4), (32, 'O', 3, 'scale', 500, 2),
  (32, 'O', 4, 'codepage', 500, 2),
  (33, 'I', 1, 'cname', 460, 9), (33, 'I', 2, 'tname', 460, 19),
  (33, 'O', 1, 'bname', 460, 19), (33, 'O', 2, 'colname', 460, 19),
  (34, 'I', 1, 'bname', 460, 19), (34, 'O', 1, 'longlength', 496, 4), (34, 'O', 2, 't1', 452, 1),
  (35, 'O', 1, 'bname', 460, 19), (35, 'O', 2, 't1', 452, 1),
  (40, 'O', 1, 'colnames', 460, 321),
  (65, 'I', 1, 'cname', 460, 9), (65, 'I', 2, 'tname', 460, 19),
  (65, 'O', 1, 'bschema', 460, 9), (65, 'O', 2, 'bname', 460, 19), (65, 'O', 3, 'icname', 460, 9),
  (65, 'O', 4, 'iname', 460, 19),
  (66, 'I', 1, 'cname', 460, 9), (66, 'I', 2, 'tname', 460, 19), (66, 'O', 1, 't1', 452, 1),
  (75, 'I', 1, 'cname', 460, 9), (75, 'I', 2, 'tname', 460, 19), (75, 'I', 3, 'bname', 460, 19),
  (75, 'O', 1, 'chkdata', 408, 32768);

-- The lists of the statements that differ only by their section.
CREATE TEMP TABLE t_shape (shape, dir, seq, name, sqltype, sqllen);
INSERT INTO t_shape VALUES
  ('tbl', 'I', 1, 'cname', 460, 9), ('tbl', 'I', 2, 'tname', 460, 19), ('tbl', 'I', 3, 't1', 452, 1),
  ('tbl', 'I', 4, 't2', 452, 1), ('tbl', 'I', 5, 't3', 452, 1),
  ('tbl', 'O', 1, 'bschema', 460, 9), ('tbl', 'O', 2, 'bname', 460, 19), ('tbl', 'O', 3, 'card', 496, 4),
  ('tbl', 'O', 4, 'type', 452, 1),
  ('pk', 'I', 1, 'cname', 460, 9), ('pk', 'I', 2, 'tname', 460, 19),
  ('pk', 'O', 1, 'bschema', 460, 9), ('pk', 'O', 2, 'bname', 460, 19),
  ('rel', 'I', 1, 'cname', 460, 9), ('rel', 'I', 2, 'tname', 460, 19), ('rel', 'I', 3, 'bname', 460, 19),
  ('rel', 'O', 1, 'icname', 460, 9), ('rel', 'O', 2, 'iname', 460, 19), ('rel', 'O', 3, 'coltype', 460, 9),
  ('rel', 'O', 4, 'colname', 460, 19), ('rel', 'O', 5, 'typename', 460, 19),
  ('cid', 'I', 1, 'cname', 460, 9), ('cid', 'O', 1, 'bschema', 460, 9),
  ('idx', 'I', 1, 't1', 452, 1), ('idx', 'I', 2, 't2', 452, 1), ('idx', 'I', 3, 't3', 452, 1),
  ('idx', 'O', 1, 'icname', 460, 9), ('idx', 'O', 2, 'bname', 460, 19), ('idx', 'O', 3, 'iname', 460, 19),
  ('idx', 'O', 4, 'bschema', 460, 9), ('idx', 'O', 5, 'colcount', 500, 2), ('idx', 'O', 6, 'uniquerule', 452, 1),
  ('idx', 'O', 7, 'colnames', 460, 321),
  ('alias', 'I', 1, 'cname', 460, 9), ('alias', 'I', 2, 'tname', 460, 19),
  ('alias', 'O', 1, 'bschema', 460, 9), ('alias', 'O', 2, 'bname', 460, 19), ('alias', 'O', 3, 'icname', 460, 9),
  ('alias', 'O', 4, 'iname', 460, 19),
  ('udt', 'I', 1, 'cname', 460, 9), ('udt', 'I', 2, 'tname', 460, 19),
  ('udt', 'O', 1, 'bschema', 460, 9), ('udt', 'O', 2, 'typename', 460, 19);
INSERT INTO t_variant VALUES (14, 4, 'tbl'), (18, 4, 'pk'), (30, 2, 'cid');
INSERT INTO t_hostvar
  SELECT v.first + n.value, s.dir, s.seq, s.name, s.sqltype, s.sqllen
  FROM t_variant v, json_each('[0, 1, 2, 3, 4, 5, 6, 7]') n, t_shape s
  WHERE n.value < v.n AND s.shape = v.shape;
INSERT INTO db2_hostvar SELECT 'C', 'RXC2229', section, dir, seq, name, sqltype, sqllen FROM t_hostvar;
DROP TABLE t_hostvar;
DROP TABLE t_shape;
DROP TABLE t_variant;

-- RX0C2129: RXC2229's sections and lists, the same SQL, less what 5.00
-- reads not: no append mode (3), no DATALINK features (8); its index
-- statement (9) fetches seven values, the two after the key text in the
-- places 5.20's user-defined and system-required marks take.
INSERT INTO db2_section
  SELECT 'C', 'RX0C2129', section, call_type,
         CASE section
           WHEN 3 THEN replace(sql, ', ''N'', ''N'' FROM', ', ''N'' FROM')
           WHEN 8 THEN replace(sql, ', partkeyseq, dl_features FROM', ', partkeyseq FROM')
           WHEN 9 THEN replace(sql, ', i.userdefined, i.system_required, i.pctfree, substr(i.indextype, 1, 3), i.colcount, CASE i.uniquerule WHEN ''D'' THEN -1 ELSE COALESCE(i.uniquecolcount, i.colcount) END FROM',
                               ', i.userdefined, i.system_required FROM')
           ELSE sql
         END
  FROM db2_section WHERE family = 'C' AND package = 'RXC2229';
INSERT INTO db2_hostvar
  SELECT 'C', 'RX0C2129', section, dir, seq, name, sqltype, sqllen
  FROM db2_hostvar
  WHERE family = 'C' AND package = 'RXC2229'
    AND NOT (dir = 'O' AND ((section = 3 AND name = 'appendmode') OR (section = 8 AND name = 'dlfeatures') OR
                            (section = 9 AND seq > 5)));
INSERT INTO db2_hostvar VALUES
  ('C', 'RX0C2129', 9, 'O', 6, 'pmapid', 500, 2), ('C', 'RX0C2129', 9, 'O', 7, 'pctfree', 500, 2);
