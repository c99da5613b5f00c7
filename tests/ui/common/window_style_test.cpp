/*
 * Checks three groups of helpers shared by the program's windows. apply_form_style gives a widget
 * the palette of a numbered kind and an 8-point Verdana font, and color_from_bgr reads packed
 * colour values. arrange_modal_buttons and arrange_modal_buttons3 size a row of dialog buttons
 * inside a panel and lay that panel into its parent strip. fitted_frame and
 * top_left_client_geometry keep a window's frame inside an available screen area. Each test builds
 * its own widgets or rectangles, so no test relies on state left by another.
 */
#include "ui/common/form_style.h"
#include "ui/common/modal_buttons.h"
#include "ui/common/window_placement.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QFrame>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <tuple>

namespace {

// One row of the colour table: a style kind with the window colour and the text colour that
// apply_form_style must give it.
struct t_style_case
{
    int kind;
    QColor colour;
    QColor font_colour;
};

TEST(FormStyle, ColoursPerKindAndVerdanaEight)
{
    const QColor white(255, 255, 255), black(0, 0, 0);
    const std::vector<t_style_case> cases = {
        {0, white, black},
        {1, QColor(0xC0, 0xDC, 0xC0), QColor(0, 0, 0x80)}, // money green, navy
        {2, white, QColor(0, 0, 255)},                     // blue text
        {3, white, black},
    };
    // A fresh widget for each kind, so no kind's palette carries over into the next one.
    for (const t_style_case &c : cases) {
        QWidget widget;
        apply_form_style(&widget, c.kind);
        EXPECT_EQ(widget.palette().color(QPalette::Window), c.colour) << "kind " << c.kind;
        EXPECT_EQ(widget.palette().color(QPalette::WindowText), c.font_colour) << "kind " << c.kind;
        EXPECT_EQ(widget.font().family(), QStringLiteral("Verdana"));
        EXPECT_EQ(widget.font().pointSize(), 8);
    }
}

// Kind 7 is outside the table's 0 to 3. The palette set beforehand must survive, while the font is
// still replaced: 14-point Courier New becomes 8-point Verdana.
TEST(FormStyle, UnknownKindKeepsColoursButSetsTheFont)
{
    QWidget widget;
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, QColor(1, 2, 3));
    palette.setColor(QPalette::WindowText, QColor(4, 5, 6));
    widget.setPalette(palette);
    widget.setFont(QFont(QStringLiteral("Courier New"), 14));

    apply_form_style(&widget, 7);
    EXPECT_EQ(widget.palette().color(QPalette::Window), QColor(1, 2, 3));
    EXPECT_EQ(widget.palette().color(QPalette::WindowText), QColor(4, 5, 6));
    EXPECT_EQ(widget.font().family(), QStringLiteral("Verdana"));
    EXPECT_EQ(widget.font().pointSize(), 8);
}

