#pragma once
// Several generated forms share a class name ("Dialog"), so each form lives in a namespace of its
// own; the form compiler then calls `formTr` unqualified from inside that namespace, and each
// namespace's `formTr` restores the translation context the catalogue knows the form by.
#include <QCoreApplication>
#include <QString>

#define TVN_FORM_CONTEXT(ns, context)                                                                                  \
    namespace tvn::ns {                                                                                                \
    inline QString formTr(const char *text, const char *disambiguation = nullptr)                                      \
    {                                                                                                                  \
        return QCoreApplication::translate(context, text, disambiguation);                                             \
    }                                                                                                                  \
    }

TVN_FORM_CONTEXT(denoise, "Dialog")
TVN_FORM_CONTEXT(filterform, "FDialog")
TVN_FORM_CONTEXT(formulaform, "DateEvalDialog")
TVN_FORM_CONTEXT(ivform, "DialogIV")
TVN_FORM_CONTEXT(spanchoiceform, "Dialog_spanchoiceform")
TVN_FORM_CONTEXT(dropdataform, "Dialog_dropdata")
TVN_FORM_CONTEXT(extractoptions, "ParmDialog")

#undef TVN_FORM_CONTEXT

#include "ui_denoiseform.h"
#include "ui_dropdataform.h"
#include "ui_extractoptionsform.h"
#include "ui_filterform.h"
#include "ui_formulaform.h"
#include "ui_ivform.h"
#include "ui_spanchoiceform.h"
