/*
 * Shows a project's run as a tree: each step is a top-level node carrying a busy, success or
 * failure mark plus a state picture for the worst warning or error among its lines, with the
 * target's execution records, their commands and output lines under it. Tool output can also
 * arrive line by line, into a section under the step or as loose top-level lines, each kept to
 * max_section_lines and masked as it comes. A run goes begin_run, then for each step begin_item,
 * add_results or begin_section with add_text, and end_item, then finish. Marks live in item data
 * roles and are drawn as a two-picture icon; copies put on the clipboard are renewed when masking
 * rewrites rows.
 */
#include "frame_output.h"

#include "ui/common/fill_parent.h"
#include "ui/common/fixed_pitch_font.h"
#include "ui/common/named_child.h"
#include "ui/common/server_text.h"

#include "model/masked_run_lines.h"
#include "model/typed_password_masks.h"
#include "protocol/soap_records.h"
#include "tables/display_text.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

namespace {

// Roles past Qt::UserRole don't clash with text, icon or tooltip; an item that never had one reads
// back 0, which is t_mark::none, or false for loose_line_role.
constexpr int mark_role = Qt::UserRole + 1;
constexpr int state_mark_role = Qt::UserRole + 2;
constexpr int loose_line_role = Qt::UserRole + 3;
// Each picture takes 16 pixels and the gap 2, so a node's icon is 34 by 16.
constexpr int picture_size = 16;
constexpr int picture_gap = 2;
// A node's pictures side by side: its state (the worst message under it) in front of its own.
const QSize node_pictures_size(2 * picture_size + picture_gap, picture_size);

QIcon mark_icon(Tfr_output::t_mark mark)
{
    // Pictures come from the application style's standard icons; none gives an empty icon.
    QStyle *style = QApplication::style();
    switch (mark) {
    case Tfr_output::t_mark::busy: return style->standardIcon(QStyle::SP_BrowserReload);
    case Tfr_output::t_mark::success: return style->standardIcon(QStyle::SP_DialogApplyButton);
    case Tfr_output::t_mark::failure: return style->standardIcon(QStyle::SP_DialogCancelButton);
    case Tfr_output::t_mark::warning: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case Tfr_output::t_mark::error: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case Tfr_output::t_mark::none: break;
    }
    return {};
}

QIcon node_pictures(Tfr_output::t_mark state, Tfr_output::t_mark mark)
{
    // With nothing to show the node gets no icon at all rather than a blank 34-pixel one.
    if (state == Tfr_output::t_mark::none && mark == Tfr_output::t_mark::none)
        return {};
    QPixmap pictures(node_pictures_size);
    pictures.fill(Qt::transparent);
    QPainter painter(&pictures);
    // Each picture as it is, centred in its place: scaled, a 15-pixel-wide one would blur.
    const auto draw = [&painter](Tfr_output::t_mark shown, int left) {
        const QPixmap picture = Tfr_output::mark_picture(shown);
        // A 15-pixel-wide picture in a 16-pixel place is drawn at left + 0, a 14-wide one at left
        // + 1. A none mark's picture is null, so its place stays transparent.
        painter.drawPixmap(left + (picture_size - picture.width()) / 2, (picture_size - picture.height()) / 2, picture);
    };
    draw(state, 0);
    draw(mark, picture_size + picture_gap);
    painter.end();
    return QIcon(pictures);
}

QLabel *status_picture(QWidget *parent, Tfr_output::t_mark mark, const char *name)
{
    // Each status picture starts hidden; begin_run, classify_line, end_item and finish show and
    // hide them.
    auto *label = named(new QLabel(parent), name);
    label->setPixmap(Tfr_output::mark_picture(mark));
    label->hide();
    return label;
}

void collect_lines(const QTreeWidgetItem *node, QStringList &lines)
{
    // Preorder: a node's text, then each child's subtree in turn.
    lines.append(node->text(0));
    for (int i = 0; i < node->childCount(); ++i)
        collect_lines(node->child(i), lines);
}

} // namespace

