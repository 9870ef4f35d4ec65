#pragma once
// The item models of the toolbox window: Eventgrid shows the per-stage table of the event on
// display, ManualListModel lists the events with their check boxes and narrows the list by a
// query over the result table, FilterListModel holds the query filters and combines the checked
// ones into one query.
#include <memory>

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QStringList>

#include "frame/frame.h"
#include "toolbox/signalmodel.h"

namespace tvn::toolbox {

// Read-only view of one frame (held, not copied); only whole resets.
class Eventgrid : public QAbstractTableModel {
    Q_OBJECT
public:
    Eventgrid();
    // Shows `data`; null shows nothing.
    void updatedata(std::shared_ptr<const Frame> data);
    const Frame &viewdata() const { return *m_view; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The text of a cell value: "True"/"False", "" for missing, four decimals for floats (their
    // shortest round-trip text in tool tips), the value's own text otherwise.
    static QString cellText(const QVariant &value, bool toolTip);

private:
    std::shared_ptr<const Frame> m_view;
};

// The colour of fitted events and marked rows: "#ffe4b5ff" read as alpha, red, green, blue.
QColor markedColor();

class ManualListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The document model is shared with the window and must outlive this model.
    explicit ManualListModel(SignalModel *signalmodel);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Shows the events with a stage row that satisfies `query` (ascending by number) and
    // publishes them to the document model. The empty text, or a document of at most one event,
    // clears the filter; a failing query clears it too. Emits filterressig with the outcome.
    bool apply_filter(const QString &query);
    void remove_filter();
    void resetmodel();
    void update();
    // The shown events as a document of their own (sharing the events and the traces); all
    // events when no row is shown.
    std::unique_ptr<SignalModel> get_filtered_signals() const;
    const QStringList &get_filtered_datalist() const { return m_rows; }
    QString currentindex(int row) const { return m_rows.value(row); }
    const std::optional<QString> &activeFilter() const { return m_active; }

signals:
    void filterressig(bool applied);

private:
    SignalArray eventAt(int row) const;
    SignalModel *m_model;
    QStringList m_rows;
    std::optional<QString> m_active;
    int m_resetDepth = 0;
};

class FilterListModel : public QAbstractListModel {
    Q_OBJECT
public:
    FilterListModel();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void addnewfilter(const QString &filter);
    void removefilter(int row);
    void initflter(const QStringList &filters);
    void resetmodel();
    // Emits the checked filters as one query: "" for none, the text itself for one,
    // "(a) and (b)" for more.
    void get_active_filters();
    const QStringList &filters() const { return m_filters; }

signals:
    void filtersignal(const QString &query);

private:
    QStringList m_filters;
    QList<bool> m_checked;
};

}  // namespace tvn::toolbox
