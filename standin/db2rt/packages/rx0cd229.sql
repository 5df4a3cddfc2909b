-- RX0CD229: the package of the DB2 for MVS 6.1 catalog driver (rx0cssd2),
-- its sections over the mirror catalog; RX0CD129 (5.1) and RX0CD090 (4.1)
-- are derived from it: each section row carries its number in those
-- releases (null: they have none) and each host variable the releases that
-- cut it. Section 0 is the package set, served by the runtime itself.
-- 1 and 2 one table, view or alias, else one synonym; 3 a table's extended
-- attributes, 4 its trigger counts by event (insert, update, delete: one
-- row each); 5 and 7 a view's text in pieces, 6 its whole length (no row
-- for an object without text); 8 a table's columns, 9 its identity
-- column's attributes, 10 a LOB column's auxiliary objects, 11 the
-- columns' labels, bit-data codes and default texts; 72 one distinct type,
-- 83 to 86 the distinct types by exact or pattern schema and name.
-- 19 to 22 the tables, views and aliases by exact or pattern creator and
-- name, 23 to 26 the synonyms likewise; 39 and 40 the creators of the
-- catalog's tables, exact or pattern; 52 the signature: the label of the
-- collection's SYSPACKAGE row, blank-padded to 30.
-- 12 a table's indexes with their key columns in key sequence (an
-- auxiliary index, which has none, in one row of key sequence 1), 13 their
-- storage attributes, 14 an index's partitions, 15 a partition's limit
-- key; 48 to 51 the indexes of the catalog whose unique rule is one of
-- five letters (49 and 51 without SYSIBM's tables, 50 and 51 without the
-- indexes named SQL...); 16 a table's primary key columns; 27 to 30 the
-- tables with a primary key by exact or pattern creator and name.
-- 17 the relationships in which a creator owns either table, 41 every
-- relationship; 18 the foreign key columns of a creator's dependent
-- tables, 42 every one; 31 to 38 the relationships by exact or pattern
-- dependent creator, table and relationship name (the name blank-padded
-- to 8 when exact).
-- 43 a table's check constraints, one row per check and column, the rows
-- of a check together; 87 one check's condition.
-- 44 a table space's attributes (5.1 and 4.1: its ids and IMPLICIT only),
-- 45 its partitions; 46 the table spaces of a database, 47 the databases;
-- 64 the dependency pairs that concern a creator: a view and each table,
-- view or alias it reads, an alias and its target (' ' when the target is
-- not in the catalog).
-- 53 to 63 the name space probes: 53 a table's type letter, 54 its
-- synonyms, 55 the checks of a name on a table, 56 its relationships, 57
-- an index's table, 58 a table space of a database, 59 a storage group, 60
-- the functions of a name with a number of parameters, 61 the lowest
-- routine type of a name (one row at most: a procedure name held by
-- functions is found), 62 a trigger's table and letters, 63 a distinct
-- type. 73 an alias's target with its location (blank-padded to 30, empty
-- for a local object), 74 an object's type letter; 75 to 78 the aliases by
-- exact or pattern creator and name, with their targets.
-- 70 a table's triggers, 71 one trigger's text (whole: the mirror keeps it
-- in one row); 65 the functions of a schema and name, 66 the parameters of
-- the function a function is sourced on, 67 a function's parameter, result
-- and source rows, 68 the procedures, 69 a procedure's parameters (all by
-- ordinal); 79 to 82 the routines by exact or pattern schema and name of
-- two routine types.

INSERT INTO db2_pkgdef VALUES ('2', 'RX0CD229', 'mV61rX2a'), ('2', 'RX0CD129', 'mV51rX1a'),
                              ('2', 'RX0CD090', 'mV41rX0a');

CREATE TEMP TABLE t_mvs_package (package, rel);
INSERT INTO t_mvs_package VALUES ('RX0CD229', '6'), ('RX0CD129', '5'), ('RX0CD090', '4');

