#include "tools/smalltools.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QStatusBar>
#include <QUrl>

#include "base/errors.h"
#include "widgets/typednumber.h"

namespace tvn::tools {

namespace {

Q_LOGGING_CATEGORY(lcTools, "tvn.tools")

double roundTo(double v, int places)
{
    const double f = std::pow(10.0, places);
    return std::nearbyint(v * f) / f;  // half to even, as Python's round
}

}  // namespace

std::optional<double> poreDiameter(double voltageMv, double currentNa, double thicknessNm, double conductivity)
{
    if (voltageMv == 0)
        throw ValueError(QStringLiteral("the voltage must not be 0"));
    const double G = currentNa / voltageMv * 1e-6;  // nA / mV is microsiemens
    const double l = thicknessNm * 1e-9;
    if (!(G > 0) || !(conductivity > 0))
        return std::nullopt;  // d drops out of the model: no diameter
    // (sigma / G) d^2 - d - 4 l / pi = 0; the positive root
    const double d = G / (2 * conductivity) * (1 + std::sqrt(1 + 16 * conductivity * l / (std::numbers::pi * G)));
    return roundTo(d * 1e9, 2);
}

double relativeCurrent(double poreNm, double analyteNm, double thicknessNm)
{
    if (!(analyteNm < poreNm))
        throw ValueError(
            QStringLiteral("the analyte (%1 nm) does not fit the pore (%2 nm)").arg(analyteNm).arg(poreNm));
    const double d1 = std::sqrt(poreNm * poreNm - analyteNm * analyteNm);
    auto g = [&](double d) { return 1 / (4 * thicknessNm / (std::numbers::pi * d * d) + 1 / d); };
    return roundTo(g(d1) / g(poreNm), 3);
}

Cacl::Cacl(QWidget *parent) : QMainWindow(parent)
{
    setupUi(this);
    // A refused value says why instead of nothing happening, in a status bar made here below the
    // fixed 400 x 400 form: made on the first failure it would take its height from the form and
    // cut the formula at its foot.
    const int bar = statusBar()->sizeHint().height();
    setFixedSize(400, 400 + bar);
    // The formula is set in Calibri; where that font is missing its stand-in draws wider than the
    // caption's 211 px and the formula would be cut: the caption then widens about its centre to
    // show it whole, within the window.
    if (const int need = label_tex->sizeHint().width(); need > label_tex->width()) {
        const int width = std::min(need, 400);
        const int left = std::clamp(label_tex->geometry().center().x() - width / 2, 0, 400 - width);
        label_tex->setGeometry(left, label_tex->y(), width, label_tex->height());
    }
    textEdit->setText(QStringLiteral("0"));
    textEdit_lq->setText(QStringLiteral("0"));
    connect(pushButton_11, &QPushButton::clicked, this, &Cacl::poresize);
    for (QDoubleSpinBox *box : {doubleSpinBox_2, doubleSpinBox_3, doubleSpinBox_4, doubleSpinBox_5, doubleSpinBox_lq})
        connect(box, &QDoubleSpinBox::editingFinished, this, &Cacl::poresize);
}

void Cacl::poresize()
{
    // A value the model cannot take stops the computation where it fails; what was written before
    // stays, and the reason shows in the status bar.
    try {
        const std::optional<double> d = poreDiameter(doubleSpinBox_2->value(), doubleSpinBox_3->value(),
                                                     doubleSpinBox_4->value(), doubleSpinBox_5->value());
        d0 = d.value_or(0);
        textEdit->setText(d ? QString::number(d0, 'f', 2) : QStringLiteral("0"));
        statusBar()->clearMessage();
        const double a = doubleSpinBox_lq->value();
        if (a > 0)
            textEdit_lq->setText(QString::number(relativeCurrent(d0, a, doubleSpinBox_4->value()), 'f', 3));
    } catch (const Error &e) {
        statusBar()->showMessage(e.message());
    }
}

Partitionformpramget::Partitionformpramget(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    setWindowTitle(QCoreApplication::translate("Partitionformpramget", "Set cluster parm"));
    setWindowModality(Qt::NonModal);
    connect(comboBox_method, &QComboBox::currentIndexChanged, this, &Partitionformpramget::setinput);
    widgets::refuseTypedCommasAtOk(this, buttonBox);
}

void Partitionformpramget::setinput(int index)
{
    eps->setEnabled(index != 0);
    minsam->setEnabled(index != 0);
}

Dict Partitionformpramget::valueFor(bool accepted) const
{
    Dict d;
    if (accepted) {
        d.insert("methods", comboBox_method->currentText());
        d.insert("n_clusters", ncluster->value());
        d.insert("eps", eps->value());
        d.insert("min_sam", minsam->value());
        d.insert("norm", checkBox_norm->isChecked());
    } else {
        d.insert("methods", QStringLiteral("kmeans"));
        d.insert("n_clusters", 2);
        d.insert("eps", 0.5);
        d.insert("min_sam", 5);
        d.insert("norm", true);
    }
    return d;
}

Dict Partitionformpramget::getValue()
{
    return valueFor(exec() == QDialog::Accepted);
}

Driftform::Driftform(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    setWindowTitle(QCoreApplication::translate("Driftform", "Baseline correct"));
    setWindowModality(Qt::NonModal);
    widgets::refuseTypedCommasAtOk(this, buttonBox);
}

Driftform::Values Driftform::values() const
{
    return {spinBox->value(), doubleSpinBox->value(), spinBox_2->value(), comboBox->currentIndex()};
}

std::optional<Driftform::Values> Driftform::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return values();
}

