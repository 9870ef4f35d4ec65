// The listed colour-map dialog: what it hands back for each map, mode, segment count and opacity,
// checked against matplotlib's own maps, and the picker that opens it; the colour and font
// dialogs in both languages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QTranslator>

#include "base/errors.h"
#include "oracle.h"
#include "plot/colormaps.h"
#include "widgets/colorbutton.h"
#include "widgets/huechooser.h"
#include "widgets/huestrip.h"
#include "widgets/typefacechooser.h"

using namespace tvn;
using namespace tvn::widgets;

namespace {

// Runs `act` on the dialog once it is open and modal.
void whenOpen(std::function<void(MplListColor *)> act)
{
    // The timer fires only in an event loop, here the one the dialog runs while it blocks its
    // caller. So whenOpen must be called before the dialog is opened, and `act` is captured by
    // value because this function has returned by then. `act` has to accept or reject the dialog,
    // or the blocked call does not come back.
    QTimer::singleShot(0, [act] {
        // Gives null when no modal widget is open or when it is of another class.
        auto *d = qobject_cast<MplListColor *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        act(d);
    });
}

// Maps a mode name to its button; the numbering is not in order, and a name other than "start" or
// "end" gives the "even" button.
QRadioButton *modeButton(MplListColor &d, const QString &mode)
{
    return mode == "start" ? d.radioButton : mode == "end" ? d.radioButton_3 : d.radioButton_2;
}

}  // namespace

TEST(ListedColormapDialog, StartsOnTheCallersColours)
{
    // The third colour has its own alpha, 80, yet comes back below as ff: the slider, set from the
    // first colour, decides the opacity of the whole list.
    MplListColor d(nullptr, {"#1f77b4ff", "#ff7f0eff", "#2ca02c80"});
    EXPECT_EQ(d.windowModality(), Qt::WindowModal);
    EXPECT_EQ(d.windowTitle(), "Dialog");
    EXPECT_EQ(d.size(), QSize(400, 190));
    // Entry 0 stands for the caller's own list and has no preview icon; the colour maps begin at
    // index 1, hence the count of names plus one.
    EXPECT_EQ(d.comboBox_cmap->itemText(0), "fromFig");
    EXPECT_TRUE(d.comboBox_cmap->itemIcon(0).isNull());
    EXPECT_FALSE(d.comboBox_cmap->itemIcon(1).isNull());
    const QStringList names = plot::colormapNames();
    ASSERT_EQ(d.comboBox_cmap->count(), names.size() + 1);
    EXPECT_TRUE(names.contains("viridis_r"));
    for (int i = 1; i < names.size(); ++i)  // ordered without regard to case
        EXPECT_LE(names[i - 1].compare(names[i], Qt::CaseInsensitive), 0) << names[i].toStdString();
    // the list shows them by their upper-case forms, so "_" sorts after the letters
    QStringList shown;
    for (int i = 1; i < d.comboBox_cmap->count(); ++i)
        shown << d.comboBox_cmap->itemText(i);
    for (int i = 1; i < shown.size(); ++i)
        EXPECT_LE(shown[i - 1].toUpper(), shown[i].toUpper()) << shown[i].toStdString();
    // In upper case "W" (0x57) comes before "_" (0x5F), so COOLWARM precedes COOL_R; folded to
    // lower case, "_" would come before "w" (0x77) and the order would turn round.
    for (const auto &[first, second] : {std::pair{"coolwarm", "cool_r"}, std::pair{"PuBuGn", "PuBu_r"},
                                        std::pair{"YlGnBu_r", "YlGn_r"}, std::pair{"Blues", "Blues_r"}})
        EXPECT_LT(shown.indexOf(first), shown.indexOf(second)) << first << " before " << second;
    EXPECT_EQ(d.slider_alpha->value(), 100);
    EXPECT_EQ(d.label_alpha->text(), "100");
    // The segment count cannot go below the number of colours given, here three, because that many
    // have to be taken from the map.
    EXPECT_EQ(d.spinBox_lut->minimum(), 3);
    EXPECT_EQ(d.spinBox_lut->value(), 3);
    EXPECT_EQ(d.lineEdit->text(), "3");
    EXPECT_TRUE(d.lineEdit->isReadOnly());
    EXPECT_TRUE(d.radioButton_2->isChecked());
    EXPECT_EQ(d.colorlist(), (QStringList{"#1f77b4ff", "#ff7f0eff", "#2ca02cff"}));
    EXPECT_EQ(d.canvas->colors().size(), 3u);
    EXPECT_GE(d.canvas->minimumHeight(), 50);

    // the first colour's alpha starts the slider, cut to an integer
    MplListColor half(nullptr, {"#ff000080", "k"});
    // 0x80 is 128, and 128 / 255 = 0.50196, which makes 50.196 percent and is cut to 50.
    EXPECT_EQ(half.slider_alpha->value(), 50);
    EXPECT_EQ(half.label_alpha->text(), "50");

    // more colours than the form's maximum: the segment count can only be the list's length
    QVariantList many;
    for (int i = 0; i < 300; ++i)
        many << "b";
    MplListColor big(nullptr, many);
    EXPECT_EQ(big.spinBox_lut->minimum(), 300);
    EXPECT_EQ(big.spinBox_lut->maximum(), 300);
}

