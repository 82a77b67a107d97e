# Sourced where Kelvane Probe's reports are compared (the frontends' probe
# tests, the guide's check). probe_verdicts REPORT prints "ID VERDICT" for
# each row of the report's table, in its order.
probe_verdicts() { sed -n 's/^| `\([a-z-]*\)` | \([a-z-]*\) | .*/\1 \2/p' "$1"; }
