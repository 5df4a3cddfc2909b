#!/bin/sh
# vym file read and verify:
# - read follows the output rule (an existing OUT only with --force, never
#   a directory) and a failed read leaves no output, nor a temporary;
# - a read of uncompressed segmented blocks warns once that they carry no
#   check;
# - two compressed pages of one length swapped: nothing in the file binds
#   a page to its place, so verify says page order is not checked and
#   never "every page verified"; a page whose stream does not fill its
#   length in the page length array is refused.
# Usage: cli_read_verify.sh VYM WORKDIR
vym=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir" || exit 2
cd "$dir" || exit 2
fail() { echo "FAIL: $*"; exit 1; }
seg="--segmented --segment-size 16384 --block-size 1024"
head -c 60000 /dev/urandom >in.data
"$vym" --home home file write in.data arc.xf $seg >/dev/null || fail "write"

echo "keep me" >out
"$vym" --home home file read arc.xf out >r1.out 2>&1 && fail "an existing output replaced without --force"
grep -q "exists (--force replaces it)" r1.out || fail "no reason given: $(cat r1.out)"
[ "$(cat out)" = "keep me" ] || fail "the existing output changed"
mkdir adir
"$vym" --home home file read arc.xf adir --force >/dev/null 2>&1 && fail "a directory as the output"
"$vym" --home home file read arc.xf out --force >r2.out 2>&1 || fail "read --force: $(cat r2.out)"
cmp -s -n 60000 in.data out || fail "the read differs"
[ "$(grep -c 'carry no check' r2.out)" -eq 1 ] || fail "no single warning of unchecked blocks: $(cat r2.out)"

# A read that fails part-way (segment 3 of 4 missing) leaves nothing.
mv arc_3.xf saved.xf
"$vym" --home home file read arc.xf partial >r3.out 2>&1 && fail "a read without segment 3 succeeded"
[ ! -e partial ] || fail "a failed read left its output"
ls | grep -q '\.tmp$' && fail "a failed read left a temporary: $(ls)"
"$vym" --home home file read arc.xf out --force >/dev/null 2>&1 && fail "a failed read with --force succeeded"
[ "$(cmp -s -n 60000 in.data out && echo same)" = same ] || fail "a failed read replaced the old output"
mv saved.xf arc_3.xf
echo "read output rule kept"

# Pages of 2 blocks: 2048 a's, then 2048 b's; both deflate to one length.
head -c 2048 /dev/zero | tr '\0' a >pages.data
head -c 2048 /dev/zero | tr '\0' b >>pages.data
"$vym" --home home file write pages.data pg.xf --segmented --compress --block-size 1024 --page-factor 1 >/dev/null ||
    fail "compressed write"
"$vym" --home home file read pg.xf back --force >r4.out 2>&1 || fail "compressed read"
grep -q 'carry no check' r4.out && fail "compressed blocks called unchecked"
pla=$(tail -c 1024 pg.xf | dd bs=1 skip=163 count=12 2>/dev/null | tr -d '\0')
len0=$(od -An -tu4 -j "$pla" -N4 pg.xf | tr -d ' ')
len1=$(od -An -tu4 -j $((pla + 4)) -N4 pg.xf | tr -d ' ')
[ "$len0" -eq "$len1" ] || fail "the two pages deflate to $len0 and $len1 bytes"
dd if=pg.xf of=page0 bs=1 skip=1024 count="$len0" 2>/dev/null
dd if=pg.xf of=page1 bs=1 skip=$((1024 + len0)) count="$len1" 2>/dev/null
dd if=page1 of=pg.xf bs=1 seek=1024 conv=notrunc 2>/dev/null
dd if=page0 of=pg.xf bs=1 seek=$((1024 + len0)) conv=notrunc 2>/dev/null
"$vym" --home home file verify pg.xf >v.out 2>&1
grep -q "page order is not checked" v.out || fail "verify does not say page order is unchecked: $(cat v.out)"
grep -q "page verified" v.out && fail "verify claims every page verified: $(cat v.out)"

# A shorter page copied over the start of a longer one: its stream ends
# before the length the page length array gives, so it is refused, never
# read as the longer page's blocks.
head -c 2048 /dev/urandom >mixed.data
head -c 2048 /dev/zero | tr '\0' b >>mixed.data
"$vym" --home home file write mixed.data mx.xf --segmented --compress --block-size 1024 --page-factor 1 >/dev/null ||
    fail "compressed write of mixed pages"
pla=$(tail -c 1024 mx.xf | dd bs=1 skip=163 count=12 2>/dev/null | tr -d '\0')
len0=$(od -An -tu4 -j "$pla" -N4 mx.xf | tr -d ' ')
len1=$(od -An -tu4 -j $((pla + 4)) -N4 mx.xf | tr -d ' ')
[ "$len1" -lt "$len0" ] || fail "the pages deflate to $len0 and $len1 bytes"
dd if=mx.xf of=short bs=1 skip=$((1024 + len0)) count="$len1" 2>/dev/null
dd if=short of=mx.xf bs=1 seek=1024 conv=notrunc 2>/dev/null
"$vym" --home home file verify mx.xf >v2.out 2>&1 && fail "verify took a page moved over another: $(cat v2.out)"
"$vym" --home home file read mx.xf mx.back --force >/dev/null 2>&1 && fail "read took a page moved over another"
[ ! -e mx.back ] || fail "the refused read left its output"
echo "read and verify say what they checked"
