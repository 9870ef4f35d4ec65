#include "toolboxdlg/extractdialog.h"

#include <cmath>
#include <limits>

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QRadioButton>

#include "base/dictread.h"
#include "toolbox/eventfinder.h"
#include "toolbox/signalextraction.h"
#include "widgets/formcontext.h"
#include "widgets/typednumber.h"

// The detection form of the toolbox serves here unchanged, under its own catalogue context.
TVN_FORM_CONTEXT(detectsetup, "Dialog")
#ifndef Q_MOC_RUN
#include "ui_detectsetup.h"
#endif

namespace tvn::toolboxdlg {

namespace {

const QString kRowStyle = QStringLiteral("QAbstractItemView::item {height: 30px}");
// height of the data-range strip a recording window's dialog adds
constexpr int kRangeStrip = 34;

void styleList(QComboBox *box)
{
    box->setStyleSheet(kRowStyle);
    box->setView(new QListView(box));
}

}  // namespace

Extractdialog::Extractdialog(QWidget *parent, const std::optional<Dict> &tempparm,
                             const std::optional<std::pair<double, double>> &initlevel, Opener opener)
    : QDialog(parent), m_form(std::make_unique<detectsetup::Ui_Dialog>())
{
    detectsetup::Ui_Dialog &f = *m_form;
    f.setupUi(this);
    setWindowTitle(QStringLiteral("Vazizude Analysis"));
    setWindowModality(Qt::ApplicationModal);
    setWindowIcon(QIcon(QStringLiteral(":/blue/line_blue.svg")));
    _setModel();
    if (opener == Opener::RecordingWindow)
        addRangeChoice();
    f.checkBox_resampling->setEnabled(false);
    f.doubleSpinBox_ignortime->setEnabled(false);
    f.doubleSpinBox_fluctuation->setValue(10);
    styleList(f.comboBox_signalDirection);
    styleList(f.comboBox_filterNum);
    connect(f.sf_wl, &QSpinBox::valueChanged, this, &Extractdialog::checkinput);
    f.sf_wl->setToolTip(QStringLiteral("'window_length' must be a positive odd integer!"));
    f.sf_po->setToolTip(QStringLiteral("'polyorder' must be less than 'window_length'!"));
    widgets::refuseTypedCommasAtOk(this, f.buttonBox);
    // connected after the box is filled, so filling it does not run the model switch
    connect(f.comboBox_model, &QComboBox::currentIndexChanged, this, &Extractdialog::setwidgetmodel);
    // the engine's own table, so the label the record carries is always one it knows
    cutofffreq = toolbox::cutofffreq();
    f.comboBox_filterNum->addItems(cutofffreq.keys());
    if (tempparm)
        _initInput(*tempparm);
    else if (initlevel)
        autosetup(initlevel->first, initlevel->second);
    setwidgetmodel();
}

Extractdialog::~Extractdialog() = default;

void Extractdialog::_setModel()
{
    // the detectors in their table's order, then the cut without a detector
    modeltext.clear();
    for (const toolbox::DetectorEntry &row : toolbox::detectorTable())
        modeltext << row.key;
    modeltext << QStringLiteral("cutsignal");
    QComboBox *box = m_form->comboBox_model;
    box->addItems(modeltext);
    // The form holds the box to 100 pixels, which cut "singleStepOriginal" to "singleStepOri…":
    // the box takes the width of its longest name.
    box->setMaximumWidth(QWIDGETSIZE_MAX);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->setMinimumWidth(box->sizeHint().width());
    // the number boxes beside it give way down to the 80 pixels the advanced inputs have
    for (QDoubleSpinBox *spin : {m_form->doubleSpinBox_baseline, m_form->doubleSpinBox_Threhold,
                                 m_form->doubleSpinBox_fluctuation, m_form->doubleSpinBox_fluctuation2})
        spin->setMinimumWidth(80);
    box->setStyleSheet(kRowStyle);
    auto *view = new QListView(box);
    box->setView(view);
    view->setFixedWidth(150);
}

void Extractdialog::addRangeChoice()
{
    detectsetup::Ui_Dialog &f = *m_form;
    modeltext << QStringLiteral("manual");
    f.comboBox_model->addItem(modeltext.last());
    // a strip of its own between the preprocessing and the general setup, as the options forms
    // of the recording window place the data range
    auto *strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("frame_range"));
    strip->setFixedHeight(kRangeStrip);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(12, 0, 12, 0);
    auto *label = new QLabel(tr("Data Range"), strip);
    label->setObjectName(QStringLiteral("label_range"));
    m_betweenCursors = new QRadioButton(tr("In Cursor"), strip);
    m_betweenCursors->setObjectName(QStringLiteral("radioButton_betweenCursors"));
    m_wholeTrace = new QRadioButton(tr("Full Trace"), strip);
    m_wholeTrace->setObjectName(QStringLiteral("radioButton_wholeTrace"));
    // the whole trace unless the user picks the range, as before the choice was offered
    m_wholeTrace->setChecked(true);
    row->addWidget(label);
    row->addStretch();
    row->addWidget(m_betweenCursors);
    row->addWidget(m_wholeTrace);
    f.verticalLayout_4->insertWidget(f.verticalLayout_4->indexOf(f.frameS2), strip);
    setMaximumHeight(maximumHeight() + kRangeStrip);
}

