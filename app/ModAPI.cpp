#include "ModAPI.h"

#include "CardTypeFile.h"
#include "frmVerloom.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace ModAPI
{

frmVerloom &form()
{
    static QPointer<frmVerloom> window;
    if (!window) {
        window = new frmVerloom;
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
    if (const auto kind = LoadCardType())
        form().selectKind(*kind);
    form().show();
}

void Pause(const float &seconds)
{
    QElapsedTimer clock;
    clock.start();
    const auto wanted = static_cast<qint64>(std::ceil(double(seconds) * 1e9));
    QCoreApplication::processEvents();
    for (qint64 left; (left = wanted - clock.nsecsElapsed()) >= 0;) {
        // Sleep until just past the end; a timer may fire early or late by a little, so
        // the loop checks the clock again rather than trusting it.
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(left / 1000000 + 1), Qt::PreciseTimer, &loop,
                           &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace ModAPI
