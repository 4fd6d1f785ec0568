# Bash completion for k40eedi, k40eedi-sim and k40eedi-cfg, installed under each program's name.
#
# What can be completed is read from the program being completed at the time of completion: the
# options, the Program speeds and the faults from its --help, the --port words of the back ends
# it was built with from its hidden option --port-words, k40eedi-cfg's commands from its
# --help and their options from each command's --help, and the keys of `k40eedi-cfg set` from
# `k40eedi-cfg show` of the file being set (of a file with the editor's defaults when that one
# cannot be shown). So the completion never lists an option, speed or key the program lacks.
# File names are completed wherever a program takes a file.

# The help text of the program (and command) in the words before the cursor.
_k40eedi_help() {
  "$@" --help 2>/dev/null
}

# The long options of a help text, one a line.
_k40eedi_options() {
  sed -nE 's/^ {1,4}(-[a-zA-Z],)?(--[a-z][a-z0-9-]*).*/\2/p'
}

# The name of the value OPTION takes in a help text ("FILE", "NAME", ...), empty for a flag.
_k40eedi_value_name() {  # _k40eedi_value_name OPTION < HELP
  sed -nE "s/^ {1,4}(-[a-zA-Z],)?$1 ([A-Z][A-Za-z.]*).*/\\2/p" | head -n 1
}

# The Program speeds of the help's --speed: the names after the last colon of its text.
_k40eedi_speeds() {
  awk 'function option_line() { return match($0, /^ +-/) && RLENGTH <= 5 }
       option_line() && $1 == "--speed" { on = 1; t = $0; next }
       on && (option_line() || /^ *$/) { exit }
       on { t = t " " $0 }
       END { sub(/.*: */, "", t); n = split(t, s, /, */); for (i = 1; i <= n; i++) if (s[i] != "") print s[i] }'
}

# The fault names listed under the help's "Faults" heading.
_k40eedi_faults() {
  awk '/^Faults/ { on = 1; next } on && /^  [a-z]/ { print $1; next } on { exit }'
}

# k40eedi-cfg's commands: the lower-case words that head the lines of its help.
_k40eedi_commands() {
  sed -nE 's/^  ([a-z][a-z-]*) {2,}.*/\1/p'
}

# The keys `k40eedi-cfg show` prints for FILE, as `set` takes them: "section.key", one a line,
# each followed by a tab and the values allowed ("PRIVATE|PUBLIC") where show lists them.
_k40eedi_keys() {  # _k40eedi_keys PROGRAM FILE
  local text tmp
  text=$("$1" show --accept "$2" 2>/dev/null)
  if [ -z "$text" ]; then
    # The editor's defaults: a file built from an empty text.
    tmp=$(mktemp -d 2>/dev/null) || return 0
    if "$1" import - "$tmp/defaults.cfg" </dev/null >/dev/null 2>&1; then
      text=$("$1" show "$tmp/defaults.cfg" 2>/dev/null)
    fi
    rm -rf "$tmp"
  fi
  awk '/^\[.*\]$/ { section = substr($0, 2, length($0) - 2); next }
       /^# one of / { values = substr($0, 10); gsub(/", "/, "|", values); gsub(/"/, "", values); next }
       /^#/ || /^$/ { next }
       { key = $0; sub(/ = .*/, "", key); gsub(/"/, "", key); print section "." key "\t" values; values = "" }' <<<"$text"
}

# COMPREPLY from the lines of CANDIDATES that begin with the word typed, quoted for the shell
# unless the word was opened with a quote.
_k40eedi_reply() {  # _k40eedi_reply WORD CANDIDATES
  local word=$1 quote="" line
  case $word in
    \"* | \'*) quote=${word:0:1}; word=${word:1} ;;
    *) word=${word//\\/} ;;
  esac
  while IFS= read -r line; do
    [ -n "$line" ] && [[ $line == "$word"* ]] || continue
    if [ -n "$quote" ]; then COMPREPLY+=("$line"); else COMPREPLY+=("$(printf '%q' "$line")"); fi
  done <<<"$2"
}

_k40eedi_files() {  # _k40eedi_files WORD
  local IFS=$'\n'
  COMPREPLY+=($(compgen -f -- "$1"))
  compopt -o filenames 2>/dev/null || true
}

# A value for OPTION of PROGRAM's help text.
_k40eedi_value() {  # _k40eedi_value HELP OPTION WORD
  local name
  name=$(_k40eedi_value_name "$2" <<<"$1")
  case $2 in
    --speed) _k40eedi_reply "$3" "$(_k40eedi_speeds <<<"$1")" ;;
    --fault) _k40eedi_reply "$3" "$(_k40eedi_faults <<<"$1")" ;;
    # The words of the program's back ends: the parallel ports there are, ftdi, gpio.
    --port) _k40eedi_reply "$3" "$("${COMP_WORDS[0]}" --port-words 2>/dev/null)" ;;
    *)
      if [[ $name == *FILE* || $name == TEXT || $name == *.csv || $name == BACKUP ]]; then
        _k40eedi_files "$3"
      elif [[ $name == FOLDER || $name == DIR ]]; then
        local IFS=$'\n'
        COMPREPLY+=($(compgen -d -- "$3"))
        compopt -o filenames 2>/dev/null || true
      fi ;;
  esac
}

