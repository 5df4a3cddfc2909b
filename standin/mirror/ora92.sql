-- Oracle 9.2.0 over the mirror catalog: what the family's catalog holds
-- beyond the common tables, and the catalog procedures of the Oracle
-- driver, each with its exact call text, its parameters and result columns,
-- and its body over these tables. Run after catalog.sql; `vym fixture
-- mirror --dbms oracle --release 9.2.0` writes it, test scripts fill the
-- partition, IOT, LOB and supplemental log tables.

-- Every mirrored object's Oracle details: property bits (0x20 partitioned,
-- 0x40 index-organised, 0x80 with overflow, 0x400 clustered, 0x800 LOBs per
-- partition, 0x40000 LOB segments), status ('X' an invalid view), row count,
-- the default storage, and a view's check constraint (null: none). A row
-- is made for each object as it is written.
CREATE TABLE ora_table (
    obj_id      INTEGER PRIMARY KEY REFERENCES cat_object,
    tblprop     INTEGER NOT NULL DEFAULT 0,
    status      TEXT NOT NULL DEFAULT 'V',
    row_count   INTEGER NOT NULL DEFAULT 0,
    tablespace  TEXT NOT NULL DEFAULT 'USERS',
    spc_obj     INTEGER NOT NULL DEFAULT 0,
    pct_free    INTEGER NOT NULL DEFAULT 10,
    pct_used    INTEGER NOT NULL DEFAULT 40,
    ini_trans   INTEGER NOT NULL DEFAULT 1,
    max_trans   INTEGER NOT NULL DEFAULT 255,
    initial_ext INTEGER NOT NULL DEFAULT 8,
    next_ext    INTEGER NOT NULL DEFAULT 128,
    min_ext     INTEGER NOT NULL DEFAULT 1,
    max_ext     INTEGER NOT NULL DEFAULT 2147483645,
    pct_incr    INTEGER NOT NULL DEFAULT 0,
    freelists   INTEGER NOT NULL DEFAULT 1,
    freelist_groups INTEGER NOT NULL DEFAULT 1,
    block_size  INTEGER NOT NULL DEFAULT 8192,
    degree      INTEGER NOT NULL DEFAULT 1,
    instances   INTEGER NOT NULL DEFAULT 1,
    cache_stat  INTEGER NOT NULL DEFAULT 0,
    tbl_flag    INTEGER NOT NULL DEFAULT 0,
    obj_flag    INTEGER NOT NULL DEFAULT 0,
    spare1      INTEGER NOT NULL DEFAULT 0,
    cls_iot     TEXT NOT NULL DEFAULT '',
    cls_obj     INTEGER NOT NULL DEFAULT 0,
    check_name  TEXT
);
CREATE TRIGGER ora_table_row AFTER INSERT ON cat_object
BEGIN
    INSERT INTO ora_table (obj_id, tablespace) VALUES (NEW.obj_id, CASE NEW.type WHEN 'V' THEN '' ELSE 'USERS' END);
END;

-- Synonyms (a public one under the creator PUBLIC); remote 'Y' when it
-- stands for an object behind a database link.
CREATE TABLE ora_synonym (
    obj_id    INTEGER PRIMARY KEY,
    uid       INTEGER NOT NULL REFERENCES cat_user,
    name      TEXT NOT NULL,
    public    TEXT NOT NULL DEFAULT 'N',
    remote    TEXT NOT NULL DEFAULT 'N',
    ref_owner TEXT NOT NULL,
    ref_name  TEXT NOT NULL,
    ref_link  TEXT NOT NULL DEFAULT ''
);

-- Supplemental log groups: a group's first row has defer_init 'A' and its
-- column count in col_id; its columns follow, in seq order.
CREATE TABLE ora_suppl (
    obj_id     INTEGER NOT NULL,
    seq        INTEGER NOT NULL,
    con_name   TEXT NOT NULL DEFAULT '',
    con_id     INTEGER NOT NULL DEFAULT 0,
    col_id     INTEGER NOT NULL,
    defer_init TEXT NOT NULL,
    PRIMARY KEY (obj_id, seq)
);

