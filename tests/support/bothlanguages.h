#pragma once
// Makes the same choices through a dialog's widgets under the English interface and under the
// Chinese one (the catalogue installed as the program installs it at start-up), so a test sees
// whether what the dialog answers depends on the language: a value read back from a translated
// item text would. Needs tvn_config and Qt6::Test.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>

#include "base/dict.h"
#include "base/pyrepr.h"
#include "config/translationpack.h"

namespace tvn::testing {

// Picks item `index` of `box` from the keyboard as a user does: the window comes up, the box
// takes the focus, Home goes to the first item and Down moves on one item at a time.
inline void chooseItem(QComboBox *box, int index)
{
    QWidget *window = box->window();
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    box->setFocus();
    QWidget *focused = QApplication::focusWidget();
    EXPECT_EQ(focused, box) << box->objectName().toStdString() << " does not take the focus";
    if (!focused)
        focused = box;
    QTest::keyClick(focused, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(focused, Qt::Key_Down);
    EXPECT_EQ(box->currentIndex(), index) << box->objectName().toStdString();
}

// What `run` answers in English and then in Chinese; `run` builds its dialog afresh each time,
// so the Chinese run sees the texts the catalogue gives.
template <class Run> auto inBothLanguages(Run run) -> std::pair<decltype(run()), decltype(run())>
{
    auto english = run();
    QTranslator zh;
    EXPECT_TRUE(config::translationpack::install(zh)) << "the Chinese catalogue does not load";
    auto chinese = run();
    config::translationpack::remove(zh);
    return {std::move(english), std::move(chinese)};
}

// One dialog's choice in a table: `choose` builds the dialog, picks item `i` of one of its boxes
// and answers the record; `values` holds, for each item in order, what the record then keeps
// under `key` ("outer/inner" for a key of a nested record).
struct ChoiceRow {
    const char *dialog;
    const char *key;
    QVariantList values;
    std::function<Dict(int i)> choose;
};

inline QVariant valueAt(const Dict &record, const QString &key)
{
    const QStringList path = key.split(QLatin1Char('/'));
    Dict d = record;
    for (qsizetype i = 0; i + 1 < path.size(); ++i)
        d = d.dict(path[i]);
    return d.value(path.last());
}

// Every choice of every row gives its value in English, and the whole record is the same in
// Chinese.
inline void expectSameRecordsInBothLanguages(const std::vector<ChoiceRow> &rows)
{
    for (const ChoiceRow &row : rows) {
        for (int i = 0; i < row.values.size(); ++i) {
            SCOPED_TRACE(std::string(row.dialog) + ", item " + std::to_string(i));
            const auto [english, chinese] = inBothLanguages([&] { return row.choose(i); });
            EXPECT_EQ(pyRepr(valueAt(english, row.key)).toStdString(), pyRepr(row.values[i]).toStdString());
            EXPECT_EQ(pyRepr(chinese.toVariant()).toStdString(), pyRepr(english.toVariant()).toStdString());
        }
    }
}

}  // namespace tvn::testing
