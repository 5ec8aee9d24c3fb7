// The least Qt window with Verloom's controls, for the start benchmark under Wine
// (bench/run-windows): the group of the card families' options and the OK button, built as
// Verloom is and run from its program folder. Nothing is read or stored; OK or a close
// request ends it.
#include "CardFacts.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Least Qt window"));
    auto *layout = new QVBoxLayout(&window);
    auto *group = new QGroupBox(QStringLiteral("Ostrel DAQ Cards :"));
    auto *options = new QVBoxLayout(group);
    for (const cardfile::Family &family : cardfile::Families)
        options->addWidget(new QRadioButton(QString::fromUtf8(family.caption)));
    layout->addWidget(group);
    auto *ok = new QPushButton(QStringLiteral("&OK"));
    ok->setDefault(true);
    layout->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, &app, &QApplication::quit);
    window.show();
    ok->setFocus();
    return app.exec();
}
