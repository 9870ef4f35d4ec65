#pragma once
// The colour chooser: three tables of named colours (the base colours, the Tableau colours, and the
// CSS4 and XKCD colours sorted by hue), a text field that shows and takes the current colour, a
// swatch and an alpha slider. getValue runs it window-modal and hands back a colour text: the
// colour chosen when accepted, the one it was opened with otherwise. A colour typed in the field
// counts once OK or Return is pressed; a text that is no colour is refused with a word and the
// dialog stays open.
#include <memory>

#include <QDialog>
#include <QList>
#include <QStyledItemDelegate>
#include <QVariant>

#include "plot/colors.h"
#ifndef Q_MOC_RUN
#include "ui_huechoosersheet.h"
#endif

class QTableWidget;
class QTableWidgetItem;

namespace tvn::widgets {

class UserDialogs;

// A colour value of the engine as a QColor with its alpha; an invalid QColor, with a logged
// warning, for anything that is not a colour.
QColor toQColor(const QVariant &color);

// Paints a colour cell with its own colour as the selection colour.
class ColorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class HuechooserSel : public QDialog, public Ui_Huechoosersheet {
    Q_OBJECT
public:
    // ValueError when `color` is not a colour (after the tables are built; no dialog results).
    explicit HuechooserSel(const QString &color, QWidget *parent = nullptr);
    QString getValue();
    // OK: a colour typed but not yet confirmed is taken; a text that is no colour keeps the
    // dialog open.
    void accept() override;

    // Where the refusal of a typed text is said.
    std::shared_ptr<UserDialogs> dialogs;

    const QString oldColor;
    QString color;
    QList<plot::NamedColor> basecolor, tabcolor;
    // The CSS4 and XKCD colours by hue, then empty entries up to whole rows of the table.
    QList<plot::NamedColor> css4color;
    const QString tbstyle = QStringLiteral(" QTableWidget {border: 0px; background-color: #f0f0f0; padding: 0px}");

public slots:
    void getcurrentcolor(QTableWidgetItem *newcolor);
    void updatecolor();
    void updatealpha();

signals:
    // Declared for callers that listen for a colour; the dialog itself hands it back by getValue.
    void dialogSignal(const QString &color);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initsetcolor(const QString &color);
    void initwidget();
    void fillRow(QTableWidget *table, int columns, const QList<plot::NamedColor> &entries);
    void swatch(const QColor &c);
    void refuse(const QString &text);
};

}  // namespace tvn::widgets
