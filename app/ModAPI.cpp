#include "ModAPI.h"

#include "CardTypeFile.h"
#include "frmVerloom.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{

// Where the card-type file lies: found once, the same for the load and every save.
const CardTypeFolder &folder()
{
    static const CardTypeFolder programs = programFolder();
    return programs;
}

} // namespace

namespace ModAPI
{

frmVerloom &form()
{
    static QPointer<frmVerloom> window;
    if (!window) {
        window = new frmVerloom(folder());
        QObject::connect(window, &frmVerloom::configured, qApp,
                         [] { QCoreApplication::exit(ExitConfigured); });
        QObject::connect(window, &frmVerloom::closedWithoutSaving, qApp,
                         [] { QCoreApplication::exit(ExitNotSaved); });
        // The window has no parent; it goes with the event loop, not with static teardown.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, [] { delete window; });
    }
    return *window;
}

void Main()
{
    // The window decides the exit status; hiding it during the display must not end us.
    QApplication::setQuitOnLastWindowClosed(false);
    if (const auto kind = LoadCardType(folder()))
        form().selectKind(*kind);
    form().show();
    // Without a window manager nobody else gives the window the keyboard, and Space on
    // the focused OK is how operators confirm.
    form().activateWindow();
}

void Pause(const float &seconds)
{
    QElapsedTimer clock;
    clock.start();
    const auto wanted = static_cast<qint64>(std::ceil(double(seconds) * 1e9));
    QCoreApplication::processEvents();
    for (qint64 left; (left = wanted - clock.nsecsElapsed()) >= 0;) {
        if (left >= 1'000'000) {
            // Sleep on the event queue, handling events, for the whole milliseconds left;
            // timers count in milliseconds and may fire a little late, so check again.
            QEventLoop loop;
            QTimer::singleShot(static_cast<int>(left / 1'000'000), Qt::PreciseTimer, &loop,
                               &QEventLoop::quit);
            loop.exec();
        } else {
            // Less than a millisecond: sleep it off, so each pause ends just past its length.
            std::this_thread::sleep_for(std::chrono::nanoseconds(left + 1));
        }
    }
}

} // namespace ModAPI
