#include "AccessibleParts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGroupBox>
#include <QRadioButton>
#include <QRegularExpression>

namespace
{

// An option button as Qt presents it, but for one relation: Qt names the group box around
// it as its label, and Orca then reads the group's caption before the option on every
// arrow key. Without it the group is read once, as the operator enters it.
class OptionAccessible : public QAccessibleWidget
{
public:
    explicit OptionAccessible(QRadioButton *option)
        : QAccessibleWidget(option, QAccessible::RadioButton)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && option()->accessibleName().isEmpty())
            return option()->text().remove(QLatin1Char('&'));
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = option()->isChecked();
        return state;
    }

    QStringList actionNames() const override
    {
        return QStringList(toggleAction()) + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (action == toggleAction() || action == pressAction()) {
            if (option()->isEnabled())
                option()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        return QAccessibleWidget::relations(match & ~QAccessible::Relation(QAccessible::Label));
    }

private:
    QRadioButton *option() const { return static_cast<QRadioButton *>(widget()); }
};

#ifndef Q_OS_WIN
// A caption as a screen reader should say it: without its access key's "&" and without
// the colon that ends it on the screen, which would be spoken as a word.
QString spokenCaption(QString caption)
{
    caption.remove(QLatin1Char('&'));
    while (!caption.isEmpty() && (caption.back().isSpace() || caption.back() == QLatin1Char(':') ||
                                  caption.back() == QChar(0xFF1A))) // the full-width colon
        caption.chop(1);
    return caption;
}

// The group of options, named by its caption as it is spoken. A group box is a panel to
// AT-SPI, which Orca names where-am-I on an option by. (Orca 43 reads it once, on entering
// the group; Debian 13's Orca reads it before the option on every arrow key, as it does
// wherever a toolkit tells no member-of relation, and Qt tells none: as a form it was read
// once by both, but named in where-am-I by neither.)
class GroupAccessible : public QAccessibleWidget
{
public:
    explicit GroupAccessible(QGroupBox *group) : QAccessibleWidget(group, QAccessible::Grouping) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return spokenCaption(static_cast<QGroupBox *>(widget())->title());
        return QAccessibleWidget::text(t);
    }
};
#endif

QAccessibleInterface *accessiblePart(const QString &className, QObject *object)
{
    if (className == QLatin1String("QRadioButton"))
        return new OptionAccessible(static_cast<QRadioButton *>(object));
#ifndef Q_OS_WIN
    if (className == QLatin1String("QGroupBox"))
        return new GroupAccessible(static_cast<QGroupBox *>(object));
    // To AT-SPI a plain top-level widget is a "filler"; ours is the program's window,
    // named by its title. (UI Automation makes every top-level a window already.)
    if (className == QLatin1String("frmVerloom") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
#endif
    return nullptr;
}

} // namespace

void installAccessibleParts()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessiblePart);
        return true;
    }();
    Q_UNUSED(installed)
}

QString spokenName(const QString &caption)
{
    QString name = caption;
    // "(&O)" at the end, with or without a space before it, in ASCII or full-width
    // brackets as Chinese, Japanese and Korean write them.
    static const QRegularExpression bracketedKey(
        QStringLiteral("\\s*[(\\x{FF08}]&[^&()\\x{FF08}\\x{FF09}][)\\x{FF09}]$"));
    name.remove(bracketedKey);
    // "&&" stands for "&"; a lone "&" marks the key.
    static const QRegularExpression mark(QStringLiteral("&(.)"));
    name.replace(mark, QStringLiteral("\\1"));
    return name;
}
