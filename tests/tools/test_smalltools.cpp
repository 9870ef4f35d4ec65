// The small tools: the pore model's numbers, the dialogs' records for defaults, changes and
// cancels, the sheet chooser, and the playback dialog's time texts, slider arithmetic and player.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <tuple>

#include <QAbstractSpinBox>
#include <QAudioOutput>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include "base/errors.h"
#include "tools/smalltools.h"

using namespace tvn;
using namespace tvn::tools;

namespace {

// Closes the next modal dialog once its loop runs: OK or Cancel.
void answer(QDialog &dialog, bool ok)
{
    QTimer::singleShot(0, &dialog, [&dialog, ok] { ok ? dialog.accept() : dialog.reject(); });
}

}  // namespace

TEST(PoreCalculator, DiameterAndRelativeCurrent)
{
    EXPECT_DOUBLE_EQ(*poreDiameter(100, 10, 3.7, 10.5), 12.98);
    EXPECT_DOUBLE_EQ(*poreDiameter(100, 10, 0, 10.5), 9.52);  // thickness 0: G / sigma
    EXPECT_FALSE(poreDiameter(100, 0, 3.7, 10.5).has_value());
    EXPECT_FALSE(poreDiameter(100, 10, 3.7, 0).has_value());
    EXPECT_THROW(poreDiameter(0, 10, 3.7, 10.5), ValueError);
    EXPECT_DOUBLE_EQ(relativeCurrent(12.98, 2.2, 3.7), 0.982);
    EXPECT_DOUBLE_EQ(relativeCurrent(12.98, 1.0, 3.7), 0.996);
    EXPECT_THROW(relativeCurrent(12.98, 12.98, 3.7), ValueError);
    EXPECT_THROW(relativeCurrent(0, 1, 3.7), ValueError);

    Cacl window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // the form keeps its 400 x 400 whole above the status bar, before and after a message
    EXPECT_EQ(window.centralWidget()->size(), QSize(400, 400));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_EQ(window.textEdit->toPlainText(), "0");
    EXPECT_EQ(window.d0, 0);
    window.doubleSpinBox_3->setValue(10);
    window.doubleSpinBox_lq->setValue(2.2);
    window.pushButton_11->click();
    EXPECT_EQ(window.textEdit->toPlainText(), "12.98");
    EXPECT_EQ(window.textEdit_lq->toPlainText(), "0.982");
    // An analyte larger than the pore: the diameter is new, the ratio keeps its text, and the
    // status bar says why.
    window.doubleSpinBox_lq->setValue(30);
    window.doubleSpinBox_3->setValue(20);
    window.poresize();
    EXPECT_EQ(window.textEdit_lq->toPlainText(), "0.982");
    EXPECT_NE(window.textEdit->toPlainText(), "12.98");
    EXPECT_FALSE(window.statusBar()->currentMessage().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(window.centralWidget()->size(), QSize(400, 400));
    EXPECT_LE(window.label_tex->geometry().bottom(), window.centralWidget()->height());
    // the formula shows whole, whatever font stands in for its Calibri
    EXPECT_GE(window.label_tex->width(), std::min(window.label_tex->sizeHint().width(), 400));
    EXPECT_GE(window.label_tex->x(), 0);
    EXPECT_LE(window.label_tex->geometry().right(), 400);
    // Voltage 0 changes nothing shown.
    const QString before = window.textEdit->toPlainText();
    window.doubleSpinBox_2->setValue(0);
    window.poresize();
    EXPECT_EQ(window.textEdit->toPlainText(), before);
}

// The pore calculator's form as it is built: the formula caption under the grid, the title and
// the ratio caption as rich text, the diameter box's start text.
TEST(PoreCalculator, FormPlacesAndTexts)
{
    QMainWindow window;
    apertureform::Ui_CaclNanopore form;
    form.setupUi(&window);
    EXPECT_EQ(form.label_tex->geometry(), QRect(100, 340, 211, 41));
    EXPECT_EQ(form.label_9->geometry(), QRect(10, 10, 311, 16));
    EXPECT_EQ(form.label_9->textFormat(), Qt::AutoText);
    EXPECT_TRUE(Qt::mightBeRichText(form.label_9->text()));
    EXPECT_TRUE(form.label_9->text().contains("font-size:10pt")) << form.label_9->text().toStdString();
    EXPECT_EQ(form.label_9->font().pointSize(), 11);
    EXPECT_TRUE(form.label_9->font().bold());
    EXPECT_TRUE(form.label_2->text().contains("font-weight:600")) << form.label_2->text().toStdString();
    EXPECT_FALSE(form.label_2->font().bold());
    EXPECT_EQ(form.textEdit->toPlainText(), "15");
    const QTextCharFormat start = form.textEdit->document()->begin().begin().fragment().charFormat();
    EXPECT_EQ(start.fontFamilies().toStringList(), QStringList{"SimSun"});
    EXPECT_EQ(start.fontPointSize(), 18);
    EXPECT_EQ(form.textEdit->document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    // the ratio box starts as one centred "0"
    EXPECT_EQ(form.textEdit_lq->toPlainText(), "0");
    EXPECT_EQ(form.textEdit_lq->document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    // the captions' rich texts: the analyte caption 10 pt at weight 600 over its plain 11 pt font
    struct Caption {
        QLabel *label;
        const char *text;
        double points;  // 0: no size of its own
        int weight;     // 0: no weight of its own
    };
    for (const Caption &c : {Caption{form.label_14, "Diameter/nm", 0, 0}, Caption{form.label_11, "Current/nA", 0, 0},
                             Caption{form.label, "Analyte DIA/nm", 10, 600}, Caption{form.label_2, "I/I0", 11, 600}}) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(Qt::mightBeRichText(c.label->text())) << c.label->text().toStdString();
        QTextDocument doc;
        doc.setHtml(c.label->text());
        EXPECT_EQ(doc.toPlainText(), c.text);
        const QTextCharFormat run = doc.begin().begin().fragment().charFormat();
        EXPECT_EQ(run.fontPointSize(), c.points);
        EXPECT_EQ(run.hasProperty(QTextFormat::FontWeight) ? run.fontWeight() : 0, c.weight);
    }
    EXPECT_EQ(form.label->font().pointSize(), 11);
    EXPECT_FALSE(form.label->font().bold());
}

// The Run button is drawn from its two images without a frame: the one at rest, the other while
// it is pressed (as under the pointer).
TEST(PoreCalculator, RunButtonIsItsTwoImages)
{
    const QImage rest(":/img/img47.ico"), lit(":/img/img47s.ico");
    ASSERT_FALSE(rest.isNull());
    ASSERT_FALSE(lit.isNull());
    EXPECT_NE(rest, lit);
    Cacl window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QPushButton *run = window.pushButton_11;
    const QColor background(166, 206, 232);
    const QImage shown = window.centralWidget()->grab(run->geometry()).toImage();
    ASSERT_EQ(shown.size(), QSize(80, 80));
    // no frame: the corners and the middle of each edge show the window's background
    for (const QPoint p : {QPoint(0, 0), QPoint(79, 0), QPoint(0, 79), QPoint(79, 79), QPoint(40, 0), QPoint(0, 40)})
        EXPECT_EQ(shown.pixelColor(p).rgb(), background.rgb()) << p.x() << "," << p.y();
    // the disc of the image at rest, a little inside its rim
    const QColor restDisc = rest.pixelColor(rest.width() / 2, 6);
    EXPECT_EQ(shown.pixelColor(40, 40 - rest.height() / 2 + 6).rgb(), restDisc.rgb());
    run->setDown(true);
    const QImage pressed = window.centralWidget()->grab(run->geometry()).toImage();
    const QColor litDisc = lit.pixelColor(lit.width() / 2, 6);
    EXPECT_NE(restDisc.rgb(), litDisc.rgb());
    EXPECT_EQ(pressed.pixelColor(40, 40 - lit.height() / 2 + 6).rgb(), litDisc.rgb());
    EXPECT_EQ(pressed.pixelColor(0, 0).rgb(), background.rgb());
    run->setDown(false);
}

// Tab goes through the inputs in the order they are made: the button, the diameter box, the
// spin boxes as the grid makes them, the ratio box.
TEST(PoreCalculator, FocusFollowsTheCreationOrder)
{
    Cacl window;
    QStringList chain;
    QWidget *w = window.pushButton_11;
    do {
        const bool inner = w->parentWidget() && qobject_cast<QAbstractSpinBox *>(w->parentWidget());
        if ((w->focusPolicy() & Qt::TabFocus) && !inner && w->window() == &window)
            chain << w->objectName();
        w = w->nextInFocusChain();
    } while (w != window.pushButton_11 && chain.size() < 20);
    EXPECT_EQ(chain, (QStringList{"pushButton_11", "textEdit", "doubleSpinBox_3", "doubleSpinBox_5", "doubleSpinBox_4",
                                  "doubleSpinBox_2", "doubleSpinBox_lq", "textEdit_lq"}));
}

TEST(ParameterDialogs, RecordsForDefaultsChangesAndCancels)
{
    Partitionformpramget clustering;
    EXPECT_EQ(clustering.windowTitle(), "Set cluster parm");
    EXPECT_TRUE(clustering.eps->isEnabled());  // enabled until the selection first changes
    answer(clustering, true);
    Dict ok = clustering.getValue();
    EXPECT_EQ(ok.keys(), (QList<QString>{"methods", "n_clusters", "eps", "min_sam", "norm"}));
    EXPECT_EQ(ok.value("methods").toString(), "Kmeans");
    EXPECT_EQ(ok.value("n_clusters").toInt(), 2);
    EXPECT_EQ(ok.value("eps").toDouble(), 0.5);
    clustering.comboBox_method->setCurrentIndex(1);
    clustering.comboBox_method->setCurrentIndex(0);
    EXPECT_FALSE(clustering.eps->isEnabled());
    EXPECT_FALSE(clustering.minsam->isEnabled());
    clustering.ncluster->setValue(7);
    answer(clustering, false);
    Dict cancelled = clustering.getValue();
    EXPECT_EQ(cancelled.value("methods").toString(), "kmeans");
    EXPECT_EQ(cancelled.value("n_clusters").toInt(), 2);
    answer(clustering, true);
    EXPECT_EQ(clustering.getValue().value("n_clusters").toInt(), 7);  // the state the last run left

    Driftform drift;
    EXPECT_EQ(drift.windowTitle(), "Baseline correct");
    // the rows' sizes: labels 50 x 25 ("overlay" only 25 high), fields 100 x 25
    for (QWidget *label : std::initializer_list<QWidget *>{drift.label, drift.label_2, drift.label_3}) {
        EXPECT_EQ(label->minimumSize(), QSize(50, 25)) << label->objectName().toStdString();
        EXPECT_EQ(label->maximumSize(), QSize(50, 25)) << label->objectName().toStdString();
    }
    EXPECT_EQ(drift.label_4->minimumSize(), QSize(0, 25));
    EXPECT_EQ(drift.label_4->maximumSize(), QSize(16777215, 25));
    for (QWidget *field :
         std::initializer_list<QWidget *>{drift.spinBox, drift.doubleSpinBox, drift.spinBox_2, drift.comboBox}) {
        EXPECT_EQ(field->minimumSize(), QSize(100, 25)) << field->objectName().toStdString();
        EXPECT_EQ(field->maximumSize(), QSize(100, 25)) << field->objectName().toStdString();
    }
    answer(drift, true);
    EXPECT_EQ(drift.getValue(), (Driftform::Values{12, 0.01, 10, 0}));
    drift.comboBox->setCurrentIndex(1);
    drift.doubleSpinBox->setValue(0.0034);
    EXPECT_EQ(std::get<1>(drift.values()), 0.003);  // three decimals
    EXPECT_EQ(std::get<3>(drift.values()), 1);
    answer(drift, false);
    EXPECT_FALSE(drift.getValue().has_value());

    Sheetchoiceform chooser({"result", "events", "result"});
    EXPECT_EQ(chooser.windowTitle(), "Set Reference");
    EXPECT_EQ(chooser.size(), QSize(250, 130));
    EXPECT_EQ(chooser.comboBox_2->count(), 3);  // repeats kept
    answer(chooser, true);
    EXPECT_EQ(chooser.getValue(), QString("result"));
    answer(chooser, false);
    EXPECT_FALSE(chooser.getValue().has_value());
    Sheetchoiceform empty({});
    answer(empty, true);
    EXPECT_EQ(empty.getValue(), QString());
}

TEST(ParameterDialogs, ClusteringFormLayoutCellsAndFocusOrder)
{
    Partitionformpramget dialog;
    EXPECT_EQ(dialog.size(), QSize(240, 240));
    EXPECT_EQ(dialog.minimumSize(), QSize(240, 240));
    EXPECT_EQ(dialog.maximumSize(), QSize(240, 240));
    ASSERT_EQ(dialog.layout(), dialog.gridLayout_2);
    int row = -1, column = -1, rows = 0, columns = 0;
    auto cell = [&](QGridLayout *grid, QLayoutItem *item) {
        grid->getItemPosition(grid->indexOf(item), &row, &column, &rows, &columns);
        return std::array{row, column, rows, columns};
    };
    using Cell = std::array<int, 4>;
    const auto nested = std::find_if(dialog.gridLayout_2->children().begin(), dialog.gridLayout_2->children().end(),
                                     [&](QObject *o) { return o == dialog.gridLayout; });
    ASSERT_NE(nested, dialog.gridLayout_2->children().end());  // owned by the outer grid
    EXPECT_EQ(cell(dialog.gridLayout_2, dialog.gridLayout), (Cell{0, 0, 1, 1}));
    EXPECT_EQ(cell(dialog.gridLayout_2, dialog.gridLayout_2->itemAt(dialog.gridLayout_2->indexOf(dialog.buttonBox))),
              (Cell{1, 0, 1, 1}));
    EXPECT_TRUE(dialog.buttonBox->centerButtons());

    // Creation order, cells and the 25-pixel rows; the check box alone spans both columns.
    const std::tuple<QWidget *, Cell, bool> widgets[] = {
        {dialog.minsam, {4, 1, 1, 1}, true},         {dialog.label, {0, 0, 1, 1}, true},
        {dialog.label_3, {3, 0, 1, 1}, true},        {dialog.label_4, {4, 0, 1, 1}, true},
        {dialog.checkBox_norm, {1, 0, 1, 2}, false}, {dialog.eps, {3, 1, 1, 1}, true},
        {dialog.label_2, {2, 0, 1, 1}, true},        {dialog.ncluster, {2, 1, 1, 1}, true},
        {dialog.comboBox_method, {0, 1, 1, 1}, true}};
    QList<QWidget *> created;
    for (QObject *child : dialog.children())
        if (auto *w = qobject_cast<QWidget *>(child))
            created.append(w);
    ASSERT_EQ(created.size(), 10);
    for (int i = 0; i < 9; ++i) {
        const auto &[widget, expected, fixed] = widgets[i];
        EXPECT_EQ(created[i], widget) << i;
        EXPECT_EQ(cell(dialog.gridLayout, dialog.gridLayout->itemAt(dialog.gridLayout->indexOf(widget))), expected)
            << widget->objectName().toStdString();
        EXPECT_EQ(widget->minimumSize(), fixed ? QSize(0, 25) : QSize(0, 0)) << widget->objectName().toStdString();
        EXPECT_EQ(widget->maximumSize(), fixed ? QSize(QWIDGETSIZE_MAX, 25) : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX))
            << widget->objectName().toStdString();
    }
    EXPECT_EQ(created[9], dialog.buttonBox);
    // Without a tab order the focus follows creation: labels take none, and a spin box's own
    // editor is part of the box.
    QWidget *focus = dialog.minsam;
    for (QWidget *next : {static_cast<QWidget *>(dialog.checkBox_norm), static_cast<QWidget *>(dialog.eps),
                          static_cast<QWidget *>(dialog.ncluster), static_cast<QWidget *>(dialog.comboBox_method)}) {
        do
            focus = focus->nextInFocusChain();
        while (focus->focusPolicy() == Qt::NoFocus || focus->objectName().startsWith("qt_"));
        EXPECT_EQ(focus, next) << next->objectName().toStdString();
    }

    // Ranges: the cluster count keeps the spin box's own top of 99.
    const std::tuple<QSpinBox *, int, int, int> spins[] = {{dialog.ncluster, 2, 99, 2}, {dialog.minsam, 1, 100, 5}};
    for (const auto &[spin, low, high, start] : spins) {
        EXPECT_EQ(spin->minimum(), low);
        EXPECT_EQ(spin->maximum(), high);
        EXPECT_EQ(spin->value(), start);
    }
    EXPECT_EQ(dialog.eps->minimum(), 0.0);
    EXPECT_EQ(dialog.eps->maximum(), 100.0);
    EXPECT_EQ(dialog.eps->decimals(), 2);
    dialog.eps->stepUp();
    EXPECT_EQ(dialog.eps->value(), 1.5);

    // A second translation pass keeps the state; a named dialog keeps its name.
    dialog.comboBox_method->setCurrentIndex(1);
    dialog.checkBox_norm->setChecked(false);
    dialog.retranslateUi(&dialog);
    EXPECT_EQ(dialog.comboBox_method->currentIndex(), 1);
    EXPECT_FALSE(dialog.checkBox_norm->isChecked());
    EXPECT_EQ(dialog.eps->value(), 1.5);
    EXPECT_EQ(dialog.comboBox_method->itemText(0), "Kmeans");
    EXPECT_EQ(dialog.comboBox_method->itemText(1), "DBSCAN");
    EXPECT_EQ(dialog.objectName(), "Dialog");
    QDialog named;
    named.setObjectName("mine");
    partitionform::Ui_Dialog form;
    form.setupUi(&named);
    EXPECT_EQ(named.objectName(), "mine");
}

TEST(Playback, TimeTextsSliderAndPlayer)
{
    const std::pair<qint64, const char *> texts[] = {{0, "00:00.0"},       {5007, "00:05.7"},  {5700, "00:05.700"},
                                                     {59999, "00:59.999"}, {60000, "01:00.0"}, {4000000, "66:40.0"},
                                                     {6000000, "100:00.0"}};
    for (const auto &[ms, text] : texts)
        EXPECT_EQ(convertMillis(ms), QString::fromLatin1(text)) << ms;
    EXPECT_EQ(Sonifier::sliderFor(5007, 5007), 100);  // the slider bounds it to 99
    EXPECT_FALSE(Sonifier::sliderFor(10, 0).has_value());
    EXPECT_EQ(Sonifier::positionFor(50, 5007), 2503);
    EXPECT_EQ(Sonifier::positionFor(57, 100), 56);
    EXPECT_EQ(Sonifier::positionFor(57, 0), 0);

    auto *dialog = new Sonifier(QStringLiteral("/nonexistent/sound.wav"));
    EXPECT_TRUE(dialog->windowTitle().startsWith("Play Data as Music"));
    EXPECT_EQ(dialog->getCurrentMediaLength(), 99);
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(dialog->audiooutput->volume(), 1.0f);  // full volume
    EXPECT_EQ(dialog->label->text(), "00:00:00");
    EXPECT_EQ(dialog->btn_play->size(), QSize(25, 25));
    dialog->play();  // a missing file plays nothing and shows a length of 0
    EXPECT_EQ(dialog->label_2->text(), "00:00.0");
    dialog->slider->setValue(40);
    dialog->updatelabel();  // length unknown: the slider keeps its value
    EXPECT_EQ(dialog->slider->value(), 40);
    dialog->close();
}
