// Workbook analyses: sheet operations whose results become new sheets of the workbook.
#include <QSet>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "core/workbook.h"
#include "frame/ops_reshape.h"

namespace tvn {

namespace {

const TvnTbModel::AddResult kFailed{false, QString()};

// Called before any sheet is looked up, so a parameter of the wrong type ends the analysis with
// the workbook unchanged.
Dict dictOf(const QVariant &parm)
{
    if (!Dict::isDict(parm))
        throw TypeError(QStringLiteral("parm must be a dictionary, not %1").arg(pyTypeName(parm)));
    return parm.value<Dict>();
}

// Lets callers pass one value where a list is expected: "A" becomes a list holding "A", a list
// passes through, and None becomes an empty list.
QVariantList listOf(const QVariant &v)
{
    if (isNone(v))
        return {};
    return pyKind(v) == PyKind::List ? v.toList() : QVariantList{v};
}

// Sheet headers hold plain text, so a label of several levels is joined: a list of Sheet1 and A
// becomes "Sheet1_A".
QString flatLabel(const QVariant &l)
{
    if (l.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant &x : l.toList())
            parts << pyStr(x);
        return parts.join(QLatin1Char('_'));
    }
    return pyStr(l);
}

// A sheet built from a combined frame: fresh header, default information dictionary.
std::shared_ptr<Sheetgrid> combinedSheet(const Frame &result)
{
    // The header names come from the frame's column labels, by position, so callers must finish
    // relabelling the frame before they pass it here.
    QVariantList names;
    for (const QVariant &l : result.columnLabels())
        names << flatLabel(l);
    return Sheetgrid().derivedSheet(result, names, false);
}

// A merge on the letters still names its columns as the sheets do: each column its source's
// name, and the sides' suffixes where a name stands on both sides, as a merge by names would give
// them (a key shown once keeps its left name). The sheets' own names survive a merge; letters
// would lose what the user named.
QVariantList sourceNames(const std::vector<frame::MergeColumnSource> &sources, const QVariantList &leftNames,
                         const QVariantList &rightNames, const QVariantList &suffixes, const Frame &result)
{
    using Side = frame::MergeColumnSource::Side;
    // Both sets are filled before any name is given, because whether a left column needs a suffix
    // depends on right columns that may come later.
    QSet<QString> onLeft, onRight;
    for (const auto &s : sources) {
        if (s.side == Side::Left)
            onLeft.insert(pyStr(leftNames.value(s.column)));
        else if (s.side == Side::Right)
            onRight.insert(pyStr(rightNames.value(s.column)));
    }
    auto suffixed = [](const QString &name, const QVariant &suffix) {
        return isNone(suffix) ? name : name + pyStr(suffix);
    };
    QVariantList out;
    for (size_t c = 0; c < sources.size(); ++c) {
        const auto &s = sources[c];
        if (s.side == Side::Left) {
            const QString name = pyStr(leftNames.value(s.column));
            // With suffixes _x and _y, sheets that both hold Time and V and are merged on Time
            // give Time, V_x and V_y. The shared key stays bare, and the second V is suffixed
            // because onLeft holds that name.
            out << (!s.sharedKey && onRight.contains(name) ? suffixed(name, suffixes.value(0)) : name);
        } else if (s.side == Side::Right) {
            const QString name = pyStr(rightNames.value(s.column));
            out << (onLeft.contains(name) ? suffixed(name, suffixes.value(1)) : name);
        } else {
            // A column that comes from neither side has no source name, so it keeps the label the
            // merge gave it.
            out << result.columnLabel(qsizetype(c));
        }
    }
    return out;
}

}  // namespace

TvnTbModel::AddResult TvnTbModel::exprform(const QString &exper)
{
    // The proposal is used only if it is a plain identifier and free. An expression such as A>1
    // makes "Sheet1_A>1", which fails that test, so the result gets a generated name instead.
    const QString proposed = currentdataindex() + QLatin1Char('_') + exper;
    auto [ok, sheet] = viewdf().exprform(exper);
    if (!ok)
        return kFailed;
    // Adding the result brings it into view, so the next analysis works on the result unless the
    // user switches back.
    return addsheet(proposed, sheet);
}

TvnTbModel::AddResult TvnTbModel::valuecounts(qsizetype colindex)
{
    auto [ok, sheet] = viewdf().valuecounts(colindex);
    if (!ok)
        return kFailed;
    // Both placeholders are filled in one call, so a percent sign in a sheet name is not taken for
    // a placeholder. Column A of Sheet1 proposes "Sheet1_colA_counts".
    const QString proposed =
        QStringLiteral("%1_col%2_counts").arg(currentdataindex(), viewdf().mapindextocol(colindex));
    return addsheet(proposed, sheet);
}

TvnTbModel::AddResult TvnTbModel::pivottable(const QStringList &values, const QStringList &index,
                                             const QStringList &columns, const QString &aggfunc)
{
    auto [ok, sheet] = viewdf().pivottable(values, index, columns, aggfunc);
    if (!ok)
        return kFailed;
    // A second pivot of Sheet1 finds "Sheet1_pivot" taken and gets a generated name.
    return addsheet(currentdataindex() + QStringLiteral("_pivot"), sheet);
}

TvnTbModel::AddResult TvnTbModel::unpivottable(const std::optional<QStringList> &id_vars,
                                               const std::optional<QStringList> &value_vars, const QVariant &var_name,
                                               const QVariant &value_name, const QVariant &col_level, bool ignore_index)
{
    auto [ok, sheet] = viewdf().unpivottable(id_vars, value_vars, var_name, value_name, col_level, ignore_index);
    if (!ok)
        return kFailed;
    return addsheet(currentdataindex() + QStringLiteral("_unpivot"), sheet);
}

