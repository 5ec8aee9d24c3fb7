# Shared by the benchmarks (bench/run, bench/run-windows): one measured start, and the
# tables. The caller sets work (a folder of its own) and XPROBE, and has an X server.

# measure NAME TITLE KEY COMMAND...: one run from a fresh folder; the first window titled
# TITLE gets KEY once it is mapped ("close": a close request, as a window manager's
# close box sends). Appends "figure value" lines to $work/NAME.
measure() {
    local name=$1 title=$2 key=$3 mapped window
    shift 3
    rm -f "$work/cardtype.txt" "$work/probe"
    (cd "$work" && exec "$XPROBE" launch "$title" 20 -- "$@" >"$work/probe") &
    local probe=$!
    until grep -q . "$work/probe" 2>/dev/null || ! kill -0 "$probe" 2>/dev/null; do sleep 0.02; done
    set -- $(head -n 1 "$work/probe")
    mapped=$2 window=$3
    if [ "$key" = close ]; then
        "$XPROBE" close "$window"
    else
        xdotool windowfocus --sync "$window" 2>/dev/null
        xdotool key --delay 50 $key
    fi
    wait "$probe" || true
    set -- $(grep '^ended' "$work/probe")
    local maxrss=$3 cpu=$(($4 + $5)) end_ns=$6 saved_ns
    {
        echo "mapped_ms $mapped"
        echo "peak_kb $maxrss"
        echo "cpu_ms $cpu"
        if [ -f "$work/cardtype.txt" ]; then
            saved_ns=$(stat -c '%.9Z' "$work/cardtype.txt" | tr -d .)
            echo "save_to_end_ms $(((end_ns - saved_ns) / 1000))e-3"
        fi
    } >>"$work/$name"
}

# stats FILE FIGURE: "median min max"
stats() {
    awk -v f="$2" '$1 == f {print $2 + 0}' "$1" | sort -g |
        awk '{v[NR] = $1} END {if (NR == 0) {print "- - -"; exit} m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.6g %.6g %.6g\n", m, v[1], v[NR]}'
}
row() { # LABEL FILE FIGURE [PEER-FILE PEER-FIGURE]
    local ours peer ratio=""
    ours=$(stats "$work/$2" "$3")
    if [ $# -ge 5 ]; then
        peer=$(stats "$work/$4" "$5")
        ratio=$(awk -v a="${ours%% *}" -v b="${peer%% *}" 'BEGIN {printf "%.2f", a / b}')
        set -- "$1" "$ours" "$peer" "$ratio"
    else
        set -- "$1" "$ours" "- - -" ""
    fi
    echo "| $1 | $(echo "$2" | awk '{print $1 " | " $2 "–" $3}') | $(echo "$3" | awk '{print $1 " | " $2 "–" $3}') | $4 |"
}
