// The parts of a pickled pandas data frame: slices, blocks, indexes, the block manager and the
// frame's state.
#include "h5/pickle_machine.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tvn::h5::pickle {

// Turns the pandas calls of a pickle into checked nodes and ends with one FrameData owned by the
// frame node. pandasCall makes the slices, arrays, blocks and indexes from call arguments;
// blockManager joins two indexes and a tuple of blocks, with blockColumn cutting each block into
// columns; buildFrame then moves the result into the empty frame made earlier. Later steps index
// without checking again what an earlier step established, such as one position per row of a
// block. Index labels and frame cells are charged to one budget for the whole stream, and a
// refusal ends the decoding with an exception.
NodePtr Machine::pandasNode(Node::Kind kind)
{
    auto n = newNode();
    n->kind = kind;
    // The code below reads pd without a null test once isKind has matched a pandas kind, so nodes
    // of those kinds have to be made here.
    n->pd = std::make_unique<Node::Pandas>();
    return n;
}

int64_t Machine::intArg(const Entry &e, const char *what)
{
    const PyValue &v = scalarOf(e, what);
    if (!v.isInt())
        refuse(QStringLiteral("%1 is not an integer").arg(QLatin1String(what)));
    return v.toInt();
}

// A built numpy array of the given dimensions, or a refusal naming `what`.
const PyArray &Machine::arrayArg(const Entry &e, size_t dims, const char *what)
{
    // An array node can exist before BUILD has given it its contents; the built flag keeps such a
    // node from being read for its shape or data.
    if (!isKind(e, Node::Array) || !e.node->built || !e.node->array)
        refuse(QStringLiteral("%1 is not a numpy array").arg(QLatin1String(what)));
    const PyArray &a = *e.node->array;
    if (a.shape.size() != dims)
        refuse(QStringLiteral("%1 has %2 dimensions, not %3").arg(QLatin1String(what)).arg(a.shape.size()).arg(dims));
    return a;
}

