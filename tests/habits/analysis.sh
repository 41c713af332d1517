# What the static analysis habits share (clang_tidy.test.sh, cppcheck.test.sh source it).

# analysis_start TOOL GAME_DIR SOURCE_DIR: skips the test (77) where TOOL is missing, else sets
# build, src and db (this build's compile database) and enters the source tree.
analysis_start() {
  if ! command -v "$1" >/dev/null; then
    echo "skipped: no $1 here (Debian's package $1: scripts/deps.sh test)"
    exit 77
  fi
  build=$(cd "$2/.." && pwd)
  src=$(cd "$3" && pwd)
  db=$build/compile_commands.json
  [ -f "$db" ] || { echo "FAIL: no $db (CMAKE_EXPORT_COMPILE_COMMANDS)"; exit 1; }
  cd "$src"
}

# analysis_reasons WORD VALID HINT: the lines of the house's C and C++ holding WORD that do not
# match VALID (a suppression naming what it suppresses and saying why); fails (1) on any.
analysis_reasons() {
  local bare
  bare=$(grep -rn -E "$1" --include='*.h' --include='*.c' --include='*.cpp' \
           src tools bench tests fuzz | grep -v -E "$2" || true)
  [ -z "$bare" ] && return 0
  echo "$bare"
  echo "FAIL: a $1 above names nothing or gives no reason: write $3"
  return 1
}

# analysis_planted TOOL FILE GOT: GOT ("LINE: ID" lines) must be exactly what FILE marks on its
# lines with "// finds: ID...", else the check itself is not working: the test stops.
analysis_planted() {
  local want
  want=$(sed -n '/\/\/ finds: /{=;p}' "$2" | paste - - | sed 's|^\([0-9]*\)\t.*// finds: |\1 |' |
         awk '{ for (i = 2; i <= NF; i++) print $1 ": " $i }' | sort)
  [ "$3" = "$want" ] && return 0
  echo "FAIL: on $2 $1 found"
  echo "${3:-nothing}"
  echo "  where the file marks"
  echo "$want"
  exit 1
}
