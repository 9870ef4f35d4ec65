// The object opcodes of the pickle reader: the whitelisted globals, their calls (numpy arrays, dtypes
// and scalars, dates and times, decimals) and BUILD.
#include "h5/pickle_machine.h"

#include "base/pyrepr.h"
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace tvn::h5::pickle {

// Turns the opcodes that name, call and fill objects into nodes and plain values on the machine's
// stack, without importing or running any Python. objectOp takes them from the opcode loop. A name
// goes through pushGlobal to lookup, which maps it to a Global or throws. reduce pops such a
// reference with its argument tuple and pushes a scalar or a node; arrays and dtypes are then
// completed by build from a state tuple. The handlers check sizes and kinds before they use an
// argument and rely on refuse not to return.
Global Machine::lookup(const QString &module, const QString &name)
{
    // numpy 2 moved this module to numpy._core, so both spellings have to match or arrays written
    // under one of them would be refused.
    const bool core =
        module == QLatin1String("numpy.core.multiarray") || module == QLatin1String("numpy._core.multiarray");
    if (core && name == QLatin1String("_reconstruct"))
        return Global::Reconstruct;
    if (core && name == QLatin1String("scalar"))
        return Global::Scalar;
    if (module == QLatin1String("numpy") && name == QLatin1String("ndarray"))
        return Global::NdArrayType;
    if (module == QLatin1String("numpy") && name == QLatin1String("dtype"))
        return Global::DtypeType;
    if (module == QLatin1String("_codecs") && name == QLatin1String("encode"))
        return Global::Encode;
    if (module == QLatin1String("datetime")) {
        if (name == QLatin1String("datetime"))
            return Global::DateTime;
        if (name == QLatin1String("date"))
            return Global::Date;
        if (name == QLatin1String("time"))
            return Global::Time;
        if (name == QLatin1String("timedelta"))
            return Global::TimeDelta;
        if (name == QLatin1String("timezone"))
            return Global::TimeZone;
    }
    if (module == QLatin1String("decimal") && name == QLatin1String("Decimal"))
        return Global::Decimal;
    // Pandas and builtins names are known only when the caller admits frames; with any other
    // setting they fall through to the throw at the end.
    if (admit == Admit::Frames) {
        // Python 3 writes the Python 2 module names in protocols 0-2.
        const bool builtins = module == QLatin1String("builtins") || module == QLatin1String("__builtin__");
        // A row here only lets the name onto the stack as a reference. Calling it also needs a
        // case in reduce; the DataFrame and index types have none there and serve only as
        // arguments or as the class of NEWOBJ.
        static const struct {
            const char *module, *name;
            Global global;
        } pandasNames[] = {
            {"pandas.core.frame", "DataFrame", Global::DataFrameType},
            {"pandas.core.internals.managers", "BlockManager", Global::BlockManager},
            {"pandas._libs.internals", "_unpickle_block", Global::UnpickleBlock},
            {"pandas.core.indexes.base", "_new_Index", Global::NewIndex},
            {"pandas.core.indexes.base", "Index", Global::IndexType},
            {"pandas.core.indexes.range", "RangeIndex", Global::RangeIndexType},
            {"pandas.core.indexes.numeric", "Int64Index", Global::Int64IndexType},
            {"pandas.core.indexes.numeric", "Float64Index", Global::Float64IndexType},
        };
        for (const auto &row : pandasNames)
            if (module == QLatin1String(row.module) && name == QLatin1String(row.name))
                return row.global;
        if ((module == QLatin1String("copyreg") || module == QLatin1String("copy_reg")) &&
            name == QLatin1String("_reconstructor"))
            return Global::Reconstructor;
        if (builtins && name == QLatin1String("object"))
            return Global::ObjectType;
        if (builtins && name == QLatin1String("slice"))
            return Global::Slice;
        if (builtins && name == QLatin1String("bytes"))
            return Global::EmptyBytes;
        if ((module == QLatin1String("numpy.core.numeric") || module == QLatin1String("numpy._core.numeric")) &&
            name == QLatin1String("_frombuffer"))
            return Global::FromBuffer;
    }
    // Both names come from the stream and can be of any length, so the message takes at most 80
    // characters of each.
    throw PickleRefused(
        QStringLiteral("refused pickle: the global '%1.%2' is not allowed").arg(module.left(80), name.left(80)));
}

void Machine::pushGlobal(const QString &module, const QString &name)
{
    auto n = newNode();
    n->kind = Node::GlobalRef;
    n->global = lookup(module, name);
    push(std::move(n));
}

// Gives a reference into the entry, not a copy, so the entry must outlive its use. An entry with a
// node (tuple, list, array and so on) is refused, with what naming the argument in the message.
const PyValue &Machine::scalarOf(const Entry &n, const char *what)
{
    if (n.node)
        refuse(QStringLiteral("%1 is not a plain value").arg(QLatin1String(what)));
    return n.value;
}

// Puts the byte order in front of the name and reads native order as little-endian: the name f8
// with order '=' gives "<f8", with '>' it gives ">f8".
QString Machine::dtypeString(const Node &d)
{
    QString name = d.dtypeName;
    // numpy's pickled names carry no byte order; the state does.
    QChar order = d.byteOrder;
    if (order == QLatin1Char('='))
        order = QLatin1Char('<');
    return order + name;
}

void Machine::reduce()
{
    // The arguments lie above the callable, so they are popped first.
    Entry argsEntry = pop();
    Entry callableEntry = pop();
    if (!isKind(callableEntry, Node::GlobalRef))
        throw PickleRefused(
            QStringLiteral("refused pickle: a call of something that is not an allowed numpy function"));
    if (!isKind(argsEntry, Node::Tuple))
        refuse(QStringLiteral("call arguments are not a tuple"));
    const auto &a = argsEntry.node->items;
    switch (callableEntry.node->global) {
    case Global::Reconstruct: {
        // The other two arguments, a placeholder shape and type code, are ignored. The node pushed
        // here has no data yet: BUILD supplies shape, dtype and cells, and toValue refuses an
        // array that never got them.
        if (a.size() != 3 || !isKind(a[0], Node::GlobalRef) || a[0].node->global != Global::NdArrayType)
            refuse(QStringLiteral("_reconstruct is only allowed for numpy.ndarray"));
        auto n = newNode();
        n->kind = Node::Array;
        push(std::move(n));
        return;
    }
    case Global::DtypeType: {
        if (a.empty() || a.size() > 3)
            refuse(QStringLiteral("bad numpy.dtype arguments"));
        const QString name = scalarOf(a[0], "the dtype name").toStr();
        static const QString allowed = QStringLiteral("O f i u b U S M m");
        // Only the first letter is matched against the list, so "f8" passes as "f" while a void
        // type such as "V16" is refused. The split makes this a comparison with whole entries; a
        // plain contains on the string would also accept a space.
        if (name.isEmpty() || name.size() > 8 || !allowed.split(QLatin1Char(' ')).contains(name.left(1)))
            refuse(QStringLiteral("the numpy dtype '%1' is not supported").arg(name.left(20)));
        auto n = newNode();
        n->kind = Node::Dtype;
        n->dtypeName = name;
        push(std::move(n));
        return;
    }
    case Global::Scalar: {
        if (a.size() != 2 || !isKind(a[0], Node::Dtype))
            refuse(QStringLiteral("bad numpy scalar arguments"));
        // The scalar is decoded as the first element of a temporary array without a shape, so
        // scalars and array cells share one decoding.
        PyArray arr;
        arr.dtype = dtypeString(*a[0].node);
        const PyValue &raw = scalarOf(a[1], "the scalar data");
        arr.data = raw.kind() == PyValue::Kind::Str ? raw.toStr().toLatin1() : raw.toBytes();
        // The data must be exactly one item long, 8 bytes for "<f8", or element(0) would read past
        // its end. Object dtypes keep their cells in objects rather than in data and cannot come
        // this way.
        if (arr.kind() == 'O' || arr.itemSize() != arr.data.size())
            refuse(QStringLiteral("numpy scalar data does not match its type"));
        pushScalar(arr.element(0));
        return;
    }
    case Global::Encode: {
        if (a.size() != 2)
            refuse(QStringLiteral("bad _codecs.encode arguments"));
        const QString text = scalarOf(a[0], "the encoded text").toStr();
        const QString codec = scalarOf(a[1], "the codec").toStr().toLower();
        if (codec != QLatin1String("latin1") && codec != QLatin1String("latin-1"))
            refuse(QStringLiteral("_codecs.encode only with latin1"));
        // Python 3 writes bytes in protocols 0-2 as text plus this call, one character per byte. A
        // character above 0xff has no byte, and toLatin1 would replace it without telling.
        for (QChar c : text)
            if (c.unicode() > 0xff)
                refuse(QStringLiteral("latin1 text out of range"));
        pushScalar(text.toLatin1());
        return;
    }
    case Global::DateTime:
    case Global::Date:
    case Global::Time:
        pushScalar(dateTimeText(callableEntry.node->global, a));
        return;
    case Global::TimeDelta: {
        if (a.size() != 3)
            refuse(QStringLiteral("bad datetime.timedelta arguments"));
        const PyValue &d = scalarOf(a[0], "the days"), &sec = scalarOf(a[1], "the seconds"),
                      &us = scalarOf(a[2], "the microseconds");
        if (!d.isInt() || !sec.isInt() || !us.isInt() || std::abs(d.toInt()) > 999999999 || sec.toInt() < 0 ||
            sec.toInt() >= 86400 || us.toInt() < 0 || us.toInt() >= 1000000)
            refuse(QStringLiteral("bad datetime.timedelta arguments"));
        const int64_t days = d.toInt(), s = sec.toInt();
        // Python keeps seconds and microseconds non-negative and lets only the days carry the
        // sign. Minus one second is therefore (-1, 86399, 0) and reads "-1 day, 23:59:59", as
        // str() gives it; the abs picks the singular for -1 as well.
        QString text =
            days == 0 ? QString() : QStringLiteral("%1 day%2, ").arg(days).arg(std::abs(days) == 1 ? "" : "s");
        text += QStringLiteral("%1:%2:%3")
                    .arg(s / 3600)
                    .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                    .arg(s % 60, 2, 10, QLatin1Char('0'));
        if (us.toInt())
            text += QStringLiteral(".%1").arg(us.toInt(), 6, 10, QLatin1Char('0'));
        auto n = newNode();
        n->kind = Node::Delta;
        n->text = text;
        n->micros = (days * 86400 + s) * 1000000 + us.toInt();
        push(std::move(n));
        return;
    }
    case Global::TimeZone: {
        // (offset) or (offset, name), the offset strictly within a day as Python demands.
        if (a.empty() || a.size() > 2 || !isKind(a[0], Node::Delta) ||
            (a.size() == 2 && !scalarOf(a[1], "the zone name").isStr()))
            refuse(QStringLiteral("bad datetime.timezone arguments"));
        const int64_t micros = a[0].node->micros;
        if (std::abs(micros) >= int64_t(86400) * 1000000)
            refuse(QStringLiteral("bad datetime.timezone arguments"));
        // The sign is split off first because division and remainder of a negative number would
        // give negative parts. For five hours west, micros is -18000000000: whole is 18000000000,
        // hours 5, minutes 300 % 60 = 0, and the offset reads "-05:00".
        const int64_t whole = std::abs(micros);
        const int64_t sec = whole / 1000000 % 60, minutes = whole / 60000000 % 60, hours = whole / 3600000000;
        QString offset = QStringLiteral("%1%2:%3")
                             .arg(micros < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(hours, 2, 10, QLatin1Char('0'))
                             .arg(minutes, 2, 10, QLatin1Char('0'));
        // Seconds are written also when they are zero but a fraction follows, otherwise the
        // fraction would stand right after the minutes. An offset of 500 microseconds gives
        // "+00:00:00.000500".
        if (sec || whole % 1000000)
            offset += QStringLiteral(":%1").arg(sec, 2, 10, QLatin1Char('0'));
        if (whole % 1000000)
            offset += QStringLiteral(".%1").arg(whole % 1000000, 6, 10, QLatin1Char('0'));
        auto n = newNode();
        n->kind = Node::Zone;
        n->offset = offset;
        // The text is what the zone shows as a value of its own: the given name, cut to 256
        // characters, or else "UTC" or a form like "UTC-05:00". dateTimeText uses offset instead,
        // so a name does not show up in a datetime.
        n->text = a.size() == 2 ? a[1].value.toStr().left(256) : micros == 0 ? QStringLiteral("UTC") : "UTC" + offset;
        push(std::move(n));
        return;
    }
    case Global::Decimal: {
        if (a.size() != 1 || !scalarOf(a[0], "the decimal text").isStr())
            refuse(QStringLiteral("bad decimal.Decimal arguments"));
        const QString t = a[0].value.toStr();
        // The letters cover exponents, Infinity, NaN and sNaN. The number stays text, so no digits
        // are lost to a floating-point conversion.
        static const QString chars = QStringLiteral("0123456789+-.eEInfinityaNs");
        if (t.isEmpty() || t.size() > 4096 ||
            !std::all_of(t.begin(), t.end(), [](QChar c) { return chars.contains(c); }))
            refuse(QStringLiteral("bad decimal.Decimal text"));
        pushScalar(t);
        return;
    }
    case Global::EmptyBytes:
        // Python 3 writes an empty bytes object in protocols 0-2 as bytes(); with arguments the
        // call could ask for a buffer of any size.
        if (!a.empty())
            refuse(QStringLiteral("builtins.bytes is only allowed without arguments"));
        pushScalar(QByteArray());
        return;
    case Global::Reconstructor:
    case Global::Slice:
    case Global::FromBuffer:
    case Global::BlockManager:
    case Global::UnpickleBlock:
    case Global::NewIndex:
        push(pandasCall(callableEntry.node->global, a));
        return;
    // Reached by references that are allowed as arguments only, such as numpy.ndarray,
    // builtins.object or the pandas index classes.
    default:
        refuse(QStringLiteral("a call of a type object"));
    }
}

// Reads a shape tuple into a vector. An empty tuple gives no dimensions and a count of one, which
// is numpy's zero-dimensional array.
std::vector<int64_t> Machine::dimensions(const Node &shape) const
{
    std::vector<int64_t> dims;
    int64_t count = 1;
    for (const auto &d : shape.items) {
        const int64_t v = intArg(d, "an array dimension");
        // Dividing before multiplying keeps count from overflowing; the test of v > 0 avoids a
        // division by zero. Shape (3, 4) takes count from 1 to 3 to 12. After a zero dimension
        // count stays 0, and later dimensions pass whatever their size.
        if (v < 0 || (v > 0 && count > std::numeric_limits<int64_t>::max() / v))
            refuse(QStringLiteral("bad array dimension"));
        count *= v;
        dims.push_back(v);
    }
    // The stream length bounds the element count, so a few bytes of shape cannot make later code
    // reserve memory for billions of cells.
    if (count > in.size())
        refuse(QStringLiteral("the array announces more elements than the stream holds"));
    return dims;
}

// datetime, date and time from the packed state Python pickles: (bytes,) without a time zone.
QString Machine::dateTimeText(Global g, const std::vector<Entry> &a)
{
    const char *what = g == Global::DateTime ? "datetime.datetime"
                       : g == Global::Date   ? "datetime.date"
                                             : "datetime.time";
    // The packed lengths: a date takes 4 bytes (two for the year, month, day), a time 6 (hour,
    // minute, second, three for microseconds), and a datetime is both in a row.
    const int want = g == Global::DateTime ? 10 : g == Global::Date ? 4 : 6;
    // A datetime or time may carry a datetime.timezone; its offset ends the text, as str() gives it.
    const bool zoned = g != Global::Date && a.size() == 2 && isKind(a[1], Node::Zone);
    if (a.size() != 1 && !zoned)
        refuse(
            QStringLiteral("%1 with a time zone other than a fixed offset, or bad arguments").arg(QLatin1String(what)));
    const PyValue &raw = scalarOf(a[0], "the packed date");
    // Protocols 0-2 carry the state as latin1 text.
    const QByteArray b = raw.isStr()                          ? raw.toStr().toLatin1()
                         : raw.kind() == PyValue::Kind::Bytes ? raw.toBytes()
                                                              : QByteArray();
    // Also catches a state that is neither text nor bytes, since that became an empty array above.
    // The exact length is what makes the fixed indexes below valid.
    if (b.size() != want)
        refuse(QStringLiteral("bad %1 arguments").arg(QLatin1String(what)));
    const auto u = [&](int i) { return int(static_cast<unsigned char>(b[i])); };
    QString date, time;
    int t0 = 0;
    if (g != Global::Time) {
        // The year is big-endian: bytes 07 e8 02 1d give 7 * 256 + 232 = 2024, month 2, day 29,
        // hence "2024-02-29".
        const int year = u(0) * 256 + u(1), month = u(2) & 0x7f, day = u(3);  // 0x80 of the month: fold
        if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
            refuse(QStringLiteral("bad %1 arguments").arg(QLatin1String(what)));
        date = QStringLiteral("%1-%2-%3")
                   .arg(year, 4, 10, QLatin1Char('0'))
                   .arg(month, 2, 10, QLatin1Char('0'))
                   .arg(day, 2, 10, QLatin1Char('0'));
        t0 = 4;
    }
    if (g != Global::Date) {
        // A plain time has its fold flag in the top bit of the hour, so it is masked here as it is
        // for the month: 0x8d is hour 13. t0 is 4 after a date and 0 for a time alone.
        const int hour = u(t0) & 0x7f, minute = u(t0 + 1), second = u(t0 + 2);
        const int micro = (u(t0 + 3) << 16) | (u(t0 + 4) << 8) | u(t0 + 5);
        if (hour > 23 || minute > 59 || second > 59 || micro > 999999)
            refuse(QStringLiteral("bad %1 arguments").arg(QLatin1String(what)));
        time = QStringLiteral("%1:%2:%3")
                   .arg(hour, 2, 10, QLatin1Char('0'))
                   .arg(minute, 2, 10, QLatin1Char('0'))
                   .arg(second, 2, 10, QLatin1Char('0'));
        if (micro)
            time += QStringLiteral(".%1").arg(micro, 6, 10, QLatin1Char('0'));
    }
    if (zoned)
        time += a[1].node->offset;
    return g == Global::DateTime ? date + QLatin1Char(' ') + time : g == Global::Date ? date : time;
}

// Fills the object under the state and leaves it on the stack, so references to it from the memo
// see the finished node.
void Machine::build()
{
    Entry stateEntry = pop();
    if (!top().node)
        refuse(QStringLiteral("BUILD on a plain value"));
    Node &obj = *top().node;
    // An object takes its state once. Without this, a second BUILD could replace the cells or byte
    // order after others have used them.
    if (obj.frozen || obj.built)
        refuse(QStringLiteral("BUILD on a finished object"));
    // Comes before the tuple check because buildFrame judges the form of a frame's state itself.
    if (obj.kind == Node::Frame) {
        buildFrame(obj, stateEntry);
        return;
    }
    if (!isKind(stateEntry, Node::Tuple))
        refuse(QStringLiteral("object state is not a tuple"));
    const auto &s = stateEntry.node->items;
    if (obj.kind == Node::Dtype) {
        if (s.size() < 8)
            refuse(QStringLiteral("bad numpy dtype state"));
        const QString order = scalarOf(s[1], "the byte order").toStr();
        // The length test is needed because contains looks for a substring: an empty order or "<>"
        // would pass without it.
        if (order.size() != 1 || !QStringLiteral("<>|=").contains(order))
            refuse(QStringLiteral("bad numpy byte order"));
        // Items 2 to 4 of numpy's dtype state are the subarray description, the field names and
        // the fields; they are None for a simple type.
        for (int i = 2; i <= 4; ++i)
            if (!scalarOf(s[size_t(i)], "a dtype field").isNone())
                refuse(QStringLiteral("structured numpy dtypes are not supported"));
        obj.byteOrder = order[0];
        obj.built = true;
        return;
    }
    if (obj.kind != Node::Array)
        refuse(QStringLiteral("BUILD on an object that is not a numpy array or dtype"));
    // The state is (version, shape, dtype, Fortran flag, data); the version is not looked at.
    if (s.size() != 5 || !isKind(s[1], Node::Tuple) || !isKind(s[2], Node::Dtype))
        refuse(QStringLiteral("bad numpy array state"));
    obj.array = std::make_unique<PyArray>();
    PyArray &arr = *obj.array;
    arr.dtype = dtypeString(*s[2].node);
    int64_t count = 1;
    for (const auto &d : s[1].node->items) {
        const int64_t v = scalarOf(d, "an array dimension").toInt();
        if (v < 0 || (v > 0 && count > std::numeric_limits<int64_t>::max() / v))
            refuse(QStringLiteral("bad array dimension"));
        count *= v;
        arr.shape.push_back(v);
    }
    if (count > in.size())
        refuse(QStringLiteral("the array announces more elements than the stream holds"));
    // Only the flag is recorded; the cells stay in the order in which the stream has them.
    arr.fortranOrder = scalarOf(s[3], "the array order").toBool();
    if (arr.kind() == 'O') {
        if (!isKind(s[4], Node::List) || int64_t(s[4].node->items.size()) != count)
            refuse(QStringLiteral("object array data does not match its shape"));
        arr.objects.reserve(size_t(count));
        // The list's nesting and size pass to the array. The limit is checked before the cells are
        // converted, because memo references let a short stream name the same large value many
        // times.
        obj.depth = s[4].node->depth;
        obj.size += s[4].node->size;
        if (obj.size > sizeLimit)
            refuse(QStringLiteral("the value expands far beyond the size of the stream"));
        // The cells move into the array; the list cannot be used again (numpy never does).
        Node &cells = *s[4].node;
        // A consumed list is empty, so the size check above already refuses it for a shape with
        // elements. This catches a second use with a shape of zero elements.
        if (cells.consumed)
            refuse(QStringLiteral("a list used after it became the cells of an array"));
        // Plain values are moved out, while nodes are converted by toValue, since the memo may
        // still refer to them.
        for (auto &c : cells.items)
            arr.objects.push_back(c.node ? toValue(c, 0) : std::move(c.value));
        // freed now, not with the machine: a text column of 10^7 cells held them twice meanwhile
        std::vector<Entry>().swap(cells.items);
        cells.consumed = true;
    } else {
        const PyValue &raw = scalarOf(s[4], "the array data");
        arr.data = raw.kind() == PyValue::Kind::Str ? raw.toStr().toLatin1() : raw.toBytes();
        const int sz = arr.itemSize();
        // Six elements of "<f8" need 6 * 8 = 48 bytes. An item size of zero is refused, or any
        // count would match empty data.
        if (sz <= 0 || arr.data.size() != count * sz)
            refuse(QStringLiteral("array data does not match its shape"));
    }
    // Set last on purpose: if a cell leads back to this same array, toValue finds it not yet built
    // and refuses instead of copying a half-filled array.
    obj.built = true;
}

// Handles the opcodes listed under Family::Object. The switch has no default, so an opcode added
// to that list without a case here would be skipped silently.
void Machine::objectOp(unsigned char op)
{
    switch (op) {
    case 'c': {
        // Module and name are two lines in this order. They are read in separate statements
        // because C++ does not fix the order in which call arguments are evaluated.
        const QString module = QString::fromLatin1(line());
        const QString name = QString::fromLatin1(line());
        pushGlobal(module, name);
        break;
    }
    case 0x93: {
        // The name was pushed after the module and so comes off first.
        Entry name = pop();
        Entry module = pop();
        pushGlobal(scalarOf(module, "the module name").toStr(), scalarOf(name, "the global name").toStr());
        break;
    }
    case 'R':
        reduce();
        break;
    case 'b':
        build();
        break;
    case 0x81:  // NEWOBJ
        // With frames admitted this branch either pushes an empty frame or throws; it does not
        // reach the fallthrough, which is for the other settings.
        if (admit == Admit::Frames) {
            // Protocols 2-5 make a frame as DataFrame.__new__(DataFrame); BUILD fills it.
            Entry args = pop();
            Entry cls = pop();
            if (isGlobal(cls, Global::DataFrameType) && isKind(args, Node::Tuple) && args.node->items.empty()) {
                push(pandasNode(Node::Frame));
                break;
            }
            throw PickleRefused(QStringLiteral("refused pickle: NEWOBJ of a class other than pandas.DataFrame"));
        }
        [[fallthrough]];
    case 'i':   // INST
    case 'o':   // OBJ
    case 0x92:  // NEWOBJ_EX
    case 0x82:  // EXT1
    case 0x83:  // EXT2
    case 0x84:  // EXT4
    case 'P':   // PERSID
    case 'Q':   // BINPERSID
        // The opcode is shown as two hex digits, since many of these have no printable character:
        // INST reads '69', NEWOBJ_EX '92'.
        throw PickleRefused(QStringLiteral("refused pickle: opcode '%1' builds objects, which is not allowed")
                                .arg(QString::fromLatin1(QByteArray(1, char(op)).toHex())));
    }
}

}  // namespace tvn::h5::pickle