-- s61: the 6.1 section; s51: its number in 5.1 and 4.1.
CREATE TEMP TABLE t_mvs_section (s61, s51, call_type, sql);
INSERT INTO t_mvs_section VALUES
  (1, 1, 24, 'SELECT type, colcount, dbid, obid, card, location, tbname, tbcreator, status FROM mvs_systables WHERE name = ? AND creator = ?'),
  (2, 2, 24, 'SELECT tbname, tbcreator FROM mvs_syssynonyms WHERE name = ? AND creator = ?'),
  (3, 3, 24, 'SELECT keycolumns, keyobid, dbname, tsname, restrictdrop, auditing, datacapture, label, checks, edproc, valproc, encoding_scheme FROM mvs_systables WHERE name = ? AND creator = ?'),
  (4, NULL, 26, 'SELECT count(*), 0, 0 FROM mvs_systriggers WHERE tbowner = ? AND tbname = ? AND trigevent = ''I'' UNION ALL SELECT 0, count(*), 0 FROM mvs_systriggers WHERE tbowner = ? AND tbname = ? AND trigevent = ''U'' UNION ALL SELECT 0, 0, count(*) FROM mvs_systriggers WHERE tbowner = ? AND tbname = ? AND trigevent = ''D'''),
  (5, 4, 26, 'SELECT seqno, length(CAST(text AS BLOB)), text FROM mvs_sysviews WHERE creator = ? AND name = ? ORDER BY seqno'),
  (6, 5, 24, 'SELECT sum(length(CAST(text AS BLOB))) FROM mvs_sysviews WHERE creator = ? AND name = ? GROUP BY creator, name'),
  (7, 6, 26, 'SELECT seqno, length(CAST(text AS BLOB)), text FROM mvs_sysviews WHERE creator = ? AND name = ? ORDER BY seqno'),
  (8, 7, 26, 'SELECT name, colno, coltype, length, scale, nulls, updates, "default", keyseq, foreignkey, fldproc, typeschema, typename, length2 FROM mvs_syscolumns WHERE tbcreator = ? AND tbname = ? ORDER BY colno'),
  (9, NULL, 24, 'SELECT increment, start, minvalue, maxvalue, cycle, cache, ordering FROM mvs_sysseqidentity WHERE tbcreator = ? AND tbname = ?'),
  (10, NULL, 26, 'SELECT auxdbname, auxtsname, partition, auxtbowner, auxtbname, ixcreator, ixname FROM mvs_sysauxrels WHERE tbcreator = ? AND tbname = ? AND colname = ? ORDER BY partition'),
  (11, 8, 26, 'SELECT colno, label, "default", foreignkey, length(CAST(coalesce(defaultvalue, '''') AS BLOB)), coalesce(defaultvalue, '''') FROM mvs_syscolumns WHERE tbcreator = ? AND tbname = ? ORDER BY colno'),
  (72, NULL, 24, 'SELECT sourcetype, length, scale, subtype, encoding_scheme FROM mvs_sysdatatypes WHERE schema = ? AND name = ?'),
  (83, NULL, 26, 'SELECT schema, name FROM mvs_sysdatatypes WHERE schema = ? AND name = ? ORDER BY schema, name'),
  (84, NULL, 26, 'SELECT schema, name FROM mvs_sysdatatypes WHERE schema LIKE ? AND name = ? ORDER BY schema, name'),
  (85, NULL, 26, 'SELECT schema, name FROM mvs_sysdatatypes WHERE schema = ? AND name LIKE ? ORDER BY schema, name'),
  (86, NULL, 26, 'SELECT schema, name FROM mvs_sysdatatypes WHERE schema LIKE ? AND name LIKE ? ORDER BY schema, name'),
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
  (52, 48, 24, 'SELECT substr(label || ''                              '', 1, 30) FROM mvs_syspackage WHERE collid = ?'),
  (12, 9, 26, 'SELECT i.creator, i.name, i.colcount, i.uniquerule, i.clustering, i.obid, coalesce(k.colseq, 1), coalesce(k.colname, ''''), coalesce(k.ordering, ''A'') FROM mvs_sysindexes i LEFT JOIN mvs_syskeys k ON k.ixcreator = i.creator AND k.ixname = i.name WHERE i.tbcreator = ? AND i.tbname = ? ORDER BY i.creator, i.name, k.colseq'),
  (13, 10, 26, 'SELECT obid, uniquerule, indextype, eraserule, closerule, pgsize, dsetpass, bpool, piecesize, copy FROM mvs_sysindexes WHERE tbcreator = ? AND tbname = ? ORDER BY creator, name'),
  (14, 11, 26, 'SELECT partition, pqty, sqty, stortype, storname, freepage, pctfree, gbpcache FROM mvs_sysindexpart WHERE ixname = ? AND ixcreator = ? ORDER BY partition'),
  (15, 12, 24, 'SELECT length(CAST(limitkey AS BLOB)), limitkey FROM mvs_sysindexpart WHERE ixcreator = ? AND ixname = ? AND partition = ?'),
  (48, 44, 26, 'SELECT i.tbcreator, i.tbname, i.name, i.creator, i.colcount, i.uniquerule, k.colseq, k.colname, k.ordering FROM mvs_sysindexes i JOIN mvs_syskeys k ON k.ixcreator = i.creator AND k.ixname = i.name WHERE i.uniquerule IN (?, ?, ?, ?, ?) ORDER BY i.tbcreator, i.tbname, i.creator, i.name, k.colseq'),
  (49, 45, 26, 'SELECT i.tbcreator, i.tbname, i.name, i.creator, i.colcount, i.uniquerule, k.colseq, k.colname, k.ordering FROM mvs_sysindexes i JOIN mvs_syskeys k ON k.ixcreator = i.creator AND k.ixname = i.name WHERE i.uniquerule IN (?, ?, ?, ?, ?) AND i.tbcreator <> ''SYSIBM'' ORDER BY i.tbcreator, i.tbname, i.creator, i.name, k.colseq'),
  (50, 46, 26, 'SELECT i.tbcreator, i.tbname, i.name, i.creator, i.colcount, i.uniquerule, k.colseq, k.colname, k.ordering FROM mvs_sysindexes i JOIN mvs_syskeys k ON k.ixcreator = i.creator AND k.ixname = i.name WHERE i.uniquerule IN (?, ?, ?, ?, ?) AND substr(i.name, 1, 3) <> ''SQL'' ORDER BY i.tbcreator, i.tbname, i.creator, i.name, k.colseq'),
  (51, 47, 26, 'SELECT i.tbcreator, i.tbname, i.name, i.creator, i.colcount, i.uniquerule, k.colseq, k.colname, k.ordering FROM mvs_sysindexes i JOIN mvs_syskeys k ON k.ixcreator = i.creator AND k.ixname = i.name WHERE i.uniquerule IN (?, ?, ?, ?, ?) AND i.tbcreator <> ''SYSIBM'' AND substr(i.name, 1, 3) <> ''SQL'' ORDER BY i.tbcreator, i.tbname, i.creator, i.name, k.colseq'),
  (16, 13, 26, 'SELECT name, keyseq FROM mvs_syscolumns WHERE tbcreator = ? AND tbname = ? AND keyseq > 0 ORDER BY keyseq'),
  (27, 24, 26, 'SELECT creator, name FROM mvs_systables WHERE creator = ? AND name = ? AND keycolumns > 0 ORDER BY creator, name'),
  (28, 25, 26, 'SELECT creator, name FROM mvs_systables WHERE creator LIKE ? AND name = ? AND keycolumns > 0 ORDER BY creator, name'),
  (29, 26, 26, 'SELECT creator, name FROM mvs_systables WHERE creator = ? AND name LIKE ? AND keycolumns > 0 ORDER BY creator, name'),
  (30, 27, 26, 'SELECT creator, name FROM mvs_systables WHERE creator LIKE ? AND name LIKE ? AND keycolumns > 0 ORDER BY creator, name'),
  (17, 14, 26, 'SELECT creator, tbname, relname, reftbname, reftbcreator, colcount, deleterule, timestamp, ixowner, ixname FROM mvs_sysrels WHERE creator = ? OR reftbcreator = ? ORDER BY creator, tbname, relname'),
  (41, 38, 26, 'SELECT creator, tbname, relname, reftbname, reftbcreator, colcount, deleterule, timestamp, ixowner, ixname FROM mvs_sysrels ORDER BY creator, tbname, relname'),
  (18, 15, 26, 'SELECT creator, tbname, relname, colname, colno, colseq FROM mvs_sysforeignkeys WHERE creator = ? ORDER BY creator, tbname, relname, colseq'),
  (42, 39, 26, 'SELECT creator, tbname, relname, colname, colno, colseq FROM mvs_sysforeignkeys ORDER BY creator, tbname, relname, colseq'),
  (43, 40, 26, 'SELECT checkname, colname FROM mvs_syscheckdep WHERE tbowner = ? AND tbname = ? ORDER BY seq'),
  (87, 63, 24, 'SELECT length(CAST(checkcondition AS BLOB)), checkcondition FROM mvs_syschecks WHERE tbowner = ? AND tbname = ? AND checkname = ?'),
  (31, 28, 26, 'SELECT creator, tbname, reftbcreator, reftbname, relname FROM mvs_sysrels WHERE creator = ? AND tbname = ? AND relname = ? ORDER BY creator, tbname, relname'),
  (32, 29, 26, 'SELECT creator, tbname, reftbcreator, reftbname, relname FROM mvs_sysrels WHERE creator LIKE ? AND tbname = ? AND relname = ? ORDER BY creator, tbname, relname'),
  (33, 30, 26, 'SELECT creator, tbname, reftbcreator, reftbname, relname FROM mvs_sysrels WHERE creator = ? AND tbname LIKE ? AND relname = ? ORDER BY creator, tbname, relname'),
  (34, 31, 26, 'SELECT creator, tbname, reftbcreator, reftbname, relname FROM mvs_sysrels WHERE creator LIKE ? AND tbname LIKE ? AND relname = ? ORDER BY creator, tbname, relname'),
  (35, 32, 26, 'SELECT creator, tbname, reftbcreator, reftbname, relname FROM mvs_sysrels WHERE creator = ? AND tbname = ? AND relname LIKE ? ORDER BY creator, tbname, relname'),
  (36, 33, 26, 'SELECT creator, tbname, reftbcreator, reftbname, relname FROM mvs_sysrels WHERE creator LIKE ? AND tbname = ? AND relname LIKE ? ORDER BY creator, tbname, relname'),
  (37, 34, 26, 'SELECT creator, tbname, reftbcreator, reftbname, relname FROM mvs_sysrels WHERE creator = ? AND tbname LIKE ? AND relname LIKE ? ORDER BY creator, tbname, relname'),
  (38, 35, 26, 'SELECT creator, tbname, reftbcreator, reftbname, relname FROM mvs_sysrels WHERE creator LIKE ? AND tbname LIKE ? AND relname LIKE ? ORDER BY creator, tbname, relname'),
  (44, 41, 24, 'SELECT dbid, obid, implicit, creator, bpool, partitions, lockrule, pgsize, eraserule, status, ntables, closerule, segsize, lockmax, type, encoding_scheme, maxrows, lockpart, log, dssize FROM mvs_systablespace WHERE dbname = ? AND name = ?'),
  (45, NULL, 26, 'SELECT partition, pqty, sqty, storname, vcatname, trackmod, freepage, pctfree, compress, gbpcache, ixcreator, ixname FROM mvs_systablepart WHERE dbname = ? AND tsname = ? ORDER BY partition'),
  (46, 42, 26, 'SELECT name, implicit FROM mvs_systablespace WHERE dbname = ? ORDER BY name'),
  (47, 43, 26, 'SELECT name FROM mvs_sysdatabase ORDER BY name'),
  (64, 56, 26, 'SELECT d.dcreator, d.dname, ''V'', d.bcreator, d.bname, d.btype FROM mvs_sysviewdep d WHERE d.dcreator = ? OR d.bcreator = ? UNION ALL SELECT a.creator, a.name, ''A'', a.tbcreator, a.tbname, coalesce(t.type, '' '') FROM mvs_systables a LEFT JOIN mvs_systables t ON t.creator = a.tbcreator AND t.name = a.tbname WHERE a.type = ''A'' AND (a.creator = ? OR a.tbcreator = ?) ORDER BY 1, 2, 4, 5'),
  (53, 49, 24, 'SELECT type FROM mvs_systables WHERE creator = ? AND name = ?'),
  (54, 50, 24, 'SELECT count(*) FROM mvs_syssynonyms WHERE creator = ? AND name = ?'),
  (55, 51, 24, 'SELECT count(*) FROM mvs_syschecks WHERE checkname = ? AND tbowner = ? AND tbname = ?'),
  (56, 52, 24, 'SELECT count(*) FROM mvs_sysrels WHERE relname = ? AND creator = ? AND tbname = ?'),
  (57, 53, 24, 'SELECT tbname, tbcreator FROM mvs_sysindexes WHERE name = ? AND creator = ?'),
  (58, 54, 24, 'SELECT count(*) FROM mvs_systablespace WHERE name = ? AND dbname = ?'),
  (59, 55, 24, 'SELECT count(*) FROM mvs_sysstogroup WHERE name = ?'),
  (60, NULL, 24, 'SELECT count(*) FROM mvs_sysroutines WHERE schema = ? AND name = ? AND parm_count = ? AND routinetype = ''F'''),
  (61, NULL, 24, 'SELECT min(routinetype) FROM mvs_sysroutines WHERE schema = ? AND name = ? HAVING count(*) > 0'),
  (62, NULL, 24, 'SELECT tbname, tbowner, trigtime, trigevent, granularity FROM mvs_systriggers WHERE name = ? AND schema = ?'),
  (63, NULL, 24, 'SELECT subtype FROM mvs_sysdatatypes WHERE schema = ? AND name = ?'),
  (73, 57, 24, 'SELECT creator, name, tbcreator, tbname, CASE location WHEN '''' THEN '''' ELSE substr(location || ''                              '', 1, 30) END FROM mvs_systables WHERE creator = ? AND name = ? AND type = ''A'''),
  (74, 58, 24, 'SELECT type FROM mvs_systables WHERE creator = ? AND name = ?'),
  (75, 59, 26, 'SELECT creator, name, tbcreator, tbname, CASE location WHEN '''' THEN '''' ELSE substr(location || ''                              '', 1, 30) END FROM mvs_systables WHERE type = ''A'' AND creator = ? AND name = ? ORDER BY creator, name'),
  (76, 60, 26, 'SELECT creator, name, tbcreator, tbname, CASE location WHEN '''' THEN '''' ELSE substr(location || ''                              '', 1, 30) END FROM mvs_systables WHERE type = ''A'' AND creator LIKE ? AND name = ? ORDER BY creator, name'),
  (77, 61, 26, 'SELECT creator, name, tbcreator, tbname, CASE location WHEN '''' THEN '''' ELSE substr(location || ''                              '', 1, 30) END FROM mvs_systables WHERE type = ''A'' AND creator = ? AND name LIKE ? ORDER BY creator, name'),
  (78, 62, 26, 'SELECT creator, name, tbcreator, tbname, CASE location WHEN '''' THEN '''' ELSE substr(location || ''                              '', 1, 30) END FROM mvs_systables WHERE type = ''A'' AND creator LIKE ? AND name LIKE ? ORDER BY creator, name'),
  (70, NULL, 26, 'SELECT substr(schema || ''        '', 1, 8), name, trigtime, trigevent, granularity, length(CAST(text AS BLOB)) FROM mvs_systriggers WHERE tbowner = ? AND tbname = ? ORDER BY schema, name'),
  (71, NULL, 24, 'SELECT substr(text, 1, 3800) FROM mvs_systriggers WHERE schema = ? AND name = ?'),
  (65, NULL, 26, 'SELECT specificname, origin, function_type, parm_count, fenced, null_call, scratchpad, scratchpad_length, final_call, parallel, sql_data_access, wlm_env_for_nested, dbinfo, cardinality, language, parameter_style, collid, deterministic, stayresident, asutime, wlm_environment, program_type, external_security, external_name, runopts, substr(sourceschema || ''        '', 1, 8), sourcespecific, cast_function, external_action, result_cols, routineid FROM mvs_sysroutines WHERE schema = ? AND name = ? AND routinetype = ''F'' ORDER BY routineid'),
  (66, NULL, 26, 'SELECT rowtype, ordinal, substr(typeschema || ''        '', 1, 8), typename, length, scale, '' '', parmname, locator, subtype, encoding_scheme FROM mvs_sysparms WHERE schema = ? AND specificname = ? AND rowtype = ''P'' ORDER BY ordinal'),
  (67, NULL, 26, 'SELECT rowtype, ordinal, substr(typeschema || ''        '', 1, 8), typename, length, scale, '' '', parmname, locator, datatypeid, subtype, encoding_scheme FROM mvs_sysparms WHERE routineid = ? ORDER BY ordinal, rowtype'),
  (68, NULL, 26, 'SELECT specificname, parm_count, fenced, null_call, sql_data_access, dbinfo, language, parameter_style, collid, deterministic, stayresident, asutime, wlm_environment, program_type, external_security, external_name, runopts, wlm_env_for_nested, commit_on_return, result_sets, routineid FROM mvs_sysroutines WHERE schema = ? AND name = ? AND routinetype = ''P'' ORDER BY routineid'),
  (69, NULL, 26, 'SELECT rowtype, ordinal, substr(typeschema || ''        '', 1, 8), typename, length, scale, '' '', parmname, locator, '' '', ordinal, subtype, encoding_scheme FROM mvs_sysparms WHERE routineid = ? ORDER BY ordinal'),
  (79, NULL, 26, 'SELECT substr(schema || ''        '', 1, 8), name, routinetype FROM mvs_sysroutines WHERE schema = ? AND name = ? AND routinetype IN (?, ?) ORDER BY schema, name, routinetype'),
  (80, NULL, 26, 'SELECT substr(schema || ''        '', 1, 8), name, routinetype FROM mvs_sysroutines WHERE schema LIKE ? AND name = ? AND routinetype IN (?, ?) ORDER BY schema, name, routinetype'),
  (81, NULL, 26, 'SELECT substr(schema || ''        '', 1, 8), name, routinetype FROM mvs_sysroutines WHERE schema = ? AND name LIKE ? AND routinetype IN (?, ?) ORDER BY schema, name, routinetype'),
  (82, NULL, 26, 'SELECT substr(schema || ''        '', 1, 8), name, routinetype FROM mvs_sysroutines WHERE schema LIKE ? AND name LIKE ? AND routinetype IN (?, ?) ORDER BY schema, name, routinetype');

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
  FROM json_each('[23, 24, 25, 26, 83, 84, 85, 86]') s,
       (SELECT 'I' AS dir, 1 AS seq, 'cname' AS name, 460 AS sqltype, 9 AS sqllen UNION ALL
        SELECT 'I', 2, 'tname', 460, 19 UNION ALL
        SELECT 'O', 1, 'tbcreator', 460, 9 UNION ALL SELECT 'O', 2, 'tbname', 460, 19) h;
