#!/bin/sh
# Rewrites of segmented files that fail, and what they leave:
# - the tape copy of the last segment fails after the commit: the new file
#   stands whole on disk, the failure is the tape copy's, and the copies the
#   write made are deleted (the old file's stay);
# - target 1 is refused at the commit after target 2 is written: neither
#   target is replaced;
# - a rename that fails after the commit record: the next open finishes it;
# - new segments take the mode of the file they replace, a new file the
#   umask's;
# - links planted at target 2's temporary names are refused, never written
#   through; --target2 naming the input is refused.
# Usage: cli_commit_faults.sh VYM WORKDIR
vym=$1 dir=$2
. "$(dirname "$0")/cli_versions.sh"

# 1. The tape copy of the last of 4 segments fails.
mkdir -p t1 && printf '[RSM]\nTapeArchive = %s/tape\n' "$dir" >t1/registry.ini
cp -r t1 t1fail && printf 'Fail1 = ARCHIVE_TO_TAPE,24000,0,4\n' >>t1fail/registry.ini
"$vym" --home t1 file write old.data a/arc.xf $seg --tape 1 --storage-profile SP1 >/dev/null || fail "tape write"
oldCopies=$(ls tape | wc -l)
if "$vym" --home t1fail file write new.data a/arc.xf $seg --tape 1 --storage-profile SP1 --force >w1.out 2>&1
then fail "the write whose tape copy failed succeeded"; fi
grep -q "24000" w1.out || fail "the failure is not the tape copy's: $(cat w1.out)"
[ "$(version a/arc.xf)" = new ] || fail "after the failed tape copy the file reads $(version a/arc.xf)"
[ "$(ls a)" = "$(printf 'arc.xf\narc_1.xf\narc_2.xf\narc_3.xf')" ] || fail "target holds $(ls a | tr '\n' ' ')"
[ "$(ls tape | wc -l)" -eq "$oldCopies" ] || fail "the failed write left $(($(ls tape | wc -l) - oldCopies)) copies"
echo "tape copy failure: the new file stands, its copies deleted"
# 7. A tape copy failing at segment 2 of 4, before the commit: the copy
# of segment 0 goes too, and nothing of the write is left.
cp -r t1 t1fail2 && printf 'Fail1 = ARCHIVE_TO_TAPE,24000,0,2\n' >>t1fail2/registry.ini
copies=$(ls tape | wc -l)
if "$vym" --home t1fail2 file write new.data c/arc.xf $seg --tape 1 --storage-profile SP1 >w7.out 2>&1
then fail "the write whose second tape copy failed succeeded"; fi
[ "$(ls tape | wc -l)" -eq "$copies" ] || fail "the failed write left $(($(ls tape | wc -l) - copies)) copies"
[ -z "$(ls c 2>/dev/null)" ] || fail "the failed write left $(ls c | tr '\n' ' ')"
echo "early tape copy failure: no copy left"

# 2. Target 1's last name is refused at the commit (a directory planted in
# place of an old segment while the last segment waits to be mastered):
# target 2 is not replaced either.
"$vym" --home plain file write old.data p/arc.xf --target2 q/arc.xf $seg >/dev/null || fail "two-target write"
mkdir -p pause && printf '[RSM]\nTapeArchive = %s/tape2\nPauseSegment = 3\nPauseMarker = %s/paused\n' "$dir" "$dir" >pause/registry.ini
"$vym" --home pause file write new.data p/arc.xf --target2 q/arc.xf $seg --force >w2.out 2>&1 &
pid=$!
n=0
while [ ! -e paused ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n + 1)); done
[ -e paused ] || { kill -9 $pid; fail "the write never reached the last segment"; }
mv p/arc_1.xf saved_arc_1.xf && mkdir p/arc_1.xf
rm paused
if wait $pid; then fail "the write with a refused target 1 succeeded"; fi
[ "$(version q/arc.xf)" = old ] || fail "target 2 reads $(version q/arc.xf) after target 1 was refused"
rmdir p/arc_1.xf && mv saved_arc_1.xf p/arc_1.xf
[ "$(version p/arc.xf)" = old ] || fail "target 1 reads $(version p/arc.xf)"
ls p q | grep -q '\.tmp$' && fail "temporaries left: $(ls p q | tr '\n' ' ')"
echo "refused target 1: neither target replaced"

# 3. A rename that fails after the record (a folder put in place of a
# segment while the commit waits after its record): the write fails, the
# record and the temporary stay, no open reads a mix; once the folder is
# gone the next open finishes the commit.
"$vym" --home plain file write old.data e/arc.xf $seg >/dev/null || fail "write of e"
mkdir -p cp && printf '[SPECIALPROCESSING]\nDalTestCommitPause = 1\nDalTestCommitMarker = %s/paused\n' "$dir" \
    >cp/registry.ini
