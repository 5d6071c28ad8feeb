#!/usr/bin/env bash
# `marrowick serve` over real HTTP (curl): it names its address in one line,
# listens on 127.0.0.1 only, serves the folder's files with the types a
# browser needs and never compressed, serves nothing outside the folder
# however the path is written (.., encoded, absolute, links out) nor to pages
# of other sites (DNS rebinding), refuses a busy port and a folder with
# nothing to show in one line, and stops with status 0 on SIGINT and SIGTERM
# even while a browser holds a connection open.
source "$(dirname "$0")/../gui/lib.sh" "$1"
unset DISPLAY

SITE="$WORK/site"
mkdir -p "$SITE/sub" "$WORK/elsewhere"
printf '{"asset": {"version": "1.1"}}' >"$SITE/tileset.json"
head -c 3000 /dev/urandom >"$SITE/a.glb"
printf 'PNG' >"$SITE/sub/b.png"
printf 'secret' >"$WORK/secret.glb"
printf 'secret' >"$WORK/elsewhere/secret.glb"
ln -s ../secret.glb "$SITE/out.glb"
ln -s "$WORK/elsewhere" "$SITE/outdir"
ln -s a.glb "$SITE/inside.glb"

SERVER_PID=""
PORT=""
# Starts `serve ARGS...` and waits for its line; sets SERVER_PID and PORT.
start_server() {
    "$PROGRAM" serve "$@" >"$OUT" 2>"$ERR" &
    SERVER_PID=$!
    PROGRAM_PID=$SERVER_PID
    for _ in $(seq 100); do
        grep -q '^Serving ' "$OUT" && break
        kill -0 "$SERVER_PID" 2>/dev/null || fail "serve $* ended: $(cat "$ERR")"
        sleep 0.1
    done
    PORT=$(sed -n 's|^Serving .* at http://127\.0\.0\.1:\([0-9]*\)/$|\1|p' "$OUT")
    [ -n "$PORT" ] || fail "serve $* names no address: $(cat "$OUT")"
}

# Sends SIGNAL and waits (at most 10 s) for the server to end; sets STATUS.
stop_server() {
    kill "-$1" "$SERVER_PID"
    (sleep 10 && kill -KILL "$SERVER_PID" 2>/dev/null) &
    local watchdog=$!
    STATUS=0
    wait "$SERVER_PID" || STATUS=$?
    kill "$watchdog" 2>/dev/null || true
    PROGRAM_PID=""
}

start_server "$SITE" --port 0
[ "$(head -n 1 "$OUT")" = "Serving $SITE at http://127.0.0.1:$PORT/" ] || fail "first line: $(head -n 1 "$OUT")"
# Listening on the loopback address alone (7F000001 in /proc's byte order).
grep -qiE "^ *[0-9]+: 0100007F:$(printf '%04X' "$PORT") 00000000:0000 0A" /proc/net/tcp ||
    fail "not listening on 127.0.0.1:$PORT alone: $(grep -i ":$(printf '%04X' "$PORT") " /proc/net/tcp)"

# PATH (as sent, never normalised by curl), the status and the type expected.
while read -r path status type; do
    got=$(curl -s --path-as-is -o "$WORK/body" -w '%{http_code} %{content_type}' \
        "http://127.0.0.1:$PORT$path") || fail "curl $path failed"
    [ "$got" = "$status $type" ] || fail "$path: $got, not $status $type"
done <<'EOF'
/tileset.json 200 application/json
/a.glb 200 model/gltf-binary
/inside.glb 200 model/gltf-binary
/sub/b.png 200 image/png
/_viewer/viewer.js 200 text/javascript; charset=utf-8
/ 200 text/html; charset=utf-8
/../secret.glb 404 text/plain; charset=utf-8
/sub/../../secret.glb 404 text/plain; charset=utf-8
/%2e%2e/secret.glb 404 text/plain; charset=utf-8
/sub/%2E%2E/%2e%2e/secret.glb 404 text/plain; charset=utf-8
/..%2fsecret.glb 404 text/plain; charset=utf-8
/sub%2f..%2f..%2fsecret.glb 404 text/plain; charset=utf-8
/%2f%2e%2e%2fsecret.glb 404 text/plain; charset=utf-8
//etc/passwd 404 text/plain; charset=utf-8
/%2fetc%2fpasswd 404 text/plain; charset=utf-8
/out.glb 404 text/plain; charset=utf-8
/outdir/secret.glb 404 text/plain; charset=utf-8
/a.glb%00.png 404 text/plain; charset=utf-8
/sub 404 text/plain; charset=utf-8
/_viewer/index.html 404 text/plain; charset=utf-8
EOF
curl -s "http://127.0.0.1:$PORT/a.glb" | cmp -s - "$SITE/a.glb" || fail "/a.glb is not the file"

