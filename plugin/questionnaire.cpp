// The questionnaire object: its caption and type. The dialog builder and the
// answer writer live in questionnaire/.
#include "plugin/questionnaire.h"

Questionnaire::Questionnaire(LPSLOT h) : Plugin(h) { VnCaption("Dantrel"); }
