#pragma once
// The recording viewer the controller opens: the recording window with the viewer's processing
// slots. Until the processing operations exist, each of them answers with a notice.
#include "trace/tracewindow.h"

namespace tvn::trace {

class Tracebench : public Tracewindow {
    Q_OBJECT
public:
    explicit Tracebench(QWidget *parent = nullptr);

public slots:
    void signalpsd();
    void transtotable();
    void exportdata();
    void datadetrend();
    void signalreverse();
    void allpointhist();
    void ivcurve();
    void dropdatamultirange();
    void concatsweep();
    void showtrace();
    void openParmDialog();
    void denoise();
    void filter();
    void fitbaseline();
    void dataeval();
    void superlesTimeFreq();
    void transtomanual();
    void tomusic();

private:
    void notYet(const char *text);
};

}  // namespace tvn::trace
