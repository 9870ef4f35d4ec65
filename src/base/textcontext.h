#pragma once
// The one translation helper for code outside a QObject's own tr: a named context whose call
// translates a text in it, `constexpr TextContext ctr{"Camerawindow"};` then `ctr("Open")`.
#include <QCoreApplication>
#include <QString>

namespace tvn {

struct TextContext {
    const char *context;
    QString operator()(const char *text, const char *disambiguation = nullptr, int n = -1) const
    {
        return QCoreApplication::translate(context, text, disambiguation, n);
    }
};

}  // namespace tvn