NodePtr Machine::pandasCall(Global g, const std::vector<Entry> &a)
{
    switch (g) {
    case Global::Reconstructor: {
        // copyreg._reconstructor(DataFrame, object, None): an empty frame that BUILD fills.
        if (a.size() != 3 || !isGlobal(a[0], Global::DataFrameType) || !isGlobal(a[1], Global::ObjectType) ||
            a[2].node || !a[2].value.isNone())
            refuse(QStringLiteral("copyreg._reconstructor is only allowed for pandas.DataFrame"));
        // Its pd->frame is still null and built is still false; buildFrame fills both from the
        // state that follows.
        return pandasNode(Node::Frame);
    }
    case Global::Slice: {
        if (a.size() != 3)
            refuse(QStringLiteral("bad slice arguments"));
        auto n = pandasNode(Node::Slice);
        n->pd->start = intArg(a[0], "the slice start");
        n->pd->stop = intArg(a[1], "the slice stop");
        n->pd->step = intArg(a[2], "the slice step");
        // With 0 <= start <= stop the difference taken for a block cannot overflow, and a step of
        // at least 1 rules out a division by zero there. An empty slice, where start equals stop,
        // is accepted.
        if (n->pd->start < 0 || n->pd->stop < n->pd->start || n->pd->step < 1)
            refuse(QStringLiteral("a slice that is not a forward range of positions"));
        return n;
    }
    case Global::FromBuffer: {
        // _frombuffer(buffer, dtype, shape, order)
        if (a.size() != 4 || !isKind(a[1], Node::Dtype) || !a[1].node->built || !isKind(a[2], Node::Tuple))
            refuse(QStringLiteral("bad numpy _frombuffer arguments"));
        auto n = newNode();
        n->kind = Node::Array;
        n->array = std::make_unique<PyArray>();
        PyArray &arr = *n->array;
        arr.dtype = dtypeString(*a[1].node);
        // The cells of an object array are kept as values in objects, which raw bytes cannot
        // supply.
        if (arr.kind() == 'O')
            refuse(QStringLiteral("an object array from a buffer"));
        const QString order = scalarOf(a[3], "the array order").toStr();
        if (order != QLatin1String("C") && order != QLatin1String("F"))
            refuse(QStringLiteral("bad numpy array order"));
        arr.fortranOrder = order == QLatin1String("F");
        arr.shape = dimensions(*a[2].node);
        const PyValue &raw = scalarOf(a[0], "the array buffer");
        arr.data = raw.toBytes();
        const int sz = arr.itemSize();
        if (sz <= 0 || arr.data.size() != arr.size() * sz)
            refuse(QStringLiteral("array data does not match its shape"));
        // The array is complete after this one call, so it is marked built here, as arrayArg
        // demands, without waiting for a BUILD.
        n->built = true;
        return n;
    }
    case Global::UnpickleBlock: {
        // _unpickle_block(values, placement, ndim): values hold one row per column placed.
        if (a.size() != 3)
            refuse(QStringLiteral("bad _unpickle_block arguments"));
        const PyArray &values = arrayArg(a[0], 2, "a block's values");
        static const QStringList blockTypes = {QStringLiteral("<f8"), QStringLiteral("<i8"), QStringLiteral("|b1"),
                                               QStringLiteral("|O8")};
        // blockColumn copies 8 bytes per cell for kinds f and i and reads one byte for b. It
        // relies on this list to keep out other widths, such as <f4, and big-endian data.
        if (!blockTypes.contains(values.dtype))
            refuse(QStringLiteral("a data frame block of dtype '%1'").arg(values.dtype.left(20)));
        if (intArg(a[2], "the block dimensions") != 2)
            refuse(QStringLiteral("a data frame block that is not two-dimensional"));
        auto n = pandasNode(Node::Block);
        std::vector<int64_t> &place = n->pd->placement;
        const int64_t count = values.shape[0];
        if (isKind(a[1], Node::Slice)) {
            const Node::Pandas &sl = *a[1].node->pd;
            // The slice must name exactly one position per row of values (checked before the walk).
            const int64_t span = sl.stop - sl.start;
            // The count is rounded up: start 1, stop 6, step 2 has span 5, so 2 + 1 = 3 positions,
            // namely 1, 3 and 5.
            if (span / sl.step + (span % sl.step ? 1 : 0) != count)
                refuse(QStringLiteral("a block's positions do not match its values"));
            for (int64_t p = sl.start; p < sl.stop; p += sl.step)
                place.push_back(p);
        } else {
            const PyArray &pos = arrayArg(a[1], 1, "a block's positions");
            // The bytes are copied straight into int64_t values, so only 8-byte little-endian
            // integers will do. Negative or too large positions still pass here, since the number
            // of columns is not known yet; blockManager refuses them.
            if (pos.kind() != 'i' || pos.itemSize() != 8 || pos.bigEndian() || pos.shape[0] != count)
                refuse(QStringLiteral("a block's positions do not match its values"));
            place.resize(size_t(count));
            std::memcpy(place.data(), pos.data.constData(), size_t(count) * 8);
        }
        // The block shares ownership of the array, which therefore lives on after the call's
        // arguments are gone, until blockManager reads it.
        n->pd->values = a[0].node;
        n->size = values.size() + 1;
        return n;
    }
    case Global::NewIndex:
        return newIndex(a);
    case Global::BlockManager:
        return blockManager(a);
    default:
        refuse(QStringLiteral("a call of a type object"));
    }
}

