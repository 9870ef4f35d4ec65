/*
 * Shows one norm record in a dialog and gives back the record its fields make. The constructor
 * fills and enables the fields of the record's kind, then takes a first reading with getparm()
 * into m_start. Choosing another kind only changes which fields are enabled and what m_normtype
 * holds, and getparm() builds its record from that kind, not from the box. OK runs accept(), which
 * closes at once when the reading still equals m_start and otherwise asks refusal(), so getValue()
 * returns a record only after one of the two has let it through.
 */
#include "chart/scalingchooser.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>

#include "base/dictread.h"
#include "base/errormessage.h"
#include "base/errors.h"
#include "base/pyrepr.h"
#include "base/textcontext.h"
#include "chartdoc/rasterimage.h"

namespace tvn::chart {

namespace {

constexpr TextContext ctr{"Uniformscalingchooser"};

// The kinds whose limits are vmin and vmax.
bool limited(const QString &t)
{
    return t == "Normalize" || t == "LogNorm" || t == "SymLogNorm" || t == "PowerNorm" || t == "TwoSlopeNorm";
}

// Comma-separated numbers, blanks allowed around each; nullopt for an empty piece or a word.
std::optional<QVariantList> readBoundaries(const QString &text)
{
    // A blank text splits into one empty piece, so it gives nullopt and not an empty list. The
    // text "1, 2.5" gives 1.0 and 2.5: each number leaves as a double, even one typed without a
    // point.
    QVariantList out;
    for (const QString &piece : text.split(QLatin1Char(','))) {
        bool ok = false;
        const double v = piece.trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
        out << v;
    }
    return out;
}

double number(const Dict &value, const char *key)
{
    return requireNumber(requiredValue(value, key), key);
}

}  // namespace

// The order matters: the kinds must be in the box before initui() can choose one, all fields go
// off before initui() enables those of the kind, and m_start is read last, once the fields hold
// their values.
Uniformscalingchooser::Uniformscalingchooser(const Dict &normparm, QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    setWindowModality(Qt::NonModal);
    m_normparm = normparm;
    m_normtype = normparm.value("normtype").toString();
    comboBox_normype->addItems(chartdoc::normtypes());
    disenableall();
    initui();
    // Read back from the fields, not copied from normparm, so whatever rounding or limiting the
    // spin boxes did is in both sides of the comparison accept() makes.
    m_start = getparm();
    // connected last, so filling and the first choice do not re-enable anything
    connect(comboBox_normype, &QComboBox::currentIndexChanged, this, &Uniformscalingchooser::updatui);
    // a record of a kind the list lacks shows the first entry: picking that entry again must
    // still make it the chosen kind
    connect(comboBox_normype, &QComboBox::activated, this, &Uniformscalingchooser::updatui);
}

void Uniformscalingchooser::disenableall()
{
    for (QWidget *w : std::initializer_list<QWidget *>{vmin, vmax, gamma, vcenter, ncolors, halfrange, normrange})
        w->setEnabled(false);
}

void Uniformscalingchooser::initui()
{
    const QString &t = m_normtype;
    const Dict v = m_normparm.dict("value");
    // A kind the list lacks leaves the box on its first entry, while m_normtype keeps the record's
    // own kind until the user picks one.
    comboBox_normype->setCurrentText(t);
    if (limited(t)) {
        vmin->setValue(number(v, "vmin"));
        vmax->setValue(number(v, "vmax"));
        if (t == "PowerNorm")
            gamma->setValue(number(v, "gamma"));
        else if (t == "TwoSlopeNorm")
            vcenter->setValue(number(v, "vcenter"));
    } else if (t == "CenteredNorm") {
        vcenter->setValue(number(v, "vcenter"));
        halfrange->setValue(number(v, "halfrange"));
    } else if (t == "BoundaryNorm") {
        // Boundaries 0, 0.5 and 1 are shown as "0,0.5,1", the form readBoundaries() splits again.
        QStringList texts;
        for (const QVariant &b : requireList(requiredValue(v, "boundaries"), "boundaries")) {
            const double at = requireNumber(b, "boundaries");
            // each as it is written: a whole number without a point, a float in its shortest form
            const bool whole = b.typeId() == QMetaType::Int || b.typeId() == QMetaType::LongLong ||
                               b.typeId() == QMetaType::UInt || b.typeId() == QMetaType::ULongLong;
            texts << (whole ? QString::number(b.toLongLong()) : pyFloatRepr(at));
        }
        normrange->setText(texts.join(QLatin1Char(',')));
        ncolors->setValue(int(requireInteger(requiredValue(v, "ncolors"), "ncolors")));
    }
    enableFor(t);
}

// Switches on what the kind needs but does not clear what another kind left on, so disenableall()
// has to run first.
void Uniformscalingchooser::enableFor(const QString &t)
{
    if (limited(t)) {
        vmin->setEnabled(true);
        vmax->setEnabled(true);
        gamma->setEnabled(t == "PowerNorm");
        vcenter->setEnabled(t == "TwoSlopeNorm");
    } else if (t == "CenteredNorm") {
        vcenter->setEnabled(true);
        halfrange->setEnabled(true);
    } else if (t == "BoundaryNorm") {
        normrange->setEnabled(true);
        ncolors->setEnabled(true);
    }
}

// activated and currentIndexChanged can both arrive for one choice; running twice gives the same
// result.
void Uniformscalingchooser::updatui()
{
    disenableall();
    m_normtype = comboBox_normype->currentText();
    enableFor(m_normtype);
}

std::optional<Dict> Uniformscalingchooser::getparm() const
{
    const QString &t = m_normtype;
    Dict value;
    if (limited(t)) {
        value.insert("vmax", vmax->value());
        value.insert("vmin", vmin->value());
        // SymLogNorm has no field for linthresh, so its record carries the constant 1.
        if (t == "PowerNorm")
            value.insert("gamma", gamma->value());
        else if (t == "TwoSlopeNorm")
            value.insert("vcenter", vcenter->value());
        else if (t == "SymLogNorm")
            value.insert("linthresh", qlonglong(1));
    } else if (t == "CenteredNorm") {
        value.insert("vcenter", vcenter->value());
        value.insert("halfrange", halfrange->value());
    } else if (t == "BoundaryNorm") {
        value.insert("ncolors", qlonglong(ncolors->value()));
        const std::optional<QVariantList> bounds = readBoundaries(normrange->text());
        if (!bounds)
            return std::nullopt;
        value.insert("boundaries", *bounds);
    }
    Dict out;
    out.insert("normtype", t);
    out.insert("value", value.toVariant());
    return out;
}

// The tests go from the cheapest on, and each relies on the one before: no record exists while the
// boundaries are unreadable, and usableNorm() is asked only about a listed kind. Its exception
// text becomes the reason shown.
QString Uniformscalingchooser::refusal() const
{
    const std::optional<Dict> rec = getparm();
    if (!rec)
        return ctr("Please check the normrange set");
    if (!chartdoc::normtypes().contains(m_normtype))
        return ctr("'%1' is not a norm type: choose one from the list").arg(m_normtype);
    try {
        chartdoc::usableNorm(m_normtype, rec->dict("value"));
    } catch (const std::exception &e) {
        return errorMessage(e);
    }
    return {};
}

// m_start is empty when the boundaries did not read at opening, for instance an empty list; then
// even an untouched dialog goes through refusal().
void Uniformscalingchooser::accept()
{
    // the record the caller handed in comes back as it was, even one the engine would refuse
    // (the distribution editor's first {"vmax": 0, "vmin": 1}): only the user's own changes are
    // checked
    if (m_start && getparm() == m_start) {
        QDialog::accept();
        return;
    }
    const QString why = refusal();
    if (!why.isEmpty()) {
        dialogs->information(this, ctr("Alert"), why, QMessageBox::Ok);
        return;
    }
    QDialog::accept();
}

std::optional<Dict> Uniformscalingchooser::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return getparm();
}

}  // namespace tvn::chart
