#!/bin/sh
# A two-target segmented rewrite, its second target of every kind (a disk,
# a removable disk, a jukebox volume, a CD), killed (SIGKILL) at random
# moments under umask 022 and 077, then failed by the removable storage
# service at every call of every kind: after each, both targets read back
# whole as the old or the new file and agree, and nothing else in either
# folder changed (inode, mode, owner, bytes of a file of the owner's
# there). A new write that fails leaves no copy on any target, and the
# next write of the output removes what the killed writes left.
# Usage: cli_killed_targets.sh VYM WORKDIR [ROUNDS]
# ROUNDS (or VYM_KILL_ROUNDS): kills per kind and umask (default 1, so
# that the test stays short under a sanitizer; give 25 or more for a soak:
# from 10 on, every call is also failed at its first to fourth use, else
# at its second).
vym=$1 dir=$2
rounds=${3:-${VYM_KILL_ROUNDS:-1}}
nths=2
[ "$rounds" -ge 10 ] && nths="1 2 3 4"
. "$(dirname "$0")/cli_versions.sh"
mkdir -p rm jb cd t1 || exit 2
# The service's folders; VOL001 is the volume the jukebox makes.
printf '[RSM]\nFolder1 = removable,%s/rm\nFolder2 = jukebox,%s/jb\nFolder3 = cd,%s/cd\n' "$dir" "$dir" "$dir" \
    >plain/registry.ini

# target2 KIND: the path a write names; copy2 KIND: where target 2's file lies.
target2() { case $1 in disk) echo d2/arc.xf ;; removable) echo rm/arc.xf ;; jukebox) echo jb/arc.xf ;; cd) echo cd/arc.xf ;; esac; }
copy2() { case $1 in jukebox) echo jb/VOL001/arc.xf ;; *) target2 "$1" ;; esac; }
folder2() { dirname "$(copy2 "$1")"; }
# What a file of the owner's beside the output looks like: inode, mode,
# owner and bytes.
snap() { for f in t1/keep "$(folder2 "$1")/keep"; do echo "$f $(stat -c '%i %a %u %s' "$f") $(cksum <"$f")"; done; }
# Both targets read the same whole version, one of $2 (old|new|old new).
agree() {
    v1=$(version t1/arc.xf) v2=$(version "$(copy2 "$1")")
    [ "$v1" = "$v2" ] || fail "$3: target 1 reads $v1, target 2 ($1) reads $v2"
    case " $2 " in *" $v1 "*) ;; *) fail "$3: both read $v1, expected $2" ;; esac
}
write() {   # DATA KIND [HOME]: the rewrite, in the background as $pid
    "$vym" --home "${3:-plain}" file write "$1" t1/arc.xf --target2 "$(target2 "$2")" $seg --force >write.out 2>&1 &
    pid=$!
}
start() {   # KIND: a fresh old file on both targets and a file of the owner's beside each
    rm -rf t1 d2 rm/* jb/* cd/* && mkdir -p t1 d2 jb/VOL001 || exit 2
    "$vym" --home plain file write old.data t1/arc.xf --target2 "$(target2 "$1")" $seg >/dev/null 2>&1 ||
        fail "$1: the old write"
    for f in t1/keep "$(folder2 "$1")/keep"; do echo "the owner's own" >"$f" && chmod 640 "$f"; done
}

# The time one write takes here bounds the random moments of the kills.
start disk
t0=$(date +%s%N)
write new.data disk
wait $pid
span=$(( ($(date +%s%N) - t0) / 1000000 + 50 ))

kills=0 olds=0 news=0
for kind in disk removable jukebox cd; do
    for mask in 022 077; do
        umask $mask
        start $kind
        before=$(snap $kind)
        cur=old
        i=0
        while [ $i -lt "$rounds" ]; do
            next=new data=new.data
            [ $cur = new ] && next=old data=old.data
            write $data $kind
            ms=$(awk -v s="$(od -An -N4 -tu4 /dev/urandom)" -v m=$span 'BEGIN { printf "%d", (s % m) }')
            sleep "$(awk -v ms=$ms 'BEGIN { printf "%.3f", ms / 1000 }')"
            kill -9 $pid 2>/dev/null
            wait $pid 2>/dev/null
            agree $kind "$cur $next" "$kind umask $mask kill $i after $ms ms"
            cur=$v1
            [ $cur = old ] && olds=$((olds + 1)) || news=$((news + 1))
            [ "$(snap $kind)" = "$before" ] || fail "$kind umask $mask kill $i: a file beside the output changed"
            kills=$((kills + 1)) i=$((i + 1))
        done
        # The next write finishes or removes what the killed ones left.
        write new.data $kind
        wait $pid || fail "$kind: the write after the kills: $(cat write.out)"
        agree $kind new "$kind umask $mask after the kills"
        left=$(ls -a t1 "$(folder2 $kind)" | grep -E '\.tmp$|\.commit$|\.lock$')
        [ -z "$left" ] || fail "$kind umask $mask: left after the next write: $left"
    done
done
umask 022

# Storage failures: every call of the service a write of each kind makes,
# failed at its second use (every use up to the fourth in a soak). A rewrite that fails leaves the old
# file on both targets; a new write that fails leaves nothing.
failed=0 fresh=
for spec in removable:GET_FREE_SPACE jukebox:GET_FREE_SPACE jukebox:JUKEBOX_VOLUME jukebox:FLUSH_FILE \
            cd:CD_VOLUME cd:MASTER_OPEN cd:MASTER_ADD cd:MASTER_WRITE; do
    kind=${spec%%:*} call=${spec#*:}
    [ "$fresh" = $kind ] || start $kind
    fresh=$kind
    for nth in $nths; do
        mkdir -p "f$kind$call$nth" || exit 2
        cp plain/registry.ini "f$kind$call$nth/"
        printf 'Fail1 = %s,24000,0,%d\n' "$call" "$nth" >>"f$kind$call$nth/registry.ini"
        before=$(snap $kind)
        write new.data $kind "f$kind$call$nth"
        if wait $pid; then
            # The call is made fewer times: the write stood; nothing to fail.
            agree $kind new "$kind $call $nth (not failed)"
            start $kind
            before=$(snap $kind)
        else
            grep -q "message 24000\|(message 9" write.out || fail "$kind $call $nth: $(cat write.out)"
            agree $kind old "$kind $call $nth"
            failed=$((failed + 1))
        fi
        [ "$(snap $kind)" = "$before" ] || fail "$kind $call $nth: a file beside the output changed"
        left=$(ls -a t1 "$(folder2 $kind)" | grep -E '\.tmp$|\.commit$|\.lock$')
        [ -z "$left" ] || fail "$kind $call $nth: left: $left"
        # A new output that fails the same way leaves no file of its own.
        "$vym" --home "f$kind$call$nth" file write new.data t1/new.xf --target2 "$(dirname "$(target2 $kind)")/new.xf" \
            $seg >write.out 2>&1 && { rm -f t1/new* "$(folder2 $kind)"/new*; continue; }
        left=$(ls -a t1 "$(folder2 $kind)" | grep new)
        [ -z "$left" ] || fail "$kind $call $nth: a failed new write left $left"
    done
done
[ $failed -ge 4 ] || fail "only $failed writes failed"
echo "killed targets: $kills kills ($olds old, $news new) and $failed failures, each target whole and agreeing"