// _new_Index(cls, {'data': array, 'name': None}) and _new_Index(RangeIndex, {'name', 'start',
// 'stop', 'step'}). Index names are dropped: the store's frames carry none.
NodePtr Machine::newIndex(const std::vector<Entry> &a)
{
    if (a.size() != 2 || !isKind(a[0], Node::GlobalRef) || !isKind(a[1], Node::Dict))
        refuse(QStringLiteral("bad _new_Index arguments"));
    const Global cls = a[0].node->global;
    if (cls != Global::IndexType && cls != Global::RangeIndexType && cls != Global::Int64IndexType &&
        cls != Global::Float64IndexType)
        refuse(QStringLiteral("_new_Index of a class other than Index, RangeIndex, Int64Index or Float64Index"));
    const auto &items = a[1].node->items;
    // These point into the dict's items and stay null for a field that was not given. The dict is
    // held by the arguments for the whole call.
    const Entry *data = nullptr, *start = nullptr, *stop = nullptr, *step = nullptr;
    for (size_t i = 0; i + 1 < items.size(); i += 2) {
        // A key that is not text matches none of the names below and ends in the refusal of
        // unknown fields.
        const QString key = scalarOf(items[i], "an index field").isStr() ? items[i].value.toStr() : QString();
        const Entry &v = items[i + 1];
        if (key == QLatin1String("name")) {
            // The name is checked although it is not kept, so that an object cannot slip through
            // in its place.
            if (v.node || (!v.value.isNone() && !v.value.isStr()))
                refuse(QStringLiteral("an index name other than text or None"));
        } else if (key == QLatin1String("data") && cls != Global::RangeIndexType) {
            data = &v;
        } else if (cls == Global::RangeIndexType && key == QLatin1String("start")) {
            start = &v;
        } else if (cls == Global::RangeIndexType && key == QLatin1String("stop")) {
            stop = &v;
        } else if (cls == Global::RangeIndexType && key == QLatin1String("step")) {
            step = &v;
        } else {
            refuse(QStringLiteral("an index with the field '%1'").arg(key.left(40)));
        }
    }
    auto n = pandasNode(Node::Index);
    Axis &axis = n->pd->axis;
    if (cls == Global::RangeIndexType) {
        if (!start || !stop || !step)
            refuse(QStringLiteral("a RangeIndex without start, stop and step"));
        const int64_t b = intArg(*start, "the range start"), e = intArg(*stop, "the range stop"),
                      st = intArg(*step, "the range step");
        constexpr int64_t kBound = int64_t(1) << 61;  // e - b cannot overflow
        if (st == 0 || std::abs(b) > kBound || std::abs(e) > kBound || std::abs(st) > kBound)
            refuse(QStringLiteral("bad RangeIndex arguments"));
        // For start 10, stop 0, step -3 the span is 10 and mag is 3, giving 3 + 1 = 4 labels: 10,
        // 7, 4 and 1. A range that runs against its step has a negative span and becomes an empty
        // index.
        const int64_t span = st > 0 ? e - b : b - e, mag = std::abs(st);
        const int64_t length = span <= 0 ? 0 : span / mag + (span % mag ? 1 : 0);
        // A range holds no data of its own: its length is bounded by the stream like any value.
        if (length > sizeLimit)
            refuse(QStringLiteral("a RangeIndex of %1 labels, far beyond the size of the stream").arg(length));
        // The test above bounds one index, this charge the sum of them. A stream of 1000 bytes has
        // a limit of 5024, so one range of 4000 labels passes and a second is refused. It comes
        // before the resize, so a refused range allocates nothing.
        spendFrameCells(length);
        axis.isInt = true;
        axis.ints.resize(size_t(length));
        for (int64_t i = 0; i < length; ++i)
            axis.ints[size_t(i)] = b + i * st;
        n->size = length + 1;
        return n;
    }
    if (!data)
        refuse(QStringLiteral("an index without data"));
    const PyArray &arr = arrayArg(*data, 1, "the index data");
    const int64_t count = arr.shape[0];
    spendFrameCells(count);
    const bool objects = arr.dtype == QLatin1String("|O8");
    // Index takes objects, integers or floats, while the two numeric classes take only their own
    // type. After this test kind i can only mean <i8, which the raw copy further down needs.
    if ((cls == Global::IndexType && !objects && arr.dtype != QLatin1String("<i8") &&
         arr.dtype != QLatin1String("<f8")) ||
        (cls == Global::Int64IndexType && arr.dtype != QLatin1String("<i8")) ||
        (cls == Global::Float64IndexType && arr.dtype != QLatin1String("<f8")))
        refuse(QStringLiteral("index data of dtype '%1'").arg(arr.dtype.left(20)));
    if (objects) {
        bool allInt = true;
        for (const PyValue &v : arr.objects) {
            if (!v.isStr() && !v.isInt() && !v.isFloat())
                refuse(QStringLiteral("an index label other than text or a number"));
            allInt = allInt && v.isInt();
        }
        // Labels such as 3 and 5 are stored as integers, but a single text or float among them
        // keeps the whole axis as general labels. allInt is still true when there are no labels,
        // so the count test makes an empty object index a label axis.
        axis.isInt = allInt && count > 0;
        if (axis.isInt)
            for (const PyValue &v : arr.objects)
                axis.ints.push_back(v.toInt());
        else
            axis.labels = arr.objects;
    } else if (arr.kind() == 'i') {
        axis.isInt = true;
        axis.ints.resize(size_t(count));
        std::memcpy(axis.ints.data(), arr.data.constData(), size_t(count) * 8);
    } else {
        axis.isInt = false;
        axis.labels.reserve(size_t(count));
        // An axis holds either int64 values or general labels, so float data is turned into one
        // value per label.
        for (int64_t i = 0; i < count; ++i)
            axis.labels.push_back(arr.element(i));
    }
    n->size = count + 1;
    return n;
}

