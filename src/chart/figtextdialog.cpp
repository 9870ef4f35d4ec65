/*
 * Edits a text or an arrow note and gives back the parameters with the mode and the value filled
 * in. initui() chooses between a new element and an existing one and fills the widgets through
 * writetext() and writenote(); readvalue() collects them again. For an existing element, m_given
 * holds the value as it came and m_shown how the dialog read it right after filling. getparm()
 * compares the two readings, so that entries the user left alone go back exactly as given.
 */
#include "chart/figtextdialog.h"

#include <cmath>

#include <QPushButton>

#include "base/dictread.h"
#include "base/pyrepr.h"
#include "chartdoc/recordkeys.h"
#include "plot/text.h"
#include "widgets/colorbutton.h"

namespace tvn::chart {

namespace {

namespace k = chartdoc::recordkeys;

// Heights of the dialog without and with the note's page.
constexpr int textHeight = 430;
constexpr int noteHeight = 620;

QVariantList pairOf(const QVariant &v, const char *key)
{
    // A value that is not a list converts to an empty one and fails the same check. Entries after
    // the second are ignored.
    const QVariantList l = v.toList();
    if (l.size() < 2)
        throw KeyError(QStringLiteral("'%1' needs two numbers").arg(QString::fromLatin1(key)));
    return l;
}

}  // namespace

Dict MpltextEditer::textinitparm()
{
    // The font defaults are a table of their own and are nested under the font key, the shape
    // writetext() expects.
    Dict d = k::defaults(k::textValue);
    d.insert(k::fontdict, k::defaults(k::textFont).toVariant());
    return d;
}

Dict MpltextEditer::notationinitparm()
{
    Dict d = k::defaults(k::noteValue);
    d.insert(k::arrowprops, k::defaults(k::noteArrow).toVariant());
    return d;
}

const QStringList &MpltextEditer::connectionstyle()
{
    // The order matters: the constructor preselects an entry by its index.
    static const QStringList styles = {
        "angle3,angleA=90,angleB=0",
        "angle3,angleA=0,angleB=90",
        "arc3,rad=0.",
        "arc3,rad=0.3",
        "arc3,rad=-0.3",
        "angle,angleA=-90,angleB=180,rad=0",
        "angle,angleA=-90,angleB=180,rad=5",
        "angle,angleA=-90,angleB=10,rad=5",
        "arc,angleA=-90,angleB=0,armA=30,armB=30,rad=0",
        "arc,angleA=-90,angleB=0,armA=30,armB=30,rad=5",
        "arc,angleA=-90,angleB=0,armA=0,armB=40,rad=0",
        "bar,fraction=0.3",
        "bar,fraction=-0.3",
        "bar,angle=180,fraction=-0.2",
    };
    return styles;
}

const QStringList &MpltextEditer::boxstyles()
{
    // the engine's box styles in the order the plotting library lists them
    static const QStringList styles = {"square", "circle", "larrow",   "rarrow",    "darrow",
                                       "round",  "round4", "sawtooth", "roundtooth"};
    return styles;
}

MpltextEditer::MpltextEditer(const Dict &textparm, QWidget *parent) : QDialog(parent), m_textparm(textparm)
{
    setupUi(this);
    arrowstyle->addItems(plot::arrowStyleNames());
    arroecs->addItems(connectionstyle());
    // Index 2 is "arc3,rad=0.", the arc without a bend.
    arroecs->setCurrentIndex(2);
    textfont = new widgets::Fontlayout(widgettext);
    textcolor = new widgets::ColorLayout(widgettext);
    arrowfc = new widgets::ColorLayout(widgenote);
    arrowec = new widgets::ColorLayout(widgenote);
    bboxfc = new widgets::ColorLayout(widget);
    bboxec = new widgets::ColorLayout(widget);
    // The buttons are made in code and not in the form, so each one is put into the field column
    // of its row here. Their parents own them.
    const struct {
        QWidget *button;
        const char *name;
        QFormLayout *layout;
        int row;
    } cells[] = {
        {textfont, "textfont", formLayout_2, 2}, {textcolor, "textcolor", formLayout_2, 3},
        {arrowfc, "arrowfc", formLayout, 3},     {arrowec, "arrowec", formLayout, 4},
        {bboxfc, "bboxfc", formLayout_3, 1},     {bboxec, "bboxec", formLayout_3, 2},
    };
    for (const auto &c : cells) {
        c.button->setObjectName(QString::fromLatin1(c.name));
        c.button->setFixedHeight(25);
        c.layout->setWidget(c.row, QFormLayout::FieldRole, c.button);
    }
    // Default colours for the box, so that a text that comes without one still offers usable
    // colours when the box is switched on.
    const Dict box = k::defaults(k::textBox);
    bboxfc->setColor(box.value("fc"));
    bboxec->setColor(box.value("ec"));
    comboBox_bbox->addItems(boxstyles());
    // Off until there is a box; writetext() enables it when the text brings one.
    widget->setEnabled(false);
    // an empty text would draw nothing the user could pick again
    QPushButton *ok = buttonBox->button(QDialogButtonBox::Ok);
    // textChanged reports later changes only, so the starting state is set by hand. The text is
    // trimmed: blanks alone keep OK disabled.
    ok->setEnabled(!lineEdittext->text().trimmed().isEmpty());
    connect(lineEdittext, &QLineEdit::textChanged, ok,
            [ok](const QString &t) { ok->setEnabled(!t.trimmed().isEmpty()); });
    initui();
    // after initui, so that the start mode's checks leave the size it set
    connect(rbnote, &QRadioButton::toggled, this, &MpltextEditer::updatcoord);
    connect(rbtext, &QRadioButton::toggled, this, &MpltextEditer::updatcoord);
}

void MpltextEditer::initui()
{
    const QVariant model = m_textparm.value(k::model);
    // A missing key is an error, while a key that is present and None means a new element.
    if (!m_textparm.contains(k::model))
        throw KeyError(QStringLiteral("'model'"));
    auto fixHeight = [this](int h) {
        setMinimumHeight(h);
        setMaximumHeight(h);
    };
    if (isNone(model)) {
        // a new element: the text and the arrow both start at the clicked spot
        const QVariantList site = pairOf(requiredValue(m_textparm, k::eventsite), k::eventsite);
        const QVariantList at{site[0], site[1]};
        rbtext->setChecked(true);
        widgenote->hide();
        // Both parts are filled, whichever mode is shown, so switching to the note finds its arrow
        // already placed and styled.
        Dict text = textinitparm();
        text.insert(k::xy, at);
        writetext(text);
        Dict note = notationinitparm();
        note.insert(k::xytext, at);
        writenote(note);
        fixHeight(textHeight);
        return;
    }
    const QString mode = model.toString();
    if (mode == QLatin1String("text")) {
        writetext(m_textparm.dict(k::value));
        widgenote->hide();
        rbtext->setChecked(true);
        rbnote->setChecked(false);
        // The mode of an existing element is fixed, so both buttons are locked.
        rbtext->setEnabled(false);
        rbnote->setEnabled(false);
        fixHeight(textHeight);
    } else if (mode == QLatin1String("note")) {
        const Dict value = m_textparm.dict(k::value);
        writetext(value);
        writenote(value);
        widgenote->hide();
        rbtext->setChecked(false);
        rbnote->setChecked(true);
        rbtext->setEnabled(false);
        rbnote->setEnabled(false);
        fixHeight(noteHeight);
    }
    if (mode == QLatin1String("text") || mode == QLatin1String("note")) {
        m_given = m_textparm.dict(k::value);
        // Read only after the mode buttons and all widgets are set, because readvalue() depends on
        // them. A new element leaves m_given and m_shown empty, and then getparm() keeps every
        // reading.
        m_shown = readvalue();
    }
}

void MpltextEditer::updatcoord()
{
    const int h = rbnote->isChecked() ? noteHeight : textHeight;
    // Equal minimum and maximum fix the height. They must be set before resize(), which is held
    // within these limits.
    setMinimumHeight(h);
    setMaximumHeight(h);
    resize(350, h);
}

void MpltextEditer::writetext(Dict parm)
{
    lineEdittext->setText(pyStr(requiredValue(parm, k::text)));
    const QVariantList xy = pairOf(requiredValue(parm, k::xy), k::xy);
    textX->setValue(xy[0].toDouble());
    textY->setValue(xy[1].toDouble());
    const Dict font = requiredValue(parm, k::fontdict).value<Dict>();
    textfont->initFont(requiredValue(font, "family"), requiredValue(font, "style"), requiredValue(font, "weight"),
                       requiredValue(font, "size"));
    textcolor->initsetcolor(requiredValue(parm, k::color));
    // The field takes whole degrees: 44.6 is shown as 45, and halves round away from zero. The
    // given 44.6 still comes back from getparm() if the field is not changed.
    textdeg->setValue(int(std::lround(requiredValue(parm, k::rotation).toDouble())));
    textha->setCurrentText(requiredValue(parm, k::ha).toString());
    textva->setCurrentText(requiredValue(parm, k::va).toString());
    // an edited text keeps its box: reading the dialog back would otherwise drop it
    if (const QVariant *b = parm.find(k::bbox); b && Dict::isDict(*b)) {
        const Dict box = b->value<Dict>();
        checkBox->setChecked(true);
        widget->setEnabled(true);
        comboBox_bbox->setCurrentText(box.value("boxstyle").toString());
        // A colour the box does not name keeps the default set in the constructor.
        if (box.contains("fc"))
            bboxfc->setColor(box.value("fc"));
        if (box.contains("ec"))
            bboxec->setColor(box.value("ec"));
        // A missing width or padding falls back to what the field already shows.
        bbox_lw->setValue(box.value("lw", bbox_lw->value()).toDouble());
        bbox_pad->setValue(box.value("pad", bbox_pad->value()).toDouble());
    }
}

void MpltextEditer::writenote(Dict parm)
{
    const QVariantList tip = pairOf(requiredValue(parm, k::xytext), k::xytext);
    arrowX->setValue(tip[0].toDouble());
    arrowY->setValue(tip[1].toDouble());
    const Dict arrow = requiredValue(parm, k::arrowprops).value<Dict>();
    arrowstyle->setCurrentText(requiredValue(arrow, "arrowstyle").toString());
    arroecs->setCurrentText(requiredValue(arrow, "connectionstyle").toString());
    arrowfc->initsetcolor(requiredValue(arrow, k::facecolor));
    arrowec->initsetcolor(requiredValue(arrow, k::edgecolor));
}

Dict MpltextEditer::readtext() const
{
    const Dict f = textfont->font();
    Dict font;
    // Only these four entries are taken over, the same ones writetext() needs to fill the font
    // button.
    for (const char *key : {"family", "style", "weight", "size"})
        font.insert(key, f.value(key));
    Dict d;
    d.insert(k::text, lineEdittext->text());
    d.insert(k::xy, QVariantList{textX->value(), textY->value()});
    d.insert(k::fontdict, font.toVariant());
    d.insert(k::color, textcolor->lineedit()->text());
    d.insert(k::rotation, qlonglong(textdeg->value()));
    d.insert(k::ha, textha->currentText());
    d.insert(k::va, textva->currentText());
    return d;
}

Dict MpltextEditer::readnote() const
{
    // Starts from the defaults, so that arrow properties without a widget of their own are present
    // too; the four that have one are overwritten.
    Dict arrow = k::defaults(k::noteArrow);
    arrow.insert(k::facecolor, arrowfc->color());
    arrow.insert(k::edgecolor, arrowec->color());
    arrow.insert("arrowstyle", arrowstyle->currentText());
    arrow.insert("connectionstyle", arroecs->currentText());
    Dict d;
    d.insert(k::xytext, QVariantList{arrowX->value(), arrowY->value()});
    d.insert(k::xycoords, "data");
    d.insert(k::textcoords, "axes fraction");
    d.insert(k::arrowprops, arrow.toVariant());
    return d;
}

void MpltextEditer::getparm()
{
    const bool text = rbtext->isChecked();
    m_textparm.insert(k::model, text ? "text" : "annotation");
    Dict value = readvalue();
    // an edited element keeps each entry the user left alone as it was given: the spin boxes'
    // precision and the colour buttons' forms would otherwise move or respell it
    for (auto it = value.begin(); it != value.end(); ++it)
        if (const QVariant *shown = m_shown.find(it.key()); shown && pyEqual(*shown, it.value()))
            if (const QVariant *given = m_given.find(it.key()))
                it.value() = *given;
    m_textparm.insert(k::value, value.toVariant());
}

Dict MpltextEditer::readvalue() const
{
    const bool text = rbtext->isChecked();
    Dict value = readtext();
    // A note is a text with further keys, so the arrow's entries are added to the text's.
    if (!text) {
        const Dict note = readnote();
        for (auto it = note.begin(); it != note.end(); ++it)
            value.insert(it.key(), it.value());
    }
    // Without the tick the key is left out altogether, which is how a value without a box looks.
    if (checkBox->isChecked()) {
        Dict box;
        box.insert("boxstyle", comboBox_bbox->currentText());
        box.insert("fc", bboxfc->color());
        box.insert("ec", bboxec->color());
        box.insert("lw", bbox_lw->value());
        box.insert("pad", bbox_pad->value());
        value.insert(k::bbox, box.toVariant());
    }
    return value;
}

std::optional<Dict> MpltextEditer::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    // Runs only after OK, so a cancelled dialog leaves m_textparm as it was given.
    getparm();
    return m_textparm;
}

}  // namespace tvn::chart
