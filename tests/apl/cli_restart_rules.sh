#!/usr/bin/env bash
# What a restart must hold to, tried as a user would: a run killed after its
# third commit, then restarts that must be refused by name, with nothing
# applied, and the commands vym proposes run as printed.
#   search_path  two aliases of one PostgreSQL database whose search_path
#                differs (each its own journal): a restart through the other
#                is refused naming the schema of the run's journal and the
#                alias of the run, with the command through it, which goes on
#                as printed; no table of the file is split between the two
#                schemas; the file named as the alias is typed keeps its
#                name in the proposal
#   truncate     --delete-all --truncate added on a restart: refused, and the
#                proposal (without either) goes on
#   compiled_again  the run's compiled object made again since: refused,
#                no command proposed
#   damaged_record  the run's record in the journal changed by hand (an
#                option vym never records, --mode twice, a newline between
#                words, --exit without --conflicts, another table name, a
#                creator in a SQLite database, a --mode its rows text
#                contradicts): each refused by name as
#                damaged, nothing applied, no first run nor restart proposed
#   last_commit  the journal's newest commit records deleted by hand (with
#                the commit's number kept beside the journal too), or the
#                run's record of its target (with the numbers beside the
#                journal too), or records changed, copied or a commit
#                number raised by hand: the restart, and a run without
#                --restart, refused by name, nothing applied (a keyless
#                table would get the committed rows again)
#   compiled_alias  a compiled object runs through a second alias of the
#                database it was compiled for (a run, and a restart after a
#                kill); through an alias of another database it is refused
#                naming the object's alias, and the compile it proposes for
#                that alias (with the object's --mode), typed as printed,
#                makes one that runs there; with the object's alias removed,
#                said so, and the compile proposed writes a new object, the
#                interrupted run's left as it was
#   compiled_pg  a compiled object's run under a search_path, restarted
#                through another alias and without --compiled: the command
#                proposed names no --creator of the schema, and goes on
#   exit_name    an --exit name longer than the request holds is refused
#   first_run    a keyless target: a run without --restart over the killed
#                run, and a restart of a copy of its file, each refused by
#                name with nothing applied, the restart proposed; the
#                copy's proposal (the run's own path) goes on as printed, and
#                the table holds each row once
#   conflicts_replaced  the conflict file replaced between the run and its
#                restart (extracted again at its path): the restart is
#                refused naming it, nothing applied; with the run's file
#                put back, the command proposed goes on as printed
#   compiled_creator  an object compiled with --creator, its run killed: a
#                restart refused for an option keeps that --creator in the
#                command it proposes, which goes on as printed
# usage: cli_restart_rules.sh VYM KILLAT WORK_DIR CASE; exits 77 (skipped)
# where the case cannot run here.
set -uo pipefail
vym=$1 killat=$2 dir=$3 case=$4
home=$dir/home-$case
fail() { echo "restart $case: FAILED: $*"; exit 1; }
rm -rf "$home" && mkdir -p "$home" || fail "no home"
v() { "$vym" --home "$home" "$@"; }
killed() { ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0" LD_PRELOAD=$killat APLKILL_AFTER=3 \
    "$vym" --home "$home" "$@" >/dev/null 2>&1; [[ $? -eq 137 ]] || fail "the run was not killed: $*"; }
# The proposal after "with: " on the last line that has one.
proposal() { sed -n 's/.*with: \(vym .*\)$/\1/p' | tail -1; }
# A proposal run as printed (bash: a word with a control byte is $'...').
as_printed() { PATH=$(dirname "$vym"):$PATH bash -c "$1" 2>&1; }
# A SQLite target TGT of a table big, with a key or none (key, nokey), the
# run of big.xf into it with --commit-every 100 and OPTIONS killed after its
# third commit; $before the rows it then holds.
killed_into_tgt() {
    local cols="id INTEGER PRIMARY KEY, v TEXT"
    [[ $1 == nokey ]] && cols="id INTEGER, v TEXT"
    shift
    sqlite3 "$home/tgt.db" "CREATE TABLE big ($cols);" || fail "no target"
    v alias add TGT --odbc "Driver=SQLite3;Database=$home/tgt.db" >/dev/null || fail "alias TGT"
    killed apply "$home/big.xf" TGT --commit-every 100 "$@"
    before=$(sqlite3 "$home/tgt.db" "SELECT count(*) FROM big")
}
# PostgreSQL cases: psql on the VYM_PG database (pg SQL), and schemas $s1 and
# $s2 (PREFIX1_PID, PREFIX2_PID) each holding a table big, dropped at the
# end; skipped (77) without VYM_PG.
pg() { psql -qtA "$(sed 's/Servername=\([^;]*\);Port=\([^;]*\);Database=\([^;]*\);UID=\([^;]*\).*/host=\1 port=\2 dbname=\3 user=\4/' <<<"${VYM_PG#*;}")" -c "$1"; }
pg_schemas() {
    [[ -n "${VYM_PG:-}" ]] || { echo "restart $case: skipped (no VYM_PG)"; exit 77; }
    s1=${1}1_$$ s2=${1}2_$$
    trap 'pg "DROP SCHEMA IF EXISTS $s1 CASCADE; DROP SCHEMA IF EXISTS $s2 CASCADE" >/dev/null 2>&1' EXIT
    pg "CREATE SCHEMA $s1; CREATE SCHEMA $s2; CREATE TABLE $s1.big (id INTEGER PRIMARY KEY, v TEXT);
        CREATE TABLE $s2.big (id INTEGER PRIMARY KEY, v TEXT);" >/dev/null || fail "schemas"
}
# No advice tells to apply the file as a first run over a run's committed rows.
no_first_run() { ! grep -q "as a first run" <<<"$1" || fail "a first run advised: $1"; }

sqlite3 "$home/src.db" "CREATE TABLE big (id INTEGER PRIMARY KEY, v TEXT);
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) INSERT INTO big SELECT i, 'v' || i FROM n;" ||
    fail "no source"
v alias add SRC --odbc "Driver=SQLite3;Database=$home/src.db" >/dev/null || fail "alias add"
v extract SRC big "$home/big.xf" >/dev/null || fail "extract"

case $case in
search_path)
    pg_schemas rsp
    v alias add PGA --odbc "$VYM_PG;A6=set search_path=$s2" >/dev/null || fail "alias PGA"
    v alias add PGB --odbc "$VYM_PG;A6=set search_path=$s1" >/dev/null || fail "alias PGB"
    # The file named as the alias is typed: the alias alone changes.
    cd "$home" && cp big.xf pgb || fail "no file pgb"
    killed apply pgb PGA --commit-every 100 --mode insert
    out=$(v apply pgb pgb --commit-every 100 --restart 2>&1) && fail "restart through PGB went on: $out"
    grep -q "refused, nothing applied: .* journal of schema $s2 .* alias PGA reaches first .*: restart it through PGA with: vym " <<<"$out" ||
        fail "not refused naming the schema, the alias and the command: $out"
    [[ $(pg "SELECT count(*) FROM $s1.big") == 0 ]] || fail "rows went into $s1.big"
    cmd=$(proposal <<<"$out")
    [[ "$cmd" == *" apply pgb PGA "* && "$cmd" == *"--creator $s2"* && "$cmd" == *"--mode insert"* ]] ||
        fail "the proposal is not the run's through PGA: $out"
    out=$(as_printed "$cmd") || fail "the proposal failed: $cmd: $out"
    [[ $(pg "SELECT count(*) FROM $s2.big")/$(pg "SELECT count(*) FROM $s1.big") == 600/0 ]] ||
        fail "the file is not whole in $s2.big alone: $out"
    ;;
compiled_pg)
    # A compiled object's run under a search_path: the schema the run found
    # its tables in is no --creator of the object's (compiled without one).
    pg_schemas rcp
    v alias add PGA --odbc "$VYM_PG;A6=set search_path=$s2" >/dev/null || fail "alias PGA"
    v alias add PGB --odbc "$VYM_PG;A6=set search_path=$s1" >/dev/null || fail "alias PGB"
    v apply "$home/big.xf" PGA --mode insert --compile "$home/pobj.apo" >/dev/null || fail "compile"
    killed apply "$home/big.xf" PGA --compiled "$home/pobj.apo" --commit-every 100
    # Through the other search_path, and without the object: each refused
    # with the run's command, which names no creator.
    for alias in PGB PGA; do
        out=$(v apply "$home/big.xf" $alias --commit-every 100 --restart 2>&1) && fail "went on through $alias: $out"
        cmd=$(proposal <<<"$out")
        [[ "$cmd" == *" PGA "*"--compiled $home/pobj.apo"* && "$cmd" != *--creator* ]] ||
            fail "the proposal through $alias is not the object's run: $out"
    done
    out=$(as_printed "$cmd") || fail "the proposal failed: $cmd: $out"
    [[ $(pg "SELECT count(*) FROM $s2.big")/$(pg "SELECT count(*) FROM $s1.big") == 600/0 ]] ||
        fail "the file is not whole in $s2.big alone: $out"
    ;;