// BlockManager(blocks, [columns, index]): every column placed by exactly one block, every
// block as long as the index.
NodePtr Machine::blockManager(const std::vector<Entry> &a)
{
    if (a.size() != 2 || !isKind(a[0], Node::Tuple) || !isKind(a[1], Node::List) || a[1].node->items.size() != 2 ||
        !isKind(a[1].node->items[0], Node::Index) || !isKind(a[1].node->items[1], Node::Index))
        refuse(QStringLiteral("bad BlockManager arguments"));
    auto n = pandasNode(Node::Manager);
    n->pd->frame = std::make_unique<FrameData>();
    FrameData &f = *n->pd->frame;
    // The axes are copied, not moved, because the memo can hand the same index node to another
    // manager as well.
    f.columns = a[1].node->items[0].node->pd->axis;
    f.index = a[1].node->items[1].node->pd->axis;
    const size_t cols = f.columns.size(), rows = f.index.size();
    // The product is taken in double because it could wrap in size_t. Once it is known to be
    // within the limit, the integer products below are exact.
    if (double(cols) * double(rows) > double(sizeLimit))
        refuse(QStringLiteral("a data frame far larger than the stream"));
    spendFrameCells(int64_t(cols * rows));
    f.data.resize(cols);
    std::vector<bool> placed(cols, false);
    for (const Entry &b : a[0].node->items) {
        if (!isKind(b, Node::Block))
            refuse(QStringLiteral("a BlockManager block that is not a pandas block"));
        const Node::Pandas &blk = *b.node->pd;
        const PyArray &v = *blk.values->array;
        const size_t k = size_t(v.shape[0]);
        if (size_t(v.shape[1]) != rows)
            refuse(QStringLiteral("a block of %1 rows in a frame of %2").arg(v.shape[1]).arg(rows));
        for (size_t j = 0; j < k; ++j) {
            // pandasCall made placement exactly as long as the first dimension of the values, so j
            // is in range here.
            const int64_t c = blk.placement[j];
            if (c < 0 || size_t(c) >= cols || placed[size_t(c)])
                refuse(QStringLiteral("a block places a column outside the frame or twice"));
            // With three columns, blocks placing 0 and 2 and then 1 fill everything. A second
            // block naming 2 is refused above, and a missing 1 is found by the search after the
            // loop.
            placed[size_t(c)] = true;
            f.data[size_t(c)] = blockColumn(v, j, k, rows);
        }
    }
    if (std::find(placed.begin(), placed.end(), false) != placed.end())
        refuse(QStringLiteral("a data frame column that no block holds"));
    n->size = int64_t(cols * rows) + 1;
    return n;
}

