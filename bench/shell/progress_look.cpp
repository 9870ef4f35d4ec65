// A look tool (run under a display with a window manager, shots taken from outside with
// `import -window root`): the main window saves a project of a 10^8-sample float32 recording and a
// sheet of 10^7 rows (three float64 columns, an int64 one and a text one) through File > Save
// Project, then opens it again through File > Open Project, in Chinese (`--lang zh`, the default)
// or English (`--lang en`). Each phase prints the seconds since the start, so the shots can be
// matched with what the window was doing. `--project FILE` saves there (default: a temporary
// folder). $TVN_BENCH_SCALE scales the samples and rows.
#include <chrono>
#include <cstdio>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include "app/wiring.h"
#include "peer.h"
#include "shell/workbench.h"
#include "widgets/userdialogs.h"

using namespace tvn;
using namespace tvn::shell;

namespace {

// Answers as a user who saves to and opens `path`.
class Answering : public widgets::UserDialogs {
public:
    explicit Answering(QString path) : m_path(std::move(path)) {}
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return m_path;
    }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override { return m_path; }
    int information(QWidget *, const QString &title, const QString &text, int) override
    {
        std::printf("  said: %s: %s\n", qPrintable(title), qPrintable(text.left(200)));
        return QMessageBox::Ok;
    }
    int warning(QWidget *, const QString &title, const QString &text, int) override
    {
        std::printf("  warned: %s: %s\n", qPrintable(title), qPrintable(text.left(300)));
        return QMessageBox::Ok;
    }
    void notice(QWidget *, const Notice &) override {}

private:
    QString m_path;
};

std::shared_ptr<TvnSamData> longRecording(std::size_t n)
{
    std::vector<float> samples(n);
    std::uint32_t x = 116;
    for (float &f : samples) {
        x = x * 1664525u + 1013904223u;
        f = float(x >> 8) * 1e-6f - 80.0f;
    }
    auto rec = std::make_shared<TvnSamData>();
    rec->fileinfo().insert(QStringLiteral("fs"), 100000.0);
    ChannelMap channels;
    channels.insert(QStringLiteral("Im"), std::make_shared<TvnChannel>(SampleArray::fromFloat32(std::move(samples)),
                                                                       Dict{{QStringLiteral("unit"), "pA"}}));
    rec->insert(QStringLiteral("sweep0"), std::make_shared<TracestoreSweep>(channels, QStringLiteral("sweep0")));
    return rec;
}

std::shared_ptr<TvnTbModel> longSheet(std::size_t rows)
{
    ColumnVector<double> a = uninitialisedCells<double>(rows), b = uninitialisedCells<double>(rows),
                         c = uninitialisedCells<double>(rows);
    ColumnVector<int64_t> k = uninitialisedCells<int64_t>(rows);
    std::vector<QVariant> pore(rows);
    const QString pores[] = {QStringLiteral("pore A"), QStringLiteral("pore B"), QStringLiteral("control")};
    for (std::size_t i = 0; i < rows; ++i) {
        a[i] = double(i % 1000) * 0.04 + 20;
        b[i] = double(i) * 1e-4;
        c[i] = a[i] * 0.25;
        k[i] = std::int64_t(i) * 3;
        pore[i] = pores[i % 3];
    }
    Frame frame({Column::fromDoubles(std::move(a)), Column::fromDoubles(std::move(b)),
                 Column::fromDoubles(std::move(c)), Column::fromInt64(std::move(k)),
                 Column::fromObjects(std::move(pore))},
                QVariantList{"depth", "time", "quarter", "count", "pore"});
    auto book = std::make_shared<TvnTbModel>();
    book->addsheet(QStringLiteral("Sheet1"), std::make_shared<Sheetgrid>(SheetData(std::move(frame))));
    return book;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString lang = QStringLiteral("zh"), path;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (QString::fromLocal8Bit(argv[i]) == QLatin1String("--lang"))
            lang = QString::fromLocal8Bit(argv[i + 1]);
        else if (QString::fromLocal8Bit(argv[i]) == QLatin1String("--project"))
            path = QString::fromLocal8Bit(argv[i + 1]);
    }
    QTemporaryDir dir;
    if (path.isEmpty())
        path = dir.filePath(QStringLiteral("long.tvn"));
    const auto t0 = std::chrono::steady_clock::now();
    const auto say = [&](const char *what) {
        std::printf("%6.1f s  %s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
                    what);
        std::fflush(stdout);
    };

    auto window = std::make_unique<Tarvena>();
    window->setDialogs(std::make_unique<Answering>(path));
    const app::Wiring wiring(*window);
    if (lang == QLatin1String("en"))
        window->_toEnglish();
    else
        window->_toChinese();
    window->resize(1500, 950);
    window->show();
    say("building the project");
    window->projecttree->addDataItem(longRecording(std::size_t(tvn::bench::scaled(100'000'000, 1000))),
                                     QStringLiteral("run"));
    window->projecttree->addTableItem(longSheet(std::size_t(tvn::bench::scaled(10'000'000, 100))),
                                      QStringLiteral("events"));
    const auto trigger = [&](const char *action) {
        if (QAction *a = window->findChild<QAction *>(QLatin1String(action)))
            a->trigger();
        else
            std::printf("no action %s\n", action);
    };
    QTimer::singleShot(2000, [&] {
        say("File > Save Project");
        trigger("actionSave");
        say("saved");
        QTimer::singleShot(2000, [&] {
            say("File > Open Project");
            trigger("actionopenpj");
            say("opened");
            QTimer::singleShot(2000, [&] { app.quit(); });
        });
    });
    return app.exec();
}
