#!/bin/sh
# A write to two targets killed (SIGKILL) while segment 2 waits to be
# mastered: segments 0 and 1 are complete on both targets and hold the
# input's bytes, verify names segment 2 unfinished, says the last segment
# is missing, exits 1 and deletes nothing.
# Usage: cli_killed_master.sh VYM WORKDIR
vym=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir/home" || exit 2
cd "$dir" || exit 2
fail() { echo "FAIL: $*"; exit 1; }
cat >home/registry.ini <<INI || exit 2
[RSM]
TapeArchive = $dir/tape
PauseSegment = 2
PauseMarker = $dir/paused
INI
head -c 100000 /dev/urandom >in.data
"$vym" --home home file write in.data a/arc.xf --target2 b/arc.xf --segmented --segment-size 16384 \
    --block-size 1024 >write.out 2>&1 &
pid=$!
n=0
while [ ! -e paused ] && [ $n -lt 600 ]; do
    sleep 0.1
    n=$((n + 1))
done
[ -e paused ] || { kill -9 $pid; fail "the write never reached the pause point"; }
kill -9 $pid
wait $pid 2>/dev/null

# 1024 + 15 blocks of 1024 fill a segment of 16384 bytes.
for t in a b; do
    for k in 1 2; do
        f=$(ls $t | grep "^arc_$k\.xf\.[0-9A-F]*\.tmp$")
        [ -n "$f" ] || fail "segment $((k - 1)) missing on target $t"
        tail -c +1025 "$t/$f" | head -c 15360 >seg.data
        tail -c +$(( (k - 1) * 15360 + 1 )) in.data | head -c 15360 >want.data
        cmp -s seg.data want.data || fail "segment $((k - 1)) on target $t differs from the input"
    done
    before=$(ls $t | wc -l)
    "$vym" --home home file verify $t/arc.xf >verify.$t 2>&1 && fail "verify of target $t exited 0"
    cat verify.$t
    grep -q "^segment 0: .*: complete, 15 blocks" verify.$t || fail "segment 0 on $t not complete"
    grep -q "^segment 1: .*: complete, 15 blocks" verify.$t || fail "segment 1 on $t not complete"
    grep -q "arc.xf: the last segment is missing" verify.$t || fail "verify of $t did not miss the last segment"
    [ "$(ls $t | wc -l)" -eq "$before" ] || fail "verify deleted files of target $t"
done
grep -q "^segment 2: .*: unfinished (9422" verify.a || fail "segment 2 not named unfinished"
echo "killed mastering: segments 0 and 1 complete on both targets"
