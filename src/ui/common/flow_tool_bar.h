#pragma once

#include <QLayout>
#include <QToolButton>
#include <QWidget>

#include <memory>
#include <vector>

class QAction;

// Lays its items out left to right and starts a new row where the next one would not fit,
// so a narrow pane shows every item instead of hiding some.
class t_flow_layout : public QLayout
{
public:
    explicit t_flow_layout(QWidget *parent);
    ~t_flow_layout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items (only measures when not applying) and answers the height they take.
    int arrange(const QRect &rect, bool apply) const;
    static bool is_separator(const QLayoutItem *item);
    // The first item after the index that takes part in the layout; none at the end.
    const QLayoutItem *next_shown(size_t index) const;

    std::vector<std::unique_ptr<QLayoutItem>> m_items;
};

// A tool bar whose buttons wrap onto further rows when the bar is narrower than they are.
class t_flow_tool_bar : public QWidget
{
    Q_OBJECT

public:
    explicit t_flow_tool_bar(QWidget *parent);

    void set_button_style(Qt::ToolButtonStyle style);
    // A button for the action; it shows, hides and greys with the action.
    QToolButton *add_action(QAction *action);
    void add_separator();
    void add_widget(QWidget *widget);

private:
    t_flow_layout *m_layout;
    Qt::ToolButtonStyle m_style = Qt::ToolButtonTextOnly;
};
