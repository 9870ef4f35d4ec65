#include "shell/threadworker.h"

#include <cstdio>
#include <exception>

ThreadWorker::ThreadWorker(std::function<QVariant()> function) : m_function(std::move(function))
{
    connect(this, &ThreadWorker::start, this, &ThreadWorker::run);
}

void ThreadWorker::run()
{
    QVariant result;
    try {
        result = m_function ? m_function() : QVariant();
        flag = true;
    } catch (const std::exception &e) {
        std::fprintf(stdout, "%s\n", e.what());
        std::fflush(stdout);
        result = QVariant();
        flag = false;
    } catch (...) {
        std::fprintf(stdout, "unknown error\n");
        std::fflush(stdout);
        flag = false;
    }
    emit finished(QVariantList{flag, result});
}
