#!/usr/bin/env bash
# Every generated man page renders without a warning, and the bash completion
# loads and completes commands and options.
#   cmake/check-man-pages.sh GENERATED-DOCS-FOLDER
set -euo pipefail
dir=$1
status=0
pages=("$dir"/man1/*.1)
[ -e "${pages[0]}" ] || { echo "no man pages in $dir/man1" >&2; exit 1; }
for page in "${pages[@]}"; do
  text=$(MANWIDTH=80 man --warnings -l "$page" 2>"$dir/man-stderr") || {
    echo "man -l $page failed:" >&2; cat "$dir/man-stderr" >&2; status=1; continue; }
  if [ -s "$dir/man-stderr" ]; then
    echo "man -l $page warns:" >&2; cat "$dir/man-stderr" >&2; status=1
  fi
  grep -q '^OPTIONS' <<<"$text" || { echo "$page has no OPTIONS section" >&2; status=1; }
  # Every page of the command line ends its help with examples.
  case ${page##*/} in
    tessaran-cli*) grep -q '^EXAMPLES' <<<"$text" ||
      { echo "$page has no EXAMPLES: add the command's to src/cli/HelpExamples.cpp" >&2; status=1; } ;;
  esac
done
completion=$dir/completion/tessaran-cli
bash -c 'source "$1"; complete -p tessaran-cli' _ "$completion" || {
  echo "the completion $completion does not load" >&2; exit 1; }
# What the completion offers after "tessaran-cli WORDS...".
complete_words() {
  bash -c 'source "$1"; shift; COMP_WORDS=(tessaran-cli "$@"); COMP_CWORD=$#
           _tessaran_cli; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
}
expect() {  # expected reply, then the words
  local want=$1 got
  shift
  got=$(complete_words "$@" | tr '\n' ' ')
  if [ "${got% }" != "$want" ]; then
    echo "completing 'tessaran-cli $*' gave '${got% }', expected '$want'" >&2
    status=1
  fi
}
expect experiment exp
expect "--overwrite" experiment --ov
expect "A B" --parameter-set ""
expect "--trials" --parameter-set B study --tri
expect "2" simulate --algorithm 2
exit $status
