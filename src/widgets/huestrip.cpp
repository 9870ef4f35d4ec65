/*
 * Keeps no computed result: the controls are the state, and the colours are worked out from them
 * at each read. The preview, getcmap and getValue all go through colorlist, where chosenColors
 * picks the base colours and updatealpha then puts the slider's opacity on them, so the three
 * agree. The constructor needs its order: the list is checked before its first entry is read, and
 * the canvas exists before updateplot draws on it.
 */
#include "widgets/huestrip.h"

#include <algorithm>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include "base/errors.h"

namespace tvn::widgets {

namespace {

const QString kFromFig = QStringLiteral("fromFig");
constexpr QSize kIconSize(150, 40);

// A map's picture for its list entry: the map sampled across the icon's width.
QIcon mapIcon(const QString &name)
{
    const plot::ColormapPtr map = plot::getCmap(name);
    QImage img(kIconSize, QImage::Format_ARGB32);
    for (int x = 0; x < kIconSize.width(); ++x) {
        // Dividing by the width less one puts the first column at 0.0 and the last, 149 / 149, at
        // exactly 1.0, so the icon shows both ends of the map.
        const QColor c = (*map)(double(x) / double(kIconSize.width() - 1)).toQColor();
        for (int y = 0; y < kIconSize.height(); ++y)
            img.setPixelColor(x, y, c);
    }
    return QIcon(QPixmap::fromImage(img));
}

// Entries first..first+count-1 of a map, or with `backwards` the last `count` from the end.
QVariantList entries(const plot::Colormap &map, int count, bool backwards)
{
    QVariantList out;
    out.reserve(count);
    // Callers keep count within map.N(). With N = 20 and count = 3, forwards reads entries 0, 1, 2
    // and backwards 19, 18, 17.
    for (int k = 0; k < count; ++k)
        out.push_back(map.entry(backwards ? map.N() - 1 - k : k).toTuple());
    return out;
}

}  // namespace

HuestripPreview::HuestripPreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("canvas"));
}

void HuestripPreview::setColors(std::vector<plot::Rgba> colors)
{
    m_colors = std::move(colors);
    update();  // one paint for every change made before the next event-loop turn
}

void HuestripPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const int n = int(m_colors.size());
    for (int i = 0; i < n; ++i) {
        // Each patch ends where the next begins, so rounding leaves no gap: a width of 100 with 3
        // colours gives edges 0, 33, 66 and 100. With no colours the loop never divides by n.
        const int x0 = int(double(width()) * i / n);
        const int x1 = int(double(width()) * (i + 1) / n);
        p.fillRect(QRect(x0, 0, x1 - x0, height()), m_colors[std::size_t(i)].toQColor());
    }
}

MplListColor::MplListColor(QWidget *parent, const QVariantList &listcolor_)
    : QDialog(parent), listcolor(listcolor_), canvas(nullptr)
{
    setupUi(this);
    setWindowModality(Qt::WindowModal);
    if (listcolor.isEmpty())
        throw IndexError(QStringLiteral("list index out of range"));
    // Keeps the segment count at or above the number of colours, so taking that many entries from
    // a segmented map stays within it.
    spinBox_lut->setMinimum(colornum());
    canvas = new HuestripPreview(this);
    canvas->setMinimumHeight(50);
    verticalLayout_2->addWidget(canvas);
    initui();
    updateplot();
    // connected last, so filling the controls draws nothing more
    connect(comboBox_cmap, &QComboBox::currentIndexChanged, this, &MplListColor::updateplot);
    connect(slider_alpha, &QSlider::valueChanged, this, &MplListColor::updateplot);
    connect(slider_alpha, &QSlider::valueChanged, this, &MplListColor::updatelabel);
    connect(spinBox_lut, &QSpinBox::valueChanged, this, &MplListColor::updateplot);
    // clicked comes once per user choice, whereas toggled would also fire for the button being
    // switched off and draw twice.
    for (QRadioButton *b : {radioButton, radioButton_2, radioButton_3})
        connect(b, &QRadioButton::clicked, this, &MplListColor::updateplot);
}