void Extractdialog::autosetup(double baseline, double threhold)
{
    m_form->doubleSpinBox_Threhold->setValue(threhold);
    m_form->doubleSpinBox_baseline->setValue(baseline);
}

void Extractdialog::_initInput(const Dict &parm)
{
    detectsetup::Ui_Dialog &f = *m_form;
    // A record of an earlier run; an entry it lacks keeps the widget's value, and a model name
    // the box does not list keeps the current model rather than leaving the box without one.
    if (const int index = int(modeltext.indexOf(readText(parm, "model", QString()))); index >= 0)
        f.comboBox_model->setCurrentIndex(index);
    f.doubleSpinBox_Threhold->setValue(readNumber(parm, "stepThrehold", f.doubleSpinBox_Threhold->value()));
    f.doubleSpinBox_baseline->setValue(readNumber(parm, "baseLine", f.doubleSpinBox_baseline->value()));
    f.doubleSpinBox_fluctuation->setValue(readNumber(parm, "fluctuation", f.doubleSpinBox_fluctuation->value()));
    f.doubleSpinBox_fluctuation2->setValue(readNumber(parm, "fluctuation2", f.doubleSpinBox_fluctuation2->value()));
    const Dict pre = parm.dict(QStringLiteral("prepareParm"));
    f.checkBox_isFilter->setChecked(readBool(pre, "filterChecked", f.checkBox_isFilter->isChecked()));
    f.comboBox_filterNum->setCurrentText(readText(pre, "filterNum", f.comboBox_filterNum->currentText()));
    f.doubleSpinBox_StopDiff->setValue(readNumber(parm, "end_th", f.doubleSpinBox_StopDiff->value()));
    f.spinBox_BaseNum->setValue(int(readInteger(parm, "base_num", f.spinBox_BaseNum->value())));
    f.spinBox_StopNum->setValue(int(readInteger(parm, "end_num", f.spinBox_StopNum->value())));
    f.comboBox_signalDirection->setCurrentIndex(
        readBool(parm, "is_up", f.comboBox_signalDirection->currentIndex() != 0) ? 1 : 0);
    f.checkBox_wavelets->setChecked(readBool(pre, "waveletChecked", f.checkBox_wavelets->isChecked()));
    f.spinBox_ClusterNum->setValue(int(readInteger(parm, "clusterNum", f.spinBox_ClusterNum->value())));
    f.spinBox_KernelSize->setValue(int(readInteger(parm, "kernelSize", f.spinBox_KernelSize->value())));
    f.spinBox_Sigma->setValue(int(readInteger(parm, "sigma", f.spinBox_Sigma->value())));
    f.checkBox_issavgolfilter->setChecked(readBool(pre, "savgolfilterchecked", f.checkBox_issavgolfilter->isChecked()));
    f.sf_wl->setValue(int(readInteger(pre, "window_length", f.sf_wl->value())));
    f.sf_po->setValue(int(readInteger(pre, "polyorder", f.sf_po->value())));
    // minus infinity ("no limit") shows as the box's minimum, 0, and reads back the same way
    f.doubleSpinBox_ignortime->setValue(readNumber(parm, "timethrehold", f.doubleSpinBox_ignortime->value()));
    if (m_betweenCursors)
        (readBool(parm, "spanchoiceform", false) ? m_betweenCursors : m_wholeTrace)->setChecked(true);
    update();
}

