// The window in every shipped language, in a made-up longer one, and in English: which
// catalogue a locale chooses, that each text is translated and shown whole, right to left
// mirrored, and English exactly as built in.

#include "Captions.h"
#include "CardFacts.h"
#include "CardKind.h"
#include "FileFixture.h"
#include "Language.h"
#include "SaveResult.h"
#include "TextSettings.h"
#include "frmVerloom.h"

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTest>
#include <QTranslator>

#include <vector>

using namespace captions;
using namespace fixture;

namespace
{

// The languages the build ships (VERLOOM_LANGUAGES in app/CMakeLists.txt), sorted.
const QStringList Shipped = QStringLiteral(VERLOOM_SHIPPED).split(QLatin1Char(','));

// The controls whose texts are shown, and the English of each: an option for each family.
struct Shown {
    QByteArray name;
    const char *english;
};
const std::vector<Shown> Texts = [] {
    std::vector<Shown> texts{{"fraDAQCards", "Ostrel DAQ Cards :"}};
    for (CardKind kind : AllCardKinds)
        texts.push_back({"cardOpt" + QByteArray::number(cardIndex(kind)),
                         cardfile::Families[std::size_t(cardIndex(kind))].caption});
    texts.push_back({"lblDAQ", "Configuring DAQ Card ..."});
    texts.push_back({"selectCard", "&OK"});
    return texts;
}();

// A language nobody speaks, made from the English: each text about 40 % longer, with
// accents and marks, as a new translation might be. Tells whether the window holds one.
class PseudoTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (qstrcmp(context, "QGuiApplication") == 0)
            return {}; // the layout direction stays
        static const QString accented =
            QStringLiteral("ÅƁĆĐÉƑĜĤÎĴĶĹḾŃÖṔǪŔŠŤÜṼŴẊŸŽåƀćđéƒĝĥîĵķĺḿńöṕǫŕšťüṽŵẋÿž");
        QString text;
        for (const QChar c : QString::fromUtf8(source)) {
            if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                text += accented.at(c.unicode() - 'A');
            else if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                text += accented.at(26 + c.unicode() - 'a');
            else
                text += c;
        }
        // A mark above each vowel, and 40 % more of the same at the end.
        for (qsizetype i = text.size() - 1; i >= 0; --i) {
            if (QStringLiteral("ÅÉÎÖÜåéîöü").contains(text.at(i)))
                text.insert(i + 1, QChar(0x0303));
        }
        return QLatin1Char('[') + text + QLatin1Char(' ') + text.left(text.size() * 4 / 10) +
               QLatin1Char(']');
    }
    bool isEmpty() const override { return false; }
};

QWidget *control(QWidget &window, const char *name)
{
    return window.findChild<QWidget *>(QString::fromLatin1(name));
}

// Every shown text and the percent at its widest are whole, and the window with a frame
// fits on a 1024 x 768 screen.
void verifyEverythingFits(frmVerloom &window)
{
    for (const Shown &shown : Texts) {
        const QWidget *widget = control(window, shown.name.constData());
        QVERIFY2(cutOff(widget).isEmpty(), qPrintable(cutOff(widget)));
    }
    const QWidget *label = control(window, "lblDAQ");
    QVERIFY2(cutOff(label).isEmpty(), qPrintable(cutOff(label)));
    const QWidget *percent = control(window, "lblPercent");
    const QString widest = frmVerloom::percentCaption(100);
    QVERIFY2(cutOff(percent, widest).isEmpty(), qPrintable(cutOff(percent, widest)));
    // In logical pixels: at scale 1 a 1024 x 768 screen, at scale 2 one twice as dense.
    QVERIFY2(window.width() <= 1024 - 80 && window.height() <= 768 - 100,
             qPrintable(QStringLiteral("%1x%2").arg(window.width()).arg(window.height())));
}

} // namespace

class LanguageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void catalogueChosen_data();
    void catalogueChosen();
    void cLocale_data();
    void cLocale();
    void shipped();
    void translatedWindow_data();
    void translatedWindow();
    void pseudoLanguageFits();
    void englishExact();
    void textSize_data();
    void textSize();
};

