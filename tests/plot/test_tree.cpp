// The artist tree: stale marks travelling up to the figure, the children walk, properties by
// name through the class tables, and the one-drawing-at-a-time check.
#include <functional>
#include <semaphore>

#include <future>

#include <QBuffer>

#include <gtest/gtest.h>

#include "base/dict.h"
#include "base/errors.h"
#include "base/executor.h"
#include "base/pyrepr.h"
#include "plot/figure.h"
#include "plot/legend.h"
#include "plot/rcparams.h"

using namespace tvn::plot;

namespace {

// A 4 by 3 figure at 50 dpi with one axes, one line, one text and a legend, drawn once so that a
// test starts with nothing stale. ax and legend are plain pointers to parts of the figure, so they
// are good only while fig is held.
struct Tree {
    FigurePtr fig = std::make_shared<Figure>(QSizeF(4, 3), 50.0);
    Axes *ax;
    std::shared_ptr<Line2D> line;
    TextPtr text;
    Legend *legend;
    // Counts calls of the figure's stale callback. Tests set it back to 0 just before the step
    // they measure.
    int callbacks = 0;
    Tree()
    {
        rc().resetToDefaults();
        ax = fig->addSubplot(1, 1, 1);
        line = ax->plot({0, 1, 2}, {1, 0, 1});
        line->setLabel("data");
        text = ax->text(0.5, 0.5, "note");
        legend = ax->legend();
        // The callback keeps this, so a Tree has to stay where it was built; a copy's figure would
        // go on counting in the first one. The tests hold it as a local.
        fig->setStaleCallback([this] { ++callbacks; });
        // Building the parts leaves stale marks, which this drawing clears. The counter is zeroed
        // after it, so nothing from the set-up is counted.
        fig->renderImage();
        callbacks = 0;
    }
};

// Depth first, each artist before its children, appended to out so that several calls can gather
// into one list. Nothing stops a loop: the recursion ends only because no artist is its own
// descendant.
void walk(const ArtistPtr &a, std::vector<ArtistPtr> &out)
{
    out.push_back(a);
    for (const ArtistPtr &c : a->getChildren())
        walk(c, out);
}

// Compares addresses, not contents, so a part known by plain pointer, by shared pointer or by
// reference can be looked up alike.
bool contains(const std::vector<ArtistPtr> &v, const Artist *a)
{
    return std::any_of(v.begin(), v.end(), [a](const ArtistPtr &p) { return p.get() == a; });
}

}  // namespace

TEST(StaleChain, EveryKindOfChangeReachesTheFigureAndADrawingClearsIt)
{
    Tree t;
    EXPECT_FALSE(t.fig->isStale());
    EXPECT_FALSE(t.ax->isStale());
    EXPECT_FALSE(t.line->isStale());

    // The changes run in order on one tree and are not undone: once the visibility row has run,
    // the line stays hidden for all rows after it. Some rows write through a returned reference,
    // such as font() or tickStyle(), and the mark has to reach the figure from there too.
    const std::vector<std::pair<const char *, std::function<void(Tree &)>>> changes = {
        {"line colour", [](Tree &t) { t.line->setColor("r"); }},
        {"line data",
         [](Tree &t) {
             t.line->setData({0, 1}, {2, 3});
         }},
        {"line width by name", [](Tree &t) { t.line->set("lw", 3); }},
        {"visibility", [](Tree &t) { t.line->setVisible(false); }},
        {"text font in place", [](Tree &t) { t.text->font().setSize(20); }},
        {"legend title", [](Tree &t) { t.legend->setTitle("T"); }},
        {"legend entry text", [](Tree &t) { t.legend->texts()[0]->setColor("b"); }},
        {"axis label", [](Tree &t) { t.ax->xaxis().label().setText("time"); }},
        {"tick style", [](Tree &t) { t.ax->xaxis().tickStyle().size = 8; }},
        {"spine", [](Tree &t) { t.ax->spine("left").setLinewidth(3); }},
        {"title", [](Tree &t) { t.ax->title().setColor("g"); }},
        {"axes limits", [](Tree &t) { t.ax->setXlim(0, 5); }},
        {"figure face", [](Tree &t) { t.fig->setFacecolor("k"); }},
    };
    for (const auto &[what, change] : changes) {
        // Draws before every change, since a mark left by the row before would let this one pass
        // without doing anything. The ASSERT ends the test if the figure does not come out clear.
        t.fig->renderImage();
        ASSERT_FALSE(t.fig->isStale()) << what;
        t.callbacks = 0;
        change(t);
        EXPECT_TRUE(t.fig->isStale()) << what;
        // At least one call, not exactly one: a single change may mark more than one artist on its
        // way up.
        EXPECT_GE(t.callbacks, 1) << what;
    }
    t.line->setColor("m");
    EXPECT_TRUE(t.line->isStale());
    EXPECT_TRUE(t.ax->isStale());
    // The line is still hidden from the visibility row, so the drawing must clear the marks of
    // artists it does not show as well.
    t.fig->renderImage();
    EXPECT_FALSE(t.line->isStale());
    EXPECT_FALSE(t.ax->isStale());
    EXPECT_FALSE(t.ax->xaxis().label().isStale());
}

