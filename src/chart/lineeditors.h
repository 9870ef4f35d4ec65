#pragma once
// The editors of the line-like element records, each on its generated form: the line
// (`Traceform`, kinds "Line2d" and "line3d"), the line with a band (`Shadedtraceform`,
// "Line2d_fill"), the stem (`Stalkform`, "stem"), the marker cloud (`Dotform`, "scatter" and
// "scatter3d") and the confidence ellipse (`Ovaldotform`, "ellipse"), and the line editor as an
// OK / Cancel dialog (`FigTracepanel`). The forms leave the colour cells empty; the editors put the
// shared colour pickers there. Numbers read back as floats and marker codes keep their type (3 is
// not "3").
#include <optional>

#include <QDialog>

#include "chart/elementeditors.h"
#include "chart/lineforms.h"

class QDialogButtonBox;

namespace tvn::chart {

// The eleven-key line rows of a line form (any form with the line editor's row names), bound to
// its widgets and the three pickers the editor put into its colour cells.
template <class Form> LineControls lineRows(Form &f, ColorLayout *line, ColorLayout *edge, ColorLayout *face)
{
    LineControls c;
    c.label = f.linelabeledit;
    c.width = f.linewidth;
    c.style = f.comboBox_linestyle;
    c.drawstyle = f.comboBox_drawstyle;
    c.color = line;
    c.marker = f.comboBox_markerstyle;
    c.markersize = f.markersize;
    c.edgewidth = f.markeredgewidth;
    c.edgecolor = edge;
    c.facecolor = face;
    c.fillstyle = f.comboBox_fs;
    return c;
}

// Kinds "Line2d" and "line3d": the eleven-key line record.
class Traceform : public ElementEditor, public Ui_TraceformForm {
    Q_OBJECT
public:
    explicit Traceform(const Dict &parm, QWidget *parent = nullptr);
    void writesetting() override;
    Dict readsetting() const override;
    const LineControls &controls() const { return m_c; }

    ColorLayout *linecolor, *eccolor, *fccolor;

private:
    LineControls m_c;
};

// Kind "Line2d_fill": {lineparm: line record, fillparm: {exist, pgparm: {fc, alpha}}}. Whether the
// line has a band is the record's; the editor never changes it. With a band the band's opacity is
// the alpha of its colour; without one the band follows the line colour at 0.2.
class Shadedtraceform : public ElementEditor, public Ui_ShadedtraceformForm {
    Q_OBJECT
public:
    explicit Shadedtraceform(const Dict &parm, QWidget *parent = nullptr);
    void writesetting() override;
    Dict readsetting() const override;
    const LineControls &controls() const { return m_c; }
    ColorLayout *bandColour() const { return pgfc; }

    ColorLayout *linecolor, *eccolor, *fccolor, *pgfc;

private:
    LineControls m_c;
};

// The line editor's form as a dialog over OK and Cancel, for a caller that keeps line records of
// its own. It opens showing the record (the errors of Traceform::writesetting end the
// construction); the form's apply-to-all button is hidden, since there is nothing to apply to.
class FigTracepanel : public QDialog, public Ui_TraceformForm {
    Q_OBJECT
public:
    explicit FigTracepanel(const Dict &tracepanel, QWidget *parent = nullptr);
    // Runs the dialog; the edited record on OK, nothing otherwise.
    std::optional<Dict> getValue();
    void writesetting();
    Dict readsetting() const;

    ColorLayout *linecolor, *eccolor, *fccolor;
    QDialogButtonBox *buttonBox;

private:
    Dict m_parm;
    LineControls m_c;
};

// Kind "stem": {label, markerparm, stemlineparm, hlineparm}.
class Stalkform : public ElementEditor, public Ui_stalkformForm {
    Q_OBJECT
public:
    explicit Stalkform(const Dict &parm, QWidget *parent = nullptr);
    void writesetting() override;
    Dict readsetting() const override;

    MarkerRows markerRows;  // the "markerparm" part
    ColorLayout *eccolor, *fccolor, *stemlinecolor, *baselinecolor;
};

// Kinds "scatter" and "scatter3d": the seven-key marker record.
class Dotform : public ElementEditor, public Ui_DotformForm {
    Q_OBJECT
public:
    explicit Dotform(const Dict &parm, QWidget *parent = nullptr);
    void writesetting() override;
    Dict readsetting() const override;
    const LineControls &controls() const { return m_c; }

    ColorLayout *eccolor, *fccolor;

private:
    LineControls m_c;
};

// Kind "ellipse": the marker record, then the ellipse's linewidth, linestyle, fc, ec and, when the
// record holds it, nstd. The ellipse colours come back in the form they were stored in until one
// is picked.
class Ovaldotform : public ElementEditor, public Ui_ovaldotformForm {
    Q_OBJECT
public:
    explicit Ovaldotform(const Dict &parm, QWidget *parent = nullptr);
    void writesetting() override;
    Dict readsetting() const override;

    ColorLayout *eccolor, *fccolor, *eccolor2, *fccolor2;

private:
    LineControls m_c;
};

}  // namespace tvn::chart
