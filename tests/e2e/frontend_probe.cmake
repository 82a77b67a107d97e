# The probe core that the frontends' probe tests load: Kelvane Probe, the
# unsanitized one (frontends load it into their own process, which cannot
# take the sanitizer runtime). The scripts run it with KELVANE_PROBE_TRACE=1,
# so it logs every answer and reading raw.
include_guard(GLOBAL)
set(KELVANE_FRONTEND_PROBE ${KELVANE_FOREIGN_PROBE})