TEST(StaleChain, ChangesMadeWhileDrawingDoNotAskForAnotherDrawing)
{
    Tree t;
    t.fig->setTightLayout(true);  // lays out (and so changes texts and positions) on every drawing
    t.ax->setTitle("a title");
    // The two setters above are changes made outside a drawing and may call back, so the count
    // starts after them.
    t.callbacks = 0;
    t.fig->renderImage();
    QBuffer svg;
    svg.open(QIODevice::WriteOnly);
    t.fig->savefig(&svg, "svg");
    EXPECT_EQ(t.callbacks, 0);
    EXPECT_FALSE(t.fig->isStale());
}

TEST(Children, AWalkFromTheFigureReachesEveryPartInTheLibraryOrder)
{
    Tree t;
    // The walk starts from the figure's children, so the figure itself is not in the list.
    std::vector<ArtistPtr> all;
    for (const ArtistPtr &c : t.fig->getChildren())
        walk(c, all);
    EXPECT_TRUE(contains(all, t.line.get()));
    EXPECT_TRUE(contains(all, t.text.get()));
    EXPECT_TRUE(contains(all, t.legend));
    EXPECT_TRUE(contains(all, t.legend->texts()[0].get()));
    EXPECT_TRUE(contains(all, &t.ax->xaxis().label()));
    EXPECT_TRUE(contains(all, t.ax->xaxis().tickLabels()[0].get()));

    QStringList kinds;
    for (const ArtistPtr &c : t.ax->getChildren())
        kinds << c->className();
    // The order is fixed, not just the contents: the line is at 0, the added text at 1, the spines
    // at 2 to 5, the two axis objects at 6 and 7, three texts at 8 to 10 and the legend last. The
    // indexes 8 and 2 used below rest on this.
    EXPECT_EQ(kinds, QStringList({"Line2D", "Text", "Spine", "Spine", "Spine", "Spine", "XAxis", "YAxis", "Text",
                                  "Text", "Text", "Legend"}));
    EXPECT_EQ(&t.ax->title(), t.ax->getChildren()[8].get());
    EXPECT_EQ(&t.ax->spine("left"), t.ax->getChildren()[2].get());
    EXPECT_EQ(t.fig->getChildren().front().get(), t.ax);
}

