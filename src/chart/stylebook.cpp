/*
 * Maps the kind name of a chart element to a factory for the widget that edits it, through one
 * static table scanned from the top. An element type goes through editorKind first, which turns
 * the reference shapes into table kinds; hasEditor then tests the result and makeEditor builds the
 * widget on a record. The distribution dialog, which is not an element editor itself, is wrapped
 * in a local page class so that it fits the same factory signature.
 */
#include "chart/stylebook.h"

#include <QVBoxLayout>

#include "base/errors.h"
#include "chart/bareditors.h"
#include "chart/binmesheditor.h"
#include "chart/densdotfirst.h"
#include "chart/elementeditors.h"
#include "chart/fiddlepanel.h"
#include "chart/figdensityeditor.h"
#include "chart/isolineeditor.h"
#include "chart/meshpaintform.h"
#include "chart/outlinepanel.h"
#include "chart/quartilepanel.h"
#include "chart/stateditors.h"
#include "chart/tickrugpanel.h"
#include "chart/uncertaintyform.h"
#include "chart/wedgepanel.h"

namespace tvn::chart {

namespace {

// Each instantiation has the plain signature that EditorKind::make stores, so an editor class
// needs only a constructor taking (const Dict &, QWidget *) to get a row.
template <class E> std::unique_ptr<ElementEditor> make(const Dict &parm, QWidget *parent)
{
    return std::make_unique<E>(parm, parent);
}

// The distribution figure's dialog as a host's page: the record is the dialog's settings
// {"baseparm", "datalist"}, the host's OK, Apply and Cancel stand in for the dialog's own buttons.
// The dialog builds itself from the record, so it is made (again) at each writesetting.
class DistributionPage : public ElementEditor {
public:
    DistributionPage(const Dict &dispsetting, QWidget *parent) : ElementEditor(parent)
    {
        // Only kept here: no dialog exists until writesetting runs, and every rebuild starts from
        // this record.
        m_parm = dispsetting;
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    void writesetting() override
    {
        // The new dialog is complete before the old one is deleted, so a constructor that throws
        // leaves the page showing what it had.
        auto dialog = std::make_unique<SNSDISEditer>(this, m_parm);
        // Qt::Widget replaces the dialog's window flags; without it the dialog would stay a
        // top-level window instead of sitting in the page.
        dialog->setParent(this, Qt::Widget);
        dialog->buttonBox->hide();
        connect(dialog.get(), &SNSDISEditer::applyall, this, &ElementEditor::applyall);
        // Null on the first call, which delete accepts. Deleting the widget also takes it out of
        // the layout and drops its applyall connection.
        delete m_dialog;
        m_dialog = dialog.release();
        layout()->addWidget(m_dialog);
        // setParent hides a widget, so it has to be shown explicitly.
        m_dialog->show();
    }
    // Before the first writesetting this gives an empty Dict, not the stored record.
    Dict readsetting() const override { return m_dialog ? m_dialog->readsetting() : Dict(); }

private:
    SNSDISEditer *m_dialog = nullptr;
};

}  // namespace

const std::vector<EditorKind> &artristwholefigtreeer()
{
    static const std::vector<EditorKind> kinds = {
        {"SNS_DIS", "SNSDISEditer", make<DistributionPage>},
        {"Line2d_fill", "Shadedtraceform", make<Shadedtraceform>},
        {"Hist2d", "Binmeshform", make<Binmeshform>},
        {"Line2d", "Traceform", make<Traceform>},
        {"histpatch", "Binstackform", make<Binstackform>},
        {"Columnbinchart", "ColumnbinchartEditer", make<ColumnbinchartEditer>},
        {"polygon", "Outlineform", make<Outlineform>},
        {"polygonv2", "Outlineformtwo", make<Outlineformtwo>},
        {"kdePolygon", "KDEOutlineform", make<KDEOutlineform>},
        {"stackpolygon", "KDEOutlineform", make<KDEOutlineform>},
        {"histmesh", "ColumnbinchartEditer", make<ColumnbinchartEditer>},
        {"scatterkde", "SCEditer", make<SCEditer>},
        {"scatterkde2", "SCEditer2", make<SCEditer2>},
        {"scatter", "Dotform", make<Dotform>},
        {"barpatch", "Columngroups", make<Columngroups>},
        {"errorbar", "Uncertaintyform", make<Uncertaintyform>},
        {"barpatchsets", "BarPatchSetsEditer", make<BarPatchSetsEditer>},
        {"quadmesh", "Meshpaintform", make<Meshpaintform>},
        {"colormesh", "Meshpaintform", make<Meshpaintform>},
        {"heatmesh", "Meshpaintform", make<Meshpaintform>},
        {"QuadContourSet", "ContourEditer", make<ContourEditer>},
        {"QuadContourSetfill", "ContourEditer", make<ContourEditer>},
        {"violin", "Fiddleform", make<Fiddleform>},
        {"box", "Quartileform", make<Quartileform>},
        {"ellipse", "Ovaldotform", make<Ovaldotform>},
        {"ev", "EventEditer", make<EventEditer>},
        {"stem", "Stalkform", make<Stalkform>},
        {"pie", "Wedgeform", make<Wedgeform>},
        {"scatter3d", "Dotform", make<Dotform>},
        {"line3d", "Traceform", make<Traceform>},
        {"surface3d", "Meshpaintform", make<Meshpaintform>},
    };
    return kinds;
}

// For example "InfLine" becomes "Line2d", whose row makes a Traceform. The lookups below do not
// apply this mapping, so passing "InfLine" straight to makeEditor throws.
QString editorKind(const QString &artisttype)
{
    if (artisttype == QLatin1String("InfSpan"))
        return QStringLiteral("polygon");
    if (artisttype == QLatin1String("InfLine"))
        return QStringLiteral("Line2d");
    return artisttype;
}

bool hasEditor(const QString &artisttype)
{
    for (const EditorKind &k : artristwholefigtreeer())
        if (k.artisttype == artisttype)
            return bool(k.make);
    return false;
}

std::unique_ptr<ElementEditor> makeEditor(const QString &artisttype, const Dict &parm, QWidget *parent)
{
    for (const EditorKind &k : artristwholefigtreeer())
        if (k.artisttype == artisttype && k.make)
            return k.make(parm, parent);
    throw KeyError(QStringLiteral("'%1'").arg(artisttype));
}

}  // namespace tvn::chart
