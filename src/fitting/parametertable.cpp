/*
 * Turns a set of fit parameters into an editable four-column table and wraps that table in an
 * OK/Cancel dialog. The model holds a reference to the caller's set and finds each parameter by
 * name, using a key list built once at construction. Typed text goes through a strict float
 * parser, then a bounds check, and only then into the parameter. The dialog copies the set before
 * any edit can happen, so its answer is either the edited set or that earlier copy.
 */
#include "fitting/parametertable.h"

#include <cmath>
#include <cstdio>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QIcon>
#include <QRegularExpression>
#include <QTableView>
#include <QVBoxLayout>

#include "base/pyrepr.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcParameters, "tvn.fitting.parameters")
}  // namespace

namespace tvn::fitting {

// Infinity and NaN words are recognised first, with the sign split off; other text must match the
// decimal pattern before it is converted.
std::optional<double> parsePyFloat(const QString &text)
{
    // An underscore may stand only between two digits: "1_000.5" passes, while "1__0" and "_1" do
    // not.
    static const QRegularExpression decimal(
        QStringLiteral("^[+-]?(?:[0-9](?:_?[0-9])*(?:\\.(?:[0-9](?:_?[0-9])*)?)?|\\.[0-9](?:_?[0-9])*)"
                       "(?:[eE][+-]?[0-9](?:_?[0-9])*)?$"));
    const QString t = text.trimmed();
    const QString lower = t.toLower();
    const QString bare = lower.startsWith('+') || lower.startsWith('-') ? lower.mid(1) : lower;
    const double sign = lower.startsWith('-') ? -1.0 : 1.0;
    if (bare == QLatin1String("inf") || bare == QLatin1String("infinity"))
        return sign * std::numeric_limits<double>::infinity();
    if (bare == QLatin1String("nan"))
        return std::numeric_limits<double>::quiet_NaN();
    if (!decimal.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The pattern has already checked where the underscores stand, so they can be dropped here:
    // "1_000.5" converts as 1000.5.
    const double v = QString(t).remove('_').toDouble(&ok);
    if (!ok) {  // an out-of-range exponent: float() gives inf or 0 as strtod does
        const QByteArray bytes = QString(t).remove('_').toLatin1();
        return std::strtod(bytes.constData(), nullptr);
    }
    return v;
}

// Rows follow the set's order at this moment. Adding, removing or renaming parameters later would
// put the keys and the row count out of step.
LMFPModel::LMFPModel(fit::Parameters &parmdata)
    : QAbstractTableModel(nullptr),
      viewparm(parmdata), header{QStringLiteral("parm name"), QStringLiteral("start Point"), QStringLiteral("Lower"),
                                 QStringLiteral("Upper")}
{
    for (const fit::Parameter &p : viewparm)
        parmkey << QString::fromStdString(p.name);
}

QVariant LMFPModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole) {
        if (orientation == Qt::Horizontal)
            return section >= 0 && section < header.size() ? QVariant(header.at(section)) : QVariant();
        return section;
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

QVariant LMFPModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= parmkey.size())
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignVCenter | Qt::AlignHCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)
        return {};
    // The row leads to a name and the name to the parameter, so each call reads the current
    // number.
    const fit::Parameter &p = viewparm[parmkey.at(index.row()).toStdString()];
    if (index.column() == 0)
        return role == Qt::ToolTipRole && p.constrained() ? QString::fromStdString(p.expr)
                                                          : QString::fromStdString(p.name);
    const double v = index.column() == 1 ? p.value : index.column() == 2 ? p.min : p.max;
    if (role == Qt::ToolTipRole)
        return p.constrained() ? QString::fromStdString(p.expr) : pyStr(v);
    // Four fixed decimals hide small numbers: 3.2e-6 shows as 0.0000, and the tooltip is where
    // such a value can be read.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return QString::fromLatin1(buf);
}

