#pragma once
// The pickers every chart editor puts into its form rows: one colour (ColorLayout), a list of
// colours (ColorListLayout) and one font (Fontlayout). Each shows what it was given and gives it
// back unchanged until the user picks another value, through the colour chooser or the font
// dialog opened from its button. No editor needs a signal from them: editors read them when they
// build their record.
#include <vector>

#include <QVariant>
#include <QWidget>

#include "base/dict.h"

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tvn::widgets {

class ColorLayout : public QWidget {
    Q_OBJECT
public:
    explicit ColorLayout(QWidget *parent = nullptr);
    // Shows a colour as a record holds it: a colour text, or a tuple of three or four fractions,
    // which the line edit shows as "#rrggbbaa".
    void initsetcolor(const QVariant &color);
    // The current colour as text, a colour the engine accepts after any pick.
    QLineEdit *lineedit() const { return m_edit; }
    // The colour last given or chosen, in the form it came in.
    QVariant color() const { return m_color; }
    void setColor(const QVariant &color) { initsetcolor(color); }
    QPushButton *button() const { return m_button; }
    // Whether the text shown is a colour; while it is not, the text shows red.
    bool showsColor() const;
    // Opens the colour chooser on the current colour and takes what it hands back.
    void pick();

private:
    void showSwatch();
    QLineEdit *m_edit;
    QPushButton *m_button;
    QVariant m_color;
};

// One colour row per entry of a list (a layer each), and beside them a small button that takes the
// whole list from a colour map through the listed colour-map dialog (shown while the list has
// entries; beside the rows, so an editor's fixed-height form does not lose a row's height).
class ColorListLayout : public QWidget {
    Q_OBJECT
public:
    explicit ColorListLayout(QWidget *parent = nullptr);
    void setColor(const QVariantList &colors);
    // The rows' colours in order, each as it was given until the user changes it, so an untouched
    // list of fractions or names is no edit.
    QVariantList color() const;
    const std::vector<ColorLayout *> &rows() const { return m_rows; }
    QPushButton *mapButton() const { return m_mapButton; }
    // Opens the listed colour-map dialog on the rows' colours and takes what it hands back.
    void pickFromMap();

private:
    QHBoxLayout *m_layout;
    QVBoxLayout *m_rowsLayout;
    QPushButton *m_mapButton;
    std::vector<ColorLayout *> m_rows;
};

// A font record {family, style, weight, size}: a numeric weight reads back as an integer, the size
// as a number of points.
class Fontlayout : public QWidget {
    Q_OBJECT
public:
    explicit Fontlayout(QWidget *parent = nullptr);
    // KeyError for the first of family, style, weight and size that is missing, TypeError for a
    // size that is not a number; nothing changes then.
    void setfont(const Dict &font);
    void initFont(const QVariant &family, const QVariant &style, const QVariant &weight, const QVariant &size);
    // The four entries of the font shown.
    Dict font() const;
    // The whole font shown, as one value.
    Dict fontValue() const { return font(); }
    void setFontValue(const Dict &font) { setfont(font); }
    QPushButton *button() const { return m_button; }
    // Opens the font dialog on the current font and takes what it hands back.
    void pick();

private:
    void showFont();
    QPushButton *m_button;
    QVariant m_family, m_style, m_weight;
    double m_size = 10;
};

}  // namespace tvn::widgets
