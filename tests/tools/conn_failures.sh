#!/usr/bin/env bash
# A failure to connect, to log in or to take a file another run holds, as
# vym says it: the command exits 1 and one line of its output gives the
# user's words first (what happened, then what to do) and ends with
# "(code N)", with no code before the words. Each case runs on a home made
# by `vym demo` (aliases ORDERS and COPY, the extract file orderentry.xf).
#
# usage: conn_failures.sh VYM WORK_DIR CASE
#   sqlite_unreadable   the alias's SQLite file is root's, mode 0700, vym runs as nobody (needs root)
#   sqlite_missing      the alias's SQLite file moved away
#   sqlite_folder       a folder in the place of the alias's SQLite file
#   pg_password         a wrong password on a throwaway cluster with scram-sha-256 (needs root and PostgreSQL)
#   pg_down             no PostgreSQL server at the alias's port (needs PostgreSQL)
#   apply_in_use        a second apply of the extract file while a run holds its lock
#   file_in_use         vym file info of the extract file while a run holds it locked
#   output_in_use       a segmented extract to an output another process writes
#   directory_refused   the home's directory open to group and others (mode 0666)
# Exits 77 (skipped) where the case cannot run here.
set -uo pipefail

if [[ $# -ne 3 ]]; then
    echo "usage: conn_failures.sh VYM WORK_DIR CASE" >&2
    exit 2
fi
vym=$1 dir=$2 case=$3
nobody=65534

skip() {
    echo "conn $case: skipped ($*)"
    exit 77
}
fail() {
    echo "FAIL: conn $case: $*"
    exit 1
}

# expect PREFIX WORDS TODO CODE COMMAND...: COMMAND exits 1 and says a line
# PREFIX WORDS TODO (code CODE), WORDS and TODO glob patterns (TODO with
# its separator, ": ..." or, after a sentence's end, " ..."), and no code
# before the last.
expect() {
    local prefix=$1 words=$2 todo=$3 code=$4 out rc line body
    shift 4
    out=$("$@" 2>&1 </dev/null)
    rc=$?
    printf '%s\n' "$out"
    [[ $rc -eq 1 ]] || fail "$* exited $rc, not 1"
    line=$(printf '%s\n' "$out" | grep -F -m1 -- "$prefix")
    [[ -n "$line" ]] || fail "no line says: $prefix"
    body=${line#"$prefix"}
    [[ "$body" != *"code "[0-9]*"(code $code)" ]] || fail "a code comes before the words: $line"
    # shellcheck disable=SC2053 # WORDS and TODO are patterns
    [[ "$line" == "$prefix"$words$todo" (code $code)" ]] ||
        fail "the line is not: $prefix$words$todo (code $code)"$'\n'"it is:      $line"
}

# as_nobody COMMAND...: the command as user nobody, without groups.
as_nobody() { setpriv --reuid=$nobody --regid=$nobody --clear-groups "$@"; }

pg_bin=""
for bin in /usr/lib/postgresql/*/bin; do
    [[ -x "$bin/initdb" && -x "$bin/pg_ctl" ]] && pg_bin=$bin
done
# A port of 127.0.0.1 that nothing listens on, from 56400 up.
free_port() {
    local port=56400
    while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
        port=$((port + 1))
    done
    echo "$port"
}

case "$case" in
    sqlite_unreadable | pg_password)
        [[ "$(id -u)" -eq 0 ]] || skip "needs root to run as another user" ;;&
    pg_password | pg_down)
        [[ -n "$pg_bin" ]] || skip "no PostgreSQL programs in /usr/lib/postgresql/*/bin" ;;
esac

umask 022
rm -rf "$dir" && mkdir -p "$dir" && chmod 755 "$dir" || exit 2
dir=$(cd "$dir" && pwd -P)
home=$dir/home
if ! "$vym" --home "$home" demo >"$dir/demo.out" 2>&1; then
    cat "$dir/demo.out"
    fail "vym demo failed"
fi
db=$home/orderentry.sqlite xf=$home/orderentry.xf
other="give ORDERS another database (vym alias remove ORDERS, then vym alias add)"

case "$case" in
sqlite_unreadable)
    chown -R $nobody:$nobody "$home" && chown 0:0 "$db" && chmod 0700 "$db" || exit 2
    as_nobody test -x "$home" || skip "nobody cannot reach $home"
    words="DB alias ORDERS (home $home) cannot connect: its database file $db cannot be opened:"
    words+=" this user may not read it (see its permissions and those of its folders)"
    expect "vym: the tables of ORDERS cannot be listed: " "$words" "" 7500 as_nobody "$vym" --home "$home" catalog tables ORDERS
    expect "vym: apply of $xf into ORDERS failed: " "$words" "" 16502 as_nobody "$vym" --home "$home" apply "$xf" ORDERS
    ;;
sqlite_missing)
    mv "$db" "$db.moved" || exit 2
    words="DB alias ORDERS (home $home) cannot connect: its database file $db cannot be opened: there is no such file*"
    todo=": put it back, or $other"
    expect "vym: the tables of ORDERS cannot be listed: " "$words" "$todo" 7500 "$vym" --home "$home" catalog tables ORDERS
    expect "vym: no connection to ORDERS: " "$words" "$todo" 7500 "$vym" --home "$home" extract ORDERS customers "$dir/out.xf"
    ;;
sqlite_folder)
    rm "$db" && mkdir "$db" || exit 2
    words="DB alias ORDERS (home $home) cannot connect: its database file $db cannot be opened: it is a folder, not a file"
    expect "vym: the tables of ORDERS cannot be listed: " "$words" ": $other" 7500 "$vym" --home "$home" catalog tables ORDERS
    ;;