truncate)
    sqlite3 "$home/tgt.db" "CREATE TABLE big (id INTEGER PRIMARY KEY, v TEXT);" || fail "no target"
    v alias add TGT --odbc "Driver=SQLite3;Database=$home/tgt.db" >/dev/null || fail "alias TGT"
    v extract SRC big "$home/all.xf" --delete-all >/dev/null || fail "extract --delete-all"
    killed apply "$home/all.xf" TGT --commit-every 100
    out=$(v apply "$home/all.xf" TGT --commit-every 100 --restart --delete-all --truncate 2>&1) && fail "went on: $out"
    grep -q -- "--delete-all added (the run had none)" <<<"$out" || fail "not refused by name: $out"
    cmd=$(proposal <<<"$out")
    [[ "$cmd" != *--truncate* ]] || fail "the proposal keeps --truncate: $cmd"
    out=$(as_printed "$cmd") || fail "the proposal failed: $cmd: $out"
    [[ $(sqlite3 "$home/tgt.db" "SELECT count(*) FROM big") == 600 ]] || fail "the target is not whole: $out"
    ;;
compiled_again)
    # An object compiled again at the run's path treats the rows otherwise:
    # no command of the run's options goes on, and none is proposed.
    sqlite3 "$home/tgt.db" "CREATE TABLE big (id INTEGER PRIMARY KEY, v TEXT);" || fail "no target"
    v alias add TGT --odbc "Driver=SQLite3;Database=$home/tgt.db" >/dev/null || fail "alias TGT"
    v apply "$home/big.xf" TGT --mode insert --compile "$home/obj.apo" >/dev/null || fail "compile"
    killed apply "$home/big.xf" TGT --compiled "$home/obj.apo" --commit-every 100
    v apply "$home/big.xf" TGT --mode update --compile "$home/obj.apo" --force >/dev/null || fail "compile again"
    out=$(v apply "$home/big.xf" TGT --compiled "$home/obj.apo" --commit-every 100 --restart 2>&1) && fail "went on: $out"
    grep -q "refused, nothing applied: .*the compiled object was made again since the run" <<<"$out" || fail "$out"
    grep -q "with: vym" <<<"$out" && fail "a command proposed that cannot go on: $out"
    no_first_run "$out"
    ;;
