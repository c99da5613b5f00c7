#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>

class QFrame;
class QLabel;
class QTimer;
class QTreeWidget;

// The log window: one line per event, each with the time of day. The main window owns it.
// At first it stays on top and shows a header with the version; once hidden it is an
// ordinary window without the header. Closing it only hides it.
//
// It keeps the newest max_lines lines, each of at most max_line_chars characters. Lines come
// into the window in batches: a line added while the last batch is younger than
// batch_interval_ms waits for the next one (at most that long, or until the log is read
// back), so a flood of lines costs one repaint per batch, not one per line. A line the window
// is too narrow for is read whole in its tool tip, wrapped.
class Tfrm_log : public QWidget
{
    Q_OBJECT

public:
    static constexpr int max_lines = 10000;
    static constexpr int max_line_chars = 4096;
    static constexpr int batch_interval_ms = 100;

    explicit Tfrm_log(QWidget *owner = nullptr);

    // Appends "<time of day> : <text>" with the line breaks of the text turned into blanks.
    // Never shows a hidden window.
    void add_line(const QString &text);

    // Number of lines and the text of line i, for the windows that read the log back.
    int line_count() const;
    QString line(int i) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The waiting lines into the tree, the oldest lines out past max_lines.
    void append_waiting() const;
    // append_waiting, then the window repainted with the window messages processed between.
    void show_batch();

    QFrame *Panel1 = nullptr;
    QLabel *Image2 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *lbl_version = nullptr;
    QTreeWidget *TreeView1 = nullptr;
    QTimer *m_batch_timer = nullptr;
    QElapsedTimer m_since_batch;
    QString m_time_format;
    mutable QStringList m_waiting;
};

// The locale's long time format without the time zone, the time of day that starts every
// log line.
QString log_time_format();
