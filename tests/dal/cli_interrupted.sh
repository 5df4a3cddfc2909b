#!/bin/sh
# An interrupted write (SIGINT, SIGTERM) removes its temporaries and its
# locks, says so, and ends by the signal; the output reads the version it
# held before. A write of a plain output removes the temporaries and their
# locks that killed writes (SIGKILL) of the same output left, its user's
# own only.
# Usage: cli_interrupted.sh VYM WORKDIR
vym=$1 dir=$2
. "$(dirname "$0")/cli_versions.sh"
# Runs its arguments with SIGINT as a foreground command has it (a
# background job of a script ignores it).
with_sigint() {
    exec python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execvp(sys.argv[1], sys.argv[1:])' "$@"
}

# A write of OUT ($3...) fed by a FIFO that never ends, stopped by the
# signal number $1 once its temporary $2 is there: it exits 128 + $1, says
# what it removed and leaves no temporary.
interrupted() {
    sig=$1 temp=$2
    shift 2
    rm -f feed && mkfifo feed
    (head -c 200000 /dev/urandom; exec sleep 60) >feed &
    feeder=$!
    with_sigint "$vym" --home plain file write feed "$@" >i.out 2>&1 &
    pid=$!
    n=0
    while ! ls $temp >/dev/null 2>&1 && [ $n -lt 600 ]; do sleep 0.05; n=$((n + 1)); done
    kill -"$sig" $pid
    wait $pid
    rc=$?
    kill $feeder 2>/dev/null
    want=$((128 + sig))
    [ $rc -eq $want ] || fail "$sig of $*: exit $rc, not $want: $(cat i.out)"
    grep -q "the command's temporary files are removed" i.out || fail "$sig of $*: says $(cat i.out)"
    ! ls $temp >/dev/null 2>&1 || fail "$sig of $*: left $(ls $temp)"
    ! ls ./*.lock s/*.lock q/*.lock >/dev/null 2>&1 || fail "$sig of $*: left the locks $(ls ./*.lock s/*.lock q/*.lock 2>/dev/null)"
}

"$vym" --home plain file write old.data plain.bin >/dev/null || fail "plain write"
"$vym" --home plain file write old.data s/arc.xf --target2 "$dir/q/arc.xf" $seg >/dev/null || fail "segmented write"
for sig in 2 15; do
    interrupted $sig "plain.bin.*.tmp" plain.bin --force
    cmp -s old.data plain.bin || fail "$sig: the plain output changed"
    interrupted $sig "s/*.tmp q/*.tmp" s/arc.xf --target2 "$dir/q/arc.xf" $seg --force
    [ "$(version s/arc.xf)" = old ] && [ "$(version q/arc.xf)" = old ] || fail "$sig: the segmented output changed"
    echo "signal $sig: the write's temporaries removed, the outputs as they were"
done

# A write killed outright leaves its temporary and the lock the engine held
# on it; the next write of the output removes both.
rm -f feed && mkfifo feed
(head -c 200000 /dev/urandom; exec sleep 60) >feed &
feeder=$!
"$vym" --home plain file write feed plain.bin --force >k.out 2>&1 &
pid=$!
n=0
while ! ls plain.bin.*.tmp.lock >/dev/null 2>&1 && [ $n -lt 600 ]; do sleep 0.05; n=$((n + 1)); done
kill -9 $pid
wait $pid 2>/dev/null
kill $feeder 2>/dev/null
ls plain.bin.*.tmp.lock >/dev/null 2>&1 || fail "the killed write left no lock to clear: $(ls)"
"$vym" --home plain file write old.data plain.bin --force >/dev/null || fail "the write after a kill"
! ls plain.bin.*.tmp* >/dev/null 2>&1 || fail "the killed write's leftovers stay: $(ls plain.bin.*)"
echo "a killed write's temporary and lock removed by the next write"

# A killed writer's leftovers: the user's own, of the output's temporary
# names, private as a writer makes them, go (a lock only when it is a stale
# lock of vym's); another user's, another output's, a file of the user's
# that no writer made (readable by others) and other names stay.
for f in plain.bin.AbC123.tmp plain.bin.XyZ789.tmp plain.bin.12345678.tmp other.bin.AbC123.tmp \
         plain.bin.XyZ789.tmp.lock plain.bin.QqQ111.tmp.lock plain.bin.Public.tmp; do
    echo leftover >$f
    [ $f = plain.bin.Public.tmp ] || chmod 600 $f
done
echo "vym output lock, process 999999" >plain.bin.AbC123.tmp.lock
[ "$(id -u)" -eq 0 ] && chown 65534 plain.bin.XyZ789.tmp && others=plain.bin.XyZ789.tmp
"$vym" --home plain file write new.data plain.bin --force >/dev/null || fail "plain rewrite"
[ ! -e plain.bin.AbC123.tmp ] || fail "a killed writer's temporary is left"
[ ! -e plain.bin.AbC123.tmp.lock ] || fail "a killed writer's stale lock is left"
for f in $others plain.bin.12345678.tmp other.bin.AbC123.tmp plain.bin.XyZ789.tmp.lock plain.bin.QqQ111.tmp.lock \
         plain.bin.Public.tmp; do
    [ -e $f ] || fail "$f, no leftover of this output's writers, was removed"
done
echo "leftovers of killed writes removed, nothing else"

echo "interrupted writes: all as they should be"
