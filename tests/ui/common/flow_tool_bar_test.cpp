// The tool bar that wraps its buttons onto further rows: at any width every button shows inside
// the bar, a separator shows only between two buttons of one row, and a button follows its
// action's visibility.
#include "ui/common/flow_tool_bar.h"

#include <QAction>
#include <QFrame>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Where the part shows on the bar; empty while it is hidden.
QRect shown_geometry(const QWidget &part)
{
    return part.isVisible() ? part.geometry() : QRect();
}

} // namespace

TEST(FlowToolBar, EveryButtonShowsInsideTheBarAndSeparatorsOnlyBetweenButtonsOfARow)
{
    for (const int width : {600, 210, 120, 60}) {
        SCOPED_TRACE(width);
        QWidget pane;
        auto *layout = new QVBoxLayout(&pane);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *bar = new t_flow_tool_bar(&pane);
        std::vector<QToolButton *> buttons;
        for (const char *caption : {"Import File", "New File"})
            buttons.push_back(bar->add_action(new QAction(QString::fromLatin1(caption), &pane)));
        bar->add_separator();
        for (const char *caption : {"Save File", "Pre-Process File"})
            buttons.push_back(bar->add_action(new QAction(QString::fromLatin1(caption), &pane)));
        layout->addWidget(bar);
        layout->addStretch(1);
        pane.resize(width, 300);
        pane.show();
        layout->activate();

        for (QToolButton *button : buttons) {
            EXPECT_TRUE(button->isVisible()) << button->text().toStdString();
            if (width >= button->sizeHint().width() + 4) {
                EXPECT_TRUE(bar->rect().contains(button->geometry())) << button->text().toStdString();
            }
        }
        const QRect separator = bar->findChild<QFrame *>()->geometry();
        const QRect before = shown_geometry(*buttons[1]);
        const QRect after = shown_geometry(*buttons[2]);
        if (before.top() == after.top())
            EXPECT_TRUE(separator.left() >= before.right() && separator.right() <= after.left()) << "between them";
        else
            EXPECT_TRUE(separator.isEmpty()) << "not at the end or the start of a row";
        EXPECT_EQ(width == 600, before.top() == after.top()) << "one row when wide enough";
    }
}

TEST(FlowToolBar, AButtonShowsAndHidesWithItsAction)
{
    QWidget pane;
    auto *bar = new t_flow_tool_bar(&pane);
    auto *action = new QAction(QStringLiteral("Run"), &pane);
    QToolButton *button = bar->add_action(action);
    pane.show();
    EXPECT_TRUE(button->isVisible());
    action->setVisible(false);
    EXPECT_FALSE(button->isVisible());
    action->setVisible(true);
    EXPECT_TRUE(button->isVisible());
    action->setEnabled(false);
    EXPECT_FALSE(button->isEnabled());
}
