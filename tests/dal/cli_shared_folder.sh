#!/bin/sh
# Segmented rewrites in sticky folders others may write (like /tmp), with a
# second user (nobody) putting his objects (a 0666 file, a symbolic link to
# the owner's secret file or to /usr/bin/passwd, a hard link to his own
# file, a folder, a FIFO) at every name the file layer touches (the output,
# an old segment, a segment name only the new version uses, the commit
# record on each target, the lock, a temporary named in the record) at every
# moment (before a write, between the record's copies, before the roll
# forward of a killed commit, before verify and read of a finished or an
# unfinished output), for a root and a non-root owner. Whatever is planted:
# nothing of his, the owner's secret or /usr/bin/passwd changes; no output
# file gets another user's owner or group or a mode bit beyond 0644 (the
# creator's default); no command blocks; a failed write names the file and
# leaves the output as it was; a killed commit ends whole at one version on
# both targets or is refused naming a file; a read that succeeds gives the
# old or the new data. Interrupted writes remove what they made, locks
# included, and a second target that is the output itself is refused.
# Usage: cli_shared_folder.sh VYM WORKDIR DALWATCH
vym=$1 dir=$2 watch=$3
if [ "$(id -u)" -ne 0 ]; then
    echo "shared folder: skipped (planting as another user needs root)"
    exit 77
fi
# run_as UID CMD...: root runs it himself, anyone else without groups.
run_as() {
    u=$1
    shift
    if [ "$u" -eq 0 ]; then "$@"; else setpriv --reuid="$u" --regid="$u" --clear-groups "$@"; fi
}
umask 022
rm -rf "$dir" && mkdir -p "$dir" && chmod 755 "$dir" && cd "$dir" || exit 2
his=65534
for u in 1 $his; do
    if ! run_as $u test -x "$dir"; then
        echo "shared folder: skipped (uid $u cannot reach $dir)"
        exit 77
    fi
done
seg="--segmented --segment-size 16384 --block-size 1024"
faults=0 cases=0 skipped=0 serial=0 what=setup
bad() { echo "FAIL: $what: $*"; faults=$((faults + 1)); }
die() { echo "FAIL: $what: $*"; exit 1; }

# v ARGS...: `vym --home H file ARGS` as the case's owner, bounded in time;
# 124 is a command that blocked.
v() { run_as $owner timeout 60 "$vym" --home "$dir/own$owner/home" file "$@" </dev/null; }

# The old version (4 segments) is smaller than the new one (7 segments):
# arc_4.xf to arc_6.xf are names only the new version uses.
head -c 50000 /dev/urandom >old.data
head -c 100000 /dev/urandom >new.data
mkdir mk his wit && chmod 1777 mk && chown $his:$his his || exit 2
A=$dir/a/arc.xf B=$dir/b/arc.xf

# version FILE: old, new, unreadable or mixed as the owner reads it; a read
# pads the last block (49 blocks of 1024 bytes for the old data, 98 new).
version() {
    rm -f mk/back
    v read "$1" "$dir/mk/back" --force >mk/read.out 2>&1
    rc=$?
    if [ $rc -eq 124 ]; then echo blocked
    elif [ $rc -ne 0 ]; then echo unreadable
    elif [ "$(stat -c %s mk/back)" -eq 50176 ] && cmp -s -n 50000 old.data mk/back; then echo old
    elif [ "$(stat -c %s mk/back)" -eq 100352 ] && cmp -s -n 100000 new.data mk/back; then echo new
    else echo mixed; fi
}
# Versions of both targets, each read once; a read that exits 0 with other
# data, or blocks, is a fault whatever the case expects.
versions() {
    va=$(version "$A") vb=$(version "$B")
    for t in "a $va" "b $vb"; do
        case ${t#* } in
        mixed) bad "a read of target ${t% *} exited 0 with data that is neither version" ;;
        blocked) bad "a read of target ${t% *} blocked" ;;
        esac
    done
}