Tfr_output::Tfr_output(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fr_output"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *top_bar = new QHBoxLayout;
    top_bar->setContentsMargins(2, 2, 2, 2);
    img_busy = status_picture(this, t_mark::busy, "img_busy");
    img_error = status_picture(this, t_mark::error, "img_error");
    img_warning = status_picture(this, t_mark::warning, "img_warning");
    img_success = status_picture(this, t_mark::success, "img_success");
    pnl_gui_action = named(new QLabel(this), "pnl_gui_action");
    pnl_message = named(new QLabel(this), "pnl_message");
    pnl_gui_action->setTextFormat(Qt::PlainText); // captions name boards and files from the server
    pnl_message->setTextFormat(Qt::PlainText);
    for (QWidget *part : {static_cast<QWidget *>(img_busy), static_cast<QWidget *>(img_error),
                          static_cast<QWidget *>(img_warning), static_cast<QWidget *>(img_success)})
        top_bar->addWidget(part);
    top_bar->addWidget(pnl_gui_action, 1);
    top_bar->addWidget(pnl_message, 1);
    layout->addLayout(top_bar);

    progress = named(new QProgressBar(this), "progress");
    progress->setFixedHeight(10);
    progress->setTextVisible(false);
    // A 0 to 0 range would make QProgressBar draw a busy indicator instead of an empty bar.
    progress->setRange(0, 1);
    layout->addWidget(progress);

    tv_output = named(new QTreeWidget(this), "tv_output");
    tv_output->setHeaderHidden(true);
    tv_output->setRootIsDecorated(true);
    tv_output->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Wide enough for a state picture and a mark side by side.
    tv_output->setIconSize(node_pictures_size);
    QFont font = fixed_pitch_font(QStringLiteral("Courier New"));
    font.setPixelSize(12);
    tv_output->setFont(font);
    tv_output->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tv_output, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The menu is built on each request, so its entries are enabled from the tree as it is
        // then; exec blocks until the menu closes.
        QMenu menu(this);
        QAction *copy_one = menu.addAction(QStringLiteral("Copy Selected Line"), this, &Tfr_output::copy_selected_line);
        copy_one->setEnabled(tv_output->currentItem() != nullptr);
        QAction *copy_all = menu.addAction(QStringLiteral("Copy All Lines"), this, &Tfr_output::copy_all_lines);
        copy_all->setEnabled(tv_output->topLevelItemCount() > 0);
        menu.exec(tv_output->viewport()->mapToGlobal(at));
    });
    layout->addWidget(tv_output, 1);
    fill_parent(this);
}

Tfr_output::~Tfr_output() = default;

QPixmap Tfr_output::mark_picture(t_mark mark)
{
    // Made once: an icon scaled down again may come out a pixel different.
    static std::map<t_mark, QImage> pictures;
    // The cache is static, so every panel shares it, and each mark is drawn once at 16 by 16 on
    // first request.
    auto known = pictures.find(mark);
    if (known == pictures.end())
        known = pictures.emplace(mark, mark_icon(mark).pixmap(picture_size, picture_size).toImage()).first;
    return QPixmap::fromImage(known->second);
}

Tfr_output::t_mark Tfr_output::mark(const QTreeWidgetItem *node)
{
    // A null node, or one never marked, reads as none.
    return node ? t_mark(node->data(0, mark_role).toInt()) : t_mark::none;
}

Tfr_output::t_mark Tfr_output::state_mark(const QTreeWidgetItem *node)
{
    return node ? t_mark(node->data(0, state_mark_role).toInt()) : t_mark::none;
}

void Tfr_output::set_mark(QTreeWidgetItem *node, t_mark mark)
{
    // The icon is redrawn from both marks each time, so setting one keeps the other.
    node->setData(0, mark_role, int(mark));
    node->setIcon(0, node_pictures(state_mark(node), mark));
}

