#include "trace/tracebench.h"

#include <QCoreApplication>

namespace tvn::trace {

Tracebench::Tracebench(QWidget *parent) : Tracewindow(parent)
{
    bindActions();
}

void Tracebench::notYet(const char *text)
{
    notice(QCoreApplication::translate("Tracewindow", "%1 is not available in this build.")
               .arg(QCoreApplication::translate("Tracewindow", text).trimmed()));
}

void Tracebench::signalpsd()
{
    notYet("PSD");
}
void Tracebench::transtotable()
{
    notYet("to Table");
}
void Tracebench::exportdata()
{
    notYet("ToMatFile");
}
void Tracebench::datadetrend()
{
    notYet("Detrend");
}
void Tracebench::signalreverse()
{
    notYet("Reverse");
}
void Tracebench::allpointhist()
{
    notYet("Hist");
}
void Tracebench::ivcurve()
{
    notYet("I-V");
}
void Tracebench::dropdatamultirange()
{
    notYet("dropdata");
}
void Tracebench::concatsweep()
{
    notYet("concat");
}
void Tracebench::showtrace()
{
    notYet("showtrace");
}
void Tracebench::openParmDialog()
{
    notYet("Vazizude");
}
void Tracebench::denoise()
{
    notYet("denoise");
}
void Tracebench::filter()
{
    notYet("Filter");
}
void Tracebench::fitbaseline()
{
    notYet("Baseline");
}
void Tracebench::dataeval()
{
    notYet("eval");
}
void Tracebench::superlesTimeFreq()
{
    notYet("superlets");
}
void Tracebench::transtomanual()
{
    notYet("raridovuvuzured ");
}
void Tracebench::tomusic()
{
    notYet("ToMusic ");
}

}  // namespace tvn::trace
