#pragma once
// Several generated forms share a class name ("Dialog"), so each form lives in a namespace of its
// own and is compiled with `--tr formTr`; the form compiler then calls `formTr` unqualified from
// inside that namespace, and each namespace's `formTr` restores the translation context the
// catalogue knows the form by. TVN_FORM_CONTEXT(ns, "Context") declares one.
#include "base/textcontext.h"

#define TVN_FORM_CONTEXT(ns, context)                                                                                  \
    namespace tvn::ns {                                                                                                \
    inline constexpr tvn::TextContext formTr{context};                                                                 \
    }
