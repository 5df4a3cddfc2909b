#!/bin/sh
# Writes that cannot succeed are refused before anything is written, with
# the reason, and a missing archive id is named as such:
# - --compress without --segmented (107, as extract refuses it);
# - an output or --target2 name that holds a newline;
# - --tape with no TapeArchive in [RSM] (missing, misspelt, no section);
# - delete-archive, read and info of an archive id the directory lacks.
# Usage: cli_refused_early.sh VYM WORKDIR
vym=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir/plain" "$dir/out" || exit 2
cd "$dir" || exit 2
fail() { echo "FAIL: $*"; exit 1; }
head -c 40000 /dev/urandom >in.data
mkdir -p nosection misspelt && printf '[RSM]\nTapeArchve = %s/tape\n' "$dir" >misspelt/registry.ini
nl='
'
seg="--segmented --segment-size 16384 --block-size 1024"

# HOME EXIT MESSAGE ARGS...: the command exits EXIT saying MESSAGE, and
# the output folder stays empty.
refused() {
    home=$1 want=$2 text=$3
    shift 3
    "$vym" --home "$home" "$@" >r.out 2>&1
    rc=$?
    [ "$rc" -eq "$want" ] || fail "$*: exit $rc, not $want: $(cat r.out)"
    grep -qF -e "$text" r.out || fail "$*: does not say \"$text\": $(cat r.out)"
    [ -z "$(ls -A out)" ] || fail "$*: wrote $(ls -A out | tr '\n' ' ')"
}

refused plain 107 "--compress needs --segmented" file write in.data out/c.bin --compress
refused plain 1 "holds a newline" file write in.data "out/a${nl}b"
refused plain 1 "holds a newline" file write in.data "out/a${nl}b.xf" $seg
refused plain 1 "holds a newline" file write in.data out/t.xf $seg --target2 "out/q${nl}t.xf"
for home in nosection misspelt; do
    refused $home 1 "names no TapeArchive" file write in.data out/tape.xf $seg --tape 1 --storage-profile SP1
done
refused plain 1 "no archive 999 in the directory" file delete-archive 999
refused plain 1 "no archive 99 in the directory" file read --archive-id 99 out/back
refused plain 1 "no archive 99 in the directory" file info --archive-id 99
echo "refused early: all as they should be"