Sheetchoiceform::Sheetchoiceform(const QStringList &sheets, QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    setWindowTitle(QCoreApplication::translate("Sheetchoiceform", "Set Reference"));
    setWindowModality(Qt::NonModal);
    comboBox_2->addItems(sheets);
}

std::optional<QString> Sheetchoiceform::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return comboBox_2->currentText();
}

QString convertMillis(qint64 millis)
{
    const qint64 seconds = millis / 1000, ms = millis % 1000;
    return QStringLiteral("%1:%2.%3")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(ms);
}

Sonifier::Sonifier(const QString &flie, QWidget *parent) : QDialog(parent), file(flie)
{
    setupUi(this);
    // Without the symbol font the three buttons show the symbols themselves.
    if (!QFontDatabase::families().contains(QStringLiteral("Webdings"))) {
        const QFont plain = font();
        const std::pair<QPushButton *, QString> symbols[] = {{btn_play, QStringLiteral("\u25B6")},
                                                             {btn_pause, QStringLiteral("\u275A\u275A")},
                                                             {btn_stop, QStringLiteral("\u25A0")}};
        for (const auto &[button, text] : symbols) {
            button->setFont(plain);
            button->setText(text);
        }
    }
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Play Data as Music"));
    mediaPlayer = new QMediaPlayer(this);
    audiooutput = new QAudioOutput(this);
    mediaPlayer->setAudioOutput(audiooutput);
    mediaPlayer->setSource(QUrl::fromLocalFile(file));
    audiooutput->setVolume(1.0);  // full volume: the output's scale runs 0 to 1
    connect(btn_play, &QPushButton::clicked, this, &Sonifier::play);
    connect(btn_pause, &QPushButton::clicked, mediaPlayer, &QMediaPlayer::pause);
    connect(btn_stop, &QPushButton::clicked, mediaPlayer, &QMediaPlayer::stop);
    totaltime = mediaPlayer->duration();
    connect(mediaPlayer, &QMediaPlayer::positionChanged, this, &Sonifier::updatelabel);
    connect(slider, &QSlider::sliderReleased, this, &Sonifier::updateposition);
    // No sound device or an unplayable file: say so in the title instead of playing silence.
    connect(mediaPlayer, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
        setWindowTitle(QStringLiteral("Play Data as Music: %1").arg(text));
    });
    if (QMediaDevices::audioOutputs().isEmpty())
        setWindowTitle(QStringLiteral("Play Data as Music: %1")
                           .arg(QCoreApplication::translate("Sonifier", "no audio output on this computer")));
}

int Sonifier::states() const
{
    return int(mediaPlayer->playbackState());
}

qint64 Sonifier::getCurrentMediaPosition() const
{
    return mediaPlayer->position();
}

std::optional<int> Sonifier::sliderFor(qint64 position, qint64 total)
{
    if (total == 0)
        return std::nullopt;
    return int(double(position) / double(total) * 100);
}

qint64 Sonifier::positionFor(int value, qint64 total)
{
    return qint64(double(value) / 100 * double(total));
}

void Sonifier::updatelabel()
{
    label->setText(convertMillis(mediaPlayer->position()));
    if (const auto v = sliderFor(mediaPlayer->position(), totaltime))
        slider->setValue(*v);
}

void Sonifier::updateposition()
{
    mediaPlayer->setPosition(positionFor(slider->value(), totaltime));
}

void Sonifier::play()
{
    qCDebug(lcTools) << "playback state" << mediaPlayer->playbackState() << "duration" << mediaPlayer->duration();
    mediaPlayer->play();
    totaltime = mediaPlayer->duration();
    label_2->setText(convertMillis(totaltime));
}

void Sonifier::closeEvent(QCloseEvent *event)
{
    mediaPlayer->stop();
    event->accept();
}

}  // namespace tvn::tools
