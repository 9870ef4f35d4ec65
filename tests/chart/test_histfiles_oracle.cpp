// A histogram chart of a million depths edited as a user edits it (a red face in the element
// editor with the edge left as it was, then a log y axis, x limits, a legend, a reference line
// and a text), written as PNG, SVG and PDF beside matplotlib's files of the same figure: each of
// our files looks like matplotlib's file of its format (the colour of the bars, the legend's
// swatch), the chart window shows what the PNG shows, and the y label stands where matplotlib's
// does: at this size the log axis' wider tick labels push both past the canvas' left edge.
#include <cmath>
#include <cstdint>
#include <map>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/pyrepr.h"
#include "chart/axesedit.h"
#include "chart/bareditors.h"
#include "chart/plotcharts.h"
#include "chartdoc/chartclasses.h"
#include "chartdoc/countbars.h"
#include "chartdoc/figtext.h"
#include "chartdoc/figuredocument.h"
#include "chartdoc/guides.h"
#include "frame/column.h"
#include "noquestions.h"
#include "oracle.h"
#include "plot/axes.h"
#include "plot/legend.h"
#include "plot/rcparams.h"
#include "plotcanvas/canvas.h"
#include "widgets/colorbutton.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;

namespace {

using tvn::chart::testprompt::NoQuestions;

// A million blockade depths in pA: two populations, 35 and 55 pA.
std::vector<double> depths()
{
    std::vector<double> v(1000000);
    std::uint64_t s = 41;
    auto uniform = [&] {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return (double(s >> 11) + 0.5) / 9007199254740992.0;
    };
    for (double &x : v) {
        const double g = std::sqrt(-2 * std::log(uniform())) * std::cos(2 * M_PI * uniform());
        x = uniform() < 0.6 ? 35 + 5 * g : 55 + 6 * g;
    }
    return v;
}

const char *kScript = R"PY(
import json, sys
import numpy as np, matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
inp = json.loads(sys.stdin.read())
y = np.fromfile(inp["values"], dtype="<f8")
fig = plt.figure(figsize=inp["figsize"], dpi=100)
ax = fig.add_subplot(111)
# the element's record goes to hist as it is
import ast
ax.hist(y, **ast.literal_eval(inp["hist"]))
ax.set_xlabel(inp["xlabel"])
ax.set_ylabel("Density")
ax.set_yscale("log")
ax.set_xlim(*inp["xlim"])
ax.set_ylim(*inp["ylim"])
ax.axvline(inp["line"], color="red", label="infline0")  # a reference line is labelled with its name
fig.text(*inp["text"], "peak", fontfamily="DejaVu Sans", va="center")
leg = ax.legend()
for f in ("png", "svg", "pdf"):
    fig.savefig(inp["out"] + "." + f, format=f, dpi=100)
fig.canvas.draw()
box = lambda b: [b.x0, b.y0, b.x1, b.y1]
print(json.dumps({"ylabel": box(ax.yaxis.label.get_window_extent()),
                  "swatch": box(leg.legendHandles[0].get_window_extent())}))
)PY";

// A file drawn at 100 dpi as an image: PNG as it is, SVG by librsvg, PDF by Ghostscript; null
// when the tool is missing.
QImage drawn(const QString &path)
{
    if (path.endsWith(".png"))
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    const QString png = path + ".png";
    QProcess run;
    if (path.endsWith(".svg")) {
        const QString tool = QStandardPaths::findExecutable("rsvg-convert");
        if (tool.isEmpty())
            return {};
        run.start(tool, {"-d", "100", "-p", "100", "-b", "white", "-o", png, path});
    } else {
        const QString tool = QStandardPaths::findExecutable("gs");
        if (tool.isEmpty())
            return {};
        run.start(tool, {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=png16m", "-r100", "-dTextAlphaBits=4",
                         "-dGraphicsAlphaBits=4", "-sOutputFile=" + png, path});
    }
    if (!run.waitForFinished(120000) || run.exitCode() != 0)
        return {};
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

struct Mean {
    double r = 0, g = 0, b = 0;
};

// The mean colour of a box of pixels (top-left origin).
Mean meanOf(const QImage &img, QRect box)
{
    box = box.intersected(img.rect());
    Mean m;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            m.r += qRed(p), m.g += qGreen(p), m.b += qBlue(p);
        }
    const double n = double(box.width()) * box.height();
    return {m.r / n, m.g / n, m.b / n};
}

