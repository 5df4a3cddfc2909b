# Sourced by the scripts that rewrite a segmented file and look at which
# version is left: with VYM and WORKDIR set as `vym` and `dir`, it starts
# in a fresh WORKDIR (a home "plain" without removable storage) with an old
# input of 100000 bytes and a new one of 50000, and defines fail, $seg and
# version FILE: old, new, unreadable or mixed. A read pads the last block:
# the old file reads 98 blocks of 1024 bytes, the new one 49.
rm -rf "$dir" && mkdir -p "$dir/plain" || exit 2
cd "$dir" || exit 2
fail() { echo "FAIL: $*"; exit 1; }
seg="--segmented --segment-size 16384 --block-size 1024"
head -c 100000 /dev/urandom >old.data
head -c 50000 /dev/urandom >new.data
version() {
    "$vym" --home plain file read "$1" back --force >/dev/null 2>&1 || { echo unreadable; return; }
    size=$(stat -c %s back)
    if [ "$size" -eq 100352 ] && cmp -s -n 100000 old.data back; then echo old
    elif [ "$size" -eq 50176 ] && cmp -s -n 50000 new.data back; then echo new
    else echo mixed; fi
}