void MplListColor::initui()
{
    // Only the first colour's opacity sets the slider, and it then replaces that of the others. An
    // alpha of 128/255 gives 50, so even an untouched dialog can return a slightly different
    // opacity.
    slider_alpha->setValue(int(plot::toRgba(listcolor.front()).a * 100));  // cut, not rounded
    updatelabel();
    comboBox_cmap->addItem(kFromFig);
    // by upper-case form, as every colour-map list orders them: "_" after the letters
    QStringList names = plot::colormapNames();
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.toUpper() < b.toUpper(); });
    comboBox_cmap->addItems(names);
    comboBox_cmap->setStyleSheet(QStringLiteral("QAbstractItemView::item {height: 30px;}"));
    comboBox_cmap->setView(new QListView(comboBox_cmap));
    comboBox_cmap->setMinimumHeight(25);
    // Item 0 is "fromFig", which gets no icon, so map i sits at item i + 1.
    for (int i = 0; i < names.size(); ++i)
        comboBox_cmap->setItemIcon(i + 1, mapIcon(names[i]));
    comboBox_cmap->setIconSize(kIconSize);
    spinBox_lut->setValue(colornum());
    lineEdit->setText(QString::number(colornum()));
}

void MplListColor::updatelabel()
{
    label_alpha->setText(QString::number(slider_alpha->value()));
}

void MplListColor::updateplot()
{
    std::vector<plot::Rgba> shown;
    for (const QString &c : colorlist())
        shown.push_back(plot::toRgba(QVariant(c)));
    canvas->setColors(std::move(shown));
}

// radioButton takes entries from the start, radioButton_3 from the end in reverse order, and with
// neither checked the map is spread evenly. For "fromFig" only radioButton_3 matters: it reverses
// the list.
QVariantList MplListColor::chosenColors() const
{
    const QString name = comboBox_cmap->currentText();
    const int n = colornum();
    if (name == kFromFig) {
        QVariantList out = listcolor;
        if (radioButton_3->isChecked())
            std::reverse(out.begin(), out.end());
        return out;
    }
    const plot::ColormapPtr plain = plot::getCmap(name);
    const QString kind = plain->className();
    // The segment count decides how much of the map n entries cover: 5 colours from 20 segments
    // stay within its first or last quarter, while 5 from 5 span it all.
    if (kind == QLatin1String("LinearSegmentedColormap")) {
        if (radioButton->isChecked() || radioButton_3->isChecked())
            return entries(*plot::getCmap(name, spinBox_lut->value()), n, radioButton_3->isChecked());
    } else if (kind == QLatin1String("ListedColormap")) {
        if (radioButton->isChecked() || radioButton_3->isChecked()) {
            // a listed map shorter than the list is resampled to it first; the segment count
            // plays no part for listed maps
            const plot::ColormapPtr base = n > plain->N() ? plot::getCmap(name, n) : plain;
            return entries(*base, n, radioButton_3->isChecked());
        }
    } else {
        throw ValueError(QStringLiteral("'%1' is neither a listed nor a segmented colour map").arg(name));
    }
    // Resampling the map to n entries does the even spreading, so they are all taken in order.
    const plot::ColormapPtr even = plot::getCmap(name, n);
    return entries(*even, even->N(), false);
}

QStringList MplListColor::updatecolorlist() const
{
    return updatealpha(chosenColors());
}

QStringList MplListColor::updatealpha(const QVariantList &colors) const
{
    QStringList out;
    for (const QVariant &c : colors)
        out << plot::toHex(plot::toRgba(c, alpha()), true);
    return out;
}

// Built from the hex texts, so the map holds the same 8-bit colours that getValue returns.
plot::ColormapPtr MplListColor::getcmap() const
{
    std::vector<plot::Rgba> colors;
    for (const QString &c : colorlist())
        colors.push_back(plot::toRgba(QVariant(c)));
    return std::make_shared<plot::ListedColormap>(std::move(colors));
}

std::optional<QStringList> MplListColor::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return colorlist();
}

}  // namespace tvn::widgets