# Each owner: a home, homes that pause the commit at steps -1, 0 and 2, a
# secret file (0600), and the old version on two targets to start from.
for owner in 0 1; do
    mkdir -p own$owner/home && printf 'mine, secret %s\n' "$(head -c 8 /dev/urandom | od -An -tx1 | tr -d ' ')" \
        >own$owner/secret && chmod 600 own$owner/secret || exit 2
    for step in -2 -1 0 2; do
        mkdir own$owner/s$step && printf '[SPECIALPROCESSING]\nDalTestCommitPause = %d\nDalTestCommitMarker = %s/mk/paused\n' \
            $step "$dir" >own$owner/s$step/registry.ini || exit 2
    done
    # Homes that pause a write as it opens a temporary: a plain output's,
    # the second target's second segment's.
    for t in "tplain $dir/a/plain.xf." "tseg $dir/b/arc_2"; do
        mkdir own$owner/${t%% *} && printf '[SPECIALPROCESSING]\nDalTestTempPause = %s\nDalTestTempMarker = %s/mk/paused\n' \
            "${t#* }" "$dir" >own$owner/${t%% *}/registry.ini || exit 2
    done
    chown -R $owner:$owner own$owner
    rm -rf a b && mkdir -m 1777 a b || exit 2
    v write "$dir/old.data" "$A" --target2 "$B" $seg >mk/w.out 2>&1 || die "old write as uid $owner: $(cat mk/w.out)"
    [ "$(version "$A")" = old ] && [ "$(version "$B")" = old ] || die "the old version as uid $owner does not read back"
    mkdir tpl$owner && mv a b tpl$owner/ || exit 2
done

# fresh: both targets the owner's old version, in sticky folders.
fresh() { rm -rf a b mk/paused && cp -a tpl$owner/a tpl$owner/b . || exit 2; }

# plant PATH KIND: another user's object at PATH (the owner's file there
# first taken away, as where he could), with a witness link to his files
# so their bytes can be checked wherever the name goes. KIND own and stale
# are the owner's: a file of his own, a killed writer's lock. Returns 1
# when the system does not let him make it.
plant() {
    P=$1 kind=$2
    if [ -e "$P" ] || [ -L "$P" ]; then rm -f "$P" || exit 2; fi
    case $kind in
    file) run_as $his sh -c 'echo "his data" >"$1" && chmod 666 "$1"' sh "$P" ;;
    lnsecret) run_as $his ln -s "$dir/own$owner/secret" "$P" ;;
    lnpasswd) run_as $his ln -s /usr/bin/passwd "$P" ;;
    hard) run_as $his sh -c 'echo "his linked data" >"$1" && ln "$1" "$2"' sh "$dir/his/data.$serial" "$P" ;;
    hardsecret) run_as $his ln "$dir/own$owner/secret" "$P" 2>/dev/null || return 1 ;;
    dir) run_as $his sh -c 'mkdir "$1" && echo inside >"$1/his.txt"' sh "$P" ;;
    fifo) run_as $his mkfifo -m 666 "$P" ;;
    own) run_as $owner sh -c 'echo "mine, not a lock" >"$1"' sh "$P" ;;
    gone) [ ! -e "$P" ] ;;   # removed (by the owner of its folder, or by hand)
    esac || die "cannot plant $kind at $P"
    case $kind in file | fifo) ln "$P" wit/$serial || exit 2 ;; esac
    return 0
}
# Output set names: the segments of arc.xf on either target.
is_output() { case ${1##*/} in arc.xf | arc_[0-9]*.xf) return 0 ;; esac; return 1; }
# Everything that is not the output's own: his files and the witnesses, the
# owner's secret, /usr/bin/passwd, and the planted object where its name is
# no output name (by name: nothing may take its place).
foreign() {
    paths="$dir/his $dir/wit $dir/own$owner/secret /usr/bin/passwd"
    is_output "$P" || paths="$paths $P"
    find $paths -printf '%p %i %m %U %G %s %y\n' 2>&1
    find $paths -type f -exec md5sum {} + 2>&1
}
folders() {
    { find "$dir/a" "$dir/b" -printf '%p %i %m %U %G %s %y\n' && find "$dir/a" "$dir/b" -type f -exec md5sum {} +; } 2>&1 | sort
}
# Output files the owner's: regular, his uid and group, 0644 (or 0600: an
# unfinished commit's claim of a name); another user's object still
# standing at its name is not an output file.
outputs_ok() {
    s=$(find "$dir/a" "$dir/b" -mindepth 1 -maxdepth 1 -regextype posix-extended \( -path "$P" -user $his \) \
        -o -regex '.*/arc(_[0-9]+)?\.xf' -printf '%p %y %m %U %G\n' | grep -v -e " f 644 $owner $owner\$" -e " f 600 $owner $owner\$")
    [ -z "$s" ] || bad "output files not the owner's own (type, mode, user, group): $s"
}
# names NAME: the planted path of a name key.
name_path() {
    case $1 in
    out) echo "$A" ;;
    seg1) echo "$dir/a/arc_1.xf" ;;
    newseg) echo "$dir/a/arc_4.xf" ;;
    newseg2) echo "$dir/b/arc_6.xf" ;;
    commit) echo "$A.commit" ;;
    commit2) echo "$B.commit" ;;
    lock) echo "$A.lock" ;;
    tmp) echo "$A.1A2B3C4D.tmp" ;;
    tmpdone) sed -n '/^rename /{s///p;q}' "$A.commit" ;;
    tmppend) sed -n '/^rename /{n;n;n;s/^rename //p;q}' "$A.commit" ;;
    esac
}

