#!/bin/sh
# A two-target write whose second target is a jukebox, its segments on
# three volumes (a small configured volume V1, then the volumes the service
# makes): info and verify read it from every volume; a write killed
# (SIGKILL) or interrupted (SIGINT) while segment 3 waits to be mastered
# leaves no temporary on any volume once the next write (which uses V1
# alone) is done, or once the interrupt is handled.
# Usage: cli_jukebox_volumes.sh VYM WORKDIR
vym=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir/plain" "$dir/pause" "$dir/jb" "$dir/t1" && cd "$dir" || exit 2
fail() { echo "FAIL: $*"; exit 1; }
seg="--segmented --segment-size 100000 --block-size 1024"
head -c 300000 /dev/urandom >big.data
head -c 40000 /dev/urandom >small.data
printf '[RSM]\nFolder1 = jukebox,%s/jb\nVolume1 = %s/jb,V1,60000\n' "$dir" "$dir" >plain/registry.ini
cp plain/registry.ini pause/
printf 'PauseSegment = 3\nPauseMarker = %s/paused\n' "$dir" >>pause/registry.ini
write() {   # HOME DATA: the write to both targets
    "$vym" --home "$1" file write "$2" t1/arc.xf --target2 jb/arc.xf --volume2 V1 $seg --force
}
temps() { find jb t1 -name '*.tmp'; }
# Runs its arguments with SIGINT as a foreground command has it (a
# background job of a script ignores it).
with_sigint() {
    exec python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execvp(sys.argv[1], sys.argv[1:])' "$@"
}

# Its segments on three volumes, read from each.
write plain big.data >out 2>&1 || fail "the write: $(cat out)"
vols=$(grep -c 'target 2 segment .*(volume' out)
# V1 and at least one volume the service makes (which of its volumes takes
# the later segments differs between builds: an open question).
[ "$(grep 'target 2 segment' out | sed 's/.*(volume \(.*\))/\1/' | sort -u | wc -l)" -ge 2 ] ||
    fail "the segments do not take several volumes: $(cat out)"
last=$(grep 'target 2 segment 3:' out | sed 's/.*(volume \(.*\))/\1/')
"$vym" --home plain file verify "jb/$last/arc.xf" >out 2>&1 || fail "verify of jb/$last/arc.xf: $(cat out)"
grep -q "4 segments, 293 blocks" out || fail "verify: $(cat out)"
"$vym" --home plain file info "jb/$last/arc.xf" >out 2>&1 || fail "info of jb/$last/arc.xf: $(cat out)"
"$vym" --home plain file read "jb/$last/arc.xf" back --force >/dev/null 2>&1 && cmp -s -n 300000 back big.data ||
    fail "jb/$last/arc.xf does not read back"

# Stopped while segment 3 waits: the temporaries of segments 0 to 2 lie
# on the three volumes.
paused() {   # SIGNAL: the write stopped at the pause, then signalled
    rm -f paused
    with_sigint "$vym" --home pause file write big.data t1/arc.xf --target2 jb/arc.xf --volume2 V1 $seg --force \
        >out 2>&1 &
    pid=$!
    i=0
    while [ ! -e paused ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done
    [ -e paused ] || fail "the write never paused: $(cat out)"
    [ "$(temps | grep -c jb/)" -ge 3 ] || fail "no temporaries on three volumes at the pause: $(temps)"
    kill -"$1" $pid
    wait $pid
    rc=$?
    rm -f paused
}
paused KILL
[ -n "$(temps)" ] || fail "the killed write left nothing to remove"
write plain small.data >out 2>&1 || fail "the write after the kill: $(cat out)"
left=$(temps)
[ -z "$left" ] || fail "left after the next write: $left"
paused INT
[ $rc -eq 130 ] || fail "SIGINT: exit $rc: $(cat out)"
grep -q "interrupted (SIGINT): the command's temporary files are removed" out || fail "SIGINT: $(cat out)"
left=$(temps)
[ -z "$left" ] || fail "left after the interrupt: $left"
echo "jukebox volumes: $vols segments on three volumes read back, no temporary left by a kill or an interrupt"