-- Partitioning: the base (part_type 1 range, 2 hash, 3 composite; spare2
-- the four hexadecimal fields "%3x%4x%2x%2x"), the key columns (sub 1: of
-- the sub-partitions), the partitions, the sub-partitions, their LOBs
-- (kind 'P' of a partition, 'C' of a composite partition, 'S' of a
-- sub-partition, 'D' the table's defaults) and the sub-partition templates.
CREATE TABLE ora_part_base (
    obj_id     INTEGER PRIMARY KEY,
    part_type  INTEGER NOT NULL DEFAULT 1,
    key_cnt    INTEGER NOT NULL DEFAULT 1,
    tablespace TEXT NOT NULL DEFAULT 'USERS',
    spare2     TEXT NOT NULL DEFAULT '',
    -- what 9.0.1 and 8.1.5 return in columns of their own
    sub_part_type INTEGER NOT NULL DEFAULT 0,
    sub_key_cnt   INTEGER NOT NULL DEFAULT 0,
    def_sub_cnt   INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE ora_part_key (
    obj_id  INTEGER NOT NULL,
    sub     INTEGER NOT NULL DEFAULT 0,
    key_pos INTEGER NOT NULL,
    col_no  INTEGER NOT NULL,
    PRIMARY KEY (obj_id, sub, key_pos)
);
CREATE TABLE ora_part (
    part_obj    INTEGER PRIMARY KEY,
    obj_id      INTEGER NOT NULL,
    part_no     INTEGER NOT NULL,
    name        TEXT NOT NULL,
    tablespace  TEXT NOT NULL DEFAULT 'USERS',
    hibound     TEXT NOT NULL DEFAULT '',
    hibound_len INTEGER,
    comp        TEXT NOT NULL DEFAULT 'N'
);
CREATE TABLE ora_subpart (
    subpart_obj INTEGER PRIMARY KEY,
    part_obj    INTEGER NOT NULL,
    subpart_no  INTEGER NOT NULL,
    name        TEXT NOT NULL,
    tablespace  TEXT NOT NULL DEFAULT 'USERS',
    hibound     TEXT NOT NULL DEFAULT '',
    hibound_len INTEGER
);
CREATE TABLE ora_part_lob (
    owner_obj  INTEGER NOT NULL,
    kind       TEXT NOT NULL CHECK (kind IN ('P', 'C', 'S', 'D')),
    col_no     INTEGER NOT NULL,
    seg_obj    INTEGER NOT NULL DEFAULT 0,
    seg_name   TEXT NOT NULL DEFAULT '',
    seg_ts     TEXT NOT NULL DEFAULT 'USERS',
    lob_flags  INTEGER NOT NULL DEFAULT 1,
    chunk      INTEGER NOT NULL DEFAULT 8192,
    PRIMARY KEY (owner_obj, kind, col_no)
);
CREATE TABLE ora_subtemplate (
    obj_id     INTEGER NOT NULL,
    seq        INTEGER NOT NULL,
    name       TEXT NOT NULL,
    tablespace TEXT NOT NULL DEFAULT '',
    hibound    TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (obj_id, seq)
);

-- Index-organised tables (overflow_ts not null: with an overflow segment).
CREATE TABLE ora_iot (
    obj_id      INTEGER PRIMARY KEY,
    pct_thres   INTEGER NOT NULL DEFAULT 50,
    incl_col    INTEGER NOT NULL DEFAULT 0,
    comp_cols   INTEGER NOT NULL DEFAULT 0,
    tablespace  TEXT NOT NULL DEFAULT 'USERS',
    overflow_ts TEXT
);

-- LOB segments of a table's LOB columns.
CREATE TABLE ora_lob (
    obj_id    INTEGER NOT NULL,
    col_no    INTEGER NOT NULL,
    lob_obj   INTEGER NOT NULL DEFAULT 0,
    lob_idx   INTEGER NOT NULL DEFAULT 0,
    seg_name  TEXT NOT NULL DEFAULT '',
    seg_ts    TEXT NOT NULL DEFAULT 'USERS',
    idx_name  TEXT NOT NULL DEFAULT '',
    idx_ts    TEXT NOT NULL DEFAULT 'USERS',
    lob_flags INTEGER NOT NULL DEFAULT 1,
    chunk     INTEGER NOT NULL DEFAULT 8192,
    freepools INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (obj_id, col_no)
);

-- NOT NULL constraint names (a NOT NULL column without a row here is
-- named SYS_C and its table and column numbers) and cluster key columns
-- (seg_col the position in the key), each returned in seq order.
CREATE TABLE ora_notnull (
    obj_id   INTEGER NOT NULL,
    col_no   INTEGER NOT NULL,
    con_name TEXT NOT NULL,
    seq      INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (obj_id, col_no)
);
CREATE TABLE ora_cluster_key (
    obj_id  INTEGER NOT NULL,
    cls_obj INTEGER NOT NULL,
    col_no  INTEGER NOT NULL,
    seg_col INTEGER NOT NULL,
    seq     INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (obj_id, col_no)
);

-- Sequences (test scripts fill them; cycle and ordering '1' or '0', no_min
-- and no_max 'Y' when the limit is the default one).
CREATE TABLE ora_sequence (
    obj_id    INTEGER PRIMARY KEY,
    uid       INTEGER NOT NULL REFERENCES cat_user,
    name      TEXT NOT NULL,
    incr      TEXT NOT NULL DEFAULT '1',
    min_value TEXT NOT NULL DEFAULT '1',
    max_value TEXT NOT NULL DEFAULT '999999999999999999999999999',
    cycle     TEXT NOT NULL DEFAULT '0',
    ordering  TEXT NOT NULL DEFAULT '0',
    cache     INTEGER NOT NULL DEFAULT 20,
    no_min    TEXT NOT NULL DEFAULT 'Y',
    no_max    TEXT NOT NULL DEFAULT 'Y'
);

-- Index storage beyond the defaults (a row only where a test wants other
-- values: part_flag 'Y' partitioned, type 'N' normal, 'I'/'O' of an
-- index-organised table, 'L' of a LOB), index partitioning (locality 'G'
-- global or 'L' local; sub_part_type not 0: composite), the partition keys
-- (col_no in the table), partitions and sub-partitions; unique
-- constraints without an index ('disabled' rows of their own); bitmap join
-- indexes with their columns and predicates. Test scripts fill them.
CREATE TABLE ora_index (
    idx_id      INTEGER PRIMARY KEY,
    tablespace  TEXT NOT NULL DEFAULT 'USERS',
    initial_ext INTEGER NOT NULL DEFAULT 8,
    next_ext    INTEGER NOT NULL DEFAULT 128,
    block_size  INTEGER NOT NULL DEFAULT 8192,
    comp_cols   INTEGER NOT NULL DEFAULT 0,
    part_flag   TEXT NOT NULL DEFAULT 'N',
    type        TEXT NOT NULL DEFAULT 'N',
    rev_flag    TEXT NOT NULL DEFAULT 'N'
);
CREATE TABLE ora_idx_part_base (
    idx_id        INTEGER PRIMARY KEY,
    part_type     INTEGER NOT NULL DEFAULT 1,
    sub_part_type INTEGER NOT NULL DEFAULT 0,
    key_cnt       INTEGER NOT NULL DEFAULT 1,
    sub_key_cnt   INTEGER NOT NULL DEFAULT 0,
    def_sub_cnt   INTEGER NOT NULL DEFAULT 0,
    locality      TEXT NOT NULL DEFAULT 'L',
    align         TEXT NOT NULL DEFAULT 'P',
    tablespace    TEXT NOT NULL DEFAULT 'USERS'
);
CREATE TABLE ora_idx_part_key (
    idx_id  INTEGER NOT NULL,
    key_pos INTEGER NOT NULL,
    col_no  INTEGER NOT NULL,
    PRIMARY KEY (idx_id, key_pos)
);
CREATE TABLE ora_idx_part (
    part_obj    INTEGER PRIMARY KEY,
    idx_id      INTEGER NOT NULL,
    part_no     INTEGER NOT NULL,
    name        TEXT NOT NULL,
    tablespace  TEXT NOT NULL DEFAULT 'USERS',
    hibound     TEXT NOT NULL DEFAULT '',
    hibound_len INTEGER,
    comp        TEXT NOT NULL DEFAULT 'N'
);
CREATE TABLE ora_idx_subpart (
    subpart_obj INTEGER PRIMARY KEY,
    part_obj    INTEGER NOT NULL,
    subpart_no  INTEGER NOT NULL,
    name        TEXT NOT NULL,
    tablespace  TEXT NOT NULL DEFAULT 'USERS'
);
CREATE TABLE ora_unique_noidx (
    con_id   INTEGER NOT NULL,
    obj_id   INTEGER NOT NULL,
    name     TEXT NOT NULL,
    seq      INTEGER NOT NULL,
    col_no   INTEGER NOT NULL,
    PRIMARY KEY (con_id, seq)
);
CREATE TABLE ora_bmj_index (
    idx_id INTEGER PRIMARY KEY,
    obj_id INTEGER NOT NULL,
    owner  TEXT NOT NULL,
    name   TEXT NOT NULL
);
CREATE TABLE ora_bmj_col (
    idx_id     INTEGER NOT NULL,
    seq        INTEGER NOT NULL,
    tbl_owner  TEXT NOT NULL,
    tbl_name   TEXT NOT NULL,
    col_name   TEXT NOT NULL,
    descending INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (idx_id, seq)
);
CREATE TABLE ora_bmj_pred (
    idx_id  INTEGER NOT NULL,
    seq     INTEGER NOT NULL,
    t1_owner TEXT NOT NULL, t1_name TEXT NOT NULL, t1_col TEXT NOT NULL,
    t2_owner TEXT NOT NULL, t2_name TEXT NOT NULL, t2_col TEXT NOT NULL,
    oper    INTEGER NOT NULL DEFAULT 2,
    PRIMARY KEY (idx_id, seq)
);

-- Check constraints (col_no 0: a table check; text null: the catalog
-- gives none) and compile errors (obj_type the Oracle type number). A row
-- is made for each check of the mirror as it is written (number 400000 +
-- the check's), its condition as Oracle keeps it, without the parentheses
-- it is written in, and an unnamed one named as Oracle names it (SYS_C
-- and seven digits, which no key or NOT NULL name of the mirror has);
-- test scripts add others.
CREATE TABLE ora_check (
    con_id     INTEGER PRIMARY KEY,
    obj_id     INTEGER NOT NULL,
    name       TEXT NOT NULL,
    col_no     INTEGER NOT NULL DEFAULT 0,
    enabled    INTEGER NOT NULL DEFAULT 1,
    text       TEXT,
    defer_flag TEXT NOT NULL DEFAULT 'N',
    defer_init TEXT NOT NULL DEFAULT 'I',
    validated  TEXT NOT NULL DEFAULT 'Y'
);
CREATE TRIGGER ora_check_row AFTER INSERT ON cat_check
BEGIN
    INSERT INTO ora_check (con_id, obj_id, name, col_no, text)
    VALUES (400000 + NEW.chk_id, NEW.obj_id,
            CASE WHEN NEW.sys_name THEN printf('SYS_C%07d', 400000 + NEW.chk_id) ELSE NEW.name END, NEW.col_no,
            CASE WHEN trim(NEW.text) LIKE '(%)' THEN trim(substr(trim(NEW.text), 2, length(trim(NEW.text)) - 2))
                 ELSE NEW.text END);
END;
CREATE TABLE ora_error (
    owner    TEXT NOT NULL,
    name     TEXT NOT NULL,
    obj_type INTEGER NOT NULL,
    line     INTEGER NOT NULL,
    position INTEGER NOT NULL,
    seq      INTEGER NOT NULL,
    msg      TEXT NOT NULL
);
-- Stored routines (type 7 procedure, 8 function, 9 package, 11 package
-- body, the body under its package's name) with their source text as the
-- catalog keeps it, without "create ", and dependencies among objects
-- (req_* the object required, ref_* the object that refers to it, as
-- catalog services' graph takes them; Oracle type numbers; dep_mode the
-- catalog's mode), returned in seq order, the side of the creator asked
-- for marked by 256 on the first row. Test scripts fill them.
CREATE TABLE ora_source (
    obj_id INTEGER PRIMARY KEY,
    uid    INTEGER NOT NULL REFERENCES cat_user,
    name   TEXT NOT NULL,
    type   INTEGER NOT NULL CHECK (type IN (7, 8, 9, 11)),
    text   TEXT NOT NULL DEFAULT ''
);
CREATE TABLE ora_depend (
    seq       INTEGER PRIMARY KEY,
    req_owner TEXT NOT NULL,
    req_name  TEXT NOT NULL,
    req_type  INTEGER NOT NULL,
    ref_owner TEXT NOT NULL,
    ref_name  TEXT NOT NULL,
    ref_type  INTEGER NOT NULL,
    dep_mode  INTEGER NOT NULL DEFAULT 0
);
-- The table spaces: every one a table or an index names, and SYSTEM,
-- numbered in name order.
CREATE VIEW ora_tablespace AS
SELECT name, row_number() OVER (ORDER BY name) AS ts_id FROM (
    SELECT 'SYSTEM' AS name UNION SELECT tablespace FROM ora_table WHERE tablespace <> ''
    UNION SELECT tablespace FROM ora_index);

-- ---- the procedures ---------------------------------------------------------------
-- name (package.procedure; '#' the list digit), kind, the text after the
-- procedure's name, the inputs and outputs ("Name:T,...": I integer, S
-- small integer, Cn characters, Vn length and characters) and the body
-- ({{EQ1}}, {{EQ2}}, {{EQ3}}: '=' or 'LIKE' by the digit's bits 0, 1 and 2;
-- digits 4 to 7 only where the body has a third).
CREATE TEMP TABLE ora_sig (name TEXT, kind INTEGER, tail TEXT, ins TEXT, outs TEXT, body TEXT);

INSERT INTO ora_sig VALUES
('CSSTABLE.CSSGETOBJECT', 4,
 '(:RowsToGet,:CreatorNumIn,:CreatorNameIn,:ObjectNameIn,:ObjectType,:ObjectStatus,:RemoteType,:SynonymType,:CreatorNumId,:ObjectNumId,:TblProp,:RemoteCreator,:RemoteObject,:RemoteLink);  END; ',
 'CreatorNumIn:I,CreatorNameIn:V30,ObjectNameIn:V30',
 'ObjectType:C1,ObjectStatus:C1,RemoteType:C1,SynonymType:C1,CreatorNumId:I,ObjectNumId:I,TblProp:I,RemoteCreator:V30,RemoteObject:V30,RemoteLink:V128',
 'SELECT CASE o.type WHEN ''V'' THEN ''V'' ELSE ''T'' END, t.status, ''N'', ''N'', u.uid, o.obj_id, t.tblprop, '''', '''', ''''
    FROM cat_object o JOIN cat_user u ON u.uid = o.uid JOIN ora_table t ON t.obj_id = o.obj_id
   WHERE (?1 = 0 OR u.uid = ?1) AND u.name = ?2 AND o.name = ?3
  UNION ALL
  SELECT ''S'', ''V'', s.remote, CASE s.public WHEN ''Y'' THEN ''P'' ELSE ''N'' END, u.uid, s.obj_id, 0, s.ref_owner, s.ref_name, s.ref_link
    FROM ora_synonym s JOIN cat_user u ON u.uid = s.uid
   WHERE (?1 = 0 OR u.uid = ?1) AND u.name = ?2 AND s.name = ?3'),
('CSSTABLE.CSSGETTBLLIST#', 3,
 '(:RowsToGet,:ObjType1,:ObjType2,:ObjType3,:CidPatternIn,:TblPatternIn,:CreatorName,:TableName,:TableType,:RowCount);  END; ',
 'ObjType1:I,ObjType2:I,ObjType3:I,CidPatternIn:V30,TblPatternIn:V30',
 'CreatorName:V30,TableName:V30,TableType:C1,RowCount:I',
 'SELECT u.name, o.name, CASE o.type WHEN ''V'' THEN ''V'' ELSE ''T'' END, t.row_count
    FROM cat_object o JOIN cat_user u ON u.uid = o.uid JOIN ora_table t ON t.obj_id = o.obj_id
   WHERE ((o.type = ''T'' AND ?1 = 2) OR (o.type = ''V'' AND ?2 = 4)) AND u.name {{EQ1}} ?4 AND o.name {{EQ2}} ?5
  UNION ALL
  SELECT u.name, s.name, ''S'', 0 FROM ora_synonym s JOIN cat_user u ON u.uid = s.uid
   WHERE ?3 = 5 AND u.name {{EQ1}} ?4 AND s.name {{EQ2}} ?5
  ORDER BY 1, 2'),
('CSSTABLE.CSSEXPVIEW', 4, '(:RowsToGet,:ObjectNumIn,:ViewLen,:ChkName);  END; ',
 'ObjectNumIn:I', 'ViewLen:I,ChkName:V30',
 'SELECT length(o.view_text), COALESCE(t.check_name, ''~'') FROM cat_object o JOIN ora_table t ON t.obj_id = o.obj_id
   WHERE o.obj_id = ?1 AND o.type = ''V'''),
('CSSTABLE.CSSGETVIEW', 4, '(:RowsToGet,:ObjectNumIn,:ViewText);  END; ',
 'ObjectNumIn:I', 'ViewText:V32767',
 'SELECT o.view_text FROM cat_object o WHERE o.obj_id = ?1 AND o.type = ''V'''),
('CSSTABLE.CSSEXPOBJECT', 4, '(:RowsToGet,:ObjectNumIn,:RowCount,:ColCount,:InsTrigCnt,:UpdTrigCnt,:DelTrigCnt);  END; ',
 'ObjectNumIn:I', 'RowCount:I,ColCount:I,InsTrigCnt:I,UpdTrigCnt:I,DelTrigCnt:I',
 'SELECT t.row_count, (SELECT count(*) FROM cat_column c WHERE c.obj_id = o.obj_id),
         (SELECT count(*) FROM cat_trigger g WHERE g.obj_id = o.obj_id AND g.event = ''I''),
         (SELECT count(*) FROM cat_trigger g WHERE g.obj_id = o.obj_id AND g.event = ''U''),
         (SELECT count(*) FROM cat_trigger g WHERE g.obj_id = o.obj_id AND g.event = ''D'')
    FROM cat_object o JOIN ora_table t ON t.obj_id = o.obj_id WHERE o.obj_id = ?1 AND o.type = ''T'''),
('CSSTABLE.CSSDDLOBJECT', 4,
 '(:RowsToGet,:ObjectNumIn,:PctgFree,:PctUsed,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:Parallel,:Instances,:CacheStat,:ClsObjId,:SpcObjId,:TblFlag,:ObjFlag,:ChkCount,:Spare1,:TableSpaceName, :ClsIotName); END; ',
 'ObjectNumIn:I',
 'PctgFree:I,PctUsed:I,InitTran:I,MaxTran:I,InitExt:I,NextExt:I,MinExt:I,MaxExt:I,PctIncr:I,Lists:I,Groups:I,TsBlkSize:I,Parallel:I,Instances:I,CacheStat:I,ClsObjId:I,SpcObjId:I,TblFlag:I,ObjFlag:I,ChkCount:I,Spare1:I,TableSpaceName:V30,ClsIotName:V30',
 'SELECT pct_free, pct_used, ini_trans, max_trans, initial_ext, next_ext, min_ext, max_ext, pct_incr, freelists,
         freelist_groups, block_size, degree, instances, cache_stat, cls_obj, spc_obj, tbl_flag, obj_flag,
         (SELECT count(*) FROM ora_check k WHERE k.obj_id = ora_table.obj_id), spare1, tablespace, cls_iot
    FROM ora_table WHERE obj_id = ?1'),
('CSSCHECK.CSSGETSUPPL', 3, '(:RowsToGet,:ObjectNumIn,:ConName,:ConId,:ColId,:DeferInit); END; ',
 'ObjectNumIn:I', 'ConName:V30,ConId:I,ColId:I,DeferInit:C1',
 'SELECT con_name, con_id, col_id, defer_init FROM ora_suppl WHERE obj_id = ?1 ORDER BY seq'),
('CSSTABLE.CSSDDLTBLPARTBASE', 4,
 '(:RowsToGet,:ObjectNumIn,:PartCnt,:PartKeyCnt,:PartType,:PctgFree,:PctgUsed,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:LogFlag,:BPool,:TSName,:Spare2);  END; ',
 'ObjectNumIn:I',
 'PartCnt:I,PartKeyCnt:I,PartType:I,PctgFree:I,PctgUsed:I,InitTran:I,MaxTran:I,InitExt:I,NextExt:I,MinExt:I,MaxExt:I,PctIncr:I,Lists:I,Groups:I,TsBlkSize:I,LogFlag:C1,BPool:C1,TSName:V30,Spare2:V11',
 'SELECT (SELECT count(*) FROM ora_part p WHERE p.obj_id = b.obj_id), key_cnt, part_type, 10, 40, 1, 255, 8, 128, 1,
         2147483645, 0, 1, 1, 8192, ''Y'', ''D'', tablespace, spare2
    FROM ora_part_base b WHERE obj_id = ?1'),
('CSSTABLE.CSSDDLTBLPARTKEYS', 3, '(:RowsToGet,:ObjectNumIn,:KeyNum,:KeyPos);  END; ',
 'ObjectNumIn:I', 'KeyNum:I,KeyPos:I',
 'SELECT col_no, key_pos FROM ora_part_key WHERE obj_id = ?1 AND sub = 0 ORDER BY key_pos'),
('CSSTABLE.CSSDDLTBLSUBPARTKEYS', 3, '(:RowsToGet,:ObjectNumIn,:KeyNum,:KeyPos);  END; ',
 'ObjectNumIn:I', 'KeyNum:I,KeyPos:I',
 'SELECT col_no, key_pos FROM ora_part_key WHERE obj_id = ?1 AND sub = 1 ORDER BY key_pos'),
('CSSTABLE.CSSDDLTBLPARTSLOT', 3,
 '(:RowsToGet,:ObjectNumIn,:PartObjNum,:PartNum,:PctgFree,:PctGUsed,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:HiBndLen,:LogFlag,:BPool,:Comp,:PartName,:TSName,:HiBndVal);  END; ',
 'ObjectNumIn:I',
 'PartObjNum:I,PartNum:I,PctgFree:I,PctgUsed:I,InitTran:I,MaxTran:I,InitExt:I,NextExt:I,MinExt:I,MaxExt:I,PctIncr:I,Lists:I,Groups:I,TsBlkSize:I,HiBndLen:I,LogFlag:C1,BPool:C1,Comp:C1,PartName:V30,TSName:V30,HiBndVal:V1024',
 'SELECT part_obj, part_no, 10, 40, 1, 255, 8, 128, 1, 2147483645, 0, 1, 1, 8192, COALESCE(hibound_len, length(hibound)),
         ''Y'', ''D'', comp, name, tablespace, hibound
    FROM ora_part WHERE obj_id = ?1 ORDER BY part_no'),
('CSSTABLE.CSSDDLTBLCOMPARTSLOT', 3,
 '(:RowsToGet,:ObjectNumIn,:PartObjNum,:PartNum,:PctgFree,:PctGUsed,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:HiBndLen,:LogFlag,:BPool,:Comp,:PartName,:TSName,:HiBndVal,:SubPartCnt);  END; ',
 'ObjectNumIn:I',
 'PartObjNum:I,PartNum:I,PctgFree:I,PctgUsed:I,InitTran:I,MaxTran:I,InitExt:I,NextExt:I,MinExt:I,MaxExt:I,PctIncr:I,Lists:I,Groups:I,TsBlkSize:I,HiBndLen:I,LogFlag:C1,BPool:C1,Comp:C1,PartName:V30,TSName:V30,HiBndVal:V1024,SubPartCnt:I',
 'SELECT part_obj, part_no, 10, 40, 1, 255, 8, 128, 1, 2147483645, 0, 1, 1, 8192, COALESCE(hibound_len, length(hibound)),
         ''Y'', ''D'', comp, name, tablespace, hibound,
         (SELECT count(*) FROM ora_subpart s WHERE s.part_obj = p.part_obj)
    FROM ora_part p WHERE obj_id = ?1 ORDER BY part_no'),
('CSSTABLE.CSSDDLTBLSUBPARTSLOT', 3,
 '(:RowsToGet,:ObjectNumIn,:SubPartObjNum,:SubPartNum,:PctgFree,:PctgUsed,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:LogFlag,:BPool,:PartName,:TSName,:HiBndLen,:HiBndVal);  END; ',
 'ObjectNumIn:I',
 'SubPartObjNum:I,SubPartNum:I,PctgFree:I,PctgUsed:I,InitTran:I,MaxTran:I,InitExt:I,NextExt:I,MinExt:I,MaxExt:I,PctIncr:I,Lists:I,Groups:I,TsBlkSize:I,LogFlag:C1,BPool:C1,PartName:V30,TSName:V30,HiBndLen:I,HiBndVal:V1024',
 'SELECT subpart_obj, subpart_no, 10, 40, 1, 255, 8, 128, 1, 2147483645, 0, 1, 1, 8192, ''Y'', ''D'', name, tablespace,
         COALESCE(hibound_len, length(hibound)), hibound
    FROM ora_subpart WHERE part_obj = ?1 ORDER BY subpart_no'),
('CSSTABLE.CSSPARTLOB', 3, '(:RowsToGet,:ObjectNumIn,:SegObj,:LobChunk,:PctVers,:SInitExt,:SNextExt,:SMinExt,:SMaxExt,:SPctIncr,:SLists,:SGroups,:STsBlkSize,:ColNum,:RowStg,:LobFlags,:SegBPool,:SegSysName,:SegTSName,:SegName);  END; ',
 'ObjectNumIn:I',
 'SegObj:I,LobChunk:I,PctVers:I,SInitExt:I,SNextExt:I,SMinExt:I,SMaxExt:I,SPctIncr:I,SLists:I,SGroups:I,STsBlkSize:I,ColNum:I,RowStg:C1,LobFlags:I,SegBPool:C1,SegSysName:C1,SegTSName:V30,SegName:V30',
 'SELECT seg_obj, chunk, 10, 8, 128, 1, 2147483645, 0, 1, 1, 8192, col_no, ''Y'', lob_flags, ''D'', ''N'', seg_ts, seg_name
    FROM ora_part_lob WHERE owner_obj = ?1 AND kind = ''P'' ORDER BY col_no'),
('CSSTABLE.CSSCOMPARTLOB', 3, '(:RowsToGet,:ObjectNumIn,:SegObj,:LobChunk,:PctVers,:SInitExt,:SNextExt,:SMinExt,:SMaxExt,:SPctIncr,:SLists,:SGroups,:STsBlkSize,:ColNum,:RowStg,:LobFlags,:SegBPool,:SegSysName,:SegTSName,:SegName);  END; ',
 'ObjectNumIn:I',
 'SegObj:I,LobChunk:I,PctVers:I,SInitExt:I,SNextExt:I,SMinExt:I,SMaxExt:I,SPctIncr:I,SLists:I,SGroups:I,STsBlkSize:I,ColNum:I,RowStg:C1,LobFlags:I,SegBPool:C1,SegSysName:C1,SegTSName:V30,SegName:V30',
 'SELECT seg_obj, chunk, 10, 8, 128, 1, 2147483645, 0, 1, 1, 8192, col_no, ''Y'', lob_flags, ''D'', ''N'', seg_ts, seg_name
    FROM ora_part_lob WHERE owner_obj = ?1 AND kind = ''C'' ORDER BY col_no'),
('CSSTABLE.CSSSUBPARTLOB', 3, '(:RowsToGet,:ObjectNumIn,:SegObj,:LobChunk,:PctVers,:SInitExt,:SNextExt,:SMinExt,:SMaxExt,:SPctIncr,:SLists,:SGroups,:STsBlkSize,:ColNum,:RowStg,:LobFlags,:SegBPool,:SegSysName,:SegTSName,:SegName);  END; ',
 'ObjectNumIn:I',
 'SegObj:I,LobChunk:I,PctVers:I,SInitExt:I,SNextExt:I,SMinExt:I,SMaxExt:I,SPctIncr:I,SLists:I,SGroups:I,STsBlkSize:I,ColNum:I,RowStg:C1,LobFlags:I,SegBPool:C1,SegSysName:C1,SegTSName:V30,SegName:V30',
 'SELECT seg_obj, chunk, 10, 8, 128, 1, 2147483645, 0, 1, 1, 8192, col_no, ''Y'', lob_flags, ''D'', ''N'', seg_ts, seg_name
    FROM ora_part_lob WHERE owner_obj = ?1 AND kind = ''S'' ORDER BY col_no'),
('CSSTABLE.CSSPARTDLOB', 3, '(:RowsToGet,:ObjectNumIn,:LobChunk,:PctVers,:SInitExt,:SNextExt,:SMinExt,:SMaxExt,:SPctIncr,:SLists,:SGroups,:STsBlkSize,:RowStg,:LobFlags,:SegBPool,:ColName,:SegTSName);  END; ',
 'ObjectNumIn:I',
 'LobChunk:I,PctVers:I,SInitExt:I,SNextExt:I,SMinExt:I,SMaxExt:I,SPctIncr:I,SLists:I,SGroups:I,STsBlkSize:I,RowStg:C1,LobFlags:I,SegBPool:C1,ColName:V30,SegTSName:V30',
 'SELECT chunk, 10, 8, 128, 1, 2147483645, 0, 1, 1, 8192, ''Y'', lob_flags, ''D'',
         (SELECT c.name FROM cat_column c WHERE c.obj_id = l.owner_obj AND c.col_no = l.col_no), seg_ts
    FROM ora_part_lob l WHERE owner_obj = ?1 AND kind = ''D'' ORDER BY col_no'),
('CSSTABLE.CSSTBLIOTBASE', 4, '(:RowsToGet,:ObjectNumIn,:PctgFree,:PctGThres,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:InclCol,:LogFlag,:BPool,:TSName,:CompCols);  END; ',
 'ObjectNumIn:I',
 'PctgFree:I,PctgThres:I,InitTran:I,MaxTran:I,InitExt:I,NextExt:I,MinExt:I,MaxExt:I,PctIncr:I,Lists:I,Groups:I,TsBlkSize:I,InclCol:I,LogFlag:C1,BPool:C1,TSName:V30,CompCols:I',
 'SELECT 10, pct_thres, 1, 255, 8, 128, 1, 2147483645, 0, 1, 1, 8192, incl_col, ''Y'', ''D'', tablespace, comp_cols
    FROM ora_iot WHERE obj_id = ?1'),
('CSSTABLE.CSSTBLIOTOVER', 4, '(:RowsToGet,:ObjectNumIn,:PctgFree,:PctGUsed,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:LogFlag,:BPool,:TSName);  END; ',
 'ObjectNumIn:I',
 'PctgFree:I,PctgUsed:I,InitTran:I,MaxTran:I,InitExt:I,NextExt:I,MinExt:I,MaxExt:I,PctIncr:I,Lists:I,Groups:I,TsBlkSize:I,LogFlag:C1,BPool:C1,TSName:V30',
 'SELECT 10, 40, 1, 255, 8, 128, 1, 2147483645, 0, 1, 1, 8192, ''Y'', ''D'', overflow_ts
    FROM ora_iot WHERE obj_id = ?1 AND overflow_ts IS NOT NULL'),
('CSSTABLE.CSSTBLLOBBASE', 3,
 '(:RowsToGet,:ObjectNumIn,:LobCol,:LobObj,:LobIdx,:LobChunk,:PctVers,:SInitExt,:SNextExt,:SMinExt,:SMaxExt,:SPctIncr,:SLists,:SGroups,:STsBlkSize,:InitTran,:MaxTran,:IInitExt,:INextExt,:IMinExt,:IMaxExt,:IPctIncr,:ILists,:IGroups,:ITsBlkSize,:RowStg,:LobFlags,:SegBPool,:IdxLog,:IdxBPool,:SegSysName,:IdxSysName,:SegName,:SegTSName,:IdxName,:IdxTSName,:Freepools);  END; ',
 'ObjectNumIn:I',
 'LobCol:I,LobObj:I,LobIdx:I,LobChunk:I,PctVers:I,SInitExt:I,SNextExt:I,SMinExt:I,SMaxExt:I,SPctIncr:I,SLists:I,SGroups:I,STsBlkSize:I,InitTran:I,MaxTran:I,IInitExt:I,INextExt:I,IMinExt:I,IMaxExt:I,IPctIncr:I,ILists:I,IGroups:I,ITsBlkSize:I,RowStg:C1,LobFlags:I,SegBPool:C1,IdxLog:C1,IdxBPool:C1,SegSysName:C1,IdxSysName:C1,SegName:V30,SegTSName:V30,IdxName:V30,IdxTSName:V30,Freepools:I',
 'SELECT col_no, lob_obj, lob_idx, chunk, 10, 8, 128, 1, 2147483645, 0, 1, 1, 8192, 2, 255, 8, 128, 1, 2147483645, 0, 1, 1,
         8192, ''Y'', lob_flags, ''D'', ''Y'', ''D'', ''N'', ''N'', seg_name, seg_ts, idx_name, idx_ts, freepools
    FROM ora_lob WHERE obj_id = ?1 ORDER BY col_no'),
('CSSCOLUMN.CSSGETCOLUMN', 3,
 '(:RowsToGet,:ObjectNumIn,:ColLen,:ColNum,:DefValLen,:NumPrec,:NumScale,:NullMode,:DataType,:ColName);  END; ',
 'ObjectNumIn:I', 'ColLen:I,ColNum:I,DefValLen:I,NumPrec:S,NumScale:S,NullMode:C1,DataType:C9,ColName:V30',
 'SELECT length, col_no, COALESCE(length(default_text), 0), precision, scale,
         CASE nullable WHEN 1 THEN ''Y'' ELSE ''N'' END,
         substr(CASE type_name WHEN ''TIMESTAMP'' THEN ''TSTMP'' ELSE type_name END || ''         '', 1, 9), name
    FROM cat_column WHERE obj_id = ?1 ORDER BY col_no'),
('CSSCOLUMN.CSSEXPCOLUMN', 3, '(:RowsToGet,:ObjectNumIn,:ColNum,:DefValue1,:DefValue2);  END; ',
 'ObjectNumIn:I', 'ColNum:I,DefValue1:V2000,DefValue2:V2000',
 'SELECT col_no, COALESCE(substr(default_text, 1, 2000), ''''), COALESCE(substr(default_text, 2001, 2000), '''')
    FROM cat_column WHERE obj_id = ?1 ORDER BY col_no'),
('CSSCOLUMN.CSSNNMCOLUMN', 3, '(:RowsToGet,:ObjectNumIn,:ColNum,:ConName);  END; ',
 'ObjectNumIn:I', 'ColNum:I,ConName:V30',
 'SELECT col_no, name FROM (
    SELECT col_no, con_name AS name, seq FROM ora_notnull WHERE obj_id = ?1
    UNION ALL
    SELECT c.col_no, printf(''SYS_C%05d%03d'', c.obj_id, c.col_no), c.col_no FROM cat_column c
     WHERE c.obj_id = ?1 AND c.nullable = 0
       AND NOT EXISTS (SELECT 1 FROM ora_notnull n WHERE n.obj_id = c.obj_id AND n.col_no = c.col_no))
   ORDER BY seq, col_no'),
('CSSCOLUMN.CSSCLSCOLUMN', 3, '(:RowsToGet,:ObjectNumIn,:ClusterNumIn,:ColNum,:SegCol);  END; ',
 'ObjectNumIn:I,ClusterNumIn:I', 'ColNum:I,SegCol:I',
 'SELECT col_no, seg_col FROM ora_cluster_key WHERE obj_id = ?1 AND cls_obj = ?2 ORDER BY seq, seg_col'),
('CSSSEQUENCE.CSSGETSEQDATA', 4,
 '(:RowsToGet,:CidName,:SeqName,:ObjNum,:CidNum,:Cache,:Incr,:MinValue,:MaxValue,:Cycle,:Ordering,:NoMin,:NoMax,:Owner,:Name);  END;',
 'CidName:V30,SeqName:V30',
 'ObjNum:I,CidNum:I,Cache:I,Incr:V30,MinValue:V30,MaxValue:V30,Cycle:C1,Ordering:C1,NoMin:C1,NoMax:C1,Owner:V30,Name:V30',
 'SELECT s.obj_id, s.uid, s.cache, s.incr, s.min_value, s.max_value, s.cycle, s.ordering, s.no_min, s.no_max, u.name, s.name
    FROM ora_sequence s JOIN cat_user u ON u.uid = s.uid WHERE u.name = ?1 AND s.name = ?2'),
('CSSSEQUENCE.CSSGETSEQLIST#', 3,
 '(:RowsToGet,:CidPatternIn,:SeqPatternIn,:Increment,:MinValue,:MaxValue,:Cycle,:Ordering,:Cache,:CreatorName,:SequenceName);  END;',
 'CidPatternIn:V30,SeqPatternIn:V30',
 'Increment:V30,MinValue:V30,MaxValue:V30,Cycle:C1,Ordering:C1,Cache:I,CreatorName:V30,SequenceName:V30',
 'SELECT s.incr, s.min_value, s.max_value, s.cycle, s.ordering, s.cache, u.name, s.name
    FROM ora_sequence s JOIN cat_user u ON u.uid = s.uid WHERE u.name {{EQ1}} ?1 AND s.name {{EQ2}} ?2
   ORDER BY u.name, s.name'),
-- A primary key: a row for every position of its width (catalog.sql's
-- PKPOS), a position no column row holds without a name.
('CSSPKDEF.CSSGETPKDEF', 3,
 '(:RowsToGet,:ObjectNumIn,:PkDName,:PkDObjId,:PkdIdxObjId,:ColName,:KeyPos,:Deferable,:DeferInit,:Validated);  END; ',
 'ObjectNumIn:I', 'PkDName:V30,PkDObjId:I,PkdIdxObjId:I,ColName:V30,KeyPos:I,Deferable:C1,DeferInit:C1,Validated:C1',
 'WITH ' || (SELECT txt FROM cat_text WHERE name = 'PKPOS') || '
  SELECT coalesce((SELECT o.pk_name FROM cat_object o WHERE o.obj_id = ?1), printf(''SYS_C%06d'', ?1)),
         100000 + ?1,
         COALESCE((SELECT min(i.idx_id) FROM cat_index i WHERE i.obj_id = ?1 AND i.origin = ''pk''), 0),
         pk.name, pk.k, ''N'', ''N'', ''Y''
    FROM pk ORDER BY pk.k'),
('CSSPKDEF.CSSGETPKDLIST#', 3, '(:RowsToGet,:CidPatternIn,:TblPatternIn,:CreatorName,:TableName);  END; ',
 'CidPatternIn:V30,TblPatternIn:V30', 'CreatorName:V30,TableName:V30',
 'SELECT u.name, o.name FROM cat_object o JOIN cat_user u ON u.uid = o.uid
   WHERE o.type = ''T'' AND u.name {{EQ1}} ?1 AND o.name {{EQ2}} ?2
     AND EXISTS (SELECT 1 FROM cat_column c WHERE c.obj_id = o.obj_id AND c.pk_pos > 0)
   ORDER BY u.name, o.name'),
('CSSRELCON.CSSGETRELLINK', 3,
 '(:RowsToGet,:CreatorNumIn,:CreatorNameIn,:DepCidName,:DepTblName,:RelName,:ParCidName,:ParTblName,:DepCidId,:ParCidId,:DepConId,:ParConId,:EnableId,:Deferable,:DeferInit,:Validated,:DeleteRule);  END; ',
 'CreatorNumIn:I,CreatorNameIn:V30',
 'DepCidName:V30,DepTblName:V30,RelName:V30,ParCidName:V30,ParTblName:V30,DepCidId:I,ParCidId:I,DepConId:I,ParConId:I,EnableId:I,Deferable:C1,DeferInit:C1,Validated:C1,DeleteRule:I',
 'SELECT du.name, d.name, f.name, COALESCE(pu.name, ''''), COALESCE(p.name, ''''), du.uid, COALESCE(pu.uid, 0), 200000 + f.fk_id, 100000 + f.ref_obj_id, 1,
         ''N'', ''I'', ''Y'',
         CASE f.delete_rule WHEN ''CASCADE'' THEN 1 WHEN ''SET NULL'' THEN 2 WHEN ''SET DEFAULT'' THEN 3 ELSE 0 END
    FROM cat_fkey f JOIN cat_object d ON d.obj_id = f.obj_id JOIN cat_user du ON du.uid = d.uid
    LEFT JOIN cat_object p ON p.obj_id = f.ref_obj_id LEFT JOIN cat_user pu ON pu.uid = p.uid
   WHERE du.name = ?2 OR pu.name = ?2 ORDER BY f.fk_id'),
-- A relationship's key columns: the parent side is the referenced key's own
-- (a primary key's by its columns' key positions, a unique key's by its
-- index), the dependent side the foreign key's rows, each at the place in
-- that key of the column it references (0: none), as the catalog pairs the
-- two by position; a key row missing or repeated leaves the sides unequal.
-- A key the catalog holds no index of gives both sides from the rows.
('CSSRELCON.CSSGETCONDETAIL', 3, '(:RowsToGet,:ParConId,:DepConId,:ConId,:ColId,:ColPos);  END; ',
 'ParConId:I,DepConId:I', 'ConId:I,ColId:I,ColPos:I',
 'WITH f AS (SELECT fk_id, ref_obj_id, ref_idx_id,
                    (SELECT i.origin = ''pk'' FROM cat_index i WHERE i.idx_id = ref_idx_id) AS pk
               FROM cat_fkey WHERE fk_id = ?2 - 200000),
       par(col_no, pos) AS (
         SELECT c.col_no, c.pk_pos FROM f JOIN cat_column c ON c.obj_id = f.ref_obj_id WHERE f.pk AND c.pk_pos > 0
         UNION ALL
         SELECT k.col_no, k.seq FROM f JOIN cat_index_col k ON k.idx_id = f.ref_idx_id WHERE NOT f.pk)
  SELECT ?1, col_no, pos FROM (SELECT col_no, pos FROM par ORDER BY pos)
  UNION ALL
  SELECT ?1, c.ref_col_no, c.seq FROM f JOIN cat_fkey_col c ON c.fk_id = f.fk_id WHERE f.ref_idx_id IS NULL
  UNION ALL
  SELECT ?2, col_no, pos FROM (
    SELECT c.col_no, CASE WHEN f.ref_idx_id IS NULL THEN c.seq
                          ELSE coalesce((SELECT par.pos FROM par WHERE par.col_no = c.ref_col_no), 0) END AS pos
      FROM f JOIN cat_fkey_col c ON c.fk_id = f.fk_id ORDER BY pos, c.seq)'),
('CSSRELCON.CSSGETRelLIST#', 3,
 '(:RowsToGet,:CidPatternIn,:TblPatternIn,:RelPatternIn,:DepCidName,:DepTblName,:RelName,:ParCidName,:ParTblName);  END; ',
 'CidPatternIn:V30,TblPatternIn:V30,RelPatternIn:V30', 'DepCidName:V30,DepTblName:V30,RelName:V30,ParCidName:V30,ParTblName:V30',
 'SELECT du.name, d.name, f.name, COALESCE(pu.name, ''''), COALESCE(p.name, '''')
    FROM cat_fkey f JOIN cat_object d ON d.obj_id = f.obj_id JOIN cat_user du ON du.uid = d.uid
    LEFT JOIN cat_object p ON p.obj_id = f.ref_obj_id LEFT JOIN cat_user pu ON pu.uid = p.uid
   WHERE du.name {{EQ1}} ?1 AND d.name {{EQ2}} ?2 AND f.name {{EQ3}} ?3 ORDER BY f.fk_id'),
('CSSINDEX.CSSGETINDEX', 3,
 '(:RowsToGet,:ObjectNumIn,:IdxCid,:IdxName,:KeyPos,:IdxObjId,:IdxProp,:ColProp,:ColDefLen,:ColName,:ColDef);  END; ',
 'ObjectNumIn:I',
 'IdxCid:V30,IdxName:V30,KeyPos:I,IdxObjId:I,IdxProp:I,ColProp:I,ColDefLen:I,ColName:V30,ColDef:V2000',
 'SELECT u.name, i.name, k.seq, i.idx_id,
         i.is_unique + CASE WHEN EXISTS (SELECT 1 FROM cat_index_col d WHERE d.idx_id = i.idx_id AND d.descending = 1)
                            THEN 16 ELSE 0 END,
         CASE k.descending WHEN 1 THEN 131072 + 65832 ELSE 0 END,
         CASE k.descending WHEN 1 THEN length(COALESCE(c.name, '''')) + 2 ELSE 0 END,
         CASE k.descending WHEN 1 THEN printf(''SYS_NC%05d$'', 100 + k.seq) ELSE COALESCE(c.name, '''') END,
         CASE k.descending WHEN 1 THEN ''"'' || COALESCE(c.name, '''') || ''"'' ELSE '''' END
    FROM cat_index i JOIN cat_object o ON o.obj_id = i.obj_id JOIN cat_user u ON u.uid = o.uid
    JOIN cat_index_col k ON k.idx_id = i.idx_id LEFT JOIN cat_column c ON c.obj_id = i.obj_id AND c.col_no = k.col_no
   WHERE i.obj_id = ?1 ORDER BY i.idx_id, k.seq'),
('CSSINDEX.CSSGETUNQREL', 3,
 '(:RowsToGet,:ObjectNumIn,:ConName,:ConId,:Enabled,:ColName,:KeyPos,:Deferable,:DeferInit,:Validated);  END; ',
 'ObjectNumIn:I', 'ConName:V30,ConId:I,Enabled:I,ColName:V30,KeyPos:I,Deferable:C1,DeferInit:C1,Validated:C1',
 'SELECT name, con_id, enabled, col, pos, ''N'', ''I'', valid FROM (
    SELECT i.name, 300000 + i.idx_id AS con_id, i.idx_id AS enabled, c.name AS col, k.seq AS pos, ''Y'' AS valid,
           i.idx_id AS ord
      FROM cat_index i JOIN cat_index_col k ON k.idx_id = i.idx_id
      JOIN cat_column c ON c.obj_id = i.obj_id AND c.col_no = k.col_no
     WHERE i.obj_id = ?1 AND i.origin = ''u''
    UNION ALL
    SELECT n.name, n.con_id, 0, c.name, n.seq, ''N'', 1000000 + n.con_id
      FROM ora_unique_noidx n JOIN cat_column c ON c.obj_id = n.obj_id AND c.col_no = n.col_no
     WHERE n.obj_id = ?1)
   ORDER BY ord, pos'),
('CSSINDEX.CSSGETBMJCNT', 3, '(:RowsToGet,:ObjectNumIn,:IdxObjId,:RecCnt,:Type); END; ',
 'ObjectNumIn:I', 'IdxObjId:I,RecCnt:I,Type:C1',
 'SELECT idx_id, cnt, type FROM (
    SELECT b.idx_id, (SELECT count(*) FROM ora_bmj_col c WHERE c.idx_id = b.idx_id) AS cnt, ''C'' AS type, 0 AS k
      FROM ora_bmj_index b WHERE b.obj_id = ?1
    UNION ALL
    SELECT b.idx_id, (SELECT count(*) FROM ora_bmj_pred p WHERE p.idx_id = b.idx_id), ''P'', 1
      FROM ora_bmj_index b WHERE b.obj_id = ?1)
   ORDER BY idx_id, k'),
('CSSINDEX.CSSGETBMJIDX', 3, '(:RowsToGet,:ObjectNumIn,:IdxCid,:IdxName,:JtblCid,:JtblName,:IdxObjId,:KeyPos,:ColProp,:ColName); END; ',
 'ObjectNumIn:I', 'IdxCid:V30,IdxName:V30,JtblCid:V30,JtblName:V30,IdxObjId:I,KeyPos:I,ColProp:I,ColName:V30',
 'SELECT b.owner, b.name, c.tbl_owner, c.tbl_name, b.idx_id, c.seq, CASE c.descending WHEN 1 THEN 131072 ELSE 0 END, c.col_name
    FROM ora_bmj_index b JOIN ora_bmj_col c ON c.idx_id = b.idx_id WHERE b.idx_id = ?1 ORDER BY c.seq'),
('CSSINDEX.CSSGETBMJCOL', 3, '(:RowsToGet,:ObjectNumIn,:Tbl1Cid,:Tbl1Name,:Tbl1Col,:Tbl2Cid,:Tbl2Name,:Tbl2Col,:JoinOper,:Tbl1Inst,:Tbl2Inst); END; ',
 'ObjectNumIn:I', 'Tbl1Cid:V30,Tbl1Name:V30,Tbl1Col:V30,Tbl2Cid:V30,Tbl2Name:V30,Tbl2Col:V30,JoinOper:I,Tbl1Inst:I,Tbl2Inst:I',
 'SELECT t1_owner, t1_name, t1_col, t2_owner, t2_name, t2_col, oper, 1, 1 FROM ora_bmj_pred WHERE idx_id = ?1 ORDER BY seq'),
('CSSINDEX.CSSINDEXLIST#', 3,
 '(:RowsToGet,:IdxCid,:IdxTable,:IdxDef,:IdxName,:IdxProp,:ColProp,:ColName,:ColCnt,:KeyPos,:PKFlag);  END; ',
 '', 'IdxCid:V30,IdxTable:V30,IdxDef:V30,IdxName:V30,IdxProp:I,ColProp:I,ColName:V30,ColCnt:I,KeyPos:I,PKFlag:I',
 'SELECT u.name, o.name, u.name, i.name, i.is_unique, k.descending, c.name,
         (SELECT count(*) FROM cat_index_col x WHERE x.idx_id = i.idx_id), k.seq,
         CASE i.origin WHEN ''pk'' THEN 2 WHEN ''u'' THEN 1 ELSE 0 END
    FROM cat_index i JOIN cat_object o ON o.obj_id = i.obj_id JOIN cat_user u ON u.uid = o.uid
    JOIN cat_index_col k ON k.idx_id = i.idx_id JOIN cat_column c ON c.obj_id = i.obj_id AND c.col_no = k.col_no
   ORDER BY u.name, o.name, i.name, k.seq'),
('CSSINDEX.CSSDDLINDEX', 4,
 '(:RowsToGet,:ObjectNumIn,:PctgFree,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:ParaDegree,:ParaInst,:CompCols,:LogFlag,:PartFlag,:Type,:BPool,:RevFlag,:TSName);  END; ',
 'ObjectNumIn:I',
 'PctgFree:I,InitTran:I,MaxTran:I,InitExt:I,NextExt:I,MinExt:I,MaxExt:I,PctIncr:I,Lists:I,Groups:I,TsBlkSize:I,ParaDegree:I,ParaInst:I,CompCols:I,LogFlag:C1,PartFlag:C1,Type:C1,BPool:C1,RevFlag:C1,TSName:V30',
 'SELECT 10, 2, 255, COALESCE(x.initial_ext, 8), COALESCE(x.next_ext, 128), 1, 2147483645, 0, 1, 1,
         COALESCE(x.block_size, 8192), 1, 1, COALESCE(x.comp_cols, 0), ''Y'', COALESCE(x.part_flag, ''N''),
         COALESCE(x.type, ''N''), ''D'', COALESCE(x.rev_flag, ''N''), COALESCE(x.tablespace, ''USERS'')
    FROM (SELECT ?1 AS id) q LEFT JOIN ora_index x ON x.idx_id = q.id
   WHERE EXISTS (SELECT 1 FROM cat_index i WHERE i.idx_id = q.id) OR EXISTS (SELECT 1 FROM ora_index i WHERE i.idx_id = q.id)
      OR EXISTS (SELECT 1 FROM ora_bmj_index b WHERE b.idx_id = q.id)'),
('CSSINDEX.CSSDDLIDXPARTBASE', 4,
 '(:RowsToGet,:ObjectNumIn,:PartCnt,:PartKeyCnt,:PctgFree,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:TsBlkSize,:PartType,:SubPartType,:SubPartKeyCols,:DefSubPartCnt,:PartLoc,:PartAlign,:LogFlag,:BPool,:TSName);  END; ',
 'ObjectNumIn:I',
 'PartCnt:I,PartKeyCnt:I,PctgFree:I,InitTran:I,MaxTran:I,InitExt:I,NextExt:I,MinExt:I,MaxExt:I,PctIncr:I,Lists:I,TsBlkSize:I,PartType:I,SubPartType:I,SubPartKeyCols:I,DefSubPartCnt:I,PartLoc:C1,PartAlign:C1,LogFlag:C1,BPool:C1,TSName:V30',
 'SELECT (SELECT count(*) FROM ora_idx_part p WHERE p.idx_id = b.idx_id), key_cnt, 10, 2, 255, 8, 128, 1, 2147483645, 0, 1,
         8192, part_type, sub_part_type, sub_key_cnt, def_sub_cnt, locality, align, ''Y'', ''D'', tablespace
    FROM ora_idx_part_base b WHERE idx_id = ?1'),
('CSSINDEX.CSSDDLIDXPARTKEYS', 3, '(:RowsToGet,:ObjectNumIn,:KeyNum,:KeyPos);  END; ',
 'ObjectNumIn:I', 'KeyNum:I,KeyPos:I',
 'SELECT col_no, key_pos FROM ora_idx_part_key WHERE idx_id = ?1 ORDER BY key_pos'),
('CSSINDEX.CSSDDLIDXPARTSLOT', 3,
 '(:RowsToGet,:ObjectNumIn,:PartObjNum,:PartNum,:PctgFree,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:TsBlkSize,:HiBndLen,:LogFlag,:BPool,:PartComp,:PartName,:TSName,:HiBndVal);  END; ',
 'ObjectNumIn:I',
 'PartObjNum:I,PartNum:I,PctgFree:I,InitTran:I,MaxTran:I,InitExt:I,NextExt:I,MinExt:I,MaxExt:I,PctIncr:I,Lists:I,TsBlkSize:I,HiBndLen:I,LogFlag:C1,BPool:C1,PartComp:C1,PartName:V30,TSName:V30,HiBndVal:V1024',
 'SELECT part_obj, part_no, 10, 2, 255, 8, 128, 1, 2147483645, 0, 1, 8192, COALESCE(hibound_len, length(hibound)),
         ''Y'', ''D'', comp, name, tablespace, hibound
    FROM ora_idx_part WHERE idx_id = ?1 ORDER BY part_no'),
('CSSINDEX.CSSDDLIDXCOMPARTSLOT', 3,
 '(:RowsToGet,:ObjectNumIn,:PartObjNum,:PartNum,:PctgFree,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:TsBlkSize,:HiBndLen,:LogFlag,:BPool,:PartComp,:PartName,:TSName,:HiBndVal,:SubPartCnt);  END; ',
 'ObjectNumIn:I',
 'PartObjNum:I,PartNum:I,PctgFree:I,InitTran:I,MaxTran:I,InitExt:I,NextExt:I,MinExt:I,MaxExt:I,PctIncr:I,Lists:I,TsBlkSize:I,HiBndLen:I,LogFlag:C1,BPool:C1,PartComp:C1,PartName:V30,TSName:V30,HiBndVal:V1024,SubPartCnt:I',
 'SELECT part_obj, part_no, 10, 2, 255, 8, 128, 1, 2147483645, 0, 1, 8192, COALESCE(hibound_len, length(hibound)),
         ''Y'', ''D'', comp, name, tablespace, hibound,
         (SELECT count(*) FROM ora_idx_subpart s WHERE s.part_obj = p.part_obj)
    FROM ora_idx_part p WHERE idx_id = ?1 ORDER BY part_no'),
('CSSINDEX.CSSDDLIDXSUBPARTSLOT', 3,
 '(:RowsToGet,:ObjectNumIn,:SubPartObjNum,:SubPartNum,:PctgFree,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:LogFlag,:BPool,:PartName,:TSName);  END; ',
 'ObjectNumIn:I',
 'SubPartObjNum:I,SubPartNum:I,PctgFree:I,InitTran:I,MaxTran:I,InitExt:I,NextExt:I,MinExt:I,MaxExt:I,PctIncr:I,Lists:I,Groups:I,TsBlkSize:I,LogFlag:C1,BPool:C1,PartName:V30,TSName:V30',
 'SELECT subpart_obj, subpart_no, 10, 2, 255, 8, 128, 1, 2147483645, 0, 1, 1, 8192, ''Y'', ''D'', name, tablespace
    FROM ora_idx_subpart WHERE part_obj = ?1 ORDER BY subpart_no'),
('CSSCHECK.CSSGETCHECK', 3,
 '(:RowsToGet,:ObjectNumIn,:ConName,:ConId,:ColId,:Enabled,:TextLen,:Deferable,:DeferInit,:Validated);  END; ',
 'ObjectNumIn:I', 'ConName:V30,ConId:I,ColId:I,Enabled:I,TextLen:I,Deferable:C1,DeferInit:C1,Validated:C1',
 'SELECT name, con_id, col_no, enabled, COALESCE(length(text), 0), defer_flag, defer_init, validated
    FROM ora_check WHERE obj_id = ?1 ORDER BY con_id'),
('CSSCHECK.CSSEXPCHECK', 4, '(:RowsToGet,:ObjectNumIn,:CheckText);  END; ',
 'ObjectNumIn:I', 'CheckText:V32767',
 'SELECT text FROM ora_check WHERE con_id = ?1 AND text IS NOT NULL'),
('CSSSPCMGT.CSSGETTBLSPC', 4, '(:RowsToGet,:SpcNameIn,:SpcObjId);  END; ',
 'SpcNameIn:V30', 'SpcObjId:I',
 'SELECT ts_id FROM ora_tablespace WHERE name = ?1'),
('CSSSPCMGT.CSSGETSPCLIST', 3, '(:RowsToGet,:SpcName);  END; ', '', 'SpcName:V30',
 'SELECT name FROM ora_tablespace ORDER BY name'),
('CSSSPCMGT.CSSGETSIGNATURE', 4, '(:RowsToGet,:SignToken);  END; ', '', 'SignToken:V64',
 'SELECT ''VYM MIRROR '' || COALESCE((SELECT min(name) FROM cat_user), '''')'),
('CSSCHECKNAMESPACE.CSSCHECKNAMESPACE', 4,
 '(:RowsToGet,:CreatorName,:ObjectName,:QualifierName,:QualifierCreator,:ObjType,:FoundObjType,:ConflictCreator,:ConflictName);  END; ',
 'CreatorName:V30,ObjectName:V30,QualifierName:V30,QualifierCreator:V30,ObjType:I',
 'FoundObjType:I,ConflictCreator:V30,ConflictName:V30',
 'WITH q(cid, name) AS (SELECT CASE WHEN ?5 IN (8, 12) AND ?3 <> '''' THEN ?4 ELSE ?1 END,
                                CASE WHEN ?5 IN (8, 12) AND ?3 <> '''' THEN ?3 ELSE ?2 END)
  SELECT type, owner, name FROM (
    SELECT CASE o.type WHEN ''V'' THEN 2 ELSE 1 END AS type, u.name AS owner, o.name AS name, 1 AS k
      FROM q, cat_object o JOIN cat_user u ON u.uid = o.uid WHERE u.name = q.cid AND o.name = q.name
    UNION ALL
    SELECT 8, u.name, o.name, 2 FROM q, cat_index i JOIN cat_object o ON o.obj_id = i.obj_id JOIN cat_user u ON u.uid = o.uid
     WHERE u.name = q.cid AND i.name = q.name
    UNION ALL
    SELECT 3, u.name, s.name, 3 FROM q, ora_sequence s JOIN cat_user u ON u.uid = s.uid WHERE u.name = q.cid AND s.name = q.name
    UNION ALL
    SELECT 14, u.name, s.name, 4 FROM q, ora_synonym s JOIN cat_user u ON u.uid = s.uid WHERE u.name = q.cid AND s.name = q.name
    UNION ALL
    SELECT 12 + 256 * CASE g.event WHEN ''I'' THEN 4 WHEN ''U'' THEN 2 ELSE 1 END
              + 2048 * CASE WHEN instr(substr(upper(g.text), 1, instr(upper(g.text), '' ON '')), '' BEFORE '') > 0
                            THEN 1 ELSE 3 END,
           u.name, o.name, 5 FROM q, cat_trigger g JOIN cat_object o ON o.obj_id = g.obj_id
      JOIN cat_user u ON u.uid = o.uid WHERE u.name = q.cid AND g.name = q.name)
   ORDER BY (type & 255) <> ?5, k LIMIT 1'),
('CSSCHECKNAMESPACE.CSSGETERRMSG', 3,
 '(:RowsToGet,  :CreatorName,:ObjectName,:ObjType, :LineNo,:Position,:SeqNo,:ErrMsg); END; ',
 'CreatorName:V30,ObjectName:V30,ObjType:I', 'LineNo:I,Position:I,SeqNo:I,ErrMsg:V2000',
 'SELECT line, position, seq, msg FROM ora_error WHERE owner = ?1 AND name = ?2 AND obj_type = ?3 ORDER BY seq'),
('CSSTRIGGER.CSSGETTRIGGER', 3,
 '(:RowsToGet,:ObjectNumIn,:ObjectNum,:CidNum,:Enabled,:Ins,:Upd,:Del,:TrgTime,:TrgMode,:OwnerName,:TrgName);  END; ',
 'ObjectNumIn:I', 'ObjectNum:I,CidNum:I,Enabled:C1,Ins:C1,Upd:C1,Del:C1,TrgTime:C1,TrgMode:C1,OwnerName:V30,TrgName:V30',
 'SELECT g.trg_id, u.uid, ''Y'',
         CASE WHEN g.event = ''I'' THEN ''Y'' ELSE ''N'' END,
         CASE WHEN g.event = ''U'' THEN ''Y'' ELSE ''N'' END,
         CASE WHEN g.event = ''D'' THEN ''Y'' ELSE ''N'' END,
         CASE WHEN g.instead_of THEN ''I''
              WHEN instr(substr(upper(g.text), 1, instr(upper(g.text), '' ON '')), '' BEFORE '') > 0 THEN ''B''
              ELSE ''A'' END,
         ''R'', u.name, g.name
    FROM cat_trigger g JOIN cat_object o ON o.obj_id = g.obj_id JOIN cat_user u ON u.uid = o.uid
   WHERE g.obj_id = ?1 ORDER BY g.trg_id'),
('CSSTRIGGER.CSSGETTRGTEXT', 4, '(:RowsToGet,:ObjectNumIn,:TrgText);  END; ',
 'ObjectNumIn:I', 'TrgText:V32767',
 'SELECT CASE WHEN upper(substr(text, 1, 15)) = ''CREATE TRIGGER '' THEN substr(text, 16) ELSE text END
    FROM cat_trigger WHERE trg_id = ?1'),
('CSSSYNONYM.CSSGETSYNDATA', 4,
 '(:RowsToGet,:CidName,:SynName,:ObjectNum,:CidNum,:RefNum,:RefType,:OPublic,:Owner,:SynmName,:RefOwner,:RefName,:RefLink);  END;',
 'CidName:V30,SynName:V30',
 'ObjectNum:I,CidNum:I,RefNum:I,RefType:I,OPublic:C1,Owner:V30,SynmName:V30,RefOwner:V30,RefName:V30,RefLink:V128',
 'SELECT s.obj_id, u.uid, COALESCE(o.obj_id, q.obj_id, 0),
         CASE WHEN o.type = ''V'' THEN 4 WHEN o.type = ''T'' THEN 2 WHEN q.obj_id IS NOT NULL THEN 6 ELSE 0 END,
         s.public, u.name, s.name, s.ref_owner, s.ref_name, CASE s.ref_link WHEN '''' THEN ''~'' ELSE s.ref_link END
    FROM ora_synonym s JOIN cat_user u ON u.uid = s.uid
    LEFT JOIN cat_user ru ON ru.name = s.ref_owner
    LEFT JOIN cat_object o ON o.uid = ru.uid AND o.name = s.ref_name
    LEFT JOIN ora_sequence q ON q.uid = ru.uid AND q.name = s.ref_name
   WHERE u.name = ?1 AND s.name = ?2'),
('CSSSYNONYM.CSSGETSYNLIST#', 3,
 '(:RowsToGet,:CidPattern,:SynPattern,:OPublic,:ORemote,:CidName,:SynName,:RefOwner,:RefName);  END;',
 'CidPattern:V30,SynPattern:V30', 'OPublic:C1,ORemote:C1,CidName:V30,SynName:V30,RefOwner:V30,RefName:V30',
 'SELECT s.public, s.remote, u.name, s.name, s.ref_owner, s.ref_name
    FROM ora_synonym s JOIN cat_user u ON u.uid = s.uid WHERE u.name {{EQ1}} ?1 AND s.name {{EQ2}} ?2
   ORDER BY u.name, s.name'),
('CSSCID.CSSGETCIDLIST#', 3, '(:RowsToGet,:CidPatternIn,:CreatorName,:CreatorNum);  END; ',
 'CidPatternIn:V30', 'CreatorName:V30,CreatorNum:I',
 'SELECT name, uid FROM cat_user WHERE name {{EQ1}} ?1 ORDER BY name'),
('CSSTRIGGER.CSSGETPRCDATA', 4, '(:RowsToGet,:CidName,:PrcName,:ObjectNum,:CidNum,:PrcSize,:Owner,:ProcName);  END;',
 'CidName:V30,PrcName:V30', 'ObjectNum:I,CidNum:I,PrcSize:I,Owner:V30,ProcName:V30',
 'SELECT s.obj_id, u.uid, length(s.text), u.name, s.name FROM ora_source s JOIN cat_user u ON u.uid = s.uid
   WHERE s.type = 7 AND u.name = ?1 AND s.name = ?2'),
('CSSTRIGGER.CSSGETFUNDATA', 4, '(:RowsToGet,:CidName,:FunName,:ObjectNum,:CidNum,:FunSize,:Owner,:FuncName);  END;',
 'CidName:V30,FunName:V30', 'ObjectNum:I,CidNum:I,FunSize:I,Owner:V30,FuncName:V30',
 'SELECT s.obj_id, u.uid, length(s.text), u.name, s.name FROM ora_source s JOIN cat_user u ON u.uid = s.uid
   WHERE s.type = 8 AND u.name = ?1 AND s.name = ?2'),
('CSSTRIGGER.CSSGETPKGDATA', 4,
 '(:RowsToGet,:CidName,:PkgName,:ObjectNum,:BodyNum,:CidNum,:PkgSize,:BdySize,:Owner,:PkgBName);  END;',
 'CidName:V30,PkgName:V30', 'ObjectNum:I,BodyNum:I,CidNum:I,PkgSize:I,BdySize:I,Owner:V30,PkgBName:V30',
 'SELECT s.obj_id, COALESCE(b.obj_id, -1), u.uid, length(s.text), COALESCE(length(b.text), 0), u.name, s.name
    FROM ora_source s JOIN cat_user u ON u.uid = s.uid
    LEFT JOIN ora_source b ON b.uid = s.uid AND b.name = s.name AND b.type = 11
   WHERE s.type = 9 AND u.name = ?1 AND s.name = ?2'),
('CSSTRIGGER.CSSGETPRCTEXT', 3, '(:RowsToGet,:ObjectNumIn,:PrcText1,:PrcText2); END;',
 'ObjectNumIn:I', 'PrcText1:V2000,PrcText2:V2000',
 'WITH RECURSIVE piece(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM piece, ora_source s
                               WHERE s.obj_id = ?1 AND (n + 1) * 4000 < length(s.text))
  SELECT substr(s.text, n * 4000 + 1, 2000), substr(s.text, n * 4000 + 2001, 2000)
    FROM piece JOIN ora_source s ON s.obj_id = ?1 ORDER BY n'),
('CSSTRIGGER.CSSGETPRCLIST#', 3,
 '(:RowsToGet,:CidPattern,:PrcPattern,:TypVar1,:TypVar2,:TypVar3,:CreatorName,:ProcedureName,:SubType);  END;',
 'CidPattern:V30,PrcPattern:V30,TypVar1:I,TypVar2:I,TypVar3:I', 'CreatorName:V30,ProcedureName:V30,SubType:C1',
 'SELECT u.name, s.name, CASE s.type WHEN 7 THEN ''P'' WHEN 8 THEN ''F'' ELSE ''O'' END
    FROM ora_source s JOIN cat_user u ON u.uid = s.uid
   WHERE s.type IN (?3, ?4, ?5) AND u.name {{EQ1}} ?1 AND s.name {{EQ2}} ?2 ORDER BY u.name, s.name'),
('CSSEXECUTE.CSSGETDEPENDS', 3,
 '(:RowsToGet,:CreatorNum,:CreatorName,:ReqCNum,:RefCNum,:ReqOType,:RefOType,:DepMode,:ReqCName,:ReqOName,:RefCName,:RefOName);  END; ',
 'CreatorNum:I,CreatorName:V30',
 'ReqCNum:I,RefCNum:I,ReqOType:I,RefOType:I,DepMode:I,ReqCName:V30,ReqOName:V30,RefCName:V30,RefOName:V30',
 'SELECT COALESCE(qu.uid, 0), COALESCE(fu.uid, 0),
         d.req_type + CASE WHEN d.rn = 1 AND d.req_owner = ?2 THEN 256 ELSE 0 END,
         d.ref_type + CASE WHEN d.rn = 1 AND d.req_owner <> ?2 THEN 256 ELSE 0 END,
         d.dep_mode, d.req_owner, d.req_name, d.ref_owner, d.ref_name
    FROM (SELECT *, row_number() OVER (ORDER BY seq) AS rn FROM ora_depend WHERE req_owner = ?2 OR ref_owner = ?2) d
    LEFT JOIN cat_user qu ON qu.name = d.req_owner LEFT JOIN cat_user fu ON fu.name = d.ref_owner
   ORDER BY d.rn'),
('CSSEXECUTE.CSSGETSYNS', 3,
 '(:RowsToGet,:CreatorNum,:CreatorName,:ReqCNum,:RefCNum,:ReqOType,:RefOType,:DepMode,:ReqCName,:ReqOName,:RefCName,:RefOName);  END; ',
 'CreatorNum:I,CreatorName:V30',
 'ReqCNum:I,RefCNum:I,ReqOType:I,RefOType:I,DepMode:I,ReqCName:V30,ReqOName:V30,RefCName:V30,RefOName:V30',
 'SELECT s.uid, COALESCE(ru.uid, 0), 5 + CASE WHEN s.rn = 1 THEN 256 ELSE 0 END, 0, 0, u.name, s.name,
         s.ref_owner, s.ref_name
    FROM (SELECT *, row_number() OVER (ORDER BY name) AS rn FROM ora_synonym
           WHERE uid = (SELECT uid FROM cat_user WHERE name = ?2)) s
    JOIN cat_user u ON u.uid = s.uid LEFT JOIN cat_user ru ON ru.name = s.ref_owner
   ORDER BY s.rn'),
('CSSTABLE.CSSGETSUBTEMPLATELIST', 3, '(:RowsToGet,:ObjectNumIn,:TSName,:Name,:HiBndVal);  END; ',
 'ObjectNumIn:I', 'TSName:V30,Name:V30,HiBndVal:V1024',
 'SELECT tablespace, name, hibound FROM ora_subtemplate WHERE obj_id = ?1 ORDER BY seq');

-- The releases the procedures are installed for, with their package
-- prefixes, and the procedures a release has in a form of its own: its
-- text after the name (null: the release has no such procedure), its
-- result columns (null: those of 9.2.0) and what it selects from the 9.2.0
-- row, whose columns are named as 9.2.0 returns them (null: the release's
-- result columns by name).
CREATE TEMP TABLE ora_rel (release INTEGER, prefix TEXT);
INSERT INTO ora_rel VALUES (36, 'VADU92Z0100_'), (11, 'KQTO9IV0103_'), (10, 'VUDA8RU0103_'), (9, 'VERA08V0110_'), (8, 'ZEZO07Z0109_');
CREATE TEMP TABLE ora_var (release INTEGER, name TEXT, tail TEXT, outs TEXT, sel TEXT);
INSERT INTO ora_var
WITH r(release) AS (VALUES (11), (10)), d(release) AS (VALUES (11), (10), (9)), e(release) AS (VALUES (10), (9), (8)), f(release) AS (VALUES (10), (9)), g(release) AS (VALUES (9), (8))
SELECT r.release, v.* FROM r, (VALUES
 ('CSSTABLE.CSSDDLTBLPARTBASE',
  '(:RowsToGet,:ObjectNumIn,:PartCnt,:PartKeyCnt,:PartType,:SubPartType,:SubPartKeyCols,:DefSubPartCnt,:PctgFree,:PctgUsed,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:LogFlag,:BPool,:TSName);  END; ',
  'PartCnt:I,PartKeyCnt:I,PartType:I,SubPartType:I,SubPartKeyCols:I,DefSubPartCnt:I,PctgFree:I,PctgUsed:I,InitTran:I,MaxTran:I,InitExt:I,NextExt:I,MinExt:I,MaxExt:I,PctIncr:I,Lists:I,Groups:I,TsBlkSize:I,LogFlag:C1,BPool:C1,TSName:V30',
  '"PartCnt", "PartKeyCnt", "PartType", x.sub_part_type, x.sub_key_cnt, x.def_sub_cnt, "PctgFree", "PctgUsed", "InitTran", "MaxTran", "InitExt", "NextExt", "MinExt", "MaxExt", "PctIncr", "Lists", "Groups", "TsBlkSize", "LogFlag", "BPool", "TSName" FROM b, ora_part_base x WHERE x.obj_id = ?1'),
 ('CSSTABLE.CSSDDLTBLPARTSLOT',
  '(:RowsToGet,:ObjectNumIn,:PartObjNum,:PartNum,:PctgFree,:PctGUsed,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:HiBndLen,:LogFlag,:BPool,:PartName,:TSName,:HiBndVal);  END; ',
  'PartObjNum:I,PartNum:I,PctgFree:I,PctgUsed:I,InitTran:I,MaxTran:I,InitExt:I,NextExt:I,MinExt:I,MaxExt:I,PctIncr:I,Lists:I,Groups:I,TsBlkSize:I,HiBndLen:I,LogFlag:C1,BPool:C1,PartName:V30,TSName:V30,HiBndVal:V1024',
  NULL),
 ('CSSTABLE.CSSDDLTBLCOMPARTSLOT',
  '(:RowsToGet,:ObjectNumIn,:PartObjNum,:PartNum,:PctgFree,:PctGUsed,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:HiBndLen,:LogFlag,:BPool,:PartName,:TSName,:HiBndVal,:SubPartCnt);  END; ',
  'PartObjNum:I,PartNum:I,PctgFree:I,PctgUsed:I,InitTran:I,MaxTran:I,InitExt:I,NextExt:I,MinExt:I,MaxExt:I,PctIncr:I,Lists:I,Groups:I,TsBlkSize:I,HiBndLen:I,LogFlag:C1,BPool:C1,PartName:V30,TSName:V30,HiBndVal:V1024,SubPartCnt:I',
  NULL),
 ('CSSTABLE.CSSDDLTBLSUBPARTSLOT',
  '(:RowsToGet,:ObjectNumIn,:SubPartObjNum,:SubPartNum,:PctgFree,:PctgUsed,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:LogFlag,:BPool,:PartName,:TSName);  END; ',
  'SubPartObjNum:I,SubPartNum:I,PctgFree:I,PctgUsed:I,InitTran:I,MaxTran:I,InitExt:I,NextExt:I,MinExt:I,MaxExt:I,PctIncr:I,Lists:I,Groups:I,TsBlkSize:I,LogFlag:C1,BPool:C1,PartName:V30,TSName:V30',
  NULL),
 ('CSSTABLE.CSSTBLLOBBASE',
  '(:RowsToGet,:ObjectNumIn,:LobCol,:LobObj,:LobIdx,:LobChunk,:PctVers,:SInitExt,:SNextExt,:SMinExt,:SMaxExt,:SPctIncr,:SLists,:SGroups,:STsBlkSize,:InitTran,:MaxTran,:IInitExt,:INextExt,:IMinExt,:IMaxExt,:IPctIncr,:ILists,:IGroups,:ITsBlkSize,:RowStg,:LobFlags,:SegBPool,:IdxLog,:IdxBPool,:SegSysName,:IdxSysName,:SegName,:SegTSName,:IdxName,:IdxTSName);  END; ',
  'LobCol:I,LobObj:I,LobIdx:I,LobChunk:I,PctVers:I,SInitExt:I,SNextExt:I,SMinExt:I,SMaxExt:I,SPctIncr:I,SLists:I,SGroups:I,STsBlkSize:I,InitTran:I,MaxTran:I,IInitExt:I,INextExt:I,IMinExt:I,IMaxExt:I,IPctIncr:I,ILists:I,IGroups:I,ITsBlkSize:I,RowStg:C1,LobFlags:I,SegBPool:C1,IdxLog:C1,IdxBPool:C1,SegSysName:C1,IdxSysName:C1,SegName:V30,SegTSName:V30,IdxName:V30,IdxTSName:V30',
  NULL),
 ('CSSTABLE.CSSGETSUBTEMPLATELIST', NULL, NULL, NULL)) AS v
UNION ALL
SELECT d.release, 'CSSTABLE.CSSDDLOBJECT',
  '(:RowsToGet,:ObjectNumIn,:PctgFree,:PctUsed,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:Parallel,:Instances,:CacheStat,:ClsObjId,:SpcObjId,:TblFlag,:ObjFlag,:ChkCount,:TableSpaceName, :ClsIotName)' ||
      CASE d.release WHEN 11 THEN '; END; ' ELSE ';  END; ' END,
  'PctgFree:I,PctUsed:I,InitTran:I,MaxTran:I,InitExt:I,NextExt:I,MinExt:I,MaxExt:I,PctIncr:I,Lists:I,Groups:I,TsBlkSize:I,Parallel:I,Instances:I,CacheStat:I,ClsObjId:I,SpcObjId:I,TblFlag:I,ObjFlag:I,ChkCount:I,TableSpaceName:V30,ClsIotName:V30',
  NULL FROM d
UNION ALL
-- 8.1.5, 8.0.3 and 7.3 alike.
SELECT e.release, v.* FROM e, (VALUES
 ('CSSCHECK.CSSGETSUPPL', NULL, NULL, NULL),
 ('CSSINDEX.CSSGETBMJCNT', NULL, NULL, NULL),
 ('CSSINDEX.CSSGETBMJIDX', NULL, NULL, NULL),
 ('CSSINDEX.CSSGETBMJCOL', NULL, NULL, NULL),
 ('CSSCOLUMN.CSSEXPCOLUMN', '(:RowsToGet,:ObjectNumIn,:ColNum,:DefValue);  END; ', 'ColNum:I,DefValue:V2000',
  '"ColNum", "DefValue1" FROM b')) AS v
UNION ALL
SELECT f.release, 'CSSTABLE.CSSTBLIOTBASE',
  '(:RowsToGet,:ObjectNumIn,:PctgFree,:PctGThres,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:InclCol,:LogFlag,:BPool,:TSName);  END; ',
  'PctgFree:I,PctgThres:I,InitTran:I,MaxTran:I,InitExt:I,NextExt:I,MinExt:I,MaxExt:I,PctIncr:I,Lists:I,Groups:I,TsBlkSize:I,InclCol:I,LogFlag:C1,BPool:C1,TSName:V30',
  NULL FROM f
UNION ALL
-- 8.0.3 and 7.3: uniqueness by letter, keys ascending.
SELECT g.release, 'CSSINDEX.CSSGETINDEX',
  '(:RowsToGet,:ObjectNumIn,:IdxCid,:IdxName,:IdxObjId,:UnqIdx,:ColName,:KeyPos);  END; ',
  'IdxCid:V30,IdxName:V30,IdxObjId:I,UnqIdx:C1,ColName:V30,KeyPos:I',
  '"IdxCid", "IdxName", "IdxObjId", CASE WHEN "IdxProp" & 1 THEN ''U'' ELSE ''D'' END,
   CASE WHEN "ColDef" <> '''' THEN substr("ColDef", 2, length("ColDef") - 2) ELSE "ColName" END, "KeyPos" FROM b' FROM g
UNION ALL
SELECT g.release, 'CSSINDEX.CSSINDEXLIST#',
  CASE g.release WHEN 9 THEN '(:RowsToGet,:IdxCid,:IdxTable,:IdxDef, :IdxName,:UnqIdx,:ColName,:ColCnt,:KeyPos,:PKFlag);  END; '
                 ELSE '(:RowsToGet,:IdxCid,:IdxTable,:IdxDef,:IdxName,:UnqIdx,:ColName,:ColCnt,:KeyPos,:PKFlag);  END; ' END,
  'IdxCid:V30,IdxTable:V30,IdxDef:V30,IdxName:V30,UnqIdx:C1,ColName:V30,ColCnt:I,KeyPos:I,PKFlag:I',
  '"IdxCid", "IdxTable", "IdxDef", "IdxName", CASE WHEN "IdxProp" & 1 THEN ''U'' ELSE ''D'' END, "ColName", "ColCnt", "KeyPos", "PKFlag" FROM b' FROM g
UNION ALL
-- 7.3: no partitions, index-organised tables, LOB segments or deferrable
-- states; a routine's text in one piece a row.
SELECT 8, v.* FROM (VALUES
 ('CSSTABLE.CSSDDLTBLPARTBASE', NULL, NULL, NULL),
 ('CSSTABLE.CSSDDLTBLPARTKEYS', NULL, NULL, NULL),
 ('CSSTABLE.CSSDDLTBLPARTSLOT', NULL, NULL, NULL),
 ('CSSTABLE.CSSTBLIOTBASE', NULL, NULL, NULL),
 ('CSSTABLE.CSSTBLIOTOVER', NULL, NULL, NULL),
 ('CSSTABLE.CSSTBLLOBBASE', NULL, NULL, NULL),
 ('CSSINDEX.CSSDDLIDXPARTBASE', NULL, NULL, NULL),
 ('CSSINDEX.CSSDDLIDXPARTKEYS', NULL, NULL, NULL),
 ('CSSINDEX.CSSDDLIDXPARTSLOT', NULL, NULL, NULL),
 ('CSSCOLUMN.CSSGETCOLUMN',
  '(:RowsToGet,:ObjectNumIn,:ColLen,:ColNum,:DefValLen,:NumPrec,:NumScale,:NullMode,:DataType,:ColName);  END; ',
  'ColLen:I,ColNum:I,DefValLen:I,NumPrec:S,NumScale:S,NullMode:C1,DataType:C8,ColName:V30',
  '"ColLen", "ColNum", "DefValLen", "NumPrec", "NumScale", "NullMode", substr("DataType", 1, 8), "ColName" FROM b'),
 ('CSSTABLE.CSSGETOBJECT',
  '(:RowsToGet,:CreatorNumIn,:CreatorNameIn,:ObjectNameIn,:ObjectType,:ObjectStatus,:RemoteType,:SynonymType,:CreatorNumId,:ObjectNumId,:RemoteCreator,:RemoteObject,:RemoteLink);  END; ',
  'ObjectType:C1,ObjectStatus:C1,RemoteType:C1,SynonymType:C1,CreatorNumId:I,ObjectNumId:I,RemoteCreator:V30,RemoteObject:V30,RemoteLink:V128',
  NULL),
 ('CSSTABLE.CSSDDLOBJECT',
  '(:RowsToGet,:ObjectNumIn,:PctgFree,:PctUsed,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:Parallel,:Instances,:Cache,:ClsObjId,:SpcObjId,:ChkCount, :TableSpaceName, :ClusterName);  END; ',
  'PctgFree:I,PctUsed:I,InitTran:I,MaxTran:I,InitExt:I,NextExt:I,MinExt:I,MaxExt:I,PctIncr:I,Lists:I,Groups:I,TsBlkSize:I,Parallel:I,Instances:I,Cache:I,ClsObjId:I,SpcObjId:I,ChkCount:I,TableSpaceName:V30,ClusterName:V30',
  '"PctgFree", "PctUsed", "InitTran", "MaxTran", "InitExt", "NextExt", "MinExt", "MaxExt", "PctIncr", "Lists", "Groups", "TsBlkSize", "Parallel", "Instances", "CacheStat", "ClsObjId", "SpcObjId", "ChkCount", "TableSpaceName", "ClsIotName" FROM b'),
 ('CSSINDEX.CSSGETUNQREL',
  '(:RowsToGet,:ObjectNumIn,:ConName,:ConId,:Enabled,:ColName,:KeyPos);  END; ',
  'ConName:V30,ConId:I,Enabled:I,ColName:V30,KeyPos:I', NULL),
 ('CSSINDEX.CSSDDLINDEX',
  '(:RowsToGet,:ObjectNumIn,:PctgFree,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:TSName);  END; ',
  'PctgFree:I,InitTran:I,MaxTran:I,InitExt:I,NextExt:I,MinExt:I,MaxExt:I,PctIncr:I,Lists:I,Groups:I,TsBlkSize:I,TSName:V30',
  NULL),
 ('CSSPKDEF.CSSGETPKDEF',
  '(:RowsToGet,:ObjectNumIn,:PkDName,:PkDObjId,:PkdIdxObjId,:ColName,:KeyPos);  END; ',
  'PkDName:V30,PkDObjId:I,PkdIdxObjId:I,ColName:V30,KeyPos:I', NULL),
 ('CSSRELCON.CSSGETRELLINK',
  '(:RowsToGet,:CreatorNumIn,:CreatorNameIn,:DepCidName,:DepTblName,:RelName,:ParCidName,:ParTblName,:DepCidId,:ParCidId,:DepConId,:ParConId,:EnableId, :DeleteRule);  END; ',
  'DepCidName:V30,DepTblName:V30,RelName:V30,ParCidName:V30,ParTblName:V30,DepCidId:I,ParCidId:I,DepConId:I,ParConId:I,EnableId:I,DeleteRule:C1',
  '"DepCidName", "DepTblName", "RelName", "ParCidName", "ParTblName", "DepCidId", "ParCidId", "DepConId", "ParConId", "EnableId",
   CASE "DeleteRule" WHEN 1 THEN ''C'' WHEN 2 THEN ''N'' ELSE ''R'' END FROM b'),
 ('CSSCHECK.CSSGETCHECK',
  '(:RowsToGet,:ObjectNumIn,:ConName,:ConId,:ColId,:Enabled,:TextLen);  END; ',
  'ConName:V30,ConId:I,ColId:I,Enabled:I,TextLen:I', NULL),
 ('CSSEXECUTE.CSSGETDEPENDS',
  '(:RowsToGet,:CreatorNum,:CreatorName,:ReqCNum,:RefCNum,:ReqOType,:RefOType,:DepMode,:ReqCName,:ReqOName,:RefCName,:RefOName);  END; ',
  'ReqCNum:I,RefCNum:I,ReqOType:I,RefOType:I,DepMode:I,ReqCName:V30,ReqOName:V30,RefCName:V30,RefOName:V30',
  '"ReqCNum", "RefCNum", "ReqOType", "RefOType",
   CASE WHEN "DepMode" BETWEEN 0 AND 13 THEN 1 << "DepMode" ELSE "DepMode" END,
   "ReqCName", "ReqOName", "RefCName", "RefOName" FROM b'),
 ('CSSTRIGGER.CSSGETPRCTEXT', '(:RowsToGet,:ObjectNumIn,:PrcText); END;', 'PrcText:V2000',
  't FROM (SELECT 2 * (row_number() OVER ()) AS k, "PrcText1" AS t FROM b
           UNION ALL SELECT 2 * (row_number() OVER ()) + 1, "PrcText2" FROM b) WHERE t <> '''' ORDER BY k')) AS v
UNION ALL
SELECT 10, 'CSSINDEX.CSSINDEXLIST#',
  '(:RowsToGet,:IdxCid,:IdxTable,:IdxDef, :IdxName,:IdxProp,:ColProp,:ColName,:ColCnt,:KeyPos,:PKFlag);  END; ',
  NULL, NULL
UNION ALL
-- 8.0.3 (and 7.3): no composite partitions, partition LOBs, supplemental
-- logs, bitmap join indexes or validated states; letters for uniqueness,
-- the delete rule, LOB caching and logging and index partitioning.
SELECT g.release, v.* FROM g, (VALUES
 ('CSSTABLE.CSSDDLTBLCOMPARTSLOT', NULL, NULL, NULL),
 ('CSSTABLE.CSSDDLTBLSUBPARTKEYS', NULL, NULL, NULL),
 ('CSSTABLE.CSSDDLTBLSUBPARTSLOT', NULL, NULL, NULL),
 ('CSSTABLE.CSSPARTLOB', NULL, NULL, NULL),
 ('CSSTABLE.CSSCOMPARTLOB', NULL, NULL, NULL),
 ('CSSTABLE.CSSSUBPARTLOB', NULL, NULL, NULL),
 ('CSSTABLE.CSSPARTDLOB', NULL, NULL, NULL),
 ('CSSTABLE.CSSGETSUBTEMPLATELIST', NULL, NULL, NULL),
 ('CSSINDEX.CSSDDLIDXCOMPARTSLOT', NULL, NULL, NULL),
 ('CSSINDEX.CSSDDLIDXSUBPARTSLOT', NULL, NULL, NULL)) AS v
UNION ALL
SELECT 9, v.* FROM (VALUES
 ('CSSTABLE.CSSDDLTBLPARTBASE',
  '(:RowsToGet,:ObjectNumIn,:PartCnt,:PartKeyCnt,:PctgFree,:PctgUsed,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:LogFlag,:BPool,:TSName);  END; ',
  'PartCnt:I,PartKeyCnt:I,PctgFree:I,PctgUsed:I,InitTran:I,MaxTran:I,InitExt:I,NextExt:I,MinExt:I,MaxExt:I,PctIncr:I,Lists:I,Groups:I,TsBlkSize:I,LogFlag:C1,BPool:C1,TSName:V30',
  NULL),
 ('CSSTABLE.CSSDDLTBLPARTSLOT',
  '(:RowsToGet,:ObjectNumIn,:PartNum,:PctgFree,:PctGUsed,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:HiBndLen,:LogFlag,:BPool,:PartName,:TSName,:HiBndVal);  END; ',
  'PartNum:I,PctgFree:I,PctgUsed:I,InitTran:I,MaxTran:I,InitExt:I,NextExt:I,MinExt:I,MaxExt:I,PctIncr:I,Lists:I,Groups:I,TsBlkSize:I,HiBndLen:I,LogFlag:C1,BPool:C1,PartName:V30,TSName:V30,HiBndVal:V1024',
  NULL),
 ('CSSTABLE.CSSTBLLOBBASE',
  '(:RowsToGet,:ObjectNumIn,:LobCol,:LobObj,:LobIdx,:LobChunk,:PctVers,:SInitExt,:SNextExt,:SMinExt,:SMaxExt,:SPctIncr,:SLists,:SGroups,:STsBlkSize,:InitTran,:MaxTran,:IInitExt,:INextExt,:IMinExt,:IMaxExt,:IPctIncr,:ILists,:IGroups,:ITsBlkSize,:RowStg,:SegCache,:SegLog,:SegBPool,:IdxLog,:IdxBPool,:SegSysName,:IdxSysName,:SegName,:SegTSName,:IdxName,:IdxTSName);  END; ',
  'LobCol:I,LobObj:I,LobIdx:I,LobChunk:I,PctVers:I,SInitExt:I,SNextExt:I,SMinExt:I,SMaxExt:I,SPctIncr:I,SLists:I,SGroups:I,STsBlkSize:I,InitTran:I,MaxTran:I,IInitExt:I,INextExt:I,IMinExt:I,IMaxExt:I,IPctIncr:I,ILists:I,IGroups:I,ITsBlkSize:I,RowStg:C1,SegCache:C1,SegLog:C1,SegBPool:C1,IdxLog:C1,IdxBPool:C1,SegSysName:C1,IdxSysName:C1,SegName:V30,SegTSName:V30,IdxName:V30,IdxTSName:V30',
  '"LobCol", "LobObj", "LobIdx", "LobChunk", "PctVers", "SInitExt", "SNextExt", "SMinExt", "SMaxExt", "SPctIncr", "SLists", "SGroups", "STsBlkSize", "InitTran", "MaxTran", "IInitExt", "INextExt", "IMinExt", "IMaxExt", "IPctIncr", "ILists", "IGroups", "ITsBlkSize", "RowStg",
   CASE "LobFlags" & 27 WHEN 1 THEN ''N'' WHEN 2 THEN ''N'' WHEN 8 THEN ''R'' WHEN 16 THEN ''R'' ELSE ''Y'' END,
   CASE "LobFlags" & 27 WHEN 2 THEN ''N'' WHEN 16 THEN ''N'' ELSE ''Y'' END,
   "SegBPool", "IdxLog", "IdxBPool", "SegSysName", "IdxSysName", "SegName", "SegTSName", "IdxName", "IdxTSName" FROM b'),
 ('CSSINDEX.CSSGETUNQREL',
  '(:RowsToGet,:ObjectNumIn,:ConName,:ConId,:Enabled,:ColName,:KeyPos,:Deferable,:DeferInit);  END; ',
  'ConName:V30,ConId:I,Enabled:I,ColName:V30,KeyPos:I,Deferable:C1,DeferInit:C1', NULL),
 ('CSSINDEX.CSSDDLINDEX',
  '(:RowsToGet,:ObjectNumIn,:PctgFree,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:ParaDegree,:ParaInst,:LogFlag,:PartFlag,:Type,:BPool,:RevFlag,:TSName);  END; ',
  'PctgFree:I,InitTran:I,MaxTran:I,InitExt:I,NextExt:I,MinExt:I,MaxExt:I,PctIncr:I,Lists:I,Groups:I,TsBlkSize:I,ParaDegree:I,ParaInst:I,LogFlag:C1,PartFlag:C1,Type:C1,BPool:C1,RevFlag:C1,TSName:V30',
  NULL),
 ('CSSINDEX.CSSDDLIDXPARTBASE',
  '(:RowsToGet,:ObjectNumIn,:PartCnt,:PartKeyCnt,:PctgFree,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:TsBlkSize,:PartType,:PartLoc,:PartAlign,:LogFlag,:BPool,:TSName);  END; ',
  'PartCnt:I,PartKeyCnt:I,PctgFree:I,InitTran:I,MaxTran:I,InitExt:I,NextExt:I,MinExt:I,MaxExt:I,PctIncr:I,Lists:I,TsBlkSize:I,PartType:C1,PartLoc:C1,PartAlign:C1,LogFlag:C1,BPool:C1,TSName:V30',
  '"PartCnt", "PartKeyCnt", "PctgFree", "InitTran", "MaxTran", "InitExt", "NextExt", "MinExt", "MaxExt", "PctIncr", "Lists", "TsBlkSize",
   CASE "PartType" WHEN 1 THEN ''R'' WHEN 2 THEN ''H'' ELSE ''U'' END, "PartLoc", "PartAlign", "LogFlag", "BPool", "TSName" FROM b'),
 ('CSSINDEX.CSSDDLIDXPARTSLOT',
  '(:RowsToGet,:ObjectNumIn,:PartNum,:PctgFree,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:TsBlkSize,:HiBndLen,:LogFlag,:BPool,:PartName,:TSName,:HiBndVal);  END; ',
  'PartNum:I,PctgFree:I,InitTran:I,MaxTran:I,InitExt:I,NextExt:I,MinExt:I,MaxExt:I,PctIncr:I,Lists:I,TsBlkSize:I,HiBndLen:I,LogFlag:C1,BPool:C1,PartName:V30,TSName:V30,HiBndVal:V1024',
  NULL),
 ('CSSPKDEF.CSSGETPKDEF',
  '(:RowsToGet,:ObjectNumIn,:PkDName,:PkDObjId,:PkdIdxObjId,:ColName,:KeyPos,:Deferable,:DeferInit);  END; ',
  'PkDName:V30,PkDObjId:I,PkdIdxObjId:I,ColName:V30,KeyPos:I,Deferable:C1,DeferInit:C1', NULL),
 ('CSSRELCON.CSSGETRELLINK',
  '(:RowsToGet,:CreatorNumIn,:CreatorNameIn,:DepCidName,:DepTblName,:RelName,:ParCidName,:ParTblName,:DepCidId,:ParCidId,:DepConId,:ParConId,:EnableId,:Deferable,:DeferInit,:DeleteRule);  END; ',
  'DepCidName:V30,DepTblName:V30,RelName:V30,ParCidName:V30,ParTblName:V30,DepCidId:I,ParCidId:I,DepConId:I,ParConId:I,EnableId:I,Deferable:C1,DeferInit:C1,DeleteRule:C1',
  '"DepCidName", "DepTblName", "RelName", "ParCidName", "ParTblName", "DepCidId", "ParCidId", "DepConId", "ParConId", "EnableId", "Deferable", "DeferInit",
   CASE "DeleteRule" WHEN 1 THEN ''C'' WHEN 2 THEN ''N'' ELSE ''R'' END FROM b'),
 ('CSSCHECK.CSSGETCHECK',
  '(:RowsToGet,:ObjectNumIn,:ConName,:ConId,:ColId,:Enabled,:TextLen,:Deferable,:DeferInit);  END; ',
  'ConName:V30,ConId:I,ColId:I,Enabled:I,TextLen:I,Deferable:C1,DeferInit:C1', NULL)) AS v;

-- Each signature once per digit where its name has one.
CREATE TEMP TABLE ora_proc AS
WITH digit(n) AS (VALUES (0), (1), (2), (3), (4), (5), (6), (7))
SELECT s.name AS sig, replace(s.name, '#', d.n) AS name, s.kind, s.tail, s.ins, s.outs,
       replace(replace(replace(s.body, '{{EQ1}}', CASE WHEN d.n & 1 THEN 'LIKE' ELSE '=' END),
               '{{EQ2}}', CASE WHEN d.n & 2 THEN 'LIKE' ELSE '=' END),
               '{{EQ3}}', CASE WHEN d.n & 4 THEN 'LIKE' ELSE '=' END) AS body
  FROM ora_sig s JOIN digit d
    ON d.n = 0 OR (instr(s.name, '#') > 0 AND (d.n < 4 OR instr(s.body, '{{EQ3}}') > 0));

-- A result list's column names, quoted, in order ("A:I,B:V30" -> "A", "B").
CREATE TEMP TABLE ora_names AS
WITH RECURSIVE split(list, seq, item, rest) AS (
    SELECT outs, 0, '', outs || ',' FROM (SELECT outs FROM ora_sig UNION SELECT outs FROM ora_var WHERE outs IS NOT NULL)
    UNION ALL
    SELECT list, seq + 1, substr(rest, 1, instr(rest, ',') - 1), substr(rest, instr(rest, ',') + 1) FROM split WHERE rest <> ''
)
SELECT list, group_concat('"' || substr(item, 1, instr(item, ':') - 1) || '"', ', ') AS q
  FROM (SELECT * FROM split WHERE seq > 0 ORDER BY list, seq) GROUP BY list;

-- Each release's procedures: 9.2.0's, or the release's own form, whose
-- body selects from the 9.2.0 row.
CREATE TEMP TABLE ora_rproc AS
SELECT r.release,
       r.prefix || substr(p.name, 1, instr(p.name, '.')) || 'VUDO0100_' || substr(p.name, instr(p.name, '.') + 1) AS name,
       p.kind,
       'BEGIN{{OWNER:31}}.' || r.prefix || substr(p.name, 1, instr(p.name, '.')) || 'VUDO0100_' ||
           substr(p.name, instr(p.name, '.') + 1) || COALESCE(v.tail, p.tail) AS text,
       p.ins, COALESCE(v.outs, p.outs) AS outs,
       CASE WHEN v.outs IS NULL THEN p.body
            ELSE 'WITH b(' || (SELECT q FROM ora_names WHERE list = p.outs) || ') AS (' || p.body || ') SELECT ' ||
                 COALESCE(v.sel, (SELECT q FROM ora_names WHERE list = v.outs) || ' FROM b') END AS body
  FROM ora_rel r CROSS JOIN ora_proc p LEFT JOIN ora_var v ON v.release = r.release AND v.name = p.sig
 WHERE v.release IS NULL OR v.tail IS NOT NULL;

INSERT INTO proc (family, release, name, kind, text, body)
SELECT 'O', release, name, kind, text, body FROM ora_rproc;

-- The parameters and result columns, split from their lists; named as
-- the driver binds them, with their colon.
WITH RECURSIVE split(release, name, dir, seq, item, rest) AS (
    SELECT release, name, 'I', 0, '', ins || ',' FROM ora_rproc WHERE ins <> ''
    UNION ALL
    SELECT release, name, 'O', 0, '', outs || ',' FROM ora_rproc
    UNION ALL
    SELECT release, name, dir, seq + 1, substr(rest, 1, instr(rest, ',') - 1), substr(rest, instr(rest, ',') + 1)
      FROM split WHERE rest <> ''
)
INSERT INTO proc_col (family, release, name, dir, seq, col, data_type, len)
SELECT 'O', release, name, dir, seq, ':' || substr(item, 1, instr(item, ':') - 1),
       CASE substr(item, instr(item, ':') + 1, 1) WHEN 'I' THEN 22 WHEN 'S' THEN 21 WHEN 'C' THEN 1 ELSE 3 END,
       CASE substr(item, instr(item, ':') + 1, 1) WHEN 'I' THEN 4 WHEN 'S' THEN 2
            ELSE CAST(substr(item, instr(item, ':') + 2) AS INTEGER) END
  FROM split WHERE seq > 0;

DROP TABLE ora_rel;
DROP TABLE ora_var;
DROP TABLE ora_names;
DROP TABLE ora_rproc;
DROP TABLE ora_sig;
DROP TABLE ora_proc;
