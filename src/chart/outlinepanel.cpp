/*
 * Moves polygon records into form widgets and back. The form editors' constructors only keep the
 * record in m_parm and add the colour widgets; writesetting fills the widgets from it, and
 * readsetting builds a new record from what they show, so writesetting has to run first for the
 * reading to reflect the record. Outlineformlist instead fills its tabs while it is constructed
 * and lays what they return over copies of the stored entries. None of the writing or reading
 * methods changes m_parm.
 */
#include "chart/outlinepanel.h"

#include <cmath>

#include "base/dictread.h"
#include "base/errors.h"
#include "chartdoc/recordkeys.h"
#include "plot/colors.h"

namespace tvn::chart {

namespace k = chartdoc::recordkeys;

namespace {

// The opacity of a colour; the stored one while it rounds to the colour's alpha byte (a colour
// holds its alpha in 1/255 steps, an opacity such as 0.5 falls between two).
QVariant opacityOf(const QVariant &colour, const QVariant &stored)
{
    // Stored 0.5 is 127.5 in bytes and rounds to 128; a colour with alpha byte 128 has a =
    // 0.50196, which also rounds to 128, so 0.5 is returned rather than 0.50196. With alpha byte
    // 64 the bytes differ and 64/255 is returned, as it is for a stored value that is no number.
    const double a = plot::toRgba(colour).a;
    if (isNumberVariant(stored) && std::lround(stored.toDouble() * 255) == std::lround(a * 255))
        return stored;
    return a;
}

}  // namespace

// ---- one face colour: the reference span ----

Outlineform::Outlineform(const Dict &parm, QWidget *parent) : ElementEditor(parent)
{
    setupUi(this);
    m_parm = parm;
    pgfc = new ColorLayout(this);
    // QFormLayout does not accept a widget for a cell already taken, so the row number has to name
    // an empty field of the form.
    formLayout->setWidget(0, QFormLayout::FieldRole, pgfc);
}

void Outlineform::writesetting()
{
    pgfc->initsetcolor(requiredValue(m_parm, k::fc));
}

Dict Outlineform::readsetting() const
{
    Dict out;
    out.insert(k::fc, pgfc->color());
    out.insert(k::alpha, opacityOf(pgfc->color(), m_parm.value(k::alpha)));
    return out;
}

// ---- label, face, edge ----

Outlineformtwo::Outlineformtwo(const Dict &parm, QWidget *parent) : ElementEditor(parent)
{
    setupUi(this);
    m_parm = parm;
    polygonfccolor = new ColorLayout(this);
    formLayout->setWidget(1, QFormLayout::FieldRole, polygonfccolor);
    polygonedgecolor = new ColorLayout(this);
    formLayout->setWidget(3, QFormLayout::FieldRole, polygonedgecolor);
}

void Outlineformtwo::writesetting()
{
    // The rows are filled one by one, so an error at a later key leaves the earlier widgets with
    // their new values: without an edge width, the label and face are already set.
    lineEdit->setText(requireText(requiredValue(m_parm, k::label), k::label));
    polygonfccolor->setColor(requiredValue(m_parm, k::pygonfc));
    edgewidth->setValue(requireNumber(requiredValue(m_parm, k::edgewidth), k::edgewidth));
    polygonedgecolor->setColor(requiredValue(m_parm, k::edgecolor));
}

Dict Outlineformtwo::readsetting() const
{
    Dict out;
    out.insert(k::label, lineEdit->text());
    out.insert(k::pygonfc, polygonfccolor->color());
    out.insert(k::edgewidth, edgewidth->value());
    out.insert(k::edgecolor, polygonedgecolor->color());
    return out;
}

// ---- tabs of label, face, edge ----

Outlineformlist::Outlineformlist(const Dict &parm, QWidget *parent)
    : QWidget(parent), m_parm(parm), m_tabs(new QTabWidget(this))
{
    for (auto it = m_parm.begin(); it != m_parm.end(); ++it) {
        const auto entry = recordArg(it.value(), "entry");
        if (!entry)
            throw TypeError(QStringLiteral("'%1' holds no polygon record").arg(it.key()));
        auto *form = new Outlineformtwo(*entry);
        form->writesetting();
        // The form was made without a parent; addTab gives it one within the tab widget, which
        // then owns it. m_forms keeps a plain pointer for lookup by the entry's key, which is also
        // the tab title.
        m_forms[it.key()] = form;
        m_tabs->addTab(form, it.key());
    }
}

Dict Outlineformlist::readsetting() const
{
    Dict out;
    for (auto it = m_parm.begin(); it != m_parm.end(); ++it) {
        Dict entry = it.value().value<Dict>();
        // at() finds a form for each key, since the constructor made one per entry of m_parm. The
        // shown values are written over the copied entry, so an edited label replaces the stored
        // one.
        const Dict shown = m_forms.at(it.key())->readsetting();
        for (auto s = shown.begin(); s != shown.end(); ++s)
            entry.insert(s.key(), s.value());
        out.insert(it.key(), entry.toVariant());
    }
    return out;
}

// Sends the entries of all tabs in one record, not just the tab in front.
void Outlineformlist::applytoall()
{
    emit applyall(readsetting());
}

// ---- layers: stacked areas and density ridges ----

KDEOutlineform::KDEOutlineform(const Dict &parm, QWidget *parent) : ElementEditor(parent)
{
    setupUi(this);
    m_parm = parm;
    polygonfccolor = new ColorListLayout(this);
    formLayout->setWidget(3, QFormLayout::FieldRole, polygonfccolor);
    polygonedgecolor = new ColorListLayout(this);
    formLayout->setWidget(5, QFormLayout::FieldRole, polygonedgecolor);
}

void KDEOutlineform::writesetting()
{
    QStringList labels;
    for (const QVariant &v : requireList(requiredValue(m_parm, k::label), k::label))
        labels << requireText(v, k::label);
    lineEdit->setText(labels.join(QLatin1Char(',')));
    polygonfccolor->setColor(requireList(requiredValue(m_parm, k::shortFace), k::shortFace));
    edgewidth->setValue(requireNumber(requiredValue(m_parm, k::edgewidth), k::edgewidth));
    polygonedgecolor->setColor(requireList(requiredValue(m_parm, k::shortEdge), k::shortEdge));
    // The presence of this key, not its value, decides here and in readsetting, so a record
    // without it gains neither a rule nor a point count.
    if (m_parm.contains(k::bwMethod)) {
        const QVariant rule = m_parm.value(k::bwMethod);
        // A factor such as 0.3 is no string and gives -1, as does a rule the list lacks.
        if (const int at = pyKind(rule) == PyKind::Str ? comboBox_method->findText(rule.toString()) : -1; at >= 0)
            comboBox_method->setCurrentIndex(at);
        m_shownRule = comboBox_method->currentText();
        spinBox_evnum->setValue(int(requireInteger(requiredValue(m_parm, k::num), k::num)));
    } else {
        for (QWidget *w : std::initializer_list<QWidget *>{comboBox_method, spinBox_evnum, label_14, label_13})
            w->hide();
    }
}

Dict KDEOutlineform::readsetting() const
{
    QVariantList labels;
    // Only the comma separates: "a, b" gives "a" and " b", with the space kept.
    for (const QString &s : lineEdit->text().split(QLatin1Char(',')))
        labels << s;
    const QVariantList faces = polygonfccolor->color();
    Dict out;
    out.insert(k::label, labels);
    out.insert(k::shortFace, faces);
    out.insert(k::edgewidth, edgewidth->value());
    out.insert(k::shortEdge, polygonedgecolor->color());
    // The first layer's colour speaks for the whole record; with no layers there is no colour to
    // ask, hence 1.0.
    out.insert(k::alpha, faces.isEmpty() ? QVariant(1.0) : opacityOf(faces.front(), m_parm.value(k::alpha)));
    if (m_parm.contains(k::bwMethod)) {
        const QString rule = comboBox_method->currentText();
        // With 0.3 stored, an unchanged list gives back 0.3; once another rule is picked, its text
        // is returned.
        out.insert(k::bwMethod, rule == m_shownRule ? m_parm.value(k::bwMethod) : QVariant(rule));
        out.insert(k::num, spinBox_evnum->value());
    }
    return out;
}

}  // namespace tvn::chart
