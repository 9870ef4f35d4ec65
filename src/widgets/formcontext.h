#pragma once
// Several generated forms share a class name ("Dialog"), so each form lives in a namespace of its
// own and is compiled with `--tr formTr`; the form compiler then calls `formTr` unqualified from
// inside that namespace, and each namespace's `formTr` restores the translation context the
// catalogue knows the form by. TVN_FORM_CONTEXT(ns, "Context") declares one.
#include <QCoreApplication>
#include <QString>

#define TVN_FORM_CONTEXT(ns, context)                                                                                  \
    namespace tvn::ns {                                                                                                \
    inline QString formTr(const char *text, const char *disambiguation = nullptr)                                      \
    {                                                                                                                  \
        return QCoreApplication::translate(context, text, disambiguation);                                             \
    }                                                                                                                  \
    }