INSERT INTO t_mvs_hostvar (s61, dir, seq, name, sqltype, sqllen) VALUES
  (1, 'I', 1, 'tname', 460, 19), (1, 'I', 2, 'cname', 460, 9),
  (1, 'O', 1, 'type', 452, 1), (1, 'O', 2, 'colcount', 500, 2), (1, 'O', 3, 'dbid', 500, 2),
  (1, 'O', 4, 'obid', 500, 2), (1, 'O', 5, 'card', 496, 4), (1, 'O', 6, 'tlabel', 460, 31),
  (1, 'O', 7, 'tbname', 460, 19), (1, 'O', 8, 'tbcreator', 460, 9), (1, 'O', 9, 'status', 452, 1),
  (2, 'I', 1, 'tname', 460, 19), (2, 'I', 2, 'cname', 460, 9),
  (2, 'O', 1, 'tbname', 460, 19), (2, 'O', 2, 'tbcreator', 460, 9),
  (3, 'I', 1, 'tname', 460, 19), (3, 'I', 2, 'cname', 460, 9),
  (3, 'O', 1, 'keycolumns', 500, 2), (3, 'O', 2, 'keyobid', 500, 2), (3, 'O', 3, 'dbname', 460, 9),
  (3, 'O', 4, 'tbspace', 460, 19), (3, 'O', 5, 't1', 452, 1), (3, 'O', 6, 't2', 452, 1), (3, 'O', 7, 't3', 452, 1),
  (3, 'O', 8, 'tlabel', 460, 31), (3, 'O', 9, 'chkcount', 500, 2), (3, 'O', 10, 'edproc', 460, 9),
  (3, 'O', 11, 'valproc', 460, 9), (3, 'O', 12, 'ccsid', 452, 1),
  (4, 'I', 1, 'cname', 460, 9), (4, 'I', 2, 'tname', 460, 19), (4, 'I', 3, 'cname', 460, 9),
  (4, 'I', 4, 'tname', 460, 19), (4, 'I', 5, 'cname', 460, 9), (4, 'I', 6, 'tname', 460, 19),
  (4, 'O', 1, 'trigcntI', 496, 4), (4, 'O', 2, 'trigcntU', 496, 4), (4, 'O', 3, 'trigcntD', 496, 4),
  (8, 'I', 1, 'cname', 460, 9), (8, 'I', 2, 'tname', 460, 19),
  (8, 'O', 1, 'colname', 460, 19), (8, 'O', 2, 'colno', 500, 2), (8, 'O', 3, 'dattype', 460, 9),
  (8, 'O', 4, 'length', 500, 2), (8, 'O', 5, 'scale', 500, 2), (8, 'O', 6, 'nulls', 452, 1),
  (8, 'O', 7, 'updvalid', 452, 1), (8, 'O', 8, 'deftype', 452, 1), (8, 'O', 9, 'keyseq', 500, 2),
  (8, 'O', 10, 'foreignkey', 452, 1), (8, 'O', 11, 't1', 452, 1), (8, 'O', 12, 'tbcreator', 460, 9),
  (8, 'O', 13, 'tbname', 460, 19), (8, 'O', 14, 'textlen', 496, 4),
  (9, 'I', 1, 'cname', 460, 9), (9, 'I', 2, 'tname', 460, 19),
  (9, 'O', 1, 'increment', 496, 4), (9, 'O', 2, 'startval', 448, 33), (9, 'O', 3, 'minval', 448, 33),
  (9, 'O', 4, 'maxval', 448, 33), (9, 'O', 5, 't1', 452, 1), (9, 'O', 6, 'cache', 496, 4), (9, 'O', 7, 't2', 452, 1),
  (10, 'I', 1, 'cname', 460, 9), (10, 'I', 2, 'tname', 460, 19), (10, 'I', 3, 'colname', 460, 19),
  (10, 'O', 1, 'dbname', 460, 9), (10, 'O', 2, 'tbspace', 460, 19), (10, 'O', 3, 'dbid', 500, 2),
  (10, 'O', 4, 'tbcreator', 460, 9), (10, 'O', 5, 'tbname', 460, 19), (10, 'O', 6, 'icname', 460, 9),
  (10, 'O', 7, 'iname', 460, 19),
  (11, 'I', 1, 'cname', 460, 9), (11, 'I', 2, 'tname', 460, 19),
  (11, 'O', 1, 'colno', 500, 2), (11, 'O', 2, 'tlabel', 460, 31), (11, 'O', 3, 'deftype', 452, 1),
  (11, 'O', 4, 'foreignkey', 452, 1), (11, 'O', 5, 'textlen', 496, 4), (11, 'O', 6, 'chktext', 460, 3801),
  (72, 'I', 1, 'cname', 460, 9), (72, 'I', 2, 'tname', 460, 19),
  (72, 'O', 1, 'colname', 460, 19), (72, 'O', 2, 'textlen', 496, 4), (72, 'O', 3, 'scale', 500, 2),
  (72, 'O', 4, 't1', 452, 1), (72, 'O', 5, 't2', 452, 1),
  (6, 'I', 1, 'cname', 460, 9), (6, 'I', 2, 'tname', 460, 19), (6, 'O', 1, 'card', 496, 4),
  (39, 'I', 1, 'cname', 460, 9), (39, 'O', 1, 'tbcreator', 460, 9),
  (40, 'I', 1, 'cname', 460, 9), (40, 'O', 1, 'tbcreator', 460, 9),
  (52, 'I', 1, 'cname', 460, 9), (52, 'O', 1, 'tlabel', 460, 31);

