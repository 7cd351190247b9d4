#!/usr/bin/env bash
# The same bytes from two compilers. Builds tessaran-cli with clang-14
# (Release, as users build it) and runs the same commands with it and with a
# build of the other compiler: a short experiment of each parameter set and of
# the parallel mode, a simulate of every variant on each bundled example and a
# route of every variant on each. Every file written, every line printed and
# every exit status must be the same bytes; the first difference fails the
# run, named by file and line. Left out: the wall-clock figures and the folder
# of the experiment's output, and the order of the parallel mode's progress.
#
#   scripts/compare-compilers.sh [CLI]   # CLI: the other build's tessaran-cli
#                                        # (default build/ci/tessaran-cli)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
reference_name=${1:-build/ci/tessaran-cli}
reference=$(realpath "$reference_name")
[ -x "$reference" ] || { echo "compare-compilers: no program $reference" >&2; exit 2; }
start=$(date +%s)

cmake -S . -B build/clang-cli -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Release \
  -DTESSARAN_GUI=OFF -DTESSARAN_TESTS=OFF -DTESSARAN_BENCH=OFF -DTESSARAN_WERROR=ON >/dev/null
cmake --build build/clang-cli -j"$(nproc)" --target tessaran-cli
clang_cli=$root/build/clang-cli/tessaran-cli

out=$root/build/compare
rm -rf "$out"

# Runs one case of the list in its own folder: stdout, stderr, status.
one() {
  local cli=$1 dir=$2/$3 rc=0
  shift 3
  mkdir -p "$dir"
  (cd "$dir" && "$cli" "$@" >stdout 2>stderr) || rc=$?
  echo "$rc" >"$dir/status"
}
# The experiment prints its wall time and the absolute folder it wrote into.
strip_times() {
  local dir=$1/$2 f
  for f in "$dir/stdout" "$dir/stderr"; do
    sed -E -e '/^(experiment finished in|total wall time) /d' -e 's/  elapsed [0-9:]+  left .*$//' \
      -e "s|$dir/|./|g" "$f" >"$f.tmp"
    mv "$f.tmp" "$f"
  done
}
run_all() {
  local cli=$1 dest=$2 example name a
  one "$cli" "$dest" experiment-a experiment --trials 2 --simulations 2 --dir files
  one "$cli" "$dest" experiment-b --parameter-set B experiment --trials 1 --simulations 1 --dir files
  one "$cli" "$dest" experiment-jobs experiment --jobs 3 --trials 2 --simulations 1 --dir files
  for name in experiment-a experiment-b experiment-jobs; do strip_times "$dest" "$name"; done
  rm "$dest/experiment-jobs/stderr"  # progress lines of threads, in the order they finish
  for example in "$root"/examples/*.txt; do
    name=$(basename "$example" .txt)
    for a in 1 2 3 4 5 6 7 8; do
      one "$cli" "$dest" "simulate-$name-alg$a" simulate "$example" --algorithm "$a"
      one "$cli" "$dest" "route-$name-alg$a" route "$example" --algorithm "$a"
    done
  done
}
run_all "$reference" "$out/reference" &
ref_job=$!
run_all "$clang_cli" "$out/clang"
wait "$ref_job"

# Where two files first differ: the line of a text file, the byte of another.
first_difference() {
  local a=$1 b=$2 head n
  if grep -qI . "$a" && grep -qI . "$b"; then
    head=$(diff -a "$a" "$b" | head -n 1 || true)  # 12c12, 5a6,7 or 6,7d5
    n=${head%%[acd,]*}
    [[ $head == *a* ]] && n=$((n + 1))
    printf 'line %s\n  %s: %s\n  clang-14 build: %s' "$n" "$reference_name" \
      "$(sed -n "${n}p" "$a")" "$(sed -n "${n}p" "$b")"
  else
    local said
    said=$(cmp "$a" "$b" 2>&1 || true)
    case $said in
      *EOF*) echo "one build's file ends after $(grep -o 'byte [0-9]*' <<<"$said"), the other goes on" ;;
      *) echo "$(grep -o 'byte [0-9]*' <<<"$said") differs" ;;
    esac
  fi
}

# Compares case by case; names the first file that differs and where.
passed=0
failed=0
first=""
for case_dir in "$out"/reference/*/; do
  name=$(basename "$case_dir")
  mismatch=""
  while read -r file; do
    a=$out/reference/$name/$file
    b=$out/clang/$name/$file
    if [ ! -f "$a" ] || [ ! -f "$b" ]; then
      mismatch="$name/$file: written by one build only"
    elif ! cmp -s "$a" "$b"; then
      mismatch="$name/$file, $(first_difference "$a" "$b")"
    fi
    [ -z "$mismatch" ] || break
  done < <( (cd "$out/reference/$name" && find . -type f; cd "$out/clang/$name" && find . -type f) |
            sed 's|^\./||' | sort -u)
  if [ -z "$mismatch" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    [ -n "$first" ] || first=$mismatch
  fi
done

echo "compare-compilers: $reference_name against the clang-14 Release build," \
     "$(find "$out/reference" -type f | wc -l) files each, $(($(date +%s) - start)) s"
[ $failed -eq 0 ] || echo "compare-compilers: the builds differ, first in $first" >&2
echo "compare-compilers: $passed passed, $failed failed"
[ $failed -eq 0 ]
