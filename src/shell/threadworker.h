#pragma once
// Runs one stored job on the thread it was moved to and reports [success flag, result].
#include <functional>

#include <QObject>
#include <QVariant>

class ThreadWorker : public QObject {
    Q_OBJECT
public:
    explicit ThreadWorker(std::function<QVariant()> function);

    bool flag = false;

signals:
    void start(const QString &message);
    void finished(const QVariantList &result);

public slots:
    void run();

private:
    std::function<QVariant()> m_function;
};