damaged_record)
    # A record of the run's options changed by hand is named, not read as a
    # run's: the restart is refused and nothing applied.
    killed_into_tgt key
    cp "$home/tgt.db" "$home/killed.db" || fail "no copy"
    while IFS='#' read -r change why; do
        cp "$home/killed.db" "$home/tgt.db" && sqlite3 "$home/tgt.db" "$change" || fail "cannot change: $change"
        out=$(v apply "$home/big.xf" TGT --commit-every 100 --restart 2>&1) && fail "went on after $change: $out"
        grep -qF "is damaged ($why" <<<"$out" && grep -q "refused, nothing applied: the status journal's record" <<<"$out" ||
            fail "not refused by name after $change: $out"
        grep -q "with: vym" <<<"$out" && fail "a command proposed from a damaged record: $out"
        no_first_run "$out"
        [[ $(sqlite3 "$home/tgt.db" "SELECT count(*) FROM big") == "$before" ]] || fail "rows applied: $out"
    done <<'CHANGES'
UPDATE vym_xfm_target SET words = '--mode both --bogus 1'#a word that is no option vym records: --bogus
UPDATE vym_xfm_target SET words = words || ' --mode insert'#--mode given twice
UPDATE vym_xfm_target SET words = replace(words, ' --mode', char(10) || '--mode')#a newline between its words
UPDATE vym_xfm_target SET words = words || ' --exit ../../x'#--exit without --conflicts
UPDATE vym_xfm_target SET tbl_name = 'other'#table big of the file recorded as applied into other
UPDATE vym_xfm_target SET creator = 'main'#a creator (main) in a database that keeps none
UPDATE vym_xfm_target SET words = replace(words, '--mode both', '--mode insert')#its options --mode insert against the rows of table big recorded as inserts+updates
CHANGES
    ;;
