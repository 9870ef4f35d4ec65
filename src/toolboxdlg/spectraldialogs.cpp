/*
 * Gathers the settings of the spectral analyses in modal dialogs and hands each back as a nested
 * record. A subclass constructor builds its form, passes the shared widgets to prepare() and
 * registers its numeric fields with addWholeField(); that order matters, since the pointers exist
 * only after setupUi(). getValue() runs the dialog, accept() holds it open until invalidReason()
 * comes back empty, and then getparm() reads the widgets and wraps them through record(). The list
 * of registered fields is the shared state: validation and reading both go through it.
 */
#include "toolboxdlg/spectraldialogs.h"

#include <limits>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QIntValidator>

#include "base/errors.h"
#include "dsp/spectral.h"
#include "toolboxdlg/dialogsupport.h"
#include "widgets/typednumber.h"

namespace tvn::toolboxdlg::optionboxes {

// One page serves the power spectrum, STFT, superlet and recurrence dialogs alike, as none of them
// replaces openDocumentation().
QUrl SpectralDialog::documentationUrl()
{
    return QUrl(QStringLiteral("https://docs.scipy.org/doc/scipy/reference/generated/scipy.signal.periodogram.html"));
}

// Needs a finished form, because the pointers in `common` are dereferenced here and kept for
// record(). `title` is the untranslated source text; the constructors mark it with
// QT_TRANSLATE_NOOP under the same context that is looked up here, and a differing context would
// leave the title untranslated.
void SpectralDialog::prepare(const char *title, const QString &defaultsPath, const Common &common)
{
    m_common = common;
    // exec() in getValue() still makes the dialog modal while it runs.
    setWindowModality(Qt::NonModal);
    setWindowTitle(QCoreApplication::translate("RaridovuVuzuRedUi", title));
    common.folder->setText(defaultsPath);
    connect(common.browse, &QToolButton::clicked, this, &SpectralDialog::getpath);
    connect(common.figure, &QCheckBox::stateChanged, this, &SpectralDialog::updatestate);
    connect(common.file, &QCheckBox::stateChanged, this, &SpectralDialog::updatestate);
}

// Both bounds must fit in an int, because the validator receives them cast, while whole() compares
// against the full qlonglong values.
void SpectralDialog::addWholeField(QLineEdit *edit, const char *name, qlonglong lo, qlonglong hi)
{
    // Whole fields of at least 1: such values fail in the spectral step.
    // The validator keeps typing within the range; accept() catches what it lets through while
    // typing (an empty field, a lone sign, a number below the range's start).
    edit->setValidator(widgets::numberRule(new widgets::CommaKeepingRule<QIntValidator>(int(lo), int(hi), edit)));
    m_whole.push_back({edit, QString::fromLatin1(name), lo, hi});
}

// Finds the range by the widget's address, so a field must be registered before it is read. With a
// range of 1 to 16777216, " 256 " yields 256, whereas "", "0" and a number too large for 64 bits
// throw with the text as typed.
qlonglong SpectralDialog::whole(const QLineEdit *edit) const
{
    for (const WholeField &f : m_whole)
        if (f.edit == edit) {
            bool ok = false;
            const qlonglong v = edit->text().trimmed().toLongLong(&ok);
            if (!ok || v < f.lo || v > f.hi)
                throw ValueError(tr("%1 must be a whole number from %2 to %3 (got '%4').")
                                     .arg(f.name)
                                     .arg(f.lo)
                                     .arg(f.hi)
                                     .arg(edit->text()));
            return v;
        }
    // Reached when a getparm() reads a field that its constructor never registered.
    throw ValueError(QStringLiteral("not a whole-number field"));
}

// Runs the same conversion as getparm() and discards the numbers, so the two cannot disagree.
// Fields are tried in the order of registration and the first failure supplies the message.
QString SpectralDialog::invalidReason() const
{
    try {
        for (const WholeField &f : m_whole)
            (void)whole(f.edit);
    } catch (const Error &e) {
        return e.message();
    }
    return {};
}

Dict SpectralDialog::record(const char *innerKey, const Dict &inner) const
{
    Dict d;
    // The source is stored as its position in the box, so reordering the form's items changes what
    // the record means.
    d.insert(QStringLiteral("input"), qlonglong(m_common.input->currentIndex()));
    d.insert(QStringLiteral("tofigure"), m_common.figure->isChecked());
    d.insert(QStringLiteral("tofile"), m_common.file->isChecked());
    d.insert(QStringLiteral("folder"), m_common.folder->text());
    d.insert(QStringLiteral("suffix"), m_common.suffix->currentText());
    d.insert(QString::fromLatin1(innerKey), inner.toVariant());
    return d;
}

void SpectralDialog::updatestate()
{
    // setChecked() fires stateChanged and enters this slot again; the second pass finds the figure
    // box checked and ends there.
    if (!m_common.figure->isChecked() && !m_common.file->isChecked())
        m_common.figure->setChecked(true);
}

void SpectralDialog::getpath()
{
    // parented, so the chooser cannot open behind this modal dialog
    const QString folder = dialogs->existingDirectory(this, QString(), QString());
    // Cancelling the chooser gives an empty path, which leaves the folder as it was.
    if (!folder.isEmpty())
        m_common.folder->setText(folder);
}

void SpectralDialog::accept()
{
    if (const QString comma = widgets::typedCommaRefusal(this); !comma.isEmpty())
        return toolboxdlg::warnUser(*dialogs, this, windowTitle(), comma);
    // A virtual call, so a subclass can add checks across several fields.
    if (const QString why = invalidReason(); !why.isEmpty())
        return toolboxdlg::warnUser(*dialogs, this, windowTitle(), why);
    QDialog::accept();
}

std::optional<Dict> SpectralDialog::getValue()
{
    widgets::keepTypedCommas(this);  // the subclass's form is built by now
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    // accept() has already tried each registered field, so whole() does not throw here after OK.
    return getparm();
}

void SpectralDialog::openDocumentation()
{
    QDesktopServices::openUrl(documentationUrl());
}

bool SpectralDialog::event(QEvent *event)
{
    if (event->type() == QEvent::EnterWhatsThisMode)
        openDocumentation();
    // The event is passed on, so What's-This mode still starts normally.
    return QDialog::event(event);
}

namespace {

// Only windows the spectral code builds from the name alone, so every listed name runs.
void fillWindows(QComboBox *box)
{
    box->addItems(dsp::windowNames());
    box->setCurrentText(QStringLiteral("hanning"));
}

// The largest bound that survives the cast to int in addWholeField().
constexpr qlonglong kIntMax = std::numeric_limits<int>::max();

}  // namespace

SpectrumoptionsEditerDialog::SpectrumoptionsEditerDialog(QWidget *parent, const QString &defaultsPath)
    : SpectralDialog(parent)
{
    setupUi(this);
    // The braces fill Common by position: input, figure, file, folder, browse, suffix. The two
    // check boxes share a type, so swapping them would compile and exchange the outputs.
    prepare(QT_TRANSLATE_NOOP("RaridovuVuzuRedUi", "PSD Analysis Setup"), defaultsPath,
            {comboBox_input, checkBox, checkBox_2, lineEdit, toolButton, comboBox_suffix});
    fillWindows(comboBox_window);
    addWholeField(lineEdit_nfft, "nfft", 1, kMaxSpectralLength);
}

Dict SpectrumoptionsEditerDialog::getparm() const
{
    Dict inner;
    inner.insert(QStringLiteral("window"), comboBox_window->currentText());
    inner.insert(QStringLiteral("nfft"), whole(lineEdit_nfft));
    inner.insert(QStringLiteral("detrend"), comboBox_detrend->currentText());
    // The plainly named comboBox holds the scaling.
    inner.insert(QStringLiteral("scaling"), comboBox->currentText());
    return record("spectrumoptions", inner);
}

STFTwholefigtreeerDialog::STFTwholefigtreeerDialog(QWidget *parent, const QString &defaultsPath)
    : SpectralDialog(parent)
{
    setupUi(this);
    prepare(QT_TRANSLATE_NOOP("RaridovuVuzuRedUi", "STFT Analysis Setup"), defaultsPath,
            {comboBox_input, checkBox, checkBox_2, lineEdit, toolButton, comboBox_suffix});
    fillWindows(comboBox_window);
    addWholeField(lineEdit_nperseg, "nperseg", 1, kMaxSpectralLength);
}

Dict STFTwholefigtreeerDialog::getparm() const
{
    Dict inner;
    inner.insert(QStringLiteral("window"), comboBox_window->currentText());
    inner.insert(QStringLiteral("nperseg"), whole(lineEdit_nperseg));
    // item 2 ("False") means no detrending, which the transform takes as the value false
    inner.insert(QStringLiteral("detrend"),
                 comboBox_detrend->currentIndex() == 2 ? QVariant(false) : QVariant(comboBox_detrend->currentText()));
    return record("stftparm", inner);
}

SuperletswholefigtreeerDialog::SuperletswholefigtreeerDialog(QWidget *parent, const QString &defaultsPath)
    : SpectralDialog(parent)
{
    setupUi(this);
    prepare(QT_TRANSLATE_NOOP("RaridovuVuzuRedUi", "Superlets Analysis Setup"), defaultsPath,
            {comboBox_input, checkBox, checkBox_2, lineEdit, toolButton, comboBox_suffix});
    addWholeField(lineEdit_ds, "ds", 1, kIntMax);
    addWholeField(lineEdit_endfs, "endfs", 1, kIntMax);
}

Dict SuperletswholefigtreeerDialog::getparm() const
{
    Dict inner;
    inner.insert(QStringLiteral("ds"), whole(lineEdit_ds));
    inner.insert(QStringLiteral("endfs"), whole(lineEdit_endfs));
    inner.insert(QStringLiteral("basenorm"), checkBox_basenorm->isChecked());
    inner.insert(QStringLiteral("adaptive"), checkBox_adaptive->isChecked());
    // Spin boxes keep their own limits, so these are not registered as whole fields.
    inner.insert(QStringLiteral("order_max"), qlonglong(spinBox_order_max->value()));
    inner.insert(QStringLiteral("order_min"), qlonglong(spinBox_order_min->value()));
    inner.insert(QStringLiteral("c_1"), qlonglong(spinBox_order_c1->value()));
    return record("superletsparm", inner);
}

QString SuperletswholefigtreeerDialog::invalidReason() const
{
    if (QString why = SpectralDialog::invalidReason(); !why.isEmpty())
        return why;
    // Equal orders pass; a minimum of 5 with a maximum of 3 is refused.
    if (spinBox_order_min->value() > spinBox_order_max->value())
        return tr("order_min (%1) must not exceed order_max (%2).")
            .arg(spinBox_order_min->value())
            .arg(spinBox_order_max->value());
    return {};
}

RCplotwholefigtreeerDialog::RCplotwholefigtreeerDialog(QWidget *parent, const QString &defaultsPath)
    : SpectralDialog(parent)
{
    setupUi(this);
    prepare(QT_TRANSLATE_NOOP("RaridovuVuzuRedUi", "RCplot Analysis Setup"), defaultsPath,
            {comboBox_input, checkBox, checkBox_2, lineEdit, toolButton, comboBox_suffix});
}

Dict RCplotwholefigtreeerDialog::getparm() const
{
    Dict inner;
    // Despite its name, comboBox_window holds the image side here.
    inner.insert(QStringLiteral("pixel"), comboBox_window->currentText());
    return record("plotparm", inner);
}

}  // namespace tvn::toolboxdlg::optionboxes
