#!/usr/bin/env bash
# Decimal columns declared in every spelling SQLite's type-name grammar
# takes, tried as a user would, with vym's commands only: a name (DECIMAL,
# NUMERIC, DEC in any case), then "(10,5)", with nothing, a blank, a tab, a
# newline, a /* comment */ or a -- comment between each pair of its tokens,
# and signed numbers (+10, +5). Every value arrives as the same number, or
# its row is refused naming the table, the row and the column (the target's
# row as it was, the exit not 0).
#   sqlite_values   REAL and DECIMAL(12,5) values into SQLite targets of
#                   each spelling: inserted, updated by --mode both (rows
#                   there), updated by an update file under --mode update
#   sqlite_catalog  vym catalog columns: precision 10, scale 5 for each
#                   DECIMAL and DEC, the DOUBLE of length 10 for NUMERIC
#   sqlite_unreadable  a precision or scale that is no size (10.5, 1e3, a
#                   negative scale, a scale past the precision): the column
#                   refused by name (7001), nothing applied, nothing lost
#   pg_values       the same values into PostgreSQL numeric(10,5) columns
#                   declared with the same separators between the tokens
#   pg_roundtrip    PostgreSQL numeric of no precision (1e30, ...) into
#                   SQLite NUMERIC and REAL columns and back into numeric
#   pg_unreadable   numeric(5,-2) and numeric(2,5), as source and target:
#                   refused by name, nothing lost
# usage: cli_decimal_spellings.sh VYM CASE; exits 77 (skipped) where the
# case cannot run here (the PostgreSQL cases without VYM_PG).
set -uo pipefail
vym=$1 case=$2
failed=0
die() { echo "decimal $case: FAILED: $*"; exit 1; }
bad() { echo "decimal $case: FAILED: $*"; failed=1; }
if [[ $case == pg_* ]]; then
    [[ -n "${VYM_PG:-}" ]] || { echo "decimal $case: skipped (no VYM_PG)"; exit 77; }
    schema=dec_e2e_$$
    pgconn=$(sed 's/Servername=\([^;]*\);Port=\([^;]*\);Database=\([^;]*\);UID=\([^;]*\).*/host=\1 port=\2 dbname=\3 user=\4/' <<<"${VYM_PG#*;}")
fi
pg() { psql -qtA -v ON_ERROR_STOP=1 "$pgconn" "$@"; }
home=$(mktemp -d "${TMPDIR:-/tmp}/vym-decimal-$case.XXXXXX") || die "no home"
cleanup() {
    [[ -n "${schema:-}" ]] && pg -c "DROP SCHEMA IF EXISTS $schema CASCADE; DROP SCHEMA IF EXISTS ${schema}_b CASCADE" >/dev/null 2>&1
    rm -rf "$home"
}
trap cleanup EXIT
v() { "$vym" --home "$home" "$@"; }
lite() { sqlite3 -bail "$home/$1" "$2"; }
# A text with its tabs and newlines shown ($'...' form where it has any).
shown() { printf '%q' "$1"; }

# --- The spellings --------------------------------------------------------