TEST(ListedColormapDialog, FromFigKeepsOrReversesTheListWithTheSlidersOpacity)
{
    struct Case {
        QString mode;
        int alpha;
        QStringList want;
    };
    const QVariantList given{"#1f77b4ff", "#ff7f0eff"};
    // Opacity 50 gives 0.5 * 255 = 127.5, rounded to 128, which is the 80 at the end of the wanted
    // strings. Only "end" reverses the list; "even" and "start" keep its order.
    for (const Case &c : {Case{"even", 100, {"#1f77b4ff", "#ff7f0eff"}}, Case{"start", 100, {"#1f77b4ff", "#ff7f0eff"}},
                          Case{"end", 100, {"#ff7f0eff", "#1f77b4ff"}}, Case{"even", 50, {"#1f77b480", "#ff7f0e80"}},
                          Case{"end", 0, {"#ff7f0e00", "#1f77b400"}}}) {
        MplListColor d(nullptr, given);
        modeButton(d, c.mode)->setChecked(true);
        d.slider_alpha->setValue(c.alpha);
        d.spinBox_lut->setValue(200);  // plays no part for the list itself
        EXPECT_EQ(d.colorlist(), c.want) << c.mode.toStdString() << " " << c.alpha;
        // The input list stays as given; the reversed or faded colours exist only in what
        // colorlist() returns.
        EXPECT_EQ(d.listcolor, given);
    }
    // The shortest list the dialog accepts: with a single colour there is no step between samples,
    // and each mode must still give exactly one.
    MplListColor one(nullptr, {"red"});
    for (const QString mode : {"start", "even", "end"}) {
        modeButton(one, mode)->setChecked(true);
        one.comboBox_cmap->setCurrentText("viridis");
        EXPECT_EQ(one.colorlist().size(), 1);
        EXPECT_EQ(one.canvas->colors().size(), 1u);
    }
}

TEST(ListedColormapDialog, SamplesMapsAsMatplotlibDoes)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    // `n` is how many colours are wanted, passed to the dialog as the length of its list; `lut` is
    // the segment count set in the spin box, and is at least `n` in each case so that the box's
    // minimum does not change it.
    struct Case {
        QString map;
        int n, lut;
        QString mode;
        int alpha;
    };
    // a segmented map (jet, Blues_r), a long listed map (viridis), a short one (tab10) taken
    // with fewer and with more colours than it has
    const std::vector<Case> cases{
        {"jet", 3, 10, "start", 100},    {"jet", 3, 10, "end", 100},     {"jet", 3, 10, "even", 100},
        {"Blues_r", 4, 7, "end", 50},    {"viridis", 5, 9, "start", 30}, {"viridis", 5, 9, "even", 100},
        {"tab10", 3, 200, "start", 100}, {"tab10", 3, 200, "end", 100},  {"tab10", 12, 12, "start", 100},
        {"tab10", 12, 12, "end", 100},   {"tab10", 12, 40, "even", 100},
    };
    // The cases go to Python together, so one interpreter run answers them all, in the same order.
    QJsonArray in;
    for (const Case &c : cases)
        in.append(QJsonObject{{"map", c.map}, {"n", c.n}, {"lut", c.lut}, {"mode", c.mode}, {"alpha", c.alpha}});
    // The reference result. "even" resamples the map to n entries and takes them all. Otherwise a
    // segmented map is cut into lut entries, while a listed map ignores lut and is resampled only
    // when n exceeds its own length. "start" counts up from 0 and "end" counts down from the last
    // entry: jet with n = 3 and lut = 10 takes 9, 8, 7, and so does tab10 with its ten colours,
    // although lut is 200.
    const QString code = R"(