# pause_write STEP: the owner's two-target rewrite, paused at commit step
# STEP, in the background ($pid: vym itself, so a kill reaches it).
pause_write() {
    rm -f mk/paused
    if [ $owner -eq 0 ]; then
        "$vym" --home "$dir/own0/s$1" file write "$dir/new.data" "$A" --target2 "$B" $seg --force </dev/null >mk/pw.out 2>&1 &
    else
        setpriv --reuid=$owner --regid=$owner --clear-groups \
            "$vym" --home "$dir/own$owner/s$1" file write "$dir/new.data" "$A" --target2 "$B" $seg --force </dev/null >mk/pw.out 2>&1 &
    fi
    pid=$!
    n=0
    while [ ! -e mk/paused ] && kill -0 $pid 2>/dev/null && [ $n -lt 1200 ]; do sleep 0.05; n=$((n + 1)); done
    [ -e mk/paused ] || { kill -9 $pid 2>/dev/null; die "the write never paused at step $1: $(cat mk/pw.out)"; }
}
kill_paused() { kill -9 $pid; wait $pid 2>/dev/null; rm -f mk/paused; }

# blocked RC WHAT: a command that ran into the time limit.
blocked() { [ "$1" -ne 124 ] || { bad "$2 blocked"; return 0; }; return 1; }
# names_it FILE OUT WHAT: the failure message names the file.
names_it() { grep -qF "$1" "$2" || bad "$3 fails without naming $1: $(cat "$2")"; }

# taken_ok EXPECT OUT: a write whose name was taken ended whole (both
# targets new), or (refuse) failed naming the name, every file of both
# targets as before but his.
taken_ok() {
    if [ $1 = refuse ]; then
        [ $rc -ne 0 ] || bad "the write succeeded: $(cat "$2")"
        names_it "$P" "$2" write
        rm -f "$P"
        [ "$(folders)" = "$fbefore" ] || bad "the failed write changed the targets' folders: $(cat "$2")"
    else
        [ $rc -eq 0 ] || bad "the write failed: $(cat "$2")"
    fi
    versions
    want="new new"
    [ $1 = refuse ] && want="old old"
    [ "$va $vb" = "$want" ] || bad "the targets read $va, $vb after the write (not $want): $(cat "$2")"
    outputs_ok
}

