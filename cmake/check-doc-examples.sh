#!/usr/bin/env bash
# The files the documentation prints for a reader to write by hand read and
# run exactly as printed, and the outputs it pastes are what the program
# prints. A page marks each such file with a comment line
#   <!-- file: NAME -->
# right before its fenced block (the block's lines are the file), and each
# pasted output with
#   <!-- stdout: ARGS -->   or   <!-- output: ARGS -->   (stdout and stderr)
# before the block that holds what `tessaran-cli ARGS` prints, run in a folder
# that holds the marked files and shown as /home/you/mesh. Wall times are left
# out of the comparison.
#   cmake/check-doc-examples.sh TESSARAN-CLI DOCS-FOLDER WORK-FOLDER [--update]
# --update writes the program's outputs into the pages instead.
set -euo pipefail
cli=$(realpath "$1")
docs=$(realpath "$2")
work=$(realpath -m "$3")
update=${4:-}
rm -rf "$work"
mkdir -p "$work"
# Every marked block of every page, written to WORK/NAME.
for page in "$docs"/*.md; do
  awk -v dir="$work" '
    /^<!-- file: [^ ]+ -->$/ { name = $3; want = 1; next }
    want && /^```/ { if (inside) { close(dir "/" name); inside = 0; want = 0 } else inside = 1; next }
    inside { print > (dir "/" name) }
  ' "$page"
done
status=0
fail() { echo "docs example: $*" >&2; status=1; }
for f in my-network.txt make-my-network.sh my-study.toml; do
  [ -s "$work/$f" ] || fail "no page prints $f (a block after <!-- file: $f -->)"
done
[ $status = 0 ] || exit 1
cd "$work"
# The hand-written network reads whole: every node and edge, no message.
out=$("$cli" topology my-network.txt 2>&1) || fail "topology my-network.txt failed: $out"
grep -qx 'nodes: 5' <<<"$out" || fail "my-network.txt does not read 5 nodes: $out"
grep -qx 'edges: 5' <<<"$out" || fail "my-network.txt does not read 5 edges: $out"
grep -qx 'messages: 0' <<<"$out" || fail "reading my-network.txt gives messages: $out"
# The page's shell script writes the same bytes.
mkdir -p from-script
(cd from-script && bash ../make-my-network.sh) || fail "make-my-network.sh failed"
cmp -s my-network.txt from-script/my-network.txt ||
  fail "make-my-network.sh does not write the my-network.txt the page prints"
# It carries a simulation that covers every receiver ...
out=$("$cli" simulate my-network.txt --algorithm "TIA Enh2" --simulations 1 2>&1) ||
  fail "simulate my-network.txt failed: $out"
grep -q '^average: .*coverage 100 %' <<<"$out" || fail "simulate my-network.txt: $out"
# ... and the one-parameter study of the quick start.
out=$("$cli" study my-study.toml --check 2>&1) || fail "study my-study.toml --check failed: $out"
grep -q '^study my-study.toml: 3 points' <<<"$out" || fail "study my-study.toml --check: $out"
out=$("$cli" study my-study.toml --dir study --trials 1 --simulations 1 2>&1) ||
  fail "study my-study.toml failed: $out"
[ -s study/results.csv ] || fail "the study of my-study.toml wrote no results.csv"
# The pasted outputs.
shown=/home/you/mesh
mask() { sed -E 's/[0-9]+:[0-9]{2}:[0-9]{2}/H:MM:SS/g; s/[0-9]+\.[0-9] s wall/N s wall/g'; }
for page in "$docs"/*.md; do
  grep -qE '^<!-- (stdout|output): .* -->$' "$page" || continue
  n=0
  : >"$work/blocks"
  while IFS=$'\t' read -r kind args; do
    n=$((n + 1))
    eval "set -- $args"
    rm -rf "$work/run" && mkdir "$work/run" && cp "$work"/*.txt "$work"/*.toml "$work/run/"
    if [ "$kind" = stdout ]; then
      (cd "$work/run" && "$cli" "$@" 2>/dev/null) >"$work/printed.$n" || true
    else
      (cd "$work/run" && "$cli" "$@" 2>&1) >"$work/printed.$n" || true
    fi
    sed -i "s|$work/run|$shown|g" "$work/printed.$n"
    # The block the page holds after the marker.
    awk -v want="$n" '/^<!-- (stdout|output): .* -->$/ { k++; next }
                      k == want && /^```/ { if (inside) exit; inside = 1; next }
                      k == want && inside { print }' "$page" >"$work/pasted.$n"
    if ! cmp -s <(mask <"$work/pasted.$n") <(mask <"$work/printed.$n"); then
      if [ "$update" = --update ]; then
        echo "updated: ${page##*/}, the output of tessaran-cli $args"
      else
        fail "${page##*/} pastes another output of 'tessaran-cli $args' than it prints" \
             "(cmake/check-doc-examples.sh CLI docs WORK --update writes it):"
        diff "$work/pasted.$n" "$work/printed.$n" >&2 || true
      fi
    fi
  done < <(sed -nE 's/^<!-- (stdout|output): (.*) -->$/\1\t\2/p' "$page")
  if [ "$update" = --update ]; then
    awk -v dir="$work" '/^<!-- (stdout|output): .* -->$/ { k++; print; mark = 1; next }
      mark && /^```/ { if (!inside) { inside = 1; print; while ((getline l < (dir "/printed." k)) > 0) print l; next }
                       inside = 0; mark = 0; print; next }
      mark && inside { next }
      { print }' "$page" >"$work/page" && cp "$work/page" "$page"
  fi
done

# The study file `parameters --format toml` prints sets the whole block of its
# set, as the bundled study of the set has it.
block() {  # the parameter block a study's --check prints, without the [model] marks
  sed -n '/^parameter block/,$ p' | sed 's/  \[model\]$//'
}
for s in A B; do
  lower=$(tr 'AB' 'ab' <<<"$s")
  "$cli" parameters --set "$s" --format toml >"set-$lower-block.toml"
  printed=$("$cli" study "set-$lower-block.toml" --check 2>&1) ||
    fail "parameters --set $s --format toml is no study: $printed"
  bundled=$("$cli" study "$docs/../studies/set-$lower.toml" --check 2>&1) ||
    fail "studies/set-$lower.toml --check failed: $bundled"
  [ "$(block <<<"$printed")" = "$(block <<<"$bundled")" ] ||
    fail "parameters --set $s --format toml does not give the block of studies/set-$lower.toml"
done
exit $status
