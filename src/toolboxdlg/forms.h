#pragma once
// The generated forms of the toolbox dialogs, each in a namespace of its own (several forms share
// a class name) and translated in the context named after its top-level object.
#include "widgets/formcontext.h"

TVN_FORM_CONTEXT(waveletoptions, "Dialog_Superlets")
TVN_FORM_CONTEXT(spectrogramsetup, "DialogSTFT")
TVN_FORM_CONTEXT(pixelmapsetup, "Dialogrcplot")
TVN_FORM_CONTEXT(spectrumoptions, "Dialog")
TVN_FORM_CONTEXT(tablesavesetup, "DialogExportTB")
TVN_FORM_CONTEXT(tracesavesetup, "DialogExportRawdata")

#ifndef Q_MOC_RUN
#include "ui_pixelmapsetup.h"
#include "ui_spectrogramsetup.h"
#include "ui_spectrumoptions.h"
#include "ui_tablesavesetup.h"
#include "ui_tracesavesetup.h"
#include "ui_waveletoptions.h"
#endif