# The words of the command line up to the cursor, with an assignment split by bash at "=" put
# together again: sets words, cword and cur.
_k40eedi_words() {
  words=()
  local i
  for ((i = 0; i <= COMP_CWORD; i++)); do
    local w=${COMP_WORDS[i]}
    if ((${#words[@]})) && { [ "$w" = "=" ] || [ "${words[-1]: -1}" = "=" ]; } && ((i > 1)); then
      words[-1]+=$w
    else
      words+=("$w")
    fi
  done
  cword=$((${#words[@]} - 1))
  cur=${words[cword]}
}

# k40eedi and k40eedi-sim: options, their values, then the program's own argument 5001.
_k40eedi() {
  COMPREPLY=()
  local words cword cur help prev
  _k40eedi_words
  help=$(_k40eedi_help "${COMP_WORDS[0]}")
  prev=${words[cword - 1]}
  if ((cword > 1)) && [[ $prev == --* ]] && [ -n "$(_k40eedi_value_name "$prev" <<<"$help")" ]; then
    _k40eedi_value "$help" "$prev" "$cur"
    return 0
  fi
  local i
  for ((i = 1; i < cword; i++)); do
    # After "--" or the first argument that is no option come the program's own arguments.
    [ "${words[i]}" = -- ] && { _k40eedi_reply "$cur" 5001; return 0; }
  done
  if [[ $cur == -* ]]; then
    _k40eedi_reply "$cur" "$(_k40eedi_options <<<"$help")"$'\n'--
  else
    _k40eedi_reply "$cur" 5001
  fi
}

# k40eedi-cfg: a command, then its options and arguments (files; for set, after the file, the
# keys of that file with "=", and after "=" the values a list key allows).
_k40eedi_cfg() {
  COMPREPLY=()
  local words cword cur program=${COMP_WORDS[0]}
  _k40eedi_words
  local command="" args=() i
  for ((i = 1; i < cword; i++)); do
    if [ -z "$command" ]; then
      [[ ${words[i]} == -* ]] || command=${words[i]}
    elif [[ ${words[i]} != -* ]]; then
      args+=("${words[i]}")
    fi
  done
  if [ -z "$command" ]; then
    if [[ $cur == -* ]]; then
      _k40eedi_reply "$cur" "$(_k40eedi_help "$program" | _k40eedi_options)"
    else
      _k40eedi_reply "$cur" "$(_k40eedi_help "$program" | _k40eedi_commands)"
    fi
    return 0
  fi
  local help prev=${words[cword - 1]}
  help=$(_k40eedi_help "$program" "$command")
  if [[ $prev == -* ]] && [ -n "$(_k40eedi_value_name "$prev" <<<"$help")" ]; then
    _k40eedi_value "$help" "$prev" "$cur"
    return 0
  fi
  # A word after an option's value is an argument too: drop that value from the arguments.
  if [[ $cur == -* ]]; then
    _k40eedi_reply "$cur" "$(_k40eedi_options <<<"$help")"
    return 0
  fi
  if [ "$command" = set ] && ((${#args[@]} >= 1)); then
    local file=${args[0]} keys
    file=${file//\\/}
    file=${file#[\"\']}
    file=${file%[\"\']}
    keys=$(_k40eedi_keys "$program" "$file")
    if [[ $cur == *=* ]]; then
      # The value of a list key: what follows "=" is the word readline completes.
      local key=${cur%%=*} value=${cur#*=} allowed
      key=${key//\\/}
      key=${key#[\"\']}
      allowed=$(awk -F'\t' -v k="$key" '$1 == k { print $2 }' <<<"$keys" | tr '|' '\n')
      _k40eedi_reply "$value" "$allowed"
    else
      _k40eedi_reply "$cur" "$(cut -f1 <<<"$keys" | sed 's/$/=/')"
      compopt -o nospace 2>/dev/null || true
    fi
    return 0
  fi
  _k40eedi_files "$cur"
}

complete -F _k40eedi k40eedi k40eedi-sim
complete -F _k40eedi_cfg k40eedi-cfg
