#!/bin/sh
# vym file write and read refuse an output that is the file they read, by
# whatever name it is given (the same path, a relative one, a symbolic or
# hard link, a segment of a segmented file), and leave that file as it was.
# Usage: cli_same_file.sh VYM WORKDIR SOURCE
vym=$1 dir=$2 src=$3
rm -rf "$dir" && mkdir -p "$dir" || exit 2
cd "$dir" || exit 2
failed=0

# Runs vym file ARGS...; it must exit 1 saying the files are the same, and
# every file named after -- keep must be unchanged.
refused() {
    what=$1
    shift
    for f in data arc.xf arc_1.xf; do [ -f "$f" ] && cp "$f" "keep.$f"; done
    "$vym" --home "$dir/home" file "$@" >out.txt 2>err.txt
    rc=$?
    if [ $rc -ne 1 ] || ! grep -q "are the same file.*refused, nothing written" err.txt; then
        echo "FAIL $what: exit $rc"; cat out.txt err.txt; failed=1
    fi
    for f in data arc.xf arc_1.xf; do
        if [ -f "keep.$f" ] && ! cmp -s "$f" "keep.$f"; then echo "FAIL $what: $f changed"; failed=1; fi
        rm -f "keep.$f"
    done
}

cp "$src" data
ln -s data sym
ln data hard
refused "write X X" write data data
refused "write X X (absolute)" write data "$dir/data"
refused "write X through a symbolic link" write data sym
refused "write X through a hard link" write hard data
refused "write X X segmented" write data ./data --segmented
refused "read X X" read data "$dir/./data"
refused "read X through a symbolic link" read sym data

# A segmented file of two segments or more (arc_1.xf, arc.xf).
"$vym" --home "$dir/home" file write data arc.xf --segmented --segment-size 16384 --block-size 4096 >/dev/null ||
    { echo "FAIL: segmented write"; failed=1; }
[ -f arc_1.xf ] || { echo "FAIL: no second segment"; failed=1; }
refused "read into the last segment" read arc.xf arc.xf
refused "read into an earlier segment" read arc.xf arc_1.xf
refused "segmented write whose segment would be the input" write arc_1.xf arc.xf --segmented
ln data arc_77.xf
refused "segmented write whose segment would be a hard link of the input" write data arc.xf --segmented
rm arc_77.xf
"$vym" --home "$dir/home" file verify arc.xf >/dev/null || { echo "FAIL: the segmented file was damaged"; failed=1; }

# A copy read from its own folder: its own segments are what it reads.
mkdir copy && cp arc.xf arc_1.xf copy/ || exit 2
refused "read a copy into its earlier segment" read copy/arc.xf copy/arc_1.xf
cmp -s arc_1.xf copy/arc_1.xf || { echo "FAIL: the copy's segment changed"; failed=1; }

# Names alike that are other files are no reason to refuse.
"$vym" --home "$dir/home" file write arc_1.xf other.xf --segmented >/dev/null || { echo "FAIL: other output"; failed=1; }
"$vym" --home "$dir/home" file read arc.xf back >/dev/null || { echo "FAIL: read to another file"; failed=1; }
[ $failed -eq 0 ] && echo "all refused"
exit $failed