TEST(Properties, SetAndGetByNameOrAliasKeepTheLibraryForms)
{
    Tree t;
    auto rect = std::make_shared<Rectangle>(QPointF(0, 0), 1, 1);
    t.ax->addArtist(rect);
    // One row sets a property under one name and reads it under the same or another, so an alias
    // and its full name must reach the same value. The artist pointers own nothing; t and rect
    // outlive the rows.
    struct Case {
        Artist *artist;
        const char *set;
        QVariant value;
        const char *get;
        QVariant expected;
    };
    // Rows run in order on shared artists, so the last one for a property decides its final value.
    // The line width goes 2.5 and then 4.0, the marker 3 and then the text "3"; the typed checks
    // after the loop expect those last values.
    const std::vector<Case> cases = {
        {t.line.get(), "lw", 2.5, "linewidth", 2.5},
        {t.line.get(), "linewidth", "4", "lw", 4.0},  // float() of a numeric text
        {t.line.get(), "c", "r", "color", "r"},       // colours as given
        {t.line.get(), "color", QVariantList{0.1, 0.2, 0.3}, "c", QVariantList{0.1, 0.2, 0.3}},
        {t.line.get(), "marker", 3, "marker", 3},      // caret down
        {t.line.get(), "marker", "3", "marker", "3"},  // tri left
        {t.line.get(), "ls", "dashed", "linestyle", "--"},
        {t.line.get(), "ds", "steps-mid", "drawstyle", "steps-mid"},
        {t.line.get(), "mec", "b", "markeredgecolor", "b"},
        {t.line.get(), "mfc", "none", "mfc", "none"},
        {t.line.get(), "ms", 7, "markersize", 7.0},
        {t.line.get(), "mew", 0.5, "markeredgewidth", 0.5},
        {t.line.get(), "ydata", QVariantList{1, 2, 3}, "ydata", QVariantList{1.0, 2.0, 3.0}},
        {t.line.get(), "alpha", 0.5, "alpha", 0.5},
        {t.line.get(), "alpha", QVariant(), "alpha", QVariant()},
        {t.line.get(), "visible", 0, "visible", false},
        {t.line.get(), "label", "temp", "label", "temp"},
        {t.text.get(), "ha", "right", "horizontalalignment", "right"},
        {t.text.get(), "size", 14, "fontsize", 14.0},
        {t.text.get(), "weight", "bold", "fontweight", "bold"},
        {t.text.get(), "weight", 700, "weight", 700},
        {t.text.get(), "rotation", "vertical", "rotation", 90.0},
        {t.text.get(), "position", QVariantList{0.1, 0.9}, "position", QVariantList{0.1, 0.9}},
        {rect.get(), "fc", "red", "facecolor", QVariantList{1.0, 0.0, 0.0, 1.0}},
        {rect.get(), "ls", "--", "linestyle", "--"},
        {rect.get(), "zorder", 4, "zorder", 4},
        {rect.get(), "width", 3, "width", 3.0},
        {t.legend, "title", "Runs", "title", "Runs"},
        {t.legend, "ncols", 2, "ncols", 2},
        {t.ax, "xlim", QVariantList{0, 5}, "xlim", QVariantList{0.0, 5.0}},
        {t.ax, "fc", "0.5", "facecolor", QVariantList{0.5, 0.5, 0.5, 1.0}},
        {&t.ax->xaxis(), "label_text", "time (s)", "label_text", "time (s)"},
    };
    for (const Case &c : cases) {
        c.artist->set(c.set, c.value);
        const QVariant got = c.artist->get(c.get);
        // The kind is compared as well as the value: a width set as the integer 3 must read back
        // as the float 3.0, and visible set as 0 must read back as a bool.
        EXPECT_TRUE(tvn::pyEqual(got, c.expected) && tvn::pyKind(got) == tvn::pyKind(c.expected))
            << c.artist->className().toStdString() << " " << c.set << ": " << tvn::pyRepr(got).toStdString()
            << " != " << tvn::pyRepr(c.expected).toStdString();
    }
    // the by-name path is the typed one
    EXPECT_EQ(t.line->linewidth(), 4.0);
    EXPECT_EQ(t.line->marker(), QVariant("3"));
}

TEST(Properties, UnknownNamesAliasClashesAndBadValuesChangeNothing)
{
    Tree t;
    // This rectangle is never added to an axes, so its names are checked without a parent.
    auto rect = std::make_shared<Rectangle>(QPointF(0, 0), 1, 1);
    const std::vector<std::tuple<std::function<void()>, QString>> errors = {
        {[&] { t.line->set("foo", 1); }, "Line2D.set() got an unexpected keyword argument 'foo'"},
        {[&] { t.line->get("foo"); }, "'Line2D' object has no attribute 'get_foo'"},
        {[&] { rect->set("marker", 1); }, "Rectangle.set() got an unexpected keyword argument 'marker'"},
        {[&] { t.text->set("lw", 1); }, "Text.set() got an unexpected keyword argument 'lw'"},
    };
    for (const auto &[call, message] : errors) {
        try {
            call();
            // Reached only when the call returns without throwing. An exception of another type is
            // not caught here and fails the test too.
            ADD_FAILURE() << message.toStdString();
        } catch (const AttributeError &e) {
            EXPECT_EQ(e.message(), message);
        }
    }

    const double lw = t.line->linewidth();
    try {
        // The colour stands between the two clashing names, yet it must not be applied either: the
        // clash has to be found before the first value is set.
        t.line->set(tvn::Dict{{"lw", 1.0}, {"color", "k"}, {"linewidth", 2.0}});
        ADD_FAILURE();
    } catch (const tvn::TypeError &e) {
        EXPECT_EQ(e.message(), "Got both 'lw' and 'linewidth', which are aliases of one another");
    }
    EXPECT_EQ(t.line->linewidth(), lw);
    EXPECT_NE(t.line->color(), QVariant("k"));

    t.line->set(tvn::Dict{{"c", "g"}, {"ms", 9}, {"marker", "o"}});
    EXPECT_EQ(t.line->color(), QVariant("g"));
    EXPECT_EQ(t.line->markersize(), 9.0);
    // A refused value leaves the old one in place, so the marker is still the "o" set above.
    EXPECT_THROW(t.line->set("marker", "bogus"), tvn::ValueError);
    EXPECT_EQ(t.line->marker(), QVariant("o"));
    // The two failures differ as they do for Python's float(): no value at all is a type error, a
    // text that is not a number is a value error.
    EXPECT_THROW(t.line->set("lw", QVariant()), tvn::TypeError);
    EXPECT_THROW(t.line->set("lw", "wide"), tvn::ValueError);
    EXPECT_EQ(t.line->linewidth(), lw);
}

