#!/bin/sh
# Runs the commands of one of the example blocks of the README or of a page in docs/ as a user would, from the top
# folder after scripts/demo: in a scratch copy of examples/, with pinhost on the path and a registry of its own. An
# example block is fenced with ```console (indented or not); in it "$ COMMAND" is a command, a "# exit N" comment on
# it the status it ends with (0 when there is none), and the lines under it up to the next command the first lines
# it prints (nothing under it: it prints nothing). Every command of the block is run, in order; each one whose status or first lines
# differ is reported.
#
# usage: run_examples.sh PAGE BLOCK PINHOST_DIR EXAMPLES_DIR   (BLOCK counts the page's example blocks from 1)
set -u
readme=$1 block=$2
# The page as its reader knows it: README.md, docs/saving.md.
page=$(basename "$readme")
[ "$(basename "$(dirname "$readme")")" = docs ] && page=docs/$page
pinhost_dir=$(cd "$3" && pwd) || exit 1
examples=$(cd "$4" && pwd) || exit 1

work=$(mktemp -d "${TMPDIR:-/tmp}/readme-examples.XXXXXX") || exit 1
top=$work/top
mkdir "$top" "$work/config" "$work/tmp"
cp -R "$examples" "$top/examples"
# The user's environment, not the test harness's: the plug-ins next to the program, settings in a file of this run.
unset PINHOST_PLUGIN_DIR PINHOST_MAP_PLUGIN_DIR
PATH="$pinhost_dir:$PATH" XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp"
export PATH XDG_CONFIG_HOME TMPDIR

failures=0 commands=0
command= command_line= expected_lines=0
: >"$work/expected"

# Runs the command read last and compares it with what the page says of it.
check() {
    [ -n "$command" ] || return 0
    commands=$((commands + 1))
    want_status=0
    case $command in *"# exit "[0-9]*)
        want_status=${command##*# exit }
        want_status=${want_status%%[!0-9]*} ;;
    esac
    (cd "$top" && exec sh -c "$command") >"$work/output" 2>&1 </dev/null
    status=$?
    problem=
    [ "$status" = "$want_status" ] || problem="exit $status, $page says $want_status"
    if [ "$expected_lines" -eq 0 ]; then
        [ ! -s "$work/output" ] || problem="${problem:+$problem; }it prints, $page shows no output"
    elif ! head -n "$expected_lines" "$work/output" | cmp -s - "$work/expected"; then
        problem="${problem:+$problem; }its first lines differ from $page's"
    fi
    if [ -n "$problem" ]; then
        failures=$((failures + 1))
        printf '%s line %s: %s\n  %s\n  %s:\n' "$page" "$command_line" "$command" "$problem" "$page"
        sed 's/^/    | /' "$work/expected"
        printf '  output:\n'
        head -n "$((expected_lines + 3))" "$work/output" | sed 's/^/    | /'
    fi
    command=
    expected_lines=0
    : >"$work/expected"
}

n=0 blocks=0 inside=false indent=
while IFS= read -r line || [ -n "$line" ]; do
    n=$((n + 1))
    # A block in a list item is indented as the item; its lines are read without that indent.
    $inside && line=${line#"$indent"}
    case $line in
    *'```console')
        indent=${line%'```console'}
        if [ -z "${indent#"${indent%%[! ]*}"}" ]; then
            blocks=$((blocks + 1))
            [ "$blocks" = "$block" ] && inside=true
        fi ;;
    '```'*)
        $inside && check
        inside=false ;;
    '$ '*)
        if $inside; then
            check
            command=${line#\$ } command_line=$n
        fi ;;
    *)
        if $inside && [ -n "$command" ]; then
            printf '%s\n' "$line" >>"$work/expected"
            expected_lines=$((expected_lines + 1))
        fi ;;
    esac
done <"$readme"

if [ "$commands" -eq 0 ]; then
    echo "$page has no example block $block with a command"
    failures=1
fi
if [ "$failures" -ne 0 ]; then
    echo "$failures of $commands commands differ from $page (their files are in $work)"
    exit 1
fi
rm -rf "$work"
echo "all $commands commands of example block $block as $page says"
