# Shell helpers for driving a headless game through the automation channel;
# sourced by the screenshot tools. Needs bash 4 (coproc).
#   start_game BINARY ARGS...  starts `BINARY --headless --automation ARGS...`
#   ask JSON                   sends one command; its answer is left in $reply
#   play_to_round_end          drops across the box until the game end dialog is up
#   quit_game                  asks the game to quit and waits for it

start_game() {
  local binary="$1"
  shift
  coproc GAME { "$binary" --headless --automation "$@" 2>/dev/null; }
}

ask() {
  printf '%s\n' "$1" >&"${GAME[1]}"
  IFS= read -r reply <&"${GAME[0]}"
}

play_to_round_end() {
  local y drop=0 x
  ask '{"cmd":"get","name":"DinosaurRotation"}'
  y="$(sed -E 's/.*"screen_y":([0-9.]+).*/\1/' <<<"$reply")"
  while [ $drop -lt 600 ]; do
    x=$((40 + (drop * 397) % 460))
    ask "{\"cmd\":\"touch\",\"phase\":\"down\",\"x\":270,\"y\":$y}"
    ask '{"cmd":"frames","n":1}'
    ask "{\"cmd\":\"touch\",\"phase\":\"move\",\"x\":$x,\"y\":$y}"
    ask '{"cmd":"frames","n":2}'
    ask "{\"cmd\":\"touch\",\"phase\":\"up\",\"x\":$x,\"y\":$y}"
    ask '{"cmd":"frames","n":45}'
    ask '{"cmd":"get","name":"GameEndDialogMng"}'
    [[ $reply == *'"active":true'* ]] && break
    drop=$((drop + 1))
  done
}

quit_game() {
  ask '{"cmd":"quit"}'
  wait "$GAME_PID" 2>/dev/null || true
}
