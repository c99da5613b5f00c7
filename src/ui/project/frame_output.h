#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;
class QProgressBar;
class QTreeWidget;
class QTreeWidgetItem;
class t_soap_target;

// The output panel of a project window: the tasks the project runs (one top-level node per
// step, under it the execution records the server returned with their commands and output
// lines, warnings and errors marked) and the live output of tools in sections (under the
// step's node while one is open, as an upload's is). Captions, steps, records, commands and
// sections show their control and direction characters as replacement marks; output lines show
// only their control characters but the tab so.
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
    void copy_selected_line();
    void copy_all_lines();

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
};
