#pragma once
// The polygon editors, each on its form:
// - Outlineform (kind "polygon", the reference span's look): one face colour; the record it gives
//   back is {fc, alpha}, the opacity that of the colour.
// - Outlineformtwo (kind "polygonv2"): a label, a face colour, an edge width and an edge colour.
// - Outlineformlist: one Outlineformtwo per entry of a record of such records, on tabs.
// - KDEOutlineform (kinds "kdePolygon" and "stackpolygon"): the layer labels as one
//   comma-separated text, a fill colour per layer, one edge width, an edge colour per layer, and,
//   only for a record holding "bw_method" (a density ridge), the bandwidth rule and the number of
//   points; the read record's "alpha" is that of the first fill colour.
// An opacity read from a colour is kept as the record stored it while the colour's alpha byte is
// that opacity's, so an untouched colour gives back the stored record.
#include <map>

#include <QTabWidget>

#include "chart/elementeditors.h"
#include "chart/outlineform.h"
#include "chart/outlineformtwo.h"
#include "chart/smoothareaform.h"

namespace tvn::chart {

class Outlineform : public ElementEditor, public outlineform::Ui_OutlineformForm {
    Q_OBJECT
public:
    explicit Outlineform(const Dict &parm, QWidget *parent = nullptr);
    // KeyError "'fc'" for a record without a face colour.
    void writesetting() override;
    Dict readsetting() const override;

    ColorLayout *pgfc;
};

class Outlineformtwo : public ElementEditor, public outlineformtwo::Ui_Form {
    Q_OBJECT
public:
    explicit Outlineformtwo(const Dict &parm, QWidget *parent = nullptr);
    // KeyError for the first key the record lacks, TypeError for a label that is no text.
    void writesetting() override;
    Dict readsetting() const override;

    ColorLayout *polygonfccolor, *polygonedgecolor;
};

// The tabs are filled as they are built; readsetting gives the record with every tab's four keys
// merged into its entry, the entries' other keys kept. The caller's record is never changed.
class Outlineformlist : public QWidget {
    Q_OBJECT
public:
    // TypeError for an entry that is no record; KeyError for an entry that lacks a shown key.
    explicit Outlineformlist(const Dict &parm, QWidget *parent = nullptr);
    void writesetting() {}
    Dict readsetting() const;
    QTabWidget *tabwidget() const { return m_tabs; }
    Outlineformtwo *columnform(const QString &title) const { return m_forms.at(title); }

public slots:
    void applytoall();

signals:
    void applyall(const tvn::Dict &parm);

private:
    Dict m_parm;
    QTabWidget *m_tabs;
    std::map<QString, Outlineformtwo *> m_forms;
};

class KDEOutlineform : public ElementEditor, public smoothareaform::Ui_KDEPGForm {
    Q_OBJECT
public:
    explicit KDEOutlineform(const Dict &parm, QWidget *parent = nullptr);
    // KeyError for a missing key. Without "bw_method" the rule and point rows are hidden; a
    // bandwidth the rule list does not hold (a factor, another rule) leaves the list where it is.
    void writesetting() override;
    // While the rule list shows what writesetting left it on, the stored bandwidth comes back as
    // stored (a factor is not turned into the rule the list happens to show).
    Dict readsetting() const override;

    ColorListLayout *polygonfccolor, *polygonedgecolor;

private:
    QString m_shownRule;
};

}  // namespace tvn::chart
