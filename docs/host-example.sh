#!/usr/bin/env bash
# A host in a few lines: starts a call, mutes it, prints who joins and what they write, then hangs up.
#   docs/host-example.sh QUELVOVIDEO CHANNEL UID SECONDS   (the application id comes from $APPID)
# The tests run it as it stands (tests/CMakeLists.txt, HostExample).
set -euo pipefail
program="$1" channel="$2" uid="$3" seconds="$4"

QUELVO_APPID_FD=3 "$program" "Team call" "$channel" "$uid" - 3< <(printf '%s\n' "$APPID") &
window=org.quelvo.Video.instance$!
call() { gdbus call --session --dest "$window" --object-path /org/quelvo/Video --method "org.quelvo.Video.Call1.$1" "${@:2}"; }

# The window's name comes on the bus once it runs.
for _ in $(seq 100); do call Raise >/dev/null 2>&1 && break; sleep 0.1; done
# Who joins, who leaves, what they write: the window's signals.
gdbus monitor --session --dest "$window" --object-path /org/quelvo/Video &
monitor=$!
call SetMicrophoneMuted true >/dev/null
gdbus call --session --dest "$window" --object-path /org/quelvo/Video \
  --method org.freedesktop.DBus.Properties.Get org.quelvo.Video.Call1 MicrophoneMuted
sleep "$seconds"
call HangUp >/dev/null
wait %1 && echo "the call ended with status 0"
kill "$monitor"
