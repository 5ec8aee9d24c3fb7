#include "AccessibleParts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGroupBox>
#include <QRadioButton>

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
// The group of options as a named form. As a panel (Qt's role for a group box), newer
// Orcas take its caption for the options' group and read it before the option on every
// arrow key, as they do wherever a toolkit tells no member-of relation (Qt tells none);
// a section is not read at all by older ones. A form is read once, on entering it, by
// both.
class GroupAccessible : public QAccessibleWidget
{
public:
    explicit GroupAccessible(QGroupBox *group) : QAccessibleWidget(group, QAccessible::Form) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<QGroupBox *>(widget())->title();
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
