// A figure the program saved, with one element's stored look damaged so that the element refuses
// it: opened and saved again, the element's group comes back byte for byte (no fresh look saved
// over the stored one) and the open names the element.
#include <functional>
#include <map>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/pyrepr.h"
#include "chartdoc/arrowcallout.h"
#include "chartdoc/elementcatalogue.h"
#include "chartdoc/figuredocument.h"
#include "chartdoc/guides.h"
#include "h5/hdf5.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "plot/figure.h"

using namespace tvn;
using namespace tvn::chartdoc;

namespace {

using Columns = Dataelement::Columns;

// A repeatable curve of n points: a sine plus a ramp of 0.1 per step. scale stretches the sine and
// leaves the ramp alone, and phase shifts the start, so columns made with different arguments
// differ. wave(8) starts at 0, and its second value is sin(0.7) + 0.1, about 0.744.
std::vector<double> wave(size_t n, double scale = 1, double phase = 0)
{
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = scale * std::sin(0.7 * double(i) + phase) + 0.1 * double(i);
    return v;
}

// One element kind and the way to draw it. The kind string has to be the catalogue's own key,
// because the test looks up the drawn element by it; threeD decides which sort of axes build is
// handed.
struct Kind {
    QString kind;
    bool threeD;
    std::function<ElementPtr(plot::Axes *)> build;
};

// One entry for each kind that the table of damages names. Each kind may appear only once, since
// the test files the drawn elements in a map by kind and a second entry would replace the first.
// The position in the list decides the grid cell and the axes name.
std::vector<Kind> kinds()
{
    const std::vector<double> x = {0, 1, 2, 3, 4, 5, 6, 7};
    // The key "z" is repeated on purpose of the container: Columns keeps all entries in order
    // under the same key, so this is a table of three columns with 60 rows, matching the three
    // names "a", "b", "c" used with it.
    const Columns z = {{"z", wave(60)}, {"z", wave(60, 2, 1)}, {"z", wave(60, 0.5, 2)}};
    const Dict pie{{"explode", QVariant()}, {"autopct", "%1.1f%%"}, {"pctdistance", 0.6}, {"shadow", false},
                   {"normalize", true},     {"labeldistance", 1.1}, {"startangle", 90},   {"radius", 1}};
    // Makes a builder for the kinds that are drawn through Artistobj::create with an initparm
    // record. The inner function copies z, as the other builders copy x and pie, because it runs
    // after kinds() has returned; the two char pointers refer to string literals, which last.
    const auto grid = [z](const char *kind, const char *xlabel) {
        return [z, kind, xlabel](plot::Axes *ax) {
            return Artistobj::create(
                kind, {z,
                       ax,
                       {"a", "b", "c"},
                       {},
                       {},
                       Dict{{"initparm", Dict{{"xlabel", xlabel}, {"ylabel", "RowIndex"}}.toVariant()}}});
        };
    };
    return {
        {"barpatchsets", false,
         [x](plot::Axes *ax) {
             return Artistobj::createbarpatch({{"x", x}, {"y", wave(8, 1, 2)}, {"y", wave(8)}}, ax, {"t"}, {"a", "b"});
         }},
        {"box", false,
         [z](plot::Axes *ax) {
             return Artistobj::createbox(z, ax, {"a", "b", "c"}, "box1",
                                         Dict{{"notch", false}, {"showmeans", true}, {"vert", true}});
         }},
        {"ellipse", false,
         [](plot::Axes *ax) {
             return Artistobj::createllipse({{"x", wave(30)}, {"y", wave(30, 2, 1)}}, ax, {"x", "y"}, {"", ""},
                                            "ellipse1");
         }},
        {"Line2d", false,
         [x](plot::Axes *ax) {
             return Artistobj::createline2d({{"x", x}, {"y", wave(8)}}, ax, {"t", "i"}, {"", ""});
         }},
        {"histpatch", false,
         [](plot::Axes *ax) {
             return Artistobj::createhistpatch({{"y", wave(500, 3)}}, ax, {"dwell"}, {"ms"});
         }},
        {"quadmesh", false,
         [](plot::Axes *ax) {
             return Artistobj::createimshow({{"z", wave(5)}, {"z", wave(5, 2)}, {"z", wave(5, 3)}}, ax);
         }},
        {"kdePolygon", false,
         [z](plot::Axes *ax) {
             return Artistobj::createkde(z, ax, {"a", "b", "c"}, {"pA", "pA", "pA"});
         }},
        {"Line2d_fill", false,
         [x](plot::Axes *ax) {
             // The band needs an error for each point, so yerr has eight values like x and y.
             return Artistobj::createerrorband({{"x", x}, {"y", wave(8)}, {"yerr", std::vector<double>(8, 0.2)}}, ax,
                                               {"x", "y"}, {"", ""});
         }},
        {"pie", false,
         [pie](plot::Axes *ax) {
             return Artistobj::createpie({{"y", {1, 2, 3}}}, ax, {"x", "y", "z"}, pie);
         }},
        {"scatterkde2", false,
         [](plot::Axes *ax) {
             return Artistobj::createkdescatter({{"x", wave(60)}, {"y", wave(60, 2, 0.5)}}, ax, {"x", "y"}, {"", ""});
         }},
        {"scatter", false,
         [x](plot::Axes *ax) {
             return Artistobj::createscatter({{"x", x}, {"y", wave(8)}}, ax, {"x", "y"}, {"", ""});
         }},
        {"stackpolygon", false,
         [x](plot::Axes *ax) {
             return Artistobj::createstack(
                 {{"x", x}, {"y", std::vector<double>(8, 1)}, {"y", std::vector<double>(8, 2)}}, ax, {"low", "high"});
         }},
        {"stem", false,
         [x](plot::Axes *ax) {
             return Artistobj::createstem({{"x", x}, {"y", wave(8)}}, ax, {"x", "y"}, {"", ""}, "C1-");
         }},
        {"violin", false,
         [z](plot::Axes *ax) {
             return Artistobj::createviolin(z, ax, {"a", "b", "c"});
         }},
        {"Hist2d", false,
         [](plot::Axes *ax) {
             return Artistobj::createhist2d({{"x", wave(200)}, {"y", wave(200, 2, 1)}}, ax, {"u", "v"});
         }},
        {"histmesh", false, [z](plot::Axes *ax) { return Artistobj::createcolumnbinchart(z, ax); }},
        {"QuadContourSetfill", false, [z](plot::Axes *ax) { return Artistobj::createcontourfill(z, ax); }},
        {"QuadContourSet", false, [z](plot::Axes *ax) { return Artistobj::createcontour(z, ax); }},
        {"heatmesh", false, [z](plot::Axes *ax) { return Artistobj::createheatmap(z, ax); }},
        {"colormesh", false, grid("colormesh", "Name")},
        {"ev", false,
         [z](plot::Axes *ax) {
             return Artistobj::createevent(z, ax, {"a", "b", "c"});
         }},
        {"InfLine", false, [](plot::Axes *ax) { return Guiderule::create(ax, Guiderule::defaultRecord(ax), "line0"); }},
        {"InfSpan", false, [](plot::Axes *ax) { return Guideband::create(ax, Guideband::defaultRecord(ax), "span0"); }},
        {"TextNote", false,
         [](plot::Axes *ax) {
             return Arrowcallout::create(ax, Arrowcallout::defaultRecord(0.5, 0.5, "here"), "note0");
         }},
        {"scatter3d", true,
         [x](plot::Axes *ax) {
             return Artistobj::createscatter3d({{"x", x}, {"y", wave(8)}, {"z", wave(8, 2)}}, ax, {"x", "y", "z"},
                                               {"", "", ""});
         }},
        {"line3d", true,
         [x](plot::Axes *ax) {
             return Artistobj::createline3d({{"x", x}, {"y", wave(8)}, {"z", wave(8, 2)}}, ax, {"x", "y", "z"},
                                            {"", "", ""});
         }},
        {"surface3d", true, grid("surface3d", "None")},
    };
}

// Every attribute and array under `path` of an HDF5 file as stored: "object:attribute" or the
// array's object path -> its bytes (the contents themselves for variable-length values).
std::map<QString, QByteArray> storedBytes(const QString &file, const QString &path)
{
    // Keys are relative to the group asked for, not to the file, so the maps of two files can be
    // compared entry by entry.
    std::map<QString, QByteArray> out;
    const h5::File f = h5::File::openRead(file);
    h5::Group g = f.root();
    // Opens one level at a time. Empty parts are skipped, so the leading slash of "/fig/ax1/box1"
    // does not ask for a group without a name.
    for (const QString &part : path.split('/', Qt::SkipEmptyParts))
        g = g.openGroup(part);
    // Attributes and arrays are read by different HDF5 calls. The closure hides which one is used,
    // so bytesOf needs to know only the type, the extent and where to put the data.
    struct Read {
        hid_t type, space;
        std::function<herr_t(hid_t, void *)> into;
    };
    const auto bytesOf = [](const Read &r) {
        // HDF5 reports failure as a negative number; the buffers below take that as zero elements
        // instead of a huge size.
        const hssize_t n = H5Sget_simple_extent_npoints(r.space);
        // For variable-length strings the library fills the buffer with pointers, which would
        // differ from run to run, so the texts behind them are collected. This test comes before
        // the H5T_VLEN one because HDF5 counts such a type among the strings, not among the
        // variable-length sequences.
        if (H5Tis_variable_str(r.type) > 0) {
            std::vector<char *> texts(size_t(std::max<hssize_t>(n, 0)));
            EXPECT_GE(r.into(r.type, texts.data()), 0);
            QByteArray all;
            // A zero byte closes each text, so that {"ab", "c"} and {"a", "bc"} do not run
            // together into the same bytes. A null pointer counts as an empty text.
            for (char *t : texts)
                all += QByteArray(t ? t : "") + '\0';
            // The library allocated the texts during the read, and this gives them back. It has to
            // come after the copy and with the same type, space and buffer as the read.
            H5Dvlen_reclaim(r.type, r.space, H5P_DEFAULT, texts.data());
            return all;
        }
        if (H5Tget_class(r.type) == H5T_VLEN) {
            std::vector<hvl_t> items(size_t(std::max<hssize_t>(n, 0)));
            EXPECT_GE(r.into(r.type, items.data()), 0);
            // A sequence's len counts elements, not bytes, so the size of the base type is needed:
            // five elements of 8 bytes are 40 bytes. H5Tget_super hands out a new identifier,
            // which the Handle takes over.
            const h5::Handle base(H5Tget_super(r.type));
            QByteArray all;
            for (const hvl_t &v : items)
                all += QByteArray(static_cast<const char *>(v.p), qsizetype(v.len * H5Tget_size(base.id()))) + '\0';
            H5Dvlen_reclaim(r.type, r.space, H5P_DEFAULT, items.data());
            return all;
        }
        // Everything else has a fixed size: three 8-byte values give 24 bytes. The type passed to
        // the read is the one stored in the file, so nothing is converted and the bytes are
        // compared as they lie there.
        QByteArray raw(qsizetype(std::max<hssize_t>(n, 0)) * qsizetype(H5Tget_size(r.type)), '\0');
        EXPECT_GE(r.into(r.type, raw.data()), 0);
        return raw;
    };
    // H5Ovisit2 takes a plain C function and one untyped pointer. The visitor below can therefore
    // capture nothing, and gets the output map and the reader through this struct.
    struct Walk {
        std::map<QString, QByteArray> *out;
        const decltype(bytesOf) *bytes;
    } walk{&out, &bytesOf};
    // Called for the starting group itself, under the name ".", and then for each object below it.
    // The element's own record is thus filed as ".:artistinfo". Returning 0 keeps the walk going;
    // any other value would end it early.
    const auto visit = [](hid_t obj, const char *name, const H5O_info_t *info, void *data) -> herr_t {
        const Walk &w = *static_cast<const Walk *>(data);
        const h5::Handle o(H5Oopen(obj, name, H5P_DEFAULT));
        // num_attrs is filled in only because the walk is started with H5O_INFO_NUM_ATTRS; without
        // that flag the attributes could not be counted from here.
        for (hsize_t i = 0; i < info->num_attrs; ++i) {
            const h5::Handle a(H5Aopen_by_idx(o.id(), ".", H5_INDEX_NAME, H5_ITER_INC, i, H5P_DEFAULT, H5P_DEFAULT));
            char attr[256] = {};
            H5Aget_name(a.id(), sizeof attr, attr);
            const h5::Handle type(H5Aget_type(a.id())), space(H5Aget_space(a.id()));
            (*w.out)[QString::fromUtf8(name) + ':' + attr] =
                (*w.bytes)({type.id(), space.id(), [&](hid_t t, void *buf) { return H5Aread(a.id(), t, buf); }});
        }
        // A group has attributes but no contents of its own, so an entry without a colon in its
        // key is added for arrays alone.
        if (info->type == H5O_TYPE_DATASET) {
            const h5::Handle type(H5Dget_type(o.id())), space(H5Dget_space(o.id()));
            (*w.out)[QString::fromUtf8(name)] =
                (*w.bytes)({type.id(), space.id(), [&](hid_t t, void *buf) {
                                return H5Dread(o.id(), t, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf);
                            }});
        }
        return 0;
    };
    EXPECT_GE(H5Ovisit2(g.id(), H5_INDEX_NAME, H5_ITER_INC, visit, &walk, H5O_INFO_BASIC | H5O_INFO_NUM_ATTRS), 0);
    return out;
}

// Writes `value` at `path` of an element's "artistinfo": the entry ("plotparm", "lineparm" ...)
// and the keys of the records inside it; an empty path puts `value` in the record's place.
void damage(const QString &file, const QString &group, const QStringList &path, const QVariant &value)
{
    // Edits the file in place, so the caller passes a copy. The ASSERTs here leave only this
    // function, not the test that called it.
    const hid_t id = H5Fopen(file.toUtf8().constData(), H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(id, 0);
    {
        // The braces around this part release the group before the file is closed; HDF5 keeps a
        // file open for as long as an object in it is held.
        const h5::Group g(h5::Handle(H5Gopen2(id, group.toUtf8().constData(), H5P_DEFAULT)), group);
        // Rebuilds the record from the inside out, since each level is a copy. For the path
        // plotparm, box, linewidth it takes plotparm out of the record, box out of that, sets
        // linewidth there, and puts each changed copy back into its parent on the way up. It is a
        // std::function so that it can call itself.
        const std::function<QVariant(const QVariant &, qsizetype)> put = [&](const QVariant &at, qsizetype i) {
            Dict d = at.value<Dict>();
            d.insert(path[i], i + 1 == path.size() ? value : put(d.value(path[i]), i + 1));
            return d.toVariant();
        };
        const QVariant stored = h5::toVariant(h5::readAttribute(g.id(), "artistinfo"));
        // With an empty path put is not called at all, which matters because it reads path[0] at
        // once.
        h5::writeAttribute(g.id(), "artistinfo", h5::fromVariant(path.isEmpty() ? value : put(stored, 0)));
    }
    ASSERT_GE(H5Fclose(id), 0);
}

}  // namespace

// One figure of every element kind, saved by the program; then, one element at a time, a stored
// value its setter refuses, or a stored name list or record that is not of its kind. The open names
// that element and leaves it out of the drawing, and the next save writes its group back as the
// file held it, not the look or the defaults of a fresh drawing.
TEST(StoredLooks, ALookAnElementRefusesIsKeptAsStoredAndNamed)
{
    QTemporaryDir dir;
    const std::vector<Kind> all = kinds();
    FigureDocument doc;
    // Rounds up, so that a last row only partly filled still exists: 27 kinds in 7 columns give
    // (27 + 6) / 7 = 4 rows.
    const int cols = 7, rows = int(all.size() + cols - 1) / cols;
    doc.buildgridspec(rows, cols, false);
    Chartsettings &s = doc.settings();
    std::map<QString, std::pair<QString, QString>> placed;  // kind -> axes, element
    for (size_t i = 0; i < all.size(); ++i) {
        // Fills the grid row by row: the tenth kind, i = 9, goes to row 1, column 2, and its axes
        // are called "ax9".
        const int r = int(i) / cols, c = int(i) % cols;
        const QString axes = QStringLiteral("ax%1").arg(i);
        plot::Axes *ax = doc.figure()->addSubplot(s.gs->cell(r, c), all[i].threeD ? QStringLiteral("3d") : QString());
        s.addaxs(ax, axes, all[i].threeD ? "3d" : "default",
                 Dict{{"row", QVariantList{r, r}}, {"col", QVariantList{c, c}}});
        const ElementPtr el = all[i].build(ax);
        s.addartist(axes, el->name(), el);
        // The name is taken from the finished element, since most builders are not given one. Axes
        // and element name together are also the path of its group in the saved file.
        placed[all[i].kind] = {axes, el->name()};
    }
    const QString path = dir.filePath("fig.tvnfig");
    // The figure is drawn and saved once. Every damage below starts from a copy of this file, so
    // one case cannot affect the next.
    doc.exportFile(path, "fig");

    // One stored value to spoil: at is the path of keys inside the element's artistinfo record,
    // and value is what goes there. When says is left out, the check on the reason passes for any
    // notice.
    struct Damage {
        QString kind;
        QStringList at;
        QVariant value;
        QString says = {};  // in the open's notice, where the reason matters
    };
    const QString noColour = QStringLiteral("no colour");
    // Some values are of the wrong type, such as a line width "thick", and some have the right
    // type but an impossible size, such as an alpha of 7 or -4 bins. A kind may be listed several
    // times, and each row is run by itself.
    const std::vector<Damage> damages = {
        {"barpatchsets", {"plotparm", "rect0", "barparm", "fccolor"}, noColour},
        {"box", {"plotparm", "box", "linewidth"}, "thick"},
        {"ellipse", {"plotparm", "linewidth"}, "thick"},
        {"ellipse", {"options"}, "wide"},
        {"Line2d", {"plotparm", "linewidth"}, "thick"},
        // a keyword the bars lack
        {"histpatch", {"plotparm", "capstyle"}, "round"},
        {"quadmesh", {"plotparm", "alpha"}, 7},
        // not drawn with the default bandwidth in its place
        {"kdePolygon", {"plotparm", "bw_method"}, "widest"},
        {"kdePolygon", {"plotparm", "alpha"}, 7},
        {"Line2d_fill", {"plotparm", "lineparm", "linewidth"}, "thick"},
        {"pie", {"plotparm", "texts", "color"}, noColour},
        {"scatterkde2", {"plotparm", "alpha"}, 7},
        {"scatter", {"plotparm", "markersize"}, 5000},
        {"stackpolygon", {"plotparm", "alpha"}, 7},
        {"stem", {"plotparm", "markerparm", "markersize"}, 5000},
        {"violin", {"plotparm", "edgecolor"}, noColour},
        {"Hist2d", {"plotparm", "bins"}, -4},
        {"histmesh", {"plotparm", "bins"}, -4},
        {"QuadContourSetfill", {"plotparm", "alpha"}, 7},
        {"QuadContourSet", {"plotparm", "alpha"}, 7},
        {"heatmesh", {"plotparm", "alpha"}, 7},
        {"colormesh", {"plotparm", "alpha"}, 7},
        {"ev", {"plotparm", "linewidths"}, "thick"},
        {"InfLine", {"lineparm", "linewidth"}, "thick"},
        {"InfSpan", {"spanparm", "alpha"}, 7},
        {"scatter3d", {"plotparm", "markersize"}, 5000},
        {"line3d", {"plotparm", "linewidth"}, "thick"},
        {"surface3d", {"plotparm", "alpha"}, 7},
        {"TextNote", {"plotparm", "value", "color"}, noColour},
        // the stored record itself, its name lists and its records: each of its own kind, or the
        // next save writes an empty list, the default names or the drawn look in its place
        {"Line2d", {}, "a curve", "artistinfo must be a dictionary, not str"},
        {"TextNote", {}, QVariantList{1, 2}, "artistinfo must be a dictionary, not list"},
        {"scatter", {"units"}, "mV"},
        {"ellipse", {"longnames"}, QVariantList{"x", 2}},
        {"kdePolygon", {"units"}, "pA"},
        {"violin", {"longname"}, "abc"},
        {"ev", {"longnames"}, QVariantList{1, "b", "c"}},
        {"stackpolygon", {"longnames"}, "low"},
        {"barpatchsets", {"stacked"}, "yes"},
        {"barpatchsets", {"ynames"}, 7},
        {"InfLine", {"lineparm"}, QVariant()},
        {"scatterkde2", {"plotparm", "cmap"}, "jet"},
        {"scatterkde2", {"plotparm", "norm"}, 5},
    };
    // every kind an axes holds, but the wireframe: it has no look and takes every record
    QStringList covered, expected;
    for (const Damage &d : damages)
        covered << d.kind;
    // Ellipse and others have several rows, while the catalogue gives each kind once. Both lists
    // are sorted below because one follows this table and the other the catalogue.
    covered.removeDuplicates();
    for (auto it = Artistobj::obj().begin(); it != Artistobj::obj().end(); ++it)
        if (it.value().source != Artistobj::Source::Figure && it.key() != "wireframe3d")
            expected << it.key();
    covered.sort();
    expected.sort();
    // Guards the table itself: a kind added to the catalogue for axes and not given a damage here
    // makes the test fail. It also needs an entry in kinds(), or placed.at() throws in the loop
    // below.
    EXPECT_EQ(covered, expected);
    for (const Damage &d : damages) {
        const auto [axes, name] = placed.at(d.kind);
        SCOPED_TRACE((d.kind + " " + d.at.join('/')).toStdString());
        const QString damaged = dir.filePath("damaged.tvnfig"), saved = dir.filePath("saved.tvnfig");
        // QFile::copy does not overwrite, and the same name is used for every case, so the last
        // copy has to go first.
        QFile::remove(damaged);
        ASSERT_TRUE(QFile::copy(path, damaged));
        const QString group = QStringLiteral("/fig/%1/%2").arg(axes, name);
        damage(damaged, group, d.at, d.value);
        FigureDocument back;
        QStringList problems;
        {
            // The file is held only for the load; it is released before the document is saved and
            // before the same file is read again for the comparison.
            h5::File file = h5::File::openRead(damaged);
            problems = loadProblemTexts(back.load(file.root().openGroup("fig")));
        }
        // the one line of the open names the element
        EXPECT_EQ(problems.size(), 1) << problems.join("\n").toStdString();
        // value(0) gives an empty string when there is no notice, so that case fails the check
        // instead of reading past the end of the list.
        EXPECT_TRUE(problems.value(0).contains(QStringLiteral("axes '%1', element '%2'").arg(axes, name)))
            << problems.join("\n").toStdString();
        EXPECT_TRUE(problems.value(0).contains(d.says)) << problems.join("\n").toStdString();
        EXPECT_FALSE(back.settings().ax_artistlist(axes).contains(name));
        back.exportFile(saved, "fig");
        // Compared with the damaged file, not with the first one: the refused value itself has to
        // survive the load and the save.
        const auto want = storedBytes(damaged, group);
        // With nothing read, the comparison below would pass without having compared anything.
        ASSERT_FALSE(want.empty());
        const auto got = storedBytes(saved, group);
        QStringList differ;
        for (const auto &[key, bytes] : want)
            if (!got.count(key) || got.at(key) != bytes)
                differ << key;
        // The names are gathered first, so a failure lists all the entries that are missing or
        // changed.
        EXPECT_EQ(differ, QStringList{});
        // The loop above looks only at what the damaged file held. Equal sizes on top of that rule
        // out entries which the save has added.
        EXPECT_EQ(got.size(), want.size());
    }
}
