/*
 * Moves values, columns and whole frames between the program's own types and Python, numpy and
 * pandas. toPython and fromPython recurse through nested single values; indexToPandas,
 * columnToPython and frameToPandas build on toPython for labels and object cells, while numeric
 * cells go through readOnlyArray, which wraps existing memory. frameFromPython runs the opposite
 * way and picks a column type from each pandas dtype. The two directions are not exact mirrors:
 * tuples come back as lists and a Timestamp cell comes back as text.
 */
#include "console/convert.h"

#include <QDateTime>
#include <QStringList>

#include "base/errors.h"

namespace py = pybind11;

namespace tvn::console {

namespace {

// A read-only 1-D array over `data`; `owner` (copied into the array's base) keeps it alive.
template <class T, class Owner>
py::array readOnlyArray(const T *data, std::size_t size, const py::dtype &dtype, const Owner &owner)
{
    // The heap copy belongs to the capsule, whose destructor deletes it once numpy drops the last
    // array or view based on it. The array may therefore outlive the caller's own handle.
    auto *keep = new Owner(owner);
    py::capsule base(keep, [](void *p) { delete static_cast<Owner *>(p); });
    // An empty column may have a null data pointer. pybind11 wraps memory only for a non-null
    // pointer with a base, so a static element stands in; with size 0 it is not read.
    static const T empty{};
    py::array array(dtype, {py::ssize_t(size)}, {py::ssize_t(sizeof(T))}, data ? data : &empty, base);
    // pybind11 marks memory wrapped over a capsule as writeable, so the flag is cleared to keep
    // scripts from writing into shared cells.
    array.attr("flags").attr("writeable") = false;
    return array;
}

py::object indexToPandas(const Index &index)
{
    py::module_ pd = py::module_::import("pandas");
    if (index.isRange()) {
        const qint64 start = index.rangeStart();
        const qint64 step = index.rangeStep();
        // RangeIndex wants an exclusive stop: start 2, step 3 and size 4 give stop 14 and the
        // labels 2, 5, 8, 11.
        return pd.attr("RangeIndex")(start, start + step * index.size(), step);
    }
    py::list labels;
    // from_tuples takes tuples, so a label converted to the list ['a', 1] is turned into ('a', 1)
    // first.
    for (const QVariant &label : index.toList())
        labels.append(index.isMulti() ? py::tuple(toPython(label)) : toPython(label));
    if (index.isMulti())
        return pd.attr("MultiIndex").attr("from_tuples")(labels);
    return pd.attr("Index")(labels);
}

}  // namespace

py::object toPython(const QVariant &value)
{
    // Tested before the kind switch, so a Dict takes this branch whatever pyKind would say of it.
    // Its items are added in the Dict's own iteration order, which a Python dict keeps.
    if (Dict::isDict(value)) {
        py::dict out;
        for (const auto &[key, item] : value.value<Dict>())
            out[py::str(key.toStdString())] = toPython(item);
        return out;
    }
    switch (pyKind(value)) {
    case PyKind::None:
        return py::none();
    case PyKind::Bool:
        return py::bool_(value.toBool());
    case PyKind::Int:
        return py::int_(value.toLongLong());
    case PyKind::Float:
        return py::float_(value.toDouble());
    case PyKind::Str:
        return py::str(value.toString().toStdString());
    case PyKind::List: {
        py::list out;
        for (const QVariant &item : value.toList())
            out.append(toPython(item));
        return out;
    }
    case PyKind::DateTime:
        // Our date-times are naive (held as UTC only to count them); an ISO text with its "Z"
        // would make pandas show them in a zone, "+00:00".
        return py::module_::import("pandas").attr("Timestamp")(
            value.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString());
    default:
        break;
    }
    // Reached by kinds the switch doesn't name. QVariantMap sorts its keys, so unlike a Dict the
    // result comes out in key order.
    if (value.canConvert<QVariantMap>()) {
        py::dict out;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            out[py::str(it.key().toStdString())] = toPython(it.value());
        return out;
    }
    return py::str(value.toString().toStdString());
}

QVariant fromPython(py::handle value)
{
    if (value.is_none())
        return {};
    // Must come before the Integral test: Python's bool is a subclass of int, so True would become
    // 1. numpy's bool_ is neither a bool nor an Integral and would otherwise end up as the text
    // "True".
    if (py::isinstance<py::bool_>(value) || py::isinstance(value, py::module_::import("numpy").attr("bool_")))
        return value.cast<bool>();
    // The abstract number types also cover numpy scalars, which numpy registers with them, so an
    // int64 or float32 cell needs no branch of its own.
    py::module_ numbers = py::module_::import("numbers");
    if (py::isinstance(value, numbers.attr("Integral"))) {
        const py::object number = py::reinterpret_borrow<py::object>(value);
        try {
            // A value outside the signed 64-bit range makes the cast throw: 2**63 lands in the
            // handler and is returned as the double 9223372036854775808.0.
            return qlonglong(number.cast<long long>());
        } catch (const py::cast_error &) {
            return number.cast<double>();  // wider than 64 bits
        }
    }
    if (py::isinstance(value, numbers.attr("Real")))
        return py::reinterpret_borrow<py::object>(value).cast<double>();
    if (py::isinstance<py::str>(value))
        return QString::fromStdString(value.cast<std::string>());
    // Both kinds become a QVariantList, which is also how a MultiIndex label, a tuple in Python,
    // reaches frameFromPython.
    if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) {
        QVariantList out;
        for (py::handle item : value)
            out.append(fromPython(item));
        return out;
    }
    if (py::isinstance<py::dict>(value)) {
        Dict out;
        // Keys pass through str(), so the key 1 arrives as the text "1" and will not turn back
        // into an int.
        for (auto [key, item] : py::reinterpret_borrow<py::dict>(value))
            out.insert(QString::fromStdString(py::str(key).cast<std::string>()), fromPython(item));
        return out.toVariant();
    }
    return QString::fromStdString(py::str(value).cast<std::string>());
}

