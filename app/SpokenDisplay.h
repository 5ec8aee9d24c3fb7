#pragma once

#include <QAccessible>
#include <QString>

class QLabel;
class QProgressBar;
class QWidget;

// What screen readers hear of the "Configuring DAQ Card ..." display. The bar moves
// through 101 steps in about 1.5 seconds, and the program ends half a second later: too
// short for any of its progress to be spoken. While a SpokenDisplay exists, the bar's
// progress and the percent label's caption do not reach screen readers at all; they hear
// the display's start and its end, said in words, and everything else unchanged.
class SpokenDisplay
{
public:
    SpokenDisplay(QProgressBar *bar, QLabel *percent);
    ~SpokenDisplay();
    SpokenDisplay(const SpokenDisplay &) = delete;
    SpokenDisplay &operator=(const SpokenDisplay &) = delete;

    // Has screen readers say `text` as the display begins, and take the keyboard focus
    // away from OK.
    void announceStart(const QString &text);
    // Has screen readers say `text`, the last thing they hear of the display.
    void announceEnd(const QString &text);

private:
    static void filter(QAccessibleEvent *event);
    static void forward(QAccessibleEvent *event);

    QProgressBar *bar;
    QLabel *percent;
    QAccessible::UpdateHandler previous;
};

// How long a screen reader's voice at its usual pace, 175 words a minute, takes to say
// `text`.
double speakingSeconds(const QString &text);

// The platform's half: how `text` reaches screen readers from `window` at once, and takes
// the keyboard focus there; with no text, where the platform's announcements hold the
// focus, it takes it to a place that says nothing. `bar` is the display's progress bar, which on
// some platforms speaks for the window; `start` tells the display's first words from later ones.
void announce(QWidget *window, QProgressBar *bar, const QString &text, bool start = false);
