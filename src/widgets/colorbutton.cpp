/*
 * Keeps the value a record holds apart from the text that shows it. In a colour row, setting,
 * typing and picking all end in m_color and showSwatch, which leaves its verdict in the line
 * edit's "invalid" property for showsColor to read. The list widget owns one such row per entry
 * and reads and writes colours through them. The font widget sends new values through initFont,
 * which checks the size before storing anything. What the dialogs return goes through the same
 * setters as values from outside.
 */
#include "widgets/colorbutton.h"

#include <cmath>

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/dictread.h"
#include "base/errors.h"
#include "plot/colormaps.h"
#include "plot/colors.h"
#include "widgets/huechooser.h"
#include "widgets/huestrip.h"
#include "widgets/typefacechooser.h"

namespace tvn::widgets {

ColorLayout::ColorLayout(QWidget *parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QPushButton(this)),
      m_color(QStringLiteral("#1f77b4ff"))
{
    setObjectName(QStringLiteral("ColorLayout"));
    m_edit->setObjectName(QStringLiteral("lineedit"));
    m_button->setObjectName(QStringLiteral("colorbutton"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(m_button);
    row->addWidget(m_edit, 1);
    m_button->setFixedSize(25, 25);
    m_button->setFlat(true);
    m_edit->setText(m_color.toString());
    connect(m_button, &QPushButton::clicked, this, &ColorLayout::pick);
    // a typed colour becomes the current one; the swatch follows while the text is a colour
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) { m_color = text; });
    // textChanged fires for setText as well, textEdited only for typing. So initsetcolor can put
    // the hex text of a tuple into the edit while m_color keeps the tuple.
    connect(m_edit, &QLineEdit::textChanged, this, &ColorLayout::showSwatch);
    showSwatch();
}

void ColorLayout::initsetcolor(const QVariant &color)
{
    m_color = color;
    // The list (1, 0, 0, 1) shows as "#ff0000ff"; a value that is text shows as it stands.
    m_edit->setText(color.typeId() == QMetaType::QVariantList && plot::isColorLike(color) ? plot::toHex(color, true)
                                                                                          : color.toString());
    // setText emits textChanged only when the text differs, so the same text set again needs this
    // call.
    showSwatch();
}

void ColorLayout::showSwatch()
{
    QPixmap pm(m_button->iconSize());
    const QString text = m_edit->text();
    const bool valid = plot::isColorLike(text);
    if (valid) {
        pm.fill(plot::toRgba(QVariant(text)).toQColor());
    } else {
        pm.fill(Qt::transparent);
    }
    m_button->setIcon(QIcon(pm));
    // a text that is no colour shows so as it is typed, not only when a record is refused
    QPalette palette = m_edit->palette();
    // The normal colour comes from the application's palette, because the edit's own palette may
    // still hold the red of the previous text.
    palette.setColor(QPalette::Text, valid ? QApplication::palette(m_edit).color(QPalette::Text) : QColor(Qt::red));
    m_edit->setPalette(palette);
    m_edit->setProperty("invalid", !valid);
}

bool ColorLayout::showsColor() const
{
    // The constructor runs showSwatch, so the property is set before a caller can ask.
    return !m_edit->property("invalid").toBool();
}

void ColorLayout::pick()
{
    const QString start = plot::isColorLike(m_edit->text()) ? m_edit->text() : QStringLiteral("#000000ff");
    HuechooserSel chooser(start, this);
    const QString chosen = chooser.getValue();
    // An unchanged result is not stored, so a tuple stays a tuple instead of turning into its hex
    // text.
    if (chosen != start)
        initsetcolor(chosen);
}

ColorListLayout::ColorListLayout(QWidget *parent)
    : QWidget(parent), m_layout(new QHBoxLayout(this)), m_rowsLayout(new QVBoxLayout),
      m_mapButton(new QPushButton(this))
{
    setObjectName(QStringLiteral("ColorListLayout"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(2);
    m_layout->addLayout(m_rowsLayout);
    m_mapButton->setObjectName(QStringLiteral("mapbutton"));
    m_layout->addWidget(m_mapButton, 0, Qt::AlignTop);
    m_mapButton->setFixedSize(25, 25);
    m_mapButton->setFlat(true);
    {
        // the button shows a colour map: a strip of viridis
        const plot::ColormapPtr map = plot::getCmap(QStringLiteral("viridis"));
        QPixmap pm(16, 16);
        QPainter p(&pm);
        // Dividing by 15 makes the 16 columns span the whole map: x = 0 reads 0.0 and x = 15 reads
        // 1.0.
        for (int x = 0; x < 16; ++x)
            p.fillRect(x, 0, 1, 16, (*map)(x / 15.0).toQColor());
        // The painter must finish with the pixmap before the icon takes a copy.
        p.end();
        m_mapButton->setIcon(QIcon(pm));
    }
    m_mapButton->setVisible(false);
    connect(m_mapButton, &QPushButton::clicked, this, &ColorListLayout::pickFromMap);
    m_mapButton->setToolTip(tr("From Colormap..."));
}

void ColorListLayout::pickFromMap()
{
    if (m_rows.empty())
        return;
    // a row whose typed text is no colour opens as black, as a single row's chooser does
    QVariantList start;
    for (const ColorLayout *r : m_rows)
        start << (plot::isColorLike(r->lineedit()->text()) ? r->lineedit()->text() : QStringLiteral("#000000ff"));
    MplListColor dialog(this, start);
    // Without a result the rows keep their colours and their form; with one, every row takes a
    // colour text.
    if (const std::optional<QStringList> chosen = dialog.getValue()) {
        QVariantList colors;
        for (const QString &c : *chosen)
            colors << c;
        setColor(colors);
    }
}

void ColorListLayout::setColor(const QVariantList &colors)
{
    // Rows are reused and only the surplus goes, from the end: going from three colours to two
    // deletes the third row and refills the first two. Deleting a row also takes it out of the
    // layout, but a pointer to it obtained through rows() is then dangling.
    while (m_rows.size() > size_t(colors.size())) {
        delete m_rows.back();
        m_rows.pop_back();
    }
    while (m_rows.size() < size_t(colors.size())) {
        m_rows.push_back(new ColorLayout(this));
        m_rowsLayout->addWidget(m_rows.back());
    }
    // With an empty list there is nothing to recolour, so the button hides together with the last
    // row.
    m_mapButton->setVisible(!m_rows.empty());
    for (qsizetype i = 0; i < colors.size(); ++i)
        m_rows[size_t(i)]->initsetcolor(colors[i]);
}

QVariantList ColorListLayout::color() const
{
    QVariantList out;
    for (const ColorLayout *r : m_rows)
        out << r->color();
    return out;
}

Fontlayout::Fontlayout(QWidget *parent)
    : QWidget(parent), m_button(new QPushButton(this)),
      m_family(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()), m_style(QStringLiteral("normal")),
      m_weight(QStringLiteral("normal"))
{
    setObjectName(QStringLiteral("Fontlayout"));
    m_button->setObjectName(QStringLiteral("fontbutton"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &Fontlayout::pick);
    showFont();
}

void Fontlayout::initFont(const QVariant &family, const QVariant &style, const QVariant &weight, const QVariant &size)
{
    // Runs before the first assignment, so a size that is refused leaves the old font whole.
    const double points = requireNumber(size, "fontsize");
    m_family = family.toString();
    m_style = style.toString();
    bool numeric = false;
    // A weight given as the text "700" is stored as the integer 700, while "bold" fails the
    // conversion and stays text.
    const int w = weight.toString().toInt(&numeric);
    m_weight = numeric ? QVariant(w) : QVariant(weight.toString());
    m_size = points;
    showFont();
}

void Fontlayout::setfont(const Dict &font)
{
    const QVariant &family = requiredValue(font, "family");
    const QVariant &style = requiredValue(font, "style");
    const QVariant &weight = requiredValue(font, "weight");
    const QVariant &size = requiredValue(font, "size");
    initFont(family, style, weight, size);
}

Dict Fontlayout::font() const
{
    Dict d;
    d.insert("family", m_family);
    d.insert("style", m_style);
    d.insert("weight", m_weight);
    d.insert("size", m_size);
    return d;
}

void Fontlayout::showFont()
{
    m_button->setText(QStringLiteral("%1, %2, %3, %4")
                          .arg(m_family.toString(), m_style.toString(), m_weight.toString(), QString::number(m_size)));
}

void Fontlayout::pick()
{
    // The dialog offers listed values only: open it on the nearest listed ones and take back only
    // what the user changed, so an unlisted size or a numeric weight survives a pick of the family.
    Dict start = font();
    if (!MplFont::fontstyle().contains(m_style.toString()))
        start.insert("style", QStringLiteral("normal"));
    // An unlisted weight of 650 opens as bold and one of 350 as normal; an unlisted word converts
    // to 0 and so opens as normal.
    if (!MplFont::fontweight().contains(m_weight.toString()))
        start.insert("weight", m_weight.toInt() >= 600 ? QStringLiteral("bold") : QStringLiteral("normal"));
    const QVariantList sizes = MplFont::fontsize();
    // The strict comparison in the loop keeps the earlier entry on a tie. With 10 and 12 listed in
    // that order, a size of 11 opens as 10. If no sizes are listed, the dialog opens on 12.
    QVariant nearest = sizes.isEmpty() ? QVariant(12) : sizes.front();
    for (const QVariant &s : sizes)
        if (std::abs(s.toDouble() - m_size) < std::abs(nearest.toDouble() - m_size))
            nearest = s;
    start.insert("size", nearest.toDouble() == m_size ? QVariant(m_size) : nearest);
    MplFont dialog(this, start);
    const Dict chosen = dialog.getValue();
    Dict out = font();
    // Compares with what the dialog was opened on, not with the current font. A size of 11 opened
    // as 10 and returned as 10 counts as untouched, so `out` keeps 11.
    for (const char *key : {"family", "style", "weight", "size"})
        if (!pyEqual(chosen.value(key), start.value(key)))
            out.insert(key, chosen.value(key));
    setfont(out);
}

}  // namespace tvn::widgets
