#pragma once
// A combo box whose drop-down list has a check box per item, so several texts can be ticked at
// once; its read-only field shows what is ticked. The item "None" stands for no choice: it is
// ticked when the list is loaded, and while it stays ticked the box reports no selection.
// The selection lives in the check boxes alone; the combo's own current index plays no part.
#include <optional>

#include <QComboBox>
#include <QStringList>
#include <QVariant>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;

namespace tvn::chart {

class CheckCombox : public QComboBox {
    Q_OBJECT
public:
    explicit CheckCombox(QWidget *parent, const std::optional<QStringList> &items = std::nullopt);

    // Builds the drop-down rows, their check boxes and the field from `items`, in place of any
    // earlier ones; every item that is exactly "None" starts ticked.
    void additems(const QStringList &items);
    // None (a null QVariant) while a "None" item is ticked; otherwise the one ticked text as a
    // QString, or the ticked texts in item order as a list (empty when nothing is ticked).
    QVariant get_selected() const;
    // The ticked texts in item order, "None" included.
    QStringList tickedTexts() const;
    // Rewrites the field from the selection: "None", or the texts joined by "; ".
    void show_selected();

    const QStringList &items() const { return m_items; }
    const std::vector<QCheckBox *> &box_list() const { return m_boxes; }
    QLineEdit *text() const { return m_text; }
    QListWidget *listWidget() const { return m_list; }

private:
    QStringList m_items;
    std::vector<QCheckBox *> m_boxes;
    QLineEdit *m_text = nullptr;
    QListWidget *m_list = nullptr;
};

}  // namespace tvn::chart