void Tfr_output::set_state_mark(QTreeWidgetItem *node, t_mark mark)
{
    node->setData(0, state_mark_role, int(mark));
    node->setIcon(0, node_pictures(mark, Tfr_output::mark(node)));
    // The tooltip reads error for an error state and warning for any other.
    node->setToolTip(0, mark == t_mark::error ? QStringLiteral("error") : QStringLiteral("warning"));
}

// isHidden reports what show and hide set, whatever the panel's own visibility, so these answer
// even while the panel isn't on screen.
bool Tfr_output::busy_shown() const { return !img_busy->isHidden(); }
bool Tfr_output::error_shown() const { return !img_error->isHidden(); }
bool Tfr_output::warning_shown() const { return !img_warning->isHidden(); }
bool Tfr_output::success_shown() const { return !img_success->isHidden(); }
QString Tfr_output::message() const { return pnl_message->text(); }
QString Tfr_output::caption() const { return pnl_gui_action->text(); }

void Tfr_output::process_events()
{
    // Lets pending paints and input, such as the Escape key named in the busy message, be handled
    // mid-run; those events may call back into this panel.
    QCoreApplication::processEvents();
}

QTreeWidgetItem *Tfr_output::append_top(const QString &text)
{
    // The lines that come outside any section after it are another text.
    m_loose_lines.reset();
    return new QTreeWidgetItem(tv_output, QStringList{text});
}

QTreeWidgetItem *Tfr_output::add_row(QTreeWidgetItem *parent, const QString &text)
{
    return parent ? new QTreeWidgetItem(parent, QStringList{text}) : append_top(text);
}

void Tfr_output::begin_run(const QString &caption, int step_count)
{
    img_busy->show();
    img_success->hide();
    img_warning->hide();
    img_error->hide();
    // A step_count of 0 or less still gives 0 to 1, for the same reason as in the constructor.
    progress->setRange(0, qMax(step_count, 1));
    progress->setValue(0);
    pnl_gui_action->setText(shown_server_text(caption));
    // clear forgets the current step, section and masked runs, so a new run's lines never join the
    // last run's.
    clear();
}

void Tfr_output::begin_item(const QString &text)
{
    pnl_message->setText(QStringLiteral("Busy... Press \"Escape\" to quit."));
    // The step becomes the current item that results, sections and state marks attach to until the
    // next begin_item or clear.
    m_current_item = append_top(shown_server_text(text));
    set_mark(m_current_item, t_mark::busy);
    tv_output->scrollToItem(m_current_item);
    // Painted and events processed at once, so the busy row shows before the caller goes on.
    repaint();
    process_events();
}

void Tfr_output::add_results(const t_soap_target &target)
{
    // Each target counts one step, capped at the maximum begin_run set: with 3 steps, a fourth
    // target leaves the bar at 3.
    progress->setValue(qMin(progress->value() + 1, progress->maximum()));
    tv_output->setUpdatesEnabled(false);
    QTreeWidgetItem *last = nullptr;
    for (int i = 0; i < target.array_execution->length(); ++i) {
        const t_soap_execution &record = target.array_execution->get_item(i);
        // A record without a name or without a command (a tool the server refused to run)
        // adds no empty row: its lines go under the nearest row shown.
        QTreeWidgetItem *record_node = m_current_item;
        if (!record.name.isEmpty())
            record_node = add_row(record_node, shown_server_text(record.name));
        QTreeWidgetItem *command = record_node;
        if (!record.execute.isEmpty())
            command = add_row(command, shown_server_text(record.execute));
        // A record's standard output lines come before its standard error lines; each list is
        // masked as a whole before its lines are shown, and empty lines are skipped.
        for (const t_soap_text_list *lines :
             {static_cast<const t_soap_text_list *>(record.array_std_out.get()),
              static_cast<const t_soap_text_list *>(record.array_std_error.get())}) {
            for (const QString &line : typed_password_masks().masked(lines->items())) {
                if (line.isEmpty())
                    continue;
                last = add_row(command, display_safe_line(line));
                classify_line(last);
                // Every ancestor up to the step is expanded so the new line can be seen.
                for (QTreeWidgetItem *parent = last->parent(); parent; parent = parent->parent())
                    parent->setExpanded(true);
            }
        }
    }
    tv_output->setUpdatesEnabled(true);
    // Scrolls only when some line was added.
    if (last)
        tv_output->scrollToItem(last);
    repaint();
    process_events();
}

