// Time from a key press in the query window's editor to the completion list
// being shown (refilled, moved and painted), on a generated vocabulary of
// 100,000 words. Prints median and worst of several runs per case. Another
// core is kept busy meanwhile, as a machine running other work would be.
//
//   completion_bench [words]
#include "app/ConnectionInfo.h"
#include "app/queryView.h"
#include "app/sqlKeywords.h"
#include "support/Fixtures.h"

#include "dialogs/ScriptedDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Upper-case words of 4 to 12 letters, sorted; with `prefix` every word
// begins with it, so one letter matches the whole vocabulary.
QStringList generatedWords(int count, const QString& prefix)
{
    QRandomGenerator random(20240101);
    QStringList words;
    words.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString word = prefix;
        const int length = 4 + int(random.bounded(9));
        while (word.size() < length)
            word += QChar(u'A' + random.bounded(26));
        words << word;
    }
    std::sort(words.begin(), words.end());
    return words;
}

struct Timing {
    double median;
    double worst;
};

// Presses `letter` in an empty editor and waits until the posted paint of the
// shown list has been handled; the word is reset between runs.
Timing timeKey(TViewForm& form, QChar letter, int runs, int& offered)
{
    std::vector<double> ms;
    for (int run = 0; run < runs; ++run) {
        form.SqlEdit->clear();
        QTest::keyClick(form.SqlEdit, Qt::Key_Escape);
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(form.SqlEdit, letter.toLatin1());
        QApplication::processEvents();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        offered = form.ListBox1->isHidden() ? -1 : form.CompletionItems->rowCount();
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;

    std::atomic<bool> stop{false};
    std::thread busy([&stop] {
        volatile std::uint64_t spin = 0;
        while (!stop.load(std::memory_order_relaxed))
            spin = spin + 1;
    });

    TSQLKeyWords keywords;
    sorvane::dialogs::ScriptedDialogs dialogs;
    TConnectionInfo database(sorvane::test::fixture(QStringLiteral("empty.mdb")), keywords, dialogs);

    const struct {
        const char* name;
        QString prefix;
        QChar letter;
    } cases[] = {
        {"typical letter (random words)", QString(), u'q'},
        {"every word matches", QStringLiteral("S"), u's'},
    };
    for (const auto& c : cases) {
        database.WordList = generatedWords(count, c.prefix);
        TViewForm form(&database, QStringLiteral("无标题1"), dialogs);
        form.resize(800, 600);
        form.show();
        QApplication::setActiveWindow(&form);
        if (!QTest::qWaitForWindowActive(&form))
            std::fprintf(stderr, "window not active\n");
        form.SqlEdit->setFocus();
        QApplication::processEvents();

        int offered = 0;
        const Timing t = timeKey(form, c.letter, 15, offered);
        std::printf("%-32s vocabulary %d, offered %d: median %.2f ms, worst %.2f ms\n", c.name, count, offered,
                    t.median, t.worst);
    }
    stop = true;
    busy.join();
    return 0;
}
