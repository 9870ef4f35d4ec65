#pragma once
// The canvas settings editor: the figure record ("chartopts") of one chart on the canvas settings
// page. writesetting shows the record, readsetting builds a new one; a field the user left alone
// gives back the record's own value. The ratio tables, the alignment switches (checked unless the
// record says otherwise) and the super title and labels belong to grid figures: a single axes
// reads the nine base keys alone. A title whose text is cleared is left out of the reading, and
// the figure keeps it. Figure Options carries the whole-figure twin of the page: it shows and
// reads only the base keys and the ratios; the titles and alignment switches stay as the chart
// holds them.
#include <memory>

#include <QHash>
#include <QWidget>

#include "base/dict.h"
#include "chart/chartoptsform.h"
#include "chart/numberrow.h"
#include "widgets/colorbutton.h"

namespace tvn::chart {

class CanvasWholefigtreeer : public QWidget, public Ui_ChartoptsForm {
    Q_OBJECT
public:
    enum class Role { CanvasSettings, WholeFigure };
    CanvasWholefigtreeer(const Dict &settingparm, bool isgrid, QWidget *parent = nullptr,
                         Role role = Role::CanvasSettings);
    ~CanvasWholefigtreeer() override;

    // Fills the page from the record; KeyError for a missing base key or title entry.
    void writesetting();
    // A new record from the page; ValueError for a ratio cell that is not a number.
    Dict readsetting() const;
    const Dict &settingparm() const { return m_parm; }
    // Puts another record in place (the whole-figure editor after the chart changed).
    void setSettingparm(const Dict &parm) { m_parm = parm; }
    bool isgrid() const { return m_isgrid; }

    widgets::ColorLayout *figfc, *suptitlecolor, *supxcolor, *supycolor;
    widgets::Fontlayout *suptitlefont, *supxfont, *supyfont;

public slots:
    void apply();
    void accept();
    void reject() {}

signals:
    void parmSignal(const tvn::Dict &parm);

private:
    struct TitleFields;
    TitleFields titleFields(int i) const;
    void writeRatios(QTableWidget *table, QLabel *caption, const QVariant &ratios,
                     std::unique_ptr<DoubleDelegate> &delegate);
    QVariant readRatios(const QTableWidget *table) const;
    // What a control showed right after writesetting and the record value it showed: an
    // unchanged control reads back as that value.
    void wrote(const QObject *control, const QVariant &shown, const QVariant &given);
    QVariant echo(const QObject *control, const QVariant &now) const;

    Dict m_parm;
    bool m_isgrid = false;
    bool m_twin = false;  // the whole-figure editor's page
    std::unique_ptr<DoubleDelegate> m_hdelegate, m_wdelegate;
    QHash<const QObject *, std::pair<QVariant, QVariant>> m_written;
};

}  // namespace tvn::chart