// Column j of a (k x rows) block, in whichever memory order the block was stored.
ColumnData Machine::blockColumn(const PyArray &v, size_t j, size_t k, size_t rows)
{
    ColumnData c;
    // For k = 2 and rows = 3, the cell of column 1 in row 1 is number 1 * 3 + 1 = 4 in C order and
    // 1 * 2 + 1 = 3 in Fortran order.
    const auto at = [&](size_t r) { return v.fortranOrder ? r * k + j : j * rows + r; };
    switch (v.kind()) {
    case 'f':
        c.dtype = DType::Float64;
        c.f64.resize(rows);
        // In C order a column is one contiguous run and is copied at once; in Fortran order its
        // cells lie k apart and are fetched singly.
        if (!v.fortranOrder)
            std::memcpy(c.f64.data(), v.data.constData() + j * rows * 8, rows * 8);
        else
            for (size_t r = 0; r < rows; ++r)
                std::memcpy(&c.f64[r], v.data.constData() + at(r) * 8, 8);
        break;
    case 'i':
        c.dtype = DType::Int64;
        c.i64.resize(rows);
        if (!v.fortranOrder)
            std::memcpy(c.i64.data(), v.data.constData() + j * rows * 8, rows * 8);
        else
            for (size_t r = 0; r < rows; ++r)
                std::memcpy(&c.i64[r], v.data.constData() + at(r) * 8, 8);
        break;
    case 'b':
        c.dtype = DType::Bool;
        c.b.resize(rows);
        for (size_t r = 0; r < rows; ++r)
            c.b[r] = v.data[qsizetype(at(r))] != 0 ? 1 : 0;
        break;
    default:
        // Object arrays keep their cells in C order whatever the memory order.
        c.dtype = DType::Object;
        c.obj.reserve(rows);
        for (size_t r = 0; r < rows; ++r) {
            // This index is the C order one on purpose; at() would pick wrong cells for a block
            // marked as Fortran order.
            const PyValue &cell = v.objects[j * rows + r];
            const auto kind = cell.kind();
            if (kind != PyValue::Kind::None && kind != PyValue::Kind::Bool && kind != PyValue::Kind::Int &&
                kind != PyValue::Kind::Float && kind != PyValue::Kind::Str)
                refuse(QStringLiteral("a data frame cell other than text, a number or None"));
            c.obj.push_back(cell);
        }
    }
    return c;
}

// The state of a DataFrame: {'_mgr': BlockManager, '_typ': 'dataframe', '_metadata': [...],
// 'attrs': {...}, '_flags': {...}}. Metadata, attributes and flags carry nothing the store keeps.
void Machine::buildFrame(Node &obj, const Entry &state)
{
    if (!isKind(state, Node::Dict))
        refuse(QStringLiteral("the state of a data frame is not a dictionary"));
    const auto &items = state.node->items;
    for (size_t i = 0; i + 1 < items.size(); i += 2) {
        const QString key = scalarOf(items[i], "a data frame field").isStr() ? items[i].value.toStr() : QString();
        const Entry &v = items[i + 1];
        if (key == QLatin1String("_mgr")) {
            if (!isKind(v, Node::Manager))
                refuse(QStringLiteral("a data frame whose manager is not a BlockManager"));
            // pandas never shares a manager between frames: the columns move into this one.
            if (!v.node->pd->frame)
                refuse(QStringLiteral("a BlockManager used by two data frames"));
            // The move leaves the manager's pointer null, which is how the test above notices a
            // second frame using the same manager.
            obj.pd->frame = std::move(v.node->pd->frame);
            obj.size = v.node->size;
        } else if (key == QLatin1String("_typ")) {
            if (v.node || !v.value.isStr() || v.value.toStr() != QLatin1String("dataframe"))
                refuse(QStringLiteral("a data frame whose type is not 'dataframe'"));
        } else if (key == QLatin1String("_metadata")) {
            if (!isKind(v, Node::List))
                refuse(QStringLiteral("a data frame whose metadata is not a list"));
        } else if (key == QLatin1String("attrs") || key == QLatin1String("_flags")) {
            if (!isKind(v, Node::Dict))
                refuse(QStringLiteral("a data frame whose %1 are not a dictionary").arg(key));
        } else {
            refuse(QStringLiteral("a data frame with the field '%1'").arg(key.left(40)));
        }
    }
    // This also catches an empty state dictionary, for which the loop does nothing.
    if (!obj.pd->frame)
        refuse(QStringLiteral("a data frame without its blocks"));
    if (obj.size > sizeLimit)
        refuse(QStringLiteral("the value expands far beyond the size of the stream"));
    // Set last, so a frame counts as built only after its whole state has passed.
    obj.built = true;
}

}  // namespace tvn::h5::pickle