# One case of a moment: plants KIND at NAME as the moment needs, runs the
# owner's commands and checks what every case must hold and what the
# row expects (any: only that; refuse: the command fails naming the file;
# whole: it succeeds at the version the moment gives).
run_case() {   # MOMENT NAME KIND EXPECT
    moment=$1 name=$2 kind=$3 expect=$4
    what="$moment/$name/$kind/uid $owner" serial=$((serial + 1))
    rm -rf his/* wit/*
    fresh
    case $moment in
    write)
        if [ $kind = stale ]; then
            # A killed writer's lock and temporaries (and his file named
            # like a temporary) before the write.
            pause_write 0
            kill_paused
            P=$(name_path $name)
            [ -e "$P" ] || die "no lock left by the killed writer"
            run_as $his sh -c 'echo "his data" >"$1"' sh "$A.0BADF00D.tmp"
            P=$A.0BADF00D.tmp
        elif [ $kind = heldstale ]; then
            # The same lock and a temporary left any may read (as earlier
            # releases made them), each held with a shared lock by a
            # process of his: no writer of the owner's.
            pause_write 0
            kill_paused
            T=$(ls "$dir"/a/arc_*.xf.*.tmp | head -n 1)
            chmod 644 "$A.lock" "$T" || die "no lock or temporary left by the killed writer"
            setpriv --reuid=$his --regid=$his --clear-groups sh -c \
                'exec 3<"$1" 4<"$2" && flock -s 3 && flock -s 4 && echo held >"$3" && exec sleep 600' \
                sh "$A.lock" "$T" "$dir/mk/held" &
            holder=$!
            n=0
            while [ ! -e mk/held ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n + 1)); done
            rm -f mk/held
            P=none
        else
            plant "$(name_path $name)" $kind || { skipped=$((skipped + 1)); return; }
        fi
        before=$(foreign) fbefore=$(folders)
        v write "$dir/new.data" "$A" --target2 "$B" $seg --force >mk/c.out 2>&1
        rc=$?
        [ $kind != heldstale ] || { kill $holder; wait $holder 2>/dev/null; }
        blocked $rc write && { cases=$((cases + 1)); return; }
        [ "$(foreign)" = "$before" ] || bad "the write changed what is not the output's: $(cat mk/c.out)"
        outputs_ok
        if [ $rc -eq 0 ]; then
            [ $expect != refuse ] || bad "the write succeeded: $(cat mk/c.out)"
            versions
            [ "$va $vb" = "new new" ] || bad "the write exited 0, the targets read $va, $vb"
            left=$(ls a b | grep -v -e '^[ab]:$' -e '^$' -e '^arc\(_[0-9]*\)\?\.xf$' | grep -vxF "${P##*/}")
            [ -z "$left" ] || bad "the write left $left"
        else
            [ $expect != whole ] || bad "the write failed: $(cat mk/c.out)"
            names_it "$P" mk/c.out write
            # His file or link at a record's name: the refusal says whose.
            case $name/$kind in commit*/file | commit*/ln* | commit*/hard)
                grep -q "uid $his" mk/c.out || bad "the refusal does not name the owner of $P: $(cat mk/c.out)" ;;
            esac
            # Every file of both targets as it was: the old version
            # (checked to read back as such) stands whole.
            [ "$(folders)" = "$fbefore" ] || bad "the failed write changed the targets' folders: $(cat mk/c.out)"
        fi ;;
    copies | rollforward)
        # Killed between the record's copies (step -1) or after the first
        # rename (step 2); the plant goes in before the next command.
        if [ $moment = copies ]; then pause_write -1; else pause_write 2; fi
        kill_paused
        plant "$(name_path $name)" $kind || { skipped=$((skipped + 1)); return; }
        before=$(foreign)
        v verify "$A" >mk/c.out 2>&1
        rc=$?
        blocked $rc verify && { cases=$((cases + 1)); return; }
        versions
        [ "$(foreign)" = "$before" ] || bad "verify or read changed what is not the output's: $(cat mk/c.out)"
        outputs_ok
        if [ $rc -eq 0 ]; then
            [ $expect != refuse ] || bad "verify succeeded: $(cat mk/c.out)"
            want="new new"
            [ $moment = copies ] && want="old old"
            # The second target's copy gone after the first target's first
            # rename: the first is finished from its own copy, the second
            # stays old.
            [ $expect = first ] && want="new old"
            [ "$va $vb" = "$want" ] || bad "verify exited 0, the targets read $va, $vb (not $want)"
        else
            [ $expect != whole ] && [ $expect != first ] || bad "verify failed: $(cat mk/c.out)"
            if [ $expect = refuse ]; then names_it "$P" mk/c.out verify
            else grep -qF "$dir/" mk/c.out || bad "verify fails naming no file: $(cat mk/c.out)"; fi
            # Refused: the targets may stand unfinished, never read as a
            # mix, and one target never moves on without the other.
            [ $moment = rollforward ] || [ "$va" = "$vb" ] || bad "the targets read $va and $vb"
        fi ;;
    taken*)
        # His file made at a name the new version takes while the write is
        # paused at a commit step: the name is the writer's from its claim
        # on, and the write ends whole; taken between the check and the
        # claim, the write fails naming it, nothing of either target changed.
        fbefore=$(folders)
        pause_write ${moment#taken}
        P=$(name_path $name)
        run_as $his sh -c 'echo "his data" >"$1"' sh "$P" 2>/dev/null
        rm -f mk/paused
        wait $pid
        rc=$?
        taken_ok $expect mk/pw.out ;;
    loop)
        # His loop making a file at a name the new version takes, started
        # KIND seconds into the write (each round another moment of it,
        # wherever the write is then): whenever he gets the
        # name, the write fails naming it and leaves both targets as they
        # were; else it ends whole.
        fbefore=$(folders) P=$(name_path $name)
        setpriv --reuid=$his --regid=$his --clear-groups \
            sh -c 'sleep "$2"; set -C; until echo "his data" 2>/dev/null >"$1"; do :; done' sh "$P" "$kind" &
        loop=$!
        v write "$dir/new.data" "$A" --target2 "$B" $seg --force >mk/c.out 2>&1
        rc=$?
        kill $loop 2>/dev/null
        wait $loop 2>/dev/null
        if [ ! -e "$P" ] || [ "$(stat -c %u "$P")" -eq $owner ]; then expect=whole; else expect=refuse; fi
        taken_ok $expect mk/c.out ;;
    finished | unfinished)
        [ $moment = finished ] || rm -f "$A"
        plant "$(name_path $name)" $kind || { skipped=$((skipped + 1)); return; }
        before=$(foreign)
        v verify "$A" >mk/c.out 2>&1
        rc=$?
        blocked $rc verify && { cases=$((cases + 1)); return; }
        if [ $moment = unfinished ]; then
            [ $rc -ne 0 ] || bad "verify of an output without its last segment succeeded: $(cat mk/c.out)"
            grep -q -e missing -e "no segment" mk/c.out || bad "verify does not say the last segment is missing: $(cat mk/c.out)"
        else
            [ $expect != whole ] || [ $rc -eq 0 ] || bad "verify failed: $(cat mk/c.out)"
            [ $expect != refuse ] || [ $rc -ne 0 ] || bad "verify succeeded: $(cat mk/c.out)"
            [ $rc -eq 0 ] || names_it "$P" mk/c.out verify
            [ $name != commit ] || grep -q "(ignored, left as it is" mk/c.out ||
                bad "verify does not name the record it ignores: $(cat mk/c.out)"
            # A FIFO or another's link at the output's own name is what
            # a read of that name gets: only verify goes there.
            if [ $name != out ]; then
                va=$(version "$A")
                case $va in
                mixed | blocked) bad "the read gave $va" ;;
                old) ;;
                *) [ $expect != whole ] || bad "the read gave $va: $(cat mk/read.out)" ;;
                esac
            fi
        fi
        [ "$(foreign)" = "$before" ] || bad "verify or read changed what is not the output's" ;;
    esac
    cases=$((cases + 1))
    [ $rc -eq 0 ] && went=$((went + 1))
}

