#include "frmVerloom.h"

#include "Geometry.h"
#include "ModAPI.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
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
constexpr std::array<QRect, 3> OptionTwips{{
    {250, 360, 2895, 255},
    {250, 840, 3960, 195},
    {250, 1320, 3495, 255},
}};
constexpr QRect ProgressTwips{120, 2000, 4335, 225};
constexpr QRect LblDAQTwips{200, 2300, 2400, 255};
constexpr QRect LblPercentTwips{2700, 2300, 1600, 255};

constexpr float StepPause = 0.015f;
constexpr float EndPause = 0.5f;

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
    setObjectName(QStringLiteral("frmVerloom"));
    setWindowTitle(QStringLiteral("Verloom"));
    setWindowIcon(programIcon());

    selectCard = new QPushButton(QStringLiteral("&OK"), this);
    selectCard->setObjectName(QStringLiteral("selectCard"));
    fraDAQCards = new QGroupBox(QStringLiteral("Ostrel DAQ Cards :"), this);
    fraDAQCards->setObjectName(QStringLiteral("fraDAQCards"));
    cardGroup = new QButtonGroup(this);
    for (CardKind kind : AllCardKinds) {
        const int index = cardIndex(kind);
        auto *option = new QRadioButton(cardCaption(kind), fraDAQCards);
        option->setObjectName(QStringLiteral("cardOpt%1").arg(index));
        cardGroup->addButton(option, index);
        cardOpt[std::size_t(index)] = option;
    }
    cardOpt[cardIndex(CardKind::NiMSeries)]->setChecked(true);
    ProgressBarDAQ = new QProgressBar(this);
    ProgressBarDAQ->setObjectName(QStringLiteral("ProgressBarDAQ"));
    ProgressBarDAQ->setRange(0, 100);
    ProgressBarDAQ->setValue(0);
    ProgressBarDAQ->setTextVisible(false);
    lblDAQ = new QLabel(QStringLiteral("Configuring DAQ Card ..."), this);
    lblDAQ->setObjectName(QStringLiteral("lblDAQ"));
    lblPercent = new QLabel(QStringLiteral("Label1"), this);
    lblPercent->setObjectName(QStringLiteral("lblPercent"));
    ProgressBarDAQ->hide();
    lblDAQ->hide();
    lblPercent->hide();

    setTabOrder(selectCard, cardOpt[0]);
    setTabOrder(cardOpt[0], cardOpt[1]);
    setTabOrder(cardOpt[1], cardOpt[2]);
    selectCard->setFocus();

    connect(selectCard, &QPushButton::clicked, this, &frmVerloom::selectCard_Click);
    // Back from maximized, the manager puts the frame where it likes, and the frame's
    // margins come back only later: for a second, the window is put back at its place.
    restoring.setInterval(50);
    connect(&restoring, &QTimer::timeout, this, [this] {
        if (++restoringTicks >= 20)
            restoring.stop();
        if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) &&
            pos() != normalPlace())
            move(normalPlace());
    });
    selectCard->installEventFilter(this);
    connect(cardGroup, &QButtonGroup::idToggled, this, &frmVerloom::tabToSelectedOption);
    tabToSelectedOption();

    k = fittingLayoutFactor();
    placeControls();
    Load();
}

void frmVerloom::tabToSelectedOption()
{
    // Tab enters an option group at its selected option, as operators know it from other
    // programs; the arrow keys then move the selection within the group.
    for (QRadioButton *option : cardOpt)
        option->setFocusPolicy(option->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

QString frmVerloom::percentCaption(int percent)
{
    return QString::number(percent) + QStringLiteral("  %  completed");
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

void frmVerloom::placeControls()
{
    selectCard->setGeometry(toPixels(SelectCardTwips, k));
    fraDAQCards->setGeometry(toPixels(FrameTwips, k));
    for (std::size_t i = 0; i < cardOpt.size(); ++i)
        cardOpt[i]->setGeometry(toPixels(OptionTwips[i], k));
    ProgressBarDAQ->setGeometry(toPixels(ProgressTwips, k));
    lblDAQ->setGeometry(toPixels(LblDAQTwips, k));
    lblPercent->setGeometry(toPixels(LblPercentTwips, k));
}

void frmVerloom::Load()
{
    // The position is a place on the screen, so it is not scaled with the controls.
    normal = {toPixels(WindowTopLeftTwips.x()), toPixels(WindowTopLeftTwips.y()),
              toPixels(ClientTwips.width(), k), toPixels(ClientTwips.height(), k)};
    resize(normal.size());
    keepOnScreen(normal.topLeft());
}

QPoint frmVerloom::normalPlace() const
{
    return onScreen(normal.topLeft(), normal.size());
}

void frmVerloom::keepOnScreen(QPoint wanted)
{
    wanted = onScreen(wanted, size());
    if (wanted != pos())
        move(wanted);
}

QPoint frmVerloom::onScreen(QPoint wanted, QSize client) const
{
    // The window keeps `wanted` while it fits on the screen that holds that place; on a
    // dense or small screen it moves just enough to lie wholly within that screen.
    const QScreen *screen = QGuiApplication::screenAt(wanted);
    if (!screen)
        screen = this->screen();
    // The frame's margins are known only once a window manager has framed the window.
    const QSize frame = client + frameGeometry().size() - geometry().size();
    return keptInside(screen->availableGeometry(), wanted, frame);
}

void frmVerloom::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    keepOnScreen(pos()); // where the platform knows the frame by now, with the frame
}

void frmVerloom::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // The frame's size is known only once a window manager has framed the window; and
    // an operator may drag it past an edge. Either way it comes back wholly on screen.
    if (!isVisible() || windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    if (!restoring.isActive())
        keepOnScreen(pos());
}

void frmVerloom::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Some desktops maximize although the window asks them not to: a screen-sized window
    // with the controls in a corner helps nobody, so it returns to its normal size.
    if (event->type() == QEvent::WindowStateChange &&
        windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        QTimer::singleShot(0, this, [this] {
            setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
            resize(normal.size());
            move(normalPlace());
            restoringTicks = 0;
            restoring.start();
        });
    }
}

bool frmVerloom::eventFilter(QObject *watched, QEvent *event)
{
    // Enter presses a focused push button on the desktops operators know, as Space does.
    if (watched == selectCard && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (!static_cast<QKeyEvent *>(event)->isAutoRepeat())
                selectCard->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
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
        QMessageBox::warning(
            this, QStringLiteral("Verloom"),
            QStringLiteral("The card type could not be saved to\n%1\n\n%2")
                .arg(QDir::toNativeSeparators(cardTypePath(folder)), saved.reason));
        return;
    }

    state = State::Configuring;
    selectCard->hide();
    selectCard->setEnabled(false);
    lblDAQ->show();
    ProgressBarDAQ->show();
    lblPercent->show();
    for (int i = 0; i <= 100; ++i) {
        ProgressBarDAQ->setValue(i);
        ModAPI::Pause(StepPause);
        lblPercent->setText(percentCaption(i));
    }
    ModAPI::Pause(EndPause);
    state = State::Ended;
    Q_EMIT configured();
}

void frmVerloom::closeEvent(QCloseEvent *event)
{
    if (state == State::Choosing) {
        event->accept();
        Q_EMIT closedWithoutSaving();
        return;
    }
    // The choice is stored and the display runs to its end on time; until then the
    // window only leaves the screen, so nothing it updates is ever destroyed early.
    event->ignore();
    hide();
}
