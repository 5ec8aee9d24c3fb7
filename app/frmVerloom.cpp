#include "frmVerloom.h"

#include "AccessibleParts.h"
#include "FineTimer.h"
#include "Geometry.h"
#include "ModAPI.h"
#include "Placement.h"
#include "SpokenDisplay.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>

#include <algorithm>

#include "icons/verloom16.xpm"
#include "icons/verloom32.xpm"

namespace
{

// The designed layout, in twips. Option buttons are placed within the frame.
constexpr QSize ClientTwips{4590, 2570};
constexpr QPoint WindowTopLeftTwips{6000, 4000};
constexpr QRect SelectCardTwips{120, 2000, 4335, 490};
constexpr QRect FrameTwips{120, 120, 4335, 1815};
constexpr std::array<QRect, AllCardKinds.size()> OptionTwips{{
    {250, 360, 2895, 255},
    {250, 840, 3960, 195},
    {250, 1320, 3495, 255},
}};
// The design places three options. A fourth family needs a designed place here, room for
// it in FrameTwips and ClientTwips (and the controls below moved down), and its row in
// tst_window's design table; the build stops until every option has a place.
constexpr bool everyOptionPlaced()
{
    for (const QRect &place : OptionTwips) {
        if (place.isEmpty())
            return false;
    }
    return true;
}
static_assert(everyOptionPlaced(),
              "each card family needs its option's place in OptionTwips (frmVerloom.cpp)");
constexpr QRect ProgressTwips{120, 2000, 4335, 225};
constexpr QRect LblDAQTwips{200, 2300, 2400, 255};
constexpr QRect LblPercentTwips{2700, 2300, 1600, 255};

constexpr float StepPause = 0.015f;
constexpr float EndPause = 0.5f;
// Long enough for a window manager's grab of the closing keys to end.
constexpr float GrabPause = 0.3f;

// The room an option button needs to show its indicator and its whole caption. Its
// sizeHint() would also reserve padding the design never had, around a text that fits.
QSize optionNeeds(const QRadioButton *option)
{
    const QStyle *style = option->style();
    const QSize text = option->fontMetrics().size(Qt::TextShowMnemonic, option->text());
    const int indicatorWidth =
        style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, option);
    const int indicatorHeight =
        style->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, option);
    const int spacing = style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, option);
    return {indicatorWidth + spacing + text.width(), std::max(indicatorHeight, text.height())};
}

// What a blind operator hears first of a failed save: what happened and what they can do.
QString plainFailure(SaveProblem problem)
{
    switch (problem) {
    case SaveProblem::NotAllowed:
        //: Shown in the message of a failed save and spoken first by a screen reader: what the
        //: operator can do. "The card type file" is the file the acquisition system reads.
        return frmVerloom::tr("The card type was not saved. This account may not change the "
                              "card type file or its folder. Ask the administrator.");
    case SaveProblem::ReadOnlyMedium:
        //: Shown in the message of a failed save and spoken first by a screen reader: what the
        //: operator can do. "The card type file" is the file the acquisition system reads.
        return frmVerloom::tr("The card type was not saved. The card type file is on a "
                              "read-only disk or file system. Ask the administrator.");
    case SaveProblem::InUse:
        //: Shown in the message of a failed save and spoken first by a screen reader: what the
        //: operator can do. "The card type file" is the file the acquisition system reads.
        return frmVerloom::tr("The card type was not saved. The card type file is in use by "
                              "another program. Try again in a moment, or ask the "
                              "administrator.");
    case SaveProblem::NotAFile:
        //: Shown in the message of a failed save and spoken first by a screen reader: what the
        //: operator can do. "The card type file" is the file the acquisition system reads.
        return frmVerloom::tr("The card type was not saved. Something that is not a file "
                              "stands in the card type file's place. Ask the administrator.");
    case SaveProblem::Other:
        break;
    }
    //: Shown in the message of a failed save and spoken first by a screen reader: what the
    //: operator can do. "The card type file" is the file the acquisition system reads.
    return frmVerloom::tr("The card type was not saved. Try again, or ask the administrator.");
}

QIcon programIcon()
{
    QIcon icon;
    icon.addPixmap(QPixmap(verloom16_xpm));
    icon.addPixmap(QPixmap(verloom32_xpm));
    return icon;
}

} // namespace