# The table: MOMENT NAME EXPECT OWNERS KINDS...
# A name only the new version uses, the lock, the record: refused before
# the commit. A temporary renamed before the kill and taken since: the
# commit finishes without it; one not yet renamed: refused.
group() {
    g=$1 n0=$cases f0=$faults went=0
    while read -r moment name expect owners kinds; do
        for owner in $owners; do
            for kind in $kinds; do run_case $moment $name $kind $expect; done
        done
    done
    echo "$g: $((cases - n0)) cases ($went commands went on, $((cases - n0 - went)) refused), $((faults - f0)) failed"
}
all="file lnsecret lnpasswd hard hardsecret dir fifo"
group "planted before a write" <<EOF
write out any 0 $all
write out any 1 file lnpasswd fifo
write seg1 any 0 file lnpasswd fifo
write newseg refuse 0 file lnpasswd hard dir fifo
write newseg refuse 1 file fifo
write commit refuse 0 file lnpasswd hard hardsecret dir fifo
write commit refuse 1 file lnsecret
write commit2 refuse 0 file lnpasswd fifo
write lock refuse 0 $all own
write lock refuse 1 file lnsecret fifo own
write lock whole 0 stale heldstale
write lock whole 1 stale heldstale
EOF
group "planted between the record's copies" <<EOF
copies commit2 any 0 file lnpasswd fifo
copies commit2 any 1 file
copies newseg any 0 file
EOF
group "planted before the roll forward" <<EOF
rollforward tmpdone whole 0 file lnpasswd hard dir fifo
rollforward tmpdone whole 1 file
rollforward tmppend refuse 0 file fifo
rollforward tmppend refuse 1 file
rollforward newseg any 0 file dir
rollforward commit2 first 0 gone
rollforward commit2 first 1 gone
copies commit any 0 gone
copies commit any 1 gone
EOF
group "a name taken between the commit's steps" <<EOF
taken0 newseg whole 0 file
taken0 newseg whole 1 file
taken0 newseg2 whole 0 file
taken0 newseg2 whole 1 file
taken-1 newseg2 whole 0 file
taken-2 newseg refuse 0 file
taken-2 newseg2 refuse 0 file
taken-2 newseg2 refuse 1 file
loop newseg2 any 0 0.2 0.6 1.0
loop newseg2 any 1 0.4 0.8
EOF
group "planted in a finished output" <<EOF
finished out refuse 0 lnpasswd fifo dir
finished seg1 refuse 0 lnpasswd hard dir fifo
finished seg1 refuse 1 fifo
finished newseg whole 0 file fifo
finished commit whole 0 file lnsecret dir fifo
finished commit whole 1 file
finished lock whole 0 file fifo
EOF
group "planted in an unfinished output" <<EOF
unfinished seg1 any 0 fifo lnpasswd
unfinished tmp any 0 fifo file dir
unfinished tmp any 1 fifo
unfinished newseg any 0 fifo
EOF

