#pragma once

class QLabel;
class QString;
class QWidget;

// The status line under an edit of the account forms: left-aligned text, black for advice and
// "OK", red for a problem.
enum class t_status_colour { black, red };

QLabel *make_status_panel(QWidget *parent, const char *name);
void set_status(QLabel *panel, const QString &text, t_status_colour colour);
