#!/usr/bin/env bash
# The sound report's measures on signals of known figures: loudness (EBU's reference tones and
# gating), mono fold-down, spectrum shares and centroid, and finding an effect in a mix.
# Usage: sound_measures.test.sh GAME_DIR SOURCE_DIR
set -euo pipefail
exec timeout 120 /usr/bin/python3 "$2/tools/sound_report/sound_report.py" --self-test
