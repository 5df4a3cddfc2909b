#!/bin/sh
# The commit record and the output's lock against another user who may
# write the output's folder, a second writer and kills:
# - a planted record (a foreign file, a dated name, a name with leading
#   zeros, the standing file's own segment) fails read, verify, info and
#   every write (plain, segmented, with a second target) clearly; a file at
#   the record's name of another owner or that others may write is no
#   record: read, verify and info go on naming it, every write is refused;
#   no file in the folder changes (name, mode, bytes);
# - a second writer of an output whose writer is in its commit, and a
#   verify then, fail at once naming the writer's process; the first
#   writer's file stands whole;
# - a two-target rewrite killed between the copies of its record reads as
#   the old file on both targets;
# - a plain write next to a killed segmented write's record finishes the
#   record or refuses: it never comes back over the plain file.
# Usage: cli_commit_guard.sh VYM WORKDIR
vym=$1 dir=$2
. "$(dirname "$0")/cli_versions.sh"

# Every file under a folder: name, mode, size and checksum.
snapshot() { find "$1" -exec stat -c '%n %a %s' {} \; -type f -exec md5sum {} \; | sort; }

# pause_write HOME STEP ARGS...: `file write ARGS` with a home that pauses
# its commit at STEP, in the background ($pid) until it has paused.
pause_write() {
    home=$1 step=$2
    shift 2
    mkdir -p "$home" && printf '[SPECIALPROCESSING]\nDalTestCommitPause = %d\nDalTestCommitMarker = %s/paused\n' \
        "$step" "$dir" >"$home/registry.ini"
    rm -f paused
    "$vym" --home "$home" file write "$@" >"$home.out" 2>&1 &
    pid=$!
    n=0
    while [ ! -e paused ] && kill -0 $pid 2>/dev/null && [ $n -lt 600 ]; do sleep 0.05; n=$((n + 1)); done
    [ -e paused ] || { kill -9 $pid 2>/dev/null; fail "the write never paused at step $step: $(cat "$home.out")"; }
}
kill_paused() {
    kill -9 $pid
    wait $pid 2>/dev/null
    rm -f paused
}

# 1. Planted records, for every command that opens or writes the output.
"$vym" --home plain file write old.data x/arc.xf $seg >/dev/null || fail "write for the plants"
echo mine >x/notes.txt
head -c 3000 /dev/urandom >x/arc_20240101.xf
cp x/arc_1.xf x/arc_01.xf
chmod 600 x/notes.txt
head="vym segmented file commit 1"
plant() {   # KIND
    rec="$dir/x/arc.xf.commit"
    case $1 in
    foreign) printf '%s\nremove %s\nrecord %s\nend\n' "$head" "$dir/x/notes.txt" "$rec" >"$rec" ;;
    dated) printf '%s\nremove %s\nrecord %s\nend\n' "$head" "$dir/x/arc_20240101.xf" "$rec" >"$rec" ;;
    zeros) printf '%s\nremove %s\nrecord %s\nend\n' "$head" "$dir/x/arc_01.xf" "$rec" >"$rec" ;;
    standing) printf '%s\nremove %s\nrecord %s\nend\n' "$head" "$dir/x/arc_1.xf" "$rec" >"$rec" ;;
    others) printf '%s\nremove %s\nrecord %s\nend\n' "$head" "$dir/x/arc_4.xf" "$rec" >"$rec" && chmod 666 "$rec" ;;
    owner) printf '%s\nremove %s\nrecord %s\nend\n' "$head" "$dir/x/arc_4.xf" "$rec" >"$rec" && chown 65534 "$rec" ;;
    esac
}
kinds="foreign dated zeros standing others"
[ "$(id -u)" -eq 0 ] && kinds="$kinds owner"
n=0
for kind in $kinds; do
    for cmd in read verify info write-plain write-seg write-two; do
        plant $kind
        before=$(snapshot x)
        case $cmd in
        read) "$vym" --home plain file read x/arc.xf out.$n --force ;;
        verify) "$vym" --home plain file verify x/arc.xf ;;
        info) "$vym" --home plain file info x/arc.xf ;;
        write-plain) "$vym" --home plain file write new.data x/arc.xf --force ;;
        write-seg) "$vym" --home plain file write new.data x/arc.xf $seg --force ;;
        write-two) "$vym" --home plain file write new.data x/arc.xf --target2 y/arc.xf $seg --force ;;
        esac >c.out 2>&1 && rc=0 || rc=$?
        # A file at the record's name that this user did not write (another
        # user's, or one others may write) is no record of his: read, verify
        # and info go on with the file as it stands, naming what they ignore;
        # a write, which needs the name, is refused.
        case $kind/$cmd in
        others/read | others/verify | others/info | owner/read | owner/verify | owner/info)
            [ $rc -eq 0 ] || fail "$cmd blocked by another's record ($kind): $(cat c.out)"
            grep -q "arc.xf.commit .*(ignored" c.out || fail "$cmd does not name the record it ignores ($kind): $(cat c.out)" ;;
        *)
            [ $rc -ne 0 ] || fail "$cmd followed a planted record ($kind): $(cat c.out)" ;;
        esac
        grep -q "left as it is" c.out || fail "$cmd past a planted record ($kind) does not say why: $(cat c.out)"
        [ "$(snapshot x)" = "$before" ] || fail "$cmd past a planted record ($kind) changed the folder"
        n=$((n + 1))
    done
