#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QRect>

class QWidget;

// Where the window goes, decided once: before it is first shown, at its designed place,
// or moved just enough to lie wholly on the screen where it would not fit there; kept
// there as it comes on the screen and once more when the real frame is first known, as
// long as nobody has moved the window. Where the platform tells that nothing will frame
// the window, the first place is final.
// Afterwards the window is the operator's: moves, sizes, monitors and minimize stand.
// Only a maximize or full screen, which the window never asks for, is undone, once per
// request; a desktop that insists wins.
class Placement : public QObject
{
    Q_OBJECT

public:
    // Watches `window`, whose designed place and client size are `designed`.
    Placement(QWidget *window, QRect designed);

    // Gives the window its designed size, at its designed place kept on the screen.
    void placeAtStart();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPoint designedPlace() const;
    void correct();
    void undoEnlarged();

    QWidget *window;
    QRect designed;
    QPoint placedAt;      // where the window was last put
    bool shown = false;   // on the screen
    bool framed = false;  // the real frame is known: the window is the operator's
    QElapsedTimer undone; // since the last maximize undone
};