# Only requests for this machine's names are answered, not those of another
# site whose name leads here (DNS rebinding).
while read -r host status; do
    got=$(curl -s -o /dev/null -w '%{http_code}' -H "Host: $host" "http://127.0.0.1:$PORT/a.glb")
    [ "$got" = "$status" ] || fail "a request for host $host: $got, not $status"
done <<EOF
127.0.0.1:$PORT 200
localhost:$PORT 200
LOCALHOST:$PORT 200
evil.example:$PORT 403
evil.example 403
127.0.0.1 403
127.0.0.1:$PORT.evil.example 403
EOF
grep -qxF "Refused: a request for host evil.example:$PORT" "$OUT" || fail "no line for a refused host: $(cat "$OUT")"
[ "$(curl -s "http://127.0.0.1:$PORT/_viewer/config.json")" = '{"model": "tileset.json", "tileset": true}' ] ||
    fail "config of a tileset folder: $(curl -s "http://127.0.0.1:$PORT/_viewer/config.json")"

# A browser that takes brotli still gets the bytes as they are.
for path in / /_viewer/viewer.js /tileset.json; do
    curl -s -D "$WORK/headers" -o /dev/null -H 'Accept-Encoding: gzip, deflate, br' "http://127.0.0.1:$PORT$path"
    ! grep -qi '^content-encoding' "$WORK/headers" || fail "$path is sent compressed: $(cat "$WORK/headers")"
done

# The port is taken: one line, status 1, and the first server serves on.
STATUS=0
timeout 20 "$PROGRAM" serve "$SITE" --port "$PORT" >"$WORK/second.out" 2>"$WORK/second.err" || STATUS=$?
[ "$STATUS" = 1 ] || fail "a second server on port $PORT exits with $STATUS"
[ "$(cat "$WORK/second.err")" = "marrowick: cannot listen on 127.0.0.1:$PORT: the port is in use (give another with --port N, or 0 for any free port)" ] ||
    fail "busy port: $(cat "$WORK/second.err")"
[ ! -s "$WORK/second.out" ] || fail "a second server prints: $(cat "$WORK/second.out")"
curl -sf -o /dev/null "http://127.0.0.1:$PORT/a.glb" || fail "the first server stopped serving"

# Each signal stops it, a browser's idle connection open or not.
stop_server TERM
[ "$STATUS" = 0 ] || fail "SIGTERM: status $STATUS"
[ "$(tail -n 1 "$OUT")" = "Stopped serving $SITE" ] || fail "after SIGTERM: $(tail -n 1 "$OUT")"
start_server "$SITE/a.glb"
exec 5<>"/dev/tcp/127.0.0.1/$PORT"
printf 'GET /a.glb HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n' >&5
[ "$(curl -s "http://127.0.0.1:$PORT/_viewer/config.json")" = '{"model": "a.glb", "tileset": false}' ] ||
    fail "config of a .glb: $(curl -s "http://127.0.0.1:$PORT/_viewer/config.json")"
stop_server INT
exec 5>&-
[ "$STATUS" = 0 ] || fail "SIGINT with a connection open: status $STATUS"
[ ! -s "$ERR" ] || fail "serve wrote errors: $(cat "$ERR")"

# What cannot be served: ARGUMENTS, then the status and the line on standard error.
mkdir -p "$WORK/empty" "$WORK/two"
touch "$WORK/two/x.glb" "$WORK/two/y.glb" "$WORK/notes.txt"
while IFS='|' read -r arguments status message; do
    STATUS=0
    # shellcheck disable=SC2086
    timeout 20 "$PROGRAM" serve $arguments >"$WORK/refused.out" 2>"$WORK/refused.err" || STATUS=$?
    message=${message//WORK/$WORK}
    [ "$STATUS" = "$status" ] && [ "$(cat "$WORK/refused.err")" = "$message" ] ||
        fail "serve $arguments: status $STATUS, $(cat "$WORK/refused.err")"
    [ ! -s "$WORK/refused.out" ] || fail "serve $arguments prints: $(cat "$WORK/refused.out")"
done <<EOF
$WORK/none|1|marrowick: cannot serve WORK/none: No such file or directory
$WORK/empty|1|marrowick: WORK/empty holds no tileset.json and no .glb to show
$WORK/two|1|marrowick: WORK/two holds no tileset.json and 2 .glb files: name the one to show (marrowick serve WORK/two/x.glb)
$WORK/notes.txt|1|marrowick: serve shows a tileset (.json) or a .glb, not WORK/notes.txt
$SITE --port 65536|2|marrowick: --port needs a whole number from 0 to 65535, not '65536'
EOF
echo "PASS"
