#pragma once
// What the reading of a stored file could not take as it was, one part at a time: made where the
// reading finds it, carried up unchanged, and put into words only where the user is told. Whether
// the part is lost is its fate, never its wording.
#include <QList>
#include <QString>
#include <QStringList>

namespace tvn {

struct LoadProblem {
    // The part: a folder of a project, a member of a folder's archive (`name`), an item of such a
    // member (its reader's line says which, in `why`), a figure, one of its axes, an element of an
    // axes.
    enum class What { Folder, Member, Item, Figure, Axes, Element };
    // Which of a figure or an axes: the whole part, its record, one of its texts (`name`), its own
    // labels, its sharing of the x or y axis with the axes `name`.
    enum class Facet { Whole, Record, Text, Labels, XSharing, YSharing };
    // Read after all (in another way than stored), kept as stored (the next save writes it back
    // as it came), or left out (the next save writes the file without it).
    enum class Fate { Read, KeptAsStored, LeftOut };

    What what = What::Element;
    Facet facet = Facet::Whole;
    Fate fate = Fate::LeftOut;
    QString axes;  // of an element or of an axes' part
    QString name;  // the element, text or member; the partner of a sharing
    // Why the part could not be taken as stored; empty for a sharing whose partner is no axes of
    // the figure.
    QString why;
    // Why a part left out could not be kept as stored either, when that was tried.
    QString keepFailure;

    bool keptAsStored() const { return fate == Fate::KeptAsStored; }
    bool leftOut() const { return fate == Fate::LeftOut; }
    // The line the user reads, e.g. "axes 'ax0', element 'line1' is kept as stored: <why>".
    QString text() const;
    bool operator==(const LoadProblem &) const = default;
};

using LoadProblems = QList<LoadProblem>;

// The lines of `problems`, in order.
QStringList loadProblemTexts(const LoadProblems &problems);

}  // namespace tvn
