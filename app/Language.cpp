#include "Language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>

namespace
{

// Where qt_add_translations embeds our catalogues (and the Windows build Qt's own).
const QString Embedded = QStringLiteral(":/i18n");
// Our catalogues are verloom_<language>.qm.
const QString Prefix = QStringLiteral("verloom_");
const QString Suffix = QStringLiteral(".qm");

// Qt mirrors every window where an installed catalogue answers this with "RTL". Ours
// answers it too, so the direction never hangs on Qt's own catalogue being installed.
//: "RTL" in a language written right to left, "LTR" in any other. Not shown.
[[maybe_unused]] const char *const Direction =
    QT_TRANSLATE_NOOP("QGuiApplication", "QT_LAYOUT_DIRECTION");

} // namespace

bool messagesLocaleIsC(const QByteArray &lcAll, const QByteArray &lcMessages,
                       const QByteArray &lang)
{
    const QByteArray &messages =
        !lcAll.isEmpty() ? lcAll : (!lcMessages.isEmpty() ? lcMessages : lang);
    return messages.isEmpty() || messages == "C" || messages == "POSIX" ||
           messages.startsWith("C.");
}

QString catalogueFor(const QStringList &uiLanguages, const QStringList &catalogues)
{
    for (const QString &wanted : uiLanguages) {
        const QLocale locale(wanted);
        if (locale.language() == QLocale::C)
            continue; // a tag Qt does not know
        if (locale.language() == QLocale::English)
            return {};
        // The language of the territory asked for ("pt_BR"), else the language alone.
        const QString name = locale.name();
        if (catalogues.contains(name))
            return name;
        const QString language = name.section(QLatin1Char('_'), 0, 0);
        if (catalogues.contains(language))
            return language;
    }
    return {};
}

QStringList shippedCatalogues()
{
    QStringList catalogues;
    const QStringList files =
        QDir(Embedded).entryList({Prefix + QLatin1Char('*') + Suffix}, QDir::Files, QDir::Name);
    for (const QString &file : files)
        catalogues << file.mid(Prefix.size(), file.size() - Prefix.size() - Suffix.size());
    return catalogues;
}

QString operatorsCatalogue()
{
#ifndef Q_OS_WIN
    if (messagesLocaleIsC(qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG")))
        return {};
#endif
    return catalogueFor(QLocale::system().uiLanguages(), shippedCatalogues());
}

Translations::Translations(const QString &catalogue)
{
    if (catalogue.isEmpty() || !ours.load(Prefix + catalogue, Embedded))
        return;
    // Qt's own texts (a message box's button): from Qt's translations where the system
    // has them, else from the copy built into the program.
    const QString qtbase = QStringLiteral("qtbase_") + catalogue;
    if (qts.load(qtbase, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        qts.load(qtbase, Embedded))
        qtsInstalled = QCoreApplication::installTranslator(&qts);
    // Ours last: it is asked first.
    oursInstalled = QCoreApplication::installTranslator(&ours);
}

Translations::~Translations()
{
    if (oursInstalled)
        QCoreApplication::removeTranslator(&ours);
    if (qtsInstalled)
        QCoreApplication::removeTranslator(&qts);
}
