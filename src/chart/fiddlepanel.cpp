/*
 * Shows a violin record in a form and reads it back. The constructor keeps the record and adds the
 * colour pickers but fills nothing; writesetting must run before readsetting can return the
 * record's values.
 */
#include "chart/fiddlepanel.h"

#include "base/dictread.h"
#include "chartdoc/recordkeys.h"

namespace tvn::chart {

namespace k = chartdoc::recordkeys;

Fiddleform::Fiddleform(const Dict &parm, QWidget *parent) : ElementEditor(parent)
{
    setupUi(this);
    m_parm = parm;
    polygoncolor = new ColorListLayout(this);
    // The row numbers here and below are positions in the form's layout; moving a row in the form
    // means changing them too.
    formLayout->setWidget(1, QFormLayout::FieldRole, polygoncolor);
    polygonedgecolor = new ColorLayout(this);
    formLayout->setWidget(3, QFormLayout::FieldRole, polygonedgecolor);
    qlinecolor = new ColorLayout(this);
    formLayout->setWidget(6, QFormLayout::FieldRole, qlinecolor);
    clinecolor = new ColorLayout(this);
    formLayout->setWidget(8, QFormLayout::FieldRole, clinecolor);
    centercolor = new ColorLayout(this);
    formLayout->setWidget(9, QFormLayout::FieldRole, centercolor);
}

namespace {

// The violin record's keys, in their stored order, with the control of each.
struct Row {
    // Each entry sets exactly one of the two controls. The write loop tests `number` and otherwise
    // uses `colour` unchecked, so an entry with neither would dereference null.
    const char *key;
    QDoubleSpinBox *number = nullptr;
    ColorLayout *colour = nullptr;
};

}  // namespace

void Fiddleform::writesetting()
{
    // Handled apart from the table because it takes a list of colours, one per body, where the
    // others take a single value.
    polygoncolor->setColor(requireList(requiredValue(m_parm, k::pygonfc), k::pygonfc));
    const Row rows[] = {{k::edgewidth, edgewidth},
                        {k::edgecolor, nullptr, polygonedgecolor},
                        {k::qlinewidth, qlinewidth},
                        {k::qlinecolor, nullptr, qlinecolor},
                        {k::clinewidth, clinewidth},
                        {k::clinecolor, nullptr, clinecolor},
                        {k::centercolor, nullptr, centercolor},
                        {k::centersize, centersize}};
    for (const Row &r : rows) {
        const QVariant &v = requiredValue(m_parm, r.key);
        if (r.number)
            r.number->setValue(requireNumber(v, r.key));
        else
            r.colour->setColor(v);
    }
}

Dict Fiddleform::readsetting() const
{
    Dict out;
    // The insertion order fixes the key order of the result: this list, then the eight keys in the
    // order of the table in writesetting.
    out.insert(k::pygonfc, polygoncolor->color());
    out.insert(k::edgewidth, edgewidth->value());
    out.insert(k::edgecolor, polygonedgecolor->color());
    out.insert(k::qlinewidth, qlinewidth->value());
    out.insert(k::qlinecolor, qlinecolor->color());
    out.insert(k::clinewidth, clinewidth->value());
    out.insert(k::clinecolor, clinecolor->color());
    out.insert(k::centercolor, centercolor->color());
    out.insert(k::centersize, centersize->value());
    return out;
}

}  // namespace tvn::chart
