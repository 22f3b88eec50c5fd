#!/usr/bin/env bash
# Regenerates the parts of the sample tree that the library itself writes: the ZAQR and ZAQE
# project trees with their information files, and the ZAQKYN and ZAQKYM project folders, all
# created and filled through dtesk. The ZAQM project and the UNIV cabinet folder (zaqm/, univ/)
# are kept as they are.
#
#   examples/make_examples.sh [path/to/dtesk]     (default: build/release/bin/dtesk)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
dtesk="$(realpath "${1:-$here/../build/release/bin/dtesk}")"
cd "$here"

rm -rf ZAQR ZAQ zaqkyn zaqkym

# A plain program file: header block (length 41: title record, CPU record, end mark), second
# block (4 bytes), then records that repeat their length byte at the end.
program() {  # title(32 chars) cpu-code-bytes
  printf '\x29\x00\x22\x01%-32s\x04\x02%b\xff' "$1" "$2"
  printf '\x04\x00\x00\x00'
  printf '\x06LD X\x06\x07AND Y\x07\x06ST Z\x06'
}

# ZAQR: a plant project with two sub-projects below ZAQR\USR, program and parameter files, and
# one program kept packed on disk.
"$dtesk" -f zaqr new . PLANT1 --title "Bottling plant" >/dev/null
"$dtesk" -f zaqr new ZAQR/USR/PLANT1 CPU1 --level 2 --cpu 0x21 --title "Filler line" >/dev/null
"$dtesk" -f zaqr new ZAQR/USR/PLANT1 CPU2 --level 2 --cpu 0x23 --title "充填ライン 2" >/dev/null
"$dtesk" -f zaqr new . STORE --title "Cold store" >/dev/null
program "Filler main" '\x12\x00' | "$dtesk" -f zaqr put ZAQR/USR/PLANT1/CPU1/ 5 MAIN >/dev/null
program "Filler rinse" '\x12\x00' | "$dtesk" -f zaqr put ZAQR/USR/PLANT1/CPU1/ 5 RINSE >/dev/null
printf 'SPEED=120\r\nLIMIT=4\r\n' | "$dtesk" -f zaqr put ZAQR/USR/PLANT1/CPU1/ 1 param >/dev/null
program "Capper main" '\x14\x00' > capper.plain
"$dtesk" -f zaqr pack capper.plain --kind 5 -o ZAQR/USR/PLANT1/CPU2/MAIN.cuv >/dev/null
rm capper.plain

# ZAQE: a mixer project below ZAQ\USR with a controller sub-project and a motion sub-project.
"$dtesk" -f zaqe new . MIXER --title "Paint mixer" >/dev/null
"$dtesk" -f zaqe new ZAQ/USR/MIXER DOSING --level 2 --cpu 1 --title "Dosing station" \
  --title2 "Station A" >/dev/null
"$dtesk" -f zaqe new ZAQ/USR/MIXER AXES --level 2 --cpu 23 --title "Conveyor axes" >/dev/null
printf 'dosing main sequence\r\n' | "$dtesk" -f zaqe put ZAQ/USR/MIXER/DOSING/ 5 MAIN >/dev/null
printf 'dosing sub sequence\r\n' | "$dtesk" -f zaqe put ZAQ/USR/MIXER/DOSING/ 5 SUB1 >/dev/null
printf 'valves\r\n' | "$dtesk" -f zaqe put ZAQ/USR/MIXER/DOSING/ 67 VALVES >/dev/null
printf 'axis table\r\n' | "$dtesk" -f zaqe put ZAQ/USR/MIXER/AXES/ 79 TRACK >/dev/null

# ZAQKYN and ZAQKYM: folders of projects, each a set of files sharing one base name.
"$dtesk" -f zaqkyn new . zaqkyn >/dev/null
program "Press program" '\x41\x00' | "$dtesk" -f zaqkyn put zaqkyn/ 5 PRESS >/dev/null
printf 'press devices\r\n' | "$dtesk" -f zaqkyn put zaqkyn/ 64 PRESS >/dev/null
printf 'press values\r\n' | "$dtesk" -f zaqkyn put zaqkyn/ 67 PRESS >/dev/null
program "Lift program" '\x42\x00' | "$dtesk" -f zaqkyn put zaqkyn/ 5 LIFT >/dev/null
"$dtesk" -f zaqkym new . zaqkym >/dev/null
program "Oven program" '\x45\x00' | "$dtesk" -f zaqkym put zaqkym/ 5 OVEN >/dev/null
printf 'oven devices\r\n' | "$dtesk" -f zaqkym put zaqkym/ 64 OVEN >/dev/null
printf 'oven values\r\n' | "$dtesk" -f zaqkym put zaqkym/ 67 OVEN >/dev/null

echo "sample tree regenerated in $here"
