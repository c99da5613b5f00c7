/*
 * Helpers that create actions with pictures from the shared image list, and buttons that mirror
 * those actions.
 */
#include "action_button.h"

#include "image_list.h"
#include "named_child.h"

#include <QAction>
#include <QPushButton>
#include <QToolButton>

QAction *make_image_action(QObject *owner, int picture, const char *caption, const char *name)
{
    auto *action = new QAction(image_list_icon(picture), QString::fromLatin1(caption), owner);
    action->setObjectName(QLatin1String(name));
    return action;
}

QPushButton *make_action_button(QAction *action, QWidget *parent, const char *name)
{
    // The icon is copied once; later changes to the action reach the button only through the
    // changed connection below, which updates the enabled state and the text but not the icon.
    auto *button = named(new QPushButton(action->icon(), action->text(), parent), name);
    button->setEnabled(action->isEnabled());
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, button, [button, action] {
        button->setEnabled(action->isEnabled());
        button->setText(action->text());
    });
    return button;
}

QToolButton *make_action_tool_button(QAction *action, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    // setDefaultAction keeps the tool button in step with the action and triggers the action on a
    // click.
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}