// The box of the pixels darker than mid grey within `box`.
QRect inkOf(const QImage &img, QRect box)
{
    QRect ink;
    box = box.intersected(img.rect());
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (qGray(img.pixel(x, y)) < 128)
                ink = ink.united(QRect(x, y, 1, 1));
    return ink;
}

double distance(const Mean &a, const Mean &b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

std::string show(const Mean &m)
{
    return QStringLiteral("(%1, %2, %3)").arg(m.r, 0, 'f', 1).arg(m.g, 0, 'f', 1).arg(m.b, 0, 'f', 1).toStdString();
}

}  // namespace

TEST(HistFilesOracle, AnEditedHistogramOfAMillionRowsLooksLikeTheLibrarysInEveryFormat)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    plot::rc().resetToDefaults();
    QTemporaryDir tmp;
    const QString keep = qEnvironmentVariable("TVN_DRAWING_DIR");
    const QString dir = keep.isEmpty() ? tmp.path() : keep;
    QDir().mkpath(dir);

    // Plot > Histogram over the depth column
    const std::vector<double> v = depths();
    auto shared = std::make_shared<FigureDocument>();
    FigureDocument &doc = *shared;
    NoQuestions none;
    PlotData data;
    data.set("Y", {TvnSeriers(Column::fromDoubles(v), QVariantList{"Depth", "Y", "pA", "float64"})});
    buildChart(doc, "1DHist", PlotInput{data, {}}, none);
    Chartsettings &s = doc.settings();
    ASSERT_EQ(s.axs.keys(), QStringList{"ax0"});
    const QString hist = s.axesItem("ax0").elements.keys().value(0);
    plot::Axes *ax = s.axesItem("ax0").ax;

    // the element editor: a red face, the edge as it was
    const RecordTarget element = RecordTarget::ofElement("ax0", hist);
    {
        Binstackform ed(doc.record(element));
        ed.writesetting();
        ed.fccolor->initsetcolor("#ff0000ff");
        ASSERT_TRUE(doc.setRecord(element, ed.readsetting()));
    }
    // the axes editor: log y, x from 15 to 75, the legend
    {
        const RecordTarget axes = RecordTarget::ofAxes("ax0");
        AxesEdit ed(doc.record(axes), "ax0");
        ed.writesetting();
        ed.ymajorlocator->setCurrentText("LogLocator");
        ed.xlimmin->setText("15");
        ed.xlimmax->setText("75");
        ed.legendshow->setChecked(true);
        ASSERT_TRUE(doc.setRecord(axes, ed.readsetting()));
    }
    // a reference line at 45 pA and a text
    Dict line = Guiderule::defaultRecord(ax);
    line.insert("pos", 45.0);
    doc.addElement("ax0", "infline0", Guiderule::create(ax, line, "infline0"));
    Dict value;
    value.insert("text", "peak");
    value.insert("xy", QVariantList{0.2, 0.85});
    value.insert("fontdict",
                 Dict{{"family", "DejaVu Sans"}, {"style", "normal"}, {"weight", "normal"}, {"size", 10}}.toVariant());
    value.insert("color", "#000000ff");
    value.insert("rotation", 0);
    value.insert("ha", "left");
    value.insert("va", "center");
    Dict text{{"model", "text"}, {"eventsite", QVariantList{0.2, 0.85}}};
    text.insert("value", value.toVariant());
    doc.addText("text1", Canvascaption::create(doc.figure(), text, "text1"));

    const QString ours = dir + "/hist_ours", ref = dir + "/hist_ref";
    for (const char *f : {"png", "svg", "pdf"})
        doc.savefig(ours + "." + f, 100, false);

    // the same figure by the library
    const QString values = dir + "/depths.f64";
    {
        QFile f(values);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char *>(v.data()), qint64(v.size() * sizeof(double)));
    }
    const auto [y0, y1] = ax->ylim();
    const QSizeF inches = doc.figure()->sizeInches();
    const Dict rec = doc.record(element);
    const QJsonObject input{
        {"values", values},
        {"figsize", QJsonArray{inches.width(), inches.height()}},
        {"hist", pyRepr(rec.toVariant())},
        {"xlabel", ax->xaxis().label().text()},
        {"xlim", QJsonArray{15, 75}},
        {"ylim", QJsonArray{y0, y1}},
        {"line", 45},
        {"text", QJsonArray{0.2, 0.85}},
        {"out", ref},
    };
    const auto r = tvn::testing::runPython(kScript, {}, QJsonDocument(input).toJson(QJsonDocument::Compact), 300000);
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject back = QJsonDocument::fromJson(r.out.toUtf8()).object();

    // the bars between 30 and 40 pA, low on the axes where every bin is filled, and the legend's
    // swatch (its middle: the swatch's edge is a fraction of a pixel)
    const double dpi = 100, H = inches.height() * dpi;
    const plot::Bbox box = ax->position();
    const double W = inches.width() * dpi;
    auto px = [&](double x) { return box.x0 * W + (x - 15) / 60 * box.width() * W; };
    const QRect bars(QPoint(int(px(30)), int(H * (1 - box.y0) - 90)), QPoint(int(px(40)), int(H * (1 - box.y0) - 5)));
    const QJsonArray sw = back.value("swatch").toArray();
    const QRect swatch(QPoint(int(sw[0].toDouble()) + 3, int(H - sw[3].toDouble()) + 2),
                       QPoint(int(sw[2].toDouble()) - 3, int(H - sw[1].toDouble()) - 2));
    ASSERT_GT(swatch.width(), 10);
    std::map<QString, std::pair<QImage, QImage>> images;  // format -> ours, the library's
    for (const char *f : {"png", "svg", "pdf"}) {
        SCOPED_TRACE(f);
        const QImage a = drawn(ours + "." + f), b = drawn(ref + "." + f);
        if (a.isNull() || b.isNull()) {
            ADD_FAILURE() << "no tool draws " << f;
            continue;
        }
        images[f] = {a, b};
        const Mean ma = meanOf(a, bars), mb = meanOf(b, bars);
        EXPECT_LE(distance(ma, mb), 3) << "bars " << show(ma) << " against the library's " << show(mb);
        const Mean sa = meanOf(a, swatch), sb = meanOf(b, swatch);
        EXPECT_LE(distance(sa, sb), 3) << "swatch " << show(sa) << " against the library's " << show(sb);
    }

    // and the chart window over the document shows the picture of the PNG
    {
        auto window = makeChartOn("1DHist", shared);
        ASSERT_TRUE(window);
        window->canvas()->draw();
        images["screen"] = {window->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32),
                            images["png"].second};
        window->closewithoutconfirm = true;
        const auto &[shown, library] = images["screen"];
        EXPECT_LE(distance(meanOf(shown, bars), meanOf(library, bars)), 3) << "bars on screen";
        EXPECT_LE(distance(meanOf(shown, swatch), meanOf(library, swatch)), 3) << "swatch on screen";
    }

    // the y label's ink stands where the library's stands, cut by the canvas where the
    // library's is: within the library's label box (a few pixels round it), in each format
    const QJsonArray lb = back.value("ylabel").toArray();
    const QRect around(QPoint(std::max(0, int(lb[0].toDouble()) - 3), int(H - lb[3].toDouble()) - 3),
                       QPoint(int(lb[2].toDouble()) + 3, int(H - lb[1].toDouble()) + 3));
    for (const auto &[f, both] : images) {
        SCOPED_TRACE(f.toStdString());
        const QRect a = inkOf(both.first, around), b = inkOf(both.second, around);
        ASSERT_FALSE(b.isEmpty());
        EXPECT_LE(std::abs(a.left() - b.left()), 1);
        EXPECT_LE(std::abs(a.right() - b.right()), 1);
        EXPECT_LE(std::abs(a.top() - b.top()), 1);
        EXPECT_LE(std::abs(a.bottom() - b.bottom()), 1);
    }
}