seps=("" " " $'\t' $'\n' "/* c */" $'-- c\n')
# The text of the tokens `tok` with separator gap[i] between tokens i and i+1.
spell() {
    local i
    typ=${tok[0]}
    for ((i = 1; i < ${#tok[@]}; i++)); do typ+=${seps[${gap[i - 1]}]}${tok[i]}; done
}
# Six mixes over n gaps: gap g holds separator (k + g) mod 6 in mix k, so
# each gap holds each separator once across them.
mixes() {
    local n=$1 k g
    for ((k = 0; k < 6; k++)); do
        gap=()
        for ((g = 0; g < n; g++)); do gap+=($(((k + g) % 6))); done
        spell && spellings+=("$typ")
    done
}
# The spellings of NAME(10,5) into the array `spellings`: nothing between the
# tokens; each separator alone in each gap; each separator in every gap; the
# mixes; with SIGNED, +10, +5 and both, without separators and mixed.
spellings_of() {
    local name=$1 signed=$2 g s
    spellings=()
    tok=("$name" "(" 10 "," 5 ")")
    gap=(0 0 0 0 0) && spell && spellings+=("$typ")
    for ((g = 0; g < 5; g++)); do
        for ((s = 1; s < 6; s++)); do gap=(0 0 0 0 0) && gap[g]=$s && spell && spellings+=("$typ"); done
    done
    for ((s = 1; s < 6; s++)); do gap=("$s" "$s" "$s" "$s" "$s") && spell && spellings+=("$typ"); done
    mixes 5
    [[ $signed == signed ]] || return 0
    for args in "+ 10 , 5" "10 , + 5" "+ 10 , + 5"; do
        read -ra tok <<<"$name ( $args )"
        gap=() && for ((g = 1; g < ${#tok[@]}; g++)); do gap+=(0); done
        spell && spellings+=("$typ")
        mixes $((${#tok[@]} - 1))
    done
}
names=(DECIMAL decimal DeCiMaL NUMERIC numeric NuMeRiC DEC dec dEc)

# A table per name: `tables` and, per table, its spellings' columns c<k>_r
# (a REAL source) and c<k>_d (a DECIMAL(12,5) source), `spelled[T.c<k>]`
# the spelling, `targetddl` / `sourceddl` the CREATE TABLE statements.
declare -A spelled
tables=() targetddl="" sourceddl=""
layout() {   # signed | unsigned, the names
    local signed=$1 i k t cols src
    shift
    for ((i = 1; i <= $#; i++)); do
        t=t$i
        tables+=("$t")
        spellings_of "${!i}" "$signed"
        cols="" src=""
        for ((k = 0; k < ${#spellings[@]}; k++)); do
            spelled[$t.c$k]=${spellings[k]}
            cols+=", c${k}_r ${spellings[k]}, c${k}_d ${spellings[k]}"
            src+=", c${k}_r REAL, c${k}_d DECIMAL(12,5)"
        done
        targetddl+="CREATE TABLE $t (id INTEGER PRIMARY KEY$cols);"$'\n'
        sourceddl+="CREATE TABLE $t (id INTEGER PRIMARY KEY$src);"$'\n'
    done
}
# The columns of table T, one a line.
columns_of() { sqlite3 "$home/src.db" "SELECT name FROM pragma_table_info('$1') WHERE name <> 'id'"; }

# --- The values -----------------------------------------------------------

# Rows 1 to 5 hold values every column of (10,5) holds (row 5 an integer,
# for control); row 6 one of 6 integer digits, past the precision.
set1="(1, 1.23456), (2, 2.5), (3, 12345.6789), (4, 0.00001), (5, 7), (6, 123456.7)"
set2="(1, 6.54321), (2, -2.5), (3, -12345.6789), (4, 0.00009), (5, 8), (6, -123456.7)"
set3="(1, 9.87654), (2, 0.5), (3, 54321.12345), (4, -0.00001), (5, -9), (6, 999999.5)"
fits=" 1 2 3 4 5 "
# The source's tables filled with the values of a set, each column of a
# row holding its row's value.
fill_source() {
    local t sql="DELETE FROM vals; INSERT INTO vals VALUES $1;"
    for t in "${tables[@]}"; do
        sql+="DELETE FROM $t; INSERT INTO $t SELECT id$(columns_of "$t" | sed 's/.*/, v/' | tr -d '\n') FROM vals;"
    done
    lite src.db "$sql" || die "source not filled"
}

# The rows an apply's output refuses by name in table T: "T row N: ...
# column C ..." (row N of the file is id N: the file holds ids 1 to 6 in
# key order); a row named without its column is not refused by name.
refused_rows() {
    grep -E "^vym: $1 row [0-9]+: .*column " <<<"$2" | sed -E "s/^vym: $1 row ([0-9]+):.*/\1/" | sort -un | tr '\n' ' '
}
# Every refusal of a row must name its column.
check_named() {   # step, output
    local line
    while IFS= read -r line; do
        [[ $line == *column* ]] || bad "$1: a row refused without its column: $line"
    done < <(grep -E "^vym: .* row [0-9]+:" <<<"$2")
}
# The exit of a run: not 0 where it refused rows, 0 where it applied all.
check_exit() {   # step, exit, refused-anywhere, output
    if [[ -n $3 && $2 -eq 0 ]]; then bad "$1: rows refused, exit 0: $4"; fi
    if [[ -z $3 && $2 -ne 0 ]]; then bad "$1: exit $2 with no row refused by name: $4"; fi
}
# At most 10 failure lines of a check, then their count.
report() {   # step, lines
    [[ -z $2 ]] && return 0
    head -10 <<<"$2" | while IFS= read -r line; do bad "$1: $line"; done
    local n
    n=$(wc -l <<<"$2")
    ((n > 10)) && bad "$1: ... $n values in all"
    failed=1
}

# After an apply into the SQLite targets: each row not refused holds the
# source's values (as numbers), each refused one is as it was before.
check_sqlite() {   # step, output, exit
    local step=$1 out=$2 rc=$3 t c all="" r sql lines got
    check_named "$step" "$out"
    for t in "${tables[@]}"; do
        r=$(refused_rows "$t" "$out")
        all+=$r
        for id in $r; do
            [[ $fits == *" $id "* ]] && bad "$step: $t row $id refused, though every column holds its values: $(grep "$t row $id:" <<<"$out")"
        done
        local in="${r// /,}" && in=${in%,}
        sql="ATTACH '$home/src.db' AS s; ATTACH '$home/before.db' AS b;"
        local terms=()
        while IFS= read -r c; do
            terms+=("SELECT s.id, '$c', quote(t.$c), quote(s.$c) FROM s.$t s LEFT JOIN main.$t t ON t.id = s.id
                     WHERE s.id NOT IN (${in:-0}) AND NOT (typeof(t.$c) IN ('integer', 'real')
                     AND abs(t.$c - s.$c) <= 1e-9 * abs(s.$c))")
        done < <(columns_of "$t")
        sql+=$(printf '%s UNION ALL ' "${terms[@]}")"SELECT NULL, NULL, NULL, NULL WHERE 0;"
        lines=$(lite target.db "$sql") || die "$step: $t not read"
        got=""
        while IFS='|' read -r id c have want; do
            [[ -z $id ]] && continue
            got+="$t row $id column $c of type $(shown "${spelled[$t.${c%_*}]}"): $have, want $want"$'\n'
        done <<<"$lines"
        report "$step" "${got%$'\n'}"
        # A refused row as it was; no row the source lacks.
        lines=$(lite target.db "ATTACH '$home/before.db' AS b; ATTACH '$home/src.db' AS s;
            SELECT id FROM (SELECT * FROM b.$t WHERE id IN (${in:-0}) EXCEPT SELECT * FROM main.$t WHERE id IN (${in:-0}))
            UNION SELECT id FROM (SELECT * FROM main.$t WHERE id IN (${in:-0}) EXCEPT SELECT * FROM b.$t WHERE id IN (${in:-0}))
            UNION SELECT id FROM main.$t WHERE id NOT IN (SELECT id FROM s.$t);") || die "$step: $t not read"
        [[ -z $lines ]] || bad "$step: $t rows $(tr '\n' ' ' <<<"$lines")changed though refused, or not in the source"
    done
    check_exit "$step" "$rc" "$all" "$out"
}

# One apply into the SQLite targets and its check.
sqlite_step() {   # step, file, apply options...
    local step=$1 file=$2 out rc
    shift 2
    cp "$home/target.db" "$home/before.db" || die "no copy of the target"
    out=$(v apply "$home/$file" TGT "$@" 2>&1)
    rc=$?
    check_sqlite "$step" "$out" "$rc"
}

sqlite_setup() {
    layout signed "${names[@]}"
    lite target.db "$targetddl" || die "targets not made"
    lite src.db "CREATE TABLE vals (id INTEGER PRIMARY KEY, v); $sourceddl" || die "source not made"
    v alias add SRC --odbc "Driver=SQLite3;Database=$home/src.db" >/dev/null || die "alias SRC"
    v alias add TGT --odbc "Driver=SQLite3;Database=$home/target.db" >/dev/null || die "alias TGT"
}

# --- PostgreSQL -----------------------------------------------------------

# After an apply into PostgreSQL table $schema.T: each row not refused holds
# its value (numbers compared as numerics), each refused one as it was; the
# refused rows added to `refused`.
check_pg() {   # step, table, output, values, before (id|row text lines)
    local step=$1 t=$2 out=$3 vals=$4 before=$5 r c terms=() got lines id
    r=$(refused_rows "$schema\\.$t" "$out")
    refused+=$r
    for id in $r; do
        [[ $fits == *" $id "* ]] && bad "$step: $t row $id refused, though every column holds its values: $(grep "row $id:" <<<"$out")"
    done
    local in="${r// /,}" && in=${in%,}
    while IFS= read -r c; do
        terms+=("SELECT w.id, '$c', t.$c::text, w.v::text FROM (VALUES $vals) AS w(id, v) LEFT JOIN $schema.$t t ON t.id = w.id
                 WHERE w.id NOT IN (${in:-0}) AND t.$c IS DISTINCT FROM w.v")
    done < <(pg -c "SELECT column_name FROM information_schema.columns WHERE table_schema = '$schema'
                    AND table_name = '$t' AND column_name <> 'id' ORDER BY ordinal_position")
    lines=$(pg -c "$(printf '%s UNION ALL ' "${terms[@]}") SELECT NULL, NULL, NULL, NULL WHERE false") || die "$step: $t not read"
    got=""
    while IFS='|' read -r id c have want; do
        [[ -z $id ]] && continue
        got+="$t row $id column $c of type $(shown "${spelled[$t.${c%_*}]:-numeric}"): $have, want $want"$'\n'
    done <<<"$lines"
    report "$step" "${got%$'\n'}"
    for id in $r; do
        [[ "$(grep "^$id|" <<<"$before")" == "$(pg -c "SELECT id, t::text FROM $schema.$t t WHERE id = $id")" ]] ||
            bad "$step: $t row $id changed though refused"
    done
}

pg_rows() { pg -c "SELECT id, t::text FROM $schema.$1 t ORDER BY id"; }

# A refusal by name of a column whose declared size is no size: not 0, the
# catalog's 7001 "FIELD=value Col=name: reason". The error area's token
# holds 63 characters: past them only the field, its value and the column
# (as far as it fits) are required.
check_refusal() {   # step, exit, output, column, FIELD=value, reason
    local said want="$5 Col=$4: $6"
    said=$(head -4 <<<"$3" | tr '\n' ' ')
    ((${#want} <= 63)) || want=${want:0:63}
    [[ $2 -ne 0 ]] || bad "$1: went on (exit 0): $said"
    [[ $3 == *7001* && $3 == *"$want"* ]] || bad "$1: not refused by name ($want): $said"
}

# --- The cases ------------------------------------------------------------

case $case in
sqlite_values)
    sqlite_setup
    fill_source "$set1"
    v extract SRC "${tables[@]}" "$home/ins.xf" >/dev/null || die "extract"
    sqlite_step insert ins.xf --mode insert
    fill_source "$set2"
    v extract SRC "${tables[@]}" "$home/both.xf" >/dev/null || die "extract"
    sqlite_step both both.xf --mode both
    fill_source "$set3"
    v extract SRC "${tables[@]}" "$home/upd.xf" --action update >/dev/null || die "extract --action update"
    sqlite_step update-file upd.xf --mode update
    ;;
sqlite_catalog)
    sqlite_setup
    for t in "${tables[@]}"; do
        out=$(v catalog columns TGT "$t" --tsv 2>&1) || { bad "catalog columns $t: $out"; continue; }
        got=""
        while IFS=$'\t' read -r _ name type native length prec scale rest; do
            [[ $name == c*_[rd] ]] || continue
            # SQLite's driver types a NUMERIC(p,s) as a DOUBLE, which it
            # stays (SQLite keeps its values as REALs): its length is the
            # declared precision whatever the spelling. A DECIMAL or DEC
            # is the decimal it declares.
            sp=${spelled[$t.${name%_*}]}
            if [[ ${sp,,} == *numeric* ]]; then
                [[ $native/$length == 8/10 ]] && continue
            elif [[ $prec/$scale == 10/5 ]]; then
                continue
            fi
            got+="$t column $name of type $(shown "${spelled[$t.${name%_*}]}"): precision $prec, scale $scale (type $type $native, length $length)"$'\n'
        done <<<"$out"
        report "catalog columns" "${got%$'\n'}"
    done
    ;;
sqlite_unreadable)
    # Each spelling in a table of its own, whose rows 1 to 3 are there: the
    # insert, the update by --mode both and the update file are each
    # refused before anything is applied.
    lite src.db "CREATE TABLE vals (id INTEGER PRIMARY KEY, v); INSERT INTO vals VALUES $set1;" || die "no source"
    v alias add SRC --odbc "Driver=SQLite3;Database=$home/src.db" >/dev/null || die "alias SRC"
    lite target.db "CREATE TABLE none (id INTEGER PRIMARY KEY);" || die "no target"
    v alias add TGT --odbc "Driver=SQLite3;Database=$home/target.db" >/dev/null || die "alias TGT"
    n=0
    for name in DECIMAL numeric Dec; do
        for args in "10.5 , 2|PRECISION=10.5|no whole number" "10 , - 5|SCALE=-5|negative" \
            "2 , 5|SCALE=5|past precision 2" "1e3|PRECISION=1e3|no whole number"; do
            IFS='|' read -r sizes field reason <<<"$args"
            read -ra tok <<<"$name ( $sizes )"
            for mix in plain 3; do
                gap=() && for ((g = 1; g < ${#tok[@]}; g++)); do gap+=(0); done
                if [[ $mix == plain ]]; then
                    spell
                else
                    spellings=() && mixes $((${#tok[@]} - 1)) && typ=${spellings[mix]}
                fi
                t=u$((++n))
                # One column of a long name, which the refusal names.
                col=amount && ((n == 5)) && col=amount_in_the_reporting_currency_before_tax
                lite target.db "CREATE TABLE $t (id INTEGER PRIMARY KEY, $col $typ);
                    INSERT INTO $t VALUES (1, 111.5), (2, 222.25), (3, 333.125);" || die "no target $t"
                lite src.db "CREATE TABLE $t (id INTEGER PRIMARY KEY, $col REAL); INSERT INTO $t SELECT id, v FROM vals;" ||
                    die "no source $t"
                v extract SRC "$t" "$home/$t.xf" >/dev/null || die "extract $t"
                lite src.db "UPDATE $t SET $col = -$col" || die "source $t"
                v extract SRC "$t" "$home/$t-upd.xf" --action update >/dev/null || die "extract $t --action update"
                what="$t ($col $(shown "$typ"))"
                out=$(v catalog columns TGT "$t" 2>&1)
                check_refusal "catalog columns $what" $? "$out" "$col" "$field" "$reason"
                for step in "$t.xf --mode insert" "$t.xf --mode both" "$t-upd.xf --mode update"; do
                    read -ra words <<<"$step"
                    was=$(lite target.db "SELECT id, quote($col) FROM $t ORDER BY id")
                    out=$(v apply "$home/${words[0]}" TGT "${words[@]:1}" 2>&1)
                    check_refusal "apply ${words[*]:1} $what" $? "$out" "$col" "$field" "$reason"
                    now=$(lite target.db "SELECT id, quote($col) FROM $t ORDER BY id")
                    [[ $now == "$was" ]] || bad "apply ${words[*]:1} $what: the target changed from $(tr '\n' ' ' <<<"$was")to $(tr '\n' ' ' <<<"$now")"
                done
            done
        done
    done
    ;;
pg_values)
    # The SQLite source of sqlite_values for three of the names (PostgreSQL
    # takes no sign in a type modifier).
    layout unsigned DECIMAL numeric Dec
    lite src.db "CREATE TABLE vals (id INTEGER PRIMARY KEY, v); $sourceddl" || die "source not made"
    v alias add SRC --odbc "Driver=SQLite3;Database=$home/src.db" >/dev/null || die "alias SRC"
    v alias add PG --odbc "$VYM_PG" >/dev/null || die "alias PG"
    printf 'CREATE SCHEMA %s;\nSET search_path = %s;\n%s' "$schema" "$schema" "${targetddl//INTEGER PRIMARY KEY/int PRIMARY KEY}" >"$home/pg.sql"
    pg -f "$home/pg.sql" >/dev/null || die "PostgreSQL targets not made"
    step=0
    for mode in "insert|$set1|--mode insert" "both|$set2|--mode both" "update-file|$set3|--mode update"; do
        IFS='|' read -r name vals opts <<<"$mode"
        fill_source "$vals"
        extra=() && [[ $name == update-file ]] && extra=(--action update)
        v extract SRC "${tables[@]}" "$home/$name.xf" "${extra[@]}" >/dev/null || die "extract $name"
        declare -A before=()
        for t in "${tables[@]}"; do before[$t]=$(pg_rows "$t"); done
        read -ra opts <<<"$opts"
        out=$(v apply "$home/$name.xf" PG --creator "$schema" "${opts[@]}" 2>&1)
        rc=$?
        check_named "$name" "$out"
        refused=""
        for t in "${tables[@]}"; do check_pg "$name" "$t" "$out" "$vals" "${before[$t]}"; done
        check_exit "$name" "$rc" "$refused" "$out"
    done
    ;;
pg_roundtrip)
    # numeric of no precision -> SQLite NUMERIC (and REAL) -> numeric again.
    vals="(1, 1e30), (2, 1.23456), (3, 0.00001), (4, 12345678901234567890)"
    fits=" 1 2 3 "
    pg -c "CREATE SCHEMA $schema; CREATE SCHEMA ${schema}_b;
           CREATE TABLE $schema.rt_n (id int PRIMARY KEY, v numeric); CREATE TABLE $schema.rt_r (id int PRIMARY KEY, v numeric);
           CREATE TABLE ${schema}_b.rt_n (id int PRIMARY KEY, v numeric); CREATE TABLE ${schema}_b.rt_r (id int PRIMARY KEY, v numeric);
           INSERT INTO $schema.rt_n SELECT * FROM (VALUES $vals) AS w; INSERT INTO $schema.rt_r SELECT * FROM (VALUES $vals) AS w;" \
        >/dev/null || die "PostgreSQL tables not made"
    lite mid.db "CREATE TABLE rt_n (id INTEGER PRIMARY KEY, v NUMERIC); CREATE TABLE rt_r (id INTEGER PRIMARY KEY, v REAL);" ||
        die "no SQLite tables"
    v alias add PG --odbc "$VYM_PG" >/dev/null || die "alias PG"
    v alias add MID --odbc "Driver=SQLite3;Database=$home/mid.db" >/dev/null || die "alias MID"
    v extract PG "$schema.rt_n" "$schema.rt_r" "$home/pg.xf" >/dev/null || die "extract from PostgreSQL"
    out1=$(v apply "$home/pg.xf" MID 2>&1)
    rc1=$?
    check_named "into SQLite" "$out1"
    v extract MID rt_n rt_r "$home/mid.xf" >/dev/null || die "extract from SQLite"
    out2=$(v apply "$home/mid.xf" PG --creator "${schema}_b" 2>&1)
    rc2=$?
    check_named "into PostgreSQL" "$out2"
    r1="" r2=""
    for t in rt_n rt_r; do
        # A row refused into SQLite or back into PostgreSQL is not there.
        a=$(refused_rows "$t" "$out1") b=$(refused_rows "${schema}_b\\.$t" "$out2")
        r1+=$a r2+=$b
        for id in $a $b; do
            [[ $fits == *" $id "* ]] && bad "$t row $id refused, though every column holds its value: $out1 $out2"
        done
        in="$a$b" && in="${in// /,}" && in=${in%,}
        got=$(pg -c "SELECT w.id, t.v::text, w.v::text FROM (VALUES $vals) AS w(id, v) LEFT JOIN ${schema}_b.$t t ON t.id = w.id
                     WHERE w.id NOT IN (${in:-0}) AND t.v IS DISTINCT FROM w.v") || die "$t not read"
        [[ -z $got ]] || bad "back in PostgreSQL: $t (id|got|want): $(tr '\n' ' ' <<<"$got")"
        [[ $(pg -c "SELECT v::text FROM ${schema}_b.$t WHERE id = 1") == 1000000000000000000000000000000 ]] ||
            bad "back in PostgreSQL: $t row 1 is $(pg -c "SELECT v::text FROM ${schema}_b.$t WHERE id = 1"), not 1000000000000000000000000000000"
    done
    check_exit "into SQLite" "$rc1" "$r1" "$out1"
    check_exit "into PostgreSQL" "$rc2" "$r2" "$out2"
    ;;
pg_unreadable)
    # Each declared with blanks and comments between its tokens; PostgreSQL
    # keeps only the type modifier.
    pg -c "CREATE SCHEMA $schema;
           CREATE TABLE $schema.neg (id int PRIMARY KEY, amount numeric ( 5 , -2 ));
           CREATE TABLE $schema.over (id int PRIMARY KEY, amount numeric/* c */(2,
           5));
           INSERT INTO $schema.neg VALUES (1, 12300), (2, -400); INSERT INTO $schema.over VALUES (1, 0.00012), (2, -0.00099);" \
        >/dev/null || die "PostgreSQL tables not made"
    lite src.db "CREATE TABLE neg (id INTEGER PRIMARY KEY, amount REAL); CREATE TABLE over (id INTEGER PRIMARY KEY, amount REAL);
        INSERT INTO neg VALUES (1, 5600), (3, 700); INSERT INTO over VALUES (1, 0.00034), (3, 0.00056);" || die "no source"
    v alias add PG --odbc "$VYM_PG" >/dev/null || die "alias PG"
    v alias add SRC --odbc "Driver=SQLite3;Database=$home/src.db" >/dev/null || die "alias SRC"
    for t in "neg|SCALE=-2|negative" "over|SCALE=5|past precision 2"; do
        IFS='|' read -r t field reason <<<"$t"
        was=$(pg_rows "$t")
        out=$(v catalog columns PG "$schema.$t" 2>&1)
        check_refusal "catalog columns $t" $? "$out" amount "$field" "$reason"
        out=$(v extract PG "$schema.$t" "$home/$t-pg.xf" 2>&1)
        check_refusal "extract $t" $? "$out" amount "$field" "$reason"
        [[ ! -e $home/$t-pg.xf ]] || bad "extract $t: the file was written"
        v extract SRC "$t" "$home/$t.xf" >/dev/null || die "extract $t from SQLite"
        for mode in insert both; do
            out=$(v apply "$home/$t.xf" PG --creator "$schema" --mode $mode 2>&1)
            check_refusal "apply --mode $mode into $t" $? "$out" amount "$field" "$reason"
            now=$(pg_rows "$t")
            [[ $now == "$was" ]] || bad "apply --mode $mode into $t: the target changed from $(tr '\n' ' ' <<<"$was")to $(tr '\n' ' ' <<<"$now")"
        done
    done
    ;;
*) die "no case $case" ;;
esac
((failed == 0)) || exit 1
echo "decimal $case: passed"
