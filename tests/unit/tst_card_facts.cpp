// The card-type file's facts where they cannot be included: the Debian question and its
// translations, the Debian scripts and the benchmark's peer say what store/CardFacts.h
// says. A family added, renamed or reordered there and not here fails.

#include "CardFacts.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <QXmlStreamReader>

namespace
{

// The source file at `relative`, or a null string where there is none.
QString source(const QString &relative)
{
    QFile file(QStringLiteral(VERLOOM_SOURCE_DIR "/") + relative);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QStringList tokens()
{
    QStringList list;
    for (const cardfile::Family &family : cardfile::Families)
        list << QString::fromLatin1(family.token);
    return list;
}

QStringList captions()
{
    QStringList list;
    for (const cardfile::Family &family : cardfile::Families)
        list << QString::fromUtf8(family.caption);
    return list;
}

// The value of the field `name` of the debconf template.
QString templateField(const QString &name)
{
    const QRegularExpression field(QStringLiteral("^%1: (.*)$").arg(name),
                                   QRegularExpression::MultilineOption);
    return field.match(source(QStringLiteral("packaging/debian/templates"))).captured(1);
}

// The window's finished translations of the captions in `language` (an unfinished or
// vanished one is no translation: the window shows the English).
QHash<QString, QString> windowCaptions(const QString &language)
{
    QXmlStreamReader xml(source(QStringLiteral("translations/verloom_%1.ts").arg(language)));
    QHash<QString, QString> result;
    QString context, text;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            text = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation") &&
                   context == QLatin1String("CardKind")) {
            const bool finished = xml.attributes().value(QLatin1String("type")).isEmpty();
            const QString translation = xml.readElementText();
            if (finished)
                result.insert(text, translation);
        }
    }
    return result;
}

// The text of a PO string's quoted lines, joined, with \" and \\ undone.
QString poString(const QStringList &quoted)
{
    QString text;
    for (const QString &line : quoted)
        text += line.mid(1, line.size() - 2);
    return text.replace(QLatin1String("\\\""), QLatin1String("\""))
        .replace(QLatin1String("\\\\"), QLatin1String("\\"));
}

// What the catalogue `po` says for `msgid` as debconf uses it: a null string where the
// entry is missing or fuzzy (msgmerge writes the flag before the previous msgid lines,
// "#| msgid ..."), an empty one where it is untranslated.
QString poTranslation(const QString &po, const QString &msgid)
{
    for (const QString &entry : po.split(QLatin1String("\n\n"))) {
        bool fuzzy = false;
        QStringList id, str;
        QStringList *open = nullptr;
        for (const QString &line : entry.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("#,")) && line.contains(QLatin1String("fuzzy"))) {
                fuzzy = true;
            } else if (line.startsWith(QLatin1String("msgid "))) {
                open = &id;
                id << line.mid(6);
            } else if (line.startsWith(QLatin1String("msgstr "))) {
                open = &str;
                str << line.mid(7);
            } else if (line.startsWith(QLatin1Char('"')) && open) {
                *open << line;
            }
        }
        if (!id.isEmpty() && poString(id) == msgid)
            return fuzzy ? QString() : poString(str);
    }
    return QString();
}

} // namespace

class CardFactsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void debconfQuestion();
    void debconfTranslations_data();
    void debconfTranslations();
    void scripts_data();
    void scripts();
};

// The question offers the families as the window does, in its order, and stores their tokens.
void CardFactsTest::debconfQuestion()
{
    QCOMPARE(templateField(QStringLiteral("Choices-C")),
             (QStringList{QStringLiteral("ask")} + tokens()).join(QStringLiteral(", ")));
    QCOMPARE(
        templateField(QStringLiteral("__Choices")),
        (QStringList{QStringLiteral("Ask the operator")} + captions()).join(QStringLiteral(", ")));
}

// In every language the question's families read as the window's.
void CardFactsTest::debconfTranslations_data()
{
    QTest::addColumn<QString>("language");
    for (const QString &language : QStringLiteral(VERLOOM_SHIPPED).split(QLatin1Char(',')))
        QTest::newRow(qPrintable(language)) << language;
}

