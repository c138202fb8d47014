#!/usr/bin/env bash
# Writes the ventarw(1) manual page from the program's own --help texts, so
# that the page lists exactly the commands and options the program takes:
#   cmake/ventarw_man.sh VENTARW VERSION OUTPUT
set -euo pipefail
ventarw=$1
version=$2
out=$3

# The commands a help text lists under "Subcommands:".
commands() { awk '/^Subcommands:/ { on = 1; next } on && /^$/ { exit } on { print $1 }'; }
# Every help text ends with the same footer (the exit statuses): the top
# level's lines after its list of commands.
footer() { awk '/^Subcommands:/ { list = 1 } list && /^$/ { after = 1; next } after { print }'; }
# A help text without its first line (the summary) and without the footer.
body() { awk -v first="$1" 'NR == 1 { next } first != "" && $0 == first { exit } { print }' | sed -e '${/^$/d}'; }
# Text as roff reads it: backslashes and hyphens as themselves, no line
# taken for a request.
roff() { sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"; }

top=$("$ventarw" --help)
summary=$(printf '%s\n' "$top" | head -1 | sed 's/^ventarw: //')
ending=$(printf '%s\n' "$top" | footer)
first_footer_line=$(printf '%s\n' "$ending" | head -1)

section() {  # the help of one command, as a subsection
  local words=("$@")
  echo ".SS ventarw ${words[*]}"
  "$ventarw" "${words[@]}" --help | head -1 | roff
  echo ".PP"
  echo ".nf"
  "$ventarw" "${words[@]}" --help | body "$first_footer_line" | roff
  echo ".fi"
}

{
  echo ".TH VENTARW 1 \"\" \"ventarw $version\" \"User Commands\""
  echo ".SH NAME"
  echo "ventarw \\- $(printf '%s\n' "$summary" | roff)"
  echo ".SH SYNOPSIS"
  echo ".B ventarw"
  echo ".I COMMAND"
  echo "[\\fIOPTIONS\\fR] [\\fIARGUMENTS\\fR]"
  echo ".br"
  echo ".B ventarw"
  echo "\\fICOMMAND\\fR \\-\\-help"
  echo ".SH DESCRIPTION"
  cat <<'TEXT'
ventarw is a stand-in for a bulletin-board host that runs questionnaire
modules: it runs, checks, previews and serves questionnaire scripts (a dialog
script and a result script) against user records and system settings kept in
an SQLite database. Scripts name files by their DOS names; \-\-drive maps each
drive letter to a folder.
.PP
Every command takes \-\-db FILE (default ventarw.db in the current folder).
Commands that write (users import, settings import, run, serve) make the
database when it is missing; commands that only read need it to be there.
TEXT
  echo ".SH COMMANDS"
  for command in $(printf '%s\n' "$top" | commands); do
    group=$("$ventarw" "$command" --help | commands)
    if [ -z "$group" ]; then
      section "$command"
    else
      for sub in $group; do section "$command" "$sub"; done
    fi
  done
  echo ".SH EXIT STATUS"
  printf '%s\n' "$ending" | roff
  echo ".SH FILES"
  echo ".TP"
  echo ".I ventarw.db"
  echo "user records, settings and password hashes (\\-\\-db)"
  echo ".TP"
  echo ".I PREFIX/lib/ventarw/brenvik.so"
  echo "the questionnaire module a run starts unless \\-\\-plugin names another"
  echo ".SH SEE ALSO"
  echo ".BR ventarw\\-scripts (7),"
  echo "the README and docs in PREFIX/share/doc/ventarw"
} >"$out.new"
mv "$out.new" "$out"
