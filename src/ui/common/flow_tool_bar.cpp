/*
 * Provides a wrapping layout and a tool bar built on it. t_flow_layout owns its items and places
 * them in rows in one pass, arrange: setGeometry runs it to move items, and heightForWidth runs it
 * only to measure, so a parent can give the bar as many rows as its width needs. Separators are
 * plain frames marked by a dynamic property and are placed only between two items of one row.
 * t_flow_tool_bar feeds buttons, separators and widgets into that layout.
 */
#include "flow_tool_bar.h"

#include <QAction>
#include <QActionEvent>
#include <QFrame>
#include <QStyle>

namespace {

constexpr int item_spacing = 2;
constexpr char separator_property[] = "flow_separator";

// A tool button that follows its action's visibility too (a plain one follows only its text,
// icon and enabled state).
class t_action_button : public QToolButton
{
public:
    // Starts with the action's current visibility, since later changes reach the button only
    // through actionEvent.
    t_action_button(QAction *action, QWidget *parent)
        : QToolButton(parent)
    {
        setDefaultAction(action);
        setAutoRaise(true);
        setVisible(action->isVisible());
    }

protected:
    void actionEvent(QActionEvent *event) override
    {
        QToolButton::actionEvent(event);
        if (event->type() == QEvent::ActionChanged && event->action() == defaultAction())
            setVisible(defaultAction()->isVisible());
    }
};

} // namespace

t_flow_layout::t_flow_layout(QWidget *parent)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(item_spacing);
}

t_flow_layout::~t_flow_layout() = default;

void t_flow_layout::addItem(QLayoutItem *item)
{
    // The layout takes ownership; the unique_ptr deletes the item when the layout goes, unless
    // takeAt has handed it back.
    m_items.emplace_back(item);
}

int t_flow_layout::count() const
{
    return int(m_items.size());
}

QLayoutItem *t_flow_layout::itemAt(int index) const
{
    // Out of range answers null, which is how Qt walks a layout's items to their end.
    return index >= 0 && index < count() ? m_items[size_t(index)].get() : nullptr;
}

QLayoutItem *t_flow_layout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    // Ownership passes to the caller: released before the erase, so the item is not deleted.
    QLayoutItem *item = m_items[size_t(index)].release();
    m_items.erase(m_items.begin() + index);
    return item;
}

Qt::Orientations t_flow_layout::expandingDirections() const
{
    return {};
}

bool t_flow_layout::hasHeightForWidth() const
{
    return true;
}

int t_flow_layout::heightForWidth(int width) const
{
    // Measures only: a zero-height rectangle of the given width, with nothing moved.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize t_flow_layout::minimumSize() const
{
    // One item per row at the narrowest.
    QSize size;
    for (const auto &item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize t_flow_layout::sizeHint() const
{
    // Everything on one row.
    int width = 0;
    int height = 0;
    for (const auto &item : m_items) {
        if (item->isEmpty())
            continue;
        width += (width > 0 ? spacing() : 0) + item->sizeHint().width();
        height = qMax(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void t_flow_layout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int t_flow_layout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int row_height = 0;
    // QRect::right is x + width - 1, hence the + 1. With an area starting at 0 and 100 wide, items
    // 40 wide and spacing 2: the first goes at 0, the second at 42, and a third would end at 124,
    // past 100, so it starts a new row.
    const auto fits = [&x, &area](int width) { return x + width <= area.right() + 1; };
    for (size_t i = 0; i < m_items.size(); ++i) {
        QLayoutItem *item = m_items[i].get();
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint();
        if (is_separator(item)) {
            // A separator only between two items of one row: none at a row's start or end.
            const QLayoutItem *next = next_shown(i);
            const bool between = x > area.x() && next && fits(size.width() + spacing() + next->sizeHint().width());
            // A separator left out gets an empty rectangle and takes no width, so the next item
            // follows directly.
            if (apply)
                item->setGeometry(between ? QRect(x, y, size.width(), row_height) : QRect());
            if (between)
                x += size.width() + spacing();
            continue;
        }
        // An item that does not fit starts a new row, except the first of a row, which stays even
        // when wider than the area.
        if (x > area.x() && !fits(size.width())) {
            x = area.x();
            y += row_height + spacing();
            row_height = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + spacing();
        row_height = qMax(row_height, size.height());
    }
    // Height from the rectangle's top, with both margins. Margins of 2 and one row 20 high, rect
    // at y 0: 2 + 20 - 0 + 2 = 24.
    return y + row_height - rect.y() + contentsMargins().bottom();
}

bool t_flow_layout::is_separator(const QLayoutItem *item)
{
    const QWidget *widget = item->widget();
    // Separators are recognised by the dynamic property that add_separator sets.
    return widget && widget->property(separator_property).toBool();
}

const QLayoutItem *t_flow_layout::next_shown(size_t index) const
{
    for (size_t i = index + 1; i < m_items.size(); ++i) {
        if (!m_items[i]->isEmpty())
            return m_items[i].get();
    }
    return nullptr;
}

t_flow_tool_bar::t_flow_tool_bar(QWidget *parent)
    : QWidget(parent)
    , m_layout(new t_flow_layout(this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_layout->setContentsMargins(2, 2, 2, 2);
}

void t_flow_tool_bar::set_button_style(Qt::ToolButtonStyle style)
{
    m_style = style;
    // Only direct children change now; add_action gives later buttons the stored style.
    for (QToolButton *button : findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
        button->setToolButtonStyle(style);
}

QToolButton *t_flow_tool_bar::add_action(QAction *action)
{
    auto *button = new t_action_button(action, this);
    button->setToolButtonStyle(m_style);
    m_layout->addWidget(button);
    addAction(action);
    return button;
}

void t_flow_tool_bar::add_separator()
{
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    // The width comes from the style's tool bar separator extent, and arrange reserves it between
    // two items.
    line->setFixedWidth(style()->pixelMetric(QStyle::PM_ToolBarSeparatorExtent));
    line->setProperty(separator_property, true);
    m_layout->addWidget(line);
}

void t_flow_tool_bar::add_widget(QWidget *widget)
{
    // Reparenting makes the widget a direct child, so set_button_style reaches it when it is a
    // tool button.
    widget->setParent(this);
    m_layout->addWidget(widget);
}
