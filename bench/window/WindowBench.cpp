// The main window on a big result: F5 to the first painted rows, on the first
// run (the tables are read from the file) and repeated (they are loaded), and
// the window process's peak memory with the whole result shown.
//
//   window_bench FILE [SQL] [REPEATS]
//
// Runs the program's own main window on the offscreen platform (unless
// QT_QPA_PLATFORM says otherwise): the file is loaded through the load
// button, the statement typed into the query window's editor and F5 pressed
// there. The time runs from the key press until the events it caused,
// painting included, are handled. Prints one line per run, then the peak
// memory (VmHWM) and the record count.
#include "app/QtTranslations.h"
#include "app/mainForm.h"
#include "data/statement/Query.h"
#include "dialogs/ScriptedDialogs.h"
#include "grid/YDBgrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QByteArray peakMemory()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return "?";
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed();
    return "?";
}

// Counts the grid's paints that show rows.
class PaintWatch final : public QObject {
public:
    PaintWatch(sorvane::grid::TYDBgrid* grid) : grid_(grid) { grid->viewport()->installEventFilter(this); }
    int paintsWithRows = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && grid_->dataSet() && grid_->dataSet()->recordCount() > 0)
            ++paintsWithRows;
        return QObject::eventFilter(watched, event);
    }

private:
    sorvane::grid::TYDBgrid* grid_;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_bench FILE [SQL] [REPEATS]\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const QString sql = argc > 2 ? QString::fromUtf8(argv[2]) : QStringLiteral("select * from [Sales]");
    const int repeats = argc > 3 ? std::max(0, atoi(argv[3])) : 3;
    sorvane::app::installQtTranslations(app);

    sorvane::dialogs::ScriptedDialogs dialogs;
    TmainForm form(dialogs);
    form.Terminate = [] {};
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        std::fprintf(stderr, "window not exposed\n");

    QElapsedTimer timer;
    timer.start();
    dialogs.openNames.push_back(file);
    form.ToolButton1->click();
    QApplication::processEvents();
    const qint64 loadMs = timer.elapsed();
    TViewForm* window = form.ActiveQueryWindow();
    if (!window || !dialogs.errors.isEmpty() || !dialogs.informations.isEmpty()) {
        std::fprintf(stderr, "the file did not load: %s\n",
                     qPrintable(dialogs.errors.join(u'\n') + dialogs.informations.join(u'\n')));
        return 1;
    }
    std::printf("load (catalogue)     %8lld ms\n", static_cast<long long>(loadMs));
    window->SqlEdit->setPlainText(sql);
    window->SqlEdit->setFocus();
    QApplication::processEvents();
    PaintWatch watch(window->DBGrid);

    for (int run = 0; run <= repeats; ++run) {
        watch.paintsWithRows = 0;
        timer.restart();
        QTest::keyClick(window->SqlEdit, Qt::Key_F5);
        QApplication::processEvents();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!dialogs.informations.isEmpty()) {
            std::fprintf(stderr, "the statement failed: %s\n", qPrintable(dialogs.informations.join(u'\n')));
            return 1;
        }
        if (watch.paintsWithRows == 0) {
            std::fprintf(stderr, "no rows were painted\n");
            return 1;
        }
        std::printf("F5 to painted rows, %s %8.1f ms\n", run == 0 ? "first run" : "repeated ", ms);
    }
    std::printf("records %d\n", window->Query->recordCount());
    std::printf("peak memory %s\n", peakMemory().constData());
    for (TViewForm* w : form.QueryWindows())
        w->Modified = false;
    return 0;
}