frmVerloom::frmVerloom(CardTypeFolder folder_)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      folder(std::move(folder_))
{
    installAccessibleParts();
    setObjectName(QStringLiteral("frmVerloom"));
    setWindowTitle(QStringLiteral("Verloom"));
    setWindowIcon(programIcon());

    //: The button that stores the selected family; & marks the access key (Alt+letter).
    //: Where your language writes the key after the word, "(&O)" in ASCII or full-width
    //: brackets: a screen reader leaves it out.
    selectCard = new QPushButton(tr("&OK"), this);
    selectCard->setObjectName(QStringLiteral("selectCard"));
    selectCard->setAccessibleName(spokenName(selectCard->text()));
    // Enter and keypad Enter press OK while it has the focus, as Space does; it is
    // never the window's default button, so Enter elsewhere does nothing.
    selectCard->setAutoDefault(true);
    //: The caption of the group of the three card families. Ostrel is the name of the
    //: acquisition system these cards serve (not their maker); DAQ: data acquisition.
    fraDAQCards = new QGroupBox(tr("Ostrel DAQ Cards :"), this);
    fraDAQCards->setObjectName(QStringLiteral("fraDAQCards"));
    cardGroup = new QButtonGroup(this);
    for (CardKind kind : AllCardKinds) {
        const int index = cardIndex(kind);
        auto *option = new QRadioButton(cardCaption(kind), fraDAQCards);
        option->setObjectName(QStringLiteral("cardOpt%1").arg(index));
        cardGroup->addButton(option, index);
        // Each option tells its place, as the option buttons of other toolkits do.
        //: Spoken by a screen reader after an option: its place among the options.
        option->setAccessibleDescription(tr("%1 of %2").arg(index + 1).arg(AllCardKinds.size()));
        option->installEventFilter(this);
        cardOpt[std::size_t(index)] = option;
    }
    cardOpt[cardIndex(CardKind::NiMSeries)]->setChecked(true);
    ProgressBarDAQ = new QProgressBar(this);
    ProgressBarDAQ->setObjectName(QStringLiteral("ProgressBarDAQ"));
    ProgressBarDAQ->setRange(0, 100);
    ProgressBarDAQ->setValue(0);
    ProgressBarDAQ->setTextVisible(false);
    // It takes the focus once shown, so a screen reader reads it, named by its label.
    ProgressBarDAQ->setFocusPolicy(Qt::TabFocus);
    //: The label of the progress display shown for about two seconds after OK.
    lblDAQ = new QLabel(tr("Configuring DAQ Card ..."), this);
    lblDAQ->setObjectName(QStringLiteral("lblDAQ"));
    lblDAQ->setBuddy(ProgressBarDAQ);
    ProgressBarDAQ->setAccessibleName(lblDAQ->text());
    lblPercent = new QLabel(QStringLiteral("Label1"), this);
    lblPercent->setObjectName(QStringLiteral("lblPercent"));
    ProgressBarDAQ->hide();
    lblDAQ->hide();
    lblPercent->hide();

    QWidget *previous = selectCard;
    for (QRadioButton *option : cardOpt) {
        setTabOrder(previous, option);
        previous = option;
    }
    selectCard->setFocus();

    selectCard->installEventFilter(this);
    connect(selectCard, &QPushButton::clicked, this, &frmVerloom::selectCard_Click);
    connect(cardGroup, &QButtonGroup::idToggled, this, &frmVerloom::selectionChanged);
    selectionChanged();

    k = fittingLayoutFactor();
    placeControls();
    Load();
}

