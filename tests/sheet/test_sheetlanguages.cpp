// The sheet window's dialogs answer the same record in English and in Chinese: each choice is made
// from the keyboard on the dialog's own box, and what the step behind the dialog receives must not
// depend on the language the box shows its items in.
#include <functional>
#include <variant>

#include <QListWidget>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "bothlanguages.h"
#include "frame/frame.h"
#include "sheet/sheetdialogs.h"

using namespace tvn;
using namespace tvn::sheet;
using namespace tvn::testing;

namespace {

// Folds both outcomes of the find and replace dialog into one record, so a refusal can be compared
// like an answer: its message goes under the key "refused" instead of stopping the run.
Dict seekRecord(const std::variant<Dict, QString> &answer)
{
    // get_if gives null when the variant holds a Dict, so the plain std::get below is reached only
    // for an accepted answer.
    if (const auto *refused = std::get_if<QString>(&answer))
        return Dict{{"refused", *refused}};
    return std::get<Dict>(answer);
}

// Smallest numeric frame for the statistics dialog: columns "a" and "b" with three rows each.
Frame twoNumberColumns()
{
    std::vector<Column> c;
    const std::vector<double> a = {1, 2, 3}, b = {4, 5, 7};
    c.push_back(Column::fromDoubles(std::span<const double>(a)));
    c.push_back(Column::fromDoubles(std::span<const double>(b)));
    return Frame(std::move(c), QVariantList{"a", "b"});
}

// Each row gives a case name, a record key, the values expected under that key in item order, and
// a function that builds a fresh dialog, picks item i and returns its record. For "merge", i = 2
// picks the third item and stands for "left". Reordering a box's items means reordering the values
// here.
const std::vector<ChoiceRow> &rows()
{
    // Static, so the captureless "merge" function below can still name it.
    static const std::map<QString, SheetColumns> info = {{"S1", {{"A", "B"}, {"t", "x"}}},
                                                         {"S2", {{"A", "C"}, {"t", "y"}}}};
    static const std::vector<ChoiceRow> table = {
        {"normalisation",
         "method",
         {"Z-Score", "Min-Max", "Sigmoid"},
         [](int i) {
             DataNorm d;
             chooseItem(d.comboBox, i);
             // The answer is a positional list here, so it is given keys by hand; value() yields
             // an empty string if an entry is absent.
             const QStringList p = d.getparm();
             return Dict{{"method", p.value(0)}, {"scope", p.value(1)}};
         }},
        {"merge",
         "how",
         {"inner", "outer", "left", "right", "cross"},
         [](int i) {
             Joinform d(nullptr, {"S1", "S2"}, info);
             chooseItem(d.comboBox_how, i);
             return d.getparm();
         }},
        {"concatenate, join",
         "join",
         {"inner", "outer"},
         [](int i) {
             Stackform d(nullptr, {"S1", "S2"});
             d.sheetpicker->setChecked(0, true);
             d.sheetpicker->setChecked(1, true);
             chooseItem(d.comboBox_join, i);
             return d.getparm();
         }},
        {"concatenate, axis",
         "axis",
         {0, 1},
         [](int i) {
             Stackform d(nullptr, {"S1", "S2"});
             chooseItem(d.comboBox_axis, i);
             return d.getparm();
         }},
        {"find and replace, data type",
         "type",
         {"str", "int", "float"},
         [](int i) {
             SeekswapformDialog d(nullptr, {"T", "I", "F"}, {"object", "int64", "float64"});
             chooseItem(d.comboBox_datatype, i);
             // Both the numeric and the text condition are filled, so one function serves all
             // three data types.
             d.lineEdit_numcond1->setText("1");
             d.lineEdit_strcond1->setText("a");
             return seekRecord(d.getparm());
         }},
        {"find and replace, custom columns",
         "cols",
         {QVariantList{"I"}, QVariantList{"I"}},
         [](int i) {
             SeekswapformDialog d(nullptr, {"T", "I", "J"}, {"object", "int64", "int64"});
             chooseItem(d.comboBox_datatype, 1);
             chooseItem(d.comboBox_range, 1);
             d.comboBox_cols->setChecked(1, true);
             // Picks condition item 0 or 2. The condition varies while the checked column stays
             // the same, which is why both expected values are "I".
             chooseItem(d.comboBox_numcond1, 2 * i);
             d.lineEdit_numcond1->setText("1");
             return seekRecord(d.getparm());
         }},
        {"pivot",
         "aggfunc",
         {"sum", "mean", "max", "min", "count", "std"},
         [](int i) {
             PivotDialog d(nullptr, {"k", "x"});
             d.pivotindex->addItem(d.rawcol->takeItem(0));
             // Row 0 again: taking "k" out moved "x" up. takeItem() also gives up ownership, which
             // addItem() hands to the new list.
             d.pivotvalue->addItem(d.rawcol->takeItem(0));
             chooseItem(d.comboBox_aggfunc, i);
             return d.getparm();
         }},
        {"column statistics",
         "axis",
         {0, 1, QVariant()},
         [](int i) {
             SimpleEval d(twoNumberColumns());
             chooseItem(d.formula, 0);
             auto *axis = d.findChild<QComboBox *>(QStringLiteral("axiscombox"));
             // ASSERT_NE would not compile in a function that returns a value, so the null case is
             // reported here and guarded by the if below.
             EXPECT_NE(axis, nullptr);
             if (axis)
                 chooseItem(axis, i);
             Dict p = d.getparm();
             p.insert("formula", d.formula->currentText());
             return p;
         }},
        {"least squares",
         "x",
         {0, 1},
         [](int i) {
             OLSdailog d(nullptr, {"a", "b"});
             chooseItem(d.xcombo, i);
             const OlsPick p = d.getparm();
             return Dict{{"x", p.x}, {"y", p.y}};
         }},
        {"Markov chain grouping",
         "column",
         {0, 1},
         [](int i) {
             MarkvchainInput d(nullptr, {"a", "b"});
             chooseItem(d.comboBox, i);
             d.lineEdit->setText("0.5,1");
             const auto p = d.getparm();
             // An unset column becomes a null QVariant, which keeps it distinct from column 0 and
             // avoids dereferencing an empty optional.
             return Dict{{"column", p.first ? QVariant(*p.first) : QVariant()}};
         }},
    };
    return table;
}

}  // namespace

TEST(SheetDialogsInBothLanguages, SameChoiceSameRecord)
{
    expectSameRecordsInBothLanguages(rows());
}