pg_password)
    port=$(free_port)
    pg=$(mktemp -d /tmp/vym-conn-pg.XXXXXX) || exit 2
    as_pg() { (cd "$pg" && runuser -u postgres -- "$@"); }
    stop_pg() {
        [[ -f "$pg/data/postmaster.pid" ]] && as_pg "$pg_bin/pg_ctl" -D "$pg/data" -m fast -w stop >/dev/null
        rm -rf "$pg"
    }
    trap stop_pg EXIT
    chown postgres:postgres "$pg" && printf 'right-%s\n' "$RANDOM$RANDOM" >"$pg/pw" && chown postgres "$pg/pw" || exit 2
    as_pg "$pg_bin/initdb" -D "$pg/data" -U postgres -A scram-sha-256 --pwfile="$pg/pw" --no-sync >"$pg/initdb.log" 2>&1 ||
        { cat "$pg/initdb.log"; fail "initdb failed"; }
    as_pg "$pg_bin/pg_ctl" -D "$pg/data" -l "$pg/server.log" -w -o "-k $pg -p $port -c listen_addresses=127.0.0.1" start >/dev/null ||
        { cat "$pg/server.log"; fail "the cluster did not start"; }
    conn="Driver=PostgreSQL Unicode;Servername=127.0.0.1;Port=$port;Database=postgres;UID=postgres"
    RIGHT=$(cat "$pg/pw") WRONG=not-the-password
    export RIGHT WRONG
    { "$vym" --home "$home" alias add PGOK --odbc "$conn" --password-env RIGHT >/dev/null &&
        "$vym" --home "$home" alias add PGPW --odbc "$conn" --password-env WRONG >/dev/null; } || fail "alias add failed"
    # The right password connects: the failure below is the password's.
    "$vym" --home "$home" catalog tables PGOK >"$dir/ok.out" 2>&1 || { cat "$dir/ok.out"; fail "the right password was refused"; }
    words="DB alias PGPW (home $home) cannot connect: *password authentication failed for user*"
    todo=": check the user and password of PGPW (vym alias remove PGPW, then vym alias add with the right ones)"
    expect "vym: the tables of PGPW cannot be listed: " "$words" "$todo" 7500 "$vym" --home "$home" catalog tables PGPW
    expect "vym: apply of $xf into PGPW failed: " "$words" "$todo" 16502 "$vym" --home "$home" apply "$xf" PGPW
    ;;
pg_down)
    # Port 1: no server listens there (only root may), whatever else runs.
    conn="Driver=PostgreSQL Unicode;Servername=127.0.0.1;Port=1;Database=postgres;UID=postgres"
    "$vym" --home "$home" alias add PGDOWN --odbc "$conn" >/dev/null || fail "alias add failed"
    words="DB alias PGDOWN (home $home) cannot connect: *onnection refused*"
    todo="?tart the database server, or check the connection string of PGDOWN (vym alias list)"
    expect "vym: the tables of PGDOWN cannot be listed: " "$words" "$todo" 7500 "$vym" --home "$home" catalog tables PGDOWN
    expect "vym: no connection to PGDOWN: " "$words" "$todo" 7500 "$vym" --home "$home" extract PGDOWN customers "$dir/out.xf"
    ;;
apply_in_use)
    # A run of apply holds the file's lock shared once it is under way, and
    # exclusively while it starts: a second apply wants it exclusively.
    todo=": wait for it to end, then run again"
    words="the extract file $xf is in use by another run (an apply of it is running)"
    expect "vym: apply of $xf into COPY failed: " "$words" "$todo" 16609 \
        flock -s "$xf" "$vym" --home "$home" apply "$xf" COPY
    expect "vym: the extract file $xf cannot be read: " "it is in use by another run (an apply of it is running)" "$todo" 11359 \
        flock -x "$xf" "$vym" --home "$home" apply "$xf" COPY
    ;;
file_in_use)
    expect "vym: open $xf: " "it is in use by another run" ": wait for it to end, then run again" 9402 \
        flock -x "$xf" "$vym" --home "$home" file info "$xf"
    ;;
output_in_use)
    # The output's lock file, held by a live process (flock) as a writer holds it.
    out=$dir/out.xf
    echo held >"$out.lock" || exit 2
    expect "vym: extract: " "$out is being written by process [0-9]* (one writer of an output at a time)" \
        ": wait for it to end, then run again" 9457 flock -x "$out.lock" "$vym" --home "$home" extract ORDERS customers "$out" --segmented
    expect "vym: extract: " "$out is being written by process [0-9]* (one writer of an output at a time)" \
        ": wait for it to end, then run again" 9457 flock -x "$out.lock" "$vym" --home "$home" extract ORDERS customers "$out"
    ;;
directory_refused)
    # The whole reason, which the insert of the message (63 bytes) cut short.
    chmod 0666 "$home/directory.db" || exit 2
    words="$home/directory.db: open to group or others (mode 0666, at most 0600 allowed)"
    expect "vym: the DB aliases cannot be loaded: " "$words" "" 6005 "$vym" --home "$home" catalog tables ORDERS
    expect "vym: the directory cannot be read: " "$words" "" 6005 "$vym" --home "$home" alias list
    ;;
*)
    echo "conn_failures.sh: no case $case" >&2
    exit 2
    ;;
esac
echo "conn $case: ok"