-- The index, partition, index list and primary key statements.
INSERT INTO t_mvs_hostvar (s61, dir, seq, name, sqltype, sqllen) VALUES
  (12, 'I', 1, 'cname', 460, 9), (12, 'I', 2, 'tname', 460, 19),
  (12, 'O', 1, 'icname', 460, 9), (12, 'O', 2, 'iname', 460, 19), (12, 'O', 3, 'colcount', 500, 2),
  (12, 'O', 4, 'uniquerule', 452, 1), (12, 'O', 5, 'clustering', 452, 1), (12, 'O', 6, 'keyobid', 500, 2),
  (12, 'O', 7, 'colseq', 500, 2), (12, 'O', 8, 'icolname', 460, 19), (12, 'O', 9, 'ordering', 452, 1),
  (13, 'I', 1, 'cname', 460, 9), (13, 'I', 2, 'tname', 460, 19),
  (13, 'O', 1, 'keyobid', 500, 2), (13, 'O', 2, 'uniquerule', 452, 1), (13, 'O', 3, 't1', 452, 1),
  (13, 'O', 4, 't2', 452, 1), (13, 'O', 5, 't3', 452, 1), (13, 'O', 6, 'colseq', 500, 2),
  (13, 'O', 7, 'edproc', 460, 9), (13, 'O', 8, 'valproc', 460, 9), (13, 'O', 9, 'piecesize', 496, 4),
  (13, 'O', 10, 't4', 452, 1),
  (14, 'I', 1, 'iname', 460, 19), (14, 'I', 2, 'icname', 460, 9),
  (14, 'O', 1, 'colno', 500, 2), (14, 'O', 2, 'pqty', 496, 4), (14, 'O', 3, 'sqty', 496, 4),
  (14, 'O', 4, 't1', 452, 1), (14, 'O', 5, 'edproc', 460, 9), (14, 'O', 6, 'seqno', 500, 2),
  (14, 'O', 7, 'colseq', 500, 2), (14, 'O', 8, 't2', 452, 1),
  (15, 'I', 1, 'icname', 460, 9), (15, 'I', 2, 'iname', 460, 19), (15, 'I', 3, 'colno', 500, 2),
  (15, 'O', 1, 'textlen', 496, 4), (15, 'O', 2, 'chktext', 460, 3801),
  (16, 'I', 1, 'cname', 460, 9), (16, 'I', 2, 'tname', 460, 19),
  (16, 'O', 1, 'colname', 460, 19), (16, 'O', 2, 'keyseq', 500, 2);