last_commit)
    # A keyless target: rows applied twice would be there twice.
    killed_into_tgt nokey
    cp "$home/tgt.db" "$home/killed.db" || fail "no copy"
    newest="DELETE FROM vym_xfm_journal WHERE tbl >= 0 AND seq = (SELECT max(seq) FROM vym_xfm_journal)"
    # Records changed, copied or a commit number raised by hand: written by no run.
    changed="the status journal holds records of this file's runs that no run wrote"
    rest="row_no, row_end, status, action, run_at, prev_chk, chk"
    cols="file_hash, file_name, tbl, seq, $rest"
    while IFS='#' read -r change why; do
        cp "$home/killed.db" "$home/tgt.db" && sqlite3 "$home/tgt.db" "$change" || fail "cannot change: $change"
        for how in --restart ""; do
            out=$(v apply "$home/big.xf" TGT --commit-every 100 $how 2>&1) && fail "went on after $change: $out"
            grep -q "$why" <<<"$out" || fail "not refused by name after $change: $out"
            no_first_run "$out"
            [[ $(sqlite3 "$home/tgt.db" "SELECT count(*) FROM big") == "$before" ]] ||
                fail "rows applied again after $change: $out"
        done
    done <<CHANGES
$newest#the status journal lost records of this file's runs
$newest; DELETE FROM vym_xfm_commits#the status journal lost records of this file's runs
DELETE FROM vym_xfm_target#the status journal lost the record of where the run applied the table
DELETE FROM vym_xfm_target; DELETE FROM vym_xfm_commits#the status journal lost records of this file's runs
${newest/DELETE FROM vym_xfm_journal/UPDATE vym_xfm_journal SET row_end = row_end + 50}#$changed
${newest/DELETE FROM vym_xfm_journal/UPDATE vym_xfm_journal SET status = 8}#$changed
INSERT INTO vym_xfm_journal ($cols) SELECT file_hash, file_name, tbl, seq + 1000, $rest FROM vym_xfm_journal WHERE tbl >= 0#$changed
UPDATE vym_xfm_commits SET last_seq = last_seq + 1#$changed
CHANGES
    ;;
compiled_alias)
    sqlite3 "$home/tgt.db" "CREATE TABLE big (id INTEGER PRIMARY KEY, v TEXT);" || fail "no target"
    sqlite3 "$home/other.db" "CREATE TABLE big (id INTEGER PRIMARY KEY, v TEXT);" || fail "no other database"
    v alias add TGT --odbc "Driver=SQLite3;Database=$home/tgt.db" >/dev/null || fail "alias TGT"
    v alias add TGT2 --odbc "Driver=SQLite3; Database=$home/./tgt.db" >/dev/null || fail "alias TGT2"
    v alias add OTHER --odbc "Driver=SQLite3;Database=$home/other.db" >/dev/null || fail "alias OTHER"
    v apply "$home/big.xf" TGT --mode insert --compile "$home/obj.apo" >/dev/null || fail "compile"
    cp "$home/obj.apo" "$home/obj.kept" || fail "no copy"
    killed apply "$home/big.xf" TGT2 --compiled "$home/obj.apo" --commit-every 100
    # Its alias removed: said so, and the compile proposed keeps the object's
    # mode and leaves the object the interrupted run committed rows of.
    v alias remove TGT >/dev/null || fail "alias remove"
    out=$(v apply "$home/big.xf" TGT2 --compiled "$home/obj.apo" --commit-every 100 --restart 2>&1) &&
        fail "went on without its alias: $out"
    grep -q "obj.apo was compiled for alias TGT, an alias no longer defined: refused, nothing applied" <<<"$out" ||
        fail "not said that the alias is gone: $out"
    cmd=$(proposal <<<"$out")
    [[ "$cmd" == *"--mode insert"* && "$cmd" == *"--compile $home/obj-TGT2.apo"* && "$cmd" != *--force* ]] ||
        fail "the compile proposed is not the object's, to a new name: $out"
    out=$(as_printed "$cmd") || fail "the proposal failed: $cmd: $out"
    cmp -s "$home/obj.apo" "$home/obj.kept" && [[ -s "$home/obj-TGT2.apo" ]] || fail "the run's object changed: $out"
    v alias add TGT --odbc "Driver=SQLite3;Database=$home/tgt.db" >/dev/null || fail "alias TGT again"
    out=$(v apply "$home/big.xf" TGT2 --compiled "$home/obj.apo" --commit-every 100 --restart 2>&1) ||
        fail "the restart through TGT2 failed: $out"
    [[ $(sqlite3 "$home/tgt.db" "SELECT count(*) FROM big") == 600 ]] || fail "the target is not whole: $out"
    out=$(v apply "$home/big.xf" OTHER --compiled "$home/obj.apo" 2>&1) && fail "ran through OTHER: $out"
    grep -q "obj.apo was compiled for alias TGT, whose database OTHER does not reach: refused, nothing applied" <<<"$out" ||
        fail "not refused naming the object's alias: $out"
    [[ $(sqlite3 "$home/other.db" "SELECT count(*) FROM big") == 0 ]] || fail "rows went into OTHER: $out"
    cmd=$(proposal <<<"$out")
    [[ "$cmd" == *"--mode insert"*"--compile "*obj.apo*"--force"* ]] || fail "no compile of the object's proposed: $out"
    out=$(as_printed "$cmd") || fail "the proposal failed: $cmd: $out"
    out=$(v apply "$home/big.xf" OTHER --compiled "$home/obj.apo" 2>&1) || fail "the object compiled again: $out"
    [[ $(sqlite3 "$home/other.db" "SELECT count(*) FROM big") == 600 ]] || fail "OTHER is not whole: $out"
    ;;