void Tfr_output::classify_line(QTreeWidgetItem *node)
{
    const QString text = node->text(0);
    // The mark is reset first; the error test runs second, so a line holding both warning: and
    // error: ends with the error mark and sets the step's state to error.
    set_mark(node, t_mark::none);
    if (text.contains(QLatin1String("warning:"))) {
        set_mark(node, t_mark::warning);
        // A warning never lowers a step whose state is already error.
        if (m_current_item && state_mark(m_current_item) != t_mark::error)
            set_state_mark(m_current_item, t_mark::warning);
        img_warning->show();
    }
    if (text.contains(QLatin1String("error:"))) {
        set_mark(node, t_mark::error);
        if (m_current_item)
            set_state_mark(m_current_item, t_mark::error);
        img_error->show();
    }
}

void Tfr_output::end_item(bool ok)
{
    if (m_current_item)
        set_mark(m_current_item, ok ? t_mark::success : t_mark::failure);
    // The pictures follow this step's outcome: an ok step hides the error picture even when its
    // lines or an earlier step's showed it.
    img_success->setVisible(ok);
    img_error->setVisible(!ok);
}

void Tfr_output::finish()
{
    progress->setValue(0);
    pnl_message->setText(QStringLiteral("Finished."));
    img_busy->hide();
    // The closing line is a top-level node, so it also ends the current run of loose lines.
    tv_output->scrollToItem(append_top(QStringLiteral("Finished.")));
}

void Tfr_output::begin_section(const QString &text)
{
    // An upload's tool runs inside the upload's item.
    m_current_section = add_row(m_current_item, shown_server_text(text));
    // Each section masks its lines as a new run. It stays current until the next begin_section or
    // clear; with no current item it is a top-level node and starts collapsed.
    m_section_lines.reset();
    if (m_current_item) {
        m_current_item->setExpanded(true);
        m_current_section->setExpanded(true);
    }
}

void Tfr_output::add_text(const QString &text)
{
    // A CR LF pair counts as one break; text ending in a break adds one empty line last, since
    // empty lines are kept here.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString &line : lines) {
        // Taken again for each line: the events processed after one may have begun another run.
        std::unique_ptr<t_masked_run_lines> &run = m_current_section ? m_section_lines : m_loose_lines;
        if (!run)
            run = std::make_unique<t_masked_run_lines>();
        // add returns the run's rows from shown.first onward as they now read, the new line last.
        const t_masked_run_lines::t_shown shown = run->add(line);
        // The rows a password that this line completes began in read differently now.
        const qsizetype last = run->count() - 1;
        bool redrawn = false;
        // row counts from the run's start and last is the new line's place, so last - row is how
        // many lines before the new one that row came. Example: 5 lines, shown.first 2: rows 2 and
        // 3 are the second-last and last rows already shown, at back 2 and 1.
        for (qsizetype row = shown.first; row < last; ++row) {
            if (QTreeWidgetItem *node = run_row(last - row))
                redrawn |= redraw_row(node, display_safe_line(shown.rows.at(row - shown.first)));
        }
        // The new line's own row shows the last of the returned rows, after whatever masking its
        // arrival caused.
        const QString shown_line = display_safe_line(shown.rows.last());
        QTreeWidgetItem *node = nullptr;
        if (m_current_section) {
            node = new QTreeWidgetItem(m_current_section, QStringList{shown_line});
            // Trimmed right after adding, so a section never holds more than max_section_lines
            // rows.
            trim(m_current_section);
        } else {
            node = new QTreeWidgetItem(tv_output, QStringList{shown_line});
            // The flag lets trimming tell loose lines from steps, sections and results.
            node->setData(0, loose_line_role, true);
            trim_loose_lines();
        }
        run->forget_before(run->count() - max_section_lines);
        // A copy of all lines still on the clipboard is renewed to match the redrawn rows, the new
        // line included.
        if (redrawn && m_copied_all && copy_on_clipboard())
            copy_all_lines();
        tv_output->scrollToItem(node);
        process_events();
    }
}