INSERT INTO t_mvs_hostvar (s61, dir, seq, name, sqltype, sqllen)
  SELECT s.value, h.dir, h.seq, h.name, h.sqltype, h.sqllen
  FROM json_each('[48, 49, 50, 51]') s,
       (SELECT 'I' AS dir, 1 AS seq, 't1' AS name, 452 AS sqltype, 1 AS sqllen UNION ALL
        SELECT 'I', 2, 't2', 452, 1 UNION ALL SELECT 'I', 3, 't3', 452, 1 UNION ALL
        SELECT 'I', 4, 't4', 452, 1 UNION ALL SELECT 'I', 5, 't5', 452, 1 UNION ALL
        SELECT 'O', 1, 'tbcreator', 460, 9 UNION ALL SELECT 'O', 2, 'tbname', 460, 19 UNION ALL
        SELECT 'O', 3, 'iname', 460, 19 UNION ALL SELECT 'O', 4, 'edproc', 460, 9 UNION ALL
        SELECT 'O', 5, 'colcount', 500, 2 UNION ALL SELECT 'O', 6, 'uniquerule', 452, 1 UNION ALL
        SELECT 'O', 7, 'colseq', 500, 2 UNION ALL SELECT 'O', 8, 'icolname', 460, 19 UNION ALL
        SELECT 'O', 9, 'ordering', 452, 1) h;
INSERT INTO t_mvs_hostvar (s61, dir, seq, name, sqltype, sqllen)
  SELECT s.value, h.dir, h.seq, h.name, h.sqltype, h.sqllen
  FROM json_each('[27, 28, 29, 30]') s,
       (SELECT 'I' AS dir, 1 AS seq, 'cname' AS name, 460 AS sqltype, 9 AS sqllen UNION ALL
        SELECT 'I', 2, 'tname', 460, 19 UNION ALL
        SELECT 'O', 1, 'tbcreator', 460, 9 UNION ALL SELECT 'O', 2, 'tbname', 460, 19) h;

-- The relationship statements.
INSERT INTO t_mvs_hostvar (s61, dir, seq, name, sqltype, sqllen)
  SELECT s.value, h.dir, h.seq, h.name, h.sqltype, h.sqllen
  FROM json_each('[17, 41]') s,
       (SELECT 'O' AS dir, 1 AS seq, 'coltype' AS name, 460 AS sqltype, 9 AS sqllen UNION ALL
        SELECT 'O', 2, 'tbspace', 460, 19 UNION ALL SELECT 'O', 3, 'dbname', 460, 9 UNION ALL
        SELECT 'O', 4, 'tbname', 460, 19 UNION ALL SELECT 'O', 5, 'tbcreator', 460, 9 UNION ALL
        SELECT 'O', 6, 'colcount', 500, 2 UNION ALL SELECT 'O', 7, 'status', 452, 1 UNION ALL
        SELECT 'O', 8, 'tlabel', 460, 31 UNION ALL SELECT 'O', 9, 'icname', 460, 9 UNION ALL
        SELECT 'O', 10, 'iname', 460, 19) h;
