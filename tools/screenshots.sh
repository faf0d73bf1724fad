#!/usr/bin/env bash
# Pictures of the main window on the demo book in each language, and in Russian of each kind of
# element tree, taken under Xvfb:
#   tools/screenshots.sh OUTPUT_FOLDER
# Each run uses a settings folder of its own, so that the user's settings stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${ZEMVIK_BUILD_DIR:-build}
OUT=$(realpath -m "${1:?output folder}")
mkdir -p "$OUT"
UDL=$("$BUILD/program/zemvik-demo" "$OUT/book")
# The options word: 0x212180 by default; bit 23 Ukrainian, bit 24 English.
declare -A OPTIONS=([rus]=2171264 [ukr]=10559872 [eng]=18948480)
for lang in rus ukr eng; do
  CONFIG=$(mktemp -d)
  mkdir -p "$CONFIG/Morvat/Земвик 7.4"
  printf '[Options]\nGeneric=%s\n' "${OPTIONS[$lang]}" > "$CONFIG/Morvat/Земвик 7.4/Бухгалтерия (SQL).ini"
  XDG_CONFIG_HOME=$CONFIG xvfb-run -a -s "-screen 0 1100x760x24" bash -c "
    \"$BUILD/program/zemvik\" \"$UDL\" & pid=\$!
    sleep \${ZEMVIK_SHOT_DELAY:-4}
    # The chart of accounts: the second entry of the view bar.
    if command -v xdotool >/dev/null; then xdotool mousemove 60 521 click 1; sleep 1; fi
    import -window root \"$OUT/main-$lang.png\"
    # In Russian also each kind of tree (its button on the view bar), with its first item opened.
    if [ $lang = rus ] && command -v xdotool >/dev/null; then
      for k in 1 2 3 4 5 6 7 8; do
        xdotool mousemove 60 \$((473 + 24 * k)) click 1; sleep 1
        xdotool mousemove 120 106 click 1 key Right; sleep 1
        import -window root \"$OUT/tree\$k-$lang.png\"
      done
    fi
    kill \$pid" 2>/dev/null
  rm -rf "$CONFIG"
  echo "$OUT/main-$lang.png"
done
