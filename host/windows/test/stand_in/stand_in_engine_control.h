/* What the host's tests ask of the stand-in engine. Whole-program runs are
 * set up through the environment instead:
 *   KELVO_STAND_IN_JOURNAL            append every journal line to this file
 *   KELVO_STAND_IN_FAIL_VIEW          "1": the view cannot be made
 *   KELVO_STAND_IN_CLOSE_ON_FRAME     "1": close the top-level window after the first frame
 *   KELVO_STAND_IN_DPI                the DPI every monitor answers (96 when unset) */
#ifndef KELVO_STAND_IN_ENGINE_CONTROL_H_
#define KELVO_STAND_IN_ENGINE_CONTROL_H_

#include "kelvo_engine.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Forgets the journal and every setting. */
KELVO_ENGINE_EXPORT void KelvoStandInReset(void);
KELVO_ENGINE_EXPORT void KelvoStandInSetMonitorDpi(unsigned int dpi);
/* The monitor of the last DPI query. */
KELVO_ENGINE_EXPORT void* KelvoStandInLastDpiMonitor(void);
KELVO_ENGINE_EXPORT void KelvoStandInFailViewCreation(int fail);
/* The engine handles `message` from now on, answering `result`. */
KELVO_ENGINE_EXPORT void KelvoStandInClaimMessage(unsigned int message, KelvoMessageResult result);
/* How often the host offered `message` to the engine. */
KELVO_ENGINE_EXPORT int KelvoStandInOfferedCount(unsigned int message);
/* Draws another frame of the live view (posted, as a real frame would be). */
KELVO_ENGINE_EXPORT void KelvoStandInDrawFrame(void);
/* The journal: one line per thing the host asked, in order. */
KELVO_ENGINE_EXPORT size_t KelvoStandInJournalSize(void);
KELVO_ENGINE_EXPORT const char* KelvoStandInJournalLine(size_t index);

#ifdef __cplusplus
}
#endif

#endif
