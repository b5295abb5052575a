#!/usr/bin/env bash
# The real program in a window, on the X server that DISPLAY names. At each
# size it shows the title for a moment, then space starts a game that is
# played for a few seconds with the pointer circling; before Escape ends the
# program, its peak resident set (VmHWM) and the processor time of its
# threads in play are read from /proc. Writes one JSON record per size.
#
# usage: bench/program.sh PROGRAM OUT.json [WIDTHxHEIGHT ...]
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 PROGRAM OUT.json [WIDTHxHEIGHT ...]" >&2
    exit 64
fi
program=$1
out=$2
shift 2
sizes=("$@")
if [ ${#sizes[@]} -eq 0 ]; then
    sizes=(1280x800 1920x1080 3840x2160)
fi

title_seconds=2
play_seconds=5
window_title='^BLORVEN - by Ysa Brell$'
ticks_per_second=$(getconf CLK_TCK)
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT

now_ns() { date +%s%N; }

# One "thread-id ticks" line per thread: user and system time so far.
thread_ticks() {
    local task
    for task in /proc/"$1"/task/*; do
        # The fields after the command name, which is in parentheses.
        sed 's/^.*) //' "$task/stat" 2>/dev/null |
            awk -v tid="${task##*/}" '{print tid, $12 + $13}' || true
    done
}

# A field of /proc/PID/status in KiB.
status_kib() { awk -v key="$2:" '$1 == key {print $2}' /proc/"$1"/status; }

# Ink in the top left corner: the score is drawn there in play, and the title
# screen has nothing darker than the grid there.
score_shown() {
    local shade
    shade=$(import -silent -window "$1" -crop "$(($2 / 4))x$(($3 / 10))+0+0" +repage \
        -format '%[fx:minima < 0.1 ? 1 : 0]' info: 2>/dev/null) || return 1
    [ "$shade" = 1 ]
}

# Running, and not a zombie that waits to be reaped.
alive() { [ -r /proc/"$1"/stat ] && [ "$(awk '{print $3}' /proc/"$1"/stat 2>/dev/null)" != Z ]; }

# Waits up to five seconds for the program to end and sets exit_status to
# its exit status, or to "hung" once it has been killed. Not in a subshell:
# only this shell can wait for its child.
wait_exit() {
    local pid=$1
    exit_status=0
    for _ in $(seq 50); do
        alive "$pid" || break
        sleep 0.1
    done
    if alive "$pid"; then
        kill -KILL "$pid"
        wait "$pid" 2>/dev/null || true
        exit_status=hung
        return
    fi
    wait "$pid" || exit_status=$?
}

# Text as a JSON string: printable ASCII only, quotes and backslashes swapped.
# shellcheck disable=SC1003 # the backslash in single quotes is meant
json_string() { printf '"%s"' "$(printf '%s' "$1" | LC_ALL=C tr -c '[:print:]' ' ' | tr '"\\' "'/")"; }

# A size's record when the run broke off: what happened and what the program
# wrote on its standard error.
failed_run() {
    records+=("{\"width\": $width, \"height\": $height, \"error\": $(json_string "$1: $(head -c 200 "$errors")")}")
    failed=1
}

read -r screen_width screen_height < <(xdotool getdisplaygeometry)
records=()
failed=0
for size in "${sizes[@]}"; do
    width=${size%x*}
    height=${size#*x}
    # The window opens centred: a pointer elsewhere over it would pull the
    # disc away before the first move.
    xdotool mousemove $((screen_width / 2)) $((screen_height / 2))
    "$program" "$width" "$height" >/dev/null 2>"$errors" &
    pid=$!
    window=""
    for _ in $(seq 100); do
        window=$(xdotool search --all --pid "$pid" --name "$window_title" 2>/dev/null | head -n 1) || true
        [ -n "$window" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$window" ]; then
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        failed_run "no window"
        continue
    fi

    sleep "$title_seconds"
    if ! alive "$pid"; then
        wait_exit "$pid"
        failed_run "ended at the title, exit status $exit_status"
        continue
    fi
    title_rss=$(status_kib "$pid" VmRSS)
    xdotool windowfocus "$window" 2>/dev/null || true
    xdotool key --window "$window" space || true
    played=false
    for _ in $(seq 30); do
        if score_shown "$window" "$width" "$height"; then
            played=true
            break
        fi
        sleep 0.1
    done

    # The pointer circles the centre, away from the score: 20 points, one
    # every 50 ms or so.
    radius=$((height / 4))
    mapfile -t path < <(awk -v cx=$((width / 2)) -v cy=$((height / 2)) -v r="$radius" \
        'BEGIN { for (k = 0; k < 20; ++k) printf "%d %d\n", cx + r * cos(k * 0.31416), cy + r * sin(k * 0.31416) }')
    before=$(thread_ticks "$pid")
    start=$(now_ns)
    end=$((start + play_seconds * 1000000000))
    step=0
    while [ "$(now_ns)" -lt "$end" ]; do
        read -r x y <<<"${path[$((step % ${#path[@]}))]}"
        xdotool mousemove --window "$window" "$x" "$y" 2>/dev/null || true
        step=$((step + 1))
        sleep 0.05
    done
    if ! alive "$pid"; then
        wait_exit "$pid"
        failed_run "ended in play, exit status $exit_status"
        continue
    fi
    after=$(thread_ticks "$pid")
    elapsed_ns=$(($(now_ns) - start))
    peak=$(status_kib "$pid" VmHWM)
    end_rss=$(status_kib "$pid" VmRSS)
    # Processor per thread in play, in per cent of one core: the main thread
    # (its id is the process id) and the others.
    busy=$(join <(sort <<<"$before") <(sort <<<"$after") |
        awk -v pid="$pid" -v hz="$ticks_per_second" -v ns="$elapsed_ns" '
            { pct = ($3 - $2) / hz / (ns / 1e9) * 100
              if ($1 == pid) main = pct; else others = others (others == "" ? "" : ", ") sprintf("%.0f", pct) }
            END { printf "\"main_thread_pct\": %.0f, \"other_threads_pct\": [%s]", main, others }')

    # Only the press: the window may be gone before a release would arrive.
    xdotool keydown --window "$window" Escape 2>/dev/null || true
    wait_exit "$pid"
    status=$exit_status
    record="{\"width\": $width, \"height\": $height, \"played\": $played, \"title_seconds\": $title_seconds,"
    record+=" \"play_seconds\": $play_seconds, \"title_rss_kib\": $title_rss, \"end_rss_kib\": $end_rss,"
    record+=" \"peak_kib\": $peak, $busy, \"exit_status\": $(json_string "$status")"
    if [ "$status" = hung ]; then
        record+=", \"error\": \"still running 5 s after Escape\""
        failed=1
    elif [ "$status" != 0 ]; then
        record+=", \"error\": $(json_string "exit status $status: $(head -c 200 "$errors")")"
        failed=1
    elif [ "$played" != true ]; then
        record+=", \"error\": \"no score shown after space\""
        failed=1
    fi
    records+=("$record}")
    echo "program at ${width}x${height}: peak $peak KiB, exit status $status, played $played" >&2
done

{
    echo '{"runs": ['
    for i in "${!records[@]}"; do
        printf '  %s%s\n' "${records[$i]}" "$([ "$i" -lt $((${#records[@]} - 1)) ] && echo ,)"
    done
    echo ']}'
} >"$out"
exit "$failed"