import json, sys
import matplotlib
from matplotlib import cm, colors
out = []
for c in json.load(sys.stdin):
    name, n, lut, mode, alpha = c['map'], c['n'], c['lut'], c['mode'], c['alpha'] / 100
    plain = cm.get_cmap(name)
    if mode == 'even':
        m = cm.get_cmap(name, n); ks = range(m.N)
    else:
        if type(plain) is colors.LinearSegmentedColormap:
            m = cm.get_cmap(name, lut)
        else:
            m = cm.get_cmap(name, n) if n > plain.N else plain
        ks = range(n) if mode == 'start' else range(m.N - 1, m.N - 1 - n, -1)
    out.append([colors.to_hex(colors.to_rgba(m(k), alpha=alpha), keep_alpha=True) for k in ks])
print(json.dumps(out))
)";
    const tvn::testing::PythonResult r = tvn::testing::runPython(code, {}, QJsonDocument(in).toJson());
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonArray want = QJsonDocument::fromJson(r.out.toUtf8()).array();
    // Checked before the loop, which pairs answers with cases by index.
    ASSERT_EQ(want.size(), qsizetype(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        // Only the length of this list matters, since the colours come from the map.
        QVariantList given;
        for (int k = 0; k < c.n; ++k)
            given << "k";
        MplListColor d(nullptr, given);
        d.comboBox_cmap->setCurrentText(c.map);
        // setCurrentText() on a combo box that is not editable ignores an unknown text, which
        // would leave "fromFig" selected and compare the wrong colours.
        ASSERT_EQ(d.comboBox_cmap->currentText(), c.map);
        d.spinBox_lut->setValue(c.lut);
        modeButton(d, c.mode)->setChecked(true);
        d.slider_alpha->setValue(c.alpha);
        QStringList expected;
        for (const QJsonValue &v : want[qsizetype(i)].toArray())
            expected << v.toString();
        EXPECT_EQ(d.colorlist(), expected) << c.map.toStdString() << " n=" << c.n << " " << c.mode.toStdString();
        EXPECT_EQ(d.canvas->colors().size(), std::size_t(c.n));  // the preview follows
        EXPECT_EQ(d.getcmap()->N(), c.n);
    }
}

TEST(ListedColormapDialog, GetValueAndRefusedLists)
{
    MplListColor d(nullptr, {"#1f77b4ff", "#ff7f0eff"});
    // Queued before getValue(), which blocks until the dialog is closed.
    whenOpen([](MplListColor *dlg) {
        dlg->radioButton_3->setChecked(true);
        dlg->accept();
    });
    EXPECT_EQ(d.getValue(), (QStringList{"#ff7f0eff", "#1f77b4ff"}));
    whenOpen([](MplListColor *dlg) {
        dlg->slider_alpha->setValue(10);
        dlg->reject();
    });
    // A cancelled dialog returns no value at all, so a caller can tell it from an unchanged list.
    EXPECT_EQ(d.getValue(), std::nullopt);

    EXPECT_THROW(MplListColor(nullptr, {}), IndexError);
    // The bad colour is second, so the check has to go beyond the first entry, whose alpha sets
    // the slider.
    EXPECT_THROW(MplListColor(nullptr, {"#1f77b4ff", "notacolour"}), ValueError);
}

