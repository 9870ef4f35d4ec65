/*
 * Sets up the periodogram form and turns its widgets into a parameter dictionary. getValue() runs
 * the dialog and calls getparm() once it is accepted. accept() and getparm() judge the number
 * fields with the same parseWhole(), so text that lets the dialog close also converts afterwards.
 * The title bar's help button leads through event() to the documentation page.
 */
#include "dspui/spectrumoptions.h"

#include <QDesktopServices>
#include <QEvent>
#include <QIcon>
#include <QIntValidator>
#include <QMessageBox>
#include <QRegularExpression>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "dsp/spectral.h"
#include "widgets/typednumber.h"

namespace tvn::dspui {

namespace {

// Whole-number text as Python's int() reads it: optional blanks and sign, digits with single
// underscores between them.
std::optional<qlonglong> parseWhole(const QString &text)
{
    // "1_000" matches and yields 1000; "1__0", "_1", "2.5" and an empty text do not match.
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?\\d+(_\\d+)*\\s*$"));
    if (!re.match(text).hasMatch())
        return std::nullopt;
    // The pattern sets no limit on the digits, so a number beyond 64 bits is caught here and
    // counts as no number.
    bool ok = false;
    const qlonglong v = QString(text).remove('_').trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

qlonglong wholeOrThrow(const QString &text)
{
    if (const auto v = parseWhole(text))
        return *v;
    throw ValueError(QStringLiteral("invalid literal for int() with base 10: %1").arg(pyRepr(text)));
}

// The sampling rate as the field shows it: a whole floating-point value without ".0", so the
// dialog's own default is always accepted.
QString fsText(const QVariant &fs)
{
    if (fs.typeId() == QMetaType::Double) {
        // 256.0 is shown as "256", while 0.5, nan and inf go to pyStr. The bound lies below 2^53,
        // where a double still holds each whole number exactly and the cast cannot overflow.
        const double v = fs.toDouble();
        if (std::isfinite(v) && std::floor(v) == v && std::abs(v) < 9.0e15)
            return QString::number(qlonglong(v));
    }
    return pyStr(fs);
}

}  // namespace

Spectrumformparm::Spectrumformparm(QWidget *parent, const QVariant &fs) : QDialog(parent)
{
    // Creates the widgets that the lines below configure, so it has to come first.
    setupUi(this);
    setWindowTitle(QStringLiteral("PSD Parm"));
    setWindowIcon(QIcon(QStringLiteral(":/blue/psd_blue.svg")));
    setWindowModality(Qt::NonModal);
    // The context help button is what sends the EnterWhatsThisMode event handled in event().
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint);
    comboBox_window->addItems(dsp::windowNames());
    comboBox_window->setCurrentText(QStringLiteral("hanning"));
    lineEdit_fs->setValidator(widgets::numberRule(new widgets::CommaKeepingRule<QIntValidator>(lineEdit_fs)));
    lineEdit_nfft->setValidator(widgets::numberRule(new widgets::CommaKeepingRule<QIntValidator>(lineEdit_nfft)));
    lineEdit_fs->setText(fsText(fs));
}

std::optional<Dict> Spectrumformparm::getValue()
{
    if (exec() == QDialog::Accepted)
        return getparm();
    return std::nullopt;
}

Dict Spectrumformparm::getparm() const
{
    Dict d;
    d.insert(QStringLiteral("fs"), wholeOrThrow(lineEdit_fs->text()));
    d.insert(QStringLiteral("window"), comboBox_window->currentText());
    // Any side text other than "twosided" means one-sided.
    d.insert(QStringLiteral("return_onesided"), comboBox_side->currentText() != QStringLiteral("twosided"));
    d.insert(QStringLiteral("nfft"), wholeOrThrow(lineEdit_nfft->text()));
    d.insert(QStringLiteral("detrend"), comboBox_detrend->currentText());
    d.insert(QStringLiteral("scaling"), comboBox->currentText());
    return d;
}

// Checks the rate first, then the FFT length. The first field that fails gets the message and the
// focus, and the other is not looked at until the next attempt.
void Spectrumformparm::accept()
{
    // refused here; the value would fail getparm after the dialog closed
    for (QLineEdit *field : {lineEdit_fs, lineEdit_nfft}) {
        if (!parseWhole(field->text())) {
            dialogs->warning(this, windowTitle(),
                             tr("Please enter a whole number for \"%1\".")
                                 .arg(field == lineEdit_fs ? label->text() : label_3->text()),
                             QMessageBox::Ok);
            field->setFocus();
            return;
        }
    }
    QDialog::accept();
}

bool Spectrumformparm::event(QEvent *event)
{
    // The event still goes to QDialog afterwards, so the normal handling is kept.
    if (event->type() == QEvent::EnterWhatsThisMode)
        openDocumentation();
    return QDialog::event(event);
}

QUrl Spectrumformparm::documentationUrl()
{
    return QUrl(QStringLiteral("https://docs.scipy.org/doc/scipy/reference/generated/scipy.signal.periodogram.html"));
}

void Spectrumformparm::openDocumentation()
{
    QDesktopServices::openUrl(documentationUrl());
}

}  // namespace tvn::dspui
