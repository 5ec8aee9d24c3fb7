// Windows: where the program loads code from. Qt's plug-ins come from the program's own
// folder alone, whatever the environment names.

#include "LoadPlaces.h"

#include <QCoreApplication>
#include <QTest>

class LoadPlacesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pluginsOnlyFromTheProgramFolder()
    {
        qputenv("QT_PLUGIN_PATH", "C:/elsewhere/plugins");
        qputenv("QT_QPA_PLATFORM_PLUGIN_PATH", "C:/elsewhere/plugins/platforms");
        QCoreApplication::addLibraryPath(QStringLiteral("C:/elsewhere/added"));
        loadOnlyFromProgramFolder();
        QCOMPARE(QCoreApplication::libraryPaths(),
                 QStringList{QCoreApplication::applicationDirPath()});
        QVERIFY(qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM_PLUGIN_PATH"));
    }
};

QTEST_GUILESS_MAIN(LoadPlacesTest)
#include "tst_load_places.moc"
