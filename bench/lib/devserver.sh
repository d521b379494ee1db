# Sourced by benchmark scripts: starts the development server on a free port in a temporary
# work folder and signs in demo1. Sets `work`, `origin` and `token`; stops the server and
# removes the folder on exit.  Usage: source "$root/bench/lib/devserver.sh" "$root" prefix
bench_root="${1:?devserver.sh: repository root}"
work="$(mktemp -d "${TMPDIR:-/tmp}/${2:-vantrel_bench}.XXXXXX")"
server_pid=""
bench_devserver_cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap bench_devserver_cleanup EXIT

(cd "$bench_root/devserver" && PORT=0 exec node server.js >"$work/server.log" 2>&1) &
server_pid=$!
origin=""
for _ in $(seq 1 100); do
  origin="$(sed -n 's/^devserver listening on //p' "$work/server.log" | head -n1)"
  [ -n "$origin" ] && break
  sleep 0.1
done
[ -n "$origin" ] || { echo "the devserver did not start:" >&2; cat "$work/server.log" >&2; exit 1; }

token="$(ORIGIN="$origin" node -e '
  fetch(process.env.ORIGIN + "/api/auth/login", {method: "POST", headers: {"content-type": "application/json"},
    body: JSON.stringify({email: "demo1@example.com", password: process.env.DEVSERVER_DEMO_PASSWORD || "vantrel-demo"})})
    .then((r) => r.json()).then((j) => process.stdout.write(j.accessToken))')"