// Values are packed blue-green-red: the low byte is red and the high byte is blue. So 0x800000
// gives blue 0x80 and 0x0000FF gives red 255. 0xC0DCC0 reads the same in either order.
TEST(FormStyle, BgrValuesPutBlueInTheHighByte)
{
    EXPECT_EQ(color_from_bgr(0x800000), QColor(0, 0, 0x80));
    EXPECT_EQ(color_from_bgr(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(color_from_bgr(0xC0DCC0), QColor(0xC0, 0xDC, 0xC0));
}

// A button row inside its parent strip, as the dialogs build it.
struct t_row
{
    // Puts three buttons in a frame that is a child of the given strip. Qt parenting ties the
    // panel and the buttons to the strip, so t_row keeps only non-owning pointers.
    explicit t_row(QWidget *parent_strip)
        : strip(parent_strip)
        , panel(new QFrame(strip))
    {
        for (int i = 0; i < 3; ++i)
            buttons.push_back(new QPushButton(QStringLiteral("Button %1").arg(i), panel));
    }
    QWidget *strip;
    QFrame *panel;
    std::vector<QPushButton *> buttons;
};

TEST(ModalButtons, TwoButtonsInAPanel)
{
    QWidget window;
    auto *strip = new QFrame(&window);
    strip->setFrameShape(QFrame::Panel);
    t_row row(strip);
    // Hiding the third button leaves a two-button row for arrange_modal_buttons.
    row.buttons[2]->hide();
    arrange_modal_buttons(row.buttons[0], row.buttons[1], row.panel);

    // Each button is 130 pixels wide, the two-button panel is 280 wide and the strip is 30 high.
    EXPECT_EQ(row.buttons[0]->width(), 130);
    EXPECT_EQ(row.buttons[1]->width(), 130);
    EXPECT_EQ(row.panel->width(), 280);
    EXPECT_EQ(strip->height(), 30);
    // A Panel-shaped strip loses its frame and gets 5-pixel margins; the plain parent in the next
    // test gets 2-pixel margins.
    EXPECT_EQ(strip->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(strip->layout()->contentsMargins(), QMargins(5, 5, 5, 5));
    EXPECT_EQ(strip->layout()->itemAt(0)->alignment(), Qt::AlignLeft);

    window.resize(600, 30);
    window.show();
    // A real 600-pixel geometry and one event pass let the layout place its items. The panel's x
    // of 5 then equals the left margin under left alignment.
    strip->setGeometry(0, 0, 600, 30);
    QCoreApplication::processEvents();
    EXPECT_EQ(row.panel->x(), 5);
    EXPECT_LT(row.buttons[0]->x(), row.buttons[1]->x());
}

TEST(ModalButtons, ThreeButtonsInOrderOnAPlainParent)
{
    QWidget strip;
    t_row row(&strip);
    // The first argument lands at index 0 whatever the button's label, so the order comes from
    // argument position alone.
    arrange_modal_buttons3(row.buttons[2], row.buttons[0], row.buttons[1], row.panel);

    for (QPushButton *b : row.buttons)
        EXPECT_EQ(b->width(), 130);
    // Three 130-pixel buttons give a panel 450 pixels wide.
    EXPECT_EQ(row.panel->width(), 450);
    EXPECT_EQ(strip.height(), 30);
    EXPECT_EQ(strip.layout()->contentsMargins(), QMargins(2, 2, 2, 2));

    auto *layout = qobject_cast<QBoxLayout *>(row.panel->layout());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->indexOf(row.buttons[2]), 0);
    EXPECT_EQ(layout->indexOf(row.buttons[0]), 1);
    EXPECT_EQ(layout->indexOf(row.buttons[1]), 2);

    // Laying the row out again (another kind of window) keeps one layout and the new order.
    arrange_modal_buttons3(row.buttons[0], row.buttons[1], row.buttons[2], row.panel);
    // The layout is fetched again because the second call must leave a single layout on the panel,
    // holding the buttons in the new order.
    layout = qobject_cast<QBoxLayout *>(row.panel->layout());
    EXPECT_EQ(layout->indexOf(row.buttons[0]), 0);
    EXPECT_EQ(layout->indexOf(row.buttons[2]), 2);
}

} // namespace

// A window's frame made to fit the available area: shrunk to it, moved into it, and centred
// when nothing placed the window yet.
TEST(WindowPlacement, AFrameIsFittedIntoTheAvailableArea)
{
    // What, the frame, whether the window was placed, the available area, the fitted frame.
    const std::tuple<const char *, QRect, bool, QRect, QRect> cases[] = {
        {"placed and fitting stays", {100, 50, 400, 300}, true, {0, 0, 1280, 800}, {100, 50, 400, 300}},
        {"running off the bottom moves up", {300, 400, 908, 634}, true, {0, 0, 1280, 800}, {300, 166, 908, 634}},
        {"running off the left moves right", {-50, 10, 400, 300}, true, {0, 0, 1280, 800}, {0, 10, 400, 300}},
        {"taller than the area shrinks", {0, 0, 908, 900}, true, {0, 24, 1280, 776}, {0, 24, 908, 776}},
        {"unplaced is centred", {0, 0, 400, 300}, false, {0, 0, 1280, 800}, {440, 250, 400, 300}},
        {"unplaced and too wide", {0, 0, 908, 634}, false, {0, 0, 800, 600}, {0, 0, 800, 600}},
        {"a screen left of the primary one", {-100, 0, 400, 300}, true, {-1280, 0, 1280, 1024}, {-400, 0, 400, 300}},
    };
    // Worked rows: a frame at y 400 that is 634 tall ends at 1034, past 800, so it moves up to y
    // 166. An unplaced 400 by 300 frame in a 1280 by 800 area is centred at ((1280-400)/2,
    // (800-300)/2) = (440, 250). On a screen spanning x -1280 to -1, a 400-wide frame at -100
    // moves to -400.
    for (const auto &[what, frame, placed, available, expected] : cases) {
        const QRect fitted = fitted_frame(frame, placed, available);
        EXPECT_EQ(fitted, expected) << what;
        // In every case the fitted frame must lie wholly inside the available area.
        EXPECT_TRUE(available.contains(fitted)) << what;
    }
}

// Where a window goes so that its frame, title bar included, sits on the corner of the
// available area.
TEST(WindowPlacement, FrameAtTheTopLeftOfTheAvailableArea)
{
    // One case: the client size, the frame margins around it (left, top, right, bottom), the
    // available area and the expected client rectangle.
    struct t_case
    {
        const char *what;
        QSize client;
        QMargins frame;
        QRect available;
        QRect expected;
    };
    const t_case cases[] = {
        {"no frame", {400, 150}, {}, {0, 0, 1024, 768}, {0, 0, 400, 150}},
        {"title bar and borders", {400, 150}, {4, 30, 4, 4}, {0, 0, 1024, 768}, {4, 30, 400, 150}},
        {"a panel above and to the left", {400, 150}, {1, 22, 1, 1}, {48, 32, 976, 736}, {49, 54, 400, 150}},
        {"a screen left of the primary one", {400, 150}, {2, 24, 2, 2}, {-1280, 0, 1280, 1024}, {-1278, 24, 400, 150}},
        {"wider and taller than the screen", {900, 700}, {5, 25, 5, 5}, {0, 0, 800, 600}, {5, 25, 790, 570}},
        {"a frame larger than the screen", {100, 100}, {50, 50, 50, 50}, {0, 0, 60, 60}, {50, 50, 0, 0}},
    };
    // The client sits at the area's corner plus the left and top margins, for example (48+1,
    // 32+22) = (49, 54). A client too big for the area is cut to the area less both margins:
    // 800-5-5 = 790 by 600-25-5 = 570. Margins of 100 in each direction on a 60-pixel area leave 0
    // by 0.
    for (const t_case &c : cases) {
        const QRect client = top_left_client_geometry(c.client, c.frame, c.available);
        EXPECT_EQ(client, c.expected) << c.what;
        // An empty client rectangle skips the corner check, as in the last case where no client
        // fits.
        if (!client.isEmpty()) {
            EXPECT_EQ(client.marginsAdded(c.frame).topLeft(), c.available.topLeft()) << c.what;
        }
    }
}