void LanguageTest::catalogueChosen_data()
{
    QTest::addColumn<QStringList>("uiLanguages");
    QTest::addColumn<QString>("catalogue");
    const auto row = [](const char *name, QStringList wanted, const char *catalogue) {
        QTest::newRow(name) << wanted << QString::fromLatin1(catalogue);
    };
    row("German, Germany", {QStringLiteral("de-DE"), QStringLiteral("de")}, "de");
    row("German, Austria", {QStringLiteral("de-AT")}, "de");
    row("French, Canada", {QStringLiteral("fr-CA")}, "fr");
    row("Portuguese, Brazil", {QStringLiteral("pt-BR")}, "pt_BR");
    row("Portuguese alone means Brazil's", {QStringLiteral("pt")}, "pt_BR");
    row("Portuguese, Portugal: no catalogue", {QStringLiteral("pt-PT")}, "");
    row("Chinese, simplified", {QStringLiteral("zh-Hans-CN")}, "zh_CN");
    row("Chinese alone", {QStringLiteral("zh")}, "zh_CN");
    row("Chinese, traditional: no catalogue", {QStringLiteral("zh-Hant-TW")}, "");
    row("Arabic, Egypt", {QStringLiteral("ar-EG")}, "ar");
    row("English first wins", {QStringLiteral("en-US"), QStringLiteral("de-DE")}, "");
    row("English, Britain", {QStringLiteral("en-GB")}, "");
    row("Hebrew, no catalogue, then German", {QStringLiteral("he-IL"), QStringLiteral("de-DE")},
        "de");
    row("nothing known", {QStringLiteral("xx")}, "");
    row("none", {}, "");
}

void LanguageTest::catalogueChosen()
{
    QFETCH(QStringList, uiLanguages);
    QFETCH(QString, catalogue);
    QCOMPARE(catalogueFor(uiLanguages, Shipped), catalogue);
}

void LanguageTest::cLocale_data()
{
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lcMessages");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<bool>("isC");
    QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << true;
    QTest::newRow("LANG=C") << QByteArray() << QByteArray() << QByteArray("C") << true;
    QTest::newRow("LANG=C.UTF-8") << QByteArray() << QByteArray() << QByteArray("C.UTF-8") << true;
    QTest::newRow("LANG=POSIX") << QByteArray() << QByteArray() << QByteArray("POSIX") << true;
    QTest::newRow("LANG=de_DE.UTF-8")
        << QByteArray() << QByteArray() << QByteArray("de_DE.UTF-8") << false;
    QTest::newRow("LC_ALL=C over LANG=de")
        << QByteArray("C") << QByteArray() << QByteArray("de_DE.UTF-8") << true;
    QTest::newRow("LC_MESSAGES=C over LANG=de")
        << QByteArray() << QByteArray("C") << QByteArray("de_DE.UTF-8") << true;
    QTest::newRow("LC_ALL=de over LC_MESSAGES=C")
        << QByteArray("de_DE.UTF-8") << QByteArray("C") << QByteArray() << false;
}

void LanguageTest::cLocale()
{
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcMessages);
    QFETCH(QByteArray, lang);
    QFETCH(bool, isC);
    QCOMPARE(messagesLocaleIsC(lcAll, lcMessages, lang), isC);
}

void LanguageTest::shipped()
{
    QCOMPARE(shippedCatalogues(), Shipped);
}

void LanguageTest::translatedWindow_data()
{
    QTest::addColumn<QString>("catalogue");
    for (const QString &catalogue : Shipped)
        QTest::newRow(qPrintable(catalogue)) << catalogue;
}

