#include "ModAPI.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ModAPI::Main();
    return app.exec();
}