QTreeWidgetItem *Tfr_output::run_row(qsizetype back) const
{
    // child and topLevelItem give null for an index out of range, which is how a row no longer
    // shown comes back as none. The loose run's rows are the last top-level nodes, since
    // append_top starts a new run for any other top-level node.
    if (m_current_section)
        return m_current_section->child(m_current_section->childCount() - int(back));
    return tv_output->topLevelItem(tv_output->topLevelItemCount() - int(back));
}

bool Tfr_output::redraw_row(QTreeWidgetItem *node, const QString &shown)
{
    const QString before = node->text(0);
    // An unchanged row is left alone and doesn't count as redrawn.
    if (before == shown)
        return false;
    node->setText(0, shown);
    // A single-line copy is renewed only when it was this row's old text and the clipboard still
    // holds it.
    if (!m_copied_all && m_copied == before && copy_on_clipboard())
        copy(shown, false);
    return true;
}

void Tfr_output::trim(QTreeWidgetItem *section)
{
    // Oldest children go first, one at a time, until max_section_lines remain.
    while (section->childCount() > max_section_lines)
        delete section->takeChild(0);
}

void Tfr_output::trim_loose_lines()
{
    // Only the lines themselves go, oldest first: the items, sections and results of a task stay.
    int loose = 0;
    // Counted from the newest, so the newest 100 loose lines stay; removing index i while walking
    // down leaves the indices still to visit unchanged.
    for (int i = tv_output->topLevelItemCount() - 1; i >= 0; --i) {
        if (!tv_output->topLevelItem(i)->data(0, loose_line_role).toBool())
            continue;
        if (++loose > max_section_lines)
            delete tv_output->takeTopLevelItem(i);
    }
}

void Tfr_output::clear()
{
    // The pointers and masked runs are dropped along with the tree, whose clear deletes the items
    // the pointers name.
    m_current_item = nullptr;
    m_current_section = nullptr;
    m_section_lines.reset();
    m_loose_lines.reset();
    tv_output->clear();
}

QStringList Tfr_output::all_lines() const
{
    QStringList lines;
    for (int i = 0; i < tv_output->topLevelItemCount(); ++i)
        collect_lines(tv_output->topLevelItem(i), lines);
    return lines;
}

void Tfr_output::copy_selected_line()
{
    if (const QTreeWidgetItem *node = tv_output->currentItem())
        copy(node->text(0), false);
}

void Tfr_output::copy_all_lines()
{
    QString text;
    // Each line ends with a newline, the last one too; an empty tree copies an empty string.
    for (const QString &line : all_lines())
        text += line + QLatin1Char('\n');
    copy(text, true);
}

void Tfr_output::copy(const QString &text, bool all_lines)
{
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->setText(text);
    m_copied = text;
    m_copied_all = all_lines;
    // The clipboard's data object is remembered so copy_on_clipboard can tell whether this copy is
    // still there.
    m_copied_data = clipboard->mimeData();
}

bool Tfr_output::copy_on_clipboard() const
{
    // The clipboard drops the panel's data once anything else is put on it, here or in another
    // program; asking for the data does not wait for another program.
    return m_copied_data && QApplication::clipboard()->mimeData() == m_copied_data;
}
