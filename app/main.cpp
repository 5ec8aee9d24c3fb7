/*
 * Starts the program: two calls precede QApplication, whose constructor loads the platform plugin,
 * and fonts are set before ModAPI::Main().
 */
#include "Language.h"
#include "LoadPlaces.h"
#include "ModAPI.h"
#include "Platform.h"
#include "TextSettings.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    loadOnlyFromProgramFolder();
    preferXwayland(argc, argv);
    QApplication app(argc, argv);
    const Translations translations(operatorsCatalogue());
    followTextSettings(app);
    ModAPI::Main();
    return app.exec();
}
