/*
 * Builds and feeds the log window: a stay-on-top window with a header of two pictures and the
 * version text above a one-column list. add_line masks, trims and time-stamps each line into a
 * waiting queue, which show_batch moves into the list and paints at once; lines arriving within
 * batch_interval_ms of the last batch wait for a single-shot timer, so bursts are shown together.
 * line_count and line flush the queue first. Closing only hides the window, so its lines survive.
 */
#include "log_window.h"

#include "form_style.h"
#include "image_list.h"
#include "named_child.h"
#include "window_placement.h"

#include "model/typed_password_masks.h"
#include "model/version_text.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHelpEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <QToolTip>
#include <QTimer>
#include <QTreeWidget>

namespace {

constexpr int window_width = 584;
constexpr int window_height = 165;
constexpr int header_height = 62;
constexpr int line_height = 18;
// Image-list index of the picture set on each log line.
constexpr int log_image = 141;
constexpr int picture_size = 48;

QLabel *make_picture(QWidget *parent, t_window_picture picture)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(picture_size, picture_size);
    // Read once the event loop runs, before the window first paints: the first picture file
    // read would hold up the start-up, which makes this window before the main window shows.
    QTimer::singleShot(0, label, [label, picture] {
        label->setPixmap(window_picture(picture).pixmap(picture_size, picture_size));
    });
    return label;
}

} // namespace

QString log_time_format()
{
    // Qt's long format names the time zone; a log line shows only the time of day.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    // Drops each run of t letters, the time-zone field, with the spaces before it: "h:mm:ss AP t"
    // becomes "h:mm:ss AP".
    format.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b")));
    format = format.trimmed();
    // A format that was nothing but the zone falls back to 24-hour hours, minutes and seconds.
    return format.isEmpty() ? QStringLiteral("HH:mm:ss") : format;
}

Tfrm_log::Tfrm_log(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                         | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                         | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(tr("Quorbix IDE : Log window"));
    resize(window_width, window_height);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel1 = named(new QFrame(this), "Panel1");
    Panel1->setFixedHeight(header_height);
    auto *header = new QHBoxLayout(Panel1);
    header->setContentsMargins(6, 4, 6, 4);
    Image2 = named(make_picture(Panel1, t_window_picture::server), "Image2");
    Image1 = named(make_picture(Panel1, t_window_picture::log), "Image1");
    lbl_version = named(new QLabel(Panel1), "lbl_version");
    header->addWidget(Image2);
    header->addWidget(Image1);
    header->addWidget(lbl_version, 1);
    layout->addWidget(Panel1);

    TreeView1 = named(new QTreeWidget(this), "TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    TreeView1->setRootIsDecorated(false);
    TreeView1->setItemsExpandable(false);
    TreeView1->setIndentation(0);
    TreeView1->setUniformRowHeights(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    TreeView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TreeView1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tool-tip events arrive at the viewport, so the filter goes there.
    TreeView1->viewport()->installEventFilter(this);
    layout->addWidget(TreeView1, 1);

    // Style kind 0 gives white background, black text and the 8-point form font; the tree then
    // gets its own monospace font and blue text.
    apply_form_style(this, 0);
    QFont log_font(QStringLiteral("Courier New"));
    log_font.setStyleHint(QFont::Monospace);
    log_font.setPixelSize(13);
    TreeView1->setFont(log_font);
    QPalette palette = TreeView1->palette();
    palette.setColor(QPalette::Text, Qt::blue);
    TreeView1->setPalette(palette);

    lbl_version->setText(get_version_text());
    centre_on_screen(this);

    m_time_format = log_time_format();
    m_batch_timer = new QTimer(this);
    m_batch_timer->setSingleShot(true);
    m_batch_timer->setInterval(batch_interval_ms);
    connect(m_batch_timer, &QTimer::timeout, this, &Tfrm_log::show_batch);
}

void Tfrm_log::add_line(const QString &text)
{
    const QString shown = typed_password_masks().masked(text);
    // Cut to max_line_chars plus an ellipsis, then newlines and carriage returns become spaces so
    // each entry stays one row.
    QString flat = shown.size() > max_line_chars ? shown.left(max_line_chars) + QStringLiteral("...") : shown;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    m_waiting.append(QLocale::system().toString(QTime::currentTime(), m_time_format) + QStringLiteral(" : ") + flat);
    // The queue keeps at most max_lines; the oldest waiting line goes first.
    if (m_waiting.size() > max_lines)
        m_waiting.removeFirst();

    // The first line ever, or one after a quiet interval, is shown at once; otherwise the timer,
    // started once per batch, shows the gathered lines when the interval ends.
    if (!m_since_batch.isValid() || m_since_batch.elapsed() >= batch_interval_ms) {
        show_batch();
        return;
    }
    if (!m_batch_timer->isActive())
        m_batch_timer->start();
}

bool Tfrm_log::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != TreeView1->viewport() || event->type() != QEvent::ToolTip)
        return QWidget::eventFilter(watched, event);
    // The whole line as a paragraph, which a tool tip wraps; built only when asked for.
    const auto *help = static_cast<QHelpEvent *>(event);
    const QTreeWidgetItem *item = TreeView1->itemAt(help->pos());
    if (item) {
        QToolTip::showText(help->globalPos(), QStringLiteral("<p>%1</p>").arg(item->text(0).toHtmlEscaped()),
                           TreeView1->viewport(), TreeView1->visualItemRect(item));
    } else {
        QToolTip::hideText();
    }
    // The event is consumed in both cases, so the view's own tip never shows.
    return true;
}

void Tfrm_log::append_waiting() const
{
    if (m_waiting.isEmpty())
        return;
    QList<QTreeWidgetItem *> items;
    items.reserve(m_waiting.size());
    const QIcon icon = image_list_icon(log_image);
    for (const QString &line : std::as_const(m_waiting)) {
        auto *item = new QTreeWidgetItem(QStringList(line));
        item->setIcon(0, icon);
        item->setSizeHint(0, QSize(0, line_height));
        items.append(item);
    }
    m_waiting.clear();
    TreeView1->addTopLevelItems(items);
    // Oldest rows go first: with the list full and three new lines added, rows 0 to 2 are removed.
    const int excess = TreeView1->topLevelItemCount() - max_lines;
    if (excess > 0)
        TreeView1->model()->removeRows(0, excess);
    // The newest item survives the trim, since the queue never holds more than max_lines.
    TreeView1->scrollToItem(items.constLast());
}

void Tfrm_log::show_batch()
{
    // Stops a pending timer, so it does not fire for lines this call already shows.
    m_batch_timer->stop();
    append_waiting();
    m_since_batch.start();
    // Two repaints around event processing make the lines appear now, even when the caller keeps
    // the event loop busy with long work.
    update();
    repaint();
    QCoreApplication::processEvents();
    repaint();
}

int Tfrm_log::line_count() const
{
    append_waiting();
    return TreeView1->topLevelItemCount();
}

QString Tfrm_log::line(int i) const
{
    append_waiting();
    const QTreeWidgetItem *item = TreeView1->topLevelItem(i);
    return item ? item->text(0) : QString();
}

void Tfrm_log::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous()) // minimised: still the same window
        return;
    // A real hide drops the header panel and the stay-on-top flag.
    Panel1->hide();
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        setWindowFlag(Qt::WindowStaysOnTopHint, false);
}

void Tfrm_log::closeEvent(QCloseEvent *event)
{
    // Closing hides instead, so the object and its lines remain for the next show.
    event->ignore();
    hide();
}
