-- RU0R2530: the package of the DB2 UDB 7.20 catalog driver (rx0css25), its
-- sections over the mirror catalog. Section 0 is the package set, served by
-- the runtime itself. 1 a table, view or alias; 2 its primary key's name;
-- 3 a table's storage, 4 its trigger counts (a row per event), 5 a view's
-- check option and text; 6 a view's text; 13 a table's primary key columns
-- in key order, 14 the key's name; 7 the columns of a table (type codes of 8
-- characters, as SYSCOLUMNS keeps them), 8 and 9 its
-- identity column's attributes (packed by the stand-in's packed31), 10 their
-- defaults, LOB options, partitioning key and DATALINK features; 19 to 22 the table list and 23 to 26 the
-- tables with a primary key, by exact or pattern creator and name; 11 the
-- indexes of a table and 12 an index's key columns in key order (included
-- ones last); 42 to 45 the indexes of the database of the unique rules sent,
-- 43 without the catalog's own (schemas SYSIBM, SYSCAT, SYSSTAT, SYSFUN), 44
-- without those named "SQL...", 45 without either, and 46 an index's key
-- columns for them; 15 the relationships in which a creator's table is the
-- parent or the dependent (the single "%" matches every creator), 16 a
-- relationship's key column count, 17 its foreign key columns and 18 its
-- parent key's, each with its position in the key; 27 to 34 the foreign
-- keys by exact or pattern creator, table and relationship name; 35 and 36
-- the creators by exact or pattern name; 38 the check constraints of a
-- table, a row per column, a generated column's own row first, and 39 a
-- check's text; 77 an alias with its target, 78 the target's type, 79 to
-- 82 the aliases by exact or pattern creator and name; 61 the dependencies
-- of a creator's objects, the object needed first (views on what their
-- text names, aliases on their targets, triggers on their tables: each once
-- when the creator is on either side); 90 a sequence and 91 to 94 the
-- sequences by exact or pattern schema and name; 65 the triggers of a
-- table (time, event, granularity, whether valid, the text's length in
-- bytes) and 66 a trigger's text; 73 to 76 the routines by exact or
-- pattern schema and name, functions when the first selectors are 'Y' and
-- 'N', procedures when the third is 'E'; 48 to 60 the name space check's
-- queries (48 the table name space, 49 a distinct type, 50 and 51 objects
-- named without a schema, 52 to 55 functions and procedures with and
-- without their parameters, 56 a table space, 57 a trigger and 58 an index
-- with their table, 59 a table's constraint, 60 a sequence); 67 the
-- specific functions of a name, 68 the count of a specific function's
-- parameter and result rows, 69 those rows, 70 a distinct type's source
-- type; 71 the specific procedures of a name and 72 a procedure's
-- parameters (the routine's name keys them by its first 18 characters);
-- 83 and 84 a procedure's text length and text with its body offset, 85
-- and 86 a function's, 87 its predicate's word, lengths and key, 88 and 89
-- the predicate's filter and WHEN texts (a routine is named by its specific
-- name, else the first specific routine of that name); 37 a
-- distinct type's source type; 40 a table space by name, 41 all table
-- spaces, 47 the database signature; 95 to 98 the distinct types by exact or
-- pattern schema and name.

INSERT INTO db2_pkgdef VALUES ('C', 'RU0R2530', 'sQ72rU0a');

-- The mirror keeps no partitioning maps, status, log or percent free: the
-- columns DB2 would give are answered as a plain table's. An alias gives its
-- target's name and creator.
INSERT INTO db2_section VALUES
  ('C', 'RU0R2530', 1, 24, 'SELECT type, colcount, tbspaceid, tableid, card, base_tabname, base_tabschema, keycolumns, keyindexid, ''N'', NULL, ''N'', ''N'', -1, CASE WHEN keyindexid IS NULL THEN 0 ELSE 1 END FROM udb_tables WHERE tabname = ? AND tabschema = ?'),
  ('C', 'RU0R2530', 2, 24, 'SELECT constname FROM udb_tabconst WHERE tabschema = ? AND tabname = ? AND type = ''P'''),
  ('C', 'RU0R2530', 19, 26, 'SELECT tabschema, tabname, card, type FROM udb_tables WHERE tabschema = ? AND tabname = ? AND type IN (?, ?, ?) ORDER BY tabschema, tabname'),
  ('C', 'RU0R2530', 20, 26, 'SELECT tabschema, tabname, card, type FROM udb_tables WHERE tabschema LIKE ? AND tabname = ? AND type IN (?, ?, ?) ORDER BY tabschema, tabname'),
  ('C', 'RU0R2530', 21, 26, 'SELECT tabschema, tabname, card, type FROM udb_tables WHERE tabschema = ? AND tabname LIKE ? AND type IN (?, ?, ?) ORDER BY tabschema, tabname'),
  ('C', 'RU0R2530', 3, 24, 'SELECT t.tbspace, NULL, NULL, (SELECT count(*) FROM udb_checks c WHERE c.tabschema = t.tabschema AND c.tabname = t.tabname), ''N'', ''N'' FROM udb_tables t WHERE t.tabname = ? AND t.tabschema = ?'),
  ('C', 'RU0R2530', 4, 26, 'SELECT count(*), 0, 0 FROM udb_triggers WHERE tabschema = ? AND tabname = ? AND trigevent = ''I'' UNION ALL SELECT 0, count(*), 0 FROM udb_triggers WHERE tabschema = ? AND tabname = ? AND trigevent = ''U'' UNION ALL SELECT 0, 0, count(*) FROM udb_triggers WHERE tabschema = ? AND tabname = ? AND trigevent = ''D'''),
  ('C', 'RU0R2530', 5, 24, 'SELECT viewcheck, text FROM udb_views WHERE viewschema = ? AND viewname = ?'),
  ('C', 'RU0R2530', 6, 24, 'SELECT text FROM udb_views WHERE viewschema = ? AND viewname = ?'),
  ('C', 'RU0R2530', 40, 24, 'SELECT min(tbspaceid), ''D'' FROM udb_tables WHERE tbspace = ? HAVING count(*) > 0'),
  ('C', 'RU0R2530', 41, 26, 'SELECT DISTINCT tbspace, ''D'' FROM udb_tables WHERE tbspace IS NOT NULL ORDER BY tbspace'),
  ('C', 'RU0R2530', 47, 24, 'SELECT ''VYMDB2 '' || value FROM fixture WHERE key = ''version'''),
  ('C', 'RU0R2530', 22, 26, 'SELECT tabschema, tabname, card, type FROM udb_tables WHERE tabschema LIKE ? AND tabname LIKE ? AND type IN (?, ?, ?) ORDER BY tabschema, tabname'),
  ('C', 'RU0R2530', 13, 26, 'SELECT k.colname, k.colseq FROM udb_keycoluse k JOIN udb_tabconst c ON c.constname = k.constname AND c.tabschema = k.tabschema AND c.tabname = k.tabname WHERE c.tabschema = ? AND c.tabname = ? AND c.type = ''P'' ORDER BY k.colseq'),
  ('C', 'RU0R2530', 14, 24, 'SELECT constname FROM udb_tabconst WHERE tabschema = ? AND tabname = ? AND type = ''P'''),
  ('C', 'RU0R2530', 23, 26, 'SELECT tabschema, tabname FROM udb_tabconst WHERE type = ''P'' AND tabschema = ? AND tabname = ? ORDER BY tabschema, tabname'),
  ('C', 'RU0R2530', 24, 26, 'SELECT tabschema, tabname FROM udb_tabconst WHERE type = ''P'' AND tabschema LIKE ? AND tabname = ? ORDER BY tabschema, tabname'),
  ('C', 'RU0R2530', 25, 26, 'SELECT tabschema, tabname FROM udb_tabconst WHERE type = ''P'' AND tabschema = ? AND tabname LIKE ? ORDER BY tabschema, tabname'),
  ('C', 'RU0R2530', 26, 26, 'SELECT tabschema, tabname FROM udb_tabconst WHERE type = ''P'' AND tabschema LIKE ? AND tabname LIKE ? ORDER BY tabschema, tabname'),
  ('C', 'RU0R2530', 7, 26, 'SELECT c.colname, CASE COALESCE(d.sourcename, c.typename) WHEN ''TIMESTAMP'' THEN ''TIMESTMP'' WHEN ''LONG VARCHAR'' THEN ''LONGVAR'' WHEN ''VARGRAPHIC'' THEN ''VARGRAPH'' WHEN ''LONG VARGRAPHIC'' THEN ''LONGVARG'' ELSE COALESCE(d.sourcename, c.typename) END, c.nulls, COALESCE(d.codepage, c.codepage), COALESCE(d.length, c.length), COALESCE(d.scale, c.scale), c.colno, c.keyseq, c.typename, c.typeschema, length(c."default"), c.identity, c.generated FROM udb_columns c LEFT JOIN udb_datatypes d ON d.typeschema = c.typeschema AND d.typename = c.typename WHERE c.tabschema = ? AND c.tabname = ? ORDER BY c.colno'),
  ('C', 'RU0R2530', 8, 24, 'SELECT increment, cycle, cache, "order", packed31(start), packed31(maxvalue), packed31(minvalue) FROM udb_colidentattributes WHERE tabschema = ? AND tabname = ?'),
  ('C', 'RU0R2530', 9, 24, 'SELECT increment, cycle, cache, "order", packed31(start), packed31(maxvalue), packed31(minvalue) FROM udb_colidentattributes WHERE tabschema = ? AND tabname = ?'),
  ('C', 'RU0R2530', 10, 26, 'SELECT colno, length("default"), "default", logged, compact, partkeyseq, dl_features FROM udb_columns WHERE tabschema = ? AND tabname = ? ORDER BY colno'),
  ('C', 'RU0R2530', 37, 24, 'SELECT sourcename, length, scale, codepage FROM udb_datatypes WHERE typeschema = ? AND typename = ? AND metatype = ''T'''),
  ('C', 'RU0R2530', 95, 26, 'SELECT typeschema, typename FROM udb_datatypes WHERE metatype = ''T'' AND typeschema = ? AND typename = ? ORDER BY typeschema, typename'),
  ('C', 'RU0R2530', 96, 26, 'SELECT typeschema, typename FROM udb_datatypes WHERE metatype = ''T'' AND typeschema LIKE ? AND typename = ? ORDER BY typeschema, typename'),
  ('C', 'RU0R2530', 97, 26, 'SELECT typeschema, typename FROM udb_datatypes WHERE metatype = ''T'' AND typeschema = ? AND typename LIKE ? ORDER BY typeschema, typename'),
  ('C', 'RU0R2530', 98, 26, 'SELECT typeschema, typename FROM udb_datatypes WHERE metatype = ''T'' AND typeschema LIKE ? AND typename LIKE ? ORDER BY typeschema, typename'),
  ('C', 'RU0R2530', 11, 26, 'SELECT indschema, indname, uniquerule, iid, userdefined, system_required, pctfree, CASE indextype WHEN ''CLUS'' THEN ''C'' ELSE ''R'' END, colcount, CASE uniquerule WHEN ''D'' THEN -1 ELSE COALESCE(uniquecolcount, colcount) END, minpctused, reverse_scans FROM udb_indexes WHERE tabschema = ? AND tabname = ? ORDER BY indschema, indname'),
  ('C', 'RU0R2530', 12, 26, 'SELECT colname, colseq, colorder FROM udb_indexcoluse WHERE indschema = ? AND indname = ? ORDER BY colseq'),
  ('C', 'RU0R2530', 42, 26, 'SELECT i.indschema, i.tabname, i.indname, COALESCE(s.owner, i.indschema), i.colcount, i.uniquerule FROM udb_indexes i LEFT JOIN udb_schemata s ON s.schemaname = i.indschema WHERE i.uniquerule IN (?, ?, ?) ORDER BY i.indschema, i.tabname, i.indname'),
  ('C', 'RU0R2530', 43, 26, 'SELECT i.indschema, i.tabname, i.indname, COALESCE(s.owner, i.indschema), i.colcount, i.uniquerule FROM udb_indexes i LEFT JOIN udb_schemata s ON s.schemaname = i.indschema WHERE i.uniquerule IN (?, ?, ?) AND i.indschema NOT IN (''SYSIBM'', ''SYSCAT'', ''SYSSTAT'', ''SYSFUN'') ORDER BY i.indschema, i.tabname, i.indname'),
  ('C', 'RU0R2530', 44, 26, 'SELECT i.indschema, i.tabname, i.indname, COALESCE(s.owner, i.indschema), i.colcount, i.uniquerule FROM udb_indexes i LEFT JOIN udb_schemata s ON s.schemaname = i.indschema WHERE i.uniquerule IN (?, ?, ?) AND substr(i.indname, 1, 3) <> ''SQL'' ORDER BY i.indschema, i.tabname, i.indname'),
  ('C', 'RU0R2530', 45, 26, 'SELECT i.indschema, i.tabname, i.indname, COALESCE(s.owner, i.indschema), i.colcount, i.uniquerule FROM udb_indexes i LEFT JOIN udb_schemata s ON s.schemaname = i.indschema WHERE i.uniquerule IN (?, ?, ?) AND i.indschema NOT IN (''SYSIBM'', ''SYSCAT'', ''SYSSTAT'', ''SYSFUN'') AND substr(i.indname, 1, 3) <> ''SQL'' ORDER BY i.indschema, i.tabname, i.indname'),
  ('C', 'RU0R2530', 46, 26, 'SELECT colname, colseq, colorder FROM udb_indexcoluse WHERE indschema = ? AND indname = ? ORDER BY colseq'),
  ('C', 'RU0R2530', 15, 26, 'SELECT tabschema, tabname, reftabschema, reftabname, constname, refkeyname, deleterule, updaterule FROM udb_references WHERE ? COLLATE RTRIM IN (''%'', tabschema) OR ? COLLATE RTRIM IN (''%'', reftabschema) ORDER BY tabschema, tabname, constname'),
  ('C', 'RU0R2530', 16, 24, 'SELECT colcount FROM udb_references WHERE tabschema = ? AND tabname = ? AND constname = ? AND reftabschema = ? AND reftabname = ? AND refkeyname = ?'),
  ('C', 'RU0R2530', 17, 26, 'SELECT colname, colseq FROM udb_keycoluse WHERE tabschema = ? AND tabname = ? AND constname = ? ORDER BY colseq'),
  ('C', 'RU0R2530', 18, 26, 'SELECT colname, colseq FROM udb_keycoluse WHERE tabschema = ? AND tabname = ? AND constname = ? ORDER BY colseq'),
  ('C', 'RU0R2530', 27, 26, 'SELECT tabschema, tabname, reftabschema, reftabname, constname FROM udb_references WHERE tabschema = ? AND tabname = ? AND constname = ? ORDER BY tabschema, tabname, constname'),
  ('C', 'RU0R2530', 28, 26, 'SELECT tabschema, tabname, reftabschema, reftabname, constname FROM udb_references WHERE tabschema LIKE ? AND tabname = ? AND constname = ? ORDER BY tabschema, tabname, constname'),
  ('C', 'RU0R2530', 29, 26, 'SELECT tabschema, tabname, reftabschema, reftabname, constname FROM udb_references WHERE tabschema = ? AND tabname LIKE ? AND constname = ? ORDER BY tabschema, tabname, constname'),
  ('C', 'RU0R2530', 30, 26, 'SELECT tabschema, tabname, reftabschema, reftabname, constname FROM udb_references WHERE tabschema LIKE ? AND tabname LIKE ? AND constname = ? ORDER BY tabschema, tabname, constname'),
  ('C', 'RU0R2530', 31, 26, 'SELECT tabschema, tabname, reftabschema, reftabname, constname FROM udb_references WHERE tabschema = ? AND tabname = ? AND constname LIKE ? ORDER BY tabschema, tabname, constname'),
  ('C', 'RU0R2530', 32, 26, 'SELECT tabschema, tabname, reftabschema, reftabname, constname FROM udb_references WHERE tabschema LIKE ? AND tabname = ? AND constname LIKE ? ORDER BY tabschema, tabname, constname'),
  ('C', 'RU0R2530', 33, 26, 'SELECT tabschema, tabname, reftabschema, reftabname, constname FROM udb_references WHERE tabschema = ? AND tabname LIKE ? AND constname LIKE ? ORDER BY tabschema, tabname, constname'),
  ('C', 'RU0R2530', 34, 26, 'SELECT tabschema, tabname, reftabschema, reftabname, constname FROM udb_references WHERE tabschema LIKE ? AND tabname LIKE ? AND constname LIKE ? ORDER BY tabschema, tabname, constname'),
  ('C', 'RU0R2530', 35, 26, 'SELECT schemaname FROM udb_schemata WHERE schemaname = ? ORDER BY schemaname'),
  ('C', 'RU0R2530', 36, 26, 'SELECT schemaname FROM udb_schemata WHERE schemaname LIKE ? ORDER BY schemaname'),
  ('C', 'RU0R2530', 38, 26, 'SELECT constname, colname, usage FROM udb_colchecks WHERE tabschema = ? AND tabname = ? ORDER BY constname, CASE usage WHEN ''T'' THEN 0 ELSE 1 END, colname'),
  ('C', 'RU0R2530', 39, 24, 'SELECT text FROM udb_checks WHERE tabschema = ? AND tabname = ? AND constname = ?'),
  ('C', 'RU0R2530', 61, 26, 'SELECT bschema, bname, btype, tabschema, tabname, dtype FROM udb_tabdep WHERE bschema = ? UNION ALL SELECT bschema, bname, btype, tabschema, tabname, dtype FROM udb_tabdep WHERE tabschema = ? AND bschema <> ? UNION ALL SELECT a.base_tabschema, a.base_tabname, b.type, a.tabschema, a.tabname, ''A'' FROM udb_tables a LEFT JOIN udb_tables b ON b.tabschema = a.base_tabschema AND b.tabname = a.base_tabname WHERE a.type = ''A'' AND a.base_tabschema = ? UNION ALL SELECT a.base_tabschema, a.base_tabname, b.type, a.tabschema, a.tabname, ''A'' FROM udb_tables a LEFT JOIN udb_tables b ON b.tabschema = a.base_tabschema AND b.tabname = a.base_tabname WHERE a.type = ''A'' AND a.tabschema = ? AND a.base_tabschema <> ? UNION ALL SELECT tabschema, tabname, ''T'', trigschema, trigname, ''R'' FROM udb_triggers WHERE tabschema = ? UNION ALL SELECT tabschema, tabname, ''T'', trigschema, trigname, ''R'' FROM udb_triggers WHERE trigschema = ? AND tabschema <> ?'),
  ('C', 'RU0R2530', 90, 24, 'SELECT seqid, sourcetypeid, cycle, cache, "order", typename, typeschema, increment, datatypeid, CAST(char(precision) AS BLOB), CASE typeof(start) WHEN ''blob'' THEN start ELSE packed31(start) END, CASE typeof(maxvalue) WHEN ''blob'' THEN maxvalue ELSE packed31(maxvalue) END, CASE typeof(minvalue) WHEN ''blob'' THEN minvalue ELSE packed31(minvalue) END FROM udb_sequences WHERE seqschema = ? AND seqname = ?'),
  ('C', 'RU0R2530', 91, 26, 'SELECT seqname, seqschema, sourcetypeid, cycle, cache, "order", typename, typeschema, increment, CAST(char(precision) AS BLOB), CASE typeof(start) WHEN ''blob'' THEN start ELSE packed31(start) END, CASE typeof(maxvalue) WHEN ''blob'' THEN maxvalue ELSE packed31(maxvalue) END, CASE typeof(minvalue) WHEN ''blob'' THEN minvalue ELSE packed31(minvalue) END FROM udb_sequences WHERE seqschema = ? AND seqname = ? ORDER BY seqschema, seqname'),
  ('C', 'RU0R2530', 92, 26, 'SELECT seqname, seqschema, sourcetypeid, cycle, cache, "order", typename, typeschema, increment, CAST(char(precision) AS BLOB), CASE typeof(start) WHEN ''blob'' THEN start ELSE packed31(start) END, CASE typeof(maxvalue) WHEN ''blob'' THEN maxvalue ELSE packed31(maxvalue) END, CASE typeof(minvalue) WHEN ''blob'' THEN minvalue ELSE packed31(minvalue) END FROM udb_sequences WHERE seqschema LIKE ? AND seqname = ? ORDER BY seqschema, seqname'),
  ('C', 'RU0R2530', 93, 26, 'SELECT seqname, seqschema, sourcetypeid, cycle, cache, "order", typename, typeschema, increment, CAST(char(precision) AS BLOB), CASE typeof(start) WHEN ''blob'' THEN start ELSE packed31(start) END, CASE typeof(maxvalue) WHEN ''blob'' THEN maxvalue ELSE packed31(maxvalue) END, CASE typeof(minvalue) WHEN ''blob'' THEN minvalue ELSE packed31(minvalue) END FROM udb_sequences WHERE seqschema = ? AND seqname LIKE ? ORDER BY seqschema, seqname'),
  ('C', 'RU0R2530', 94, 26, 'SELECT seqname, seqschema, sourcetypeid, cycle, cache, "order", typename, typeschema, increment, CAST(char(precision) AS BLOB), CASE typeof(start) WHEN ''blob'' THEN start ELSE packed31(start) END, CASE typeof(maxvalue) WHEN ''blob'' THEN maxvalue ELSE packed31(maxvalue) END, CASE typeof(minvalue) WHEN ''blob'' THEN minvalue ELSE packed31(minvalue) END FROM udb_sequences WHERE seqschema LIKE ? AND seqname LIKE ? ORDER BY seqschema, seqname'),
  ('C', 'RU0R2530', 77, 24, 'SELECT tabschema, tabname, base_tabschema, base_tabname FROM udb_tables WHERE tabschema = ? AND tabname = ? AND type = ''A'''),
  ('C', 'RU0R2530', 78, 24, 'SELECT type FROM udb_tables WHERE tabschema = ? AND tabname = ?'),
  ('C', 'RU0R2530', 79, 26, 'SELECT tabschema, tabname, base_tabschema, base_tabname FROM udb_tables WHERE type = ''A'' AND tabschema = ? AND tabname = ? ORDER BY tabschema, tabname'),
  ('C', 'RU0R2530', 80, 26, 'SELECT tabschema, tabname, base_tabschema, base_tabname FROM udb_tables WHERE type = ''A'' AND tabschema LIKE ? AND tabname = ? ORDER BY tabschema, tabname'),
  ('C', 'RU0R2530', 81, 26, 'SELECT tabschema, tabname, base_tabschema, base_tabname FROM udb_tables WHERE type = ''A'' AND tabschema = ? AND tabname LIKE ? ORDER BY tabschema, tabname'),
  ('C', 'RU0R2530', 82, 26, 'SELECT tabschema, tabname, base_tabschema, base_tabname FROM udb_tables WHERE type = ''A'' AND tabschema LIKE ? AND tabname LIKE ? ORDER BY tabschema, tabname'),
  ('C', 'RU0R2530', 65, 26, 'SELECT trigschema, trigname, trigtime, trigevent, granularity, valid, length(CAST(text AS BLOB)) FROM udb_triggers WHERE tabschema = ? AND tabname = ? ORDER BY trigschema, trigname'),
  ('C', 'RU0R2530', 66, 24, 'SELECT text FROM udb_triggers WHERE trigschema = ? AND trigname = ?'),
  ('C', 'RU0R2530', 73, 26, 'SELECT routineschema, routinename, routinetype FROM udb_routines WHERE routinetype = ''F'' AND routineschema = ? AND routinename = ? AND ? = ''Y'' AND ? = ''N'' UNION SELECT routineschema, routinename, routinetype FROM udb_routines WHERE routinetype = ''P'' AND routineschema = ? AND routinename = ? AND ? = ''E'' ORDER BY 3, 1, 2'),
  ('C', 'RU0R2530', 74, 26, 'SELECT routineschema, routinename, routinetype FROM udb_routines WHERE routinetype = ''F'' AND routineschema LIKE ? AND routinename = ? AND ? = ''Y'' AND ? = ''N'' UNION SELECT routineschema, routinename, routinetype FROM udb_routines WHERE routinetype = ''P'' AND routineschema LIKE ? AND routinename = ? AND ? = ''E'' ORDER BY 3, 1, 2'),
  ('C', 'RU0R2530', 75, 26, 'SELECT routineschema, routinename, routinetype FROM udb_routines WHERE routinetype = ''F'' AND routineschema = ? AND routinename LIKE ? AND ? = ''Y'' AND ? = ''N'' UNION SELECT routineschema, routinename, routinetype FROM udb_routines WHERE routinetype = ''P'' AND routineschema = ? AND routinename LIKE ? AND ? = ''E'' ORDER BY 3, 1, 2'),
  ('C', 'RU0R2530', 76, 26, 'SELECT routineschema, routinename, routinetype FROM udb_routines WHERE routinetype = ''F'' AND routineschema LIKE ? AND routinename LIKE ? AND ? = ''Y'' AND ? = ''N'' UNION SELECT routineschema, routinename, routinetype FROM udb_routines WHERE routinetype = ''P'' AND routineschema LIKE ? AND routinename LIKE ? AND ? = ''E'' ORDER BY 3, 1, 2'),
  ('C', 'RU0R2530', 48, 24, 'SELECT type FROM udb_tables WHERE tabschema = ? AND tabname = ?'),
  ('C', 'RU0R2530', 49, 24, 'SELECT count(*) FROM udb_datatypes WHERE typeschema = ? AND typename = ?'),
  ('C', 'RU0R2530', 50, 24, 'SELECT count(*) FROM udb_named WHERE objtype = 23 AND name = ?'),
  ('C', 'RU0R2530', 51, 24, 'SELECT count(*) FROM udb_named WHERE objtype = 24 AND name = ?'),
  ('C', 'RU0R2530', 52, 24, 'SELECT count(*) FROM udb_routines WHERE routinetype = ''F'' AND routineschema = ? AND routinename = ? AND parm_count = ? AND upper(parm_signature) = hex(CAST(? AS BLOB))'),
  ('C', 'RU0R2530', 53, 24, 'SELECT count(*) FROM udb_routines WHERE routinetype = ''F'' AND routineschema = ? AND routinename = ?'),
  ('C', 'RU0R2530', 54, 24, 'SELECT count(*) FROM udb_routines WHERE routinetype = ''P'' AND routineschema = ? AND routinename = ? AND parm_count = ?'),
  ('C', 'RU0R2530', 55, 24, 'SELECT count(*) FROM udb_routines WHERE routinetype = ''P'' AND routineschema = ? AND routinename = ?'),
  ('C', 'RU0R2530', 56, 24, 'SELECT count(*) FROM udb_tables WHERE tbspace = ?'),
  ('C', 'RU0R2530', 57, 24, 'SELECT tabname, tabschema, trigevent, trigtime, granularity FROM udb_triggers WHERE trigname = ? AND trigschema = ?'),
  ('C', 'RU0R2530', 58, 24, 'SELECT tabname, tabschema FROM udb_indexes WHERE indname = ? AND indschema = ?'),
  ('C', 'RU0R2530', 59, 24, 'SELECT type FROM (SELECT constname, tabschema, tabname, type FROM udb_tabconst UNION ALL SELECT constname, tabschema, tabname, ''K'' FROM udb_checks) WHERE constname = ? AND tabschema = ? AND tabname = ?'),
  ('C', 'RU0R2530', 60, 24, 'SELECT ''S'' FROM udb_sequences WHERE seqschema = ? AND seqname = ?'),
  ('C', 'RU0R2530', 67, 26, 'SELECT routineschema, routinename, specificname, origin, functiontype, parm_count, CASE deterministic WHEN ''Y'' THEN ''N'' ELSE ''Y'' END, external_action, fenced, null_call, scratchpad, final_call, parallel, sql_data_access, dbinfo, cardinality, language, parm_style, implementation, sourceschema, sourcespecific FROM udb_routines WHERE routinetype = ''F'' AND routineschema = ? AND routinename = ? ORDER BY specificname'),
  ('C', 'RU0R2530', 68, 24, 'SELECT count(*) FROM udb_routineparms p JOIN udb_routines r ON r.routineschema = p.routineschema AND r.specificname = p.specificname WHERE r.routineschema = ? AND substr(r.routinename, 1, 18) = ? AND r.specificname = ?'),
  ('C', 'RU0R2530', 69, 26, 'SELECT p.rowtype, p.ordinal, p.typeschema, p.typename, p.length, p.scale, p.codepage, p.parmname, p.locator, NULL FROM udb_routineparms p JOIN udb_routines r ON r.routineschema = p.routineschema AND r.specificname = p.specificname WHERE r.routineschema = ? AND substr(r.routinename, 1, 18) = ? AND r.specificname = ? ORDER BY p.rowtype <> ''P'', p.rowtype, p.ordinal'),
  ('C', 'RU0R2530', 70, 24, 'SELECT sourcename, length, scale FROM udb_datatypes WHERE typeschema = ? AND typename = ?'),
  ('C', 'RU0R2530', 71, 26, 'SELECT routineschema, routinename, specificname, parm_count, result_sets, deterministic, fenced, null_call, dbinfo, language, parm_style, implementation, program_type, sql_data_access FROM udb_routines WHERE routinetype = ''P'' AND routineschema = ? AND routinename = ? ORDER BY specificname'),
  ('C', 'RU0R2530', 72, 26, 'SELECT p.ordinal, p.typeschema, p.typename, p.length, p.scale, p.codepage, COALESCE(p.parmname, ''''), p.parm_mode FROM udb_routineparms p JOIN udb_routines r ON r.routineschema = p.routineschema AND r.specificname = p.specificname WHERE r.routineschema = ? AND substr(r.routinename, 1, 18) = ? AND r.specificname = ? ORDER BY p.ordinal'),
  ('C', 'RU0R2530', 83, 24, 'WITH k(s, n) AS (SELECT ?, ?) SELECT length(CAST(r.text AS BLOB)) FROM udb_routines r, k WHERE r.routinetype = ''P'' AND r.routineschema = k.s AND r.specificname = COALESCE((SELECT specificname FROM udb_routines WHERE routinetype = ''P'' AND routineschema = k.s AND specificname = k.n), (SELECT min(specificname) FROM udb_routines WHERE routinetype = ''P'' AND routineschema = k.s AND routinename = k.n))'),
  ('C', 'RU0R2530', 84, 24, 'WITH k(s, n) AS (SELECT ?, ?) SELECT r.text, r.body_offset FROM udb_routines r, k WHERE r.routinetype = ''P'' AND r.routineschema = k.s AND r.specificname = COALESCE((SELECT specificname FROM udb_routines WHERE routinetype = ''P'' AND routineschema = k.s AND specificname = k.n), (SELECT min(specificname) FROM udb_routines WHERE routinetype = ''P'' AND routineschema = k.s AND routinename = k.n))'),
  ('C', 'RU0R2530', 85, 24, 'WITH k(s, n) AS (SELECT ?, ?) SELECT length(CAST(r.text AS BLOB)) FROM udb_routines r, k WHERE r.routinetype = ''F'' AND r.routineschema = k.s AND r.specificname = COALESCE((SELECT specificname FROM udb_routines WHERE routinetype = ''F'' AND routineschema = k.s AND specificname = k.n), (SELECT min(specificname) FROM udb_routines WHERE routinetype = ''F'' AND routineschema = k.s AND routinename = k.n))'),
  ('C', 'RU0R2530', 86, 24, 'WITH k(s, n) AS (SELECT ?, ?) SELECT r.text FROM udb_routines r, k WHERE r.routinetype = ''F'' AND r.routineschema = k.s AND r.specificname = COALESCE((SELECT specificname FROM udb_routines WHERE routinetype = ''F'' AND routineschema = k.s AND specificname = k.n), (SELECT min(specificname) FROM udb_routines WHERE routinetype = ''F'' AND routineschema = k.s AND routinename = k.n))'),
  ('C', 'RU0R2530', 87, 24, 'WITH k(s, n) AS (SELECT ?, ?) SELECT r.pred_word, length(CAST(r.pred_when AS BLOB)), length(CAST(r.pred_filter AS BLOB)), r.rowid FROM udb_routines r, k WHERE r.routinetype = ''F'' AND r.routineschema = k.s AND r.specificname = COALESCE((SELECT specificname FROM udb_routines WHERE routinetype = ''F'' AND routineschema = k.s AND specificname = k.n), (SELECT min(specificname) FROM udb_routines WHERE routinetype = ''F'' AND routineschema = k.s AND routinename = k.n)) AND r.pred_word IS NOT NULL'),
  ('C', 'RU0R2530', 88, 24, 'SELECT pred_filter FROM udb_routines WHERE rowid = ?'),
  ('C', 'RU0R2530', 89, 24, 'SELECT pred_when FROM udb_routines WHERE rowid = ?');

-- Host variables as the driver declares them.
CREATE TEMP TABLE t_hostvar (section, dir, seq, name, sqltype, sqllen);
INSERT INTO t_hostvar VALUES
  (1, 'I', 1, 'tname', 460, 129), (1, 'I', 2, 'cname', 460, 129),
  (1, 'O', 1, 'type', 452, 1), (1, 'O', 2, 'colcount', 500, 2), (1, 'O', 3, 'fid', 500, 2),
  (1, 'O', 4, 'tid', 500, 2), (1, 'O', 5, 'card', 496, 4), (1, 'O', 6, 'bname', 461, 129),
  (1, 'O', 7, 'bschema', 461, 129), (1, 'O', 8, 'keycolumns', 501, 2), (1, 'O', 9, 'keyobid', 501, 2),
  (1, 'O', 10, 't1', 452, 1), (1, 'O', 11, 'pmapid', 501, 2), (1, 'O', 12, 't2', 452, 1),
  (1, 'O', 13, 't3', 452, 1), (1, 'O', 14, 'pctfree', 500, 2), (1, 'O', 15, 'keyunique', 500, 2),
  (2, 'I', 1, 'cname', 460, 129), (2, 'I', 2, 'tname', 460, 129),
  (2, 'O', 1, 'iname', 460, 19),
  (3, 'I', 1, 'tname', 460, 129), (3, 'I', 2, 'cname', 460, 129),
  (3, 'O', 1, 'bname', 461, 129), (3, 'O', 2, 'iname', 461, 19), (3, 'O', 3, 'typename', 461, 19),
  (3, 'O', 4, 'checkcount', 500, 2), (3, 'O', 5, 't1', 452, 1), (3, 'O', 6, 't2', 452, 1),
  (4, 'I', 1, 'cname', 460, 129), (4, 'I', 2, 'tname', 460, 129), (4, 'I', 3, 'cname', 460, 129),
  (4, 'I', 4, 'tname', 460, 129), (4, 'I', 5, 'cname', 460, 129), (4, 'I', 6, 'tname', 460, 129),
  (4, 'O', 1, 'trigcntI', 496, 4), (4, 'O', 2, 'trigcntU', 496, 4), (4, 'O', 3, 'trigcntD', 496, 4),
  (5, 'I', 1, 'cname', 460, 129), (5, 'I', 2, 'tname', 460, 129), (5, 'O', 1, 't1', 452, 1),
  (5, 'O', 2, 'textclob', 408, 65536),
  (6, 'I', 1, 'cname', 460, 129), (6, 'I', 2, 'tname', 460, 129), (6, 'O', 1, 'textclob', 408, 65536),
  (40, 'I', 1, 'bname', 460, 129), (40, 'O', 1, 'longlength', 496, 4), (40, 'O', 2, 't1', 452, 1),
  (41, 'O', 1, 'bname', 460, 129), (41, 'O', 2, 't1', 452, 1),
  (47, 'O', 1, 'colname', 460, 31),
  (13, 'I', 1, 'cname', 460, 129), (13, 'I', 2, 'tname', 460, 129),
  (13, 'O', 1, 'colname', 460, 31), (13, 'O', 2, 'keyseq', 501, 2),
  (14, 'I', 1, 'cname', 460, 129), (14, 'I', 2, 'tname', 460, 129), (14, 'O', 1, 'iname', 460, 19),
  (7, 'I', 1, 'cname', 460, 129), (7, 'I', 2, 'tname', 460, 129),
  (7, 'O', 1, 'colname', 460, 31), (7, 'O', 2, 'dattype', 460, 19), (7, 'O', 3, 't1', 452, 1),
  (7, 'O', 4, 'codepage', 500, 2), (7, 'O', 5, 'longlength', 496, 4), (7, 'O', 6, 'scale', 500, 2),
  (7, 'O', 7, 'colno', 500, 2), (7, 'O', 8, 'keyseq', 501, 2), (7, 'O', 9, 'typename', 460, 19),
  (7, 'O', 10, 'bschema', 460, 129), (7, 'O', 11, 'defaultlen', 497, 4), (7, 'O', 12, 't2', 452, 1),
  (7, 'O', 13, 't3', 452, 1),
  (10, 'I', 1, 'cname', 460, 129), (10, 'I', 2, 'tname', 460, 129),
  (10, 'O', 1, 'colno', 500, 2), (10, 'O', 2, 'defaultlen', 497, 4), (10, 'O', 3, 'defaultval', 461, 255),
  (10, 'O', 4, 't1', 452, 1), (10, 'O', 5, 't2', 452, 1), (10, 'O', 6, 'partseq', 501, 2),
  (10, 'O', 7, 'dlfeatures', 461, 10),
  (37, 'I', 1, 'cname', 460, 129), (37, 'I', 2, 'tname', 460, 129), (37, 'O', 1, 'typename', 460, 19),
  (37, 'O', 2, 'longlength', 496, 4), (37, 'O', 3, 'scale', 500, 2), (37, 'O', 4, 'codepage', 500, 2);
INSERT INTO t_hostvar SELECT s.section, h.dir, h.seq, h.name, h.sqltype, h.sqllen
  FROM (SELECT 8 AS section UNION ALL SELECT 9) s,
       (SELECT 'I' AS dir, 1 AS seq, 'cname' AS name, 460 AS sqltype, 129 AS sqllen
        UNION ALL SELECT 'I', 2, 'tname', 460, 129
        UNION ALL SELECT 'O', 1, 'seqincr', 496, 4 UNION ALL SELECT 'O', 2, 't1', 452, 1
        UNION ALL SELECT 'O', 3, 'cache', 496, 4 UNION ALL SELECT 'O', 4, 't2', 452, 1
        UNION ALL SELECT 'O', 5, 'startvalblob', 404, 16 UNION ALL SELECT 'O', 6, 'maxvalblob', 404, 16
        UNION ALL SELECT 'O', 7, 'minvalblob', 404, 16) h;
INSERT INTO t_hostvar SELECT s.section, h.dir, h.seq, h.name, h.sqltype, h.sqllen
  FROM (SELECT 95 AS section UNION ALL SELECT 96 UNION ALL SELECT 97 UNION ALL SELECT 98) s,
       (SELECT 'I' AS dir, 1 AS seq, 'cname' AS name, 460 AS sqltype, 129 AS sqllen
        UNION ALL SELECT 'I', 2, 'tname', 460, 129
        UNION ALL SELECT 'O', 1, 'bschema', 460, 129 UNION ALL SELECT 'O', 2, 'typename', 460, 19) h;
INSERT INTO t_hostvar SELECT s.section, h.dir, h.seq, h.name, h.sqltype, h.sqllen
  FROM (SELECT 23 AS section UNION ALL SELECT 24 UNION ALL SELECT 25 UNION ALL SELECT 26) s,
       (SELECT 'I' AS dir, 1 AS seq, 'cname' AS name, 460 AS sqltype, 129 AS sqllen
        UNION ALL SELECT 'I', 2, 'tname', 460, 129
        UNION ALL SELECT 'O', 1, 'bschema', 460, 129 UNION ALL SELECT 'O', 2, 'bname', 460, 129) h;
INSERT INTO t_hostvar SELECT s.section, h.dir, h.seq, h.name, h.sqltype, h.sqllen
  FROM (SELECT 19 AS section UNION ALL SELECT 20 UNION ALL SELECT 21 UNION ALL SELECT 22) s,
       (SELECT 'I' AS dir, 1 AS seq, 'cname' AS name, 460 AS sqltype, 129 AS sqllen
        UNION ALL SELECT 'I', 2, 'tname', 460, 129 UNION ALL SELECT 'I', 3, 't1', 452, 1
        UNION ALL SELECT 'I', 4, 't2', 452, 1 UNION ALL SELECT 'I', 5, 't3', 452, 1
        UNION ALL SELECT 'O', 1, 'bschema', 460, 129 UNION ALL SELECT 'O', 2, 'bname', 460, 129
        UNION ALL SELECT 'O', 3, 'card', 496, 4 UNION ALL SELECT 'O', 4, 'type', 452, 1) h;
INSERT INTO t_hostvar VALUES
  (11, 'I', 1, 'cname', 460, 129), (11, 'I', 2, 'tname', 460, 129),
  (11, 'O', 1, 'icname', 460, 129), (11, 'O', 2, 'iname', 460, 19), (11, 'O', 3, 't1', 452, 1),
  (11, 'O', 4, 'keyobid', 500, 2), (11, 'O', 5, 'userdef', 500, 2), (11, 'O', 6, 'sysreq', 500, 2),
  (11, 'O', 7, 'pctfree', 500, 2), (11, 'O', 8, 't2', 452, 1), (11, 'O', 9, 'keycolumns', 500, 2),
  (11, 'O', 10, 'keyunique', 500, 2), (11, 'O', 11, 'minpctused', 500, 2), (11, 'O', 12, 't3', 452, 1),
  (12, 'I', 1, 'ikcname', 460, 129), (12, 'I', 2, 'ikname', 460, 19),
  (12, 'O', 1, 'colname', 460, 31), (12, 'O', 2, 'keyseq', 500, 2), (12, 'O', 3, 't4', 452, 1),
  (46, 'I', 1, 'ikcname', 460, 129), (46, 'I', 2, 'ikname', 460, 19),
  (46, 'O', 1, 'colname', 460, 31), (46, 'O', 2, 'keyseq', 500, 2), (46, 'O', 3, 't5', 452, 1);
INSERT INTO t_hostvar SELECT s.section, h.dir, h.seq, h.name, h.sqltype, h.sqllen
  FROM (SELECT 42 AS section UNION ALL SELECT 43 UNION ALL SELECT 44 UNION ALL SELECT 45) s,
       (SELECT 'I' AS dir, 1 AS seq, 't1' AS name, 452 AS sqltype, 1 AS sqllen
        UNION ALL SELECT 'I', 2, 't2', 452, 1 UNION ALL SELECT 'I', 3, 't3', 452, 1
        UNION ALL SELECT 'O', 1, 'icname', 460, 129 UNION ALL SELECT 'O', 2, 'bname', 460, 129
        UNION ALL SELECT 'O', 3, 'iname', 460, 19 UNION ALL SELECT 'O', 4, 'bschema', 460, 129
        UNION ALL SELECT 'O', 5, 'colcount', 500, 2 UNION ALL SELECT 'O', 6, 't4', 452, 1) h;
INSERT INTO t_hostvar VALUES
  (15, 'I', 1, 'cname', 460, 129), (15, 'I', 2, 'cname', 460, 129),
  (15, 'O', 1, 'depcname', 460, 129), (15, 'O', 2, 'deptname', 460, 129), (15, 'O', 3, 'parcname', 460, 129),
  (15, 'O', 4, 'partname', 460, 129), (15, 'O', 5, 'relname', 460, 19), (15, 'O', 6, 'refname', 460, 19),
  (15, 'O', 7, 't1', 452, 1), (15, 'O', 8, 't2', 452, 1),
  (16, 'I', 1, 'depcname', 460, 129), (16, 'I', 2, 'deptname', 460, 129), (16, 'I', 3, 'relname', 460, 19),
  (16, 'I', 4, 'parcname', 460, 129), (16, 'I', 5, 'partname', 460, 129), (16, 'I', 6, 'refname', 460, 19),
  (16, 'O', 1, 'colcount', 500, 2),
  (17, 'I', 1, 'depcname', 460, 129), (17, 'I', 2, 'deptname', 460, 129), (17, 'I', 3, 'relname', 460, 19),
  (17, 'O', 1, 'colname', 460, 31), (17, 'O', 2, 'keyseq', 500, 2),
  (18, 'I', 1, 'parcname', 460, 129), (18, 'I', 2, 'partname', 460, 129), (18, 'I', 3, 'refname', 460, 19),
  (18, 'O', 1, 'colname', 460, 31), (18, 'O', 2, 'keyseq', 500, 2),
  (35, 'I', 1, 'cname', 460, 129), (35, 'O', 1, 'bschema', 460, 129),
  (36, 'I', 1, 'cname', 460, 129), (36, 'O', 1, 'bschema', 460, 129),
  (38, 'I', 1, 'cname', 460, 129), (38, 'I', 2, 'tname', 460, 129),
  (38, 'O', 1, 'bname', 460, 129), (38, 'O', 2, 'colname', 460, 31), (38, 'O', 3, 't1', 452, 1),
  (39, 'I', 1, 'cname', 460, 129), (39, 'I', 2, 'tname', 460, 129), (39, 'I', 3, 'bname', 460, 129),
  (39, 'O', 1, 'textclob', 408, 65536),
  (77, 'I', 1, 'cname', 460, 129), (77, 'I', 2, 'tname', 460, 129),
  (77, 'O', 1, 'bschema', 460, 129), (77, 'O', 2, 'bname', 460, 129), (77, 'O', 3, 'icname', 460, 129),
  (77, 'O', 4, 'iname', 460, 19),
  (78, 'I', 1, 'cname', 460, 129), (78, 'I', 2, 'tname', 460, 129), (78, 'O', 1, 't1', 452, 1),
  (65, 'I', 1, 'cname', 460, 129), (65, 'I', 2, 'tname', 460, 129),
  (65, 'O', 1, 'bschema', 460, 129), (65, 'O', 2, 'bname', 460, 129), (65, 'O', 3, 't1', 452, 1),
  (65, 'O', 4, 't2', 452, 1), (65, 'O', 5, 't3', 452, 1), (65, 'O', 6, 't4', 452, 1),
  (65, 'O', 7, 'longlength', 496, 4),
  (66, 'I', 1, 'cname', 460, 129), (66, 'I', 2, 'tname', 460, 129), (66, 'O', 1, 'textclob', 408, 65536),
  (48, 'I', 1, 'cname', 460, 129), (48, 'I', 2, 'tname', 460, 129), (48, 'O', 1, 'type', 452, 1),
  (49, 'I', 1, 'cname', 460, 129), (49, 'I', 2, 'tname', 460, 129), (49, 'O', 1, 'card', 496, 4),
  (50, 'I', 1, 'bname', 460, 129), (50, 'O', 1, 'card', 496, 4),
  (51, 'I', 1, 'bname', 460, 129), (51, 'O', 1, 'card', 496, 4),
  (52, 'I', 1, 'cname', 460, 129), (52, 'I', 2, 'tname', 460, 129), (52, 'I', 3, 'parm_count', 500, 2),
  (52, 'I', 4, 'parm_signature', 448, 180), (52, 'O', 1, 'card', 496, 4),
  (53, 'I', 1, 'cname', 460, 129), (53, 'I', 2, 'tname', 460, 129), (53, 'O', 1, 'card', 496, 4),
  (54, 'I', 1, 'cname', 460, 129), (54, 'I', 2, 'tname', 460, 129), (54, 'I', 3, 'parm_count', 500, 2),
  (54, 'O', 1, 'card', 496, 4),
  (55, 'I', 1, 'cname', 460, 129), (55, 'I', 2, 'tname', 460, 129), (55, 'O', 1, 'card', 496, 4),
  (56, 'I', 1, 'bname', 460, 129), (56, 'O', 1, 'card', 496, 4),
  (57, 'I', 1, 'iname', 460, 19), (57, 'I', 2, 'icname', 460, 129),
  (57, 'O', 1, 'tbname', 460, 129), (57, 'O', 2, 'tbcreator', 460, 129), (57, 'O', 3, 't1', 452, 1),
  (57, 'O', 4, 't2', 452, 1), (57, 'O', 5, 't3', 452, 1),
  (58, 'I', 1, 'iname', 460, 19), (58, 'I', 2, 'icname', 460, 129),
  (58, 'O', 1, 'tbname', 460, 129), (58, 'O', 2, 'tbcreator', 460, 129),
  (59, 'I', 1, 'bname', 460, 129), (59, 'I', 2, 'cname', 460, 129), (59, 'I', 3, 'tname', 460, 129),
  (59, 'O', 1, 'type', 452, 1),
  (60, 'I', 1, 'cname', 460, 129), (60, 'I', 2, 'tname', 460, 129), (60, 'O', 1, 'type', 452, 1),
  (67, 'I', 1, 'cname', 460, 129), (67, 'I', 2, 'tname', 460, 129),
  (67, 'O', 1, 'bschema', 460, 129), (67, 'O', 2, 'bname', 460, 129), (67, 'O', 3, 'colname', 460, 31),
  (67, 'O', 4, 't1', 452, 1), (67, 'O', 5, 't2', 452, 1), (67, 'O', 6, 'colcount', 500, 2),
  (67, 'O', 7, 't3', 452, 1), (67, 'O', 8, 't4', 452, 1), (67, 'O', 9, 't5', 452, 1), (67, 'O', 10, 't6', 452, 1),
  (67, 'O', 11, 't7', 452, 1), (67, 'O', 12, 't8', 452, 1), (67, 'O', 13, 't9', 452, 1),
  (67, 'O', 14, 't10', 452, 1), (67, 'O', 15, 't11', 452, 1), (67, 'O', 16, 'card', 496, 4),
  (67, 'O', 17, 'coltype', 460, 129), (67, 'O', 18, 'dattype', 460, 19), (67, 'O', 19, 'defaultval', 461, 255),
  (67, 'O', 20, 'icname', 461, 129), (67, 'O', 21, 'iname', 461, 19),
  (68, 'I', 1, 'fncowner', 460, 129), (68, 'I', 2, 'fncname', 460, 19), (68, 'I', 3, 'fncspec', 460, 19),
  (68, 'O', 1, 'tid', 500, 2),
  (69, 'I', 1, 'fncowner', 460, 129), (69, 'I', 2, 'fncname', 460, 19), (69, 'I', 3, 'fncspec', 460, 19),
  (69, 'O', 1, 't8', 452, 1), (69, 'O', 2, 'colno', 500, 2), (69, 'O', 3, 'coltype', 460, 129),
  (69, 'O', 4, 'typename', 460, 19), (69, 'O', 5, 'longlength', 496, 4), (69, 'O', 6, 'scale', 500, 2),
  (69, 'O', 7, 'codepage', 500, 2), (69, 'O', 8, 'colname', 461, 31), (69, 'O', 9, 't7', 452, 1),
  (69, 'O', 10, 'iname', 461, 19),
  (70, 'I', 1, 'coltype', 460, 129), (70, 'I', 2, 'typename', 460, 19),
  (70, 'O', 1, 'dattype', 460, 19), (70, 'O', 2, 'longlength', 496, 4), (70, 'O', 3, 'scale', 500, 2),
  (71, 'I', 1, 'cname', 460, 129), (71, 'I', 2, 'tname', 460, 129),
  (71, 'O', 1, 'bschema', 460, 129), (71, 'O', 2, 'bname', 460, 129), (71, 'O', 3, 'colname', 460, 31),
  (71, 'O', 4, 'colcount', 500, 2), (71, 'O', 5, 'tid', 500, 2), (71, 'O', 6, 't1', 452, 1),
  (71, 'O', 7, 't2', 452, 1), (71, 'O', 8, 't3', 452, 1), (71, 'O', 9, 't4', 452, 1),
  (71, 'O', 10, 'coltype', 460, 129), (71, 'O', 11, 'dattype', 460, 19), (71, 'O', 12, 'defaultval', 461, 255),
  (71, 'O', 13, 't5', 452, 1), (71, 'O', 14, 't6', 452, 1),
  (72, 'I', 1, 'fncowner', 460, 129), (72, 'I', 2, 'fncname', 460, 19), (72, 'I', 3, 'fncspec', 460, 19),
  (72, 'O', 1, 'colno', 500, 2), (72, 'O', 2, 'coltype', 460, 129), (72, 'O', 3, 'typename', 460, 19),
  (72, 'O', 4, 'longlength', 496, 4), (72, 'O', 5, 'scale', 500, 2), (72, 'O', 6, 'codepage', 500, 2),
  (72, 'O', 7, 'icname', 460, 129), (72, 'O', 8, 'prmode', 460, 6),
  (83, 'I', 1, 'cname', 460, 129), (83, 'I', 2, 'tname', 460, 129), (83, 'O', 1, 'lData', 497, 4),
  (84, 'I', 1, 'cname', 460, 129), (84, 'I', 2, 'tname', 460, 129), (84, 'O', 1, 'lobtext', 408, 1048576),
  (84, 'O', 2, 'longlength', 496, 4),
  (85, 'I', 1, 'cname', 460, 129), (85, 'I', 2, 'tname', 460, 129), (85, 'O', 1, 'lData', 497, 4),
  (86, 'I', 1, 'cname', 460, 129), (86, 'I', 2, 'tname', 460, 129), (86, 'O', 1, 'lobtext', 408, 1048576),
  (87, 'I', 1, 'cname', 460, 129), (87, 'I', 2, 'tname', 460, 129), (87, 'O', 1, 'dattype', 460, 19),
  (87, 'O', 2, 'defaultlen', 497, 4), (87, 'O', 3, 'lData', 497, 4), (87, 'O', 4, 'card', 496, 4),
  (88, 'I', 1, 'card', 496, 4), (88, 'O', 1, 'lobtext', 408, 1048576),
  (89, 'I', 1, 'card', 496, 4), (89, 'O', 1, 'lobtext', 408, 1048576);
INSERT INTO t_hostvar SELECT s.section, h.dir, h.seq, h.name, h.sqltype, h.sqllen
  FROM (SELECT 73 AS section UNION ALL SELECT 74 UNION ALL SELECT 75 UNION ALL SELECT 76) s,
       (SELECT 'I' AS dir, 1 AS seq, 'cname' AS name, 460 AS sqltype, 129 AS sqllen
        UNION ALL SELECT 'I', 2, 'tname', 460, 129 UNION ALL SELECT 'I', 3, 't1', 452, 1
        UNION ALL SELECT 'I', 4, 't2', 452, 1 UNION ALL SELECT 'I', 5, 'cname', 460, 129
        UNION ALL SELECT 'I', 6, 'tname', 460, 129 UNION ALL SELECT 'I', 7, 't3', 452, 1
        UNION ALL SELECT 'O', 1, 'bschema', 460, 129 UNION ALL SELECT 'O', 2, 'bname', 460, 129
        UNION ALL SELECT 'O', 3, 't1', 452, 1) h;
INSERT INTO t_hostvar SELECT s.section, h.dir, h.seq, h.name, h.sqltype, h.sqllen
  FROM (SELECT 79 AS section UNION ALL SELECT 80 UNION ALL SELECT 81 UNION ALL SELECT 82) s,
       (SELECT 'I' AS dir, 1 AS seq, 'cname' AS name, 460 AS sqltype, 129 AS sqllen
        UNION ALL SELECT 'I', 2, 'tname', 460, 129
        UNION ALL SELECT 'O', 1, 'bschema', 460, 129 UNION ALL SELECT 'O', 2, 'bname', 460, 129
        UNION ALL SELECT 'O', 3, 'icname', 460, 129 UNION ALL SELECT 'O', 4, 'iname', 460, 19) h;
INSERT INTO t_hostvar SELECT s.section, h.dir, h.seq, h.name, h.sqltype, h.sqllen
  FROM (SELECT 27 AS section UNION ALL SELECT 28 UNION ALL SELECT 29 UNION ALL SELECT 30 UNION ALL SELECT 31
        UNION ALL SELECT 32 UNION ALL SELECT 33 UNION ALL SELECT 34) s,
       (SELECT 'I' AS dir, 1 AS seq, 'cname' AS name, 460 AS sqltype, 129 AS sqllen
        UNION ALL SELECT 'I', 2, 'tname', 460, 129 UNION ALL SELECT 'I', 3, 'bname', 460, 129
        UNION ALL SELECT 'O', 1, 'depcname', 460, 129 UNION ALL SELECT 'O', 2, 'deptname', 460, 129
        UNION ALL SELECT 'O', 3, 'parcname', 460, 129 UNION ALL SELECT 'O', 4, 'partname', 460, 129
        UNION ALL SELECT 'O', 5, 'relname', 460, 19) h;
INSERT INTO t_hostvar VALUES
  (61, 'I', 1, 'cname', 460, 129), (61, 'I', 2, 'cname', 460, 129), (61, 'I', 3, 'cname', 460, 129),
  (61, 'I', 4, 'cname', 460, 129), (61, 'I', 5, 'cname', 460, 129), (61, 'I', 6, 'cname', 460, 129),
  (61, 'I', 7, 'cname', 460, 129), (61, 'I', 8, 'cname', 460, 129), (61, 'I', 9, 'cname', 460, 129),
  (61, 'O', 1, 'bschema', 460, 129), (61, 'O', 2, 'bname', 460, 129), (61, 'O', 3, 't1', 453, 1),
  (61, 'O', 4, 'tbcreator', 460, 129), (61, 'O', 5, 'tbname', 460, 129), (61, 'O', 6, 't2', 452, 1),
  (90, 'I', 1, 'cname', 460, 129), (90, 'I', 2, 'tname', 460, 129),
  (90, 'O', 1, 'card', 496, 4), (90, 'O', 2, 'pmapid', 501, 2), (90, 'O', 3, 't1', 452, 1),
  (90, 'O', 4, 'cache', 496, 4), (90, 'O', 5, 't2', 452, 1), (90, 'O', 6, 'dattype', 460, 19),
  (90, 'O', 7, 'bschema', 460, 129), (90, 'O', 8, 'seqincr', 496, 4), (90, 'O', 9, 'dtypeid', 496, 4),
  (90, 'O', 10, 'precisionblob', 404, 1), (90, 'O', 11, 'startvalblob', 404, 16),
  (90, 'O', 12, 'maxvalblob', 404, 16), (90, 'O', 13, 'minvalblob', 404, 16);
INSERT INTO t_hostvar SELECT s.section, h.dir, h.seq, h.name, h.sqltype, h.sqllen
  FROM (SELECT 91 AS section UNION ALL SELECT 92 UNION ALL SELECT 93 UNION ALL SELECT 94) s,
       (SELECT 'I' AS dir, 1 AS seq, 'cname' AS name, 460 AS sqltype, 129 AS sqllen
        UNION ALL SELECT 'I', 2, 'tname', 460, 129
        UNION ALL SELECT 'O', 1, 'tbname', 460, 129 UNION ALL SELECT 'O', 2, 'tbcreator', 460, 129
        UNION ALL SELECT 'O', 3, 'pmapid', 501, 2 UNION ALL SELECT 'O', 4, 't1', 452, 1
        UNION ALL SELECT 'O', 5, 'cache', 496, 4 UNION ALL SELECT 'O', 6, 't2', 452, 1
        UNION ALL SELECT 'O', 7, 'dattype', 460, 19 UNION ALL SELECT 'O', 8, 'bschema', 460, 129
        UNION ALL SELECT 'O', 9, 'seqincr', 496, 4 UNION ALL SELECT 'O', 10, 'precisionblob', 404, 1
        UNION ALL SELECT 'O', 11, 'startvalblob', 404, 16 UNION ALL SELECT 'O', 12, 'maxvalblob', 404, 16
        UNION ALL SELECT 'O', 13, 'minvalblob', 404, 16) h;
INSERT INTO db2_hostvar SELECT 'C', 'RU0R2530', section, dir, seq, name, sqltype, sqllen FROM t_hostvar;
DROP TABLE t_hostvar;

-- The statement numbers the 7.20 driver gives each section's lists (its
-- statement table in order; a list's OPEN and the SelMode sections after
-- it share their statement's).
CREATE TEMP TABLE t_stmtno (section INTEGER, dir TEXT, stmt INTEGER);
INSERT INTO t_stmtno VALUES
  (1, 'I', 2), (1, 'O', 2), (2, 'I', 3), (2, 'O', 3), (3, 'I', 13), (3, 'O', 13), (4, 'I', 14), (4, 'O', 15),
  (5, 'I', 17), (5, 'O', 17), (6, 'I', 12), (6, 'O', 12), (7, 'I', 29), (7, 'O', 30), (8, 'I', 32),
  (8, 'O', 32), (9, 'I', 33), (9, 'O', 33), (10, 'I', 34), (10, 'O', 35), (11, 'I', 37), (11, 'O', 38),
  (12, 'I', 40), (12, 'O', 41), (13, 'I', 18), (13, 'O', 19), (14, 'I', 21), (14, 'O', 21), (15, 'I', 49),
  (15, 'O', 50), (16, 'I', 52), (16, 'O', 52), (17, 'I', 53), (17, 'O', 54), (18, 'I', 56), (18, 'O', 57),
  (19, 'I', 4), (19, 'O', 5), (20, 'I', 4), (20, 'O', 5), (21, 'I', 4), (21, 'O', 5), (22, 'I', 4),
  (22, 'O', 5), (23, 'I', 22), (23, 'O', 23), (24, 'I', 22), (24, 'O', 23), (25, 'I', 22), (25, 'O', 23),
  (26, 'I', 22), (26, 'O', 23), (27, 'I', 59), (27, 'O', 60), (28, 'I', 59), (28, 'O', 60), (29, 'I', 59),
  (29, 'O', 60), (30, 'I', 59), (30, 'O', 60), (31, 'I', 59), (31, 'O', 60), (32, 'I', 59), (32, 'O', 60),
  (33, 'I', 59), (33, 'O', 60), (34, 'I', 59), (34, 'O', 60), (35, 'I', 62), (35, 'O', 63), (36, 'I', 62),
  (36, 'O', 63), (37, 'I', 25), (37, 'O', 25), (38, 'I', 65), (38, 'O', 66), (39, 'I', 68), (39, 'O', 68),
  (40, 'I', 7), (40, 'O', 7), (41, 'O', 9), (42, 'I', 43), (42, 'O', 44), (43, 'I', 43), (43, 'O', 44),
  (44, 'I', 43), (44, 'O', 44), (45, 'I', 43), (45, 'O', 44), (46, 'I', 46), (46, 'O', 47), (47, 'O', 11),
  (48, 'I', 88), (48, 'O', 88), (49, 'I', 89), (49, 'O', 89), (50, 'I', 90), (50, 'O', 90), (51, 'I', 91),
  (51, 'O', 91), (52, 'I', 92), (52, 'O', 92), (53, 'I', 93), (53, 'O', 93), (54, 'I', 94), (54, 'O', 94),
  (55, 'I', 95), (55, 'O', 95), (56, 'I', 96), (56, 'O', 96), (57, 'I', 97), (57, 'O', 97), (58, 'I', 98),
  (58, 'O', 98), (59, 'I', 99), (59, 'O', 99), (60, 'I', 100), (60, 'O', 100), (61, 'I', 74), (61, 'O', 75),
  (65, 'I', 81), (65, 'O', 82), (66, 'I', 84), (66, 'O', 84), (67, 'I', 101), (67, 'O', 102), (68, 'I', 104),
  (68, 'O', 104), (69, 'I', 105), (69, 'O', 106), (70, 'I', 108), (70, 'O', 108), (71, 'I', 109),
  (71, 'O', 110), (72, 'I', 112), (72, 'O', 113), (73, 'I', 85), (73, 'O', 86), (74, 'I', 85), (74, 'O', 86),
  (75, 'I', 85), (75, 'O', 86), (76, 'I', 85), (76, 'O', 86), (77, 'I', 69), (77, 'O', 69), (78, 'I', 70),
  (78, 'O', 70), (79, 'I', 71), (79, 'O', 72), (80, 'I', 71), (80, 'O', 72), (81, 'I', 71), (81, 'O', 72),
  (82, 'I', 71), (82, 'O', 72), (83, 'I', 115), (83, 'O', 115), (84, 'I', 116), (84, 'O', 116), (85, 'I', 117),
  (85, 'O', 117), (86, 'I', 118), (86, 'O', 118), (87, 'I', 119), (87, 'O', 119), (88, 'I', 120),
  (88, 'O', 120), (89, 'I', 121), (89, 'O', 121), (90, 'I', 77), (90, 'O', 77), (91, 'I', 78), (91, 'O', 79),
  (92, 'I', 78), (92, 'O', 79), (93, 'I', 78), (93, 'O', 79), (94, 'I', 78), (94, 'O', 79), (95, 'I', 26),
  (95, 'O', 27), (96, 'I', 26), (96, 'O', 27), (97, 'I', 26), (97, 'O', 27), (98, 'I', 26), (98, 'O', 27);
INSERT INTO db2_stmtno SELECT 'C', 'RU0R2530', section, dir, stmt FROM t_stmtno;
DROP TABLE t_stmtno;
