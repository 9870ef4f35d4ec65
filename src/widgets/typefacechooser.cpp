/*
 * Fills four list views with font choices, marks in each the row that matches the font record, and
 * from then on writes every newly selected item back to the record and to the text field above the
 * list. The constructor builds the models and views in initView and only then connects the
 * selection signals, which all lead to take. The working copy and the record it was opened with
 * are held side by side, and getValue picks between them once the dialog closes.
 */
#include "widgets/typefacechooser.h"

#include <algorithm>

#include <QFontDatabase>
#include <QItemSelectionModel>

#include "base/dictread.h"
#include "base/errors.h"
#include "plot/fonts.h"

namespace tvn::widgets {

namespace {

QVariantList asList(const QStringList &l)
{
    QVariantList out;
    for (const QString &s : l)
        out << s;
    return out;
}

// The text form of a value as Python prints it: 12 shows "12", 12.0 shows "12.0".
QString shown(const QVariant &v)
{
    // Seventeen digits always read back as the same double but may show noise, so sixteen are used
    // where they suffice: 0.1 gives "0.1", not "0.10000000000000001". A whole result such as "12"
    // then gets ".0", while "1e+20", "inf" and "nan" stay as they are.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        QString s = QString::number(d, 'g', 17);
        if (QString::number(d, 'g', 16).toDouble() == d)
            s = QString::number(d, 'g', 16);
        if (!s.contains('.') && !s.contains('e') && !s.contains("inf") && !s.contains("nan"))
            s += ".0";
        return s;
    }
    return v.toString();
}

QString repr(const QVariant &v)
{
    // Only texts get quotes, so the error in initView reads "'slanted' is not in list" for a style
    // but "12.5 is not in list" for a size.
    return v.typeId() == QMetaType::QString ? "'" + v.toString() + "'" : shown(v);
}

}  // namespace

QVariant FontModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_datalist.size())
        return {};
    return m_datalist[index.row()];
}

int FontModel::rowCount(const QModelIndex &) const
{
    return int(m_datalist.size());
}

bool FontModel::setData(const QModelIndex &, const QVariant &, int)
{
    return false;
}

Qt::ItemFlags FontModel::flags(const QModelIndex &) const
{
    // Without ItemIsEditable the views open no editor, which matches setData refusing every value.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void FontModel::update(const QVariantList &datalist)
{
    // The swap has to sit between the two reset calls, so that attached views drop their indexes
    // into the old rows and read the new ones.
    beginResetModel();
    m_datalist = datalist;
    endResetModel();
}

QStringList MplFont::fontname()
{
    // the names the figures' text takes: a family several foundries give is one name
    return plot::availableFontFamilies();
}

QStringList MplFont::fontstyle()
{
    return {"normal", "italic", "oblique"};
}

QStringList MplFont::fontweight()
{
    return {"ultralight", "light",    "normal", "regular", "book",  "medium",     "roman",
            "semibold",   "demibold", "demi",   "bold",    "heavy", "extra bold", "black"};
}

QVariantList MplFont::fontsize()
{
    // The sizes stay integers, so a picked one is stored as 12 and shown as "12", not "12.0".
    QVariantList out;
    for (int s : QFontDatabase::standardSizes())
        out << s;
    return out;
}

MplFont::MplFont(QWidget *parent, const Dict &f) : QDialog(parent), font(f), oldFont(f)
{
    setupUi(this);
    setWindowModality(Qt::WindowModal);
    initView();
    // Connected after initView for two reasons: setModel there gives each view the selection model
    // used here, and the rows initView preselects must not reach take, which would replace a
    // family that is not installed with the first one in the list.
    connect(listView_FN->selectionModel(), &QItemSelectionModel::selectionChanged, this, &MplFont::getfontname);
    connect(listView_FSY->selectionModel(), &QItemSelectionModel::selectionChanged, this, &MplFont::getfontstyle);
    connect(listView_FW->selectionModel(), &QItemSelectionModel::selectionChanged, this, &MplFont::getfontweight);
    connect(listView_FS->selectionModel(), &QItemSelectionModel::selectionChanged, this, &MplFont::getfontsize);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

MplFont::~MplFont()
{
    // the views do not own their models
    for (QListView *v : {listView_FN, listView_FSY, listView_FW, listView_FS})
        v->setModel(nullptr);
    // initView creates the models without a parent, so they are freed here, after the views have
    // let go of them.
    delete fontnamemodel;
    delete fontstylemodel;
    delete fontweightmodel;
    delete fontsizemodel;
}

void MplFont::initView()
{
    // All four keys are checked before the first model is created, in the order that decides which
    // missing one is reported.
    for (const char *key : {"family", "style", "weight", "size"})
        requiredValue(font, key);
    // One row per list. `model` points at the dialog's own member, so the loop can store the new
    // model there for take and the destructor.
    struct Column {
        const char *key;
        QVariantList choices;
        FontModel **model;
        QListView *view;
        QLineEdit *field;
    };
    const Column columns[] = {
        {"family", asList(fontname()), &fontnamemodel, listView_FN, lineEdit_fontname},
        {"style", asList(fontstyle()), &fontstylemodel, listView_FSY, lineEdit_FSY},
        {"weight", asList(fontweight()), &fontweightmodel, listView_FW, lineEdit_FW},
        {"size", fontsize(), &fontsizemodel, listView_FS, lineEdit_FS},
    };
    for (const Column &c : columns) {
        *c.model = new FontModel(c.choices);
        c.view->setModel(*c.model);
        const QVariant value = font.value(c.key);
        int row = -1;
        for (int i = 0; i < c.choices.size() && row < 0; ++i) {
            const QVariant &choice = c.choices[i];
            if (std::string_view(c.key) == "size") {
                bool ok = false;
                const double v = value.toDouble(&ok);
                // Sizes compare as numbers, so a record's 12.0 finds the integer 12. A text that
                // merely converts to a number must also pass isNumberVariant.
                if (isNumberVariant(value) && ok && v == choice.toDouble())
                    row = i;
            } else if (value.typeId() == QMetaType::QString && value.toString() == choice.toString()) {
                row = i;
            }
        }
        // An unknown family only moves the highlight to the first row; the record and the field
        // keep the original name until the user selects another.
        if (row < 0) {
            if (std::string_view(c.key) != "family")
                throw ValueError(QStringLiteral("%1 is not in list").arg(repr(value)));
            row = 0;
        }
        c.view->setCurrentIndex((*c.model)->index(row, 0));
        c.field->setText(shown(value));
    }
}

void MplFont::take(QListView *view, FontModel *model, QLineEdit *field, const char *key)
{
    // The item takes the list's type: a record opened with 12.0 holds the integer 12 after the
    // user picks 14 and then 12 again.
    const QVariant item = model->getitem(view->currentIndex().row());
    font.insert(key, item);
    field->setText(shown(item));
}

void MplFont::getfontname()
{
    take(listView_FN, fontnamemodel, lineEdit_fontname, "family");
}

void MplFont::getfontstyle()
{
    take(listView_FSY, fontstylemodel, lineEdit_FSY, "style");
}

void MplFont::getfontweight()
{
    take(listView_FW, fontweightmodel, lineEdit_FW, "weight");
}

void MplFont::getfontsize()
{
    take(listView_FS, fontsizemodel, lineEdit_FS, "size");
}

Dict MplFont::getValue()
{
    // exec blocks until the dialog closes. `font` changes with each selection, even if the user
    // then cancels, so a cancelled run has to answer with the untouched `oldFont`.
    return exec() == QDialog::Accepted ? font : oldFont;
}

}  // namespace tvn::widgets