"$vym" --home cp file write new.data e/arc.xf $seg --force >w3.out 2>&1 &
pid=$!
n=0
while [ ! -e paused ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n + 1)); done
[ -e paused ] || { kill -9 $pid; fail "the write never reached its commit"; }
rm e/arc_2.xf && mkdir -p e/arc_2.xf/in-the-way
rm paused
if wait $pid; then fail "a commit whose rename failed succeeded"; fi
grep -q "the next open finishes the commit" w3.out || fail "the failure does not say so: $(cat w3.out)"
[ -e e/arc.xf.commit ] || fail "the commit record is gone"
[ "$(version e/arc.xf)" = unreadable ] || fail "an unfinished commit opened as $(version e/arc.xf)"
rm -r e/arc_2.xf
[ "$(version e/arc.xf)" = new ] || fail "the finished commit reads $(version e/arc.xf)"
[ ! -e e/arc.xf.commit ] && ! ls e | grep -q '\.tmp$' || fail "left after the commit: $(ls e | tr '\n' ' ')"
echo "failed rename: finished by the next open"

# 5. Modes: a rewrite keeps the old file's, a new file takes the umask's.
chmod 600 p/*
"$vym" --home plain file write new.data p/arc.xf $seg --force >/dev/null || fail "rewrite of a 0600 file"
[ "$(stat -c %a p/* | sort -u)" = 600 ] || fail "modes after the rewrite: $(stat -c '%n %a' p/*)"
(umask 027 && "$vym" --home plain file write new.data m/arc.xf $seg >/dev/null) || fail "new write"
[ "$(stat -c %a m/* | sort -u)" = 640 ] || fail "modes of a new file: $(stat -c '%n %a' m/*)"
echo "modes kept"

# 5. Links at target 2's temporary names (the tag read from target 1's
# while segment 1 waits): refused, the link's target untouched.
rm -rf l r && echo victim >victim
printf '[RSM]\nTapeArchive = %s/tape2\nPauseSegment = 1\nPauseMarker = %s/paused\n' "$dir" "$dir" >pause/registry.ini
"$vym" --home pause file write new.data l/arc.xf --target2 r/arc.xf $seg >w5.out 2>&1 &
pid=$!
n=0
while [ ! -e paused ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n + 1)); done
[ -e paused ] || { kill -9 $pid; fail "the write never reached segment 1"; }
tag=$(ls l | sed -n 's/^arc_1\.xf\.\([0-9A-Fa-f]*\)\.tmp$/\1/p')
[ -n "$tag" ] || { kill -9 $pid; fail "no temporary of segment 0 on target 1: $(ls l)"; }
ln -s "$dir/victim" "r/arc_2.xf.$tag.tmp"
ln -s "$dir/nowhere" "r/arc_3.xf.$tag.tmp"
rm paused
if wait $pid; then fail "a write through planted links succeeded"; fi
[ "$(cat victim)" = victim ] || fail "written through a planted link"
[ ! -e nowhere ] || fail "written through a dangling link"
grep -q "arc_2.xf.$tag.tmp" w5.out || fail "the refusal does not name the link: $(cat w5.out)"
echo "links refused"

# 8. A commit record planted beside a file by someone who may write its
# folder, naming another folder's segment and a file of the folder: verify
# and read refuse it, and nothing anywhere is removed or renamed.
mkdir -p x other && "$vym" --home plain file write old.data x/arc.xf $seg >/dev/null || fail "write for the plant"
cp p/arc_1.xf other/arc_1.xf && echo mine >x/notes.txt
printf 'vym segmented file commit 1\nremove %s\nremove %s\nrecord %s\nend\n' \
    "$dir/other/arc_1.xf" "$dir/x/notes.txt" "$dir/x/arc.xf.commit" >x/arc.xf.commit
if "$vym" --home plain file verify x/arc.xf >w8.out 2>&1; then fail "verify followed a planted record"; fi
grep -q "not a segment of a listed output\|no segment of a listed output" w8.out ||
    fail "verify does not say why: $(cat w8.out)"
if "$vym" --home plain file read x/arc.xf x.out >w8r.out 2>&1; then fail "read followed a planted record"; fi
[ -e other/arc_1.xf ] && [ "$(cat x/notes.txt)" = mine ] || fail "a planted record removed a file"
[ "$(version x/arc.xf)" = unreadable ] || fail "the file opened past a planted record"
rm x/arc.xf.commit
[ "$(version x/arc.xf)" = old ] || fail "the file reads $(version x/arc.xf) once the record is gone"
echo "planted record refused"

if "$vym" --home plain file write new.data s/arc.xf --target2 new.data $seg --force >w6.out 2>&1; then
    fail "--target2 naming the input was written"
fi
[ "$(stat -c %s new.data)" -eq 50000 ] || fail "the input changed"
grep -q "target2" w6.out || fail "the refusal does not name --target2: $(cat w6.out)"
echo "commit faults: all as they should be"