Dict Extractdialog::getInput() const
{
    const detectsetup::Ui_Dialog &f = *m_form;
    Dict d;
    d.insert(QStringLiteral("model"), modeltext.value(f.comboBox_model->currentIndex()));
    d.insert(QStringLiteral("initialTime"), qlonglong(0));
    d.insert(QStringLiteral("stepThrehold"), f.doubleSpinBox_Threhold->value());
    d.insert(QStringLiteral("baseLine"), f.doubleSpinBox_baseline->value());
    d.insert(QStringLiteral("fluctuation"), f.doubleSpinBox_fluctuation->value());
    d.insert(QStringLiteral("fluctuation2"), f.doubleSpinBox_fluctuation2->value());
    d.insert(QStringLiteral("end_th"), f.doubleSpinBox_StopDiff->value());
    d.insert(QStringLiteral("base_num"), qlonglong(f.spinBox_BaseNum->value()));
    d.insert(QStringLiteral("end_num"), qlonglong(f.spinBox_StopNum->value()));
    d.insert(QStringLiteral("is_up"), f.comboBox_signalDirection->currentIndex() != 0);
    d.insert(QStringLiteral("clusterNum"), qlonglong(f.spinBox_ClusterNum->value()));
    d.insert(QStringLiteral("kernelSize"), qlonglong(f.spinBox_KernelSize->value()));
    d.insert(QStringLiteral("sigma"), qlonglong(f.spinBox_Sigma->value()));
    const double ignore = f.doubleSpinBox_ignortime->value();
    d.insert(QStringLiteral("timethrehold"), ignore == 0 ? -std::numeric_limits<double>::infinity() : ignore);
    Dict pre;
    pre.insert(QStringLiteral("waveletChecked"), f.checkBox_wavelets->isChecked());
    pre.insert(QStringLiteral("filterChecked"), f.checkBox_isFilter->isChecked());
    pre.insert(QStringLiteral("filterNum"), f.comboBox_filterNum->currentText());
    pre.insert(QStringLiteral("savgolfilterchecked"), f.checkBox_issavgolfilter->isChecked());
    pre.insert(QStringLiteral("window_length"), qlonglong(f.sf_wl->value()));
    pre.insert(QStringLiteral("polyorder"), qlonglong(f.sf_po->value()));
    d.insert(QStringLiteral("prepareParm"), pre.toVariant());
    if (m_betweenCursors)
        d.insert(QStringLiteral("spanchoiceform"), m_betweenCursors->isChecked());
    return d;
}

void Extractdialog::setwidgetmodel()
{
    detectsetup::Ui_Dialog &f = *m_form;
    const int index = f.comboBox_model->currentIndex();
    f.doubleSpinBox_fluctuation2->setEnabled(false);
    // one row per group of models: advanced frame shown; Baseline, Threhold, fluctuation,
    // fluctuation2, ignore time; then the advanced boxes (ClusterNum, Kernel Size, sigma,
    // BaseLineNum, StopNum, StopDiff). -1 leaves a widget as the previous model left it.
    struct Row {
        bool advanced;
        int general[5];
        int extra[6];
    };
    static const Row single{false, {1, 1, 1, 0, -1}, {-1, -1, -1, -1, -1, -1}};
    static const Row multi{false, {1, 1, 1, 1, 1}, {-1, -1, -1, -1, -1, -1}};
    static const Row idms{false, {0, 0, 1, 0, 0}, {-1, -1, -1, -1, -1, -1}};
    static const Row faraday{true, {1, 1, 1, 0, 0}, {0, 0, 0, 1, 1, 1}};
    static const Row kmeans{true, {1, 1, 1, 0, 0}, {1, 1, 0, 0, 0, 0}};
    static const Row jump{true, {0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}};
    const Row *row = nullptr;
    switch (index) {
    case 3:
    case 4:
        row = &multi;
        break;
    case 5:
        row = &idms;
        break;
    case 6:
        row = &faraday;
        break;
    case 7:
        row = &kmeans;
        break;
    case 8:
        row = &jump;
        break;
    default:
        row = &single;
    }
    QWidget *const general[5] = {f.doubleSpinBox_baseline, f.doubleSpinBox_Threhold, f.doubleSpinBox_fluctuation,
                                 f.doubleSpinBox_fluctuation2, f.doubleSpinBox_ignortime};
    QWidget *const extra[6] = {f.spinBox_ClusterNum, f.spinBox_KernelSize, f.spinBox_Sigma,
                               f.spinBox_BaseNum,    f.spinBox_StopNum,    f.doubleSpinBox_StopDiff};
    f.frameS3->setVisible(row->advanced);
    for (int i = 0; i < 5; ++i)
        if (row->general[i] >= 0)
            general[i]->setEnabled(row->general[i] == 1);
    for (int i = 0; i < 6; ++i)
        if (row->extra[i] >= 0)
            extra[i]->setEnabled(row->extra[i] == 1);
    updatezise();
}

void Extractdialog::updatezise()
{
    const int strip = m_betweenCursors ? kRangeStrip : 0;
    if (m_form->frameS3->isHidden())
        resize(350, 450 + strip);
    else
        resize(350, 600 + strip);
    updateGeometry();
}

void Extractdialog::checkinput()
{
    if (m_form->sf_wl->value() % 2 == 0)
        m_form->sf_wl->setValue(m_form->sf_wl->value() + 1);
}

std::optional<Dict> Extractdialog::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return getInput();
}

}  // namespace tvn::toolboxdlg