void CardFactsTest::debconfTranslations()
{
    QFETCH(QString, language);
    const QString po = source(QStringLiteral("packaging/debian/po/%1.po").arg(language));
    QVERIFY2(!po.isNull(),
             qPrintable(QStringLiteral("no packaging/debian/po/%1.po (debconf-updatepo, "
                                       "msginit)")
                            .arg(language)));
    const QHash<QString, QString> window = windowCaptions(language);
    // po2debconf drops the whole translated question where one choice is missing, empty or
    // fuzzy: every one is translated, and each family as the window translates it.
    QVERIFY2(!poTranslation(po, QStringLiteral("Ask the operator")).isEmpty(), "Ask the operator");
    for (const QString &caption : captions()) {
        QVERIFY2(!window.value(caption).isEmpty(), qPrintable(caption));
        QCOMPARE(poTranslation(po, caption), window.value(caption));
        // debconf separates the choices by commas.
        QVERIFY(!window.value(caption).contains(QLatin1Char(',')));
    }
}

// Each script that names the families names all of them, and no other; each that writes
// the file writes the token and the line end.
void CardFactsTest::scripts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("casesOnTokens"); // a shell case arm "NI | EXACQ | MNI)"
    QTest::addColumn<bool>("showsCaptions");
    QTest::addColumn<bool>("writesLine");
    QTest::newRow("the question's script") << "packaging/debian/config" << true << false << false;
    QTest::newRow("the preset's script") << "packaging/debian/postinst" << true << false << true;
    QTest::newRow("the benchmark's peer") << "bench/peer-job.sh" << false << true << true;
    QTest::newRow("the benchmark") << "bench/run" << false << true << false;
}

void CardFactsTest::scripts()
{
    QFETCH(QString, path);
    QFETCH(bool, casesOnTokens);
    QFETCH(bool, showsCaptions);
    QFETCH(bool, writesLine);
    const QString script = source(path);
    if (casesOnTokens) {
        const QRegularExpression arm(QStringLiteral("\\b([A-Z]+(?: \\| [A-Z]+)+)\\)"));
        QStringList arms;
        for (const QRegularExpressionMatch &match : arm.globalMatch(script))
            arms << match.captured(1);
        QVERIFY(!arms.isEmpty());
        for (const QString &found : arms)
            QCOMPARE(found, tokens().join(QStringLiteral(" | ")));
        QVERIFY(script.contains(QLatin1Char('/') + QLatin1String(cardfile::FileName)));
    }
    if (showsCaptions) {
        for (const QString &caption : captions())
            QVERIFY2(script.contains(QLatin1Char('"') + caption + QLatin1Char('"')),
                     qPrintable(caption));
    }
    if (path.startsWith(QLatin1String("bench/peer"))) {
        // The peer's case arms ("Exacq*) token=EXACQ ;;"), in order: the first whose
        // pattern matches a family's caption gives that family's token.
        QList<std::pair<QRegularExpression, QString>> arms;
        const QRegularExpression arm(QStringLiteral("^\\s*(\\S.*)\\)\\s*token=([A-Z]+)"),
                                     QRegularExpression::MultilineOption);
        for (const QRegularExpressionMatch &match : arm.globalMatch(script)) {
            QString glob = match.captured(1);
            glob.replace(QLatin1String("\\ "), QLatin1String(" "));
            QString pattern;
            for (const QChar c : std::as_const(glob))
                pattern += c == QLatin1Char('*') ? QStringLiteral(".*")
                                                 : QRegularExpression::escape(QString(c));
            arms.append({QRegularExpression(QRegularExpression::anchoredPattern(pattern)),
                         match.captured(2)});
        }
        for (const cardfile::Family &family : cardfile::Families) {
            QString given;
            for (const auto &[pattern, token] : std::as_const(arms))
                if (given.isEmpty() && pattern.match(QString::fromUtf8(family.caption)).hasMatch())
                    given = token;
            QCOMPARE(given, QString::fromLatin1(family.token));
        }
    }
    if (writesLine) {
        // The line end as printf's format spells it.
        QString end = QString::fromLatin1(cardfile::LineEnd);
        end.replace(QLatin1Char('\r'), QLatin1String("\\r"))
            .replace(QLatin1Char('\n'), QLatin1String("\\n"));
        QVERIFY(script.contains(QLatin1String("printf '%s") + end + QLatin1Char('\'')));
    }
}

QTEST_GUILESS_MAIN(CardFactsTest)
#include "tst_card_facts.moc"
