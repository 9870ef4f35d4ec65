/*
 * Words one LoadProblem as a single line for the user. text() picks the sentence by the kind of
 * part and, for axes and figures, by facet; fateWords supplies what became of it and withWhy
 * appends the reason if there is one. The functions only read the problem, so wording can change
 * without touching its fate.
 */
#include "base/loadproblem.h"

namespace tvn {

namespace {

// Names come from files: a line shows enough of one to find it.
QString shown(const QString &name)
{
    return name.left(80);
}

// LeftOut leaves the switch for the shared return, which adds the reason keeping failed, as in
// "left out (disk full)", when one was recorded.
QString fateWords(const LoadProblem &p)
{
    switch (p.fate) {
    case LoadProblem::Fate::Read:
        return QStringLiteral("read");
    case LoadProblem::Fate::KeptAsStored:
        return QStringLiteral("kept as stored");
    case LoadProblem::Fate::LeftOut:
        break;
    }
    return p.keepFailure.isEmpty() ? QStringLiteral("left out") : QStringLiteral("left out (%1)").arg(p.keepFailure);
}

QString withWhy(const QString &head, const QString &why)
{
    return why.isEmpty() ? head : head + QStringLiteral(": ") + why;
}

}  // namespace

// Only `name` is shortened, to 80 characters; `axes` and `why` appear in full.
QString LoadProblem::text() const
{
    const QString fate = fateWords(*this);
    switch (what) {
    case What::Element:
        return withWhy(QStringLiteral("axes '%1', element '%2' is %3").arg(axes, shown(name), fate), why);
    case What::Axes:
        switch (facet) {
        case Facet::Record:
            return withWhy(QStringLiteral("axes '%1': its record is %2").arg(axes, fate), why);
        case Facet::Labels:
            return withWhy(QStringLiteral("axes '%1': its own labels (ownlabels) are %2").arg(axes, fate), why);
        case Facet::XSharing:
        case Facet::YSharing: {
            const QString head = QStringLiteral("axes '%1': its sharing of the %2 axis with '%3'")
                                     .arg(axes, facet == Facet::XSharing ? "x" : "y", shown(name));
            // No reason means the partner does not exist: "axes 'ax1': its sharing of the x axis
            // with 'ax0', which is no axes of the figure, is left out".
            if (why.isEmpty())
                return QStringLiteral("%1, which is no axes of the figure, is %2").arg(head, fate);
            return withWhy(QStringLiteral("%1 is %2").arg(head, fate), why);
        }
        // No separate wording for these; both get the sentence about the whole axes below.
        case Facet::Whole:
        case Facet::Text:
            break;
        }
        return withWhy(QStringLiteral("axes '%1' is %2").arg(axes, fate), why);
    case What::Figure:
        if (facet == Facet::Record)
            return withWhy(QStringLiteral("the figure record (chartopts) is %1").arg(fate), why);
        if (facet == Facet::Text)
            return withWhy(QStringLiteral("figure text '%1' is %2").arg(shown(name), fate), why);
        return withWhy(QStringLiteral("the figure is %1").arg(fate), why);
    case What::Member:
        return withWhy(QStringLiteral("%1 is %2").arg(shown(name), fate), why);
    // The reader's line is already a full sentence, so neither name nor fate is added, and an
    // empty `why` gives an empty line.
    case What::Item:
        return why;
    case What::Folder:
        break;
    }
    return withWhy(QStringLiteral("folder '%1' is %2").arg(shown(name), fate), why);
}

// One line per problem, without merging duplicates or dropping empty ones, so indexes match those
// of `problems`.
QStringList loadProblemTexts(const LoadProblems &problems)
{
    QStringList out;
    out.reserve(problems.size());
    for (const LoadProblem &p : problems)
        out << p.text();
    return out;
}

}  // namespace tvn
