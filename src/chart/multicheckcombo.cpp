/*
 * Turns the ticks of a drop-down's check boxes into one value and one line of text. additems
 * builds a box per item and connects each to show_selected, which asks get_selected for the value
 * and writes it into the field. No selection is stored: m_boxes is walked anew at each reading, so
 * results keep the item order.
 */
#include "chart/multicheckcombo.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>

namespace tvn::chart {

Q_LOGGING_CATEGORY(lcCheckCombox, "matrixplotpanel", QtInfoMsg)

namespace {
const QString kNone = QStringLiteral("None");
}

// Without items m_text and m_list stay null until additems is called.
CheckCombox::CheckCombox(QWidget *parent, const std::optional<QStringList> &items) : QComboBox(parent)
{
    if (items)
        additems(*items);
}

void CheckCombox::additems(const QStringList &items)
{
    qCDebug(lcCheckCombox) << "items:" << items;
    m_items = items;
    m_boxes.clear();
    m_text = new QLineEdit(this);
    m_text->setReadOnly(true);
    m_list = new QListWidget;
    for (const QString &item : items) {
        auto *box = new QCheckBox(this);
        box->setText(item);
        auto *row = new QListWidgetItem(m_list);
        m_list->setItemWidget(row, box);
        if (item == kNone)
            box->setChecked(true);
        // connected after the first tick, so loading the list refreshes the field only once
        connect(box, &QCheckBox::stateChanged, this, &CheckCombox::show_selected);
        m_boxes.push_back(box);
    }
    setLineEdit(m_text);
    // The model goes in before the view: setView hands the combo's model to a view that has
    // another one, and a QListWidget must keep its own.
    setModel(m_list->model());
    setView(m_list);
    // choosing a row sets the combo's (empty) item text into the field; show the ticks again
    connect(this, &QComboBox::currentIndexChanged, this, &CheckCombox::show_selected, Qt::UniqueConnection);
    show_selected();
}

QStringList CheckCombox::tickedTexts() const
{
    QStringList out;
    for (const QCheckBox *box : m_boxes)
        if (box->isChecked())
            out << box->text();
    return out;
}

QVariant CheckCombox::get_selected() const
{
    const QStringList ticked = tickedTexts();
    // A ticked "None" outranks other ticks: "None" and "a" together give a null value.
    if (ticked.contains(kNone))
        return {};
    if (ticked.size() == 1)
        return ticked.front();
    QVariantList out;
    for (const QString &t : ticked)
        out << t;
    return out;
}

void CheckCombox::show_selected()
{
    if (!m_text)
        return;
    m_text->clear();
    const QVariant selected = get_selected();
    // With nothing ticked the value is an empty list, which is not null, so the last branch leaves
    // the field blank.
    if (selected.isNull())
        m_text->setText(kNone);
    else if (selected.typeId() == QMetaType::QString)
        m_text->setText(selected.toString());
    else
        m_text->setText(tickedTexts().join(QStringLiteral("; ")));
}

}  // namespace tvn::chart
