#!/bin/sh
# A rewrite to two targets killed (SIGKILL) at every step of its commit:
# before the commit record, after it, after each rename, after the removal
# of the old segments the new file does not name, after the record's
# removal. After each kill both targets read back whole as the old file
# (killed before the record) or as the new one (the next open finishes the
# renames the record names), never a mix and never lost; verify says when
# it found and finished a commit, no record is left, and the old file's
# later segments are gone once the new one stands.
# Usage: cli_killed_commit.sh VYM WORKDIR
vym=$1 dir=$2
. "$(dirname "$0")/cli_versions.sh"
write_old() {
    rm -rf a b
    "$vym" --home plain file write old.data a/arc.xf --target2 b/arc.xf $seg >/dev/null || fail "the old write"
}
"$vym" --home plain file write new.data n/arc.xf $seg >/dev/null || fail "a new write"
newSegs=$(ls n | wc -l)
write_old
oldSegs=$(ls a | wc -l)
[ "$oldSegs" -gt "$newSegs" ] || fail "the old file has no more segments than the new one"

step=0 reported=""
while :; do
    write_old
    mkdir -p "k$step" || exit 2
    printf '[SPECIALPROCESSING]\nDalTestCommitPause = %d\nDalTestCommitMarker = %s/paused\n' "$step" "$dir" \
        >"k$step/registry.ini"
    rm -f paused
    "$vym" --home "k$step" file write new.data a/arc.xf --target2 b/arc.xf $seg --force >write.out 2>&1 &
    pid=$!
    # Until the write pauses or ends, however slow the machine (the test's
    # timeout bounds it): a fixed wait took a slow write for one that had
    # no step left to pause at.
    while [ ! -e paused ] && kill -0 $pid 2>/dev/null; do
        sleep 0.05
    done
    if [ ! -e paused ]; then
        # No step left to stop at: the write ran to its end.
        wait $pid || fail "the write without a pause failed: $(cat write.out)"
        break
    fi
    kill -9 $pid
    wait $pid 2>/dev/null
    rm -f paused
    expect=new
    [ $step -eq 0 ] && expect=old
    "$vym" --home plain file verify a/arc.xf >verify.out 2>&1 || fail "step $step: verify: $(cat verify.out)"
    grep -q "an unfinished commit was found and finished" verify.out && reported="$reported $step"
    for t in a b; do
        v=$(version $t/arc.xf)
        [ "$v" = "$expect" ] || fail "step $step: target $t reads $v, expected the $expect file"
        [ ! -e $t/arc.xf.commit ] || fail "step $step: the commit record of target $t is left"
        if [ $expect = new ]; then
            ls $t | grep -q '\.tmp$' && fail "step $step: temporaries left on target $t: $(ls $t)"
            [ "$(ls $t | wc -l)" -eq "$newSegs" ] || fail "step $step: target $t holds $(ls $t | tr '\n' ' ')"
        fi
    done
    step=$((step + 1))
done
# Steps: 0 before the record, 1 after it, one per rename (every segment on
# both targets), the removals, the record's removal.
[ $step -eq $((2 * newSegs + 4)) ] || fail "$step steps for $newSegs segments on two targets"
expected=$(seq 1 $((step - 2)) | tr '\n' ' ' | sed 's/ $//')
[ "$reported" = " $expected" ] || fail "verify reported a commit at steps$reported, expected $expected"
[ "$(version a/arc.xf)" = new ] && [ "$(version b/arc.xf)" = new ] || fail "the whole write"
echo "killed commit: $step steps, each read whole as the old or the new file"
