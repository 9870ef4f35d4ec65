#pragma once
// The recording window's generated forms, each in a namespace and translation context of its own.
#include "widgets/formcontext.h"

TVN_FORM_CONTEXT(denoise, "Dialog")
TVN_FORM_CONTEXT(filterform, "FDialog")
TVN_FORM_CONTEXT(formulaform, "DateEvalDialog")
TVN_FORM_CONTEXT(ivform, "DialogIV")
TVN_FORM_CONTEXT(spanchoiceform, "Dialog_spanchoiceform")
TVN_FORM_CONTEXT(dropdataform, "Dialog_dropdata")
TVN_FORM_CONTEXT(extractoptions, "ParmDialog")

#undef TVN_FORM_CONTEXT

#ifndef Q_MOC_RUN
#include "ui_denoiseform.h"
#include "ui_dropdataform.h"
#include "ui_extractoptionsform.h"
#include "ui_filterform.h"
#include "ui_formulaform.h"
#include "ui_ivform.h"
#include "ui_spanchoiceform.h"
#endif
