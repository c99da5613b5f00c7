#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The red "System Error" window that opens when an exception escapes an event handler.
// It shows only its fixed text; the exception's text is kept in the hidden memo.
class Tfrm_exception : public QDialog
{
    Q_OBJECT

public:
    explicit Tfrm_exception(const QString &what);

private:
    QFrame *pnl_top = nullptr;
    QLabel *imgError = nullptr;
    QLabel *Label1 = nullptr;
    QPlainTextEdit *m_stack_trace = nullptr;
    QFrame *pnl_bottom = nullptr;
    QFrame *pnlModal = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
};

// Shows the exception window modally and releases it.
void show_exception_dialog(const QString &what);