py::array samplesToNumpy(const SampleArray &samples)
{
    // In the samples' own element type: a float32 recording is a float32 array, no copy.
    return samples.view().visit([&](auto cells) {
        using T = typename decltype(cells)::value_type;
        // `cells` only points into the samples' memory; the copy of `samples` made as the array's
        // base is what holds it.
        return readOnlyArray(cells.data(), cells.size(), py::dtype::of<T>(), samples);
    });
}

py::object columnToPython(const Column &column)
{
    switch (column.dtype()) {
    case DType::Float64:
        return readOnlyArray(column.doubles().data(), column.doubles().size(), py::dtype::of<double>(), column);
    case DType::Int64:
        return readOnlyArray(column.int64s().data(), column.int64s().size(), py::dtype::of<int64_t>(), column);
    case DType::Bool:
        return readOnlyArray(column.bools().data(), column.bools().size(), py::dtype("bool"), column);
    case DType::DateTime64:
        // The cells are not converted, only labelled as nanoseconds since 1970: the count
        // 1000000000 reads as 1970-01-01 00:00:01.
        return readOnlyArray(column.datetimes().data(), column.datetimes().size(), py::dtype("M8[ns]"), column);
    case DType::Category: {
        py::object codes =
            readOnlyArray(column.codes().data(), column.codes().size(), py::dtype::of<int32_t>(), column);
        py::module_ pd = py::module_::import("pandas");
        // Codes are positions in the categories: codes 0, 1, 0 over "a", "b" read as a, b, a. The
        // categories are a column themselves, so they are converted by the same method.
        return pd.attr("Categorical").attr("from_codes")(codes, pd.attr("Index")(columnToPython(column.categories())));
    }
    default: {
        // Element by element, so cells holding lists stay single objects.
        py::object out = py::module_::import("numpy").attr("empty")(column.size(), "object");
        const std::span<const QVariant> cells = column.objects();
        // Handing all cells to numpy.array at once would turn the lists [1, 2] and [3, 4] into a 2
        // by 2 array.
        for (std::size_t i = 0; i < cells.size(); ++i)
            out[py::int_(i)] = toPython(cells[i]);
        return out;
    }
    }
}

py::object frameToPandas(const Frame &frame)
{
    py::module_ pd = py::module_::import("pandas");
    py::object index = indexToPandas(frame.index());
    py::list series;
    for (qsizetype pos = 0; pos < frame.columnCount(); ++pos) {
        const QVariant label = frame.columns().at(pos);
        // A Series name must be hashable, which a list is not, so multi-level labels are made
        // tuples.
        py::object name = frame.columns().isMulti() ? py::tuple(toPython(label)) : toPython(label);
        py::dict kwargs;
        kwargs["name"] = name;
        kwargs["index"] = index;
        kwargs["copy"] = false;
        series.append(pd.attr("Series")(columnToPython(frame.column(pos)), **kwargs));
    }
    // concat raises on an empty list, so a frame without columns is built directly and still keeps
    // its row labels.
    if (series.empty()) {
        py::dict kwargs;
        kwargs["index"] = index;
        return pd.attr("DataFrame")(**kwargs);
    }
    // concat keeps one block per column, so no column is copied into a shared block.
    py::dict kwargs;
    kwargs["axis"] = 1;
    kwargs["copy"] = false;
    return pd.attr("concat")(series, **kwargs);
}