INSERT INTO t_mvs_hostvar (s61, dir, seq, name, sqltype, sqllen)
  SELECT s.value, h.dir, h.seq, h.name, h.sqltype, h.sqllen
  FROM json_each('[18, 42]') s,
       (SELECT 'O' AS dir, 1 AS seq, 'tbcreator' AS name, 460 AS sqltype, 9 AS sqllen UNION ALL
        SELECT 'O', 2, 'tbname', 460, 19 UNION ALL SELECT 'O', 3, 'dbname', 460, 9 UNION ALL
        SELECT 'O', 4, 'colname', 460, 19 UNION ALL SELECT 'O', 5, 'colno', 500, 2 UNION ALL
        SELECT 'O', 6, 'colseq', 500, 2) h;
INSERT INTO t_mvs_hostvar (s61, dir, seq, name, sqltype, sqllen) VALUES
  (17, 'I', 1, 'cname', 460, 9), (17, 'I', 2, 'cname', 460, 9), (18, 'I', 1, 'cname', 460, 9),
  (43, 'I', 1, 'cname', 460, 9), (43, 'I', 2, 'tname', 460, 19),
  (43, 'O', 1, 'chkname', 460, 129), (43, 'O', 2, 'colname', 460, 19),
  (87, 'I', 1, 'cname', 460, 9), (87, 'I', 2, 'tname', 460, 19), (87, 'I', 3, 'chkname', 460, 129),
  (87, 'O', 1, 'textlen', 496, 4), (87, 'O', 2, 'chktext', 460, 3801);
INSERT INTO t_mvs_hostvar (s61, dir, seq, name, sqltype, sqllen)
  SELECT s.value, h.dir, h.seq, h.name, h.sqltype, h.sqllen
  FROM json_each('[31, 32, 33, 34, 35, 36, 37, 38]') s,
       (SELECT 'I' AS dir, 1 AS seq, 'cname' AS name, 460 AS sqltype, 9 AS sqllen UNION ALL
        SELECT 'I', 2, 'tname', 460, 19 UNION ALL SELECT 'I', 3, 'dbname', 460, 9 UNION ALL
        SELECT 'O', 1, 'tbcreator', 460, 9 UNION ALL SELECT 'O', 2, 'iname', 460, 19 UNION ALL
        SELECT 'O', 3, 'coltype', 460, 9 UNION ALL SELECT 'O', 4, 'colname', 460, 19 UNION ALL
        SELECT 'O', 5, 'icname', 460, 9) h;

-- The storage and dependency statements; 5.1 and 4.1 read a table space's
-- ids and IMPLICIT only, by database and name (in cname).
INSERT INTO t_mvs_hostvar (s61, dir, seq, name, sqltype, sqllen, cut) VALUES
  (44, 'I', 1, 'dbname', 460, 9, ''), (44, 'I', 2, 'tsname', 460, 9, '54'), (44, 'I', 3, 'cname', 460, 9, '6'),
  (44, 'O', 1, 'dbid', 500, 2, ''), (44, 'O', 2, 'obid', 500, 2, ''), (44, 'O', 3, 't1', 452, 1, ''),
  (44, 'O', 4, 'icname', 460, 9, '54'), (44, 'O', 5, 'tbspace', 460, 19, '54'), (44, 'O', 6, 'parcount', 500, 2, '54'),
  (44, 'O', 7, 't2', 452, 1, '54'), (44, 'O', 8, 'pagesize', 500, 2, '54'), (44, 'O', 9, 't3', 452, 1, '54'),
  (44, 'O', 10, 'status', 452, 1, '54'), (44, 'O', 11, 'tabcount', 500, 2, '54'), (44, 'O', 12, 't4', 452, 1, '54'),
  (44, 'O', 13, 'segsize', 500, 2, '54'), (44, 'O', 14, 'lockmax', 496, 4, '54'), (44, 'O', 15, 'type', 452, 1, '54'),
  (44, 'O', 16, 'ccsid', 452, 1, '54'), (44, 'O', 17, 'maxrows', 500, 2, '54'), (44, 'O', 18, 't5', 452, 1, '54'),
  (44, 'O', 19, 't6', 452, 1, '54'), (44, 'O', 20, 'dssize', 496, 4, '54');
INSERT INTO t_mvs_hostvar (s61, dir, seq, name, sqltype, sqllen) VALUES
  (45, 'I', 1, 'dbname', 460, 9), (45, 'I', 2, 'tsname', 460, 9),
  (45, 'O', 1, 'parcount', 500, 2), (45, 'O', 2, 'pqty', 496, 4), (45, 'O', 3, 'sqty', 496, 4),
  (45, 'O', 4, 's255', 460, 255), (45, 'O', 5, 'valproc', 460, 9), (45, 'O', 6, 't2', 452, 1),
  (45, 'O', 7, 'segsize', 500, 2), (45, 'O', 8, 'pagesize', 500, 2), (45, 'O', 9, 't1', 452, 1),
  (45, 'O', 10, 't3', 452, 1), (45, 'O', 11, 'icname', 460, 9), (45, 'O', 12, 'iname', 460, 19),
  (46, 'I', 1, 'dbname', 460, 9), (46, 'O', 1, 'tbspace', 460, 19), (46, 'O', 2, 't1', 452, 1),
  (47, 'O', 1, 'dbname', 460, 9),
  (64, 'I', 1, 'cname', 460, 9), (64, 'I', 2, 'cname', 460, 9), (64, 'I', 3, 'cname', 460, 9),
  (64, 'I', 4, 'cname', 460, 9),
  (64, 'O', 1, 'icname', 460, 9), (64, 'O', 2, 'iname', 460, 19), (64, 'O', 3, 't1', 452, 1),
  (64, 'O', 4, 'tbcreator', 460, 9), (64, 'O', 5, 'tbname', 460, 19), (64, 'O', 6, 't2', 452, 1);
