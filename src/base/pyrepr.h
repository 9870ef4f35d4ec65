#pragma once
// The Python text forms of values (see core/dict.h for how Python values map onto QVariant).
// Everything that shows, writes or compares a value as Python prints it goes through here.
#include <QString>
#include <QVariant>

namespace tvn {

// repr(float): the shortest text that reads back to the same double, in Python's layout:
// "1.0", "0.1", "1e-05", "123456.789", "1e+16", "nan", "inf", "-inf", "-0.0".
QString pyFloatRepr(double value);
// str(numpy.float32): the shortest text that reads back to the same single-precision value, in
// the same layout ("0.1", "123456790.0", "1e-05"), where the value widened to a double would show
// digits it never held ("0.10000000149011612").
QString npFloat32Str(float value);

// repr(value): texts quoted ('abc'), lists "[1, 'a']", dicts "{'k': 1.0}", None "None",
// bools "True"/"False", datetimes as pandas prints a Timestamp ("Timestamp('2024-01-02 03:04:05')").
QString pyRepr(const QVariant &value);

// str(value): like pyRepr but a text is itself and a datetime is "2024-01-02 03:04:05".
QString pyStr(const QVariant &value);

// A text cut to at most `width` characters (code points), as a numpy "U<width>" array stores it.
QString pyCut(const QString &text, int width);

// str(value) cut to 20 characters: the element form of a numpy "U20" array.
inline QString pyU20(const QVariant &value)
{
    return pyCut(pyStr(value), 20);
}

}  // namespace tvn
