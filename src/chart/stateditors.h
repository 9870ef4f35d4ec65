#pragma once
// The settings dialogs of the statistical figures: the distribution figure (SNSDISEditer), the
// pair figure (Matrixplotform) and the violin figure (Fiddleplotform). Each is built over its
// form and hands back the figure's drawing settings, the keyword map of the figure's drawing
// call, on OK and nothing on Cancel.
//
// Two ways in: a figure that has no settings yet builds the dialog from its defaults and its
// column list; a drawn figure's editor shows its stored settings with showDrawparm, and then
// gives back every value the user left alone exactly as stored (an untouched OK gives the
// stored settings themselves, so the window redraws nothing and adds no undo step).
//
// Column list (`datalist`): two lists of equal length; item 0 the labels the user sees followed
// by "None", item 1 the column keys at the same places followed by None. The dialogs deliver
// labels, and "None" as None.
//
// OK is refused, with the reason shown and the dialog left open, while the widgets do not make
// settings the figure can draw with (a text field that is no number within its range, a colour
// that is no colour, more than one hue column, a norm the engine does not know): closed, the
// dialog would hand the caller an error at the drawing and lose what was set in it.
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QDialog>
#include <QStringList>
#include <QVariantList>

#include "base/dict.h"
#include "chart/multicheckcombo.h"
#include "core/sheetgrid.h"
#ifndef Q_MOC_RUN
#include "ui_snsdispedit.h"
#include "ui_snspairedit.h"
#include "ui_snsviolinedit.h"
#endif
#include "widgets/colorbutton.h"

namespace tvn::widgets {
class UserDialogs;
}  // namespace tvn::widgets

namespace tvn::chart {

struct StatSettingsRequest;

using widgets::ColorLayout;

// The twelve qualitative palettes the editors offer, in list order.
const QStringList &statPalettes();

// A column list whose labels are the columns themselves (a figure's relabelled sheet), with "None"
// and None appended.
QVariantList statColumnList(const QStringList &labels);

// What the three dialogs share: the column list, running the dialog, refusing OK with a message,
// and keeping untouched values of shown settings as stored.
class StatEditor : public QDialog {
    Q_OBJECT
public:
    // Runs the dialog; the settings on OK, nothing on Cancel or when the window is closed.
    std::optional<Dict> getValue();
    // The settings the widgets give now; after showDrawparm every value the user left alone is
    // the stored one, and untouched widgets give the stored settings whole.
    Dict readsetting() const;
    // The keyword map built from the widgets alone.
    virtual Dict readform() const = 0;
    // Shows stored drawing settings (labels, as readsetting gives them). ValueError for a label
    // the column list does not hold, TypeError for a value of the wrong kind.
    virtual void showDrawparm(const Dict &drawparm) = 0;
    // Why the widgets make no settings; empty when they do.
    virtual QString refusal() const { return {}; }
    // The one checked read (OK and apply to all): the settings once refusal() is empty, else
    // nullopt after saying why.
    std::optional<Dict> checkedSetting();
    // The column key of a label: item 1 at the first place of `label` in item 0. KeyError for a
    // label that item 0 does not hold.
    QVariant getcolumn(const QString &label) const;
    const QVariantList &datalist() const { return m_datalist; }
    QStringList labels() const { return m_labels; }
    // Message boxes go here (tests answer them); the dialog does not own it. Null: plain boxes.
    void setDialogs(widgets::UserDialogs *dialogs) { m_dialogs = dialogs; }
    // Why the figure cannot be drawn with some settings (empty when it can). OK asks it of changed
    // settings after the dialog's own checks, so what the figure refuses keeps the dialog open.
    using Check = std::function<QString(const Dict &settings)>;
    void setCheck(Check check) { m_check = std::move(check); }

public slots:
    // Closes with OK only when refusal() is empty; otherwise says why and stays open.
    void accept() override;

protected:
    StatEditor();
    // Keeps the column list; ValueError unless it is two lists of equal length.
    void setDatalist(const QVariantList &datalist);
    // The place of a stored column key in item 1 (None: the "None" entry). ValueError when absent.
    int keyIndex(const QVariant &key) const;
    bool hasKey(const QVariant &key) const;
    // The place of a label in item 0 (None: the "None" entry). ValueError when absent.
    int labelIndex(const QVariant &label) const;
    // Remembers shown settings and what the widgets gave right after showing them.
    void keepShown(const Dict &drawparm);
    void alert(const QString &title, const QString &text);
    // The application's style sheet, as the theme gives it now.
    static QString readstyle();
    // Fills a palette box with the names and a picture of each palette.
    static void fillPalettes(QComboBox *box);

private:
    QVariantList m_datalist;
    QStringList m_labels;
    QVariantList m_keys;
    std::optional<Dict> m_shown, m_opened;
    widgets::UserDialogs *m_dialogs = nullptr;
    Check m_check;
};

// The distribution figure's dialog. `dispsetting` holds "baseparm" (the eleven stored keys x, y,
// hue, kind, hue_norm, palette, log_scale, rug, col, row, color; columns as keys of item 1) and
// "datalist". KeyError for a missing key, ValueError for a column item 1 does not hold.
class SNSDISEditer : public StatEditor, public Ui_snsdispedit {
    Q_OBJECT
public:
    SNSDISEditer(QWidget *parent, const Dict &dispsetting);

