#!/usr/bin/env bash
# Measures what each store earns per minute with the shopkeeper idle, for each staff set-up of
# the away income table, and writes the rates into data/templates/away_income_rates.json.
#
#   tools/measure_away_rates.sh [DATA_DIR]
#
# Each set-up is played headless from a fresh save (seed 1, no ads) with the store bought but
# for the staff the set-up leaves out, every shelf saved full (the kept stock a session leaves),
# then 10 minutes are counted (wallet and the desks' piles): idle staff sell down what is on the
# shelves and what a helper brings, and a customer at an empty shelf waits for good. The run repeats exactly; a test re-measures
# an entry. Run it after changing a store's scene, staff or prices. SHOPGAME=path picks the program.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
game="${SHOPGAME:-$root/build/app/shopgame}"
data="${1:-$root/data}"
exec "$game" --headless --measure-away-rates --data-dir "$data"