-- The trigger, routine and routine list statements.
INSERT INTO t_mvs_hostvar (s61, dir, seq, name, sqltype, sqllen) VALUES
  (70, 'I', 1, 'cname', 460, 9), (70, 'I', 2, 'tname', 460, 19),
  (70, 'O', 1, 'tbcreator', 460, 9), (70, 'O', 2, 'icname', 460, 9), (70, 'O', 3, 't1', 452, 1),
  (70, 'O', 4, 't2', 452, 1), (70, 'O', 5, 't3', 452, 1), (70, 'O', 6, 'textlen', 496, 4),
  (71, 'I', 1, 'cname', 460, 9), (71, 'I', 2, 'tname', 460, 19), (71, 'O', 1, 'chktext', 460, 3801),
  (65, 'I', 1, 'cname', 460, 9), (65, 'I', 2, 'tname', 460, 19),
  (65, 'O', 1, 'tbspace', 460, 19), (65, 'O', 2, 't1', 452, 1), (65, 'O', 3, 't2', 452, 1),
  (65, 'O', 4, 'chkcount', 500, 2), (65, 'O', 5, 't3', 452, 1), (65, 'O', 6, 't4', 452, 1),
  (65, 'O', 7, 't5', 452, 1), (65, 'O', 8, 'textlen', 496, 4), (65, 'O', 9, 't6', 452, 1),
  (65, 'O', 10, 't7', 452, 1), (65, 'O', 11, 't8', 452, 1), (65, 'O', 12, 't17', 452, 1),
  (65, 'O', 13, 't9', 452, 1), (65, 'O', 14, 'cardf', 480, 8), (65, 'O', 15, 'coltype', 460, 9),
  (65, 'O', 16, 't10', 452, 1), (65, 'O', 17, 'colname', 460, 19), (65, 'O', 18, 't11', 452, 1),
  (65, 'O', 19, 't12', 452, 1), (65, 'O', 20, 'asutime', 496, 4), (65, 'O', 21, 'iname', 460, 19),
  (65, 'O', 22, 't13', 452, 1), (65, 'O', 23, 't14', 452, 1), (65, 'O', 24, 's255', 460, 255),
  (65, 'O', 25, 'chktext', 460, 3801), (65, 'O', 26, 'tbcreator', 460, 9), (65, 'O', 27, 'tbname', 460, 19),
  (65, 'O', 28, 't15', 452, 1), (65, 'O', 29, 't16', 452, 1), (65, 'O', 30, 'colcount', 500, 2),
  (65, 'O', 31, 'routineid', 496, 4),
  (66, 'I', 1, 'tbcreator', 460, 9), (66, 'I', 2, 'tbname', 460, 19),
  (66, 'O', 1, 't3', 452, 1), (66, 'O', 2, 'colseq', 500, 2), (66, 'O', 3, 'coltype', 460, 9),
  (66, 'O', 4, 'colname', 460, 19), (66, 'O', 5, 'llength', 496, 4), (66, 'O', 6, 'scale', 500, 2),
  (66, 'O', 7, 't4', 452, 1), (66, 'O', 8, 'iname', 460, 19), (66, 'O', 9, 't5', 452, 1),
  (66, 'O', 10, 't6', 452, 1), (66, 'O', 11, 't7', 452, 1),
  (67, 'I', 1, 'routineid', 496, 4),
  (67, 'O', 1, 't3', 452, 1), (67, 'O', 2, 'colseq', 500, 2), (67, 'O', 3, 'coltype', 460, 9),
  (67, 'O', 4, 'colname', 460, 19), (67, 'O', 5, 'llength', 496, 4), (67, 'O', 6, 'scale', 500, 2),
  (67, 'O', 7, 't4', 452, 1), (67, 'O', 8, 'iname', 460, 19), (67, 'O', 9, 't5', 452, 1),
  (67, 'O', 10, 'obid', 500, 2), (67, 'O', 11, 't6', 452, 1), (67, 'O', 12, 't7', 452, 1),
  (68, 'I', 1, 'cname', 460, 9), (68, 'I', 2, 'tname', 460, 19),
  (68, 'O', 1, 'tbspace', 460, 19), (68, 'O', 2, 'chkcount', 500, 2), (68, 'O', 3, 't3', 452, 1),
  (68, 'O', 4, 't4', 452, 1), (68, 'O', 5, 't8', 452, 1), (68, 'O', 6, 't9', 452, 1),
  (68, 'O', 7, 'coltype', 460, 9), (68, 'O', 8, 't10', 452, 1), (68, 'O', 9, 'colname', 460, 19),
  (68, 'O', 10, 't11', 452, 1), (68, 'O', 11, 't12', 452, 1), (68, 'O', 12, 'asutime', 496, 4),
  (68, 'O', 13, 'iname', 460, 19), (68, 'O', 14, 't13', 452, 1), (68, 'O', 15, 't14', 452, 1),
  (68, 'O', 16, 's255', 460, 255), (68, 'O', 17, 'chktext', 460, 3801), (68, 'O', 18, 't17', 452, 1),
  (68, 'O', 19, 't1', 452, 1), (68, 'O', 20, 'colcount', 500, 2), (68, 'O', 21, 'routineid', 496, 4),
  (69, 'I', 1, 'routineid', 496, 4),
  (69, 'O', 1, 't3', 452, 1), (69, 'O', 2, 'colseq', 500, 2), (69, 'O', 3, 'coltype', 460, 9),
  (69, 'O', 4, 'colname', 460, 19), (69, 'O', 5, 'llength', 496, 4), (69, 'O', 6, 'scale', 500, 2),
  (69, 'O', 7, 't4', 452, 1), (69, 'O', 8, 'iname', 460, 19), (69, 'O', 9, 't5', 452, 1),
  (69, 'O', 10, 't6', 452, 1), (69, 'O', 11, 'colno', 500, 2), (69, 'O', 12, 't7', 452, 1),
  (69, 'O', 13, 't8', 452, 1);
INSERT INTO t_mvs_hostvar (s61, dir, seq, name, sqltype, sqllen)
  SELECT s.value, h.dir, h.seq, h.name, h.sqltype, h.sqllen
  FROM json_each('[79, 80, 81, 82]') s,
       (SELECT 'I' AS dir, 1 AS seq, 'cname' AS name, 460 AS sqltype, 9 AS sqllen UNION ALL
        SELECT 'I', 2, 'tname', 460, 19 UNION ALL SELECT 'I', 3, 't1', 452, 1 UNION ALL
        SELECT 'I', 4, 't2', 452, 1 UNION ALL
        SELECT 'O', 1, 'tbcreator', 460, 9 UNION ALL SELECT 'O', 2, 'tbname', 460, 19 UNION ALL
        SELECT 'O', 3, 't1', 452, 1) h;

-- The view text cursors.
INSERT INTO t_mvs_hostvar (s61, dir, seq, name, sqltype, sqllen)
  SELECT s.value, h.dir, h.seq, h.name, h.sqltype, h.sqllen
  FROM json_each('[5, 7]') s,
       (SELECT 'I' AS dir, 1 AS seq, 'cname' AS name, 460 AS sqltype, 9 AS sqllen UNION ALL
        SELECT 'I', 2, 'tname', 460, 19 UNION ALL SELECT 'O', 1, 'seqno', 500, 2 UNION ALL
        SELECT 'O', 2, 'textlen', 496, 4 UNION ALL SELECT 'O', 3, 'chktext', 460, 3801) h;