void frmVerloom::selectionChanged()
{
    // Tab enters an option group at its selected option, as operators know it from other
    // programs; the arrow keys then move the selection within the group.
    for (QRadioButton *option : cardOpt)
        option->setFocusPolicy(option->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    describeOk();
}

void frmVerloom::describeOk()
{
    // What a sighted operator sees at a glance, a screen reader says at the start, before
    // anything is pressed, after the focused OK: which card OK would store, and what for.
    // On OK alone: some screen readers read the window's description as it opens, others
    // never, and none should hear the card twice.
    //: Spoken by a screen reader after "OK button", as the window opens and whenever OK
    //: takes the focus; %1 is the selected card family.
    selectCard->setAccessibleDescription(
        tr("Stores %1 as the DAQ card family of this machine.").arg(cardCaption(selectedKind())));
}

bool frmVerloom::eventFilter(QObject *watched, QEvent *event)
{
    // Once OK has been heard after a failed save's message, it is described again.
    if (watched == selectCard && event->type() == QEvent::FocusOut &&
        selectCard->accessibleDescription().isEmpty())
        describeOk();
    if (event->type() == QEvent::KeyPress) {
        const auto option = std::find(cardOpt.cbegin(), cardOpt.cend(), watched);
        const int step = option == cardOpt.cend() ? 0 : arrowStep(*static_cast<QKeyEvent *>(event));
        if (step != 0) {
            moveSelection(int(option - cardOpt.cbegin()), step);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

int frmVerloom::arrowStep(const QKeyEvent &key) const
{
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return 0;
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    switch (key.key()) {
    case Qt::Key_Up:
        return -1;
    case Qt::Key_Down:
        return 1;
    case Qt::Key_Left:
        return mirrored ? 1 : -1;
    case Qt::Key_Right:
        return mirrored ? -1 : 1;
    default:
        return 0;
    }
}

void frmVerloom::moveSelection(int from, int step)
{
    // The arrows go round the options, as in the option groups of Windows and GTK: past
    // the last comes the first, so every press selects an option and a screen reader
    // says which.
    const int count = int(cardOpt.size());
    QRadioButton *next = cardOpt[std::size_t((from + step + count) % count)];
    next->setChecked(true);
    next->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

QString frmVerloom::percentCaption(int percent)
{
    //: The display's progress, shown beside it; %1 is the number.
    return tr("%1  %  completed").arg(percent);
}

void frmVerloom::selectKind(CardKind kind)
{
    cardOpt[std::size_t(cardIndex(kind))]->setChecked(true);
}

CardKind frmVerloom::selectedKind() const
{
    // The group is exclusive and starts with an option checked, so one always is.
    return cardKindAt(cardGroup->checkedId()).value_or(CardKind::NiMSeries);
}

double frmVerloom::fittingLayoutFactor() const
{
    // The design was drawn for a small system font; at today's default fonts some
    // captions need more room. Every rectangle grows by the one factor that makes the
    // tightest caption fit, so the proportions of the design stay as they were.
    double factor = 1.0;
    const auto fit = [&factor](const QSize &needed, const QRect &twips) {
        factor = std::max(factor, growthNeeded(needed, twips));
    };
    fit(selectCard->sizeHint(), SelectCardTwips);
    fit(fraDAQCards->minimumSizeHint(), FrameTwips);
    for (std::size_t i = 0; i < cardOpt.size(); ++i)
        fit(optionNeeds(cardOpt[i]), OptionTwips[i]);
    fit(lblDAQ->sizeHint(), LblDAQTwips);
    fit(lblPercent->fontMetrics().size(0, percentCaption(100)), LblPercentTwips);
    return factor;
}

QSize frmVerloom::clientSize() const
{
    return {toPixels(ClientTwips.width(), k), toPixels(ClientTwips.height(), k)};
}

void frmVerloom::placeControls()
{
    // In a language written right to left the design is mirrored within each parent, as
    // the style mirrors everything it draws.
    const auto place = [this](QWidget *control, const QRect &twips, const QRect &parent) {
        control->setGeometry(QStyle::visualRect(layoutDirection(), parent, toPixels(twips, k)));
    };
    const QRect client({}, clientSize());
    place(selectCard, SelectCardTwips, client);
    place(fraDAQCards, FrameTwips, client);
    for (std::size_t i = 0; i < cardOpt.size(); ++i)
        place(cardOpt[i], OptionTwips[i], QRect({}, fraDAQCards->size()));
    place(ProgressBarDAQ, ProgressTwips, client);
    place(lblDAQ, LblDAQTwips, client);
    place(lblPercent, LblPercentTwips, client);
}

void frmVerloom::Load()
{
    // The position is a place on the screen, so it is not scaled with the controls.
    placement = new Placement(
        this,
        {QPoint(toPixels(WindowTopLeftTwips.x()), toPixels(WindowTopLeftTwips.y())), clientSize()});
    placement->placeAtStart();
}

void frmVerloom::selectCard_Click()
{
    // Once per program run, whatever presses the button: an accessibility client can
    // press it while it is hidden.
    if (state != State::Choosing)
        return;
    const CardKind kind = selectedKind();
    const SaveResult saved = SaveCardType(kind, folder);
    if (!saved.ok) {
        // Never run a "completed" display for a choice that was not stored.
        const QString path = QDir::toNativeSeparators(cardTypePath(folder));
        // What happened and what the operator can do, then, for the administrator, the
        // path and the system's words.
        const QString plain = plainFailure(saved.problem);
        //: Shown below the advice in the message of a failed save, and read by a screen
        //: reader after its OK button: %1 is the file's path, %2 the reason the system gave.
        const QString details = tr("The file is %1. The system says %2").arg(path, saved.reason);
        QMessageBox message(QMessageBox::Warning, QStringLiteral("Verloom"),
                            plain + QStringLiteral("\n\n") + details, QMessageBox::Ok, this);
        // Heard as a warning: the advice, then the button, and only after it the details.
        //: The spoken name of the message box.
        message.setAccessibleName(tr("Warning"));
        if (auto *text = message.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
            text->setAccessibleName(plain);
            text->setAccessibleDescription(details);
        }
#ifdef Q_OS_WIN
        // Narrator and NVDA read a dialog by its description; Orca reads the label above
        // and would read the description again.
        message.setAccessibleDescription(plain + QLatin1Char(' ') + details);
#else
        // Orca reads a button's description after its name, and again on where-am-I.
        if (QAbstractButton *ok = message.button(QMessageBox::Ok))
            ok->setAccessibleDescription(details);
#endif
        message.exec();
        // Back at OK, a screen reader names the window and OK again. The card it stores the
        // operator has just heard, so OK's description waits until the focus leaves OK. (The
        // screen reader asks for it only once this handler has returned.) Pressed from an
        // option (Alt+O), the focus is back there, and OK keeps its description.
        if (focusWidget() == selectCard)
            selectCard->setAccessibleDescription(QString());
        // Without a window manager nobody hands the keyboard back to the window.
        activateWindow();
        return;
    }

    state = State::Configuring;
    SpokenDisplay spoken(ProgressBarDAQ, lblPercent);
    // The focus goes from OK straight to the display: were OK hidden first, it would fall
    // on the options, and a screen reader would read the group as if the operator had gone
    // back to it. Nothing is painted in between, so OK and the bar are never seen together.
    ProgressBarDAQ->show();
    //: Spoken by a screen reader as the display begins; %1 is the card family.
    spoken.announceStart(tr("Storing and configuring %1").arg(cardCaption(kind)));
    selectCard->hide();
    selectCard->setEnabled(false);
    lblDAQ->show();
    lblPercent->show();
    const FineTimer fine; // for the length of the display
    for (int i = 0; i <= 100; ++i) {
        ProgressBarDAQ->setValue(i);
        ModAPI::Pause(StepPause);
        lblPercent->setText(percentCaption(i));
    }
    // Told while the program still runs, the last thing a screen reader is told; heard
    // after the start's words, when the window may be gone.
    //: Spoken by a screen reader at the end of the display.
    spoken.announceEnd(tr("DAQ card configured."));
    ModAPI::Pause(EndPause);
    state = State::Ended;
    Q_EMIT configured();
}

void frmVerloom::closeEvent(QCloseEvent *event)
{
    if (state == State::Closing) {
        event->ignore(); // the first close is under way
        return;
    }
    if (state == State::Choosing) {
        // Nothing is pressed any more, and a second close waits for this one.
        state = State::Closing;
        // The window stays until the program ends: a screen reader cuts short what it is
        // saying as the active window goes.
        event->ignore();
        if (!QAccessible::isActive()) {
            Q_EMIT closedWithoutSaving();
            return;
        }
        // The focus leaves OK at once for a place that says nothing, so that a screen reader
        // does not read OK again as the window manager's grab of the closing keys takes the
        // window's activation away and gives it back. The words follow once that is over,
        // after this handler has returned: while it runs, Qt would take a second close for
        // granted and take the window away.
        announce(this, ProgressBarDAQ, QString());
        QTimer::singleShot(0, this, &frmVerloom::sayNothingStoredAndEnd);
        return;
    }
    // The choice is stored and the display runs to its end on time; until then the
    // window only leaves the screen, so nothing it updates is ever destroyed early.
    event->ignore();
    hide();
}

void frmVerloom::sayNothingStoredAndEnd()
{
    // A blind operator hears that closing stored nothing, once the screen reader has heard
    // the window come back from the grab, and then has the time to say it.
    ModAPI::Pause(GrabPause);
    //: Spoken by a screen reader as the window is closed without OK.
    const QString words = tr("Nothing was stored.");
    announce(this, ProgressBarDAQ, words);
    ModAPI::Pause(float(speakingSeconds(words)));
    Q_EMIT closedWithoutSaving();
}
