#pragma once
// The baseline-fit form: family and method choice, data range, segment length, subtract or keep,
// and one parameter page per method of every family (baselineform.ui). The dialog that uses it
// reads the widgets by object name.
#ifndef Q_MOC_RUN
#include "ui_baselineform.h"
#endif
