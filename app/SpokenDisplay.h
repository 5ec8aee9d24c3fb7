#pragma once

#include <QAccessible>
#include <QString>

class QLabel;
class QProgressBar;
class QWidget;

// What screen readers hear of the "Configuring DAQ Card ..." display. The bar moves
// through 101 steps in about 1.5 seconds, far faster than anyone can speak them: a screen
// reader still working through them spoke past the program's end. While a SpokenDisplay
// exists, the bar's progress and the percent label's caption reach screen readers only
// every tenth of the way; everything else passes unchanged.
class SpokenDisplay
{
public:
    SpokenDisplay(QProgressBar *bar, QLabel *percent);
    ~SpokenDisplay();
    SpokenDisplay(const SpokenDisplay &) = delete;
    SpokenDisplay &operator=(const SpokenDisplay &) = delete;

    // Has screen readers say `text` at once, the last thing they hear of the display.
    void announceEnd(const QString &text);

private:
    static void filter(QAccessibleEvent *event);
    static void forward(QAccessibleEvent *event);

    QProgressBar *bar;
    QLabel *percent;
    QAccessible::UpdateHandler previous;
};

// The platform's half: how the end of the display reaches screen readers, from the bar or
// from the percent label, and whether progress goes to them as spoken text rather than as
// numbers.
void announceEnd(QProgressBar *bar, QLabel *percent, const QString &text);
extern const bool ProgressAsText;
