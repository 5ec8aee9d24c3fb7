#include "SpokenDisplay.h"

#include <QLabel>
#include <QProgressBar>

namespace
{

SpokenDisplay *current = nullptr;

} // namespace

SpokenDisplay::SpokenDisplay(QProgressBar *bar_, QLabel *percent_)
    : bar(bar_), percent(percent_), previous(QAccessible::installUpdateHandler(filter))
{
    current = this;
}

SpokenDisplay::~SpokenDisplay()
{
    current = nullptr;
    QAccessible::installUpdateHandler(previous);
}

double speakingSeconds(const QString &text)
{
    // espeak-ng, the voice Orca and NVDA speak with unless told otherwise, speaks 175 words
    // a minute by default (espeak-ng(1), its -s option). Words counted as reading rates
    // count them, five characters each; and half a second for the voice to begin and to
    // end the sentence. A Chinese or Japanese character is a syllable or more, a Korean
    // one a syllable: timed by what espeak-ng takes for our sentences (tst_accessibility).
    constexpr double WordsPerMinute = 175;
    constexpr double CharactersPerWord = 5;
    constexpr double BeginAndEnd = 0.5;
    constexpr double HanOrKana = 0.4;
    constexpr double Hangul = 0.2;
    double seconds = BeginAndEnd;
    for (const char32_t point : text.toUcs4()) {
        switch (QChar::script(point)) {
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
            seconds += HanOrKana;
            break;
        case QChar::Script_Hangul:
            seconds += Hangul;
            break;
        default:
            seconds += 1 / (WordsPerMinute * CharactersPerWord / 60);
        }
    }
    return seconds;
}

void SpokenDisplay::announceStart(const QString &text)
{
    announce(bar->window(), bar, text, true);
}

void SpokenDisplay::announceEnd(const QString &text)
{
    announce(bar->window(), bar, text);
}

void SpokenDisplay::forward(QAccessibleEvent *event)
{
    // Onward to whoever handled updates before, or to the platform's screen-reader bridge
    // (which Qt calls only while no handler is installed).
    if (current && current->previous) {
        current->previous(event);
        return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(filter);
}

void SpokenDisplay::filter(QAccessibleEvent *event)
{
    const SpokenDisplay *display = current;
    if (!display)
        return forward(event);
    const QObject *object = event->object();
    // A value change that carries text is an announcement, not a step of the bar.
    const bool stepOfBar =
        object == display->bar && event->type() == QAccessible::ValueChanged &&
        static_cast<QAccessibleValueChangeEvent *>(event)->value().typeId() != QMetaType::QString;
    const bool stepOfLabel =
        object == display->percent && event->type() == QAccessible::NameChanged;
    if (!stepOfBar && !stepOfLabel)
        forward(event);
}
