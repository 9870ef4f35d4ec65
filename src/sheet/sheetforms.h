#pragma once
// The sheet dialogs' generated forms. Each form is a class in a namespace of its own (several
// share a name), and uic calls `formTr` from inside that namespace, which restores the catalogue
// context the form is known by.
#include "widgets/formcontext.h"

TVN_FORM_CONTEXT(seekswapform, "Seekswapform")
TVN_FORM_CONTEXT(exprform, "QueryDialog")
TVN_FORM_CONTEXT(retitleform, "Dialog_retitleform")
TVN_FORM_CONTEXT(synthsheetform, "Dialog_generate_table")
TVN_FORM_CONTEXT(joinform, "Joinform")
TVN_FORM_CONTEXT(stackform, "Stackform")
TVN_FORM_CONTEXT(crosstabform, "Dialogcrosstabform")
TVN_FORM_CONTEXT(meltform, "Dialogmeltform")
TVN_FORM_CONTEXT(rampform, "Dialog_rampform")
TVN_FORM_CONTEXT(rescaleform, "Dialog")
TVN_FORM_CONTEXT(statehopform, "Dialog_statehopform")

#undef TVN_FORM_CONTEXT

#ifndef Q_MOC_RUN
#include "ui_crosstabform.h"
#include "ui_exprform.h"
#include "ui_joinform.h"
#include "ui_meltform.h"
#include "ui_rampform.h"
#include "ui_rescaleform.h"
#include "ui_retitleform.h"
#include "ui_seekswapform.h"
#include "ui_stackform.h"
#include "ui_statehopform.h"
#include "ui_synthsheetform.h"
#endif