    // x, y, hue, row, col, kind, rug, color, hue_norm, palette, log_scale; then bins, stat and,
    // with one of x and y only, kde for "hist"; cumulative and fill for "kde". The norm is its
    // description {"normtype", "value"}.
    Dict readform() const override;
    void showDrawparm(const Dict &drawparm) override;
    QString refusal() const override;

    void writebaseparmsetting();
    void _initcontrol();
    // Exactly one of x and y is "None".
    bool isunivariate() const;
    // With x and y both "None": says so and puts x back on its first column.
    void updateunivariate();
    void updatebinwidth();
    // The norm chooser on the current norm; Cancel keeps it.
    void getnormparm();
    // The line settings dialog on one of the two line records; Cancel keeps it.
    void gethist_kdelineparm();
    void getkdelineparm();
    // A new line record with the eleven default entries.
    static Dict linebaseparm();
    // None, then the twenty hatch patterns.
    static QVariantList hatchstyle();
    // The five line style codes and their names.
    static std::pair<QStringList, QStringList> linestyle();
    void applytoall();

    const Dict &settingparm() const { return m_settingparm; }
    const QVariant &normparm() const { return m_normparm; }
    const Dict &hist_kdelineparm() const { return m_histKdeLine; }
    const Dict &kdelineparm() const { return m_kdeLine; }
    ColorLayout *color = nullptr;

signals:
    void applyall(const QString &name, const Dict &settings);

private:
    Dict m_settingparm;
    QVariant m_normparm;
    Dict m_histKdeLine, m_kdeLine;
};

// The pair figure's dialog. `pairsetting` holds "datalist" and "baseparm", of which only "kind"
// and "palette" are shown. The variable boxes are multi-check combo boxes: one ticked variable
// comes back as its label text and several as a list of labels (the drawing reads a lone label as
// one column), the hue as one label.
class Matrixplotform : public StatEditor, public Ui_snspairedit {
    Q_OBJECT
public:
    Matrixplotform(QWidget *parent, const Dict &pairsetting);

    // x_vars, y_vars, vars, hue, palette, kind, diag_kind, height, aspect, corner, dropna.
    Dict readform() const override;
    void showDrawparm(const Dict &drawparm) override;
    QString refusal() const override;

    void writebaseparmsetting();
    void _initcontrol();
    void getnormparm();
    void applytoall();

    const Dict &settingparm() const { return m_settingparm; }
    CheckCombox *combox_vars = nullptr, *combox_xdata = nullptr, *combox_ydata = nullptr, *combox_hue = nullptr;

signals:
    void applyall(const QString &name, const Dict &settings);

private:
    Dict m_settingparm;
    QVariant m_normparm;
};

// The violin figure's dialog, given the column list alone. x starts on the first column, y and
// hue on "None" (a violin per value of a numeric column would never end drawing).
class Fiddleplotform : public StatEditor, public Ui_snsviolinedit {
    Q_OBJECT
public:
    Fiddleplotform(QWidget *parent, const QVariantList &fiddlepanel);

    // x, y, hue, bw, cut, scale, scale_hue, gridsize, width, inner, split, dodge, color,
    // palette, saturation.
    Dict readform() const override;
    void showDrawparm(const Dict &drawparm) override;
    QString refusal() const override;

    void _initcontrol();
    bool isunivariate() const;
    void updateunivariate();
    void applytoall();

    ColorLayout *color = nullptr;

signals:
    void applyall(const Dict &settings);
};

// The kinds whose settings these dialogs edit: "SNS_DIS", "SNS_PAIR", "SNS_Violin" and the joint
// figure "SNS_JOINT", which the pair dialog edits.
bool hasStatEditor(const QString &kind);
// The dialog of a drawn figure of `kind`, showing its stored settings over its column list.
// KeyError for a kind without one; the errors of showDrawparm for settings it cannot show.
std::unique_ptr<StatEditor> makeStatEditor(const QString &kind, const QVariantList &datalist, const Dict &drawparm,
                                           QWidget *parent = nullptr);

// Runs the dialog of a figure kind: for a new figure built from the kind's defaults
// (`settings` as the figure's "baseparm"; the violin dialog takes none), for a drawn one showing
// its settings. The column list as its labels and keys (each ending with "None" and None). The
// settings accepted, nullopt on Cancel. With a check, OK on settings the check refuses says why
// and keeps the dialog open.
std::optional<Dict> runStatEditor(QWidget *parent, const QString &kind, const QStringList &labels,
                                  const QVariantList &keys, const Dict &settings, bool edit,
                                  StatEditor::Check check = {});

// Installs these dialogs as the statistical window's settings dialogs of their kinds, for new
// figures from the Plot menu and for the window's edit. When the request carries its sheet, OK
// draws the settings first (statDrawCheck), so settings the figure refuses keep the dialog open.
void installStatEditors();

// These dialogs installed for as long as the scope lives (a composition root's); the dialogs the
// kinds had before come back when it ends.
class StatEditorsScope {
public:
    StatEditorsScope();
    ~StatEditorsScope();
    StatEditorsScope(const StatEditorsScope &) = delete;
    StatEditorsScope &operator=(const StatEditorsScope &) = delete;

private:
    std::vector<std::pair<QString, std::function<std::optional<Dict>(QWidget *, const StatSettingsRequest &)>>>
        m_before;
};

// A check (StatEditor::setCheck) that draws a figure of `kind` from `sheet` (its columns keyed by
// their labels) with the settings and says why the drawing refuses them.
StatEditor::Check statDrawCheck(const QString &kind, const Sheetgrid &sheet);

}  // namespace tvn::chart
