#!/bin/sh
# A rewrite of a segmented file killed (SIGKILL) part-way, after it has
# written several segments, leaves the old file readable byte for byte:
# the new segments lie under temporary names (".tmp") that no read opens,
# and a later write of the same file completes and removes them.
# Usage: cli_killed_rewrite.sh VYM WORKDIR
vym=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir" || exit 2
cd "$dir" || exit 2
fail() { echo "FAIL: $*"; exit 1; }
seg="--segmented --segment-size 16384 --block-size 1024"

head -c 100000 /dev/urandom >old.data
head -c 50000 /dev/urandom >new.data
"$vym" --home home file write old.data arc.xf $seg >/dev/null || fail "first write"
mkdir saved && cp arc*.xf saved/ || exit 2
[ "$(ls saved | wc -l)" -ge 4 ] || fail "the old file has fewer than 4 segments"

# The rewrite reads a FIFO: it has written what it was fed and waits for
# more when it is killed.
mkfifo feed || exit 2
"$vym" --home home file write feed arc.xf $seg --force >rewrite.out 2>&1 &
pid=$!
exec 3>feed
head -c 60000 /dev/urandom >&3
# Killed once three segments are under way (or as soon as an old one changed).
n=0
while [ "$(ls | grep -c '\.tmp$')" -lt 3 ] && cmp -s saved/arc_1.xf arc_1.xf && [ $n -lt 600 ]; do
    sleep 0.1
    n=$((n + 1))
done
kill -9 $pid
wait $pid 2>/dev/null
exec 3>&-

for f in saved/*; do
    cmp -s "$f" "$(basename "$f")" || fail "$(basename "$f") changed by the killed rewrite"
done
[ "$(ls | grep -c '\.tmp$')" -ge 3 ] || fail "the rewrite left no 3 temporary segments"
"$vym" --home home file verify arc.xf || fail "verify after the kill"
"$vym" --home home file read arc.xf back >/dev/null || fail "read after the kill"
cmp -n 100000 old.data back || fail "the old file reads differently"

"$vym" --home home file write new.data arc.xf $seg --force >/dev/null || fail "write after the kill"
"$vym" --home home file read arc.xf back --force >/dev/null || fail "read of the new file"
cmp -n 50000 new.data back || fail "the new file reads differently"
[ "$(ls | grep -c '\.tmp$')" -eq 0 ] || fail "the killed write's temporaries outlived the next write"
echo "old file intact after the killed rewrite"
