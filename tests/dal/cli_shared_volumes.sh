#!/bin/sh
# Jukebox volumes and CD copies in sticky folders another user may write:
# he (nobody) puts a symbolic link (to the owner's private folder, to a
# third user's folder), a folder of his, a FIFO or a file of his at every
# volume name the write takes (the volume the jukebox makes, one the owner
# names with --volume2) and at every copy name on a CD (the output, a
# segment). For a root and a non-root owner each is refused, naming it,
# with nothing written: no file of the owner's, his or the third user's
# changes (inode, mode, owner, bytes), and target 1 holds nothing new.
# Usage: cli_shared_volumes.sh VYM WORKDIR
vym=$1 dir=$2
if [ "$(id -u)" -ne 0 ]; then
    echo "shared volumes: skipped (planting as another user needs root)"
    exit 77
fi
run_as() {
    u=$1
    shift
    if [ "$u" -eq 0 ]; then "$@"; else setpriv --reuid="$u" --regid="$u" --clear-groups "$@"; fi
}
umask 022
rm -rf "$dir" && mkdir -p "$dir" && chmod 755 "$dir" && cd "$dir" || exit 2
his=65534 third=2
for u in 1 $his $third; do
    run_as $u test -x "$dir" || { echo "shared volumes: skipped (uid $u cannot reach $dir)"; exit 77; }
done
fail() { echo "FAIL: $*"; exit 1; }
seg="--segmented --segment-size 16384 --block-size 1024"
head -c 50000 /dev/urandom >new.data && chmod 644 new.data
# Everything of anyone's that must not change: inode, mode, owner, size, bytes.
snap() {
    find "$dir" -path "$dir/before" -prune -o -path "$dir/after" -prune -o -path "$dir/out" -prune -o -path "$dir/own*/home" -prune -o -path "$dir/own*/t1" -prune -o -print | sort | while read -r f; do
        if [ -f "$f" ] && [ ! -L "$f" ]; then
            echo "$f $(stat -c '%i %a %u %s' "$f") $(cksum <"$f")"
        else
            echo "$f $(stat -c '%i %a %u %F' "$f")"
        fi
    done
}

cases=0
for owner in 0 1; do
    o=$dir/own$owner
    mkdir -p "$o/home" "$o/t1" "$o/secret" && chmod 700 "$o/secret" || exit 2
    echo "the owner's secret" >"$o/secret/arc.xf" && echo "his secret segment" >"$o/secret/arc_1.xf"
    chown -R $owner:$owner "$o"
    mkdir -p third && chown $third:$third third && chmod 700 third
    # Every kind of object at the name the jukebox makes and at the CD's
    # output name; a link and a folder at a volume the owner names, a link,
    # a FIFO and a file at a CD segment's name.
    for spec in jukebox:VOL001:link-own jukebox:VOL001:link-third jukebox:VOL001:folder jukebox:VOL001:fifo \
                jukebox:VOL001:file jukebox:MYVOL:link-own jukebox:MYVOL:folder \
                cd:arc.xf:link-own cd:arc.xf:link-third cd:arc.xf:folder cd:arc.xf:fifo cd:arc.xf:file \
                cd:arc_1.xf:link-third cd:arc_1.xf:fifo cd:arc_1.xf:file; do
        kind=${spec%%:*} name=${spec#*:} what=${name#*:} name=${name%%:*}
        rm -rf shared && mkdir shared && chmod 1777 shared || exit 2
        rm -rf "$o/t1"/* && mkdir -p "$o/t1" && chown $owner "$o/t1"
        printf '[RSM]\nFolder1 = %s,%s/shared\n' $kind "$dir" >"$o/home/registry.ini"
        at=shared/$name
        case $what in
            link-own) run_as $his ln -s "$o/secret" "$at" ;;
            link-third) run_as $his ln -s "$dir/third" "$at" ;;
            folder) run_as $his mkdir -m 777 "$at" ;;
            fifo) run_as $his mkfifo -m 666 "$at" ;;
            file) run_as $his sh -c "echo his >'$at' && chmod 666 '$at'" ;;
        esac
        snap >before
        extra=
        [ $name = MYVOL ] && extra="--volume2 MYVOL"
        run_as $owner timeout 60 "$vym" --home "$o/home" file write "$dir/new.data" "$o/t1/arc.xf" \
            --target2 "$dir/shared/arc.xf" $extra $seg >out 2>&1 </dev/null
        rc=$?
        c="owner $owner, $kind, $what at $name"
        [ $rc -eq 1 ] || fail "$c: exit $rc, expected a refusal: $(cat out)"
        grep -q "$dir/shared/$name" out || fail "$c: the refusal does not name $at: $(cat out)"
        snap >after
        cmp -s before after || fail "$c: something changed: $(diff before after)"
        [ -z "$(ls -A "$o/t1")" ] || fail "$c: target 1 holds $(ls -A "$o/t1")"
        cases=$((cases + 1))
    done
done
echo "shared volumes: $cases planted names refused, nothing of anyone's touched"
