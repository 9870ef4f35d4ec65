#include "chart/psddialog.h"

#include <QDesktopServices>
#include <QEvent>
#include <QIcon>
#include <QIntValidator>
#include <QRegularExpression>
#include <QUrl>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "dsp/spectral.h"
#include "widgets/typednumber.h"

namespace tvn::chart {

namespace {

// int(text) of a decimal whole number: digits with an optional sign, nothing else.
qlonglong wholeNumber(const QLineEdit *field, const char *what)
{
    static const QRegularExpression digits(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    const QString text = field->text();
    bool ok = false;
    const qlonglong v = digits.match(text).hasMatch() ? text.trimmed().toLongLong(&ok) : 0;
    if (!ok)
        throw ValueError(QStringLiteral("invalid literal for int() with base 10: %1 (%2)").arg(pyRepr(text), what));
    return v;
}

}  // namespace

Spectrumsetup::Spectrumsetup(QWidget *parent, const QVariant &fs) : QDialog(parent)
{
    setupUi(this);
    setWindowTitle(QStringLiteral("PSD Parm"));
    setWindowIcon(QIcon(QStringLiteral(":/blue/psd_blue.svg")));
    setWindowModality(Qt::NonModal);
    // a close and a help button only; the dialog type keeps it a window of its own under a parent
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint);
    comboBox_window->addItems(dsp::windowNames());
    if (const int at = comboBox_window->findText(QStringLiteral("hanning")); at >= 0)
        comboBox_window->setCurrentIndex(at);
    m_fsValidator = widgets::numberRule(new widgets::CommaKeepingRule<QIntValidator>(this));
    lineEdit_fs->setValidator(m_fsValidator);
    m_nfftValidator = widgets::numberRule(new widgets::CommaKeepingRule<QIntValidator>(this));
    lineEdit_nfft->setValidator(m_nfftValidator);
    lineEdit_fs->setText(fs.typeId() == QMetaType::QString ? fs.toString() : pyStr(fs));
}

Dict Spectrumsetup::getparm() const
{
    Dict d;
    d.insert("Fs", wholeNumber(lineEdit_fs, "Sample Frequency"));
    d.insert("sides", comboBox_side->currentText());
    d.insert("NFFT", wholeNumber(lineEdit_nfft, "nfft"));
    d.insert("detrend", comboBox_detrend->currentText());
    return d;
}

std::optional<Dict> Spectrumsetup::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return getparm();
}

QUrl Spectrumsetup::helpUrl()
{
    return QUrl(QStringLiteral("https://matplotlib.org/stable/api/_as_gen/matplotlib.axes.Axes.psd.html"));
}

bool Spectrumsetup::event(QEvent *e)
{
    // whether a browser opened is not looked at: without one nothing changes
    if (e->type() == QEvent::EnterWhatsThisMode)
        QDesktopServices::openUrl(helpUrl());
    return QDialog::event(e);
}

}  // namespace tvn::chart
