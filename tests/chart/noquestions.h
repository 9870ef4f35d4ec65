#pragma once
// The chart tests' prompter that answers every start question with Cancel's "no answer": charts
// built through it take their defaults and ask nothing.
#include "chartdoc/plotdata.h"

namespace tvn::chart::testprompt {

using NoQuestions = chartdoc::NoAnswers;

}  // namespace tvn::chart::testprompt
