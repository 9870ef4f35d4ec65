#pragma once
// The font dialog: four lists (the installed families, the styles, the weights and Qt's standard
// sizes) with a text field above each showing the current choice. getValue runs it window-modal
// and hands back the font record: the chosen one when accepted, the one it was opened with
// otherwise. Keys beside family, style, weight and size travel through unchanged.
#include <QAbstractListModel>
#include <QDialog>
#include <QVariantList>

#include "base/dict.h"
#ifndef Q_MOC_RUN
#include "ui_typefaceform.h"
#endif

namespace tvn::widgets {

// A read-only list of plain items (texts, or integers for sizes).
class FontModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit FontModel(QVariantList datalist) : m_datalist(std::move(datalist)) {}
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant getitem(int row) const { return m_datalist.value(row); }
    void update(const QVariantList &datalist);

private:
    QVariantList m_datalist;
};

class MplFont : public QDialog, public Ui_Typefaceform {
    Q_OBJECT
public:
    // KeyError for the first of family, style, weight, size that `font` lacks; ValueError for a
    // style, weight or size the lists do not hold. A family not installed is no error.
    MplFont(QWidget *parent, const Dict &font);
    ~MplFont() override;
    Dict getValue();

    static QStringList fontname();
    static QStringList fontstyle();
    static QStringList fontweight();
    static QVariantList fontsize();

    Dict font;
    const Dict oldFont;
    FontModel *fontnamemodel = nullptr, *fontstylemodel = nullptr, *fontweightmodel = nullptr, *fontsizemodel = nullptr;

public slots:
    void getfontname();
    void getfontstyle();
    void getfontweight();
    void getfontsize();

signals:
    // Declared for callers that listen for a font; the dialog hands it back by getValue.
    void fontSignal(const tvn::Dict &font);

private:
    void initView();
    void take(QListView *view, FontModel *model, QLineEdit *field, const char *key);
};

}  // namespace tvn::widgets
