#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// Results of the IDE's own modal windows. Cancel is QDialog::Rejected, so a window closed
// with its close box or Escape answers Cancel.
enum t_modal_result : int { mr_cancel = QDialog::Rejected, mr_ok = QDialog::Accepted, mr_yes = 6, mr_no = 7 };

// The modal message window the IDE shows instead of the platform's message boxes: a picture
// on the left, the text in a read-only memo and one of two button rows at the bottom.
class TMessageWindowForm : public QDialog
{
    Q_OBJECT

public:
    enum class t_kind { information, confirm, yes_no_cancel, error };

    TMessageWindowForm(t_kind kind, const QString &caption, const QString &text);

    // Shows the window modally with the arrow cursor and puts the previous screen cursor
    // back when it closes. Gives the modal result.
    int execute();

private:
    void build_layout();
    void prepare(t_kind kind, const QString &caption, const QString &text);

    QLabel *pnl_exe_title = nullptr; // hidden; holds the application title
    QFrame *pnlBody = nullptr;
    QFrame *pnlImage = nullptr;
    QLabel *imgInfo = nullptr;
    QLabel *imgYesNo = nullptr;
    QLabel *imgError = nullptr;
    QFrame *pnlMessage = nullptr;
    QPlainTextEdit *mMessage = nullptr;
    QFrame *pnlOkCancel = nullptr;
    QFrame *pnlModlaButtons = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QFrame *pnlYesNoCancel = nullptr;
    QFrame *pnlModlaButtons1 = nullptr;
    QPushButton *btnOk1 = nullptr;
    QPushButton *btnOk2 = nullptr;
    QPushButton *btnCancel1 = nullptr;
};

// The four message windows. All are modal; the caller goes on once the window has closed.
void show_information(const QString &text);
void show_message(const QString &text);
bool confirm(const QString &text);                                   // true for OK
int ask_yes_no_cancel(const QString &caption, const QString &text);  // 0 Yes, 1 No, 2 Cancel
bool show_error(const QString &text);                                // true for OK
