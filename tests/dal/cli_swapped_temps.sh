#!/bin/sh
# Another user who may write the output's folder puts a link to the
# writer's private file in the place of a temporary while the write goes
# on. Whatever the moment, the write fails, the linked file keeps its bytes
# and its mode, and the output reads the version it held before:
# - a segment's temporary before the segment is written in it;
# - target 2's temporary before the segment is copied into it;
# - a plain output's temporary before the engine writes it;
# - a finished segment's temporary before the commit gives the new
#   segments the mode of the file they replace.
# Usage: cli_swapped_temps.sh VYM WORKDIR
vym=$1 dir=$2
. "$(dirname "$0")/cli_versions.sh"

printf 'secret\n' >secret && chmod 600 secret
"$vym" --home plain file write old.data plain.bin >/dev/null || fail "plain write"

# A home whose engine pauses before it writes the first temporary whose
# name starts with $2 (the marker file holds the temporary's name).
paused_home() {
    mkdir -p "$1" && printf '[SPECIALPROCESSING]\nDalTestTempPause = %s\nDalTestTempMarker = %s/paused\n' \
        "$2" "$dir" >"$1/registry.ini"
}

# Waits for the marker of the write $1 (a process id), puts the link in
# place of the temporary it names (or of the file $2 names), lets the write
# go on and answers its exit status.
swap_and_wait() {
    n=0
    while [ ! -e paused ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n + 1)); done
    [ -e paused ] || { kill -9 "$1"; fail "the write never paused"; }
    temp=${2:-$(cat paused)}
    [ -f "$temp" ] || { kill -9 "$1"; fail "no temporary at $temp"; }
    rm -f "$temp" && ln -s "$dir/secret" "$temp"
    rm paused
    wait "$1"
}

# The linked file is as it was, and the output reads its old version.
unharmed() {
    [ "$(cat secret)" = secret ] || fail "$1: the linked file was written: $(head -c 40 secret | od -c | head -2)"
    [ "$(stat -c %a secret)" = 600 ] || fail "$1: the linked file's mode became $(stat -c %a secret)"
}

# The temporary of segment 1 on target 1, and on target 2.
for case in "s1/arc.xf::s1/arc_1.xf." "s2/p/arc.xf:--target2 $dir/s2/q/arc.xf:s2/q/arc_1.xf."; do
    out=${case%%:*} extra=${case#*:} prefix=${case##*:}
    extra=${extra%:*}
    # shellcheck disable=SC2086
    "$vym" --home plain file write old.data "$out" $extra $seg >/dev/null || fail "write of $out"
    paused_home "h-$prefix" "$dir/$prefix"
    # shellcheck disable=SC2086
    "$vym" --home "h-$prefix" file write new.data "$out" $extra $seg --force >w.out 2>&1 &
    if swap_and_wait $!; then fail "$prefix: the write through a swapped temporary succeeded"; fi
    rm -f "$dir/$prefix"*.tmp
    unharmed "$prefix"
    [ "$(version "$out")" = old ] || fail "$prefix: $out reads $(version "$out")"
    echo "swapped temporary $prefix: refused, nothing outside written"
done

# A plain output's temporary.
paused_home h-plain "$dir/plain.bin."
"$vym" --home h-plain file write new.data plain.bin --force >w.out 2>&1 &
if swap_and_wait $!; then fail "the plain write through a swapped temporary succeeded: $(cat w.out)"; fi
unharmed "plain write"
cmp -s old.data plain.bin || fail "the plain output changed"
[ -L plain.bin ] && fail "the plain output became a link"
echo "swapped plain temporary: refused, nothing outside written"

# A finished segment's temporary while the last segment waits: the commit
# sets the new segments' mode (the old file's, 0666 here) on no link.
"$vym" --home plain file write old.data m/arc.xf $seg >/dev/null || fail "write of m"
chmod 666 m/arc*.xf
mkdir -p pause && printf '[RSM]\nTapeArchive = %s/tape\nPauseSegment = 3\nPauseMarker = %s/paused\n' "$dir" "$dir" \
    >pause/registry.ini
"$vym" --home pause file write new.data m/arc.xf $seg --force >w.out 2>&1 &
pid=$!
n=0
while [ ! -e paused ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n + 1)); done
temp=$(ls m/arc_1.xf.*.tmp 2>/dev/null)
if swap_and_wait $pid "$dir/$temp"; then fail "the commit over a swapped temporary succeeded"; fi
grep -q 9458 w.out || fail "the failure does not name the commit: $(cat w.out)"
rm -f m/*.tmp
unharmed "commit"
[ "$(version m/arc.xf)" = old ] || fail "m/arc.xf reads $(version m/arc.xf)"
echo "swapped finished temporary: the commit refused, no mode set through the link"

echo "swapped temporaries: all as they should be"
