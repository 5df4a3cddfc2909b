#!/bin/sh
# A file written with tape backup and registered reads back by its archive
# id after its segments are deleted: in place, then into a restore folder;
# info by archive id; delete-archive removes the copies and the record, and
# a read of the id fails afterwards.
# Usage: cli_tape_roundtrip.sh VYM WORKDIR
vym=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir/home" "$dir/restore" || exit 2
cd "$dir" || exit 2
fail() { echo "FAIL: $*"; exit 1; }
cat >home/registry.ini <<INI || exit 2
[RSM]
TapeArchive = $dir/tape
INI
head -c 300000 /dev/urandom >in.data
"$vym" --home home file write in.data a/arc.xf --segmented --compress --segment-size 65536 --block-size 4096 \
    --tape 1 --storage-profile SP1 --register >write.out 2>&1 || { cat write.out; fail "write"; }
id=$(sed -n 's/^archive id: //p' write.out)
[ -n "$id" ] || fail "no archive id printed"
segs=$(ls a | wc -l)
[ "$segs" -gt 2 ] || fail "expected several segments, found $segs"
[ "$(ls tape | wc -l)" -eq "$segs" ] || fail "not every segment archived"

rm a/*
"$vym" --home home file read --archive-id "$id" back.data >read.out 2>&1 || { cat read.out; fail "read by archive id"; }
[ "$(grep -c '^restored: ' read.out)" -eq "$segs" ] || fail "not every segment reported restored"
head -c 300000 back.data | cmp -s - in.data || fail "read back differs from the input"

rm a/*
"$vym" --home home file read --archive-id "$id" back2.data --restore-path restore >read2.out 2>&1 ||
    { cat read2.out; fail "read into the restore folder"; }
[ "$(ls restore | wc -l)" -eq "$segs" ] || fail "segments not restored into the folder"
[ "$(ls a | wc -l)" -eq 0 ] || fail "segments restored outside the folder"
cmp -s back.data back2.data || fail "the two reads differ"

"$vym" --home home file info --archive-id "$id" --restore-path restore >info.out 2>&1 || { cat info.out; fail "info"; }
grep -q "tape product:    1" info.out || fail "info shows no tape product"

"$vym" --home home file delete-archive "$id" >del.out 2>&1 || { cat del.out; fail "delete-archive"; }
[ "$(ls tape | wc -l)" -eq 0 ] || fail "archive copies left"
"$vym" --home home file read --archive-id "$id" back3.data >read3.out 2>&1 && fail "read of a deleted archive"
grep -q "no archive $id in the directory" read3.out || { cat read3.out; fail "read of a deleted archive does not say it is gone"; }
# Networker copies cannot be deleted: delete-archive says none were, keeps
# the directory record (the only handle on the copies) and fails.
"$vym" --home home file write in.data n/arc.xf --segmented --segment-size 65536 --block-size 4096 \
    --tape 2 --storage-profile SP2 --register >write2.out 2>&1 || { cat write2.out; fail "write to Networker"; }
id2=$(sed -n 's/^archive id: //p' write2.out)
copies=$(ls tape | wc -l)
"$vym" --home home file delete-archive "$id2" >del2.out 2>&1 && fail "delete-archive of Networker copies succeeded"
grep -q "none of the [0-9]* copies deleted" del2.out || { cat del2.out; fail "no word of what was not deleted"; }
grep -q "the directory record is kept" del2.out || { cat del2.out; fail "no word of the record kept"; }
[ "$(ls tape | wc -l)" -eq "$copies" ] || fail "Networker copies deleted"
"$vym" --home home file info --archive-id "$id2" >info2.out 2>&1 || { cat info2.out; fail "the record is gone"; }
# Centera with staging: the read stages every segment chunk by chunk and
# prints what it cost; a second read finds the caches whole.
"$vym" --home home file write in.data c/arc.xf --segmented --segment-size 65536 --block-size 4096 \
    --tape 4 --storage-profile SP4 --register >write4.out 2>&1 || { cat write4.out; fail "write to Centera"; }
id4=$(sed -n 's/^archive id: //p' write4.out)
rm c/*
"$vym" --home home file read --archive-id "$id4" staged.data --staged --chunk-size 10000 >staged.out 2>&1 ||
    { cat staged.out; fail "staged read"; }
head -c 300000 staged.data | cmp -s - in.data || fail "staged read differs from the input"
grep -q "^staged segment 0: " staged.out || fail "no staging statistics"
grep -q "Chunk size = 10000 bytes" staged.out || fail "chunk size not used"
[ "$(grep -c '^restored: ' staged.out)" -eq 0 ] || fail "a staged read restored segments whole"
"$vym" --home home file read --archive-id "$id4" staged2.data --staged --chunk-size 10000 >staged2.out 2>&1 ||
    { cat staged2.out; fail "second staged read"; }
cmp -s staged.data staged2.data || fail "the staged reads differ"
grep -q "Staged Chunks = [1-9]" staged2.out && fail "the second staged read staged again"
echo "tape roundtrip: $segs segments restored in place and into a folder, archive deleted, staged read"