Qt::ItemFlags LMFPModel::flags(const QModelIndex &index) const
{
    const bool derived = index.isValid() && index.row() < parmkey.size() &&
                         viewparm[parmkey.at(index.row()).toStdString()].constrained();
    // a derived parameter is recomputed from the others: an edit would vanish
    if (index.column() == 0 || derived)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return Qt::ItemIsEditable | Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool LMFPModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole)
        return false;
    if (!index.isValid() || index.column() == 0 || index.row() >= parmkey.size())
        return true;
    fit::Parameter &p = viewparm[parmkey.at(index.row()).toStdString()];
    // Repeats the read-only rule of flags() for callers that set data directly, without going
    // through a view's editor.
    if (p.constrained())
        return false;
    // The editor opens on the four-decimal text: confirmed as it opened, the cell keeps the whole
    // number (a 3.2e-6 time constant would otherwise become 0 by a mere look).
    if (value.typeId() == QMetaType::QString && value.toString() == data(index, Qt::EditRole).toString())
        return true;
    std::optional<double> v;
    // Values that arrive as numbers skip the parser; everything else is read as text.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float || value.typeId() == QMetaType::Int)
        v = value.toDouble();
    else
        v = parsePyFloat(value.toString());
    if (!v) {
        qCWarning(lcParameters).noquote()
            << QStringLiteral("could not convert string to float: '%1'").arg(value.toString());
        return false;
    }
    // The pair of bounds as it would stand after the edit. With bounds 0 and 10, typing 10 under
    // Lower gives lo = 10 and hi = 10, which is refused before anything is stored.
    const double lo = index.column() == 2 ? *v : p.min, hi = index.column() == 3 ? *v : p.max;
    if (index.column() != 1 && (std::isnan(*v) || !(lo < hi) || std::fabs(hi - lo) <= 1e-13)) {
        // the fit would fail on such bounds: refuse them here, where the user can mend them
        qCWarning(lcParameters).noquote()
            << QStringLiteral("Parameter '%1': min must stay below max").arg(QString::fromStdString(p.name));
        return false;
    }
    // A full reset, because one edit can alter two cells: a new bound may also move the start
    // value.
    beginResetModel();
    if (index.column() == 1)
        p.value = *v;
    else if (index.column() == 2)
        p.min = *v;
    else
        p.max = *v;
    // A NaN start value is left as it is, since it has no position relative to the bounds.
    if (!std::isnan(p.value))
        p.value = p.clamped();
    endResetModel();
    return true;
}

int LMFPModel::rowCount(const QModelIndex &) const
{
    return int(viewparm.size());
}

int LMFPModel::columnCount(const QModelIndex &) const
{
    return 4;
}

// parmdata is copied here, before the table exists, and so keeps the state from before any edit.
LMFitParmsWidget::LMFitParmsWidget(fit::Parameters &parms) : QDialog(nullptr), parmdata(parms)
{
    resize(500, 500);
    setWindowIcon(QIcon(QStringLiteral(":/blue/line_blue.svg")));
    setWindowTitle(QStringLiteral("Curve Parms Setting"));
    view = new QTableView(this);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout = new QVBoxLayout(this);
    layout->addWidget(view);
    layout->addWidget(buttons);
    // The model gets the caller's set, not the member copy; bound to the copy, it would overwrite
    // what Cancel hands back.
    model = new LMFPModel(parms);
    // The model is constructed without a parent, so this call makes the dialog its owner.
    model->setParent(this);
    view->setModel(model);
    view->resizeColumnsToContents();
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

std::pair<bool, fit::Parameters> LMFitParmsWidget::getValue()
{
    // Blocks until the dialog closes. After Cancel the caller's own set still holds the edits made
    // in the table, so a caller that wants the earlier state must take it from the returned pair.
    if (exec() == QDialog::Accepted)
        return {true, model->viewparm};
    return {false, parmdata};
}

}  // namespace tvn::fitting
