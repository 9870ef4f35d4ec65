#pragma once
// A Python data value as the store formats carry it in pickles and attributes: None, bool, int,
// float, str, bytes, list, tuple, dict, numpy arrays and (where a reader admits them) data frames. Containers are
// shared and immutable once built, so copies are cheap and a decoded value can never refer to itself.
#include <cstdint>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tvn::h5 {

class PyValue;
struct FrameData;  // h5/frame.h
using PyList = std::vector<PyValue>;
using PyDictItems = std::vector<std::pair<PyValue, PyValue>>;

// A numpy array as pickles and attributes carry it, kept exactly so it is written back unchanged:
// element type in numpy's own notation ("O", "<f8", "<i8", "|b1", "<U5" ...), its shape, the memory
// order, and either the objects (object arrays) or the raw little/big-endian bytes. Numeric data
// the system computes with is read into a tvn::NdArray (base/ndarray.h) instead.
struct PyArray {
    QString dtype = QStringLiteral("O");
    std::vector<int64_t> shape;
    bool fortranOrder = false;
    std::vector<PyValue> objects;  // object arrays: always in C (row-major) order, as numpy pickles them
    QByteArray data;               // other arrays: in the memory order given by fortranOrder

    int64_t size() const;
    char kind() const;     // 'O', 'f', 'i', 'u', 'b', 'U', 'S', 'M' ...
    int itemSize() const;  // bytes per element (8 for "O8" as numpy writes it)
    bool bigEndian() const;
    // Element i (in storage order) as a Python value; numeric kinds only.
    PyValue element(int64_t i) const;
};

class PyValue {
public:
    enum class Kind { None, Bool, Int, Float, Str, Bytes, List, Tuple, Dict, Array, Frame };

    PyValue() = default;
    PyValue(std::nullptr_t) {}
    PyValue(bool b) : m_v(b) {}
    PyValue(int v) : m_v(int64_t(v)) {}
    PyValue(int64_t v) : m_v(v) {}
    PyValue(double v) : m_v(v) {}
    PyValue(const QString &s) : m_v(s) {}
    PyValue(const char *s) : m_v(QString::fromUtf8(s)) {}
    PyValue(const QByteArray &b) : m_v(b) {}

    static PyValue list(PyList items);
    static PyValue tuple(PyList items);
    static PyValue dict(PyDictItems items);
    static PyValue array(PyArray a);
    static PyValue frame(FrameData f);

    Kind kind() const;
    bool isNone() const { return kind() == Kind::None; }
    bool isStr() const { return kind() == Kind::Str; }
    bool isInt() const { return kind() == Kind::Int; }
    bool isFloat() const { return kind() == Kind::Float; }
    bool isBool() const { return kind() == Kind::Bool; }

    bool toBool() const;     // bool or int
    int64_t toInt() const;   // int or bool
    double toFloat() const;  // float, int or bool
    QString toStr() const;   // str (throws TypeError otherwise)
    QByteArray toBytes() const;
    const PyList &items() const;  // list or tuple
    const PyDictItems &dictItems() const;
    const PyArray &ndarray() const;
    const FrameData &frame() const;
    // The array itself, moved out when this value is its only holder (copied otherwise).
    PyArray takeArray();

    // The value under a text key of a dict; nullptr when absent.
    const PyValue *get(const QString &key) const;

    // Python equality for data values (1 == 1.0 == True; dict order ignored; nan != nan, but frames
    // compare as DataFrame.equals does: NaN cells in the same places are equal).
    bool operator==(const PyValue &o) const;
    bool operator!=(const PyValue &o) const { return !(*this == o); }

    // Python's repr(), for messages and the dump tool.
    QString repr() const;

private:
    struct Seq {
        bool tuple = false;
        PyList items;
    };
    using Storage = std::variant<std::monostate, bool, int64_t, double, QString, QByteArray, std::shared_ptr<const Seq>,
                                 std::shared_ptr<const PyDictItems>, std::shared_ptr<const PyArray>,
                                 std::shared_ptr<const FrameData>>;
    Storage m_v;
};

}  // namespace tvn::h5