first_run)
    killed_into_tgt nokey
    cp "$home/big.xf" "$home/copy.xf" || fail "no copy"
    for how in "$home/big.xf TGT --commit-every 100" "$home/copy.xf TGT --commit-every 100 --restart"; do
        out=$(v apply $how 2>&1) && fail "went on: apply $how: $out"
        grep -q "refused, nothing applied: .*which applying .* from its first row would apply again" <<<"$out" ||
            fail "not refused by name: apply $how: $out"
        no_first_run "$out"
        [[ $(sqlite3 "$home/tgt.db" "SELECT count(*) FROM big") == "$before" ]] || fail "rows applied: $out"
        cmd=$(proposal <<<"$out")
        [[ "$cmd" == *" apply $home/big.xf TGT "*"--restart"* ]] || fail "the run's restart not proposed: $out"
    done
    out=$(as_printed "$cmd") || fail "the proposal failed: $cmd: $out"
    [[ $(sqlite3 "$home/tgt.db" "SELECT count(*), count(DISTINCT id) FROM big") == "600|600" ]] ||
        fail "the target does not hold each row once: $out"
    ;;
conflicts_replaced)
    cp "$home/big.xf" "$home/cr.xf" && cp "$home/big.xf" "$home/cr.kept" || fail "no conflict file"
    killed_into_tgt key --conflicts "$home/cr.xf" --rule A
    v extract SRC big "$home/cr.xf" --force >/dev/null || fail "extract again"
    cmp -s "$home/cr.xf" "$home/cr.kept" && fail "the conflict file was not written again"
    out=$(v apply "$home/big.xf" TGT --commit-every 100 --conflicts "$home/cr.xf" --rule A --restart 2>&1) &&
        fail "went on: $out"
    grep -q "refused, nothing applied: the conflict file $home/cr.xf is not the one the run of .* checked its rows against (replaced since" <<<"$out" ||
        fail "not refused naming the conflict file: $out"
    no_first_run "$out"
    [[ $(sqlite3 "$home/tgt.db" "SELECT count(*) FROM big") == "$before" ]] || fail "rows applied: $out"
    cmd=$(proposal <<<"$out")
    cp "$home/cr.kept" "$home/cr.xf" || fail "cannot put it back"
    out=$(as_printed "$cmd") || fail "the proposal failed: $cmd: $out"
    [[ $(sqlite3 "$home/tgt.db" "SELECT count(*) FROM big") == 600 ]] || fail "the target is not whole: $out"
    ;;
compiled_creator)
    pg_schemas rcc
    v alias add PGA --odbc "$VYM_PG;A6=set search_path=$s1" >/dev/null || fail "alias PGA"
    v apply "$home/big.xf" PGA --creator $s2 --mode insert --compile "$home/cobj.apo" >/dev/null || fail "compile"
    killed apply "$home/big.xf" PGA --compiled "$home/cobj.apo" --creator $s2 --commit-every 100
    out=$(v apply "$home/big.xf" PGA --compiled "$home/cobj.apo" --creator $s2 --commit-every 100 --restart \
        --delete-all 2>&1) && fail "went on: $out"
    cmd=$(proposal <<<"$out")
    [[ "$cmd" == *"--creator $s2"* && "$cmd" != *--delete-all* ]] || fail "the proposal lost --creator $s2: $out"
    out=$(as_printed "$cmd") || fail "the proposal failed: $cmd: $out"
    [[ $(pg "SELECT count(*) FROM $s2.big")/$(pg "SELECT count(*) FROM $s1.big") == 600/0 ]] ||
        fail "the file is not whole in $s2.big alone: $out"
    ;;
exit_name)
    out=$(v apply "$home/big.xf" SRC --conflicts "$home/big.xf" --rule X --exit abcdefghijklZZZ 2>&1) &&
        fail "went on: $out"
    grep -q "an exit library's name holds at most 12 bytes: refused, nothing applied" <<<"$out" || fail "$out"
    ;;
*) fail "no case $case" ;;
esac
echo "restart $case: passed"
