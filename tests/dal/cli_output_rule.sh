#!/bin/sh
# vym file write never destroys what the user has: an existing OUT only with
# --force, never IN (under another spelling too), a directory, a FIFO or a
# device, nor a segment of a segmented file for a plain one; a plain write
# that fails with --force leaves the old file whole.
# Usage: cli_output_rule.sh VYM WORKDIR
vym=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir" || exit 2
cd "$dir" || exit 2
fail() { echo "FAIL: $*"; exit 1; }
refused() {   # OUT OPTIONS...: refused with exit 1, saying so
    out=$1
    shift
    "$vym" --home home file write in.data "$out" "$@" >out.txt 2>&1 && fail "$out $*: written"
    grep -q "refused, nothing written" out.txt || { cat out.txt; fail "$out $*: not refused"; }
}

head -c 30000 /dev/urandom >in.data
echo "the user's file" >kept.xf
mkdir adir && mkfifo afifo || exit 2
refused kept.xf
refused kept.xf --segmented
refused ./adir/../in.data --force
refused adir --force
refused afifo --force
refused /dev/null --force
cmp -s kept.xf - <<E || fail "kept.xf changed"
the user's file
E
[ -d adir ] && [ -p afifo ] || fail "the directory or the FIFO changed"

# A write that fails part-way (the file size limit) leaves the old file.
(trap '' XFSZ; ulimit -f 16; ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0 exec "$vym" --home home file write in.data kept.xf --force) >/dev/null 2>&1 &&
    fail "a write past the file size limit succeeded"
echo "the user's file" | cmp -s kept.xf - || fail "a failed write replaced kept.xf"
[ -z "$(ls | grep '\.tmp$')" ] || fail "a failed write left its temporary file"
for opts in "" "--segmented"; do
    "$vym" --home home file write in.data kept.xf --force $opts >/dev/null || fail "--force $opts"
    "$vym" --home home file read kept.xf back --force >/dev/null && cmp -n 30000 in.data back || fail "kept.xf $opts reads differently"
done
# A segment of a segmented file is no place for a plain file, --force or
# not, and one that is not the archive's own name no place for a segmented
# one either: the archive stays whole.
"$vym" --home home file write in.data arc.xf --segmented --segment-size 16384 >/dev/null || fail "the archive"
[ -f arc_1.xf ] || fail "the archive has one segment"
refused kept.xf --force
refused arc.xf --force
refused arc_1.xf --force
refused arc_1.xf --force --segmented
"$vym" --home home file read in.data arc_1.xf --force >out.txt 2>&1 && fail "file read over a segment: written"
grep -q "is a segment of a segmented file" out.txt || { cat out.txt; fail "file read over a segment: not said"; }
"$vym" --home home file read arc.xf back --force >/dev/null && cmp -n 30000 in.data back || fail "arc.xf reads differently"
"$vym" --home home file read kept.xf back --force >/dev/null && cmp -n 30000 in.data back || fail "kept.xf reads differently"
# A segmented write over the archive replaces it whole.
"$vym" --home home file write in.data arc.xf --segmented --force >/dev/null || fail "a segmented rewrite"
echo "outputs refused as they should be"
