#!/usr/bin/env bash
# Starts the editor under a virtual X server with one project open, checks that its main window appears titled
# with that project and asking to be maximized, and takes a picture of the whole screen.
# Usage: screenshot.sh BIN_DIR [OUTPUT.png]   (the picture goes to /tmp unless OUTPUT says otherwise)
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
    # Second half, run by xvfb-run: the X server is up and DISPLAY points at it.
    editor=$2 out=$3 project=$4 expected=$5
    : >"$WORK/started"
    export QT_QPA_PLATFORM=xcb
    if [ -n "$project" ]; then
        "$editor" "$project" >"$WORK/editor.log" 2>&1 &
    else
        "$editor" >"$WORK/editor.log" 2>&1 &
    fi
    pid=$!
    stop() { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
    trap stop EXIT

    wid=
    for _ in $(seq 1 150); do
        wid=$(xdotool search --onlyvisible --name "Редактор проектов orvel" 2>/dev/null | head -n 1 || true)
        [ -n "$wid" ] && break
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "screenshot: the editor ended before its window appeared:" >&2
            cat "$WORK/editor.log" >&2
            exit 1
        fi
        sleep 0.2
    done
    if [ -z "$wid" ]; then
        echo "screenshot: no window titled \"Редактор проектов orvel\" appeared" >&2
        exit 1
    fi

    # The caption names the project; it settles once the project window is maximized inside.
    title=
    for _ in $(seq 1 50); do
        title=$(xdotool getwindowname "$wid")
        [[ $title == *"$expected"* ]] && break
        sleep 0.2
    done
    if [[ $title != *"$expected"* ]]; then
        echo "screenshot: the caption \"$title\" does not name $expected" >&2
        exit 1
    fi

    # The window asks to be maximized; with no window manager on the virtual screen nobody grants it, so the
    # script does what one would before taking the picture.
    state=$(xprop -id "$wid" _NET_WM_STATE)
    if [[ $state != *_NET_WM_STATE_MAXIMIZED_HORZ* || $state != *_NET_WM_STATE_MAXIMIZED_VERT* ]]; then
        echo "screenshot: the main window does not ask to be maximized: $state" >&2
        exit 1
    fi
    xdotool windowmove "$wid" 0 0 windowsize "$wid" 100% 100%
    sleep 1.5
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    import -window root "$out"
    echo "screenshot: $title, ${WIDTH}x${HEIGHT}, saved as $out"
    exit 0
fi

bin_dir=${1:?usage: screenshot.sh BIN_DIR [OUTPUT.png]}
out=${2:-/tmp/orvel-project-editor-screenshot.png}
editor="$bin_dir/orvel-project-editor"
tool="$bin_dir/orvel-kb"
for needed in xvfb-run xdotool xprop import; do
    command -v "$needed" >/dev/null || { echo "screenshot: $needed is missing" >&2; exit 1; }
done
[ -x "$editor" ] || { echo "screenshot: no editor at $editor" >&2; exit 1; }

# A home of its own: the editor registers itself with the desktop and keeps its recent files there.
WORK=$(mktemp -d /tmp/orvel-screenshot.XXXXXX)
export WORK
trap 'rm -rf "$WORK"' EXIT
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_DATA_HOME="$WORK/home/.local/share"
export XDG_CACHE_HOME="$WORK/home/.cache" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export LANG=C.UTF-8 ASAN_OPTIONS=detect_leaks=0

# A small project of greetings when the command-line tool is at hand, else the editor's new project.
project="$WORK/greetings.op"
expected=greetings.op
if [ -x "$tool" ]; then
    "$tool" create - -o "$project" >/dev/null <<'EOF'
{"header": {"name": "Вежливый", "description": "Приветствия и прощания", "partnerName": "Гость",
            "author": "Fasko lab", "authorMail": "orvel@fasko-lab.example"},
 "entries": [
  {"keys": "|привет|здравствуй|добрый день", "list2": "|я|сказал", "list3": "", "author": "Fasko lab",
   "replies": "|Привет, _NAME_!|Здравствуй!"},
  {"keys": "|пока|до свидания", "list2": "", "list3": "", "author": "Fasko lab",
   "replies": "|До встречи, _NAME_!|Пока!"},
  {"keys": "|как дела", "list2": "|у тебя", "list3": "", "author": "Fasko lab",
   "replies": "|Отлично, а у тебя?|Лучше всех."},
  {"keys": "|спасибо|благодарю", "list2": "", "list3": "", "author": "Fasko lab",
   "replies": "|Не за что!|Всегда пожалуйста."},
  {"keys": "|как тебя зовут|кто ты", "list2": "", "list3": "", "author": "Fasko lab",
   "replies": "|Я orvel.|Меня зовут orvel."},
  {"keys": "|что ты умеешь", "list2": "", "list3": "", "author": "Fasko lab",
   "replies": "|Разговаривать.|Отвечать на вопросы."}
 ]}
EOF
else
    project=
    expected=Project1
fi

# Two servers started at once may pick the same display; one that never started is tried again.
for _ in 1 2 3; do
    rm -f "$WORK/started"
    rc=0
    xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" --inside "$editor" "$out" "$project" "$expected" || rc=$?
    [ -e "$WORK/started" ] && exit "$rc"
    sleep 1
done
echo "screenshot: the virtual X server did not start" >&2
exit 1
