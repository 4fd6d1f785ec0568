#!/usr/bin/env bash
# The README's shell examples, as a reader copies them: every block that calls one of the
# programs (k40eedi, k40eedi-sim, k40eedi-cfg) runs whole, in the README's order, in one scratch
# folder with the programs on PATH, k40eedi on the stand-in for libieee1284 with the simulated
# pager behind it; each must end as the README says. Every other block (sudo, apt, modprobe,
# adduser, udevadm, groupadd, the build scripts) must at least be valid shell (bash -n).
source "$(dirname "$0")/lib.sh"

readme="$(cd "$(dirname "$0")/../.." && pwd)/README.md"
bin="$work/bin"
scratch="$work/scratch"
mkdir "$bin" "$scratch" "$work/home"
ln -s "$build/k40eedi-sim" "$build/k40eedi-cfg" "$bin/"
# The pager never leaves the stand-in's adapter, so a series is ended as a technician ends it:
# Ctrl-C (here the stand-in's SIGINT at the first page of the first pager), after which the
# series stops once that pager is done.
cat >"$bin/k40eedi" <<WRAPPER
#!/usr/bin/env bash
stop=
case " \$* " in *" --write-each "*) stop="K40_STANDIN_SIGNAL_AT=INT:page-byte:1" ;; esac
eval "exec env $on_standin K40_STANDIN_PAGER='$work/standin.bin' \$stop" '"$build/k40eedi" "\$@"'
WRAPPER
chmod +x "$bin/k40eedi"

awk -v dir="$work" '/^```sh$/ { n++; f = dir "/block" n ".sh"; printf "" >f; next }
                    /^```/ { f = "" } f != "" { print >>f }' "$readme"
blocks=$(find "$work" -maxdepth 1 -name 'block*.sh' | sort -V)
[ -n "$blocks" ] || fail "no shell block in the README"
ran=0
for block in $blocks; do
  bash -n "$block" || fail "$(basename "$block") is no valid shell: $(cat "$block")"
  grep -qE '(^|[;&|(] *)k40eedi(-sim|-cfg)? ' "$block" || continue
  ran=$((ran + 1))
  set +e
  # A home of its own: the backups of every write go under it, never into the user's.
  (cd "$scratch" && HOME="$work/home" PATH="$bin:$PATH" env -u XDG_STATE_HOME \
    bash -e -o pipefail "$block") </dev/null >"$work/out" 2>"$work/err"
  status=$?
  set -e
  want=0
  grep -qE '^k40eedi --write-each' "$block" && want=130
  [ "$status" = "$want" ] ||
    fail "README block $(basename "$block"): status $status, not $want: $(cat "$block") -- $(cat "$work/err")"
done
[ "$ran" -ge 3 ] || fail "only $ran README blocks call the programs"

# What they left: the verified pager, the series' logs.
grep -q ',ok,' "$scratch/BRIGADE-LOG.csv" || fail "the series on the port logged no pager: $(cat "$scratch/BRIGADE-LOG.csv")"
[ "$(grep -c ',ok,' "$scratch/LOG.csv")" = 2 ] && grep -q ',fail,' "$scratch/LOG.csv" ||
  fail "the simulated series: $(cat "$scratch/LOG.csv")"
echo "ok"