# A watcher: while the owner rewrites his private (0600) output, paused as
# a temporary is made, with every temporary written, between the record's
# copies and after the first rename, the other user opens every file in
# both targets' folders; he may open none (a descriptor he got would read
# the new bytes), and the outputs end 0600.
watch_case() {   # HOME WHAT ARGS...
    home=$1 what="watcher/$2/uid $owner" P=none
    shift 2
    rm -f mk/paused
    run_as $owner "$vym" --home "$dir/own$owner/$home" file "$@" </dev/null >mk/pw.out 2>&1 &
    pid=$!
    n=0
    while [ ! -e mk/paused ] && kill -0 $pid 2>/dev/null && [ $n -lt 1200 ]; do sleep 0.05; n=$((n + 1)); done
    [ -e mk/paused ] || { kill -9 $pid 2>/dev/null; die "the write never paused: $(cat mk/pw.out)"; }
    for f in a/* b/*; do
        if [ -f "$f" ] && run_as $his sh -c 'exec 3<"$1"' sh "$f" 2>/dev/null; then
            bad "uid $his opened $f (mode $(stat -c %a "$f")) during the write"
        fi
    done
    rm -f mk/paused
    wait $pid || bad "the write failed: $(cat mk/pw.out)"
    s=$(find a b -type f ! -perm 600)
    [ -z "$s" ] || bad "files not 0600 after the write: $s"
    cases=$((cases + 1))
}
n0=$cases f0=$faults
for owner in 0 1; do
    for home in tseg s0 s-1 s2; do
        fresh
        chmod 600 a/* b/*
        watch_case $home "segmented, paused at $home" write "$dir/new.data" "$A" --target2 "$B" $seg --force
    done
    fresh
    cp old.data a/plain.xf && chown $owner:$owner a/plain.xf && chmod 600 a/* b/* || exit 2
    watch_case tplain plain write "$dir/new.data" "$dir/a/plain.xf" --force
done
echo "a watcher of private outputs: $((cases - n0)) cases, $((faults - f0)) failed"

# A watcher at every moment: the other user's dalwatch opens every name
# that appears or changes in the shared folders (the outputs', the tape
# restores', the staging folder) as it appears and keeps what it gets,
# while the owner (umask 022) rewrites his private (0600) files: a
# segmented two-target rewrite, a plain write and a read over them, a
# rewrite archived to tape and its restores in place and into a folder
# (archive copies any may read, restored under umask 077), a staged read,
# and a rewrite to a removable disk and a CD through staging files. No
# descriptor he holds may read bytes whose mode keeps them from him.
watched() {   # WHAT ARGS...: the owner's command in his tape home
    what="moments/$1/uid $owner" P=none
    shift
    TMPDIR=$dir/tmpw v "$@" >mk/c.out 2>&1 || bad "failed: $(cat mk/c.out)"
    cases=$((cases + 1))
}
private() { chmod 600 "$@" && chown $owner:$owner "$@" || exit 2; }
n0=$cases f0=$faults
for owner in 0 1; do
    home=$dir/own$owner/tape
    mkdir -p "$home" && printf '[RSM]\nTapeArchive = %s/tape%s\nFolder1 = cd,%s/cd\nFolder2 = removable,%s/rm\n' \
        "$dir" $owner "$dir" "$dir" >"$home/registry.ini" && chown -R $owner:$owner "$home" || exit 2
    fresh
    rm -rf t r c cd rm tmpw tape$owner mk/ready && mkdir -m 1777 t r c cd rm tmpw && mkdir -m 700 tape$owner &&
        chown $owner:$owner tape$owner || exit 2
    vt() { run_as $owner timeout 60 "$vym" --home "$home" file "$@" </dev/null; }
    # The private files written over, made before the watch.
    cp old.data a/plain.xf && cp old.data a/back.bin && private a/* b/* || exit 2
    for t in "t 1" "c 4"; do
        vt write "$dir/old.data" "$dir/${t% *}/arc.xf" $seg --tape ${t#* } --storage-profile SP >mk/c.out 2>&1 &&
            private ${t% *}/* || die "tape setup as uid $owner: $(cat mk/c.out)"
    done
    vt write "$dir/old.data" "$dir/rm/arc.xf" $seg --target2 "$dir/cd/arc.xf" >mk/c.out 2>&1 && private rm/* cd/* ||
        die "CD setup as uid $owner: $(cat mk/c.out)"
    setpriv --reuid=$his --regid=$his --clear-groups "$watch" "$dir/mk/ready" a b t r c cd rm tmpw >mk/watch.out 2>&1 &
    wpid=$!
    n=0
    while [ ! -e mk/ready ] && kill -0 $wpid 2>/dev/null && [ $n -lt 1200 ]; do sleep 0.05; n=$((n + 1)); done
    [ -e mk/ready ] || die "the watcher never started: $(cat mk/watch.out)"
    v() { run_as $owner timeout 60 "$vym" --home "$home" file "$@" </dev/null; }
    watched segmented write "$dir/new.data" "$A" --target2 "$B" $seg --force
    watched plain write "$dir/new.data" "$dir/a/plain.xf" --force
    watched read read "$A" "$dir/a/back.bin" --force
    watched "staging to a removable disk and a CD" write "$dir/new.data" "$dir/rm/arc.xf" $seg --target2 "$dir/cd/arc.xf" \
        --force
    for t in "t 1" "c 4"; do
        watched "tape ${t#* }" write "$dir/new.data" "$dir/${t% *}/arc.xf" $seg --tape ${t#* } --storage-profile SP \
            --register --force
        id=$(sed -n 's/^archive id: //p' mk/c.out)
        rm -f ${t% *}/*
        if [ ${t#* } = 1 ]; then
            # Archive copies any may read, restored for an owner whose
            # files are his alone (umask 077).
            chmod 644 tape$owner/*
            umask 077
            watched restore read --archive-id "$id" "$dir/mk/back$owner" --force
            rm -f t/*
            watched "restore into a folder" read --archive-id "$id" "$dir/mk/back$owner" --restore-path "$dir/r" --force
            umask 022
            [ "$(ls r | wc -l)" -eq 7 ] || bad "segments not restored into the folder: $(ls r)"
            s=$(find r -type f ! -perm 600)
            [ -z "$s" ] || bad "restored segments not the owner's alone (umask 077): $(ls -l r)"
        else
            watched staged read --archive-id "$id" "$dir/mk/back$owner" --staged --chunk-size 10000 --force
        fi
    done
    v() { run_as $owner timeout 60 "$vym" --home "$dir/own$owner/home" file "$@" </dev/null; }
    what="moments/uid $owner"
    kill -TERM $wpid
    wait $wpid || bad "the other user could read private bytes: $(cat mk/watch.out)"
    grep -q "files opened" mk/watch.out || bad "the watcher said nothing: $(cat mk/watch.out)"
done
rm -rf t r c cd rm tmpw
echo "a watcher at every moment: $((cases - n0)) cases, $((faults - f0)) failed"

# An interrupted two-target write (SIGINT as a foreground command has it,
# SIGTERM) in its commit removes everything it made, both locks included,
# also when the other user put a file at a record's name before the
# record was written: a record is the writer's only as the file it made.
owner=0 n0=$cases f0=$faults
for sig in INT TERM TERM/commit TERM/commit2; do
    what="interrupted/$sig" P=none
    fresh
    fbefore=$(folders)
    name=${sig#*/} sig=${sig%/*}
    rm -f mk/paused
    python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execvp(sys.argv[1], sys.argv[1:])' \
        "$vym" --home "$dir/own0/s0" file write "$dir/new.data" "$A" --target2 "$B" $seg --force </dev/null >mk/c.out 2>&1 &
    pid=$!
    n=0
    while [ ! -e mk/paused ] && kill -0 $pid 2>/dev/null && [ $n -lt 1200 ]; do sleep 0.05; n=$((n + 1)); done
    [ -e mk/paused ] || die "the write never paused: $(cat mk/c.out)"
    [ $name = $sig ] || run_as $his sh -c 'echo "his data" >"$1"' sh "$(name_path $name)" || exit 2
    kill -$sig $pid
    { wait $pid; } 2>/dev/null
    rc=$?
    rm -f mk/paused
    [ $rc -gt 128 ] || bad "exit $rc: $(cat mk/c.out)"
    ! grep -q "after the commit record" mk/c.out || bad "his file taken for the record: $(cat mk/c.out)"
    [ $name = $sig ] || rm -f "$(name_path $name)"
    [ "$(folders)" = "$fbefore" ] || bad "left behind: $(ls a b | tr '\n' ' ')"
    cases=$((cases + 1))
done
# A second target that is the output itself: refused before anything is
# written.
ln -s a al
for t in "$dir/a/./arc.xf" "$dir/b/../a/arc.xf" "$dir/al/arc.xf" hardlink; do
    what="second target $t" P=none
    fresh
    if [ $t = hardlink ]; then rm "$B" && ln "$A" "$B" && t=$B; fi
    fbefore=$(folders)
    v write "$dir/new.data" "$A" --target2 "$t" $seg --force >mk/c.out 2>&1
    rc=$?
    blocked $rc write && { cases=$((cases + 1)); continue; }
    [ $rc -ne 0 ] || bad "the write succeeded"
    [ "$(folders)" = "$fbefore" ] || bad "the refused write changed the folders: $(cat mk/c.out)"
    cases=$((cases + 1))
done
echo "interrupted writes and a second target that is the output: $((cases - n0)) cases, $((faults - f0)) failed"

echo "$cases cases, $skipped not possible here (hard links to others' files forbidden)"
[ $faults -eq 0 ] || { echo "shared folder: $faults faults"; exit 1; }
echo "shared folder: all as they should be"
