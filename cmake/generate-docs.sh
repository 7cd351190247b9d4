#!/usr/bin/env bash
# Makes the man pages and the bash completion from the programs' own --help,
# so that neither can say other than the programs do.
#
#   cmake/generate-docs.sh OUT CLI [WINDOW...]
#
# Writes OUT/man1/tessaran-cli.1, one OUT/man1/tessaran-cli-COMMAND.1 for every
# command that `CLI --help` lists, OUT/man1/<window>.1 for each window program
# given, and OUT/completion/tessaran-cli (bash). The build runs it after
# linking the programs; it needs help2man.
set -euo pipefail
out=$1
cli=$2
shift 2
windows=("$@")
export LC_ALL=C.UTF-8
mkdir -p "$out/man1" "$out/completion"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The window programs print their help without a display.
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$tmp/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The commands and their one-line descriptions: the "Subcommands:" part of --help.
"$cli" --help >"$tmp/help"
mapfile -t commands < <(sed -n '/^Subcommands:/,$ s/^  \([a-z][a-z-]*\)  .*/\1/p' "$tmp/help")
if [ ${#commands[@]} -eq 0 ]; then
  echo "generate-docs: $cli --help lists no commands" >&2
  exit 1
fi
describe() {  # the description of command $1, up to its first ':' or ';'
  sed -n "/^Subcommands:/,\$ s/^  $1  *//p" "$tmp/help" | sed 's/[:;].*//; s/ *$//'
}

see_also() {  # the [SEE ALSO] section of every page
  local page list=""
  for page in tessaran-cli "${commands[@]/#/tessaran-cli-}" "${windows[@]##*/}"; do
    [ "$page" = "$1" ] && continue
    list+="${list:+,\n}.BR $page (1)"
  done
  printf '[SEE ALSO]\n%b\n.PP\nThe user documentation is in the docs folder of the source tree,\ninstalled in share/doc/tessaran/docs.\n' "$list"
}

# Keeps the lines of the EXAMPLES section apart (help2man fills them into one
# paragraph): no filling from its first paragraph to the next one.
keep_example_lines() {
  awk '/^\.SH / { if (nf) print ".fi"; nf = 0; examples = ($2 == "EXAMPLES") }
       examples && /^\.(PP|IP)$/ { if (nf) { print ".fi"; nf = 0; print; next }
                                  if (!done[FILENAME]++) { print; print ".nf"; nf = 1; next } }
       { print }
       END { if (nf) print ".fi" }' "$1" >"$1.tmp"
  mv "$1.tmp" "$1"
}

# Gives the page its own name: help2man names every page after the program.
rename_page() {  # file, page name, short description
  local upper
  upper=$(printf '%s' "$2" | tr '[:lower:]' '[:upper:]')
  sed -i -e "s/^\\.TH [^ ]* /.TH $upper /" \
         -e "/^\\.SH NAME/{n;s/.*/$(printf '%s' "$2" | sed 's/-/\\\\-/g') \\\\- $3/}" "$1"
}

see_also tessaran-cli >"$tmp/see-also"
help2man --no-info --no-discard-stderr --include="$tmp/see-also" \
  --name="headless runs of the wireless mesh multicast simulator" \
  --output="$out/man1/tessaran-cli.1" "$cli"
keep_example_lines "$out/man1/tessaran-cli.1"

completion_cases=""
value_cases=""
for c in "${commands[@]}"; do
  page=tessaran-cli-$c
  see_also "$page" >"$tmp/see-also"
  help2man --no-info --no-discard-stderr --include="$tmp/see-also" \
    --help-option="$c --help" --version-option=--version --name="$(describe "$c")" \
    --output="$out/man1/$page.1" "$cli"
  rename_page "$out/man1/$page.1" "$page" "$(describe "$c" | sed 's/[\/&]/\\&/g')"
  keep_example_lines "$out/man1/$page.1"
  # The options of the command for the completion, and the values of those
  # that take one of a fixed set ("--format TEXT:{table,toml,markdown}").
  "$cli" "$c" --help >"$tmp/c"
  options=$(grep -oE '^ +(-[a-zA-Z],)?--[a-z][a-z0-9-]*' "$tmp/c" | sed 's/^ *//; s/,/ /' | tr '\n' ' ')
  completion_cases+="    $c) options='${options% }' ;;"$'\n'
  while read -r opt values; do
    value_cases+="    '$c $opt') values='$values' ;;"$'\n'
  done < <(sed -nE 's/^ +(-[a-zA-Z],)?(--[a-z][a-z0-9-]*) [A-Z]+:\{([^}]*)\}.*/\2 \3/p' "$tmp/c" | tr ',' ' ')
done

for w in "${windows[@]}"; do
  name=${w##*/}
  what="the window of the wireless mesh multicast simulator, parameter set A"
  [ "$name" = tessaran-b ] && what="the window of the wireless mesh multicast simulator, parameter set B"
  see_also "$name" >"$tmp/see-also"
  help2man --no-info --include="$tmp/see-also" --name="$what" --output="$out/man1/$name.1" "$w"
  rename_page "$out/man1/$name.1" "$name" "$what"
  # The window prints the path it was started by; the page names the program.
  sed -i "s|$(dirname "$w")/||g" "$out/man1/$name.1"
done

cat >"$out/completion/tessaran-cli" <<EOF
# bash completion of tessaran-cli, made from its --help when it was built.
_tessaran_cli() {
  local cur=\${COMP_WORDS[COMP_CWORD]} prev=\${COMP_WORDS[COMP_CWORD-1]}
  local command="" i options values=""
  for ((i = 1; i < COMP_CWORD; i++)); do
    case \${COMP_WORDS[i]} in
      --parameter-set) ((i++)) ;;
      -*) ;;
      *) command=\${COMP_WORDS[i]}; break ;;
    esac
  done
  case "\$command \$prev" in
    *' --parameter-set') values='A B' ;;
$value_cases    *' --algorithm' | *' --baseline') values='1 2 3 4 5 6 7 8' ;;
    *' --multicast-rate') values='1 2 5.5 11' ;;
    *' --dir') COMPREPLY=(\$(compgen -d -- "\$cur")); return ;;
    *' --base' | *' --write' | *' --study' | *' --open' | *' --screenshot')
      COMPREPLY=(\$(compgen -f -- "\$cur")); return ;;
  esac
  if [ -n "\$values" ]; then
    COMPREPLY=(\$(compgen -W "\$values" -- "\$cur"))
    return
  fi
  if [ -z "\$command" ]; then
    if [[ \$cur == -* ]]; then
      COMPREPLY=(\$(compgen -W '--help --version --parameter-set' -- "\$cur"))
    else
      COMPREPLY=(\$(compgen -W '${commands[*]}' -- "\$cur"))
    fi
    return
  fi
  case \$command in
$completion_cases    *) options='' ;;
  esac
  if [[ \$cur == -* ]]; then
    COMPREPLY=(\$(compgen -W "\$options" -- "\$cur"))
  else
    COMPREPLY=(\$(compgen -f -- "\$cur"))
  fi
}
complete -o filenames -o bashdefault -F _tessaran_cli tessaran-cli
EOF