Frame frameFromPython(py::handle data)
{
    py::module_ pd = py::module_::import("pandas");
    py::object df = py::isinstance(data, pd.attr("DataFrame")) ? py::reinterpret_borrow<py::object>(data)
                                                               : pd.attr("DataFrame")(data);
    const py::ssize_t ncols = df.attr("shape")[py::int_(1)].cast<py::ssize_t>();
    std::vector<Column> columns;
    QVariantList labels;
    py::object iloc = df.attr("iloc");
    for (py::ssize_t i = 0; i < ncols; ++i) {
        // Columns are taken by position, because df["a"] would return a DataFrame if two columns
        // were called "a".
        py::object s = iloc[py::make_tuple(py::slice(py::none(), py::none(), py::none()), i)];
        py::object dtype = s.attr("dtype");
        labels.append(fromPython(df.attr("columns")[py::int_(i)]));
        // Checked first because pandas reports the kind of a categorical dtype as "O", which would
        // send it to the object branch.
        if (py::isinstance(dtype, pd.attr("CategoricalDtype"))) {
            // pandas stores codes in the smallest integer type that fits, often int8, so they are
            // widened to int32.
            py::array_t<int32_t> codes = s.attr("cat").attr("codes").attr("to_numpy")("int32");
            // Wrapping the categories in a one-column DataFrame lets this method choose their
            // column type as well.
            const Frame cats = frameFromPython(pd.attr("DataFrame")(s.attr("cat").attr("categories")));
            columns.push_back(Column::fromCategories(std::span<const int32_t>(codes.data(), std::size_t(codes.size())),
                                                     cats.column(0)));
            continue;
        }
        const std::string kind = dtype.attr("kind").cast<std::string>();
        if (kind == "f") {
            py::array_t<double, py::array::c_style | py::array::forcecast> v = s.attr("to_numpy")("float64");
            columns.push_back(Column::fromDoubles(std::span<const double>(v.data(), std::size_t(v.size()))));
        } else if (kind == "i" || (kind == "u" && dtype.attr("itemsize").cast<int>() < 8)) {
            // Unsigned types up to 32 bits fit: the largest uint32, 4294967295, is well inside
            // int64. A uint64 column goes to the object branch, where fromPython decides cell by
            // cell.
            py::array_t<int64_t, py::array::c_style | py::array::forcecast> v = s.attr("to_numpy")("int64");
            columns.push_back(Column::fromInt64(std::span<const int64_t>(v.data(), std::size_t(v.size()))));
        } else if (kind == "b") {
            py::array_t<uint8_t, py::array::c_style | py::array::forcecast> v = s.attr("to_numpy")("uint8");
            columns.push_back(Column::fromBools(std::span<const uint8_t>(v.data(), std::size_t(v.size()))));
        } else if (kind == "M") {
            // tz_convert(None) moves the times to UTC and then drops the zone, so 12:00+02:00 is
            // stored as 10:00.
            if (!s.attr("dt").attr("tz").is_none())
                s = s.attr("dt").attr("tz_convert")(py::none());
            // The cast to datetime64[ns] must precede the view: a column held in seconds or
            // milliseconds would otherwise give counts in the wrong unit.
            py::array_t<int64_t, py::array::c_style | py::array::forcecast> v =
                s.attr("to_numpy")("datetime64[ns]").attr("view")("int64");
            columns.push_back(Column::fromDateTimes(std::span<const int64_t>(v.data(), std::size_t(v.size()))));
        } else {
            std::vector<QVariant> cells;
            for (py::handle cell : s.attr("tolist")())
                cells.push_back(fromPython(cell));
            columns.push_back(Column::fromObjects(std::move(cells)));
        }
    }
    py::object pyIndex = df.attr("index");
    Index index;
    // A RangeIndex stays a range instead of being written out label by label.
    if (py::isinstance(pyIndex, pd.attr("RangeIndex"))) {
        index = Index::range(pyIndex.attr("start").cast<qint64>(), pyIndex.attr("stop").cast<qint64>(),
                             pyIndex.attr("step").cast<qint64>());
    } else {
        QVariantList values;
        for (py::handle label : pyIndex.attr("tolist")())
            values.append(fromPython(label));
        index = Index::fromValues(values);
    }
    return Frame(std::move(columns), labels, std::move(index));
}

void registerErrorTranslator()
{
    // An exception that matches no handler below leaves the translator again, and pybind11 then
    // tries the translators registered before it.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p)
                std::rethrow_exception(p);
        } catch (const KeyError &e) {
            // Our texts already carry the key's repr, which KeyError adds itself.
            QString key = e.message();
            // The text 'speed' with its quotes has 7 characters; mid(1, 5) leaves speed, and
            // Python puts the quotes back when it shows the KeyError. The length test stops a lone
            // quote from counting as both ends.
            if (key.size() >= 2 && key.startsWith(QLatin1Char('\'')) && key.endsWith(QLatin1Char('\'')))
                key = key.mid(1, key.size() - 2);
            PyErr_SetObject(PyExc_KeyError, py::str(key.toStdString()).ptr());
        } catch (const ValueError &e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        } catch (const IndexError &e) {
            PyErr_SetString(PyExc_IndexError, e.what());
        } catch (const TypeError &e) {
            PyErr_SetString(PyExc_TypeError, e.what());
        } catch (const IOError &e) {
            PyErr_SetString(PyExc_OSError, e.what());
        } catch (const Error &e) {
            // Handlers are tried from top to bottom, so the general kind has to stay last.
            PyErr_SetString(PyExc_RuntimeError, e.what());
        }
    });
}

}  // namespace tvn::console
