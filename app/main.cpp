#include "ModAPI.h"
#include "Platform.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    preferXwayland(argc, argv);
    QApplication app(argc, argv);
    ModAPI::Main();
    return app.exec();
}