TvnTbModel::AddResult TvnTbModel::mergetime(double value)
{
    const Sheetgrid::NamedSheet r = viewdf().mergetime(value);
    if (!r.ok)
        return kFailed;
    // Here the sheet operation proposes the name itself, unlike the analyses above, which build it
    // from the sheet in view.
    return addsheet(r.name, r.sheet);
}

TvnTbModel::AddResult TvnTbModel::stackform(const QVariant &parm)
{
    const Dict p = dictOf(parm);
    QStringList sheetlist;
    for (const QVariant &n : listOf(p.at(QStringLiteral("sheetlist"))))
        sheetlist << pyStr(n);
    const bool byName = pyStr(p.at(QStringLiteral("colindex"))) == QLatin1String("Name");
    const int axis = p.at(QStringLiteral("axis")).toInt();
    const QString join = pyStr(p.at(QStringLiteral("join")));
    // Checked before any frame is gathered, since below everything that is not "inner" counts as
    // outer.
    if (join != QLatin1String("inner") && join != QLatin1String("outer"))
        throw ValueError(QStringLiteral("Only can inner (intersect) or outer (union) join the other axis"));
    const bool ignoreIndex = p.at(QStringLiteral("ignore_index")).toBool();
    const QVariant keys = p.at(QStringLiteral("keys"));

    std::vector<Frame> frames;
    for (const QString &name : sheetlist) {
        const Sheetgrid &sheet = *at(name);  // KeyError for a sheet the workbook does not hold
        // The relabelling and the index resets below work on this local frame, because the stored
        // sheet must keep its own labels.
        Frame copy = sheet.data();
        if (byName)
            copy.setColumns(Index::fromValues(sheet.names()));
        frames.push_back(std::move(copy));
    }
    frame::ConcatOptions o;
    o.axis = axis == 0 ? 0 : 1;
    o.innerJoin = join == QLatin1String("inner");
    o.ignoreIndex = ignoreIndex;
    Frame result;
    if (o.axis == 0) {
        if (!isNone(keys))
            o.keys = listOf(keys);
        result = frame::concat(frames, o);
        if (!isNone(keys))
            result.resetIndex(false);
    } else {
        // Side by side, rows are matched by index label. Renumbering each frame first pairs them
        // by position instead, so rows labelled 5, 6 meet rows labelled 0, 1.
        if (ignoreIndex)
            for (Frame &f : frames)
                f.resetIndex(true);
        // Without given keys the sheet names serve, in the same order as the frames. They tell
        // equal column labels apart: column A of Sheet1 and of Sheet2 can become Sheet1_A and
        // Sheet2_A through flatLabel.
        QVariantList k = listOf(keys);
        if (isNone(keys))
            for (const QString &s : sheetlist)
                k << s;
        o.keys = k;
        result = frame::concat(frames, o);
    }
    return addsheet(QStringLiteral("concated") + sheetlist.join(QLatin1Char('_')), combinedSheet(result));
}

TvnTbModel::AddResult TvnTbModel::joinform(const QVariant &parm)
{
    const Dict p = dictOf(parm);
    const QString left = pyStr(p.at(QStringLiteral("left")));
    const QString right = pyStr(p.at(QStringLiteral("right")));
    const bool byName = pyStr(p.at(QStringLiteral("colindex"))) == QLatin1String("Name");
    const Sheetgrid &ls = *at(left);
    const Sheetgrid &rs = *at(right);
    // Each side gets its own frame, so left and right may name the same sheet.
    Frame lf = ls.data(), rf = rs.data();
    if (byName) {
        lf.setColumns(Index::fromValues(ls.names()));
        rf.setColumns(Index::fromValues(rs.names()));
    }
    frame::MergeOptions o;
    for (auto it = p.begin(); it != p.end(); ++it) {
        const QString key = it.key();
        const QVariant v = it.value();
        // These three were used above and are no merge options; without the skip they would reach
        // the TypeError at the end of the chain.
        if (key == QLatin1String("left") || key == QLatin1String("right") || key == QLatin1String("colindex"))
            continue;
        if (key == QLatin1String("how"))
            o.how = pyStr(v);
        else if (key == QLatin1String("on"))
            o.on = listOf(v);
        else if (key == QLatin1String("left_on"))
            o.leftOn = listOf(v);
        else if (key == QLatin1String("right_on"))
            o.rightOn = listOf(v);
        else if (key == QLatin1String("left_index"))
            o.leftIndex = v.toBool();
        else if (key == QLatin1String("right_index"))
            o.rightIndex = v.toBool();
        else if (key == QLatin1String("sort"))
            o.sort = v.toBool();
        else if (key == QLatin1String("indicator"))
            o.indicator = v;
        else if (key == QLatin1String("suffixes"))
            o.suffixes = listOf(v);
        else
            throw TypeError(QStringLiteral("merge() got an unexpected keyword argument '%1'").arg(key));
    }
    std::vector<frame::MergeColumnSource> sources;
    Frame result = frame::merge(lf, rf, o, &sources);
    // The merge ran on the letters, so on, left_on and right_on must hold letters in this mode and
    // names in the other. The names are put back only now, before combinedSheet reads the labels.
    if (!byName)
        result.setColumns(Index::fromValues(sourceNames(sources, ls.names(), rs.names(), o.suffixes, result)));
    return addsheet(QStringLiteral("mergeded_") + left + QLatin1Char('_') + right, combinedSheet(result));
}

}  // namespace tvn
