#pragma once

class QAction;
class QObject;
class QPushButton;
class QToolButton;
class QWidget;

// An action of a window with its caption and its picture from the shared image list.
QAction *make_image_action(QObject *owner, int picture, const char *caption, const char *name);

// A push button that stands for an action: it shows the action's caption and picture, follows
// its enabled state and triggers it when clicked.
QPushButton *make_action_button(QAction *action, QWidget *parent, const char *name);

// A tool button for the action with its caption beside its picture.
QToolButton *make_action_tool_button(QAction *action, QWidget *parent);
