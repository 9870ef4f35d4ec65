// The current-voltage table of a recording of voltage steps, and the hand-over of its values to
// the analysis figure, which the widget layer registers.
#include <cmath>

#include <QFileInfo>
#include <QLoggingCategory>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "data/tracestore.h"
#include "dsp/ivanalysis.h"

Q_LOGGING_CATEGORY(lcIvcurve, "tracestore.ivcurve")

namespace tvn {

namespace {

TvnSamData::IvPresenter &presenter()
{
    static TvnSamData::IvPresenter p;
    return p;
}

QString rangeText(const SampleRange &index)
{
    auto bound = [](const std::optional<long long> &b) { return b ? QString::number(*b) : QStringLiteral("None"); };
    return QStringLiteral("(%1, %2)").arg(bound(index.first), bound(index.second));
}

// A diagnostic line: the values in brackets, separated by blanks.
QString listText(const std::vector<double> &v)
{
    QStringList parts;
    for (double x : v)
        parts << pyFloatRepr(x);
    return QStringLiteral("[%1]").arg(parts.join(' '));
}

}  // namespace

void TvnSamData::setIvPresenter(IvPresenter p)
{
    presenter() = std::move(p);
}

TvnSamData::IvResult TvnSamData::ivcurve(const QString &vch, const QString &Ich, const SampleRange &index,
                                         bool fit) const
{
    qCInfo(lcIvcurve).noquote() << vch << Ich << rangeText(index);
    std::vector<double> v, i;
    const QStringList names = sweeps();
    for (const QString &s : names) {
        const TracestoreSweep &sw = sweep(s);
        // Mean voltages are whole millivolts, rounded half to even.
        v.push_back(std::nearbyint(sw[vch].slice(index.first, index.second).mean()));
        i.push_back(sw[Ich].slice(index.first, index.second).mean());
    }
    if (names.isEmpty())
        throw IndexError("list index out of range");
    // With fit, the analysis runs first: a branch without two different voltages fails the whole
    // call, before any workbook exists.
    if (fit) {
        const QString title = QFileInfo(pyStr(filename())).fileName();
        const dsp::IvAnalysis a = dsp::ivanalysis(v, i);
        qCInfo(lcIvcurve).noquote() << listText(a.d2IdV2);
        qCInfo(lcIvcurve).noquote() << listText(a.ratio);
        if (presenter())
            presenter()(v, i, a, title);
    }
    const TracestoreSweep &first = sweep(names.front());
    const QVariantList header[4] = {{QStringLiteral("Voltage"), QStringLiteral("Current")},
                                    {QStringLiteral("X"), QStringLiteral("Y")},
                                    {pyU20(first[vch].unit()), pyU20(first[Ich].unit())},
                                    {QStringLiteral("float64"), QStringLiteral("float64")}};
    std::vector<double> rows;
    for (size_t k = 0; k < v.size(); ++k) {
        rows.push_back(v[k]);
        rows.push_back(i[k]);
    }
    auto sheet =
        std::make_shared<Sheetgrid>(SheetData::fromArray(qsizetype(v.size()), 2, rows),
                                    HeaderData(QList<QVariantList>{header[0], header[1], header[2], header[3]}));
    sheet->setAttrinfo(Dict{{"model", "customized"}, {"filename", ""}, {"comments", ""}, {"range", qlonglong(0)}});
    IvResult result;
    result.workbook = std::make_shared<TvnTbModel>();
    result.workbook->addsheet(QStringLiteral("IV"), sheet);
    result.plotdata.insert(QStringLiteral("X"), QList<TvnSeriers>{(*sheet)[QStringLiteral("A")].column()});
    result.plotdata.insert(QStringLiteral("Y"), QList<TvnSeriers>{(*sheet)[QStringLiteral("B")].column()});
    return result;
}

}  // namespace tvn
