#pragma once
// The sheet dialogs' generated forms. Each form is a class in a namespace of its own (several
// share a name), and uic calls `formTr` from inside that namespace, which restores the catalogue
// context the form is known by.
#include <QCoreApplication>
#include <QString>

#define TVN_SHEET_FORM(ns, context)                                                                                    \
    namespace tvn::ns {                                                                                                \
    inline QString formTr(const char *text, const char *disambiguation = nullptr)                                      \
    {                                                                                                                  \
        return QCoreApplication::translate(context, text, disambiguation);                                             \
    }                                                                                                                  \
    }

TVN_SHEET_FORM(seekswapform, "Seekswapform")
TVN_SHEET_FORM(exprform, "QueryDialog")
TVN_SHEET_FORM(retitleform, "Dialog_retitleform")
TVN_SHEET_FORM(synthsheetform, "Dialog_generate_table")
TVN_SHEET_FORM(joinform, "Joinform")
TVN_SHEET_FORM(stackform, "Stackform")
TVN_SHEET_FORM(crosstabform, "Dialogcrosstabform")
TVN_SHEET_FORM(meltform, "Dialogmeltform")
TVN_SHEET_FORM(rampform, "Dialog_rampform")
TVN_SHEET_FORM(rescaleform, "Dialog")
TVN_SHEET_FORM(statehopform, "Dialog_statehopform")

#undef TVN_SHEET_FORM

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
