#!/bin/sh
# Archive copies of a segmented write to tape killed part-way (kill -9
# while its third segment waits, the first two archived):
# - the next write of the output removes them, the old file read whole
#   until then, the old version's own copies kept;
# - so does delete-archive of the output's registered archive;
# - a recorded copy whose name holds another file since (not the one the
#   write made) is left as it is, and a record that is a link is no record;
# - as root: a record another user put beside an output in a sticky
#   folder, naming an owner's copy by its true device and inode, removes
#   nothing, for a root and a non-root owner, and stays his.
# Usage: cli_killed_tape.sh VYM WORKDIR
vym=$1 dir=$2
. "$(dirname "$0")/cli_versions.sh"
printf '[RSM]\nTapeArchive = %s/tape\n' "$dir" >plain/registry.ini
mkdir -p pause && printf '[RSM]\nTapeArchive = %s/tape\nPauseSegment = 2\nPauseMarker = %s/paused\n' "$dir" "$dir" \
    >pause/registry.ini
tape="--tape 1 --storage-profile SP1 --register"
copies() { ls tape | wc -l; }
killed() {   # a rewrite of a/arc.xf killed once its first two segments are archived
    rm -f paused
    "$vym" --home pause file write new.data a/arc.xf $seg $tape --force >killed.out 2>&1 &
    pid=$!
    n=0
    while [ ! -e paused ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n + 1)); done
    [ -e paused ] || { kill -9 $pid; fail "the write never reached segment 2: $(cat killed.out)"; }
    kill -9 $pid
    wait $pid 2>/dev/null
    rm -f paused
    [ -f a/arc.xf.tapecopies ] || fail "no record of the killed write's copies: $(ls a)"
    [ "$(stat -c %a a/arc.xf.tapecopies)" = 600 ] || fail "the record is not the owner's alone"
    [ "$(version a/arc.xf)" = old ] || fail "after the kill the file reads $(version a/arc.xf)"
}
"$vym" --home plain file write old.data a/arc.xf $seg $tape >w0.out 2>&1 || { cat w0.out; fail "first write"; }
id=$(sed -n 's/^archive id: //p' w0.out)
[ -n "$id" ] || fail "no archive id printed"
old=$(copies)

# 1. The next write removes the killed write's copies.
killed
[ "$(copies)" -eq $((old + 2)) ] || fail "the killed write left $(($(copies) - old)) copies, not 2"
"$vym" --home plain file write old.data a/arc.xf $seg $tape --force >w1.out 2>&1 || { cat w1.out; fail "next write"; }
[ "$(copies)" -eq $((old + old)) ] || fail "after the next write $(copies) copies, not the two versions' $((old + old))"
[ ! -e a/arc.xf.tapecopies ] || fail "the record stays after a whole write"
[ "$(version a/arc.xf)" = old ] || fail "the next write reads $(version a/arc.xf)"
id1=$(sed -n 's/^archive id: //p' w1.out)
echo "next write: killed write's copies removed"

# 2. delete-archive removes them too, except a copy whose name holds
# another file since.
killed
kept=$(sed -n '3s/^[0-9]* [0-9]* //p' a/arc.xf.tapecopies)
[ -f "$kept" ] || fail "the record names no copy: $(cat a/arc.xf.tapecopies)"
cp "$kept" other && mv other "$kept"
"$vym" --home plain file delete-archive "$id1" >d.out 2>&1 || { cat d.out; fail "delete-archive"; }
[ "$(copies)" -eq $((old + 1)) ] || fail "after delete-archive $(copies) copies, not the first version's $old and the replaced one"
[ -f "$kept" ] || fail "the copy replaced since was removed"
[ ! -e a/arc.xf.tapecopies ] || fail "the record stays after delete-archive"
rm "$kept"
echo "delete-archive: killed write's copies removed, a file put in place of one kept"

# 3. A link at the record's name (to a record naming a copy) is no record.
killed
mv a/arc.xf.tapecopies linked.tapecopies && ln -s "$dir/linked.tapecopies" a/arc.xf.tapecopies
before=$(copies)
"$vym" --home plain file write old.data a/arc.xf $seg $tape --force >w3.out 2>&1 || { cat w3.out; fail "write past a linked record"; }
[ "$(copies)" -eq $((before + old)) ] || fail "a linked record removed copies: $(copies), not $((before + old))"
[ -L a/arc.xf.tapecopies ] && [ -f linked.tapecopies ] || fail "the link or its target was touched"
# 4. Another user's record in a sticky folder.
run_as() {
    u=$1
    shift
    if [ "$u" -eq 0 ]; then "$@"; else setpriv --reuid="$u" --regid="$u" --clear-groups "$@"; fi
}
his=65534
if [ "$(id -u)" -eq 0 ] && run_as $his test -x "$dir" && run_as 1 test -x "$dir"; then
    chmod 755 "$dir" && chmod 644 old.data
    for owner in 0 1; do
        home=$dir/own$owner
        rm -rf "$home" && mkdir -p "$home/s" "$home/home" "$home/tape" && chmod 1777 "$home/s" &&
            chmod 700 "$home/tape" && chown -R $owner "$home/home" "$home/tape" &&
            printf '[RSM]\nTapeArchive = %s/tape\n' "$home" >"$home/home/registry.ini" || fail "setup of owner $owner"
        run_as $owner "$vym" --home "$home/home" file write old.data "$home/s/arc.xf" $seg $tape >"$home/w.out" 2>&1 ||
            fail "owner $owner: first write: $(cat "$home/w.out")"
        chmod 755 "$home/tape"
        victim=$(ls "$home"/tape/* | head -1)
        printf 'vym tape copies 1\n%s %s %s\n' "$(stat -c %d "$victim")" "$(stat -c %i "$victim")" "$victim" |
            run_as $his sh -c "umask 077; cat >'$home/s/arc.xf.tapecopies'" || fail "planting the record"
        n=$(ls "$home/tape" | wc -l)
        run_as $owner "$vym" --home "$home/home" file write old.data "$home/s/arc.xf" $seg $tape --force \
            >"$home/w2.out" 2>&1 || fail "owner $owner: write past his record: $(cat "$home/w2.out")"
        [ -f "$victim" ] || fail "owner $owner: another user's record removed the copy $victim"
        [ "$(ls "$home/tape" | wc -l)" -eq $((n + n)) ] || fail "owner $owner: copies $(ls "$home/tape" | wc -l), not $((n + n))"
        [ "$(stat -c %u "$home/s/arc.xf.tapecopies")" = $his ] || fail "owner $owner: his record was touched"
    done
    echo "another user's record: nothing removed, for a root and a non-root owner"
else
    echo "another user's record: not tried (needs root and users 1 and $his)"
fi
echo "killed tape: killed writes' archive copies removed by the next write and delete-archive, nothing else"