done
rm x/arc.xf.commit
[ "$(version x/arc.xf)" = old ] || fail "the file reads $(version x/arc.xf) once the record is gone"
echo "planted records: $n commands refused, nothing changed"

# 2. A second writer, and a verify, while a writer is in its commit.
"$vym" --home plain file write old.data w/arc.xf $seg >/dev/null || fail "write of w"
pause_write hold 1 new.data w/arc.xf $seg --force
"$vym" --home plain file write old.data w/arc.xf $seg --force >b.out 2>&1 && fail "a second writer wrote"
grep -q "being written by process $pid" b.out || fail "the second writer does not name the first: $(cat b.out)"
"$vym" --home plain file verify w/arc.xf >v.out 2>&1 && fail "verify past a commit under way succeeded"
grep -q "being written by process $pid" v.out || fail "verify does not name the writer: $(cat v.out)"
rm paused
wait $pid || fail "the first writer failed: $(cat hold.out)"
[ "$(version w/arc.xf)" = new ] || fail "after two writers the file reads $(version w/arc.xf)"
[ -z "$(ls w | grep -v '^arc\(_[0-9]*\)\?\.xf$')" ] || fail "left beside the file: $(ls w | tr '\n' ' ')"
echo "two writers: the second refused, naming the first"

# 3. A two-target rewrite killed between the copies of its record.
"$vym" --home plain file write old.data p/arc.xf --target2 q/arc.xf $seg >/dev/null || fail "two-target write"
pause_write k -1 new.data p/arc.xf --target2 q/arc.xf $seg --force
kill_paused
[ -e p/arc.xf.commit ] && [ ! -e q/arc.xf.commit ] || fail "not stopped between the copies: $(ls p q | tr '\n' ' ')"
"$vym" --home plain file verify p/arc.xf >v.out 2>&1 || fail "verify of target 1: $(cat v.out)"
grep -q "had not begun" v.out || fail "verify does not say the commit had not begun: $(cat v.out)"
for t in p q; do
    [ "$(version $t/arc.xf)" = old ] || fail "target $t reads $(version $t/arc.xf) after a kill between the copies"
    [ ! -e $t/arc.xf.commit ] || fail "a record left on target $t"
done
ls p | grep -q '\.tmp$' && fail "temporaries left on target 1: $(ls p | tr '\n' ' ')"
echo "killed between the copies: both targets the old file"

# 4. A plain write next to the record of a segmented write killed after its
# first rename (a new file: its own name not there yet).
pause_write s2 2 new.data z/arc.xf $seg
kill_paused
# (Its own name is never claimed: nothing stands there yet.)
[ -e z/arc.xf.commit ] && [ ! -e z/arc.xf ] || fail "not stopped after the first rename: $(ls z | tr '\n' ' ')"
"$vym" --home plain file write old.data z/arc.xf --force >pl.out 2>&1 && plain=written || plain=refused
[ ! -e z/arc.xf.commit ] || fail "the plain write left the record"
if [ $plain = written ]; then
    cmp -s old.data z/arc.xf || fail "the plain write exited 0 but the file is not its data"
else
    [ "$(version z/arc.xf)" = new ] || fail "the plain write refused, the file reads $(version z/arc.xf)"
fi
"$vym" --home plain file read z/arc.xf back --force >/dev/null 2>&1
[ $plain = refused ] || cmp -s old.data z/arc.xf || fail "a later read brought the killed write back"
echo "plain write next to a record: $plain, nothing lost"
# 5. A first write killed after it claimed its free names, before its
# record: nothing stands at the output's own name, and the next write
# needs no --force.
mkdir -p f5
pause_write s5 0 new.data f5/arc.xf $seg
kill_paused
[ ! -e f5/arc.xf ] || fail "a killed first write left a file at the output's name: $(ls -l f5 | tr '\n' ' ')"
"$vym" --home plain file info f5/arc.xf >/dev/null 2>&1 && fail "file info described the killed first write's output"
"$vym" --home plain file write old.data f5/arc.xf $seg >f5.out 2>&1 || fail "the next write was refused: $(cat f5.out)"
[ "$(version f5/arc.xf)" = old ] || fail "the next write reads $(version f5/arc.xf)"
ls f5 | grep -q '\.tmp$' && fail "temporaries left: $(ls f5 | tr '\n' ' ')"
echo "first write killed before its record: its name free, the next write whole"
echo "commit guard: all as they should be"