TEST(Properties, ATableRowWithoutASetterOrWithATakenNameFailsConstruction)
{
    // Stubs that do nothing, as only the building of the tables is under test.
    const auto get = [](const Artist &) { return QVariant(); };
    const auto set = [](Artist &, const QVariant &) {};
    EXPECT_THROW(PropertyTable(nullptr, {{"a", {}, get, nullptr}}), std::logic_error);
    EXPECT_THROW(PropertyTable(nullptr, {{"a", {}, nullptr, set}}), std::logic_error);
    const PropertyTable base(nullptr, {{"alpha", {"a"}, get, set}});
    // The name beta is free, but its alias a already belongs to alpha in the base table, so names
    // and aliases are checked against inherited rows too.
    EXPECT_THROW(PropertyTable(&base, {{"beta", {"a"}, get, set}}), std::logic_error);
    // The same row with a free alias is accepted. Inherited names come first, and looking up the
    // alias b gives the row named beta.
    const PropertyTable derived(&base, {{"beta", {"b"}, get, set}});
    EXPECT_EQ(derived.names(), QStringList({"alpha", "beta"}));
    EXPECT_EQ(derived.find("b")->name, "beta");
    // every class's table inherits its bases' rows
    EXPECT_TRUE(Line2D::propertyTable().find("zorder"));
    EXPECT_TRUE(Rectangle::propertyTable().find("fc"));
    EXPECT_TRUE(Axis::propertyTable().find("visible"));
}

TEST(Threads, AFigureIsDrawnByOneThreadAtATime)
{
    // an artist whose drawing holds the worker inside Figure::draw until released
    struct Holding : Line2D {
        // The drawing thread raises entered once it is inside draw, then waits on release. Both
        // start at 0 and may hold at most 1, so each release needs an acquire before the next.
        std::binary_semaphore entered{0}, release{0};
        void draw(Renderer &r) override
        {
            entered.release();
            release.acquire();
            Line2D::draw(r);
        }
    };
    auto fig = std::make_shared<Figure>(QSizeF(2, 2), 30.0);
    auto hold = std::make_shared<Holding>();
    fig->addSubplot(1, 1, 1)->addArtist(hold);
    std::promise<QImage> done;
    // The job refers to done, a local, so the test must not return before the job has set it; the
    // get() below waits for that.
    tvn::Executor::post([fig, &done] { done.set_value(fig->renderImage()); });
    // Waits until the worker is surely inside the drawing, so the call below overlaps it on every
    // run and not by luck of timing.
    hold->entered.acquire();
    // The refusal has to come before any artist is drawn, or this thread would wait in
    // Holding::draw as well.
    EXPECT_THROW(fig->renderImage(), ThreadError);
    hold->release.release();
    EXPECT_FALSE(done.get_future().get().isNull());
    // once the worker is done the figure may be drawn here
    hold->release.release();
    // The permit given just before lets Holding::draw pass at once on this thread, where nobody
    // else could release it.
    EXPECT_NO_THROW(fig->renderImage());
}

TEST(StaleChain, ArtistsKeptAfterTheirAxesOrFigureIsGoneMarkNothing)
{
    auto fig = std::make_shared<Figure>(QSizeF(2, 2), 30.0);
    Axes *ax = fig->addSubplot(1, 1, 1);
    auto kept = ax->plot({0, 1}, {0, 1});
    auto removed = ax->plot({0, 1}, {1, 0});
    ax->plot({0, 1}, {1, 1})->setLabel("l");
    Legend *legend = ax->legend();
    // A shared pointer keeps the old legend alive once it is replaced; the plain pointer legend is
    // not used after that.
    std::shared_ptr<Legend> oldLegend = ax->legendPtr();
    TextPtr legendText = legend->texts()[0];
    ax->legend();  // replaces the legend
    EXPECT_EQ(oldLegend->axes(), nullptr);
    // Detaching goes down the tree: the entry text of the replaced legend loses its figure too.
    EXPECT_EQ(legendText->figure(), nullptr);
    removed->remove();
    EXPECT_EQ(removed->axes(), nullptr);
    EXPECT_EQ(removed->figure(), nullptr);
    TextPtr label = ax->xaxis().labelText();
    // Holding the axes by shared pointer lets the figure go first, so the two losses are checked
    // one at a time.
    auto axes = fig->axesPtr(ax);
    fig.reset();
    EXPECT_EQ(axes->figure(), nullptr);
    axes.reset();
    EXPECT_EQ(kept->axes(), nullptr);
    EXPECT_EQ(label->axes(), nullptr);
    // no pointer to what is gone is followed
    kept->setColor("r");
    label->setText("x");
    oldLegend->setTitle("t");
    // The artist still marks itself; only the way up to a parent is gone.
    EXPECT_TRUE(kept->isStale());
}
