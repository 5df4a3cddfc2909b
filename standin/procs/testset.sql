-- The TEST procedure set: a few procedures in each family's call form,
-- installed into a fixture of that family to prove the engine. Every family
-- has TESTGETROW (one row by a number and a name), TESTLIST0..3 (a list by
-- two patterns, the digit telling which are patterns: bit 0 the creator's,
-- bit 1 the name's) and TESTNOIN (no inputs); Informix also a plain
-- statement, TESTPLAIN.

-- The generic data types of each family's integer, small integer, CHAR(1)
-- and VARCHAR columns, and the name prefix of its procedures.
CREATE TEMP TABLE test_family (
    family TEXT, release INTEGER, int_t INTEGER, small_t INTEGER, char_t INTEGER, var_t INTEGER,
    getrow_kind INTEGER, prefix TEXT
);
INSERT INTO test_family VALUES
    ('O', 36, 22, 21, 1, 3, 4, 'VYMT92Z0100_TESTPKG.VYMT0100_'),
    ('G', 26, 22, 21, 2, 4, 3, 'VYMTM80V0100_'),
    ('S', 15, 22, 21, 1, 3, 3, 'VYMTS125V0101_'),
    ('I', 21, 22, 21, 2, 4, 3, 'VYMTI92V101_');

-- The call texts, per family.
CREATE TEMP TABLE test_text (family TEXT, proc TEXT, text TEXT);
INSERT INTO test_text VALUES
    ('O', 'TESTGETROW', 'BEGIN{{OWNER:31}}.VYMT92Z0100_TESTPKG.VYMT0100_TESTGETROW(:RowsToGet,:KeyNum,:KeyName,:NumOut,:SmallOut,:FlagOut,:NameOut,:LongOut);  END; '),
    ('O', 'TESTLIST', 'BEGIN{{OWNER:31}}.VYMT92Z0100_TESTPKG.VYMT0100_TESTLIST#(:RowsToGet,:CidPattern,:TblPattern,:CidName,:TblName); END;'),
    ('O', 'TESTNOIN', 'BEGIN{{OWNER:31}}.VYMT92Z0100_TESTPKG.VYMT0100_TESTNOIN(:RowsToGet,:Name);  END;'),
    ('G', 'TESTGETROW', '{call {{OWNER}}.VYMTM80V0100_TESTGETROW(?,?)}'),
    ('G', 'TESTLIST', '{call {{OWNER}}.VYMTM80V0100_TESTLIST#(?,?)}'),
    ('G', 'TESTNOIN', '{call {{OWNER}}.VYMTM80V0100_TESTNOIN}'),
    ('S', 'TESTGETROW', '{{OWNER}}.VYMTS125V0101_TESTGETROW'),
    ('S', 'TESTLIST', '{{OWNER}}.VYMTS125V0101_TESTLIST#'),
    ('S', 'TESTNOIN', '{{OWNER}}.VYMTS125V0101_TESTNOIN'),
    ('I', 'TESTGETROW', 'EXECUTE PROCEDURE "{{OWNER}}".VYMTI92V101_TESTGETROW(?,?)'),
    ('I', 'TESTLIST', 'EXECUTE PROCEDURE "{{OWNER}}".VYMTI92V101_TESTLIST#(?,?)'),
    ('I', 'TESTNOIN', 'EXECUTE PROCEDURE "{{OWNER}}".VYMTI92V101_TESTNOIN()');

-- Parameters and result columns: I integer, S small integer, C CHAR(1),
-- V VARCHAR of the given length.
CREATE TEMP TABLE test_col (proc TEXT, dir TEXT, seq INTEGER, col TEXT, type TEXT, len INTEGER);
INSERT INTO test_col VALUES
    ('TESTGETROW', 'I', 1, 'KeyNum', 'I', 4),
    ('TESTGETROW', 'I', 2, 'KeyName', 'V', 30),
    ('TESTGETROW', 'O', 1, 'NumOut', 'I', 4),
    ('TESTGETROW', 'O', 2, 'SmallOut', 'S', 2),
    ('TESTGETROW', 'O', 3, 'FlagOut', 'C', 1),
    ('TESTGETROW', 'O', 4, 'NameOut', 'V', 30),
    ('TESTGETROW', 'O', 5, 'LongOut', 'V', 8),
    ('TESTLIST', 'I', 1, 'CidPattern', 'V', 30),
    ('TESTLIST', 'I', 2, 'TblPattern', 'V', 30),
    ('TESTLIST', 'O', 1, 'CidName', 'V', 30),
    ('TESTLIST', 'O', 2, 'TblName', 'V', 30),
    ('TESTNOIN', 'O', 1, 'Name', 'V', 30),
    ('TESTPLAIN', 'I', 1, 'Src_Tid', 'I', 4),
    ('TESTPLAIN', 'O', 1, 'Vio_Name', 'V', 30);

WITH digit(n) AS (VALUES (0), (1), (2), (3))
INSERT INTO proc (family, release, name, kind, text, body)
SELECT f.family, f.release, f.prefix || 'TESTGETROW', f.getrow_kind, t.text, NULL
  FROM test_family f JOIN test_text t ON t.family = f.family AND t.proc = 'TESTGETROW'
UNION ALL
SELECT f.family, f.release, f.prefix || 'TESTLIST' || d.n, 3, replace(t.text, '#', d.n),
       'SELECT creator, name FROM test_obj WHERE creator ' || CASE WHEN d.n & 1 THEN 'LIKE' ELSE '=' END ||
       ' ?1 AND name ' || CASE WHEN d.n & 2 THEN 'LIKE' ELSE '=' END || ' ?2 ORDER BY creator, name'
  FROM test_family f JOIN test_text t ON t.family = f.family AND t.proc = 'TESTLIST' CROSS JOIN digit d
UNION ALL
SELECT f.family, f.release, f.prefix || 'TESTNOIN', 3, t.text, 'SELECT DISTINCT creator FROM test_obj ORDER BY 1'
  FROM test_family f JOIN test_text t ON t.family = f.family AND t.proc = 'TESTNOIN'
UNION ALL
SELECT 'I', 21, 'TESTPLAIN', 0, 'SELECT v.name  FROM "{{OWNER}}".test_vio v WHERE  v.tid = ?', NULL;

WITH digit(n) AS (VALUES (0), (1), (2), (3)),
     named(proc, family, release, name) AS (
         SELECT 'TESTGETROW', family, release, prefix || 'TESTGETROW' FROM test_family
         UNION ALL SELECT 'TESTLIST', family, release, prefix || 'TESTLIST' || n FROM test_family, digit
         UNION ALL SELECT 'TESTNOIN', family, release, prefix || 'TESTNOIN' FROM test_family
         UNION ALL SELECT 'TESTPLAIN', 'I', 21, 'TESTPLAIN')
INSERT INTO proc_col (family, release, name, dir, seq, col, data_type, len)
SELECT n.family, n.release, n.name, c.dir, c.seq, c.col,
       CASE c.type WHEN 'I' THEN f.int_t WHEN 'S' THEN f.small_t WHEN 'C' THEN f.char_t ELSE f.var_t END, c.len
  FROM named n JOIN test_col c ON c.proc = n.proc JOIN test_family f ON f.family = n.family;

-- What the list procedures read.
CREATE TABLE test_obj (creator TEXT NOT NULL, name TEXT NOT NULL);
INSERT INTO test_obj VALUES
    ('KQT', 'ORDERS'), ('KQT', 'ORDER_LINES'), ('KQT', 'ORDERXLINES'), ('KQT', 'O''Brien'),
    ('KQT', '100%'), ('Kqt', 'orders'), ('SYS', 'ORDERS');

INSERT INTO describe (stmt, seq, name, sql_type, len, precision, scale, nullable) VALUES
    ('SELECT * FROM KQT.ORDERS', 1, 'ID', 2, 22, 10, 0, 0),
    ('SELECT * FROM KQT.ORDERS', 2, 'NAME', 1, 30, 0, 0, 1);

DROP TABLE test_family;
DROP TABLE test_text;
DROP TABLE test_col;
