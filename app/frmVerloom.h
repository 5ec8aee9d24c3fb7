#pragma once

#include "CardKind.h"
#include "CardTypeFile.h"

#include <QWidget>

#include <array>

class Placement;
class QButtonGroup;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

// The selector window: the card kinds as one group of option buttons and an OK button
// that stores the selected kind and runs the "Configuring DAQ Card ..." display. Its name
// and its controls' object names (selectCard, fraDAQCards, cardOpt0 to cardOpt2, one for
// each kind, ProgressBarDAQ, lblDAQ, lblPercent) are fixed: tests and screen readers find
// them by them.
class frmVerloom : public QWidget
{
    Q_OBJECT

public:
    // `folder` is where OK stores the card-type file (the executable's folder).
    explicit frmVerloom(CardTypeFolder folder);

    // Selects the option of `kind`; the other two clear.
    void selectKind(CardKind kind);
    // The kind whose option is selected.
    CardKind selectedKind() const;
    // The factor every designed rectangle was scaled by so that each caption fits.
    double layoutFactor() const { return k; }

    // The caption of the percent label after the pass for `percent`.
    static QString percentCaption(int percent);

Q_SIGNALS:
    // The choice is saved and the display has run to its end: the program ends now.
    void configured();
    // The window was closed before a choice was saved.
    void closedWithoutSaving();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Load();
    void selectCard_Click();
    double fittingLayoutFactor() const;
    // The window's designed client size, scaled by the layout factor.
    QSize clientSize() const;
    void placeControls();
    void selectionChanged();
    void describeOk();
    // -1, 1 or 0: where an arrow key moves the selection among the options.
    int arrowStep(const QKeyEvent &key) const;
    void moveSelection(int from, int step);
    // With a screen reader: says that closing stored nothing, then ends the program.
    void sayNothingStoredAndEnd();

    enum class State { Choosing, Closing, Configuring, Ended };

    const CardTypeFolder folder;
    State state = State::Choosing;
    double k = 1.0;
    Placement *placement = nullptr;

    QPushButton *selectCard;
    QGroupBox *fraDAQCards;
    std::array<QRadioButton *, AllCardKinds.size()> cardOpt;
    QButtonGroup *cardGroup;
    QProgressBar *ProgressBarDAQ;
    QLabel *lblDAQ;
    QLabel *lblPercent;
};
