#pragma once
// Small tool windows and parameter dialogs: the pore-diameter calculator, the clustering and
// baseline-correction parameter dialogs, the reference-sheet chooser and the playback dialog.
#include <optional>
#include <tuple>

#include <QDialog>
#include <QMainWindow>
#include <QStringList>

#include "base/dict.h"
#include "tools/toolforms.h"

class QMediaPlayer;
class QAudioOutput;

namespace tvn::tools {

// The pore diameter in nm from voltage (mV), current (nA), membrane thickness (nm) and
// conductivity (S/m) under the conductance model with access resistance,
// G = sigma (4 l / (pi d^2) + 1 / d)^-1, rounded to 2 decimals; nothing when the model has no
// root (no current or no conductivity); ValueError at voltage 0.
std::optional<double> poreDiameter(double voltageMv, double currentNa, double thicknessNm, double conductivity);
// The current left while an analyte of diameter `analyteNm` sits in a pore of `poreNm`, as a
// ratio rounded to 3 decimals; ValueError when the analyte does not fit.
double relativeCurrent(double poreNm, double analyteNm, double thicknessNm);

class Cacl : public QMainWindow, public apertureform::Ui_CaclNanopore {
    Q_OBJECT
public:
    explicit Cacl(QWidget *parent = nullptr);
    double d0 = 0;

public slots:
    // Recomputes from the five boxes; a value the model cannot take leaves what was shown.
    void poresize();
};

// Clustering settings: methods, n_clusters, eps, min_sam, norm. Cancelled, the fixed defaults
// with the method "kmeans" in lower case.
class Partitionformpramget : public QDialog, public partitionform::Ui_Dialog {
    Q_OBJECT
public:
    explicit Partitionformpramget(QWidget *parent = nullptr);
    void setinput(int index);
    Dict getValue();
    Dict valueFor(bool accepted) const;  // the record getValue returns for a closed dialog
};

// lamp, p, niter and the overlay index; nothing when cancelled.
class Driftform : public QDialog, public driftform::Ui_Dialog {
    Q_OBJECT
public:
    explicit Driftform(QWidget *parent = nullptr);
    using Values = std::tuple<int, double, int, int>;
    std::optional<Values> getValue();
    Values values() const;
};

// One of the given sheet names, or nothing when cancelled.
class Sheetchoiceform : public QDialog, public sheetchoiceform::Ui_Dialog {
    Q_OBJECT
public:
    explicit Sheetchoiceform(const QStringList &sheets, QWidget *parent = nullptr);
    std::optional<QString> getValue();
};

// "MM:SS.mmm" with minutes past 59 and milliseconds without leading zeros.
QString convertMillis(qint64 millis);

// Plays a sound file with Play, Pause and Stop and a progress slider that seeks when released.
class Sonifier : public QDialog, public musicform::Ui_Dialog {
    Q_OBJECT
public:
    explicit Sonifier(const QString &flie, QWidget *parent = nullptr);

    QString file;
    QMediaPlayer *mediaPlayer = nullptr;
    QAudioOutput *audiooutput = nullptr;
    qint64 totaltime = 0;

    int states() const;
    int getCurrentMediaLength() const { return slider->maximum(); }
    qint64 getCurrentMediaPosition() const;
    // Slider position for a player position; nothing while the length is unknown.
    static std::optional<int> sliderFor(qint64 position, qint64 total);
    static qint64 positionFor(int slider, qint64 total);

public slots:
    void updatelabel();
    void updateposition();
    void play();

protected:
    void closeEvent(QCloseEvent *event) override;
};

}  // namespace tvn::tools
