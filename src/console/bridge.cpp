/*
 * Wraps the program's operations and data accessors as callables that a Python console can hold. A
 * call checks its arguments on the interpreter thread, crosses to the GUI thread through
 * onGuiThread to read or change program data, and comes back to build the numpy, pandas or plain
 * Python result. Tables and signals travel as snapshots, while a chart travels as its address plus
 * indexes and is looked up anew on each access. The chart classes are registered with pybind11
 * when a chart is first handed out. Missing accessors and unknown operations raise while the
 * namespace is built, before a script can call them.
 */
#include "console/bridge.h"

#include <QHash>

#include <QBuffer>

#include <pybind11/numpy.h>

#include "base/errors.h"
#include "console/consolewidget.h"
#include "console/convert.h"
#include "core/workbook.h"
#include "plot/axes.h"
#include "plot/collections.h"
#include "plot/figure.h"
#include "plot/lines.h"

namespace py = pybind11;

namespace tvn::console {

namespace {

// Argument `index` of a call, by position or by name; none when optional and not given.
py::object argument(const py::args &args, const py::kwargs &kwargs, std::size_t index, const char *name,
                    const char *function, bool required)
{
    if (index < args.size())
        return args[index];
    if (kwargs.contains(name))
        return kwargs[name];
    if (required)
        throw py::type_error(std::string(function) + "() missing 1 required positional argument: '" + name + "'");
    // An optional argument that was left out and an explicit None look the same from here on;
    // optionalText turns both into nullopt.
    return py::none();
}

// Counts positional arguments only; keywords are looked up by name in argument(). For example
// getpj("a", "b") has args.size() 2 against most 1 and raises "getpj() takes at most 1 arguments
// (2 given)".
void checkArity(const py::args &args, std::size_t most, const char *function)
{
    if (args.size() > most)
        throw py::type_error(std::string(function) + "() takes at most " + std::to_string(most) + " arguments (" +
                             std::to_string(args.size()) + " given)");
}

QString text(const py::object &value, const char *name)
{
    // The type is tested before the cast because pybind11's std::string conversion would also
    // accept bytes, which are not text here.
    if (!py::isinstance<py::str>(value))
        throw py::type_error(std::string(name) + " must be str, not " +
                             py::str(value.get_type().attr("__name__")).cast<std::string>());
    return QString::fromStdString(value.cast<std::string>());
}

// None means "not given" and becomes nullopt, which stays distinct from an empty string; any other
// value that is not a str raises in text().
std::optional<QString> optionalText(const py::object &value, const char *name)
{
    if (value.is_none())
        return std::nullopt;
    return text(value, name);
}

// Creates Python objects, so it has to run on the interpreter thread; the callers fetch the
// QStringList from the GUI thread first and convert it afterwards.
py::list stringList(const QStringList &names)
{
    py::list out;
    for (const QString &name : names)
        out.append(py::str(name.toStdString()));
    return out;
}

py::object optionalSamples(const std::optional<SampleArray> &samples)
{
    // Both branches are spelled as py::object because the conditional operator needs one common
    // type.
    return samples ? py::object(samplesToNumpy(*samples)) : py::object(py::none());
}

// Runs while the namespace is being built, so an empty accessor stops the console's construction
// instead of failing at a script's first call. It returns a reference to its argument; callers
// that keep the function copy it.
template <class T> const T &required(const T &fn, const char *name)
{
    if (!fn)
        throw ValueError(QStringLiteral("the toolbox accessor %1 is missing").arg(QLatin1String(name)));
    return fn;
}

// A chart as scripts see it. It holds the chart's address, not the chart: every call finds the
// chart again on the GUI thread (which owns it) and reads it as it is now, so a closed chart
// raises instead of leaving a dangling object, and nothing is copied until a script asks.
struct ChartRef {
    std::function<plot::Figure *(const QString &address)> find;  // the console operation loadfigtoip
    QString address;
};

// Call this on the GUI thread only, and use the reference only inside the same onGuiThread call:
// once that call ends the user may close the chart. A null from find becomes a ValueError that
// names the address.
plot::Figure &chartFigure(const ChartRef &ref)
{
    plot::Figure *fig = ref.find(ref.address);
    if (!fig)
        throw ValueError(QStringLiteral("the chart %1 is no longer open").arg(ref.address));
    return *fig;
}

plot::Axes &chartAxes(const ChartRef &ref, std::size_t index)
{
    const std::vector<plot::Axes *> axes = chartFigure(ref).axes();
    // The index was valid when the reference was made, but axes may have been removed since, so it
    // is checked against the present list on every access.
    if (index >= axes.size())
        throw py::index_error("the chart has no axes " + std::to_string(index) + " any more");
    return *axes[index];
}

// Copies the values into an array that Python owns, so a script that edits the array does not
// change the chart. It allocates a Python object and therefore stays outside the onGuiThread
// lambdas.
py::array_t<double> numbers(std::vector<double> values)
{
    py::array_t<double> out(py::ssize_t(values.size()));
    std::copy(values.begin(), values.end(), out.mutable_data());
    return out;
}

// An axes is known by its position in the figure, not by identity: after a removal the same index
// names whatever axes stands there now, or raises IndexError past the end.
struct ChartAxesRef {
    ChartRef chart;
    std::size_t index;
};
// The index counts within lines() of the axes, so a line is reached by address, then axes
// position, then line position.
struct ChartArtistRef {
    ChartAxesRef axes;
    std::size_t index;
};

// Takes the list by value and returns a shared_ptr, which keeps the item alive after the temporary
// list is gone. An index at or past the end raises IndexError, so an empty list raises for index 0
// too.
template <class T> std::shared_ptr<T> childOf(const ChartArtistRef &ref, std::vector<std::shared_ptr<T>> all)
{
    if (ref.index >= all.size())
        throw py::index_error("the axes has no item " + std::to_string(ref.index) + " any more");
    return all[ref.index];
}

// The chart's face for Python, registered once in the interpreter (which is never finalised).
void registerChartClasses()
{
    // pybind11 refuses to register a C++ type a second time, so one flag serves every console of
    // the process.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    py::module_ m = py::module_::import("_tarvena_native");
    // onGuiThread is wrapped in a generic lambda so that the bindings below can capture it by
    // value and pass it lambdas of differing types.
    auto onGui = [](auto fn) { return onGuiThread(fn); };
    py::class_<ChartArtistRef>(m, "ChartLine")
        .def("get_xdata",
             [onGui](const ChartArtistRef &r) {
                 // The chart is walked and its data copied to a plain vector on the GUI thread;
                 // the numpy array is built after the return, on the interpreter thread. The label
                 // and title getters split the work in the same way.
                 return numbers(onGui(
                     [&] { return childOf(r, chartAxes(r.axes.chart, r.axes.index).lines())->xdata().toVector(); }));
             })
        .def("get_ydata",
             [onGui](const ChartArtistRef &r) {
                 return numbers(onGui(
                     [&] { return childOf(r, chartAxes(r.axes.chart, r.axes.index).lines())->ydata().toVector(); }));
             })
        .def("get_label", [onGui](const ChartArtistRef &r) {
            return onGui([&] { return childOf(r, chartAxes(r.axes.chart, r.axes.index).lines())->label(); })
                .toStdString();
        });
    py::class_<ChartAxesRef>(m, "ChartAxes")
        .def("get_title",
             [onGui](const ChartAxesRef &r) {
                 return onGui([&] { return chartAxes(r.chart, r.index).titleText(); }).toStdString();
             })
        .def("get_xlabel",
             [onGui](const ChartAxesRef &r) {
                 return onGui([&] { return chartAxes(r.chart, r.index).xlabel(); }).toStdString();
             })
        .def("get_ylabel",
             [onGui](const ChartAxesRef &r) {
                 return onGui([&] { return chartAxes(r.chart, r.index).ylabel(); }).toStdString();
             })
        .def("get_xlim",
             [onGui](const ChartAxesRef &r) { return onGui([&] { return chartAxes(r.chart, r.index).xlim(); }); })
        .def("get_ylim",
             [onGui](const ChartAxesRef &r) { return onGui([&] { return chartAxes(r.chart, r.index).ylim(); }); })
        .def_property_readonly("lines",
                               [onGui](const ChartAxesRef &r) {
                                   // Only the count is fetched from the GUI thread. The references
                                   // are then made without touching the chart, and each checks its
                                   // own index when it is used.
                                   const std::size_t n =
                                       onGui([&] { return chartAxes(r.chart, r.index).lines().size(); });
                                   py::list out;
                                   for (std::size_t i = 0; i < n; ++i)
                                       out.append(py::cast(ChartArtistRef{r, i}));
                                   return out;
                               })
        .def("get_offsets", [onGui](const ChartAxesRef &r) {
            // The points of the axes' scatter plots, as an n x 2 array of x, y.
            const std::vector<double> xy = onGui([&] {
                std::vector<double> out;
                // Collections that are not a PathCollection are skipped, and the points of several
                // scatter plots follow one another in drawing-list order.
                for (const auto &c : chartAxes(r.chart, r.index).collections())
                    if (const auto *points = dynamic_cast<const plot::PathCollection *>(c.get()))
                        for (const QPointF &p : points->offsets())
                            out.insert(out.end(), {p.x(), p.y()});
                return out;
            });
            // The flat list x0, y0, x1, y1 fills the array row by row: three points give six
            // numbers and a shape of (3, 2). Without scatter plots the shape is (0, 2), so column
            // indexing still works in scripts.
            py::array_t<double> out({py::ssize_t(xy.size() / 2), py::ssize_t(2)});
            std::copy(xy.begin(), xy.end(), out.mutable_data());
            return out;
        });
    py::class_<ChartRef>(m, "ChartFigure")
        .def_property_readonly("number",
                               [onGui](const ChartRef &r) { return onGui([&] { return chartFigure(r).number(); }); })
        .def_property_readonly("dpi",
                               [onGui](const ChartRef &r) { return onGui([&] { return chartFigure(r).dpi(); }); })
        .def("get_size_inches",
             [onGui](const ChartRef &r) {
                 const QSizeF size = onGui([&] { return chartFigure(r).sizeInches(); });
                 return py::make_tuple(size.width(), size.height());
             })
        .def_property_readonly("axes",
                               [onGui](const ChartRef &r) {
                                   const std::size_t n = onGui([&] { return chartFigure(r).axes().size(); });
                                   py::list out;
                                   for (std::size_t i = 0; i < n; ++i)
                                       out.append(py::cast(ChartAxesRef{r, i}));
                                   return out;
                               })
        .def(
            "savefig",
            [onGui](const ChartRef &r, py::object fname, py::object format, py::object dpi, bool transparent) {
                plot::SaveOptions o;
                if (!format.is_none())
                    o.format = text(format, "format");
                if (!dpi.is_none())
                    o.dpi = dpi.cast<double>();
                o.transparent = transparent;
                // The test for write() comes before the path handling because os.fspath raises
                // TypeError for an ordinary file object. Path objects have no write attribute and
                // go on to the path branch.
                if (py::hasattr(fname, "write")) {
                    // A file object: the bytes (or the SVG text) go to its write().
                    if (o.format.isEmpty())
                        o.format = QStringLiteral("png");
                    // The picture is rendered on the GUI thread, but write() is Python code and is
                    // called back on the interpreter thread.
                    const QByteArray bytes = onGui([&] { return chartFigure(r).saveToBuffer(o); });
                    fname.attr("write")(py::bytes(bytes.constData(), std::size_t(bytes.size())));
                    return;
                }
                // os.fspath accepts str and Path objects alike. It may also return bytes, which
                // text() then refuses.
                const QString path = text(py::module_::import("os").attr("fspath")(fname), "fname");
                onGui([&] { chartFigure(r).savefig(path, o); });
            },
            py::arg("fname"), py::arg("format") = py::none(), py::arg("dpi") = py::none(),
            py::arg("transparent") = false)
        .def("_repr_png_",
             [onGui](const ChartRef &r) {
                 // IPython calls _repr_png_ to display an object, so a chart that is the value of
                 // a cell appears as a picture.
                 plot::SaveOptions o;
                 o.format = QStringLiteral("png");
                 const QByteArray bytes = onGui([&] { return chartFigure(r).saveToBuffer(o); });
                 return py::bytes(bytes.constData(), std::size_t(bytes.size()));
             })
        .def("__repr__", [](const ChartRef &r) { return "<ChartFigure " + r.address.toStdString() + ">"; });
}

}  // namespace

// Chooses the wrapper by the operation's name, while error messages use the Python name, such as
// "getpj" for loadtabletoip. Each lambda keeps its own copy of the operation, so the
// ConsoleOperations argument need not outlive this call.
ConsoleCallable mainWindowCallable(const shell::ConsoleOperations &operations, const QString &operation)
{
    if (operation == QLatin1String("loadtabletoip")) {
        return [load = operations.loadtabletoip](py::args args, py::kwargs kwargs) -> py::object {
            checkArity(args, 1, "getpj");
            const QString address = text(argument(args, kwargs, 0, "text", "getpj", true), "text");
            // Copy-on-write snapshots on the GUI thread, converted here.
            using Sheets = std::vector<std::pair<QString, Frame>>;
            using Snapshot = std::variant<std::monostate, Sheets, Frame>;
            // The three results are a single sheet, a whole workbook, or monostate when the
            // address gives neither. Only copied frames leave the lambda; the shared pointers to
            // the project's objects are released on the GUI thread.
            const Snapshot snapshot = onGuiThread([&]() -> Snapshot {
                const shell::ConsoleTable table = load(address);
                if (const auto *frame = std::get_if<std::shared_ptr<Frame>>(&table))
                    return Frame(**frame);
                if (const auto *book = std::get_if<std::shared_ptr<TvnTbModel>>(&table)) {
                    Sheets sheets;
                    for (const auto &[name, sheet] : **book)
                        sheets.emplace_back(name, sheet->data());
                    return sheets;
                }
                return std::monostate{};
            });
            if (const auto *frame = std::get_if<Frame>(&snapshot))
                return frameToPandas(*frame);
            if (const auto *sheets = std::get_if<Sheets>(&snapshot)) {
                // A Python dict keeps insertion order, so the sheets appear to the script in the
                // order of the workbook.
                py::dict out;
                for (const auto &[name, frame] : *sheets)
                    out[py::str(name.toStdString())] = frameToPandas(frame);
                return out;
            }
            py::print("Not a TVN table");
            return py::none();
        };
    }
    if (operation == QLatin1String("loadfigtoip")) {
        return [find = operations.loadfigtoip](py::args args, py::kwargs kwargs) -> py::object {
            checkArity(args, 1, "getfig");
            const QString address = text(argument(args, kwargs, 0, "text", "getfig", true), "text");
            // Only a yes or no leaves the GUI thread. The Figure pointer is not kept, because the
            // chart could be closed before the script uses it.
            const bool found = onGuiThread([&] { return find(address) != nullptr; });
            if (!found)
                return py::none();
            // This has to come before the cast below: pybind11 cannot convert a ChartRef whose
            // class is not registered yet.
            registerChartClasses();
            return py::cast(ChartRef{find, address});
        };
    }
    if (operation == QLatin1String("addDataTablefromIpython") ||
        operation == QLatin1String("addDataSheetfromIpython")) {
        const bool table = operation == QLatin1String("addDataTablefromIpython");
        // Both operations take the same arguments, so one wrapper serves them; the flag picks the
        // operation here and the name used in error messages later.
        auto add = table ? operations.addDataTablefromIpython : operations.addDataSheetfromIpython;
        return [add, table](py::args args, py::kwargs kwargs) -> py::object {
            const char *name = table ? "addtb" : "addsheet";
            checkArity(args, 2, name);
            // The data is copied here, so later changes in Python do not reach the project.
            SheetData data(frameFromPython(argument(args, kwargs, 0, "data", name, true)));
            const std::optional<QString> tablename =
                optionalText(argument(args, kwargs, 1, "tablename", name, false), "tablename");
            // The lambda captures locals by reference, so it relies on onGuiThread returning only
            // after the lambda has run.
            onGuiThread([&] { add(data, tablename); });
            return py::none();
        };
    }
    if (operation == QLatin1String("addfigfromipython")) {
        return [](py::args args, py::kwargs kwargs) -> py::object {
            checkArity(args, 2, "addfig");
            argument(args, kwargs, 0, "fig", "addfig", true);
            return py::none();
        };
    }
    throw ValueError(QStringLiteral("the main window has no console operation %1").arg(operation));
}

// The returned factory owns a copy of the operations and can be called repeatedly; each call
// builds a fresh namespace from pairs of Python name and operation name. An unknown operation
// throws before the widget is created, so nothing is left half built.
shell::ConsoleFactory consoleFactory(shell::ConsoleOperations operations)
{
    return [operations](QWidget *parent, const QList<QPair<QString, QString>> &names) -> shell::ConsoleWidget * {
        ConsoleNamespace ns;
        for (const auto &[name, operation] : names)
            ns.append({name, mainWindowCallable(operations, operation)});
        return new QtConsoleWidget(parent, ns);
    };
}

ConsoleNamespace toolboxNamespace(const ToolboxAccessors &a)
{
    // Makes a function without arguments that returns two arrays. The accessor is held by value
    // and runs on the GUI thread, and both sample arrays are converted after the hop.
    auto pairOf = [](std::function<std::pair<SampleArray, SampleArray>()> fn, const char *name) -> ConsoleCallable {
        return [fn, name](py::args args, py::kwargs) -> py::object {
            checkArity(args, 0, name);
            const auto [time, values] = onGuiThread(fn);
            return py::make_tuple(samplesToNumpy(time), samplesToNumpy(values));
        };
    };
    auto listOf = [](std::function<QStringList()> fn, const char *name) -> ConsoleCallable {
        return [fn, name](py::args args, py::kwargs) -> py::object {
            checkArity(args, 0, name);
            return stringList(onGuiThread(fn));
        };
    };
    // These accessors are taken out by value before the table is built, so the lambdas own their
    // functions and do not refer to the ToolboxAccessors argument after this function returns.
    auto readsignal = required(a.readsignal, "readsignal");
    auto getresultsheet = required(a.getresultsheet, "getresultsheet");
    auto info = required(a.spectrumpickforminfo, "spectrumpickforminfo");
    return {
        {QStringLiteral("getrawdata"), pairOf(required(a.readrawdata, "readrawdata"), "getrawdata")},
        {QStringLiteral("getfitdata"), pairOf(required(a.readfitdata, "readfitdata"), "getfitdata")},
        {QStringLiteral("getsignal"),
         [readsignal](py::args args, py::kwargs kwargs) -> py::object {
             checkArity(args, 1, "getsignal");
             const QString name = text(argument(args, kwargs, 0, "name", "getsignal", true), "name");
             // One hop fetches the whole signal, so times, data and fit all belong to the same
             // moment. Four separate hops could mix the states before and after an edit.
             const SignalData signal = onGuiThread([&] { return readsignal(name); });
             py::dict out;
             out["rawtime"] = samplesToNumpy(signal.rawtime);
             out["rawdata"] = samplesToNumpy(signal.rawdata);
             // All four keys are present in each result; an event without a fit gives None for
             // "fitdata" or "fitresult", so scripts can test the value without checking for the
             // key.
             out["fitdata"] = optionalSamples(signal.fitdata);
             out["fitresult"] = signal.fitresult ? frameToPandas(*signal.fitresult) : py::object(py::none());
             return out;
         }},
        {QStringLiteral("getcheckeddatalist"),
         listOf(required(a.get_checked_list, "get_checked_list"), "getcheckeddatalist")},
        {QStringLiteral("getsheet"),
         [getresultsheet](py::args args, py::kwargs) -> py::object {
             checkArity(args, 0, "getsheet");
             // Frame and information come from one accessor call and so match each other; the
             // information passes through QVariant because toPython works on that.
             const auto [frame, information] = onGuiThread(getresultsheet);
             return py::make_tuple(frameToPandas(frame), toPython(information.toVariant()));
         }},
        {QStringLiteral("spectrumpickformlist"),
         listOf(required(a.spectrumpickformlist, "spectrumpickformlist"), "spectrumpickformlist")},
        {QStringLiteral("spectrumpickforminfo"),
         [info](py::args args, py::kwargs) -> py::object {
             checkArity(args, 0, "spectrumpickforminfo");
             return toPython(onGuiThread(info).toVariant());
         }},
        {QStringLiteral("get_filtered_datalist"),
         listOf(required(a.get_filtered_datalist, "get_filtered_datalist"), "get_filtered_datalist")},
    };
}

QString consoleFunctionDoc(const QString &name)
{
    // first line: the call and what it gives, as the banner lists it; then the details
    static const QHash<QString, QString> docs = {
        {QStringLiteral("getrawdata"),
         QStringLiteral("getrawdata() -> (time, current): the samples of the recording, as two arrays.")},
        {QStringLiteral("getfitdata"),
         QStringLiteral("getfitdata() -> (time, fit): the fitted levels over the recording, as two arrays.")},
        {QStringLiteral("getsignal"),
         QStringLiteral("getsignal(name) -> dict: one event's \"rawtime\", \"rawdata\", \"fitdata\" and "
                        "\"fitresult\" (its stage table).")},
        {QStringLiteral("getcheckeddatalist"),
         QStringLiteral("getcheckeddatalist() -> list: the names of the checked events.")},
        {QStringLiteral("getsheet"),
         QStringLiteral("getsheet() -> (DataFrame, dict): the result sheet and its information.")},
        {QStringLiteral("spectrumpickformlist"),
         QStringLiteral("spectrumpickformlist() -> list: the names of the events in the list.")},
        {QStringLiteral("spectrumpickforminfo"),
         QStringLiteral("spectrumpickforminfo() -> dict: what the recording's information holds.")},
        {QStringLiteral("get_filtered_datalist"),
         QStringLiteral("get_filtered_datalist() -> list: the names of the events that pass the list's filter.")},
        {QStringLiteral("getpj"),
         QStringLiteral("getpj(\"folder,Table,name\") -> dict of DataFrames: a workbook of the project by "
                        "its address, one frame per sheet;\ngetpj(\"folder,Table,name,sheet\") -> "
                        "DataFrame: one sheet.")},
        {QStringLiteral("getfig"),
         QStringLiteral("getfig(\"folder,Figure,name\") -> figure: an open chart of the project by its "
                        "address (savefig, display), or None.")},
        {QStringLiteral("addtb"),
         QStringLiteral("addtb(data, tablename=None): a new workbook in the project from a DataFrame (or "
                        "what DataFrame accepts), copied.")},
        {QStringLiteral("addsheet"),
         QStringLiteral("addsheet(data, tablename=None): a new sheet in the project from a DataFrame (or "
                        "what DataFrame accepts), copied.")},
        {QStringLiteral("addfig"),
         QStringLiteral("addfig(fig, name): takes a figure; this version adds none to the project.")},
    };
    // tipsFor in the console widget relies on the empty result for an unknown name and then lists
    // the bare name.
    return docs.value(name);
}

}  // namespace tvn::console
