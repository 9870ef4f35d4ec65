#pragma once
// A translator that answers every text of the contexts it is given with the text in guillemets
// ("«Send»") and records what it was asked, so a test sees which texts went through the lookup
// without a catalogue of its own.
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTranslator>

namespace tvn::testing {

class MarkingTranslator : public QTranslator {
public:
    explicit MarkingTranslator(QStringList contexts) : m_contexts(std::move(contexts)) {}
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char * = nullptr, int = -1) const override
    {
        if (!m_contexts.contains(QString::fromUtf8(context)))
            return QString();
        const QString text = QString::fromUtf8(source);
        asked.insert(text);
        return u'\u00ab' + text + u'\u00bb';
    }
    mutable QSet<QString> asked;

private:
    QStringList m_contexts;
};

}  // namespace tvn::testing
