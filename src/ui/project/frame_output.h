#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QMimeData;
class QProgressBar;
class QTreeWidget;
class QTreeWidgetItem;
class t_masked_run_lines;
class t_soap_target;

// The output panel of a project window: the tasks the project runs (one top-level node per
// step, under it the execution records the server returned with their commands and output
// lines, warnings and errors marked) and the live output of tools in sections (under the
// step's node while one is open, as an upload's is). Captions, steps, records, commands and
// sections show their control and direction characters as replacement marks; output lines show
// only their control characters but the tab so. The lines of a section (one run's output), and
// the lines that come outside any section one after another, are masked as one text
// (t_masked_run_lines): a row already shown is made again when a later line completes a
// password that began in it, and a copy of it still on the clipboard is made again with it.
class Tfr_output : public QWidget
{
    Q_OBJECT

public:
    // What a node's picture stands for; kept on the node so that views and tests can ask.
    enum class t_mark { none, busy, success, failure, warning, error };
    // The most lines a section keeps, and the most lines that arrive outside any section.
    static constexpr int max_section_lines = 100;

    // create_frame_output: made in the parent, filling it.
    explicit Tfr_output(QWidget *parent);
    ~Tfr_output() override;

    void begin_run(const QString &caption, int step_count);
    void begin_item(const QString &text);
    void add_results(const t_soap_target &target);
    void end_item(bool ok);
    void finish();
    void begin_section(const QString &text);
    void add_text(const QString &text);
    void clear();

    // The texts of every node, each followed by its children, depth first.
    QStringList all_lines() const;
    QTreeWidget *tree() const { return tv_output; }
    // The picture drawn for a mark (none has an empty one).
    static QPixmap mark_picture(t_mark mark);
    static t_mark mark(const QTreeWidgetItem *node);
    static t_mark state_mark(const QTreeWidgetItem *node);
    // The status pictures: busy, error, warning, success.
    bool busy_shown() const;
    bool error_shown() const;
    bool warning_shown() const;
    bool success_shown() const;
    QString message() const;
    QString caption() const;

private:
    QTreeWidgetItem *append_top(const QString &text);
    // A child of the parent, or a top-level node when there is none.
    QTreeWidgetItem *add_row(QTreeWidgetItem *parent, const QString &text);
    void classify_line(QTreeWidgetItem *node);
    void trim(QTreeWidgetItem *section);
    void trim_loose_lines();
    void set_mark(QTreeWidgetItem *node, t_mark mark);
    void set_state_mark(QTreeWidgetItem *node, t_mark mark);
    void process_events();
    // The row of the current run's lines that came that many lines before the one being added;
    // none when it is no longer shown.
    QTreeWidgetItem *run_row(qsizetype back) const;
    // Makes the row read as shown; whether it changed. A copy of that row alone that the
    // clipboard still holds is made again.
    bool redraw_row(QTreeWidgetItem *node, const QString &shown);
    void copy_selected_line();
    void copy_all_lines();
    void copy(const QString &text, bool all_lines);
    // Whether the clipboard still holds what the panel last put there.
    bool copy_on_clipboard() const;

    QTreeWidget *tv_output = nullptr;
    QLabel *img_busy = nullptr;
    QLabel *img_error = nullptr;
    QLabel *img_warning = nullptr;
    QLabel *img_success = nullptr;
    QLabel *pnl_gui_action = nullptr;
    QLabel *pnl_message = nullptr;
    QProgressBar *progress = nullptr;
    QTreeWidgetItem *m_current_item = nullptr;
    QTreeWidgetItem *m_current_section = nullptr;
    // The lines of the current section, and the lines outside any section since the last other
    // top-level node.
    std::unique_ptr<t_masked_run_lines> m_section_lines;
    std::unique_ptr<t_masked_run_lines> m_loose_lines;
    // What the panel last put on the clipboard, whether it was every line, and the clipboard's
    // data that holds it (gone once anything else is put there).
    QString m_copied;
    bool m_copied_all = false;
    QPointer<const QMimeData> m_copied_data;
};