void LanguageTest::translatedWindow()
{
    QFETCH(QString, catalogue);
    // The English as the program shows it now, whatever the sources say: a text changed
    // there and not yet translated shows as this English.
    QHash<QByteArray, QString> english;
    {
        frmVerloom window(noFolder());
        for (const Shown &shown : Texts)
            english.insert(shown.name, captionOf(control(window, shown.name.constData())));
    }
    const QString englishPercent = frmVerloom::percentCaption(100);
    const QString englishReason = changedByAnother();

    const Translations translations(catalogue);
    QVERIFY(translations.installed());
    // Qt's own texts (the message box's button) in the same language: from the system's
    // Qt translations on Linux, built into the program on Windows.
    QVERIFY(translations.qtInstalled());

    frmVerloom window(noFolder());
    for (const Shown &shown : Texts) {
        if (shown.name == "selectCard")
            continue; // "OK" is a word of many languages
        QVERIFY2(captionOf(control(window, shown.name.constData())) != english.value(shown.name),
                 shown.name.constData());
    }
    // OK's spoken name is its caption without the access key: neither "&" nor "(O)".
    const QString okName = QAccessible::queryAccessibleInterface(control(window, "selectCard"))
                               ->text(QAccessible::Name);
    QVERIFY2(
        !okName.isEmpty() && !okName.contains(QLatin1Char('&')) &&
            !okName.contains(QRegularExpression(QStringLiteral("[(\\x{FF08}]\\w[)\\x{FF09}]"))),
        qPrintable(okName));
    QVERIFY(frmVerloom::percentCaption(100) != englishPercent);
    // The store's own reasons, which the failure message shows and a screen reader reads.
    QVERIFY(changedByAnother() != englishReason);
    verifyEverythingFits(window);

    // Right to left, the design is mirrored: the options and the label stand at the right,
    // each option's circle right of its text.
    const bool rtl = catalogue == QLatin1String("ar");
    QCOMPARE(window.layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
    const QWidget *frame = control(window, "fraDAQCards");
    for (CardKind kind : AllCardKinds) {
        const QByteArray objectName = "cardOpt" + QByteArray::number(cardIndex(kind));
        const char *name = objectName.constData();
        auto *option = static_cast<QRadioButton *>(control(window, name));
        QStyleOptionButton style;
        style.initFrom(option);
        style.text = option->text();
        const QRect circle =
            option->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &style, option);
        const QRect text =
            option->style()->subElementRect(QStyle::SE_RadioButtonContents, &style, option);
        QVERIFY2(rtl ? circle.left() > text.left() : circle.left() < text.left(), name);
        // The circles stand in a column at the group's leading edge.
        const int circleInFrame = option->x() + circle.center().x();
        QVERIFY2(rtl ? circleInFrame > frame->width() * 3 / 4 : circleInFrame < frame->width() / 4,
                 name);
    }
    const QWidget *label = control(window, "lblDAQ");
    QCOMPARE(label->geometry().center().x() > window.width() / 2, rtl);
}

void LanguageTest::pseudoLanguageFits()
{
    PseudoTranslator pseudo;
    QCoreApplication::installTranslator(&pseudo);
    frmVerloom window(noFolder());
    QCoreApplication::removeTranslator(&pseudo);
    const QString caption = captionOf(control(window, "cardOpt1"));
    QVERIFY2(caption.startsWith(QStringLiteral("[É")) && caption.contains(QChar(0x0303)),
             qPrintable(caption));
    QVERIFY(caption.size() >= 14 * qsizetype(qstrlen(cardfile::Families[1].caption)) / 10);
    verifyEverythingFits(window);
}

void LanguageTest::englishExact()
{
    // No catalogue for English: nothing is installed, and Qt's own texts stay too.
    const Translations english{QString()};
    QVERIFY(!english.installed());
    QVERIFY(!english.qtInstalled());
    QCOMPARE(QCoreApplication::translate("QGuiApplication", "QT_LAYOUT_DIRECTION"),
             QStringLiteral("QT_LAYOUT_DIRECTION"));
    frmVerloom window(noFolder());
    QCOMPARE(window.layoutDirection(), Qt::LeftToRight);
    for (const Shown &shown : Texts)
        QCOMPARE(captionOf(control(window, shown.name.constData())),
                 QString::fromLatin1(shown.english));
    QCOMPARE(frmVerloom::percentCaption(7), QStringLiteral("7  %  completed"));
    QCOMPARE(control(window, "selectCard")->accessibleDescription(),
             QStringLiteral("Stores NI - M Series Cards (PCI-6220 / PCI-6250) as the DAQ card "
                            "family of this machine."));
}

void LanguageTest::textSize_data()
{
    QTest::addColumn<double>("system");
    QTest::addColumn<int>("percent");
    QTest::addColumn<double>("shown");
    QTest::newRow("normal size") << 9.0 << 100 << 9.0;
    QTest::newRow("150 %, the system font not scaled") << 9.0 << 150 << 13.5;
    QTest::newRow("150 %, Windows scaled it already") << 13.5 << 150 << 13.5;
    QTest::newRow("150 %, Wine's 8-point font") << 8.0 << 150 << 12.0;
    QTest::newRow("150 %, an operator's own 12-point font") << 12.0 << 150 << 18.0;
    QTest::newRow("225 %, the largest") << 9.0 << 225 << 20.25;
    QTest::newRow("above the largest") << 9.0 << 300 << 20.25;
    QTest::newRow("below normal") << 9.0 << 50 << 9.0;
}

void LanguageTest::textSize()
{
    QFETCH(double, system);
    QFETCH(int, percent);
    QFETCH(double, shown);
    QCOMPARE(textPointSize(system, percent), shown);
}

QTEST_MAIN(LanguageTest)
#include "tst_language.moc"
