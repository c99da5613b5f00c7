#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QTreeWidget;

// The log window: one line per event, each with the time of day. The main window owns it.
// At first it stays on top and shows a header with the version; once hidden it is an
// ordinary window without the header. Closing it only hides it.
class Tfrm_log : public QWidget
{
    Q_OBJECT

public:
    explicit Tfrm_log(QWidget *owner = nullptr);

    // Appends "<time of day> : <text>" with the line breaks of the text turned into blanks.
    // Never shows a hidden window.
    void add_line(const QString &text);

    // Number of lines and the text of line i, for the windows that read the log back.
    int line_count() const;
    QString line(int i) const;

protected:
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QFrame *Panel1 = nullptr;
    QLabel *Image2 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *lbl_version = nullptr;
    QTreeWidget *TreeView1 = nullptr;
};

// The locale's long time format without the time zone, the time of day that starts every
// log line.
QString log_time_format();