TEST(ListedColormapDialog, ColourListPickerTakesTheDialogsColours)
{
    QWidget owner;
    // Declared after its parent, so it is destroyed first and the parent does not try to delete an
    // object on the stack.
    ColorListLayout list(&owner);
    EXPECT_TRUE(list.mapButton()->isHidden());  // nothing to recolour yet
    list.setColor({"#1f77b4ff", "#ff7f0eff"});
    EXPECT_FALSE(list.mapButton()->isHidden());
    EXPECT_EQ(list.mapButton()->toolTip(), "From Colormap...");
    // The dialog must open on the picker's present colours, not on an empty or earlier list.
    whenOpen([](MplListColor *dlg) {
        EXPECT_EQ(dlg->listcolor, (QVariantList{"#1f77b4ff", "#ff7f0eff"}));
        dlg->slider_alpha->setValue(50);
        dlg->accept();
    });
    list.mapButton()->click();
    EXPECT_EQ(list.color(), (QVariantList{"#1f77b480", "#ff7f0e80"}));
    // Choosing a map and then cancelling must leave the list of the previous pick as it was.
    whenOpen([](MplListColor *dlg) {
        dlg->comboBox_cmap->setCurrentText("viridis");
        dlg->reject();
    });
    list.mapButton()->click();
    EXPECT_EQ(list.color(), (QVariantList{"#1f77b480", "#ff7f0e80"}));
    EXPECT_EQ(list.rows().size(), 2u);
    list.setColor({});
    EXPECT_TRUE(list.mapButton()->isHidden());
}

// The colour and font dialogs have no catalogue entries: a switch either way leaves them English.
TEST(ColourAndFontDialogs, StayEnglishAcrossALanguageSwitch)
{
    QWidget owner;
    ColorListLayout list(&owner);
    list.setColor({"#ff000080", "b"});
    MplListColor strip(nullptr, {"#ff000080", "b"});
    HuechooserSel hue("#00800029");
    MplFont font(nullptr, Dict{{"family", "DejaVu Sans"}, {"style", "normal"}, {"weight", "bold"}, {"size", 12}});

    QTranslator zh;
    // Without a loaded catalogue nothing could be translated, and the checks below would pass
    // without testing anything.
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    QCoreApplication::installTranslator(&zh);
    // Qt posts the language change to the top-level widgets, so the texts are read only after the
    // events have been processed.
    QCoreApplication::processEvents();
    struct Seen {
        QString got, want;
    };
    // Reads the widgets when called, so the call has to come after the switch. The two numbers are
    // values, not captions: 50 from alpha 0x80, and 16 from 0x29, as 41 / 255 = 0.1608 is cut.
    auto texts = [&] {
        return std::vector<Seen>{
            {list.mapButton()->toolTip(), "From Colormap..."},
            {strip.label->text(), "Colormap"},
            {strip.radioButton->text(), "From Start"},
            {strip.radioButton_2->text(), "Evenly"},
            {strip.radioButton_3->text(), "From End"},
            {strip.label_4->text(), "Alpha"},
            {strip.label_alpha->text(), "50"},
            {hue.windowTitle(), "Color Selector"},
            {hue.label_3->text(), "CSS Color"},
            {hue.label_5->text(), "16"},
            {font.windowTitle(), "Font Selector"},
            {font.label_3->text(), "FontWeight"},
        };
    };
    for (const Seen &s : texts())
        EXPECT_EQ(s.got, s.want);
    // Removing the translator is a second language change, which could again put a form's caption
    // over a value.
    QCoreApplication::removeTranslator(&zh);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.mapButton()->toolTip(), "From Colormap...");
    EXPECT_EQ(strip.label->text(), "Colormap");
    EXPECT_EQ(strip.label_alpha->text(), "50");  // the opacity, not the form's caption
    EXPECT_EQ(hue.label_3->text(), "CSS Color");
    EXPECT_EQ(hue.label_5->text(), "16");
    EXPECT_EQ(font.label_4->text(), "FontSize");
}
