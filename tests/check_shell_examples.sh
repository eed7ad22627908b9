#!/bin/sh
# The documents' shell examples print what they show: every ```sh block whose
# first line starts with "$ " is run, in a scratch folder where build/gridsnip
# is the command under test and examples/ the sources' examples, and its
# output must equal the block's other lines. Lists each that differs, and
# fails without a single example (a check that checked nothing).
#   check_shell_examples.sh SOURCE_ROOT GRIDSNIP DOCUMENT...
set -u
root=$1
gridsnip=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run" "$work/run/build"
ln -s "$gridsnip" "$work/run/build/gridsnip"
ln -s "$root/examples" "$work/run/examples"
failed=0
checked=0
for document in "$@"; do
    blocks=$(grep -c '^```sh$' "$root/$document")
    n=1
    while [ "$n" -le "$blocks" ]; do
        awk -v n="$n" '/^```sh$/ { inside = 1; count++; next }
                       /^```$/ { inside = 0; next }
                       inside && count == n' "$root/$document" > "$work/block"
        n=$((n + 1))
        command=$(head -n 1 "$work/block")
        case $command in
            '$ '*) ;;
            *) continue ;;
        esac
        checked=$((checked + 1))
        tail -n +2 "$work/block" > "$work/shown"
        (cd "$work/run" && sh -c "${command#\$ }") > "$work/printed" 2>&1 ||
            echo "(exit status $?)" >> "$work/printed"
        if ! cmp -s "$work/shown" "$work/printed"; then
            echo "FAIL: $document: '$command' prints (> ) other than it shows (< ):"
            diff "$work/shown" "$work/printed"
            failed=1
        fi
    done
done
[ "$checked" -gt 0 ] || { echo "FAIL: no example in $*"; exit 1; }
echo "$checked examples checked"
exit $failed