-- The name space probes and the alias statements.
INSERT INTO t_mvs_hostvar (s61, dir, seq, name, sqltype, sqllen) VALUES
  (53, 'I', 1, 'cname', 460, 9), (53, 'I', 2, 'tname', 460, 19), (53, 'O', 1, 'type', 452, 1),
  (54, 'I', 1, 'cname', 460, 9), (54, 'I', 2, 'tname', 460, 19), (54, 'O', 1, 'card', 496, 4),
  (55, 'I', 1, 'chkname', 460, 129), (55, 'I', 2, 'tbcreator', 460, 9), (55, 'I', 3, 'tbname', 460, 19),
  (55, 'O', 1, 'card', 496, 4),
  (56, 'I', 1, 'cname', 460, 9), (56, 'I', 2, 'tbcreator', 460, 9), (56, 'I', 3, 'tbname', 460, 19),
  (56, 'O', 1, 'card', 496, 4),
  (57, 'I', 1, 'iname', 460, 19), (57, 'I', 2, 'icname', 460, 9),
  (57, 'O', 1, 'tbname', 460, 19), (57, 'O', 2, 'tbcreator', 460, 9),
  (58, 'I', 1, 'tsname', 460, 9), (58, 'I', 2, 'cname', 460, 9), (58, 'O', 1, 'card', 496, 4),
  (59, 'I', 1, 'gname', 460, 9), (59, 'O', 1, 'card', 496, 4),
  (60, 'I', 1, 'cname', 460, 9), (60, 'I', 2, 'tname', 460, 19), (60, 'I', 3, 'parcount', 500, 2),
  (60, 'O', 1, 'card', 496, 4),
  (61, 'I', 1, 'cname', 460, 9), (61, 'I', 2, 'tname', 460, 19), (61, 'O', 1, 'type', 452, 1),
  (62, 'I', 1, 'iname', 460, 19), (62, 'I', 2, 'icname', 460, 9),
  (62, 'O', 1, 'tbname', 460, 19), (62, 'O', 2, 'tbcreator', 460, 9), (62, 'O', 3, 't1', 452, 1),
  (62, 'O', 4, 't2', 452, 1), (62, 'O', 5, 't3', 452, 1),
  (63, 'I', 1, 'cname', 460, 9), (63, 'I', 2, 'tname', 460, 19), (63, 'O', 1, 'type', 452, 1),
  (74, 'I', 1, 'cname', 460, 9), (74, 'I', 2, 'tname', 460, 19), (74, 'O', 1, 't1', 452, 1);
INSERT INTO t_mvs_hostvar (s61, dir, seq, name, sqltype, sqllen)
  SELECT s.value, h.dir, h.seq, h.name, h.sqltype, h.sqllen
  FROM json_each('[73, 75, 76, 77, 78]') s,
       (SELECT 'I' AS dir, 1 AS seq, 'cname' AS name, 460 AS sqltype, 9 AS sqllen UNION ALL
        SELECT 'I', 2, 'tname', 460, 19 UNION ALL
        SELECT 'O', 1, 'tbcreator', 460, 9 UNION ALL SELECT 'O', 2, 'tbname', 460, 19 UNION ALL
        SELECT 'O', 3, 'icname', 460, 9 UNION ALL SELECT 'O', 4, 'iname', 460, 19 UNION ALL
        SELECT 'O', 5, 'tlabel', 460, 31) h;

-- 4.1 keeps no encoding scheme of a table; 5.1 and 4.1 read no distinct
-- type or LOB length of a column and no COPY of an index; 4.1 no piece size
-- of an index and no enforcing index of a relationship.
UPDATE t_mvs_hostvar SET cut = '4' WHERE s61 = 3 AND name = 'ccsid';
UPDATE t_mvs_hostvar SET cut = '54' WHERE s61 = 8 AND name IN ('tbcreator', 'tbname', 'textlen');
UPDATE t_mvs_hostvar SET cut = '54' WHERE s61 = 13 AND name = 't4';
UPDATE t_mvs_hostvar SET cut = '4' WHERE s61 = 13 AND name = 'piecesize';
UPDATE t_mvs_hostvar SET cut = '4' WHERE s61 IN (17, 41) AND name IN ('icname', 'iname');

-- A section's text in a release whose package cuts some of its columns.
CREATE TEMP TABLE t_mvs_section_rel (s61, rel, sql);
INSERT INTO t_mvs_section_rel VALUES
  (3, '4', 'SELECT keycolumns, keyobid, dbname, tsname, restrictdrop, auditing, datacapture, label, checks, edproc, valproc FROM mvs_systables WHERE name = ? AND creator = ?'),
  (8, '5', 'SELECT name, colno, coltype, length, scale, nulls, updates, "default", keyseq, foreignkey, fldproc FROM mvs_syscolumns WHERE tbcreator = ? AND tbname = ? ORDER BY colno'),
  (8, '4', 'SELECT name, colno, coltype, length, scale, nulls, updates, "default", keyseq, foreignkey, fldproc FROM mvs_syscolumns WHERE tbcreator = ? AND tbname = ? ORDER BY colno'),
  (13, '5', 'SELECT obid, uniquerule, indextype, eraserule, closerule, pgsize, dsetpass, bpool, piecesize FROM mvs_sysindexes WHERE tbcreator = ? AND tbname = ? ORDER BY creator, name'),
  (13, '4', 'SELECT obid, uniquerule, indextype, eraserule, closerule, pgsize, dsetpass, bpool FROM mvs_sysindexes WHERE tbcreator = ? AND tbname = ? ORDER BY creator, name'),
  (17, '4', 'SELECT creator, tbname, relname, reftbname, reftbcreator, colcount, deleterule, timestamp FROM mvs_sysrels WHERE creator = ? OR reftbcreator = ? ORDER BY creator, tbname, relname'),
  (41, '4', 'SELECT creator, tbname, relname, reftbname, reftbcreator, colcount, deleterule, timestamp FROM mvs_sysrels ORDER BY creator, tbname, relname'),
  (44, '5', 'SELECT dbid, obid, implicit FROM mvs_systablespace WHERE dbname = ? AND name = ?'),
  (44, '4', 'SELECT dbid, obid, implicit FROM mvs_systablespace WHERE dbname = ? AND name = ?');

INSERT INTO db2_section
  SELECT '2', p.package, CASE p.rel WHEN '6' THEN s.s61 ELSE s.s51 END, s.call_type,
         coalesce((SELECT r.sql FROM t_mvs_section_rel r WHERE r.s61 = s.s61 AND r.rel = p.rel), s.sql)
  FROM t_mvs_section s, t_mvs_package p WHERE p.rel = '6' OR s.s51 IS NOT NULL;
INSERT INTO db2_hostvar
  SELECT '2', p.package, CASE p.rel WHEN '6' THEN s.s61 ELSE s.s51 END, h.dir,
         row_number() OVER (PARTITION BY p.package, h.s61, h.dir ORDER BY h.seq), h.name, h.sqltype, h.sqllen
  FROM t_mvs_hostvar h JOIN t_mvs_section s ON s.s61 = h.s61, t_mvs_package p
  WHERE (p.rel = '6' OR s.s51 IS NOT NULL) AND instr(h.cut, p.rel) = 0;
DROP TABLE t_mvs_hostvar;
DROP TABLE t_mvs_section;
DROP TABLE t_mvs_section_rel;
DROP TABLE t_mvs_package;
